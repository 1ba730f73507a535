// IC3's SAT contexts: over random frames of random lemmas on generated
// models, every frame, property, bad-cube lifting and initial-state query
// answers as a fresh solver holding exactly the clauses the query stands
// for, in both context layouts, with both CNF algorithms and with SAT
// preprocessing; plus the context set-up details (labels, property steps,
// reset policy).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/aiger_models.h"
#include "tenic3/ic3/ic3_test_access.h"
#include "tenic3/ic3/IC3.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"

using tenic3::AigManager;
using tenic3::Cube;
using tenic3::FrameCube;
using tenic3::IC3;
using tenic3::IC3Solver;
using tenic3::Model;
using tenic3::Options;
using tenic3::SatLit;
using namespace tenic3_test;

namespace {

// A fresh solver over the model's manager, filled clause by clause.
struct Oracle {
  std::unique_ptr<tenic3::SatSolver> solver;
  std::unique_ptr<tenic3::CnfConv> conv;
  explicit Oracle(Model& m)
      : solver(tenic3::SatSolverFactory::get("minisat")->new_satsolver(false)),
        conv(std::make_unique<tenic3::CnfConv>(m.aig_mgr, solver.get(), false, false, false)) {}
  void unit(unsigned long a) { solver->add_clause({conv->clausify(a)}); }
  void lemma(const Cube& c) {
    std::vector<SatLit> clause;
    for (unsigned long l : c)
      clause.push_back(-conv->clausify(l));
    solver->add_clause(clause);
  }
  bool solve(const std::vector<unsigned long>& lits) {
    std::vector<SatLit> a;
    for (unsigned long l : lits)
      a.push_back(conv->clausify(l));
    return solver->solve(a);
  }
};

// The frame-k query of the engine: constraint, initial states at frame 0,
// and the active lemmas of frames k and above (those of frames up to
// `upto`, which a context built earlier holds).
bool oracle_frame(IC3& ic3, int k, int upto, const std::vector<unsigned long>& lits) {
  Model& m = *tenic3::IC3TestAccess::model(ic3);
  Oracle o(m);
  if (m.constraint() != m.aig_mgr->aig_true()) o.unit(m.constraint());
  if (k == 0)
    for (unsigned long s : m.statevars())
      o.unit(m.init_formula(s));
  for (int j = k; j <= upto; ++j)
    for (const FrameCube& fc : tenic3::IC3TestAccess::frames(ic3)[j])
      if (fc.active) o.lemma(fc.lits);
  return o.solve(lits);
}

// The property query: the property K steps ahead fails (or holds) from a
// state of the top frame. With relative induction the property holds at the
// earlier steps, and with a constraint only where the constraint is asked
// for (the query of a violation).
bool oracle_prop(IC3& ic3, bool violated, const std::vector<unsigned long>& lits) {
  Model& m = *tenic3::IC3TestAccess::model(ic3);
  Oracle o(m);
  const int k = ic3.unroll_depth();
  const unsigned long p = ic3.prop_aig();
  const bool constrained = m.constraint() != m.aig_mgr->aig_true();
  if (tenic3::IC3TestAccess::options(ic3).ic3_relind && (violated || !constrained))
    for (int i = 0; i < k; ++i)
      o.unit(tenic3::IC3TestAccess::unroll(ic3).unroll(p, i));
  std::vector<unsigned long> a = lits;
  const unsigned long pk = tenic3::IC3TestAccess::unroll(ic3).unroll(p, k);
  if (violated) {
    if (m.constraint() != m.aig_mgr->aig_true())
      for (int i = 0; i <= k; ++i)
        o.unit(tenic3::IC3TestAccess::unroll(ic3).unroll(m.constraint(), i));
    for (const FrameCube& fc :
         tenic3::IC3TestAccess::frames(ic3)[tenic3::IC3TestAccess::depth(ic3)])
      if (fc.active) o.lemma(fc.lits);
    a.push_back(AigManager::aig_not(pk));
  } else {
    a.push_back(pk);
  }
  return o.solve(a);
}

struct Harness {
  IC3& ic3;
  std::mt19937& rng;

