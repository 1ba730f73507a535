hrc_write_model -o m.hrc
echo not reached
