read_model -i .
echo not reached
