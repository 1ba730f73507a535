// The interpolation engines "itp" and "itps": their depths, counters and
// traces on small circuits, the refusal of back ends without proofs (also
// through the C interface), and on the generated families agreement with
// berkeley-abc's "int" and "pdr", with counterexamples that replay.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libs/aiger/aiger.h"
#include "support/aiger_models.h"
#include "support/proof_sat.h"
#include "support/subprocess.h"
#include "tenic3/api/tenic3.h"
#include "tenic3/ic3/engine_run.h"
#include "tenic3/itp/ItpMc.h"
#include "tenic3/itp/ItpSeq.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/abc_oracle.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"
#include "tenic3/prover/Prover.h"

using tenic3::Verdict;

using tenic3::Options;
using tenic3::Prover;
using namespace tenic3_test;

namespace {

// The same text is expected from the library and from the C interface. The C handle is given no
// solver, so the message naming minisat also pins its default back end.
const std::string kNoProofs = "no proof generation available for solver minisat";

// bad = input: fails in an initial state.
const char* kFailsAtOnce = "aag 1 1 0 0 0 1\n2\n2\n";
// A 2-bit counter from 0, bad at 3: reached at depth 3.
const char* kCounter = "aag 6 0 2 0 4 1\n2 3\n4 11\n12\n6 4 3\n8 5 2\n10 7 9\n12 2 4\n";
// A shift line fed with 0, bad at its fourth stage: holds.
const char* kShiftLine = "aag 4 0 4 0 0 1\n2 0\n4 2\n6 4\n8 6\n8\n";
// bad = false.
const char* kNeverBad = "aag 0 0 0 0 0 1\n0\n";

// on_bound is const in the callback interface, so the list it appends to has to be mutable.
struct Bounds : Prover::SearchBoundCallback {
  mutable std::vector<unsigned> seen;
  void on_bound(unsigned bound) const override { seen.push_back(bound); }
};

// The defaults describe a run without a counterexample: loop -2, and -1 once there is a finite
// trace. An empty replay means either that the trace replayed or that no replay ran, so tests read
// it together with loop or result.
struct ItpRun {
  Verdict result = Verdict::UNDECIDED;
  Prover::Trace trace;
  int loop = -2;
  std::string replay;
  std::vector<unsigned> bounds;
  tenic3::Stats stats;
  // A missing statistic answers "absent" instead of an empty string, so a failed comparison shows
  // that the key was not there.
  std::string stat(const std::string& name) const {
    for (const auto& [n, v] : stats)
      if (n == name) return v;
    return "absent";
  }
};

// Runs one engine on a circuit text and gathers what the tests compare, checking on the way what
// holds for both engines whatever the verdict. The proof back end is registered before the
// arguments are parsed, because they name it.
ItpRun run(const std::string& engine, const char* aag, std::vector<std::string> args = {}) {
  LoadedModel l = load_model(aag);
  Options o;
  test_support::add_proof_backend(o);
  args.insert(args.begin(), {"-sat-solver", test_support::proof_backend()});
  o.parse(args);
  std::unique_ptr<Prover> p(Prover::get(engine, o, l.model.get(), 0));
  ItpRun r;
  Bounds bounds;
  EXPECT_TRUE(p->set_search_bound_callback(&bounds));
  // Before prove there is no trace to hand out, which the engine reports as -2. The bound callback
  // is also set before prove, or the completed bounds would be missed.
  EXPECT_EQ(p->get_counterexample_trace(&r.trace), -2);
  r.result = p->prove();
  r.loop = p->get_counterexample_trace(&r.trace);
  // -1 marks a counterexample without a loop. It is replayed on the AIGER record rather than on
  // the engine's model, so an error in the translation between the two would show as well.
  if (r.loop == -1) r.replay = replay_safety(l.aig.get(), l.aig->bad[0].lit, r.trace);
  Prover::Clauses invariant;
  // Neither engine hands out an invariant, not even after a proof.
  EXPECT_FALSE(p->get_final_invariant(&invariant));
  r.bounds = bounds.seen;
  r.stats = p->get_stats();
  return r;
}

TEST(ItpEngines, DepthsTracesAndBounds) {
  // A null depth leaves reached_depth unchecked. The bounds of a HOLDS case are not compared, so
  // the empty list there claims nothing.
  struct Case {
    const char* what;
    const char* engine;
    const char* aag;
    std::vector<std::string> args;
    Verdict result;
    std::size_t steps; // of the trace, 0 for none
    const char* depth;
    std::vector<unsigned> bounds;
  };
  // The counter goes 0, 1, 2, 3, so its violation takes three transitions and a trace of four
  // steps. Bounds 1 and 2 complete without a violation, hence {1, 2}; itp then reports depth 3,
  // while itps reports 2, its last completed bound. With -maxdepth 2 the search ends one
  // transition short of the bad state and stays undecided, with the same bounds.
  const Case cases[] = {
      {"itp fails at once", "itp", kFailsAtOnce, {}, Verdict::VIOLATED, 1, "0", {}},
      {"itps fails at once", "itps", kFailsAtOnce, {}, Verdict::VIOLATED, 1, "0", {}},
      {"itp counter", "itp", kCounter, {}, Verdict::VIOLATED, 4, "3", {1, 2}},
      {"itps counter", "itps", kCounter, {}, Verdict::VIOLATED, 4, "2", {1, 2}},
      {"itp counter bounded",
       "itp",
       kCounter,
       {"-maxdepth", "2"},
       Verdict::UNDECIDED,
       0,
       "2",
       {1, 2}},
      {"itps counter bounded",
       "itps",
       kCounter,
       {"-maxdepth", "2"},
       Verdict::UNDECIDED,
       0,
       "2",
       {1, 2}},
      {"itp counter window 1",
       "itp",
       kCounter,
       {"-itp-bad-window", "1"},
       Verdict::VIOLATED,
       4,
       "3",
       {1, 2}},
      {"itp counter window 0",
       "itp",
       kCounter,
       {"-itp-bad-window", "0"},
       Verdict::VIOLATED,
       4,
       "3",
       {1, 2}},
      {"itp shift line", "itp", kShiftLine, {}, Verdict::HOLDS, 0, nullptr, {}},
      {"itps shift line", "itps", kShiftLine, {"-cnf-algo", "1"}, Verdict::HOLDS, 0, nullptr, {}},
      {"itp never bad", "itp", kNeverBad, {}, Verdict::HOLDS, 0, "1", {}},
      {"itps never bad", "itps", kNeverBad, {}, Verdict::HOLDS, 0, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ItpRun r = run(c.engine, c.aag, c.args);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.trace.size(), c.steps);
    // An undecided run answers -2 just as a proof does; only a violation has a trace.
    EXPECT_EQ(r.loop, c.steps ? -1 : -2);
    if (c.steps) {
      EXPECT_EQ(r.replay, "");
    }
    if (c.depth) {
      EXPECT_EQ(r.stat("reached_depth"), c.depth);
    }
    if (c.result != Verdict::HOLDS) {
      EXPECT_EQ(r.bounds, c.bounds);
    }
  }
}

TEST(ItpEngines, Counters) {
  // Sequences: bound k yields k interpolants; the fixpoint is checked after
  // every bound, and solved at most k - 1 times at bound k.
  ItpRun r = run("itps", kCounter);
  // Bounds 1 and 2 complete on the counter, giving 1 + 2 = 3 interpolants and two fixpoint checks.
  EXPECT_EQ(r.stat("num_interpolants"), "3");
  EXPECT_EQ(r.stat("num_fixpoint_checks"), "2");
  // Four solver calls cover depths 0 to 3. The fixpoint check adds none at bound 1 and at most one
  // at bound 2, so the total is 4 or 5 depending on whether that check needs the solver.
  const int checks = std::stoi(r.stat("num_sat_checks"));
  EXPECT_GE(checks, 4);
  EXPECT_LE(checks, 5);
  // The violation in the initial state is found by the first query, before any interpolant is
  // made. The key list below is taken from this run, so it also shows that an early stop still
  // reports every statistic.
  r = run("itps", kFailsAtOnce);
  EXPECT_EQ(r.stat("num_sat_checks"), "1");
  EXPECT_EQ(r.stat("num_interpolants"), "0");
  const std::vector<std::string> seq_keys{
      "reached_depth",    "num_sat_checks", "num_fixpoint_checks",
      "num_interpolants", "clausify_time",  "solve_time",
      "itp_time",         "fixpoint_time",  "prove_time",
      "memory_used_mb"};
  std::vector<std::string> keys;
  for (const auto& kv : r.stats)
    keys.push_back(kv.first);
  // Comparing whole vectors pins the order of the keys as well as their names.
  EXPECT_EQ(keys, seq_keys);

  // The proof solver of "itp" is rebuilt once the bound and the interpolants
  // pass the threshold, and never by default; the answer stays.
  const ItpRun plain = run("itp", kCounter);
  const ItpRun reset = run("itp", kCounter, {"-ic3-sat-reset", "2"});
  EXPECT_EQ(plain.stat("num_resets"), "0");
  // Just the fact of a rebuild is checked, not how often it happens; the verdict and the trace
  // must come out as in the plain run.
  EXPECT_NE(reset.stat("num_resets"), "0");
  EXPECT_EQ(reset.result, Verdict::VIOLATED);
  EXPECT_EQ(reset.trace.size(), 4u);
  EXPECT_EQ(reset.replay, "");
  // The vector still holds the keys of itps, which would otherwise stay in front of those of itp.
  keys.clear();
  for (const auto& kv : plain.stats)
    keys.push_back(kv.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"reached_depth", "num_interpolants", "num_resets",
                                            "clausify_time", "solve_time", "itp_time", "prove_time",
                                            "memory_used_mb"}));
}

