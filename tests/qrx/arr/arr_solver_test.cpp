// The weak-equivalence array solver on a real E-graph: registration of
// array terms, the lemmas of each kind on the examples where their clause
// is known, the order of the lemma kinds in a check, retraction and the
// statistics.
#include "arr_rig.h"

#include "qrx/arr/ModelBuilder.h"
#include "qrx/arr/LemmaProof.h"

#include <gtest/gtest.h>

#include <random>

namespace qrx_test {
namespace {

using qrx::Term_;
using qrx::TheoryLit;
using Lits = std::set<std::string>;

TheoryLit pos(const Term_* a) {
  return TheoryLit(a, false);
}
TheoryLit neg(const Term_* a) {
  return TheoryLit(a, true);
}

TEST(ArrSolver, RegistrationCountsTermsAndQueuesOneWriteLemmaPerWrite) {
  ArrRig r;
  const Term_* a = r.var("a", r.arr_t);
  const Term_* b = r.var("b", r.arr_t);
  const Term_* i = r.var("i", r.int_t);
  const Term_* e = r.var("e", r.int_t);
  const Term_* x = r.var("x", r.int_t);
  const Term_* w = r.write(a, i, e);
  const Term_* wi = r.read(w, i);

  EXPECT_FALSE(r.arr->tell_atom(r.eq(x, e)));
  const Term_* atom = r.eq(w, b);
  EXPECT_TRUE(r.arr->tell_atom(atom));
  for (const Term_* t : {a, b, w})
    EXPECT_EQ(r.arr->get_arrays().count(t), 1u) << t->to_str();
  EXPECT_EQ(r.arr->get_writes().count(w), 1u);
  EXPECT_EQ(r.arr->get_writes_on().find(a)->second.count(w), 1u);
  EXPECT_EQ(r.arr->get_reads_of().find(w)->second.count(wi), 1u);
  EXPECT_EQ(r.arr->get_all_reads().count(wi), 1u);
  ASSERT_EQ(r.arr->get_pending().size(), 1u);
  EXPECT_EQ(lits_text(r.arr->get_pending()[0].literals), lits_text({pos(r.eq(wi, e))}));
  EXPECT_EQ(r.arr->get_pending()[0].key, w);

  // A second atom with the same write: no second lemma.
  const Term_* atom2 = r.eq(r.read(w, x), x);
  r.arr->tell_atom(atom2);
  EXPECT_EQ(r.arr->get_pending().size(), 1u);

  // Retracting every atom of the write takes it out; telling one again
  // queues its write lemma anew.
  r.arr->retract_atom(atom);
  EXPECT_EQ(r.arr->get_writes().count(w), 1u);
  r.arr->retract_atom(atom2);
  EXPECT_EQ(r.arr->get_writes().count(w), 0u);
  EXPECT_EQ(r.arr->get_all_reads().count(wi), 0u);
  EXPECT_EQ(r.arr->get_arrays().count(b), 0u);
  EXPECT_TRUE(r.arr->get_reads_of().find(w) == r.arr->get_reads_of().end());
  r.arr->tell_atom(atom);
  EXPECT_EQ(r.arr->get_pending().size(), 2u);
}

TEST(ArrSolver, SharedReadsIteBranchesAndFunctionArguments) {
  ArrRig r;
  const Term_* a = r.var("a", r.arr_t);
  const Term_* b = r.var("b", r.arr_t);
  const Term_* i = r.var("i", r.int_t);
  const Term_* x = r.var("x", r.int_t);
  const Term_* p = r.var("p", r.tm.get_bool_type());
  const Term_* ai = r.read(a, i);
  const Term_* at1 = r.eq(ai, x);
  const Term_* at2 = r.eq(ai, i);
  r.arr->tell_atom(at1);
  r.arr->tell_atom(at2);
  r.arr->retract_atom(at1);
  EXPECT_EQ(r.arr->get_all_reads().count(ai), 1u);
  r.arr->retract_atom(at2);
  EXPECT_EQ(r.arr->get_all_reads().count(ai), 0u);

  // Nothing below a term-level if-then-else is registered through it.
  const Term_* ite = r.tm.make_term_ite(p, a, b);
  r.arr->tell_atom(r.eq(ite, b));
  EXPECT_EQ(r.arr->get_arrays().count(ite), 1u);
  EXPECT_EQ(r.arr->get_arrays().count(a), 0u);

  const qrx::Symbol* f =
      r.tm.make_symbol("f", r.tm.get_function_type({r.int_t, r.arr_t, r.int_t}, r.int_t));
  const Term_* fa = r.tm.make_uninterpreted_function(f, {x, a, i});
  const Term_* fatom = r.eq(fa, x);
  r.arr->tell_atom(fatom);
  EXPECT_EQ(r.arr->get_fun_arg_occurrences().find(a)->second.find(fa)->second, 1);
  r.arr->retract_atom(fatom);
  EXPECT_EQ(r.arr->get_fun_arg_occurrences().count(a), 0u);
}

TEST(ArrSolver, WriteLemmaKeepsTheReadTerm) {
  ArrRig r;
  const Term_* a = r.var("a", r.arr_t);
  const Term_* w = r.write(a, r.num(3), r.num(5));
  const auto l = r.arr->write_lemma(w, r.num(3));
  ASSERT_EQ(l.literals.size(), 1u);
  const Term_* atom = l.literals[0].atom();
  EXPECT_FALSE(l.literals[0].negated());
  EXPECT_TRUE(r.tm.is_array_read(atom->get_child(0)->get_symbol()) ||
              r.tm.is_array_read(atom->get_child(1)->get_symbol()))
      << atom->to_str();
  EXPECT_EQ(atom, r.eq(r.read(w, r.num(3)), r.num(5)));

  // The single read-over-write lemma, and over a constant array.
  const Term_* i = r.var("i", r.int_t);
  const Term_* j = r.var("j", r.int_t);
  const Term_* e = r.var("e", r.int_t);
  const Term_* w2 = r.write(a, j, e);
  EXPECT_EQ(r.arr->row_lemma(w2, i).literals,
            (std::vector<TheoryLit>{pos(r.eq(i, j)), pos(r.eq(r.read(a, i), r.read(w2, i)))}));
  const Term_* k = r.tm.make_array_const(r.arr_t, r.num(7));
  const Term_* w3 = r.write(k, j, e);
  EXPECT_EQ(r.arr->row_lemma(w3, i).literals,
            (std::vector<TheoryLit>{pos(r.eq(i, j)), pos(r.eq(r.num(7), r.read(w3, i)))}));
}

TEST(ArrSolver, ChecksGenerateOnlyWhenReadyAndTheQueueIsEmpty) {
  ArrRig r;
  const Term_* a = r.var("a", r.arr_t);
  const Term_* w = r.write(a, r.num(1), r.num(2));
  r.assume(r.eq(w, a));
  std::vector<TheoryLit> out;
  r.arr->get_lemma(out); // the write lemma of registration
  r.arr->check(true);
  EXPECT_FALSE(r.arr->has_lemmas());
  r.arr->check(false); // not ready
  EXPECT_FALSE(r.arr->has_lemmas());
  // The standing write lemma is not made again; retracting it lets the
  // next pass make it.
  EXPECT_TRUE(r.lemmas().empty());
  r.arr->retract_lemma(w);
  const auto again = r.lemmas();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0], lits_text({pos(r.eq(r.read(w, r.num(1)), r.num(2)))}));

