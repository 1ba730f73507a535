// The dual-reachability ("dar") and hybrid interpolation/IC3 ("avy")
// engines: without a proof-producing back end both refuse to run; with the
// proof-recording test solver they agree with berkeley-abc's int and pdr on
// the generated families, their counterexamples replay on the AIGER record,
// Avy's invariants pass the library's checker, and the engines' own
// self-checks (reachability sequences, sequence interpolants, frames) hold
// on every iteration.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "libs/aiger/aiger.h"
#include "support/aiger_models.h"
#include "support/proof_sat.h"
#include "support/subprocess.h"
#include "tenic3/ic3/ic3_test_access.h"
#include "tenic3/api/tenic3.h"
#include "tenic3/ic3/AvyIC3.h"
#include "tenic3/ic3/engine_run.h"
#include "tenic3/itp/Avy.h"
#include "tenic3/itp/ItpDar.h"
#include "tenic3/live/L2S.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/abc_oracle.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"
#include "tenic3/session/Session.h"

using tenic3::Verdict;

using tenic3::Avy;
using tenic3::AvyIC3;
using tenic3::ItpDar;
using tenic3::Options;
using tenic3::Prover;
using namespace tenic3_test;

namespace {

// Proof-recording solvers where a proof is asked for, MiniSat elsewhere:
// Avy's embedded IC3 needs the scopes the test solver does not have.
class ProofOrMinisatFactory : public tenic3::SatSolverFactory {
public:
  tenic3::SatSolver* new_satsolver(bool proof) override {
    if (proof) return new test_support::ProofSat();
    return tenic3::SatSolverFactory::get("minisat-core")->new_satsolver(false);
  }
};

std::string mixed_backend() {
  return "test-proof-minisat";
}

// Adds both test back ends to the options.
void add_test_backends(Options& o) {
  static ProofOrMinisatFactory mixed;
  test_support::add_proof_backend(o);
  o.add_sat_solver(mixed_backend(), &mixed);
}

Options test_options() {
  Options o;
  add_test_backends(o);
  return o;
}

// The settings each engine runs under on the families.
std::vector<std::vector<std::string>> settings(const std::string& engine) {
  const std::string proof = test_support::proof_backend();
  if (engine == "dar")
    return {{"-sat-solver", proof},
            {"-sat-solver", proof, "-cnf-algo", "1"},
            {"-sat-solver", mixed_backend()}};
  return {{"-sat-solver", mixed_backend()},
          {"-sat-solver", mixed_backend(), "-cnf-algo", "1", "-seed", "5"},
          {"-sat-solver", mixed_backend(), "-ic3-indgen-mic", "1"}};
}

class BoundRecorder : public Prover::SearchBoundCallback {
public:
  void on_bound(unsigned bound) const override { bounds.push_back(bound); }
  mutable std::vector<unsigned> bounds;
};

// Runs `run` with standard output captured; answers the output.
template <class F> std::string captured(F run) {
  std::ostringstream out;
  std::streambuf* old = std::cout.rdbuf(out.rdbuf());
  run();
  std::cout.rdbuf(old);
  return out.str();
}

Options options_for(const std::vector<std::string>& args) {
  Options o = test_options();
  o.parse(args);
  return o;
}

// A latch that is 1 initially; bad when it is 1.
const char* kBadInit = "aag 1 0 1 0 0 1\n2 2 1\n2\n";
// A latch that becomes 1 after one step; bad when it is 1.
const char* kBadAfterOne = "aag 1 0 1 0 0 1\n2 1\n2\n";
// A latch that stays 0; bad when it is 1.
const char* kStuck = "aag 1 0 1 0 0 1\n2 2\n2\n";
// A latch that stays 0 and a bad state that never holds.
const char* kTrue = "aag 1 0 1 0 0 1\n2 2\n0\n";
// A latch that stays 0 and a constraint on the input.
const char* kInputInit = "aag 2 1 1 0 0 1 1\n2\n4 4\n4\n2\n";
// A justice property only.
const char* kJustice = "aag 1 0 1 0 0 0 0 1 0\n2 2\n1\n2\n";
// A latch that copies the input, which the constraint keeps 0; bad when
// the latch is 1.
const char* kConstrained = "aag 2 1 1 0 0 1 1\n2\n4 2\n4\n3\n";
// A latch that is 1 at step 1 only (a second latch, set at step 1, turns
// it off), justice on it: accepted once, so the justice property holds
// although its signal does not stay 0.
const char* kJusticeOnce = "aag 2 0 2 0 0 0 0 1 0\n2 5\n4 1\n1\n2\n";

TEST(DarAvy, MinisatHasNoProofs) {
  LoadedModel l = load_model(kStuck);
  for (const char* engine : {"dar", "avy"}) {
    SCOPED_TRACE(engine);
    // The engines refuse at construction ...
    try {
      std::unique_ptr<Prover> p(Prover::get(engine, Options(), l.model.get(), 0));
      ADD_FAILURE() << "made an engine without proofs";
    } catch (const Prover::error& e) {
      EXPECT_STREQ(e.what(), "no proof generation available for solver minisat");
    }
    // ... and the C interface answers -1 with the message.
    tenic3_t* h = tenic3_new();
    ASSERT_EQ(tenic3_init(h, l.aig.get()), 0);
    ASSERT_EQ(tenic3_setopt(h, "-a", engine), 0);
    EXPECT_EQ(tenic3_prove(h, 0), -1);
    EXPECT_STREQ(tenic3_last_error_message(h), "no proof generation available for solver minisat");
    tenic3_delete(h);
  }
  // Liveness to safety around them makes its inner engine only when it runs.
  for (const char* engine : {"l2s-dar", "l2s-avy"}) {
    std::unique_ptr<Prover> p(Prover::get(engine, Options(), l.model.get(), 0));
    EXPECT_NE(dynamic_cast<tenic3::L2S*>(p.get()), nullptr) << engine;
  }
}

// Both engines on the small cases every run must get right.
TEST(DarAvy, SmallCases) {
  struct Case {
    const char* model;
    Verdict expected;
    std::size_t steps; // of the trace, for a failure
  };
  const std::vector<Case> cases = {{kBadInit, Verdict::VIOLATED, 1},
                                   {kBadAfterOne, Verdict::VIOLATED, 2},
                                   {kStuck, Verdict::HOLDS, 0},
                                   {kTrue, Verdict::HOLDS, 0},
                                   {kConstrained, Verdict::HOLDS, 0}};
  for (const std::string engine : {"dar", "avy"})
    for (const auto& args : settings(engine))
      for (const Case& c : cases) {
        SCOPED_TRACE(engine + " " + joined(args) + c.model);
        LoadedModel l = load_model(c.model);
        EngineRun r = run_engine(engine, l.aig.get(), args, test_options());
        // Avy leaves initial states that depend on inputs undecided.
        if (engine == "avy" && c.model == kConstrained) {
          EXPECT_EQ(r.result, Verdict::UNDECIDED);
          continue;
        }
        EXPECT_EQ(r.result, c.expected);
        if (c.expected == Verdict::VIOLATED) {
          EXPECT_EQ(r.trace.size(), c.steps);
          EXPECT_EQ(r.replay, "");
        } else {
          EXPECT_EQ(r.loop, -2);
          // Avy hands out an invariant the checker accepts; dar none.
          EXPECT_EQ(r.has_invariant, engine == "avy");
          if (engine == "avy") {
            EXPECT_EQ(r.invariant_check, "");
          }
        }
      }
}

// The answers agree with berkeley-abc's interpolation and pdr engines, and
// what the engines hand out passes its check.
TEST(DarAvy, AgreeWithAbcOnFamilies) {
  const bool ran = for_each_family_with_pdr(
      {2, 3, 4},
      [](test_support::GeneratedModel& g, Verdict answer) {
        for (const std::string engine : {"dar", "avy"})
          for (const auto& args : settings(engine)) {
            const std::string label = engine + " " + joined(args);
            EngineRun r = run_engine(engine, g.aig.get(), args, test_options());
            if (engine == "avy") {
              expect_checked_answer(r, answer, label);
              continue;
            }
            EXPECT_EQ(r.result, answer) << label;
            if (r.result == Verdict::VIOLATED) {
              EXPECT_EQ(r.replay, "") << label;
            }
            if (r.result == Verdict::HOLDS) {
              EXPECT_FALSE(r.has_invariant) << label;
            }
          }
      },
      true);
  if (!ran) GTEST_SKIP() << "berkeley-abc is not installed";
}

// Through the C interface, as a caller sees them: the answers match the
// generated models, avy's invariant passes the certificate check, dar
// (which keeps none) has no witness for a proof, counterexamples come back
// as rows of AIGER literals of the loaded model and replay there, also
// after sequential simplification.
TEST(DarAvy, ThroughTheSession) {
  // The whole pipeline of the C interface (simplification, the working
  // copy, the witness mapped back), run by the session, whose options take
  // the test's own back ends.
  for (const std::string engine : {"dar", "avy"})
    for (const char* simpl : {"0", "2"}) {
      const std::string backend = engine == "dar" ? test_support::proof_backend() : mixed_backend();
      for_each_generated_model({3}, [&](test_support::GeneratedModel& g, Verdict expected) {
        SCOPED_TRACE(engine + " -simpl " + simpl);
        tenic3::Session session;
        add_test_backends(session.options());
        ASSERT_EQ(session.init(g.aig.get()), 0);
        for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
                 {"-a", engine}, {"-sat-solver", backend}, {"-simpl", simpl}})
          ASSERT_TRUE(session.options().set(name, value)) << name;
        // The session answers with the verdict's number.
        ASSERT_EQ(session.prove(0), static_cast<int>(expected)) << session.last_error();
        const Prover::Clauses* w = session.witness();
        if (expected == Verdict::HOLDS && engine == "dar") {
          EXPECT_EQ(w, nullptr);
        } else {
          ASSERT_NE(w, nullptr) << session.last_error();
          if (expected == Verdict::HOLDS) {
            EXPECT_EQ(session.check_witness(nullptr), 1);
          } else {
            TraceValues trace;
            for (const std::vector<unsigned long>& step : *w) {
              trace.emplace_back();
              for (unsigned long l : step) {
                const int var = tenic3::AigManager::aig_var_index(l);
                if (tenic3::AigManager::aig_is_leaf(l) && var >= 1 &&
                    static_cast<unsigned>(var) <= session.maxvar())
                  trace.back()[static_cast<unsigned>(var)] = !tenic3::AigManager::aig_is_negated(l);
              }
            }
            EXPECT_EQ(replay_safety(g.aig.get(), g.aig->bad[0].lit, trace), "");
          }
        }
        tenic3::Stats stats;
        ASSERT_TRUE(session.stats(&stats));
        ASSERT_FALSE(stats.empty());
        EXPECT_EQ(stats[0].first, "reached_depth");
      });
    }
}

