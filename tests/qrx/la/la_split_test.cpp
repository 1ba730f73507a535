// Splitting of linear-arithmetic refutations over AB-mixed equalities: the
// simplex refutes x != y from A's facts about x and B's facts about y; the
// split must give a term t over shared symbols with A -> x = t and
// B -> y = t (z3 judges), two parts whose summaries each sum to a
// contradiction, and through t a Craig interpolant of A ∧ x < u against
// B ∧ y >= u. Also the rewriting of recorded equalities, the refusals with
// their messages, and the check files read back by z3.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/EqItpMap.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/la/Interpolator.h"
#include "qrx/la/LaItpMapper.h"
#include "qrx/la/la_support.h"
#include "qrx/preprocessing/z3_terms.h"
#include "qrx/theory/TheoryEq.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

using qrx::QNumber;
using qrx::Term_;
using qrx::TheoryLit;
using qrx::la::Interpolator;
using qrx::la::LinearTerm;
using TC = qrx::itp::TheoryAtomClassifier;

// Variables x, y, a0.., b0.., s0.. (A's, B's and shared), a simplex with
// proof logging and the interpolator's mapper.
struct Rig {
  qrx::Configuration config;
  qrx::TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  qrx::itp::AtomClassifier groups;
  qrx::la::LinearTermMapper lm{&tm};
  qrx::la::ConstraintMapper cm{&lm};
  qrx::la::Solver simplex{true, 0};
  qrx::la::InterfaceEqMap interface_eqs;
  qrx::la::LaItpMapper mapper{&tm, &lm, interface_eqs};
  const Term_ *x, *y;
  std::vector<const Term_*> a, b, s;
  std::vector<TheoryLit> a_lits, b_lits;

  explicit Rig(bool ints = false) {
    groups.engine = &engine;
    cm.set_proof_logging(true);
    tm.set_simplification(false);
    const qrx::Type* ty = ints ? tm.get_int_type() : tm.get_real_type();
    auto var = [&](const std::string& n) { return tm.make_constant(tm.make_symbol(n, ty)); };
    x = var("x");
    y = var("y");
    for (int i = 0; i < 3; ++i) {
      a.push_back(var("a" + std::to_string(i)));
      b.push_back(var("b" + std::to_string(i)));
      s.push_back(var("s" + std::to_string(i)));
    }
  }
  const Term_* num(const QNumber& q) { return tm.make_number(q); }
  const Term_* times(const QNumber& c, const Term_* t) {
    return c == QNumber(1) ? t : tm.make_times(num(c), t);
  }
  // Σ c·t plus k.
  const Term_* sum(const std::vector<std::pair<QNumber, const Term_*>>& ms, const QNumber& k) {
    const Term_* r = nullptr;
    for (const auto& [c, t] : ms) {
      const Term_* m = times(c, t);
      r = r == nullptr ? m : tm.make_plus(r, m);
    }
    if (!k.is_zero() || r == nullptr) r = r == nullptr ? num(k) : tm.make_plus(r, num(k));
    return r;
  }
  int tell(TheoryLit l) {
    LinearTerm lt;
    const int id = lm.map_term(l.atom(), l.negated(), &lt, true);
    cm.tell_constraint(&simplex, id, lt, false);
    return id;
  }
  // The equality x = y, written y = x when y_left is set.
  bool y_left = false;
  const Term_* xy() { return y_left ? tm.make_equal(y, x) : tm.make_equal(x, y); }
  // Tells and pushes every literal and x != y; the refutation, or null.
  qrx::la::LaProof* refute() {
    bool ok = true;
    for (const auto* side : {&a_lits, &b_lits})
      for (TheoryLit l : *side)
        ok = simplex.push_constraint(tell(l)) && ok;
    ok = simplex.push_constraint(tell(TheoryLit(xy(), true))) && ok;
    if (ok && simplex.check(false)) return nullptr;
    return simplex.get_conflict_proof();
  }
  TC classifier() {
    TC c(&groups);
    for (TheoryLit l : a_lits)
      c.add_A_atom(l.atom());
    for (TheoryLit l : b_lits)
      c.add_B_atom(l.atom());
    return c;
  }
  const Term_* conj(const std::vector<TheoryLit>& ls) { return qrx_test::conjunction(tm, ls); }
};

