// Start-up and shut-down of the decision-diagram package, the names of the
// reordering methods and of the reordering actions, and the triggers through
// which the reordering options reach the environment's manager.
#include "tessel/core/dd/VarsHandler.h"
#include "tessel/core/dd/dd.h"

#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/error_stops.h"

#include <cstring>
#include <vector>

namespace {

// One entry pairs a reordering constant with the name used for it in options.
struct MethodName {
  int method;
  const char* name;
};

// This one table serves both directions of the name conversion. Every constant in kOptionMethods
// needs an entry here, because Dd_register_options asks for its name and
// DynOrderTypeConvertToString stops the program when none is found.
constexpr MethodName kMethods[] = {
    {REORDER_SAME, "same"},
    {REORDER_RANDOM, "random"},
    {REORDER_RANDOM_PIVOT, "random_pivot"},
    {REORDER_SIFT, "sift"},
    {REORDER_SIFT_CONV, "sift_converge"},
    {REORDER_SYMM_SIFT, "symmetry_sift"},
    {REORDER_SYMM_SIFT_CONV, "symmetry_sift_converge"},
    {REORDER_WINDOW2, "window2"},
    {REORDER_WINDOW3, "window3"},
    {REORDER_WINDOW4, "window4"},
    {REORDER_WINDOW2_CONV, "window2_converge"},
    {REORDER_WINDOW3_CONV, "window3_converge"},
    {REORDER_WINDOW4_CONV, "window4_converge"},
    {REORDER_GROUP_SIFT, "group_sift"},
    {REORDER_GROUP_SIFT_CONV, "group_sift_converge"},
    {REORDER_ANNEALING, "annealing"},
    {REORDER_GENETIC, "genetic"},
    {REORDER_LINEAR, "linear"},
    {REORDER_LINEAR_CONV, "linear_converge"},
    {REORDER_EXACT, "exact"},
};

// The methods reorder_method accepts, in the order its values are listed.
constexpr int kOptionMethods[] = {
    REORDER_RANDOM,       REORDER_RANDOM_PIVOT,    REORDER_SIFT,           REORDER_GROUP_SIFT,
    REORDER_SIFT_CONV,    REORDER_SYMM_SIFT,       REORDER_SYMM_SIFT_CONV, REORDER_WINDOW2,
    REORDER_WINDOW3,      REORDER_WINDOW4,         REORDER_WINDOW2_CONV,   REORDER_WINDOW3_CONV,
    REORDER_WINDOW4_CONV, REORDER_GROUP_SIFT_CONV, REORDER_ANNEALING,      REORDER_GENETIC,
    REORDER_EXACT,        REORDER_LINEAR,          REORDER_LINEAR_CONV,    REORDER_SAME,
};

// Position gives the action number: entry i stands for action i + 1, so reordering these strings
// would renumber the actions.
constexpr const char* kActions[] = {"disable_dyn_var_order", "enable_dyn_var_order",
                                    "force_dyn_var_order"};

constexpr const char* OPT_DYNAMIC_REORDER = "dynamic_reorder";
constexpr const char* OPT_ENABLE_REORDER = "enable_reorder";
constexpr const char* OPT_REORDER_METHOD = "reorder_method";

// Automatic reordering is wanted while dynamic_reorder or enable_reorder is
// set.
bool reordering_wanted(OptsHandler_ptr opts) {
  return opt_dynamic_reorder(opts) || opt_reorder(opts);
}

// Setting dynamic_reorder (or enable_reorder) true switches automatic
// reordering on with the method of reorder_method; setting it false, or
// resetting it, switches it off unless the other option still wants it.
bool reorder_switch_trigger(OptsHandler_ptr opts, const char* name, const char* value,
                            Trigger_Action action, void* arg) {
  // The argument is the environment that Dd_init handed over at registration, so the manager is
  // looked up afresh on each call and may be absent.
  DDMgr_ptr dd = DDMgr_get_instance(static_cast<TesselEnv_ptr>(arg));
  if (dd == nullptr || action == ACTION_GET) return true;
  // The new value is taken from the argument and not read back from the options, so the outcome
  // doesn't depend on when the option itself is stored. Actions other than a set count as not
  // true.
  const bool set_true =
      action == ACTION_SET && value != nullptr && std::strcmp(value, OPTS_TRUE_VALUE) == 0;
  // Only the other switch is read from the options. With enable_reorder true, setting
  // dynamic_reorder to false therefore leaves reordering on.
  const char* other =
      std::strcmp(name, OPT_DYNAMIC_REORDER) == 0 ? OPT_ENABLE_REORDER : OPT_DYNAMIC_REORDER;
  if (set_true || OptsHandler_get_bool_option_value(opts, other))
    dd_autodyn_enable(dd, get_reorder_method(opts));
  else
    dd_autodyn_disable(dd);
  return true;
}

// A new method is recorded in the manager; whether automatic reordering is
// on stays as the switches say.
bool reorder_method_trigger(OptsHandler_ptr opts, const char*, const char* value,
                            Trigger_Action action, void* arg) {
  DDMgr_ptr dd = DDMgr_get_instance(static_cast<TesselEnv_ptr>(arg));
  if (dd == nullptr || action != ACTION_SET) return true;
  // Enabling is the call that carries the method into the manager, so it runs even when reordering
  // is meant to be off; the next line then switches it off again.
  dd_autodyn_enable(dd, StringConvertToDynOrderType(value));
  if (!reordering_wanted(opts)) dd_autodyn_disable(dd);
  return true;
}

} // namespace

