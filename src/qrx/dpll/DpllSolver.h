// The propositional CDCL engine of the solver: variables and their proxied
// terms, clauses with two watched literals, unit propagation, first-UIP
// conflict analysis with minimisation and LBD, activity-based decisions with
// phase caching, restarts (geometric, Luby, Luby with agility, LBD-driven),
// learnt-clause reduction and simplification at the base level.
//
//   qrx::Configuration config;
//   qrx::DpllSolver s(&config.dpll, nullptr);
//   int a = s.new_var(), b = s.new_var();
//   std::vector<qrx::dpll::Lit> c{qrx::dpll::mk_lit(a, false), qrx::dpll::mk_lit(b, true)};
//   s.add_clause_inplace(c, false, false);
//   bool sat = s.solve();                 // or solve_limited(...) -> 0 / 1 / 2
//
// Result codes: 0 satisfiable, 1 unsatisfiable, 2 undetermined. After an
// unsatisfiable answer caused by assumptions, final_conflict_ holds the
// negations of the assumptions responsible. A termination test, when set, is
// polled during the search; the exception it raises ends the solve and
// leaves the engine at its base level, ready for the next solve.
#pragma once

#include "qrx/dpll/AllSat.h"
#include "qrx/dpll/Clause.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/Heap.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/infrastructure/TerminationTest.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qrx {

class DpllPreprocessor;
class Term_;
class TermManager;
namespace proof {
class Proof;
}
namespace dpll {
class GhostFilter;
class TheoryInterface;
class OptimizationDriver;
} // namespace dpll
namespace opt {
class OptSearch;
} // namespace opt
namespace dpll::proof {
class BooleanResolutionChain;
class TheoryProof;
} // namespace dpll::proof

class DpllSolver {
public:
  using Lit = dpll::Lit;
  using Clause = dpll::Clause;

  class interrupted : public Exception {
  public:
    using Exception::Exception;
  };

  // Orders variables for decisions: higher activity first, then the
  // smaller variable number.
  struct VarOrderLt {
    const std::vector<double>* activity;
    bool operator()(int a, int b) const {
      double x = (*activity)[a], y = (*activity)[b];
      return x > y || (x == y && a < b);
    }
  };

  DpllSolver(Configuration::Dpll* config, TermManager* tm);
  virtual ~DpllSolver();
  DpllSolver(const DpllSolver&) = delete;
  DpllSolver& operator=(const DpllSolver&) = delete;

  // Variables and proxies.
  virtual bool make_proxy(const Term_* atom, int* var);
  // The variable of an existing proxy is used by the input (a clause of an
  // asserted formula, an assumption): the theories learn it.
  void input_proxy(int var);
  virtual Clause* add_clause_inplace(std::vector<Lit>& lits, bool theory_lemma, bool tell_ghost);
  virtual bool solve(bool solve_flag);
  virtual bool solve();
  virtual int next_var() const { return static_cast<int>(assigns_.size()); }
  virtual int new_var();
  virtual int pop_var();
  virtual Lit pick_branch_lit();
  // Whether the order heap holds an unassigned decision variable.
  bool heap_has_candidate() const;
  virtual void cancel_until(unsigned long level);
  virtual bool solve(const std::vector<Lit>& assumptions, bool solve_flag);
  virtual bool solve(const std::vector<Lit>& assumptions);

  lbool solve_limited(const std::vector<Lit>& assumptions, unsigned long long conflict_limit,
                      unsigned long long propagation_limit, unsigned long long decision_limit,
                      bool solve_flag);

  void set_logger(Logger* logger, const std::string& section, const std::string& prefix);
  void set_termination_test(const TerminationTest* t) { termination_test_ = t; }

