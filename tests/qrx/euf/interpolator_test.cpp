// The EUF interpolator: interpolants of E-graph conflicts checked by z3
// (A and not I unsat, I and B unsat, I over shared symbols), the coloured
// graph of a congruence between the sides, the splitting of mixed
// equalities, its errors and the debugging output.
#include "qrx/euf/Egraph.h"
#include "qrx/euf/Interpolator.h"
#include "qrx/euf/euf_support.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/EqItpMap.h"
#include "qrx/itp/TheoryAtomClassifier.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::euf::EqProof;
using qrx::euf::Interpolator;
using TC = qrx::itp::TheoryAtomClassifier;
using qrx_test::Vocabulary;
using qrx_test::Z3Oracle;

struct Rig : qrx_test::ItpQuery {
  qrx::euf::Solver egraph{&tm};
  Interpolator itp{&tm, &egraph};
  // Atoms the E-graph knows without their being part of the query: its
  // proofs may pass through their terms.
  std::vector<const Term_*> foreign;

  explicit Rig(int n_consts) : ItpQuery(n_consts) { egraph.produce_proofs = true; }
  const Term_* f(const Term_* x) { return v.app(v.f, {x}); }
  // Asserts A, then B, in the E-graph; the conflict proof, or null when
  // they are consistent. The caller releases the proof.
  EqProof* conflict() {
    std::vector<TheoryLit> all(a_lits);
    all.insert(all.end(), b_lits.begin(), b_lits.end());
    for (const Term_* t : foreign)
      egraph.tell_atom(t);
    for (TheoryLit l : all)
      egraph.tell_atom(l.atom());
    for (TheoryLit l : all) {
      egraph.push_constraint(l.atom(), !l.negated());
      if (!egraph.check()) break;
    }
    if (egraph.check()) return nullptr;
    std::vector<TheoryLit> out;
    bool first_negated = false;
    return egraph.get_conflict(out, first_negated);
  }
  // "" when i is an interpolant of A and B, else what is wrong. As in
  // theory interpolation, a literal whose atom both sides know counts as
  // part of B.
  std::string craig(const Term_* i) {
    std::vector<TheoryLit> a_part, b_part;
    for (const auto* side : {&a_lits, &b_lits})
      for (TheoryLit l : *side)
        (tc->classify_atom(l.atom()) == TC::A_LOCAL ? a_part : b_part).push_back(l);
    if (!z3.unsat_terms({conj(a_part), tm.make_not(i)})) return "A does not imply I";
    if (!z3.unsat_terms({conj(b_part), i})) return "I is consistent with B";
    if (tc->classify(i, false) != TC::AB_COMMON) return "I mentions a local symbol";
    return "";
  }
  // A = {s = a, a = t}, B = {not (s = t)}, with a A-local; gives s = t.
  const Term_* chain_query() {
    const Term_ *s = c("s"), *a = c("a"), *t = c("t");
    add(eq(s, a), false);
    add(eq(a, t), false);
    add(eq(s, t, true), true);
    return eq(s, t).atom();
  }
  bool equivalent(const Term_* x, const Term_* y) {
    return z3.unsat_terms({tm.make_not(tm.make_iff(x, y))});
  }
};

