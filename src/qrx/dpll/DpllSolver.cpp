// Construction, variables, the clause database and unit propagation.
#include "qrx/dpll/DpllSolver.h"

#include "qrx/dpll/GhostFilter.h"
#include "qrx/dpll/DpllPreprocessor.h"
#include "qrx/dpll/Proof.h"
#include "qrx/terms/TermBank.h"
#include "qrx/dpll/TheoryInterface.h"

#include <algorithm>
#include <tuple>

namespace qrx {

using dpll::Lit;
using dpll::lit_Undef;
using dpll::Watcher;

// Hashing by term id instead of by address keeps the layout of term_var_ independent of where
// terms were allocated.
std::uint64_t DpllSolver::TermIdHash::operator()(const Term_* t) const {
  return t->get_id();
}

// The preprocessor must be chosen before lazy_reason_ is created, because Clause::create is told
// whether one exists, here and in new_clause.
DpllSolver::DpllSolver(Configuration::Dpll* config, TermManager* tm)
    : config_(config), tm_(tm), logger_(new Logger()), order_heap_(VarOrderLt{&activity_}),
      random_state_(static_cast<std::uint64_t>(config->owner->random_seed)),
      restart_strategy_(config->restart_strategy) {
  remove_satisfied_problem_clauses_ = config->remove_satisfied_clauses;
  if (config->preprocessor.mode != 0) {
    if (config->owner->proof_generation) {
      // The destructor does not run for an object whose constructor throws, so the logger is
      // deleted by hand before the exception leaves.
      delete logger_;
      throw Exception("proof generation is not compatible with SAT-level preprocessing", true);
    }
    preprocessor_ = new DpllPreprocessor(&config->preprocessor, *this);
    // Satisfied problem clauses are the preprocessor's to set aside.
    remove_satisfied_problem_clauses_ = false;
  }
  // This empty clause with id -1 is a marker and never a real reason: reason_of compares against
  // its pointer and has explain_lazy build the clause when it finds it.
  lazy_reason_ = Clause::create(preprocessor_ != nullptr, -1, {}, false, false);
  proof_logging_ = config->owner->proof_generation;
  make_ghost_filter();
}

DpllSolver::~DpllSolver() {
  delete preprocessor_;
  // Clauses queued by add_clause_inplace are in clauses_ as well as in pending_clauses_, so they
  // are released once, through this list.
  for (Clause* c : clauses_)
    Clause::release(c);
  // Pops leave null places in learnts_ until the list is compacted, hence the null test.
  for (Clause* c : learnts_)
    if (c != nullptr) Clause::release(c);
  for (Clause* c : stored_tlemmas_)
    Clause::release(c);
  for (Clause* c : theory_unit_reasons_)
    Clause::release(c);
  for (Clause* c : learnt_units_)
    Clause::release(c);
  release_unsat_proof();
  proof::release(pending_learnt_proof_);
  for (auto& e : proof_map_)
    proof::release(e.second);
  Clause::release(lazy_reason_);
  delete ghost_filter_;
  if (own_logger_) delete logger_;
}

// The engine deletes only the logger it made itself. One passed in here stays the caller's and
// must outlive the engine's use of it.
void DpllSolver::set_logger(Logger* logger, const std::string& section, const std::string& prefix) {
  if (own_logger_) delete logger_;
  own_logger_ = false;
  logger_ = logger;
  log_section_ = section;
  log_prefix_ = prefix;
}

bool DpllSolver::log_on(int level) const {
  return logger_->verbosity >= level && logger_->section_enabled(log_section_.c_str());
}

Logger& DpllSolver::log(int level) {
  return (*logger_)(log_section_.c_str()) << loglevel(level) << log_prefix_;
}

// Every per-variable array grows by one entry, and lit_value_ and watches_ by two, since variable
// v owns literals 2v and 2v+1. For v = 3 these are indices 6 and 7. An array added to the class
// has to be extended here and shrunk in pop_var, or the indices drift apart.
int DpllSolver::new_var() {
  int v = next_var();
  assigns_.push_back(l_Undef);
  lit_value_.push_back(l_Undef);
  lit_value_.push_back(l_Undef);
  level_.push_back(-1);
  reason_.push_back(nullptr);
  trail_pos_.push_back(-1);
  activity_.push_back(0.0);
  polarity_.push_back(l_Undef);
  // The phase is stored like an assigned value, so 0 tries true first and 1 tries false first; an
  // initial phase setting of 1 therefore becomes 0.
  cached_phase_.push_back(config_->branching_initial_phase == 1 ? 0 : 1);
  decision_.push_back(1);
  // The new variable is unassigned and its decision flag is set, which is exactly what
  // free_decisions_ counts.
  ++free_decisions_;
  never_decided_.push_back(0);
  seen_.push_back(0);
  problem_vars_.push_back(false);
  watches_.emplace_back();
  watches_.emplace_back();
  // The heap compares through activity_, so the insertion has to come after the activity entry
  // exists.
  if (!order_heap_.in_heap(v)) order_heap_.insert(v);
  if (preprocessor_ != nullptr) preprocessor_->new_var();
  return v;
}

// Removes the variable with the highest number and returns that number, which is the next one
// new_var will hand out.
int DpllSolver::pop_var() {
  if (preprocessor_ != nullptr) preprocessor_->pop_var();
  note_var_change(next_var() - 1);
  // Clearing the flag while the arrays still hold the variable takes it out of free_decisions_;
  // after the pops there would be no entry left to consult.
  put_decision_flag(next_var() - 1, false);
  assigns_.pop_back();
  lit_value_.pop_back();
  lit_value_.pop_back();
  level_.pop_back();
  reason_.pop_back();
  trail_pos_.pop_back();
  activity_.pop_back();
  polarity_.pop_back();
  cached_phase_.pop_back();
  decision_.pop_back();
  never_decided_.pop_back();
  seen_.pop_back();
  problem_vars_.pop_back();
  watches_.pop_back();
  watches_.pop_back();
  return next_var();
}

// Returns true only when a variable was made. For a known atom it just reports the existing
// variable, and neither the preprocessor nor the theories are told again.
bool DpllSolver::make_proxy(const Term_* atom, int* v) {
  auto it = term_var_.find(atom);
  if (it != term_var_.end()) {
    *v = it->second;
    return false;
  }
  int nv = new_var();
  // Doubling keeps repeated growth cheap, and the +1 covers the empty vector: size 0 with nv 0
  // gives 1, size 4 with nv 4 gives 8. Variables without an atom keep a null entry.
  if (var_term_.size() <= static_cast<std::size_t>(nv))
    var_term_.resize(std::max(var_term_.size() * 2, static_cast<std::size_t>(nv) + 1), nullptr);
  note_var_change(nv);
  var_term_[nv] = atom;
  term_var_[atom] = nv;
  *v = nv;
  // Theory atoms are frozen because the theories refer to the variable, so the preprocessor must
  // not eliminate it.
  if (preprocessor_ != nullptr) preprocessor_->set_frozen(nv, is_theory_atom(atom));
  if (log_on(4)) log(4) << "proxied term: " << atom->to_str() << ", with var: " << nv << endlog;
  if (theory_manager_ != nullptr) theory_manager_->tell_atom(atom, nv);
  return true;
}

// Variables without an atom and numbers out of range are ignored, so callers need not check first.
void DpllSolver::input_proxy(int var) {
  if (theory_manager_ == nullptr || var < 0 || static_cast<std::size_t>(var) >= var_term_.size())
    return;
  if (const Term_* atom = var_term_[static_cast<std::size_t>(var)])
    theory_manager_->input_atom(atom, var);
}

void DpllSolver::drop_from_final_conflict(const std::vector<Lit>& lits) {
  // A table indexed by variable ignores the sign, so a literal and its negation are both dropped,
  // and the work stays linear in the two lists plus the number of variables.
  std::vector<bool> dropped(static_cast<std::size_t>(next_var()), false);
  for (Lit l : lits)
    dropped[static_cast<std::size_t>(dpll::var(l))] = true;
  std::erase_if(final_conflict_,
                [&](Lit l) { return dropped[static_cast<std::size_t>(dpll::var(l))]; });
}

// ---------------------------------------------------------------------------
// Clause database

void DpllSolver::attach_clause(Clause& c) {
  const bool bin = c.size() == 2;
  // A clause is filed under the negation of each watched literal, so watches_[p] lists the clauses
  // that lose a watch when p becomes true. For literals 4 and 7 the lists are 5 and 6. The other
  // watched literal serves as the blocker.
  watches_[c[0] ^ 1].push(Watcher(c[1], &c, bin));
  watches_[c[1] ^ 1].push(Watcher(c[0], &c, bin));
  (c.learnt() ? learnt_literals_ : problem_literals_) += c.size();
}

// Relies on positions 0 and 1 still holding the watched literals. Code that reorders an attached
// clause must leave those two in front, or the watchers are not found.
void DpllSolver::detach_clause(Clause& c) {
  watches_[c[0] ^ 1].remove(&c);
  watches_[c[1] ^ 1].remove(&c);
  (c.learnt() ? learnt_literals_ : problem_literals_) -= c.size();
}

// Collects the affected lists first and drops duplicates, so a list shared by many of the clauses
// is walked once. Clauses shorter than two literals were never watched and are skipped.
void DpllSolver::detach_clauses(const std::vector<Clause*>& cs) {
  hsh::HashSet<const Clause*> gone;
  std::vector<Lit> lists;
  for (Clause* c : cs) {
    if (c->size() < 2) continue;
    gone.insert(c);
    lists.push_back((*c)[0] ^ 1);
    lists.push_back((*c)[1] ^ 1);
    (c->learnt() ? learnt_literals_ : problem_literals_) -= c->size();
  }
  std::sort(lists.begin(), lists.end());
  lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
  for (Lit l : lists)
    watches_[l].remove_watchers_of([&](const Clause* c) { return gone.count(c) != 0; });
}

// True means the clause's reference was released and the caller must forget the pointer. False
// means the clause is still alive and attached, so the caller has to keep it in its list.
bool DpllSolver::remove_clause(Clause& c, bool retract_theory, bool detached) {
  if (c.size() >= 2 && !detached) detach_clause(c);
  if (c.theory_lemma()) {
    auto it = theory_lemma_ids_.find(c.id());
    if (it != theory_lemma_ids_.end()) {
      if (retract_theory) {
        theory_manager_->retract_lemma(it->second);
        if (ghost_filter_ != nullptr) ghost_filter_->retract_lemma(&c);
      } else if (decision_level() > 0) {
        // A registered lemma that may not be retracted stays while decisions are open. It was
        // detached above or by the caller, so its watchers and literal count are put back.
        if (c.size() >= 2) attach_clause(c);
        return false;
      }
      theory_lemma_ids_.erase(it);
    }
  }
  if (preprocessor_ != nullptr && !c.learnt()) preprocessor_->retract_clause(&c);
  if (proof_logging_) delete_proof(&c);
  Clause::release(&c);
  return true;
}

// Puts unassigned literals first and, among those of equal value, the most recently assigned.
// Backtracking frees the latest assignments first, so the watched positions 0 and 1 should be the
// first to become useful again.
void DpllSolver::order_literals_for_watching(Lit* lits, std::size_t n) const {
  auto pos = [&](Lit x) { return trail_pos_[dpll::var(x)]; };
  // x goes first relative to y (true and false literals are not compared).
  auto first = [&](Lit x, Lit y) {
    bool ux = is_undef(x), uy = is_undef(y);
    if (ux != uy) return ux;
    if (!ux && value(x) != value(y)) return false;
    return pos(x) > pos(y) || (pos(x) == pos(y) && x < y);
  };
  // Because true and false literals are not compared, the relation is not a strict weak order.
  // Take true at 5, false at 7 and true at 3: the false one ties with both, yet 5 precedes 3.
  // std::sort may not be given such a relation, so short clauses use this selection loop and
  // longer ones a total key.
  if (n <= 15) {
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t best = i;
      for (std::size_t k = i + 1; k < n; ++k)
        if (first(lits[k], lits[best])) best = k;
      std::swap(lits[i], lits[best]);
    }
    return;
  }
  // A total order refining the relation above, then the insertion pass.
  std::sort(lits, lits + n, [&](Lit x, Lit y) {
    auto key = [&](Lit l) { return std::make_tuple(is_undef(l) ? 0 : 1, -pos(l), l); };
    return key(x) < key(y);
  });
  for (std::size_t i = 1; i < n; ++i) {
    Lit x = lits[i];
    std::size_t k = i;
    while (k > 0 && first(x, lits[k - 1])) {
      lits[k] = lits[k - 1];
      --k;
    }
    lits[k] = x;
  }
}

