go
echo not reached
