// The linear arithmetic core piece by piece: delta-rationals, rows, the
// term and constraint mappers, and the simplex's conflicts, implications,
// pops and models on small hand-made problems.
#include "qrx/la/la_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <sstream>

namespace {

using qrx::QNumber;
using qrx::la::ConstraintMapper;
using qrx::la::DNumber;
using qrx::la::Equation;
using qrx::la::LinearTerm;
using qrx::la::LinearTermMapper;
using qrx::la::RangeConstraint;
using qrx::la::Solver;
using qrx_test::FarkasChecker;
using qrx_test::LaVocabulary;

QNumber q(long n, long d = 1) {
  return QNumber(n) / QNumber(d);
}

TEST(DNumber, Table) {
  const DNumber one_minus(q(1), -1), one(q(1), 0), three(q(3), 0);
  struct Cmp {
    DNumber a, b;
    int want;
  } cmps[] = {
      {one_minus, one, -1},
      {DNumber(q(1), 5), DNumber(q(2), -7), -1},
      {DNumber::minus_inf, DNumber::plus_inf, -1},
      {DNumber::plus_inf, DNumber::minus_inf, 1},
      {DNumber::plus_inf, DNumber::plus_inf, 0},
      {three, DNumber::plus_inf, -1},
      {DNumber::plus_inf, three, 1},
      {three, DNumber::minus_inf, 1},
      {DNumber::minus_inf, three, -1},
      {DNumber(q(3), 0), three, 0},
      {three - three, DNumber(), 0},
  };
  for (const Cmp& c : cmps) {
    EXPECT_EQ(DNumber::compare(c.a, c.b), c.want) << c.a << " vs " << c.b;
  }

  EXPECT_EQ((three - DNumber::plus_inf).to_str(), "+INF");
  EXPECT_EQ((DNumber::minus_inf + three).to_str(), "-INF");
  EXPECT_EQ((DNumber::plus_inf * q(-2)).to_str(), "+INF");
  EXPECT_EQ(DNumber::minus_inf.to_str(), "-INF");
  EXPECT_EQ(DNumber(q(3, 2), -1).to_str(), "<3/2,-1>");
  EXPECT_EQ(DNumber().to_str(), "<0,0>");
  EXPECT_EQ((DNumber(q(1, 2), 1) * q(-4)).to_str(), "<-2,-4>");

  struct Floor {
    DNumber v;
    QNumber want;
  } floors[] = {{DNumber(q(3), -1), q(2)},
                {DNumber(q(3), 1), q(3)},
                {DNumber(q(5, 2), -1), q(2)},
                {DNumber(q(-5, 2), 0), q(-3)}};
  for (const Floor& f : floors) {
    EXPECT_EQ(f.v.floor(), f.want) << f.v;
  }
}

TEST(DNumber, SharedNodesAreCopiedOnWrite) {
  DNumber z;
  z += DNumber(q(2), 1);
  EXPECT_EQ(DNumber::zero.to_str(), "<0,0>");
  EXPECT_EQ(z.to_str(), "<2,1>");
  DNumber shared = z;
  EXPECT_TRUE(shared.same_node(z));
  EXPECT_EQ(z.node_count(), 2);
  z += DNumber(q(1), 0);
  EXPECT_EQ(shared.to_str(), "<2,1>");
  EXPECT_EQ(z.to_str(), "<3,1>");
  const DNumber* self = &z;
  z = *self;
  EXPECT_EQ(z.to_str(), "<3,1>");
  // In place when owned alone.
  DNumber own(q(1), 0);
  own += DNumber(q(1), 0);
  EXPECT_EQ(own.node_count(), 1);
  EXPECT_EQ(own.to_str(), "<2,0>");
}

// add_product is += of the product: on the zero, a shared node, an owned
// one and the infinities, and it leaves the other handles of a shared node
// as they were.
TEST(DNumber, AddProductIsTheSumOfTheProduct) {
  const DNumber values[] = {DNumber(),        DNumber(q(2), 1),  DNumber(q(-3, 2), -1),
                            DNumber(q(5), 0), DNumber::plus_inf, DNumber::minus_inf};
  const QNumber factors[] = {q(0), q(1), q(-2), q(7, 3)};
  for (const DNumber& a : values)
    for (const DNumber& y : values)
      for (const QNumber& k : factors)
        for (bool shared : {false, true}) {
          DNumber want = a;
          want += y * k;
          // A node of its own, shared with another handle or not.
          DNumber got = a.is_infinite() ? a : DNumber(a.rational(), a.delta());
          DNumber other;
          if (shared) other = got;
          const std::string before = got.to_str();
          got.add_product(y, k);
          EXPECT_EQ(got.to_str(), want.to_str()) << a << " + " << y << " * " << k.to_str();
          if (shared) {
            EXPECT_EQ(other.to_str(), before) << a << " + " << y << " * " << k.to_str();
          }
        }
  // Owned alone, the sum is written in place.
  DNumber own(q(1), 0);
  own.add_product(DNumber(q(3), 1), q(2));
  EXPECT_EQ(own.node_count(), 1);
  EXPECT_EQ(own.to_str(), "<7,2>");
}

TEST(Equation, MonomialsSubstitutionAndText) {
  Equation e;
  e.add_monomial(q(1), 7);
  e.add_monomial(q(1), 2);
  e.add_monomial(q(1), 5);
  EXPECT_EQ(e.get_variables(), (std::vector<int>{2, 5, 7}));
  e.add_monomial(q(-1), 5);
  e.add_monomial(q(0), 9);
  EXPECT_EQ(e.to_str(true), "1*x2 + 1*x7 = 0");
  EXPECT_EQ(e.get_coeff(5), Equation::coeff_zero);

  Equation k;
  k.add_constant(q(2));
  k.add_constant(q(-2));
  EXPECT_EQ(k.to_str(true), "EMPTY");
  k.add_monomial(q(2), 3);
  k.add_monomial(q(-1), 5);
  k.add_constant(q(7));
  EXPECT_EQ(k.to_str(true), "2*x3 + -1*x5 + 7 = 0");
  Equation copy = k;
  copy.mult(q(2));
  EXPECT_EQ(k.to_str(true), "2*x3 + -1*x5 + 7 = 0");
  EXPECT_EQ(copy.to_str(true), "4*x3 + -2*x5 + 14 = 0");

  Equation r;
  r.add_monomial(q(2), 1);
  r.add_monomial(q(4), 3);
  r.change_basic_var(3);
  EXPECT_EQ(r.get_basic_var(), 3);
  EXPECT_EQ(r.to_str(true), "-1/2*x1 + -1*x3 = 0");
  EXPECT_EQ(r.to_str(false), "-1/2*x1 = 0");

  Equation a, def;
  a.add_monomial(q(1), 1);
  a.add_monomial(q(3), 2);
  def.add_monomial(q(1), 4);
  def.add_monomial(q(-1), 2);
  a.substitute_var(2, def, nullptr);
  EXPECT_EQ(a.to_str(true), "1*x1 + 3*x4 = 0");

  Equation b, d2;
  b.add_monomial(q(1), 1);
  b.add_monomial(q(1), 2);
  d2.add_monomial(q(-1), 1);
  d2.add_monomial(q(-1), 2);
  std::vector<int> cancelled;
  b.substitute_var(2, d2, &cancelled);
  EXPECT_EQ(b.to_str(true), "EMPTY");
  EXPECT_EQ(cancelled, std::vector<int>{1});
}

// Substitution against coefficient maps: the substituted variable's
// coefficient is 1, -1, a small or a multi-word number, the rows share
// variables (some sums cancel), and one scratch vector serves every call as
// in the tableau.
TEST(Equation, SubstitutionAgreesWithCoefficientMaps) {
  const QNumber big = QNumber(std::int64_t{1} << 40) * QNumber(std::int64_t{1} << 40);
  const std::vector<QNumber> coeffs = {q(1), q(-1),         q(2),  q(-3, 4), q(5, 3),    big,
                                       -big, big * q(1, 7), q(-1), q(1),     -big + q(1)};
  std::mt19937 rng(55);
  std::vector<Equation::VarCoeff> scratch;
  const auto pick = [&] { return coeffs[rng() % coeffs.size()]; };
  for (int round = 0; round < 400; ++round) {
    const int v = 1 + static_cast<int>(rng() % 6);
    std::map<int, QNumber> a, def;
    Equation ea, edef;
    for (int x = 1; x <= 8; ++x) {
      if (x == v || rng() % 2 == 0) {
        const QNumber k = pick();
        a[x] += k;
        ea.add_monomial(k, x);
      }
      if (x != v && rng() % 2 == 0) {
        const QNumber k = pick();
        def[x] += k;
        edef.add_monomial(k, x);
      }
    }
    const QNumber c = a[v];
    std::map<int, QNumber> want = a;
    want.erase(v);
    std::vector<int> want_cancelled;
    for (const auto& [x, k] : def) {
      const bool shared = want.count(x) != 0;
      want[x] += c * k;
      if (want[x].is_zero()) {
        want.erase(x);
        if (shared) want_cancelled.push_back(x);
      }
    }
    std::vector<int> cancelled;
    scratch.clear();
    ea.substitute_var(v, edef, &cancelled, scratch);
    std::map<int, QNumber> got;
    for (const Equation::VarCoeff& m : ea.monomials())
      got[m.var] = m.coeff;
    EXPECT_EQ(ea.monomials().size(), got.size()) << "round " << round;
    EXPECT_EQ(got, want) << "round " << round << ": " << ea.to_str(true);
    EXPECT_EQ(cancelled, want_cancelled) << "round " << round;
  }
}

TEST(VarSet, LazyDeletionCompacts) {
  qrx::la::VarSet s;
  for (int v = 1; v <= 9; ++v)
    s.insert(v);
  for (int v = 1; v <= 6; ++v)
    s.erase(v);
  EXPECT_EQ(s.size(), 3u);
  EXPECT_EQ(s.num_entries(), 9u); // 12 is not below 9
  s.erase(7);
  EXPECT_EQ(s.num_entries(), 2u); // 8 is below 9
  EXPECT_TRUE(s.insert(8).second == false);
  EXPECT_EQ(std::vector<int>(s.begin(), s.end()), (std::vector<int>{8, 9}));
}

// A simplex over a term vocabulary, told literals through both mappers.
struct LaFixture {
  qrx::TermManager tm;
  LaVocabulary v;
  LinearTermMapper lm;
  ConstraintMapper cm;
  Solver s;

