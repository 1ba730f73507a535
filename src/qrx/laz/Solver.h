// The integer layer of the linear arithmetic theory solver. It borrows the
// theory solver's simplex and mappers and decides, after each satisfiable
// rational check, whether the assignment is integral. When it is not, it
// tries in turn: the equalities on the constraint stack as a Diophantine
// system (conflicts without branching), the other integer constraints
// rewritten with the solved equalities and tightened, an internal
// depth-first branch and bound on a private simplex (with a unit cube test
// first; by default only where the stack holds an integer equality), and
// last a branch-and-bound lemma for the SAT search (a split on
// a variable, or a cut built from the unsatisfiable defining constraints).
//
//   qrx::laz::Solver z(&cfg.theory.la, &tm, &logger, &simplex, &mapper, &cm);
//   if (!z.model_is_integral()) {
//     if (!z.check_equalities()) z.get_conflict(&ids);
//     else if (z.check_substitute_equalities(ignored, true) == 2) {
//       z.branch_and_bound(atoms, nullptr);
//       z.get_branch_and_bound_clause(&clause, &extended);
//     }
//   }
//
// Integral models are read from the simplex, through the substitutions of
// the equality system, or from the internal search (model_kind).
#pragma once

#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/la/ConstraintMapper.h"
#include "qrx/la/DNumber.h"
#include "qrx/la/LinearTermMapper.h"
#include "qrx/la/Solver.h"
#include "qrx/laz/DiophantineSystem.h"
#include "qrx/la/LazProof.h"
#include "qrx/terms/TheoryLit.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qrx {
class Logger;
class Term_;
class TermManager;
class TerminationTest;
namespace itp {
class AtomClassifier;
}
namespace opt {
class OptSearch;
}
} // namespace qrx

namespace qrx::laz {

// Fresh integer variables of the Diophantine systems, numbered by the term
// mapper and pinned there while in use.
class TermMapperFreshVarProvider : public FreshVarProvider {
public:
  explicit TermMapperFreshVarProvider(la::LinearTermMapper* m) : mapper(m) {}
  ~TermMapperFreshVarProvider() override;
  int new_var() override;
  void release_var(int v) override;

  la::LinearTermMapper* mapper;
  hsh::HashSet<int> vars;
};

// Tells which LA variables stand for interface terms of theory combination.
class InterfaceTermChecker {
public:
  virtual ~InterfaceTermChecker() = default;
  virtual bool is_interface_var(int var) const = 0;
};

// Shared by the integer models and the separation of abstract values: the
// term manager, the term mapper and the equality system.
struct IntegerContext {
  TermManager* term_manager;
  la::LinearTermMapper* term_mapper;
  const DiophantineSystem* eq_system;
  // When set, the simplex numbers variables its own way: entry i is the
  // variable of term_mapper that number i stands for (0: none).
  const std::vector<int>* renumbered = nullptr;
  // Whether the model takes the substituted variables' values from their
  // definitions (else from the simplex, where they must stay integral too).
  bool substitutions_define = true;
  // Artificial or of integer type, and not substituted where the
  // substitutions define the model.
  bool is_int_var(int v) const;
};

// The constraint ids on the simplex's stack, bottom up, each once (an
// equality occupies two entries).
std::vector<int> active_constraints(const la::Solver& s);

// Gives the non-basic interface variables of the simplex that share their
// value with another interface variable values of their own, inside their
// feasible range and keeping integer variables and the integer basic
// variables of their column integral. Changes only the assignment.
void separate_abstract_values(la::Solver* simplex, const IntegerContext& ctx);

class Solver {
public:
  struct FixedVar {
    int var; // > 0: bounded from above by its constraints; < 0: from below
    std::vector<int> constraints;
  };
  struct BBFrame {
    int var; // 0 for a split on a proof equation
    int first;
    int second;
    hsh::HashSet<int> conflict_set;
  };
  struct BBVarScore {
    std::uint64_t sum1 = 0, sum2 = 0, count1 = 0, count2 = 0;
    double operator()() const;
  };
  struct Equation_hash_eq {
    std::uint64_t operator()(const Equation& e) const;
    bool operator()(const Equation& a, const Equation& b) const;
  };

