// The engine: the transition system over the solver environment's terms,
// options, the mode, the proof of one property and its checked witness,
// learnt information and the figures of the run.
#include "qrx/ic3/facade/Engine.h"

#include "qrx/env/Environment.h"
#include "qrx/ic3/facade/ProverState.h"
#include "qrx/ic3/facade/WitnessBuilders.h"
#include "qrx/ic3/bmc/TrapWitness.h"
#include "qrx/ic3/prover/AnswerCheck.h"
#include "qrx/ic3/reduce/InvariantReducer.h"
#include "qrx/ic3/select/ProverSelection.h"
#include "qrx/ic3/solver/IC3SolverFactory.h"
#include "qrx/ic3/witness/WitnessChecker.h"
#include "qrx/infrastructure/os.h"
#include "qrx/laz/Solver.h"
#include "qrx/na/NaSolverInterface.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace qrx::ic3 {

namespace {

[[noreturn]] void fail(const char* msg, std::int32_t code = QRX_IC3_ERROR) {
  throw Prover::error(msg, code);
}

// Runs f, raising every solver exception it lets out as a Prover::error
// of code -1 with the same message (a Prover::error keeps its code only
// when keep_codes is set).
template <class F> auto converting(F&& f, bool keep_codes = false) -> decltype(f()) {
  try {
    return f();
  } catch (const Prover::error& e) {
    if (keep_codes) throw;
    throw Prover::error(e.what(), QRX_IC3_ERROR);
  } catch (const Exception& e) {
    throw Prover::error(e.what(), QRX_IC3_ERROR);
  }
}

void check_index(std::size_t i, std::size_t size, const char* msg) {
  if (i >= size) fail(msg);
}

// The witness of the last answer into s.witness and s.loopback, set on the
// working model; a witness that cannot be built is a failure.
void build_witness(ProverState& s) {
  s.witness_built = false;
  s.witness.clear();
  s.loopback = -1;
  if (s.status == Verdict::VIOLATED) {
    s.loopback = s.prover->get_counterexample_trace(&s.witness);
    if (s.loopback == -2) fail("error computing counterexample trace", QRX_IC3_NO_TRACE);
  } else if (const InvariantCertificate* c = s.prover->checked_certificate()) {
    // The invariant of the certificate the prover checked is the witness,
    // as it was checked.
    s.witness = c->invariant;
  } else {
    if (!s.prover->get_final_invariant(&s.witness)) fail("error retrieving witness");
    if (s.model.properties().at(static_cast<std::size_t>(s.current_property)).prop_kind ==
            Property::INVAR &&
        s.options.ic3core.reduce_inv != 0) {
      InvariantReducer reducer(&s.model, &s.options, &s.logger);
      if (!reducer.reduce(s.current_property, s.witness, nullptr))
        fail("error in reducing invariant");
    }
  }
  s.model.set_witness(s.current_property, s.status, s.witness, s.loopback);
  s.witness_built = true;
}

// Whether the built witness passes the checker, with the solver's reason
// in why when it is left undecided. The invariant of a certificate the
// prover checked is judged by the certificate's queries, in fresh solvers:
// it speaks of the system the prover proved (a liveness reduction's, a
// linearisation's with its lemmas). Any other witness has been brought
// back to the system as the client built it by the builders, so that
// system judges it: the working model may have been rewritten with other
// initial states (the functional form with its reset step), against which
// a sound invariant fails.
CheckOutcome check_built_witness(ProverState& s, std::string* why) {
  // A path into a trap speaks of the prover's model, as the certificate
  // of a "holds" does.
  if (s.status == Verdict::VIOLATED)
    if (const TrapWitness* t = s.prover->trap_witness())
      return judge_trap(&s.model,
                        s.model.properties().at(static_cast<std::size_t>(s.current_property)).term,
                        *t, why);
  if (s.status == Verdict::HOLDS)
    if (const InvariantCertificate* c = s.prover->checked_certificate())
      return check_certificate(&s.options, &s.logger, s.model.get_term_manager(), *c, why);
  ModelManager declared(s.system.get_term_manager());
  declared.init(s.system);
  Witness copy = s.witness;
  int loop = s.loopback;
  declared.set_witness(static_cast<std::size_t>(s.current_property), s.status, copy, loop);
  WitnessChecker checker(&declared, IC3SolverFactory::get(&s.options));
  return checker.judge(s.current_property, why);
}

// Empty when the built witness passes the checker, else why it does not:
// "invalid witness" when the checker refuses it, "witness check undecided
// (R)" when its solver gave no answer.
std::string check_refusal(ProverState& s) {
  std::string why;
  try {
    switch (check_built_witness(s, &why)) {
    case CheckOutcome::PASSED:
      return "";
    case CheckOutcome::FAILED:
      return "invalid witness";
    case CheckOutcome::UNDECIDED:
      break;
    }
  } catch (const Exception& e) {
    why = e.what();
  }
  return "witness check undecided" + (why.empty() ? std::string() : " (" + why + ")");
}

// Whether the answer on an invariant property has a witness, an invariant
// or a finite trace (k-induction proves without an invariant; parameter
// synthesis answers with regions).
bool answer_has_witness(const ProverState& s) {
  const auto& p = s.system.get_properties().at(static_cast<std::size_t>(s.current_property));
  if (p.prop_kind != Property::INVAR) return false;
  switch (s.mode) {
  case ProverMode::CONCRETE_IC3:
  case ProverMode::IMPLICIT_ABSTRACTION:
  case ProverMode::BMC:
  case ProverMode::CTIGAR:
    return true;
  case ProverMode::KINDUCTION:
    return s.status == Verdict::VIOLATED;
  default:
    return false;
  }
}

// Whether the answer is a violated liveness property of a prover that
// answers with a lasso (IC3 through liveness to safety, BMC, parameter
// synthesis: every valuation it tried ended in one).
bool answer_is_lasso(const ProverState& s) {
  const auto& p = s.system.get_properties().at(static_cast<std::size_t>(s.current_property));
  if (p.prop_kind != Property::LIVENESS || s.status != Verdict::VIOLATED) return false;
  return s.mode == ProverMode::CONCRETE_IC3 || s.mode == ProverMode::IMPLICIT_ABSTRACTION ||
         s.mode == ProverMode::BMC || s.mode == ProverMode::PARAM_SYNTHESIS ||
         s.mode == ProverMode::PARAM_SYNTHESIS_IA;
}

// The answers checked here before they are given: those with a witness on
// a system without transcendental terms, where the checker decides. An
// invariant over non-linear terms is not checked here (the checker may not
// decide it; its prover checks it on the linearisation and its lemmas); a
// trace is: its steps give the values, and so is a lasso.
bool answer_needs_check(const ProverState& s) {
  const unsigned f = s.model.get_features();
  if ((f & FEATURE_TRAN) != 0) return false;
  if (answer_is_lasso(s)) return true;
  if (!answer_has_witness(s)) return false;
  return s.status == Verdict::VIOLATED || (f & FEATURE_NA) == 0;
}

// Whether the witness of the last answer can be built.
bool witness_builds(ProverState& s) {
  try {
    build_witness(s);
  } catch (const Prover::error&) {
    return false;
  } catch (const Exception&) {
    return false;
  }
  return true;
}

// Builds and checks the witness of the last answer: empty when it passes,
// else why it does not (it cannot be built, the checker refuses it, or the
// checker's solver gave no answer). A liveness answer without a loop-back
// step (a bound of k-liveness reached) has no lasso to check, unless it
// ends in a trap.
std::string witness_refusal(ProverState& s) {
  if (!witness_builds(s)) return "invalid witness";
  if (answer_is_lasso(s) && s.loopback < 0 && s.prover->trap_witness() == nullptr) return "";
  return check_refusal(s);
}

} // namespace

