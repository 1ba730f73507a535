// Theory reasoning through the CDCL engine, driven by a toy theory solver:
// "at most K of the atoms p(0) .. p(n-1) are true". The solver reports its
// knowledge as conflicts, as implied literals (explained at once or only
// when asked) or as lemmas; every answer is checked against enumeration of
// all assignments.
#include "qrx/dpll/push_pop.h"
#include "qrx/proof/proof_check.h"
#include "qrx/simplification/PolarityChecker.h"
#include "qrx/error_text.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/tmanager/TheoryManager.h"
#include "qrx/theory/at_most_k.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace {

using qrx::TheoryLit;
using qrx::dpll::Lit;
using qrx::dpll::mk_lit;

using qrx_test::AtMostK;
using qrx_test::Mode;

// An engine whose first `atoms` variables are p(0) .. p(atoms-1), then
// `plain` variables without terms.
struct Rig {
  qrx::Configuration config;
  bool proofs; // read by the engine at construction
  qrx::TermManager terms;
  qrx::DpllSolver engine{&config.dpll, &terms};
  qrx::TheoryManager manager{&config.theory, &terms, &engine, qrx::TheoryManager::no_solvers};
  qrx::PolarityChecker polarity{terms};
  AtMostK* theory;
  const qrx::Symbol* p;

  // Pure-literal filtering on, with the polarities of the cnf's atoms.
  void filter_by(const qrx_test::Cnf& cnf) {
    config.theory.pure_literal_filtering = true;
    manager.set_polarity_checker(&polarity);
    for (const auto& c : cnf.clauses)
      for (int d : c)
        if (const qrx::Term_* a = engine.var_term(std::abs(d) - 1)) polarity.add_literal(a, d < 0);
  }

  Rig(int atoms, int plain, int k, Mode mode, bool with_proofs = false)
      : proofs(config.proof_generation = with_proofs) {
    theory = qrx_test::install_at_most_k(terms, engine, manager, atoms, plain, k, mode, &p);
  }
};

std::vector<int> first_vars(int n) {
  std::vector<int> vs;
  for (int i = 0; i < n; ++i)
    vs.push_back(i);
  return vs;
}

bool brute_sat(const qrx_test::Cnf& cnf, const std::vector<Lit>& units, int atoms, int k) {
  return qrx_test::brute_sat(cnf, units, first_vars(atoms), k);
}

