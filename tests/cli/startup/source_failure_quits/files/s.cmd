set on_failure_script_quits 1
echo first
read_model -i missing.smv
echo not reached
