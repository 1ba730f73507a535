// Test-only rig of the bit-vector theory solver: the CDCL engine with the
// facade as its one theory, in eager or lazy mode, and a generator of
// random bit-vector terms and atoms.
#pragma once

#include "qrx/bv/dpllt_rig.h"

#include "qrx/bv/BVSolverInterface.h"
#include "qrx/bv/eager/EagerBVSolverInterface.h"
#include "qrx/bv/lazy/LazyBVSolverInterface.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/Proof.h"
#include "qrx/preprocessing/z3_terms.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheoryEq.h"
#include "qrx/tmanager/TheoryManager.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qrx_test {

using Eager = qrx::bv::eager::EagerBVSolverInterface;
using Lazy = qrx::bv::lazy::LazyBVSolverInterface;

// The CDCL engine with the bit-vector solver as its one theory. The term
// manager has the standard simplifier installed, switched off, as in the
// solver: model evaluation switches it on to fold operators over numerals.
struct BvRig : DplltRig {
  qrx::BVSolverInterface* bv = nullptr;

  struct Options {
    int mode = 1;
    bool eager = true;
    bool proofs = false;
    bool delay_eqs = true;
  };
  explicit BvRig(int mode, bool proofs = false) : BvRig(Options{mode, true, proofs, true}) {}
  explicit BvRig(const Options& o) {
    config.theory.bv.bit_blast_mode = o.mode;
    config.theory.bv.eager = o.eager;
    config.theory.bv.delay_propagated_eqs = o.delay_eqs;
    config.dpll.store_tlemmas = true; // the theory conflicts, for checking
    auto owned = std::make_unique<qrx::BVSolverInterface>(&config.theory.bv, &tm, &engine);
    bv = owned.get();
    manager.add_solver(std::move(owned));
    engine.set_theory_manager(&manager);
    // The engine read the setting when it was built; the solvers read it
    // when they need it.
    config.proof_generation = o.proofs;
    engine.set_proof_logging(o.proofs);
  }
  Eager& eager() const { return *static_cast<Eager*>(bv->engine()); }
  Lazy& lazy() const { return *static_cast<Lazy*>(bv->engine()); }
  bool is_eager() const { return config.theory.bv.eager; }
  qrx::bv::WordClausifierInterface* clausifier() const {
    return is_eager() ? eager().clausifier() : lazy().clausifier();
  }
  using DplltRig::var;
  const qrx::Term_* var(const std::string& name, unsigned long w) {
    return var(name, tm.get_bv_type(w));
  }
};

// Random terms and atoms of one width over the given variables.
struct TermGen {
  qrx::TermManager& tm;
  std::mt19937& rng;
  unsigned long w;
  std::vector<const qrx::Term_*> vars;
  bool division = true; // the unsigned quotient and remainder among the operators
  // Uninterpreted functions over the width, unary and binary; when given,
  // they take the place of some binary operators.
  std::vector<const qrx::Symbol*> functions;

  const qrx::Term_* term(int depth) {
    using M = qrx::TermManager;
    using Unary = const qrx::Term_* (M::*)(const qrx::Term_*);
    using Binary = const qrx::Term_* (M::*)(const qrx::Term_*, const qrx::Term_*);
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
    if (k == 3 && !functions.empty()) {
      const qrx::Symbol* f = functions[rng() % functions.size()];
      std::vector<const qrx::Term_*> args;
      for (std::uint64_t i = 0; i < f->get_arity(); ++i)
        args.push_back(term(depth - 1));
      return tm.make_term(f, args);
    }
    const qrx::Term_* a = term(depth - 1);
    const std::size_t ops = std::size(binary) - (division ? 0 : 2);
    return (tm.*binary[rng() % ops])(a, term(depth - 1));
  }
  const qrx::Term_* atom() {
    using M = qrx::TermManager;
    using Binary = const qrx::Term_* (M::*)(const qrx::Term_*, const qrx::Term_*);
    static const Binary rel[] = {&M::make_equal, &M::make_bv_ult, &M::make_bv_ule, &M::make_bv_slt,
                                 &M::make_bv_sle};
    const qrx::Term_* a = term(2);
    return (tm.*rel[rng() % std::size(rel)])(a, term(2));
  }
};

