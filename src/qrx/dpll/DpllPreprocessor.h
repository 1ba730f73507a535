// The SAT-level preprocessor and inprocessor of the CDCL engine: bounded
// variable elimination, backward subsumption with self-subsuming
// strengthening, and the setting aside of clauses that are satisfied under
// the assumptions of open backtrack points. It works directly on the
// engine's clause database and keeps what it removes, so that models of the
// reduced formula can be extended over eliminated variables and so that
// eliminated variables can be eliminated again (or restored) when new
// clauses mention them.
//
// The engine makes one when "dpll.preprocessor.mode" is not 0 and keeps it
// informed of new and removed variables and clauses, frozen variables and
// backtrack points; a run is started from the engine's simplification:
//
//   qrx::Configuration config;
//   config.dpll.preprocessor.mode = 1;        // once per satisfiability check
//   qrx::DpllSolver s(&config.dpll, nullptr); // owns its DpllPreprocessor
//   ... add clauses, s.solve(); s.get_model_value(v) covers eliminated v too
//
// Every clause made while a preprocessor exists carries two extra words: the
// state (active, inactive, ignored, locked, dropped) and the variable of the
// backtrack point under which it was added (-1 at the base level).
#pragma once

#include "qrx/dpll/Clause.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Heap.h"

#include <cstdint>
#include <vector>

namespace qrx {

class DpllSolver;

class DpllPreprocessor {
public:
  using Lit = dpll::Lit;
  using Clause = dpll::Clause;

  // Clause states (bits 0-29 of the first preprocessor word).
  static constexpr std::uint32_t ACTIVE = 0;   // part of the current formula
  static constexpr std::uint32_t INACTIVE = 1; // removed by elimination, kept
  static constexpr std::uint32_t IGNORED = 2;  // satisfied above its own level
  static constexpr std::uint32_t LOCKED = 3;   // like ignored, but a reason
  static constexpr std::uint32_t DROPPED = 4;  // gone for good

  static std::uint32_t state(const Clause& c) {
    return c.has_preprocessor_words() ? (c.preprocessor_word(0) & STATE_MASK) : ACTIVE;
  }
  static void set_state(Clause& c, std::uint32_t s) {
    std::uint32_t& w = c.preprocessor_word(0);
    w = (w & ~STATE_MASK) | s;
  }
  static int btvar(const Clause& c) {
    return c.has_preprocessor_words() ? static_cast<int>(c.preprocessor_word(1)) : -1;
  }
  static void set_btvar(Clause& c, int v) {
    c.preprocessor_word(1) = static_cast<std::uint32_t>(v);
  }

  // Candidates for elimination: smallest product of the two literal
  // occurrence counts first.
  struct ElimLt {
    const std::vector<int>* count;
    int key(int v) const { return (*count)[2 * v] * (*count)[2 * v + 1]; }
    bool operator()(int a, int b) const { return key(a) < key(b); }
  };

  // A step of the model reconstruction; live while it belongs to it.
  class RewriteStep {
  public:
    virtual ~RewriteStep() = default;
    virtual int get_kind() const = 0;
    virtual void extend_model_based_on_this_rewrite() = 0;
    bool live = true;
  };

  // The elimination of one variable: its resolvents (one reference each);
  // the clauses it removed are in the owner's saved lists of the variable.
  class VariableEliminationStep : public RewriteStep {
  public:
    VariableEliminationStep(DpllPreprocessor& owner, int var, bool was_decision)
        : owner(owner), var(var), was_decision(was_decision) {}
    ~VariableEliminationStep() override;
    int get_kind() const override { return 2; }
    void extend_model_based_on_this_rewrite() override;
    // Consistency checks against the engine's model (log and false).
    bool resolvants_satisfied() const;
    bool saved_clause_satisfied() const;

    DpllPreprocessor& owner;
    int var;
    // The variable's decision flag before it was eliminated.
    bool was_decision;
    std::vector<Clause*> resolvents;
  };

