// The lemmas-on-demand array solver driven by hand, with model values
// given by the test: the order and shape of its lemmas, their proofs and
// the clauses of the clashes the complete check finds.
#include "arr_rig.h"
#include "qrx/arr/ArraySolverLOD.h"
#include "qrx/arr/LemmaProof.h"

#include <gtest/gtest.h>

namespace qrx_test {
namespace {

using qrx::Term_;
using qrx::TheoryLit;

// Values rebuilt for every complete check.
class LiveModelComputer : public FixedModelComputer {
public:
  using FixedModelComputer::FixedModelComputer;
  // Answers true where the base class answers false. Nothing is computed: the values remain those
  // the test last put into the map.
  bool build_models() override { return true; }
};

struct LodRig {
  qrx::Configuration config;
  qrx::TermManager tm;
  std::unique_ptr<qrx::EufSolverInterface> euf;
  std::unique_ptr<qrx::arr::ArraySolverLOD> arr;
  LiveModelComputer values{tm};
  const qrx::Type* int_t = tm.get_int_type();
  const qrx::Type* arr_t = tm.get_array_type(tm.get_int_type(), tm.get_int_type());

  // The proof option goes to the configuration and to the equality solver alike, before the array
  // solver is built. The model computer is a member with its own initialiser, so it already exists
  // when its address is handed over.
  explicit LodRig(bool proofs = false) {
    config.theory.arr.mode = 1;
    config.proof_generation = proofs;
    euf = std::make_unique<qrx::EufSolverInterface>(&tm, proofs);
    arr = std::make_unique<qrx::arr::ArraySolverLOD>(&config.theory.arr, &tm, euf.get());
    arr->set_model_computer(&values);
  }
  const Term_* var(const std::string& name, const qrx::Type* type) {
    return tm.make_constant(tm.make_symbol(name, type));
  }
  // A literal's flag means negated, hence the inverted value. Both solvers get the atom before its
  // assumption, and no check is run, so a test must call check itself when it wants one.
  void tell(const Term_* atom, bool value) {
    euf->tell_atom(atom);
    arr->tell_atom(atom);
    euf->assume(TheoryLit(atom, !value));
    arr->assume(TheoryLit(atom, !value));
  }
  // Only empties the queue and starts no check. The sets drop the order of literals within a
  // lemma, while the order of the lemmas is kept. Calling it for its effect alone clears lemmas
  // queued earlier.
  std::vector<std::set<std::string>> lemmas() {
    std::vector<std::set<std::string>> out;
    std::vector<TheoryLit> lits;
    while (arr->has_lemmas()) {
      arr->get_lemma(lits);
      out.push_back(lits_text(lits));
    }
    return out;
  }
};

TEST(ArrLod, StatisticsOfANewSolver) {
  LodRig r;
  // The order of the entries matters, as the next test reads the write count at position 0 and the
  // extensionality count at position 1.
  const qrx::TheoryStats want = {{"write lemmas added", "0"},
                                 {"ext lemmas added", "0"},
                                 {"refinement lemmas added", "0"},
                                 {"euf conflicts", "0"}};
  EXPECT_EQ(r.arr->get_stats(), want);
  EXPECT_FALSE(r.arr->owns_egraph_solver());
}

TEST(ArrLod, WriteLemmasComeFirstThenExtensionality) {
  LodRig r(true);
  const Term_* a = r.var("a", r.arr_t);
  const Term_* b = r.var("b", r.arr_t);
  const Term_* i = r.var("i", r.int_t);
  const Term_* e = r.var("e", r.int_t);
  const Term_* w = r.tm.make_array_write(a, i, e);
  // No check is run in this test: telling the atom and assuming it false is enough to get both
  // lemmas.
  r.tell(r.tm.make_equal(w, b), false);
  std::vector<TheoryLit> lits;
  r.arr->get_lemma(lits);
  ASSERT_EQ(lits.size(), 1u);
  EXPECT_EQ(lits[0].atom(), qrx::make_interface_equality(&r.tm, r.tm.make_array_read(w, i), e));
  // The record belongs to the lemma just taken and is handed out once, so the second call gives
  // null. The caller owns the reference and releases it.
  auto* proof = r.arr->get_lemma_proof(nullptr);
  EXPECT_NE(dynamic_cast<qrx::arr::WriteProof*>(proof), nullptr);
  qrx::proof::release(proof);
  EXPECT_EQ(r.arr->get_lemma_proof(nullptr), nullptr);
  // The vector is replaced and not appended to, as its size goes from 1 to 2. The clause says that
  // w = b holds or the two arrays differ at the witness index.
  r.arr->get_lemma(lits);
  ASSERT_EQ(lits.size(), 2u);
  EXPECT_TRUE(lits[0].negated());
  EXPECT_NE(lit_text(lits[0]).find(".array_witness"), std::string::npos);
  EXPECT_EQ(lits[1].atom(), r.tm.make_equal(w, b));
  EXPECT_FALSE(lits[1].negated());
  EXPECT_FALSE(r.arr->has_lemmas());
  EXPECT_EQ(r.arr->get_stats()[0].second, "1");
  EXPECT_EQ(r.arr->get_stats()[1].second, "1");
}

TEST(ArrLod, ClashesOfReads) {
  // Two reads of one array at indices of one value.
  {
    LodRig r;
    const Term_* a = r.var("a", r.arr_t);
    const Term_* i = r.var("i", r.int_t);
    const Term_* j = r.var("j", r.int_t);
    const Term_* ai = r.tm.make_array_read(a, i);
    const Term_* aj = r.tm.make_array_read(a, j);
    r.tell(r.tm.make_leq(ai, aj), false);
    // Both indices are 1, yet a[i] is 5 and a[j] is 3, which no array allows. The values also fit
    // the asserted a[i] > a[j], so only the array lemma can object.
    r.values.values = {{i, r.tm.make_number(1)},
                       {j, r.tm.make_number(1)},
                       {ai, r.tm.make_number(5)},
                       {aj, r.tm.make_number(3)}};
    // The check returns true although it found a clash; the clash shows only as a queued lemma.
    ASSERT_TRUE(r.arr->check(false));
    const auto got = r.lemmas();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size(), 2u);
    EXPECT_EQ(got[0].count("(not " + qrx::make_interface_equality(&r.tm, i, j)->to_str() + ")"),
              1u);
  }
  // A read through a write at another index value reaches a constant array.
  {
    LodRig r;
    const Term_* i = r.var("i", r.int_t);
    const Term_* j = r.var("j", r.int_t);
    const Term_* e = r.var("e", r.int_t);
    const Term_* k = r.tm.make_array_const(r.arr_t, r.tm.make_number(7));
    const Term_* w = r.tm.make_array_write(k, j, e);
    const Term_* wi = r.tm.make_array_read(w, i);
    r.tell(r.tm.make_leq(wi, e), true);
    // Taken out now so that the count after the check covers the clash alone.
    r.lemmas(); // the write lemma
    // The read at 1 passes the write at 2 and reaches the constant array, whose element is 7, but
    // w[i] has the value 0.
    r.values.values = {{i, r.tm.make_number(1)},
                       {j, r.tm.make_number(2)},
                       {e, r.tm.make_number(0)},
                       {wi, r.tm.make_number(0)}};
    ASSERT_TRUE(r.arr->check(false));
    const auto got = r.lemmas();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size(), 2u);
    std::string text;
    for (const std::string& l : got[0])
      text += l + " ";
    // The index equality is positive here because the path relies on i and j being different; in
    // the case above it was negated because the clash relied on them being equal.
    EXPECT_EQ(got[0].count(qrx::make_interface_equality(&r.tm, j, i)->to_str()), 1u) << text;
  }
}

} // namespace
} // namespace qrx_test