void ProverState::reset() {
  std::unique_ptr<Prover::LearntInfo> info;
  if (prover != nullptr && !options.bmc.incremental) {
    info.reset(prover->get_learnt_info());
    prover.reset();
  } else {
    info = std::move(pending_learnt_info);
  }
  if (prover == nullptr) {
    prover.reset(new_ic3_prover(&logger, &model, &options, static_cast<ProverMode::Mode>(mode)));
    if (search_bound_callback != nullptr) prover->set_search_bound_callback(search_bound_callback);
    if (param_region_callback != nullptr) prover->set_param_region_callback(param_region_callback);
  }
  status = Verdict::UNKNOWN;
  current_property = -1;
  witness.clear();
  loopback = -1;
  witness_built = false;
  if (info != nullptr) prover->set_learnt_info(info.get());
}

Engine::Engine(qrx::Environment* env, const TerminationTest* termination_test)
    : state_(new ProverState(env->get_term_manager(), termination_test)) {}

Engine::~Engine() {
  delete state_;
}

#define QRX_IC3_STATE()                                                                            \
  if (state_ == nullptr) fail("invalid state");                                                    \
  ProverState& s = *state_

void Engine::add_state_var(const Term_* var, const Term_* next) {
  QRX_IC3_STATE();
  if (var == nullptr || next == nullptr) fail("Invalid state var arguments");
  // A variable that is its own next, or that is already a state variable or
  // a next, makes no transition system (the engines may loop on it).
  bool known = var == next;
  for (const auto& [v, n] : s.system.get_statevars())
    known = known || v == var || v == next || n == var || n == next;
  if (known)
    fail("qrx_ic3_add_state_var: a state variable and its next must be two constants that are "
         "neither state variables nor nexts yet");
  converting([&] { s.system.add_state_var(var, next); });
}

