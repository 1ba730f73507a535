// The interpolator on hand-made proofs of the integer layer: cutting
// planes with floor terms and with tightening variables, the congruences
// of equality substitutions, the values of tightening variables, the
// colours of branch-and-bound trees and the lemma rules, with the
// failures and their messages.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/la/Interpolator.h"
#include "qrx/la/LaItpMapper.h"
#include "qrx/la/LazProof.h"
#include "qrx/la/la_support.h"
#include "qrx/proof/ProofManager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using qrx::QNumber;
using qrx::Term_;
using qrx::TheoryLit;
using qrx::la::Interpolator;
using TC = qrx::itp::TheoryAtomClassifier;

// Integer variables x0.., the mappers, and atoms registered on a side.
struct IntRig {
  qrx::Configuration config;
  qrx::TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  qrx::itp::AtomClassifier groups;
  qrx_test::LaVocabulary v;
  qrx::la::LinearTermMapper lm{&tm};
  qrx::la::Solver simplex{true, 0};
  qrx::la::InterfaceEqMap interface_eqs;
  qrx::la::LaItpMapper mapper{&tm, &lm, interface_eqs};
  std::vector<TheoryLit> a, b;

  IntRig() : v(tm, 4, true) { groups.engine = &engine; }
  const Term_* x(int i) const { return v.vars[i]; }
  const Term_* num(const QNumber& q) { return tm.make_number(q); }
  const Term_* times(long c, const Term_* t) { return tm.make_times(num(QNumber(c)), t); }
  // The constraint id of an atom (mapped positively), registered on A or B.
  int constraint(const Term_* atom, bool on_a) {
    (on_a ? a : b).push_back(TheoryLit(atom, false));
    qrx::la::LinearTerm lt;
    return lm.map_term(atom, false, &lt, true);
  }
  TC classifier() {
    TC c(&groups);
    for (TheoryLit l : a)
      c.add_A_atom(l.atom());
    for (TheoryLit l : b)
      c.add_B_atom(l.atom());
    return c;
  }
  std::string error_of(Interpolator& itp, TC& c, qrx::proof::Proof* p) {
    try {
      itp.get_interpolant(&c, p);
    } catch (const Interpolator::error& e) {
      return e.get_message();
    }
    return "(no error)";
  }
};

TEST(LazInterpolator, CongruencesOfEqualitySubstitutions) {
  struct Case {
    const char* what;
    int want; // 0 false, 1 congruence x ≡ 1 mod 2, 2 x = 3
  };
  for (const Case& c : {Case{"2*x1 + 4*x2 = 3 (no shared variable)", 0},
                        Case{"x0 + 2*x1 = 3 (x1 A-local)", 1}, Case{"x0 = 3 (x0 shared)", 2}}) {
    IntRig r;
    const Term_* lhs = c.want == 0   ? r.tm.make_plus(r.times(2, r.x(1)), r.times(4, r.x(2)))
                       : c.want == 1 ? r.tm.make_plus(r.x(0), r.times(2, r.x(1)))
                                     : r.x(0);
    const int ca = r.constraint(r.tm.make_equal(lhs, r.num(QNumber(3))), true);
    const int cb = r.constraint(r.tm.make_equal(r.x(0), r.num(QNumber(0))), false);
    auto* p = new qrx::laz::LaZEqSubProof({ca, cb}, {QNumber(1), QNumber(-1)});
    TC tc = r.classifier();
    Interpolator itp(&r.tm, &r.simplex, &r.mapper, Interpolator::SINGLE_SUMMARY_FROM_A, true);
    const Term_* got = itp.get_interpolant(&tc, p);
    const Term_* x = r.tm.make_times(r.num(QNumber(1)), r.x(0));
    const Term_* want = c.want == 0 ? r.tm.get_false_term()
                        : c.want == 1
                            ? r.tm.make_int_modular_congruence(QNumber(2), x, r.num(QNumber(1)))
                            : r.tm.make_equal(x, r.num(QNumber(3)));
    EXPECT_EQ(got, want) << c.what << ": " << got->to_str();
    qrx::proof::release(p);
  }
  // All on A gives false, all on B true; coefficients 1/2 and 1/3 scale by 6.
  IntRig r;
  const int a1 = r.constraint(r.tm.make_equal(r.times(2, r.x(0)), r.num(QNumber(1))), true);
  const int b1 = r.constraint(r.tm.make_equal(r.x(3), r.num(QNumber(1))), false);
  TC tc = r.classifier();
  Interpolator itp(&r.tm, &r.simplex, &r.mapper, Interpolator::SINGLE_SUMMARY_FROM_A, true);
  auto* all_a = new qrx::laz::LaZEqSubProof({a1}, {QNumber(1)});
  auto* all_b = new qrx::laz::LaZEqSubProof({b1}, {QNumber(1)});
  auto* unknown = new qrx::laz::LaZEqSubProof({4242}, {QNumber(1)});
  EXPECT_EQ(itp.get_interpolant(&tc, all_a), r.tm.get_false_term());
  EXPECT_EQ(itp.get_interpolant(&tc, all_b), r.tm.get_true_term());
  EXPECT_EQ(r.error_of(itp, tc, unknown), "unknown constraint in LaZEqSubProof");
  for (auto* p : {all_a, all_b, unknown})
    qrx::proof::release(p);
}

