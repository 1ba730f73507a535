// The range reduction the simplified LTL check applies as one of its
// steps: a new machine over a table of its own, with the variables recoded
// over the values they can take.
#pragma once

#include "tessel/core/utils/TesselEnvServices.h"

SexpFsm_ptr Simp_RangeRed_reduce_ranges(SexpFsm_ptr fsm);
