// A monitor's steps: belief initialisation, heartbeat, verdict, hard and
// soft reset, and the verdict line.
#include "tessel/core/compile/build/compileFromString.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/simulate/simulate.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex-lite/core/rvsynth/rvFsm_private.h"
#include "wardex-lite/core/rvsynth/rvFront.h"
#include "wardex-lite/core/rvsynth/rvGuarded.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include "wardex-lite/core/rvsynth/rvHooks.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/trace/TraceUtils.h"

namespace {

DDMgr_ptr dd_of(RV_fsm_monitor_ptr self) {
  return BddEnc_get_dd_manager(self->bdd_enc);
}

RV_Verdict verdict_of(DDMgr_ptr dd, bdd_ptr holding, bdd_ptr failing) {
  return RV_verdict_of(!bdd_is_false(dd, holding), !bdd_is_false(dd, failing));
}

// Replaces both belief states (taking the new references) and sets the
// verdict.
void set_beliefs(RV_fsm_monitor_ptr self, bdd_ptr holding, bdd_ptr failing) {
  DDMgr_ptr dd = dd_of(self);
  if (self->belief_pos != nullptr) bdd_free(dd, self->belief_pos);
  if (self->belief_neg != nullptr) bdd_free(dd, self->belief_neg);
  self->belief_pos = holding;
  self->belief_neg = failing;
  self->verdict = verdict_of(dd, holding, failing);
}

bdd_ptr hard_initial(RV_fsm_monitor_ptr self, BddFsm_ptr fsm) {
  bdd_ptr states = RV_initial_core(self, fsm, true);
  RV_initial_reset_helper(self, &states);
  return states;
}

} // namespace

const char* RV_verdict_word(RV_Verdict verdict) {
  switch (verdict) {
  case RV_Verdict::Unknown:
    return "unknown";
  case RV_Verdict::True:
    return "true";
  case RV_Verdict::False:
    return "false";
  case RV_Verdict::Error:
    break;
  }
  return "error";
}

bdd_ptr RV_fair_states(BddFsm_ptr fsm) {
  OptsHandler_ptr opts =
      TesselEnv_options(EnvObject_get_environment(ENV_OBJECT(BddFsm_get_bdd_encoding(fsm))));
  struct Restore {
    OptsHandler_ptr opts;
    bool reachable;
    ~Restore() {
      if (reachable) set_use_reachable_states(opts);
    }
  } restore{opts, opt_use_reachable_states(opts)};
  unset_use_reachable_states(opts);
  return BddFsm_get_fair_states(fsm);
}

bdd_ptr RV_initial_core(RV_fsm_monitor_ptr self, BddFsm_ptr fsm, bool model_init) {
  DDMgr_ptr dd = dd_of(self);
  bdd_ptr states = BddFsm_get_init(fsm);
  // The model's machine; with the cone of influence on it is not built, and
  // the property's machine over its cone stands for it.
  BddFsm_ptr model = TesselEnv_bdd_fsm(self->environment);
  if (model == nullptr) model = Prop_get_bdd_fsm(self->property);
  bdd_ptr parts[] = {BddFsm_get_state_constraints(fsm), RV_fair_states(fsm),
                     model_init && model != nullptr ? BddFsm_get_init(model) : nullptr};
  for (bdd_ptr part : parts) {
    if (part == nullptr) continue;
    bdd_and_accumulate(dd, &states, part);
    bdd_free(dd, part);
  }
  return states;
}

void RV_initial_reset_helper(RV_fsm_monitor_ptr self, bdd_ptr* states) {
  bdd_and_accumulate(dd_of(self), states, self->past_init);
}

bdd_ptr RV_fwd_image_core(void*, BddFsm_ptr fsm, bdd_ptr states, bdd_ptr next_constraint) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(BddFsm_get_bdd_encoding(fsm));
  bdd_ptr image = next_constraint != nullptr
                      ? BddFsm_get_sins_constrained_forward_image(fsm, states, next_constraint)
                      : BddFsm_get_forward_image(fsm, states);
  bdd_ptr fair = RV_fair_states(fsm);
  bdd_and_accumulate(dd, &image, fair);
  bdd_free(dd, fair);
  return image;
}