  // A retracted write lemma that the E-graph satisfies comes back only
  // once the E-graph no longer does.
  ArrRig s;
  const Term_* b = s.var("b", s.arr_t);
  const Term_* j = s.var("j", s.int_t);
  const Term_* e = s.var("e", s.int_t);
  const Term_* v = s.write(b, j, e);
  s.assume(s.eq(v, b));
  ASSERT_EQ(s.lemmas().size(), 1u);
  s.euf->new_decision_level();
  s.assume(s.eq(s.read(v, j), e));
  s.arr->retract_lemma(v);
  EXPECT_TRUE(s.lemmas().empty());
  s.euf->cancel_until(0);
  const auto back = s.lemmas();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0], lits_text({pos(s.eq(s.read(v, j), e))}));
}

TEST(ArrSolver, WalkCrossesAWriteAndExplainsThePath) {
  ArrRig r;
  const Term_* b = r.var("b", r.arr_t);
  const Term_* c = r.var("c", r.arr_t);
  const Term_* i = r.var("i", r.int_t);
  const Term_* j = r.var("j", r.int_t);
  const Term_* e = r.var("e", r.int_t);
  const Term_* x = r.var("x", r.int_t);
  const Term_* y = r.var("y", r.int_t);
  const Term_* w = r.write(b, j, e);
  const Term_* ci = r.read(c, i);
  const Term_* bi = r.read(b, i);
  const Term_* wc = r.eq(w, c);
  r.assume(wc);
  r.assume(r.eq(ci, x));
  r.assume(r.eq(bi, y));
  r.assume(r.eq(x, y), false);
  std::vector<TheoryLit> out;
  while (r.arr->has_lemmas())
    r.arr->get_lemma(out); // write lemmas
  r.arr->set_ready(true);
  ASSERT_TRUE(r.arr->check_propagate_read(ci) == false);
  std::vector<TheoryLit> lits;
  r.arr->get_lemma(lits);
  EXPECT_EQ(lits[0], pos(r.eq(bi, ci)));
  EXPECT_EQ(lits_text(lits), lits_text({pos(r.eq(bi, ci)), neg(wc), pos(r.eq(i, j))}));
  ASSERT_FALSE(r.arr->check_propagate_read(bi));
  r.arr->get_lemma(lits);
  EXPECT_EQ(lits_text(lits), lits_text({pos(r.eq(ci, bi)), neg(wc), pos(r.eq(i, j))}));

  // A write whose index is in the class of the read's index is not crossed.
  r.assume(r.eq(i, j));
  EXPECT_TRUE(r.arr->check_propagate_read(ci));
  EXPECT_FALSE(r.arr->has_lemmas());
}