// Adds a clause at any decision level, changing lits in place. The result is null when no clause
// object was kept, for example for a tautology, a clause already satisfied at the base level, or a
// unit that is only enqueued.
DpllSolver::Clause* DpllSolver::add_clause_inplace(std::vector<Lit>& lits, bool theory_lemma,
                                                   bool tell_ghost) {
  if (log_on(3))
    log(3) << "adding clause (size " << lits.size() << "): " << dpll::LitsText{lits} << endlog;
  // The extra literal ties the clause to the innermost open backtrack point: once the point's
  // variable is false the clause is satisfied and has no further effect.
  if (!btpoint_lits_.empty()) lits.push_back(btpoint_lits_.back() ^ 1);
  if (preprocessor_ != nullptr)
    for (Lit l : lits)
      preprocessor_->tell_mention(dpll::var(l));
  Clause* c = nullptr;
  // Above the base level nothing is simplified or propagated here, since current values may be
  // undone. The clause is attached and, if it might be unit or false, queued for
  // add_pending_units.
  if (decision_level() > base_level()) {
    if (lits.size() > 1) {
      order_literals_for_watching(lits.data(), lits.size());
      c = new_clause(lits, false, false);
      attach_clause(*c);
      clauses_.push_back(c);
      // Unassigned literals come first, so an assigned lits[0] means none is unassigned, and the
      // clause is queued even if it is satisfied. Values undefined, false, false are queued as a
      // unit; undefined, undefined, false are not, because two watches remain.
      bool pending = !is_undef(lits[0]);
      if (!pending) {
        pending = true;
        for (std::size_t i = 1; i < lits.size(); ++i)
          if (!is_false(lits[i])) {
            pending = false;
            break;
          }
      }
      if (pending) pending_clauses_.push_back(c);
    } else {
      c = new_clause(lits, false, false);
      // A single literal cannot be watched, so the queue is what brings this clause to the trail.
      pending_clauses_.push_back(c);
      clauses_.push_back(c);
    }
    if (proof_logging_) store_hyp_proof(c);
  } else {
    do_add_clause(lits, c, !theory_lemma);
  }
  if (c != nullptr && preprocessor_ != nullptr && !btpoint_lits_.empty()) {
    const int b = dpll::var(btpoint_lits_.back());
    // The signature is computed again because it takes the point's variable as an argument, which
    // was not known when the clause was created.
    DpllPreprocessor::set_btvar(*c, b);
    c->set_signature(c->compute_signature(b));
  }
  // Both paths create the clause as an ordinary one, so the lemma mark is set here, before the
  // ghost filter and the preprocessor see it.
  if (c != nullptr && theory_lemma) c->set_theory_lemma(true);
  if (c != nullptr && tell_ghost && ghost_filter_ != nullptr) ghost_filter_->tell_clause(c);
  if (c != nullptr && preprocessor_ != nullptr) preprocessor_->tell_clause(c);
  return c;
}