TEST(ItpEngines, BackEndsWithoutProofs) {
  for (const char* engine : {"itp", "itps"}) {
    SCOPED_TRACE(engine);
    Options o;
    o.set("-sat-solver", "minisat");
    // Through the library: the engine stops with the message.
    LoadedModel l = load_model(kShiftLine);
    // Construction and prove share the try block, so the refusal may come from either one. The
    // failure is recorded if neither throws.
    try {
      std::unique_ptr<Prover> p(Prover::get(engine, o, l.model.get(), 0));
      p->prove();
      ADD_FAILURE() << "no refusal";
    } catch (const Prover::error& e) {
      EXPECT_EQ(std::string(e.what()), kNoProofs);
    }
    // Through the C interface: -1 with the message, and "itp" still finds a
    // violation in an initial state.
    for (const char* aag : {kShiftLine, kCounter, kFailsAtOnce}) {
      SCOPED_TRACE(aag);
      AigerPtr aig = read_aiger_text(aag);
      tenic3_t* h = tenic3_new();
      ASSERT_EQ(tenic3_init(h, aig.get()), 0);
      ASSERT_EQ(tenic3_setopt(h, "-a", engine), 0);
      const int answer = tenic3_prove(h, 0);
      // Comparing aag by address works because the loop runs over the constants themselves. The
      // engine name is compared by content, since equal string literals need not share an address.
      // For itps the same circuit is still refused.
      if (aag == kFailsAtOnce && std::string(engine) == "itp") {
        EXPECT_EQ(answer, 1);
        int* w = tenic3_witness(h);
        ASSERT_NE(w, nullptr);
        int steps = 0;
        // Each step is a row ended by 0, and an empty row ends the witness. For a, b, 0, 0 the
        // inner loop stops at index 2, the outer increment moves to 3 and counts one step, and the
        // 0 there ends the loop.
        for (int i = 0; w[i] != 0; ++i, ++steps)
          while (w[i] != 0)
            ++i;
        EXPECT_EQ(steps, 1);
        tenic3_free(w);
      } else {
        EXPECT_EQ(answer, -1);
        EXPECT_EQ(std::string(tenic3_last_error_message(h)), kNoProofs);
      }
      tenic3_delete(h);
    }
  }
}