  explicit LaFixture(bool proofs = false, bool ints = false)
      : v(tm, 3, ints), lm(&tm), cm(&lm), s(proofs, 0) {
    cm.set_proof_logging(proofs);
    // Term variables first, in order x0 = 1, x1 = 2, x2 = 3.
    for (const qrx::Term_* t : v.vars)
      lm.variable(t, false);
  }
  int tell(const qrx::Term_* atom, bool negative, bool is_int = false) {
    LinearTerm lt;
    const int id = lm.map_term(atom, negative, &lt, true);
    cm.tell_constraint(&s, id, lt, is_int);
    return id;
  }
  const qrx::Term_* leq(const qrx::Term_* a, const qrx::Term_* b) { return tm.make_leq(a, b); }
  const qrx::Term_* eq(const qrx::Term_* a, const qrx::Term_* b) { return tm.make_equal(a, b); }
  const qrx::Term_* x(int i) { return v.vars[i]; }
  const qrx::Term_* n(long a, long b = 1) { return v.num(q(a, b)); }
};

TEST(LinearTermMapper, NormalForms) {
  qrx::TermManager tm;
  LaVocabulary v(tm, 2);
  LaVocabulary iv(tm, 1, true, "i");
  LinearTermMapper lm(&tm);
  const qrx::Term_* x = v.vars[0];
  const qrx::Term_* y = v.vars[1];
  const qrx::Term_* i = iv.vars[0];
  struct Case {
    const qrx::Term_* atom;
    bool negative;
    const char* want;
  } cases[] = {
      // y is mapped first (the right operand is taken up first).
      {tm.make_leq(tm.make_plus(x, v.num(q(3))), y), false, "-1*x1 + 1*x2 <= -3"},
      {tm.make_leq(tm.make_times(v.num(q(3)), x), v.num(q(6))), false, "3*x2 <= 6"},
      {tm.make_leq(tm.make_times(v.num(q(2)), v.num(q(3))), x), false, "-1*x2 <= -6"},
      {tm.make_equal(x, v.num(q(4))), true, "!(1*x2 = 4)"},
      {tm.make_leq(i, v.num(q(2))), true, "1*x3 >= 3"},
      {tm.make_leq(i, v.num(q(5, 2))), true, "1*x3 >= 3"},
      {tm.make_leq(i, v.num(q(5, 2))), false, "1*x3 <= 2"},
      {tm.make_equal(i, v.num(q(5, 2))), false, "1*x3 = 5/2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lm.make_linear(c.atom, c.negative).to_str(), c.want) << c.atom->to_str();
  }

  // Non-linear products are one variable, recorded once.
  const qrx::Term_* xy = tm.make_leq(tm.make_times(x, y), v.num(q(1)));
  lm.make_linear(xy, false);
  lm.make_linear(xy, false);
  EXPECT_EQ(lm.get_product_vars().size(), 1u);

  EXPECT_THROW(lm.get_op(tm.make_constant(tm.make_symbol("b", tm.get_bool_type()))),
               LinearTermMapper::error);

  // Ids per polarity, freed like a stack.
  const qrx::Term_* a = tm.make_leq(x, y);
  const int neg = lm.map_term(a, true, nullptr, true);
  const int pos = lm.map_term(a, false, nullptr, true);
  EXPECT_EQ(pos, neg + 1);
  EXPECT_EQ(lm.lit_to_constraint(qrx::TheoryLit(a, true)), neg);
  lm.unmap_term(a);
  EXPECT_EQ(lm.get_next_constraint_id(), pos);
  EXPECT_EQ(lm.lit_to_constraint(qrx::TheoryLit(a, true)), 0);
  EXPECT_TRUE(lm.constraint_to_lit(1000).is_null());

  // get_linear does not keep variables it had to make.
  const int next = lm.get_next_var_id();
  LinearTerm lt;
  qrx::TermManager& m = tm;
  const qrx::Term_* fresh = m.make_constant(m.make_symbol("w", m.get_real_type()));
  EXPECT_FALSE(lm.get_linear(m.make_leq(fresh, v.num(q(1))), lt));
  EXPECT_EQ(lm.get_next_var_id(), next);
}

TEST(ConstraintMapper, SlacksAreSharedByEqualAndOppositeSums) {
  LaFixture f;
  f.s.remove_unconstrained = false;
  auto xy = [&] { return f.tm.make_plus(f.x(0), f.x(1)); };
  auto neg_xy = [&] {
    return f.tm.make_plus(f.tm.make_times(f.n(-1), f.x(0)), f.tm.make_times(f.n(-1), f.x(1)));
  };
  const int c1 = f.tell(f.leq(xy(), f.n(3)), false);
  const int s = 4;
  ASSERT_TRUE(f.cm.is_equation_var(s));
  EXPECT_EQ(f.cm.get_equation(s)->to_str(true), "1*x1 + 1*x2 = 0");
  EXPECT_EQ(f.s.constraint(c1).var, s);
  EXPECT_EQ(f.s.constraint(c1).kind(), RangeConstraint::UPPER);
  EXPECT_EQ(f.s.constraint(c1).bound.to_str(), "<3,0>");
  ASSERT_TRUE(f.s.initialize());
  EXPECT_EQ(f.s.tableau.row(s).to_str(true), "1*x1 + 1*x2 + -1*x4 = 0");

  struct Case {
    const qrx::Term_* atom;
    bool negative;
    bool is_int;
    int kind;
    const char* bound;
  } cases[] = {
      {f.leq(f.n(1), xy()), false, false, RangeConstraint::LOWER, "<1,0>"}, // x + y >= 1
      {f.leq(neg_xy(), f.n(2)), false, false, RangeConstraint::LOWER, "<-2,0>"},
      {f.leq(f.n(3), xy()), true, false, RangeConstraint::UPPER, "<3,-1>"}, // x + y < 3
      {f.leq(f.n(3), f.tm.make_plus(f.x(1), f.x(0))), true, true, RangeConstraint::UPPER, "<2,0>"},
      {f.leq(xy(), f.n(3)), true, true, RangeConstraint::LOWER, "<4,0>"}, // x + y > 3
  };
  for (const Case& c : cases) {
    LinearTerm lt;
    const int id = f.lm.map_term(c.atom, c.negative, &lt, true);
    if (f.s.knows(id)) continue;
    EXPECT_EQ(f.cm.map_constraint(id, lt), lt.linear_sum.get_coeff(1).sign() > 0 ? s : -s);
    ASSERT_TRUE(f.cm.tell_constraint(&f.s, id, lt, c.is_int));
    EXPECT_FALSE(f.cm.tell_constraint(&f.s, id, lt, c.is_int));
    EXPECT_EQ(f.s.constraint(id).var, s) << c.atom->to_str();
    EXPECT_EQ(f.s.constraint(id).kind(), c.kind) << c.atom->to_str();
    EXPECT_EQ(f.s.constraint(id).bound.to_str(), c.bound) << c.atom->to_str();
  }
  EXPECT_EQ(f.cm.get_all_equation_vars(), std::vector<int>{s});

  // A scaled sum gets a slack of its own; a single ±1 monomial none.
  const int c2 =
      f.tell(f.leq(f.tm.make_plus(f.tm.make_times(f.n(2), f.x(0)), f.tm.make_times(f.n(2), f.x(1))),
                   f.n(6)),
             false);
  EXPECT_EQ(f.s.constraint(c2).var, s + 1);
  const int c3 = f.tell(f.leq(f.tm.make_times(f.n(-1), f.x(2)), f.n(3)), false);
  EXPECT_EQ(f.s.constraint(c3).var, 3);
  EXPECT_EQ(f.s.constraint(c3).kind(), RangeConstraint::LOWER);
  EXPECT_EQ(f.s.constraint(c3).bound.to_str(), "<-3,0>");

  // Retraction frees the slack number and equation id for the next sum.
  f.cm.retract_constraint(&f.s, c3);
  f.cm.retract_constraint(&f.s, c2);
  EXPECT_FALSE(f.cm.is_equation_var(s + 1));
  EXPECT_EQ(f.lm.get_next_var_id(), s + 1);
  const int c4 = f.tell(f.leq(f.tm.make_plus(f.x(0), f.x(2)), f.n(1)), false);
  EXPECT_EQ(f.s.constraint(c4).var, s + 1);
}

TEST(ConstraintMapper, ProofLoggingGivesEqualitiesTheirOwnSlack) {
  LaFixture f(true);
  const int c1 = f.tell(f.eq(f.x(0), f.n(3)), false);
  EXPECT_EQ(f.s.constraint(c1).var, 4);
  EXPECT_EQ(f.s.constraint(c1).kind(), RangeConstraint::EQUAL);
  const int c2 = f.tell(f.eq(f.tm.make_plus(f.x(0), f.x(1)), f.n(4)), false);
  const int c3 = f.tell(
      f.eq(f.tm.make_plus(f.tm.make_times(f.n(-1), f.x(0)), f.tm.make_times(f.n(-1), f.x(1))),
           f.n(1)),
      false);
  EXPECT_NE(f.s.constraint(c2).var, f.s.constraint(c3).var);
}

// The bound stacks, flags, constraint stack and implications: what a pop
// must restore.
std::string state(Solver& s) {
  std::ostringstream out;
  for (std::size_t v = 0; v < s.bounds.size(); ++v)
    if (s.bounds[v].entries.size() > 1) out << v << s.bounds[v].to_str() << "\n";
  for (const auto& [id, var] : s.constraint_stack)
    out << id << "," << var << ";";
  out << "\n";
  for (int id = 1; id < 40; ++id)
    if (s.knows(id)) out << id << ":" << int(s.constraint(id).flags) << ";";
  for (int d : s.disequalities)
    out << "d" << d;
  out << " impl " << s.num_implications << " inc " << s.inconsistent;
  return out.str();
}

// The mappers hand constraint ids and slack rows back newest first, and the
// simplex takes a bound from below the newest on its variable only when it
// is off the stack; a retraction out of that order stops the program (in
// every build) before it hands a live one out again.
TEST(RetractionOrderDeathTest, OutOfOrderRetractionsStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        LaFixture f;
        const int older = f.lm.map_term(f.leq(f.x(0), f.n(1)), false, nullptr, true);
        f.lm.map_term(f.leq(f.x(1), f.n(1)), false, nullptr, true);
        f.lm.free_constraint(older);
      },
      "LinearTermMapper::free_constraint: retraction of [0-9]+ out of order");
  EXPECT_DEATH(
      {
        LaFixture f;
        const int older = f.tell(f.leq(f.tm.make_plus(f.x(0), f.x(1)), f.n(3)), false);
        f.tell(f.leq(f.tm.make_plus(f.x(0), f.x(2)), f.n(1)), false);
        f.cm.retract_constraint(&f.s, older);
      },
      "ConstraintMapper::retract_constraint: retraction of [0-9]+ out of order");
  EXPECT_DEATH(
      {
        LaFixture f;
        const int older = f.tell(f.leq(f.x(0), f.n(3)), false);
        f.tell(f.leq(f.x(0), f.n(1)), false);
        f.s.push_constraint(older);
        f.s.retract_bound(older);
      },
      "la::Solver::retract_bound: retraction of [0-9]+ out of order");
  // Newest first passes.
  LaFixture f;
  const int older = f.tell(f.leq(f.tm.make_plus(f.x(0), f.x(1)), f.n(3)), false);
  const int newer = f.tell(f.leq(f.tm.make_plus(f.x(0), f.x(2)), f.n(1)), false);
  f.cm.retract_constraint(&f.s, newer);
  f.lm.unmap_term(f.leq(f.tm.make_plus(f.x(0), f.x(2)), f.n(1)));
  f.cm.retract_constraint(&f.s, older);
}