bool DpllSolver::do_add_clause(std::vector<Lit>& lits) {
  Clause* out = nullptr;
  return do_add_clause(lits, out, true);
}

// Returns false when the clause set is unsatisfiable, either already or through this clause. The
// out parameter is written only when a clause object is kept, so callers set it to null
// beforehand.
bool DpllSolver::do_add_clause(std::vector<Lit>& lits, Clause*& out, bool simplify) {
  // Dropping a false literal is itself a derivation. It would be missing from a proof or an
  // unsatisfiable core, and above level 0 the literal may become undefined again.
  if (proof_logging_ || decision_level() > 0 || config_->owner->unsat_core_generation != 0)
    simplify = false;
  if (unsat_level_ >= 0) return false;
  // Sorting makes equal and opposite literals neighbours. For 7, 4, 6, 4 the order is 4, 4, 6, 7:
  // the second 4 is skipped, and 7 equals 6 ^ 1, so the clause is a tautology and nothing is
  // added.
  std::sort(lits.begin(), lits.end());
  std::size_t j = 0;
  Lit prev = lit_Undef;
  for (std::size_t i = 0; i < lits.size(); ++i) {
    Lit l = lits[i];
    if (is_true(l) || l == (prev ^ 1)) return true;
    if (l == prev) continue;
    if (simplify && is_false(l)) continue;
    lits[j++] = prev = l;
  }
  lits.resize(j);

  Clause* conflict = nullptr;
  Clause* made = nullptr;
  if (lits.empty()) {
    unsat_level_ = base_level();
    return false;
  }
  if (lits.size() == 1) {
    Lit l = lits[0];
    // Model minimisation reads units from the ghost filter's clauses.
    const bool keep =
        proof_logging_ ||
        (ghost_filter_ != nullptr && (config_->minimize_model || config_->allsat_minimize_model));
    if (keep || !remove_satisfied_problem_clauses_) {
      made = new_clause(lits, false, false);
      clauses_.push_back(made);
      out = made;
    }
    if (is_false(l)) {
      unsat_level_ = base_level();
      conflict = made;
      // propagate returns its conflict with an extra reference; taking one here lets the single
      // release at the end serve both cases.
      if (conflict != nullptr) conflict->add_ref();
    } else {
      unchecked_enqueue(l, keep ? made : nullptr);
      conflict = propagate();
    }
  } else {
    // With simplification on, false literals are gone and true ones have returned early, so any
    // two literals can be watched. Without it the watches have to be chosen.
    if (!simplify) {
      // Bring the first two literals that are not false to the front.
      std::size_t k = 0;
      // For false, false, undefined, undefined the swaps bring positions 2 and 3 to 0 and 1. If
      // both front literals are still false afterwards, every literal is false.
      for (std::size_t i = 0; i < lits.size() && k < 2; ++i)
        if (!is_false(lits[i])) std::swap(lits[k++], lits[i]);
      if (is_false(lits[0]) && is_false(lits[1])) {
        made = new_clause(lits, false, false);
        clauses_.push_back(made);
        attach_clause(*made);
        out = made;
        unsat_level_ = base_level();
        if (proof_logging_) store_hyp_proof(made);
        build_toplevel_conflict_proof(made);
        return false;
      }
      if (is_false(lits[0])) std::swap(lits[0], lits[1]);
    }
    made = new_clause(lits, false, false);
    clauses_.push_back(made);
    attach_clause(*made);
    out = made;
    // A false second literal means lits[0] is the only one not false, so the clause is unit and
    // becomes its reason with the implied literal in position 0.
    if (is_false(lits[1])) {
      unchecked_enqueue(lits[0], made);
      conflict = propagate();
    }
  }
  // The new clause may be the conflict itself or a reason leading to it, so its proof node is
  // stored before the refutation is built.
  if (proof_logging_ && made != nullptr) store_hyp_proof(made);
  if (conflict != nullptr) {
    unsat_level_ = base_level();
    build_toplevel_conflict_proof(conflict);
    Clause::release(conflict);
    return false;
  }
  return unsat_level_ < 0;
}

