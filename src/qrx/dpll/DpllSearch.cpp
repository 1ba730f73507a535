// The search loop, decisions, restarts, reduction and simplification.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/OptimizationDriver.h"
#include "qrx/dpll/GhostFilter.h"
#include "qrx/dpll/DpllPreprocessor.h"
#include "qrx/dpll/TheoryInterface.h"
#include "qrx/infrastructure/ScopeExit.h"

#include <algorithm>
#include <iomanip>

namespace qrx {

using dpll::Lit;
using dpll::lit_Undef;

bool DpllSolver::solve() {
  return solve(false);
}
bool DpllSolver::solve(bool solve_flag) {
  return solve(std::vector<Lit>{}, solve_flag);
}
// Only this overload looks at opt_searches_; those taking solve_flag go straight to the search.
// While the driver runs, optimizing_ is set, so its own calls to this overload solve plainly
// instead of recursing. The scope guard resets the flag even when the driver throws.
bool DpllSolver::solve(const std::vector<Lit>& assumptions) {
  if (!opt_searches_.empty() && !optimizing_) {
    if (opt_driver_ == nullptr) throw Exception("unimplemented");
    optimizing_ = true;
    ScopeExit reset([this] { optimizing_ = false; });
    return opt_driver_->optimize(*this, opt_searches_, assumptions);
  }
  return solve(assumptions, false);
}

void DpllSolver::set_optimization_searches(opt::OptSearch* const* first,
                                           opt::OptSearch* const* last) {
  opt_searches_.assign(first, last);
}

void DpllSolver::clear_optimization_searches() {
  opt_searches_.clear();
}

std::uint64_t DpllSolver::get_optimization_work_count() const {
  return stat_propagations_ + stat_conflicts_;
}

// The limits are cleared first because a bool has no room for an undecided result: do_solve would
// return 2 and the caller would read it as unsatisfiable.
bool DpllSolver::solve(const std::vector<Lit>& assumptions, bool solve_flag) {
  conflict_limit_ = propagation_limit_ = decision_limit_ = 0;
  limits_active_ = false;
  return do_solve(assumptions, solve_flag) == l_True;
}

// A limit of 0 means none for that counter, so (1000, 0, 0) stops on conflicts alone. The result
// is 2 when a limit ends the search before it is decided.
lbool DpllSolver::solve_limited(const std::vector<Lit>& assumptions,
                                unsigned long long conflict_limit,
                                unsigned long long propagation_limit,
                                unsigned long long decision_limit, bool solve_flag) {
  conflict_limit_ = conflict_limit;
  propagation_limit_ = propagation_limit;
  decision_limit_ = decision_limit;
  limits_active_ = conflict_limit != 0 || propagation_limit != 0 || decision_limit != 0;
  return do_solve(assumptions, solve_flag);
}

bool DpllSolver::limits_reached() const {
  return limits_active_ && ((conflict_limit_ != 0 && solve_conflicts_ >= conflict_limit_) ||
                            (decision_limit_ != 0 && solve_decisions_ >= decision_limit_) ||
                            (propagation_limit_ != 0 && solve_propagations_ >= propagation_limit_));
}

lbool DpllSolver::do_solve(const std::vector<Lit>& assumptions, bool solve_flag) {
  // An earlier solve's blame never outlives it: a clause set that is
  // already unsatisfiable blames no assumption.
  final_conflict_.clear();
  compact_learnts();
  // This return comes before release_unsat_proof, so a refutation stored by an earlier solve stays
  // available while the clause set is still unsatisfiable.
  if (unsat_level_ >= 0) return l_False;
  ++stat_checks_;
  preprocessed_in_check_ = false;
  after_solve_ = true;
  model_.clear();
  release_unsat_proof();
  assumptions_ = assumptions;
  // Eliminated variables that new clauses or the assumptions mention are
  // eliminated again or restored before the search may assign them.
  if (preprocessor_ != nullptr)
    for (Lit a : assumptions)
      if (a != lit_Undef) preprocessor_->request_restore(dpll::var(a));
  // Restore requests for the assumptions come before this test, so that they can count as base
  // work. A failure here means the clauses are contradictory without any search.
  if (preprocessor_ != nullptr && preprocessor_->has_base_work() && !reeliminate_at_base_level()) {
    repropagate_after_preprocessing();
    return l_False;
  }
  // The separator is built only for a logger that shows it.
  auto rule = [] { return std::string(77, '='); };
  if (log_on(2)) {
    log(2) << rule() << endlog;
    log(2) << "searching (vars: " << order_heap_.size() << ", clauses: " << clauses_.size() << ")"
           << endlog;
  }
  // Limits and restarts are measured per solve, so these counters start at zero, while the stat_
  // counters run on over all solves.
  solve_conflicts_ = solve_propagations_ = solve_decisions_ = 0;
  reduce_init();
  restart_init();
  lbool result = 2;
  try {
    do {
      if (log_on(2)) {
        Logger& l = log(2) << "restarting (after " << solve_conflicts_ << " conflicts";
        if (restart_strategy_ == 2)
          l << ", with agility " << std::setprecision(3) << agility_ << " and luby unit "
            << luby_unit_;
        l << ")" << endlog;
      }
      result = search();
      restart_update();
      // Leaving here keeps whatever search returned: a verdict reached together with the limit
      // still counts, and only an open result stays 2.
      if (limits_reached()) break;
    } while (result == 2);
  } catch (...) {
    // A termination request ends the solve; the engine stays usable.
    abandon_analysis();
    cancel_until(static_cast<unsigned long>(base_level()));
    throw;
  }
  if (log_on(1)) log(1) << "" << flushlog;
  if (log_on(2)) log(2) << rule() << endlog;
  // With solve_flag the trail is left as the search ended it: no model is copied and nothing is
  // backtracked.
  if (solve_flag) return result;
  if (result == l_True) {
    // The model has to be read before cancel_until below, which takes back the assignments it is
    // built from.
    build_model();
    if (config_->minimize_model) minimize_model();
  }
  cancel_until(static_cast<unsigned long>(base_level()));
  return result;
}

// Runs until a verdict or a restart, which returns 2. Each round propagates to a fixpoint, then
// places the backtrack literals, asks the theories, places the assumptions and only then decides.
// Any step that assigns or learns something goes back to the top, so that propagation always runs
// before the next choice.
lbool DpllSolver::search() {
  ++stat_restarts_;
  // Counts the conflicts of this call only, Boolean and theory ones alike; restart_due compares it
  // with the current restart limit.
  std::uint64_t c = 0;
  for (;;) {
    if (termination_test_ != nullptr && c % 100 == 0) (*termination_test_)();
    if (limits_reached() || restart_due(c)) break;
    if (!pending_clauses_.empty() && !add_pending_units()) return l_False;
    if (Clause* confl = propagate()) {
      if (log_on(3)) log(3) << "boolean conflict: " << *confl << endlog;
      ++c;
      if (!backjump_and_learn(confl)) return l_False;
      continue;
    }
    int bt = search_btpoints();
    // One backtrack literal was enqueued; its consequences are propagated before the next one is
    // looked at.
    if (bt == 0) continue;
    if (bt == 1) return l_False;
    if (theory_manager_ != nullptr || allsat_hook_ != nullptr) {
      // For theory_step, 1 means unsatisfiable, 0 means that something changed and propagation
      // must run again, and other values let the round go on.
      const int t = theory_step(true, "theory conflict: ");
      if (t == 1) return l_False;
      if (t == 0) {
        ++c;
        continue;
      }
    }
    if (decision_level() <= base_level() && !simplify()) return l_False;
    reduce_schedule();
    bool next = false;
    // Assumption k belongs to the decision level above base_level() + k. With base level 2 and two
    // assumptions, level 2 takes assumption 0 and level 3 takes assumption 1. One that is already
    // true still gets a level, empty, or the index would slip. lit_Undef ends the list early.
    while (decision_level() - base_level() < static_cast<int>(assumptions_.size())) {
      Lit a = assumptions_[static_cast<std::size_t>(decision_level() - base_level())];
      if (a == lit_Undef) break;
      if (is_true(a)) {
        new_decision_level();
      } else if (is_false(a)) {
        // a ^ 1 is the negation, which is true on the trail, and the analysis collects what forced
        // it. unsat_level_ stays untouched: the clauses fail only under these assumptions, and a
        // later solve may succeed.
        analyze_final(a ^ 1, final_conflict_);
        build_toplevel_conflict_proof(a);
        return l_False;
      } else {
        new_decision_level();
        unchecked_enqueue(a, nullptr);
        next = true;
        break;
      }
    }
    if (next) continue;
    ++stat_decisions_;
    ++solve_decisions_;
    if (stat_decisions_ % 100 == 0) logger_->show_interactive_progress();
    Lit d = pick_branch_lit();
    if (d != lit_Undef) {
      new_decision_level();
      unchecked_enqueue(d, nullptr);
      continue;
    }
    // No variable is left to decide, but waiting clauses may still contradict the assignment, so
    // they are taken in at the top of the loop before it can count as a model.
    if (!pending_clauses_.empty()) continue;
    if (theory_manager_ != nullptr || allsat_hook_ != nullptr) {
      // The Boolean assignment is complete: the theories check it in full.
      const int t = theory_step(false, "theory complete conflict: ");
      if (t == 1) return l_False;
      if (t == 0) continue;
      // A level of 0 or more means the theories want the search to resume from there; a negative
      // value accepts the assignment.
      const int m = theory_manager_ != nullptr ? theory_manager_->boolean_model_found() : -1;
      if (m >= 0) {
        cancel_until(static_cast<unsigned long>(m));
        continue;
      }
    }
    if (allsat_running_) {
      if (allsat_backjump_and_learn()) continue;
      return l_False;
    }
    dump_bool_model();
    if (theory_manager_ != nullptr && config_->owner->model_generation && theory_model_wanted_)
      theory_manager_->build_model();
    // The theories still hold the model's whole state here; the solve
    // backtracks before it returns.
    if (optimizing_ && opt_driver_ != nullptr) opt_driver_->model_found(*this);
    return l_True;
  }
  // A restart keeps the backtrack literals and drops everything above them; the next call places
  // the assumptions anew.
  cancel_until(static_cast<unsigned long>(base_level()));
  return 2;
}

// Gives each backtrack literal its own decision level, in order, so that level k + 1 belongs to
// btpoint_lits_[k]. Returns 0 after enqueuing one, 1 when one is already false, and 2 when all are
// in place.
int DpllSolver::search_btpoints() {
  while (decision_level() < base_level()) {
    Lit p = btpoint_lits_[static_cast<std::size_t>(decision_level())];
    if (is_true(p)) {
      new_decision_level();
    } else if (is_false(p)) {
      analyze_final(p ^ 1, final_conflict_);
      build_toplevel_conflict_proof(p);
      // Records the lowest level at which the contradiction holds. If the literal at index 1 is
      // false at decision level 1, the value is 2, and do_solve answers l_False at once while it
      // stays set.
      unsat_level_ = decision_level() + 1;
      return 1;
    } else {
      new_decision_level();
      unchecked_enqueue(p, nullptr);
      return 0;
    }
  }
  return 2;
}

std::uint32_t DpllSolver::random_next() {
  std::uint64_t x = random_state_ * 25214903917ull + 11;
  random_state_ = x & ~(std::uint64_t(1) << 49);
  return static_cast<std::uint32_t>(x >> 16);
}

// A linear scan that changes nothing in the heap. Bit 1 of assigns_ marks an unassigned variable.
bool DpllSolver::heap_has_candidate() const {
  for (std::size_t i = 0; i < order_heap_.size(); ++i) {
    const int v = order_heap_[i];
    if ((assigns_[v] & 2) != 0 && decision_[v]) return true;
  }
  return false;
}

// Preferred variables come first, in their given order, then perhaps a random pick, then the top
// of the heap. lit_Undef means that no decision is left.
Lit DpllSolver::pick_branch_lit() {
  auto phase_sign = [&](int v) {
    // A polarity set for the variable wins over the cached phase. Of the cached values, 1, 2 and 3
    // give the negative literal and the others, such as 0 and 4, the positive one.
    if (polarity_[v] != l_Undef && (polarity_[v] & 2) == 0) return polarity_[v] == l_False;
    std::uint8_t ph = cached_phase_[v];
    return ph == 1 || ph == 2 || ph == 3;
  };
  for (int v : preferred_vars_)
    if ((assigns_[v] & 2) != 0 &&
        (preprocessor_ == nullptr || !preprocessor_->has_been_eliminated(v)))
      return dpll::mk_lit(v, phase_sign(v));

  int d = -1;
  bool random_polarity = false;
  if (random_real() < config_->branching_random_frequency && !order_heap_.empty()) {
    // The pick is only read, not removed from the heap. If it turns out to be assigned or no
    // decision variable, the loop below replaces it with the heap's top.
    d = order_heap_[random_next() % static_cast<std::uint32_t>(order_heap_.size())];
    if ((assigns_[d] & 2) != 0 && decision_[d]) {
      ++stat_random_decisions_;
      random_polarity = config_->branching_random_ignore_polarity;
      if (config_->branching_random_invalidate_phase_cache) cached_phase_[d] = 4;
    }
  }
  // Every variable left in the order is assigned or no decision: it would
  // be taken out one by one, leaving the order empty. The scan makes the
  // shortcut exact even if the count were ever off.
  if (free_decisions_ == 0 && !heap_has_candidate()) {
    order_heap_.clear();
    return lit_Undef;
  }
  for (;;) {
    // Assigned variables are not taken out of the heap when they are assigned, so stale entries
    // are popped and dropped here.
    while (d < 0 || (assigns_[d] & 2) == 0 || !decision_[d]) {
      if (order_heap_.empty()) return lit_Undef;
      d = order_heap_.remove_top();
    }
    if (!config_->ghost_filtering || ghost_filter_ == nullptr || !ghost_filter_->is_ghost(d)) break;
    // No recorded clause needs d now; it returns at the next backjump.
    ghost_skipped_.push_back(d);
    d = -1;
  }
  bool neg;
  // A set polarity holds even against a random pick that ignores phases.
  if (polarity_[d] != l_Undef && (polarity_[d] & 2) == 0)
    neg = polarity_[d] == l_False;
  else if (random_polarity)
    neg = (random_next() & 1) != 0;
  else
    neg = phase_sign(d);
  if (log_on(3)) log(3) << "branching on: " << (neg ? "~" : "") << d << endlog;
  return dpll::mk_lit(d, neg);
}

// ---------------------------------------------------------------------------
// Restarts

int DpllSolver::luby(int i) {
  // Computes the Luby sequence 1, 1, 2, 1, 1, 2, 4 for i = 1 to 7; i must be at least 1. If i ends
  // a block, i = 2^k - 1, the value is 2^(k-1). Otherwise i is mapped to its place in the repeated
  // prefix: 5 becomes 5 - 4 + 1 = 2, then 2 - 2 + 1 = 1, which gives 1.
  int k = 1;
  while ((1 << k) - 1 < i)
    ++k; // now 2^(k-1) <= i <= 2^k - 1
  while (i != (1 << k) - 1) {
    i = i - (1 << (k - 1)) + 1;
    k = 1;
    while ((1 << k) - 1 < i)
      ++k;
  }
  return 1 << (k - 1);
}

// Strategies 1 and 2 follow the Luby sequence and 3 compares recent LBDs with the average; the
// rest start from a plain conflict limit. For 3, restart_limit_ is no limit but the sum of all
// LBDs in this solve, hence the start at 0.
void DpllSolver::restart_init() {
  switch (restart_strategy_) {
  case 1:
  case 2:
    luby_index_ = 1;
    luby_unit_ = config_->restart_initial;
    restart_limit_ = config_->restart_initial;
    break;
  case 3:
    restart_limit_ = 0;
    lbd_queue_.data.assign(100, 0);
    lbd_queue_.count = lbd_queue_.head = lbd_queue_.tail = 0;
    lbd_queue_.sum = 0;
    break;
  default:
    restart_limit_ = config_->restart_initial;
  }
}

bool DpllSolver::restart_due(std::uint64_t c) const {
  if (restart_strategy_ != 3) return static_cast<double>(c) >= restart_limit_;
  // Restarts when the last 100 LBDs are clearly worse than the solve's average. A window sum of
  // 1050 gives 10 by integer division, times 0.7 is 7, so an average below 7 restarts. The count
  // test also keeps a new window from firing before it is full.
  return lbd_queue_.count == 100 && solve_conflicts_ > 0 &&
         static_cast<double>(lbd_queue_.sum / 100) * 0.7 >
             restart_limit_ / static_cast<double>(solve_conflicts_);
}

void DpllSolver::restart_update() {
  switch (restart_strategy_) {
  case 0:
    // Conflict limits grow geometrically: 100 with factor 1.5 becomes 150, then 225.
    restart_limit_ *= config_->restart_geometric_factor;
    break;
  case 2:
    // High agility doubles the Luby unit and low agility halves it, never below restart_initial.
    // The fallthrough then applies the new unit to the next term.
    if (agility_ >= config_->agility_upper_threshold)
      luby_unit_ *= 2;
    else if (agility_ <= config_->agility_lower_threshold)
      luby_unit_ = std::max(luby_unit_ / 2, config_->restart_initial);
    [[fallthrough]];
  case 1:
    ++luby_index_;
    // With a unit of 100 the limits run 100, 100, 200, 100, 100, 200, 400.
    restart_limit_ = luby_unit_ * luby(luby_index_);
    break;
  case 3:
    // Only the window is emptied. restart_limit_ keeps its sum, since the average covers the whole
    // solve.
    lbd_queue_.count = lbd_queue_.head = lbd_queue_.tail = 0;
    lbd_queue_.sum = 0;
    break;
  default:
    break;
  }
}

// Adds to a ring of 100 values with a running sum. Once it is full, head and tail meet, so the
// oldest value has to leave the sum before its slot is overwritten.
void DpllSolver::record_lbd(unsigned lbd) {
  LbdQueue& q = lbd_queue_;
  if (q.data.size() < 100) q.data.assign(100, 0);
  if (q.count == 100) {
    q.sum -= q.data[q.head];
    q.head = (q.head + 1) % 100;
  } else {
    ++q.count;
  }
  q.sum += lbd;
  q.data[q.tail] = lbd;
  q.tail = (q.tail + 1) % 100;
  restart_limit_ += lbd;
}

// ---------------------------------------------------------------------------
// Reduction

namespace {

// The reduction schedule in force: the configured one, or by default the
// conflict and size schedule for pure SAT and the LBD one under a theory
// manager (whose incremental solves measured slower with the small limit).
int schedule_of(const Configuration::Dpll& config, bool theory) {
  if (config.reduce_schedule >= 0) return config.reduce_schedule;
  return theory ? 1 : 0;
}

} // namespace

// Scales the schedule to the problem: 20000 clauses give a first reduction at 20000 conflicts and
// steps of 2000, while small problems get 3000 and 500.
void DpllSolver::reduce_init() {
  const std::uint64_t n = clauses_.size();
  reduce_first_ = std::max<std::uint64_t>(3000, n);
  reduce_inc_ = std::max<std::uint64_t>(500, n / 10);
  max_learnts_ = learnt_limit();
}

// 6000 clauses with factor 1 allow 2000 learnt clauses. The limit is never below 1000, and a
// factor under 1 counts as 1.
std::uint64_t DpllSolver::learnt_limit() const {
  return std::max<std::uint64_t>(1000, clauses_.size() / 3) *
         static_cast<std::uint64_t>(std::max(1, config_->reduce_learnts_factor));
}

void DpllSolver::reduce_schedule() {
  const std::uint64_t lsize = learnts_.size();
  const std::uint64_t c = solve_conflicts_;
  if (schedule_of(*config_, theory_manager_ != nullptr) == 1) {
    // Counted over all solves, so that many short solves reduce as well.
    if (stat_conflicts_ >= reduce_next_) {
      // The gap widens by 300 with each reduction: if it was 300 and 1000 conflicts are reached,
      // it becomes 600 and the next reduction is due at 1600.
      reduce_interval_ += 300;
      reduce_next_ = stat_conflicts_ + reduce_interval_;
      reduce_db();
    }
    return;
  }
  // With first 3000, multiplier 1 and increment 500, conflict 3000 moves the threshold to 3500 * 2
  // = 7000. If the learnt clauses also exceed their limit, only that limit grows, by a tenth, and
  // the threshold stays.
  if (c >= reduce_first_ * reduce_mult_) {
    if (max_learnts_ != 0 && lsize > max_learnts_) {
      max_learnts_ = static_cast<std::uint64_t>(static_cast<double>(max_learnts_) * 1.1);
    } else {
      reduce_mult_ = c / reduce_first_ + 1;
      reduce_first_ += reduce_inc_;
    }
    reduce_db();
  } else if (max_learnts_ != 0 && lsize > max_learnts_) {
    max_learnts_ = static_cast<std::uint64_t>(static_cast<double>(max_learnts_) * 1.1);
    reduce_db();
  }
}

// A locked clause is the reason of an assigned variable and must not be freed. A binary clause may
// imply either literal, so both are tested. With proof logging a reason_ entry counts even when
// its literal is not true.
bool DpllSolver::locked(const Clause& c) const {
  int v0 = dpll::var(c[0]);
  if (reason_[v0] == &c && (proof_logging_ || is_true(c[0]))) return true;
  if (c.size() == 2) {
    int v1 = dpll::var(c[1]);
    if (reason_[v1] == &c && (proof_logging_ || is_true(c[1]))) return true;
  }
  return false;
}

// Takes the clauses out of every watch list in one pass and then releases them. Each clause must
// be listed once, because the last loop gives up a reference per entry, and the caller must
// already have dropped them from its own list.
void DpllSolver::sweep_watches(const std::vector<Clause*>& removed) {
  if (removed.empty()) return;
  // The removed clauses in an open-addressing table at most half full, so
  // that a watch entry is tested with about one probe.
  int bits = 1;
  // Five removed clauses need 10 slots, so the table gets 16. The free half also guarantees that a
  // probe for an absent clause meets a null and ends.
  while ((std::size_t(1) << bits) < 2 * removed.size())
    ++bits;
  const std::size_t mask = (std::size_t(1) << bits) - 1;
  auto home = [bits](const Clause* c) {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(c) * 0x9E3779B97F4A7C15ull) >>
                                    (64 - bits));
  };
  std::vector<const Clause*> table(mask + 1, nullptr);
  for (const Clause* c : removed) {
    std::size_t h = home(c);
    while (table[h] != nullptr && table[h] != c)
      h = (h + 1) & mask;
    table[h] = c;
  }
  auto is_removed = [&](const Clause* c) {
    for (std::size_t h = home(c);; h = (h + 1) & mask) {
      if (table[h] == c) return true;
      if (table[h] == nullptr) return false;
    }
  };
  for (dpll::WatchList& ws : watches_) {
    std::size_t j = 0;
    // Entries move down in place and keep their order; j never passes i, so no unread entry is
    // overwritten.
    for (std::size_t i = 0; i < ws.size(); ++i)
      if (!is_removed(ws[i].clause())) ws.set(j++, ws[i]);
    ws.shrink_to(j);
  }
  for (Clause* c : removed) {
    (c->learnt() ? learnt_literals_ : problem_literals_) -= c->size();
    release_swept(c);
  }
}

