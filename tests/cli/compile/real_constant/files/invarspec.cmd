read_model -i invarspec.smv
flatten_hierarchy
echo not reached