TEST(LazInterpolator, CuttingPlanesWithFloorAllowed) {
  // A: 2·x0 >= −3; B: 2·x1 − 2·x0 = 0. The total 2·x1 + 3 has gcd 2 and the
  // A part 2·x0 + 3 divides evenly: x0 + floor(3/2), no floor term.
  {
    IntRig r;
    const int ca = r.constraint(r.tm.make_leq(r.num(QNumber(-3)), r.times(2, r.x(0))), true);
    const int cb = r.constraint(
        r.tm.make_equal(r.tm.make_plus(r.times(2, r.x(1)), r.times(-2, r.x(0))), r.num(QNumber(0))),
        false);
    auto* p = new qrx::laz::LaZTighteningProof({cb, ca}, {QNumber(1)}, QNumber(2));
    TC tc = r.classifier();
    Interpolator itp(&r.tm, &r.simplex, &r.mapper, Interpolator::SINGLE_SUMMARY_FROM_A, true);
    const Term_* got = itp.get_interpolant(&tc, p);
    const Term_* want =
        r.tm.make_leq(r.num(QNumber(0)), r.tm.make_plus(r.tm.make_times(r.num(QNumber(1)), r.x(0)),
                                                        r.num(QNumber(1))));
    EXPECT_EQ(got, want) << got->to_str();
    qrx::proof::release(p);
  }
  // A: 3·x0 >= −2; B: x0 + 2·x1 = 0 (x1 B-local). The total 4·x0 + 2·x1 + 2
  // has gcd 2 and the shared x0 gets 3/2: a floor of it would be implied by
  // A but not strong enough against B, so the tightening takes a
  // tightening variable and the interpolant has no floor.
  IntRig r;
  const int ca = r.constraint(r.tm.make_leq(r.num(QNumber(-2)), r.times(3, r.x(0))), true);
  const int cb = r.constraint(
      r.tm.make_equal(r.tm.make_plus(r.x(0), r.times(2, r.x(1))), r.num(QNumber(0))), false);
  auto* p = new qrx::laz::LaZTighteningProof({cb, ca}, {QNumber(1)}, QNumber(2));
  TC tc = r.classifier();
  Interpolator itp(&r.tm, &r.simplex, &r.mapper, Interpolator::SINGLE_SUMMARY_FROM_A, true);
  const std::string got = itp.get_interpolant(&tc, p)->to_str();
  EXPECT_EQ(got.find("floor"), std::string::npos) << got;
  qrx::proof::release(p);
}

TEST(LazInterpolator, TighteningVariablesCountTheirValues) {
  IntRig r;
  Interpolator itp(&r.tm, &r.simplex, &r.mapper, Interpolator::SINGLE_SUMMARY_FROM_A, false);
  itp.get_tvar_map()[7] = Interpolator::TvarEntry{QNumber(1), nullptr};
  itp.get_tvar_map()[9] = Interpolator::TvarEntry{QNumber(2), nullptr};
  Interpolator::TightAssignment values{{7, {QNumber(1), QNumber()}}, {9, {QNumber(1), QNumber()}}};
  std::vector<std::string> seen;
  do
    seen.push_back(values[0].second.second.to_str() + values[1].second.second.to_str());
  while (itp.get_laz_next_tvar_values(values));
  EXPECT_EQ(seen, (std::vector<std::string>{"00", "01", "02", "10", "11", "12"}));
  itp.clear_cache();
  EXPECT_EQ(itp.get_tvar_map().size(), 0u);
}