  // The theory manager consulted during search; null = pure SAT. Not owned.
  // A ghost filter, when there is one, is given the manager too.
  void set_theory_manager(dpll::TheoryInterface* tm);
  dpll::TheoryInterface* theory_manager() const { return theory_manager_; }
  // With model generation on, whether a satisfiable search has the theories
  // build their models before it backtracks (true when made); the Boolean
  // model is built either way.
  void set_theory_model_wanted(bool on) { theory_model_wanted_ = on; }
  TermManager* term_manager() const { return tm_; }
  Configuration::Dpll* config() const { return config_; }
  // The atom of a variable (null when it has none) and the variable of an
  // atom (-1 when it has none).
  const Term_* var_term(int v) const {
    return static_cast<std::size_t>(v) < var_term_.size() ? var_term_[v] : nullptr;
  }
  int term_var(const Term_* t) const {
    auto it = term_var_.find(t);
    return it == term_var_.end() ? -1 : it->second;
  }
  // The lowest variable whose atom or problem mark changed, or that was
  // popped, since the last call (INT_MAX for none), and the mark cleared:
  // for the one reader that keeps what it read of the variables (the
  // environment's model atom index).
  int take_lowest_var_change() {
    const int v = lowest_var_change_;
    lowest_var_change_ = INT_MAX;
    return v;
  }

  void add_preferred_for_branching(int v) { preferred_vars_.push_back(v); }
  void clear_preferred_for_branching() { preferred_vars_.clear(); }
  void set_polarity(int v, lbool value) { polarity_[v] = value; }
  // The phase the next decision on v takes when no polarity is set:
  // 0 true first, 1 false first.
  void set_cached_phase(int v, std::uint8_t phase) { cached_phase_[v] = phase; }
  // Sets v's decision flag and, through the recorded dependencies, the
  // flags of every variable that follows v (each visited once).
  void set_decision_var(int v, bool on);
  // var's decision flag follows on's from now on.
  void set_decision_var_dep(int var, int on);
  bool is_decision_var(int v) const { return decision_[v] != 0; }
  // v is never a decision from now on, whatever set_decision_var says
  // later: it takes a value only from an assumption or by propagation, and
  // a model may leave it undefined. Meant for an activation label that
  // occurs only negated in the clauses: its falsity satisfies each of them.
  void set_never_decided(int v);
  // Puts a decision variable back into the branching order if it left it.
  void insert_var_order(int v) {
    if (decision_[v] && !order_heap_.in_heap(v)) order_heap_.insert(v);
  }
  // A problem variable is also made a decision variable; clearing the
  // mark leaves the decision flag.
  void set_problem_var(int v, bool on) {
    if (problem_vars_[v] != on) note_var_change(v);
    problem_vars_[v] = on;
    if (!on) return;
    // Its decision flag and its place in the order already as
    // set_decision_var leaves them (the assumptions of every query): that
    // call would change nothing.
    const bool d = never_decided_[v] == 0;
    if (decision_[v] == (d ? 1 : 0) && (!d || order_heap_.in_heap(v)) && decision_deps_.empty())
      return;
    set_decision_var(v, true);
  }
  bool is_problem_var(int v) const { return problem_vars_[v]; }
  // A frozen variable is never eliminated by the preprocessor.
  virtual void set_frozen(int var, bool on);
  // The SAT-level preprocessor ("dpll.preprocessor.mode" not 0); owned.
  DpllPreprocessor* preprocessor() const { return preprocessor_; }

  // Backtrack points: push opens one and returns its variable; every
  // clause added while it is open carries that variable's negative
  // literal, and pop removes those clauses, the variables made since and
  // the point's variable, restoring the clause set of before the push.
  virtual int push_backtrack_point();
  virtual int pop_backtrack_point();
  // The variables of the open points, outermost first.
  void get_backtrack_points(std::vector<int>& out) const;
  void reset_var_order();
  // The variable stops standing for its term.
  void unproxy(int var);

  // Clause removal: every clause with a literal of var; the problem
  // clauses named by the set except reasons of current assignments; every
  // learnt clause except reasons of current assignments. Counts returned.
  virtual void remove_clauses_containing(int var);

