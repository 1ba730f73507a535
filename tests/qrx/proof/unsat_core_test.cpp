// Unsat cores: from refutations, from assumption labels and through an
// outside extractor; every core on a random table is re-solved alone and
// must be unsatisfiable. Also the trivial core, backtrack points, clauses
// kept per assertion, and refused extractor answers.
#include "qrx/dpll/cnf.h"
#include "qrx/dpll/Proof.h"
#include "qrx/proof/UnsatCoreStore.h"
#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using qrx::dpll::Lit;
using qrx::dpll::mk_lit;
using Formula = std::vector<std::vector<int>>; // clauses, DIMACS literals

struct Rig {
  qrx::Configuration config;
  qrx::TermManager tm;
  std::unique_ptr<qrx::DpllSolver> engine;
  std::unique_ptr<qrx::UnsatCoreStore> store;
  std::map<const qrx::Term_*, Formula> formulas;
  int vars;

  Rig(int mode, int nvars, bool shallow = false) : vars(nvars) {
    config.unsat_core_generation = mode;
    config.shallow_incrementality = shallow;
    config.proof_generation = mode == 1;
    engine = std::make_unique<qrx::DpllSolver>(&config.dpll, &tm);
    while (engine->next_var() < nvars)
      engine->new_var();
    store = std::make_unique<qrx::UnsatCoreStore>(engine.get());
  }
  // Asserts the formula named `name`; with labels its clauses carry the
  // label's negative literal.
  const qrx::Term_* assert_formula(const std::string& name, const Formula& f) {
    const qrx::Term_* t = tm.make_constant(tm.make_symbol(name, tm.get_bool_type()));
    formulas[t] = f;
    const qrx::Term_* guarded = store->add_formula(t);
    int label = -1;
    if (guarded != t) engine->make_proxy(guarded->get_child(0)->get_child(0), &label);
    for (const auto& c : f) {
      std::vector<Lit> lits;
      for (int d : c)
        lits.push_back(qrx_test::to_lit(d));
      if (label >= 0) lits.push_back(mk_lit(label, true));
      if (qrx::dpll::Clause* k = engine->add_clause_inplace(lits, false, false))
        store->add_clause(k);
    }
    return t;
  }
  // As the environment's checks: each starts without the last one's core.
  bool solve() {
    store->begin_check();
    std::vector<Lit> assumptions;
    store->get_assumptions(assumptions);
    return engine->solve(assumptions);
  }
  std::vector<const qrx::Term_*> core() { return {store->begin(), store->end()}; }
  // The core's formulas alone, in a fresh engine.
  bool core_satisfiable() {
    qrx_test::Cnf cnf;
    cnf.vars = vars;
    for (const qrx::Term_* t : core())
      for (const auto& c : formulas.at(t))
        cnf.clauses.push_back(c);
    qrx::Configuration fresh;
    qrx::DpllSolver s(&fresh.dpll, nullptr);
    return qrx_test::load(s, cnf) && s.solve();
  }
};

// An extractor that keeps every group except those it can drop one by
// one while the rest stays unsatisfiable.
struct DeletionExtractor : qrx::BooleanUnsatCoreExtractor {
  std::vector<int> answer_override;
  bool fail = false;
  int calls = 0;
  bool extract_core(const std::vector<std::vector<int>>& clauses, const std::vector<int>& groups,
                    std::vector<int>& core) override {
    ++calls;
    if (fail) return false;
    if (!answer_override.empty()) {
      core = answer_override;
      return true;
    }
    int highest = 0, vars = 0;
    for (int g : groups)
      highest = std::max(highest, g);
    for (const auto& c : clauses)
      for (int d : c)
        vars = std::max(vars, std::abs(d));
    std::vector<bool> kept(static_cast<std::size_t>(highest) + 1, true);
    auto unsat = [&] {
      qrx_test::Cnf cnf;
      cnf.vars = vars;
      for (std::size_t i = 0; i < clauses.size(); ++i)
        if (kept[static_cast<std::size_t>(groups[i])]) cnf.clauses.push_back(clauses[i]);
      qrx::Configuration config;
      qrx::DpllSolver s(&config.dpll, nullptr);
      return !(qrx_test::load(s, cnf) && s.solve());
    };
    for (int g = 1; g <= highest; ++g) {
      kept[static_cast<std::size_t>(g)] = false;
      if (!unsat()) kept[static_cast<std::size_t>(g)] = true;
    }
    for (int g = 1; g <= highest; ++g)
      if (kept[static_cast<std::size_t>(g)]) core.push_back(g);
    return true;
  }
};

