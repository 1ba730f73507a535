// The EUF solver against z3 in process: random conjunctions of QF_UF
// literals decided by the solver alone, and random small CNFs decided by
// the CDCL engine with the solver. z3 confirms every conflict, every
// explanation of an implied literal and every equality offered to other
// solvers, and each proof tree passes the checker.
#include "qrx/euf/euf_support.h"
#include "qrx/proof/proof_check.h"
#include "qrx/theory/TheoryEq.h"

#include <gtest/gtest.h>

namespace {

using qrx::TheoryLit;
using qrx_test::ProofChecker;
using qrx_test::Vocabulary;
using qrx_test::Z3Oracle;

// Keeps what the EUF solver offers to the other theories.
class Listener : public qrx::TheorySolver {
public:
  using TheorySolver::TheorySolver;
  bool assume(qrx::TheoryEq* e) override {
    got.push_back(e->clone());
    return true;
  }
  ~Listener() override {
    for (qrx::TheoryEq* e : got)
      e->destroy();
  }
  std::vector<qrx::TheoryEq*> got;
};

TEST(EufDifferential, ConjunctionsAgreeWithZ3) {
  int sat = 0, unsat = 0, implied = 0, offered = 0;
  for (std::uint32_t seed = 1; seed <= 6000; ++seed) {
    std::mt19937 rng(seed);
    qrx::TermManager tm;
    Vocabulary v(tm, 3 + seed % 4, 2);
    Z3Oracle z3(tm);
    qrx::EufSolverInterface euf(&tm, true);
    qrx::TheoryEqPropagator propagator;
    Listener listener(&tm);
    propagator.subscribe(&euf);
    propagator.subscribe(&listener);
    euf.set_eq_propagator(&propagator);
    const std::string what = "seed " + std::to_string(seed);
    const int n = 2 + static_cast<int>(rng() % 9);
    std::vector<TheoryLit> lits;
    for (int i = 0; i < n; ++i) {
      const qrx::Term_* a = v.atom(rng, 2);
      euf.tell_atom(a);
      lits.emplace_back(a, rng() % 3 == 0);
    }
    // Atoms told but not assumed, which the others may imply.
    for (int i = 0; i < 6; ++i)
      euf.tell_atom(i % 2 == 0 ? v.app(v.p, {v.term(rng, 2)}) : v.atom(rng, 2));
    // Two decision levels, so that explanations cross checkpoints.
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
      if (i == n / 2) euf.new_decision_level();
      euf.assume(lits[i]);
      ok = euf.check(true);
    }
    std::vector<TheoryLit> used(lits.begin(), lits.end());
    ASSERT_EQ(ok, !z3.unsat(used)) << what;
    if (!ok) {
      ++unsat;
      std::vector<TheoryLit> conflict;
      euf.get_conflict(conflict);
      for (TheoryLit l : conflict)
        ASSERT_NE(std::find(used.begin(), used.end(), l), used.end()) << what;
      ASSERT_TRUE(z3.unsat(conflict)) << what;
      auto* p = static_cast<qrx::euf::EqProof*>(euf.get_conflict_proof());
      ProofChecker check(tm, conflict);
      EXPECT_TRUE(check.refutes(p)) << what << ": " << check.why;
      qrx::proof::release(p);
      continue;
    }
    ++sat;
    for (TheoryLit l = euf.get_next_implied(); !l.is_null(); l = euf.get_next_implied()) {
      std::vector<TheoryLit> why;
      ASSERT_FALSE(euf.get_explanation(l, false, why)) << what;
      ASSERT_TRUE(euf.get_explanation(l, true, why)) << what;
      ASSERT_TRUE(z3.unsat(why, l)) << what << ": " << l.atom()->to_str();
      auto* p = static_cast<qrx::euf::EqProof*>(euf.get_implied_proof(l));
      std::vector<TheoryLit> hyps = why;
      hyps.push_back(~l);
      ProofChecker check(tm, hyps);
      EXPECT_TRUE(check.refutes(p)) << what << ": " << check.why;
      qrx::proof::release(p);
      ++implied;
    }
    for (qrx::TheoryEq* e : listener.got) {
      std::vector<TheoryLit> why;
      if (!e->explain(why, nullptr)) continue;
      ++offered;
      ASSERT_TRUE(z3.implies_equal(why, e->lhs, e->rhs)) << what << ": " << e->to_str();
    }
  }
  EXPECT_GT(sat, 500);
  EXPECT_GT(unsat, 500);
  EXPECT_GT(implied, 500);
  EXPECT_GT(offered, 500);
}