TEST(Simplex, StrictCycleFailsWithBothIdsAndAFarkasProof) {
  LaFixture f(true);
  auto minus = [&](int a, int b) {
    return f.tm.make_plus(f.x(a), f.tm.make_times(f.n(-1), f.x(b)));
  };
  // x − y < 0 and y − x < 0, each as the negation of 0 <= sum.
  const int c1 = f.tell(f.leq(f.n(0), minus(0, 1)), true);
  const int c2 = f.tell(f.leq(f.n(0), minus(1, 0)), true);
  bool ok = f.s.push_constraint(c1) && f.s.push_constraint(c2) && f.s.check(false);
  EXPECT_FALSE(ok);
  std::vector<int> got = f.s.conflict;
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<int>{c1, c2}));
  qrx::la::LaProof* p = f.s.get_conflict_proof();
  ASSERT_NE(p, nullptr);
  EXPECT_NE(dynamic_cast<qrx::la::LaComb*>(p), nullptr);
  FarkasChecker checker(f.s, f.cm, {c1, c2});
  EXPECT_TRUE(checker.refutes(p)) << checker.why;
  qrx::proof::release(p);
}

TEST(Simplex, RowConflictNeedsAPivotAndGivesAFarkasChain) {
  LaFixture f(true);
  // x + y <= 2, x >= 2, y >= 1: the slack row cannot be repaired.
  const int c1 = f.tell(f.leq(f.tm.make_plus(f.x(0), f.x(1)), f.n(2)), false);
  const int c2 = f.tell(f.leq(f.n(2), f.x(0)), false);
  const int c3 = f.tell(f.leq(f.n(1), f.x(1)), false);
  for (int c : {c1, c2, c3}) {
    ASSERT_TRUE(f.s.push_constraint(c));
  }
  EXPECT_FALSE(f.s.check(false));
  EXPECT_EQ(f.s.conflict, (std::vector<int>{c1, c2, c3}));
  qrx::la::LaProof* p = f.s.get_conflict_proof();
  FarkasChecker checker(f.s, f.cm, {c1, c2, c3});
  EXPECT_TRUE(checker.refutes(p)) << checker.why;
  qrx::proof::release(p);
  // The failed check went back to the last consistent assignment.
  EXPECT_EQ(f.s.values[1].to_str(), "<0,0>");
  EXPECT_EQ(f.s.values[2].to_str(), "<0,0>");
}

