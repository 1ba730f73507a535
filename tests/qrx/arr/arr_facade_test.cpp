// The array theory facade: the solver of each mode, ownership of atoms,
// alien terms, the model computer under model generation, lemma locality
// under interpolation, proof export and the interpolator's rules.
#include "arr_rig.h"

#include "qrx/arr/ArrSolverInterface.h"
#include "qrx/arr/Interpolator.h"
#include "qrx/arr/LemmaProof.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/EqItpMap.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/proof/ProofManager.h"

#include <gtest/gtest.h>

namespace qrx_test {
namespace {

using qrx::Term_;
using qrx::TheoryLit;

// The facade is given raw pointers to the configuration, the term manager and the equality solver.
// All three are declared before it, so they are constructed first and destroyed last; keep that
// member order.
struct FacadeRig {
  qrx::Configuration config;
  qrx::TermManager tm;
  std::unique_ptr<qrx::EufSolverInterface> euf;
  std::unique_ptr<qrx::ArrSolverInterface> arr;
  const qrx::Type* int_t = tm.get_int_type();
  const qrx::Type* arr_t = tm.get_array_type(tm.get_int_type(), tm.get_int_type());

  // The setup runs after the mode is stored and before either solver is built, so a test's options
  // stand by the time the constructors run. An empty function is skipped because calling it would
  // throw.
  explicit FacadeRig(int mode, const std::function<void(qrx::Configuration&)>& setup = {}) {
    config.theory.arr.mode = mode;
    if (setup) setup(config);
    euf = std::make_unique<qrx::EufSolverInterface>(&tm, false);
    arr = std::make_unique<qrx::ArrSolverInterface>(&config.theory.arr, &tm, euf.get());
  }
  const Term_* var(const std::string& name, const qrx::Type* type) {
    return tm.make_constant(tm.make_symbol(name, type));
  }
};

TEST(ArrFacade, ModeSelectsTheSolver) {
  for (int mode : {0, 1, 2}) {
    FacadeRig r(mode);
    // In each mode exactly one of the two getters gives a solver: modes 0 and 2 the one from
    // get_solver, mode 1 the lemmas-on-demand one. Tests that go on through get_solver therefore
    // need a mode other than 1.
    EXPECT_EQ(r.arr->get_solver() != nullptr, mode != 1) << mode;
    EXPECT_EQ(r.arr->get_lod_solver() != nullptr, mode == 1) << mode;
    EXPECT_STREQ(r.arr->get_name(), "arr");
  }
}

TEST(ArrFacade, ModelComputerOnlyUnderModelGeneration) {
  for (bool models : {false, true}) {
    FacadeRig r(0, [&](qrx::Configuration& c) { c.model_generation = models; });
    FixedModelComputer mc(r.tm);
    r.arr->set_model_computer(&mc);
    const Term_* a = r.var("a", r.arr_t);
    const Term_* i = r.var("i", r.int_t);
    // The atom a[i] = i has a single read with the single index i, so one shared term is expected
    // with models and none without.
    r.arr->tell_atom(r.tm.make_equal(r.tm.make_array_read(a, i), i));
    // Registration shares the read's index with the other theories.
    EXPECT_EQ(mc.shared.size(), models ? 1u : 0u);
    r.arr->build_abstract_model();
    EXPECT_EQ(r.arr->get_solver()->get_model_builder() != nullptr, models);
  }
}

TEST(ArrFacade, OwnsArrayEqualitiesAndTellsAlienTerms) {
  FacadeRig r(0);
  const Term_* a = r.var("a", r.arr_t);
  const Term_* b = r.var("b", r.arr_t);
  const Term_* x = r.var("x", r.int_t);
  const Term_* p = r.var("p", r.tm.get_bool_type());
  // The first part of the result tells ownership: an equality between arrays belongs to the
  // facade, the integer x = x does not.
  EXPECT_EQ(r.arr->tell_atom(r.tm.make_equal(a, b)).first, true);
  EXPECT_EQ(r.arr->tell_atom(r.tm.make_equal(x, x)).first, false);

  const qrx::Symbol* f = r.tm.make_symbol("f", r.tm.get_function_type({r.int_t}, r.arr_t));
  const Term_* fx = r.tm.make_uninterpreted_function(f, {x});
  const Term_* k = r.tm.make_array_const(r.arr_t, x);
  // The type alone does not decide. f(x) is array-valued and still alien, since its head is an
  // uninterpreted function, while the integer constant x is not. The Boolean constant p and the
  // integer equality x = 1 are alien, the array equality a = b is not.
  const std::vector<std::pair<const Term_*, bool>> table = {
      {a, false},
      {x, false},
      {p, true},
      {fx, true},
      {r.tm.make_array_read(a, x), false},
      {r.tm.make_array_write(a, x, x), false},
      {k, false},
      {r.tm.make_equal(a, b), false},
      {r.tm.make_equal(x, r.tm.make_number(1)), true},
  };
  for (const auto& [t, alien] : table)
    EXPECT_EQ(r.arr->is_alien(t), alien) << t->to_str();
}

TEST(ArrFacade, LocalLemmasUnderInterpolation) {
  FacadeRig r(0, [](qrx::Configuration& c) { c.interpolation = true; });
  qrx::arr::Solver* s = r.arr->get_solver();
  r.arr->check(true);
  EXPECT_TRUE(s->get_only_local_lemmas());
  // The locality flag follows the stage of the search. It is up after a partial check, down once
  // the model is built and a complete check has run, and up again after the next partial check on
  // a new level.
  r.arr->build_abstract_model();
  r.arr->check(false);
  EXPECT_FALSE(s->get_only_local_lemmas());
  r.arr->new_decision_level();
  r.arr->check(true);
  EXPECT_TRUE(s->get_only_local_lemmas());
  // Without interpolation the locality is never set.
  FacadeRig plain(0);
  plain.arr->check(true);
  EXPECT_FALSE(plain.arr->get_solver()->get_only_local_lemmas());
}

TEST(ArrFacade, CompleteCheckStandsInForTheBooleanModel) {
  FacadeRig r(0);
  const Term_* a = r.var("a", r.arr_t);
  const Term_* w = r.tm.make_array_write(a, r.tm.make_number(1), r.tm.make_number(2));
  r.euf->tell_atom(r.tm.make_equal(w, a));
  r.arr->tell_atom(r.tm.make_equal(w, a));
  std::vector<TheoryLit> out;
  r.arr->get_lemma(out);
  // Lemmas are retracted by their key, which for a write lemma is the write term and not the atom.
  // Without this step the lemma taken above would still stand, would not be made again, and the
  // last expectation would fail.
  r.arr->retract_lemma(const_cast<Term_*>(w));
  r.arr->cancel_until(0);
  // The solver itself is not ready here, and on its own would generate nothing in a complete
  // check. The lemma found below shows that the facade's check gets past that state.
  EXPECT_FALSE(r.arr->get_solver()->is_ready());
  r.arr->check(false);
  EXPECT_TRUE(r.arr->has_lemmas()); // the retracted write lemma again
}

TEST(ArrFacade, ExternalProofsByRule) {
  FacadeRig r(0);
  qrx::ProofManager pm(&r.tm, nullptr, nullptr, nullptr);
  const Term_* a = r.var("a", r.arr_t);
  const Term_* b = r.var("b", r.arr_t);
  const Term_* x = r.tm.make_equal(r.var("x", r.int_t), r.var("y", r.int_t));
  const Term_* y = r.tm.make_equal(r.var("u", r.int_t), r.var("v", r.int_t));
  // The second argument of a literal means negated, so this is the clause x or not y. The external
  // proof has one child per literal in the same order, with y wrapped in a negation.
  auto* row = new qrx::arr::RoWProof({TheoryLit(x, false), TheoryLit(y, true)});
  const qrx::ExternalProof* e = r.arr->get_external_proof(&pm, row);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->get_name(), "arr-row");
  ASSERT_EQ(e->get_arity(), 2u);
  EXPECT_EQ(e->get_child(0)->get_term(), x);
  EXPECT_EQ(e->get_child(1)->get_term(), r.tm.make_not(y));
  qrx::proof::release(row);

