# Reads the counter model at the prompt, flattens it (which fills the property
# database with its two properties), encodes its variables and builds its
# machines.
read_model -i examples/counter/counter.smv
go
echo "counter model read, encoded and built"
quit