// An interface equality that explains itself by one literal (with a
// proof slot, by a theory proof of no solver).
class ReasonEq : public qrx::TheoryEq {
public:
  ReasonEq(const qrx::Term_* a, const qrx::Term_* b, qrx::TheoryLit why)
      : TheoryEq(a, b), why_(why) {}
  bool explain(std::vector<qrx::TheoryLit>& out, qrx::dpll::proof::TheoryProof** proof) override {
    out.push_back(why_);
    if (proof != nullptr) *proof = new qrx::dpll::proof::TheoryProof();
    return true;
  }
  qrx::TheoryEq* clone() const override { return new ReasonEq(*this); }

private:
  qrx::TheoryLit why_;
};

// Adds 2 to spread + 1 random clauses of one to three literals over the
// atoms to the engine; answers their conjunction for z3.
inline Z3_ast add_random_clauses(BvRig& rig, Z3Terms& z3, std::mt19937& rng,
                                 const std::vector<const qrx::Term_*>& atoms, unsigned spread) {
  const Z3_context ctx = z3.ctx();
  std::vector<Z3_ast> clauses;
  for (int c = 0, n = 2 + int(rng() % spread); c < n; ++c) {
    std::vector<qrx::dpll::Lit> lits;
    std::vector<Z3_ast> z;
    for (int k = 1 + int(rng() % 3); k > 0; --k) {
      const qrx::Term_* a = atoms[rng() % atoms.size()];
      const bool neg = (rng() & 1) != 0;
      lits.push_back(qrx::dpll::mk_lit(rig.atom_var(a), neg));
      z.push_back(neg ? Z3_mk_not(ctx, z3.ast(a)) : z3.ast(a));
    }
    clauses.push_back(Z3_mk_or(ctx, unsigned(z.size()), z.data()));
    rig.engine.add_clause_inplace(lits, false, false);
  }
  return Z3_mk_and(ctx, unsigned(clauses.size()), clauses.data());
}