TEST(LazInterpolator, TooManyDisjunctsFail) {
  // A: 5000·x1 − x0 >= 1 (x1 A-local); B: x0 − 5000·x2 = 0. Divided by
  // 5000 the remainder takes 5,000 values: more disjuncts than allowed.
  IntRig r;
  const int ca = r.constraint(
      r.tm.make_leq(r.num(QNumber(1)), r.tm.make_plus(r.times(5000, r.x(1)), r.times(-1, r.x(0)))),
      true);
  const int cb = r.constraint(
      r.tm.make_equal(r.tm.make_plus(r.x(0), r.times(-5000, r.x(2))), r.num(QNumber(0))), false);
  auto* p = new qrx::laz::LaZTighteningProof({cb, ca}, {QNumber(1)}, QNumber(5000));
  TC tc = r.classifier();
  Interpolator itp(&r.tm, &r.simplex, &r.mapper, Interpolator::SINGLE_SUMMARY_FROM_A, false);
  EXPECT_EQ(r.error_of(itp, tc, p), "too many disjuncts in a LA(Z) tightening interpolant");
  qrx::proof::release(p);
}

TEST(LazInterpolator, BranchAndBoundColoursAndLemmas) {
  IntRig r;
  const Term_* a_atom = r.tm.make_leq(r.x(1), r.num(QNumber(0)));
  const Term_* b_atom = r.tm.make_leq(r.x(2), r.num(QNumber(0)));
  const Term_* s_atom = r.tm.make_leq(r.x(0), r.num(QNumber(0)));
  r.constraint(a_atom, true);
  r.constraint(b_atom, false);
  r.constraint(s_atom, true);
  r.constraint(s_atom, false);
  TC tc = r.classifier();
  const TheoryLit a(a_atom, false), b(b_atom, false), s(s_atom, false);
  using qrx::laz::LaZBBLemma;
  struct Lemma {
    TheoryLit l1, l2, l3;
    const Term_* want;
  };
  // The clause's literals; the interpolant comes from the conflict, their
  // negations.
  const Lemma lemmas[] = {
      {a, b, TheoryLit(), r.tm.make_not(a_atom)}, // the term of ¬l1
      {s, s, TheoryLit(), r.tm.get_true_term()},  // all shared, so all B's
      {a, a, TheoryLit(), r.tm.get_false_term()},
      {a, s, b, r.tm.make_not(a_atom)}, // one on A
      {a, ~a, b, b_atom},               // two on A: the B literal
  };
  for (const Lemma& l : lemmas) {
    auto* p = new LaZBBLemma(l.l1, l.l2, l.l3);
    Interpolator itp(&r.tm, &r.simplex, &r.mapper, Interpolator::SINGLE_SUMMARY_FROM_A, true);
    EXPECT_EQ(itp.get_interpolant(&tc, p), l.want) << itp.get_interpolant(&tc, p)->to_str();
    qrx::proof::release(p);
  }

  // Branches on x1 (A-local) and x2 (B-local) do not combine.
  qrx::la::LinearTerm t1, t2;
  t1.relation = qrx::la::LinearTerm::LE;
  t1.linear_sum.add_monomial(QNumber(1), r.lm.variable(r.x(1), true));
  t2.relation = qrx::la::LinearTerm::GE;
  t2.rhs_value = QNumber(1);
  t2.linear_sum.add_monomial(QNumber(1), r.lm.variable(r.x(2), true));
  using qrx::laz::ProofRef;
  auto leaf = [&] { return ProofRef::adopt(new LaZBBLemma(a, a, TheoryLit())); };
  auto* mixed = new qrx::laz::LaZInternalBBProof(-20, t1, leaf(), -21, t2, leaf());
  Interpolator itp(&r.tm, &r.simplex, &r.mapper, Interpolator::SINGLE_SUMMARY_FROM_A, true);
  EXPECT_EQ(r.error_of(itp, tc, mixed), "incompatible BB constraints in LaZInternalBBProof");
  // Both on x0, which A and B share: the conjunction of the leaves.
  t1.linear_sum = qrx::la::Equation();
  t1.linear_sum.add_monomial(QNumber(1), r.lm.variable(r.x(0), true));
  t2.linear_sum = t1.linear_sum;
  auto* shared = new qrx::laz::LaZInternalBBProof(-20, t1, leaf(), -21, t2, leaf());
  EXPECT_EQ(itp.get_interpolant(&tc, shared),
            r.tm.make_and(r.tm.get_false_term(), r.tm.get_false_term()));
  qrx::proof::release(mixed);
  qrx::proof::release(shared);
}

} // namespace