TEST(TheoryEngine, AnswersAgreeWithEnumeration) {
  const Mode modes[] = {Mode::conflicts, Mode::implications, Mode::lazy_implications, Mode::lemmas,
                        Mode::complete_only};
  const int atoms = 7, plain = 4;
  int sat_seen = 0, unsat_seen = 0;
  int refuted = 0;
  for (int variant = 0; variant < 3; ++variant)
    for (Mode mode : modes)
      for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const bool filtering = variant == 1, proofs = variant == 2;
        const int k = static_cast<int>(seed % 4);
        qrx_test::Cnf cnf =
            qrx_test::random_ksat(atoms + plain, 30 + static_cast<int>(seed % 12), 3, seed * 7919u);
        Rig s(atoms, plain, k, mode, proofs);
        if (filtering) s.filter_by(cnf);
        qrx_test::load(s.engine, cnf);
        // Assumptions over two variables, some of them theory atoms.
        std::mt19937 rng(seed);
        std::vector<Lit> assumptions;
        for (int i = 0; i < 2; ++i)
          assumptions.push_back(
              mk_lit(static_cast<int>(rng() % (atoms + plain)), (rng() & 1) != 0));
        for (int round = 0; round < 2; ++round) {
          const std::vector<Lit> used = round == 0 ? std::vector<Lit>{} : assumptions;
          const bool expect = brute_sat(cnf, used, atoms, k);
          const bool got = s.engine.solve(used, true);
          const std::string what = "mode " + std::to_string(static_cast<int>(mode)) + " seed " +
                                   std::to_string(seed) + " round " + std::to_string(round) +
                                   (filtering ? " filtering" : "");
          ASSERT_EQ(got, expect) << what;
          if (got) {
            ++sat_seen;
            EXPECT_TRUE(qrx_test::model_satisfies(s.engine, cnf)) << what;
            // Filtered literals are needed by no clause: the theory may
            // not have seen them.
            int n = 0;
            for (int i = 0; i < atoms; ++i)
              n += s.engine.is_true(mk_lit(i, false)) &&
                   !(filtering && s.polarity(s.engine.var_term(i)) == 1);
            EXPECT_LE(n, k) << what;
            for (Lit a : used)
              EXPECT_TRUE(s.engine.is_true(a)) << what;
          } else if (proofs) {
            // The refutation resolves problem clauses, theory lemmas (each
            // over more than k true atoms) and assumption units to nothing.
            ++refuted;
            qrx_test::ProofCheck r = qrx_test::check_proof(s.engine.get_unsat_proof());
            ASSERT_TRUE(r.ok) << what << ": " << r.why;
            EXPECT_TRUE(r.root.empty()) << what;
            for (const qrx::dpll::Clause* c : r.lemmas) {
              int negated_atoms = 0;
              for (Lit l : qrx_test::clause_lits(c))
                negated_atoms += qrx::dpll::sign(l) && qrx::dpll::var(l) < atoms;
              EXPECT_GT(negated_atoms, k) << what;
            }
            for (const qrx::dpll::Clause* c : r.assumptions)
              EXPECT_NE(std::find(used.begin(), used.end(), (*c)[0]), used.end()) << what;
          }
          if (!got && round == 1) {
            ++unsat_seen;
            // The assumptions named by the final conflict suffice.
            std::vector<Lit> core;
            for (Lit l : s.engine.final_conflict_) {
              EXPECT_NE(std::find(used.begin(), used.end(), l ^ 1), used.end()) << what;
              core.push_back(l ^ 1);
            }
            EXPECT_FALSE(brute_sat(cnf, core, atoms, k)) << what;
          }
          s.engine.cancel_until(0);
        }
      }
  EXPECT_GT(sat_seen, 40);
  EXPECT_GT(unsat_seen, 40);
  EXPECT_GT(refuted, 20);
}

TEST(TheoryEngine, PushPopRestoresClausesAndAnswers) {
  // New atoms are made under the points and retracted by their pops.
  const Mode modes[] = {Mode::conflicts, Mode::implications, Mode::lazy_implications, Mode::lemmas};
  std::pair<int, int> answers;
  for (Mode mode : modes)
    for (std::uint32_t seed = 1; seed <= 15; ++seed) {
      const int atoms = 4, k = 1 + static_cast<int>(seed % 2);
      Rig s(atoms, 0, k, mode);
      int next_atom = atoms;
      auto make_atom = [&] {
        int v = -1;
        s.engine.make_proxy(s.terms.make_term(s.p, {s.terms.make_number(next_atom++)}), &v);
        return std::make_pair(v, true);
      };
      qrx_test::check_push_pop(answers, s.engine, seed * 31, atoms, make_atom, first_vars(atoms),
                               k);
      EXPECT_EQ(s.theory->atoms.size(), static_cast<std::size_t>(atoms));
    }
  EXPECT_GT(answers.first, 40);
  EXPECT_GT(answers.second, 40);
}

// A theory that hands out a fixed list of lemmas at its next check.
class FixedLemmas : public qrx::TheorySolver {
public:
  using TheorySolver::TheorySolver;
  std::vector<std::vector<TheoryLit>> lemmas;
  std::pair<bool, bool> tell_atom(const qrx::Term_*) override { return {true, true}; }
  bool has_lemmas() override { return !lemmas.empty(); }
  qrx::TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override {
    out = lemmas.front();
    lemmas.erase(lemmas.begin());
    return {};
  }
  void retract_lemma(void*) override {}
};