// The reads the pre-pass leaves out are those whose walk queues nothing:
// on random E-graphs of writes, reads, a constant array and equalities,
// every read whose walk makes a lemma is open, and the quiet components of
// a hand-made one are not.
TEST(ArrSolver, OpenReadsHoldEveryReadWhoseWalkConflicts) {
  std::mt19937 rng(7);
  auto pick = [&](const std::vector<const Term_*>& v) { return v[rng() % v.size()]; };
  int conflicting = 0;
  for (int round = 0; round < 300; ++round) {
    ArrRig r;
    std::vector<const Term_*> arrays, indices, values;
    for (int k = 0; k < 4; ++k) {
      arrays.push_back(r.var("a" + std::to_string(k), r.arr_t));
      indices.push_back(r.var("i" + std::to_string(k), r.int_t));
      values.push_back(r.var("e" + std::to_string(k), r.int_t));
    }
    arrays.push_back(r.tm.make_array_const(r.arr_t, values[0]));
    for (int k = 0; k < 5; ++k)
      arrays.push_back(r.write(pick(arrays), pick(indices), pick(values)));
    std::vector<const Term_*> reads;
    for (int k = 0; k < 8; ++k) {
      reads.push_back(r.read(pick(arrays), pick(indices)));
      r.assume(r.eq(reads.back(), pick(values)));
    }
    for (int k = 0; k < 3; ++k) {
      const Term_* a = pick(arrays);
      const Term_* b = pick(arrays);
      if (a != b) r.assume(r.eq(a, b));
      const Term_* i = pick(indices);
      const Term_* j = pick(indices);
      if (i != j && rng() % 2 == 0) r.assume(r.eq(i, j));
    }
    qrx::hsh::HashSet<const Term_*> open;
    r.arr->find_open_reads(open);
    std::vector<const Term_*> all(r.arr->get_all_reads().begin(), r.arr->get_all_reads().end());
    for (const Term_* x : all) {
      const std::size_t before = r.arr->get_pending().size();
      if (r.arr->check_propagate_read(x)) continue;
      ++conflicting;
      EXPECT_EQ(r.arr->get_pending().size(), before + 1);
      EXPECT_EQ(open.count(x), 1u) << "round " << round << ": " << x->to_str();
    }
  }
  EXPECT_GT(conflicting, 100);

  // b = store(a, j, e) with a[i] = x, b[i] = x, c[i] = y: the reads of a
  // and b agree, and c is linked to nothing.
  ArrRig r;
  const Term_* a = r.var("a", r.arr_t);
  const Term_* c = r.var("c", r.arr_t);
  const Term_* i = r.var("i", r.int_t);
  const Term_* j = r.var("j", r.int_t);
  const Term_* x = r.var("x", r.int_t);
  const Term_* y = r.var("y", r.int_t);
  const Term_* b = r.write(a, j, r.var("e", r.int_t));
  const Term_* ai = r.read(a, i);
  const Term_* bi = r.read(b, i);
  const Term_* ci = r.read(c, i);
  r.assume(r.eq(ai, x));
  r.assume(r.eq(bi, x));
  r.assume(r.eq(ci, y));
  qrx::hsh::HashSet<const Term_*> open;
  r.arr->find_open_reads(open);
  EXPECT_EQ(open.count(ai) + open.count(bi) + open.count(ci), 0u);
  // store(c, j, f) = b links c to the component over a write at j, not i:
  // the three reads at i disagree now.
  r.assume(r.eq(r.write(c, j, r.var("f", r.int_t)), b));
  r.arr->find_open_reads(open);
  EXPECT_EQ(open.count(ai) + open.count(bi) + open.count(ci), 3u);
}

