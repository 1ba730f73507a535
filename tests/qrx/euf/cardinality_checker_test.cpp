// The cardinality checker over an E-graph: repairs of enumerated sorts
// with too many classes, value lemmas when the repair fails (once per
// term), pigeonhole clauses for large sorts, and the interpolants of its
// lemmas.
#include "qrx/euf/CardinalityChecker.h"
#include "qrx/euf/Egraph.h"
#include "qrx/euf/euf_support.h"

#include <gtest/gtest.h>

namespace {

using qrx::CardinalityChecker;
using qrx::Term_;
using qrx::TheoryLit;

// The enumeration E = {a, b, c} and constants x, y of E, all told to the
// E-graph.
struct Rig {
  qrx::TermManager tm;
  qrx::euf::Solver g{&tm};
  const qrx::Type* e = tm.get_enum_type("E", {"a", "b", "c"});
  std::vector<const Term_*> values;
  const Term_* x = tm.make_constant(tm.make_symbol("x", e));
  const Term_* y = tm.make_constant(tm.make_symbol("y", e));
  CardinalityChecker cc{&g};

  Rig() {
    g.produce_proofs = true;
    std::vector<const qrx::Symbol*> symbols;
    tm.is_enum_type(e, &symbols);
    for (const qrx::Symbol* s : symbols)
      values.push_back(tm.make_constant(s));
    // Telling a term gives it a node. With nothing asserted, x, y, a, b and c form five classes in
    // a sort of three values, so each test using this rig starts with too many.
    for (const Term_* t : {x, y, values[0], values[1], values[2]})
      g.tell_atom(t);
  }
  const Term_* eq(const Term_* p, const Term_* q) {
    return qrx::make_interface_equality(&tm, p, q);
  }
  void assume(const Term_* atom, bool value) {
    // The atom is told first because push_constraint aborts on a term without a node. A failed
    // assertion here leaves only this helper; the test body goes on.
    g.tell_atom(atom);
    g.push_constraint(atom, value);
    ASSERT_TRUE(g.check());
  }
};

TEST(CardinalityChecker, RepairsAnEnumerationWithTooManyClasses) {
  Rig r;
  const Term_* a = r.values[0];
  // False means that no lemma was raised, not that the classes fit: a repair that was found shows
  // in model_fixed() and fix_equalities() instead.
  EXPECT_FALSE(r.cc.check());
  EXPECT_FALSE(r.cc.has_lemmas());
  ASSERT_TRUE(r.cc.model_fixed());
  // Both constants go to the first value, which leaves {x, y, a}, {b} and {c}: three classes, as
  // many as E has values.
  EXPECT_EQ(r.cc.fix_equalities(), (std::vector<const Term_*>{r.eq(r.x, a), r.eq(r.y, a)}));
  // The repair is only remembered until model building.
  EXPECT_NE(r.g.get_representative(r.x), r.g.get_representative(a));
  // The merges hold only between begin_build_model and end_build_model. Ending takes them back and
  // clears model_fixed(), so x = a does not leak into the search, but get_value still answers from
  // the repaired model.
  r.cc.begin_build_model();
  EXPECT_EQ(r.g.get_representative(r.x), r.g.get_representative(a));
  EXPECT_EQ(r.g.get_representative(r.y), r.g.get_representative(a));
  r.cc.end_build_model();
  EXPECT_NE(r.g.get_representative(r.x), r.g.get_representative(a));
  EXPECT_FALSE(r.cc.model_fixed());
  EXPECT_EQ(r.cc.get_value(r.x), a);
  EXPECT_EQ(r.cc.get_value(r.values[2]), r.values[2]);
}

TEST(CardinalityChecker, ValueLemmasWhenTheRepairFails) {
  Rig r;
  const Term_* a = r.values[0];
  // This blocks the repair seen in the first test. x = b would still be consistent, yet the
  // checker is expected to turn to lemmas and not to try another value.
  r.assume(r.eq(r.x, a), false);
  EXPECT_TRUE(r.cc.check());
  EXPECT_FALSE(r.cc.model_fixed());
  std::vector<std::vector<TheoryLit>> clauses;
  // get_lemma takes the clause off the queue, which ends the loop. The proof is asked for right
  // after its clause, and the caller has to release it.
  while (r.cc.has_lemmas()) {
    std::vector<TheoryLit> clause;
    EXPECT_EQ(r.cc.get_lemma(clause).flags, 11);
    clauses.push_back(clause);
    qrx::proof::Proof* p = r.cc.get_lemma_proof(nullptr);
    EXPECT_NE(dynamic_cast<CardinalityChecker::CardValueProof*>(p), nullptr);
    qrx::proof::release(p);
  }
  // x and y each get (t = a or t = b or t = c); the values get none.
  ASSERT_EQ(clauses.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const Term_* t = i == 0 ? r.x : r.y;
    std::vector<TheoryLit> expected;
    for (const Term_* v : r.values)
      expected.emplace_back(r.tm.make_equal(t, v), false);
    EXPECT_EQ(clauses[i], expected);
  }
  // Once per term.
  EXPECT_FALSE(r.cc.check());
  EXPECT_FALSE(r.cc.has_lemmas());
}

TEST(CardinalityChecker, NoTroubleNoRepair) {
  Rig r;
  // x joins b and y joins c, leaving {a}, {x, b} and {y, c}: exactly three classes for three
  // values, the most that fit without a repair.
  r.assume(r.eq(r.x, r.values[1]), true);
  r.assume(r.eq(r.y, r.values[2]), true);
  EXPECT_FALSE(r.cc.check());
  EXPECT_TRUE(r.cc.fix_equalities().empty());
  EXPECT_FALSE(r.cc.has_lemmas());
}

// Whether any class has a finite sort other than Bool follows the terms as
// they get nodes and lose them on backtracking.
TEST(CardinalityChecker, FiniteClassesFollowTheNodes) {
  qrx::TermManager tm;
  qrx::euf::Solver g{&tm};
  CardinalityChecker cc{&g};
  auto constant = [&](const std::string& name, const qrx::Type* t) {
    return tm.make_constant(tm.make_symbol(name, t));
  };
  const Term_* i = constant("i", tm.get_int_type());
  const Term_* j = constant("j", tm.get_int_type());
  // Int is unbounded and Bool is left out on purpose, so these nodes must not count.
  g.tell_atom(qrx::make_interface_equality(&tm, i, j));
  g.tell_atom(constant("p", tm.get_bool_type()));
  EXPECT_FALSE(cc.has_finite_classes());
  const struct {
    const char* name;
    const qrx::Type* type;
  } finite[] = {{"b", tm.get_bv_type(4)}, {"e", tm.get_enum_type("F", {"u", "v"})}};
  for (const auto& f : finite) {
    SCOPED_TRACE(f.name);
    g.push_checkpoint();
    const Term_* t = constant(f.name, f.type);
    g.tell_atom(t);
    EXPECT_TRUE(cc.has_finite_classes());
    // Two terms of the sort in one class.
    g.push_checkpoint();
    const Term_* e =
        qrx::make_interface_equality(&tm, t, constant(std::string(f.name) + "2", f.type));
    g.tell_atom(e);
    // Merging turns two classes of the sort into one, so the answer must stay true. Backtracking
    // over both checkpoints then has to undo the merge and remove both nodes.
    g.push_constraint(e, true);
    ASSERT_TRUE(g.check());
    EXPECT_TRUE(cc.has_finite_classes());
    g.backtrack(2);
    EXPECT_FALSE(cc.has_finite_classes());
  }
}

TEST(CardinalityChecker, PigeonholeClauseForALargeSort) {
  qrx::TermManager tm;
  qrx::euf::Solver g(&tm);
  CardinalityChecker cc(&g);
  const qrx::Type* bv = tm.get_bv_type(8);
  std::vector<const Term_*> reps;
  // Eight bits give 256 values, so 257 constants are the smallest set that cannot all differ.
  for (int i = 0; i < 257; ++i) {
    reps.push_back(tm.make_constant(tm.make_symbol("v" + std::to_string(i), bv)));
    g.tell_atom(reps.back());
  }
  CardinalityChecker::OccurrenceMap occ;
  occ[bv] = reps.size();
  EXPECT_TRUE(cc.do_check_generate_lemmas(reps, occ));
  std::vector<TheoryLit> clause;
  cc.get_lemma(clause);
  // A single clause says that some pair is equal, with one literal for each of the 32896 unordered
  // pairs.
  EXPECT_EQ(clause.size(), 257u * 256u / 2u);
  EXPECT_EQ(clause.front(), TheoryLit(tm.make_equal(reps[0], reps[1]), false));
  EXPECT_FALSE(cc.has_lemmas());
}

TEST(CardinalityChecker, Interpolants) {
  qrx_test::ItpQuery q(0);
  const Term_ *s = q.c("s"), *b = q.c("b");
  // False puts a literal on the A side and true on the B side, so s occurs in both and b only in
  // B.
  q.add(q.eq(s, q.c("a")), false);
  q.add(q.eq(s, b), true);
  qrx::euf::Solver g(&q.tm);
  CardinalityChecker cc(&g);
  auto itp = [&](qrx::proof::Proof* p) -> std::string {
    std::string m;
    try {
      m = cc.get_theory_interpolant(q.tc.get(), p)->to_str();
    } catch (const CardinalityChecker::error& e) {
      m = e.get_message();
    }
    qrx::proof::release(p);
    return m;
  };
  // The shared term s is treated as belonging to A, whose lemma contributes false; the lemma of
  // the B-only term contributes true.
  EXPECT_EQ(itp(new CardinalityChecker::CardValueProof(s)), q.tm.get_false_term()->to_str());
  EXPECT_EQ(itp(new CardinalityChecker::CardValueProof(b)), q.tm.get_true_term()->to_str());
  EXPECT_EQ(itp(new CardinalityChecker::CardValueProof(q.c("nowhere"))),
            "uncolorable term in cardinality constraint");
  EXPECT_EQ(itp(new CardinalityChecker::CardMergeProof()),
            "interpolation not supported for cardinality constraints");
  EXPECT_EQ(itp(nullptr), "interpolation not supported for cardinality constraints");
}

} // namespace
