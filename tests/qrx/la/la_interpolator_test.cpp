// The linear-arithmetic interpolator on refutations of the simplex and on
// hand-made proofs: the Craig conditions (A implies I, I and B are
// unsatisfiable, I speaks only of symbols A and B share) judged by z3 in
// process, in each of the three modes; the shapes of summaries and joins;
// the failures with their messages; the term mapper's fake ids; and the
// lists one interpolator keeps across the colourings of one proof.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/error_text.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/la/Interpolator.h"
#include "qrx/la/LaItpMapper.h"
#include "qrx/la/la_support.h"
#include "qrx/preprocessing/z3_terms.h"
#include "qrx/theory/TheoryEq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <set>

namespace {

using qrx::QNumber;
using qrx::Term_;
using qrx::TheoryLit;
using qrx::la::Interpolator;
using qrx::la::LinearTerm;
using qrx_test::LaVocabulary;
using TC = qrx::itp::TheoryAtomClassifier;

constexpr Interpolator::Mode kModes[] = {Interpolator::SINGLE_SUMMARY_FROM_A,
                                         Interpolator::MULTIPLE_SUMMARIES_FROM_A,
                                         Interpolator::SINGLE_NEGATED_SUMMARY_FROM_B};

// A term manager with real variables x0.., the solver's mappers, a simplex
// with proof logging, and the atom classifier the theory classifiers read.
struct Rig {
  qrx::Configuration config;
  qrx::TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  qrx::itp::AtomClassifier groups;
  LaVocabulary v;
  qrx::la::LinearTermMapper lm{&tm};
  qrx::la::ConstraintMapper cm{&lm};
  qrx::la::Solver simplex{true, 0};
  qrx::la::InterfaceEqMap interface_eqs;
  qrx::la::LaItpMapper mapper{&tm, &lm, interface_eqs};