// Goes back to level 0 and judges the queued clauses by the values that remain there. Units are
// only enqueued, so the caller still has to propagate. The queue is emptied on a conflict too; the
// clauses stay in clauses_.
bool DpllSolver::add_pending_units() {
  cancel_until(0);
  Clause* conflict = nullptr;
  for (Clause* c : pending_clauses_) {
    if (c->size() == 1) {
      if (is_undef((*c)[0]))
        unchecked_enqueue((*c)[0], proof_logging_ ? c : nullptr);
      else if (is_false((*c)[0]))
        conflict = c;
    } else {
      bool rest_false = true;
      for (std::uint32_t i = 1; i < c->size(); ++i)
        if (!is_false((*c)[i])) {
          rest_false = false;
          break;
        }
      if (rest_false && is_false((*c)[0]))
        conflict = c;
      else if (rest_false && is_undef((*c)[0]))
        unchecked_enqueue((*c)[0], c);
    }
    if (conflict != nullptr) break;
  }
  pending_clauses_.clear();
  if (conflict == nullptr) return true;
  build_toplevel_conflict_proof(conflict);
  unsat_level_ = 0;
  return false;
}

// theory_head_stack_ starts with one entry, so the head saved on opening level n lands at index n,
// while the trail start of level n is trail_lim_[n - 1].
void DpllSolver::new_decision_level() {
  if (theory_manager_ != nullptr) {
    theory_manager_->new_decision_level();
    theory_head_stack_.push_back(theory_head_);
  }
  trail_lim_.push_back(static_cast<int>(trail_.size()));
}

