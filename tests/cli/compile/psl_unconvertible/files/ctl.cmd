read_model -i ctl_in_always.smv
flatten_hierarchy
echo not reached
