// Model-based virtual term substitution: existential elimination over
// linear real and integer arithmetic and Booleans. A sub-environment
// enumerates models of the formula; under each model every variable is
// replaced by one virtual term that the model selects among its bounds (an
// exact term, a bound plus or minus an infinitesimal, or an infinity, in a
// residue class for integers). The projection is true in the model and
// implies the existential closure; it is added to the result and blocked
// until no model is left.
//
//   qrx::existelim::VtsExistElim vts(env, logger, formula, vars, nullptr);
//   const qrx::Term_* r = vts();          // the disjunction of the projections
//   const qrx::Term_* p = vts(model);     // the projection under one model
//
// Every atom goes through the object's linear-term mapper, so a term keeps
// its arithmetic variable from model to model. The walks and evaluations
// use the term manager's shared visit marks one after the other.
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/la/LinearTermMapper.h"
#include "qrx/terms/TheoryLit.h"

#include <vector>

namespace qrx {
class Environment;
class Logger;
class NNFGenerator;
class Term_;
class TermManager;
} // namespace qrx

namespace qrx::existelim {

class BoolSimplifier;

class VtsExistElim {
public:
  using Model = hsh::HashMap<const Term_*, const Term_*>;

  // The virtual term chosen for a variable x. For an integer x, the terms
  // of EXACT and the residue kinds stand for L·x, L being the lcm of x's
  // coefficients.
  struct Value {
    enum Kind { EXACT, PLUS_INF, MINUS_INF, PLUS_EPS, MINUS_EPS, PLUS_INF_MOD, MINUS_INF_MOD };
    Kind kind = EXACT;
    const Term_* term = nullptr;
  };

  // The constraints on x, each normalised so that x has coefficient -w
  // (w > 0; 1 for a real x): with t the rest of the row minus the
  // constant, w·x = t in eqs, w·x > t in lower, w·x < t in upper.
  struct Bounds {
    std::vector<la::LinearTerm> eqs;
    std::vector<la::LinearTerm> upper;
    std::vector<la::LinearTerm> lower;
    QNumber coeff_lcm = QNumber(1);
    QNumber mod_lcm = QNumber(1);
  };

  // Collects the bounds and congruences on x from the atoms of a formula.
  class BoundsVisitor {
  public:
    BoundsVisitor(TermManager& mgr, const Term_* x, la::LinearTermMapper& mapper, Bounds& bounds);
    int visit(const Term_* t, bool pre);
    void do_map_bounds(const Term_* atom, bool negated);
    void do_map_bounds_linear(const Term_* atom, bool negated);
    void do_map_bounds_mod_congr(const Term_* atom);
    bool found() const { return found_; }

  private:
    bool found_ = false;
    TermManager& mgr_;
    const Term_* x_;
    bool is_int_;
    la::LinearTermMapper& mapper_;
    Bounds& bounds_;
    std::vector<const Term_*> stack_;
  };

  // Rewrites the atoms that contain x under a chosen virtual term and
  // rebuilds the formula around them.
  class SubstVisitor {
  public:
    SubstVisitor(TermManager& mgr, la::LinearTermMapper& mapper, const Term_* x, const Value& value,
                 const QNumber& scale);
    int visit(const Term_* t, bool pre);
    const Term_* apply_subst_linear(const Term_* atom);
    const Term_* apply_subst_mod_congr(const Term_* atom);
    const Term_* apply_subst(const Term_* atom);
    const Term_* get(const Term_* t);

  private:
    TermManager& mgr_;
    la::LinearTermMapper& mapper_;
    const Term_* x_;
    const Value& value_;
    std::vector<const Term_*> args_;
    hsh::HashMap<const Term_*, const Term_*> cache_;
    std::vector<const Term_*> stack_;
    QNumber scale_;
  };

