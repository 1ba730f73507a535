// All-SAT enumeration: model counts against brute force, projections and
// polarity, a hook that stops the enumeration, clauses handed back by the
// hook, blocking clauses under backtrack points, and duplicates.
#include "qrx/dpll/cnf.h"
#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using qrx::dpll::Lit;
using qrx::dpll::mk_lit;
using Cube = std::vector<qrx::TheoryLit>;

struct Recorder : qrx::AllSatModelFoundHook {
  mutable std::vector<Cube> models;
  int stop_at = -1;
  mutable std::vector<Cube> to_add;
  bool operator()(const Cube& m) const override {
    models.push_back(m);
    return static_cast<int>(models.size()) != stop_at;
  }
  bool has_new_clauses() const override { return !to_add.empty(); }
  void get_new_clause(Cube& out) const override {
    out = to_add.back();
    to_add.pop_back();
  }
};

struct Rig {
  qrx::Configuration config;
  int preprocessing; // "dpll.preprocessor.mode", set before the engine is made
  qrx::TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  std::vector<const qrx::Term_*> atoms;
  explicit Rig(int n, int mode = 0) : preprocessing(config.dpll.preprocessor.mode = mode) {
    for (int i = 0; i < n; ++i) {
      atoms.push_back(
          tm.make_constant(tm.make_symbol("a" + std::to_string(i), tm.get_bool_type())));
      int v = -1;
      engine.make_proxy(atoms.back(), &v);
    }
  }
};

// The models of an 8-variable CNF by brute force, as bit sets (bit v: atom
// v true) restricted to mask.
std::set<unsigned> projected_models(const qrx_test::Cnf& cnf, unsigned mask) {
  std::set<unsigned> out;
  for (unsigned m = 0; m < 256; ++m) {
    std::vector<Lit> units;
    for (int v = 0; v < 8; ++v)
      units.push_back(mk_lit(v, ((m >> v) & 1u) == 0));
    if (qrx_test::brute_sat(cnf, units)) out.insert(m & mask);
  }
  return out;
}

// The models the hook was given, as bit sets over the rig's atoms.
std::set<unsigned> reported_models(const Rig& r, const Recorder& h) {
  std::set<unsigned> out;
  for (const Cube& m : h.models) {
    unsigned bits = 0;
    for (qrx::TheoryLit l : m)
      for (std::size_t v = 0; v < r.atoms.size(); ++v)
        if (l.atom() == r.atoms[v] && !l.negated()) bits |= 1u << v;
    out.insert(bits);
  }
  return out;
}

TEST(DpllAllSat, OrOfTwoHasThreeModelsAndAHookCanStop) {
  Rig r(2);
  qrx_test::Cnf cnf{2, {{1, 2}}};
  qrx_test::load(r.engine, cnf);
  Recorder all;
  EXPECT_EQ(r.engine.allsat(&all, {0, 1}, qrx::l_Undef), 3);
  std::set<std::vector<std::uintptr_t>> distinct;
  for (const Cube& m : all.models) {
    std::vector<std::uintptr_t> w;
    for (qrx::TheoryLit l : m)
      w.push_back(l.word());
    distinct.insert(w);
    EXPECT_EQ(m.size(), 2u);
  }
  EXPECT_EQ(distinct.size(), 3u);

  Rig s(2);
  qrx_test::load(s.engine, cnf);
  Recorder stop;
  stop.stop_at = 3;
  try {
    s.engine.allsat(&stop, {0, 1}, qrx::l_Undef);
    FAIL();
  } catch (const qrx::DpllSolver::interrupted& e) {
    EXPECT_STREQ(e.what(), "AllSat hook returned false, aborting");
  }
  EXPECT_EQ(stop.models.size(), 3u);
}

