// Requirements analysis on timed models: the analysis's property is built
// as for untimed models and checked by the timed checks of the time
// package.
#include "caldra/core/dizuz/Dizuz.h"
#include "caldra/core/ic3/ic3.h"
#include "caldra/core/time/TimePkg.h"

#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

// Checks the property alone; the property, or null (destroyed) when the
// check failed.
Prop_ptr check(TesselEnv_ptr env, Prop_ptr prop, bool ignore_fsm, bool abstraction, bool use_bmc,
               int k) {
  // This has to precede the check, which receives the property but not the flag.
  if (ignore_fsm) dizuz_prop_set_empty_fsm_qrx(prop, env);
  int r = 0;
  switch (Prop_get_type(prop)) {
  case Prop_Ltl:
    r = TimePkg_check_ltl_properties(env, {prop}, k, use_bmc);
    break;
  case Prop_Invar:
    // The abstraction flag matters only on this path; the LTL check does not take it.
    r = TimePkg_check_invar_properties(env, {prop}, k, abstraction, use_bmc);
    break;
  case Prop_Ctl:
    // The property is destroyed first because nothing after the error call would free it. The case
    // has no break and relies on that call not returning.
    Prop_destroy(prop);
    ErrorMgr_internal_error(TesselEnv_errors(env),
                            "Ctl property not supported in timed verification");
  default:
    Prop_destroy(prop);
    ErrorMgr_internal_error(TesselEnv_errors(env), "Invalid property type");
  }
  if (r != 0) {
    // A non-zero result means the check could not be carried out. A property found false is not a
    // failure: it is returned with status Prop_False.
    Prop_destroy(prop);
    return nullptr;
  }
  if (Prop_get_status(prop) == Prop_False) Ic3_print_verification_result(env, prop);
  return prop;
}

} // namespace

// The property built from the requirements passes to check, which either hands it on to the caller
// or destroys it and gives null.
Prop_ptr TimedDizuz_check_consistency(TesselEnv_ptr env, Set_t requirements, bool ignore_fsm,
                                      bool abstraction, bool use_bmc, int k) {
  return check(env, Dizuz_get_conjunction(env, requirements), ignore_fsm, abstraction, use_bmc, k);
}

Prop_ptr TimedDizuz_check_assertion(TesselEnv_ptr env, Set_t requirements, Prop_ptr assertion,
                                    bool ignore_fsm, bool abstraction, bool use_bmc, int k) {
  return check(env, Dizuz_get_assertion(env, requirements, assertion), ignore_fsm, abstraction,
               use_bmc, k);
}

// The status on the returned property is the one the check left; nothing here reinterprets it for
// a possibility.
Prop_ptr TimedDizuz_check_possibility(TesselEnv_ptr env, Set_t requirements, Prop_ptr possibility,
                                      bool ignore_fsm, bool abstraction, bool use_bmc, int k) {
  return check(env, Dizuz_get_possibility(env, requirements, possibility), ignore_fsm, abstraction,
               use_bmc, k);
}
