// The theory manager stands between the CDCL engine and the theory solvers.
// It creates and owns the six solvers, always in this order, whose position
// is their index everywhere: "euf", "la", "bv", "fp", "arr", "na"; only the
// enabled ones (theory.<name>.enabled) take part in the search. Beside them
// it owns the equality propagator between theories, the cardinality checker
// of enumerated sorts, the bit-sharing hub of the floating-point and the
// bit-vector solver and the array model computer. It records which solvers
// accepted each theory atom, hands them the engine's assignments, runs their
// checks, translates their conflicts, implied literals, explanations and
// lemmas into engine literals, and finds the interface terms shared between
// the E-graph solvers and the others.
//
//   qrx::TheoryManager tm(&config.theory, &terms, &engine);
//   engine.set_theory_manager(&tm);
//   tm.set_logger(&logger);
//
// Test rigs that drive their own solvers build the manager without any
// (TheoryManager::no_solvers) and append theirs with add_solver.
//
// A variable is a theory atom exactly when it lies inside the per-variable
// tables and is not marked non-theory there.
#pragma once

#include "qrx/arr/ModelComputer.h"
#include "qrx/dpll/TheoryInterface.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/itp/Interpolator.h"
#include "qrx/proof/ProofManager.h"
#include "qrx/theory/TheoryEq.h"
#include "qrx/theory/TheorySolver.h"

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qrx {

namespace dpll::proof {
class TheoryProof;
}
class CardinalityChecker;
class DpllSolver;
class EufSolverInterface;
class FpBvDpllCombination;
class LaSolverInterface;
class Logger;
class NaSolverInterface;
class Symbol;
class TermManager;
class Term_;
class TerminationTest;
class TheoryManager;

// The values the array solver needs from the other theories: their models
// (built once per Boolean model, on the first request), the values of
// indices, elements and reads, the sharing of such terms as interface terms
// with the theories that handle their sorts, and default arrays. The array
// solver itself is left out of every question it asks.
class TManagerModelComputer : public arr::ModelComputer {
public:
  TManagerModelComputer(TheoryManager* manager, std::size_t array_solver_index)
      : manager(manager), array_solver_index(array_solver_index) {}
  bool build_models() override;
  void invalidate_models() override { build_pending = true; }
  const Term_* get_value(const Term_* t) override;
  void share_term(const Term_* t) override;
  int get_value_hint(const Term_* t) override;
  const Term_* default_array(const Type* array_type) override;
  // Whether s treats terms of t's sort as alien (asked on one probe
  // constant per sort).
  bool is_alien_type(TheorySolver* s, const Term_* t);

  TheoryManager* manager;
  bool build_pending = false;
  std::uint64_t array_solver_index;
  hsh::HashMap<const Type*, const Term_*> probe_constants;

private:
  // Enabled, outside the E-graph group, and not alien to t's sort.
  bool qualifies(std::size_t i, const Term_* t);
  // The first qualifying solver other than the array solver, or null.
  TheorySolver* first_qualifying(const Term_* t);
};

// The values of Boolean terms in the engine's assignment, for the array
// solver.
class TManagerBoolValues : public arr::BoolValues {
public:
  explicit TManagerBoolValues(const DpllSolver* engine) : engine(engine) {}
  int value(const Term_* t) const override;
  // The value in the assignment, else, once the search is over (the engine
  // back at its base level), in the engine's last model.
  int model_value(const Term_* t) const;

private:
  int lookup(const Term_* t, bool model) const;
  const DpllSolver* engine;
};

class TheoryManager final : public dpll::TheoryInterface,
                            public TheoryProofExport,
                            public itp::TheoryItpSource {
public:
  class error : public Exception {
  public:
    using Exception::Exception;
  };

  // Indices of the six solvers.
  enum SolverIndex : std::size_t { EUF = 0, LA = 1, BV = 2, FP = 3, ARR = 4, NA = 5 };
  static constexpr std::size_t kNumSolvers = 6;

  // Builds the six solvers and the parts across theories from the settings,
  // handing each the run's services (a fresh record of the manager's own
  // when null).
  TheoryManager(Configuration::Theory* config, TermManager* tm, DpllSolver* engine,
                Services* services = nullptr);
  // For test rigs: no solver at all; they come with add_solver.
  struct NoSolvers {};
  static constexpr NoSolvers no_solvers{};
  TheoryManager(Configuration::Theory* config, TermManager* tm, DpllSolver* engine, NoSolvers);
  virtual ~TheoryManager();
  TheoryManager(const TheoryManager&) = delete;
  TheoryManager& operator=(const TheoryManager&) = delete;

  // Reserved slots: nothing overrides or calls them.
  virtual bool reserved_query() { return false; }
  virtual void reserved_hook_1() {}
  virtual void reserved_hook_2() {}

  // Test hook: appends a solver (enabled) after the ones already held; the
  // manager owns it and gives it what the others have (logger, termination
  // test, polarity checker, equality propagator).
  void add_solver(std::unique_ptr<TheorySolver> s);
  std::size_t num_solvers() const { return solvers.size(); }
  TheorySolver* solver(std::size_t i) const { return solvers[i]; }
  bool is_enabled(std::size_t i) const { return enabled[i] != 0; }
  void set_enabled(std::size_t i, bool on) { enabled[i] = on ? 1 : 0; }

  // The first enabled solver named name; null when none (for tests and
  // inspection: the solver's own code reaches the solvers it needs through
  // the typed accessors below).
  TheorySolver* get_tsolver(const char* name) const;
  // The linear and the non-linear arithmetic solver when enabled, else
  // null (always null in a test rig built without solvers).
  LaSolverInterface* la_solver() const;
  NaSolverInterface* na_solver() const;
  // The value of an arithmetic term in the model of the non-linear
  // solver's satisfiability check when the search took that model (it then
  // stands for every arithmetic term, also where the array model reads
  // indices and elements); null otherwise.
  const Term_* nonlinear_model_value(const Term_* t) const;
  // The value of an array in that model when the array solver built no
  // model of its own for this check (it builds one only under model
  // generation, for a check that wants a theory model); null otherwise.
  const Term_* unkept_array_value(const Term_* t) const;
  // The logger (not owned from now on) for the manager and every solver.
  void set_logger(Logger* l);
  Logger* get_logger() const { return logger; }
  void set_termination_test(const TerminationTest* t);
  // The record of the polarities with which atoms occur in what was
  // asserted (not owned): with "theory.pure_literal_filtering", literals of
  // a polarity that never occurs are kept from the solvers above level 0;
  // the literals of lemmas are recorded in it. The solvers get it too.
  void set_polarity_checker(PolarityChecker* p);
  // With "theory.eq_propagation", the propagator through which the solvers
  // share equalities; else null.
  TheoryEqPropagator* get_eq_propagator() const { return eq_propagator.get(); }
  CardinalityChecker* get_cardinality_checker() const { return cardinality_checker.get(); }
  FpBvDpllCombination* get_fp_bv_combination() const { return fp_bv_combination.get(); }
  TManagerModelComputer* get_model_computer() const { return model_computer.get(); }
  // -1 = unlimited.
  std::int64_t get_interface_eq_batch_size() const { return interface_eq_batch_size; }

  // Atoms.
  void tell_atom(const Term_* atom, int var) override;
  void retract_atom(const Term_* atom, int var) override;
  // A lemma's atom skipped the interface-term scan; as part of the input
  // its terms need one, or their values in the model come from no solver.
  void input_atom(const Term_* atom, int var) override;
  bool is_theory_var(int var) const override {
    return knows_var(var) && !non_theory_var[static_cast<std::size_t>(var)];
  }
  bool knows_var(int var) const {
    return var >= 0 && static_cast<std::size_t>(var) < non_theory_var.size();
  }
  std::size_t num_vars() const { return non_theory_var.size(); }
  // Whether solver i accepted the atom of var.
  bool owns(int var, std::size_t i) const {
    return i < max_solvers && ((atom_owners[static_cast<std::size_t>(var)] >> i) & 1) != 0;
  }
  // The solvers a manager can hold: one bit each in the owners of an atom.
  static constexpr std::size_t max_solvers = 64;

  // Levels and scopes.
  void new_decision_level() override;
  bool cancel_until(int level) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;

  // Assignments and checks.
  void do_assume(dpll::Lit lit, bool filter) override;
  bool check_approx() override;
  bool check_complete() override;
  bool conflict() const override { return conflict_solver >= 0; }
  void get_conflict(std::vector<dpll::Lit>& out) override;
  // The theory sides of a conflict, an implied literal and a lemma: new
  // nodes with one reference for the caller, holding the solver and its
  // own proof.
  dpll::proof::TheoryProof* get_conflict_proof() override;
  dpll::proof::TheoryProof* get_implied_proof(dpll::Lit lit) override;
  dpll::proof::TheoryProof* get_lemma_proof(unsigned id) override;

  // Implied literals: -2 (lit_Undef) when no solver implies anything more.
  dpll::Lit get_next_implied() override;
  bool get_explanation(dpll::Lit lit, bool needed, std::vector<dpll::Lit>& out) override;

  // Lemmas; numbers start at 1 and are reused once retracted, the most
  // recently freed first.
  bool has_lemmas() override;
  unsigned get_lemma(std::vector<dpll::Lit>& out, bool* first, bool* second) override;
  void retract_lemma(unsigned id) override;

  // Counters of one solver: total calls, complete calls, conflicts,
  // implications, explanations.
  struct SolverStats {
    std::uint64_t total_calls = 0;
    std::uint64_t complete_calls = 0;
    std::uint64_t conflicts = 0;
    std::uint64_t implications = 0;
    std::uint64_t explanations = 0;
  };
  const SolverStats& stats_of(std::size_t i) const { return solver_stats[i]; }

  // Interpolation: the atom classifier (not owned), also given to every
  // solver; the partial interpolant of a theory lemma from the solver that
  // made it. Without a classifier: "no AtomClassifier available".
  void set_classifier(itp::AtomClassifier* c);
  itp::AtomClassifier* get_classifier() const { return classifier; }
  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c,
                                      dpll::proof::TheoryProof* p) override;
  // True for a proof of one solver whose interpolant follows the colouring
  // alone; false for combination chains, the cardinality checker and the
  // definitions of connectives.
  bool interpolant_follows_colouring(dpll::proof::TheoryProof* p) const override;
  // The weighted sum of a proof of one solver that offers it; null for
  // combination chains and the rest.
  std::unique_ptr<SummedLemma> summed_lemma(dpll::proof::TheoryProof* p) override;
  // Every solver drops what its interpolation kept for the refutation
  // that goes.
  void forget_refutation();
  // Splits p's theory proof over the mixed interface equalities it uses,
  // recording each split in the map; each non-null part comes back wrapped
  // with p's solver, one reference for the caller.
  std::pair<dpll::proof::TheoryProof*, dpll::proof::TheoryProof*>
  split_mixed_proof(itp::TheoryAtomClassifier* c, dpll::proof::TheoryProof* p,
                    itp::EqItpMap& map) override;

  // The same for a chain of theory combination: the final conflict's
  // interpolant joined with the interpolant of each interface equality's
  // derivation, by "and" for an equality B may use and by "or" for an
  // A-local one; a mixed equality must have been split before.
  const Term_* get_theory_combination_interpolant(itp::TheoryAtomClassifier* c,
                                                  proof::TheoryCombinationChain* chain);
  // Splits every part of a chain; the second chain is null when the final
  // conflict needed no split. Splits found here are added to map.
  std::pair<proof::TheoryCombinationChain*, proof::TheoryCombinationChain*>
  split_theory_combination_mixed_proof(itp::TheoryAtomClassifier* c,
                                       proof::TheoryCombinationChain* chain, itp::EqItpMap& map);

  // The exported theory side of a theory lemma (null when its theory
  // exports nothing): combinations as "nelson-oppen" nodes.
  ExternalProof* get_external_proof(ProofManager* pm, dpll::proof::TheoryProof* p) override;

  // With "debug.dump_theory_lemmas": writes "tlemma_<n>.smt2" (n counting
  // from 1 per manager) holding the formula "not implied and l1 and ... and
  // lk" over the listed literals (each negated when negate is set) and
  // "(check-sat)"; it is unsatisfiable exactly when the lemma is valid. A
  // null implied literal stands for false. The formula is written by the
  // SMT-LIB 2 printer.
  void dump_tlemma(TheoryLit implied, const std::vector<TheoryLit>& lits, bool negate);
  // The formula behind a dump, as dump_tlemma builds it.
  const Term_* tlemma_formula(TheoryLit implied, const std::vector<TheoryLit>& lits,
                              bool negate) const;

  // Delayed theory combination, on a complete assignment the theories
  // accept: interface equalities the theories may disagree on become new
  // atoms. The answer is a level >= 0 to backjump to (also the current
  // level when new atoms must be decided first), or negative when the
  // assignment stands; the cardinality of enumerated sorts is checked then.
  int boolean_model_found() override;
  // The two terms when they may form an interface equality (related sorts,
  // not both numerals), else two nulls.
  std::pair<const Term_*, const Term_*> do_create_interface_equality(const Term_* a,
                                                                     const Term_* b);
  // With "theory.pairwise_interface_eq": whether members of the E-graph
  // classes of a and b are arguments of one symbol at one position.
  bool check_same_args(const Term_* a, const Term_* b);
  // Puts the atom of v into every interpolation group both sides of eq are
  // compatible with; whether there was one.
  bool tell_interface_equality_to_classifier(int v, const Term_* eq);

  // The pairs of interface_eq_candidates that may form interface
  // equalities, each unordered pair once, in the set's order.
  class InterfaceEqIterator {
  public:
    InterfaceEqIterator(TheoryManager* manager, bool at_end);
    // Moves to the next admitted pair, or to the end.
    void adjust();
    std::pair<const Term_*, const Term_*> operator*() const { return current; }
    bool operator==(const InterfaceEqIterator& o) const {
      return outer == o.outer && current == o.current;
    }
    bool operator!=(const InterfaceEqIterator& o) const { return !(*this == o); }

  private:
    TheoryManager* manager;
    hsh::HashSet<const Term_*>::iterator outer;
    hsh::HashSet<const Term_*>::iterator inner;
    std::pair<const Term_*, const Term_*> current{nullptr, nullptr};
  };
  InterfaceEqIterator interface_eq_begin();
  InterfaceEqIterator interface_eq_end();
  // Append the interface equalities worth adding, up to the batch size:
  // the pairs on which the E-graph and another theory disagree, or the
  // candidates another theory gives one value. True when one of them is new
  // for the engine. Unless allow_mixed, only pairs the atom classifier
  // finds compatible.
  bool collect_interface_eqs_pairwise(std::vector<const Term_*>& out, bool allow_mixed);
  bool collect_interface_eqs_by_value(std::vector<const Term_*>& out, bool allow_mixed);
  // Whether value of var (the atom of eq) was kept from the theories.
  bool is_filtered_literal(const Term_* eq, int var, lbool value) const;
  std::uint64_t get_necessary_interface_eqs() const { return necessary_interface_eqs; }
  std::uint64_t get_extra_interface_eqs() const { return extra_interface_eqs; }

  // Models: every enabled solver builds its model (the E-graph's over the
  // interface terms, bracketed by the cardinality checker); the value of a
  // term combines the E-graph model with the theory that interprets it.
  void build_model() override;
  void do_build_model();
  // Ends the window of a built model: the equalities held since the last
  // backtrack reach the solvers.
  void deliver_held_equalities();
  const Term_* get_model_value(const Term_* t);
  // The value from the solvers other than EUF, or null.
  const Term_* do_get_model_value(const Term_* t);
  // The interface-equality counters, then per enabled solver its call
  // counters and its own statistics.
  struct StatsSection {
    std::string name;
    TheoryStats entries;
  };
  std::vector<StatsSection> get_stats() const;

  // Interface terms: the terms on whose values the E-graph solvers and the
  // other solvers must agree, found in every atom told (unless exempt).
  void update_interface_terms(const Term_* atom);
  const hsh::HashSet<const Term_*>& get_interface_terms() const { return interface_terms; }
  bool is_interface_term(const Term_* t) const { return interface_terms.count(t) != 0; }

  // Where interface terms sit, for the generation of interface equalities.
  struct SharedConst {
    std::uint16_t groups = 0;
    std::uint16_t group_count = 0;
  };
  struct ArgPosition {
    const Symbol* symbol;
    std::int32_t index;
    bool operator==(const ArgPosition& o) const { return symbol == o.symbol && index == o.index; }
  };
  struct ArgPositionHash {
    std::uint64_t operator()(const ArgPosition& p) const;
  };
  using ArgPositions = hsh::HashSet<ArgPosition, ArgPositionHash>;
  using TermSet = hsh::HashSet<const Term_*>;
  const hsh::HashMap<const Term_*, SharedConst>& get_shared_consts() const { return shared_consts; }
  const hsh::HashMap<const Term_*, ArgPositions>& get_arg_positions() const {
    return arg_positions;
  }
  const TermSet& get_const_eqs() const { return const_eqs; }
  const hsh::HashMap<const Term_*, TermSet>& get_const_eqs_by_term() const {
    return const_eqs_by_term;
  }
  std::size_t interface_trail_size() const { return interface_trail.size(); }
  bool get_atoms_retracted() const { return atoms_retracted; }

  // Marks t with group or solver position g in shared_consts (undoable);
  // true when the bit is new.
  bool mark_shared(const Term_* t, unsigned g);
  // Adds t to the interface terms (undoable); true when new.
  bool add_interface_term(const Term_* t);

  // Finds the interface terms of one atom (depth first, pre-order).
  class InterfaceTermDetector {
  public:
    explicit InterfaceTermDetector(TheoryManager* manager) : manager(manager) {}
    // 1: do not descend into t's children; 2: descend.
    int visit(const Term_* t, bool preorder);
    void update_const_eqs();

    TheoryManager* manager;
    std::vector<const Term_*> new_interface_terms;
    TermSet new_const_eqs;
    std::uint64_t trail_mark = 0;
    std::vector<TheorySolver*> egraph_solvers;
    std::vector<TheorySolver*> other_solvers;

  private:
    friend class TheoryManager;
    void add(const Term_* t);
    void mark(const Term_* t, unsigned g);
    void add_const_eq(const Term_* eq);
    TheorySolver* owner_in(unsigned g, const Term_* t) const;
    bool all_alien(unsigned g, const Term_* t) const;
    bool is_const_like(const Term_* t) const;
    bool is_array_read(const Term_* t) const;
  };

private:
  friend class InterfaceTermDetector;
  friend class TManagerModelComputer;

  // An undo record of the interface bookkeeping.
  enum TrailKind : std::uint8_t {
    TRAIL_MARKER = 0,    // an atom's variable, or -1 for a backtrack point
    TRAIL_INTERFACE = 1, // a term added to interface_terms
    TRAIL_SHARED = 2,    // a bit added in shared_consts
    TRAIL_ARG_POS = 3,   // a pair added in arg_positions
    TRAIL_CONST_EQ = 4,  // an equality added to const_eqs
  };
  struct SharedBit {
    const Term_* term;
    int bit;
  };
  struct ArgPosRecord {
    const Term_* term;
    const Symbol* symbol;
    int index;
  };
  struct TrailRecord {
    TrailKind kind;
    int var = 0;
    const Term_* term = nullptr;
    std::unique_ptr<SharedBit> shared;
    std::unique_ptr<ArgPosRecord> arg_pos;
  };

  void build_solvers();
  // The EUF solver when it is enabled, else null.
  EufSolverInterface* euf() const;
  // The index of the first solver that is not the EUF solver (test rigs
  // may have none).
  std::size_t first_non_euf() const;
  // The interface-equality pass: *generated when it made new atoms,
  // *undecided when a collected atom has no value yet.
  int generate_interface_equalities(bool* generated, bool* undecided);
  bool batch_full(std::size_t n) const;
  bool is_new_for_engine(const Term_* eq) const;
  // Appends the interface equality of a and b unless the classifier keeps
  // them apart (without allow_mixed); *fresh when it is new for the engine.
  // True when the batch is full.
  bool propose(std::vector<const Term_*>& out, const Term_* a, const Term_* b, bool allow_mixed,
               bool* fresh);
  // Destroys what the manager owns, in order; safe to call twice.
  void release_all();
  void init_common();
  void attach(TheorySolver* s, bool solver_enabled);
  void grow_vars(int var);
  bool is_theory_atom(const Term_* atom) const;
  // Queues the definition clauses of the connective or truth value t,
  // whose engine variable a lemma has just made.
  void define_connective(const Term_* t, int flags);
  void undo_interface_trail(int var);
  void undo(TrailRecord& r);
  void run_check(std::size_t from, bool approx);
  bool filtered(dpll::Lit lit) const;
  TheoryLit theory_lit(dpll::Lit lit) const;
  dpll::Lit engine_lit(TheoryLit l) const;
  void to_engine(const std::vector<TheoryLit>& in, std::vector<dpll::Lit>& out) const;
  bool verbose(int level) const;
  Logger& log(int level);
  std::string lits_text(const std::vector<TheoryLit>& lits) const;

  Configuration::Theory* config;
  bool own_solvers = false; // the six solvers, not those of add_solver
  TermManager* term_manager;
  DpllSolver* dpll;
  ServicesHandle services; // the run's services, handed to every solver made here
  Logger* logger = nullptr;
  bool owns_logger = true;
  const TerminationTest* termination_test = nullptr;
  PolarityChecker* polarity_checker = nullptr;
  std::unique_ptr<TheoryEqPropagator> eq_propagator;
  std::unique_ptr<TManagerBoolValues> bool_values;
  // Set by build_model until the next operation on the solvers; while set,
  // the equalities a backtrack finds are held (equalities_held) until that
  // operation, so that delivering them leaves the models readable.
  bool model_built = false;
  bool equalities_held = false;
  // Bytes rather than bits, as they are read for every assignment.
  std::vector<unsigned char> non_theory_var;
  std::vector<TheorySolver*> solvers; // owned
  std::vector<unsigned char> enabled;
  // The arithmetic solvers among solvers (owned there), when build_solvers
  // made them.
  LaSolverInterface* la_interface = nullptr;
  NaSolverInterface* na_interface = nullptr;
  // Per variable, bit i set: solver i accepted its atom (none for a
  // variable outside the theories).
  std::vector<std::uint64_t> atom_owners;
  int conflict_solver = -1;
  std::vector<TheoryLit> scratch_lits;
  std::uint64_t next_implied_solver = 0;
  hsh::HashMap<dpll::Lit, int> implied_by;
  std::uint32_t next_lemma_id = 1;
  std::vector<std::uint32_t> free_lemma_ids;
  TheorySolver* lemma_source = nullptr;
  struct LemmaRecord {
    TheorySolver* source = nullptr; // null: the cardinality checker or a definition
    void* handle = nullptr;
    bool definition = false;
  };
  // The clauses that tie the engine variable made for a connective among
  // the literals of a lemma (the equivalence of two Boolean array
  // elements, a Boolean index that is a conjunction) to its operands, both
  // directions: handed out as lemmas of their own before any other, so
  // that the engine cannot choose such a variable freely. Flags as the
  // lemma that brought the connective (tl_permanent always). A truth
  // value among the literals gets the unit clause of its value.
  struct Definition {
    std::vector<TheoryLit> literals;
    int flags = 0;
  };
  std::deque<Definition> definitions;
  bool definition_pending = false; // set by has_lemmas
  hsh::HashMap<std::uint64_t, LemmaRecord> lemmas;
  int tlemma_dump_count = 1;
  InterfaceTermDetector detector{this};
  TermSet interface_terms;
  TermSet interface_eq_candidates;
  hsh::HashMap<const Term_*, SharedConst> shared_consts;
  hsh::HashMap<const Term_*, ArgPositions> arg_positions;
  TermSet const_eqs;
  hsh::HashMap<const Term_*, TermSet> const_eqs_by_term;
  hsh::HashSet<int> interface_scan_exempt;
  bool suppress_interface_scan = false;
  bool atoms_retracted = true;
  std::int64_t interface_eq_batch_size = -1;
  std::vector<TrailRecord> interface_trail;
  std::vector<SolverStats> solver_stats;
  std::uint64_t necessary_interface_eqs = 0;
  std::uint64_t extra_interface_eqs = 0;
  itp::AtomClassifier* classifier = nullptr;
  std::unique_ptr<TManagerModelComputer> model_computer;
  std::unique_ptr<CardinalityChecker> cardinality_checker;
  std::unique_ptr<FpBvDpllCombination> fp_bv_combination;
};

} // namespace qrx
