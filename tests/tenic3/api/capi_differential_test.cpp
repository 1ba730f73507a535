// tenic3_prove through the C interface on the generated families, with
// every sequential simplification setting: safety answers agree with
// berkeley-abc's pdr wherever an engine decides, counterexamples replay on
// the AIGER record as loaded, invariants (reduced or not, never growing)
// pass the library's check and the SMT-LIB script check of z3 and cvc5;
// justice answers of the k-liveness, liveness-to-safety and BMC engines,
// with and without stabilising constraints, agree with one another, their
// lassos replay and k-liveness certificates check.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "libs/aiger/aiger.h"
#include "support/aiger_models.h"
#include "support/subprocess.h"
#include "tenic3/api/tenic3.h"
#include "tenic3/model/abc_oracle.h"
#include "tenic3/model/model_fixture.h"

using namespace tenic3_test;

namespace {

// One prove through the C interface and what it handed out.
struct CRun {
  int result = -1;
  int loop = -2;
  // Witness rows: trace steps or invariant clauses, AIGER literals.
  std::vector<std::vector<int>> rows;
  int checked = -1; // tenic3_check_witness after a proof
  std::string error;
};

struct Handle {
  tenic3_t* h = tenic3_new();
  ~Handle() { tenic3_delete(h); }
};

// The settings of a run as option name, value pairs.
typedef std::vector<std::pair<std::string, std::string>> Settings;

std::string describe(const Settings& settings) {
  std::string out;
  for (const auto& [name, value] : settings)
    out += " " + name + " " + value;
  return out;
}

// Proves property `prop` with the settings; on a proof, checks the
// certificate and, when `script` names a file, writes its script there.
CRun prove(aiger* aig, unsigned prop, const Settings& settings, bool liveness,
           const std::string& script = "") {
  CRun run;
  Handle h;
  if (tenic3_init(h.h, aig) != 0) return run;
  for (const auto& [name, value] : settings)
    EXPECT_EQ(tenic3_setopt(h.h, name.c_str(), value.c_str()), 0) << name;
  run.result = tenic3_prove(h.h, prop);
  run.error = tenic3_last_error_message(h.h);
  if (run.result != 0 && run.result != 1) return run;
  int* w = tenic3_witness(h.h);
  if (!w) {
    run.error = tenic3_last_error_message(h.h);
    return run;
  }
  size_t i = 0;
  if (run.result == 1 && liveness) run.loop = w[i++];
  for (; w[i] != 0; ++i) {
    run.rows.emplace_back();
    for (; w[i] != 0; ++i)
      run.rows.back().push_back(w[i]);
  }
  tenic3_free(w);
  if (run.result == 0) {
    run.checked = tenic3_check_witness(h.h);
    if (!script.empty()) {
      EXPECT_EQ(tenic3_dump_check_witness(h.h, script.c_str()), 0);
    }
  }
  return run;
}

// A trace of witness rows as values by variable index.
TraceValues values(const std::vector<std::vector<int>>& rows) {
  TraceValues out;
  for (const std::vector<int>& row : rows) {
    out.emplace_back();
    for (int l : row)
      if (l > 1) out.back()[static_cast<unsigned>(l / 2)] = (l & 1) == 0;
  }
  return out;
}

struct Solvers {
  std::string z3 = test_support::find_program({"z3"});
  std::string cvc5 = test_support::find_program({"cvc5"});

  // Whether every installed solver answers only "unsat" to the script.
  std::string refuted(const std::string& file) const {
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{z3, file},
          std::vector<std::string>{cvc5, "--incremental", file}}) {
      if (argv[0].empty()) continue;
      std::istringstream in(test_support::run_program(argv).output);
      int unsat = 0;
      for (std::string word; in >> word;) {
        if (word != "unsat") return argv[0] + " answers " + word;
        ++unsat;
      }
      if (unsat == 0) return argv[0] + " answers nothing";
    }
    return "";
  }
};

std::vector<Settings> simplification_settings() {
  std::vector<Settings> out;
  for (const char* simpl : {"0", "1", "2", "3"})
    for (const char* td : {"0", "5"})
      out.push_back({{"-simpl", simpl}, {"-simpl-td", td}});
  return out;
}