  DpllPreprocessor(Configuration::Dpll::Preprocessor* config, DpllSolver& solver);
  ~DpllPreprocessor();
  DpllPreprocessor(const DpllPreprocessor&) = delete;
  DpllPreprocessor& operator=(const DpllPreprocessor&) = delete;

  // Variables (called after the engine grew / before it shrinks its tables).
  void new_var();
  void pop_var();
  void set_frozen(int var, bool on) { frozen_[var] = on; }
  bool is_frozen(int var) const { return frozen_[var]; }
  bool has_been_eliminated(int var) const {
    return static_cast<std::size_t>(var) < elimination_index_.size() &&
           elimination_index_[var] != -1;
  }
  bool is_bt_point(int var) const;
  int get_number_of_active_occurences(int var) const {
    return occurence_count_[2 * var] + occurence_count_[2 * var + 1];
  }
  int first_reappeared() const { return first_reappeared_; }
  // Reappeared variables or pending units wait for the base level.
  bool has_base_work() const {
    return first_reappeared_ != -1 || !pending_units_.empty() || !pending_shortend_clauses_.empty();
  }

  // A clause being added mentions var: an eliminated var reappears now, so
  // that the engine assigns it when the clause makes it a unit.
  void tell_mention(int var) {
    if (has_been_eliminated(var)) mark_reappeared(var);
  }
  // Problem clauses added and removed by the engine (learnt ones ignored).
  void tell_clause(Clause* c);
  void retract_clause(Clause* c);

  // Bookkeeping of the active set.
  void add_to_occurence_and_update_following_clause_addition(Clause* c);
  void updates_occurence_stats_following_clause_removal(Clause* c);
  void add_to_subsumption_queue(Clause& c);
  // Hands a clause back to the engine's problem list (no new reference).
  void add_clause_to_problem(Clause* c);

  // State transitions; `release` drops one reference (an occurrence entry).
  void make_active_clause_inactive(Clause* c, bool release);
  void make_active_clause_ignored(Clause* c, unsigned long level, bool release);
  void make_active_clause_locked(Clause* c, unsigned long level, bool release);
  void make_active_clause_dropped(Clause* c, bool release);
  void make_inactive_clause_ignored(Clause* c, unsigned long level);
  void make_inactive_clause_dropped(Clause* c);
  bool make_inactive_clause_active(Clause* c);
  void make_ignored_clause_active(Clause* c);
  void make_ignored_clause_dropped(Clause* c);
  void make_locked_clause_active(Clause* c);

  // 0 not satisfied, 2 ignorable at `level`, 3 locked reason, 4 droppable;
  // unit = the one unassigned literal when all others are false, else -2.
  int check_satsified(const Clause& c, int& level, Lit& unit) const;
  bool is_unit(const Clause& c) const;
  bool is_pending(const Clause& c) const;
  bool is_pending_unit_clause(int var) const;
  bool should_drop_learnt_clause(const Clause& c) const;
  bool no_outstanding_units();
  bool watches_correct();

  // The run (false: unsatisfiable under the open backtrack points).
  bool boolean_preprocessing();
  bool boolean_preprocessing_loop();
  bool backward_subsumption_check();
  int subsumes_or_strengthens(Clause* c, Clause* e);
  bool strenghten_clause(Clause* e, Lit l);
  bool eliminate(int var);
  bool test_merge(const Clause& a, const Clause& b, int var, unsigned long& size) const;
  int merge(const Clause& a, const Clause& b, int var, std::vector<Lit>& out) const;
  void add_resolvant(Clause* r);
  void mark_satisfied_clauses_as_dropped();
  void gather_touched_clauses();
  bool add_pending_shortend_clauses();
  void clean_learnt_clauses(std::vector<Clause*>& learnts);
  void clean_solver_database();
  void print_stats(double seconds, bool unsat);
  void reset_elimination_stats();