// The lemma and proof entries are both found through the clause id, so they go before the clause
// is released.
void DpllSolver::release_swept(Clause* c) {
  if (c->theory_lemma() && !theory_lemma_ids_.empty()) {
    auto it = theory_lemma_ids_.find(c->id());
    if (it != theory_lemma_ids_.end()) {
      theory_manager_->retract_lemma(it->second);
      theory_lemma_ids_.erase(it);
    }
  }
  if (proof_logging_) delete_proof(c);
  Clause::release(c);
}

// Sorts the learnt clauses from worst to best, drops most of the worse half and the inactive ones
// of the better half, and returns the number removed.
int DpllSolver::reduce_db() {
  compact_learnts();
  const std::size_t lsize = learnts_.size();
  if (lsize == 0) return 0;
  const double lim = cla_inc_ / static_cast<double>(lsize);
  // The sort keys are read from each clause once, not at every comparison.
  struct Key {
    float act;
    bool binary;
    unsigned lbd;
    Clause* c;
  };
  // Theory lemmas are ordered as if more active, by the configured factor
  // taken in single precision.
  const float lemma_factor = static_cast<float>(config_->reduce_db_marked_weight);
  std::vector<Key> keys;
  keys.reserve(lsize);
  for (Clause* c : learnts_)
    keys.push_back({c->theory_lemma() ? c->activity() * lemma_factor : c->activity(),
                    c->size() == 2, c->lbd(), c});
  // Both orders put binary clauses last, in the better half. The LBD schedule then ranks high LBD
  // as worse and uses activity only for ties; the other ranks by activity alone.
  if (schedule_of(*config_, theory_manager_ != nullptr) == 1)
    std::sort(keys.begin(), keys.end(), [](const Key& x, const Key& y) {
      if (x.binary != y.binary) return y.binary;
      if (x.lbd != y.lbd) return x.lbd > y.lbd;
      return x.act < y.act;
    });
  else
    std::sort(keys.begin(), keys.end(),
              [](const Key& x, const Key& y) { return !x.binary && (y.binary || x.act < y.act); });
  for (std::size_t i = 0; i < lsize; ++i)
    learnts_[i] = keys[i].c;
  std::vector<Clause*> removed;
  std::size_t j = 0;
  const std::size_t half = lsize / 2;
  for (std::size_t i = 0; i < lsize; ++i) {
    Clause* c = learnts_[i];
    // LBD 1 or 2 and locked clauses stay wherever they stand. With 5 clauses half is 2, so the
    // others at index 0 and 1 go, and from index 2 on activity must reach lim. The lemma factor
    // affects the order only, not this test.
    bool keep = c->lbd() == 1 || c->lbd() == 2 || locked(*c) ||
                (i >= half && !(static_cast<double>(c->activity()) < lim));
    if (keep)
      learnts_[j++] = c;
    else
      removed.push_back(c);
  }
  learnts_.resize(j);
  // The order of activity puts newer clauses anywhere.
  place_marks(learnts_);
  learnts_moved_from(0);
  sweep_watches(removed);
  if (log_on(2))
    log(2) << "reduced clause db (removed " << removed.size() << " / " << lsize
           << " learnt clauses)" << endlog;
  logger_->show_interactive_progress();
  return static_cast<int>(removed.size());
}

