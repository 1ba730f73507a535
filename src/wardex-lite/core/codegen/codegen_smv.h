// The SMV and dot targets of generated monitors, written from the monitor
// automaton that the synthesis left in the monitor.
//
// SMV: a module of the model language, to be composed with a model and
// checked. Its parameters are the observable variables (and, at levels 3
// and 4, `_reset`, which asks for a reset at this step); `_loc` is the
// current location (0 when an observation had no transition), `_rloc` the
// location after an optional reset, `_out` the verdict (true, false,
// unknown, error). Without early verdicts the module states the invariant
// that exactly one verdict holds.
//
//   RV_synthesize(monitor, 3, false, false);
//   RV_generate_smv_code(monitor, ".", "mon", 3, false, false, cube);   // mon.smv
//   RV_generate_dot_code(monitor, ".", "mon", 3);                      // mon.dot
#pragma once

#include "tessel/core/dd/ddOps.h"

class RV_monitor;
typedef RV_monitor* RV_monitor_ptr;

// Writes <directory>/<name>.smv. early (levels 1 and 2) makes the module's
// first state take the first observation already; it is refused with level
// 3. The variables cube (null: the observable cube) names the parameters.
// 0, or 1 (no automaton, a file that cannot be opened, early at level 3).
int RV_generate_smv_code(RV_monitor_ptr monitor, const char* directory, const char* name, int level,
                         bool partial, bool early, bdd_ptr vars_cube);

// Writes <directory>/<name>.dot: the monitor automaton as a dot graph, with
// the reset locations at level 3. 0, or 1 after a message.
int RV_generate_dot_code(RV_monitor_ptr monitor, const char* directory, const char* name,
                         int level);
