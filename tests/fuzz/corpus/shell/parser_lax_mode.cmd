set parser_is_lax 1
read_model -i m.smv
quit