// The constraint ids of the leaves of a proof.
std::set<int> leaves(const qrx::proof::Proof* root) {
  using namespace qrx::la;
  std::set<int> out;
  std::vector<const qrx::proof::Proof*> stack{root};
  while (!stack.empty()) {
    const qrx::proof::Proof* p = stack.back();
    stack.pop_back();
    if (auto* h = dynamic_cast<const LaHyp*>(p)) out.insert(h->constraint);
    if (auto* f = dynamic_cast<const LaFakeHyp*>(p)) out.insert(f->constraint);
    if (auto* c = dynamic_cast<const LaComb*>(p)) {
      stack.push_back(c->p1);
      stack.push_back(c->p2);
    }
    if (auto* n = dynamic_cast<const LaNeq*>(p)) {
      stack.push_back(n->p1);
      stack.push_back(n->p2);
    }
  }
  return out;
}

// Splits the refutation of x != y and judges the outcome; empty when sound.
std::string check_split(Rig& r, qrx::la::LaProof* proof, qrx_test::Z3Terms& z3, bool craig,
                        const Term_** shared_term = nullptr) {
  if (dynamic_cast<qrx::la::LaNeq*>(proof) == nullptr) return "the refutation is no disequality";
  TC c = r.classifier();
  qrx::itp::EqItpMap map(&r.tm);
  Interpolator itp(&r.tm, &r.simplex, &r.mapper, Interpolator::SINGLE_SUMMARY_FROM_A, true);
  std::pair<qrx::la::LaProof*, qrx::la::LaProof*> parts;
  try {
    parts = itp.split_mixed_proof(&c, proof, map);
  } catch (const Interpolator::error& e) {
    return "split failed: " + e.get_message();
  }
  struct Release {
    std::pair<qrx::la::LaProof*, qrx::la::LaProof*>& p;
    ~Release() {
      qrx::proof::release(p.first);
      qrx::proof::release(p.second);
    }
  } release{parts};
  if (parts.second == nullptr) return "no B part";
  const Term_* eq = r.xy();
  auto it = map.entries.find(eq);
  if (it == map.entries.end() || map.entries.size() != 1) return "the map lacks x = y";
  const qrx::itp::EqItpInfo info = it->second;
  if (info.a_term != r.x || info.b_term != r.y) return "wrong sides in the map";
  const Term_* t = info.c_term;
  if (shared_term != nullptr) *shared_term = t;
  const Term_* xt = qrx::make_interface_equality(&r.tm, r.x, t);
  const Term_* yt = qrx::make_interface_equality(&r.tm, r.y, t);
  if (c.classify_atom(xt) != TC::A_LOCAL || c.classify_atom(yt) != TC::B_LOCAL)
    return "the classifier does not know x = t as A and y = t as B";
  // The parts' roots carry the fake constraints of x = t and y = t.
  auto* na = static_cast<qrx::la::LaNeq*>(parts.first);
  auto* nb = dynamic_cast<qrx::la::LaNeq*>(parts.second);
  if (nb == nullptr || r.mapper.to_lit(na->constraint).atom() != xt ||
      r.mapper.to_lit(nb->constraint).atom() != yt)
    return "the parts are not refutations of x != t and y != t";
  // t is over the shared symbols, A -> x = t, B -> y = t.
  const auto sa = qrx_test::symbols(r.tm, r.conj(r.a_lits));
  const auto sb = qrx_test::symbols(r.tm, r.conj(r.b_lits));
  for (const qrx::Symbol* sym : qrx_test::symbols(r.tm, t))
    if (sa.count(sym) == 0 || sb.count(sym) == 0) return "t = " + t->to_str() + " is not shared";
  if (z3.check(r.tm.make_and(r.conj(r.a_lits), r.tm.make_not(r.tm.make_equal(r.x, t)))) !=
      Z3_L_FALSE)
    return "A does not imply x = " + t->to_str();
  if (z3.check(r.tm.make_and(r.conj(r.b_lits), r.tm.make_not(r.tm.make_equal(r.y, t)))) !=
      Z3_L_FALSE)
    return "B does not imply y = " + t->to_str();
  // Each part on its own sums to a contradiction: with every premise
  // taken as A's, its interpolant is unsatisfiable.
  TC all_a(&r.groups);
  for (const auto* side : {&r.a_lits, &r.b_lits})
    for (TheoryLit l : *side)
      all_a.add_A_atom(l.atom());
  all_a.add_A_atom(xt);
  all_a.add_A_atom(yt);
  for (qrx::la::LaProof* p : {parts.first, parts.second}) {
    const Term_* i = itp.get_interpolant(&all_a, p);
    if (z3.check(i) != Z3_L_FALSE) return "a part sums to " + i->to_str();
  }
  // The A part uses no B premise and the B part no A premise.
  std::set<int> a_ids, b_ids;
  for (TheoryLit l : r.a_lits)
    a_ids.insert(r.mapper.to_constraint(l));
  for (TheoryLit l : r.b_lits)
    b_ids.insert(r.mapper.to_constraint(l));
  for (int id : leaves(parts.first))
    if (b_ids.count(id) != 0 && a_ids.count(id) == 0) return "a B premise in the A part";
  for (int id : leaves(parts.second))
    if (a_ids.count(id) != 0 && b_ids.count(id) == 0) return "an A premise in the B part";
  if (!craig) return "";
  // Craig: A ∧ x < u against B ∧ y >= u for a fresh shared u; t < u
  // interpolates.
  const Term_* u = r.tm.make_constant(r.tm.make_symbol("u", qrx::TermManager::type_of(r.x)));
  const TheoryLit xu(r.tm.make_leq(u, r.x), true), yu(r.tm.make_leq(u, r.y), false);
  std::vector<TheoryLit> a = r.a_lits, b = r.b_lits;
  a.push_back(xu);
  b.push_back(yu);
  const Term_* i = r.tm.make_not(r.tm.make_leq(u, t));
  return qrx_test::craig_fault(r.tm, z3, a, b, a, b, i);
}