TEST(ItpEngines, LivenessToSafetyAroundThem) {
  // A ring holding one token recurs (a lasso that replays); a line filled
  // with zeros settles (holds).
  for (const char* engine : {"l2s-itp", "l2s-itps"})
    for (unsigned n : {1u, 3u})
      for (bool recurring : {true, false})
        for (const char* kind : {"0", "2"}) {
          SCOPED_TRACE(std::string(engine) + " " + std::to_string(n) +
                       (recurring ? " recurring" : " settling") + " kind " + kind);
          test_support::GeneratedModel g = test_support::make_pulse(n, recurring, recurring);
          Options o;
          test_support::add_proof_backend(o);
          // The depth cap keeps a run that finds neither a lasso nor a proof from going on without
          // end.
          o.parse(
              {"-sat-solver", test_support::proof_backend(), "-l2s-kind", kind, "-maxdepth", "20"});
          tenic3::Model m(&o);
          ASSERT_TRUE(m.init_from_aiger(g.aig.get()));
          std::unique_ptr<Prover> p(Prover::get(engine, o, &m, 0));
          const Verdict result = p->prove();
          EXPECT_EQ(result, recurring ? Verdict::VIOLATED : Verdict::HOLDS);
          Prover::Trace trace;
          const int loop = p->get_counterexample_trace(&trace);
          if (recurring) {
            // For a lasso the answer is a step index of 0 or more instead of the -1 of a finite
            // trace, and the replay needs it to close the loop.
            EXPECT_GE(loop, 0);
            EXPECT_EQ(replay_lasso(g.aig.get(), 0, trace, loop), "");
          }
        }
}