TEST(DpllAllSat, CountsAgreeWithBruteForce) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed)
    for (bool proofs : {false, true}) {
      qrx_test::Cnf cnf = qrx_test::random_ksat(8, 12 + static_cast<int>(seed % 10), 3, seed);
      Rig r(8);
      r.config.proof_generation = proofs;
      r.engine.set_proof_logging(proofs);
      qrx_test::load(r.engine, cnf);
      // Projection on the first four atoms.
      const std::set<unsigned> want = projected_models(cnf, 15u);
      Recorder h;
      const int n = r.engine.allsat(&h, {0, 1, 2, 3}, qrx::l_Undef);
      EXPECT_EQ(n, static_cast<int>(want.size())) << "seed " << seed;
      EXPECT_EQ(reported_models(r, h), want) << "seed " << seed;
    }
}

TEST(DpllAllSat, CountsUnderThePreprocessorAgreeWithBruteForce) {
  // The preprocessor may eliminate no important variable: each one is read
  // in every model. Projections on four atoms and on every atom (none named).
  for (int mode : {1, 2})
    for (std::uint32_t seed = 1; seed <= 20; ++seed)
      for (bool all : {false, true}) {
        SCOPED_TRACE("mode " + std::to_string(mode) + " seed " + std::to_string(seed) +
                     (all ? " every atom" : " four atoms"));
        qrx_test::Cnf cnf = qrx_test::random_ksat(8, 8 + static_cast<int>(seed % 10), 3, seed);
        Rig r(8, mode);
        qrx_test::load(r.engine, cnf);
        const std::set<unsigned> want = projected_models(cnf, all ? 255u : 15u);
        Recorder h;
        const std::vector<int> four{0, 1, 2, 3};
        EXPECT_EQ(r.engine.allsat(&h, all ? std::vector<int>{} : four, qrx::l_Undef),
                  static_cast<int>(want.size()));
        EXPECT_EQ(reported_models(r, h), want);
      }
}

TEST(DpllAllSat, PolarityKeepsOnlyAtomsOfThatValue) {
  Rig r(2);
  qrx_test::load(r.engine, qrx_test::Cnf{2, {{1, 2}}});
  Recorder h;
  // True atoms only: {a0}, {a1}, {a0, a1} block each other partly.
  const int n = r.engine.allsat(&h, {}, qrx::l_True);
  EXPECT_GE(n, 2);
  EXPECT_LE(n, 3);
  for (const Cube& m : h.models)
    for (qrx::TheoryLit l : m)
      EXPECT_FALSE(l.negated());
}

TEST(DpllAllSat, EdgeCases) {
  qrx::Configuration config;
  qrx::DpllSolver empty(&config.dpll, nullptr);
  EXPECT_EQ(empty.allsat(nullptr, {}, qrx::l_Undef), -2);

  // Important atoms in no clause stay unassigned: one empty model.
  Rig r(3);
  r.engine.set_decision_var(2, false);
  qrx_test::load(r.engine, qrx_test::Cnf{2, {{1, 2}}});
  Recorder h;
  EXPECT_EQ(r.engine.allsat(&h, {2}, qrx::l_Undef), 1);

  // With duplicates allowed no blocking clause is kept.
  Rig d(2);
  d.config.dpll.allsat_allow_duplicates = true;
  qrx_test::load(d.engine, qrx_test::Cnf{2, {{1, 2}}});
  const std::size_t before = d.engine.clauses_.size();
  Recorder dh;
  EXPECT_GE(d.engine.allsat(&dh, {0, 1}, qrx::l_Undef), 3);
  EXPECT_LE(d.engine.clauses_.size(), before);
}

TEST(DpllAllSat, HookClausesAndBacktrackPoints) {
  Rig r(2);
  qrx_test::load(r.engine, qrx_test::Cnf{2, {{1, 2}}});
  r.engine.push_backtrack_point();
  Recorder h;
  h.to_add.push_back({qrx::TheoryLit(r.atoms[0], true)}); // ~a0
  EXPECT_EQ(r.engine.allsat(&h, {0, 1}, qrx::l_Undef), 1);
  r.engine.pop_backtrack_point();
  // The blocking clause went with the point; the hook's clause, over
  // atoms older than the point, stays: one model again.
  Recorder again;
  EXPECT_EQ(r.engine.allsat(&again, {0, 1}, qrx::l_Undef), 1);
}

} // namespace