  unsigned long random_latch_lit() {
    const auto& v = tenic3::IC3TestAccess::model(ic3)->statevars();
    unsigned long l = v[rng() % v.size()];
    return rng() & 1 ? AigManager::aig_not(l) : l;
  }
  // One to three literals over distinct latches, sorted by the cube order.
  Cube random_cube() {
    Cube c;
    const unsigned n = 1 + rng() % 3;
    for (unsigned i = 0; i < n; ++i) {
      unsigned long l = random_latch_lit();
      bool clash = false;
      for (unsigned long x : c)
        clash |= AigManager::aig_positive(x) == AigManager::aig_positive(l);
      if (!clash) c.push_back(l);
    }
    std::sort(c.begin(), c.end(), IC3::cube_lt);
    return c;
  }
  // A lemma at a random level 1..depth; the lemmas it subsumes in frames 1
  // to that level are deactivated, as blocking does.
  void add_lemma() {
    const int level =
        1 + static_cast<int>(rng() % static_cast<unsigned>(tenic3::IC3TestAccess::depth(ic3)));
    FrameCube fc(random_cube());
    for (int f = 1; f <= level; ++f)
      for (FrameCube& d : tenic3::IC3TestAccess::frames(ic3)[f])
        if (d.active && fc.subsumes(d)) d.active = false;
    ic3.add_frame_clause(level, fc);
  }
  // Current-state literals, next-state functions of latches and an input.
  std::vector<unsigned long> random_query() {
    std::vector<unsigned long> lits;
    Model& m = *tenic3::IC3TestAccess::model(ic3);
    const unsigned n = rng() % 4;
    for (unsigned i = 0; i < n; ++i)
      lits.push_back(random_latch_lit());
    const unsigned nn = rng() % 3;
    for (unsigned i = 0; i < nn; ++i) {
      unsigned long f = m.next_value(m.statevars()[rng() % m.statevars().size()]);
      lits.push_back(rng() & 1 ? AigManager::aig_not(f) : f);
    }
    if (!m.inputs().empty() && rng() % 3 == 0)
      lits.push_back(m.inputs()[rng() % m.inputs().size()]);
    return lits;
  }
  bool ask(IC3Solver& ctx, const std::vector<unsigned long>& lits) {
    for (unsigned long l : lits)
      tenic3::IC3TestAccess::assumptions(ic3).push_back(ctx.conv->clausify(l));
    return ic3.solve(ctx, false, true);
  }
  bool frame_query(int k, const std::vector<unsigned long>& lits) {
    tenic3::IC3TestAccess::assumptions(ic3).clear();
    IC3Solver& ctx = ic3.get_frame_solver(k, true);
    return ask(ctx, lits);
  }
  // Plain IC3 asks its property context for violations only (it holds the
  // constraint and the failure as unit clauses); the property holding K
  // steps ahead, constraint off, is then its bad-cube lifting context's
  // question, the property's literal there assumed.
  bool prop_query(bool violated, const std::vector<unsigned long>& lits) {
    tenic3::IC3TestAccess::assumptions(ic3).clear();
    if (!violated && tenic3::IC3TestAccess::own_bad_lifting(ic3)) {
      IC3Solver& ctx = tenic3::IC3TestAccess::bad_lift_solver(ic3);
      tenic3::IC3TestAccess::assumptions(ic3).push_back(
          tenic3::IC3TestAccess::bad_lift_prop_lit(ic3));
      return ask(ctx, lits);
    }
    IC3Solver& ctx = ic3.get_prop_solver(violated);
    return ask(ctx, lits);
  }
};

// Input x, latch l := x, bad l, constraint !x.
const char* kConstrained = "aag 2 1 1 0 0 1 1\n2\n4 2\n4\n3\n";

struct Config {
  const char* name;
  std::vector<std::string> args;
};

TEST(IC3ContextsTest, QueriesMatchFreshSolvers) {
  const Config configs[] = {
      {"single", {}},
      {"multi", {"-ic3-single-trans-solver", "0"}},
      {"simple cnf, unroll 0", {"-cnf-algo", "1", "-ic3-unroll", "0"}},
      {"preproc, no relind", {"-sat-preproc", "1", "-ic3-relind", "0", "-ic3-unroll", "2"}},
      {"multi, relevance", {"-ic3-single-trans-solver", "0", "-ic3-sat-relevant", "1"}},
  };
  std::vector<std::pair<std::string, test_support::Aiger>> models;
  for (const std::string& family : test_support::model_families())
    for (bool safe : {false, true})
      models.emplace_back(family + (safe ? " safe" : " unsafe"),
                          std::move(test_support::generate(family, 4, safe, false).aig));
  models.emplace_back("constrained", read_aiger_text(kConstrained));

  int compared = 0, sat = 0;
  for (const Config& cfg : configs)
    for (auto& [name, aig] : models) {
      SCOPED_TRACE(std::string(cfg.name) + " on " + name);
      Options opts;
      opts.parse(cfg.args);
      Model model(&opts);
      ASSERT_TRUE(model.init_from_aiger(aig.get()));
      IC3 ic3(opts, &model, 0);
      ASSERT_TRUE(ic3.initialize());
      std::mt19937 rng(static_cast<unsigned>(compared + 1));
      Harness h{ic3, rng};
      const bool multi = !opts.ic3_single_trans_solver;
      for (int step = 0; step < 150; ++step) {
        const unsigned r = rng() % 12;
        if (r == 0 && tenic3::IC3TestAccess::depth(ic3) < 5) {
          ic3.new_frame();
        } else if (r < 6 && tenic3::IC3TestAccess::depth(ic3) >= 1) {
          h.add_lemma();
        } else if (r < 10) {
          const int k = static_cast<int>(
              rng() % static_cast<unsigned>(tenic3::IC3TestAccess::depth(ic3) + 1));
          const auto lits = h.random_query();
          const bool got = h.frame_query(k, lits);
          const bool want = oracle_frame(ic3, k, tenic3::IC3TestAccess::depth(ic3), lits);
          // A context of the multi layout keeps the lemmas of frames made
          // after it switched off until it is rebuilt: it is never stronger.
          if (multi && k < tenic3::IC3TestAccess::depth(ic3)) {
            if (want) {
              ASSERT_TRUE(got) << "frame " << k << " step " << step;
            }
          } else {
            ASSERT_EQ(got, want) << "frame " << k << " step " << step;
          }
          sat += want;
          ++compared;
        } else {
          const bool violated = rng() & 1;
          std::vector<unsigned long> lits;
          for (unsigned i = rng() % 3; i > 0; --i)
            lits.push_back(h.random_latch_lit());
          ASSERT_EQ(h.prop_query(violated, lits), oracle_prop(ic3, violated, lits))
              << "property query, violated " << violated << " step " << step;
          ++compared;
        }
        if (step % 25 == 24) {
          tenic3::IC3TestAccess::assumptions(ic3).clear();
          std::vector<unsigned long> lits;
          for (unsigned i = rng() % 4; i > 0; --i)
            lits.push_back(h.random_latch_lit());
          ASSERT_EQ(h.ask(tenic3::IC3TestAccess::contexts(ic3)[0], lits),
                    oracle_frame(ic3, 0, -1, lits))
              << "init";
        }
      }
      // The relevant sets kept up as lemmas came equal the ones rebuilt
      // from the frames.
      if (opts.ic3_sat_relevant)
        for (int k = 0; k <= tenic3::IC3TestAccess::depth(ic3); ++k) {
          const tenic3::CnfConv::VarSet kept = tenic3::IC3TestAccess::frame_relevant(ic3)[k];
          ic3.reset_frame_relevant(k);
          EXPECT_EQ(kept, tenic3::IC3TestAccess::frame_relevant(ic3)[k])
              << "relevant set of frame " << k;
          bool no_lemma = true;
          for (int f = k; f <= tenic3::IC3TestAccess::depth(ic3); ++f)
            no_lemma &= tenic3::IC3TestAccess::frames(ic3)[f].empty();
          EXPECT_EQ(kept.empty(), k > 0 && no_lemma && name != "constrained");
        }
      // Rebuilt contexts hold every frame from theirs up.
      for (int k = 0; k <= tenic3::IC3TestAccess::depth(ic3); ++k)
        ic3.reset_trans_solver(ic3.frame_context(k), k);
      for (int k = 0; k <= tenic3::IC3TestAccess::depth(ic3); ++k)
        for (int q = 0; q < 10; ++q) {
          const auto lits = h.random_query();
          ASSERT_EQ(h.frame_query(k, lits),
                    oracle_frame(ic3, k, tenic3::IC3TestAccess::depth(ic3), lits))
              << "rebuilt frame " << k;
        }
    }
  // The random queries are neither all satisfiable nor all unsatisfiable.
  EXPECT_GT(sat, compared / 10);
  EXPECT_LT(sat, compared - compared / 10);
}

TEST(IC3ContextsTest, PropertyContextSetup) {
  struct Case {
    const char* text;
    std::vector<std::string> args;
    bool constrained;
  } cases[] = {
      {kConstrained, {}, true},
      {kConstrained, {"-ic3-unroll", "0"}, true},
      {"aag 1 0 1 0 0 1\n2 2\n2\n", {}, false},
      {"aag 1 0 1 0 0 1\n2 2\n2\n", {"-ic3-unroll", "-3"}, false},
  };
  for (const Case& c : cases) {
    Options opts;
    opts.parse(c.args);
    LoadedModel l = load_model(c.text, &opts);
    IC3 ic3(opts, l.model.get(), 0);
    ic3.initialize();
    EXPECT_EQ(tenic3::IC3TestAccess::constraint_label(ic3) != 0, c.constrained);
    tenic3::IC3TestAccess::assumptions(ic3).clear();
    ic3.get_prop_solver(true);
    EXPECT_EQ(tenic3::IC3TestAccess::assumptions(ic3).size(), c.constrained ? 3u : 2u);
    if (ic3.unroll_depth() == 0) {
      EXPECT_EQ(tenic3::IC3TestAccess::prop_lit(ic3),
                tenic3::IC3TestAccess::contexts(ic3).back().conv->lookup(ic3.prop_aig()));
    }
    // A negative unrolling counts as none.
    EXPECT_GE(ic3.unroll_depth(), 0);
    EXPECT_EQ(ic3.unroll_depth(), std::max(0, opts.ic3_unroll));
  }
}

TEST(IC3ContextsTest, ResetPolicy) {
  for (const char* reset : {"-1", "0", "3"}) {
    SCOPED_TRACE(std::string("-ic3-sat-reset ") + reset);
    Options opts;
    opts.parse({"-ic3-sat-reset", reset});
    test_support::GeneratedModel g = test_support::generate("counter", 4, true, false);
    Model model(&opts);
    ASSERT_TRUE(model.init_from_aiger(g.aig.get()));
    IC3 ic3(opts, &model, 0);
    ic3.initialize();
    const std::uint64_t expected =
        opts.ic3_sat_reset >= 0
            ? static_cast<std::uint64_t>(opts.ic3_sat_reset)
            : static_cast<std::uint64_t>(
                  tenic3::IC3TestAccess::contexts(ic3).back().solver->default_reset_interval());
    EXPECT_EQ(tenic3::IC3TestAccess::reset_threshold(ic3), expected);
    ic3.new_frame();
    ic3.frame_context(0).garbage_count = 5000;
    ic3.reset_garbage_contexts();
    EXPECT_EQ(tenic3::IC3TestAccess::num_reset_trans(ic3), expected == 0 ? 0 : 1);
    EXPECT_EQ(ic3.frame_context(0).garbage_count, expected == 0 ? 5000u : 0u);
  }
  std::unique_ptr<tenic3::SatSolver> s(
      tenic3::SatSolverFactory::get("minisat")->new_satsolver(false));
  EXPECT_EQ(s->default_reset_interval(), 5000);
}

TEST(IC3ContextsTest, ApproximateDecisionLimit) {
  Options opts;
  test_support::GeneratedModel g = test_support::generate("counter", 3, true, false);
  Model model(&opts);
  ASSERT_TRUE(model.init_from_aiger(g.aig.get()));
  struct Case {
    int option;
    std::uint64_t samples;
    double mean, m2;
    std::uint64_t limit;
  } cases[] = {
      {7, 0, 0, 0, 7},       {-7, 0, 0, 0, 7},    {-7, 1, 42.7, 0, 42},
      {-70, 1, 42.7, 0, 70}, {-7, 3, 10, 32, 18}, // sd = sqrt(32 / 2) = 4
  };
  for (const Case& c : cases) {
    opts.ic3_sat_approx = c.option;
    IC3 ic3(opts, &model, 0);
    tenic3::IC3TestAccess::decision_samples(ic3) = c.samples;
    tenic3::IC3TestAccess::decision_mean(ic3) = c.mean;
    tenic3::IC3TestAccess::decision_m2(ic3) = c.m2;
    EXPECT_EQ(ic3.approx_decision_limit(), c.limit) << c.option << " " << c.samples;
  }
}

} // namespace
