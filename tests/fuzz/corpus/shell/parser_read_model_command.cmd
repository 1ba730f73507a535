read_model -h
read_model -i a.smv -i b.smv
read_model extra
read_model
read_model -i m.smv
read_model -i m.smv
quit