TEST(ArrSolver, ConstantArrayLemmas) {
  ArrRig r;
  const Term_* t = r.var("t", r.arr_t);
  const Term_* i = r.var("i", r.int_t);
  const Term_* k5 = r.tm.make_array_const(r.arr_t, r.num(5));
  const Term_* ti = r.read(t, i);
  r.assume(r.eq(k5, t));
  r.assume(r.eq(ti, r.num(4)));
  const auto ls = r.lemmas();
  ASSERT_EQ(ls.size(), 1u);
  EXPECT_EQ(ls[0],
            lits_text({neg(qrx::make_interface_equality(&r.tm, k5, t)), pos(r.eq(r.num(5), ti))}));

  // A read already equal to the element: nothing.
  ArrRig s;
  const Term_* t2 = s.var("t", s.arr_t);
  const Term_* k = s.tm.make_array_const(s.arr_t, s.num(5));
  s.assume(s.eq(k, t2));
  s.assume(s.eq(s.read(t2, s.var("i", s.int_t)), s.num(5)));
  EXPECT_TRUE(s.lemmas().empty());
}

TEST(ArrSolver, ConstantArraysJoinedByAWriteDisagree) {
  ArrRig r;
  const Term_* a = r.var("a", r.arr_t);
  const Term_* i = r.var("i", r.int_t);
  const Term_* k1 = r.tm.make_array_const(r.arr_t, r.num(1));
  const Term_* k2 = r.tm.make_array_const(r.arr_t, r.num(2));
  const Term_* w = r.write(k1, i, r.num(7));
  const Term_* p1 = r.eq(w, a);
  const Term_* p2 = r.eq(a, k2);
  r.assume(p1);
  r.assume(p2);
  std::vector<TheoryLit> out;
  while (r.arr->has_lemmas())
    r.arr->get_lemma(out);
  r.arr->retract_lemma(nullptr);
  // Skip the write lemma pass: its lemma stands.
  r.arr->set_ready(true);
  ASSERT_FALSE(r.arr->check_propagate_const(k1));
  r.arr->get_lemma(out);
  // The conclusion 1 = 2 is false and left out: a conflict clause.
  EXPECT_EQ(lits_text(out), lits_text({neg(p1), neg(p2)}));
}

