// The whole solver through its environment against z3: small random
// formulas of each quantifier-free logic (uninterpreted functions, linear
// real and integer arithmetic, bit-vectors, floating point) are built as
// terms, asserted and checked; the answer must be z3's, and after a
// satisfiable answer the model values of the formula's constants, asserted
// beside the formula, must leave it satisfiable for z3 (which chooses the
// uninterpreted functions).
#include "qrx/env/Environment.h"
#include "qrx/preprocessing/z3_terms.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

using qrx::Environment;
using qrx::Term_;
using qrx::TermManager;

// Random atoms of one logic over a few constants, joined into a formula.
class Logic {
public:
  // Keeps references to the environment and the generator, and takes the term manager from the
  // environment, so both arguments must outlive this object. Derived constructors may call
  // constant() because these members are set before their bodies run.
  Logic(Environment& env, std::mt19937& rng) : env_(env), tm_(*env.get_term_manager()), rng_(rng) {}
  // Needed because differential() destroys the derived logics through a unique_ptr to this base.
  virtual ~Logic() = default;
  virtual const Term_* atom() = 0;

  // A Boolean combination of 2 to 5 atoms.
  const Term_* formula() {
    // The fold goes to the left: with three literals the result is ((l1 op l2) op l3). Conjunction
    // takes two of the four cases, so it is drawn about half of the time, disjunction and
    // equivalence a quarter each.
    const Term_* f = literal();
    for (unsigned n = 1 + rng_() % 4; n > 0; --n) {
      const Term_* g = literal();
      switch (rng_() % 4) {
      case 0:
        f = tm_.make_or(f, g);
        break;
      case 1:
        f = tm_.make_iff(f, g);
        break;
      default:
        f = tm_.make_and(f, g);
      }
    }
    return f;
  }

protected:
  const Term_* literal() {
    const Term_* a = atom();
    return rng_() % 3 == 0 ? tm_.make_not(a) : a;
  }
  // Declares the name in the environment and wraps the symbol as a term. The derived constructors
  // call it once for each name, and every formula gets a fresh environment, so names do not clash
  // between rounds.
  const Term_* constant(const std::string& name, const qrx::Type* type) {
    const Term_* c = tm_.make_constant(env_.declare_function(name, type));
    return c;
  }
  // v must not be empty, since the remainder by zero is undefined; the derived constructors fill
  // their lists before any atom is drawn.
  const Term_* pick(const std::vector<const Term_*>& v) { return v[rng_() % v.size()]; }

  Environment& env_;
  TermManager& tm_;
  std::mt19937& rng_;
};

class Uf : public Logic {
public:
  Uf(Environment& env, std::mt19937& rng) : Logic(env, rng) {
    const qrx::Type* u = env.declare_simple_type("U");
    for (const char* n : {"a", "b", "c"})
      consts_.push_back(constant(n, u));
    f_ = env.declare_function("f", tm_.get_function_type({u}, u));
    g_ = env.declare_function("g", tm_.get_function_type({u, u}, u));
    p_ = env.declare_function("p", tm_.get_function_type({u}, tm_.get_bool_type()));
  }
  // The depth falls by one at each level and 0 forces a constant, so recursion ends. Above 0, half
  // of the draws stop at a constant and the rest split evenly between f and g; term(2) can give
  // g(f(a), b).
  const Term_* term(int depth) {
    if (depth == 0 || rng_() % 2 == 0) return pick(consts_);
    if (rng_() % 2 == 0) return tm_.make_term(f_, {term(depth - 1)});
    return tm_.make_term(g_, {term(depth - 1), term(depth - 1)});
  }
  const Term_* atom() override {
    if (rng_() % 4 == 0) return tm_.make_term(p_, {term(1)});
    return tm_.make_equal(term(2), term(2));
  }

private:
  std::vector<const Term_*> consts_;
  const qrx::Symbol *f_, *g_, *p_;
};

// Serves both the real and the integer logic; the flag changes only the type of the three
// constants.
class Arith : public Logic {
public:
  Arith(Environment& env, std::mt19937& rng, bool integer) : Logic(env, rng) {
    const qrx::Type* t = integer ? tm_.get_int_type() : tm_.get_real_type();
    for (const char* n : {"x", "y", "z"})
      consts_.push_back(constant(n, t));
  }
  // Builds an offset from -5 to 5 plus, for each constant with even odds, a coefficient from -3 to
  // 3 times it, such as 2 + -3*x + 1*z. A coefficient of 0 can occur. The cast to int comes before
  // the subtraction because the generator's results are unsigned and would wrap below zero.
  const Term_* linear() {
    const Term_* s = tm_.make_number(static_cast<int>(rng_() % 11) - 5);
    for (const Term_* c : consts_)
      if (rng_() % 2 == 0)
        s = tm_.make_plus(s, tm_.make_times(tm_.make_number(static_cast<int>(rng_() % 7) - 3), c));
    return s;
  }
  const Term_* atom() override {
    // The bare constant on the right may also occur in the sum on the left, so x can end up on
    // both sides.
    const Term_* a = linear();
    const Term_* b = pick(consts_);
    return rng_() % 4 == 0 ? tm_.make_equal(a, b) : tm_.make_leq(a, b);
  }

private:
  std::vector<const Term_*> consts_;
};

