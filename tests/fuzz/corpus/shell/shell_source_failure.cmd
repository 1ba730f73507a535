echo line1
nosuch
echo line3