TEST(ArrSolver, FiniteIndexSortsCoverTheirValues) {
  // A one-bit index sort (two values): two written index terms in classes
  // of their own give the interface equalities of the first value with
  // both. (Boolean indices are split by the facade before the solver.)
  ArrRig r(0, true);
  const qrx::Type* bool_t = r.tm.get_bv_type(1);
  const qrx::Type* barr = r.tm.get_array_type(bool_t, r.int_t);
  const Term_* a = r.var("a", barr);
  const Term_* x = r.var("x", bool_t);
  const Term_* y = r.var("y", bool_t);
  const Term_* k1 = r.tm.make_array_const(barr, r.num(1));
  const Term_* k2 = r.tm.make_array_const(barr, r.num(2));
  const Term_* w = r.write(r.write(k1, x, r.num(7)), y, r.num(8));
  r.assume(r.eq(w, a));
  r.assume(r.eq(a, k2));
  std::vector<TheoryLit> out;
  while (r.arr->has_lemmas())
    r.arr->get_lemma(out);
  r.arr->set_ready(true);
  ASSERT_FALSE(r.arr->check_propagate_const(k1));
  ASSERT_EQ(r.arr->get_pending().size(), 1u);
  // The lemma carries its proof record.
  EXPECT_NE(r.arr->get_pending()[0].proof, nullptr);
  r.arr->get_lemma(out);
  std::vector<const Term_*> values;
  r.tm.get_finite_domain(bool_t, values);
  const std::set<std::string> got = lits_text(out);
  EXPECT_EQ(got.count(lit_text(pos(r.eq(values[0], x)))), 1u);
  EXPECT_EQ(got.count(lit_text(pos(r.eq(values[0], y)))), 1u);
  qrx::proof::release(r.arr->get_last_lemma_proof());

  // With a single written index the size 2 exceeds it: the plain lemma.
  ArrRig s;
  const qrx::Type* barr2 = s.tm.get_array_type(s.tm.get_bv_type(1), s.int_t);
  const Term_* a2 = s.var("a", barr2);
  const Term_* x2 = s.var("x", s.tm.get_bv_type(1));
  const Term_* c1 = s.tm.make_array_const(barr2, s.num(1));
  const Term_* c2 = s.tm.make_array_const(barr2, s.num(2));
  const Term_* q1 = s.eq(s.write(c1, x2, s.num(7)), a2);
  const Term_* q2 = s.eq(a2, c2);
  s.assume(q1);
  s.assume(q2);
  while (s.arr->has_lemmas())
    s.arr->get_lemma(out);
  s.arr->set_ready(true);
  ASSERT_FALSE(s.arr->check_propagate_const(c1));
  s.arr->get_lemma(out);
  EXPECT_EQ(lits_text(out), lits_text({neg(q1), neg(q2)}));
}

