/*
 * Drives a prover over one ProverState, which holds the problem twice: `system`, filled by the
 * client's add and set calls, and `model`, the working form that initialize loads from it. The
 * expected order is build, initialize, prove, then read results. Each proof goes through reset(),
 * which makes or keeps a prover and clears the last answer; prove then stores the verdict in
 * `status` and `current_property`, and for some answers builds and checks the witness before
 * returning. The result calls work from that stored state, so a failed proof leaves them nothing
 * to read. Failures found here are raised as Prover::error.
 */
#include "qrx/ic3/facade/Environment.h"

#include "qrx/env/Environment.h"
#include "qrx/ic3/facade/ProverState.h"
#include "qrx/ic3/facade/WitnessBuilders.h"
#include "qrx/ic3/reduce/InvariantReducer.h"
#include "qrx/ic3/select/ProverSelection.h"
#include "qrx/ic3/solver/IC3SolverFactory.h"
#include "qrx/ic3/witness/WitnessChecker.h"
#include "qrx/infrastructure/os.h"
#include "qrx/na/NaSolverInterface.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace qrx::ic3 {

namespace {

// Being noreturn, it can end a branch without a return value, and code behind a guard may rely on
// the guarded condition.
[[noreturn]] void fail(const char* msg, std::int32_t code = -1) {
  throw Prover::error(msg, code);
}

// Runs f, raising every solver exception it lets out as a Prover::error
// of code -1 with the same message (a Prover::error keeps its code only
// when keep_codes is set).
template <class F> auto converting(F&& f, bool keep_codes = false) -> decltype(f()) {
  // The Prover::error handler has to come first: its general neighbour would otherwise take these
  // errors too and turn their codes into -1, even with keep_codes set.
  try {
    return f();
  } catch (const Prover::error& e) {
    if (keep_codes) throw;
    throw Prover::error(e.what(), -1);
  } catch (const Exception& e) {
    throw Prover::error(e.what(), -1);
  }
}

// Valid indices run from 0 to size - 1, so an empty list refuses index 0 as well.
void check_index(std::size_t i, std::size_t size, const char* msg) {
  if (i >= size) fail(msg);
}

// The witness of the last answer into s.witness and s.loopback, set on the
// working model; a witness that cannot be built is a failure.
void build_witness(ProverState& s) {
  // Cleared first, so a failure part-way cannot leave the witness of an earlier answer behind.
  s.witness.clear();
  s.loopback = -1;
  // The status must be 0 or 1 here: 1 (violated) asks for a trace, anything else is taken as
  // proved and asks for an invariant. Callers rule out 2 beforehand.
  if (s.status == 1) {
    // The result is the loop-back step; -2 reports a failure, while -1 is the value used for a
    // trace without a loop.
    s.loopback = s.prover->get_counterexample_trace(&s.witness);
    if (s.loopback == -2) fail("error computing counterexample trace");
  } else {
    if (!s.prover->get_final_invariant(&s.witness)) fail("error retrieving witness");
    if (s.model.properties().at(static_cast<std::size_t>(s.current_property)).prop_kind ==
            Property::INVAR &&
        s.options.ic3core.reduce_inv != 0) {
      // Reduction runs on the working model, so it has to happen before set_witness below lets the
      // builders translate the clauses back to the client's system.
      InvariantReducer reducer(&s.model, &s.options, &s.logger);
      if (!reducer.reduce(s.current_property, s.witness, nullptr))
        fail("error in reducing invariant");
    }
  }
  s.model.set_witness(s.current_property, s.status == 0 ? Property::HOLDS : Property::VIOLATED,
                      s.witness, s.loopback);
}

// Whether the built witness passes the checker. The builders have brought
// it back to the system as the client built it, so that system judges it:
// the working model may have been rewritten with other initial states (the
// functional form with its reset step), against which a sound invariant
// fails.
bool check_built_witness(ProverState& s) {
  // A separate manager is loaded from the client's system for this check alone. It has none of the
  // witness builders registered on s.model, so the already translated witness is not translated a
  // second time.
  ModelManager declared(s.system.get_term_manager());
  declared.init(s.system);
  // Copies are handed over, so s.witness and s.loopback stay as built for the caller whatever
  // set_witness does with its arguments.
  Witness copy = s.witness;
  int loop = s.loopback;
  declared.set_witness(static_cast<std::size_t>(s.current_property),
                       s.status == 0 ? Property::HOLDS : Property::VIOLATED, copy, loop);
  WitnessChecker checker(&declared, IC3SolverFactory::get(&s.options));
  return checker.check(s.current_property);
}

// The answers checked before they are given: those on an invariant
// property of a linear system whose witness is an invariant or a finite trace (k-induction
// proves without an invariant; parameter synthesis answers with regions).
bool answer_needs_check(const ProverState& s) {
  // Reads current_property, and the mode switch below reads status, so prove must have stored both
  // before asking.
  const auto& p = s.system.get_properties().at(static_cast<std::size_t>(s.current_property));
  if (p.prop_kind != Property::INVAR) return false;
  // The checker decides linear systems only: over transcendental or
  // non-linear terms its check may be undecided.
  if ((s.model.get_features() & (FEATURE_TRAN | FEATURE_NA)) != 0) return false;
  switch (s.mode) {
  case ProverMode::CONCRETE_IC3:
  case ProverMode::IMPLICIT_ABSTRACTION:
  case ProverMode::BMC:
  case ProverMode::CTIGAR:
    return true;
  // Only the violated answer of k-induction comes with something to check, namely its finite
  // trace.
  case ProverMode::KINDUCTION:
    return s.status == 1;
  default:
    return false;
  }
}

// Builds and checks the witness of the last answer; a witness that cannot
// be built fails the check.
bool witness_holds(ProverState& s) {
  // Both kinds of error become a plain false, which prove reports as an answer it does not have
  // (-4) rather than as an error of the witness code.
  try {
    build_witness(s);
  } catch (const Prover::error&) {
    return false;
  } catch (const Exception&) {
    return false;
  }
  return check_built_witness(s);
}

} // namespace