  // Optimisation. Between set_optimization_searches and
  // clear_optimization_searches a search (solve under assumptions) optimises
  // the given searches: the driver installed by the optimisation layer takes
  // the steps, each a plain search under further assumptions. Without a
  // driver, a search with searches set throws "unimplemented".
  virtual void set_optimization_searches(opt::OptSearch* const* first, opt::OptSearch* const* last);
  virtual void clear_optimization_searches();
  // A count of the engine's work (propagations and conflicts) that never
  // decreases.
  virtual std::uint64_t get_optimization_work_count() const;
  void set_optimization_driver(dpll::OptimizationDriver* driver) { opt_driver_ = driver; }
  const std::vector<opt::OptSearch*>& optimization_searches() const { return opt_searches_; }
  // The state of the pseudo-random generator, read and written by the
  // callers that shuffle with the engine's draws.
  std::uint64_t get_random_state() const { return random_state_; }
  void set_random_state(std::uint64_t state) { random_state_ = state; }
  int remove_clauses(const hsh::HashSet<const Clause*>& set);
  int remove_learnt_clauses();

  // Clause database and propagation.
  bool do_add_clause(std::vector<Lit>& lits, Clause*& out, bool simplify);
  bool do_add_clause(std::vector<Lit>& lits);
  void attach_clause(Clause& c);
  void detach_clause(Clause& c);
  // Detaches all the clauses, one pass over each watch list they are in.
  void detach_clauses(const std::vector<Clause*>& cs);
  // detached: the clause left its watch lists already.
  bool remove_clause(Clause& c, bool retract_theory, bool detached = false);
  bool add_pending_units();
  void unchecked_enqueue(Lit p, Clause* reason) {
    if (preprocessor_ != nullptr && skip_eliminated(dpll::var(p))) return;
    assign(p, reason);
  }
  // Takes v's value back (not from the trail); v returns to the order.
  void unassign(int v) {
    free_decisions_ += static_cast<std::size_t>(decision_[v] & ~(assigns_[v] >> 1) & 1);
    assigns_[v] = l_Undef;
    lit_value_[2 * v] = lit_value_[2 * v + 1] = l_Undef;
    trail_pos_[v] = -1;
    reason_[v] = nullptr;
    level_[v] = -1;
    if (decision_[v] && !order_heap_.in_heap(v)) order_heap_.insert(v);
  }
  Clause* propagate();
  void new_decision_level();
  void order_literals_for_watching(Lit* lits, std::size_t n) const;

  // Conflict analysis.
  bool backjump_and_learn(Clause* confl, bool unused = false);
  void analyze(Clause* confl, std::vector<Lit>& out_learnt, int& out_btlevel);
  // After an analysis that a theory's explanation or a termination request
  // broke off: no variable stays marked seen (the next analysis would leave
  // it out of its learnt clause) and the unfinished resolution chain goes.
  void abandon_analysis();
  bool lit_redundant(Lit p, unsigned abstract_levels, bool allow_level0);
  void analyze_final(Lit p, std::vector<Lit>& out_conflict);
  // Appends (pivot, proof of reason) to the chain of the running analysis.
  void add_chain_step(Lit pivot, Clause* reason);

  // Theory reasoning: the hand-over of trail literals and the checks,
  // theory conflicts, implied literals with lazily built reasons, lemmas.
  virtual void check_theory(bool approx);
  Clause* get_theory_conflict();
  Clause* get_theory_reason(Lit implied, bool needed);
  virtual bool enqueue_theory_implications();
  bool pending_theory_lemmas();
  unsigned next_theory_lemma(std::vector<Lit>& out, bool* tell_ghost, bool* permanent);
  // 0 lemmas added (propagate again), 1 unsatisfiable, 2 nothing to add.
  virtual int add_theory_lemmas();
  // New clauses (theory lemmas, clauses added between checks) or the
  // assumptions of a check mention eliminated variables: eliminates them
  // again, or restores them, at the base level, and propagates the units
  // the preprocessor holds; false on a conflict.
  bool reeliminate_at_base_level();
  // After the preprocessor found the clause set unsatisfiable under the
  // open points: level 0 is propagated again from its start. A conflict
  // there is for good; otherwise the answer holds until a pop takes away
  // the outermost point that is false at level 0, or any point when none
  // is, as for an empty clause added under the points.
  void repropagate_after_preprocessing();
  std::uint64_t num_theory_conflicts() const { return stat_theory_conflicts_; }
  std::uint64_t num_theory_propagations() const { return stat_theory_propagations_; }