TEST(Simplex, DisequalityPinnedByBoundsFailsWithThreeIds) {
  for (bool proofs : {false, true}) {
    LaFixture f(proofs);
    const int ne = f.tell(f.eq(f.x(0), f.n(5)), true);
    const int lo = f.tell(f.leq(f.n(5), f.x(0)), false);
    const int hi = f.tell(f.leq(f.x(0), f.n(5)), false);
    for (int c : {ne, lo, hi}) {
      ASSERT_TRUE(f.s.push_constraint(c));
    }
    EXPECT_TRUE(f.s.check(true)); // the cheap check ignores disequalities
    EXPECT_FALSE(f.s.check(false));
    std::vector<int> want{ne, lo, hi};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(f.s.conflict, want);
    if (proofs) {
      qrx::la::LaProof* p = f.s.get_conflict_proof();
      EXPECT_NE(dynamic_cast<qrx::la::LaNeq*>(p), nullptr);
      FarkasChecker checker(f.s, f.cm, {ne, lo, hi});
      EXPECT_TRUE(checker.refutes(p)) << checker.why;
      qrx::proof::release(p);
    }
  }
}

TEST(Simplex, PopRestoresTheStateBefore) {
  LaFixture f;
  f.s.deduction_level = 2;
  const int a = f.tell(f.leq(f.tm.make_plus(f.x(0), f.x(1)), f.n(4)), false);
  const int b = f.tell(f.leq(f.n(1), f.x(0)), false);
  const int c = f.tell(f.eq(f.x(1), f.n(2)), false);
  const int d = f.tell(f.eq(f.x(2), f.n(7)), true);
  const int g = f.tell(f.leq(f.n(0), f.x(0)), false); // implied by b
  ASSERT_TRUE(f.s.push_constraint(a));
  ASSERT_TRUE(f.s.check(false));
  const std::string before = state(f.s);
  ASSERT_TRUE(f.s.push_constraint(b));
  ASSERT_TRUE(f.s.push_constraint(c));
  ASSERT_TRUE(f.s.push_constraint(d));
  ASSERT_TRUE(f.s.check(false));
  EXPECT_TRUE(f.s.constraint(g).has(RangeConstraint::IMPLIED));
  EXPECT_GE(f.s.num_implications, 1u);
  EXPECT_NE(state(f.s), before);
  EXPECT_EQ(f.s.pop_constraint(), d);
  EXPECT_EQ(f.s.pop_constraint(), c);
  EXPECT_EQ(f.s.pop_constraint(), b);
  EXPECT_EQ(state(f.s), before);
}

// A told constraint retracted while the record of its implication lives
// (the push or the row that implied it still on the stack): the pops that
// end the record leave the retracted id alone, also once a new constraint
// has taken it, and with the constraint told again all is as before the
// pushes. Implications
// by a push and by a row, with proof logging and without.
TEST(Simplex, RetractingAnImpliedConstraintLeavesItsRecordNothingToUndo) {
  for (bool proofs : {false, true})
    for (bool by_row : {false, true})
      for (bool reused : {false, true}) {
        SCOPED_TRACE(std::string(by_row ? "row" : "push") + (proofs ? ", proofs" : "") +
                     (reused ? ", id reused" : ""));
        LaFixture f(proofs);
        f.s.deduction_level = 2;
        auto yz = [&] { return f.tm.make_plus(f.x(1), f.x(2)); };
        std::vector<int> pushed;
        if (by_row) {
          pushed.push_back(f.tell(f.leq(f.n(1), f.x(1)), false));
          pushed.push_back(f.tell(f.leq(f.n(1), f.x(2)), false));
        } else {
          pushed.push_back(f.tell(f.leq(f.n(1), f.x(0)), false));
        }
        const qrx::Term_* atom = by_row ? f.leq(f.n(2), yz()) : f.leq(f.n(0), f.x(0));
        const int g = f.tell(atom, false);
        if (by_row) {
          ASSERT_TRUE(f.s.push_constraint(f.tell(f.leq(f.n(0), yz()), false)));
        }
        ASSERT_TRUE(f.s.check(false));
        const std::string before = state(f.s);
        for (int c : pushed) {
          ASSERT_TRUE(f.s.push_constraint(c));
        }
        ASSERT_TRUE(f.s.check(false));
        ASSERT_TRUE(f.s.constraint(g).has(RangeConstraint::IMPLIED));
        ASSERT_GE(f.s.num_implications, 1u);
        f.cm.retract_constraint(&f.s, g);
        f.lm.unmap_term(atom);
        EXPECT_FALSE(f.s.knows(g));
        // The id may come back for a constraint that nothing implies.
        const qrx::Term_* other = f.leq(f.x(0), f.n(9));
        std::uint8_t told = 0;
        if (reused) {
          ASSERT_EQ(f.tell(other, false), g);
          told = f.s.constraint(g).flags;
        }
        for (std::size_t i = pushed.size(); i-- > 0;) {
          EXPECT_EQ(f.s.pop_constraint(), pushed[i]);
        }
        EXPECT_EQ(f.s.num_reported_implications, 0u);
        if (reused) {
          EXPECT_EQ(f.s.constraint(g).flags, told);
          f.cm.retract_constraint(&f.s, g);
          f.lm.unmap_term(other);
        }
        ASSERT_EQ(f.tell(atom, false), g);
        EXPECT_EQ(state(f.s), before);
      }
}

