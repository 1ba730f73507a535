set verbose_level 3
reset
set verbose_level 0
quit