  // Restarts, reduction, simplification.
  int reduce_db();
  void remove_satisfied(std::vector<Clause*>& cs, int btpoint_var);
  bool simplify();
  static int luby(int i);

  // Boolean models. build_model copies the assignment into model_ (one
  // value per variable); minimize_model makes undefined every variable
  // above the backtrack points' levels that no problem clause needs,
  // returning how many; model_is_good tells whether every problem clause
  // has a true literal in the model (with the flag, an undefined
  // non-decision variable counts as satisfying).
  virtual void build_model();
  int minimize_model();
  void verify_model() {}
  bool model_is_good(bool allow_undefined_non_decision) const;
  lbool get_model_value(int v) const {
    return static_cast<std::size_t>(v) < model_.size() ? model_[v] : l_Undef;
  }
  void dump_bool_model();

  // Proof logging: with it on (the configuration's "proof_generation" at
  // construction, or set_proof_logging), every clause has a proof node and
  // an unsatisfiable answer leaves a refutation, a resolution chain that
  // derives the empty clause. get_unsat_proof hands it out without a new
  // reference (null when there is none); it lives until the next solve
  // that searches.
  void set_proof_logging(bool on) { proof_logging_ = on; }
  bool proof_logging() const { return proof_logging_; }
  void store_proof(Clause* c, proof::Proof* p);
  void store_hyp_proof(Clause* c);
  proof::Proof* get_proof_of(const Clause* c) const;
  void delete_proof(Clause* c);
  void create_assumption_proof(Lit a);
  void build_toplevel_conflict_proof(Clause* conflict);
  void build_toplevel_conflict_proof(Lit a);
  proof::Proof* get_unsat_proof();
  bool check_unsat_proof(proof::Proof*, std::vector<Lit>*) { return true; }
  std::ostream& print_proof(std::ostream& os);
  // The theory lemmas kept under "dpll.store_tlemmas", in the order made.
  const std::vector<Clause*>& stored_tlemmas() const { return stored_tlemmas_; }
  // After an unsatisfiable answer caused by assumptions: the negations of
  // the assumptions responsible.
  const std::vector<Lit>& final_conflict() const { return final_conflict_; }
  void clear_final_conflict() { final_conflict_.clear(); }
  // Removes the literals over the variables of lits from the final conflict.
  void drop_from_final_conflict(const std::vector<Lit>& lits);

  // All-SAT: enumerates the models projected on the important variables
  // (every variable with a term when empty; with polarity l_True or
  // l_False only the important atoms of that value), handing each to the
  // hook and blocking it. Returns the number of models, or -2 when the
  // engine has no variable or the search ends satisfiable. A hook that
  // answers false ends it with `interrupted`.
  virtual int allsat(const AllSatModelFoundHook* hook, const std::vector<int>& important_vars,
                     lbool polarity);
  bool allsat_backjump_and_learn();

  // Debug dumps; none changes the engine. dump_trail writes each decision
  // level's header and its trail literals with their terms and reasons
  // (with with_terms_only, only literals of variables with terms);
  // debug_dump writes every variable's arrays. The forms without a stream
  // write to the standard output; a file that cannot be opened gets
  // nothing.
  std::ostream& dump_trail(std::ostream& out, bool with_terms_only);
  std::ostream& dump_trail(bool with_terms_only);
  std::ostream& debug_dump(std::ostream& out);
  std::ostream& debug_dump();
  void debug_dump(const char* file_name);

