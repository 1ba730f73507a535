# Reads the counter model at the prompt.
read_model -i examples/counter/counter.smv
echo "counter model read"
quit
