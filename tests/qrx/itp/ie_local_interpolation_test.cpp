// Interpolation of subproofs over mixed interface equalities: theory
// lemmas are split by their theory and interpolated in parts, and the parts
// are combined by the purity of each pivot equality; the errors; every
// split proof is released exactly once.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/itp/EqItpMap.h"
#include "qrx/itp/Interpolator.h"
#include "qrx/dpll/Proof.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheoryEq.h"
#include "qrx/tmanager/TheoryManager.h"

#include <gtest/gtest.h>

namespace {

using qrx::dpll::Clause;
using qrx::dpll::mk_lit;
using Itp = qrx::itp::Interpolator;

// A theory proof that names its interpolant and counts its releases.
struct Named : qrx::proof::Proof {
  Named(const qrx::Term_* t, int* alive) : itp(t), alive(alive) { ++*alive; }
  ~Named() override { --*alive; }
  const qrx::Term_* itp;
  int* alive;
};

// The lemma's proof is a Named; splitting gives two Named parts (or one),
// and the lemma whose `record` is set records the split of `eq`.
struct Splitter : qrx::TheorySolver {
  explicit Splitter(qrx::TermManager* tm) : TheorySolver(tm) {}
  const char* get_name() const override { return "split"; }
  const qrx::Term_* get_theory_interpolant(qrx::itp::TheoryAtomClassifier*,
                                           qrx::proof::Proof* p) override {
    return static_cast<Named*>(p)->itp;
  }
  std::pair<qrx::proof::Proof*, qrx::proof::Proof*>
  split_mixed_proof(qrx::itp::TheoryAtomClassifier*, qrx::proof::Proof* p,
                    qrx::itp::EqItpMap& map) override {
    auto* n = static_cast<Named*>(p);
    if (n->itp == second_of_split) {
      map.insert(eq, info);
      return {new Named(part1, n->alive), new Named(part2, n->alive)};
    }
    return {new Named(n->itp, n->alive), nullptr};
  }
  const qrx::Term_* second_of_split = nullptr;
  const qrx::Term_* eq = nullptr;
  qrx::itp::EqItpInfo info;
  const qrx::Term_ *part1 = nullptr, *part2 = nullptr;
};

struct Rig {
  qrx::Configuration config;
  qrx::TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  qrx::TheoryManager manager{&config.theory, &tm, &engine, qrx::TheoryManager::no_solvers};
  qrx::itp::AtomClassifier c;
  Splitter* splitter;
  const qrx::Term_ *x, *y, *z, *e;
  int e_var = -1;
  int alive = 0;