TheoryLit eq(Rig& r, const Term_* p, const Term_* q) {
  return TheoryLit(r.tm.make_equal(p, q), false);
}
TheoryLit leq(Rig& r, const Term_* p, const Term_* q, bool neg = false) {
  return TheoryLit(r.tm.make_leq(p, q), neg);
}

// Small AB-mixed refutations, one feature each.
TEST(LaSplit, SmallMixedRefutations) {
  struct Case {
    const char* what;
    std::function<void(Rig&)> build;
    bool y_left = false; // the disequality written y != x
  };
  const Case cases[] = {
      {"equal to one shared",
       [](Rig& r) {
         r.a_lits = {eq(r, r.x, r.s[0])};
         r.b_lits = {eq(r, r.y, r.s[0])};
       }},
      {"bounds both ways",
       [](Rig& r) {
         r.a_lits = {leq(r, r.x, r.s[0]), leq(r, r.s[0], r.x)};
         r.b_lits = {leq(r, r.y, r.s[0]), leq(r, r.s[0], r.y)};
       }},
      {"through local variables and scaled",
       [](Rig& r) {
         r.a_lits = {eq(r, r.sum({{QNumber(2), r.x}}, QNumber(0)),
                        r.sum({{QNumber(4), r.a[0]}, {QNumber(2), r.s[0]}}, QNumber(6))),
                     eq(r, r.a[0], r.s[1])};
         r.b_lits = {eq(r, r.sum({{QNumber(3), r.y}, {QNumber(-3), r.b[0]}}, QNumber(0)),
                        r.sum({{QNumber(3), r.s[0]}}, QNumber(9))),
                     eq(r, r.b[0], r.sum({{QNumber(2), r.s[1]}}, QNumber(0)))};
       }},
      {"shared premise and fractions",
       [](Rig& r) {
         r.a_lits = {
             eq(r, r.x, r.sum({{QNumber(1) / QNumber(2), r.s[0]}}, QNumber(1) / QNumber(3))),
             eq(r, r.s[0], r.s[1])};
         r.b_lits = {eq(r, r.sum({{QNumber(2), r.y}}, QNumber(0)),
                        r.sum({{QNumber(1), r.s[1]}}, QNumber(2) / QNumber(3))),
                     eq(r, r.s[0], r.s[1])};
       }},
      // t is a numeral that only one side holds as a term of its own: it
      // is shared all the same.
      {"a numeral that A holds",
       [](Rig& r) {
         r.a_lits = {eq(r, r.x, r.num(QNumber(1)))};
         r.b_lits = {eq(r, r.sum({{QNumber(2), r.y}}, QNumber(0)), r.num(QNumber(2)))};
       },
       true},
      {"a numeral that B holds",
       [](Rig& r) {
         r.a_lits = {eq(r, r.sum({{QNumber(3), r.x}}, QNumber(0)), r.num(QNumber(-3)))};
         r.b_lits = {eq(r, r.y, r.num(QNumber(-1)))};
       },
       true},
      {"a strict A bound beside",
       [](Rig& r) {
         r.a_lits = {eq(r, r.x, r.a[0]), eq(r, r.a[0], r.s[0]),
                     leq(r, r.num(QNumber(50)), r.a[0], true)};
         r.b_lits = {eq(r, r.y, r.s[0]), leq(r, r.s[0], r.num(QNumber(40)))};
       }},
  };
  for (const Case& k : cases) {
    Rig r;
    r.y_left = k.y_left;
    k.build(r);
    qrx_test::Z3Terms z3(r.tm);
    qrx::la::LaProof* p = r.refute();
    ASSERT_NE(p, nullptr) << k.what;
    const Term_* t = nullptr;
    EXPECT_EQ(check_split(r, p, z3, true, &t), "") << k.what;
    if (std::string(k.what) == "shared premise and fractions") {
      // The shared premise s0 = s1 goes to B only.
      TC c = r.classifier();
      qrx::itp::EqItpMap map(&r.tm);
      Interpolator itp(&r.tm, &r.simplex, &r.mapper, Interpolator::SINGLE_SUMMARY_FROM_A, true);
      auto [pa, pb] = itp.split_mixed_proof(&c, p, map);
      const int shared = r.mapper.to_constraint(r.a_lits[1]);
      const std::set<int> la = leaves(pa), lb = leaves(pb);
      EXPECT_EQ(la.count(shared), 0u) << k.what;
      qrx::proof::release(pa);
      qrx::proof::release(pb);
    }
    qrx::proof::release(p);
  }
}

