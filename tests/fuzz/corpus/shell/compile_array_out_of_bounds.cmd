read_model -i m.smv
flatten_hierarchy
flatten_hierarchy
quit
