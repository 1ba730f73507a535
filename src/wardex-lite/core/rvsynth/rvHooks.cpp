// The hook slots and their defaults: -1 (missing) for the functions that
// answer an integer, nothing for the printer, null for the two expression
// translators.
#include "wardex-lite/core/rvsynth/rvHooks.h"

namespace {

void default_bool_wrapping_print(void*, TesselEnv_ptr, node_ptr, const char*, MasterPrinter_ptr,
                                 void*, int) {}
int default_booleanize_model(TesselEnv_ptr) {
  return -1;
}
int default_build_monitor_from_prop(TesselEnv_ptr, Prop_ptr, int, int, bool, NodeList_ptr) {
  return -1;
}
int default_check_booleanizer(TesselEnv_ptr) {
  return -1;
}
node_ptr default_booleanize_heartbeat(TesselEnv_ptr, const char*) {
  return Nil;
}
node_ptr default_debooleanize_heartbeat(TesselEnv_ptr, const char*) {
  return Nil;
}

// The initializers are positional and must follow the field order of RV_HookRegistry. The two
// integer functions that take only an environment share one type, as do the two translators, so
// swapping either pair would still compile.
constexpr RV_HookRegistry defaults = {
    default_bool_wrapping_print, default_booleanize_model,     default_build_monitor_from_prop,
    default_check_booleanizer,   default_booleanize_heartbeat, default_debooleanize_heartbeat,
};

// Copied from a compile-time constant, so it is filled before any dynamic initializer runs and an
// early registration is not overwritten.
RV_HookRegistry slots = defaults;

// Null is replaced by the fallback here, which keeps every slot callable: callers go through
// RV_hooks() without a null test.
template <typename Fn> void store(Fn& slot, Fn fn, Fn fallback) {
  slot = fn != nullptr ? fn : fallback;
}

} // namespace

// The reference is to the live registry, so a caller that keeps it sees later registrations and
// resets.
const RV_HookRegistry& RV_hooks() {
  return slots;
}

void RV_hooks_reset() {
  slots = defaults;
}

void register_future_bool_wrapping_print(RV_bool_wrapping_print_fn fn) {
  store(slots.bool_wrapping_print, fn, defaults.bool_wrapping_print);
}
void register_future_booleanize_model(RV_booleanize_model_fn fn) {
  store(slots.booleanize_model, fn, defaults.booleanize_model);
}
void register_future_build_monitor_from_prop(RV_build_monitor_from_prop_fn fn) {
  store(slots.build_monitor_from_prop, fn, defaults.build_monitor_from_prop);
}
bool RV_hooks_infinite_state() {
  // Compares addresses, so registering null, which stores the default again, turns the answer back
  // to false.
  return slots.build_monitor_from_prop != defaults.build_monitor_from_prop;
}
void register_future_check_booleanizer(RV_check_booleanizer_fn fn) {
  store(slots.check_booleanizer, fn, defaults.check_booleanizer);
}
void register_future_booleanize_heartbeat(RV_booleanize_heartbeat_fn fn) {
  store(slots.booleanize_heartbeat, fn, defaults.booleanize_heartbeat);
}
void register_future_debooleanize_heartbeat(RV_debooleanize_heartbeat_fn fn) {
  store(slots.debooleanize_heartbeat, fn, defaults.debooleanize_heartbeat);
}
