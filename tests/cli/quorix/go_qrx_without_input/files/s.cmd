go_qrx
echo not reached