  // A search whose branch and bound went past theory.la.laz_branch_and_bound_limit
  // branches, or whose model breaks an integer disequality it may not split
  // (theory.la.interpolation_laz_split_mixed_eq false): its answer is unknown.
  class limit_reached : public Exception {
  public:
    using Exception::Exception;
  };

  Solver(const Configuration::Theory::La* config, TermManager* tm, Logger* logger,
         la::Solver* simplex, la::LinearTermMapper* mapper, la::ConstraintMapper* cm);
  virtual ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  // Hooks for specialised integer layers.
  virtual bool set_optimization(opt::OptSearch*, int) { return false; }
  virtual void unset_optimization() {}
  virtual void store_optimum() {}
  virtual bool skip_var(int) { return false; }
  virtual la::Solver* new_la_solver() { return new la::Solver(false, 0); }
  virtual bool equality_elimination_enabled();

  void set_logger(Logger* l) { logger = l; }
  void set_termination_test(const TerminationTest* t);
  void set_interface_term_checker(const InterfaceTermChecker* c) { interface_term_checker = c; }

  // --- conflicts and bookkeeping ---
  bool get_conflict(std::vector<int>* out);
  // The reference passes to the caller.
  proof::Proof* get_conflict_proof();
  void notify_pushed_constraint(int c);
  void pop_constraint(int c);
  void retract_constraint(int c);

  // A new search starts: its branches are counted from 0.
  void begin_search() { search_branches = 0; }
  // How many constraints of the stack lie below the search's first
  // decision, bottom up (set by the theory solver before each integer
  // check). Pairs of opposite bounds at one value among them stay while the
  // search goes on: the equality system takes them as equations, as it
  // takes the equalities.
  void set_base_constraints(std::size_t n) { base_constraints = n; }
  // Throws limit_reached once the search has used up its branches. On an
  // unbounded integer problem branch and bound can go on for ever, each
  // branch tightening a bound further out.
  void check_branch_limit() const;

  // --- branch-and-bound lemmas ---
  bool branch_and_bound(const hsh::HashSet<TheoryLit>& lemma_atoms,
                        itp::AtomClassifier* classifier);
  bool get_branch_and_bound_clause(std::vector<const Term_*>* out, bool* extended);
  bool model_is_integral(bool full);
  void identify_defining_constraints(la::Solver* simplex);
  bool good_unsat_proof();
  bool unsat_proof_cut_allowed(itp::AtomClassifier* classifier);
  // Whether a variable of violated_int_vars lacks a bound on one side.
  bool violated_var_unbounded();
  void build_branch_and_bound_clause_from_unsat_proof();
  void build_branch_and_bound_clause_from_defining_constraint();
  void build_branch_and_bound_clause_from_var();
  la::LinearTerm& get_linear_term(int c);

  // --- equality elimination ---
  Equation* get_equation(int c);
  bool eval_to_zero(la::Solver* s, const Equation& e);
  // Adds the equalities on the constraint stack to the equality system, and
  // checks them together with each pair of opposite bounds at one value on
  // one term of integer variables (two inequalities that make an equality):
  // false (with the conflict) when they have no integer solution.
  bool check_equalities();
  // The active equalities with their real variables eliminated: false (with
  // the equalities behind it as the conflict) when the integer equations
  // that follow have no integer solution. Branch and bound alone never ends
  // there when the integer variables are unbounded.
  bool check_mixed_equalities();
  int check_substitute_equalities(const hsh::HashSet<TheoryLit>& ignored, bool allow_internal_bb);
  int check_derived_constraints(const hsh::HashSet<TheoryLit>& ignored, bool allow_internal_bb,
                                bool own, const std::vector<int>& pushed,
                                const std::vector<int>& kept);
  bool model_is_integral();
  bool is_int_constraint(int c);
  void set_linear_term(int c, const la::LinearTerm& t) { linear_terms[c] = t; }
  void mark_extended_bb_constraint(const Term_* atom);
  const Term_* get_term_for_var(int v);

