set on_failure_script_quits 1
read_model -i m.smv
go
check_pslspec -p "always (a -> b)"
check_pslspec -p "always (a ` -> b)"
echo not reached
