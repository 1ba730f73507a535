read_model -i m.smv
flatten_hierarchy
quit