  // --- tightening proofs ---
  // Takes over the reference to p; returns a new reference.
  proof::Proof* get_tightening_proof(proof::Proof* p);

  // --- internal branch and bound ---
  int internal_bb(const hsh::HashSet<TheoryLit>& ignored, unsigned limit);
  // The set-up of the internal problem and its unit cube test: 0 when the
  // cube test gives a model, 1 on a conflict, 2 otherwise. With cube_only
  // the cube's constraints are checked alone (they imply the others) and
  // nothing is left for a search: 0 or 2.
  int internal_bb_init(const hsh::HashSet<TheoryLit>& ignored, bool cube_only = false);
  // The unit cube test without the search: 2 when it gives a model (of
  // kind 4), 0 otherwise.
  int internal_cube_test(const hsh::HashSet<TheoryLit>& ignored);
  // The constraints on the stack the internal problem is made of (all but
  // the ignored), sorted.
  std::vector<int> internal_problem(const hsh::HashSet<TheoryLit>& ignored);
  void internal_bb_push_cube_constraints(int, la::LinearTerm& t, bool is_int);
  void internal_bb_deinit();
  bool internal_bb_model_is_integral();
  bool internal_bb_branch(bool try_proof_split);
  int internal_bb_pick_variable();

  // --- models ---
  bool is_true_in_model(int c);
  bool get_model_value(int var, QNumber* out, bool allow_unknown);
  bool get_model_value(int var, QNumber* out) { return get_model_value(var, out, true); }
  void build_model(const std::vector<la::Equation>& model_disequalities);
  bool get_abstract_model_value(int var, la::DNumber* out);
  void build_abstract_model(const hsh::HashSet<const Term_*>& interface_terms);
  bool equal_in_model(int a, int b);
  void get_stats(std::vector<std::pair<std::string, std::string>>& out) const;
  bool get_internal_model_value(int var, QNumber* out);
  bool get_internal_abstract_value(int var, la::DNumber* out);
  // The internal number of variable v, made when `create` (else 0 when it
  // has none); and the variable of an internal number (0 for a slack).
  int ibb_var(int v, bool create);
  int ibb_original_var(int local) const {
    const auto k = static_cast<std::size_t>(local);
    return k < ibb_global.size() ? ibb_global[k] : 0;
  }

