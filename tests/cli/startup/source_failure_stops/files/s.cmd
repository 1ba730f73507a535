echo first
read_model -i missing.smv
echo not reached
