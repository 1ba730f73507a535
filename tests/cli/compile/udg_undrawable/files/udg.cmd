write_flat_model_udg -o m.udg
echo not reached
