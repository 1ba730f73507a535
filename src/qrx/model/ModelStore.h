// The model store: the model of one satisfiable check. compute reads the
// CDCL assignment of the atoms, the theory values of the terms under them
// and the rewrite steps preprocessing recorded; the first value query
// builds the full model in a private E-graph: the atoms' truth values and
// the theory values are asserted, the rewrite steps are replayed newest
// first (the ad-hoc calculators give witnesses to the arguments the
// unconstrained-term eliminator removed), and every class nothing
// constrains gets a value of its own. The value of a term is its normal
// form: the term rebuilt over the values of its arguments' classes. A
// constraint that contradicts the model throws "Invalid model". Debug
// builds (and stores with set_check_formulas(true)) also evaluate every
// registered formula when the full model is built and throw "Invalid
// model" when one is not true; other builds leave that check to
// debug_check's callers.
//
//   qrx::ModelStore store(tm, &stack, &coder, &dpll, &theory, nullptr, nullptr);
//   for (const Term_* f : asserted) store.add_formula(f);
//   store.compute();
//   const Term_* v = store.get_value(x);           // a value term of x's type
//   for (auto it = store.begin(); it != store.end(); ++it) { auto& [t, val] = *it; }
//
// Applications of transcendental functions (and pi) take the values the
// theory solvers give them: with the non-linear solver these are the
// rational values of its linear model, which lie within the bounds of the
// real function at the argument's value that confirmed the model, and are
// approximations of the real values, not the values themselves.
//
// Without theory values the store is a Boolean-only model: the truth
// values of the CDCL atoms and nothing else.
#pragma once

#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/model/AdHocCalculator.h"
#include "qrx/model/ModelOrder.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/terms/TermManager.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qrx {

class DpllSolver;
class FreeCoder;
class PolarityChecker;
class RewriteStack;
class TermNormalizer;
class TerminationTest;
namespace euf {
class Solver;
}

// The theory side of a model: what the theory solvers decided.
class ModelTheory {
public:
  virtual ~ModelTheory() = default;
  // The value of a theory term, or the term itself when no solver has one.
  virtual const Term_* get_model_value(const Term_* t) = 0;
  // The theory options the model simplifier follows; may be null.
  virtual const Configuration::Theory* get_config() const = 0;
  // The truth of a Boolean atom where a theory's model overrides the
  // search's assignment: 1 or 0; -1 for the search's own.
  virtual int get_atom_value(const Term_*) { return -1; }
};

