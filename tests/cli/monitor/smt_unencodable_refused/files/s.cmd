set on_failure_script_quits 1
read_model -i even.smv
go_qrx
set qrx_rv_proof_budget 60000
build_monitor -x -P even -b 600000
build_monitor -x -P odd -b 600000
heartbeat -x -P even -c "x = 0"
heartbeat -x -P even -c "x = 2"
heartbeat -x -P odd -c "x = 0 & u"
heartbeat -x -P odd -c "x = 2"
reset
read_model -i wrap.smv
go_qrx
set qrx_rv_proof_budget 60000
build_monitor -x -P small -b 600000
build_monitor -x -P half -b 600000
heartbeat -x -P small -c "x = 0"
heartbeat -x -P small -c "x = 1"
heartbeat -x -P small -c "x = 3"
heartbeat -x -P half -c "x = 0"
heartbeat -x -P half -c "x = 1 & h = 3"
heartbeat -x -P half -c "x = 2 & h = 4"
reset
read_model -i byzero.smv
go_qrx
build_monitor -x -P p
echo not reached