// Random A/B pairs: A pins x to E(s) through up to two of its own
// variables, B pins y to the same E(s) through its own, each equality
// stated as one equation or two bounds, scaled at random, with loose
// bounds beside; over Q and over Z (the simplex refutes the rational
// relaxation). Every split passes check_split with the Craig check.
TEST(LaSplit, RandomMixedPairsPassTheCraigCheck) {
  int checked = 0;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    const bool ints = seed % 3 == 0;
    Rig r(ints);
    qrx_test::Z3Terms z3(r.tm);
    auto small = [&](bool nonzero) {
      long v = static_cast<long>(rng() % 7) - 3;
      if (nonzero && v == 0) v = 1;
      return QNumber(v);
    };
    auto coeff = [&]() {
      QNumber c = small(true);
      if (!ints && rng() % 4 == 0) c = c / QNumber(2);
      return c;
    };
    const int nshared = 1 + static_cast<int>(rng() % 3);
    // E(s) = Σ e_i s_i + k
    std::vector<QNumber> e(nshared);
    for (auto& c : e)
      c = small(false);
    const QNumber k = small(false);
    // One side: v = F(s) + α·w, w = G(s) (or v = E(s) directly), written
    // as scaled equations or pairs of bounds.
    auto side = [&](const Term_* v, const std::vector<const Term_*>& own,
                    std::vector<TheoryLit>& out) {
      auto state = [&](const std::vector<std::pair<QNumber, const Term_*>>& lhs,
                       const std::vector<std::pair<QNumber, const Term_*>>& rhs, QNumber rk) {
        const QNumber m = ints ? QNumber(1 + static_cast<long>(rng() % 2)) : coeff();
        auto scale = [&](std::vector<std::pair<QNumber, const Term_*>> ms) {
          for (auto& p : ms)
            p.first = p.first * m;
          return ms;
        };
        const Term_* l = r.sum(scale(lhs), QNumber(0));
        const Term_* rr = r.sum(scale(rhs), rk * m);
        if (rng() % 2 == 0) {
          out.push_back(eq(r, l, rr));
        } else {
          out.push_back(leq(r, l, rr));
          out.push_back(leq(r, rr, l));
        }
      };
      std::vector<std::pair<QNumber, const Term_*>> target;
      for (int i = 0; i < nshared; ++i)
        if (!e[i].is_zero()) target.emplace_back(e[i], r.s[i]);
      if (rng() % 3 == 0) {
        state({{QNumber(1), v}}, target, k);
        return;
      }
      // v = (E - α·G) + α·w, w = G
      const QNumber alpha = coeff();
      std::vector<std::pair<QNumber, const Term_*>> g, f;
      QNumber gk = small(false);
      std::vector<QNumber> gc(nshared);
      for (int i = 0; i < nshared; ++i) {
        gc[i] = small(false);
        if (!gc[i].is_zero()) g.emplace_back(gc[i], r.s[i]);
        const QNumber fi = e[i] - alpha * gc[i];
        if (!fi.is_zero()) f.emplace_back(fi, r.s[i]);
      }
      f.emplace_back(alpha, own[0]);
      state({{QNumber(1), v}}, f, k - alpha * gk);
      state({{QNumber(1), own[0]}}, g, gk);
      if (rng() % 2 == 0)
        out.push_back(leq(r, own[0], r.num(QNumber(100 + static_cast<long>(rng() % 9)))));
    };
    side(r.x, r.a, r.a_lits);
    side(r.y, r.b, r.b_lits);
    // Every shared variable appears on both sides.
    for (int i = 0; i < nshared; ++i) {
      r.a_lits.push_back(leq(r, r.s[i], r.num(QNumber(1000))));
      r.b_lits.push_back(leq(r, r.num(QNumber(-1000)), r.s[i]));
    }
    qrx::la::LaProof* p = r.refute();
    ASSERT_NE(p, nullptr) << "seed " << seed;
    EXPECT_EQ(check_split(r, p, z3, true), "") << "seed " << seed;
    qrx::proof::release(p);
    ++checked;
    if (HasFailure()) return;
  }
  EXPECT_EQ(checked, 300);
}

