// Resolution of parameter-synthesis problems: refuses what no engine
// handles, fills the engine configuration from the problem and the options,
// rewrites the property (which may force the engine), runs the region
// computation under a recovery point and stores the region; validation
// model-checks that the region implies the property.
//
//   PSynthOptions o;
//   PSynth_init_options(&o);
//   o.engine = 1;
//   if (PSynth_resolve_problem(p, &o) == 0) ... PSynthProblem_get_region(p) ...
//   PSynth_validate_result(p, &o);        // "The region for \"p\" is CORRECT\n"
#pragma once

#include "caldra/core/psynth/PSynthProblem.h"
#include "caldra/core/psynth/param/ParamRegion.h"

// Optional callbacks of a resolution, copied into the engine configuration.
struct PSynthCallbacks {
  ParamRegionCallback on_region;
  ParamProgressCallback on_progress;
  void* user_data;
};
typedef PSynthCallbacks* PSynthCallbacks_ptr;

// 0 solved (or already solved), 1 refused or failed (no region stored).
int PSynth_resolve_problem(PSynthProblem_ptr problem, const PSynthOptions* options);
int PSynth_resolve_problem_w_callbacks(PSynthProblem_ptr problem, const PSynthOptions* options,
                                       const PSynthCallbacks* callbacks);
// -1 without a region, 1 when the check cannot be run, else 0 with the
// verdict printed on the output stream.
int PSynth_validate_result(PSynthProblem_ptr problem, const PSynthOptions* options);