// After a proof or a refutation, dar's forward sequence over-approximates
// the reachable states step by step and misses the bad states, and its
// backward sequence does the same for the states that reach them.
TEST(DarAvy, DarSequencesKeepTheirInvariants) {
  for_each_generated_model({2, 3}, [](test_support::GeneratedModel& g, Verdict expected) {
    Options o = options_for({"-sat-solver", test_support::proof_backend()});
    tenic3::Model model(&o);
    ASSERT_TRUE(model.init_from_aiger(g.aig.get()));
    ItpDar dar(o, &model, 0);
    EXPECT_EQ(dar.prove(), expected);
    if (dar.forward().empty()) return;
    EXPECT_TRUE(dar.debug_check_rs(false));
    EXPECT_TRUE(dar.debug_check_rs(true));
    // The self-check sees a broken sequence: the bad states themselves as
    // an interpolant of the first local query.
    const unsigned long bad = dar.setup_init_trans();
    EXPECT_FALSE(dar.debug_check_loc_itp(0, 0, bad, false));
  });
}

// Avy driven step by step as prove does: every sequence interpolant fits
// the labelled unrolling it came from, and the frames that mksafe hands
// back are a safe, inductive sequence.
TEST(DarAvy, AvyInterpolantsAndFramesCheck) {
  for_each_generated_model({2, 3}, [](test_support::GeneratedModel& g, Verdict expected) {
    Options o = options_for({"-sat-solver", mixed_backend()});
    tenic3::Model model(&o);
    ASSERT_TRUE(model.init_from_aiger(g.aig.get()));
    Avy avy(o, &model, 0);
    ASSERT_TRUE(avy.setup_init_trans());
    if (!avy.check_init()) {
      EXPECT_EQ(expected, Verdict::VIOLATED);
      return;
    }
    avy.new_frame();
    avy.new_frame();
    AvyIC3 ic3(o, &model, 0);
    ic3.init();
    for (int iteration = 0; iteration < 40; ++iteration) {
      const int j0 = avy.get_interpolants();
      if (j0 < 0) {
        EXPECT_EQ(expected, Verdict::VIOLATED);
        return;
      }
      ASSERT_TRUE(avy.debug_check_interpolants(avy.interpolants())) << iteration;
      Avy::Frames& frames = avy.frames();
      ic3.mksafe(frames, j0, avy.interpolants());
      ASSERT_TRUE(avy.debug_check_trace(frames)) << iteration;
      for (std::size_t k = 1; k < frames.size(); ++k)
        if (frames[k].empty()) {
          EXPECT_EQ(expected, Verdict::HOLDS);
          return;
        }
      avy.new_frame();
    }
    ADD_FAILURE() << "no verdict after 40 iterations";
  });
}

