/*
 * Tracks the search for the optimum of one objective: its status, its step literals, its best
 * model and its log lines. A search is started, then alternates step starts with satisfiable or
 * unsatisfiable outcomes; the status moves from UNKNOWN to SAT_PARTIAL at the first model and ends
 * as optimal, approximate or unsat. Step terms become solver literals that are cached until the
 * step or the optimum they depend on changes. One model can also advance other searches through
 * distribution. The stack at the end holds counted references to asserted searches and drops them
 * by backtrack point.
 */
#include "qrx/opt/OptSearch.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/opt/OptEnvironment.h"

#include <sstream>

namespace qrx::opt {

OptSearch::OptSearch(OptEnvironment* env, Objective* objective) : env_(env), objective_(objective) {
  init();
}

// The search owns its objective outright, but holds only one counted reference to the model.
OptSearch::~OptSearch() {
  delete objective_;
  ModelStore::release(model_);
}

// Serves both construction and reset, so the solver, term manager and configuration are fetched
// again from the environment each time. The objective and the partial model handler survive a
// reset.
void OptSearch::init() {
  config_ = &env_->get_config();
  dpll_ = env_->get_dpll_solver();
  tm_ = env_->get_term_manager();
  logger_ = &env_->get_logger();
  printer_ = std::make_unique<SmtLib2TermPrinter>(tm_, &config_->printer, "", "", true, nullptr);
  status_ = UNKNOWN;
  step_kind_ = LINEAR;
  strategy_ = config_->optimization.dpll.opt_dpll_mode;
  unsat_pivots_ = 0;
  verbose_ = config_->optimization.dpll.opt_dpll_verbose;
  started_ = false;
  stats_.reset(dpll_);
  sat_step_limit_ = 0;
  sat_steps_at_limit_ = 0;
  candidate_valid_ = false;
  lin_[0] = lin_[1] = bin_[0] = bin_[1] = CachedLit();
  ModelStore::release(model_);
  model_ = nullptr;
}

void OptSearch::reset() {
  init();
}

void OptSearch::reset(OptSearch* const* first, OptSearch* const* last) {
  for (; first != last; ++first)
    (*first)->reset();
}

bool OptSearch::search_should_continue() const {
  if (!started_) return false;
  if (status_ == UNKNOWN) return true;
  if (status_ != SAT_PARTIAL) return false;
  // The limit counts satisfiable steps from the moment it was imposed: with a limit of 2 set at 3
  // steps, the search goes on at 4 (4 - 3 < 2) and stops at 5. Zero means no limit, and an UNKNOWN
  // search is never stopped by it.
  return sat_step_limit_ == 0 ||
         stats_.get_sat_search_steps() - sat_steps_at_limit_ < sat_step_limit_;
}

void OptSearch::search_impose_limit_on_sat_steps(std::uint64_t n) {
  sat_step_limit_ = n;
  sat_steps_at_limit_ = stats_.get_sat_search_steps();
}

void OptSearch::set_partial_model_handler(const OptModelFoundHook* h, OptSearch* const* first,
                                          OptSearch* const* last) {
  for (; first != last; ++first)
    (*first)->set_partial_model_handler(h);
}

// ---------------------------------------------------------------------------
// Bookkeeping

void OptSearch::do_search_start() {
  stats_.search_start();
  started_ = true;
}

void OptSearch::do_search_step_start(int kind) {
  step_kind_ = kind;
  if (kind == BINARY)
    stats_.binary_step();
  else if (kind == LINEAR)
    stats_.linear_step();
  // The binary literals belong to the pivot of one step, so they are dropped here; the linear ones
  // stay usable until the optimum changes.
  bin_[0] = bin_[1] = CachedLit();
}

// Strategy 1 allows binary steps only after a linear step has been satisfiable; strategy 2 leaves
// that choice to the adaptive heuristic. In both, reaching the limit of unsatisfiable pivots
// forces a linear step, and a limit of 0 therefore makes every step linear.
bool OptSearch::linear_step_required() {
  const auto limit = static_cast<unsigned>(config_->optimization.dpll.opt_dpll_bin_unsat_limit);
  switch (strategy_) {
  case 0:
    return true;
  case 1:
    return unsat_pivots_ >= limit || !stats_.has_sat_linear_step();
  case 2:
    return unsat_pivots_ >= limit || adaptive_heuristic_requires_linear_step();
  default:
    return false;
  }
}

void OptSearch::search_step_start(int kind) {
  do_search_step_start(kind);
  if (verbose_) {
    log_search_step_start();
    if (kind == BINARY) log_search_step_learn_pivot(search_get_binary_step_term(false));
  }
}

void OptSearch::do_search_step_unsat() {
  stats_.search_end();
  // With a model already found, having no better one proves it optimal; without one the objective
  // has no solution at all.
  status_ = status_ == SAT_PARTIAL ? SAT_OPTIMAL : UNSAT;
  if (verbose_) log_search_terminated();
}

// The literal for beating the latest optimum becomes the one for beating the previous optimum, and
// slot 0 is rebuilt on its next request. This must run once per satisfiable step to keep both
// slots in line with the terms.
void OptSearch::shift_linear_literal() {
  lin_[1] = lin_[0];
  lin_[0].valid = false;
}

void OptSearch::do_search_step_sat() {
  if (status_ == UNKNOWN) {
    stats_.search_is_sat(true);
    status_ = SAT_PARTIAL;
  } else {
    stats_.search_is_sat(false);
  }
  if (step_kind_ == BINARY)
    stats_.binary_step_sat();
  else if (step_kind_ == LINEAR)
    stats_.linear_step_sat();
  // The limit is on unsatisfiable pivots since the last model, so any satisfiable step starts the
  // count afresh.
  unsat_pivots_ = 0;
  shift_linear_literal();
}

void OptSearch::do_check_termination() {
  if (status_ == SAT_PARTIAL && has_reached_goal()) {
    stats_.search_end();
    status_ = abs_threshold_condition() ? SAT_APPROX : SAT_OPTIMAL;
    if (verbose_) log_search_terminated();
  }
}

// ---------------------------------------------------------------------------
// Step terms and literals

const Term_* OptSearch::search_get_linear_step_term(bool flag) {
  // A bound needs a value to improve on: the latest optimum exists after one satisfiable step, the
  // previous one only after two. Until then the true term imposes nothing.
  if (stats_.get_sat_search_steps() < 1u + (flag ? 1u : 0u)) return tm_->get_true_term();
  if (has_reached_goal()) return tm_->get_false_term();
  return make_better_than_optvalue(flag);
}

const Term_* OptSearch::search_get_binary_step_term(bool flag) {
  if (step_kind_ == BINARY) return make_better_than_pivot(flag);
  return tm_->get_true_term();
}

int OptSearch::search_get_linear_step_lit(bool flag) {
  CachedLit& c = lin_[flag ? 1 : 0];
  if (!c.valid) {
    // A result of -2 is cached like any other. Before the first model slot 0 may hold -2, which
    // the shift moves to slot 1, where it is still right because no previous optimum exists yet.
    c.lit = term_to_lit(search_get_linear_step_term(flag));
    c.valid = true;
  }
  return c.lit;
}

int OptSearch::search_get_binary_step_lit(bool flag) {
  CachedLit& c = bin_[flag ? 1 : 0];
  if (!c.valid) {
    c.lit = term_to_lit(search_get_binary_step_term(flag));
    c.valid = true;
  }
  return c.lit;
}

int OptSearch::term_to_lit(const Term_* t) {
  // The constants get no literal, and both give -2, so a caller that must tell "no restriction"
  // from "nothing better" has to look at the term.
  if (t == nullptr || t == tm_->get_true_term() || t == tm_->get_false_term()) return -2;
  int v = -1;
  // A negation shares the variable of its child and differs only in the low bit: for variable 7
  // the plain term gives 14 and its negation 15.
  if (tm_->get_tag(t->get_symbol()) == SymbolTag::NOT) {
    dpll_->make_proxy(t->get_child(0), &v);
    return 2 * v + 1;
  }
  dpll_->make_proxy(t, &v);
  return 2 * v;
}

// ---------------------------------------------------------------------------
// Models

void OptSearch::store_model(bool fresh) {
  ModelStore::release(model_);
  // Cleared before the build, so that an exception there cannot leave a released pointer for the
  // destructor to release again.
  model_ = nullptr;
  model_ = env_->build_model_store(fresh);
  if (model_ != nullptr && partial_handler_ != nullptr) (*partial_handler_)(this);
}

void OptSearch::distribute_modelstore_values(OptSearch* const* first, OptSearch* const* last,
                                             bool fresh, bool skip_self) {
  // One store serves all the searches in the range, and the guard releases it on every exit,
  // exceptions included.
  ModelStore* s = env_->build_model_store(fresh);
  ScopeExit release([s] { ModelStore::release(s); });
  for (; first != last; ++first) {
    OptSearch* x = *first;
    if (skip_self && x == this) continue;
    if (!x->search_should_continue()) continue;
    bool improves = !x->search_was_sat();
    if (!improves) {
      // A search that already has a value takes the model only if its improvement literal is true
      // in the solver's current assignment, so this must run before that assignment is undone.
      const int lit = x->search_get_linear_step_lit(false);
      improves = lit != -2 && dpll_->is_true(lit);
    }
    if (!improves) continue;
    if (const Term_* v = s->get_value(x->get_objective()->cost)) {
      x->candidate_optimum_store(v);
      x->search_step_sat(false);
    }
  }
}

// ---------------------------------------------------------------------------
// Texts and log lines

void OptSearch::throw_unrecognized_code() {
  throw Exception("Unrecognized code value.");
}

std::string OptSearch::print(const Term_* t) {
  std::ostringstream out;
  printer_->print_atom(out, t, true);
  return out.str();
}

std::string OptSearch::label() {
  return print(objective_->cost);
}

std::string OptSearch::obj_fun() {
  return print(objective_->term);
}

std::string OptSearch::interval_to_str() {
  return "[ " + value_to_str(LOWER) + ", " + value_to_str(UPPER) + " ]";
}

// An optimal search prints like " (x 7)", a partial one like " (x 7), partial search, range: [ 0,
// 9 ]". The range appears only while the optimum is not settled exactly.
std::string OptSearch::to_str() {
  std::string value, note;
  bool range = false;
  switch (status_) {
  case UNKNOWN:
    value = "unknown";
    range = true;
    break;
  case SAT_PARTIAL:
    value = value_to_str(OPTIMUM);
    note = "partial search";
    range = true;
    break;
  case SAT_APPROX:
    value = value_to_str(OPTIMUM);
    note = "interval threshold";
    range = true;
    break;
  case SAT_OPTIMAL:
    value = value_to_str(OPTIMUM);
    break;
  case UNSAT:
    value = "unsat";
    break;
  default:
    break;
  }
  std::string out = " (" + obj_fun() + " " + value + ")";
  if (!note.empty()) out += ", " + note;
  if (range) out += ", range: " + interval_to_str();
  return out + "\n";
}

// Leaves the parenthesis after "obj" open; each caller closes it at the start of its own text.
Logger& OptSearch::log_prefix() {
  (*logger_)("") << loglevel(0) << flushlog;
  return (*logger_)("") << loglevel(0) << "# " << log_additional_info() << "obj(" << label();
}

void OptSearch::log_search_start() {
  log_prefix() << ") := " << obj_fun() << endlog;
  log_prefix() << ") - search start: " << interval_to_str() << endlog;
}

void OptSearch::log_search_step_start() {
  const char* kind = step_kind_ == LINEAR ? "linear" : step_kind_ == BINARY ? "binary" : "";
  const std::uint64_t n = step_kind_ == LINEAR   ? stats_.get_lin_search_steps()
                          : step_kind_ == BINARY ? stats_.get_bin_search_steps()
                                                 : 0;
  log_prefix() << ") - " << kind << " step: " << n << endlog;
}

void OptSearch::log_search_step_learn_pivot(const Term_* pivot) {
  log_prefix() << ") - pivot: " << print(pivot) << endlog;
}

void OptSearch::log_search_step_unsat() {
  // An unsatisfiable step rules out values on the improving side, so it moves the lower bound when
  // minimising and the upper bound when maximising.
  if (objective_->goal == Objective::MINIMIZE)
    log_update_lower_bound();
  else if (objective_->goal == Objective::MAXIMIZE)
    log_update_upper_bound();
}

void OptSearch::log_search_step_sat() {
  log_prefix() << ") -  new: " << value_to_str(OPTIMUM) << endlog;
}

void OptSearch::log_search_terminated() {
  static const char* const names[] = {"unknown", "sat_partial", "sat_approx", "sat_optimal",
                                      "unsat"};
  // The status indexes the table directly, so the names must keep the order of the status values.
  log_prefix() << ") - search end: " << (status_ <= 4 ? names[status_] : "") << endlog;
}

void OptSearch::log_update_lower_bound() {
  log_prefix() << ") -  update lower: " << interval_to_str() << endlog;
}

void OptSearch::log_update_upper_bound() {
  log_prefix() << ") -  update upper: " << interval_to_str() << endlog;
}

// ---------------------------------------------------------------------------
// The stack of asserted searches

void OptSearchStack::assert_optsearch(OptSearch* s) {
  // The stack's own reference keeps the search alive even if the caller drops its own first.
  s->add_ref();
  searches_.push_back(s);
}

void OptSearchStack::pop_backtrack_point() {
  if (marks_.empty()) return;
  const std::size_t m = marks_.back();
  marks_.pop_back();
  // The mark is the number of searches at the push: with 5 searches and a mark of 3, those at
  // indices 3 and 4 are released and 3 remain.
  for (std::size_t i = m; i < searches_.size(); ++i)
    OptSearch::release(searches_[i]);
  searches_.resize(m);
}

void OptSearchStack::reset() {
  for (std::size_t i = searches_.size(); i-- > 0;)
    OptSearch::release(searches_[i]);
  searches_.clear();
  // The marks go too, since they would point past the emptied list; a later pop then does nothing.
  marks_.clear();
}

} // namespace qrx::opt
