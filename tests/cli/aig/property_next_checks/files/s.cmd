read_aiger_model -i m.aag
add_property -i -p "!next(___aiger_a0__) | ___aiger_a2__" -n over_latch
add_property -l -p "G (___aiger_a1__ -> X ___aiger_a2__)" -n ltl_over_gates
encode_variables
build_model
check_invar -P over_latch
show_property
add_property -i -p "___aiger_a0__ & next(___aiger_a2__)" -n next_input