TEST(ItpEngines, AgreeWithAbcOnTheFamilies) {
  const std::string abc = test_support::find_program({"berkeley-abc"});
  if (abc.empty()) GTEST_SKIP() << "berkeley-abc is not installed";
  test_support::TempDir dir;
  // The order matters: the first two settings run on both engines, the last two on itp alone,
  // through the index test below.
  const std::vector<std::vector<std::string>> settings = {
      {}, {"-cnf-algo", "1"}, {"-itp-bad-window", "0"}, {"-ic3-sat-reset", "3"}};
  for (const std::string& family : test_support::model_families())
    for (bool safe : {true, false})
      for (unsigned n : {2u, 3u, 4u}) {
        SCOPED_TRACE(family + " " + std::to_string(n) + (safe ? " safe" : " unsafe"));
        test_support::GeneratedModel g = test_support::generate(family, n, safe, false);
        // The name leaves out safe, so the unsafe model overwrites the safe one of the same family
        // and size. Each file is written right before abc reads it, so the two do not mix.
        const std::string file = dir.path() + "/" + family + std::to_string(n) + ".aig";
        ASSERT_TRUE(aiger_open_and_write_to_file(g.aig.get(), file.c_str()));
        const int by_int = abc_engine(abc, file, "int");
        const int by_pdr = abc_pdr(abc, file);
        // pdr is the reference for the verdicts below, so it must decide every model. int may give
        // up with -1, and then it is not compared.
        ASSERT_NE(by_pdr, -1);
        if (by_int != -1) {
          EXPECT_EQ(by_int, by_pdr);
        }
        for (const char* engine : {"itp", "itps"})
          for (std::size_t s = 0; s < settings.size(); ++s) {
            if (std::string(engine) == "itps" && s > 1) continue; // itp's own options
            std::vector<std::string> args{"-sat-solver", test_support::proof_backend()};
            args.insert(args.end(), settings[s].begin(), settings[s].end());
            Options with_backend;
            test_support::add_proof_backend(with_backend);
            const EngineRun r = run_engine(engine, g.aig.get(), args, with_backend);
            const std::string label = std::string(engine) + " " + joined(args);
            // The check above has ruled out -1, so an answer other than 1 counts as a violation.
            EXPECT_EQ(r.result, by_pdr == 1 ? Verdict::HOLDS : Verdict::VIOLATED) << label;
            EXPECT_EQ(r.loop, r.result == Verdict::VIOLATED ? -1 : -2) << label;
            if (r.result == Verdict::VIOLATED) {
              EXPECT_EQ(r.replay, "") << label;
            }
            EXPECT_FALSE(r.has_invariant) << label;
          }
      }
}

} // namespace
