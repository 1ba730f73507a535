read_model -i edge.smv