  // Counters of the search, all from 0 at construction, never reset.
  struct Stats {
    std::uint64_t checks = 0, restarts = 0, decisions = 0, random_decisions = 0;
    std::uint64_t propagations = 0, theory_propagations = 0, watched_clauses_visited = 0;
    std::uint64_t binary_watched_clauses_visited = 0, conflicts = 0, theory_conflicts = 0;
    // (key, value) in report order: "checks", "restarts", "decisions", ...
    std::vector<std::pair<const char*, std::uint64_t>> entries() const;
  };
  Stats get_stats() const;

  // The ghost filter: made at construction when "dpll.ghost_filtering",
  // "dpll.minimize_model" or "dpll.allsat_minimize_model" is on; owned.
  dpll::GhostFilter* ghost_filter() const { return ghost_filter_; }

  // Assignment queries.
  lbool value(Lit p) const { return assigns_[dpll::var(p)] ^ static_cast<lbool>(p & 1); }
  bool is_true(Lit p) const { return value(p) == l_True; }
  bool is_false(Lit p) const { return value(p) == l_False; }
  bool is_undef(Lit p) const { return (value(p) & 2) != 0; }
  int decision_level() const { return static_cast<int>(trail_lim_.size()); }
  // The level of an assigned variable; -1 when unassigned.
  int var_level(int v) const { return level_[v]; }
  // The trail index of an assigned variable; -1 when unassigned.
  int var_trail_pos(int v) const { return trail_pos_[v]; }
  // The variable was implied by a learnt clause.
  bool reason_is_learnt(int v) const { return reason_[v] != nullptr && reason_[v]->learnt(); }
  int base_level() const { return static_cast<int>(btpoint_lits_.size()); }
  std::uint64_t num_conflicts() const { return stat_conflicts_; }
  std::uint64_t num_decisions() const { return stat_decisions_; }
  std::uint64_t num_propagations() const { return stat_propagations_; }

  std::vector<Lit> final_conflict_;
  std::vector<lbool> model_;
  std::vector<Clause*> clauses_;
  std::vector<Clause*> learnts_;
  std::vector<Clause*> pending_clauses_;
  // Unit clauses kept while proof logging is on: learnt units and the
  // units of assumptions, so that each has a clause and a proof.
  std::vector<Clause*> learnt_units_;
  std::vector<Lit> trail_;
  std::vector<int> trail_lim_;
  std::vector<Lit> btpoint_lits_;
  std::vector<std::uint32_t> btpoint_clause_ids_;
  // Per open point, in step with btpoint_clause_ids_: the positions in
  // clauses_ and in learnts_ before which every clause is older than the
  // point, so that its pop reads the lists from there on. They never
  // decrease from the outer points in. Every removal from the two lists
  // goes through filter_clauses, which moves them with the clauses; an
  // order that changes (reduce_db) places them anew (place_marks).
  std::vector<std::size_t> btpoint_clause_marks_, btpoint_learnt_marks_;
  // Per open point (outermost first): the learnt clauses whose innermost
  // point variable is the point's, as (position in learnts_, clause) in
  // ascending position; an entry whose position no longer holds its clause
  // is passed over. A pop takes out the clauses of its own entries and
  // leaves their places empty (null) until the list is next read whole
  // (compact_learnts, filter_clauses), so that a pop costs what it removes,
  // not a walk over the clauses that outlive it, and the order of the rest
  // is the one a filter would leave. The positions before
  // learnt_entered_ have their entries (a clause is entered by the first
  // pop after it is made); a filter that moves clauses takes back the
  // entries from the first position it moves (learnts_moved_from).
  std::vector<std::vector<std::pair<std::size_t, Clause*>>> learnt_entries_;
  std::size_t learnt_entered_ = 0;
  std::size_t learnt_holes_ = 0, learnt_first_hole_ = 0;
  void enter_learnts();
  void learnts_moved_from(std::size_t first);
  // The learnt clauses without the places pops left empty.
  void compact_learnts();
  const std::vector<Clause*>& learnt_clauses() {
    compact_learnts();
    return learnts_;
  }
  int unsat_level_ = -1;
  double restart_limit_ = 0;
  int luby_unit_ = 0;
  double agility_ = 0.0;
  std::uint64_t reduce_mult_ = 1;
  std::uint64_t max_learnts_ = 0;

protected:
  friend class DpllPreprocessor;
  // An eliminated variable is not assigned while none has reappeared.
  bool skip_eliminated(int v) const;
  // Makes p true at the current level with its reason and appends it to
  // the trail; the test for eliminated variables is the caller's.
  void assign(Lit p, Clause* reason) {
    const int v = dpll::var(p);
    free_decisions_ -= static_cast<std::size_t>(decision_[v] & (assigns_[v] >> 1) & 1);
    assigns_[v] = static_cast<lbool>(p & 1);
    lit_value_[p] = l_True;
    lit_value_[p ^ 1] = l_False;
    level_[v] = decision_level();
    reason_[v] = reason;
    trail_pos_[v] = static_cast<int>(trail_.size());
    trail_.push_back(p);
  }
  // A Boolean atom that is not a connective nor a constant: its variable is
  // frozen for the preprocessor.
  bool is_theory_atom(const Term_* atom) const;