void RV_get_forward_images(RV_fsm_monitor_ptr self, bdd_ptr observation, bdd_ptr holding,
                           bdd_ptr failing, bdd_ptr* new_holding, bdd_ptr* new_failing) {
  bdd_ptr next = BddEnc_state_var_to_next_state_var(self->bdd_enc, observation);
  *new_holding = RV_fwd_image_core(nullptr, self->fsm_pos, holding, next);
  *new_failing = RV_fwd_image_core(nullptr, self->fsm_neg, failing, next);
  bdd_free(dd_of(self), next);
}

void RV_init_belief_states(RV_fsm_monitor_ptr self) {
  set_beliefs(self, hard_initial(self, self->fsm_pos), hard_initial(self, self->fsm_neg));
  self->first_step = true;
}

namespace {

// The cube of the model's input variables the observation depends on (true
// when none).
bdd_ptr observed_inputs(RV_fsm_monitor_ptr self, bdd_ptr observation) {
  DDMgr_ptr dd = dd_of(self);
  bdd_ptr inputs = BddEnc_get_input_vars_cube(self->bdd_enc);
  // Most models have none: the observation's support is not needed.
  if (bdd_is_true(dd, inputs)) return inputs;
  bdd_ptr support = bdd_support(dd, observation);
  bdd_ptr both = bdd_cube_intersection(dd, support, inputs);
  bdd_free(dd, support);
  bdd_free(dd, inputs);
  return both;
}

} // namespace

bdd_ptr RV_with_fair_successor(RV_fsm_monitor_ptr self, BddFsm_ptr fsm, bdd_ptr states) {
  DDMgr_ptr dd = dd_of(self);
  bdd_ptr fair = RV_fair_states(fsm);
  bdd_ptr sources = BddFsm_get_weak_backward_image(fsm, fair);
  bdd_free(dd, fair);
  bdd_ptr r = bdd_and(dd, states, sources);
  bdd_free(dd, sources);
  return r;
}

int RV_heartbeat_internal(RV_fsm_monitor_ptr self, bdd_ptr observation) {
  DDMgr_ptr dd = dd_of(self);
  if (self->belief_pos == nullptr || self->belief_neg == nullptr) RV_init_belief_states(self);
  // An observation is the state at its step and the inputs of the
  // transition that leaves it. The belief after an observation that names
  // inputs keeps them, so that the next image takes the transition they
  // allow, and holds only the pairs from which such a transition reaches a
  // fair state.
  bdd_ptr inputs = observed_inputs(self, observation);
  const bool names_inputs = !bdd_is_true(dd, inputs);
  bdd_ptr holding = nullptr;
  bdd_ptr failing = nullptr;
  if (self->first_step) {
    holding = bdd_and(dd, self->belief_pos, observation);
    failing = bdd_and(dd, self->belief_neg, observation);
    self->first_step = false;
  } else {
    bdd_ptr states = names_inputs ? bdd_forsome(dd, observation, inputs) : bdd_dup(observation);
    RV_get_forward_images(self, states, self->belief_pos, self->belief_neg, &holding, &failing);
    bdd_free(dd, states);
    if (names_inputs) {
      bdd_and_accumulate(dd, &holding, observation);
      bdd_and_accumulate(dd, &failing, observation);
    }
  }
  if (names_inputs) {
    BddFsm_ptr fsms[] = {self->fsm_pos, self->fsm_neg};
    bdd_ptr* sides[] = {&holding, &failing};
    for (int i = 0; i < 2; ++i) {
      bdd_ptr kept = RV_with_fair_successor(self, fsms[i], *sides[i]);
      bdd_free(dd, *sides[i]);
      *sides[i] = kept;
    }
  }
  bdd_free(dd, inputs);
  set_beliefs(self, holding, failing);
  return 0;
}