TEST(Simplex, RangeImplicationConflictHasAProof) {
  // y >= 1 and z >= 1 force x = y + z >= 2 through the row, against an
  // active x <= 1: the told x >= 2 is decided by the row in conflict.
  LaFixture f(true);
  auto yz = [&] { return f.tm.make_plus(f.x(1), f.x(2)); };
  const int up = f.tell(f.leq(yz(), f.n(1)), false);
  const int implied = f.tell(f.leq(f.n(2), yz()), false);
  const int y1 = f.tell(f.leq(f.n(1), f.x(1)), false);
  const int z1 = f.tell(f.leq(f.n(1), f.x(2)), false);
  for (int c : {y1, z1, up}) {
    ASSERT_TRUE(f.s.push_constraint(c));
  }
  const int slack = f.s.constraint(up).var;
  ASSERT_TRUE(f.s.initialize());
  ASSERT_TRUE(f.s.tableau.is_basic(slack));
  EXPECT_FALSE(f.s.try_range_implications(slack));
  EXPECT_EQ(f.s.conflict, (std::vector<int>{y1, z1, up}));
  qrx::la::LaProof* p = f.s.get_conflict_proof();
  ASSERT_NE(p, nullptr);
  FarkasChecker checker(f.s, f.cm, {y1, z1, up});
  EXPECT_TRUE(checker.refutes(p)) << checker.why;
  qrx::proof::release(p);
  EXPECT_FALSE(f.s.constraint(implied).has(RangeConstraint::IMPLIED));
}

TEST(Simplex, RowImpliesBoundsWithTheirReasons) {
  LaFixture f;
  f.s.deduction_level = 2;
  auto yz = [&] { return f.tm.make_plus(f.x(1), f.x(2)); };
  const int ge2 = f.tell(f.leq(f.n(2), yz()), false);
  const int ge3 = f.tell(f.leq(f.n(3), yz()), false);
  const int y1 = f.tell(f.leq(f.n(1), f.x(1)), false);
  const int y2 = f.tell(f.leq(f.x(1), f.n(2)), false);
  const int z1 = f.tell(f.leq(f.n(1), f.x(2)), false);
  for (int c : {y1, y2, z1}) {
    ASSERT_TRUE(f.s.push_constraint(c));
  }
  ASSERT_TRUE(f.s.check(false));
  EXPECT_TRUE(f.s.constraint(ge2).has(RangeConstraint::IMPLIED));
  EXPECT_FALSE(f.s.constraint(ge3).has(RangeConstraint::IMPLIED));
  bool found = false;
  for (std::size_t i = 0; i < f.s.num_implications; ++i) {
    if (f.s.implications[i].implied != ge2) continue;
    found = true;
    EXPECT_EQ(f.s.implications[i].reasons, (std::vector<int>{y1, z1}));
  }
  EXPECT_TRUE(found);
}

TEST(Simplex, APushedConstraintImpliesTheToldConstraintsOnItsVariable) {
  // Told on x, in this order: x >= 2, x >= 4, x <= 2, x <= 4, x = 3, x = 4,
  // x != 3, x != 4, x != 2. A pushed bound implies the bounds of its side
  // and the disequalities it keeps (with proof logging only the bounds); an
  // equality every kind it makes true.
  struct Case {
    const char* pushed;
    bool proofs;
    std::vector<int> implied; // indices into the told list, in record order
  } cases[] = {
      {"x >= 3", false, {0, 8}}, {"x <= 3", false, {3, 7}}, {"x = 3", false, {0, 3, 7, 8}},
      {"x >= 3", true, {0}},     {"x <= 3", true, {3}},
  };
  for (const Case& c : cases) {
    LaFixture f(c.proofs);
    f.s.deduction_level = 1;
    const std::vector<int> told = {
        f.tell(f.leq(f.n(2), f.x(0)), false), f.tell(f.leq(f.n(4), f.x(0)), false),
        f.tell(f.leq(f.x(0), f.n(2)), false), f.tell(f.leq(f.x(0), f.n(4)), false),
        f.tell(f.eq(f.x(0), f.n(3)), false),  f.tell(f.eq(f.x(0), f.n(4)), false),
        f.tell(f.eq(f.x(0), f.n(3)), true),   f.tell(f.eq(f.x(0), f.n(4)), true),
        f.tell(f.eq(f.x(0), f.n(2)), true)};
    // A constraint told and retracted again leaves no trace in the scan.
    f.cm.retract_constraint(&f.s, f.tell(f.leq(f.n(-1), f.x(0)), false));
    const std::string p = c.pushed;
    const int id = p == "x = 3"    ? told[4]
                   : p == "x >= 3" ? f.tell(f.leq(f.n(3), f.x(0)), false)
                                   : f.tell(f.leq(f.x(0), f.n(3)), false);
    ASSERT_TRUE(f.s.push_constraint(id)) << p;
    std::vector<int> got;
    for (std::size_t i = 0; i < f.s.num_implications; ++i) {
      EXPECT_EQ(f.s.implications[i].reasons, std::vector<int>{id}) << p;
      const auto at = std::find(told.begin(), told.end(), f.s.implications[i].implied);
      got.push_back(static_cast<int>(at - told.begin()));
    }
    EXPECT_EQ(got, c.implied) << p << (c.proofs ? " with proofs" : "");
  }
}

TEST(Simplex, PushesImplyWhatAScanOfTheToldConstraintsFinds) {
  // Random tells, retractions, pushes and pops of bounds, equalities and
  // disequalities (some strict) on x; each push records, in telling order,
  // the open constraints on its variable (with proof logging an equality
  // has a slack of its own) that a scan of every told constraint finds its
  // bound implies, in each half it tightens.
  for (const bool proofs : {false, true}) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
      LaFixture f(proofs);
      f.s.deduction_level = 1;
      std::mt19937 rnd(seed);
      std::vector<std::pair<const qrx::Term_*, bool>> pool;
      for (long k = 0; k <= 4; ++k)
        for (const bool neg : {false, true}) {
          pool.emplace_back(f.leq(f.n(k), f.x(0)), neg);
          pool.emplace_back(f.leq(f.x(0), f.n(k)), neg);
          pool.emplace_back(f.eq(f.x(0), f.n(k)), neg);
        }
      std::shuffle(pool.begin(), pool.end(), rnd);
      std::vector<int> told; // in telling order
      std::vector<int> pushed;
      std::size_t next = 0;
      auto implies = [&](const RangeConstraint& a, const RangeConstraint& b, unsigned kinds) {
        if (b.var != a.var || (kinds & (1u << b.kind())) == 0) return false;
        const int c = DNumber::compare(a.bound, b.bound);
        switch (b.kind()) {
        case RangeConstraint::LOWER:
          return c >= 0;
        case RangeConstraint::UPPER:
          return c <= 0;
        case RangeConstraint::EQUAL:
          return c == 0;
        default:
          return a.kind() == RangeConstraint::EQUAL   ? c != 0
                 : a.kind() == RangeConstraint::LOWER ? c > 0
                                                      : c < 0;
        }
      };
      for (int step = 0; step < 120; ++step) {
        const unsigned op = rnd() % 10;
        if (op < 3 && next < pool.size()) {
          told.push_back(f.tell(pool[next].first, pool[next].second));
          ++next;
        } else if (op == 3 && pushed.empty() && !told.empty()) {
          const std::size_t i = rnd() % told.size();
          f.cm.retract_constraint(&f.s, told[i]);
          told.erase(told.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (op < 6 && !pushed.empty()) {
          f.s.pop_constraint();
          pushed.pop_back();
        } else if (!told.empty()) {
          const int id = told[rnd() % told.size()];
          const RangeConstraint& a = f.s.constraint(id);
          if (!a.has(RangeConstraint::INACTIVE)) continue;
          // The expected records, from the flags and bounds before the push.
          std::vector<int> want;
          const bool was_implied = a.has(RangeConstraint::IMPLIED);
          const bool was_inconsistent = f.s.inconsistent;
          const DNumber lo = f.s.lower_bound(a.var), up = f.s.upper_bound(a.var);
          std::vector<char> open;
          for (int d : told)
            open.push_back(f.s.constraint(d).is_open());
          auto half = [&](unsigned kinds) {
            for (std::size_t i = 0; i < told.size(); ++i)
              if (told[i] != id && open[i] && implies(a, f.s.constraint(told[i]), kinds)) {
                want.push_back(told[i]);
                open[i] = 0;
              }
          };
          const unsigned all = proofs ? 0b1010u : 0b11110u;
          const bool fits =
              DNumber::compare(lo, a.bound) <= 0 && DNumber::compare(a.bound, up) <= 0;
          if (!was_implied && !was_inconsistent && fits) {
            const bool lower = DNumber::compare(a.bound, lo) > 0;
            const bool upper = DNumber::compare(a.bound, up) < 0;
            switch (a.kind()) {
            case RangeConstraint::LOWER:
              if (lower) half(proofs ? 0b10u : 0b10010u);
              break;
            case RangeConstraint::UPPER:
              if (upper) half(proofs ? 0b1000u : 0b11000u);
              break;
            case RangeConstraint::EQUAL:
              if (lower) half(proofs ? 0b10u : all);
              if (upper) half(proofs ? 0b1000u : all);
              break;
            default:
              break;
            }
          }
          const std::size_t before = f.s.num_implications;
          f.s.push_constraint(id);
          pushed.push_back(id);
          std::vector<int> got;
          for (std::size_t i = before; i < f.s.num_implications; ++i) {
            EXPECT_EQ(f.s.implications[i].reasons, std::vector<int>{id});
            got.push_back(f.s.implications[i].implied);
          }
          ASSERT_EQ(got, want) << "seed " << seed << " step " << step
                               << (proofs ? " with proofs" : "");
        }
      }
    }
  }
}