  lbool do_solve(const std::vector<Lit>& assumptions, bool solve_flag);
  lbool search();
  int search_btpoints();
  bool limits_reached() const;
  bool restart_due(std::uint64_t c) const;
  void restart_init();
  void restart_update();
  void record_lbd(unsigned lbd);
  void reduce_init();
  void reduce_schedule();
  // Schedule 0's size limit at the start of a solve.
  std::uint64_t learnt_limit() const;
  void var_bump(int v);
  void clause_bump(Clause& c);
  bool locked(const Clause& c) const;
  unsigned count_lbd(const std::vector<Lit>& lits);
  void update_agility(Lit q);
  // Drops the removed clauses from the watch lists and the literal counts,
  // retracts their theory lemmas and releases them.
  void sweep_watches(const std::vector<Clause*>& removed);
  void release_swept(Clause* c);
  std::uint64_t attached_literals(bool learnt) const {
    return learnt ? learnt_literals_ : problem_literals_;
  }
  std::uint32_t random_next();
  double random_real() { return (random_next() % 2147483647u) / 2147483647.0; }
  bool log_on(int level) const;
  Logger& log(int level);
  // Removes the clauses of list (clauses_, learnts_ or another list) from
  // position first on for which keep(c) is false, keeping the order of the
  // rest and moving the list's point marks with them; the removed clauses
  // are the caller's (keep releases or collects them). The removal path of
  // every clause of clauses_ and learnts_.
  template <class Keep>
  void filter_clauses(std::vector<Clause*>& list, std::size_t first, Keep keep);
  // The marks of the list, null for a list without them.
  std::vector<std::size_t>* marks_of(const std::vector<Clause*>& list);
  // The list's marks read from its clauses' ids, after its order changed.
  void place_marks(const std::vector<Clause*>& list);

  // The reason of var when it is a lazily explained theory implication,
  // built now; otherwise its stored reason.
  Clause* reason_of(int v) {
    Clause* r = reason_[v];
    return r == lazy_reason_ ? explain_lazy(v) : r;
  }
  Clause* explain_lazy(int v);
  void make_theory_clause(std::vector<Lit>& lits, bool negate_btpoint) const;
  // Finds the theory step of the search loop: -1 go on, 0 propagate again,
  // 1 unsatisfiable.
  int theory_step(bool approx, const char* conflict_text);

  Configuration::Dpll* config_;
  TermManager* tm_;
  dpll::TheoryInterface* theory_manager_ = nullptr;
  std::size_t theory_head_ = 0;
  std::vector<std::size_t> theory_head_stack_{0};
  hsh::HashMap<int, unsigned> theory_lemma_ids_;
  std::vector<Clause*> stored_tlemmas_;
  std::vector<Clause*> theory_unit_reasons_;
  std::vector<Lit> theory_buf_;
  std::uint64_t stat_theory_conflicts_ = 0, stat_theory_propagations_ = 0;
  Logger* logger_;
  bool own_logger_ = true;
  std::string log_section_ = "DPLL";
  std::string log_prefix_;
  const TerminationTest* termination_test_ = nullptr;