  VtsExistElim(Environment& env, Logger& logger, const Term_* formula,
               const std::vector<const Term_*>& vars, BoolSimplifier* simplifier);
  // For the projection under a given model only: operator()() needs the
  // environment whose configuration the enumeration copies, and throws
  // without one.
  VtsExistElim(TermManager& mgr, Logger& logger, const Term_* formula,
               const std::vector<const Term_*>& vars, BoolSimplifier* simplifier);
  ~VtsExistElim();
  VtsExistElim(const VtsExistElim&) = delete;
  VtsExistElim& operator=(const VtsExistElim&) = delete;

  // The enumeration: the disjunction of the projections of every model.
  // A model-less undecided answer of the sub-environment is an error.
  const Term_* operator()();
  // The projection under a model that gives every variable a value.
  const Term_* operator()(const Model& model);
  // The negation normal form generator of a caller that keeps it from
  // call to call (its memo then serves the formulas met before); without
  // one, each call makes its own.
  void set_nnf_generator(NNFGenerator* nnf) { nnf_ = nnf; }

  const Term_* mb_elim(std::vector<const Term_*>& vars, const Term_* f, Model& model);
  const Term_* mb_elim_conj(std::vector<const Term_*>& vars, std::vector<TheoryLit>& lits,
                            Model& model);
  const Term_* eval_bool(const Term_* f, const Term_* x, const Term_* v);
  const Term_* to_nnf(const Term_* t);

  bool collect_bounds(const Term_* x, const Term_* f, Bounds& bounds);
  // An integer x whose bounds hold a real: in the order by identity the
  // projection is made again with the reals first (MixedBound); with the
  // reals first the elimination is refused (an exception naming both).
  void check_integer_bounds(const Term_* x, const Bounds& bounds);
  // The bound term of a constraint without v: the other monomials minus k.
  const Term_* make_term(const la::LinearTerm& lt, int v);
  Value eval_pivots(bool lower, const Term_* x, const Term_* x_value, const Bounds& bounds,
                    Model& model);
  const Term_* apply_subst(const Term_* f, const Term_* x, Value value, const QNumber& scale);
  // value ≡ 0 modulo L for the integer kinds, null for the others.
  const Term_* make_congr(const QNumber& L, const Value& value);

  // Whether x occurs in t (a search without marks).
  static bool contains_term(std::vector<const Term_*>& stack, const Term_* t, const Term_* x);

  la::LinearTermMapper& get_mapper() { return *mapper_; }

private:
  struct MixedBound {};
  // The projection in the order by identity (the one the search's
  // generalisations are tuned to), or, where an integer's bound holds a real
  // in that order, again with the reals eliminated first.
  template <class F> const Term_* integers_over_integer_terms(F project) {
    try {
      return project();
    } catch (const MixedBound&) {
    }
    reals_first_ = true;
    struct Restore {
      bool& flag;
      ~Restore() { flag = false; }
    } restore{reals_first_};
    return project();
  }
  bool reals_first_ = false;
  NNFGenerator* nnf_ = nullptr; // the caller's, or null

  const Term_* eval(const Term_* t, Model& model);
  bool holds(const Term_* t, Model& model) { return eval(t, model) == true_; }
  std::uint64_t dag_size(const Term_* t);
  bool occurs(const Term_* x, const Term_* f);

  Environment* env_; // null: projections under a given model only
  TermManager& mgr_;
  Logger& logger_;
  BoolSimplifier* simplifier_;
  const Term_* formula_;
  hsh::HashSet<const Term_*> vars_;
  la::LinearTermMapper* mapper_;
  const Term_* true_;
};

// A congruence a ≡ b (mod m) over integers in its simplest equivalent form:
// the coefficients and the constant of a - b taken modulo m, then all of
// them and m divided by their common divisor. True when m divides every
// coefficient and the constant (it holds for every value, as the
// congruences the projection makes often do: 2 | 2a + 2b), false when the
// common divisor does not divide the constant. Any other atom, a congruence
// over a non-integer term and one already in that form come back as they are.
const Term_* reduce_congruence(TermManager& mgr, const Term_* atom);
// f with every congruence in it reduced so.
const Term_* reduce_congruences(TermManager& mgr, const Term_* f);

} // namespace qrx::existelim
