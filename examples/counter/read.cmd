# Reads the counter model at the prompt and flattens its hierarchy, which
# fills the property database with its two properties.
read_model -i examples/counter/counter.smv
flatten_hierarchy
echo "counter model read and flattened"
quit
