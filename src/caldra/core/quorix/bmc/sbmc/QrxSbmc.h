// SMT-based bounded model checking of LTL properties by the incremental
// ZigZag method over the SMT encoder. Not available yet: the entry point
// refuses with a message on the error stream, and the property is left as
// it was.
//
//   if (Qrx_Sbmc_zigzag_incr(env, enc, prop, 10, false, true) != 0) ... // refused
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/prob/prop/Prop.h"

// 0 when the check ran (the verdict is in the property); 1 when it could
// not run, with the reason on the error stream.
int Qrx_Sbmc_zigzag_incr(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, int k,
                         bool do_virtual_unrolling, bool do_completeness_check);