class Bv : public Logic {
public:
  Bv(Environment& env, std::mt19937& rng) : Logic(env, rng) {
    for (const char* n : {"u", "v", "w"})
      consts_.push_back(constant(n, tm_.get_bv_type(6)));
  }
  const Term_* term(int depth) {
    // Numbers are drawn from 0 to 63, the full range of the six-bit type that all terms here
    // share.
    if (depth == 0 || rng_() % 3 == 0)
      return rng_() % 4 == 0 ? tm_.make_bv_number(static_cast<int>(rng_() % 64), 6) : pick(consts_);
    // Drawing the operands into locals fixes the order in which they use the generator; as
    // function arguments their order would be unspecified.
    const Term_* a = term(depth - 1);
    const Term_* b = term(depth - 1);
    switch (rng_() % 4) {
    case 0:
      return tm_.make_bv_add(a, b);
    case 1:
      return tm_.make_bv_xor(a, b);
    case 2:
      return tm_.make_bv_mul(a, b);
    default:
      return tm_.make_bv_and(a, b);
    }
  }
  const Term_* atom() override {
    const Term_* a = term(2);
    const Term_* b = term(2);
    switch (rng_() % 3) {
    case 0:
      return tm_.make_equal(a, b);
    case 1:
      return tm_.make_bv_ult(a, b);
    default:
      return tm_.make_bv_ule(a, b);
    }
  }

private:
  std::vector<const Term_*> consts_;
};

class Fp : public Logic {
public:
  Fp(Environment& env, std::mt19937& rng) : Logic(env, rng) {
    for (const char* n : {"r", "s", "t"})
      consts_.push_back(constant(n, tm_.get_fp_type(3, 3)));
  }
  const Term_* term(int depth) {
    if (depth == 0 || rng_() % 3 == 0) {
      if (rng_() % 4 != 0) return pick(consts_);
      // The bit pattern is drawn from 0 to 127, that is, from all values of seven bits.
      return tm_.make_fp_bits_number(qrx::QNumber(static_cast<int>(rng_() % 128)), 3, 3);
    }
    const Term_* rm = tm_.make_fprounding_even();
    const Term_* a = term(depth - 1);
    const Term_* b = term(depth - 1);
    return rng_() % 2 == 0 ? tm_.make_fp_add(rm, a, b) : tm_.make_fp_mul(rm, a, b);
  }
  const Term_* atom() override {
    // Depth 1 allows at most one addition or multiplication on each side of a comparison.
    const Term_* a = term(1);
    switch (rng_() % 4) {
    case 0:
      return tm_.make_fp_isnan(a);
    case 1:
      return tm_.make_fp_lt(a, term(1));
    case 2:
      return tm_.make_fp_le(a, term(1));
    default:
      return tm_.make_fp_equal(a, term(1));
    }
  }

private:
  std::vector<const Term_*> consts_;
};

// The uninterpreted constants under t.
void constants_of(TermManager& tm, const Term_* t, std::set<const Term_*>& out) {
  // An explicit stack replaces recursion, and seen makes a subterm shared by several parents get
  // expanded only once.
  std::vector<const Term_*> todo{t};
  std::set<const Term_*> seen;
  while (!todo.empty()) {
    const Term_* u = todo.back();
    todo.pop_back();
    if (!seen.insert(u).second) continue;
    if (u->get_arity() == 0 && tm.is_constant(u->get_symbol())) out.insert(u);
    for (std::uint64_t i = 0; i < u->get_arity(); ++i)
      todo.push_back(u->get_child(i));
  }
}

// Whether z3 finds f and extra satisfiable with each from[i] equal to to[i].
bool satisfiable_with(Z3Terms& z3, const Term_* f, const Term_* extra,
                      const std::vector<const Term_*>& from, const std::vector<const Term_*>& to) {
  Z3_context ctx = z3.ctx();
  // The temporary vector lives until the end of the full expression, so its data stays valid
  // during the call.
  Z3_ast all = Z3_mk_and(ctx, 2, std::vector<Z3_ast>{z3.ast(f), z3.ast(extra)}.data());
  for (std::size_t i = 0; i < from.size(); ++i) {
    Z3_ast a = z3.ast(from[i]);
    Z3_ast b = z3.ast(to[i]);
    // Z3 equality needs both sides of one sort. A real constant whose value is a whole number, say
    // 2, may come back as an integer term and is converted first.
    if (Z3_get_sort_kind(ctx, Z3_get_sort(ctx, a)) == Z3_REAL_SORT &&
        Z3_get_sort_kind(ctx, Z3_get_sort(ctx, b)) == Z3_INT_SORT)
      b = Z3_mk_int2real(ctx, b);
    // This is identity rather than floating-point equality, so a constant whose value is NaN still
    // matches it and the two zeros stay distinct.
    all = Z3_mk_and(ctx, 2, std::vector<Z3_ast>{all, Z3_mk_eq(ctx, a, b)}.data());
  }
  // An undecided answer counts as failure here, unlike in the first check of differential().
  return z3.check(all) == Z3_L_TRUE;
}