// Prepares the state for one proof. Outside incremental BMC the old prover is dropped and a new
// one made, with what the old one learnt carried over. With incremental BMC an existing prover is
// kept.
void ProverState::reset() {
  std::unique_ptr<Prover::LearntInfo> info;
  if (prover != nullptr && !options.bmc.incremental) {
    // The learnt information must be taken before the prover is destroyed on the next line.
    info.reset(prover->get_learnt_info());
    prover.reset();
  } else {
    // Reached by the first proof, by one that follows a terminated proof, and by each incremental
    // one. The move empties the pending pointer, so information set by the client is used once.
    info = std::move(pending_learnt_info);
  }
  if (prover == nullptr) {
    // The prover is given the addresses of the logger, model and options inside this state, so it
    // must not outlive them.
    prover.reset(new_ic3_prover(&logger, &model, &options, static_cast<ProverMode::Mode>(mode)));
    if (search_bound_callback != nullptr) prover->set_search_bound_callback(search_bound_callback);
    if (param_region_callback != nullptr) prover->set_param_region_callback(param_region_callback);
  }
  // 2 means no answer. Together with property -1 it makes witness() refuse until a proof succeeds.
  status = 2;
  current_property = -1;
  witness.clear();
  loopback = -1;
  if (info != nullptr) prover->set_learnt_info(info.get());
}

// env is dereferenced at once and so must not be null; its term manager and the termination test
// are what the state receives.
Environment::Environment(qrx::Environment* env, const TerminationTest* termination_test)
    : state_(new ProverState(env->get_term_manager(), termination_test)) {}

Environment::~Environment() {
  delete state_;
}

// Expands to two statements and leaves the reference `s` in scope, so it belongs at the top of a
// function body and not under an if without braces.
#define QRX_IC3_STATE()                                                                            \
  if (state_ == nullptr) fail("invalid state");                                                    \
  ProverState& s = *state_

void Environment::add_state_var(const Term_* var, const Term_* next) {
  QRX_IC3_STATE();
  if (var == nullptr || next == nullptr) fail("Invalid state var arguments");
  // A variable that is its own next, or that is already a state variable or
  // a next, makes no transition system (the engines may loop on it).
  bool known = var == next;
  // Both terms are compared with both halves of each known pair. Once (x, xn) is registered, (x,
  // y), (y, xn) and (xn, y) are all refused, while (y, yn) passes.
  for (const auto& [v, n] : s.system.get_statevars())
    known = known || v == var || v == next || n == var || n == next;
  if (known)
    fail("qrx_ic3_add_state_var: a state variable and its next must be two constants that are "
         "neither state variables nor nexts yet");
  converting([&] { s.system.add_state_var(var, next); });
}

void Environment::set_init(const Term_* f) {
  QRX_IC3_STATE();
  if (f == nullptr) fail("Invalid init formula");
  s.system.set_init(f);
}