TEST(Simplex, RowsImplyWhatAScanOfTheToldConstraintsFinds) {
  // Random tells and retractions of constraints of every kind on y + z
  // (with proof logging the bounds only: an equality has a slack of its
  // own), pushes and pops of them and of bounds on y and z; each range
  // implication of the row of y + z records, in telling order, the open
  // told constraints on it that a scan finds the row's range implies, and
  // stops at the first that contradicts the bounds of y + z itself.
  std::size_t checked = 0, implied = 0, conflicts = 0;
  for (const bool proofs : {false, true}) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
      LaFixture f(proofs);
      f.s.deduction_level = 1;
      std::mt19937 rnd(seed);
      auto yz = [&] { return f.tm.make_plus(f.x(1), f.x(2)); };
      std::vector<int> bounds; // on y and z
      for (int v : {1, 2})
        for (long k = 0; k <= 3; ++k) {
          bounds.push_back(f.tell(f.leq(f.n(k), f.x(v)), false));
          bounds.push_back(f.tell(f.leq(f.x(v), f.n(k)), false));
        }
      std::vector<std::pair<const qrx::Term_*, bool>> pool;
      for (long k = 0; k <= 6; ++k)
        for (const bool neg : {false, true}) {
          pool.emplace_back(f.leq(f.n(k), yz()), neg);
          pool.emplace_back(f.leq(yz(), f.n(k)), neg);
          if (!proofs) pool.emplace_back(f.eq(yz(), f.n(k)), neg);
        }
      std::shuffle(pool.begin(), pool.end(), rnd);
      std::vector<int> told = {f.tell(pool[0].first, pool[0].second)}; // in telling order
      std::size_t next = 1;
      const int slack = f.s.constraint(told[0]).var;
      ASSERT_TRUE(f.s.initialize());
      ASSERT_TRUE(f.s.tableau.is_basic(slack));
      std::vector<int> pushed;
      for (int step = 0; step < 150; ++step) {
        const unsigned op = rnd() % 10;
        if (op < 2 && next < pool.size()) {
          told.push_back(f.tell(pool[next].first, pool[next].second));
          ++next;
        } else if (op == 2 && pushed.empty() && told.size() > 1) {
          const std::size_t i = rnd() % told.size();
          f.cm.retract_constraint(&f.s, told[i]);
          told.erase(told.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (op < 5 && !pushed.empty()) {
          f.s.pop_constraint();
          pushed.pop_back();
        } else if (op < 8 && !f.s.inconsistent) {
          const int id = op == 7 ? told[rnd() % told.size()] : bounds[rnd() % bounds.size()];
          if (!f.s.constraint(id).has(RangeConstraint::INACTIVE)) continue;
          f.s.push_constraint(id);
          pushed.push_back(id);
        } else if (!f.s.inconsistent && f.s.tableau.is_basic(slack)) {
          ++checked;
          // The expected records, from a scan of the told constraints.
          DNumber lo, up;
          for (const Equation::VarCoeff& m : f.s.tableau.row(slack).monomials()) {
            if (m.var == slack) continue;
            const bool pos = m.coeff.sign() >= 0;
            if (!up.is_infinite())
              up += (pos ? f.s.upper_bound(m.var) : f.s.lower_bound(m.var)) * m.coeff;
            if (!lo.is_infinite())
              lo += (pos ? f.s.lower_bound(m.var) : f.s.upper_bound(m.var)) * m.coeff;
          }
          const DNumber lx = f.s.lower_bound(slack), ux = f.s.upper_bound(slack);
          std::vector<int> want;
          bool conflict = false;
          for (int d : told) {
            const RangeConstraint& r = f.s.constraint(d);
            if (!r.is_open()) continue;
            const DNumber& b = r.bound;
            bool implied = false, against = false;
            switch (r.kind()) {
            case RangeConstraint::LOWER:
              implied = !lo.is_infinite() && lo >= b;
              against = b > ux;
              break;
            case RangeConstraint::UPPER:
              implied = !up.is_infinite() && up <= b;
              against = b < lx;
              break;
            case RangeConstraint::EQUAL:
              implied = !lo.is_infinite() && !up.is_infinite() && lo == b && up == b;
              against = b < lx || b > ux;
              break;
            default:
              implied = (!lo.is_infinite() && b < lo && lo <= lx) ||
                        (!up.is_infinite() && up < b && up >= ux);
              break;
            }
            if (!implied) continue;
            if (against) {
              conflict = true;
              break;
            }
            want.push_back(d);
          }
          const std::size_t before = f.s.num_implications;
          const bool ok = f.s.try_range_implications(slack);
          std::vector<int> got;
          for (std::size_t i = before; i < f.s.num_implications; ++i)
            got.push_back(f.s.implications[i].implied);
          ASSERT_EQ(got, want) << "seed " << seed << " step " << step
                               << (proofs ? " with proofs" : "");
          ASSERT_EQ(ok, !conflict) << "seed " << seed << " step " << step;
          implied += got.size();
          conflicts += conflict ? 1 : 0;
        }
      }
    }
  }
  // The walks met implications and conflicts.
  EXPECT_GT(checked, 200u);
  EXPECT_GT(implied, 50u);
  EXPECT_GT(conflicts, 5u);
}

