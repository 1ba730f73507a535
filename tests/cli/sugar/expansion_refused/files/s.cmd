abw_vis_get_nbw -i wide.abw
echo not reached
