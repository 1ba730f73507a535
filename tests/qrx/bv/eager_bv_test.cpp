// The bit-vector theory solver in eager mode, driven by the CDCL engine
// through the theory manager: random CNFs over bit-vector atoms against z3
// in every bit-blast mode, model values read back from the bits, unit
// lemmas of constant atoms, interface equalities and the refusal of proofs.
#include "qrx/bv/bv_engine_rig.h"
#include "qrx/error_text.h"
#include "qrx/theory/TheoryEq.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::bv::BvLit;
using qrx_test::BvRig;

TEST(EagerBv, RandomCnfsAgreeWithZ3AndModelsHold) {
  qrx_test::CnfRun run;
  qrx_test::random_cnf_differential(true, 5400, run);
}

// An atom that bit-blasts to a constant comes back as exactly one unit
// lemma (the negated atom when it is constantly false); a pop that drops
// the atom's bits drops a lemma still queued for it.
TEST(EagerBv, ConstantAtomsGiveOneUnitLemma) {
  struct Case {
    const char* what;
    bool holds;
  };
  for (int mode = 0; mode < 3; ++mode)
    for (const Case& c : {Case{"x <=u x", true}, Case{"x <u x", false}}) {
      SCOPED_TRACE(std::string(c.what) + " mode " + std::to_string(mode));
      BvRig rig(mode);
      const Term_* x = rig.var("x", 6);
      const Term_* atom = c.holds ? rig.tm.make_bv_ule(x, x) : rig.tm.make_bv_ult(x, x);
      EXPECT_EQ(rig.bv->tell_atom(atom).first, true);
      ASSERT_TRUE(rig.bv->has_lemmas());
      std::vector<TheoryLit> lemma;
      const qrx::TheoryLemmaInfo info = rig.bv->get_lemma(lemma);
      EXPECT_EQ(lemma, std::vector<TheoryLit>{TheoryLit(atom, !c.holds)});
      EXPECT_EQ(info.handle, nullptr);
      EXPECT_EQ(info.flags, qrx::tl_permanent);
      EXPECT_FALSE(rig.bv->has_lemmas());
      // Told again: it already has bits, nothing new.
      EXPECT_EQ(rig.bv->tell_atom(atom).first, true);
      EXPECT_FALSE(rig.bv->has_lemmas());

      // Made inside a backtrack point of the engine, the queued lemma
      // goes with the engine's pop, which retracts the atom.
      const Term_* y = rig.var("y", 6);
      const Term_* other = c.holds ? rig.tm.make_bv_ule(y, y) : rig.tm.make_bv_ult(y, y);
      rig.engine.push_backtrack_point();
      rig.atom_var(other);
      EXPECT_TRUE(rig.bv->has_lemmas());
      rig.engine.pop_backtrack_point();
      EXPECT_FALSE(rig.bv->has_lemmas());

      // Through the engine: the lemma decides the atom.
      BvRig solved(mode);
      const Term_* z = solved.var("z", 6);
      const Term_* a = c.holds ? solved.tm.make_bv_ule(z, z) : solved.tm.make_bv_ult(z, z);
      std::vector<qrx::dpll::Lit> unit{qrx::dpll::mk_lit(solved.atom_var(a), c.holds)};
      solved.engine.add_clause_inplace(unit, false, false);
      EXPECT_FALSE(solved.engine.solve());
    }
}

// Lemma handles: 0 with no backtrack point open; inside one, ids from 1,
// and a retracted id is the next one handed out, its lemma queued again.
TEST(EagerBv, LemmaHandlesInsideBacktrackPoints) {
  BvRig rig(1);
  std::vector<const Term_*> atoms;
  for (int i = 0; i < 4; ++i) {
    const Term_* x = rig.var("x" + std::to_string(i), 4);
    atoms.push_back(rig.tm.make_bv_ule(x, x));
  }
  std::vector<TheoryLit> out;
  rig.bv->tell_atom(atoms[0]);
  EXPECT_EQ(rig.bv->get_lemma(out).handle, nullptr);
  rig.bv->retract_lemma(nullptr);
  EXPECT_FALSE(rig.bv->has_lemmas());
  rig.bv->push_backtrack_point();
  for (int i = 1; i < 4; ++i)
    rig.bv->tell_atom(atoms[i]);
  std::vector<void*> handles;
  for (int i = 1; i < 4; ++i)
    handles.push_back(rig.bv->get_lemma(out).handle);
  EXPECT_EQ(handles, (std::vector<void*>{reinterpret_cast<void*>(1), reinterpret_cast<void*>(2),
                                         reinterpret_cast<void*>(3)}));
  rig.bv->retract_lemma(handles[1]);
  ASSERT_TRUE(rig.bv->has_lemmas());
  EXPECT_EQ(rig.bv->get_lemma(out).handle, handles[1]);
  EXPECT_EQ(out, std::vector<TheoryLit>{TheoryLit(atoms[2], false)});
}