TEST(BoundIndex, ClosedEndsAndWalksAgreeWithAScan) {
  // Random tells, removals, reopenings, closings and walks on one index;
  // after each step the closed prefix and suffix hold closed constraints
  // only, a bisection (by bound or from a constraint's position) lands
  // where a scan does, within the window between them, and a walk gives
  // the open constraints a scan finds in its range.
  using qrx::la::BoundIndex;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rnd(seed);
    std::vector<std::unique_ptr<RangeConstraint>> pool;
    std::vector<int> ids; // in the index
    BoundIndex bi;
    auto check = [&](int step) {
      const std::vector<BoundIndex::Item>& items = bi.entries();
      const std::size_t n = items.size();
      ASSERT_EQ(n, ids.size());
      ASSERT_LE(bi.closed_prefix(), n);
      ASSERT_LE(bi.closed_suffix(), n);
      for (std::size_t i = 0; i < n; ++i) {
        const bool closed_end = i < bi.closed_prefix() || i >= n - bi.closed_suffix();
        ASSERT_TRUE(i + 1 == n || DNumber::compare(items[i].r->bound, items[i + 1].r->bound) <= 0);
        ASSERT_FALSE(closed_end && items[i].r->is_open())
            << "seed " << seed << " step " << step << " at " << i;
        ASSERT_TRUE(items[i].open || !items[i].r->is_open());
      }
    };
    for (int step = 0; step < 300; ++step) {
      const unsigned op = rnd() % 8;
      if (op < 2 || ids.empty()) {
        auto r = std::make_unique<RangeConstraint>();
        r->bound = DNumber(q(static_cast<long>(rnd() % 9)), static_cast<int>(rnd() % 2));
        r->flags = static_cast<std::uint8_t>(RangeConstraint::LOWER | RangeConstraint::INACTIVE |
                                             (rnd() % 4 == 0 ? RangeConstraint::IMPLIED : 0));
        const int id = static_cast<int>(pool.size());
        pool.push_back(std::move(r));
        bi.insert(pool.back().get(), id);
        ids.push_back(id);
      } else if (op == 2) {
        const std::size_t k = rnd() % ids.size();
        bi.erase(*pool[static_cast<std::size_t>(ids[k])]);
        ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(k));
      } else if (op == 3) {
        RangeConstraint& r = *pool[static_cast<std::size_t>(ids[rnd() % ids.size()])];
        r.flags = static_cast<std::uint8_t>(r.flags & ~RangeConstraint::IMPLIED);
        r.flags |= RangeConstraint::INACTIVE;
        bi.reopen(r);
      } else if (op == 4) {
        // Closing needs no call: an activation or an implication.
        RangeConstraint& r = *pool[static_cast<std::size_t>(ids[rnd() % ids.size()])];
        r.flags |= rnd() % 2 == 0 ? RangeConstraint::IMPLIED : 0;
        r.flags = static_cast<std::uint8_t>(r.flags &
                                            (rnd() % 2 == 0 ? ~RangeConstraint::INACTIVE : 0xff));
      } else {
        const DNumber b(q(static_cast<long>(rnd() % 11) - 1), static_cast<int>(rnd() % 3) - 1);
        const bool strict = rnd() % 2 == 0;
        const std::vector<BoundIndex::Item>& items = bi.entries();
        const std::size_t n = items.size();
        std::size_t full = 0;
        while (full < n && (strict ? DNumber::compare(items[full].r->bound, b) <= 0
                                   : DNumber::compare(items[full].r->bound, b) < 0))
          ++full;
        const std::size_t lo = bi.closed_prefix();
        const std::size_t hi = std::max(lo, n - bi.closed_suffix());
        const std::size_t at = bi.bisect(b, strict);
        ASSERT_EQ(at, std::min(std::max(full, lo), hi)) << "seed " << seed << " step " << step;
        // The bisections for a told bound, from its constraint's position.
        RangeConstraint& c = *items[rnd() % n].r;
        std::size_t first = 0, beyond = 0;
        while (first < n && DNumber::compare(items[first].r->bound, c.bound) < 0)
          ++first;
        while (beyond < n && DNumber::compare(items[beyond].r->bound, c.bound) <= 0)
          ++beyond;
        auto clamp = [&](std::size_t k) { return std::min(std::max(k, lo), hi); };
        ASSERT_EQ(bi.equal_range(c), std::make_pair(clamp(first), clamp(beyond)))
            << "seed " << seed << " step " << step;
        // A prefix, a suffix or a middle range, from the bisection or not.
        std::size_t from = 0, to = n;
        switch (rnd() % 4) {
        case 0:
          to = at;
          break;
        case 1:
          from = at;
          break;
        case 2:
          from = std::min(at, rnd() % (n + 1));
          to = std::max(at, from + rnd() % (n + 1 - from));
          break;
        default:
          from = rnd() % (n + 1);
          to = from + rnd() % (n + 1 - from);
          break;
        }
        const int skip = rnd() % 3 == 0 ? items[rnd() % n].id : -1;
        std::vector<int> want;
        for (std::size_t i = from; i < to; ++i)
          if (items[i].r->is_open() && items[i].id != skip) want.push_back(items[i].id);
        std::vector<BoundIndex::Item> found;
        bi.collect_open(from, to, skip, found);
        std::vector<int> got;
        for (const BoundIndex::Item& it : found) {
          got.push_back(it.id);
          it.r->flags |= RangeConstraint::IMPLIED;
        }
        ASSERT_EQ(got, want) << "seed " << seed << " step " << step;
      }
      check(step);
    }
  }
}

TEST(Simplex, TemporaryDisequalitySplitsImplyNothing) {
  // x ≠ 5 with x at 5: the split x <= 5 − δ is no consequence of the active
  // constraints, so the told x <= 5 must not be reported implied by x ≠ 5.
  LaFixture f;
  f.s.deduction_level = 1;
  const int lo = f.tell(f.leq(f.n(5), f.x(0)), false);
  const int ne = f.tell(f.eq(f.x(0), f.n(5)), true);
  const int le = f.tell(f.leq(f.x(0), f.n(5)), false);
  ASSERT_TRUE(f.s.push_constraint(lo));
  ASSERT_TRUE(f.s.check(false));
  f.s.pop_constraint();
  ASSERT_EQ(f.s.values[1].to_str(), "<5,0>");
  ASSERT_TRUE(f.s.push_constraint(ne));
  ASSERT_TRUE(f.s.check(false));
  EXPECT_FALSE(f.s.constraint(le).has(RangeConstraint::IMPLIED));
  EXPECT_EQ(f.s.num_implications, 0u);
  EXPECT_EQ(f.s.ensure_var_bounds(1).entries.size(), 1u);
}

TEST(Simplex, ModelKeepsDisequalitiesApartAndResolvesDelta) {
  LaFixture f;
  // 0 < x < 1, y = x, y ≠ 1/2: every bound and the disequality hold in Q.
  const int a = f.tell(f.leq(f.x(0), f.n(0)), true);
  const int b = f.tell(f.leq(f.n(1), f.x(0)), true);
  const int c = f.tell(f.eq(f.x(1), f.x(0)), false);
  const int d = f.tell(f.eq(f.x(1), f.n(1, 2)), true);
  for (int id : {a, b, c, d}) {
    ASSERT_TRUE(f.s.push_constraint(id));
  }
  ASSERT_TRUE(f.s.check(false));
  f.s.build_model({});
  QNumber x, y;
  ASSERT_TRUE(f.s.get_value(1, &x));
  ASSERT_TRUE(f.s.get_value(2, &y));
  EXPECT_TRUE(QNumber(0) < x && x < QNumber(1)) << x;
  EXPECT_EQ(x, y);
  EXPECT_NE(y, q(1, 2));
  EXPECT_EQ(f.s.ensure_var_bounds(2).entries.size(), 1u);
}

TEST(Simplex, RepeatedModelsLeaveTheTablesAsTheyAre) {
  // Building a model reads the value and bound tables; it used to grow
  // them, by doubling, at every build.
  LaFixture f;
  const int a = f.tell(f.leq(f.x(0), f.n(0)), true);
  const int b = f.tell(f.leq(f.n(1), f.x(0)), true);
  const int c = f.tell(f.eq(f.x(1), f.x(0)), false);
  for (int id : {a, b, c}) {
    ASSERT_TRUE(f.s.push_constraint(id));
  }
  ASSERT_TRUE(f.s.check(false));
  f.s.ensure_var_bounds(40);
  f.s.build_model({});
  const std::size_t nb = f.s.bounds.size(), nv = f.s.values.size();
  for (int i = 0; i < 30; ++i)
    f.s.build_model({});
  EXPECT_EQ(f.s.bounds.size(), nb);
  EXPECT_EQ(f.s.values.size(), nv);
}