// ---------------------------------------------------------------------------
// Simplification

void DpllSolver::remove_satisfied(std::vector<Clause*>& cs, int btpoint_var) {
  // At -1 any true literal satisfies a clause. Otherwise the literal must be on the trail no later
  // than the backtrack literal, so what follows from that literal does not count.
  const int pos = btpoint_var == -1 ? -1 : trail_pos_[btpoint_var];
  std::vector<Clause*> removed;
  filter_clauses(cs, 0, [&](Clause* c) {
    bool satisfied = false;
    if (!(c->size() >= 1 && locked(*c))) {
      for (std::uint32_t k = 0; k < c->size(); ++k) {
        Lit l = (*c)[k];
        if (is_true(l) && (pos < 0 || trail_pos_[dpll::var(l)] <= pos)) {
          satisfied = true;
          break;
        }
      }
      // Under a backtrack point, a clause whose variables all lie below btpoint_var is kept even
      // if satisfied. With btpoint_var 10, (3 | 7) stays and (3 | 12) may go.
      if (satisfied && btpoint_var != -1) {
        bool all_below = true;
        for (std::uint32_t k = 0; k < c->size(); ++k)
          if (dpll::var((*c)[k]) >= btpoint_var) all_below = false;
        if (all_below) satisfied = false;
      }
    }
    if (!satisfied) return true;
    // Only attached clauses (two literals or more) are in the watch
    // lists and the literal counts.
    if (c->size() >= 2)
      removed.push_back(c);
    else
      release_swept(c);
    return false;
  });
  sweep_watches(removed);
}