// Hand-made proofs over A = {x <= s0, x < s1}, B = {y <= s0}: what
// passes unchanged, how recorded equalities are rewritten, and each
// refusal with its message.
TEST(LaSplit, RewritingAndRefusals) {
  using namespace qrx::la;
  Rig r;
  r.a_lits = {leq(r, r.x, r.s[0]), leq(r, r.s[1], r.x, true)};
  r.b_lits = {leq(r, r.y, r.s[0])};
  const int a_id = r.tell(r.a_lits[0]), strict_id = r.tell(r.a_lits[1]);
  const int b_id = r.tell(r.b_lits[0]);
  const Term_* xy = r.tm.make_equal(r.x, r.y);
  const int eq_id = r.tell(TheoryLit(xy, false)), neq_id = r.tell(TheoryLit(xy, true));
  const int leq_id = r.tell(leq(r, r.x, r.y, true));
  const int unknown_id = r.tell(TheoryLit(r.tm.make_equal(r.s[2], r.b[2]), true));
  Interpolator itp(&r.tm, &r.simplex, &r.mapper, Interpolator::SINGLE_SUMMARY_FROM_A, true);
  auto hyp = [](int c, int side) { return new LaHyp(c, side); };
  auto comb = [](LaProof* p, LaProof* q) { return new LaComb(nullptr, p, nullptr, q, 0, 0, 0); };
  // The integer solver's split of an equality e: e, or one of its two
  // inequalities fails.
  auto split_lemma = [&](const Term_* e) {
    auto* l = new LaEqSplitLemma();
    l->equality = e;
    l->first = r.tm.make_leq(e->get_child(0), e->get_child(1));
    l->second = r.tm.make_leq(e->get_child(1), e->get_child(0));
    return static_cast<LaProof*>(l);
  };

  {
    // A split lemma over atoms a non-empty map does not record is its own
    // part.
    TC c = r.classifier();
    qrx::itp::EqItpMap map(&r.tm);
    map.insert(xy, {r.x, r.y, r.s[0]});
    LaProof* p = split_lemma(r.tm.make_equal(r.x, r.s[0]));
    auto [p1, p2] = itp.split_mixed_proof(&c, p, map);
    EXPECT_EQ(p1, p);
    EXPECT_EQ(p2, nullptr);
    EXPECT_STREQ(qrx::la::rule_name(p), "an integer equality split");
    qrx::proof::release(p1);
    qrx::proof::release(p);
  }
  {
    // An empty map: a proof comes back as itself, a disequality that is
    // not mixed as a new node over the same sub-proofs.
    TC c = r.classifier();
    qrx::itp::EqItpMap map(&r.tm);
    LaProof* p = comb(hyp(a_id, 0), hyp(b_id, 0));
    auto [p1, p2] = itp.split_mixed_proof(&c, p, map);
    EXPECT_EQ(p1, p);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(p->refcount, 2);
    qrx::proof::release(p1);
    const int own_neq = r.tell(TheoryLit(r.tm.make_equal(r.x, r.s[0]), true));
    LaProof* q = new LaNeq(own_neq, hyp(a_id, 0), hyp(strict_id, 0));
    auto [q1, q2] = itp.split_mixed_proof(&c, q, map);
    auto* n = dynamic_cast<LaNeq*>(q1);
    ASSERT_NE(n, nullptr);
    EXPECT_NE(q1, q);
    EXPECT_EQ(n->constraint, own_neq);
    EXPECT_EQ(n->p1, static_cast<LaNeq*>(q)->p1);
    EXPECT_EQ(n->p2, static_cast<LaNeq*>(q)->p2);
    EXPECT_EQ(q2, nullptr);
    EXPECT_TRUE(map.entries.empty());
    qrx::proof::release(q1);
    qrx::proof::release(q);
    qrx::proof::release(p);
  }
  {
    // A recorded x = y through s0: each side of a hypothesis of it becomes
    // fake hypotheses of x = s0 and y = s0 whose equations sum to the
    // hypothesis's summary, the fake variable of s0 cancelled.
    for (int side : {1, -1}) {
      TC c = r.classifier();
      qrx::itp::EqItpMap map(&r.tm);
      map.insert(xy, {r.x, r.y, r.s[0]});
      LaProof* p = hyp(eq_id, side);
      auto [p1, p2] = itp.split_mixed_proof(&c, p, map);
      auto* k = dynamic_cast<LaComb*>(p1);
      ASSERT_NE(k, nullptr) << side;
      auto* fa = dynamic_cast<LaFakeHyp*>(k->p1);
      auto* fb = dynamic_cast<LaFakeHyp*>(k->p2);
      ASSERT_TRUE(fa != nullptr && fb != nullptr) << side;
      EXPECT_EQ(r.mapper.to_lit(fa->constraint).atom(),
                qrx::make_interface_equality(&r.tm, r.x, r.s[0]));
      EXPECT_EQ(r.mapper.to_lit(fb->constraint).atom(),
                qrx::make_interface_equality(&r.tm, r.y, r.s[0]));
      Equation sum(*fa->equation);
      for (const auto& m : fb->equation->monomials())
        sum.add_monomial(m.coeff, m.var);
      EXPECT_TRUE(sum.get_coeff(r.mapper.get_fake_variable(r.s[0])).is_zero()) << side;
      EXPECT_EQ(sum.to_str(true), itp.get_as_rhs(eq_id, side)->to_str(true)) << side;
      EXPECT_EQ(p2, nullptr);
      qrx::proof::release(p1);
      qrx::proof::release(p);
    }
  }
  {
    // Outside the split of a mixed disequality an implied constraint, which
    // has no sum, is rewritten like every other node.
    TC c = r.classifier();
    qrx::itp::EqItpMap map(&r.tm);
    map.insert(xy, {r.x, r.y, r.s[0]});
    LaProof* p = comb(new LaCombImp(a_id, 0, hyp(a_id, 0)), hyp(b_id, 0));
    auto [p1, p2] = itp.split_mixed_proof(&c, p, map);
    auto* k = dynamic_cast<LaComb*>(p1);
    ASSERT_NE(k, nullptr);
    EXPECT_NE(dynamic_cast<LaCombImp*>(k->p1), nullptr);
    EXPECT_EQ(p2, nullptr);
    qrx::proof::release(p1);
    qrx::proof::release(p);
  }
  // Refusals: (proof, whether x = y is recorded, expected message).
  struct Refusal {
    LaProof* proof;
    bool recorded;
    std::string message;
  };
  std::vector<Refusal> refusals = {
      {nullptr, false, "a split proof without a part"},
      {comb(hyp(a_id, 0), new LaUnitLemma()), true,
       "interpolation has no rule to split a unit lemma inside a proof"},
      {split_lemma(xy), true,
       "interpolation has no rule for an integer equality split of an interface equality it "
       "splits"},
      {new LaNeq(leq_id, hyp(leq_id, 1), hyp(leq_id, -1)), false,
       "Only AB-mixed equalities can be split"},
      {new LaNeq(neq_id, comb(hyp(neq_id, 1), new LaCombImp(a_id, 0, hyp(a_id, 0))),
                 hyp(neq_id, -1)),
       false, "can't split a LaCombImp"},
      {new LaNeq(neq_id, comb(hyp(neq_id, 1), hyp(a_id, 0)), hyp(b_id, 0)), false,
       "missing hypothesis of the split disequality"},
      {new LaNeq(neq_id, comb(hyp(neq_id, 1), hyp(strict_id, 0)),
                 comb(hyp(neq_id, -1), hyp(b_id, 0))),
       false, "strict summary in a split"},
      {new LaNeq(unknown_id, hyp(a_id, 0), hyp(b_id, 0)), false, "atom unknown to the classifier"},
      {hyp(neq_id, 1), true, "can't handle negated AB-mixed equality"},
      {new LaCombImp(eq_id, 0, hyp(a_id, 0)), true,
       "constraint implied by LaCombImp is in the EqItpMap"},
      {hyp(eq_id, 1), false, "AB-mixed term not found in eq_itp map"},
      {[&] {
         auto* f = new LaFakeHyp();
         f->constraint = r.mapper.new_fake_constraint(TheoryLit(xy, false));
         f->equation = new Equation();
         return static_cast<LaProof*>(f);
       }(),
       true, "AB-mixed term in a LaFakeHyp"},
  };
  for (const Refusal& k : refusals) {
    TC c = r.classifier();
    qrx::itp::EqItpMap map(&r.tm);
    // A map that is not empty, with or without x = y.
    map.insert(k.recorded ? xy : r.tm.make_equal(r.x, r.b[1]), {r.x, r.y, r.s[0]});
    std::string got;
    try {
      itp.split_mixed_proof(&c, k.proof, map);
    } catch (const Interpolator::error& e) {
      got = e.get_message();
    }
    EXPECT_EQ(got.substr(0, k.message.size()), k.message);
    EXPECT_EQ(map.entries.size(), 1u) << k.message;
    qrx::proof::release(k.proof);
  }
}