void RV_reset_core(RV_fsm_monitor_ptr self, bool hard, bdd_ptr holding, bdd_ptr failing,
                   bdd_ptr* new_holding, bdd_ptr* new_failing) {
  if (hard) {
    *new_holding = hard_initial(self, self->fsm_pos);
    *new_failing = hard_initial(self, self->fsm_neg);
    return;
  }
  // The tableau restarts over whatever either side believed the system
  // could have moved to.
  DDMgr_ptr dd = dd_of(self);
  bdd_ptr present = bdd_or(dd, holding, failing);
  BddFsm_ptr fsms[] = {self->fsm_pos, self->fsm_neg};
  bdd_ptr* outs[] = {new_holding, new_failing};
  for (int side = 0; side < 2; ++side) {
    bdd_ptr states = RV_initial_core(self, fsms[side], false);
    bdd_ptr image = RV_fwd_image_core(nullptr, fsms[side], present, nullptr);
    bdd_and_accumulate(dd, &states, image);
    bdd_free(dd, image);
    *outs[side] = states;
  }
  bdd_free(dd, present);
}

int RV_reset_internal(RV_fsm_monitor_ptr self, bool hard) {
  bdd_ptr holding = nullptr;
  bdd_ptr failing = nullptr;
  if (self->belief_pos != nullptr && self->belief_neg != nullptr) {
    RV_reset_core(self, hard, self->belief_pos, self->belief_neg, &holding, &failing);
  } else {
    RV_reset_core(self, true, nullptr, nullptr, &holding, &failing);
  }
  set_beliefs(self, holding, failing);
  self->first_step = true;
  return 0;
}

namespace {

// The BDD of a text compiled before, while what it was compiled against
// stays (a new reference), or null.
bdd_ptr repeated_observation(RV_fsm_monitor_ptr self, BddEnc_ptr enc, const std::string& text) {
  const auto& last = self->last_observation;
  if (last.bdd == nullptr || last.enc != enc || last.text != text) return nullptr;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  if (last.symbol_removals != SymbTable_get_symbol_removals(st) ||
      last.parameter_changes != SymbTable_get_parameter_changes(st))
    return nullptr;
  return bdd_dup(last.bdd);
}

void remember_observation(RV_fsm_monitor_ptr self, BddEnc_ptr enc, const std::string& text,
                          bdd_ptr observation) {
  auto& last = self->last_observation;
  if (last.bdd != nullptr) bdd_free(TesselEnv_dd(self->environment), last.bdd);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  last.text = text;
  last.bdd = bdd_dup(observation);
  last.enc = enc;
  last.symbol_removals = SymbTable_get_symbol_removals(st);
  last.parameter_changes = SymbTable_get_parameter_changes(st);
}

// The observation as a BDD of constraints over the model's variables, or
// null after the refusal with its reasons: a text through the booleanizer
// when one is active, then the simulation package's constraint reader
// (inputs allowed, next not), unless it is the text compiled last; of what its
// compilation stores in the encoder's cache and the compiler's memos, only
// the most recent entries of all observations stay.
bdd_ptr compile_observation(RV_fsm_monitor_ptr self, const RV_Observation& o) {
  TesselEnv_ptr env = self->environment;
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  if (o.bdd != nullptr) return bdd_dup(o.bdd);
  bdd_ptr observation = nullptr;
  if (o.trace != nullptr) {
    RV_guarded(env, [&] { observation = RV_trace_observation_bdd(enc, o.trace, o.step); });
    return observation;
  }
  if (o.text == nullptr) return nullptr;
  std::string text = o.text;
  if (RV_hooks().check_booleanizer(env) == 0) {
    node_ptr booleanized = RV_hooks().booleanize_heartbeat(env, o.text);
    if (booleanized == Nil) return nullptr;
    char* printed = sprint_node(TesselEnv_wff_printer(env), booleanized);
    text = printed;
    std::free(printed);
    if (opt_verbose_level_gt(TesselEnv_options(env), 0))
      Logger_log(TesselEnv_logger(env), "Constraint booleanized: %s\n", text.c_str());
  }
  if (bdd_ptr repeated = repeated_observation(self, enc, text)) return repeated;
  // The text becomes a BDD atom by atom (its connectives never shared nor
  // memoised), read once: a text that does not gives its reasons as data.
  RV_observation_start(env, enc);
  Simulate_Constraint read;
  RV_guarded(
      env, [&] { read = simulate_get_constraints_diagnosed(env, text.c_str(), enc, false, true); });
  observation = read.bdd;
  Compile_Diagnostics& reasons = read.diagnostics;
  RV_observation_end(env, enc, RV_OBSERVATION_MEMO);
  if (observation != nullptr) {
    remember_observation(self, enc, text, observation);
    return observation;
  }
  if (reasons.empty()) reasons.push_back("the observation does not compile");
  RV_refuse_observation(self->environment, self, self->observations_taken + 1, reasons);
  return nullptr;
}

} // namespace

