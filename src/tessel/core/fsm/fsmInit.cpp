// Start-up and shut-down of the machines package: the machine builder of
// the environment ("+1_fsm_builder"), and the freers of the model's
// machines ("+5_sexp_fsm", "+6_bool_fsm", "+7_bdd_fsm"), which the
// compilation package calls when it stops (it stands below the machines),
// and the value names of the BDD machines' emptiness-algorithm option.
#include "tessel/core/fsm/fsm.h"

#include "tessel/core/compile/compile.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/bdd/bdd.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

void free_sexp_fsm(void* machine) {
  SexpFsm_destroy(SEXP_FSM(machine));
}

void free_bdd_fsm(void* machine) {
  BddFsm_destroy(BDD_FSM(machine));
}

} // namespace

void Fsm_init(TesselEnv_ptr env) {
  if (OptsHandler_ptr opts = OptsHandler_get_instance(env)) Bdd_register_options(opts);
  TesselEnv_set_value(env, ENV_FSM_BUILDER, FsmBuilder_create(env));
  Compile_register_machine_freer(env, ENV_SEXP_FSM, free_sexp_fsm);
  Compile_register_machine_freer(env, ENV_BOOL_FSM, free_sexp_fsm);
  Compile_register_machine_freer(env, ENV_BDD_FSM, free_bdd_fsm);
}

void Fsm_quit(TesselEnv_ptr env) {
  if (TesselEnv_has_value(env, ENV_FSM_BUILDER)) FsmBuilder_destroy(TesselEnv_fsm_builder(env));
  TesselEnv_remove_value(env, ENV_FSM_BUILDER);
}
