set verbose_level 1
quit
echo not reached
