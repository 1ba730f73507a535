(set-logic QF_BV)
(declare-fun x () (_ BitVec 16))
(assert (not (= (bvmul x (_ bv2 16)) (bvshl x (_ bv1 16)))))
(check-sat)
