set on_failure_script_quits 1
read_model -i buffer.smv
go_qrx
build_monitor -P no_overflow
echo not reached
