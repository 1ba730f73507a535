dump_expr -e "READ(a, w) = 0ud4_1" -f dot -o e.dot
echo not reached