void Environment::set_trans(const Term_* f) {
  QRX_IC3_STATE();
  if (f == nullptr) fail("Invalid trans formula");
  s.system.set_trans(f);
}

std::size_t Environment::add_property(const Term_* f, int kind) {
  QRX_IC3_STATE();
  if (kind == 0) fail("invalid property kind");
  if (f == nullptr) fail("invalid property formula");
  return converting([&] {
    // Just the liveness number selects LIVENESS: 1 gives an invariant, and so does 7; 0 was
    // refused above.
    const Property::kind k = kind == PROP_LIVE ? Property::LIVENESS : Property::INVAR;
    s.system.add_property(f, k);
    // After initialize the property goes into both lists, because one index is later used to look
    // it up in the system and in the model.
    if (s.initialized) s.model.add_property(Property(f, k));
    return s.system.get_properties().size() - 1;
  });
}

void Environment::add_param(const Term_* var) {
  QRX_IC3_STATE();
  if (var == nullptr) fail("invalid param formula");
  s.system.add_parameter(var);
}

void Environment::add_predicate(const Term_* pred) {
  QRX_IC3_STATE();
  TermManager& tm = *s.system.get_term_manager();
  if (pred == nullptr || TermManager::type_of(pred) != tm.get_bool_type())
    fail("invalid predicate formula");
  // The symbol at the top of the term decides: x <= 3 passes and so does a Boolean variable, but
  // not (x <= 3) is refused.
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

void Environment::set_kzeno_time_var(const Term_* var) {
  QRX_IC3_STATE();
  if (var == nullptr) fail("invalid kzeno time var");
  s.system.set_kzeno_time_var(var);
}

void Environment::set_kzeno_bound(std::size_t prop_idx, const Term_* bound) {
  QRX_IC3_STATE();
  if (bound == nullptr) fail("invalid kzeno bound");
  s.system.add_kzeno_bound(prop_idx, bound);
}

void Environment::add_diverging_var_predicate(const Term_* var, const Term_* pred) {
  QRX_IC3_STATE();
  if (var == nullptr) fail("invalid term");
  if (pred == nullptr) fail("invalid predicate");
  s.system.add_diverging_var_predicate(var, pred);
}

void Environment::add_init_constraint(const Term_* f) {
  QRX_IC3_STATE();
  if (!s.initialized) fail("state not initialized");
  if (f == nullptr) fail("Invalid init formula");
  // The system gets the constraint as well as the model, since built witnesses are checked against
  // the system. An invariant that relies on a constraint known only to the model would fail there.
  s.system.add_init(f);
  s.model.add_init_constraint(f);
}

void Environment::add_step_constraint(const Term_* f, int step) {
  QRX_IC3_STATE();
  if (!s.initialized) fail("state not initialized");
  if (f == nullptr) fail("invalid step constraint");
  s.model.add_step_constraint(f, step);
}

void Environment::add_trans_constraint(const Term_* f) {
  QRX_IC3_STATE();
  if (!s.initialized) fail("state not initialized");
  if (f == nullptr) fail("Invalid trans formula");
  // Kept in step with the model for the same reason as the initial constraints.
  s.system.add_trans(f);
  s.model.add_trans_constraint(f);
}

void Environment::set_verbosity(std::uint64_t level) {
  QRX_IC3_STATE();
  // Levels 0, 1, 2 and 3 become 0, 3, 4 and 5; anything higher also gives 5.
  s.logger.verbosity = level == 0 ? 0 : level == 1 ? 3 : level == 2 ? 4 : 5;
}

void Environment::set_option(const std::string& name, const std::string& value) {
  QRX_IC3_STATE();
  // The split is at the first dot: "a.b.c" is option "b.c" of section "a". A name without a dot
  // goes to the section with the empty name.
  const std::size_t dot = name.find('.');
  converting([&] {
    if (dot == std::string::npos)
      s.options.set_option("", name, value);
    else
      s.options.set_option(name.substr(0, dot), name.substr(dot + 1), value);
  });
}

void Environment::parse_options(const std::string& text) {
  QRX_IC3_STATE();
  converting([&] {
    std::istringstream in(text);
    if (!s.options.load(in)) fail("Error reading configuration");
  });
}

std::string Environment::options_help() {
  QRX_IC3_STATE();
  return converting([&] {
    std::ostringstream out;
    s.options.print_help(out, true, true);
    return out.str();
  });
}

void Environment::initialize(int mode) {
  QRX_IC3_STATE();
  if (s.initialized) fail("already initialized");
  converting([&] {
    // The model is loaded first because the option update below depends on the features found in
    // it.
    s.model.init(s.system);
    s.logger("IC3") << loglevel(3) << "input model statistics:\n" << s.model.stats_str() << endlog;
    // The cast lets one comparison refuse both ends: a mode of -1 becomes a very large unsigned
    // number.
    if (static_cast<unsigned>(mode) > MODE_KIND) fail("unknown operating mode");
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

void Environment::set_search_bound_callback(const Prover::SearchBoundCallback* cb) {
  QRX_IC3_STATE();
  s.search_bound_callback = cb;
  // A prover kept for incremental BMC is not made anew by reset(), so it would miss a callback
  // changed between proofs without this.
  if (s.prover != nullptr) s.prover->set_search_bound_callback(cb);
}

void Environment::set_param_region_callback(Prover::ParamRegionCallback* cb) {
  QRX_IC3_STATE();
  s.param_region_callback = cb;
  if (s.prover != nullptr) s.prover->set_param_region_callback(cb);
}

bool Environment::prove(std::size_t prop_idx) {
  QRX_IC3_STATE();
  // The index is tested before the initialised flag, so a bad index gives -2 even when initialize
  // has not run.
  if (prop_idx >= s.system.get_properties().size()) fail("invalid property index", -2);
  if (!s.initialized) fail("solver not initialized", -3);
  // Starts as unknown, so only a verdict returned by the prover can change it.
  lbool r = 2;
  double start = 0;
  std::uint64_t mem = 0;
  std::string unknown = "selected algorithm returned unknown";
  try {
    converting(
        [&] {
          // Set before reset(), so that a prover made there finds the test in the options it is
          // handed.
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
          } catch (const NaSolverInterface::error& e) {
            // The non-linear solver gave up ("unknown (refinement limit
            // reached)"): the answer is unknown, not an error.
            if (std::string(e.what()).rfind("unknown", 0) != 0) throw;
            // Messages that begin with "unknown" end up as the text of the -4 error below; any
            // other message is thrown on and becomes a -1 error.
            unknown = e.what();
            r = 2;
          }
        },
        true);
  } catch (...) {
    // Makes witness() refuse after a failed proof, whatever stage the failure came from.
    s.current_property = -1;
    throw;
  }
  s.total_time = get_cpu_time_sec() - start;
  const std::uint64_t now = get_mem_used_bytes();
  // The counters are unsigned: if memory use fell during the proof, the plain difference would
  // wrap to a huge number, so 0 is recorded.
  s.mem_used = now > mem ? now - mem : 0;
  // Bit 1 marks an undefined result, which leaves 0 (holds) and 1 (violated) for the code below.
  if ((r & 2) != 0) {
    s.status = 2;
    s.current_property = -1;
    fail(unknown.c_str(), -4);
  }
  // Status and property are stored before the check because building and checking the witness read
  // them; a failed check takes them back.
  s.status = static_cast<unsigned char>(r);
  s.current_property = static_cast<int>(prop_idx);
  if (answer_needs_check(s) && !witness_holds(s)) {
    // An answer whose own witness fails (or cannot be built) is no answer.
    s.status = 2;
    s.current_property = -1;
    fail("invalid witness: the prover's answer is unknown", -4);
  }
  return r == 0;
}

std::vector<const Term_*> Environment::witness() {
  QRX_IC3_STATE();
  // The witness is built afresh on each call, even if prove has already built one for its own
  // check.
  s.witness.clear();
  s.loopback = -1;
  try {
    converting([&] {
      if (s.status == 2 || s.prover == nullptr || s.current_property < 0)
        fail("prover status is undef");
      build_witness(s);
      if (s.options.ic3core.debug_check_witness) {
        s.logger("IC3") << loglevel(3) << "DEBUG: checking witness correctness" << endlog;
        if (!check_built_witness(s)) fail("invalid witness");
      }
    });
  } catch (...) {
    // After a failure, later calls stop at the status test above until another proof succeeds.
    s.current_property = -1;
    throw;
  }
  TermManager& tm = *s.system.get_term_manager();
  std::vector<const Term_*> out;
  // Two steps {a, not b} and {c} come out as a, not b, null, c, null, null. A witness without
  // steps gives a single null.
  for (const std::vector<TheoryLit>& step : s.witness) {
    for (TheoryLit l : step)
      out.push_back(l.negated() ? tm.make_not(l.atom()) : l.atom());
    out.push_back(nullptr);
  }
  out.push_back(nullptr);
  return out;
}

int Environment::witness_loopback() {
  QRX_IC3_STATE();
  // Stays -1 until a witness with a loop has been built, so call witness() first: prove builds one
  // only for the answers it checks.
  if (s.loopback < 0) fail("invalid loopback");
  return s.loopback;
}

std::vector<const Term_*> Environment::witness_diverging_vars() {
  QRX_IC3_STATE();
  if (s.prover == nullptr) fail("undefined prover status");
  std::vector<const Term_*> out;
  // Asks the prover directly and does not need witness() to have run, only a prover that still
  // exists.
  s.prover->get_counterexample_diverging_vars(out);
  return out;
}

Environment::Stats Environment::stats() {
  QRX_IC3_STATE();
  if (s.prover == nullptr) fail("undefined prover status");
  // The prover's own figures come first, followed by the time and memory of the last completed
  // proof.
  Stats out = s.prover->get_stats();
  char time[64];
  std::snprintf(time, sizeof time, "%.3f", s.total_time);
  out.emplace_back("total_time", time);
  // The shift divides by 1048576 and rounds down, so 3145728 bytes are shown as 3 and anything
  // under one mebibyte as 0.
  out.emplace_back("mem_used_mb", std::to_string(s.mem_used >> 20));
  return out;
}

std::size_t Environment::num_state_vars() {
  QRX_IC3_STATE();
  // The two state variable accessors require initialize; those for formulas, properties,
  // parameters and predicates do not.
  if (!s.initialized) fail("prover not initialized");
  return s.system.get_statevars().size();
}

std::pair<const Term_*, const Term_*> Environment::get_state_var(std::size_t i) {
  QRX_IC3_STATE();
  if (!s.initialized) fail("prover not initialized");
  check_index(i, s.system.get_statevars().size(), "invalid index for state var");
  return s.system.get_statevars()[i];
}

const Term_* Environment::get_init() {
  QRX_IC3_STATE();
  return s.system.get_init();
}

const Term_* Environment::get_trans() {
  QRX_IC3_STATE();
  return s.system.get_trans();
}

std::size_t Environment::num_properties() {
  QRX_IC3_STATE();
  return s.system.get_properties().size();
}

std::size_t Environment::num_params() {
  QRX_IC3_STATE();
  return s.system.get_parameters().size();
}

std::size_t Environment::num_predicates() {
  QRX_IC3_STATE();
  return s.system.get_predicates().size();
}

const Term_* Environment::get_property(std::size_t i) {
  QRX_IC3_STATE();
  check_index(i, s.system.get_properties().size(), "invalid index for property");
  return s.system.get_properties()[i].term;
}

const Term_* Environment::get_param(std::size_t i) {
  QRX_IC3_STATE();
  check_index(i, s.system.get_parameters().size(), "invalid index for param");
  return s.system.get_parameters()[i];
}

const Term_* Environment::get_predicate(std::size_t i) {
  QRX_IC3_STATE();
  check_index(i, s.system.get_predicates().size(), "invalid index for predicate");
  return s.system.get_predicates()[i];
}

int Environment::get_property_kind(std::size_t i) {
  QRX_IC3_STATE();
  check_index(i, s.system.get_properties().size(), "invalid index for property");
  switch (s.system.get_properties()[i].prop_kind) {
  case Property::INVAR:
    return PROP_INVAR;
  case Property::LIVENESS:
    return PROP_LIVE;
  }
  // Reached only by a value outside the two cases; 0 cannot be confused with a real kind, since
  // add_property refuses it.
  return 0;
}

Prover::LearntInfo* Environment::get_learnt_info() {
  // There is no prover before the first proof or after a terminated one, and the answer is then
  // null rather than an error.
  if (state_ == nullptr || state_->prover == nullptr) return nullptr;
  return state_->prover->get_learnt_info();
}

void Environment::set_learnt_info(const Prover::LearntInfo* info) {
  if (state_ == nullptr || state_->initialized) fail("invalid state");
  // The clone leaves the caller's object with the caller. A null argument drops information set
  // earlier, and the first reset() hands over whatever is pending.
  state_->pending_learnt_info.reset(info != nullptr ? info->clone() : nullptr);
}

#undef QRX_IC3_STATE

} // namespace qrx::ic3
