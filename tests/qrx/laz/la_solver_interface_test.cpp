// The linear-arithmetic theory solver inside the CDCL engine: negated
// split equalities stay out of the simplex, long explanations wait until
// conflict analysis needs them, lemmas come out in their order, a
// retracted split comes back, and the optimisation hook keeps the
// simplex's search when there is no integer layer to ask.
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/laz/la_rig.h"
#include "qrx/preprocessing/z3_terms.h"
#include "qrx/theory/TheoryEq.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>

namespace {

using qrx::TheoryLit;
using qrx::dpll::Lit;
using qrx_test::LaRig;
using qrx_test::LaRigOptions;

qrx::QNumber value(LaRig& r, const qrx::Term_* t) {
  qrx::QNumber q;
  const qrx::Term_* v = r.la->get_model_value(t);
  EXPECT_NE(v, nullptr);
  if (v != nullptr) r.tm.is_number(v->get_symbol(), &q);
  return q;
}

bool logged(const LaRig& r, const std::string& line) {
  return r.log_text.str().find(line + "\n") != std::string::npos;
}

TEST(LaSolverInterface, NegatedSplitEqualityIsIgnoredAndSplit) {
  // x != y and x <= y: the disequality reaches the simplex only through
  // the split lemma, which makes x < y.
  LaRigOptions o;
  o.verbosity = 4;
  LaRig r(o);
  const qrx::Term_* x = r.constant("x", false);
  const qrx::Term_* y = r.constant("y", false);
  const qrx::Term_* e = r.tm.make_equal(x, y);
  r.add_clause({TheoryLit(e, true)});
  r.add_clause({TheoryLit(r.tm.make_leq(x, y), false)});
  ASSERT_TRUE(r.engine.solve());
  EXPECT_TRUE(logged(r, "LA - ignoring: (not " + e->to_str() + ")")) << r.log_text.str();
  EXPECT_EQ(r.la->term_mapper.lit_to_constraint(TheoryLit(e, true)), 0);
  EXPECT_EQ(r.la->num_eq_splits, 1u);
  EXPECT_TRUE(value(r, x) < value(r, y));

  // The positive literal is pushed like any other.
  LaRig p(o);
  const qrx::Term_* a = p.constant("a", false);
  const qrx::Term_* b = p.constant("b", false);
  const qrx::Term_* eq = p.tm.make_equal(a, b);
  p.add_clause({TheoryLit(eq, false)});
  p.add_clause({TheoryLit(p.tm.make_leq(p.num(3), a), false)});
  ASSERT_TRUE(p.engine.solve());
  EXPECT_TRUE(logged(p, "LA - assume: " + eq->to_str())) << p.log_text.str();
  EXPECT_EQ(p.log_text.str().find("ignoring"), std::string::npos);
  EXPECT_TRUE(value(p, a) == value(p, b));
}

// Records every explanation asked of the solver and its answer.
class ExplanationSpy : public qrx::LaSolverInterface {
public:
  using LaSolverInterface::LaSolverInterface;
  struct Call {
    TheoryLit lit;
    bool force;
    bool given;
    std::vector<TheoryLit> out;
  };
  bool get_explanation(TheoryLit l, bool force, std::vector<TheoryLit>& out) override {
    const bool given = LaSolverInterface::get_explanation(l, force, out);
    calls.push_back({l, force, given, given ? out : std::vector<TheoryLit>{}});
    return given;
  }
  std::vector<Call> calls;
};

TEST(LaSolverInterface, ElevenReasonsAreGivenOnlyWhenNeeded) {
  // The assumptions 1 <= x_i (i < 11) imply not(x_0 + .. + x_10 <= 10)
  // through the row of the sum: eleven reasons, one more than the default
  // threshold. The last assumption also gives q, and q with the implied
  // literal gives p and not p: conflict analysis goes past the implied
  // literal back to that assumption, and needs the literal's reason.
  LaRigOptions o;
  ExplanationSpy* spy = nullptr;
  o.make_la = [&](const qrx::Configuration& c, qrx::TermManager* tm) {
    auto s = std::make_unique<ExplanationSpy>(&c.theory.la, tm);
    spy = s.get();
    return s;
  };
  LaRig r(o);
  std::vector<const qrx::Term_*> xs;
  std::vector<TheoryLit> bounds;
  const qrx::Term_* sum = nullptr;
  for (int i = 0; i < 11; ++i) {
    xs.push_back(r.constant(("x" + std::to_string(i)).c_str(), false));
    bounds.emplace_back(r.tm.make_leq(r.num(1), xs.back()), false);
    sum = sum == nullptr ? xs.back() : r.tm.make_plus(sum, xs.back());
  }
  const qrx::Term_* s = r.tm.make_leq(sum, r.num(10));
  const qrx::Term_* p = r.tm.make_constant(r.tm.make_symbol("p", r.tm.get_bool_type()));
  const qrx::Term_* q = r.tm.make_constant(r.tm.make_symbol("q", r.tm.get_bool_type()));
  r.add_clause({~bounds.back(), TheoryLit(q, false)});
  r.add_clause({TheoryLit(s, false), TheoryLit(p, false)});
  r.add_clause({TheoryLit(s, false), TheoryLit(p, true), TheoryLit(q, true)});
  std::vector<Lit> assumptions;
  for (TheoryLit b : bounds)
    assumptions.push_back(r.lit(b));
  ASSERT_FALSE(r.engine.solve(assumptions));

  const TheoryLit not_s(s, true);
  std::vector<ExplanationSpy::Call> about_s;
  for (const auto& c : spy->calls)
    if (c.lit == not_s) about_s.push_back(c);
  ASSERT_GE(about_s.size(), 2u);
  EXPECT_FALSE(about_s.front().force);
  EXPECT_FALSE(about_s.front().given);
  const auto forced = std::find_if(about_s.begin(), about_s.end(),
                                   [](const ExplanationSpy::Call& c) { return c.force; });
  ASSERT_NE(forced, about_s.end());
  EXPECT_TRUE(forced->given);
  std::set<std::uintptr_t> got, want;
  for (TheoryLit l : forced->out)
    got.insert(l.word());
  for (TheoryLit l : bounds)
    want.insert(l.word());
  EXPECT_EQ(forced->out.size(), 11u);
  EXPECT_EQ(got, want);
  EXPECT_EQ(r.engine.final_conflict_.size(), 11u);
}

TEST(LaSolverInterface, LemmasComeBranchAndBoundThenUnitsThenSplitsNewestFirst) {
  // 1 <= 2x over the integers leaves x = 1/2: with the internal search off
  // the integer layer answers with a branch-and-bound lemma. Two constant
  // atoms and two equalities told afterwards queue two unit lemmas and two
  // splits behind it.
  LaRigOptions o;
  o.configure = [](qrx::Configuration& c) {
    c.theory.la.laz_internal_branch_and_bound = false;
    c.theory.la.laz_unit_cube_test = false;
  };
  LaRig r(o);
  const qrx::Term_* x = r.constant("x", true);
  const qrx::Term_* y = r.constant("y", true);
  const qrx::Term_* z = r.constant("z", true);
  const qrx::Term_* half = r.tm.make_leq(r.num(1), r.tm.make_times(r.num(2), x));
  r.manager.do_assume(r.lit(TheoryLit(half, false)), false);
  ASSERT_TRUE(r.manager.check_complete());
  ASSERT_TRUE(r.la->has_lemmas());
  ASSERT_FALSE(r.la->bb_clause.empty());

  const qrx::Term_* holds = r.tm.make_leq(r.num(2), r.num(3));
  const qrx::Term_* fails = r.tm.make_leq(r.num(3), r.num(2));
  const qrx::Term_* e1 = r.tm.make_equal(x, y);
  const qrx::Term_* e2 = r.tm.make_equal(y, z);
  for (const qrx::Term_* a : {holds, fails, e1, e2})
    r.atom_var(a);

  std::vector<std::vector<TheoryLit>> lemmas;
  while (r.manager.has_lemmas()) {
    std::vector<Lit> out;
    bool ghost = false, permanent = false;
    r.manager.get_lemma(out, &ghost, &permanent);
    lemmas.emplace_back();
    for (Lit l : out)
      lemmas.back().push_back(r.theory_lit(l));
  }
  ASSERT_EQ(lemmas.size(), 5u);
  // Branch and bound: x <= 0 or x >= 1, over atoms of its own.
  EXPECT_GE(lemmas[0].size(), 2u);
  for (TheoryLit l : lemmas[0])
    for (const qrx::Term_* told : {holds, fails, e1, e2})
      EXPECT_NE(l.atom(), told);
  EXPECT_EQ(lemmas[1], (std::vector<TheoryLit>{TheoryLit(fails, true)}));
  EXPECT_EQ(lemmas[2], (std::vector<TheoryLit>{TheoryLit(holds, false)}));
  ASSERT_EQ(lemmas[3].size(), 3u);
  EXPECT_EQ(lemmas[3][0], TheoryLit(e2, false));
  ASSERT_EQ(lemmas[4].size(), 3u);
  EXPECT_EQ(lemmas[4][0], TheoryLit(e1, false));
  for (int i = 3; i < 5; ++i)
    for (int j = 1; j < 3; ++j) {
      EXPECT_TRUE(lemmas[i][j].negated());
      EXPECT_EQ(lemmas[i][j].atom()->get_symbol(), r.tm.get_leq_symbol(true));
    }
}

TEST(LaSolverInterface, RetractedSplitLemmaRequeuesItsEquality) {
  // The split of x != y is made under a backtrack point; its pop retracts
  // the lemma (and the two new atoms) and the equality waits for a split
  // again, which the next solve makes.
  LaRig r;
  const qrx::Term_* x = r.constant("x", false);
  const qrx::Term_* y = r.constant("y", false);
  const qrx::Term_* e = r.tm.make_equal(x, y);
  r.add_clause({TheoryLit(e, true)});
  r.engine.push_backtrack_point();
  ASSERT_TRUE(r.engine.solve());
  EXPECT_EQ(r.la->num_eq_splits, 1u);
  EXPECT_TRUE(r.la->split_queue.empty());
  r.engine.pop_backtrack_point();
  EXPECT_EQ(r.la->split_queue, std::vector<const qrx::Term_*>{e});
  ASSERT_TRUE(r.engine.solve());
  EXPECT_EQ(r.la->num_eq_splits, 2u);
  EXPECT_FALSE(value(r, x) == value(r, y));
}

// A simplex that takes every optimum search offered to it.
class AcceptingSimplex : public qrx::la::Solver {
public:
  using Solver::Solver;
  bool set_optimization(qrx::opt::OptSearch* s, int v) override {
    search = s;
    var = v;
    return true;
  }
  void unset_optimization() override {
    search = nullptr;
    var = -1;
  }
  qrx::opt::OptSearch* search = nullptr;
  int var = -1;
};

TEST(LaSolverInterface, IntegerBoundsWithFractionalCoefficientsKeepTheirSolutions) {
  // A rational atom over integer variables, as the projections of the
  // SMT IC3 engine make them (0 <= -x/3 - 4y/3 + 4/3 once was told as
  // -x/3 - 4y/3 >= 0 with its bound rounded as if the sum were integral,
  // which made x = 0, y = 1 unsatisfiable). With x and y fixed, each atom
  // and its negation are satisfiable exactly when they hold there.
  struct Sum {
    const char* a;
    const char* b;
  };
  const Sum sums[] = {{"-1/3", "-4/3"}, {"1/2", "1/2"}, {"2/3", "0"}, {"3/4", "-5/6"}};
  const char* const bounds[] = {"-4/3", "1/3", "1/2", "1", "4/3"};
  LaRig r;
  const qrx::Term_* x = r.constant("x", true);
  const qrx::Term_* y = r.constant("y", true);
  const auto number = [&](const char* q) { return r.tm.make_number(qrx::QNumber::from_str(q)); };
  int checks = 0;
  for (const Sum& s : sums)
    for (const char* k : bounds)
      for (bool sum_left : {true, false}) {
        const qrx::Term_* sum =
            r.tm.make_plus(r.tm.make_times(number(s.a), x), r.tm.make_times(number(s.b), y));
        // sum <= k, or k <= sum.
        const qrx::Term_* atom =
            sum_left ? r.tm.make_leq(sum, number(k)) : r.tm.make_leq(number(k), sum);
        for (long xv = -2; xv <= 2; ++xv)
          for (long yv = -2; yv <= 2; ++yv) {
            const qrx::QNumber v = qrx::QNumber::from_str(s.a) * qrx::QNumber(xv) +
                                   qrx::QNumber::from_str(s.b) * qrx::QNumber(yv);
            const qrx::QNumber kq = qrx::QNumber::from_str(k);
            const bool holds = sum_left ? !(kq < v) : !(v < kq);
            for (bool negated : {false, true}) {
              const std::vector<Lit> assumptions = {
                  r.lit(TheoryLit(r.tm.make_equal(x, r.num(xv)), false)),
                  r.lit(TheoryLit(r.tm.make_equal(y, r.num(yv)), false)),
                  r.lit(TheoryLit(atom, negated))};
              EXPECT_EQ(r.engine.solve(assumptions), holds != negated)
                  << (negated ? "not " : "") << atom->to_str() << " at x = " << xv
                  << ", y = " << yv;
              ++checks;
            }
          }
      }
  EXPECT_EQ(checks, 4 * 5 * 2 * 25 * 2);
}

TEST(LaSolverInterface, RandomFractionalIntegerBoundsAgreeWithZ3) {
  // Random conjunctions over three integer variables of bounds with
  // fractional coefficients (as projections make them) and integer
  // equalities (which the integer layer eliminates), each in a random
  // polarity, decided one after another by one engine under assumptions:
  // every answer is z3's.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> num(-6, 6), den(1, 4), pick(0, 2);
  LaRig r;
  qrx_test::Z3Terms z3(r.tm);
  const qrx::Term_* vars[] = {r.constant("x", true), r.constant("y", true), r.constant("z", true)};
  const auto fraction = [&] {
    return r.tm.make_number(qrx::QNumber(num(rng)) / qrx::QNumber(den(rng)));
  };
  const auto var = [&] { return vars[pick(rng)]; };
  int decided = 0, agreed = 0;
  const int rounds = 300;
  for (int round = 0; round < rounds; ++round) {
    std::vector<TheoryLit> lits;
    for (int k = 0; k < 3; ++k) {
      const qrx::Term_* sum =
          r.tm.make_plus(r.tm.make_times(fraction(), var()), r.tm.make_times(fraction(), var()));
      lits.emplace_back(r.tm.make_leq(sum, fraction()), rng() % 2 == 0);
    }
    const qrx::Term_* e = r.tm.make_plus(r.tm.make_times(r.num(1 + pick(rng)), var()),
                                         r.tm.make_times(r.num(num(rng)), var()));
    lits.emplace_back(r.tm.make_equal(e, r.num(num(rng))), rng() % 4 == 0);
    std::vector<Lit> assumptions;
    const qrx::Term_* f = r.tm.get_true_term();
    for (TheoryLit l : lits) {
      assumptions.push_back(r.lit(l));
      f = r.tm.make_and(f, l.negated() ? r.tm.make_not(l.atom()) : l.atom());
    }
    const bool got = r.engine.solve(assumptions);
    const Z3_lbool want = z3.check(f);
    if (want == Z3_L_UNDEF) continue;
    ++decided;
    EXPECT_EQ(got, want == Z3_L_TRUE) << f->to_str();
    if (got == (want == Z3_L_TRUE)) ++agreed;
  }
  EXPECT_GE(decided, rounds - rounds / 20);
  EXPECT_EQ(agreed, decided);
}

TEST(LaSolverInterface, InequalitiesAroundAPointAgreeWithZ3AndTheirModelsHold) {
  // Random conjunctions of sparse inequalities over integer variables in a
  // box around a hidden point, each row holding there up to a slack or cut
  // past it, decided by a fresh engine of the default configuration (no
  // equality: the internal search is off, the unit cube test alone runs).
  // Roomy systems end in the cube test's rounded model, thin ones in the
  // lemmas; every answer is z3's and every model satisfies every row.
  struct Row {
    std::vector<std::pair<long, int>> monos;
    bool upper;
    long k;
  };
  Z3_config zc = Z3_mk_config();
  Z3_context ctx = Z3_mk_context(zc);
  Z3_del_config(zc);
  Z3_solver zs = Z3_mk_solver(ctx);
  Z3_solver_inc_ref(ctx, zs);
  int sat = 0, unsat = 0, cube_models = 0, undecided = 0;
  const int rounds = 400;
  for (std::uint32_t seed = 1; seed <= rounds; ++seed) {
    std::mt19937 rng(seed);
    const auto pick = [&](long lo, long hi) {
      return lo + static_cast<long>(rng() % static_cast<unsigned long>(hi - lo + 1));
    };
    const int n = static_cast<int>(pick(3, 8));
    const long radius = std::vector<long>{1, 2, 4, 12}[rng() % 4];
    const long big = seed % 2 == 0 ? 9 : 3;
    std::vector<long> at;
    std::vector<Row> rows;
    for (int i = 0; i < n; ++i) {
      at.push_back(pick(-20, 20));
      rows.push_back({{{1, i}}, true, at.back() + radius});
      rows.push_back({{{1, i}}, false, at.back() - radius});
    }
    for (long j = 0, m = pick(n, 2 * n); j < m; ++j) {
      Row row{{}, rng() % 2 == 0, 0};
      long v = 0;
      for (int t = 0; t < 3; ++t) {
        const int i = static_cast<int>(rng() % static_cast<unsigned>(n));
        if (std::any_of(row.monos.begin(), row.monos.end(), [&](auto& m) { return m.second == i; }))
          continue;
        const long a = pick(-big, big) | 1;
        row.monos.emplace_back(a, i);
        v += a * at[static_cast<std::size_t>(i)];
      }
      // Mostly a slack of 0 to 2 past the point, sometimes a cut through it.
      const long slack = rng() % 6 == 0 ? -pick(1, 3) : pick(0, 2);
      row.k = row.upper ? v + slack : v - slack;
      rows.push_back(row);
    }
    LaRig r;
    std::vector<const qrx::Term_*> x;
    std::vector<Z3_ast> zx;
    for (int i = 0; i < n; ++i) {
      const std::string name = "x" + std::to_string(i);
      x.push_back(r.constant(name.c_str(), true));
      zx.push_back(Z3_mk_const(ctx, Z3_mk_string_symbol(ctx, name.c_str()), Z3_mk_int_sort(ctx)));
    }
    Z3_solver_push(ctx, zs);
    for (const Row& row : rows) {
      const qrx::Term_* sum = nullptr;
      std::vector<Z3_ast> zsum;
      for (const auto& [a, i] : row.monos) {
        const qrx::Term_* m = r.tm.make_times(r.num(a), x[static_cast<std::size_t>(i)]);
        sum = sum == nullptr ? m : r.tm.make_plus(sum, m);
        Z3_ast f[2] = {Z3_mk_int64(ctx, a, Z3_mk_int_sort(ctx)), zx[static_cast<std::size_t>(i)]};
        zsum.push_back(Z3_mk_mul(ctx, 2, f));
      }
      r.add_clause({TheoryLit(
          row.upper ? r.tm.make_leq(sum, r.num(row.k)) : r.tm.make_leq(r.num(row.k), sum), false)});
      Z3_ast zk = Z3_mk_int64(ctx, row.k, Z3_mk_int_sort(ctx));
      Z3_ast za = Z3_mk_add(ctx, static_cast<unsigned>(zsum.size()), zsum.data());
      Z3_solver_assert(ctx, zs, row.upper ? Z3_mk_le(ctx, za, zk) : Z3_mk_ge(ctx, za, zk));
    }
    const Z3_lbool want = Z3_solver_check(ctx, zs);
    Z3_solver_pop(ctx, zs, 1);
    if (want == Z3_L_UNDEF) {
      ++undecided;
      continue;
    }
    const std::string what = "seed " + std::to_string(seed);
    const bool got = r.engine.solve();
    ASSERT_EQ(got, want == Z3_L_TRUE) << what;
    if (!got) {
      ++unsat;
      continue;
    }
    ++sat;
    if (r.la->laz_solver != nullptr && r.la->laz_solver->model_kind == 4) ++cube_models;
    r.la->build_model();
    std::vector<qrx::QNumber> values;
    for (const qrx::Term_* t : x)
      values.push_back(value(r, t));
    for (const Row& row : rows) {
      qrx::QNumber v;
      for (const auto& [a, i] : row.monos) {
        ASSERT_TRUE(values[static_cast<std::size_t>(i)].is_integer()) << what;
        v += qrx::QNumber(a) * values[static_cast<std::size_t>(i)];
      }
      const qrx::QNumber k(row.k);
      EXPECT_TRUE(row.upper ? !(k < v) : !(v < k)) << what << ": a row fails in the model";
    }
  }
  Z3_solver_dec_ref(ctx, zs);
  Z3_del_context(ctx);
  std::printf("sat %d (the cube test alone %d) unsat %d, z3 undecided %d\n", sat, cube_models,
              unsat, undecided);
  EXPECT_LE(undecided, rounds / 20);
  EXPECT_GT(cube_models, rounds / 10);
  EXPECT_GT(sat - cube_models, rounds / 10);
  EXPECT_GT(unsat, rounds / 20);
}

TEST(LaSolverInterface, OptimisationOverIntegerAtomsWithoutTheIntegerLayer) {
  // With the integer layer off the simplex alone serves the search, and
  // keeps it; with the layer on, the layer's refusal withdraws the offer.
  struct Case {
    bool laz_enabled;
    bool accepted;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    LaRigOptions o;
    o.configure = [&](qrx::Configuration& cfg) { cfg.theory.la.laz_enabled = c.laz_enabled; };
    LaRig r(o);
    auto* simplex = new AcceptingSimplex(false, 0);
    delete r.la->la_solver;
    r.la->la_solver = simplex;
    const qrx::Term_* x = r.constant("x", true);
    r.manager.do_assume(r.lit(TheoryLit(r.tm.make_leq(x, r.num(3)), false)), false);
    ASSERT_TRUE(r.la->has_int_atoms);
    ASSERT_TRUE(r.manager.check_complete());
    int token = 0;
    auto* search = reinterpret_cast<qrx::opt::OptSearch*>(&token);
    r.la->set_optimization_access(
        {[&](qrx::opt::OptSearch* s) { return s == search ? x : nullptr; }, nullptr});
    const std::string what = c.laz_enabled ? "integer layer on" : "integer layer off";
    EXPECT_EQ(r.la->optimization_set(search), c.accepted) << what;
    EXPECT_EQ(simplex->search, c.accepted ? search : nullptr) << what;
    EXPECT_EQ(r.la->laz_solver != nullptr, c.laz_enabled) << what;
    EXPECT_TRUE(r.la->optimization_store_optimum()) << what;
    EXPECT_TRUE(r.la->optimization_unset()) << what;
    EXPECT_EQ(simplex->search, nullptr) << what;
    EXPECT_FALSE(r.la->optimization_store_optimum()) << what;
  }
}

TEST(LaSolverInterface, PairFoundDifferentStaysApartInTheModel) {
  // 1 < x <= 2 puts x at 1 + δ in the abstract model: 2x and 3 differ
  // there, though some values of δ would make them meet. The answer is
  // kept as a row that the model keeps apart.
  for (const int upper : {2, 3, 4}) {
    LaRig r;
    const qrx::Term_* x = r.constant("x", false);
    r.la->notify_interface_term(x);
    r.manager.do_assume(r.lit(TheoryLit(r.tm.make_leq(x, r.num(1)), true)), false);
    r.manager.do_assume(r.lit(TheoryLit(r.tm.make_leq(x, r.num(upper)), false)), false);
    ASSERT_TRUE(r.manager.check_complete());
    r.la->build_abstract_model();
    const qrx::Term_* twice = r.tm.make_times(r.num(2), x);
    EXPECT_EQ(r.la->model_equality(twice, r.num(3)), qrx::l_False) << upper;
    EXPECT_EQ(r.la->model_disequalities.size(), 1u) << upper;
    r.la->build_model();
    const qrx::QNumber v = value(r, x);
    EXPECT_TRUE(qrx::QNumber(1) < v && !(qrx::QNumber(upper) < v)) << upper;
    EXPECT_FALSE(v * qrx::QNumber(2) == qrx::QNumber(3)) << upper;
  }
}

TEST(LaSolverInterface, InterpolantsOfItsConflicts) {
  // A = {x <= y, y <= z}, B = {z < x}: the interpolant of the solver's
  // conflict speaks of x and z only, follows from A and contradicts B, in
  // each mode; a mode outside 0..2 runs as 0.
  for (const int mode : {0, 1, 2, 5}) {
    LaRigOptions o;
    o.proofs = true;
    o.configure = [&](qrx::Configuration& c) { c.theory.la.interpolation_mode = mode; };
    LaRig r(o);
    const qrx::Term_* x = r.constant("x", false);
    const qrx::Term_* y = r.constant("y", false);
    const qrx::Term_* z = r.constant("z", false);
    const std::vector<TheoryLit> a = {TheoryLit(r.tm.make_leq(x, y), false),
                                      TheoryLit(r.tm.make_leq(y, z), false)};
    const TheoryLit b(r.tm.make_leq(x, z), true);
    bool ok = true;
    for (TheoryLit l : {a[0], a[1], b}) {
      r.manager.do_assume(r.lit(l), false);
      ok = ok && !r.manager.conflict();
    }
    ASSERT_FALSE(ok && r.manager.check_complete()) << mode;
    std::vector<TheoryLit> conflict;
    r.la->get_conflict(conflict);
    EXPECT_EQ(conflict.size(), 3u) << mode;
    qrx::proof::Proof* p = r.la->get_conflict_proof();
    qrx::itp::AtomClassifier groups;
    groups.engine = &r.engine;
    qrx::itp::TheoryAtomClassifier tc(&groups);
    for (TheoryLit l : a)
      tc.add_A_atom(l.atom());
    tc.add_B_atom(b.atom());
    const qrx::Term_* i = r.la->get_theory_interpolant(&tc, p);
    qrx::proof::release(p);
    const std::string what = "mode " + std::to_string(mode) + ": " + i->to_str();
    EXPECT_EQ(r.la->interpolator->get_mode(), mode == 5 ? 0 : mode) << what;
    const auto formula = [&](TheoryLit l) {
      return l.negated() ? r.tm.make_not(l.atom()) : l.atom();
    };
    qrx_test::Z3Terms z3(r.tm);
    EXPECT_EQ(
        z3.check(r.tm.make_and(r.tm.make_and(formula(a[0]), formula(a[1])), r.tm.make_not(i))),
        Z3_L_FALSE)
        << what;
    EXPECT_EQ(z3.check(r.tm.make_and(i, formula(b))), Z3_L_FALSE) << what;
    EXPECT_EQ(i->to_str().find('y'), std::string::npos) << what;
  }
}

TEST(LaSolverInterface, AbstractModelAnswersHoldInTheRationalModel) {
  // Random satisfiable conjunctions over interface variables: every pair
  // the abstract model calls equal is equal in the model built after it,
  // every pair it calls different differs there (the integer layer's
  // models included).
  int equal = 0, different = 0, models = 0;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    const bool ints = seed % 2 == 0;
    // The internal search's models too, equalities or not; at a third of
    // the seeds the default, where the unit cube test alone runs without
    // equalities.
    LaRigOptions o;
    o.configure = [seed](qrx::Configuration& c) {
      c.theory.la.laz_internal_branch_and_bound_without_equalities = seed % 3 != 0;
    };
    LaRig r(o);
    std::vector<const qrx::Term_*> x;
    for (int i = 0; i < 4; ++i)
      x.push_back(r.constant(("x" + std::to_string(i)).c_str(), ints));
    for (const qrx::Term_* t : x)
      r.la->notify_interface_term(t);
    const auto operand = [&] { return x[rng() % x.size()]; };
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i) {
      const qrx::Term_* lhs = r.tm.make_plus(operand(), r.tm.make_times(r.num(2), operand()));
      const qrx::Term_* k = r.num(static_cast<long>(rng() % 7) - 3);
      const qrx::Term_* atom = rng() % 3 == 0 ? r.tm.make_equal(lhs, k) : r.tm.make_leq(lhs, k);
      r.manager.do_assume(r.lit(TheoryLit(atom, false)), false);
      ok = !r.manager.conflict() && r.manager.check_complete();
    }
    if (!ok || r.la->has_lemmas()) continue;
    ++models;
    r.la->build_abstract_model();
    std::vector<std::pair<std::pair<const qrx::Term_*, const qrx::Term_*>, qrx::lbool>> answers;
    for (std::size_t i = 0; i < x.size(); ++i)
      for (std::size_t j = i + 1; j < x.size(); ++j) {
        // A sum is no LA variable: its answer goes through its linear form.
        const qrx::Term_* b = j % 2 == 0 ? x[j] : r.tm.make_plus(x[j], r.num(1));
        answers.push_back({{x[i], b}, r.la->model_equality(x[i], b)});
      }
    r.la->build_model();
    for (const auto& [pair, answer] : answers) {
      const std::string what = "seed " + std::to_string(seed) + ": " + pair.first->to_str() +
                               " and " + pair.second->to_str();
      const qrx::Term_* va = r.la->get_model_value(pair.first);
      const qrx::Term_* vb = r.la->get_model_value(pair.second);
      ASSERT_NE(va, nullptr) << what;
      ASSERT_NE(vb, nullptr) << what;
      if (answer == qrx::l_True) {
        ++equal;
        EXPECT_EQ(va, vb) << what;
      } else if (answer == qrx::l_False) {
        ++different;
        EXPECT_NE(va, vb) << what;
      }
    }
  }
  EXPECT_GT(models, 50);
  EXPECT_GT(equal, 25);
  EXPECT_GT(different, 250);
}

