// The difference-logic solver against the simplex and z3 (in process) on
// random conjunctions of difference bounds x − y ⋈ k and single bounds
// ±x ⋈ k, over the integers and the rationals. Each conjunction is first
// decided as a whole by all three; then its literals are pushed one by
// one, every check compared with the simplex, every conflict shown unsat
// by z3 (every fourth problem) and its failing literal popped, so that
// consecutive conflicts feed the lemma search; every lemma it queues must
// be valid.
#include "qrx/dl/Solver.h"
#include "qrx/la/la_support.h"
#include "qrx/preprocessing/z3_terms.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using qrx::QNumber;
using qrx::TheoryLit;
using qrx::la::DNumber;
using qrx::la::LinearTerm;
using qrx_test::LaVocabulary;
using qrx_test::Literal;

// Tells the bound of a mapped constraint to the difference-logic solver
// in the form in which the constraint mapper gives it to the simplex: on
// the row of the constraint's slack (flipped when the slack stands for the
// negated sum), or on its single variable.
void tell_dl(qrx::dl::Solver& dl, qrx::la::ConstraintMapper& cm, int id, const LinearTerm& lt,
             bool is_int) {
  const int s = cm.map_constraint(id, lt);
  QNumber k = lt.rhs_value;
  int rel = lt.relation, var = 0;
  const qrx::la::Equation* eq = nullptr;
  bool flip = s < 0;
  if (s != 0) {
    eq = cm.get_equation(s < 0 ? -s : s);
  } else {
    var = lt.linear_sum.monomials()[0].var;
    flip = lt.linear_sum.monomials()[0].coeff.sign() < 0;
  }
  if (flip) {
    k = -k;
    rel = LinearTerm::flip_op(rel);
  }
  switch (rel) {
  case LinearTerm::LT:
    dl.tell_upper_bound(id, var, eq, is_int ? DNumber(k - 1L, 0) : DNumber(k, -1));
    break;
  case LinearTerm::LE:
    dl.tell_upper_bound(id, var, eq, DNumber(k, 0));
    break;
  case LinearTerm::EQ:
    dl.tell_equal_bound(id, var, eq, DNumber(k, 0));
    break;
  case LinearTerm::GE:
    dl.tell_lower_bound(id, var, eq, DNumber(k, 0));
    break;
  case LinearTerm::GT:
    dl.tell_lower_bound(id, var, eq, is_int ? DNumber(k + 1L, 0) : DNumber(k, 1));
    break;
  default:
    dl.tell_diseq_bound(id, var, eq, DNumber(k, 0));
    break;
  }
}

Literal random_difference(std::mt19937& rng, int nvars, bool ints) {
  Literal l;
  const int x = static_cast<int>(rng() % nvars);
  if (rng() % 4 == 0) {
    l.monos.emplace_back(QNumber(rng() % 2 == 0 ? 1 : -1), x);
  } else {
    int y = static_cast<int>(rng() % (nvars - 1));
    if (y >= x) ++y;
    l.monos.emplace_back(QNumber(1), x);
    l.monos.emplace_back(QNumber(-1), y);
  }
  const unsigned r = rng() % 10;
  l.rel = r < 3 ? 0 : r < 5 ? 1 : r < 7 ? 2 : r < 9 ? 3 : 4;
  l.k = qrx_test::random_rational(rng, 6, !ints);
  l.swap = rng() % 2 == 0;
  return l;
}

struct Tallies {
  int agreed = 0, sat = 0, unsat = 0, conflicts = 0, lemmas = 0, searches = 0;
};

// One term manager and one z3 context serve every problem: the integer
// and the rational variables have names of their own.
struct Shared {
  qrx::TermManager tm;
  LaVocabulary ints{tm, 8, true, "i"};
  LaVocabulary reals{tm, 8, false, "r"};
  qrx_test::Z3Terms z3{tm};
};