namespace {

TEST(LazInterpolator, DumpsAndTheCheckThatCannotPrintYet) {
  using namespace qrx::la;
  IntRig r;
  const int ca = r.constraint(r.tm.make_leq(r.x(0), r.num(QNumber(1))), true);
  const int cb = r.constraint(r.tm.make_leq(r.num(QNumber(2)), r.x(0)), false);
  LaProof* p = new LaComb(nullptr, new LaHyp(ca, 0), nullptr, new LaHyp(cb, 0), 0, 0, 0);
  Interpolator itp(&r.tm, &r.simplex, &r.mapper, Interpolator::SINGLE_SUMMARY_FROM_A, true);
  // Before any interpolation there is no classifier: no literal part.
  ::testing::internal::CaptureStdout();
  itp.debug_dump(p);
  itp.debug_dump(nullptr);
  const std::string text = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(text.substr(0, 16), "(LACOMB: 1 1\n (L") << text;
  EXPECT_NE(text.find(" (LAHYP: " + std::to_string(cb) + " 0 -> "), std::string::npos) << text;
  EXPECT_NE(text.find("))\n(UNKNOWN: "), std::string::npos) << text;
  QNumber two(2);
  Equation e;
  e.add_monomial(QNumber(1), 1);
  EXPECT_EQ(itp.coefflist_to_str({{nullptr, &e}, {&two, itp.get_zero()}}),
            "{ <NULL>, " + e.to_str(true) + " }{ 2, " + itp.get_zero()->to_str(true) + " }");

  // The check sides a shared hypothesis with B.
  TC tc = r.classifier();
  itp.get_interpolant(&tc, p);
  const auto [a, b] = itp.interpolation_check_parts(p);
  EXPECT_EQ(a, r.tm.make_and(r.tm.get_true_term(), r.a[0].atom()));
  EXPECT_EQ(b, r.tm.make_and(r.tm.get_true_term(), r.b[0].atom()));
  qrx::proof::release(p);
}

} // namespace

