// The BMC add-on: the interpolation algorithms of the framework and of the
// AIG library, with the proof-recording test solver as their proof back
// end, agree with the BDD invariant checker on generated models and give
// traces the BDD executor accepts; the library's BMC finds counterexamples
// of the framework BMC's length; the framework algorithms' verdict lines,
// sizes and earliest proofs; without a proof back end the interpolation
// algorithms refuse.
#include "ic3_aiger_fixture.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/OptsHandler.h"

#include "../../tessel/bmc/random_models.h"
#include "caldra/core/ic3/bmc_addon.h"
#include "support/proof_sat.h"
#include "support/proof_sat_framework.h"

#include <random>

namespace {

// The test solver as the library's proof back end while it lives.
struct ProofBackend {
  test_support::ProofSatFactory factory;
  ProofBackend() { tenic3::SatSolverFactory::set_proof_fallback(&factory); }
  ~ProofBackend() { tenic3::SatSolverFactory::set_proof_fallback(nullptr); }
};

struct Algorithm {
  const char* name;
  BmcAddonChecker check;
};
const Algorithm kInterpolation[] = {
    {"mcmillan2", Bmc_GenSolveInvar_interpolants_tenic3},
    {"itp_seq2", Bmc_GenSolveInvar_interpolation_sequence_tenic3},
    {"avy", Bmc_GenSolveInvar_avy_tenic3},
};

class BmcAddonTest : public Ic3AigerTest {
protected:
  void reset(int i) {
    Prop_set_status(prop(i), Prop_Unchecked);
    Prop_set_trace(prop(i), 0);
  }
  // The length of the framework BMC's counterexample, -1 without one.
  int bmc_length(int i, int bound) {
    reset(i);
    const std::string cmd = "check_invar_bmc_inc -a falsification -k " + std::to_string(bound) +
                            " -n " + std::to_string(i);
    EXPECT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0) << printed();
    Trace_ptr t = trace_of(prop(i));
    const int n = Prop_get_status(prop(i)) == Prop_False && t != nullptr ? Trace_get_length(t) : -1;
    reset(i);
    return n;
  }
};

const Algorithm kFramework[] = {
    {"mcmillan", Bmc_GenSolveInvar_interpolants},
    {"itp_seq", Bmc_GenSolveInvar_interpolation_sequence},
};

// Invariants over the defines of the generated models (r is the input).
const std::vector<const char*> kInvar = {"p", "p | q", "!(p & q)", "p -> q", "!r | p"};

class BmcAddonRandomTest : public BmcAddonTest {
protected:
  // Each algorithm on every invariant of generated models against the BDD
  // checker; `sized`: the size line gives the trace's length; `falsify`:
  // the library's BMC against the framework's.
  void agree(const std::vector<Algorithm>& algorithms, unsigned seed, int models, int bound,
             bool sized, bool falsify) {
    int proved = 0, refuted = 0;
    for (int n = 0; n < models; ++n) {
      std::mt19937 rng(seed + static_cast<unsigned>(n));
      const std::string text = bmc_models::random_model(rng, {}, kInvar);
      SCOPED_TRACE(text);
      TearDown();
      SetUp();
      model(text);
      ASSERT_EQ(Cmd_CommandExecute(env, "bmc_setup"), 0) << printed();
      for (int i = 0; i < nprops(); ++i) {
        const Prop_Status want = bdd_verdict(i);
        for (const Algorithm& a : algorithms) {
          SCOPED_TRACE(a.name);
          EXPECT_EQ(a.check(env, prop(i), bound), 0);
          const std::string out = printed();
          EXPECT_EQ(Prop_get_status(prop(i)), want) << out;
          if (want == Prop_True) {
            EXPECT_NE(out.find("is true.\n"), std::string::npos) << out;
            ++proved;
          } else {
            Trace_ptr t = trace_of(prop(i));
            ASSERT_NE(t, nullptr) << out;
            const std::string size = sized ? std::to_string(Trace_get_length(t)) + " exists" : "";
            EXPECT_NE(out.find("is false, a counter-example of size " + size), std::string::npos)
                << out;
            EXPECT_TRUE(executes(t)) << out;
            ++refuted;
          }
          reset(i);
        }
        if (falsify) falsification(i, want);
      }
    }
    EXPECT_GT(proved, 0);
    EXPECT_GT(refuted, 0);
  }

  // The library's BMC finds a counterexample of the framework BMC's length,
  // and none for a property that holds.
  void falsification(int i, Prop_Status want) {
    const int want_len = bmc_length(i, 10);
    EXPECT_EQ(want_len >= 0, want == Prop_False);
    EXPECT_EQ(Bmc_GenSolveInvar_falsification_tenic3(env, prop(i), 10), 0);
    Trace_ptr t = trace_of(prop(i));
    EXPECT_EQ(t != nullptr ? Trace_get_length(t) : -1, want_len) << printed();
    if (t != nullptr) {
      EXPECT_TRUE(executes(t));
    }
    reset(i);
    printed();
  }
};

TEST_F(BmcAddonRandomTest, LibraryAlgorithmsAgreeWithTheBddChecker) {
  ProofBackend proofs;
  agree(std::vector<Algorithm>(std::begin(kInterpolation), std::end(kInterpolation)), 0xadd, 8, 20,
        true, true);
}

