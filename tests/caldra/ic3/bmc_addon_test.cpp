// The BMC add-on: the AIG library's interpolation algorithms, with the
// proof-recording test solver as the library's proof back end, agree with
// the BDD invariant checker on generated models and give traces the BDD
// executor accepts; its BMC finds counterexamples of the framework BMC's
// length; without a proof back end the interpolation algorithms refuse.
#include "ic3_aiger_fixture.h"

#include "../../tessel/bmc/random_models.h"
#include "caldra/core/ic3/bmc_addon.h"
#include "support/proof_sat.h"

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

TEST_F(BmcAddonTest, LibraryAlgorithmsAgreeWithTheBddCheckerOnRandomModels) {
  ProofBackend proofs;
  const std::vector<const char*> invar = {"p", "p | q", "!(p & q)", "p -> q"};
  int proved = 0, refuted = 0;
  for (int seed = 0; seed < 8; ++seed) {
    std::mt19937 rng(0xadd + seed);
    const std::string text = bmc_models::random_model(rng, {}, invar);
    SCOPED_TRACE(text);
    TearDown();
    SetUp();
    model(text);
    ASSERT_EQ(Cmd_CommandExecute(env, "bmc_setup"), 0) << printed();
    for (int i = 0; i < nprops(); ++i) {
      const Prop_Status want = bdd_verdict(i);
      for (const Algorithm& a : kInterpolation) {
        SCOPED_TRACE(a.name);
        EXPECT_EQ(a.check(env, prop(i), 20), 0);
        const std::string out = printed();
        EXPECT_EQ(Prop_get_status(prop(i)), want) << out;
        if (want == Prop_True) {
          EXPECT_NE(out.find("is true.\n"), std::string::npos) << out;
          ++proved;
        } else {
          Trace_ptr t = trace_of(prop(i));
          ASSERT_NE(t, nullptr) << out;
          EXPECT_NE(out.find("is false, a counter-example of size " +
                             std::to_string(Trace_get_length(t)) + " exists\n"),
                    std::string::npos)
              << out;
          EXPECT_TRUE(executes(t));
          ++refuted;
        }
        reset(i);
      }
      // The library's BMC finds a counterexample of the framework BMC's
      // length, and none for a property that holds.
      const int want_len = bmc_length(i, 10);
      EXPECT_EQ(want_len >= 0, want == Prop_False);
      EXPECT_EQ(Bmc_GenSolveInvar_falsification_tenic3(env, prop(i), 10), 0);
      Trace_ptr t = trace_of(prop(i));
      EXPECT_EQ(t != nullptr ? Trace_get_length(t) : -1, want_len) << printed();
      if (t != nullptr) EXPECT_TRUE(executes(t));
      reset(i);
      printed();
    }
  }
  EXPECT_GT(proved, 0);
  EXPECT_GT(refuted, 0);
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
  for (const Algorithm& a : kInterpolation) {
    EXPECT_EQ(a.check(env, prop(0), 5), 0);
    EXPECT_EQ(printed(), "The algorithm terminated with an error\n"
                         "-- no proof or counterexample found with bound 5\n")
        << a.name;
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
