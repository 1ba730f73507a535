flatten_hierarchy
flatten_hierarchy -x
quit
