set verbose_level 1
quit -x
echo not reached