void Engine::set_init(const Term_* f) {
  QRX_IC3_STATE();
  if (f == nullptr) fail("Invalid init formula");
  s.system.set_init(f);
}

void Engine::set_trans(const Term_* f) {
  QRX_IC3_STATE();
  if (f == nullptr) fail("Invalid trans formula");
  s.system.set_trans(f);
}

std::size_t Engine::add_property(const Term_* f, int kind) {
  QRX_IC3_STATE();
  if (kind == 0) fail("invalid property kind");
  if (f == nullptr) fail("invalid property formula");
  return converting([&] {
    const Property::kind k = Property::kind_of(kind);
    s.system.add_property(f, k);
    if (s.initialized) s.model.add_property(Property(f, k));
    return s.system.get_properties().size() - 1;
  });
}

void Engine::add_param(const Term_* var) {
  QRX_IC3_STATE();
  if (var == nullptr) fail("invalid param formula");
  s.system.add_parameter(var);
}

void Engine::add_predicate(const Term_* pred) {
  QRX_IC3_STATE();
  TermManager& tm = *s.system.get_term_manager();
  if (pred == nullptr || TermManager::type_of(pred) != tm.get_bool_type())
    fail("invalid predicate formula");
  switch (tm.get_tag(pred->get_symbol())) {
  case SymbolTag::TRUE:
  case SymbolTag::FALSE:
  case SymbolTag::AND:
  case SymbolTag::OR:
  case SymbolTag::NOT:
  case SymbolTag::IFF:
    fail("invalid predicate formula");
  default:
    break;
  }
  s.system.add_predicate(pred);
}

void Engine::set_kzeno_time_var(const Term_* var) {
  QRX_IC3_STATE();
  if (var == nullptr) fail("invalid kzeno time var");
  s.system.set_kzeno_time_var(var);
}

void Engine::set_kzeno_bound(std::size_t prop_idx, const Term_* bound) {
  QRX_IC3_STATE();
  if (bound == nullptr) fail("invalid kzeno bound");
  s.system.add_kzeno_bound(prop_idx, bound);
}

void Engine::add_diverging_var_predicate(const Term_* var, const Term_* pred) {
  QRX_IC3_STATE();
  if (var == nullptr) fail("invalid term");
  if (pred == nullptr) fail("invalid predicate");
  s.system.add_diverging_var_predicate(var, pred);
}

void Engine::add_init_constraint(const Term_* f) {
  QRX_IC3_STATE();
  if (!s.initialized) fail("state not initialized");
  if (f == nullptr) fail("Invalid init formula");
  s.system.add_init(f);
  s.model.add_init_constraint(f);
}

void Engine::add_step_constraint(const Term_* f, int step) {
  QRX_IC3_STATE();
  if (!s.initialized) fail("state not initialized");
  if (f == nullptr) fail("invalid step constraint");
  s.model.add_step_constraint(f, step);
}

void Engine::add_trans_constraint(const Term_* f) {
  QRX_IC3_STATE();
  if (!s.initialized) fail("state not initialized");
  if (f == nullptr) fail("Invalid trans formula");
  s.system.add_trans(f);
  s.model.add_trans_constraint(f);
}

void Engine::set_verbosity(std::uint64_t level) {
  QRX_IC3_STATE();
  s.logger.verbosity = level == 0 ? 0 : level == 1 ? 3 : level == 2 ? 4 : 5;
}

void Engine::set_option(const std::string& name, const std::string& value) {
  QRX_IC3_STATE();
  const std::size_t dot = name.find('.');
  converting([&] {
    if (dot == std::string::npos)
      s.options.set_option("", name, value);
    else
      s.options.set_option(name.substr(0, dot), name.substr(dot + 1), value);
  });
}

