echo from the script
set verbose_level 1
quit