  // Model reconstruction, backtrack points and reelimination.
  void extend_model();
  void extend_model_with_assignment(Lit l);
  void push_backtrack_point();
  void pop_backtrack_point();
  void flush_pending_shortend_clauses(int var);
  void flush_subsumption_queue_of_clauses_to_be_deleted(int var);
  void flush_occurence_and_remove_references_containing(int var);
  void delete_resolvents_containing(int var);
  void delete_saved_clauses_containing(int var);
  void update_ignored_clauses_following_a_pop(int var);
  void flush_model_reconstruction_stack();
  void flush_elimination_queue();
  bool perform_reelimination();
  bool reeliminate(VariableEliminationStep& step, bool restore, bool& unsat);
  bool return_saved_clauses(int var);
  void refine_formula_on_conflict(Clause* c);
  // Marks an eliminated variable so that the next reelimination restores
  // it (an assumption of a check names it).
  void request_restore(int var);
  // Cleans the occurrence lists of every dirty literal.
  void clean_dirty_occurences();

  // Statistics of the last run and of the last reelimination.
  std::uint64_t reeliminated = 0, not_reeliminated = 0, not_reappeared = 0;
  std::uint64_t eliminated_vars = 0, elimination_calls = 0, reelimination_calls = 0;
  std::uint64_t clauses_removed = 0, clauses_added = 0, strengthened_clauses = 0;
  std::uint64_t subsumptions = 0, subsumption_full_checks = 0, subsumption_half_checks = 0;

private:
  static constexpr std::uint32_t STATE_MASK = (1u << 30) - 1;
  static constexpr std::uint32_t QUEUED_BIT = 1u << 31;

  // Per literal: the clauses containing it (one reference per entry),
  // cleaned lazily of clauses that left the active set.
  struct OccurenceLists {
    std::vector<std::vector<Clause*>> lists;
    std::vector<std::uint8_t> dirty;
    std::vector<Lit> dirty_lits;
    void mark_dirty(Lit l) {
      if (!dirty[l]) {
        dirty[l] = 1;
        dirty_lits.push_back(l);
      }
    }
    void clean(Lit l);
  };

  void offer(int var);
  void mark_reappeared(int var);
  bool locked_reason(const Clause& c) const;
  int level_of(int var) const;
  // The decision level of the clause's backtrack point (0 without one).
  int btvar_level(const Clause& c) const;
  void release_list(std::vector<Clause*>& cs);
  // The pending lists hold one reference per entry.
  static void push_pending(std::vector<Clause*>& list, Clause* c) {
    c->add_ref();
    list.push_back(c);
  }
  // Removes (and releases) the entries whose backtrack variable is var.
  static void remove_with_btvar(std::vector<Clause*>& list, int var);
  // Makes the resolvent clause of the literals with its words and state.
  Clause* make_resolvent(const std::vector<Lit>& lits, int bt, int st);
  int clean_occurences_of(int var);
  void ensure_ignored_level(std::size_t level);

  Configuration::Dpll::Preprocessor* config_;
  DpllSolver& solver_;
  OccurenceLists occurences_;
  std::uint64_t trail_scanned_ = 0;
  int first_reappeared_ = -1, last_reappeared_ = -1;
  int learnt_log_level_ = 4;
  int recent_vars_start_ = -1;
  std::vector<int> occurence_count_;
  Heap<ElimLt> elimination_heap_;
  std::vector<VariableEliminationStep*> elimination_queue_;
  std::vector<std::vector<Clause*>> saved_pos_clauses_;
  std::vector<std::vector<Clause*>> saved_neg_clauses_;
  std::vector<std::vector<Clause*>> ignored_clauses_;
  std::vector<int> elimination_index_;
  std::vector<Clause*> pending_units_;
  std::vector<Clause*> pending_shortend_clauses_;
  std::vector<Clause*> subsumption_queue_;
  std::vector<RewriteStep*> model_reconstruction_stack_;
  std::vector<bool> frozen_;
  std::vector<bool> elimination_failed_;
  std::vector<bool> touched_;
  std::vector<bool> restore_requested_;
  std::uint64_t grow_limit_, clause_size_limit_, subsumption_size_limit_;
};

} // namespace qrx