TEST(EufDifferential, SmallCnfsAgreeWithZ3) {
  int sat = 0, unsat = 0;
  for (std::uint32_t seed = 1; seed <= 4000; ++seed) {
    std::mt19937 rng(seed);
    const bool proofs = seed % 2 == 0;
    qrx_test::EufRig rig(proofs);
    Vocabulary v(rig.tm, 3 + seed % 3, 2);
    Z3Oracle z3(rig.tm);
    std::vector<const qrx::Term_*> atoms;
    for (int i = 0; i < 6 + static_cast<int>(seed % 5); ++i)
      atoms.push_back(v.atom(rng, 2));
    std::vector<std::vector<TheoryLit>> clauses;
    const int n_clauses = 4 + static_cast<int>(rng() % 10);
    for (int c = 0; c < n_clauses; ++c) {
      std::vector<TheoryLit> clause;
      std::vector<qrx::dpll::Lit> lits;
      for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) {
        const qrx::Term_* a = atoms[rng() % atoms.size()];
        const bool neg = (rng() & 1) != 0;
        clause.emplace_back(a, neg);
        lits.push_back(qrx::dpll::mk_lit(rig.atom_var(a), neg));
      }
      clauses.push_back(clause);
      rig.engine.add_clause_inplace(lits, false, false);
    }
    const std::string what = "seed " + std::to_string(seed);
    const bool got = rig.engine.solve();
    ASSERT_EQ(got, z3.sat(clauses)) << what;
    if (got) {
      ++sat;
      // The model, read back as literals, is a model for z3 too.
      std::vector<std::vector<TheoryLit>> model = clauses;
      for (const auto& c : clauses)
        for (TheoryLit l : c) {
          const int var = rig.atom_var(l.atom());
          model.push_back({TheoryLit(l.atom(), rig.engine.get_model_value(var) != qrx::l_True)});
        }
      EXPECT_TRUE(z3.sat(model)) << what;
    } else {
      ++unsat;
      if (!proofs) continue;
      // The refutation checks, and each theory lemma in it is valid.
      EXPECT_EQ(qrx_test::check_refutation(rig, z3), "") << what;
    }
  }
  EXPECT_GT(sat, 500);
  EXPECT_GT(unsat, 500);
}

} // namespace

// The CDCL engine puts an implied literal on its trail after the literals
// assumed before it and explains it only later, during conflict analysis:
// the explanation may hold only literals that were assumed when the
// literal was implied, and must still follow from them.
TEST(EufDifferential, ExplanationsUseOnlyEarlierLiterals) {
  int checked = 0;
  for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
    std::mt19937 rng(seed);
    qrx::TermManager tm;
    Vocabulary v(tm, 3 + seed % 3, 1);
    Z3Oracle z3(tm);
    qrx::EufSolverInterface euf(&tm, false);
    const std::string what = "seed " + std::to_string(seed);
    std::vector<TheoryLit> lits;
    for (int i = 0, n = 4 + static_cast<int>(rng() % 12); i < n; ++i) {
      const qrx::Term_* a = v.atom(rng, 1);
      euf.tell_atom(a);
      lits.emplace_back(a, rng() % 2 == 0);
    }
    for (int i = 0; i < 8; ++i)
      euf.tell_atom(v.atom(rng, 1));
    // Each implied literal with the number of literals assumed before it.
    std::vector<std::pair<TheoryLit, std::size_t>> implied;
    std::size_t assumed = 0;
    for (; assumed < lits.size(); ++assumed) {
      if (assumed % 3 == 2) euf.new_decision_level();
      euf.assume(lits[assumed]);
      if (!euf.check(true)) break;
      for (TheoryLit l = euf.get_next_implied(); !l.is_null(); l = euf.get_next_implied())
        implied.emplace_back(l, assumed + 1);
    }
    for (const auto& [l, before] : implied) {
      std::vector<TheoryLit> why;
      ASSERT_TRUE(euf.get_explanation(l, true, why)) << what;
      for (TheoryLit w : why)
        ASSERT_NE(std::find(lits.begin(), lits.begin() + static_cast<std::ptrdiff_t>(before), w),
                  lits.begin() + static_cast<std::ptrdiff_t>(before))
            << what << ": " << l.atom()->to_str() << " explained by the later "
            << w.atom()->to_str();
      ASSERT_TRUE(z3.unsat(why, l)) << what << ": " << l.atom()->to_str();
      ++checked;
    }
  }
  EXPECT_GT(checked, 2000);
}

// Pigeon-hole over an uninterpreted sort: n + 1 pairwise distinct pigeons
// each equal to one of n pairwise distinct holes. Conflict analysis walks
// through many implied disequalities here.
TEST(EufDifferential, PigeonHoleIsRefuted) {
  for (int n = 2; n <= 6; ++n) {
    qrx_test::EufRig rig;
    Vocabulary v(rig.tm, 2 * n + 1, 0);
    auto add = [&](const std::vector<TheoryLit>& clause) {
      std::vector<qrx::dpll::Lit> lits;
      for (TheoryLit l : clause)
        lits.push_back(qrx::dpll::mk_lit(rig.atom_var(l.atom()), l.negated()));
      rig.engine.add_clause_inplace(lits, false, false);
    };
    auto eq = [&](int i, int j, bool negated) {
      return TheoryLit(qrx::make_interface_equality(&rig.tm, v.consts[i], v.consts[j]), negated);
    };
    for (int p = n; p <= 2 * n; ++p) {
      std::vector<TheoryLit> somewhere;
      for (int h = 0; h < n; ++h)
        somewhere.push_back(eq(p, h, false));
      add(somewhere);
    }
    for (int i = 0; i <= 2 * n; ++i)
      for (int j = i + 1; j <= 2 * n; ++j)
        if ((i < n) == (j < n)) add({eq(i, j, true)});
    EXPECT_FALSE(rig.engine.solve()) << n << " holes";
  }
}