TEST(TheoryEngine, EveryConflictingLemmaIsSettledByTheBackjump) {
  // Level 1: x0; level 2: x1; level 3: x2 then x3. Both lemmas are false;
  // the backjump for the first (to level 2, asserting ~x2) leaves the
  // second unit, ~x3 to be implied by x0.
  qrx::Configuration config;
  qrx::TermManager terms;
  qrx::DpllSolver engine(&config.dpll, &terms);
  qrx::TheoryManager manager(&config.theory, &terms, &engine, qrx::TheoryManager::no_solvers);
  auto owned = std::make_unique<FixedLemmas>(&terms);
  FixedLemmas* theory = owned.get();
  manager.add_solver(std::move(owned));
  engine.set_theory_manager(&manager);
  const qrx::Symbol* p = terms.make_symbol(
      "p", terms.get_function_type({terms.get_int_type()}, terms.get_bool_type()));
  std::vector<const qrx::Term_*> x;
  for (int i = 0; i < 4; ++i) {
    int v = -1;
    x.push_back(terms.make_term(p, {terms.make_number(i)}));
    engine.make_proxy(x.back(), &v);
  }
  for (int v : {0, 1, 2}) {
    engine.new_decision_level();
    engine.unchecked_enqueue(mk_lit(v, false), nullptr);
  }
  engine.unchecked_enqueue(mk_lit(3, false), nullptr);
  theory->lemmas = {{TheoryLit(x[2], true), TheoryLit(x[1], true)},
                    {TheoryLit(x[3], true), TheoryLit(x[0], true)}};
  ASSERT_EQ(engine.add_theory_lemmas(), 0);
  EXPECT_EQ(engine.decision_level(), 2);
  EXPECT_TRUE(engine.is_true(mk_lit(2, true)));
  // No lemma is left false or unit without waiting for the next pass.
  for (const qrx::dpll::Clause* c : engine.learnts_) {
    int open = 0, sat = 0;
    for (std::uint32_t i = 0; i < c->size(); ++i) {
      open += engine.is_undef((*c)[i]);
      sat += engine.is_true((*c)[i]);
    }
    if (sat == 0 && open <= 1) {
      EXPECT_NE(std::find(engine.pending_clauses_.begin(), engine.pending_clauses_.end(), c),
                engine.pending_clauses_.end())
          << *c;
    }
  }
  EXPECT_TRUE(engine.solve(true));
  EXPECT_TRUE(engine.is_true(mk_lit(0, true)) || engine.is_true(mk_lit(3, true)));
}

TEST(TheoryEngine, PolaritiesFilterLiteralsAndRecordLemmas) {
  // p(0) occurs only negatively: its positive literal above level 0 is
  // kept from the theory, which (at most 0 true) would reject it.
  for (bool filtering : {false, true}) {
    Rig s(1, 0, 0, Mode::conflicts);
    if (filtering) s.filter_by(qrx_test::Cnf{1, {{-1}}});
    s.engine.new_decision_level();
    s.engine.unchecked_enqueue(mk_lit(0, false), nullptr);
    s.engine.check_theory(true);
    EXPECT_EQ(s.manager.conflict(), !filtering);
  }
  // The literals of lemmas are recorded: (~p(0) | ~p(1)) adds the negative
  // polarity of both.
  Rig s(2, 0, 1, Mode::lemmas);
  s.filter_by(qrx_test::Cnf{2, {{1, 2}}});
  qrx_test::load(s.engine, qrx_test::Cnf{2, {{1, 2}, {1}, {2}}});
  EXPECT_FALSE(s.engine.solve());
  EXPECT_EQ(s.polarity(s.engine.var_term(0)), 3);
  EXPECT_EQ(s.polarity(s.engine.var_term(1)), 3);
}

// A theory that has no explanation at hand when the analysis asks for one
// raises: the check fails, and the engine lets go of the conflict it was
// analysing (it leaked it, which the sanitizers' leak check reports).
class Unexplained : public AtMostK {
public:
  using AtMostK::AtMostK;
  bool get_explanation(TheoryLit l, bool needed, std::vector<TheoryLit>& out) override {
    if (needed) throw qrx::Exception("no explanation at hand", true);
    return AtMostK::get_explanation(l, needed, out);
  }
};