namespace {

// The rule names under an external proof, and a fault of its "la-comb"
// nodes: four children, number, proof, number, proof, the numbers not
// negative.
void walk_rules(const qrx::ExternalProof* root, qrx::TermManager& tm, std::set<std::string>* rules,
                std::string* fault) {
  std::vector<const qrx::ExternalProof*> stack{root};
  while (!stack.empty()) {
    const qrx::ExternalProof* e = stack.back();
    stack.pop_back();
    if (e->is_term()) continue;
    const std::string name = e->get_name();
    rules->insert(name);
    if (name == "la-comb") {
      QNumber q;
      if (e->get_arity() != 4)
        *fault = "la-comb with " + std::to_string(e->get_arity()) + " children";
      for (std::size_t i : {0u, 2u})
        if (e->get_arity() == 4 &&
            (!e->get_child(i)->is_term() ||
             !tm.is_number(e->get_child(i)->get_term()->get_symbol(), &q) || q.sign() < 0))
          *fault = "la-comb multiplier " + std::to_string(i) + " is no non-negative number";
    }
    for (std::size_t i = 0; i < e->get_arity(); ++i)
      stack.push_back(e->get_child(i));
  }
}

TEST(LazInterpolator, ExternalProofsNameEveryRule) {
  using namespace qrx::la;
  using namespace qrx::laz;
  IntRig r;
  const Term_* xa = r.tm.make_leq(r.x(0), r.num(QNumber(1)));
  const Term_* xb = r.tm.make_leq(r.num(QNumber(2)), r.x(0));
  const Term_* eq = r.tm.make_equal(r.x(1), r.num(QNumber(0)));
  const int ca = r.constraint(xa, true);
  const int cb = r.constraint(xb, false);
  const int ce = r.constraint(eq, true);
  auto* shared = new LaHyp(ca, 0);
  ++shared->refcount; // one reference for each of the two combinations
  auto* bb1 = new LaComb(nullptr, shared, nullptr, new LaHyp(cb, 0), 0, 0, 0);
  auto* imp = new LaCombImp(cb, 1, new LaHyp(ce, -1));
  auto* neq = new LaNeq(ce, new LaHyp(ce, 1), new LaHyp(ce, -1));
  auto* split = new LaEqSplitLemma();
  split->equality = eq;
  split->first = xa;
  split->second = xb;
  auto* unit = new LaUnitLemma();
  unit->literal = TheoryLit(xa, true);
  qrx::la::LinearTerm t1 = r.lm.linear_term(ca), t2 = r.lm.linear_term(cb);
  auto* bb = new LaZInternalBBProof(
      ca, t1, ProofRef::adopt(bb1), cb, t2,
      ProofRef::adopt(new LaComb(nullptr, shared, nullptr, new LaHyp(cb, 0), 0, 0, 0)));
  auto* lemma2 = new LaZBBLemma(TheoryLit(xa, false), TheoryLit(xb, false), TheoryLit());
  auto* lemma3 = new LaZBBLemma(TheoryLit(xa, false), TheoryLit(xb, false), TheoryLit(eq, true));
  auto* dioph = new LaZEqSubProof({ce}, {QNumber(2)});
  auto* tight = new LaZTighteningProof({ce, ca}, {QNumber(3)}, QNumber(2));
  auto* fake = new LaFakeHyp();
  fake->constraint = ca;
  fake->equation = new Equation();
  auto* with_fake = new LaComb(nullptr, fake, nullptr, new LaHyp(cb, 0), 0, 0, 0);
  const std::vector<qrx::proof::Proof*> corpus{bb,     imp,    neq,   split, unit,
                                               lemma2, lemma3, dioph, tight};

  qrx::ProofManager pm(&r.tm, nullptr, nullptr, nullptr);
  Interpolator itp(&r.tm, &r.simplex, &r.mapper, Interpolator::SINGLE_SUMMARY_FROM_A, true);
  std::set<std::string> rules;
  std::string fault;
  for (qrx::proof::Proof* p : corpus) {
    const qrx::ExternalProof* e = itp.get_external_proof(&pm, p);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(itp.get_external_proof(&pm, p), e); // from the cache
    walk_rules(e, r.tm, &rules, &fault);
  }
  EXPECT_EQ(fault, "");
  EXPECT_EQ(rules, (std::set<std::string>{"la-hyp", "la-hyp-eq", "la-comb", "la-neq", "la-spliteq",
                                          "la-unit", "la-branch-and-bound",
                                          "la-branch-and-bound-lemma", "la-dioph", "la-tight"}));
  // The shared hypothesis is one node under both branches.
  const qrx::ExternalProof* b = pm.find_in_cache(bb);
  EXPECT_EQ(b->get_child(1)->get_child(1), b->get_child(3)->get_child(1));
  // Two and three literals; the implied constraint's hypothesis is
  // "la-hyp-eq" with the number −1.
  EXPECT_EQ(pm.find_in_cache(lemma2)->get_arity(), 2u);
  EXPECT_EQ(pm.find_in_cache(lemma3)->get_arity(), 3u);
  const qrx::ExternalProof* h = pm.find_in_cache(imp)->get_child(1);
  EXPECT_STREQ(h->get_name(), "la-hyp-eq");
  EXPECT_EQ(h->get_child(0)->get_term(), r.num(QNumber(-1)));
  EXPECT_EQ(itp.get_external_proof(&pm, with_fake), nullptr);
  EXPECT_EQ(itp.get_external_proof(&pm, nullptr), nullptr);
  for (qrx::proof::Proof* p : corpus)
    qrx::proof::release(p);
  qrx::proof::release(with_fake);
}

} // namespace