TEST(LaSolverInterface, EqualityReceivedAfterTheInternalSearchHoldsInTheModel) {
  // An equality between interface terms that the E-graph sends after a
  // check whose model came from the internal search, and that holds in
  // that model: the model built after the next check satisfies it, and
  // every atom, through the separation of the interface values and of the
  // model's disequalities (which once moved the internal values as if the
  // equality had never come).
  int kept = 0;
  for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
    std::mt19937 rng(seed);
    LaRigOptions o;
    o.configure = [](qrx::Configuration& c) {
      c.theory.la.laz_internal_branch_and_bound_without_equalities = true;
    };
    LaRig r(o);
    const qrx::Symbol* f =
        r.tm.make_symbol("f", r.tm.get_function_type({r.tm.get_int_type()}, r.tm.get_int_type()));
    std::vector<const qrx::Term_*> terms;
    for (int i = 0; i < 3; ++i) {
      const qrx::Term_* x = r.constant(("x" + std::to_string(i)).c_str(), true);
      terms.push_back(x);
      terms.push_back(r.tm.make_term(f, {x}));
    }
    for (const qrx::Term_* t : terms)
      r.la->notify_interface_term(t);
    const auto operand = [&] { return terms[rng() % terms.size()]; };
    std::vector<const qrx::Term_*> atoms;
    bool ok = true;
    for (int i = 0; i < 5 && ok; ++i) {
      const qrx::Term_* lhs = r.tm.make_plus(r.tm.make_times(r.num(2), operand()),
                                             r.tm.make_times(r.num(3), operand()));
      const qrx::Term_* k = r.num(static_cast<long>(rng() % 9) - 4);
      atoms.push_back(rng() % 2 == 0 ? r.tm.make_leq(lhs, k) : r.tm.make_leq(k, lhs));
      r.manager.do_assume(r.lit(TheoryLit(atoms.back(), false)), false);
      ok = !r.manager.conflict() && r.manager.check_complete();
    }
    if (!ok || r.la->has_lemmas() || r.la->laz_solver == nullptr ||
        r.la->laz_solver->model_kind < 3)
      continue;
    r.la->build_abstract_model();
    const qrx::Term_* p = nullptr;
    const qrx::Term_* q = nullptr;
    for (std::size_t i = 0; i < terms.size() && p == nullptr; ++i)
      for (std::size_t j = i + 1; j < terms.size() && p == nullptr; ++j)
        if (r.la->model_equality(terms[i], terms[j]) == qrx::l_True) {
          p = terms[i];
          q = terms[j];
        }
    if (p == nullptr) continue;
    ++kept;
    qrx::TheoryEq eq(p, q);
    const std::string what =
        "seed " + std::to_string(seed) + ": " + p->to_str() + " = " + q->to_str();
    ASSERT_TRUE(r.la->assume(&eq)) << what;
    ASSERT_TRUE(r.manager.check_complete()) << what;
    ASSERT_FALSE(r.la->has_lemmas()) << what;
    r.la->build_abstract_model();
    for (std::size_t i = 0; i < terms.size(); ++i)
      for (std::size_t j = i + 1; j < terms.size(); ++j)
        (void)r.la->model_equality(terms[i], terms[j]);
    r.la->build_model();
    EXPECT_TRUE(value(r, p) == value(r, q)) << what;
    for (const qrx::Term_* a : atoms)
      EXPECT_FALSE(value(r, a->get_child(1)) < value(r, a->get_child(0)))
          << what << ": " << a->to_str();
  }
  EXPECT_GT(kept, 20);
}

} // namespace
