// The monitor commands: verify_property, build_monitor, heartbeat,
// verify_constraint and state_estimation. Each also has an infinite-state
// form (-x), which it hands to a hook slot (rvHooks.h); with only the light
// layer those slots answer "missing".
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

// Whether only the light layer runs (true until the full layer starts); it
// decides whether the usages show the infinite-state flags.
bool Wardex_lite_mode();
void Wardex_lite_set_mode(bool lite);
