set tessel_stdout out.txt
echo a
set tessel_stderr err.txt
nosuch
unset tessel_stdout
echo b
set myvar 1