struct Outcomes {
  int sat = 0, unsat = 0;
};

// Checks count random formulas of one logic; z3's combined solver judges
// when full_solver is set.
Outcomes
differential(const char* name,
             const std::function<std::unique_ptr<Logic>(Environment&, std::mt19937&)>& make,
             int count, bool full_solver) {
  Outcomes run;
  // One fixed-seed generator runs through the whole loop, so formula i depends on the draws of all
  // earlier ones and cannot be rebuilt alone.
  std::mt19937 rng(20261218);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(std::string(name) + " formula " + std::to_string(i));
    // The environment receives a pointer to config, which is declared first and so is destroyed
    // after it.
    qrx::Configuration config;
    config.model_generation = true;
    Environment env(&config, false);
    TermManager& tm = *env.get_term_manager();
    std::unique_ptr<Logic> logic = make(env, rng);
    // One or two formulas are asserted separately, while z3 gets their conjunction as a single
    // term.
    std::vector<const Term_*> parts;
    for (unsigned n = 1 + rng() % 2; n > 0; --n)
      parts.push_back(logic->formula());
    const Term_* whole = tm.get_true_term();
    for (const Term_* f : parts) {
      env.assert_formula(f);
      whole = tm.make_and(whole, f);
    }
    Z3Terms z3(tm);
    z3.full_solver = full_solver;
    const Z3_lbool want = z3.check(whole);
    const int got = env.check();
    // Without a verdict from z3 there is nothing to compare, so the formula enters neither count.
    if (want == Z3_L_UNDEF) continue;
    EXPECT_EQ(got, want == Z3_L_TRUE ? 1 : 0) << whole->to_str();
    // Only 0 counts as unsatisfiable; any other answer besides 1 has already failed the
    // expectation above. A wrong 1 goes on to the model check.
    if (got != 1) {
      run.unsat += got == 0 ? 1 : 0;
      continue;
    }
    ++run.sat;
    std::set<const Term_*> cs;
    constants_of(tm, whole, cs);
    // from and to run in parallel: to[i] is the model value of from[i].
    std::vector<const Term_*> from(cs.begin(), cs.end()), to;
    for (const Term_* c : from)
      to.push_back(env.get_model_value(c));
    // Distinct values of an uninterpreted sort are distinct elements.
    const Term_* distinct = tm.get_true_term();
    // Without these disequalities z3 could merge two values: for the formula a = b, a model giving
    // a and b different elements would pass. With values v1, v1, v2 the first pair is skipped and
    // the other two each add not (v1 = v2). Booleans, integers and reals are left out, as their
    // values are already interpreted.
    for (std::size_t a = 0; a < to.size(); ++a)
      for (std::size_t b = a + 1; b < to.size(); ++b)
        if (to[a] != to[b] && TermManager::type_of(to[a]) == TermManager::type_of(to[b]) &&
            TermManager::type_of(to[a])->is_simple() &&
            TermManager::type_of(to[a]) != tm.get_bool_type() &&
            TermManager::type_of(to[a]) != tm.get_int_type() &&
            TermManager::type_of(to[a]) != tm.get_real_type())
          distinct = tm.make_and(distinct, tm.make_not(tm.make_equal(to[a], to[b])));
    EXPECT_TRUE(satisfiable_with(z3, whole, distinct, from, to)) << whole->to_str();
  }
  return run;
}

TEST(EnvironmentZ3, AnswersAndModelsAgreeWithZ3) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<Logic>(Environment&, std::mt19937&)> make;
    int count;
    bool full_solver;
  };
  // Each entry builds its logic on demand, because a logic is bound to the environment of a single
  // formula.
  const std::vector<Case> cases = {
      {"QF_UF", [](Environment& e, std::mt19937& r) { return std::make_unique<Uf>(e, r); }, 40,
       false},
      {"QF_LRA",
       [](Environment& e, std::mt19937& r) { return std::make_unique<Arith>(e, r, false); }, 40,
       false},
      {"QF_LIA",
       [](Environment& e, std::mt19937& r) { return std::make_unique<Arith>(e, r, true); }, 40,
       false},
      {"QF_BV", [](Environment& e, std::mt19937& r) { return std::make_unique<Bv>(e, r); }, 40,
       false},
      {"QF_FP", [](Environment& e, std::mt19937& r) { return std::make_unique<Fp>(e, r); }, 25,
       true},
  };
  for (const Case& c : cases) {
    const Outcomes run = differential(c.name, c.make, c.count, c.full_solver);
    // Both answers occur, so neither side is trivially right.
    EXPECT_GT(run.sat, 0) << c.name;
    // Skipped formulas raise neither count, so a logic that z3 never decides fails here instead of
    // passing unnoticed.
    EXPECT_GT(run.unsat, 0) << c.name;
  }
}

} // namespace
} // namespace qrx_test
