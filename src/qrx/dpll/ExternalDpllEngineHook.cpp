// The hook over an outside SAT engine: clause and solve forwarding, the
// mirrored trail, the deferred backjumps of the callback protocol, and
// the theory side answered from inside the outside engine's callbacks.
#include "qrx/dpll/ExternalDpllEngineHook.h"

#include "qrx/dpll/GhostFilter.h"
#include "qrx/dpll/TheoryInterface.h"

#include <algorithm>
#include <sstream>

namespace qrx {

using dpll::from_external;
using dpll::Lit;
using dpll::LitText;
using dpll::to_external;

namespace {
std::string list_text(const std::vector<int>& list) {
  std::ostringstream os;
  for (std::size_t i = 0; i < list.size(); ++i)
    os << (i == 0 ? "" : " ") << list[i];
  return os.str();
}
} // namespace

ExternalDpllEngineHook::ExternalDpllEngineHook(Configuration::Dpll* config, TermManager* tm)
    : DpllSolver(config, tm), events_(new dpll::DpllCallbackEvents(this)) {
  // A constructor that throws never gets its destructor run, so the events object made in the
  // initialiser list has to be deleted here before the exception leaves.
  if (config->owner->proof_generation) {
    delete events_;
    throw Exception("proof generation is not compatible with external SAT solvers", true);
  }
}

ExternalDpllEngineHook::~ExternalDpllEngineHook() {
  delete events_;
}

void ExternalDpllEngineHook::set_dpll_engine_interface(dpll::ExternalDpllInterface* ext) {
  ext_ = ext;
  ext_->set_callback(events_);
}

// Appends to whatever out already holds and closes the clause with the 0 that ends a list in the
// outside encoding. An empty clause becomes a lone 0.
void ExternalDpllEngineHook::append_external(const Clause& c, std::vector<int>& out) {
  for (std::uint32_t k = 0; k < c.size(); ++k)
    out.push_back(to_external(c[k]));
  out.push_back(0);
}

// The null reason is deliberate: the mirrored trail records only what is assigned and when.
// Explanations of theory literals are fetched on demand in ask_for_theory_reason.
void ExternalDpllEngineHook::mirror_assignment(Lit p) {
  if (log_on(4)) log(4) << "Assigning " << LitText{p} << " .." << endlog;
  unchecked_enqueue(p, nullptr);
}

// ---------------------------------------------------------------------------
// The callback protocol

void ExternalDpllEngineHook::unset_incallback() {
  // Cleared before the deferred work, so that a backjump requested from here on is carried out at
  // once instead of being queued again.
  in_callback_ = false;
  if (cancel_level_ >= 0) {
    // The backjump comes before the replay. The pending literals were reported after it, so they
    // belong on the shortened trail, and enqueuing them first would let cancel_until take them off
    // again.
    cancel_until(static_cast<unsigned long>(cancel_level_));
    for (Lit p : pending_assignments_)
      mirror_assignment(p);
    pending_assignments_.clear();
  }
  cancel_level_ = -1;
  new_vars_in_callback_ = false;
}

void ExternalDpllEngineHook::call_back_safe_cancel_until(unsigned long level) {
  if (log_on(3))
    log(3) << "Recieved a safe_cancel_unit request to: " << level
           << " level_to_go_back_to_:" << cancel_level_ << " d:" << decision_level() << " .."
           << endlog;
  if (!in_callback_) {
    cancel_until(level);
    return;
  }
  // Only a lower target replaces the stored one, with -1 meaning that none is stored. Literals
  // pending since the earlier request were assigned above the new target and are dropped with it.
  // For requests 4, then 2, the handler ends with one backjump to 2, and literals reported between
  // the two requests are never mirrored.
  if (cancel_level_ == -1 || static_cast<long>(level) < cancel_level_) {
    pending_assignments_.clear();
    cancel_level_ = static_cast<int>(level);
  }
}

// The caller must have seen theory_manager_->conflict(). The clause is copied into out before
// unset_incallback, because that call may run a deferred backjump through the theories, and its
// reference is given up only after the copy.
int ExternalDpllEngineHook::answer_theory_conflict(std::vector<int>& out) {
  Clause* c = get_theory_conflict();
  append_external(*c, out);
  unset_incallback();
  Clause::release(c);
  if (log_on(3)) log(3) << "T-Conflict: " << list_text(out) << " .." << endlog;
  return 0;
}

int ExternalDpllEngineHook::no_conflict_after_bcp(std::vector<int>& out) {
  if (log_on(4)) log(4) << "BCP sucessfull .." << endlog;
  set_incallback();
  check_theory(true);
  // A backjump was requested during the theory check, so the state that was checked is about to be
  // undone. It is carried out now, and 1 makes the outside engine propagate again before lemmas or
  // implications are looked at.
  if (cancel_level_ != -1) {
    unset_incallback();
    if (log_on(4)) log(4) << "Early case splits .." << endlog;
    return 1;
  }
  if (theory_manager_ != nullptr && theory_manager_->conflict()) return answer_theory_conflict(out);
  const int r = add_theory_lemmas();
  // The short circuit matters: implications are fetched only if add_theory_lemmas returned 2, that
  // is, added nothing. New lemmas go through propagation first.
  if (r == 0 || r == 1 || enqueue_theory_implications()) {
    if (log_on(4)) log(4) << "Late case splits .." << endlog;
    unset_incallback();
    return 1;
  }
  unset_incallback();
  if (log_on(4)) log(4) << "OK .." << endlog;
  return 2;
}

int ExternalDpllEngineHook::model_found(std::vector<int>& out) {
  if (log_on(3)) log(3) << "Worker finds model .." << endlog;
  set_incallback();
  check_theory(false);
  // Going on with the search is the default. The answer becomes 2 only if no backjump is waiting,
  // no conflict shows up, and neither lemmas nor implications are left to pass down.
  int result = 1;
  if (cancel_level_ == -1 && theory_manager_ != nullptr) {
    if (theory_manager_->conflict()) return answer_theory_conflict(out);
    const int m = theory_manager_->boolean_model_found();
    // A variable created during this callback has no value in the assignment just reported, so the
    // model cannot stand. The flag has to be tested before unset_incallback, which clears it.
    if (m >= 0 || new_vars_in_callback_) {
      unset_incallback();
      return 1;
    }
    // boolean_model_found may have given the theories more to do, so they are checked and asked
    // for a conflict once more before the model can be accepted.
    check_theory(false);
    if (theory_manager_->conflict()) return answer_theory_conflict(out);
  }
  if (cancel_level_ == -1 && add_theory_lemmas() == 2 && !enqueue_theory_implications()) {
    dump_bool_model();
    // The theories keep their models of the accepted assignment, as after a
    // search of the engine's own.
    if (theory_manager_ != nullptr && config_->owner->model_generation && theory_model_wanted_)
      theory_manager_->build_model();
    result = 2;
  }
  unset_incallback();
  return result;
}

void ExternalDpllEngineHook::inform_of_assignment(int a) {
  const Lit p = from_external(a);
  if (log_on(4))
    log(4) << "hook being told about assignment " << a << " ==> " << LitText{p} << endlog;
  // While a backjump is deferred, the mirrored trail still holds levels that the outside engine
  // has left. The literal waits in the pending list until unset_incallback has shortened the
  // trail.
  if (cancel_level_ == -1)
    mirror_assignment(p);
  else
    pending_assignments_.push_back(p);
}

bool ExternalDpllEngineHook::ask_for_theory_reason(int a, std::vector<int>& out) {
  const Lit p = from_external(a);
  if (log_on(3))
    log(3) << "Asking for the reaons for " << LitText{p} << " <== " << a << " .." << endlog;
  Clause* c = get_theory_reason(p, true);
  // The theory implied the literal, so it owes an explanation.
  if (c == nullptr) throw Exception("a theory gave no explanation of an implied literal");
  append_external(*c, out);
  if (log_on(3)) log(3) << "hook explained " << a << " ==> " << list_text(out) << " .." << endlog;
  return true;
}

// ---------------------------------------------------------------------------
// The engine's operations, forwarded

void ExternalDpllEngineHook::cancel_until(unsigned long level) {
  if (log_on(4)) log(4) << "canceling until " << level << " .." << endlog;
  const bool below = level < trail_lim_.size();
  // The theories keep the hook's levels: at or above the current one there
  // is nothing to take back (an outside engine may report a backtrack the
  // hook has carried out already).
  if (theory_manager_ != nullptr && below) {
    // With level 2, entry 3 gives the theory head to return to, and entries 0 to 2 are kept. The
    // theories go back while the values and trail positions of the undone literals are still in
    // place.
    theory_head_ = theory_head_stack_[level + 1];
    theory_head_stack_.resize(level + 1);
    theory_manager_->cancel_until(static_cast<int>(level));
  }
  if (below) {
    // trail_lim_[level] is the trail index where level + 1 begins. With limits 3 and 7 and a
    // cancel to level 1, the literals from index 7 on are undone, the trail keeps 7 entries and
    // one limit remains.
    for (std::size_t i = static_cast<std::size_t>(trail_lim_[level]); i < trail_.size(); ++i) {
      const int v = dpll::var(trail_[i]);
      // Adds 1 only for a decision variable that held a value: true and false are 0 and 1, so the
      // shift gives 0, while an unassigned code has bit 1 set and adds nothing. It must run before
      // assigns_ is overwritten.
      free_decisions_ += static_cast<std::size_t>(decision_[v] & ~(assigns_[v] >> 1) & 1);
      assigns_[v] = l_Undef;
      lit_value_[2 * v] = lit_value_[2 * v + 1] = l_Undef;
      trail_pos_[v] = -1;
    }
    trail_.resize(static_cast<std::size_t>(trail_lim_[level]));
    trail_lim_.resize(level);
  }
  restore_ghost_skipped();
}

DpllSolver::Clause* ExternalDpllEngineHook::add_clause_inplace(std::vector<Lit>& lits, bool,
                                                               bool tell_ghost) {
  if (log_on(4)) log(4) << "adding clause: " << dpll::LitsText{lits} << endlog;
  // Ties the clause to the innermost open backtrack point by adding the negation of its literal.
  // If the point's variable is 7, its literal 14 is assumed as 8 and the clause gets 15, sent as
  // -8. The clause binds only while the point is assumed, and pop_backtrack_point can find it by
  // that variable. The caller's vector is changed by this and by the sort.
  if (!btpoint_lits_.empty()) lits.push_back(btpoint_lits_.back() ^ 1);
  // Unassigned first, then false, then true; within a value the latest
  // assigned first, then the smaller literal.
  auto code = [&](Lit x) { return std::min(static_cast<int>(value(x)), 2); };
  std::sort(lits.begin(), lits.end(), [&](Lit x, Lit y) {
    const int cx = code(x), cy = code(y);
    if (cx != cy) return cx > cy;
    const int px = trail_pos_[dpll::var(x)], py = trail_pos_[dpll::var(y)];
    return px != py ? px > py : x < y;
  });
  ext_buf_.clear();
  for (Lit l : lits)
    ext_buf_.push_back(to_external(l));
  ext_buf_.push_back(0);
  // After the sort, everything behind the first literal being false means that the clause is
  // conflicting, unit, or satisfied by its first literal alone. The offset of 0 keeps the range
  // valid for an empty clause, which counts as conflicting.
  const bool rest_false = std::all_of(lits.begin() + (lits.empty() ? 0 : 1), lits.end(),
                                      [&](Lit l) { return is_false(l); });
  const bool conflicting = rest_false && (lits.empty() || is_false(lits[0]));
  const bool unit = !lits.empty() && is_undef(lits[0]) && rest_false;
  // The size test also guards lits[1]. That literal is the latest assigned of the false ones, so
  // its level is where the clause became unit. At decision level 5, a clause with one unassigned
  // literal and lits[1] at level 3 should have propagated at 3, hence the backtrack request, made
  // before the clause is handed over.
  if (in_callback_ &&
      (conflicting || lits.size() == 1 || (unit && level_[dpll::var(lits[1])] != decision_level())))
    ext_->request_backtrack();
  ext_->add_clause(ext_buf_, tell_ghost, in_callback_);
  return nullptr;
}

bool ExternalDpllEngineHook::solve() {
  ext_buf_.clear();
  // Every open backtrack point is assumed true, which switches on the clauses that
  // add_clause_inplace tied to it.
  for (Lit b : btpoint_lits_)
    ext_buf_.push_back(to_external(b));
  ext_buf_.push_back(0);
  return ext_->solve(ext_buf_, solve_output_);
}

void ExternalDpllEngineHook::set_optimization_searches(opt::OptSearch* const*,
                                                       opt::OptSearch* const*) {
  throw Exception("unimplemented");
}

bool ExternalDpllEngineHook::solve(const std::vector<Lit>& assumptions) {
  // The open backtrack points hold under any assumptions.
  std::vector<int> list;
  for (Lit b : btpoint_lits_)
    list.push_back(to_external(b));
  std::vector<bool> was_frozen;
  for (Lit a : assumptions) {
    const int v = dpll::var(a);
    list.push_back(to_external(a));
    was_frozen.push_back(frozen_[static_cast<std::size_t>(v)]);
    set_frozen(v, true);
  }
  // Points come first, then the caller's assumptions. With a point on variable 7 and the
  // assumption literal 5, the list is 8, -3, 0.
  list.push_back(0);
  const bool r = ext_->solve(list, solve_output_);
  for (std::size_t i = 0; i < assumptions.size(); ++i)
    set_frozen(dpll::var(assumptions[i]), was_frozen[i]);
  return r;
}

int ExternalDpllEngineHook::new_var() {
  const int v = DpllSolver::new_var();
  // The outside engine is given no number for the variable, so the mapping of v to v + 1 relies on
  // both sides creating variables in step.
  ext_->new_var(true, true);
  ext_->set_frozen(v + 1, true);
  frozen_.resize(static_cast<std::size_t>(v) + 1);
  // Written directly, since set_frozen compares with the stored flag and needs the entry to exist
  // already.
  frozen_[static_cast<std::size_t>(v)] = true;
  if (in_callback_) new_vars_in_callback_ = true;
  return v;
}

int ExternalDpllEngineHook::pop_var() {
  const int v = DpllSolver::pop_var();
  frozen_.resize(static_cast<std::size_t>(next_var()));
  return v;
}

void ExternalDpllEngineHook::set_frozen(int v, bool on) {
  if (frozen_[static_cast<std::size_t>(v)] == on) return;
  frozen_[static_cast<std::size_t>(v)] = on;
  ext_->set_frozen(v + 1, on);
}

int ExternalDpllEngineHook::push_backtrack_point() {
  after_solve_ = false;
  // The point's variable is created before any other variable of the point, so the indices from v
  // upwards are exactly those that pop_backtrack_point has to clear.
  const int v = new_var();
  btpoint_lits_.push_back(dpll::mk_lit(v, false));
  if (ghost_filter_ != nullptr) ghost_filter_->push_backtrack_point();
  if (theory_manager_ != nullptr) theory_manager_->push_backtrack_point();
  return v;
}

int ExternalDpllEngineHook::pop_backtrack_point() {
  ext_->request_backtrack();
  // The theories take back every assignment before their atoms go: the
  // outside engine's own backtrack comes only with its next solve.
  if (!in_callback_) cancel_until(0);
  const int v = dpll::var(btpoint_lits_.back());
  remove_clauses_containing(v);
  // Runs from the newest variable down to the point's own, so atoms are retracted in the reverse
  // of their creation order and before the theories pop their own point.
  for (int i = next_var() - 1; i >= v; --i) {
    if (theory_manager_ != nullptr && var_term(i) != nullptr)
      theory_manager_->retract_atom(var_term(i), i);
    unproxy(i);
  }
  btpoint_lits_.pop_back();
  if (theory_manager_ != nullptr) theory_manager_->pop_backtrack_point();
  if (ghost_filter_ != nullptr) ghost_filter_->pop_backtrack_point();
  after_solve_ = false;
  return v;
}

void ExternalDpllEngineHook::remove_clauses_containing(int v) {
  if (log_on(4)) log(4) << "removing clauses containing: " << v << " ==> " << v + 1 << endlog;
  ext_->remove_clauses_containing(v + 1);
}

bool ExternalDpllEngineHook::enqueue_theory_implications() {
  if (theory_manager_ == nullptr || decision_level() < base_level()) return false;
  bool any = false;
  for (Lit l = theory_manager_->get_next_implied(); l != dpll::lit_Undef;
       l = theory_manager_->get_next_implied()) {
    get_theory_reason(l, false);
    if (log_on(4))
      log(4) << "Passing down assigment l:" << LitText{l} << " ==> " << to_external(l) << " .."
             << endlog;
    // The literal is not put on the mirrored trail here. That happens when the outside engine
    // reports it through inform_of_assignment.
    ext_->enqueue_assignment(to_external(l));
    ++stat_theory_propagations_;
    any = true;
  }
  return any;
}

int ExternalDpllEngineHook::add_theory_lemmas() {
  if (theory_manager_ == nullptr && allsat_hook_ == nullptr) return 2;
  int result = 2;
  while (pending_theory_lemmas()) {
    theory_buf_.clear();
    bool tell_ghost = false, permanent = false;
    next_theory_lemma(theory_buf_, &tell_ghost, &permanent);
    make_theory_clause(theory_buf_, true);
    // Works on a copy because add_clause_inplace reorders its argument and may append the literal
    // of a backtrack point.
    std::vector<Lit> lemma = theory_buf_;
    add_clause_inplace(lemma, true, true);
    result = 0;
  }
  max_learnts_ = std::max(max_learnts_, learnt_limit());
  return result;
}

void ExternalDpllEngineHook::build_model() {
  model_.assign(static_cast<std::size_t>(next_var()), l_Undef);
  for (int v = 0; v < next_var(); ++v) {
    // An answer of 0 matches neither branch and leaves the variable at l_Undef.
    const int m = ext_->model_value(v + 1);
    if (m == 1)
      model_[static_cast<std::size_t>(v)] = l_True;
    else if (m == -1)
      model_[static_cast<std::size_t>(v)] = l_False;
  }
}

// ---------------------------------------------------------------------------
// Events

namespace dpll {

int DpllCallbackEvents::no_conflict_ater_bcp(std::vector<int>& out) {
  return hook->no_conflict_after_bcp(out);
}

int DpllCallbackEvents::model_found(std::vector<int>& out) {
  return hook->model_found(out);
}

void DpllCallbackEvents::inform_hook_of_assignment(int lit) {
  hook->inform_of_assignment(lit);
}

void DpllCallbackEvents::inform_hook_of_new_level() {
  hook->inform_of_new_level();
}

void DpllCallbackEvents::inform_hook_of_backtrack(int level) {
  hook->inform_of_backtrack(level);
}

bool DpllCallbackEvents::ask_hook_for_theory_reason(int lit, std::vector<int>& out) {
  return hook->ask_for_theory_reason(lit, out);
}

} // namespace dpll
} // namespace qrx