TEST(CApiDifferentialTest, SafetyAgreesWithPdrAndWitnessesCheck) {
  const std::string abc = test_support::find_program({"berkeley-abc"});
  if (abc.empty()) GTEST_SKIP() << "berkeley-abc is not installed";
  Solvers solvers;
  test_support::TempDir dir;
  const std::string script = dir.path() + "/cert.smt2";
  for (const std::string& family : test_support::model_families())
    for (unsigned n : {3u, 5u})
      for (bool safe : {true, false}) {
        const std::string name = family + " " + std::to_string(n) + (safe ? " safe" : " unsafe");
        test_support::GeneratedModel g = test_support::generate(family, n, safe);
        // pdr reads the safety part only.
        const std::string file = dir.path() + "/model.aig";
        ASSERT_TRUE(aiger_open_and_write_to_file(
            test_support::generate(family, n, safe, false).aig.get(), file.c_str()));
        const int oracle = abc_pdr(abc, file);
        ASSERT_NE(oracle, -1) << name;
        // Interpolation, where it decides, gives the same answer.
        const int itp = abc_engine(abc, file, "int");
        if (itp != -1) {
          EXPECT_EQ(itp, oracle) << name << " (int)";
        }
        const int expected = oracle == 1 ? 0 : 1;
        for (const Settings& base : simplification_settings())
          for (const char* engine : {"ic3", "bmc", "ind"}) {
            Settings settings = base;
            settings.push_back({"-a", engine});
            if (std::string(engine) != "ic3") settings.push_back({"-maxdepth", "12"});
            SCOPED_TRACE(name + describe(settings));
            const CRun run = prove(g.aig.get(), 0, settings, false);
            ASSERT_NE(run.result, -1) << run.error;
            if (run.result == 2) continue;
            ASSERT_EQ(run.result, expected);
            if (run.result == 1) {
              EXPECT_EQ(replay_safety(g.aig.get(), g.aig->bad[0].lit, values(run.rows)), "");
              continue;
            }
            // k-induction proves without an invariant.
            if (std::string(engine) != "ic3") {
              EXPECT_EQ(run.error, "error computing witness");
              continue;
            }
            EXPECT_EQ(run.checked, 1);
            // The reduced invariant: never more clauses, still a certificate.
            settings.push_back({"-reduce-inv", "1"});
            const CRun reduced = prove(g.aig.get(), 0, settings, false, script);
            ASSERT_EQ(reduced.result, 0);
            EXPECT_LE(reduced.rows.size(), run.rows.size());
            EXPECT_EQ(reduced.checked, 1);
            EXPECT_EQ(solvers.refuted(script), "");
          }
      }
}

TEST(CApiDifferentialTest, JusticeEnginesAgreeAndWitnessesCheck) {
  const std::vector<Settings> simplifications = {
      {},
      {{"-simpl", "1"}},
      {{"-simpl", "3"}, {"-simpl-td", "5"}},
      {{"-simpl-live-extract", "1"}},
      {{"-simpl-live-extract", "2"}, {"-live-extract-encoding", "1"}},
      {{"-simpl-live-extract", "3"}, {"-live-extract-encoding", "2"}},
      {{"-simpl", "1"}, {"-simpl-live-extract", "1"}, {"-live-extract-encoding", "2"}}};
  for (const std::string& family : test_support::model_families())
    for (unsigned n : {3u, 5u})
      for (bool safe : {true, false}) {
        const std::string name = family + " " + std::to_string(n) + (safe ? " safe" : " unsafe");
        test_support::GeneratedModel g = test_support::generate(family, n, safe);
        std::map<std::string, int> answers;
        for (const Settings& base : simplifications)
          for (const char* engine : {"ic3", "l2s-ic3", "l2s-ind", "bmc", "rlive"}) {
            Settings settings = base;
            settings.push_back({"-a", engine});
            settings.push_back({"-maxdepth", "12"});
            SCOPED_TRACE(name + describe(settings));
            const CRun run = prove(g.aig.get(), 1, settings, true);
            ASSERT_NE(run.result, -1) << run.error;
            if (run.result == 2) continue;
            answers[describe(settings)] = run.result;
            if (run.result == 1) {
              EXPECT_EQ(replay_lasso(g.aig.get(), 0, values(run.rows), run.loop), "");
            } else if (std::string(engine) == "ic3") {
              // Encoding 1 strengthens the combined justice signal but keeps
              // the fairness conditions the checker counts: with several
              // conditions the certificate may be refused, never accepted
              // wrongly or failed.
              const bool combined =
                  describe(settings).find("-live-extract-encoding 1") != std::string::npos;
              if (combined) {
                EXPECT_NE(run.checked, -1);
              } else {
                EXPECT_EQ(run.checked, 1);
              }
            }
          }
        SCOPED_TRACE(name);
        ASSERT_FALSE(answers.empty());
        for (const auto& [setting, answer] : answers)
          EXPECT_EQ(answer, answers.begin()->second) << setting;
      }
}