  // Per variable.
  std::vector<lbool> assigns_;
  // The value of each literal (index = the literal), kept in step with
  // assigns_ so that propagation reads a literal's value with one load.
  std::vector<lbool> lit_value_;
  std::vector<int> level_;
  std::vector<Clause*> reason_;
  std::vector<int> trail_pos_;
  std::vector<double> activity_;
  // No activity was bumped since the order was last reset.
  bool activities_zero_ = false;
  std::vector<lbool> polarity_;
  std::vector<std::uint8_t> cached_phase_;
  std::vector<std::uint8_t> decision_;
  // The unassigned variables whose decision flag is set: none left, no
  // variable of the order can be a decision.
  std::size_t free_decisions_ = 0;
  // Sets v's decision flag, keeping free_decisions_.
  void put_decision_flag(int v, bool on) {
    const std::uint8_t d = on ? 1 : 0;
    if (d != decision_[v] && (assigns_[v] & 2) != 0) {
      if (on)
        ++free_decisions_;
      else
        --free_decisions_;
    }
    decision_[v] = d;
  }
  std::vector<std::uint8_t> never_decided_; // 1: set_never_decided
  std::vector<std::uint8_t> seen_;
  std::vector<bool> problem_vars_;
  std::vector<const Term_*> var_term_;
  int lowest_var_change_ = INT_MAX; // see take_lowest_var_change
  void note_var_change(int v) { lowest_var_change_ = std::min(lowest_var_change_, v); }
  std::vector<dpll::WatchList> watches_;
  struct TermIdHash {
    std::uint64_t operator()(const Term_* t) const;
  };
  hsh::HashMap<const Term_*, int, TermIdHash> term_var_;
  Heap<VarOrderLt> order_heap_;

  std::size_t qhead_ = 0;
  std::uint32_t next_clause_id_ = 0;
  bool proof_logging_ = false;
  // Clause id -> its proof, one reference each.
  hsh::HashMap<int, proof::Proof*> proof_map_;
  proof::Proof* unsat_proof_ = nullptr;
  bool unsat_proof_simplified_ = false;
  // The chain that conflict analysis built for the clause being learnt.
  dpll::proof::BooleanResolutionChain* analyze_chain_ = nullptr;
  proof::Proof* pending_learnt_proof_ = nullptr;
  void release_unsat_proof();
  // Records a TheoryLemma over c and the theory's proof (taken over).
  void store_lemma_proof(Clause* c, dpll::proof::TheoryProof* p);
  // Clause::create with the engine's next id.
  Clause* new_clause(const std::vector<Lit>& lits, bool learnt, bool theory_lemma) {
    return Clause::create(preprocessor_ != nullptr, static_cast<int>(next_clause_id_++), lits,
                          learnt, theory_lemma);
  }
  DpllPreprocessor* preprocessor_ = nullptr;
  // The run of preprocessing mode 1 happened in the current check.
  bool preprocessed_in_check_ = false;
  Clause* lazy_reason_;
  bool remove_satisfied_problem_clauses_ = true;
  std::uint64_t problem_literals_ = 0;
  std::uint64_t learnt_literals_ = 0;

  // Analysis.
  std::vector<Lit> analyze_toclear_;
  std::vector<Lit> analyze_stack_;
  std::vector<Lit> learnt_buf_;
  std::vector<Lit> glucose_bump_vars_;
  std::uint32_t level_stamp_ = 0;
  std::vector<std::uint32_t> level_marks_;
  double var_inc_ = 1.0;
  double cla_inc_ = 1.0;

  // Backtrack points and decision dependencies.
  hsh::HashSet<int> btpoint_vars_;
  std::vector<std::size_t> stored_tlemmas_marks_;
  hsh::HashMap<int, std::vector<int>> decision_deps_;
  // (variable, dependent) pairs in the order recorded; (-1, -1) marks a push.
  std::vector<std::pair<int, int>> decision_deps_log_;
  bool after_solve_ = false;
  bool theory_model_wanted_ = true;
  void restore_level0(int btvar);
  // Decides the literals of the first `count` points from the current
  // level on, one level each (not while the clause set is unsatisfiable).
  void assert_points(std::size_t count);

