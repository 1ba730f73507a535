// The nesting bound of the extended walkers.
#include "caldra/core/compile/CaldraNesting.h"

#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/parser_lineno.h"

// Counts the guards alive on each thread and turns one level past the bound into a located model
// error.
thread_local int CaldraNestingGuard::depth_ = 0;

CaldraNestingGuard::CaldraNestingGuard(TesselEnv_ptr env, node_ptr expr) {
  if (++depth_ <= CALDRA_MAX_NESTING) return;
  // The error unwinds out of the constructor, so the destructor does not run and the count must be
  // taken back here.
  --depth_;
  ParserLineScope line(expr != Nil && node_get_lineno(expr) > 0 ? node_get_lineno(expr)
                                                                : tessel_yylineno);
  ErrorMgr_rpterr(TesselEnv_errors(env),
                  "expression nested too deeply: more than %d levels of sampling, floor, "
                  "function or transcendental operators",
                  CALDRA_MAX_NESTING);
}