// The two sides of x != y refuted through different shared terms
// (x = s0 = y, then x = s1 = y): one t cannot serve both, and the split
// refuses rather than return parts that refute nothing.
TEST(LaSplit, SidesThroughDifferentSharedTermsAreRefused) {
  using namespace qrx::la;
  Rig r;
  r.a_lits = {eq(r, r.x, r.s[0]), eq(r, r.x, r.s[1])};
  r.b_lits = {eq(r, r.y, r.s[0]), eq(r, r.y, r.s[1])};
  const int neq = r.tell(TheoryLit(r.tm.make_equal(r.x, r.y), true));
  std::vector<int> ids;
  for (const auto* side : {&r.a_lits, &r.b_lits})
    for (TheoryLit l : *side)
      ids.push_back(r.tell(l));
  Interpolator itp(&r.tm, &r.simplex, &r.mapper, Interpolator::SINGLE_SUMMARY_FROM_A, true);
  // The sides of the two equalities that, with the given side of the
  // disequality, sum to a contradiction.
  auto refutation = [&](int d, int ea, int eb) -> LaProof* {
    for (int sa : {1, -1})
      for (int sb : {1, -1}) {
        Equation e(*itp.get_as_rhs(neq, d));
        for (const Equation* f : {itp.get_as_rhs(ea, sa), itp.get_as_rhs(eb, sb)}) {
          for (const auto& m : f->monomials())
            e.add_monomial(m.coeff, m.var);
          if (const QNumber* k = f->get_constant()) e.add_constant(*k);
        }
        if (e.size() == 1 && e.monomials()[0].var == -1)
          return new LaComb(
              nullptr, new LaHyp(neq, d), nullptr,
              new LaComb(nullptr, new LaHyp(ea, sa), nullptr, new LaHyp(eb, sb), 0, 0, 0), 0, 0, 0);
      }
    return nullptr;
  };
  // With the lower side first, as the simplex orders them, t = s0 is read
  // off and the second side fails to refute; with the upper side first
  // the sum read off still names x.
  for (const auto& [first, message] :
       {std::pair<int, std::string>{-1, "a part of the split is not a refutation"},
        std::pair<int, std::string>{1, "the term of a split equality is not shared"}}) {
    LaProof* p1 = refutation(first, ids[0], ids[2]);
    LaProof* p2 = refutation(-first, ids[1], ids[3]);
    ASSERT_TRUE(p1 != nullptr && p2 != nullptr);
    LaProof* p = new LaNeq(neq, p1, p2);
    TC c = r.classifier();
    qrx::itp::EqItpMap map(&r.tm);
    std::string got;
    try {
      itp.split_mixed_proof(&c, p, map);
    } catch (const Interpolator::error& e) {
      got = e.get_message();
    }
    EXPECT_EQ(got, message);
    EXPECT_TRUE(map.entries.empty());
    qrx::proof::release(p);
  }
}