TEST(TheoryEngine, AnExplanationThatRaisesFailsTheCheckAndFreesTheConflict) {
  qrx::Configuration config;
  qrx::TermManager terms;
  qrx::DpllSolver engine{&config.dpll, &terms};
  qrx::TheoryManager manager{&config.theory, &terms, &engine, qrx::TheoryManager::no_solvers};
  qrx_test::install_at_most_k<Unexplained>(terms, engine, manager, 4, 0, 1,
                                           Mode::lazy_implications);
  // p(1) | p(2) and p(0) | p(3): whichever atom comes true first, the
  // theory makes the atoms of the other clause false, and the analysis of
  // its conflict asks why.
  qrx_test::load(engine, qrx_test::Cnf{4, {{2, 3}, {1, 4}}});
  EXPECT_THROW(engine.solve(), qrx::Exception);
}

TEST(TheoryEngine, TheoryReasoningIsCounted) {
  // p(0) | p(1), p(1) | p(2), p(0) | p(2) with at most one true: unsatisfiable
  // only through the theory.
  qrx_test::Cnf cnf{3, {{1, 2}, {2, 3}, {1, 3}}};
  // Which counters must move (1), must stay 0 (0), or may do either (-1).
  struct Case {
    Mode mode;
    int conflicts, propagations;
  } cases[] = {
      {Mode::conflicts, 1, 0},
      {Mode::implications, -1, 1},
      {Mode::lazy_implications, -1, 1},
      {Mode::lemmas, 0, 0},
  };
  for (const Case& c : cases) {
    Rig s(3, 0, 1, c.mode);
    qrx_test::load(s.engine, cnf);
    EXPECT_FALSE(s.engine.solve()) << static_cast<int>(c.mode);
    if (c.conflicts >= 0) {
      EXPECT_EQ(s.engine.num_theory_conflicts() > 0, c.conflicts == 1) << static_cast<int>(c.mode);
    }
    if (c.propagations >= 0) {
      EXPECT_EQ(s.engine.num_theory_propagations() > 0, c.propagations == 1)
          << static_cast<int>(c.mode);
    }
  }
}

TEST(TheoryEngine, RemovingALemmaClauseRetractsTheLemma) {
  qrx_test::Cnf cnf{3, {{1, 2}, {2, 3}, {1, 3}}};
  Rig s(3, 0, 1, Mode::lemmas);
  qrx_test::load(s.engine, cnf);
  ASSERT_FALSE(s.engine.solve());
  std::vector<qrx::dpll::Clause*> lemmas;
  for (qrx::dpll::Clause* c : s.engine.learnts_)
    if (c->theory_lemma()) lemmas.push_back(c);
  ASSERT_FALSE(lemmas.empty());
  for (qrx::dpll::Clause* c : lemmas) {
    s.engine.learnts_.erase(std::find(s.engine.learnts_.begin(), s.engine.learnts_.end(), c));
    EXPECT_TRUE(s.engine.remove_clause(*c, true));
  }
  EXPECT_EQ(s.theory->lemmas_retracted, static_cast<int>(lemmas.size()));
}

// An engine whose watch lists can be inspected.
struct Probe : qrx::DpllSolver {
  using DpllSolver::DpllSolver;
  bool watched_by(Lit l, const qrx::dpll::Clause* c) const {
    const qrx::dpll::WatchList& w = watches_[l ^ 1];
    for (std::size_t i = 0; i < w.size(); ++i)
      if (w[i].clause() == c) return true;
    return false;
  }
  // Every attached clause is watched by exactly its first two literals.
  bool watches_follow_first_two(const qrx::dpll::Clause* c) const {
    for (std::uint32_t i = 0; i < c->size(); ++i)
      if (watched_by((*c)[i], c) != (i < 2)) return false;
    return true;
  }
};

