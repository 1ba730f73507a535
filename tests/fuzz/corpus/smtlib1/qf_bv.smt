(benchmark bv
:logic QF_BV
:extrafuns ((x BitVec[8]) (y BitVec[8]) (w BitVec[16]))
:formula (and (= (concat x y) w) (bvult (bvadd x bv3[8]) bvhexF0) (= (extract[3:0] x) bvbin0101)
              (= (zero_extend[8] x) (bvor w bv1[16])) (bvsle (rotate_left[2] y) (sign_extend[0] x))
              (= (ite (= x y) bit1 bit0) (extract[0:0] (bvnot y))))
)
