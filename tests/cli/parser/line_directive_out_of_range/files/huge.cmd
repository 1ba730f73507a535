read_model -i huge.smv