TEST(DarAvy, VerboseOutputAndBounds) {
  struct Case {
    std::string engine;
    const char* model;
    Verdict expected;
    std::string output;
    std::vector<unsigned> bounds;
  };
  const std::vector<Case> cases = {
      // Local strengthening from k = 0 closes the forward sequence at once.
      {"dar", kStuck, Verdict::HOLDS, "0: +-\n2: \n", {0}},
      // The global step reaches B_0 at once: no bound is completed.
      {"dar", kBadAfterOne, Verdict::VIOLATED, "0: \n", {}},
      // Every query of the first iteration is satisfiable.
      {"avy", kBadAfterOne, Verdict::VIOLATED, "0: *\n", {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine + " " + c.model);
    const std::string backend = c.engine == "dar" ? test_support::proof_backend() : mixed_backend();
    Options o = options_for({"-sat-solver", backend, "-verb", "1"});
    LoadedModel l = load_model(c.model, &o);
    std::unique_ptr<Prover> p(Prover::get(c.engine, o, l.model.get(), 0));
    BoundRecorder bounds;
    EXPECT_TRUE(p->set_search_bound_callback(&bounds));
    Verdict result = Verdict::UNDECIDED;
    EXPECT_EQ(captured([&] { result = p->prove(); }), c.output);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(bounds.bounds, c.bounds);
  }
  // On a deeper failure the bounds count up once per completed iteration.
  test_support::GeneratedModel g = test_support::generate("counter", 3, false, false);
  for (const std::string engine : {"dar", "avy"}) {
    const std::string backend = engine == "dar" ? test_support::proof_backend() : mixed_backend();
    Options o = options_for({"-sat-solver", backend});
    tenic3::Model model(&o);
    ASSERT_TRUE(model.init_from_aiger(g.aig.get()));
    std::unique_ptr<Prover> p(Prover::get(engine, o, &model, 0));
    BoundRecorder bounds;
    p->set_search_bound_callback(&bounds);
    EXPECT_EQ(p->prove(), Verdict::VIOLATED) << engine;
    for (std::size_t i = 0; i < bounds.bounds.size(); ++i)
      EXPECT_EQ(bounds.bounds[i], i) << engine;
  }
}

// A liveness property is no safety property: dar leaves it undecided
// instead of answering for the negated accepting signal.
TEST(DarAvy, DarLeavesLivenessUndecided) {
  for (const char* model : {kJustice, kJusticeOnce}) {
    Options o = options_for({"-sat-solver", test_support::proof_backend()});
    LoadedModel l = load_model(model, &o);
    ASSERT_EQ(l.model->properties().at(0).kind, tenic3::Property::LIVENESS);
    ItpDar dar(o, l.model.get(), 0);
    EXPECT_EQ(dar.prove(), Verdict::UNDECIDED) << model;
    EXPECT_EQ(dar.get_counterexample_trace(nullptr), -2);
  }
}

// What Avy does not handle ends undecided, with its message when verbose.
TEST(DarAvy, AvyUnhandledProperties) {
  struct Case {
    const char* model;
    std::string message;
  };
  for (const Case& c : {Case{kJustice, "Avy does not support liveness properties yet\n"},
                        Case{kInputInit, "Avy does not support inputs in init\n"}})
    for (int verb : {0, 1}) {
      SCOPED_TRACE(c.message + std::to_string(verb));
      Options o = options_for({"-sat-solver", mixed_backend(), "-verb", std::to_string(verb)});
      LoadedModel l = load_model(c.model, &o);
      Avy avy(o, l.model.get(), 0);
      Verdict result = Verdict::VIOLATED;
      EXPECT_EQ(captured([&] { result = avy.prove(); }), verb ? c.message : "");
      EXPECT_EQ(result, Verdict::UNDECIDED);
      Prover::Clauses invariant;
      EXPECT_FALSE(avy.get_final_invariant(&invariant));
      EXPECT_EQ(avy.get_counterexample_trace(nullptr), -2);
    }
}

TEST(DarAvy, StatisticsAndWitnessAccess) {
  const std::vector<std::string> dar_keys = {
      "reached_depth",      "num_sat_checks",   "num_fixpoint_checks", "num_loc_strengthen",
      "num_glb_strengthen", "num_interpolants", "clausify_time",       "solve_time",
      "itp_time",           "fixpoint_time",    "prove_time",          "memory_used_mb"};
  const std::vector<std::string> avy_keys = {"reached_depth", "num_interpolants", "clausify_time",
                                             "solve_time",    "itp_time",         "ic3_time",
                                             "prove_time",    "memory_used_mb"};
  test_support::GeneratedModel g = test_support::generate("shift", 3, true, false);
  for (const std::string engine : {"dar", "avy"}) {
    SCOPED_TRACE(engine);
    const std::string backend = engine == "dar" ? test_support::proof_backend() : mixed_backend();
    EngineRun r = run_engine(engine, g.aig.get(), {"-sat-solver", backend}, test_options());
    EXPECT_EQ(r.result, Verdict::HOLDS);
    EXPECT_EQ(r.loop, -2);
    const std::vector<std::string>& keys = engine == "dar" ? dar_keys : avy_keys;
    ASSERT_EQ(r.stats.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(r.stats[i].first, keys[i]);
      const bool time = keys[i].find("_time") != std::string::npos;
      EXPECT_EQ(r.stats[i].second.find('.') != std::string::npos, time) << keys[i];
    }
    EXPECT_NE(r.stat("num_interpolants"), "0");
  }
}

// The embedded IC3 is inert as a prover, runs one verbosity level lower,
// and copies frames back unchanged when no level is to be made safe.
TEST(DarAvy, AvyIC3Basics) {
  Options o = options_for({"-verb", "2", "-ic3-unroll", "3", "-ic3-single-trans-solver", "0"});
  LoadedModel l = load_model(kStuck, &o);
  AvyIC3 ic3(o, l.model.get(), 0);
  EXPECT_EQ(tenic3::IC3TestAccess::verbosity(ic3), 1);
  EXPECT_EQ(tenic3::IC3TestAccess::options(ic3).ic3_unroll, 0);
  EXPECT_TRUE(tenic3::IC3TestAccess::options(ic3).ic3_single_trans_solver);
  EXPECT_EQ(ic3.prove(), Verdict::UNDECIDED);
  EXPECT_TRUE(ic3.get_stats().empty());
  BoundRecorder bounds;
  EXPECT_FALSE(ic3.set_search_bound_callback(&bounds));
  EXPECT_EQ(ic3.get_counterexample_trace(nullptr), -2);
  ASSERT_TRUE(ic3.init());
  const unsigned long latch = l.model->statevars()[0];
  AvyIC3::Frames frames = {{}, {{latch}}};
  const std::vector<unsigned long> itps = {l.model->aig_mgr->aig_true()};
  std::string out = captured([&] { EXPECT_TRUE(ic3.mksafe(frames, 1, itps)); });
  EXPECT_EQ(out, "");
  EXPECT_EQ(frames, (AvyIC3::Frames{{}, {{latch}}}));
  // Frame 1 is the clause of its cube; frame 0 the initial states.
  EXPECT_EQ(ic3.frame(1), tenic3::AigManager::aig_not(latch));
  EXPECT_EQ(ic3.frame(0), l.model->init_relation());
}

} // namespace
