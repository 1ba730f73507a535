build_monitor -n 1 -C mod.obs
echo not reached