class ModelStore {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };
  // What the stores of one solver read of its variables, kept between
  // their models: the problem variables whose atoms a model reads (with
  // whether each atom is a Boolean constant) and the theory terminals under
  // those atoms, in the order a fresh read finds them. A store extends it
  // by the variables made since; a change the solver reports at a variable
  // takes back what was read from that variable on, which is then read
  // again. Owned by the caller, who keeps one per solver.
  class AtomIndex {
  private:
    friend class ModelStore;
    // Takes back what was read from variable v on.
    void cut(int v);
    const DpllSolver* dpll = nullptr;
    int vars = 0; // the variables read
    std::vector<int> atom_vars;
    // By position in atom_vars: whether the atom is a Boolean constant,
    // and the sizes of visited and theory_terminals before its read.
    std::vector<bool> bool_constant;
    std::vector<std::size_t> visited_before, terminals_before;
    std::vector<const Term_*> theory_terminals;
    std::vector<bool> seen;           // by term id: the terms visited
    std::vector<std::size_t> visited; // their ids, in the order of visiting
    std::vector<const Term_*> todo;
  };
  using ValueTable = std::unordered_map<const Term_*, const Term_*>;

  class ModelIterator {
  public:
    using value_type = std::pair<const Term_*, const Term_*>;
    ModelIterator(ModelStore* store, std::size_t pos) : store_(store), pos_(pos) {}
    // The term at the position and its value.
    const value_type& operator*();
    ModelIterator& operator++() {
      ++pos_;
      return *this;
    }
    bool operator==(const ModelIterator& o) const { return pos_ == o.pos_; }
    bool operator!=(const ModelIterator& o) const { return pos_ != o.pos_; }

  private:
    ModelStore* store_;
    std::size_t pos_;
    value_type current_{nullptr, nullptr};
  };

  // The parts are not owned; all but the term manager may be null. A null
  // theory makes a Boolean-only model.
  ModelStore(TermManager& mgr, RewriteStack* stack, FreeCoder* coder, DpllSolver* dpll,
             ModelTheory* theory, PolarityChecker* polarity, TermNormalizer* normalizer);
  ~ModelStore();
  ModelStore(const ModelStore&) = delete;
  ModelStore& operator=(const ModelStore&) = delete;

  // Shared ownership: a new store holds one reference, its creator's.
  // add_ref takes one more; release drops one and destroys the store (made
  // with new) when it was the last. Null is accepted.
  void add_ref() { ++refcount_; }
  static void release(ModelStore* store) {
    if (store && --store->refcount_ == 0) delete store;
  }
  int refcount() const { return refcount_; }

  void set_termination_test(const TerminationTest* t) { termination_test_ = t; }
  // Reads the variables through index (not owned; null: each model reads
  // them itself), which must outlive the store's compute and belong to
  // the store's solver alone.
  void set_atom_index(AtomIndex* index) { index_ = index; }
  // Whether building the full model checks every registered formula
  // (debug_check); on by default in debug builds only.
  void set_check_formulas(bool on) { check_formulas_ = on; }
  // Logs through l (not owned) instead of the store's own logger.
  void set_logger(Logger* l);
  void add_formula(const Term_* f) { formulas_.push_back(f); }

  // Reads the assignment, the theory values and the rewrite steps.
  void compute();
  // Builds the full model; the first query does it.
  void compute_full();
  // Makes the E-graph and registers the calculators, computing nothing.
  void test_init_aux_structures();
  // 0 made, 1 computed from the assignment, 2 full model built.
  int state() const { return state_; }

  // Files a calculator under a tag and takes ownership; a second one for
  // the same tag throws "AdHoc calculations for SymbolTag::<tag> already
  // registered" (and the calculator is deleted).
  void register_ad_hoc_rule(SymbolTag::tag tag, adhoccalculator::AdHocCalculator* calc);
  // Makes and files the 32 calculators.
  void register_ad_hoc_rules();
  // The calculator filed under tag, null when none is.
  adhoccalculator::AdHocCalculator* get_calculator(SymbolTag::tag tag) const;

  // The value of t in the model.
  const Term_* get_value(const Term_* t);
  // Whether every registered formula is true in the model.
  bool debug_check();
  ModelIterator begin();
  ModelIterator end();
  // Kept for the callers that dump the model's classes; writes nothing.
  void dump_congruence_classes(std::ostream&) const {}
  void dump_congruence_classes() const {}

  // t under the solver's normalizer (the rewrite stack records nothing).
  const Term_* normalized(const Term_* t);
  // The normal form of t in the current model.
  const Term_* get_normalized(const Term_* t, bool apply_normalizer);
  // Asserts an atom or equality with a polarity in the model; throws
  // "Invalid model" when the model contradicts it.
  bool add_model_constraint(const Term_* atom, bool polarity);
  // Gives every unvalued constant under t a value, and every division by
  // zero the configuration leaves unspecified (a function of the dividend),
  // and returns t's value.
  const Term_* assign_free_constants(const Term_* t, int* counter);
  // Gives p's class a value, one the model does not hold yet when
  // distinct is set; the counter for the next call.
  int set_abstract_model_value(const Term_* p, int counter, bool distinct);
  // A value of t's type that needs no search.
  const Term_* get_abstract_model_value(const Term_* t);
  // Whether the model refuses to make a and b equal.
  bool unmergeable_terms(const Term_* a, const Term_* b);
  bool is_good_model_value(const Term_* t) const;

  // Records the active steps of stack and replays them newest first, then
  // checks the model.
  void replay(const RewriteStack& stack);

  // Opens a message of the store's log at a level.
  Logger& log(int level);
  // True when a message of the level would be printed.
  bool logs(int level) const;

  ValueTable& values() { return values_; }
  TermManager& manager() { return mgr_; }
  FreeCoder* free_coder() { return coder_; }
  // The uninterpreted constants and applications of the formulas.
  const std::vector<const Term_*>& terminals() {
    find_formula_terminals();
    return terminals_;
  }

