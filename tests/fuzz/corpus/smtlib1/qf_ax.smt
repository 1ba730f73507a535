(benchmark ax
:logic QF_AX
:extrafuns ((a Array) (b Array) (i Index) (j Index) (v Element))
:formula (and (= b (store a i v)) (not (= (select b j) (select a j))) (not (= i j)))
)