node_ptr RV_check_observation_text(TesselEnv_ptr env, SymbTable_ptr st, const char* text,
                                   std::vector<std::string>* reasons) {
  node_ptr expr = Compile_compile_simpwff_diagnosed(env, st, text, reasons);
  if (expr == Nil) return Nil;
  SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), expr, Nil);
  if (type != nullptr && SymbType_is_boolean(type)) return expr;
  reasons->push_back("not a Boolean expression");
  return Nil;
}

RV_Step RV_fsm_monitor::heartbeat(const RV_Observation& o) {
  TesselEnv_ptr env = environment;
  diagnostic.clear();
  bdd_ptr observation = compile_observation(this, o);
  if (observation == nullptr) return {RV_StepStatus::BadObservation, RV_Verdict::Error};
  const bool ok = RV_guarded(env, [&] { RV_heartbeat_internal(this, observation); });
  bdd_free(TesselEnv_dd(env), observation);
  if (!ok) return {RV_StepStatus::Failed, RV_Verdict::Error};
  ++observations_taken;
  return {RV_StepStatus::Ok, current_verdict()};
}

RV_Step RV_fsm_monitor::reset(bool hard) {
  if (!RV_guarded(environment, [&] { RV_reset_internal(this, hard); }))
    return {RV_StepStatus::Failed, RV_Verdict::Error};
  observations_taken = 0;
  return {RV_StepStatus::Ok, current_verdict()};
}

bool RV_fsm_monitor::configure(const RV_Settings& settings) {
  return settings.observation_budget_ms == -1 && settings.search_depth == -1;
}

bool RV_fsm_monitor::refuse_kind(bool smt) {
  if (!smt) return false;
  StreamMgr_print_error(TesselEnv_streams(environment),
                        "The monitor of this property is not an SMT monitor.\n");
  return true;
}

namespace {

// The monitor of the property at the index, or null after the message.
RV_monitor_ptr lookup(TesselEnv_ptr env, int prop_index) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  Prop_ptr prop = nullptr;
  const int status = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    prop = PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), prop_index);
  });
  if (status != 0 || prop == nullptr) {
    StreamMgr_print_error(streams, "There's no property at this index!\n");
    return nullptr;
  }
  RV_monitor_ptr monitor = RV_find_monitor(env, prop);
  if (monitor == nullptr) StreamMgr_print_error(streams, "There's no monitor built!\n");
  return monitor;
}

} // namespace

RV_monitor_ptr RV_lookup_monitor(TesselEnv_ptr env, int prop_index) {
  return lookup(env, prop_index);
}

bool RV_refuse_smt_monitor(RV_monitor_ptr monitor) {
  return monitor != nullptr && monitor->refuse_kind(false);
}

RV_monitor_ptr RV_lookup_finite_monitor(TesselEnv_ptr env, int prop_index) {
  RV_monitor_ptr monitor = lookup(env, prop_index);
  return RV_refuse_smt_monitor(monitor) ? nullptr : monitor;
}