TEST(TheoryEngine, ConflictBelowCurrentLevelKeepsItsWatches) {
  // Level 1: x0 then x3; level 2: x1; level 3: x2. The conflict clause
  // (~x1 ~x0 ~x3) lies at level 2 and is watched on ~x1 and ~x0; ordered for
  // the backjump, ~x3 (later on the trail than x0) becomes its second.
  qrx::Configuration config;
  Probe e(&config.dpll, nullptr);
  for (int i = 0; i < 4; ++i)
    e.new_var();
  const auto pos = [](int v) { return mk_lit(v, false); };
  e.new_decision_level();
  e.unchecked_enqueue(pos(0), nullptr);
  e.unchecked_enqueue(pos(3), nullptr);
  e.new_decision_level();
  e.unchecked_enqueue(pos(1), nullptr);
  e.new_decision_level();
  e.unchecked_enqueue(pos(2), nullptr);
  qrx::dpll::Clause* c =
      qrx::dpll::Clause::create(false, 1000, {pos(1) ^ 1, pos(0) ^ 1, pos(3) ^ 1}, true, true);
  e.learnts_.push_back(c);
  e.attach_clause(*c);
  c->add_ref(); // the caller's reference, released by the backjump
  ASSERT_TRUE(e.backjump_and_learn(c));
  EXPECT_EQ((*c)[1], pos(3) ^ 1);
  EXPECT_TRUE(e.watches_follow_first_two(c));
  for (const qrx::dpll::Clause* l : e.learnts_)
    EXPECT_TRUE(e.watches_follow_first_two(l)) << *l;
  EXPECT_TRUE(e.solve());
}

TEST(TheorySolver, DefaultsAnswerNeutrallyOrRefuse) {
  qrx::TermManager terms;
  qrx::TheorySolver s(&terms);
  const qrx::Term_* a = terms.make_constant(terms.make_symbol("a", terms.get_bool_type()));
  EXPECT_FALSE(s.tell_atom(a).second);
  EXPECT_TRUE(s.assume(TheoryLit(a, false)));
  EXPECT_TRUE(s.check(false));
  EXPECT_TRUE(s.get_next_implied().is_null());
  EXPECT_FALSE(s.has_lemmas());
  EXPECT_EQ(s.get_model_value(a), nullptr);
  EXPECT_EQ(s.get_model_value_hint(a), -1);
  std::vector<TheoryLit> out;
  qrx::itp::EqItpMap* no_map = nullptr;
  struct Case {
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {[&] { s.retract_atom(a); }, "can't retract atom: a"},
      {[&] { s.get_conflict(out); }, "can't be in conflict"},
      {[&] { s.get_conflict_proof(); }, "can't produce proofs"},
      {[&] { s.get_explanation(TheoryLit(a, false), true, out); }, "can't explain"},
      {[&] { s.get_lemma(out); }, "can't generate lemmas"},
      {[&] { s.retract_lemma(nullptr); }, "can't retract lemmas"},
      {[&] { s.build_abstract_model(); }, "can't build abstract model"},
      {[&] { s.equal_in_model(a, a); }, "can't check equality of a and a"},
      {[&] { s.is_alien(a); }, "can't detect alien terms"},
      {[&] { s.get_theory_interpolant(nullptr, nullptr); }, ": interpolation not supported"},
      {[&] { s.split_mixed_proof(nullptr, nullptr, *no_map); }, ": proof splitting not supported"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qrx_test::message_of(c.call), c.message);
}

TEST(TheoryLit, PacksAtomAndSign) {
  qrx::TermManager terms;
  const qrx::Term_* a = terms.make_constant(terms.make_symbol("a", terms.get_bool_type()));
  TheoryLit pos(a, false), neg(a, true);
  EXPECT_EQ(pos.atom(), a);
  EXPECT_EQ(neg.atom(), a);
  EXPECT_FALSE(pos.negated());
  EXPECT_TRUE(neg.negated());
  EXPECT_EQ(~pos, neg);
  EXPECT_TRUE(TheoryLit().is_null());
  EXPECT_EQ(neg.word(), reinterpret_cast<std::uintptr_t>(a) | 1u);
}

} // namespace