// The literals in one fixed order, each once: conflicts compared as sets.
inline std::vector<qrx::TheoryLit> lit_set(std::vector<qrx::TheoryLit> v) {
  auto order = [](qrx::TheoryLit a, qrx::TheoryLit b) { return a.word() < b.word(); };
  std::sort(v.begin(), v.end(), order);
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// What a run of random CNFs saw.
struct CnfRun {
  Tally tally;
  int evaluated = 0; // model values checked against z3's evaluation
  int conflicts = 0; // theory conflicts found valid by z3
  int proofs = 0;    // conflict proofs found valid by z3
};

// The theory conflicts the engine learnt (the clauses it stores under
// "dpll.store_tlemmas") are valid: the negations of each clause's
// literals are unsatisfiable for z3. With proofs on, each conflict's proof
// records exactly those literals. At most `limit` conflicts are checked.
inline void check_theory_conflicts(BvRig& rig, Z3Terms& z3, std::size_t limit, CnfRun& run) {
  const Z3_context ctx = z3.ctx();
  const auto& lemmas = rig.engine.stored_tlemmas();
  for (std::size_t i = 0; i < lemmas.size() && i < limit; ++i) {
    const qrx::dpll::Clause& c = *lemmas[i];
    std::vector<qrx::TheoryLit> lits;
    std::vector<Z3_ast> conj;
    bool proxies = false;
    for (std::uint32_t k = 0; k < c.size() && !proxies; ++k) {
      const qrx::Term_* atom = rig.engine.var_term(qrx::dpll::var(c[k]));
      ASSERT_NE(atom, nullptr);
      // The eager engine's proxies of interface equalities are its own.
      proxies = atom->get_symbol()->get_name().rfind(".bvteq", 0) == 0;
      lits.emplace_back(atom, !qrx::dpll::sign(c[k]));
      conj.push_back(qrx::dpll::sign(c[k]) ? z3.ast(atom) : Z3_mk_not(ctx, z3.ast(atom)));
    }
    if (proxies) continue;
    const Z3_ast all = Z3_mk_and(ctx, unsigned(conj.size()), conj.data());
    ASSERT_EQ(z3.check(all), Z3_L_FALSE) << "not a conflict: " << Z3_ast_to_string(ctx, all);
    ++run.conflicts;
    if (!rig.engine.proof_logging()) continue;
    auto* lemma = dynamic_cast<qrx::dpll::proof::TheoryLemma*>(rig.engine.get_proof_of(&c));
    if (lemma == nullptr) continue; // dropped with its learnt clause
    auto* p = dynamic_cast<qrx::bv::lazy::BvProof*>(lemma->proof->proof);
    ASSERT_NE(p, nullptr) << "a lazy conflict without its BvProof";
    ASSERT_EQ(lit_set(p->literals), lit_set(lits))
        << "the proof records other literals than the conflict";
    ++run.proofs;
  }
}

// Random QF_BV CNFs through the engine with the bit-vector solver, eager
// or lazy, bit-blast mode seed % 3, against z3: the answers agree; in a
// model, the variables' values satisfy the CNF and the values of terms
// (through their bits or their arguments) agree with z3's evaluation. The
// lazy engine's conflicts are checked too, half of the runs with proofs.
// Both answers and the evaluations are expected to be well represented.
inline void random_cnf_differential(bool eager, std::uint32_t seeds, CnfRun& run) {
  const unsigned long widths[] = {1, 2, 3, 4, 5, 8};
  for (std::uint32_t seed = 1; seed <= seeds; ++seed) {
    std::mt19937 rng(seed);
    const int mode = int(seed % 3);
    BvRig rig(BvRig::Options{mode, eager, !eager && seed % 2 == 0, true});
    TermGen gen{rig.tm, rng, widths[rng() % std::size(widths)], {}, true, {}};
    for (int i = 0; i < 3; ++i)
      gen.vars.push_back(rig.var("x" + std::to_string(i), gen.w));
    Z3Terms z3(rig.tm);
    const Z3_context ctx = z3.ctx();
    auto read = [&](const qrx::Term_* t) { return z3.ast(t); };
    std::vector<const qrx::Term_*> atoms;
    for (int i = 0, n = 3 + int(rng() % 5); i < n; ++i)
      atoms.push_back(gen.atom());
    const Z3_ast all = add_random_clauses(rig, z3, rng, atoms, 9);
    SCOPED_TRACE("seed " + std::to_string(seed) + " mode " + std::to_string(mode) + ": " +
                 Z3_ast_to_string(ctx, all));
    const Z3_lbool theirs = z3.check(all);
    ASSERT_NE(theirs, Z3_L_UNDEF);
    const bool ours = rig.engine.solve();
    ASSERT_TRUE(run.tally.agree(theirs, ours ? Z3_L_TRUE : Z3_L_FALSE)) << "we answer " << ours;
    if (!eager) check_theory_conflicts(rig, z3, 8, run);
    if (!ours) continue;
    // The variables' model values satisfy the CNF. A variable of no atom
    // has no value; inside a larger term it counts as 0.
    std::vector<Z3_ast> from, to;
    for (const qrx::Term_* x : gen.vars) {
      const qrx::Term_* v = rig.bv->get_model_value(x);
      from.push_back(read(x));
      to.push_back(read(v != nullptr ? v : rig.tm.make_bv_number(0, gen.w)));
    }
    auto at_model = [&](Z3_ast a) { return z3_at(ctx, a, from, to); };
    ASSERT_EQ(Z3_get_bool_value(ctx, at_model(all)), Z3_L_TRUE)
        << "the model does not satisfy the CNF";
    // A term never bit-blasted is evaluated through its arguments, one
    // that was through its bits; both agree with z3's evaluation. (The
    // fresh term has no division: the simplifier leaves a division by zero
    // unfolded.)
    gen.division = false;
    std::vector<const qrx::Term_*> terms{gen.term(3)};
    std::vector<qrx::bv::BvLit> bits;
    for (const qrx::Term_* a : atoms)
      if (rig.clausifier()->get_bits(a->get_child(0), bits)) terms.push_back(a->get_child(0));
    for (const qrx::Term_* t : terms) {
      const qrx::Term_* v = rig.bv->get_model_value(t);
      if (t->get_arity() == 0 && !rig.tm.is_number(t->get_symbol()) &&
          !rig.clausifier()->has_bits(t)) {
        EXPECT_EQ(v, nullptr) << "a variable without bits has no value";
        continue;
      }
      ASSERT_NE(v, nullptr) << t->to_str();
      ASSERT_TRUE(rig.tm.is_number(v->get_symbol())) << v->to_str();
      ASSERT_TRUE(Z3_is_eq_ast(ctx, at_model(read(t)), read(v)))
          << t->to_str() << " has the value " << v->to_str();
      ++run.evaluated;
    }
  }
  EXPECT_GT(run.tally.sat, int(seeds) / 4);
  EXPECT_GT(run.tally.unsat, int(seeds) / 4);
  EXPECT_GT(run.evaluated, int(seeds) * 10 / 9);
}

} // namespace qrx_test