void DpllSolver::cancel_until(unsigned long level) {
  // Runs before the early return, so skipped ghost variables rejoin the order even when no level
  // is undone.
  if (!ghost_skipped_.empty()) restore_ghost_skipped();
  if (level >= trail_lim_.size()) return;
  if (theory_manager_ != nullptr) {
    // Index level + 1 holds the head from when the first undone level was opened. Going from level
    // 3 to 1 reads entry 2 and keeps entries 0 and 1.
    theory_head_ = theory_head_stack_[level + 1];
    theory_head_stack_.resize(level + 1);
    theory_manager_->cancel_until(static_cast<int>(level));
  }
  const int cache = config_->branching_cache_phase;
  const std::uint8_t initial = config_->branching_initial_phase == 1 ? 0 : 1;
  const int top_lim = trail_lim_.back();
  for (int i = static_cast<int>(trail_.size()) - 1; i >= trail_lim_[level]; --i) {
    int v = dpll::var(trail_[i]);
    // Mode 2 saves the value of every undone variable, mode 1 only those implied after the deepest
    // level's decision. A stored 4 is replaced once by the initial phase instead. This has to
    // precede unassign, which wipes the value.
    if (cache == 2 || (cache == 1 && i > top_lim))
      cached_phase_[v] = cached_phase_[v] == 4 ? initial : assigns_[v];
    unassign(v);
  }
  // The literals that stay count as propagated already, so the queue head moves to the shortened
  // trail's end.
  qhead_ = static_cast<std::size_t>(trail_lim_[level]);
  trail_.resize(qhead_);
  trail_lim_.resize(level);
}

