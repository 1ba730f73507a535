// Integer equation systems by equality elimination: the refusals with their
// explanations, the decompositions that introduce fresh variables, the
// incremental stack, and random systems against z3 in process, where every
// "satisfiable" comes with an integer solution built from the substitutions
// (checked exactly) and every refusal names a subset of the inputs that z3
// finds unsat.
#include "qrx/laz/DiophantineSystem.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <map>
#include <random>
#include <vector>

namespace {

using qrx::QNumber;
using qrx::laz::DiophantineSystem;
using qrx::laz::Equation;

QNumber q(long n, long d = 1) {
  return QNumber(n) / QNumber(d);
}

// Σ c·x_v + k = 0 from {c, v} pairs.
Equation eq(std::vector<std::pair<long, int>> monos, long k) {
  Equation e;
  for (auto [c, v] : monos)
    e.add_monomial(QNumber(c), v);
  // A zero constant is left out, so get_constant() on such an equation can be null and the readers
  // below treat null as 0; eq({}, 0) is the same as a default Equation.
  if (k != 0) e.add_constant(QNumber(k));
  return e;
}

// Hands out ids from `next` upwards and records what comes back.
struct Provider : qrx::laz::FreshVarProvider {
  // The first id is chosen above the variables a test uses (7, 100 or 1000), so a fresh variable
  // cannot be mistaken for an input variable.
  int next;
  std::vector<int> handed, released;
  explicit Provider(int first) : next(first) {}
  int new_var() override {
    handed.push_back(next);
    return next++;
  }
  void release_var(int v) override {
    // An id that was not handed out is ignored. One released twice is recorded twice, so comparing
    // the two lists also finds double releases.
    if (std::find(handed.begin(), handed.end(), v) != handed.end()) released.push_back(v);
  }
};

// The expected ids and coefficients form a linear combination of the inputs whose variables
// cancel. In the chain, 1·(x1 − 2) − 1/2·(x0 + x1 − 2) + 1/2·(x0 − x1) leaves −1 = 0. The vectors
// are compared in order, so the order of the explanation is fixed too, here from the last equation
// to the first.
TEST(Diophantine, Refusals) {
  struct Case {
    const char* name;
    bool incremental;
    std::vector<Equation> eqs;
    std::vector<int> ids;
    std::vector<QNumber> coeffs;
  } cases[] = {
      {"gcd does not divide the constant", false, {eq({{2, 0}, {4, 1}}, 1)}, {1}, {q(1)}},
      {"constant alone", false, {eq({}, 3)}, {1}, {q(1)}},
      {"chain of equalities",
       true,
       {eq({{1, 0}, {-1, 1}}, 0), eq({{1, 0}, {1, 1}}, -2), eq({{1, 1}}, -2)},
       {3, 2, 1},
       {q(1), q(-1, 2), q(1, 2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Provider p(100);
    DiophantineSystem sys(&p, c.incremental);
    bool ok = true;
    // Ids are positions counted from 1. The loop stops at the first refusal, since a conflict may
    // show up while adding or only in check().
    for (std::size_t i = 0; i < c.eqs.size() && ok; ++i)
      ok = sys.add_equation(static_cast<int>(i + 1), c.eqs[i]);
    if (ok) ok = sys.check();
    ASSERT_FALSE(ok);
    std::vector<int> ids;
    std::vector<QNumber> coeffs;
    sys.get_unsat_proof(&ids, &coeffs);
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(coeffs, c.coeffs);
    // These conflicts must be found without any decomposition, so the provider is never asked for
    // a variable.
    EXPECT_TRUE(p.handed.empty());
  }
}

TEST(Diophantine, DependentEquationsAreNoConflict) {
  // Equation 2 is twice equation 1, and equation 5 three times equation 4
  // after equation 3 was decomposed with a fresh variable: substituted,
  // each leaves 0 = 0, the last with a constant that cancelled to zero.
  // Both kinds of system accept them.
  for (const bool incremental : {true, false}) {
    SCOPED_TRACE(incremental ? "incremental" : "batch");
    Provider p(100);
    DiophantineSystem sys(&p, incremental);
    ASSERT_TRUE(sys.add_equation(1, eq({{1, 0}, {1, 1}}, -3)));
    ASSERT_TRUE(sys.add_equation(2, eq({{2, 0}, {2, 1}}, -6)));
    // No coefficient here is 1 or −1, so the equation cannot be solved directly for one of its
    // variables over the integers.
    ASSERT_TRUE(sys.add_equation(3, eq({{-3, 2}, {-3, 3}, {-2, 4}}, 4)));
    ASSERT_TRUE(sys.check());
    ASSERT_TRUE(sys.add_equation(4, eq({{1, 2}, {-1, 4}}, 0)));
    ASSERT_TRUE(sys.add_equation(5, eq({{3, 2}, {-3, 4}}, 0)));
    EXPECT_TRUE(sys.check());
  }
}

TEST(Diophantine, IncrementalPopRestoresTheStack) {
  Provider p(100);
  DiophantineSystem sys(&p, true);
  // x0 = x1, and with the next equation 2·x1 = 2, hence x1 = 1. The third equation, x1 = 2, then
  // contradicts this.
  ASSERT_TRUE(sys.add_equation(1, eq({{1, 0}, {-1, 1}}, 0)));
  ASSERT_TRUE(sys.add_equation(2, eq({{1, 0}, {1, 1}}, -2)));
  EXPECT_TRUE(sys.has_substitution(0));
  EXPECT_TRUE(sys.has_substitution(1));
  ASSERT_FALSE(sys.add_equation(3, eq({{1, 1}}, -2)));
  // A refused equation still occupies the stack and has to be popped before anything else is
  // added; after that its id can be used again.
  EXPECT_EQ(sys.pop_equation(), 3);
  EXPECT_EQ(sys.get_last_added_equation(), 2);
  EXPECT_FALSE(sys.has_equation(3));
  // x1 = 1 stands, so x1 − 1 = 0 is consistent and 2·x0 + 1 = 0 is not.
  EXPECT_TRUE(sys.add_equation(3, eq({{1, 1}}, -1)));
  EXPECT_EQ(sys.pop_equation(), 3);
  // With x0 = 1 from the first two equations, 2·x0 + 1 becomes 3 = 0.
  EXPECT_FALSE(sys.add_equation(3, eq({{2, 0}}, 1)));
  EXPECT_EQ(sys.pop_equation(), 3);
  EXPECT_EQ(sys.pop_equation(), 2);
  // Each pop takes back only the substitution its equation brought: x1 goes with equation 2, x0
  // stays until equation 1 is popped.
  EXPECT_FALSE(sys.has_substitution(1));
  EXPECT_EQ(sys.pop_equation(), 1);
  EXPECT_EQ(sys.size(), 0u);
  EXPECT_FALSE(sys.has_substitution(0));
}

// 3·x0 + 5·x1 = 1 has no unit coefficient, so it takes two fresh variables to solve. The result is
// x0 = −5·x8 + 2 and x1 = 3·x8 − 1, with x8 as the one free parameter.
TEST(Diophantine, DecompositionWithFreshVariables) {
  Provider p(7);
  DiophantineSystem sys(&p, false);
  ASSERT_TRUE(sys.add_equation(1, eq({{3, 0}, {5, 1}}, -1)));
  ASSERT_TRUE(sys.check());
  EXPECT_EQ(p.handed, (std::vector<int>{7, 8}));
  for (int v : {0, 1, 7})
    EXPECT_TRUE(sys.has_substitution(v)) << v;
  EXPECT_FALSE(sys.has_substitution(8));
  for (int v : {7, 8})
    EXPECT_TRUE(sys.is_artificial_var(v, false)) << v;
  // The sign of the id matters: 7 is artificial, −7 is not.
  for (int v : {0, 1, -1, -7})
    EXPECT_FALSE(sys.is_artificial_var(v, false)) << v;
  // The model queries below read what this call builds, so it comes after check() and before them.
  sys.build_model();
  Equation x0;
  ASSERT_TRUE(sys.get_model_value(0, x0));
  EXPECT_EQ(x0.to_str(), "-5*x8 + 2 = 0");
  // A free variable has no definition, which the call reports by returning false.
  EXPECT_FALSE(sys.get_model_value(8, x0));
  // 6·x0 + x1 becomes −27·x8 + 11 through the snapshot.
  qrx::la::Equation row = eq({{6, 0}, {1, 1}}, 0);
  EXPECT_TRUE(sys.apply_model(row));
  EXPECT_EQ(row.to_str(true), "-27*x8 + 11 = 0");
  // 6·x0 + 10·x1 + 4 rewrites to 0·... + 6 = 0 before division: no
  // variable left, gcd 0, and the input it used is equation 1.
  Equation out;
  std::vector<int> ids;
  QNumber g;
  // Twice equation 1 gives 6·x0 + 10·x1 = 2, and adding 4 leaves the constant 6.
  EXPECT_TRUE(sys.apply_substitution(eq({{6, 0}, {10, 1}}, 4), out, &ids, &g, nullptr));
  EXPECT_EQ(ids, std::vector<int>{1});
  EXPECT_EQ(g, QNumber(0));
  EXPECT_EQ(out.to_str(), "6 = 0");
  sys.reset();
  // Fresh variables go back in the reverse of the order they were handed out, and 7 still counts
  // as artificial after the reset.
  EXPECT_EQ(p.released, (std::vector<int>{8, 7}));
  EXPECT_TRUE(sys.is_artificial_var(7, false));
  EXPECT_EQ(sys.size(), 0u);
}

TEST(Diophantine, EquationText) {
  EXPECT_EQ(Equation().to_str(), "EMPTY");
  EXPECT_EQ(eq({}, 5).to_str(), "5 = 0");
  // Monomials print in ascending variable order whatever the order of insertion, with a
  // coefficient of 1 written out and the constant last.
  EXPECT_EQ(eq({{3, 1}, {-2, 5}, {1, -4}}, 7).to_str(), "1*x-4 + 3*x1 + -2*x5 + 7 = 0");
  Equation a = eq({{1, 0}, {2, 1}}, 3);
  // 2·(x0 + 2·x1 + 3) + 2·(−x0 + 1): x0 cancels and its monomial disappears instead of staying
  // with coefficient 0.
  a.comb_with(q(2), eq({{-1, 0}}, 1), q(2));
  EXPECT_EQ(a.to_str(), "4*x1 + 8 = 0");
}

// z3 on a conjunction of integer equations.
struct Z3Oracle {
  Z3_context ctx;
  Z3_solver solver;
  std::vector<Z3_ast> vars;
  explicit Z3Oracle(int n) {
    Z3_config cfg = Z3_mk_config();
    ctx = Z3_mk_context(cfg);
    Z3_del_config(cfg);
    solver = Z3_mk_solver(ctx);
    // Solvers are reference counted by hand even in a plain context, so the destructor drops this
    // reference before it deletes the context.
    Z3_solver_inc_ref(ctx, solver);
    for (int i = 0; i < n; ++i)
      vars.push_back(Z3_mk_const(ctx, Z3_mk_int_symbol(ctx, i), Z3_mk_int_sort(ctx)));
  }
  ~Z3Oracle() {
    Z3_solver_dec_ref(ctx, solver);
    Z3_del_context(ctx);
  }
  bool sat(const std::vector<const Equation*>& eqs) {
    // Each query starts from an empty solver, so earlier cores have no influence.
    Z3_solver_reset(ctx, solver);
    Z3_sort s = Z3_mk_int_sort(ctx);
    for (const Equation* e : eqs) {
      std::vector<Z3_ast> terms;
      for (const auto& m : e->monomials()) {
        // The variable id indexes vars directly, so only equations over input variables 0..n−1 may
        // be passed, none with fresh ids.
        Z3_ast f[2] = {Z3_mk_numeral(ctx, m.coeff.to_str().c_str(), s), vars[m.var]};
        terms.push_back(Z3_mk_mul(ctx, 2, f));
      }
      const QNumber* k = e->get_constant();
      // The constant is added even when it is 0, so the sum has at least one term for an equation
      // without monomials.
      terms.push_back(Z3_mk_numeral(ctx, (k != nullptr ? *k : QNumber()).to_str().c_str(), s));
      Z3_solver_assert(ctx, solver,
                       Z3_mk_eq(ctx,
                                Z3_mk_add(ctx, static_cast<unsigned>(terms.size()), terms.data()),
                                Z3_mk_int(ctx, 0, s)));
    }
    const Z3_lbool r = Z3_solver_check(ctx, solver);
    // An undecided answer would otherwise be returned as unsat and confirm a core wrongly.
    EXPECT_NE(r, Z3_L_UNDEF);
    return r == Z3_L_TRUE;
  }
};

// Evaluates e, drawing a value from −10..10 for a variable on first use and keeping it in vals, so
// that later calls with the same map agree on it.
QNumber value_of(const Equation& e, std::map<int, QNumber>& vals, std::mt19937& rng) {
  QNumber sum = e.get_constant() != nullptr ? *e.get_constant() : QNumber();
  for (const auto& m : e.monomials()) {
    auto it = vals.find(m.var);
    if (it == vals.end())
      it = vals.emplace(m.var, QNumber(static_cast<long>(rng() % 21) - 10)).first;
    sum += m.coeff * it->second;
  }
  return sum;
}

// Solutions from the substitutions: free variables get random integers.
void expect_integer_solution(const DiophantineSystem& sys, const std::vector<Equation>& eqs,
                             int nvars, std::mt19937& rng) {
  // One map serves all variables, because several definitions can share a free parameter.
  std::map<int, QNumber> free;
  std::vector<QNumber> x(nvars);
  for (int v = 0; v < nvars; ++v) {
    Equation def;
    // A variable without a definition is free itself. It is evaluated as 1·x_v through the same
    // map, since other definitions may mention it.
    if (sys.get_model_value(v, def))
      x[v] = value_of(def, free, rng);
    else
      x[v] = value_of(eq({{1, v}}, 0), free, rng);
  }
  // Integrality is checked separately because a fractional solution could also satisfy the
  // equations.
  for (int v = 0; v < nvars; ++v)
    ASSERT_TRUE(x[v].is_integer()) << v;
  for (const Equation& e : eqs) {
    QNumber sum = e.get_constant() != nullptr ? *e.get_constant() : QNumber();
    for (const auto& m : e.monomials())
      sum += m.coeff * x[m.var];
    ASSERT_TRUE(sum.is_zero()) << e;
  }
}

TEST(Diophantine, RandomSystemsAgreeWithZ3) {
  std::mt19937 rng(55);
  // Six variables cover the largest nvars drawn below, 2 + 4.
  Z3Oracle z3(6);
  int sat = 0, unsat = 0;
  for (int round = 0; round < 3000; ++round) {
    const int nvars = 2 + static_cast<int>(rng() % 5);
    const int neqs = 1 + static_cast<int>(rng() % 4);
    // Every fourth round uses wider coefficients, which need more
    // decompositions.
    const long range = round % 4 == 3 ? 200 : 12;
    std::vector<Equation> eqs;
    for (int i = 0; i < neqs; ++i) {
      Equation e;
      for (int v = 0; v < nvars; ++v)
        if (rng() % 3 != 0)
          e.add_monomial(QNumber(static_cast<long>(rng() % (2 * range + 1)) - range), v);
      const long k = static_cast<long>(rng() % 61) - 30;
      if (k != 0) e.add_constant(QNumber(k));
      eqs.push_back(e);
    }
    // Odd rounds are incremental; the wide rounds 3, 7, 11 and so on are all odd, so they run in
    // this mode.
    const bool incremental = round % 2 == 1;
    Provider p(1000);
    DiophantineSystem sys(&p, incremental);
    bool ok = true;
    std::size_t added = 0;
    // added also counts a refused equation, which can be named in the explanation and still has to
    // be popped.
    while (added < eqs.size() && ok) {
      ok = sys.add_equation(static_cast<int>(added + 1), eqs[added]);
      ++added;
    }
    if (ok) ok = sys.check();
    SCOPED_TRACE(round);
    if (ok) {
      // The solution built from the substitutions is the witness.
      ++sat;
      sys.build_model();
      expect_integer_solution(sys, eqs, nvars, rng);
    } else {
      ++unsat;
      std::vector<int> ids;
      sys.get_unsat_proof(&ids, nullptr);
      // An empty core would be an empty conjunction, which is satisfiable and explains nothing.
      ASSERT_FALSE(ids.empty());
      std::vector<const Equation*> core;
      for (int id : ids) {
        // The range is checked before id − 1 is used as an index; an id beyond added would name an
        // equation the system was never given.
        ASSERT_GE(id, 1);
        ASSERT_LE(id, static_cast<int>(added));
        core.push_back(&eqs[id - 1]);
      }
      // The core has to be unsat by itself, but it need not be minimal.
      ASSERT_FALSE(z3.sat(core));
    }
    if (incremental) {
      // The decrement happens before the body: with three equations added, the first pass sees
      // added = 2 and expects id 3.
      while (added-- > 0)
        EXPECT_EQ(sys.pop_equation(), static_cast<int>(added + 1));
      EXPECT_EQ(sys.size(), 0u);
      std::vector<int> handed = p.handed, released = p.released;
      std::sort(handed.begin(), handed.end());
      std::sort(released.begin(), released.end());
      // Once the stack is empty, every fresh variable must have been released exactly once;
      // sorting leaves the order of release open.
      EXPECT_EQ(handed, released);
    }
  }
  // Guards the generator: if a change made nearly all systems fall on one side, the other kind of
  // answer would hardly be tested.
  EXPECT_GT(sat, 300);
  EXPECT_GT(unsat, 300);
}

} // namespace