  // Ghost filtering: the filter and the variables that branching passed
  // over as ghosts, back into the order at the next backjump.
  dpll::GhostFilter* ghost_filter_ = nullptr;
  std::vector<int> ghost_skipped_;
  void make_ghost_filter();
  void restore_ghost_skipped();
  // Shrinks a blocking clause of all-SAT to the literals that the clauses
  // of the ghost filter need.
  void allsat_minimize(std::vector<Lit>& block);

  // All-SAT.
  bool allsat_running_ = false;
  const AllSatModelFoundHook* allsat_hook_ = nullptr;
  std::vector<int> important_vars_;
  lbool allsat_polarity_ = l_Undef;
  int allsat_models_ = 0;
  bool unattached_conflict_ = false;
  std::vector<TheoryLit> allsat_cube_;

  // Search.
  std::vector<Lit> assumptions_;
  unsigned long long conflict_limit_ = 0, propagation_limit_ = 0, decision_limit_ = 0;
  bool limits_active_ = false;
  std::uint64_t solve_conflicts_ = 0, solve_propagations_ = 0, solve_decisions_ = 0;
  std::uint64_t random_state_;
  std::vector<int> preferred_vars_;
  std::vector<opt::OptSearch*> opt_searches_;
  dpll::OptimizationDriver* opt_driver_ = nullptr;
  bool optimizing_ = false;

  // Restarts and reduction.
  int restart_strategy_;
  int luby_index_ = 0;
  struct LbdQueue {
    std::vector<std::uint32_t> data;
    unsigned count = 0, tail = 0, head = 0;
    std::uint64_t sum = 0;
  } lbd_queue_;
  std::uint64_t reduce_first_ = 20000;
  std::uint64_t reduce_inc_ = 500;
  // Reduction schedule 1: the total conflict count of the next reduction
  // and the interval that led to it (kept across solves).
  std::uint64_t reduce_next_ = 2000, reduce_interval_ = 2000;
  long long simp_db_assigns_ = -1;
  long long simp_db_props_ = 0;

  // Statistics.
  std::uint64_t stat_checks_ = 0, stat_restarts_ = 0, stat_decisions_ = 0;
  std::uint64_t stat_random_decisions_ = 0, stat_propagations_ = 0, stat_conflicts_ = 0;
  std::uint64_t stat_watch_visits_ = 0, stat_binary_visits_ = 0;
};

template <class Keep>
void DpllSolver::filter_clauses(std::vector<Clause*>& list, std::size_t first, Keep keep) {
  std::vector<std::size_t>* marks = marks_of(list);
  // The places that pops left empty in learnts_ go as well.
  const bool learnt = &list == &learnts_;
  if (learnt && learnt_holes_ != 0) {
    first = std::min(first, learnt_first_hole_);
    learnt_holes_ = 0;
  }
  // The first mark not yet moved; marks do not decrease (the points' in
  // their order), and those up to first stay.
  std::size_t m = 0;
  if (marks != nullptr)
    m = static_cast<std::size_t>(std::upper_bound(marks->begin(), marks->end(), first) -
                                 marks->begin());
  std::size_t j = first;
  const std::size_t size = list.size();
  std::size_t changed = size; // the first place whose clause goes or moves
  for (std::size_t i = first; i < size; ++i) {
    if (marks != nullptr)
      for (; m < marks->size() && (*marks)[m] <= i; ++m)
        (*marks)[m] = j;
    Clause* c = list[i];
    if (c == nullptr || !keep(c)) {
      if (changed == size) changed = i;
      continue;
    }
    list[j++] = c;
  }
  if (marks != nullptr)
    for (; m < marks->size(); ++m)
      (*marks)[m] = j;
  if (learnt && changed < size) learnts_moved_from(changed);
  list.resize(j);
}

} // namespace qrx
