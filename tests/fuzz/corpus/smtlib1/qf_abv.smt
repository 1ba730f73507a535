(benchmark abv
:logic QF_AUFBV
:extrafuns ((m Array[32:8]) (p BitVec[32]))
:assumption (= (select m p) bv0[8])
:formula (= (select (store m p bv7[8]) p) bv7[8])
)
