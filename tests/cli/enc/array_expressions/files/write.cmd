write_flat_model -o f.smv
echo not reached
