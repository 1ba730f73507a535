// The bit-vector theory solver in eager mode, driven by the CDCL engine
// through the theory manager: random CNFs over bit-vector atoms against z3
// in every bit-blast mode, model values read back from the bits, unit
// lemmas of constant atoms, interface equalities and the refusal of proofs.
#include "qrx/bv/dpllt_rig.h"

#include "qrx/bv/BVSolverInterface.h"
#include "qrx/bv/eager/EagerBVSolverInterface.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/error_text.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/preprocessing/z3_terms.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheoryEq.h"
#include "qrx/theory/TheoryManager.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using qrx::SymbolTag;
using qrx::Term_;
using qrx::TheoryLit;
using Eager = qrx::bv::eager::EagerBVSolverInterface;
using qrx::bv::BvLit;

// The CDCL engine with the bit-vector solver as its one theory.
struct BvRig : qrx_test::DplltRig {
  qrx::BVSolverInterface* bv = nullptr;

  explicit BvRig(int mode, bool proofs = false) {
    config.theory.bv.bit_blast_mode = mode;
    config.proof_generation = proofs;
    auto owned = std::make_unique<qrx::BVSolverInterface>(&config.theory.bv, &tm, &engine);
    bv = owned.get();
    manager.add_solver(std::move(owned));
    engine.set_theory_manager(&manager);
  }
  Eager& eager() const { return *static_cast<Eager*>(bv->engine()); }
  using DplltRig::var;
  const Term_* var(const std::string& name, unsigned long w) {
    return var(name, tm.get_bv_type(w));
  }
};

// Random terms and atoms of one width over the variables x0, x1, x2.
struct TermGen {
  qrx::TermManager& tm;
  std::mt19937& rng;
  unsigned long w;
  std::vector<const Term_*> vars;
  bool division = true; // the unsigned quotient and remainder among the operators

  const Term_* term(int depth) {
    using M = qrx::TermManager;
    using Unary = const Term_* (M::*)(const Term_*);
    using Binary = const Term_* (M::*)(const Term_*, const Term_*);
    static const Unary unary[] = {&M::make_bv_not, &M::make_bv_neg};
    static const Binary binary[] = {&M::make_bv_and,  &M::make_bv_or,   &M::make_bv_xor,
                                    &M::make_bv_add,  &M::make_bv_sub,  &M::make_bv_mul,
                                    &M::make_bv_lshl, &M::make_bv_lshr, &M::make_bv_ashr,
                                    &M::make_bv_udiv, &M::make_bv_urem};
    const unsigned k = depth == 0 ? 0 : rng() % 8;
    if (k <= 1) {
      if (rng() % 5 != 0) return vars[rng() % vars.size()];
      return tm.make_bv_number(qrx::QNumber(long(rng() % (1ul << w))), w);
    }
    if (k == 2) return (tm.*unary[rng() % std::size(unary)])(term(depth - 1));
    const Term_* a = term(depth - 1);
    const std::size_t ops = std::size(binary) - (division ? 0 : 2);
    return (tm.*binary[rng() % ops])(a, term(depth - 1));
  }
  const Term_* atom() {
    using M = qrx::TermManager;
    using Binary = const Term_* (M::*)(const Term_*, const Term_*);
    static const Binary rel[] = {&M::make_equal, &M::make_bv_ult, &M::make_bv_ule, &M::make_bv_slt,
                                 &M::make_bv_sle};
    const Term_* a = term(2);
    return (tm.*rel[rng() % std::size(rel)])(a, term(2));
  }
};

