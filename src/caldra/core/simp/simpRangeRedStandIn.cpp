// Stands in for the range reduction until it is built: the machine of the
// expression-based simplifier, which keeps every verdict and, like the
// reduction, lives over a table of its own.
#include "caldra/core/simp/simpRangeRed.h"

#include "caldra/core/simp/fsm/ModelSimplifierExpr.h"

SexpFsm_ptr Simp_RangeRed_reduce_ranges(SexpFsm_ptr fsm) {
  return ModelSimplifierExpr_SimplifyModel(fsm);
}