TEST(Simplex, DisequalitySearchWithoutAnyChoiceRestoresEverything) {
  // Only the cheap check ran: x ≠ 5 cannot hold under 5 <= x <= 5, and the
  // search must stop with its temporary bounds gone and x back at 5.
  LaFixture f;
  const int lo = f.tell(f.leq(f.n(5), f.x(0)), false);
  const int hi = f.tell(f.leq(f.x(0), f.n(5)), false);
  const int ne = f.tell(f.eq(f.x(0), f.n(5)), true);
  for (int id : {lo, hi, ne}) {
    ASSERT_TRUE(f.s.push_constraint(id));
  }
  ASSERT_TRUE(f.s.check(true));
  const std::string before = state(f.s);
  f.s.adjust_model_for_disequalities();
  EXPECT_EQ(state(f.s), before);
  EXPECT_EQ(f.s.values[1].to_str(), "<5,0>");
  EXPECT_TRUE(f.s.model_bound_vars.empty());
}

TEST(Simplex, RetractionBeforeTheFirstCheckForgetsTheRow) {
  // The slack number of a retracted sum comes back for a new sum before
  // the rows are built: only the new row may be built.
  LaFixture f;
  f.s.remove_unconstrained = false;
  const int a = f.tell(f.leq(f.tm.make_plus(f.x(0), f.x(1)), f.n(3)), false);
  f.cm.retract_constraint(&f.s, a);
  const int b = f.tell(f.leq(f.tm.make_plus(f.x(0), f.x(2)), f.n(1)), false);
  ASSERT_EQ(f.s.constraint(b).var, 4);
  ASSERT_TRUE(f.s.push_constraint(b));
  ASSERT_TRUE(f.s.check(false));
  EXPECT_EQ(f.s.tableau.row(4).to_str(true), "1*x1 + 1*x3 + -1*x4 = 0");
  EXPECT_TRUE(f.s.tableau.column(2).empty());
}

TEST(Simplex, RetractedSlackLeavesNoEliminatedRowBehind) {
  // x0 and x1 have no bounds of their own. x0 is eliminated through the
  // row of x0 + x1 <= 50 (slack 5), whose slack then carries the row of
  // x0 + x1 + x2 = 2. Once that constraint is retracted, the model must
  // still satisfy x0 + x1 + x2 = 2.
  LaFixture f;
  auto x01 = [&] { return f.tm.make_plus(f.x(0), f.x(1)); };
  const int a = f.tell(f.eq(f.tm.make_plus(x01(), f.x(2)), f.n(2)), false);
  const int b = f.tell(f.leq(x01(), f.n(50)), false);
  const int c = f.tell(f.leq(f.n(1), f.x(2)), false);
  ASSERT_EQ(f.s.constraint(b).var, 5);
  for (int id : {a, c, b}) {
    ASSERT_TRUE(f.s.push_constraint(id));
  }
  ASSERT_TRUE(f.s.check(false));
  ASSERT_TRUE(f.s.tableau.is_eliminated(1));
  EXPECT_EQ(f.s.pop_constraint(), b);
  f.cm.retract_constraint(&f.s, b);
  ASSERT_TRUE(f.s.check(false));
  f.s.build_model({});
  QNumber x0, x1, x2;
  ASSERT_TRUE(f.s.get_value(1, &x0));
  ASSERT_TRUE(f.s.get_value(2, &x1));
  ASSERT_TRUE(f.s.get_value(3, &x2));
  EXPECT_EQ(x0 + x1 + x2, q(2)) << x0 << " " << x1 << " " << x2;
  EXPECT_TRUE(x2 >= q(1)) << x2;
}

TEST(Simplex, RetractionKeepsTheConstraintsBehindEliminatedRows) {
  // Variables without bounds of their own are eliminated through slack
  // rows; retracting the later constraints must not take the definitions
  // that the eliminated rows still rest on.
  qrx::TermManager tm;
  LaVocabulary v(tm, 5);
  LinearTermMapper lm(&tm);
  ConstraintMapper cm(&lm);
  Solver s(false, 0);
  s.deduction_level = 2;
  auto times = [&](const QNumber& c, const qrx::Term_* t) { return tm.make_times(v.num(c), t); };
  const qrx::Term_* x1 = v.vars[1];
  const qrx::Term_* x3 = v.vars[3];
  const std::pair<const qrx::Term_*, bool> lits[] = {
      {tm.make_leq(v.num(q(0)), v.sum({{q(1), 2}, {q(-1), 3}, {q(1), 4}})), false},
      {tm.make_equal(v.sum({{q(2), 1}, {q(1), 3}}), v.num(q(-3))), false},
      {tm.make_leq(v.num(q(-1)), times(q(-1), x3)), false},
      {tm.make_leq(times(q(-1), v.num(q(6))), times(q(-1), times(q(2, 3), x3))), false},
      {tm.make_equal(times(q(3), x1), v.num(q(-1))), true},
      {tm.make_leq(v.num(q(5)), v.sum({{q(-3), 3}, {q(-2), 4}})), false},
  };
  std::vector<int> ids;
  std::vector<LinearTerm> terms;
  for (const auto& [atom, neg] : lits) {
    terms.emplace_back();
    ids.push_back(lm.map_term(atom, neg, &terms.back(), true));
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    ASSERT_TRUE(cm.tell_constraint(&s, ids[i], terms[i], false));
  }
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(s.push_constraint(ids[i]));
  }
  ASSERT_TRUE(s.check(false));
  for (std::size_t i = 3; i < ids.size(); ++i)
    s.push_constraint(ids[i]);
  s.check(false);
  for (std::size_t i = ids.size(); i-- > 0;)
    s.pop_constraint();
  for (std::size_t i = ids.size(); i-- > 3;)
    cm.retract_constraint(&s, ids[i]);
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(s.push_constraint(ids[i]));
  }
  ASSERT_TRUE(s.check(false));
  s.build_model({});
  std::vector<QNumber> x(5);
  for (int i = 1; i <= 4; ++i) {
    ASSERT_TRUE(s.get_value(lm.variable(v.vars[i], true), &x[i])) << i;
  }
  EXPECT_TRUE(x[2] - x[3] + x[4] >= q(0)) << x[2] << " " << x[3] << " " << x[4];
  EXPECT_EQ(q(2) * x[1] + x[3], q(-3)) << x[1] << " " << x[3];
  EXPECT_TRUE(x[3] <= q(1)) << x[3];
}

TEST(Simplex, StatsAndDump) {
  LaFixture f;
  f.s.remove_unconstrained = false;
  std::vector<std::pair<std::string, std::string>> stats;
  f.s.get_stats(stats);
  EXPECT_EQ(stats.size(), 2u);
  std::ostringstream empty;
  f.s.dump_debug_status(empty);
  EXPECT_NE(empty.str().find("\nCONSTRAINTS ON STACK:\n\nLA SOLVER, END DEBUG STATUS\n"),
            std::string::npos);
  const int a = f.tell(f.leq(f.tm.make_plus(f.x(0), f.x(1)), f.n(4)), false);
  const int b =
      f.tell(f.leq(f.tm.make_plus(f.tm.make_plus(f.x(0), f.x(1)), f.x(2)), f.n(4)), false);
  ASSERT_TRUE(f.s.push_constraint(a) && f.s.push_constraint(b) && f.s.check(false));
  stats.clear();
  f.s.get_stats(stats);
  ASSERT_EQ(stats.size(), 5u);
  EXPECT_EQ(stats[2], (std::pair<std::string, std::string>("avg tableau row length", "3.5")));
  EXPECT_EQ(stats[3], (std::pair<std::string, std::string>("max tableau row length", "4")));
}

} // namespace