// Returns false only when the clauses are found unsatisfiable; skipping the work is also true.
// search calls it at the base level, after propagation and the backtrack literals.
bool DpllSolver::simplify() {
  if (unsat_level_ >= 0) return false;
  if (decision_level() == 0) {
    if (Clause* confl = propagate()) {
      build_toplevel_conflict_proof(confl);
      Clause::release(confl);
      unsat_level_ = base_level();
      return false;
    }
  }
  // Skips the pass when the trail has not changed in length since the last one, or while the
  // budget set at its end is not used up.
  if (static_cast<long long>(trail_.size()) == simp_db_assigns_ || simp_db_props_ >= 1) return true;
  if (learnts_.size() + clauses_.size() < order_heap_.size()) return true;
  // Level k was opened for btpoint_lits_[k - 1], so at level 2 the variable comes from index 1.
  const int btpoint_var =
      decision_level() == 0
          ? -1
          : dpll::var(btpoint_lits_[static_cast<std::size_t>(decision_level() - 1)]);
  const std::size_t orig_before = clauses_.size(), learnt_before = learnts_.size();
  const std::size_t heap_before = order_heap_.size();
  remove_satisfied(learnts_, btpoint_var);
  if (remove_satisfied_problem_clauses_) remove_satisfied(clauses_, btpoint_var);
  // Mode 2 preprocesses at every pass, mode 1 once per solve, since do_solve clears the flag.
  if (preprocessor_ != nullptr && (config_->preprocessor.mode == 2 ||
                                   (config_->preprocessor.mode == 1 && !preprocessed_in_check_))) {
    preprocessed_in_check_ = true;
    if (!preprocessor_->boolean_preprocessing()) {
      repropagate_after_preprocessing();
      return false;
    }
  }
  // Assignments at level 0 are not undone by backtracking, so their variables can leave the order
  // here. Higher up they may become free again and must stay.
  if (decision_level() == 0)
    order_heap_.filter([&](int v) { return (assigns_[v] & 2) != 0 && decision_[v]; });
  // Taken after the removals, so the budget reflects the literals that are left.
  simp_db_assigns_ = static_cast<long long>(trail_.size());
  simp_db_props_ = static_cast<long long>(problem_literals_ + learnt_literals_);
  if (log_on(2))
    log(2) << "simplified clause db (removed " << orig_before - clauses_.size() << " / "
           << orig_before << " orig clauses, " << learnt_before - learnts_.size() << " / "
           << learnt_before << " learnt, " << heap_before - order_heap_.size() << " / "
           << heap_before << " vars)" << endlog;
  logger_->show_interactive_progress();
  return true;
}

} // namespace qrx