// RLive through the C interface: a model whose initial states reach no
// fair state holds after one query from the initial states, as the
// statistics tell.
TEST(CApiDifferentialTest, RLiveHoldsAfterOneQueryWithoutFairStates) {
  test_support::GeneratedModel g = test_support::generate("counter", 3, true);
  Handle h;
  ASSERT_EQ(tenic3_init(h.h, g.aig.get()), 0);
  ASSERT_EQ(tenic3_setopt(h.h, "-a", "rlive"), 0);
  ASSERT_EQ(tenic3_prove(h.h, 1), 0) << tenic3_last_error_message(h.h);
  char** stats = tenic3_stats(h.h);
  ASSERT_NE(stats, nullptr);
  std::map<std::string, std::string> values;
  for (char** s = stats; *s; s += 2)
    values[s[0]] = s[1];
  for (char** s = stats; *s; ++s)
    tenic3_free(*s);
  tenic3_free(stats);
  EXPECT_EQ(values["num_initial_prove_checks"], "1");
  EXPECT_EQ(values["num_sequence_prove_checks"], "0");
  EXPECT_EQ(values["num_shoals"], "0");
}

} // namespace

namespace {

// The k-liveness certificate checker took the fairness monitors as set one
// at a time, in order: a proof whose conditions held at once (the same
// literal twice, or two literals true together) was refuted. Every proof's
// certificate is accepted, and the liveness-to-safety engines agree.
TEST(CApiDifferentialTest, KLivenessCertificateOfConditionsSeenTogetherAccepted) {
  const char* models[] = {
      // l: 0, then 1 forever; justice {!l, !l}, then {!l}.
      "aag 1 0 1 0 0 0 0 1 0\n2 1\n2\n3\n3\n",
      "aag 1 0 1 0 0 0 0 1 0\n2 1\n1\n3\n",
      // Two uninitialised latches, both false from step 1; justice {true, m}.
      "aag 4 0 2 0 2 0 0 1 0\n2 8 2\n4 6 4\n2\n9\n4\n6 4 5\n8 4 6\n",
      // l: 0, 1, ...; m follows l; justice {!l, !m}.
      "aag 2 0 2 0 0 0 0 1 0\n2 1\n4 2\n2\n3\n5\n",
  };
  for (const char* text : models)
    for (const Settings& extra :
         std::vector<Settings>{{}, {{"-simpl", "1"}}, {{"-simpl-live-extract", "1"}}}) {
      SCOPED_TRACE(std::string(text) + describe(extra));
      AigerPtr aig = read_aiger_text(text);
      Settings ic3 = extra;
      ic3.push_back({"-a", "ic3"});
      const CRun run = prove(aig.get(), 0, ic3, true);
      EXPECT_EQ(run.result, 0) << run.error;
      EXPECT_EQ(run.checked, 1) << run.error;
      for (const char* engine : {"l2s-ic3", "l2s-aic3", "rlive"})
        EXPECT_EQ(prove(aig.get(), 0, {{"-a", engine}}, true).result, 0) << engine;
    }
}

// Clauses over a latch that simplification made constant were imported
// into the working model, where the latch is gone, and the engine crashed
// converting them; such clauses are left out and the answer is the same.
TEST(CApiDifferentialTest, InitialClausesOverALatchSimplificationRemoved) {
  // The only latch is constant true; bad when it is false.
  AigerPtr aig = read_aiger_text("aag 1 0 1 0 0 1\n2 1 1\n3\n");
  const int clauses[] = {2, 0, 0};
  for (const char* simpl : {"0", "1", "2", "3"})
    for (const char* engine : {"ic3", "aic3", "bmc", "ind"}) {
      Handle h;
      ASSERT_EQ(tenic3_init(h.h, aig.get()), 0);
      ASSERT_EQ(tenic3_setopt(h.h, "-simpl", simpl), 0);
      ASSERT_EQ(tenic3_setopt(h.h, "-a", engine), 0);
      ASSERT_EQ(tenic3_setopt(h.h, "-maxdepth", "5"), 0);
      ASSERT_EQ(tenic3_set_initial_clauses(h.h, clauses), 0);
      const int r = tenic3_prove(h.h, 0);
      EXPECT_NE(r, 1) << engine << " -simpl " << simpl;
      EXPECT_NE(r, -1) << engine << " -simpl " << simpl << ": " << tenic3_last_error_message(h.h);
    }
}

// With -full-cex, ic3's counterexamples left out the inputs (and the
// latches) its lifted trace did not need; every engine's trace lists every
// input and latch of the loaded model at every step, and replays.
TEST(CApiDifferentialTest, FullCexListsEveryInputAndLatch) {
  std::mt19937 rng(7);
  for (int round = 0; round < 12; ++round) {
    std::string text = random_aag(rng, 1 + rng() % 3, 1 + rng() % 3, 3 + rng() % 5);
    AigerPtr aig = read_aiger_text(text);
    for (const char* engine : {"bmc", "ic3", "aic3", "ind"}) {
      SCOPED_TRACE(text + engine);
      const CRun run = prove(aig.get(), 0, {{"-a", engine}, {"-maxdepth", "12"}}, false);
      if (run.result != 1) continue;
      const TraceValues trace = values(run.rows);
      for (size_t step = 0; step < trace.size(); ++step) {
        for (unsigned i = 0; i < aig->num_inputs; ++i)
          EXPECT_TRUE(trace[step].count(aig->inputs[i].lit / 2)) << "input " << i << " " << step;
        for (unsigned i = 0; i < aig->num_latches; ++i)
          EXPECT_TRUE(trace[step].count(aig->latches[i].lit / 2)) << "latch " << i << " " << step;
      }
      EXPECT_EQ(replay_safety(aig.get(), aig->bad[0].lit, trace), "");
    }
  }
}

// Justice over an input alone (`true & i`, infinitely often) is met by the
// run that keeps the input true, whatever the latches do: every engine and
// setting finds that lasso, and it replays. After ternary simulation had
// removed latches, the lasso mapped back to the loaded model closed on part
// of the engine's loop, where the input was false, and the answer was an
// internal error.
TEST(CApiDifferentialTest, JusticeOverAnInputAloneFailsUnderEverySetting) {
  AigerPtr aig =
      read_aiger_text("aag 7 2 3 0 2 0 0 1 0\n2\n4\n6 10 0\n8 13 1\n10 3 0\n1\n14\n12 10 0\n"
                      "14 1 4\n");
  for (const Settings& extra :
       std::vector<Settings>{{},
                             {{"-simpl", "1"}},
                             {{"-simpl-td", "3"}},
                             {{"-simpl-live-extract", "1"}},
                             {{"-simpl", "1"}, {"-simpl-live-extract", "1"}},
                             {{"-simpl-td", "3"}, {"-simpl-live-extract", "1"}},
                             {{"-seed", "10"}, {"-simpl", "1"}, {"-simpl-live-extract", "1"}},
                             {{"-seed", "0"}, {"-simpl-td", "3"}, {"-simpl-live-extract", "1"}}})
    for (const char* engine : {"ic3", "l2s-ic3", "l2s-aic3", "rlive", "bmc", "l2s-ind"}) {
      Settings settings = extra;
      settings.push_back({"-a", engine});
      settings.push_back({"-maxdepth", "12"});
      SCOPED_TRACE(describe(settings));
      const CRun run = prove(aig.get(), 0, settings, true);
      EXPECT_EQ(run.result, 1) << run.error;
      if (run.result == 1) {
        EXPECT_EQ(replay_lasso(aig.get(), 0, values(run.rows), run.loop), "");
      }
    }
}

// A negative seed reached MiniSat's random choice and crashed it.
TEST(CApiDifferentialTest, NegativeSeedRefusedBeforeTheSolver) {
  test_support::GeneratedModel g = test_support::generate("counter", 3, false);
  Handle h;
  ASSERT_EQ(tenic3_init(h.h, g.aig.get()), 0);
  ASSERT_EQ(tenic3_setopt(h.h, "-a", "l2s-ic3"), 0);
  EXPECT_EQ(tenic3_setopt(h.h, "-seed", "-3"), -1);
  EXPECT_STREQ(tenic3_last_error_message(h.h), "invalid value `-3' for option -seed");
  EXPECT_NE(tenic3_prove(h.h, 1), -1) << tenic3_last_error_message(h.h);
}

} // namespace