TEST(UnsatCore, RandomCoresAreUnsatisfiableAlone) {
  int checked = 0;
  for (int mode : {1, 2, 3})
    for (std::uint32_t seed = 1; seed <= 25; ++seed) {
      qrx_test::Cnf cnf = qrx_test::random_ksat(14, 80 + static_cast<int>(seed % 15), 3, seed);
      Rig r(mode, cnf.vars);
      DeletionExtractor ex;
      if (mode == 2) r.store->set_external_core_extractor(&ex);
      // Formulas of one to three clauses each.
      std::mt19937 rng(seed);
      for (std::size_t i = 0, n = 0; i < cnf.clauses.size(); ++n) {
        Formula f;
        for (std::size_t k = 1 + rng() % 3; k > 0 && i < cnf.clauses.size(); --k)
          f.push_back(cnf.clauses[i++]);
        r.assert_formula("f" + std::to_string(n), f);
      }
      if (r.solve()) continue;
      ++checked;
      const std::string what = "mode " + std::to_string(mode) + " seed " + std::to_string(seed);
      EXPECT_FALSE(r.core().empty()) << what;
      EXPECT_FALSE(r.core_satisfiable()) << what;
      EXPECT_LE(r.core().size(), r.formulas.size()) << what;
    }
  EXPECT_GE(checked, 30);
}

TEST(UnsatCore, TrivialCoreLastsUntilItsPop) {
  Rig r(1, 2);
  r.assert_formula("f", {{1}});
  r.store->push_backtrack_point();
  r.store->push_backtrack_point();
  const qrx::Term_* f = r.tm.get_false_term();
  r.store->add_formula(f);
  EXPECT_EQ(r.core(), std::vector<const qrx::Term_*>{f});
  r.store->pop_backtrack_point(); // removes false and one marker
  r.assert_formula("g", {{-1}});
  EXPECT_FALSE(r.solve());
  EXPECT_EQ(r.core().size(), 2u);
}

TEST(UnsatCore, LabelsAreNamedByPositionAndAssumed) {
  Rig r(3, 2);
  r.assert_formula("f1", {{1}});
  r.store->push_backtrack_point();
  r.assert_formula("f2", {{2}});
  std::vector<Lit> a;
  EXPECT_TRUE(r.store->get_assumptions(a));
  EXPECT_EQ(a.size(), 2u);
  EXPECT_EQ(r.engine->var_term(qrx::dpll::var(a[1]))->get_symbol()->get_name(), ".{uclbl}2");
  const int popped_var = qrx::dpll::var(a[1]);
  r.store->pop_backtrack_point();
  r.store->push_backtrack_point();
  r.assert_formula("f3", {{-1}});
  a.clear();
  r.store->get_assumptions(a);
  EXPECT_EQ(qrx::dpll::var(a[1]), popped_var); // the same label again
  // An engine that keeps popped clauses (shallow backtracking) gets a new
  // label: the popped one still guards its clauses there.
  Rig shallow(3, 2, true);
  shallow.assert_formula("f1", {{1}});
  shallow.store->push_backtrack_point();
  shallow.assert_formula("f2", {{2}});
  shallow.store->pop_backtrack_point();
  shallow.store->push_backtrack_point();
  shallow.assert_formula("f3", {{-1}});
  a.clear();
  shallow.store->get_assumptions(a);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(shallow.engine->var_term(qrx::dpll::var(a[1]))->get_symbol()->get_name(), ".{uclbl}2");
  Rig plain(1, 1);
  a.clear();
  EXPECT_FALSE(plain.store->get_assumptions(a));
  EXPECT_TRUE(a.empty());
}