private:
  struct ModelAtom {
    const Term_* term;
    const Term_* value; // null: a Boolean atom
    bool flag;
  };
  struct Rewrite {
    const Term_* lhs;
    const Term_* rhs;
    bool free_code;
  };

  // Installs the store's standard simplifier with simplification on, until
  // the returned guard goes.
  ScopeExit<std::function<void()>> use_standard_simplifier();
  // The variables a model reads: index_ brought up to the solver's
  // variables, or without one, all of them read into fresh.
  const AtomIndex& read_atoms(AtomIndex& fresh);
  // Reads into x the variables from x's first unread one on.
  void read_vars(AtomIndex& x);
  // The atom of variable v that a model reads, or null.
  const Term_* model_atom(int v) const;
  // A term under an atom whose value the theories give.
  bool is_theory_terminal(const Term_* t) const;
  // Fills terminals_ from the formulas once: only the full model and the
  // iteration read them, and a store read in stage 1 alone skips the walk.
  void find_formula_terminals();
  void init_aux_structures();
  void ensure_full();
  void replay_rewrites(int& counter);
  // How many array sorts t nests: 0 for no array, 1 for an array of
  // non-arrays.
  int array_depth(const Type* type) const;
  // Asserts each theory value v of an array t once the indices and
  // elements of v have values, rebuilt over those values.
  void settle_array_values(std::vector<std::pair<const Term_*, const Term_*>>& values,
                           int& counter);
  bool is_connective(const Term_* t) const;
  bool is_bool_constant(const Term_* t) const;
  bool is_boolean(const Term_* t) const { return TermManager::type_of(t) == mgr_.get_bool_type(); }
  void tell(const Term_* t);
  bool known(const Term_* t) const;
  // The root of t's class in the model E-graph, the member the model order
  // puts first (t told first).
  const Term_* representative(const Term_* t);
  const Term_* model_class(const Term_* t);
  const Term_* equality(const Term_* a, const Term_* b);
  // The value an unvalued term of type t gets by default.
  const Term_* default_value(const Type* t);
  // The abstract constant "@n" of a type, one per type.
  const Term_* abstract_of_type(const Type* t);
  const Term_* number_value(const Type* t, const QNumber& k);
  bool is_abstract(const Term_* t) const;
  // An application of a transcendental function (or pi): the model cannot
  // compute its value from its argument's, so the theory gives it.
  bool is_transcendental(const Term_* t) const;
  // Whether t may be a division by zero (of reals or bit-vectors), and
  // whether n, its normal form, is one over a valued dividend that the
  // model simplifier left unfolded: its value is free, like that of an
  // uninterpreted function's application.
  bool is_division(const Term_* t) const;
  bool is_unspecified_division(const Term_* n) const;
  const Term_* abstract_constant(const Type* t, unsigned long& k);
  // Makes the E-graph hold c apart from the other abstract constants of
  // its type that the store gave out.
  void keep_apart(const Term_* c);
  // The four rounding-mode values.
  std::vector<const Term_*> rounding_values();
  // The value of a formula computed from the values of its constants.
  const Term_* evaluate(const Term_* t);
  void build_iteration_terms();

  TermManager& mgr_;
  FreeCoder* coder_;
  RewriteStack* stack_;
  DpllSolver* dpll_;
  ModelTheory* theory_;
  PolarityChecker* polarity_;
  TermNormalizer* normalizer_;
  const TerminationTest* termination_test_ = nullptr;
#ifdef WARDEX_DEBUG_CHECKS
  bool check_formulas_ = true;
#else
  bool check_formulas_ = false;
#endif
  Logger* logger_;
  std::unique_ptr<Logger> own_logger_;
  std::unique_ptr<euf::Solver> egraph_;
  std::unique_ptr<ModelRootSelector> selector_;
  int state_ = 0;
  int refcount_ = 1; // references held; the store is destroyed at 0
  // Made at the first use: most stores answer from stage 1 and never
  // simplify (a store is made after every satisfiable check).
  std::unique_ptr<StdTermSimplifier> simplifier_;
  std::vector<const Term_*> formulas_;
  std::vector<const Term_*> terminals_;
  bool terminals_found_ = false;
  AtomIndex* index_ = nullptr;
  std::vector<const Term_*> iteration_terms_;
  ValueTable values_;
  std::unordered_map<const Type*, const Term_*> abstract_;
  std::unordered_map<const Type*, std::vector<const Term_*>> abstract_values_;
  std::unordered_map<int, std::unique_ptr<adhoccalculator::AdHocCalculator>> calculators_;
  std::vector<ModelAtom> model_atoms_;
  std::vector<Rewrite> rewrites_;
};

} // namespace qrx
