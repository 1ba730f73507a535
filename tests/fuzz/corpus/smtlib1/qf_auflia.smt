(benchmark arrays
:logic QF_AUFLIA
:extrafuns ((a Array) (i Int) (e Int) (h Int Int))
:extrapreds ((big Int))
:formula (and (= (select (store a i e) i) (h e)) (big (select a (+ i 1))) (not (= a (store a 0 e))))
:notes "a note with \" quote"
)