  // An extensionality proof without index constant has two children.
  auto* ext = new qrx::arr::ExtProof(a, b, nullptr);
  e = r.arr->get_external_proof(&pm, ext);
  EXPECT_STREQ(e->get_name(), "arr-ext");
  EXPECT_EQ(e->get_arity(), 2u);
  qrx::proof::release(ext);
  // A null proof gives a null result and no exception.
  EXPECT_EQ(r.arr->get_external_proof(&pm, nullptr), nullptr);
}

TEST(ArrFacade, InterpolantsOfSingleLemmas) {
  FacadeRig r(0);
  qrx::arr::Interpolator itp(&r.tm);
  qrx::DpllSolver engine(&r.config.dpll, &r.tm);
  qrx::itp::AtomClassifier ac;
  ac.engine = &engine;
  qrx::itp::TheoryAtomClassifier c(&ac);
  const Term_* xa = r.var("xa", r.int_t);
  const Term_* xb = r.var("xb", r.int_t);
  const Term_* s = r.var("s", r.int_t);
  const Term_* pa = r.tm.make_equal(xa, s);
  const Term_* pb = r.tm.make_equal(s, xb);
  const Term_* ps = r.tm.make_equal(s, r.tm.make_number(1));
  // The colours used below: xa = s belongs to A only, s = xb to B only, and s = 1 to both. The
  // equality xa = xb is left out on purpose and serves later as the unknown atom.
  c.add_A_atom(pa);
  c.add_B_atom(pb);
  c.add_A_atom(ps);
  c.add_B_atom(ps);
  const Term_* f = r.tm.get_false_term();
  const Term_* t = r.tm.get_true_term();
  // Proofs are reference counted, so the pointer's deleter releases and does not delete. A
  // temporary made by this helper lives to the end of the full expression, which covers the
  // interpolator call.
  auto row = [&](std::vector<TheoryLit> lits) {
    auto* p = new qrx::arr::RoWProof(std::move(lits));
    return std::unique_ptr<qrx::arr::RoWProof, void (*)(qrx::arr::RoWProof*)>(
        p, [](qrx::arr::RoWProof* q) { qrx::proof::release(q); });
  };
  // A lemma that fits A gives false, one that fits B gives true. The shared s = 1 alone is counted
  // to A; next to B's s = xb it goes with B.
  EXPECT_EQ(itp.get_interpolant(&c, row({TheoryLit(ps, false)}).get()), f);
  EXPECT_EQ(itp.get_interpolant(&c, row({TheoryLit(pb, false), TheoryLit(ps, true)}).get()), t);
  auto expect_error = [&](qrx::arr::LemmaProof* p, const char* text) {
    try {
      itp.get_interpolant(&c, p);
      // Reached only when nothing was thrown. An exception of another type is not caught here and
      // fails the test.
      ADD_FAILURE() << "no error for " << text;
    } catch (const qrx::arr::Interpolator::error& e) {
      EXPECT_STREQ(e.what(), text);
    }
  };
  const Term_* unknown = r.tm.make_equal(xa, xb);
  expect_error(row({TheoryLit(unknown, false)}).get(), "uncolorable Array proof");
  // Each atom is known this time, but xa = s is A's alone and s = xb is B's alone, so neither side
  // holds the whole clause.
  expect_error(row({TheoryLit(pa, false), TheoryLit(pb, false), TheoryLit(ps, false)}).get(),
               "uncolorable Array proof");
  auto* ext = new qrx::arr::ExtProof(r.var("a", r.arr_t), r.var("b", r.arr_t), nullptr);
  expect_error(ext, "the interpolation of arrays does not support extensionality proofs");
  qrx::proof::release(ext);
  const Term_* a = r.var("a2", r.arr_t);
  // The write lemma speaks of the read store(a2, xa, xb)[xa] = xb, an atom the classifier was
  // never told, hence a message of its own.
  auto* wp = new qrx::arr::WriteProof(r.tm.make_array_write(a, xa, xb), xa);
  expect_error(wp, "uncolored atom found in Array proof");
  qrx::proof::release(wp);
  // With xa = s in A and s = 1 in both, this lemma fits A and gives false.
  auto* cp = new qrx::arr::ConstProof(pa, ps);
  EXPECT_EQ(itp.get_interpolant(&c, cp), f);
  qrx::proof::release(cp);
}

// Array lemmas in a split combination subproof: a lemma none of whose atoms
// is a split equality stands whole as the first part (one more reference
// on the same proof); one that uses a split equality is refused.
TEST(ArrFacade, LemmasStandWholeUnlessTheyUseASplitEquality) {
  for (int mode : {0, 1}) {
    FacadeRig r(mode);
    qrx::DpllSolver engine(&r.config.dpll, &r.tm);
    qrx::itp::AtomClassifier ac;
    ac.engine = &engine;
    qrx::itp::TheoryAtomClassifier c(&ac);
    const Term_* xa = r.var("xa", r.int_t);
    const Term_* xb = r.var("xb", r.int_t);
    const Term_* s = r.var("s", r.int_t);
    const Term_* a = r.var("a", r.arr_t);
    const Term_* mixed = qrx::make_interface_equality(&r.tm, xa, xb);
    qrx::itp::EqItpMap map(&r.tm);
    // The entry makes xa = xb a split equality, listed with its two sides and the shared term s.
    // No atom is added to the classifier in this test, so the outcomes rest on this map and on the
    // kind of proof.
    map.insert(mixed, {xa, xb, s});
    const Term_* pa = r.tm.make_equal(xa, s);
    const Term_* read = r.tm.make_equal(r.tm.make_array_read(a, xa), s);
    struct Case {
      const char* name;
      qrx::arr::LemmaProof* proof;
      // False for extensionality as well, although that proof is built from a and b without the
      // split equality: its kind is refused.
      bool whole;
    } cases[] = {
        {"read-over-write", new qrx::arr::RoWProof({TheoryLit(pa, true), TheoryLit(read, false)}),
         true},
        {"constant array", new qrx::arr::ConstProof(pa, read), true},
        {"write", new qrx::arr::WriteProof(r.tm.make_array_write(a, xa, s), xa), true},
        {"split equality", new qrx::arr::RoWProof({TheoryLit(mixed, true), TheoryLit(read, false)}),
         false},
        {"extensionality", new qrx::arr::ExtProof(a, r.var("b", r.arr_t), nullptr), false},
    };
    for (const Case& k : cases) {
      try {
        const auto [p1, p2] = r.arr->split_mixed_proof(&c, k.proof, map);
        EXPECT_TRUE(k.whole) << k.name;
        EXPECT_EQ(p1, k.proof) << k.name;
        EXPECT_EQ(p2, nullptr) << k.name;
        // One reference is the creator's and one came with p1. Releasing p1 leaves the creator's,
        // which the release after the try block drops on both paths.
        EXPECT_EQ(k.proof->refcount, 2) << k.name;
        qrx::proof::release(p1);
      } catch (const qrx::Exception& e) {
        // A refusal hands out no part, so there is no second reference to give back here.
        EXPECT_FALSE(k.whole) << k.name;
        EXPECT_STREQ(e.what(), "arr: proof splitting not supported") << k.name;
      }
      qrx::proof::release(k.proof);
    }
  }
}

} // namespace
} // namespace qrx_test
