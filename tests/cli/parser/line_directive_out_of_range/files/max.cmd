read_model -i max.smv