void Dd_register_options(OptsHandler_ptr opts) {
  std::vector<Opts_EnumRec> values;
  for (int method : kOptionMethods)
    values.push_back({DynOrderTypeConvertToString(method), method});
  OptsHandler_set_enum_option_values(opts, OPT_REORDER_METHOD, values.data(),
                                     static_cast<int>(values.size()));
}

// The manager must exist first, since the variables handler is built on it. Both are stored in the
// environment before the triggers are added, as the triggers find the manager there. Without an
// options handler the package still starts, with no triggers.
void Dd_init(TesselEnv_ptr env) {
  DDMgr_ptr dd = DDMgr_create(env);
  TesselEnv_set_value(env, ENV_DD_MGR, dd);
  TesselEnv_set_value(env, ENV_DD_VARS_HANDLER, VarsHandler_create(dd));
  if (OptsHandler_ptr opts = OptsHandler_get_instance(env)) {
    Dd_register_options(opts);
    // A manager made again after a reset reorders as the options still say.
    if (reordering_wanted(opts)) dd_autodyn_enable(dd, get_reorder_method(opts));
    OptsHandler_add_option_trigger(opts, OPT_DYNAMIC_REORDER, reorder_switch_trigger, env);
    OptsHandler_add_option_trigger(opts, OPT_ENABLE_REORDER, reorder_switch_trigger, env);
    OptsHandler_add_option_trigger(opts, OPT_REORDER_METHOD, reorder_method_trigger, env);
  }
}

// Undoes Dd_init in reverse. The triggers go first, so that no option change reaches a manager
// being torn down, and the variables handler goes before the manager it was created with. Missing
// values are skipped.
void Dd_quit(TesselEnv_ptr env) {
  if (OptsHandler_ptr opts = OptsHandler_get_instance(env)) {
    OptsHandler_remove_option_trigger(opts, OPT_DYNAMIC_REORDER, reorder_switch_trigger);
    OptsHandler_remove_option_trigger(opts, OPT_ENABLE_REORDER, reorder_switch_trigger);
    OptsHandler_remove_option_trigger(opts, OPT_REORDER_METHOD, reorder_method_trigger);
  }
  auto* handler = static_cast<VarsHandler_ptr>(TesselEnv_remove_value(env, ENV_DD_VARS_HANDLER));
  if (handler != nullptr) VarsHandler_destroy(handler);
  auto* dd = DD_MGR(TesselEnv_remove_value(env, ENV_DD_MGR));
  if (dd != nullptr) DDMgr_destroy(dd);
}

// The method must be in kMethods; REORDER_NONE, for one, has no name and ends in the error stop.
const char* DynOrderTypeConvertToString(int method) {
  for (const MethodName& m : kMethods)
    if (m.method == method) return m.name;
  error_unreachable_code();
}

// Null, empty and unknown names all give REORDER_NONE. The match is exact and case-sensitive.
int StringConvertToDynOrderType(const char* name) {
  if (name != nullptr && *name != '\0')
    for (const MethodName& m : kMethods)
      if (std::strcmp(m.name, name) == 0) return m.method;
  return REORDER_NONE;
}

// The range test relies on the numeric order of the constants, with REORDER_LAZY_SIFT excluded by
// hand; REORDER_SAME is accepted separately from the range.
bool Dd_is_settable_method(int method) {
  return method == REORDER_SAME ||
         (method >= REORDER_RANDOM && method <= REORDER_EXACT && method != REORDER_LAZY_SIFT);
}

// Returns 1 to 3, or -1 for a null or unknown name: "enable_dyn_var_order" is at index 1 and gives
// 2.
int Dd_action_str_to_enum(const char* name) {
  for (int i = 0; name != nullptr && i < 3; ++i)
    if (std::strcmp(kActions[i], name) == 0) return i + 1;
  return -1;
}

// The inverse of Dd_action_str_to_enum: 3 reads kActions[2], "force_dyn_var_order", while numbers
// outside 1 to 3, including its -1, give null.
const char* Dd_action_enum_to_str(int action) {
  return action >= 1 && action <= 3 ? kActions[action - 1] : nullptr;
}
