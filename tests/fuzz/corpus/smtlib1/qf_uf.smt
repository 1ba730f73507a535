(benchmark uf1
:source { hand written, with \} inside }
:status unsat
:logic QF_UF
:extrasorts (S)
:extrafuns ((a S) (b S) (f S S) (g S S S))
:extrapreds ((p S) (q))
:assumption (= a b)
:formula (and (not (= (f a) (f b))) (or q (p (g a b))))
)