// A decaying average of how often assignments differ from the cached phase. With decay 0.9 and
// agility 0.5, a flip gives 0.45 + 0.1 = 0.55 and an unchanged phase 0.45. It reads the new value,
// so it must follow assign.
void DpllSolver::update_agility(Lit q) {
  int v = dpll::var(q);
  if ((cached_phase_[v] & 2) == 0) {
    const double d = config_->agility_decay;
    agility_ *= d;
    if (cached_phase_[v] != assigns_[v]) agility_ += 1 - d;
  }
}

// Propagates until the queue is empty or a clause is false. A returned conflict carries an added
// reference that the caller must release; null means no conflict.
DpllSolver::Clause* DpllSolver::propagate() {
  if (theory_manager_ != nullptr) enqueue_theory_implications();
  Clause* confl = nullptr;
  std::uint64_t props = 0, visits = 0, bin_visits = 0;
  const bool agility = restart_strategy_ == 2;
  // The test for eliminated variables, without a call into the
  // preprocessor: only while it has eliminated some and none has
  // reappeared, which nothing in this loop changes.
  const DpllPreprocessor* const eliminating =
      preprocessor_ != nullptr && preprocessor_->first_reappeared() == -1 ? preprocessor_ : nullptr;
  auto imply = [&](Lit q, Clause* reason) {
    if (eliminating != nullptr && eliminating->has_been_eliminated(dpll::var(q))) return;
    assign(q, reason);
    if (agility) update_agility(q);
  };
  // Neither array is resized while propagating, so their storage is read
  // through local pointers that the stores below cannot alias.
  const lbool* const lit_value = lit_value_.data();
  dpll::WatchList* const watches = watches_.data();
  auto val = [lit_value](Lit l) { return lit_value[l]; };
  while (qhead_ < trail_.size()) {
    const Lit p = trail_[qhead_++];
    const Lit false_lit = p ^ 1;
    ++props;
    dpll::WatchList& ws = watches[p];
    // The next literal's blockers are fetched while this list is walked.
    if (qhead_ < trail_.size()) __builtin_prefetch(watches[trail_[qhead_]].blockers());
    // These pointers stay valid during the walk: a moved watch goes to the list of a literal that
    // is not false, which cannot be this list, so the pushes below never reallocate it.
    Lit* const blockers = ws.blockers();
    std::uintptr_t* const clauses = ws.clauses();
    const std::size_t end = ws.size();
    std::size_t i = 0, j = 0; // read and write positions
    auto keep = [&](Lit blocker, std::uintptr_t tagged) {
      blockers[j] = blocker;
      clauses[j++] = tagged;
    };
    for (;;) {
      // Runs of entries with a true blocker are skipped four at a time:
      // l_True is 0, so the OR of four values is 0 exactly when all are true.
      while (end - i >= 4 && (val(blockers[i]) | val(blockers[i + 1]) | val(blockers[i + 2]) |
                              val(blockers[i + 3])) == l_True) {
        if (j != i) {
          for (int k = 0; k < 4; ++k)
            keep(blockers[i + k], clauses[i + k]);
        } else {
          j += 4;
        }
        i += 4;
      }
      if (i == end) break;
      const Lit blocker = blockers[i];
      const std::uintptr_t tagged = clauses[i];
      ++i;
      const lbool bv = val(blocker);
      if (bv == l_True) {
        keep(blocker, tagged);
        continue;
      }
      // The next entry's clause is fetched while this one is examined, when
      // that entry will read it (a longer clause whose blocker is not true).
      if (i < end && (clauses[i] & 1u) == 0 && val(blockers[i]) != l_True)
        __builtin_prefetch(reinterpret_cast<const void*>(clauses[i]));
      Clause* c = reinterpret_cast<Clause*>(tagged & ~std::uintptr_t(1));
      // The low pointer bit marks a binary clause, whose other literal is the blocker, so the
      // clause need not be read. When it implies the blocker its literals are not reordered, so in
      // a binary reason the implied literal may be in either position.
      if ((tagged & 1u) != 0) {
        ++visits;
        ++bin_visits;
        keep(blocker, tagged);
        if (bv == l_False) {
          Lit* lits = c->lits();
          if (lits[0] == false_lit) std::swap(lits[0], lits[1]);
          confl = c;
          break;
        }
        imply(blocker, c);
        continue;
      }
      Lit* lits = c->lits();
      // false_lit is one of the two watched literals: it goes to position 1
      // and the other one to position 0, without a branch.
      const Lit first = lits[0] ^ lits[1] ^ false_lit;
      lits[0] = first;
      lits[1] = false_lit;
      const lbool fv = val(first);
      // A first equal to the blocker was already found not to be true. Otherwise a true first
      // becomes the new blocker, which spares reading the clause on the next visit.
      if (first != blocker && fv == l_True) {
        keep(first, tagged);
        continue;
      }
      ++visits;
      const std::uint32_t n = c->size();
      std::uint32_t k = 2;
      while (k < n && val(lits[k]) == l_False)
        ++k;
      if (k < n) {
        // The watch moves to a literal that is not false. Leaving out the call to keep is what
        // removes the entry from this list.
        lits[1] = lits[k];
        lits[k] = false_lit;
        watches[lits[1] ^ 1].push(Watcher(first, c, false));
        continue;
      }
      keep(first, tagged);
      if (fv == l_False) {
        confl = c;
        break;
      }
      imply(first, c);
    }
    if (confl != nullptr) {
      // The unread entries are copied down before the list shrinks; otherwise their clauses would
      // lose a watch and later implications would be missed.
      while (i != end) {
        keep(blockers[i], clauses[i]);
        ++i;
      }
      ws.shrink_to(j);
      confl->add_ref();
      qhead_ = trail_.size();
      break;
    }
    ws.shrink_to(j);
  }
  stat_propagations_ += props;
  solve_propagations_ += props;
  stat_watch_visits_ += visits;
  stat_binary_visits_ += bin_visits;
  simp_db_props_ -= static_cast<long long>(props);
  return confl;
}

} // namespace qrx