TEST(EufInterpolator, SmallConflictsFromBothSides) {
  {
    // A = {s = a, a = t}, B = {not (s = t)}: I is s = t.
    Rig r(0);
    const Term_* st = r.chain_query();
    EqProof* p = r.conflict();
    ASSERT_NE(p, nullptr);
    const Term_* i = r.itp.get_interpolant(r.tc.get(), p);
    EXPECT_TRUE(r.equivalent(i, st)) << i->to_str();
    EXPECT_EQ(r.craig(i), "");
    qrx::proof::release(p);
  }
  {
    // A = {a = s, t = a2, not (a = a2)}, B = {s = t}: I is not (s = t).
    Rig r(0);
    const Term_ *s = r.c("s"), *a = r.c("a"), *t = r.c("t"), *a2 = r.c("a2");
    r.add(r.eq(a, s), false);
    r.add(r.eq(t, a2), false);
    r.add(r.eq(a, a2, true), false);
    r.add(r.eq(s, t), true);
    EqProof* p = r.conflict();
    ASSERT_NE(p, nullptr);
    const Term_* i = r.itp.get_interpolant(r.tc.get(), p);
    EXPECT_TRUE(r.equivalent(i, r.tm.make_not(r.eq(s, t).atom()))) << i->to_str();
    EXPECT_EQ(r.craig(i), "");
    qrx::proof::release(p);
  }
  {
    // A = {a = b, f(a) = c}, B = {not (f(b) = c)}: a congruence on the A
    // side; I speaks of f, b and c.
    Rig r(0);
    const Term_ *a = r.c("a"), *b = r.c("b"), *c = r.c("c");
    r.add(r.eq(a, b), false);
    r.add(r.eq(r.f(a), c), false);
    r.add(r.eq(r.f(b), c, true), true);
    EqProof* p = r.conflict();
    ASSERT_NE(p, nullptr);
    const Term_* i = r.itp.get_interpolant(r.tc.get(), p);
    EXPECT_EQ(r.craig(i), "") << i->to_str();
    qrx::proof::release(p);
  }
}

// A congruence f(a) -- f(b) with a, f(a) A-local, b, f(b) B-local and the
// argument path a -- c -- b is split through f(c).
TEST(EufInterpolator, MixedCongruenceIsSplitThroughASharedTerm) {
  Rig r(0);
  const Term_ *a = r.c("a"), *b = r.c("b"), *c = r.c("c"), *d = r.c("d"), *e = r.c("e");
  // A = {a = c, f(a) = d}, B = {c = b, f(b) = e, not (d = e)}; f is shared.
  r.add(r.eq(a, c), false);
  r.add(r.eq(r.f(a), d), false);
  r.add(r.eq(c, b), true);
  r.add(r.eq(r.f(b), e), true);
  r.add(r.eq(d, e, true), true);
  r.tc->add_A_atom(r.eq(r.f(c), c).atom());
  EqProof* p = r.conflict();
  ASSERT_NE(p, nullptr);
  auto* neq = dynamic_cast<qrx::euf::EqNeq*>(p);
  ASSERT_NE(neq, nullptr);
  r.itp.set_classifier(r.tc.get());
  Interpolator::EufItpGraph g1, g2;
  r.itp.make_graph(neq->atom(), neq->proof(), &g1);
  r.itp.make_colored(g1, &g2);
  const std::string text = r.itp.graph_to_str(g2);
  EXPECT_EQ(text.rfind("BEGIN GRAPH\n", 0), 0u) << text;
  EXPECT_NE(text.find("(f c)"), std::string::npos) << text;
  EXPECT_EQ(g2.parents.count({r.f(a), r.f(c)}), 1u) << text;
  EXPECT_EQ(g2.parents.count({r.f(c), r.f(b)}), 1u) << text;
  EXPECT_FALSE((g2.edge_colors[{r.f(a), r.f(c)}]));
  EXPECT_TRUE((g2.edge_colors[{r.f(c), r.f(b)}]));
  const Term_* i = r.itp.get_interpolant(r.tc.get(), p);
  EXPECT_EQ(r.craig(i), "") << i->to_str();
  qrx::proof::release(p);
}

