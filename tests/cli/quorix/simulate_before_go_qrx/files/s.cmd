read_model -i c.smv
qrx_simulate
qrx_pick_state
