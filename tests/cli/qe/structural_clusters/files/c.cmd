set qe.engine structural
set qe.structural.low_level_enabled 0
set qe.structural.analyze_conjuncts_enabled 1
set verbose_level 2
qe_go -s c.aprob