TEST(EufInterpolator, RandomSplitsPassTheCraigCheck) {
  int checked = 0, a_side = 0, b_side = 0;
  for (std::uint32_t seed = 1; seed <= 20000 && checked < 1200; ++seed) {
    std::mt19937 rng(seed);
    Rig r(3 + static_cast<int>(seed % 4));
    const int n = 3 + static_cast<int>(rng() % 8);
    for (int k = 0; k < n; ++k) {
      const Term_* x = r.v.term(rng, 2);
      const Term_* y = r.v.term(rng, 2);
      if (seed % 3 == 0 && k % 3 == 0) {
        // A predicate atom p(x), on either side, of either sign.
        r.add(TheoryLit(r.v.app(r.v.p, {x}), rng() % 2 == 0), rng() % 2 == 0);
        continue;
      }
      if (x == y) continue;
      r.add(r.eq(x, y, rng() % 4 == 0), rng() % 2 == 0);
    }
    if (seed % 2 == 0)
      for (int k = 0; k < 4; ++k)
        r.foreign.push_back(r.v.atom(rng, 2));
    EqProof* p = r.conflict();
    if (p == nullptr) continue;
    const std::string what = "seed " + std::to_string(seed);
    const Term_* i = nullptr;
    try {
      i = r.itp.get_interpolant(r.tc.get(), p);
    } catch (const Interpolator::error& e) {
      ADD_FAILURE() << what << ": " << e.get_message();
    }
    if (i != nullptr) {
      ++checked;
      auto* neq = dynamic_cast<qrx::euf::EqNeq*>(p);
      ++(neq != nullptr && r.tc->is_B_colorable(r.tc->classify_atom(neq->atom())) ? b_side
                                                                                  : a_side);
      EXPECT_EQ(r.craig(i), "") << what << ": " << i->to_str();
    }
    qrx::proof::release(p);
  }
  std::cout << checked << " interpolants, " << a_side << " from A-side conflicts\n";
  EXPECT_GE(checked, 1000);
  EXPECT_GT(a_side, 200);
  EXPECT_GT(b_side, 200);
}

TEST(EufInterpolator, Errors) {
  Rig r(0);
  const Term_ *a = r.c("a"), *b = r.c("b"), *z = r.c("z");
  const Term_* ab = r.eq(a, b).atom();
  r.tc->add_B_atom(ab);
  auto message = [&](EqProof* q) -> std::string {
    std::string m = "no error";
    try {
      r.itp.get_interpolant(r.tc.get(), q);
    } catch (const Interpolator::error& e) {
      m = e.get_message();
    }
    qrx::proof::release(q);
    return m;
  };
  // A hypothesis whose atom the classifier cannot place.
  EXPECT_EQ(message(new qrx::euf::EqNeq(ab, new qrx::euf::EqHyp(a, b, r.eq(a, z).atom()), nullptr)),
            "AB-mixed or UNKNOWN basic edge");
  EXPECT_EQ(message(new qrx::euf::EqNeq(r.eq(b, z).atom(), nullptr, nullptr)),
            "AB-mixed term in get_interpolant");
  auto* inner = new qrx::euf::EqNeq(ab, new qrx::euf::EqHyp(a, b, ab), nullptr);
  EXPECT_EQ(message(new qrx::euf::EqNeq(ab, inner, nullptr)), "Unrecognized proof step");
  EXPECT_EQ(message(nullptr), "unrecognized proof");
  EXPECT_EQ(message(new qrx::euf::EqTrans(a, b)), "unrecognized proof");
  EXPECT_EQ(message(new qrx::euf::EqNumericRel(a, b, ab, nullptr, nullptr)),
            "EqNumericRel unsupported");
}

// x A-local, y B-local, s shared: x = s on the A side, s = y on the B side.
TEST(EufInterpolator, SplitsAMixedEqualityThroughASharedTerm) {
  Rig r(0);
  const Term_ *x = r.c("x"), *y = r.c("y"), *s = r.c("s");
  r.add(r.eq(x, s), false);
  r.add(r.eq(s, y), true);
  r.tc->add_A_atom(r.eq(s, s).atom());
  // The mixed atom x = y, assumed false.
  const Term_* xy = r.eq(x, y).atom();
  r.egraph.tell_atom(xy);
  std::vector<TheoryLit> lits{r.eq(x, s), r.eq(s, y), TheoryLit(xy, true)};
  for (TheoryLit l : lits) {
    r.egraph.tell_atom(l.atom());
    r.egraph.push_constraint(l.atom(), !l.negated());
  }
  ASSERT_FALSE(r.egraph.check());
  std::vector<TheoryLit> out;
  bool first_negated = false;
  EqProof* p = r.egraph.get_conflict(out, first_negated);
  ASSERT_EQ(r.tc->classify(xy, false), TC::AB_MIXED);
  qrx::itp::EqItpMap map(&r.tm);
  auto [first, second] = r.itp.split_mixed_proof(r.tc.get(), p, map);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(map.entries.count(xy), 1u);
  const qrx::itp::EqItpInfo info = map.entries.find(xy)->second;
  EXPECT_EQ(info.a_term, x);
  EXPECT_EQ(info.b_term, y);
  EXPECT_EQ(info.c_term, s);
  const Term_* xs = r.eq(x, s).atom();
  const Term_* ys = r.eq(y, s).atom();
  EXPECT_EQ(dynamic_cast<qrx::euf::EqNeq*>(first)->atom(), xs);
  EXPECT_EQ(dynamic_cast<qrx::euf::EqNeq*>(second)->atom(), ys);
  EXPECT_TRUE(r.tc->is_A_colorable(r.tc->classify_atom(xs)));
  EXPECT_TRUE(r.tc->is_B_colorable(r.tc->classify_atom(ys)));
  qrx::proof::release(first);
  qrx::proof::release(second);
  // A conflict without split or mixed atoms comes back as it is.
  Rig q(0);
  const Term_ *a = q.c("a"), *b = q.c("b");
  q.add(q.eq(a, b), false);
  q.add(q.eq(a, b, true), true);
  EqProof* plain = q.conflict();
  qrx::itp::EqItpMap empty(&q.tm);
  auto [same, none] = q.itp.split_mixed_proof(q.tc.get(), plain, empty);
  EXPECT_EQ(same, plain);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(plain->refcount, 2u);
  qrx::proof::release(same);
  qrx::proof::release(plain);
  qrx::proof::release(p);
}