void Engine::parse_options(const std::string& text) {
  QRX_IC3_STATE();
  converting([&] {
    std::istringstream in(text);
    if (!s.options.load(in)) fail("Error reading configuration");
  });
}

std::string Engine::options_help() {
  QRX_IC3_STATE();
  return converting([&] {
    std::ostringstream out;
    s.options.print_help(out, true, true);
    return out.str();
  });
}

void Engine::initialize(int mode) {
  QRX_IC3_STATE();
  if (s.initialized) fail("already initialized");
  converting([&] {
    s.model.init(s.system);
    s.logger("IC3") << loglevel(3) << "input model statistics:\n" << s.model.stats_str() << endlog;
    if (static_cast<unsigned>(mode) > ProverMode::LAST) fail("unknown operating mode");
    s.options.update_options(s.model.get_features());
    s.mode = mode;
    s.initialized = true;
    PropertyWitnessBuilder* b;
    if (s.options.ic3ipa.abstract_cex)
      b = new AbstractWitnessBuilder(s.system.get_predicates());
    else
      b = new VisibleVarsWitnessBuilder(&s.mode, &s.options, &s.system.get_visible_vars(),
                                        &s.system.get_visible_functions(),
                                        &s.system.get_statevars());
    s.model.add_witness_builder(b, true);
  });
}

void Engine::set_search_bound_callback(const Prover::SearchBoundCallback* cb) {
  QRX_IC3_STATE();
  s.search_bound_callback = cb;
  if (s.prover != nullptr) s.prover->set_search_bound_callback(cb);
}

void Engine::set_param_region_callback(Prover::ParamRegionCallback* cb) {
  QRX_IC3_STATE();
  s.param_region_callback = cb;
  if (s.prover != nullptr) s.prover->set_param_region_callback(cb);
}

Verdict Engine::prove(std::size_t prop_idx) {
  QRX_IC3_STATE();
  if (prop_idx >= s.system.get_properties().size())
    fail("invalid property index", QRX_IC3_INVALID_INDEX);
  if (!s.initialized) fail("solver not initialized", QRX_IC3_NOT_INITIALIZED);
  Verdict r = Verdict::UNKNOWN;
  double start = 0;
  std::uint64_t mem = 0;
  // Why the prover gave no answer; empty when it stopped at its search
  // bound without a reason of its own.
  std::string unknown;
  try {
    converting(
        [&] {
          s.options.termination_test = s.termination_test;
          s.reset();
          start = get_cpu_time_sec();
          mem = get_mem_used_bytes();
          try {
            r = s.prover->prove(static_cast<int>(prop_idx));
          } catch (const TerminationTest::terminated&) {
            // A prover stopped half-way is not trusted again (one kept
            // between incremental proofs included): the next proof makes
            // a new one.
            s.prover.reset();
            throw;
          } catch (const NaSolverInterface::undecided& e) {
            // The non-linear solver gave up ("unknown (refinement limit
            // reached)"): the answer is unknown, not an error.
            unknown = e.what();
            r = Verdict::UNKNOWN;
          } catch (const laz::Solver::limit_reached& e) {
            // A query of the engine's own outside the IC3 solver (a
            // refinement, a witness check) used up its integer branches.
            unknown = e.what();
            r = Verdict::UNKNOWN;
          }
        },
        true);
  } catch (...) {
    s.current_property = -1;
    throw;
  }
  s.total_time = get_cpu_time_sec() - start;
  const std::uint64_t now = get_mem_used_bytes();
  s.mem_used = now > mem ? now - mem : 0;
  if (r == Verdict::UNKNOWN) {
    s.status = Verdict::UNKNOWN;
    s.current_property = -1;
    fail(unknown.c_str(), QRX_IC3_NO_ANSWER);
  }
  s.status = r;
  s.current_property = static_cast<int>(prop_idx);
  if (answer_needs_check(s)) {
    // An answer whose own witness fails (or cannot be built or judged) is
    // no answer.
    const std::string refusal = witness_refusal(s);
    if (!refusal.empty()) {
      s.status = Verdict::UNKNOWN;
      s.current_property = -1;
      fail((refusal + ": the prover's answer is unknown").c_str(), QRX_IC3_NO_ANSWER);
    }
  }
  if (s.status == Verdict::VIOLATED && answer_has_witness(s) && !answer_needs_check(s) &&
      !witness_builds(s)) {
    // A violation the checker cannot judge (transcendental or non-linear
    // terms) still comes with its counterexample, or is unknown.
    s.status = Verdict::UNKNOWN;
    s.current_property = -1;
    fail("error computing counterexample trace: the prover's answer is unknown", QRX_IC3_NO_ANSWER);
  }
  return s.status;
}

