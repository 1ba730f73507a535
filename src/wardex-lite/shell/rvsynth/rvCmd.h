// The monitor commands: verify_property, build_monitor, heartbeat,
// verify_constraint and state_estimation. Each also has an infinite-state
// form (-x), which it hands to a hook slot (rvHooks.h); with only the light
// layer those slots answer "missing". What they share with the command that
// writes monitors as code (usages, the choice of a property, observations
// written as text) is in wardex-lite/core/rvsynth/rvFront.h.
//
//   RV_init_cmd(env);    // registers the commands, then resets the hook slots
//   RV_quit_cmd(env);
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

void RV_init_cmd(TesselEnv_ptr env);
// Removes the commands, stopping at the first that cannot be removed;
// whether all were.
bool RV_quit_cmd(TesselEnv_ptr env);