// The check files: numbered in sequence, created new in the chosen
// directory, never over an existing file or through a link.
TEST(EufInterpolator, CheckFiles) {
  namespace fs = std::filesystem;
  Rig r(0);
  r.chain_query();
  EqProof* p = r.conflict();
  const Term_* i = r.itp.get_interpolant(r.tc.get(), p);
  const fs::path dir = fs::temp_directory_path() / ("euf_itp_check_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directory(dir);
  auto refusal = [&]() -> std::string {
    try {
      r.itp.debug_dump_interpolation_check(dir.string(), p, i);
    } catch (const Interpolator::error& e) {
      return e.get_message();
    }
    return "";
  };
  // Without a printer the call refuses and writes nothing.
  r.itp.set_check_printer(nullptr);
  EXPECT_NE(refusal().find("no SMT-LIB printer"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir));
  r.itp.set_check_printer(
      [](std::ostream& out, qrx::TermManager*, const Term_* f) { out << f->to_str() << "\n"; });
  auto file = [&](const char* kind, const char* number) {
    return dir / (std::string(kind) + "." + number + ".smt");
  };
  for (const char* number : {"001", "002"}) {
    EXPECT_EQ(refusal(), "") << number;
    EXPECT_TRUE(fs::exists(file("euf_a_imp_itp", number))) << number;
    EXPECT_TRUE(fs::exists(file("euf_b_and_itp", number))) << number;
  }
  // An existing file or a link in the place of the next files is refused
  // and left as it was.
  { std::ofstream(file("euf_a_imp_itp", "003")) << "keep"; }
  EXPECT_NE(refusal().find("cannot create"), std::string::npos);
  std::ifstream kept(file("euf_a_imp_itp", "003"));
  std::string content;
  kept >> content;
  EXPECT_EQ(content, "keep");
  fs::create_symlink(dir / "target", file("euf_a_imp_itp", "004"));
  EXPECT_NE(refusal().find("cannot create"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "target"));
  // A directory that does not exist is reported.
  const fs::path missing = dir / "missing";
  try {
    r.itp.debug_dump_interpolation_check(missing.string(), p, i);
    ADD_FAILURE() << "no error for a missing directory";
  } catch (const Interpolator::error& e) {
    EXPECT_NE(e.get_message().find("cannot create"), std::string::npos);
  }
  r.itp.set_check_printer(nullptr);
  fs::remove_all(dir);
  qrx::proof::release(p);
}

TEST(EufInterpolator, ProofText) {
  Rig r(0);
  const Term_ *a = r.c("a"), *b = r.c("b"), *k = r.c("k");
  r.add(r.eq(a, b), false);
  r.add(r.eq(r.v.app(r.v.g, {a, k}), r.v.app(r.v.g, {b, k}), true), true);
  EqProof* p = r.conflict();
  std::ostringstream out;
  r.itp.do_dump_proof(p, 0, out);
  const std::string text = out.str();
  EXPECT_EQ(text.rfind("(EQNEQ: <", 0), 0u) << text;
  EXPECT_NE(text.find("(EQCONGR: <"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  (REFL)"), std::string::npos) << text;
  EXPECT_NE(text.find("(EQHYP: (= "), std::string::npos) << text;
  qrx::proof::release(p);
}

} // namespace

namespace {

// Inconsistent hypotheses without two distinct constants, and a split
// that removes an EqNumericNeq conflict, are reported as errors.
TEST(EufInterpolator, ReDerivationsThatCannotBeUsed) {
  Rig r(0);
  const Term_ *a = r.c("a"), *b = r.c("b");
  const Term_ *pa = r.v.app(r.v.p, {a}), *pb = r.v.app(r.v.p, {b});
  const Term_* ab = r.eq(a, b).atom();
  auto* chain = new qrx::euf::EqTrans(pa, pb);
  chain->steps = {new qrx::euf::EqHyp(pa, r.tm.get_true_term(), pa),
                  new qrx::euf::EqHyp(pb, r.tm.get_false_term(), pb),
                  new qrx::euf::EqHyp(a, b, ab)};
  Interpolator::TermSet terms;
  try {
    qrx::proof::release(r.itp.recompute_proof(nullptr, chain, &terms));
    ADD_FAILURE() << "no error";
  } catch (const Interpolator::error& e) {
    EXPECT_EQ(e.get_message(), "unexpected conflict in recomputing a proof");
  }
  // The private E-graph is left as it was: a consistent proof recomputes.
  auto* single = new qrx::euf::EqHyp(a, b, ab);
  EqProof* again = r.itp.recompute_proof(nullptr, single, &terms);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE((again->get_left() == a && again->get_right() == b) ||
              (again->get_left() == b && again->get_right() == a));
  qrx::proof::release(again);
  qrx::proof::release(single);
  qrx::proof::release(chain);

  // 1 = 2 through x = y; x = y was split through s, which separates them.
  const qrx::Type* i = r.tm.get_int_type();
  const Term_* x = r.tm.make_constant(r.tm.make_symbol("x", i));
  const Term_* y = r.tm.make_constant(r.tm.make_symbol("y", i));
  const Term_* s = r.tm.make_constant(r.tm.make_symbol("s", i));
  const Term_* xy = r.eq(x, y).atom();
  auto* numeric =
      new qrx::euf::EqNumericNeq(r.tm.make_number(qrx::QNumber(1)),
                                 r.tm.make_number(qrx::QNumber(2)), new qrx::euf::EqHyp(x, y, xy));
  qrx::itp::EqItpMap map(&r.tm);
  map.insert(xy, {x, y, s});
  try {
    r.itp.split_mixed_proof(r.tc.get(), numeric, map);
    ADD_FAILURE() << "no error";
  } catch (const Interpolator::error& e) {
    EXPECT_EQ(e.get_message(), "unexpected consistent re-derivation in splitting a proof");
  }
  qrx::proof::release(numeric);
}

} // namespace

namespace {

// The solver hands its conflict proof to the interpolator it makes on
// first use, and its proof splits to the same interpolator.
TEST(EufInterpolator, ThroughTheSolver) {
  Rig r(0);
  const Term_* st = r.chain_query();
  qrx::EufSolverInterface euf(&r.tm, true);
  for (const auto* side : {&r.a_lits, &r.b_lits})
    for (TheoryLit l : *side) {
      euf.tell_atom(l.atom());
      euf.assume(l);
    }
  ASSERT_FALSE(euf.check(true));
  std::vector<TheoryLit> conflict;
  euf.get_conflict(conflict);
  qrx::proof::Proof* p = euf.get_conflict_proof();
  const Term_* i = euf.get_theory_interpolant(r.tc.get(), p);
  EXPECT_TRUE(r.equivalent(i, st)) << i->to_str();
  qrx::itp::EqItpMap map(&r.tm);
  auto [same, none] = euf.split_mixed_proof(r.tc.get(), p, map);
  EXPECT_EQ(same, p);
  EXPECT_EQ(none, nullptr);
  qrx::proof::release(same);
  qrx::proof::release(p);
}

} // namespace
