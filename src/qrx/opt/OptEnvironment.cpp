/*
 * Extends the plain environment with a stack of objectives, soft formulas and the engines that
 * optimise them. A check goes through traced_run, which silences the tracer and lets the manager
 * of soft sums push its definitions, then to do_check_optimize, which picks an engine by the
 * configured priority. Engines call back into the same environment for their own assertions and
 * backtrack points; mute_notifications_ tells those calls from the user's. After an interruption
 * the next operation on objectives rebuilds the solver first, keeping the objectives and soft
 * formulas.
 */
#include "qrx/opt/OptEnvironment.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/opt/DpllOptimizer.h"
#include "qrx/opt/LemLiftEngine.h"
#include "qrx/opt/MaxResEngine.h"
#include "qrx/opt/OFPEngines.h"
#include "qrx/opt/ObvEngines.h"
#include "qrx/opt/OptApiTracers.h"
#include "qrx/opt/PBManager.h"

#include <sstream>

namespace qrx::opt {

namespace {

// The environment's own settings: optimising needs models, and top-level
// propagation would substitute cost constants away. The caller's record is
// left as it is.
std::unique_ptr<Configuration> optimising_copy(const Configuration* config) {
  auto c = std::make_unique<Configuration>();
  // Copying precedes the two settings, as it would otherwise overwrite them.
  config->copy_to(c.get());
  c->model_generation = true;
  c->preprocessor.toplevel_propagation = false;
  return c;
}

} // namespace

// The adapted record is a temporary that lives only until the base constructor returns, so the
// base must have taken over what it needs by then.
OptEnvironment::OptEnvironment(const Configuration* config)
    : Environment(optimising_copy(config).get(), false), factory_(this) {
  construct();
}

// Here the caller's configuration is passed on without the two changes. If model generation is off
// in it, a check with objectives on the stack throws.
OptEnvironment::OptEnvironment(const Configuration* config, TermManager* terms)
    : Environment(config, terms, false), factory_(this) {
  construct();
}

// The tracer is installed first and the optimiser is attached to the CDCL engine last, once the
// engines and the manager exist.
void OptEnvironment::construct() {
  init_api_tracer();
  box_engine_ = std::make_unique<BoxEngine>(this);
  maxres_engine_ = std::make_unique<MaxResEngine>(this);
  lemlift_engine_ = std::make_unique<LemLiftEngine>(this);
  obvbs_engine_ = std::make_unique<OBVBSEngine>(this);
  obvwa_engine_ = std::make_unique<OBVWAEngine>(this);
  ofpbs_engine_ = std::make_unique<OFPBSEngine>(this);
  ofpbls_engine_ = std::make_unique<OFPBLSEngine>(this);
  unilex_engine_ = std::make_unique<UniLexEngine>(this);
  itelex_engine_ = std::make_unique<IteLexEngine>(this);
  pareto_gia_engine_ = std::make_unique<ParetoGiaEngine>(this);
  pareto_lex_engine_ = std::make_unique<ParetoLexEngine>(this);
  optimizer_ = std::make_unique<DpllOptimizer>(this);
  pb_manager_ = std::make_unique<PBManager>(this);
  // Plain pointers to objects owned by the members above; their order is the order of
  // notification. A new engine that has to hear of assertions and backtrack points must be added
  // here as well as to do_reset and the destructor.
  receivers_ = {box_engine_.get(),        maxres_engine_.get(),     lemlift_engine_.get(),
                obvbs_engine_.get(),      obvwa_engine_.get(),      ofpbs_engine_.get(),
                ofpbls_engine_.get(),     unilex_engine_.get(),     itelex_engine_.get(),
                pareto_gia_engine_.get(), pareto_lex_engine_.get(), pb_manager_.get()};
  get_dpll_solver()->set_optimization_driver(optimizer_.get());
}

// Value 0 means no trace. Values 1 and 3 both choose the SMT-LIB tracer and differ in the flag
// passed to it, which is true for 1 only; 2 chooses the C program. Without a stream no tracer is
// installed.
void OptEnvironment::init_api_tracer() {
  const Configuration& c = get_config();
  if (c.api_call_trace == 0) return;
  std::ostream* out = open_trace_stream();
  if (out == nullptr) return;
  const bool dump = c.api_call_trace_dump_config;
  ApiTracer* tracer = nullptr;
  if (c.api_call_trace == 1 || c.api_call_trace == 3)
    tracer = new OptSmtLib2ApiTracer(&c, get_term_manager(), out, c.api_call_trace == 1, dump);
  else if (c.api_call_trace == 2)
    tracer = new OptCApiTracer(&c, get_term_manager(), out, dump);
  install_api_tracer(tracer, out);
}

OptEnvironment::~OptEnvironment() {
  // The optimiser is destroyed with the members, before the base part. Detaching it first keeps
  // the CDCL engine from holding a pointer to a dead driver.
  if (DpllSolver* d = get_dpll_solver()) d->set_optimization_driver(nullptr);
  box_engine_.reset();
  obvbs_engine_.reset();
  obvwa_engine_.reset();
  ofpbs_engine_.reset();
  ofpbls_engine_.reset();
  unilex_engine_.reset();
  itelex_engine_.reset();
  pareto_gia_engine_.reset();
  pareto_lex_engine_.reset();
  maxres_engine_.reset();
  lemlift_engine_.reset();
  pb_manager_.reset();
  // These pointers dangle once the owners above are reset, so nothing may notify between those
  // resets and this line.
  receivers_.clear();
  stack_.reset();
}

// Also run when the solver is rebuilt, hence the null tests for members that construct() may not
// have made yet.
void OptEnvironment::init() {
  Environment::init();
  mute_notifications_ = false;
  // After an interruption (reset_after_interrupted) the soft formulas stay,
  // with the definitions the manager asserted in its own backtrack point.
  if (pb_manager_ != nullptr && clear_objectives_on_reset_) pb_manager_->reset();
  // The exemption holds for one initialisation only; the next one clears the soft formulas again
  // unless reset_after_interrupted asks otherwise.
  clear_objectives_on_reset_ = true;
  // The optimiser is attached again because the base initialisation may have put a new CDCL engine
  // in place.
  if (optimizer_ != nullptr) get_dpll_solver()->set_optimization_driver(optimizer_.get());
  if (lemlift_engine_ != nullptr) lemlift_engine_->init();
}

// Receivers hear of the formula before it is asserted. Assertions made while an engine runs are
// muted, so they are not mistaken for the user's.
void OptEnvironment::assert_formula(const Term_* formula) {
  if (!mute_notifications_)
    for (OptNotify* r : receivers_)
      r->notify_assert_formula(formula);
  Environment::assert_formula(formula);
}

// The objectives and soft formulas go only on an ordinary reset; the engines are reset in both
// cases, since their state refers to the solver being torn down.
void OptEnvironment::do_reset() {
  Environment::do_reset();
  if (clear_objectives_on_reset_) {
    stack_.reset();
    if (pb_manager_ != nullptr) pb_manager_->reset();
  }
  if (box_engine_ != nullptr) box_engine_->reset();
  if (obvbs_engine_ != nullptr) obvbs_engine_->reset();
  if (obvwa_engine_ != nullptr) obvwa_engine_->reset();
  if (ofpbs_engine_ != nullptr) ofpbs_engine_->reset();
  if (ofpbls_engine_ != nullptr) ofpbls_engine_->reset();
  // One test covers four engines: construct() makes this one first and the other three right after
  // it.
  if (unilex_engine_ != nullptr) {
    unilex_engine_->reset();
    itelex_engine_->reset();
    pareto_gia_engine_->reset();
    pareto_lex_engine_->reset();
  }
  if (maxres_engine_ != nullptr) maxres_engine_->reset();
  if (lemlift_engine_ != nullptr) lemlift_engine_->reset();
}

// Demands an empty assertion stack because it resets and initialises the whole environment, which
// also drops the objectives and soft formulas.
void OptEnvironment::set_maxsat_interface(dpll::MaxSatInterface* maxsat) {
  if (!get_assertion_stack().empty())
    throw Environment::error("can't set maxsat assistent, assertion stack is not empty");
  lemlift_engine_->set_maxsat_interface(maxsat);
  do_reset();
  init();
}

int OptEnvironment::do_lemlift_optimize(OptSearch* const* pos) {
  return lemlift_engine_->check(pos);
}

void OptEnvironment::reset_after_interrupted() {
  // Lowered for the duration of the rebuild, so that do_reset and init keep the objectives and
  // soft formulas. It is raised again on both ways out, or the next ordinary reset would keep them
  // too.
  clear_objectives_on_reset_ = false;
  try {
    Environment::reset_after_interrupted();
  } catch (...) {
    clear_objectives_on_reset_ = true;
    throw;
  }
  clear_objectives_on_reset_ = true;
}

// ---------------------------------------------------------------------------
// Checks

template <class Run> int OptEnvironment::traced_run(Run&& run) {
  // Wraps a solver run made for the user. The engines' own calls stay out of the trace unless
  // trace_opt_inner_calls is set, and each exit shown switches tracing back on.
  ApiTracer* tracer = get_api_tracer();
  if (tracer != nullptr) tracer->trace_ignore(!get_config().trace_opt_inner_calls);
  int result = -1;
  try {
    // The definitions of the soft sums come first.
    pb_manager_->push();
    result = run();
  } catch (const TerminationTest::terminated& t) {
    mute_notifications_ = false;
    // Only a termination marks the environment as interrupted, which makes the next operation on
    // objectives rebuild it. Other exceptions pass on their message without that mark.
    set_interrupted();
    trace_ignore(false);
    throw TerminationTest::terminated(t);
  } catch (const Exception& e) {
    mute_notifications_ = false;
    trace_ignore(false);
    throw Exception(e.what());
  }
  trace_ignore(false);
  return result;
}

int OptEnvironment::check() {
  // With no objective on the stack this is the ordinary check, run after the soft definitions have
  // been pushed.
  const int result = traced_run([this] {
    if (stack_.empty()) return do_check();
    if (!get_config().model_generation)
      throw Environment::error("optimizer: model generation must be enabled.");
    return do_check_optimize();
  });
  // The line is written after the run, when tracing is on again; a check that throws leaves none.
  if (ApiTracer* t = get_api_tracer()) t->trace_check();
  return result;
}

int OptEnvironment::allsat(const AllSatModelFoundHook& hook,
                           const std::vector<const Term_*>& important, lbool phase) {
  const int result = traced_run([&] {
    if (stack_.empty()) return Environment::allsat(hook, important, phase);
    return do_allsat(hook, important, phase);
  });
  if (ApiTracer* t = get_api_tracer()) t->trace_check_allsat(important);
  return result;
}

int OptEnvironment::do_allsat(const AllSatModelFoundHook& hook,
                              const std::vector<const Term_*>& important, lbool phase) {
  // Enumeration needs one optimum to pin down. Priorities 0 and 2 do not give a single combined
  // optimum for several objectives, so they are accepted with one objective at most.
  const int priority = get_config().optimization.priority;
  if ((priority == 0 || priority == 2) && stack_.size() > 1)
    throw Environment::error(
        "allsat: multiple objectives only supported in lexicographic optimization mode");
  if (do_check_optimize() != 1) return 0;
  // Muting has to come after do_check_optimize, which clears the flag when it returns. The
  // assertion below would otherwise reach the receivers as a formula of the user's.
  mute_notifications_ = true;
  ScopeExit unmute([this] { mute_notifications_ = false; });
  TermManager* tm = get_term_manager();
  const Term_* f = tm->get_true_term();
  // Pins each objective to its optimum, so that the enumeration ranges over optimal models only:
  // an optimum of 3 adds cost = 3. An unbounded value has no such equation, and a strict one is
  // met by no model: minimising a real x under x > 0 approaches 0 without reaching it.
  for (OptSearch* s : stack_) {
    if (s->value_is_unbounded(0))
      throw Environment::error("allsat: unbounded objectives not supported");
    if (s->value_is_strict(0))
      throw Environment::error("allsat: strict-valued objectives not supported");
    f = tm->make_and(f, s->make_equal(s->value_to_term(0, nullptr, nullptr)));
  }
  assert_formula(f);
  return Environment::allsat(hook, important, phase);
}

int OptEnvironment::do_check_optimize() {
  if (stack_.empty()) throw Environment::error("optimize: there are no objectives.");
  // The rebuild after an interruption comes first: the searches take the
  // new CDCL engine when they are reset.
  if (is_interrupted()) reset_after_interrupted();
  OptSearch::reset(stack_.begin(), stack_.end());
  const int priority = get_config().optimization.priority;
  // The receivers are told of the check before muting starts, while the calls still count as the
  // user's.
  for (OptNotify* r : receivers_)
    r->notify_check();
  mute_notifications_ = true;
  ScopeExit unmute([this] { mute_notifications_ = false; });
  // An engine left by an exception leaves no backtrack point of its own.
  const std::size_t depth = num_backtrack_points();
  try {
    switch (priority) {
    case 0:
      return box_engine_->check(stack_.begin(), stack_.end());
    case 1:
      return do_lex_optimize(stack_.begin(), stack_.end());
    case 2:
      return do_par_optimize(stack_.begin(), stack_.end());
    default:
      return -1;
    }
  } catch (...) {
    // The scope guard fires only when the function is left, so these pops are still muted and
    // leave the manager's own backtrack point alone.
    while (num_backtrack_points() > depth)
      pop_backtrack_point();
    throw;
  }
}

int OptEnvironment::do_lex_optimize(OptSearch* const* first, OptSearch* const* last) {
  switch (get_config().optimization.lex_engine) {
  case 0:
    return unilex_engine_->check(first, last);
  case 1:
    return itelex_engine_->check(first, last);
  default:
    return -1;
  }
}

// The numbering must agree with set_pareto_model_handler, which uses the same setting to choose
// the engine that gets the handler.
int OptEnvironment::do_par_optimize(OptSearch* const* first, OptSearch* const* last) {
  switch (get_config().optimization.pareto_engine) {
  case 0:
    return pareto_gia_engine_->check(first, last);
  case 1:
    return pareto_lex_engine_->check(first, last);
  default:
    return -1;
  }
}

int OptEnvironment::do_maxres_optimize(OptSearch* const* pos) {
  return maxres_engine_->check(pos);
}

// ---------------------------------------------------------------------------
// Objectives

OptSearch* OptEnvironment::make_minimize(const Term_* t, const std::string& id, bool is_signed) {
  // A pending rebuild is done before the objective is made, so that the new search is set up on
  // the rebuilt solver. The trace follows the creation because the C tracer names the variable
  // after the new search's cost term.
  if (is_interrupted()) reset_after_interrupted();
  OptSearch* s = factory_.make_minimize(t, id, is_signed);
  if (ApiTracer* tr = get_api_tracer()) tr->trace_make_minimize(s, t, id, is_signed);
  return s;
}

OptSearch* OptEnvironment::make_maximize(const Term_* t, const std::string& id, bool is_signed) {
  if (is_interrupted()) reset_after_interrupted();
  OptSearch* s = factory_.make_maximize(t, id, is_signed);
  if (ApiTracer* tr = get_api_tracer()) tr->trace_make_maximize(s, t, id, is_signed);
  return s;
}

OptSearch* OptEnvironment::make_minmax(const std::vector<const Term_*>& terms,
                                       const std::string& id, bool is_signed) {
  // An empty list skips the rebuild and goes straight to the factory; the result is traced
  // whatever it is.
  if (!terms.empty() && is_interrupted()) reset_after_interrupted();
  OptSearch* s = factory_.make_minmax(terms, id, is_signed);
  if (ApiTracer* tr = get_api_tracer()) tr->trace_make_minmax(s, terms, id, is_signed);
  return s;
}

OptSearch* OptEnvironment::make_maxmin(const std::vector<const Term_*>& terms,
                                       const std::string& id, bool is_signed) {
  // An empty list gives null here without calling the factory, and leaves nothing in the trace.
  if (terms.empty()) return nullptr;
  if (is_interrupted()) reset_after_interrupted();
  OptSearch* s = factory_.make_maxmin(terms, id, is_signed);
  if (ApiTracer* tr = get_api_tracer()) tr->trace_make_maxmin(s, terms, id, is_signed);
  return s;
}

void OptEnvironment::assert_optsearch(OptSearch* s) {
  if (is_interrupted()) reset_after_interrupted();
  // The constraint is asserted on the objective's behalf, so it must not show up in the trace as a
  // separate assertion; the objective's own line follows below.
  trace_ignore(true);
  {
    ScopeExit unmute([this] { trace_ignore(false); });
    stack_.assert_optsearch(s);
    assert_formula(s->get_objective()->constraint);
  }
  if (ApiTracer* tr = get_api_tracer()) tr->trace_assert_optsearch(s);
  // Receivers therefore see the constraint as a formula first, through assert_formula, and then
  // the objective.
  if (!mute_notifications_)
    for (OptNotify* r : receivers_)
      r->notify_assert_objective(s);
}

void OptEnvironment::assert_soft_formula(const Term_* formula, const Term_* weight,
                                         const std::string& id) {
  if (is_interrupted()) reset_after_interrupted();
  // The call is traced, not the assertions the manager makes for it.
  ApiTracer* tracer = get_config().trace_opt_inner_calls ? nullptr : get_api_tracer();
  // When inner calls are traced the pointer is null and this call writes no line of its own, as
  // the manager's assertions appear instead.
  if (tracer != nullptr) {
    tracer->trace_assert_soft_formula(formula, weight, id);
    tracer->trace_ignore(true);
  }
  ScopeExit unmute([tracer] {
    if (tracer != nullptr) tracer->trace_ignore(false);
  });
  if (!mute_notifications_)
    for (OptNotify* r : receivers_)
      r->notify_assert_soft_formula(formula, weight, id);
  pb_manager_->assert_soft_formula(formula, weight, id);
}

void OptEnvironment::destroy_optsearch(OptSearch* s) {
  // Traced before the release, because the label is read from the search.
  if (ApiTracer* tr = get_api_tracer()) tr->trace_destroy_optsearch(s);
  OptSearch::release(s);
}

void OptEnvironment::push_backtrack_point() {
  // The manager's definitions sit in a backtrack point on top of the user's. It has to go before
  // the user's stack changes: after a check the stack may be user, manager, and a plain pop would
  // remove the manager's point and leave the user's. Engines run muted, so their points nest above
  // it and leave it in place.
  if (!mute_notifications_) pb_manager_->pop();
  Environment::push_backtrack_point();
}

void OptEnvironment::pop_backtrack_point() {
  if (!mute_notifications_) pb_manager_->pop();
  Environment::pop_backtrack_point();
}

void OptEnvironment::push_obj_backtrack_point() {
  // Objectives have backtrack points of their own: this call and its counterpart below move the
  // objective stack and leave the formulas' stack untouched.
  if (!mute_notifications_)
    for (OptNotify* r : receivers_)
      r->notify_push_backtrack_point();
  stack_.push_backtrack_point();
}

void OptEnvironment::pop_obj_backtrack_point() {
  if (!mute_notifications_)
    for (OptNotify* r : receivers_)
      r->notify_pop_backtrack_point();
  stack_.pop_backtrack_point();
}

void OptEnvironment::set_partial_model_handler(const OptModelFoundHook* h) {
  // The factory takes the handler for searches made from now on, the second call gives it to those
  // already on the stack.
  factory_.set_partial_model_handler(h);
  OptSearch::set_partial_model_handler(h, stack_.begin(), stack_.end());
}

void OptEnvironment::set_pareto_model_handler(const OptModelFoundHook* h) {
  // Only the engine configured at this moment receives the handler, so it must be set again after
  // pareto_engine is changed.
  switch (get_config().optimization.pareto_engine) {
  case 0:
    pareto_gia_engine_->set_pareto_model_handler(h);
    break;
  case 1:
    pareto_lex_engine_->set_pareto_model_handler(h);
    break;
  default:
    break;
  }
}

void OptEnvironment::get_objectives(std::ostream& out) {
  // The text is gathered first and written in one piece, so an exception while an objective is
  // printed leaves no half-written answer.
  std::string text = "(objectives\n";
  for (OptSearch* s : stack_)
    text += s->to_str();
  text += ")\n";
  out << "\n" << text << std::flush;
  if (ApiTracer* tr = get_api_tracer()) tr->trace_get_objectives();
}

void OptEnvironment::load_objective_model(int i) {
  if (ApiTracer* tr = get_api_tracer()) tr->trace_load_objective_model(i);
  const long n = static_cast<long>(stack_.size());
  // This test must precede the remainder below, which would divide by zero.
  if (n == 0) throw Environment::error("load-objective-model: there is no objective.");
  // Wraps any index into 0 to n - 1, negative ones counting from the end: with three objectives -1
  // gives 2 and 4 gives 1.
  const long k = ((i % n) + n) % n;
  do_load_objective_model(stack_[static_cast<std::size_t>(k)], false);
}

void OptEnvironment::load_objective_model(OptSearch* s, bool force) {
  // The engines load models while they optimise: only the user's call is traced.
  if (ApiTracer* tr = get_api_tracer(); tr != nullptr && !mute_notifications_)
    tr->trace_load_objective_model(s);
  do_load_objective_model(s, force);
}

// Makes the model stored with the objective the current one. Without a solution it throws, unless
// force is set; then it just leaves the environment with its model reset.
void OptEnvironment::do_load_objective_model(OptSearch* s, bool force) {
  if (!force && !s->search_was_sat())
    throw Environment::error("load-objective-model: objective has no solution.");
  reset_model();
  if (!s->search_was_sat()) return;
  ModelStore* m = s->get_model();
  if (m == nullptr) throw Environment::error("model generation not enabled");
  set_model_store(m);
  // The check runs on the model after it has been installed, so a failure is reported with that
  // model already current.
  if (!m->debug_check()) throw Environment::error("invalid model");
}

ModelStore* OptEnvironment::build_model_store(bool fresh) {
  // Without fresh an existing store is reused, for example one installed by
  // do_load_objective_model.
  if (fresh) reset_model();
  if (get_model_store() == nullptr) {
    // Full model generation takes precedence; the boolean setting counts only when it is off.
    if (get_config().model_generation)
      new_model_store(true);
    else if (get_config().bool_model_generation)
      new_model_store(false);
    else
      throw Environment::error("model generation not enabled");
  }
  if (get_model_store()->state() == 0) compute_model();
  ModelStore* m = get_model_store();
  // The caller receives a reference of its own and has to release it.
  m->add_ref();
  return m;
}

} // namespace qrx::opt