TEST(ArrSolver, ExtensionalityOnADisequalityInOneBowtieClass) {
  ArrRig r;
  const Term_* a = r.var("a", r.arr_t);
  const Term_* b = r.var("b", r.arr_t);
  const Term_* i = r.var("i", r.int_t);
  const Term_* v = r.var("v", r.int_t);
  r.assume(r.eq(a, r.write(b, i, v)));
  const Term_* ab = r.eq(a, b);
  r.assume(ab, false);
  std::vector<TheoryLit> out;
  while (r.arr->has_lemmas())
    r.arr->get_lemma(out);
  ASSERT_TRUE(r.arr->generate_ext_lemmas());
  ASSERT_EQ(r.arr->get_pending().size(), 1u);
  const auto& l = r.arr->get_pending()[0];
  const Term_* ra = r.euf->egraph().get_representative(a);
  const Term_* rb = r.euf->egraph().get_representative(b);
  const qrx::arr::Solver::ExtLemma pair(ra, rb);
  const Term_* e = r.eq(pair.first, pair.second);
  const Term_* k = r.var(".idx" + std::to_string(e->get_id()), r.int_t);
  EXPECT_EQ(l.literals, (std::vector<TheoryLit>{
                            pos(e), neg(r.eq(r.read(pair.first, k), r.read(pair.second, k)))}));
  EXPECT_EQ(l.key, e);
  // Not again while the lemma stands; again once it is retracted, with its
  // equality either way round.
  r.arr->get_lemma(out);
  EXPECT_FALSE(r.arr->generate_ext_lemmas());
  r.arr->retract_lemma(r.tm.make_equal(pair.second, pair.first));
  EXPECT_TRUE(r.arr->generate_ext_lemmas());
}

TEST(ArrSolver, WitnessSuppressesExtensionality) {
  // Across bowtie classes over an infinite index sort the second pass
  // takes a pair only with a model computer.
  ArrRig r;
  FixedModelComputer mc(r.tm);
  r.arr->set_model_computer(&mc);
  const Term_* a1 = r.var("a1", r.arr_t);
  const Term_* a2 = r.var("a2", r.arr_t);
  const Term_* b = r.var("b", r.arr_t);
  const Term_* i = r.var("i", r.int_t);
  r.assume(r.eq(a1, a2));
  r.assume(r.eq(a1, b), false);
  // A read of the class representative itself is no witness: read the
  // other member.
  const Term_* m = r.euf->egraph().get_representative(a1) == a1 ? a2 : a1;
  r.assume(r.eq(r.read(m, i), r.read(b, i)), false);
  EXPECT_FALSE(r.arr->generate_ext_lemmas()); // the reads at i witness it
  r.config.theory.arr.enable_witness = false;
  EXPECT_TRUE(r.arr->generate_ext_lemmas());
}

TEST(ArrSolver, ExtArgConditionNeedsEqualOtherArguments) {
  for (bool enabled : {true, false}) {
    ArrRig r;
    r.config.theory.arr.enable_ext_arg = enabled;
    const Term_* a = r.var("a", r.arr_t);
    const Term_* b = r.var("b", r.arr_t);
    const Term_* x = r.var("x", r.int_t);
    const Term_* y = r.var("y", r.int_t);
    const Term_* i = r.var("i", r.int_t);
    const Term_* c = r.var("c", r.arr_t);
    const qrx::Symbol* f =
        r.tm.make_symbol("f", r.tm.get_function_type({r.arr_t, r.int_t}, r.int_t));
    // a and b in one bowtie class through a write on c.
    r.assume(r.eq(a, r.write(c, i, x)));
    r.assume(r.eq(b, c));
    r.assume(r.eq(x, y));
    r.assume(r.eq(r.tm.make_uninterpreted_function(f, {a, x}), x));
    r.assume(r.eq(r.tm.make_uninterpreted_function(f, {b, y}), y));
    std::vector<TheoryLit> out;
    while (r.arr->has_lemmas())
      r.arr->get_lemma(out);
    EXPECT_EQ(r.arr->generate_ext_lemmas(), enabled);
  }
}

