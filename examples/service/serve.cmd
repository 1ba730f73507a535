# Builds the SMT monitors of the buffer's two properties and serves them to
# other processes: over CORBA through the naming service given by
# "set nameservice" (or -N), and over JSON-RPC 2.0 on a loopback TCP port
# (-j 0: a port the system chooses, printed on the "Starting JSON-RPC 2.0
# gateway" line). The server runs until it gets SIGTERM or SIGINT.
# Run from the top of the tree, with a naming service running:
#   wardex -quiet -int -source examples/service/serve.cmd
read_model -i examples/service/buffer.smv
go_qrx
build_monitor -x -P no_overflow
build_monitor -x -P alarm_when_high
monitor_server -i Buffer -j 0
quit
