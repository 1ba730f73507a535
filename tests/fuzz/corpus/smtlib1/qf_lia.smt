(benchmark lia
:logic QF_LIA
:status sat
:extrafuns ((x Int) (y Int) (z Int))
:formula (let (?s (+ x (* 2 y)))
          (flet ($c (<= ?s 10))
           (and $c (>= ?s (~ 3)) (distinct x y z) (implies (> z 0) (= (- x y) 1)))))
)