TEST(UnsatCore, ClausesAreKeptPerAssertion) {
  // f asserted twice; popping the second assertion keeps the first one's
  // clause, which the refutation still needs.
  Rig r(1, 2);
  r.assert_formula("f", {{1}});
  r.store->push_backtrack_point();
  r.formulas.clear();
  r.assert_formula("f", {{2}});
  r.store->pop_backtrack_point();
  r.formulas.clear();
  const qrx::Term_* f = r.assert_formula("f", {{1}});
  const qrx::Term_* g = r.assert_formula("g", {{-1}});
  EXPECT_FALSE(r.solve());
  std::vector<const qrx::Term_*> core = r.core();
  std::sort(core.begin(), core.end());
  std::vector<const qrx::Term_*> want{f, g};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(core, want);
}

TEST(UnsatCore, APopLeavesNoCoreUntilTheNextCheck) {
  for (int mode : {1, 3}) {
    Rig r(mode, 2);
    r.assert_formula("f", {{1}});
    r.store->push_backtrack_point();
    r.assert_formula("g", {{-1, 2}});
    r.assert_formula("h", {{-2}});
    EXPECT_FALSE(r.solve()) << mode;
    EXPECT_EQ(r.core().size(), 3u) << mode;
    // The refutation rests on popped formulas: the rest is no core.
    r.store->pop_backtrack_point();
    EXPECT_THROW(r.core(), qrx::UnsatCoreStore::error) << mode;
    if (mode != 3) continue; // the rig's engine does not pop its clauses
    r.assert_formula("k", {{-1}});
    EXPECT_FALSE(r.solve());
    EXPECT_EQ(r.core().size(), 2u);
  }
}

TEST(UnsatCore, FailedComputationsAreRetried) {
  Rig r(1, 1);
  r.assert_formula("f", {{1}});
  EXPECT_TRUE(r.solve());
  try {
    r.core();
    FAIL();
  } catch (const qrx::UnsatCoreStore::error& e) {
    EXPECT_STREQ(e.what(), "no unsatisfiability proof, impossible to compute unsat core");
  }
  r.assert_formula("g", {{-1}});
  EXPECT_FALSE(r.solve());
  EXPECT_EQ(r.core().size(), 2u); // computed now, not stuck on the failure
}

TEST(UnsatCore, ExternalAnswersOutsideTheGroupsAreRefused) {
  for (int bad : {0, 3, -1}) {
    Rig r(2, 2);
    DeletionExtractor ex;
    r.store->set_external_core_extractor(&ex);
    r.assert_formula("f", {{1, 2}, {1, -2}});
    r.assert_formula("g", {{-1, 2}, {-1, -2}});
    ex.answer_override = {1, bad};
    EXPECT_THROW(r.core(), qrx::UnsatCoreStore::error) << bad;
    ex.answer_override = {1, 2, 2};
    EXPECT_EQ(r.core().size(), 2u) << bad;
    EXPECT_EQ(ex.calls, 2);
  }
}

TEST(UnsatCore, DimacsNumbering) {
  qrx::dpll::Clause* c =
      qrx::dpll::Clause::create(false, 1, {mk_lit(4, true), mk_lit(0, false)}, false, false);
  std::vector<int> out;
  qrx::UnsatCoreStore::clause_to_dimacs(c, {}, out);
  EXPECT_EQ(out, (std::vector<int>{-5, 1}));
  qrx::UnsatCoreStore::clause_to_dimacs(c, {4}, out);
  EXPECT_EQ(out, (std::vector<int>{1}));
  qrx::dpll::Clause::release(c);
}

} // namespace