  const Configuration::Theory::La* config;
  TermManager* term_manager;
  Logger* logger;
  la::Solver* la_solver;
  la::LinearTermMapper* term_mapper;
  la::ConstraintMapper* constraint_mapper;
  FreshVarProvider* fresh_vars;
  const TerminationTest* termination_test = nullptr;
  const InterfaceTermChecker* interface_term_checker = nullptr;
  bool proofs_enabled;
  ProofRef conflict_proof;
  bool conflict_proof_ready = false;
  std::vector<int> violated_int_vars;
  std::vector<int> candidate_equations;
  hsh::HashMap<int, Equation*> equation_cache;
  hsh::HashMap<int, Equation*> defining_constraints;
  QNumber alpha;
  DiophantineSystem eq_system;
  int model_kind = 0;
  bool eq_system_changed = false;
  // Whether an equality check has seen an integer equality of the problem
  // on the stack (not one of the lemmas' splits): the internal branch and
  // bound runs by default only from then on.
  bool stack_has_equalities = false;
  // The checks that could have run the internal search but had it off, and
  // the count from which the next of them runs the unit cube test alone;
  // the problem (the ids of its constraints, sorted) of the last test that
  // failed.
  std::uint64_t checks_without_search = 0;
  std::uint64_t next_cube_test = 1;
  std::vector<int> failed_cube_problem;
  int substitute_scan_pos = -1;
  int cuts_countdown = 1;
  int cuts_period = 2;
  // Mode 3 made the last extended lemma as a split on a defining inequality:
  // outside interpolation, while a violated variable is unbounded, the next
  // one is the cut from the proof.
  bool cut_after_split = false;
  DiophantineSystem defining_system;
  std::vector<int> proof_constraints;
  Equation proof_equation;
  QNumber proof_gcd;
  std::vector<const Term_*> bb_clause;
  bool bb_clause_extended = false;
  hsh::HashSet<int> bb_constraints;
  hsh::HashSet<int> extended_bb_constraints;
  std::vector<int> conflict;
  std::vector<QNumber> conflict_coeffs;
  hsh::HashMap<QNumber, const Term_*> number_terms;
  hsh::HashMap<int, la::LinearTerm> linear_terms;
  hsh::HashMap<int, int> checked_constraints;
  // The latest constraint derived from each source constraint by the
  // substitution of equalities, kept across pops of the source.
  hsh::HashMap<int, int> derived_ids;
  hsh::HashMap<int, int> derived_sources; // the inverse of derived_ids
  static bool same_linear_term(const la::LinearTerm& a, const la::LinearTerm& b);
  // The derived constraint of c for that term: the latest one when it has
  // the same term, else a new one.
  int derived_constraint(int c, const la::LinearTerm& derived);
  // The derived constraints that gave way to new ones, still told to the
  // simplex unless they were trivially true; none is on its stack (a
  // retracted one leaves the list).
  std::vector<int> superseded;
  // Once retire_batch of them are waiting (a batch, so that the simplex's
  // assignment is seldom disturbed), takes them out of the simplex and
  // forgets them; true when one had been told (the assignment then wants a
  // check).
  std::size_t retire_batch = 256;
  bool retire_superseded();
  // Pops the n constraints pushed last when it goes out of scope. The
  // pushes in its scope derive no implications: the pops would drop them
  // all (they rest on the pushed constraints), and each push would first
  // scan every constraint on its variable, thousands on a variable that
  // many constraints of a long incremental use are rewritten onto.
  struct PoppedOnExit {
    Solver* solver;
    la::Solver* simplex;
    std::size_t n = 0;
    int deduction_level;
    explicit PoppedOnExit(Solver* s) : PoppedOnExit(s, s->la_solver) {}
    PoppedOnExit(Solver* s, la::Solver* on)
        : solver(s), simplex(on), deduction_level(on->deduction_level) {
      on->deduction_level = 0;
    }
    PoppedOnExit(const PoppedOnExit&) = delete;
    PoppedOnExit& operator=(const PoppedOnExit&) = delete;
    ~PoppedOnExit() {
      solver->pop_pushed(simplex, n);
      simplex->deduction_level = deduction_level;
    }
  };
  // Without proofs the substitution pass checks its derived constraints in
  // a simplex of their own, beside the integer constraints of the stack it
  // leaves as they are (together they hold exactly when the stack's
  // integer constraints and the derived ones do), so that the main
  // tableau keeps the rows of the problem rather than those of every
  // derived constraint: each pivot of the main checks rewrites only those.
  // The constraints are told there once under their own ids, over
  // variables numbered densely there, kept across passes (a pass starts
  // from the last one's assignment) and pushed for one pass only; a
  // retracted or retired constraint leaves it. With proofs the derived
  // constraints go to the main simplex, whose conflict proofs the
  // tightening proofs rewrite.
  bool own_derived_simplex() const { return !proofs_enabled; }
  la::Solver* derived_simplex();
  // Tells constraint id with the term t (over term_mapper's variables) to
  // the derived simplex, unless it holds it with that term already: then
  // true when it holds it at all afterwards (a trivially true term is not
  // told).
  bool tell_derived_simplex(int id, const la::LinearTerm& t, bool is_int);
  void forget_derived_simplex(int id);
  // The variables of the constraints told to the main simplex or, for the
  // derived constraints, to the derived simplex (sorted).
  std::vector<int> known_vars() const;
  la::Solver* derived_solver = nullptr;
  la::ConstraintMapper* derived_mapper = nullptr;
  la::LinearTermMapper* derived_vars = nullptr;
  hsh::HashMap<int, int> derived_local;
  std::vector<int> derived_global;
  hsh::HashMap<int, la::LinearTerm> derived_told;
  hsh::HashMap<int, std::vector<int>> derived_from;
  std::vector<FixedVar> fixed_vars;
  hsh::HashMap<int, QNumber> fixed_var_values;
  hsh::HashMap<int, QNumber> fixed_var_abstract_values;
  std::uint64_t num_eq_conflicts = 0;
  std::uint64_t num_elim_tightening_conflicts = 0;
  std::uint64_t num_ibb_calls = 0;
  std::uint64_t num_ibb_timeouts = 0;
  std::uint64_t num_ibb_conflicts = 0;
  std::uint64_t num_ibb_branches = 0;
  std::uint64_t num_bb_lemmas = 0;
  std::uint64_t num_extended_bb_lemmas = 0;
  std::uint64_t search_branches = 0; // internal branches and lemmas of this search
  std::size_t base_constraints = 0;
  std::vector<BBFrame> ibb_branches;
  hsh::HashMap<int, BBVarScore> ibb_var_scores;
  std::vector<int> ibb_pushed;
  la::ConstraintMapper* ibb_constraint_mapper = nullptr;
  la::Solver* ibb_solver = nullptr;
  struct VarMark {
    la::LinearTermMapper* mapper = nullptr;
    int first = 0;
  } ibb_var_mark;
  // The internal problem numbers its variables densely from 1, so that its
  // simplex is sized by the variables it uses rather than by the highest
  // variable of term_mapper: the numbers come from ibb_vars (slack
  // variables too), ibb_local maps a variable of term_mapper to its number
  // there and ibb_global back (0 for the internal slack variables).
  la::LinearTermMapper* ibb_vars = nullptr;
  hsh::HashMap<int, int> ibb_local;
  std::vector<int> ibb_global;
  // The constraints of the set-up, told once all their variables are
  // numbered: a term of linear_terms (its entries stay in place) with the
  // relation and constant of the constraint (a unit-cube constraint
  // changes them); ibb_told_set holds the ids already there.
  struct PendingTell {
    int id;
    const la::LinearTerm* term;
    int relation;
    QNumber rhs;
    bool is_int;
  };
  std::vector<PendingTell> ibb_pending;
  bool ibb_deferring = false;
  hsh::HashSet<int> ibb_told_set;
  la::LinearTerm ibb_term;
  std::vector<int> ibb_told_constraints;
  std::vector<int> ibb_cube_constraints;
  hsh::HashMap<int, ProofRef> ibb_branch_proofs;
  std::uint64_t rand_seed;
  hsh::HashSet<Equation, Equation_hash_eq, Equation_hash_eq> ibb_proof_equations;
  struct Tightening {
    QNumber gcd;
    std::vector<QNumber> multipliers;
  };
  hsh::HashMap<int, Tightening> tightenings;
  hsh::HashMap<const proof::Proof*, ProofRef> tightening_proofs;

private:
  Logger& log(int level);
  // True when a message of the level would be printed.
  bool logs(int level) const;
  // Polls the termination test; it may raise.
  void poll() const;
  int internal_bb_search(const hsh::HashSet<TheoryLit>& ignored, unsigned limit);
  // The steps of internal_bb_init, in their order: a fresh internal
  // simplex; the active constraints left out as redundant (true, ignored,
  // or integer equalities the equation system holds); the constraints of
  // variables bounded from one side only (their count; the variables go to
  // fixed_vars); the others told, true when the substituted variables'
  // equations must be told too; the internal numbers of the variables.
  void ibb_reset();
  // The simplified form of constraint c, or -1 when it has none.
  int simplified_constraint(int c) const;
  hsh::HashSet<int> ibb_redundant_constraints(const std::vector<int>& active,
                                              const hsh::HashSet<TheoryLit>& ignored, bool elim);
  std::size_t ibb_leave_out_one_sided(const std::vector<int>& active, const std::vector<int>& vars,
                                      hsh::HashSet<int>& redundant);
  bool ibb_tell_constraints(const std::vector<int>& active, const hsh::HashSet<int>& redundant,
                            bool elim);
  void ibb_tell_equations(const std::vector<int>& vars);
  void ibb_number_variables();
  // Next state of the random generator; the unmasked value.
  std::uint64_t draw();
  unsigned draw_index(unsigned n);
  bool has_int_term(int v) const;
  bool is_integral(const la::DNumber& d) const {
    return d.delta().is_zero() && d.rational().is_integer();
  }
  const Term_* number(const QNumber& q);
  const Term_* monomial_term(const QNumber& a, int v);
  void report_eq_conflict();
  void pop_pushed(la::Solver* s, std::size_t n);
  void destroy_frames() { ibb_branches.clear(); }
  void take_branch_conflict(int c);
  ProofRef frame_refutation(const BBFrame& f);
  void frame_exhausted(ProofRef& final_proof);
  void map_back_conflict(const std::vector<int>& ids, bool derived_at_end);
  la::DNumber round_internal(const la::DNumber& x, int v, bool from_model) const;
  bool internal_knows(int x) const;
  // Tells the internal simplex constraint `id` with the term t over
  // term_mapper's variables.
  void ibb_tell(int id, const la::LinearTerm& t, bool is_int);
  void ibb_tell(int id, const la::LinearTerm& t, int relation, const QNumber& rhs, bool is_int);
  // e over the internal problem's numbers (each variable numbered if new).
  la::Equation ibb_equation(const la::Equation& e);
  // The abstract value of v (a variable of term_mapper) in simplex s.
  bool abstract_value_in(la::Solver* s, int v, la::DNumber* out);
  void compute_fixed_values(hsh::HashMap<int, QNumber>& into, bool abstract);
  unsigned internal_bb_limit() const;
  // The bounds on one simplex variable met so far in a bottom-up walk of the
  // constraint stack: the first tightest of each side, and whether they met.
  struct PairedBounds {
    int upper = 0, lower = 0;
    la::DNumber up, low;
    bool met = false;
  };
  // Whether the bound of c meets the opposite bound seen before it at the
  // same value; then out is the equality they make and partner the other
  // constraint.
  bool paired_bound_equation(int c, hsh::HashMap<int, PairedBounds>& seen, Equation* out,
                             int* partner) const;
  // The equalities with the pairs (later constraint, partner) as the
  // equations given, as one system: false with the conflict when it has no
  // integer solution.
  bool check_paired_bounds(const std::vector<int>& equalities,
                           const std::vector<std::pair<int, int>>& pairs,
                           const std::vector<Equation>& pair_equations);
  // The equalities and (negated) pair ids of the last solved such system.
  std::vector<int> paired_bounds_checked;
  // The pairs of opposite bounds the equality system holds as equations:
  // the later constraint (the equation's id) and its partner. A conflict or
  // a substitution that names the equation names both constraints.
  hsh::HashMap<int, int> base_pair_partners;
  void add_pair_partners(std::vector<int>& ids) const;
  // Whether c is one of the bounds of such a pair (an equality: no split
  // on it gives a branch).
  bool in_base_pair(int c) const;
};

} // namespace qrx::laz