std::vector<const Term_*> Engine::witness() {
  QRX_IC3_STATE();
  try {
    converting(
        [&] {
          if (s.status == Verdict::UNKNOWN || s.prover == nullptr || s.current_property < 0) {
            s.witness_built = false;
            s.witness.clear();
            s.loopback = -1;
            fail("prover status is undef");
          }
          // The check of the answer built it already.
          if (!s.witness_built) build_witness(s);
          if (s.options.ic3core.debug_check_witness) {
            s.logger("IC3") << loglevel(3) << "DEBUG: checking witness correctness" << endlog;
            const std::string refusal = check_refusal(s);
            if (!refusal.empty()) fail(refusal.c_str());
          }
        },
        true);
  } catch (...) {
    s.current_property = -1;
    throw;
  }
  TermManager& tm = *s.system.get_term_manager();
  std::vector<const Term_*> out;
  for (const std::vector<TheoryLit>& step : s.witness) {
    for (TheoryLit l : step)
      out.push_back(l.negated() ? tm.make_not(l.atom()) : l.atom());
    out.push_back(nullptr);
  }
  out.push_back(nullptr);
  return out;
}

int Engine::witness_loopback() {
  QRX_IC3_STATE();
  if (s.loopback < 0) fail("invalid loopback");
  return s.loopback;
}

std::vector<const Term_*> Engine::witness_diverging_vars() {
  QRX_IC3_STATE();
  if (s.prover == nullptr) fail("undefined prover status");
  std::vector<const Term_*> out;
  s.prover->get_counterexample_diverging_vars(out);
  return out;
}

Engine::Stats Engine::stats() {
  QRX_IC3_STATE();
  if (s.prover == nullptr) fail("undefined prover status");
  Stats out = s.prover->get_stats();
  char time[64];
  std::snprintf(time, sizeof time, "%.3f", s.total_time);
  out.emplace_back("total_time", time);
  out.emplace_back("mem_used_mb", std::to_string(s.mem_used >> 20));
  return out;
}

std::size_t Engine::num_state_vars() {
  QRX_IC3_STATE();
  if (!s.initialized) fail("prover not initialized");
  return s.system.get_statevars().size();
}

std::pair<const Term_*, const Term_*> Engine::get_state_var(std::size_t i) {
  QRX_IC3_STATE();
  if (!s.initialized) fail("prover not initialized");
  check_index(i, s.system.get_statevars().size(), "invalid index for state var");
  return s.system.get_statevars()[i];
}

const Term_* Engine::get_init() {
  QRX_IC3_STATE();
  return s.system.get_init();
}

const Term_* Engine::get_trans() {
  QRX_IC3_STATE();
  return s.system.get_trans();
}

std::size_t Engine::num_properties() {
  QRX_IC3_STATE();
  return s.system.get_properties().size();
}

std::size_t Engine::num_params() {
  QRX_IC3_STATE();
  return s.system.get_parameters().size();
}

std::size_t Engine::num_predicates() {
  QRX_IC3_STATE();
  return s.system.get_predicates().size();
}

const Term_* Engine::get_property(std::size_t i) {
  QRX_IC3_STATE();
  check_index(i, s.system.get_properties().size(), "invalid index for property");
  return s.system.get_properties()[i].term;
}

const Term_* Engine::get_param(std::size_t i) {
  QRX_IC3_STATE();
  check_index(i, s.system.get_parameters().size(), "invalid index for param");
  return s.system.get_parameters()[i];
}

const Term_* Engine::get_predicate(std::size_t i) {
  QRX_IC3_STATE();
  check_index(i, s.system.get_predicates().size(), "invalid index for predicate");
  return s.system.get_predicates()[i];
}

int Engine::get_property_kind(std::size_t i) {
  QRX_IC3_STATE();
  check_index(i, s.system.get_properties().size(), "invalid index for property");
  return s.system.get_properties()[i].prop_kind;
}

Prover::LearntInfo* Engine::get_learnt_info() {
  if (state_ == nullptr || state_->prover == nullptr) return nullptr;
  return state_->prover->get_learnt_info();
}

void Engine::set_learnt_info(const Prover::LearntInfo* info) {
  if (state_ == nullptr || state_->initialized) fail("invalid state");
  state_->pending_learnt_info.reset(info != nullptr ? info->clone() : nullptr);
}

#undef QRX_IC3_STATE

} // namespace qrx::ic3