// Proofs are refused: at the first bit-vector atom, and for lemmas; an
// atom of another theory is declined without an error.
TEST(EagerBv, ProofGenerationIsRefused) {
  BvRig rig(1, true);
  const Term_* x = rig.var("x", 4);
  const Term_* p = rig.tm.make_constant(rig.tm.make_symbol("p", rig.tm.get_int_type()));
  EXPECT_EQ(rig.bv->tell_atom(rig.tm.make_equal(p, p)), std::make_pair(false, false));
  EXPECT_EQ(qrx_test::message_of([&] { rig.bv->tell_atom(rig.tm.make_bv_ult(x, x)); }),
            "eager bv solver does not support proof generation");
  EXPECT_EQ(qrx_test::message_of([&] { rig.bv->get_lemma_proof(nullptr); }),
            "EagerBVSolverInterface does not support proof generation");
  EXPECT_EQ(qrx_test::message_of([&] { rig.bv->get_conflict_proof(); }),
            "EagerBVSolverInterface does not support proof generation");
  EXPECT_EQ(qrx_test::message_of([&] { rig.bv->get_implied_proof(qrx::TheoryLit()); }),
            "EagerBVSolverInterface does not support proof generation");
  EXPECT_STREQ(rig.bv->get_name(), "bv");
  // Proofs that serve the unsat cores alone need none of the theory's
  // clauses: lemmas, conflicts and implied literals over interface
  // equalities hold in the theory.
  rig.config.proofs_for_cores_only = true;
  for (qrx::proof::Proof* p : {rig.bv->get_lemma_proof(nullptr), rig.bv->get_conflict_proof(),
                               rig.bv->get_implied_proof(qrx::TheoryLit())}) {
    EXPECT_NE(p, nullptr);
    qrx::proof::release(p);
  }
}

} // namespace

namespace {

using qrx_test::ReasonEq;

// Equalities of other theories: ignored before any bit-vector interface
// term; then implied through one proxy per equality, explained only when
// needed; a conflict when the proxy is already false or the two sides can
// never be equal.
TEST(EagerBv, InterfaceEqualities) {
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    BvRig rig(mode);
    const Term_* x = rig.var("x", 4);
    const Term_* y = rig.var("y", 4);
    const TheoryLit why(rig.tm.make_constant(rig.tm.make_symbol("b", rig.tm.get_bool_type())),
                        false);
    ReasonEq eq(x, y, why);
    const int vars = rig.engine.next_var();
    EXPECT_TRUE(rig.bv->assume(&eq));
    EXPECT_EQ(rig.engine.next_var(), vars) << "a proxy before any interface term";
    EXPECT_TRUE(rig.bv->get_next_implied().is_null());

    rig.bv->notify_interface_term(x);
    rig.bv->notify_interface_term(y);
    EXPECT_TRUE(rig.bv->assume(&eq));
    const TheoryLit p = rig.bv->get_next_implied();
    ASSERT_FALSE(p.is_null());
    EXPECT_FALSE(p.negated());
    EXPECT_TRUE(rig.bv->get_next_implied().is_null());
    std::vector<TheoryLit> out{TheoryLit(x, false)};
    EXPECT_FALSE(rig.bv->get_explanation(p, false, out)) << "explanations wait until needed";
    EXPECT_TRUE(rig.bv->get_explanation(p, true, out));
    EXPECT_EQ(out, std::vector<TheoryLit>{why});

    // Again: the same proxy, no new variable.
    const int with_proxy = rig.engine.next_var();
    EXPECT_TRUE(rig.bv->assume(&eq));
    EXPECT_EQ(rig.bv->get_next_implied(), p);
    EXPECT_EQ(rig.engine.next_var(), with_proxy);

    // The proxy is tied to x = y: with it false, x and y differ.
    const int pv = rig.engine.term_var(p.atom());
    ASSERT_GE(pv, 0);
    ASSERT_TRUE(rig.engine.solve(std::vector<int>{qrx::dpll::mk_lit(pv, true)}, true));
    EXPECT_NE(rig.bv->get_model_value(x), rig.bv->get_model_value(y));
    EXPECT_TRUE(rig.bv->assume(&eq));
    EXPECT_FALSE(rig.bv->check(false));
    out.clear();
    rig.bv->get_conflict(out);
    EXPECT_EQ(out, (std::vector<TheoryLit>{why, ~p}));
    EXPECT_TRUE(rig.bv->check(false));
    rig.engine.cancel_until(0);

    // Sides that differ in a bit for sure: a conflict of the reason alone.
    const Term_* nx = rig.tm.make_bv_not(x);
    rig.bv->notify_interface_term(nx);
    ReasonEq never(x, nx, why);
    EXPECT_FALSE(rig.bv->assume(&never));
    EXPECT_FALSE(rig.bv->check(false));
    out.clear();
    rig.bv->get_conflict(out);
    EXPECT_EQ(out, std::vector<TheoryLit>{why});
    EXPECT_TRUE(rig.bv->check(false));
  }
}

} // namespace

namespace {

// The facade answers for its engine, whichever the configuration selects;
// the lazy engine leaves the main solver alone.
TEST(EagerBv, FacadeOverEitherEngine) {
  for (bool eager : {true, false}) {
    SCOPED_TRACE(eager ? "eager" : "lazy");
    BvRig rig(BvRig::Options{0, eager, false, true});
    EXPECT_STREQ(rig.bv->get_name(), "bv");
    EXPECT_TRUE(rig.bv->optimization_set(nullptr));
    EXPECT_TRUE(rig.bv->optimization_unset());
    EXPECT_FALSE(rig.bv->optimization_store_optimum());
    EXPECT_FALSE(rig.bv->uses_egraph());
    EXPECT_EQ(dynamic_cast<qrx_test::Lazy*>(rig.bv->engine()) != nullptr, !eager);
    const int vars = rig.engine.next_var();
    const Term_* x = rig.var("x", 8);
    const Term_* atom = rig.tm.make_bv_ult(x, rig.tm.make_bv_add(x, x));
    EXPECT_TRUE(rig.bv->tell_atom(atom).second);
    EXPECT_EQ(rig.engine.next_var() > vars, eager) << "only the eager engine blasts into it";
  }
}

} // namespace