TEST(EagerBv, RandomCnfsAgreeWithZ3AndModelsHold) {
  const unsigned long widths[] = {1, 2, 3, 4, 5, 8};
  qrx_test::Tally tally;
  int evaluated = 0;
  for (std::uint32_t seed = 1; seed <= 5400; ++seed) {
    std::mt19937 rng(seed);
    const int mode = int(seed % 3);
    BvRig rig(mode);
    TermGen gen{rig.tm, rng, widths[rng() % std::size(widths)], {}};
    for (int i = 0; i < 3; ++i)
      gen.vars.push_back(rig.var("x" + std::to_string(i), gen.w));
    qrx_test::Z3Terms z3(rig.tm);
    const Z3_context ctx = z3.ctx();
    auto read = [&](const Term_* t) { return z3.ast(t); };
    std::vector<const Term_*> atoms;
    for (int i = 0, n = 3 + int(rng() % 5); i < n; ++i)
      atoms.push_back(gen.atom());
    std::vector<Z3_ast> clauses;
    for (int c = 0, n = 2 + int(rng() % 9); c < n; ++c) {
      std::vector<qrx::dpll::Lit> lits;
      std::vector<Z3_ast> z;
      for (int k = 1 + int(rng() % 3); k > 0; --k) {
        const Term_* a = atoms[rng() % atoms.size()];
        const bool neg = (rng() & 1) != 0;
        lits.push_back(qrx::dpll::mk_lit(rig.atom_var(a), neg));
        z.push_back(neg ? Z3_mk_not(ctx, read(a)) : read(a));
      }
      clauses.push_back(Z3_mk_or(ctx, unsigned(z.size()), z.data()));
      rig.engine.add_clause_inplace(lits, false, false);
    }
    const Z3_ast all = Z3_mk_and(ctx, unsigned(clauses.size()), clauses.data());
    SCOPED_TRACE("seed " + std::to_string(seed) + " mode " + std::to_string(mode) + ": " +
                 Z3_ast_to_string(ctx, all));
    const Z3_lbool theirs = z3.check(all);
    ASSERT_NE(theirs, Z3_L_UNDEF);
    const bool ours = rig.engine.solve();
    ASSERT_TRUE(tally.agree(theirs, ours ? Z3_L_TRUE : Z3_L_FALSE)) << "we answer " << ours;
    if (!ours) continue;
    // The variables' model values satisfy the CNF. A variable of no atom
    // has no value; inside a larger term it counts as 0.
    std::vector<Z3_ast> from, to;
    for (const Term_* x : gen.vars) {
      const Term_* v = rig.bv->get_model_value(x);
      from.push_back(read(x));
      to.push_back(read(v != nullptr ? v : rig.tm.make_bv_number(0, gen.w)));
    }
    auto at_model = [&](Z3_ast a) { return qrx_test::z3_at(ctx, a, from, to); };
    ASSERT_EQ(Z3_get_bool_value(ctx, at_model(all)), Z3_L_TRUE)
        << "the model does not satisfy the CNF";
    // A term never bit-blasted is evaluated through its arguments, one
    // that was through its bits; both agree with z3's evaluation. (The
    // fresh term has no division: the simplifier leaves a division by zero
    // unfolded.)
    gen.division = false;
    std::vector<const Term_*> terms{gen.term(3)};
    std::vector<BvLit> bits;
    for (const Term_* a : atoms)
      if (rig.eager().clausifier()->get_bits(a->get_child(0), bits))
        terms.push_back(a->get_child(0));
    for (const Term_* t : terms) {
      const Term_* v = rig.bv->get_model_value(t);
      if (t->get_arity() == 0 && !rig.tm.is_number(t->get_symbol()) &&
          !rig.eager().clausifier()->has_bits(t)) {
        EXPECT_EQ(v, nullptr) << "a variable without bits has no value";
        continue;
      }
      ASSERT_NE(v, nullptr) << t->to_str();
      ASSERT_TRUE(rig.tm.is_number(v->get_symbol())) << v->to_str();
      ASSERT_TRUE(Z3_is_eq_ast(ctx, at_model(read(t)), read(v)))
          << t->to_str() << " has the value " << v->to_str();
      ++evaluated;
    }
  }
  EXPECT_GT(tally.sat, 1500);
  EXPECT_GT(tally.unsat, 1500);
  EXPECT_GT(evaluated, 6000);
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
  EXPECT_EQ(qrx_test::message_of([&] { rig.bv->get_conflict_proof(); }), "can't produce proofs");
  EXPECT_STREQ(rig.bv->get_name(), "bv");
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

// The facade answers for its engine; the lazy engine is not there yet, so
// asking for it fails at construction rather than later.
TEST(EagerBv, FacadeOverTheEngine) {
  BvRig rig(0);
  EXPECT_STREQ(rig.bv->get_name(), "bv");
  EXPECT_TRUE(rig.bv->optimization_set(nullptr));
  EXPECT_TRUE(rig.bv->optimization_unset());
  EXPECT_FALSE(rig.bv->optimization_store_optimum());
  EXPECT_FALSE(rig.bv->uses_egraph());

  qrx::Configuration config;
  qrx::TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  config.theory.bv.eager = false;
  EXPECT_EQ(
      qrx_test::message_of([&] { qrx::BVSolverInterface bv(&config.theory.bv, &tm, &engine); }),
      "lazy bv solver not available: set theory.bv.eager");
}

} // namespace