  explicit Rig(int nvars) : v(tm, nvars) {
    groups.engine = &engine;
    cm.set_proof_logging(true);
  }
  const Term_* x(int i) const { return v.vars[i]; }
  const Term_* num(long n) { return tm.make_number(QNumber(n)); }
  // Maps the literal to a constraint and tells it to the simplex.
  int tell(TheoryLit l) {
    LinearTerm lt;
    const int id = lm.map_term(l.atom(), l.negated(), &lt, true);
    cm.tell_constraint(&simplex, id, lt, false);
    return id;
  }
  TC classifier(const std::vector<TheoryLit>& a, const std::vector<TheoryLit>& b) {
    TC c(&groups);
    for (TheoryLit l : a)
      c.add_A_atom(l.atom());
    for (TheoryLit l : b)
      c.add_B_atom(l.atom());
    return c;
  }
};

// The proof tree, one node a line, for failure messages.
std::string proof_text(Rig& r, const qrx::proof::Proof* p, int depth) {
  using namespace qrx::la;
  std::string s = std::string(depth, ' ');
  if (auto* h = dynamic_cast<const LaHyp*>(p))
    return s + "hyp " + r.mapper.linear_term(h->constraint).to_str() + " side " +
           std::to_string(h->side) + "\n";
  if (auto* c = dynamic_cast<const LaComb*>(p))
    return s + "comb " + c->coeff1().to_str() + " " + c->coeff2().to_str() + "\n" +
           proof_text(r, c->p1, depth + 1) + proof_text(r, c->p2, depth + 1);
  if (auto* m = dynamic_cast<const LaCombImp*>(p))
    return s + "implies " + r.mapper.linear_term(m->implied).to_str() + "\n" +
           proof_text(r, m->proof, depth + 1);
  if (auto* n = dynamic_cast<const LaNeq*>(p))
    return s + "neq " + r.mapper.linear_term(n->constraint).to_str() + "\n" +
           proof_text(r, n->p1, depth + 1) + proof_text(r, n->p2, depth + 1);
  return s + "?\n";
}

TEST(LaInterpolator, ChainOfBoundsInEveryMode) {
  // A = {x <= y, y <= z}, B = {z < x}.
  Rig r(3);
  const Term_ *x = r.x(0), *y = r.x(1), *z = r.x(2);
  const std::vector<TheoryLit> a{TheoryLit(r.tm.make_leq(x, y), false),
                                 TheoryLit(r.tm.make_leq(y, z), false)};
  const std::vector<TheoryLit> b{TheoryLit(r.tm.make_leq(x, z), true)};
  for (TheoryLit l : a) {
    ASSERT_TRUE(r.simplex.push_constraint(r.tell(l)));
  }
  const bool pushed = r.simplex.push_constraint(r.tell(b[0]));
  ASSERT_FALSE(pushed && r.simplex.check(false));
  qrx::la::LaProof* proof = r.simplex.get_conflict_proof();
  ASSERT_NE(proof, nullptr);
  qrx_test::Z3Terms z3(r.tm);
  TC c = r.classifier(a, b);
  const std::set<const qrx::Symbol*> shared{x->get_symbol(), z->get_symbol()};
  for (Interpolator::Mode mode : kModes) {
    Interpolator itp(&r.tm, &r.simplex, &r.mapper, mode, true);
    const Term_* i = itp.get_interpolant(&c, proof);
    EXPECT_EQ(qrx_test::craig_fault(r.tm, z3, a, b, a, b, i), "") << "mode " << mode;
    EXPECT_EQ(qrx_test::symbols(r.tm, i), shared) << "mode " << mode << ": " << i->to_str();
  }
  qrx::proof::release(proof);
}

// Random conjunctions over Q refuted by the simplex; the literals of each
// conflict are split at random into A, B or both, and every mode's
// interpolant must pass the Craig check. Implications that the simplex
// derives from a satisfiable half (reasons imply a told constraint) are
// refutations of the reasons with the implied literal's negation, and are
// split and checked the same way.
TEST(LaInterpolator, RandomSplitsOfSimplexRefutationsPassTheCraigCheck) {
  int conflicts = 0, implications = 0, with_neq = 0, checks = 0;
  for (std::uint32_t seed = 1; seed <= 1500; ++seed) {
    std::mt19937 rng(seed);
    const bool dense = seed % 3 == 0;
    const int nvars = 2 + static_cast<int>(rng() % 6);
    const int n = 3 + static_cast<int>(rng() % 12);
    Rig r(nvars);
    r.simplex.deduction_level = 2;
    qrx_test::Z3Terms z3(r.tm);
    std::vector<int> ids;
    std::vector<qrx_test::Literal> equalities;
    for (int k = 0; k < n; ++k) {
      qrx_test::Literal lit = qrx_test::random_literal(rng, nvars, dense);
      if (lit.rel == 4) equalities.push_back(lit);
      // Now and then a disequality that two equalities pin down, so that
      // both of its sides are refuted.
      if (equalities.size() >= 2 && rng() % 3 == 0) {
        const qrx_test::Literal& e1 = equalities[rng() % equalities.size()];
        const qrx_test::Literal& e2 = equalities[rng() % equalities.size()];
        lit.monos = e1.monos;
        lit.monos.insert(lit.monos.end(), e2.monos.begin(), e2.monos.end());
        lit.k = e1.k + e2.k;
        lit.rel = 5;
      }
      const auto [atom, neg] = qrx_test::to_term(r.v, lit);
      LinearTerm lt;
      const int id = r.lm.map_term(atom, neg, &lt, true);
      if (lt.linear_sum.size() == 0 || std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
      r.cm.tell_constraint(&r.simplex, id, lt, false);
      ids.push_back(id);
    }
    // Splits the refuted literals three times and checks every mode.
    auto check_splits = [&](qrx::la::LaProof* proof, const std::vector<TheoryLit>& refuted,
                            const std::string& what) {
      for (int split = 0; split < 3; ++split) {
        const qrx_test::CraigSplit s(refuted, rng);
        const auto interpolant = [&](TC& c, Interpolator::Mode mode) {
          Interpolator itp(&r.tm, &r.simplex, &r.mapper, mode, true);
          return itp.get_interpolant(&c, proof);
        };
        ASSERT_EQ(qrx_test::craig_fault_in_modes(r.tm, z3, &r.engine, s, interpolant, &checks), "")
            << proof_text(r, proof, 0) << what << " split " << split;
      }
    };
    const std::size_t half = ids.size() / 2;
    bool ok = true;
    for (std::size_t k = 0; k < ids.size() && ok; ++k) {
      ok = r.simplex.push_constraint(ids[k]) && r.simplex.check(false);
      if (k + 1 == half && ok) {
        // The implications of the first half, each refuting its reasons
        // together with the negated implied literal.
        for (const auto& rec : r.simplex.implications) {
          qrx::la::LaProof* p = r.simplex.get_implication_proof(rec.implied);
          if (p == nullptr) continue;
          std::vector<TheoryLit> refuted{~r.lm.constraint_to_lit(rec.implied)};
          for (int reason : rec.reasons)
            refuted.push_back(r.lm.constraint_to_lit(reason));
          check_splits(p, refuted, "seed " + std::to_string(seed) + " implication");
          qrx::proof::release(p);
          ++implications;
          if (HasFatalFailure()) return;
        }
      }
    }
    if (ok) continue;
    qrx::la::LaProof* proof = r.simplex.get_conflict_proof();
    ASSERT_NE(proof, nullptr) << "seed " << seed;
    qrx_test::FarkasChecker farkas(
        r.simplex, r.cm, std::set<int>(r.simplex.conflict.begin(), r.simplex.conflict.end()));
    ASSERT_TRUE(farkas.refutes(proof)) << "seed " << seed << ": " << farkas.why;
    std::vector<TheoryLit> refuted;
    for (int id : r.simplex.conflict)
      refuted.push_back(r.lm.constraint_to_lit(id));
    with_neq += dynamic_cast<qrx::la::LaNeq*>(proof) != nullptr ? 1 : 0;
    check_splits(proof, refuted, "seed " + std::to_string(seed) + " conflict");
    ++conflicts;
    qrx::proof::release(proof);
    if (HasFatalFailure()) return;
  }
  std::printf("%d conflicts (%d refuted disequalities), %d implications, %d checks\n", conflicts,
              with_neq, implications, checks);
  // At least a thousand splits of conflicts, disequalities and
  // implications among them.
  EXPECT_GE(3 * conflicts, 1000);
  EXPECT_GT(with_neq, 20);
  EXPECT_GT(implications, 20);
  EXPECT_GE(checks, 9 * (conflicts + implications));
}

} // namespace

namespace {

// Hand-made proofs over x0 (A only), x1 (shared), x2 (B only) and x3
// (shared): hypotheses of mapped literals, combinations, and the A and B
// parts the classifier knows.
struct Handmade : Rig {
  std::vector<TheoryLit> a, b;
  Handmade() : Rig(4) {}
  // A hypothesis of the literal (side 0), recorded on its side.
  qrx::la::LaHyp* hyp(TheoryLit l, std::vector<TheoryLit>* part) {
    LinearTerm lt;
    const int id = lm.map_term(l.atom(), l.negated(), &lt, true);
    if (part != nullptr) part->push_back(l);
    return new qrx::la::LaHyp(id, 0);
  }
  TheoryLit leq(const Term_* s, const Term_* t, bool neg = false) {
    return TheoryLit(tm.make_leq(s, t), neg);
  }
  static qrx::la::LaComb* comb(long c1, qrx::la::LaProof* p1, long c2, qrx::la::LaProof* p2) {
    return new qrx::la::LaComb(c1 == 1 ? nullptr : new QNumber(c1), p1,
                               c2 == 1 ? nullptr : new QNumber(c2), p2, 0, 0, 0);
  }
  static qrx::la::LaProof* share(qrx::la::LaProof* p) {
    ++p->refcount;
    return p;
  }
  // ((x1 <= 0 + x3 <= 0) + x1 <= 0) + (1 <= 2·x1 + x3) gives 0 <= -1: a
  // hypothesis of A both sides of a combination share.
  qrx::la::LaProof* shared_hypothesis() {
    qrx::la::LaProof* bs = hyp(leq(num(1), tm.make_plus(tm.make_times(num(2), x(1)), x(3))), &b);
    qrx::la::LaHyp* a1 = hyp(leq(x(1), num(0)), &a);
    qrx::la::LaProof* as = comb(1, comb(1, a1, 1, hyp(leq(x(3), num(0)), &a)), 1, share(a1));
    return comb(1, as, 1, bs);
  }
};

// Combinations whose multipliers weigh more than one summary: a multiplier
// over a list of two summaries, and a hypothesis that both sides of a
// combination share. The interpolant must keep the weights of the
// derivation, or B no longer contradicts it.
TEST(LaInterpolator, MultipliersWeighEverySummary) {
  struct Case {
    const char* name;
    std::function<qrx::la::LaProof*(Handmade&)> proof;
  };
  const Case cases[] = {
      {"a multiplier over two summaries",
       [](Handmade& h) {
         // 2·(x1 <= 0 + x3 <= 0) + (1 <= 2·x1 + 2·x3) gives 0 <= -1.
         qrx::la::LaProof* b =
             h.hyp(h.leq(h.num(1), h.tm.make_plus(h.tm.make_times(h.num(2), h.x(1)),
                                                  h.tm.make_times(h.num(2), h.x(3)))),
                   &h.b);
         qrx::la::LaProof* a = Handmade::comb(1, h.hyp(h.leq(h.x(1), h.num(0)), &h.a), 1,
                                              h.hyp(h.leq(h.x(3), h.num(0)), &h.a));
         return Handmade::comb(2, a, 1, b);
       }},
      {"a hypothesis on both sides", [](Handmade& h) { return h.shared_hypothesis(); }},
  };
  for (const Case& c : cases) {
    Handmade h;
    qrx::la::LaProof* proof = c.proof(h);
    qrx_test::Z3Terms z3(h.tm);
    TC tc = h.classifier(h.a, h.b);
    for (Interpolator::Mode mode : kModes) {
      Interpolator itp(&h.tm, &h.simplex, &h.mapper, mode, true);
      const Term_* i = itp.get_interpolant(&tc, proof);
      EXPECT_EQ(qrx_test::craig_fault(h.tm, z3, h.a, h.b, h.a, h.b, i), "")
          << c.name << ", mode " << mode;
    }
    qrx::proof::release(proof);
  }
}

} // namespace

namespace {

// A unit lemma (a literal valid on its own, x <= x) refutes its negation
// alone: false when that literal is A's, true when it is B's; a shared one
// may go either way (the flipped mode counts it as A's), in every mode.
TEST(LaInterpolator, UnitLemmasRefuteTheirNegationAlone) {
  using namespace qrx::la;
  struct Case {
    int var;   // x0 is A's, x2 B's, x1 shared
    bool in_a; // the literal's group
    int want;  // 0 false, 1 true, -1 either
  };
  for (const Case& c : {Case{0, true, 0}, Case{2, false, 1}, Case{1, false, -1}}) {
    Handmade h;
    // The groups of the refutation in FailuresNameTheRuleAndTheFault.
    h.a = {h.leq(h.x(1), h.x(0)), h.leq(h.x(0), h.x(3))};
    h.b = {h.leq(h.x(3), h.x(2)), h.leq(h.x(1), h.x(2), true)};
    const TheoryLit valid = h.leq(h.x(c.var), h.x(c.var));
    (c.in_a ? h.a : h.b).push_back(valid);
    TC tc = h.classifier(h.a, h.b);
    auto* unit = new LaUnitLemma();
    unit->literal = valid;
    for (Interpolator::Mode mode : kModes) {
      Interpolator itp(&h.tm, &h.simplex, &h.mapper, mode, true);
      const Term_* i = itp.get_interpolant(&tc, unit);
      // The negated mode may leave (not true) unfolded.
      bool negated = false;
      while (i->get_arity() == 1 && h.tm.get_tag(i->get_symbol()) == qrx::SymbolTag::NOT) {
        negated = !negated;
        i = i->get_child(0);
      }
      const bool is_true = i == h.tm.get_true_term();
      ASSERT_TRUE(is_true || i == h.tm.get_false_term()) << "x" << c.var << ", mode " << mode;
      if (c.want >= 0) {
        EXPECT_EQ(is_true != negated, c.want == 1) << "x" << c.var << ", mode " << mode;
      }
    }
    qrx::proof::release(unit);
  }
}

// Each failure with its message, on hand-made proofs. A = {x1 <= x0,
// x0 <= x3}, B = {x3 <= x2, x2 < x1}; x2 <= x0 and x0 != x2 are mixed, unmapped ids
// unknown. After each failure the same interpolator answers the next
// proof as a new one does.
TEST(LaInterpolator, FailuresNameTheRuleAndTheFault) {
  using namespace qrx::la;
  struct Case {
    const char* want;
    bool plain; // a qrx::Exception, not an Interpolator::error
    std::function<LaProof*(Handmade&)> proof;
  };
  const auto mixed = [](Handmade& h) { return h.leq(h.x(2), h.x(0)); };
  const auto fake = [](int c) {
    auto* f = new LaFakeHyp();
    f->constraint = c;
    f->equation = new Equation();
    return f;
  };
  const Case cases[] = {
      {"Unrecognized proof rule: ", true, [](Handmade&) { return nullptr; }},
      {"a unit lemma without its literal", false, [](Handmade&) { return new LaUnitLemma(); }},
      {"Unrecognized proof rule: ", true,
       [](Handmade& h) {
         const int ne = h.lm.map_term(h.tm.make_equal(h.x(1), h.x(1)), true, nullptr, true);
         auto* neq = new LaNeq(ne, h.hyp(h.a[0], nullptr), h.hyp(h.b[0], nullptr));
         return Handmade::comb(1, neq, 1, h.hyp(h.b[0], nullptr));
       }},
      {"unknown constraint in LaHyp", false, [](Handmade&) { return new LaHyp(4242, 0); }},
      {"AB-mixed term in LaHyp", false,
       [&](Handmade& h) {
         return Handmade::comb(1, h.hyp(h.a[0], nullptr), 1, h.hyp(mixed(h), nullptr));
       }},
      {"unkonwn constraint in LaCombImp", false,
       [](Handmade& h) { return new LaCombImp(4242, 0, h.hyp(h.a[0], nullptr)); }},
      {"AB-mixed term in LaCombImp", false,
       [&](Handmade& h) {
         const int c = h.lm.map_term(mixed(h).atom(), false, nullptr, true);
         return new LaCombImp(c, 0, h.hyp(h.a[0], nullptr));
       }},
      {"unknown constraint in LaFakeHyp", false, [&](Handmade&) { return fake(4242); }},
      {"AB-mixed term in LaFakeHyp", false,
       [&](Handmade& h) { return fake(h.lm.map_term(mixed(h).atom(), false, nullptr, true)); }},
      {"unmapped neq in a LaNeq rule", false,
       [](Handmade& h) { return new LaNeq(4242, h.hyp(h.a[0], nullptr), h.hyp(h.b[0], nullptr)); }},
      {"AB-mixed neq in a LaNeq rule", false,
       [](Handmade& h) {
         const int ne = h.lm.map_term(h.tm.make_equal(h.x(0), h.x(2)), true, nullptr, true);
         return new LaNeq(ne, h.hyp(h.a[0], nullptr), h.hyp(h.b[0], nullptr));
       }},
  };
  for (const Case& c : cases) {
    Handmade h;
    // A valid refutation: x1 <= x0 <= x3 (A), x3 <= x2 < x1 (B).
    const TheoryLit strict = h.leq(h.x(1), h.x(2), true);
    LaProof* good = Handmade::comb(
        1,
        Handmade::comb(1, h.hyp(h.leq(h.x(1), h.x(0)), &h.a), 1,
                       h.hyp(h.leq(h.x(0), h.x(3)), &h.a)),
        1, Handmade::comb(1, h.hyp(h.leq(h.x(3), h.x(2)), &h.b), 1, h.hyp(strict, &h.b)));
    TC tc = h.classifier(h.a, h.b);
    LaProof* bad = c.proof(h);
    for (Interpolator::Mode mode : kModes) {
      Interpolator itp(&h.tm, &h.simplex, &h.mapper, mode, true);
      std::string got = "(no error)";
      bool plain = false;
      try {
        itp.get_interpolant(&tc, bad);
      } catch (const Interpolator::error& e) {
        got = e.get_message();
      } catch (const qrx::Exception& e) {
        got = e.get_message();
        plain = true;
      }
      EXPECT_EQ(got.substr(0, std::string(c.want).size()), c.want) << "mode " << mode;
      EXPECT_EQ(plain, c.plain) << c.want;
      Interpolator fresh(&h.tm, &h.simplex, &h.mapper, mode, true);
      EXPECT_EQ(itp.get_interpolant(&tc, good), fresh.get_interpolant(&tc, good))
          << "after " << c.want << ", mode " << mode;
    }
    qrx::proof::release(bad);
    qrx::proof::release(good);
  }
}

} // namespace

namespace {

TEST(LaItpMapper, FakeIdsAndInterfaceEqualities) {
  Rig r(3);
  const TheoryLit l(r.tm.make_leq(r.x(0), r.x(1)), false);
  EXPECT_EQ(r.mapper.new_fake_constraint(l), -2);
  EXPECT_EQ(r.mapper.new_fake_constraint(l), -3);
  EXPECT_EQ(r.mapper.to_constraint(l), -2);
  EXPECT_TRUE(r.mapper.to_lit(-2) == l && r.mapper.to_lit(-3) == l);
  const Term_* f = r.tm.make_plus(r.x(0), r.x(2));
  EXPECT_EQ(r.mapper.get_fake_variable(f), -2);
  EXPECT_EQ(r.mapper.get_fake_variable(r.x(2)), -3);
  EXPECT_EQ(r.mapper.get_fake_variable(f), -2);
  EXPECT_EQ(r.mapper.to_variable(f, true), -2);
  EXPECT_EQ(r.mapper.to_variable(f, false), 0);
  EXPECT_EQ(r.mapper.to_term(-2), f);
  EXPECT_EQ(r.mapper.to_term(-1), nullptr);
  EXPECT_TRUE(r.mapper.to_lit(-1).is_null());
  // A constraint of the solver's mapper wins over a fake id of the term.
  const int id = r.tell(l);
  EXPECT_EQ(r.mapper.to_constraint(l), id);
  EXPECT_EQ(r.mapper.to_variable(r.x(2), false), r.lm.variable(r.x(2), true));
  EXPECT_EQ(r.mapper.linear_term(id).to_str(), r.lm.linear_term(id).to_str());
  // An interface equality known by constraint id only.
  const int eq_id = r.lm.new_constraint();
  qrx::TheoryEq teq(r.x(0), r.x(2));
  r.interface_eqs[eq_id] = &teq;
  const Term_* eq_atom = qrx::make_interface_equality(&r.tm, r.x(0), r.x(2));
  EXPECT_TRUE(r.mapper.to_lit(eq_id) == TheoryLit(eq_atom, false));
  EXPECT_EQ(r.mapper.linear_term(eq_id).to_str(), r.lm.make_linear(eq_atom, false).to_str());
  // Neither the solver's nor an interface equality.
  EXPECT_TRUE(r.mapper.to_lit(eq_id + 1).is_null());
  for (int unknown : {eq_id + 1, -2}) {
    EXPECT_EQ(qrx_test::message_of([&] { r.mapper.linear_term(unknown); }),
              "unknown constraint in the ItpMapper");
  }
}

// The mapper's linear term of a constraint follows the solver's variable
// numbers: after the solver frees the variables of a retracted atom and
// maps it again under other numbers, the term names the new ones.
TEST(LaItpMapper, LinearTermsFollowTheVariableNumbersOfTheSolver) {
  Rig r(3);
  const int mark = r.lm.get_next_var_id();
  const TheoryLit l(r.tm.make_leq(r.x(0), r.x(1)), false);
  const int first = r.tell(l);
  const std::string before = r.lm.linear_term(first).to_str();
  EXPECT_EQ(r.mapper.linear_term(first).to_str(), before);
  r.lm.unmap_term(l.atom());
  r.lm.free_vars_upto(mark);
  // x1 now comes first, x0 after x2.
  r.tell(TheoryLit(r.tm.make_leq(r.x(1), r.x(2)), false));
  const int again = r.tell(l);
  const std::string now = r.lm.linear_term(again).to_str();
  ASSERT_NE(now, before);
  EXPECT_EQ(r.mapper.linear_term(again).to_str(), now);
  // Kept while nothing is freed.
  EXPECT_EQ(r.mapper.linear_term(again).to_str(), now);
}

// The interpolants of one-node and two-node proofs show the summaries:
// A's constraints as e >= 0 (strict with a negative delta coefficient),
// B's as nothing, equalities taken from the side the hypothesis names, and
// summaries sharing a variable that B does not mention summed.
TEST(LaInterpolator, SummariesAndJoins) {
  struct Case {
    const char* name;
    std::function<qrx::la::LaProof*(Handmade&)> proof;
    const char* mode0;
    const char* mode1;
  };
  const Case cases[] = {
      {"A: x0 <= 3", [](Handmade& h) { return h.hyp(h.leq(h.x(0), h.num(3)), &h.a); },
       "(`<=_rat` 0 (`+_rat` (`*_rat` -1 x0) 3))", nullptr},
      {"B: x0 <= 3", [](Handmade& h) { return h.hyp(h.leq(h.x(0), h.num(3)), &h.b); }, "`true`",
       nullptr},
      {"A: x0 < 3", [](Handmade& h) { return h.hyp(h.leq(h.num(3), h.x(0), true), &h.a); },
       "(`not` (`<=_rat` (`+_rat` (`*_rat` -1 x0) 3) 0))", nullptr},
      {"A: x0 = 3 below",
       [](Handmade& h) {
         const int c = h.lm.map_term(h.tm.make_equal(h.x(0), h.num(3)), false, nullptr, true);
         h.a.push_back(h.mapper.to_lit(c));
         return new qrx::la::LaHyp(c, -1);
       },
       "(`<=_rat` 0 (`+_rat` (`*_rat` -1 x0) 3))", nullptr},
      {"A: x0 = 3 above",
       [](Handmade& h) {
         const int c = h.lm.map_term(h.tm.make_equal(h.x(0), h.num(3)), false, nullptr, true);
         h.a.push_back(h.mapper.to_lit(c));
         return new qrx::la::LaHyp(c, 1);
       },
       "(`<=_rat` 0 (`+_rat` (`*_rat` 1 x0) -3))", nullptr},
      {"x1 <= x0, x3 <= x1 (A) and x3 > x0 (B): x1 summed away",
       [](Handmade& h) {
         return Handmade::comb(1,
                               Handmade::comb(1, h.hyp(h.leq(h.x(1), h.x(0)), &h.a), 1,
                                              h.hyp(h.leq(h.x(3), h.x(1)), &h.a)),
                               1, h.hyp(h.leq(h.x(3), h.x(0), true), &h.b));
       },
       "(`<=_rat` 0 (`+_rat` (`*_rat` 1 x0) (`*_rat` -1 x3)))",
       "(`and` `true` (`<=_rat` 0 (`+_rat` (`*_rat` 1 x0) (`*_rat` -1 x3))))"},
      {"the same with x1 in B's atom: both summaries stay",
       [](Handmade& h) {
         const Term_* b =
             h.tm.make_leq(h.tm.make_plus(h.x(3), h.x(1)), h.tm.make_plus(h.x(0), h.x(1)));
         return Handmade::comb(1,
                               Handmade::comb(1, h.hyp(h.leq(h.x(1), h.x(0)), &h.a), 1,
                                              h.hyp(h.leq(h.x(3), h.x(1)), &h.a)),
                               1, h.hyp(TheoryLit(b, true), &h.b));
       },
       "(`<=_rat` 0 (`+_rat` (`*_rat` 1 x0) (`*_rat` -1 x3)))",
       "(`and` (`and` `true` (`<=_rat` 0 (`+_rat` (`*_rat` -1 x1) (`*_rat` 1 x0)))) "
       "(`<=_rat` 0 (`+_rat` (`*_rat` 1 x1) (`*_rat` -1 x3))))"},
  };
  for (const Case& c : cases) {
    Handmade h;
    qrx::la::LaProof* proof = c.proof(h);
    TC tc = h.classifier(h.a, h.b);
    Interpolator m0(&h.tm, &h.simplex, &h.mapper, Interpolator::SINGLE_SUMMARY_FROM_A, true);
    Interpolator m1(&h.tm, &h.simplex, &h.mapper, Interpolator::MULTIPLE_SUMMARIES_FROM_A, true);
    EXPECT_EQ(m0.get_interpolant(&tc, proof)->to_str(), c.mode0) << c.name;
    const std::string one =
        c.mode1 != nullptr ? c.mode1 : std::string("(`and` `true` ") + c.mode0 + ")";
    EXPECT_EQ(m1.get_interpolant(&tc, proof)->to_str(), one) << c.name;
    qrx::proof::release(proof);
  }
}

// The atom of a summary at its edges: the strictness variable alone, with
// a constant of its sign or of the other, nothing at all, and the bare
// linear term.
TEST(LaInterpolator, AtomsOfSummaries) {
  struct Case {
    long delta, x0, constant;
    bool as_constraint;
    const char* want;
  };
  const Case cases[] = {
      {-1, 0, 0, true, "`false`"},
      {1, 0, 0, true, "`true`"},
      {-1, 0, -2, true, "`false`"},
      {-1, 0, 2, true, "(`not` (`<=_int` 2 0))"},
      {0, 0, 0, true, "`true`"},
      {0, 0, 0, false, "0"},
      {0, 2, -3, false, "(`+_rat` (`*_rat` 2 x0) -3)"},
      {0, 2, -3, true, "(`<=_rat` 0 (`+_rat` (`*_rat` 2 x0) -3))"},
      {-1, 2, 0, false, "(`not` (`<=_rat` (`*_rat` 2 x0) 0))"},
  };
  Handmade h;
  const int x0 = h.lm.variable(h.x(0), false);
  Interpolator itp(&h.tm, &h.simplex, &h.mapper, Interpolator::SINGLE_SUMMARY_FROM_A, true);
  for (const Case& c : cases) {
    qrx::la::Equation e;
    e.add_monomial(QNumber(c.delta), h.mapper.get_delta_var());
    e.add_monomial(QNumber(c.x0), x0);
    e.add_constant(QNumber(c.constant));
    EXPECT_EQ(itp.build_leq_term(&e, c.as_constraint)->to_str(), c.want) << e.to_str(true);
  }
}

} // namespace

namespace {

// One interpolator asked about one proof under many colourings keeps the
// lists of the proof's nodes from one question to the next; every answer
// must be the term a new interpolator gives for that colouring alone (and
// pass the Craig check). The proofs chain x0 + y <= x1, x1 <= x2 + y,
// x2 + y <= x3 ... up to x8 against x8 < x0 in three shapes (y, in every
// step, is B's or not as the colouring has it); the colourings are the
// cuts of the chain both ways round and random splits, asked in turn of
// the same interpolator.
TEST(LaInterpolator, ListsKeptAcrossColouringsGiveTheAnswersOfANewInterpolator) {
  constexpr int n = 8;
  // STAR: x0 + y <= 0, ..., x7 + y <= 0, x8 <= 0 joined left-deep, not a
  // refutation: its joins sum on y or not as B's hypotheses mention y.
  enum Shape { LEFT_DEEP, RIGHT_DEEP, BALANCED, STAR };
  for (Shape shape : {LEFT_DEEP, RIGHT_DEEP, BALANCED, STAR}) {
    Rig r(n + 2);
    // y first: the joins meet it before the x's.
    const Term_* y = r.x(0);
    auto x = [&](int i) { return r.x(i + 1); };
    std::vector<TheoryLit> lits;
    std::vector<qrx::la::LaProof*> hyps;
    for (int i = 0; i <= n; ++i) {
      const Term_* lhs = i % 2 == 0 ? r.tm.make_plus(x(i), y) : x(i);
      const Term_* rhs = i % 2 == 0 ? x(i + 1) : r.tm.make_plus(x(i + 1), y);
      TheoryLit l = i < n ? TheoryLit(r.tm.make_leq(lhs, rhs), false)
                          : TheoryLit(r.tm.make_leq(x(0), x(n)), true);
      if (shape == STAR)
        l = TheoryLit(r.tm.make_leq(i < n ? r.tm.make_plus(x(i), y) : x(i), r.num(0)), false);
      LinearTerm lt;
      lits.push_back(l);
      hyps.push_back(new qrx::la::LaHyp(r.lm.map_term(l.atom(), l.negated(), &lt, true), 0));
    }
    auto comb = [](qrx::la::LaProof* p, qrx::la::LaProof* q) {
      return new qrx::la::LaComb(nullptr, p, nullptr, q, 0, 0, 0);
    };
    std::vector<qrx::la::LaProof*> level = hyps;
    while (level.size() > 1) {
      std::vector<qrx::la::LaProof*> next;
      if (shape == LEFT_DEEP || shape == STAR) {
        next.push_back(comb(level[0], level[1]));
        next.insert(next.end(), level.begin() + 2, level.end());
      } else if (shape == RIGHT_DEEP) {
        next.assign(level.begin(), level.end() - 2);
        next.push_back(comb(level[level.size() - 2], level.back()));
      } else {
        for (std::size_t k = 0; k + 1 < level.size(); k += 2)
          next.push_back(comb(level[k], level[k + 1]));
        if (level.size() % 2 == 1) next.push_back(level.back());
      }
      level = next;
    }
    qrx::la::LaProof* proof = level[0];
    std::vector<std::vector<bool>> colourings; // true: the hypothesis is A's
    // The widest A first: the joins it keeps sum on y, which B's
    // hypotheses forbid in the colourings after it.
    for (int j = n; j >= 1; --j) {
      std::vector<bool> cut(n + 1), back(n + 1);
      for (int i = 0; i <= n; ++i) {
        cut[i] = i < j;
        back[i] = i >= j;
      }
      colourings.push_back(cut);
      colourings.push_back(back);
    }
    std::mt19937 rng(7 + shape);
    for (int k = 0; k < 40; ++k) {
      std::vector<bool> c(n + 1);
      for (int i = 0; i <= n; ++i)
        c[i] = rng() % 2 == 0;
      colourings.push_back(c);
    }
    qrx_test::Z3Terms z3(r.tm);
    for (Interpolator::Mode mode : kModes) {
      Interpolator kept(&r.tm, &r.simplex, &r.mapper, mode, true);
      for (int round = 0; round < 2; ++round) {
        for (const std::vector<bool>& c : colourings) {
          std::vector<TheoryLit> a, b;
          for (int i = 0; i <= n; ++i)
            (c[i] ? a : b).push_back(lits[i]);
          TC tc = r.classifier(a, b);
          Interpolator fresh(&r.tm, &r.simplex, &r.mapper, mode, true);
          const Term_* want = fresh.get_interpolant(&tc, proof);
          const Term_* got = kept.get_interpolant(&tc, proof);
          ASSERT_EQ(got, want) << "shape " << shape << ", mode " << mode << ", round " << round
                               << ": " << got->to_str() << " instead of " << want->to_str();
          if (round == 0 && mode == Interpolator::SINGLE_SUMMARY_FROM_A && shape != STAR) {
            EXPECT_EQ(qrx_test::craig_fault(r.tm, z3, a, b, a, b, want), "");
          }
        }
        // The second round starts from nothing kept.
        if (round == 0) kept.forget_kept_lists();
      }
      EXPECT_GT(kept.kept_joins_reused(), 0u) << "shape " << shape << ", mode " << mode;
    }
    qrx::proof::release(proof);
  }
}

// A join of a list with a list without summaries (a side of B's alone)
// gives the list back whenever joins_unchanged says so: random lists of
// summaries over x0..x4 and the strictness variable, some of them joins
// already, against random sets of B's variables, in both orders.
TEST(LaInterpolator, AJoinWithNothingGivesTheListBackWhenSaidTo) {
  Rig r(5);
  Interpolator itp(&r.tm, &r.simplex, &r.mapper, Interpolator::SINGLE_SUMMARY_FROM_A, true);
  std::vector<int> vars;
  for (int i = 0; i < 5; ++i)
    vars.push_back(r.lm.variable(r.x(i), false));
  vars.push_back(r.mapper.get_delta_var());
  std::vector<std::unique_ptr<qrx::la::Equation>> store;
  std::deque<QNumber> coeffs;
  const Interpolator::CoeffList nothing{{nullptr, itp.get_zero()}};
  const QNumber one(1), two(2);
  int same = 0, refused = 0;
  for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
    std::mt19937 rng(seed);
    Interpolator::TermSet b_vars;
    for (int i = 0; i < 5; ++i)
      if (rng() % 3 == 0) b_vars.insert(r.x(i));
    auto random_list = [&]() {
      Interpolator::CoeffList l;
      const int size = 1 + static_cast<int>(rng() % 4);
      for (int k = 0; k < size; ++k) {
        auto e = std::make_unique<qrx::la::Equation>();
        const int monomials = static_cast<int>(rng() % 3);
        for (int m = 0; m < monomials; ++m)
          e->add_monomial(QNumber(static_cast<long>(rng() % 5) - 2), vars[rng() % vars.size()]);
        if (rng() % 2 == 0) e->add_constant(QNumber(static_cast<long>(rng() % 5) - 2));
        const QNumber* c = nullptr;
        if (rng() % 3 == 0) {
          coeffs.push_back(QNumber(1 + static_cast<long>(rng() % 3)));
          c = &coeffs.back();
        }
        l.push_back({c, e.get()});
        store.push_back(std::move(e));
      }
      return l;
    };
    Interpolator::CoeffList l = random_list();
    if (seed % 2 == 0) {
      Interpolator::CoeffList joined;
      itp.combine_eq_coeff_lists(l, random_list(), &joined, b_vars);
      l = joined;
    }
    const QNumber* multiplier = seed % 5 == 0 ? &two : seed % 5 == 1 ? &one : nullptr;
    if (!itp.joins_unchanged(l, multiplier, b_vars)) {
      ++refused;
      continue;
    }
    ++same;
    ASSERT_NE(multiplier, &two);
    for (bool nothing_first : {false, true}) {
      Interpolator::CoeffList out;
      if (nothing_first)
        itp.combine_eq_coeff_lists(nothing, l, &out, b_vars);
      else
        itp.combine_eq_coeff_lists(l, nothing, &out, b_vars);
      ASSERT_EQ(out.size(), l.size()) << "seed " << seed;
      for (std::size_t k = 0; k < l.size(); ++k) {
        EXPECT_EQ(out[k].eq, l[k].eq) << "seed " << seed << ", item " << k;
        const QNumber& want = l[k].coeff != nullptr ? *l[k].coeff : one;
        const QNumber& got = out[k].coeff != nullptr ? *out[k].coeff : one;
        EXPECT_EQ(got, want) << "seed " << seed << ", item " << k;
      }
    }
  }
  EXPECT_GT(same, 300);
  EXPECT_GT(refused, 300);
}

} // namespace