  Rig() {
    auto t = std::make_unique<Splitter>(&tm);
    splitter = t.get();
    manager.add_solver(std::move(t));
    c.engine = &engine;
    manager.set_classifier(&c);
    auto num = [&](const char* n) {
      return tm.make_constant(tm.make_symbol(n, tm.get_int_type()));
    };
    x = num("x");
    y = num("y");
    z = num("z");
    const qrx::Term_* zero = tm.make_number(qrx::QNumber(0));
    e = tm.make_equal(x, y); // mixed: x of A, y of B
    engine.make_proxy(e, &e_var);
    int v = -1;
    c.new_group_index();
    c.new_group_index();
    engine.make_proxy(tm.make_leq(x, zero), &v);
    c.add_atom(v, 0);
    engine.make_proxy(tm.make_leq(tm.make_plus(y, z), zero), &v);
    c.add_atom(v, 1);
    c.set_A_groups({0});
  }
  const qrx::Term_* boolc(const char* n) {
    return tm.make_constant(tm.make_symbol(n, tm.get_bool_type()));
  }
  qrx::dpll::proof::TheoryLemma* lemma(std::vector<qrx::dpll::Lit> lits, const qrx::Term_* itp) {
    Clause* cl = Clause::create(false, 1, lits, true, true);
    return new qrx::dpll::proof::TheoryLemma(
        cl, new qrx::dpll::proof::TheoryProof(splitter, new Named(itp, &alive)));
  }
};

TEST(IeLocalInterpolation, SplitLemmasCombineByPurity) {
  Rig r;
  const qrx::Term_ *t1 = r.boolc("t1"), *t2 = r.boolc("t2"), *t3 = r.boolc("t3");
  // {~e} resolved with {e}; the second lemma's split records e through z.
  r.splitter->second_of_split = r.boolc("s");
  r.splitter->eq = r.e;
  r.splitter->info = {r.x, r.y, r.z};
  r.splitter->part1 = t2;
  r.splitter->part2 = t3;
  auto* chain = new qrx::dpll::proof::BooleanResolutionChain(r.lemma({mk_lit(r.e_var, true)}, t1));
  chain->add_to_chain(mk_lit(r.e_var, false), r.lemma({mk_lit(r.e_var, false)}, r.boolc("s")));
  Itp itp(&r.engine, &r.manager, &r.c);
  const qrx::Term_* got = itp.get_interpolant(chain, Itp::MCMILLAN);
  // y = z is B-pure: conjunction with the disjunction of the two parts.
  EXPECT_EQ(got, r.tm.make_and(t1, r.tm.make_or(t2, t3)));
  qrx::proof::release(chain);
  EXPECT_EQ(r.alive, 0); // the split parts were released
}

TEST(IeLocalInterpolation, UnsplitEqualitiesAndErrors) {
  Rig r;
  const qrx::Term_ *t1 = r.boolc("t1"), *t2 = r.boolc("t2");
  // No split: e itself is neither A-pure nor B-pure.
  auto* chain = new qrx::dpll::proof::BooleanResolutionChain(r.lemma({mk_lit(r.e_var, true)}, t1));
  chain->add_to_chain(mk_lit(r.e_var, false), r.lemma({mk_lit(r.e_var, false)}, t2));
  Itp itp(&r.engine, &r.manager, &r.c);
  try {
    itp.get_interpolant(chain, Itp::MCMILLAN);
    FAIL();
  } catch (const Itp::error& err) {
    EXPECT_STREQ(err.what(), "cur_eq unknown to the classifier");
  }
  EXPECT_EQ(r.alive, 2); // only the lemmas' own proofs are left
  qrx::proof::release(chain);

  // An input clause inside the subproof, and a negative step literal.
  Clause* in = Clause::create(false, 5, {mk_lit(r.e_var, false)}, false, false);
  auto* bad = new qrx::dpll::proof::BooleanResolutionChain(r.lemma({mk_lit(r.e_var, true)}, t1));
  bad->add_to_chain(mk_lit(r.e_var, false), new qrx::dpll::proof::ClauseHyp(in));
  Itp itp2(&r.engine, &r.manager, &r.c);
  try {
    itp2.get_interpolant(bad, Itp::MCMILLAN);
    FAIL();
  } catch (const Itp::error& err) {
    EXPECT_STREQ(err.what(), "Unexpected proof node in a ie-local subproof");
  }
  qrx::proof::release(bad);
  auto* neg = new qrx::dpll::proof::BooleanResolutionChain(r.lemma({mk_lit(r.e_var, false)}, t1));
  neg->add_to_chain(mk_lit(r.e_var, true), r.lemma({mk_lit(r.e_var, true)}, t2));
  EXPECT_THROW(itp2.get_interpolant(neg, Itp::MCMILLAN), Itp::error);
  qrx::proof::release(neg);
  EXPECT_EQ(r.alive, 0);
}

} // namespace

namespace {

TEST(IeLocalInterpolation, TheoryLemmasOfTheMainWalkAskTheirTheory) {
  // {p} of A, the theory lemma {~p, q}, {~q} of B: McMillan's system gives
  // (false | t) & ~false over the lemma's own interpolant t.
  Rig r;
  const qrx::Term_ *p = r.boolc("p"), *q = r.boolc("q"), *t = r.boolc("t");
  int vp = -1, vq = -1;
  r.engine.make_proxy(p, &vp);
  r.engine.make_proxy(q, &vq);
  r.c.add_atom(vp, 0);
  r.c.add_atom(vq, 0);
  r.c.add_atom(vq, 1);
  Clause* a = Clause::create(false, 10, {mk_lit(vp, false)}, false, false);
  Clause* b = Clause::create(false, 11, {mk_lit(vq, true)}, false, false);
  r.c.add_clause(a, 0);
  r.c.add_clause(b, 1);
  r.c.set_A_groups({0});
  auto* chain = new qrx::dpll::proof::BooleanResolutionChain(new qrx::dpll::proof::ClauseHyp(a));
  chain->add_to_chain(mk_lit(vp, true), r.lemma({mk_lit(vp, true), mk_lit(vq, false)}, t));
  chain->add_to_chain(mk_lit(vq, true), new qrx::dpll::proof::ClauseHyp(b));
  Itp itp(&r.engine, &r.manager, &r.c);
  const qrx::Term_* got = itp.get_interpolant(chain, Itp::MCMILLAN);
  const qrx::Term_* f = r.tm.get_false_term();
  EXPECT_EQ(got, r.tm.make_and(r.tm.make_or(f, t), r.tm.make_not(f)));
  qrx::proof::release(chain);
}

} // namespace