TEST_F(BmcAddonRandomTest, FrameworkAlgorithmsAgreeWithTheBddChecker) {
  test_support::FrameworkProofBackend proofs;
  agree(std::vector<Algorithm>(std::begin(kFramework), std::end(kFramework)), 0xf1a, 10, 10, false,
        false);
}

TEST_F(BmcAddonTest, FrameworkVerdictLinesSizesAndEarliestProofs) {
  test_support::FrameworkProofBackend proofs;
  model("MODULE main\nVAR c : 0..3;\nASSIGN init(c) := 0; next(c) := c < 3 ? c + 1 : 3;\n"
        "INVARSPEC c > 0;\nINVARSPEC c <= 3;\nINVARSPEC c < 2;\n");
  ASSERT_EQ(Cmd_CommandExecute(env, "bmc_setup"), 0) << printed();
  printed();
  // Violated in the initial state: size 0 and size 1, a one-state trace.
  const struct {
    BmcAddonChecker check;
    int size;
  } initial[] = {{Bmc_GenSolveInvar_interpolation_sequence, 0},
                 {Bmc_GenSolveInvar_interpolants, 1}};
  for (const auto& row : initial) {
    EXPECT_EQ(row.check(env, prop(0), 5), 0);
    const std::string out = printed();
    EXPECT_NE(out.find("is false, a counter-example of size " + std::to_string(row.size) +
                       " exists\n-- as demonstrated by the following execution sequence\n"),
              std::string::npos)
        << out;
    ASSERT_NE(trace_of(prop(0)), nullptr);
    EXPECT_EQ(Trace_get_length(trace_of(prop(0))), 0);
    reset(0);
  }
  // A property that holds everywhere: interpolation sequences need bound 2,
  // McMillan's algorithm proves it at bound 0.
  for (int bound : {0, 1}) {
    EXPECT_EQ(Bmc_GenSolveInvar_interpolation_sequence(env, prop(1), bound), 0);
    EXPECT_EQ(Prop_get_status(prop(1)), Prop_Unchecked) << printed();
  }
  EXPECT_NE(printed().find("-- no proof or counterexample found with bound 1\n"),
            std::string::npos);
  EXPECT_EQ(Bmc_GenSolveInvar_interpolation_sequence(env, prop(1), 2), 0);
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_True) << printed();
  reset(1);
  EXPECT_EQ(Bmc_GenSolveInvar_interpolants(env, prop(1), 0), 0);
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_True) << printed();
  EXPECT_NE(printed().find("is true.\n"), std::string::npos);
  // Counterexamples off: interpolation sequences say "is false.".
  OptsHandler_set_bool_option_value(OptsHandler_get_instance(env), "counter_examples", false);
  EXPECT_EQ(Bmc_GenSolveInvar_interpolation_sequence(env, prop(2), 5), 0);
  EXPECT_EQ(Prop_get_status(prop(2)), Prop_False);
  EXPECT_NE(printed().find("is false.\n"), std::string::npos);
  EXPECT_EQ(Prop_get_trace(prop(2)), 0);
}

TEST_F(BmcAddonTest, WithoutAProofBackEndTheInterpolationAlgorithmsRefuse) {
  model("MODULE main\nVAR c : 0..3;\nASSIGN init(c) := 0; next(c) := c < 3 ? c + 1 : 3;\n"
        "INVARSPEC c < 2;\nINVARSPEC c <= 3;\n");
  printed();
  for (BmcAddonChecker framework :
       {Bmc_GenSolveInvar_interpolants, Bmc_GenSolveInvar_interpolation_sequence}) {
    EXPECT_EQ(framework(env, prop(0), 5), 1);
    EXPECT_EQ(printed(), "no proof generation available for solver minisat\n");
    EXPECT_EQ(Prop_get_status(prop(0)), Prop_Unchecked);
  }
  // Without a property: every invariant until the first refusal.
  EXPECT_EQ(Quorix_bmc_check_properties(props(), Bmc_GenSolveInvar_interpolants, nullptr, 5), 1);
  EXPECT_EQ(printed(), "no proof generation available for solver minisat\n");
  // The library's interpolating algorithms refuse the same way, before they
  // start.
  for (const Algorithm& a : kInterpolation) {
    EXPECT_EQ(a.check(env, prop(0), 5), 1);
    EXPECT_EQ(printed(), "no proof generation available for solver minisat\n") << a.name;
    EXPECT_EQ(Prop_get_status(prop(0)), Prop_Unchecked);
  }
  // The library's BMC needs no proofs; a checked property is left alone.
  EXPECT_EQ(
      Quorix_bmc_check_properties(props(), Bmc_GenSolveInvar_falsification_tenic3, nullptr, 5), 0);
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_False);
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_Unchecked);
  EXPECT_NE(printed().find("-- no proof or counterexample found with bound 5\n"),
            std::string::npos);
  EXPECT_EQ(Bmc_GenSolveInvar_interpolants(env, prop(0), 5), 0);
  EXPECT_EQ(printed(), "");
}

} // namespace