namespace {

// The weighted sum of a plain combination answers each colouring of its
// atoms as a new interpolator's walk does: on random refutations of the
// simplex (colourings in a random order, so that the sum moves atoms both
// ways), the same term; on hand-made proofs, an equivalent one (judged by
// z3), the same where a single A hypothesis gives its own summary, and
// where the walk's joins leave one scaled summary at the root its atom
// over that summary against the sum's over the whole. A refuted
// disequality and the other modes have no sum.
TEST(LaInterpolator, SumsOfPlainCombinationsAnswerEveryColouringAsTheWalk) {
  int lemmas = 0, colourings = 0, without = 0;
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    std::mt19937 rng(seed);
    const int nvars = 2 + static_cast<int>(rng() % 6);
    const int n = 3 + static_cast<int>(rng() % 12);
    Rig r(nvars);
    std::vector<int> ids;
    for (int k = 0; k < n; ++k) {
      const auto [atom, neg] =
          qrx_test::to_term(r.v, qrx_test::random_literal(rng, nvars, seed % 3 == 0));
      LinearTerm lt;
      const int id = r.lm.map_term(atom, neg, &lt, true);
      if (lt.linear_sum.size() == 0 || std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
      r.cm.tell_constraint(&r.simplex, id, lt, false);
      ids.push_back(id);
    }
    bool ok = true;
    for (std::size_t k = 0; k < ids.size() && ok; ++k)
      ok = r.simplex.push_constraint(ids[k]) && r.simplex.check(false);
    if (ok) continue;
    qrx::la::LaProof* proof = r.simplex.get_conflict_proof();
    ASSERT_NE(proof, nullptr) << "seed " << seed;
    Interpolator summing(&r.tm, &r.simplex, &r.mapper, Interpolator::SINGLE_SUMMARY_FROM_A, true);
    std::unique_ptr<qrx::SummedLemma> sum = summing.summed_lemma(proof);
    if (sum == nullptr) {
      // A refuted disequality is no plain combination.
      EXPECT_NE(dynamic_cast<qrx::la::LaNeq*>(proof), nullptr) << proof_text(r, proof, 0);
      ++without;
      qrx::proof::release(proof);
      continue;
    }
    ++lemmas;
    const std::vector<const Term_*>& atoms = sum->atoms();
    for (int k = 0; k < 12; ++k) {
      std::vector<char> on_a(atoms.size());
      std::vector<TheoryLit> a, b;
      for (std::size_t i = 0; i < atoms.size(); ++i) {
        on_a[i] = rng() % 2 == 0 ? 1 : 0;
        (on_a[i] != 0 ? a : b).push_back(TheoryLit(atoms[i], false));
      }
      TC tc = r.classifier(a, b);
      Interpolator walk(&r.tm, &r.simplex, &r.mapper, Interpolator::SINGLE_SUMMARY_FROM_A, true);
      const Term_* want = walk.get_interpolant(&tc, proof);
      const Term_* got = sum->interpolant(on_a);
      ASSERT_EQ(got, want) << "seed " << seed << ", colouring " << k << ": " << got->to_str()
                           << " instead of " << want->to_str() << "\n"
                           << proof_text(r, proof, 0);
      ++colourings;
    }
    for (Interpolator::Mode mode :
         {Interpolator::MULTIPLE_SUMMARIES_FROM_A, Interpolator::SINGLE_NEGATED_SUMMARY_FROM_B}) {
      Interpolator other(&r.tm, &r.simplex, &r.mapper, mode, true);
      EXPECT_EQ(other.summed_lemma(proof), nullptr) << "mode " << mode;
    }
    qrx::proof::release(proof);
  }
  std::printf("%d sums, %d colourings, %d refutations without a sum\n", lemmas, colourings,
              without);
  EXPECT_GE(lemmas, 100);

  // Hand-made: x0 (A only), x1 and x3 (shared), x2 (B only); same: the
  // walk's term itself.
  struct Case {
    const char* name;
    bool same;
    std::function<qrx::la::LaProof*(Handmade&)> proof;
  };
  const Case cases[] = {
      {"a multiplier over a summary of two A hypotheses joined on an A variable", false,
       [](Handmade& h) {
         // 3·((x0 <= x1) + (x3 <= x0)) + (1 <= 3·x3 - 3·x1) gives 0 <= -1; the
         // walk joins the A hypotheses on x0 below the multiplier.
         qrx::la::LaProof* a = Handmade::comb(1, h.hyp(h.leq(h.x(0), h.x(1)), &h.a), 1,
                                              h.hyp(h.leq(h.x(3), h.x(0)), &h.a));
         const Term_* d =
             h.tm.make_plus(h.tm.make_times(h.num(3), h.x(3)), h.tm.make_times(h.num(-3), h.x(1)));
         return Handmade::comb(1, h.hyp(h.leq(h.num(1), d), &h.b), 3, a);
       }},
      {"a single A hypothesis under a multiplier", true,
       [](Handmade& h) {
         // 2·(x1 <= 0) + (1 <= 2·x1) gives 0 <= -1.
         return Handmade::comb(2, h.hyp(h.leq(h.x(1), h.num(0)), &h.a), 1,
                               h.hyp(h.leq(h.num(1), h.tm.make_times(h.num(2), h.x(1))), &h.b));
       }},
      {"a hypothesis both sides of a combination share", true,
       [](Handmade& h) { return h.shared_hypothesis(); }},
  };
  for (const Case& c : cases) {
    Handmade h;
    qrx::la::LaProof* proof = c.proof(h);
    qrx_test::Z3Terms z3(h.tm);
    TC tc = h.classifier(h.a, h.b);
    Interpolator walk(&h.tm, &h.simplex, &h.mapper, Interpolator::SINGLE_SUMMARY_FROM_A, true);
    const Term_* want = walk.get_interpolant(&tc, proof);
    Interpolator summing(&h.tm, &h.simplex, &h.mapper, Interpolator::SINGLE_SUMMARY_FROM_A, true);
    std::unique_ptr<qrx::SummedLemma> sum = summing.summed_lemma(proof);
    ASSERT_NE(sum, nullptr) << c.name;
    std::vector<char> on_a;
    for (const Term_* atom : sum->atoms())
      on_a.push_back(
          std::any_of(h.a.begin(), h.a.end(), [&](TheoryLit l) { return l.atom() == atom; }) ? 1
                                                                                             : 0);
    const Term_* got = sum->interpolant(on_a);
    if (c.same) {
      EXPECT_EQ(got, want) << c.name << ": " << got->to_str();
    }
    EXPECT_EQ(z3.check(h.tm.make_not(h.tm.make_iff(got, want))), Z3_L_FALSE)
        << c.name << ": " << got->to_str() << " against " << want->to_str();
    EXPECT_EQ(qrx_test::craig_fault(h.tm, z3, h.a, h.b, h.a, h.b, got), "") << c.name;
    qrx::proof::release(proof);
  }
}

} // namespace