TEST(ArrSolver, FrugalPassOncePerWriteAndIndexClass) {
  ArrRig r(2);
  const Term_* a = r.var("a", r.arr_t);
  const Term_* i = r.var("i", r.int_t);
  const Term_* j = r.var("j", r.int_t);
  const Term_* e = r.var("e", r.int_t);
  const Term_* x = r.var("x", r.int_t);
  const Term_* w = r.write(a, j, e);
  r.assume(r.eq(r.read(w, x), x));
  r.assume(r.eq(r.read(a, i), x));
  std::vector<TheoryLit> out;
  while (r.arr->has_lemmas())
    r.arr->get_lemma(out);
  ASSERT_TRUE(r.arr->generate_row_lemmas_frugal());
  const Term_* ri = r.euf->egraph().get_representative(i);
  bool found = false;
  while (r.arr->has_lemmas()) {
    r.arr->get_lemma(out);
    if (out == std::vector<TheoryLit>{pos(r.eq(ri, j)), pos(r.eq(r.read(a, ri), r.read(w, ri)))})
      found = true;
  }
  EXPECT_TRUE(found);
  EXPECT_FALSE(r.arr->generate_row_lemmas_frugal());
  // The write's own index class: no lemma for j itself.
  for (const auto& l : r.arr->get_pending())
    EXPECT_NE(l.literals[0], pos(r.eq(j, j)));
}

TEST(ArrSolver, LazyLemmasStopAfterTheFirstRead) {
  for (bool lazy : {false, true}) {
    ArrRig r;
    r.config.theory.arr.lazy_lemmas = lazy;
    const Term_* b = r.var("b", r.arr_t);
    const Term_* c = r.var("c", r.arr_t);
    const Term_* i = r.var("i", r.int_t);
    const Term_* i2 = r.var("i2", r.int_t);
    const Term_* j = r.var("j", r.int_t);
    const Term_* e = r.var("e", r.int_t);
    r.assume(r.eq(r.write(b, j, e), c));
    for (const Term_* k : {i, i2}) {
      r.assume(r.eq(r.read(c, k), r.num(1)));
      r.assume(r.eq(r.read(b, k), r.num(2)));
    }
    std::vector<TheoryLit> out;
    while (r.arr->has_lemmas())
      r.arr->get_lemma(out);
    ASSERT_TRUE(r.arr->generate_row_lemmas());
    EXPECT_EQ(r.arr->get_pending().size(), lazy ? 1u : 4u);
  }
}

TEST(ArrSolver, StatisticsAndLemmaFlags) {
  ArrRig r;
  EXPECT_EQ(r.arr->get_stats(), (qrx::TheoryStats{{"write lemmas added", "0"},
                                                  {"row lemmas added", "0"},
                                                  {"ext lemmas added", "0"},
                                                  {"const lemmas added", "0"}}));
  const Term_* a = r.var("a", r.arr_t);
  r.arr->tell_atom(r.eq(r.write(a, r.num(1), r.num(2)), a));
  r.arr->set_only_local_lemmas(true);
  std::vector<TheoryLit> out;
  const qrx::TheoryLemmaInfo info = r.arr->get_lemma(out);
  EXPECT_EQ(info.flags, 9);
  EXPECT_EQ(r.arr->get_stats()[0].second, "1");
}

TEST(ArrSolver, LemmaProofsAreHandedOutOnce) {
  ArrRig r(0, true);
  const Term_* a = r.var("a", r.arr_t);
  const Term_* w = r.write(a, r.num(1), r.num(2));
  r.arr->tell_atom(r.eq(w, a));
  std::vector<TheoryLit> out;
  r.arr->get_lemma(out);
  qrx::proof::Proof* p = r.arr->get_last_lemma_proof();
  auto* wp = dynamic_cast<qrx::arr::WriteProof*>(p);
  ASSERT_NE(wp, nullptr);
  EXPECT_EQ(wp->write, w);
  EXPECT_EQ(r.arr->get_last_lemma_proof(), nullptr);
  qrx::proof::release(p);
}

} // namespace
} // namespace qrx_test