void run_seed(std::uint32_t seed, Shared& sh, Tallies& t) {
  std::mt19937 rng(seed);
  const bool ints = seed % 2 == 0;
  const int nvars = 3 + static_cast<int>(rng() % 6);
  const int n = 4 + static_cast<int>(rng() % 21);
  const std::string what = "seed " + std::to_string(seed);

  qrx::Configuration cfg;
  qrx::TermManager& tm = sh.tm;
  LaVocabulary& v = ints ? sh.ints : sh.reals;
  qrx_test::Z3Terms& z3 = sh.z3;
  qrx::la::LinearTermMapper lm(&tm);
  qrx::la::ConstraintMapper cm(&lm);
  qrx::la::Solver simplex(false, 0);
  qrx::dl::Solver dl(&cfg.theory.la, &lm, &tm);

  std::vector<int> ids;
  std::vector<TheoryLit> lits;
  for (int i = 0; i < n; ++i) {
    const Literal l = random_difference(rng, nvars, ints);
    auto [atom, neg] = qrx_test::to_term(v, l);
    LinearTerm lt;
    const int id = lm.map_term(atom, neg, &lt, true);
    if (lt.linear_sum.size() == 0 || !lt.is_dl() ||
        std::find(ids.begin(), ids.end(), id) != ids.end())
      continue;
    ASSERT_TRUE(cm.tell_constraint(&simplex, id, lt, ints)) << what;
    tell_dl(dl, cm, id, lt, ints);
    ASSERT_TRUE(dl.has_constraint(id)) << what;
    ids.push_back(id);
    lits.emplace_back(atom, neg);
  }
  // Checks the active literals (indices into ids) on both solvers; z3
  // judges when asked; a conflict must name active ids and be unsat.
  // True when the active set is consistent.
  auto check = [&](const std::vector<std::size_t>& active, bool judge, bool judge_conflict) {
    const bool d = dl.check(false);
    EXPECT_EQ(d, !dl.is_unsat()) << what;
    EXPECT_EQ(d, simplex.check(false)) << what << ": the simplex differs";
    if (judge) {
      std::vector<TheoryLit> on;
      for (std::size_t i : active)
        on.push_back(lits[i]);
      const Z3_lbool r = z3.check(qrx_test::conjunction(tm, on));
      EXPECT_NE(r, Z3_L_UNDEF) << what;
      EXPECT_EQ(d, r == Z3_L_TRUE) << what << ": z3 differs";
      ++t.agreed;
      ++(d ? t.sat : t.unsat);
    }
    if (d) return true;
    std::vector<int> conflict;
    EXPECT_TRUE(dl.get_conflict_set(&conflict));
    EXPECT_FALSE(conflict.empty()) << what;
    std::vector<TheoryLit> core;
    for (int c : conflict) {
      const auto at =
          std::find_if(active.begin(), active.end(), [&](std::size_t i) { return ids[i] == c; });
      if (at == active.end()) {
        ADD_FAILURE() << what << ": the conflict names the inactive id " << c;
        return false;
      }
      core.push_back(lits[*at]);
    }
    if (judge_conflict) {
      EXPECT_EQ(z3.check(qrx_test::conjunction(tm, core)), Z3_L_FALSE)
          << what << ": the conflict is satisfiable";
      ++t.conflicts;
    }
    return false;
  };

  // The whole conjunction at once.
  std::vector<std::size_t> active;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    simplex.push_constraint(ids[i]);
    dl.push_constraint(ids[i]);
    active.push_back(i);
  }
  check(active, true, true);
  for (std::size_t i = ids.size(); i-- > 0;) {
    ASSERT_EQ(simplex.pop_constraint(), ids[i]) << what;
    dl.pop_constraint(ids[i]);
  }

  // One by one, dropping each literal that makes the set inconsistent.
  active.clear();
  for (std::size_t i = 0; i < ids.size(); ++i) {
    simplex.push_constraint(ids[i]);
    dl.push_constraint(ids[i]);
    active.push_back(i);
    if (check(active, seed % 16 == 0, seed % 4 == 0)) continue;
    ASSERT_EQ(simplex.pop_constraint(), ids[i]) << what;
    dl.pop_constraint(ids[i]);
    active.pop_back();
  }
  if (::testing::Test::HasFailure()) return;

  // Every queued lemma is valid.
  std::vector<TheoryLit> lemma;
  while (dl.has_lemmas()) {
    const qrx::TheoryLemmaInfo info = dl.get_lemma(lemma);
    const auto* clause = static_cast<const qrx::Term_*>(info.handle);
    ASSERT_EQ(info.flags, 11) << what;
    ASSERT_EQ(z3.check(tm.make_not(clause)), Z3_L_FALSE)
        << what << ": the lemma " << clause->to_str() << " is not valid";
    // Its literals are those of the clause, the last one the implied bound.
    const qrx::Term_* joined = nullptr;
    for (TheoryLit l : lemma) {
      const qrx::Term_* u = l.negated() ? tm.make_not(l.atom()) : l.atom();
      joined = joined == nullptr ? u : tm.make_or(joined, u);
    }
    ASSERT_EQ(joined, clause) << what;
    ++t.lemmas;
  }
  t.searches += static_cast<int>(dl.graph().num_searches());
}

TEST(DlDifferential, ConjunctionsAgreeWithTheSimplexAndZ3) {
  Tallies t;
  Shared shared;
  for (std::uint32_t seed = 1; seed <= 5200; ++seed) {
    run_seed(seed, shared, t);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GE(t.agreed, 5000);
  EXPECT_GT(t.sat, 1000);
  EXPECT_GT(t.unsat, 1000);
  EXPECT_GT(t.searches, 500);
  EXPECT_GT(t.lemmas, 500);
  std::printf("dl: %d conjunctions judged (%d sat, %d unsat), %d conflicts, %d searches, %d "
              "lemmas\n",
              t.agreed, t.sat, t.unsat, t.conflicts, t.searches, t.lemmas);
}

} // namespace