// z3's answer to an SMT-LIB 2 script.
std::string z3_answer(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  Z3_config cfg = Z3_mk_config();
  Z3_context ctx = Z3_mk_context(cfg);
  Z3_del_config(cfg);
  std::string out = Z3_eval_smtlib2_string(ctx, text.str().c_str());
  Z3_del_context(ctx);
  return out;
}

// The check files of an explicit call: numbered in sequence in the chosen
// directory, read by z3 (A ∧ ¬I and B ∧ I unsatisfiable for a correct
// interpolant, satisfiable for a wrong one), never written over an
// existing file or through a link, refused without a directory.
TEST(LaSplit, CheckFilesAreReadByZ3) {
  namespace fs = std::filesystem;
  Rig r;
  // A = {x <= s0, a0 <= x}, B = {s0 + 1 <= a0}.
  r.a_lits = {leq(r, r.x, r.s[0]), leq(r, r.a[0], r.x)};
  r.b_lits = {leq(r, r.sum({{QNumber(1), r.s[0]}}, QNumber(1)), r.a[0])};
  bool ok = true;
  for (const auto* side : {&r.a_lits, &r.b_lits})
    for (TheoryLit l : *side)
      ok = r.simplex.push_constraint(r.tell(l)) && ok;
  ASSERT_FALSE(ok && r.simplex.check(false));
  qrx::la::LaProof* p = r.simplex.get_conflict_proof();
  TC c = r.classifier();
  Interpolator itp(&r.tm, &r.simplex, &r.mapper, Interpolator::SINGLE_SUMMARY_FROM_A, true);
  const Term_* i = itp.get_interpolant(&c, p);
  const fs::path dir = fs::temp_directory_path() / ("la_itp_check_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directory(dir);
  auto error_of = [&](const Term_* interpolant, const std::string& where) -> std::string {
    try {
      itp.debug_dump_interpolation_check(p, interpolant, where);
    } catch (const Interpolator::error& e) {
      return e.get_message();
    }
    return "";
  };
  auto file = [&](const char* kind, const char* n) {
    return dir / (std::string(kind) + "." + n + ".smt2");
  };
  EXPECT_EQ(error_of(i, dir.string()), "");
  EXPECT_EQ(z3_answer(file("la_a_imp_itp", "001")), "unsat\n");
  EXPECT_EQ(z3_answer(file("la_b_and_itp", "001")), "unsat\n");
  for (const char* kind : {"la_a", "la_b", "la_itp"}) {
    ASSERT_TRUE(fs::exists(file(kind, "001"))) << kind;
    EXPECT_EQ(z3_answer(file(kind, "001")).find("error"), std::string::npos) << kind;
  }
  // A wrong interpolant (true) is caught: B ∧ true is satisfiable.
  EXPECT_EQ(error_of(r.tm.get_true_term(), dir.string()), "");
  EXPECT_EQ(z3_answer(file("la_a_imp_itp", "002")), "unsat\n");
  EXPECT_EQ(z3_answer(file("la_b_and_itp", "002")), "sat\n");
  // An existing file or a link in place of the next ones stays as it was.
  { std::ofstream(file("la_b_and_itp", "003")) << "keep"; }
  EXPECT_NE(error_of(i, dir.string()).find("cannot create"), std::string::npos);
  std::ifstream kept(file("la_b_and_itp", "003"));
  std::string content;
  kept >> content;
  EXPECT_EQ(content, "keep");
  fs::create_symlink(dir / "target", file("la_a_imp_itp", "004"));
  EXPECT_NE(error_of(i, dir.string()).find("cannot create"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "target"));
  EXPECT_NE(error_of(i, (dir / "missing").string()).find("cannot create"), std::string::npos);
  EXPECT_NE(error_of(i, "").find("needs a directory"), std::string::npos);
  fs::remove_all(dir);
  qrx::proof::release(p);
}

} // namespace
