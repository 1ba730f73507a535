(benchmark lra :logic QF_LRA
:extrafuns ((r Real) (s Real))
:formula (and (< (/ r 2) 1.5) (if_then_else (> r s) (= s 0.25) (>= s (* 3 r))) (iff (< r 0) (< s 0)))
)
