// The SMT monitor after failures: a tableau that cannot be built, side
// engines that cannot be set up, and IC3-IPA runs that end without a
// proof leave the monitor in a state the next build or heartbeat recovers
// from.
#include "rvqrx_fixture.h"

#include "wardex/core/network/MonitorStep.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"

#include <csignal>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The verdict: the last line of a heartbeat's output.
std::string last_line(const std::string& out) {
  return out.substr(out.rfind('\n', out.size() - 2) + 1);
}

TEST_F(RvQrxTest, FailedTableauBuildStoresNothingAndACorrectedPropertyBuilds) {
  model("MODULE main VAR x : integer;\nLTLSPEC G (x >= 0)\n");
  // The identifier is declared nowhere: flattening the tableau fails.
  Prop_ptr bad = Prop_create_partial(env, parse("G zz_undeclared"), Prop_Ltl);
  const int unwound = ErrorMgr_protect(
      TesselEnv_errors(env), [&] { QrxRV_build_monitor_from_prop(bad, 0, false, nullptr); });
  EXPECT_NE(unwound, 0);
  EXPECT_NE(printed().find("An error occured during tableau construction.\n"), std::string::npos);
  EXPECT_EQ(RV_find_monitor(env, bad), nullptr);
  EXPECT_EQ(RV_find_monitor(env, prop(0)), nullptr);
  QrxRV_monitor_ptr m = build(0, 0);
  EXPECT_EQ(RV_find_monitor(env, prop(0)), m);
  EXPECT_EQ(beat("x = 1"), "unknown\n");
  EXPECT_EQ(beat("x = -1"), "false\n");
  Prop_destroy(bad);
}

} // namespace

namespace {

// Only a proof that no fair run exists empties a side: the justice
// constraint can never hold, so the bounded search is undecided and the
// IC3-IPA run proves both sides empty.
TEST_F(RvQrxTest, ProofOfNoFairRunEmptiesTheSides) {
  model("MODULE main VAR x : integer;\nINVAR x >= 0 & x <= 3;\nJUSTICE x = 5;\n"
        "LTLSPEC G (x >= 0)\n");
  QrxRV_monitor_ptr m = build(0, 1);
  for (const char* obs : {"x = 0", "x = 1"}) {
    EXPECT_EQ(last_line(beat(obs)), "error\n");
    EXPECT_FALSE(m->side_pos_alive);
    EXPECT_FALSE(m->side_neg_alive);
    ASSERT_NE(m->side_pos, nullptr);
    EXPECT_EQ(m->side_pos->count, 0u); // folded before the IC3-IPA run, then not stepped
  }
}

// The image through a non-linear transition cannot be eliminated (the
// observations fix neither factor), yet every heartbeat answers, none
// prints the solver's reason, and no side loses an observation. The negative side's bounded search
// is undecided and its fold fails: its IC3-IPA run from the belief before the observations proves
// that no fair run exists. The positive side keeps finding runs; its restart after its third
// observation (depth 1) needs a fold that fails, so its engine keeps all of them.
TEST_F(RvQrxTest, FailedFoldKeepsTheSidesObservationsAndEveryHeartbeatAnswers) {
  model("MODULE main VAR x : integer; y : integer;\nINVAR x >= 0 & x <= 3;\n"
        "TRANS next(y) = x * y;\nLTLSPEC G (x >= 0)\n");
  QrxRV_monitor_ptr m = build(0, 1);
  const std::string first = beat("x >= 1");
  EXPECT_EQ(first.find("Quantifier elimination failed"), std::string::npos);
  EXPECT_EQ(last_line(first), "true\n");
  for (const char* obs : {"x = 2", "x >= 1", "x = 3"})
    EXPECT_EQ(last_line(beat(obs)), "true\n");
  EXPECT_FALSE(m->side_neg_alive);
  for (auto [side, fsm, count] :
       {std::tuple{m->side_pos, m->fsm_pos_sexp, 4}, std::tuple{m->side_neg, m->fsm_neg_sexp, 1}}) {
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->belief,
              qrx_rv_negate_past_vars(m, FlatHierarchy_get_init(SexpFsm_get_hierarchy(fsm))));
    EXPECT_EQ(side->count, static_cast<std::uint64_t>(count));
    EXPECT_EQ(NodeList_get_length(side->observations), count);
  }
  EXPECT_NE(m->side_pos->run.engine, nullptr);
  EXPECT_EQ(last_line(beat("x = 4")), "error\n");
}

// Stands for a user's interrupt arriving while the engine searches: the
// first bound report unwinds the run.
int interrupts = 0;
void interrupt_at_bound(int, void* data) {
  if (interrupts++ > 0) return;
  ErrorMgr_interrupt_handler(SIGINT);
  ErrorMgr_poll(TesselEnv_errors(static_cast<TesselEnv_ptr>(data)));
}

// An interrupted run marks the side; the next heartbeat sets its engine up
// again from the belief with every pending observation at its own step.
TEST_F(RvQrxTest, InterruptedEngineRunIsResumedWithItsObservations) {
  struct Step {
    const char* observation;
    const char* verdict;
  };
  // The steps after the interrupted one (x = 0 at time 1): a lost
  // observation would let x jump to 2, a repeated one would contradict
  // x = 1.
  const std::vector<std::vector<Step>> cases = {
      {{"x = 1", "unknown\n"}, {"x = 2", "true\n"}, {"x = 1", "error\n"}},
      {{"x = 2", "error\n"}},
  };
  for (const std::vector<Step>& steps : cases) {
    SCOPED_TRACE(steps.front().observation);
    // x stays or grows up to 2: the positive side's shortest lasso needs
    // a few bounds from x = 0, so the search reports bounds before it.
    model("MODULE main VAR x : integer; INVAR x >= 0 & x <= 2;\n"
          "TRANS next(x) = x | next(x) = x + 1;\nLTLSPEC F (x = 2)\n");
    QrxRV_monitor_ptr m = build(0, 5);
    EXPECT_EQ(beat("x = 0"), "unknown\n");
    QrxRV_nonemptiness_ptr side = m->side_pos;
    ASSERT_NE(side, nullptr);
    interrupts = 0;
    qrx_ic3_set_search_bound_callback(side->run.engine, interrupt_at_bound, env);
    EXPECT_EQ(last_line(beat("x = 0")), "unknown\n"); // the lasso gets longer
    EXPECT_EQ(interrupts, 1);
    EXPECT_TRUE(side->broken);
    EXPECT_EQ(side->count, 2u);
    std::uint64_t count = 2;
    for (const Step& s : steps) {
      EXPECT_EQ(last_line(beat(s.observation)), s.verdict) << s.observation;
      if (m->side_pos->count == 0) break; // folded by the proof of emptiness
      EXPECT_FALSE(m->side_pos->broken);
      EXPECT_EQ(m->side_pos->count, ++count);
      EXPECT_EQ(NodeList_get_length(m->side_pos->observations), static_cast<int>(count));
    }
    EXPECT_EQ(interrupts, 1);
    EXPECT_FALSE(ErrorMgr_interrupt_pending());
    TearDown();
    SetUp();
  }
}

} // namespace

namespace {

// The encoder refuses the model ("mod" among integers by the constant 0):
// the monitor is not built, the encoder and the build say why and nothing is
// stored; a "mod" by a constant is encoded exactly.
TEST_F(RvQrxTest, ModelTheEncoderRefusesBuildsNoMonitor) {
  model("MODULE main VAR x : integer; y : integer;\nTRANS next(y) = x mod 0;\n"
        "LTLSPEC G (x >= 0)\nLTLSPEC G (x mod 3 != 2)\n");
  const int unwound = ErrorMgr_protect(
      TesselEnv_errors(env), [&] { QrxRV_build_monitor_from_prop(prop(0), 0, false, nullptr); });
  EXPECT_NE(unwound, 0);
  const std::string out = printed();
  EXPECT_NE(out.find("line 2: Division by zero"), std::string::npos) << out;
  EXPECT_NE(out.find("The SMT monitor cannot be built"), std::string::npos) << out;
  EXPECT_EQ(RV_find_monitor(env, prop(0)), nullptr);
  TearDown();
  SetUp();
  model("MODULE main VAR x : integer;\nINIT x = 0\nTRANS next(x) = (x + 1) mod 3;\n"
        "LTLSPEC G (x mod 3 != 2)\n");
  // A generous budget: the proof that every run reaches x = 2 must not
  // depend on how busy the machine is.
  ASSERT_TRUE(build(0, 0)->configure({.observation_budget_ms = 600000}));
  EXPECT_EQ(beat("x = 0"), "false\n");
  EXPECT_EQ(beat("x = 2"), "error\n");
}

} // namespace

namespace {

// A heartbeat whose step could not be made: no verdict printed.
class RvQrxFailedStepTest : public RvQrxTest {
protected:
  std::string failed_beat(const std::string& observation) {
    EXPECT_FALSE(interface_step(0, flat(observation)));
    const std::string out = printed();
    for (const char* verdict : {"true\n", "false\n", "unknown\n", "error\n"})
      EXPECT_EQ(out.find(verdict), std::string::npos) << out;
    return out;
  }
};

} // namespace

namespace {

// What the engine set-up below refuses or bounds.
// bmc_error raises an error through the error manager, as a side machine
// that does not compile does.
enum class Refuse { nothing, ipa_setup, ipa_proof, bmc_setup, bmc_error };
Refuse refuse = Refuse::nothing;
int ipa_setups = 0; // the IC3-IPA runs set up

// The real set-up, except that a refused kind fails (as a model the engine
// rejects does) and a bounded IC3-IPA run stops after one frame and one
// k-liveness bound, undecided.
int refusing_setup(TesselEnv_ptr env, Prop_ptr prop, Ic3Qrxic3Opts* opts,
                   const Ic3SmtLtlSetupArgs& args, Ic3SmtLtlEngine* out) {
  const bool ipa = !opts->use_bmc;
  ipa_setups += ipa ? 1 : 0;
  if (refuse == (ipa ? Refuse::ipa_setup : Refuse::bmc_setup)) return 1;
  if (!ipa && refuse == Refuse::bmc_error)
    ErrorMgr_rpterr(TesselEnv_errors(env), "the side engine is refused\n");
  Ic3Qrxic3Opts bounded = *opts;
  if (ipa && refuse == Refuse::ipa_proof) bounded.max_frames = bounded.klive_max_k = 1;
  return Ic3_smt_check_ltl_property_setup(env, prop, &bounded, args, out);
}

class RvQrxRefusedSetupTest : public RvQrxFailedStepTest {
protected:
  void SetUp() override {
    RvQrxFailedStepTest::SetUp();
    refuse = Refuse::nothing;
    QrxRV_set_engine_setup(env, refusing_setup);
    // x cycles through 0..3: the negative side of G (x >= 0) has states but
    // no fair run, which only the IC3-IPA run proves.
    model("MODULE main VAR x : integer;\nINVAR x >= 0 & x <= 3;\n"
          "TRANS next(x) = (x = 3 ? 0 : x + 1);\nLTLSPEC G (x >= 0)\n");
  }
  void TearDown() override {
    QrxRV_set_engine_setup(env, nullptr);
    RvQrxFailedStepTest::TearDown();
  }
};

// The set-up is the environment's: one refusing set-up put into another
// environment of the process leaves this one's monitor proving.
TEST_F(RvQrxTest, AnEngineSetUpOfAnotherEnvironmentIsNotUsed) {
  model("MODULE main VAR x : integer;\nINVAR x >= 0 & x <= 3;\n"
        "TRANS next(x) = (x = 3 ? 0 : x + 1);\nLTLSPEC G (x >= 0)\n");
  TesselEnv_ptr other = TesselEnv_create();
  refuse = Refuse::ipa_setup;
  QrxRV_set_engine_setup(other, refusing_setup);
  build(0, 1);
  EXPECT_EQ(last_line(beat("x = 0")), "true\n");
  QrxRV_set_engine_setup(other, nullptr);
  TesselEnv_destroy(other);
  refuse = Refuse::nothing;
}

// Only a proof that no fair run exists empties a side: an IC3-IPA run that
// cannot be set up or ends undecided keeps the negative side alive, so the
// verdict stays unknown where the proof gives true.
TEST_F(RvQrxRefusedSetupTest, UndecidedOrImpossibleIc3IpaRunKeepsTheSideAlive) {
  const struct {
    Refuse refuse;
    const char* verdict;
  } cases[] = {{Refuse::nothing, "true\n"},
               {Refuse::ipa_setup, "unknown\n"},
               {Refuse::ipa_proof, "unknown\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.refuse));
    fresh();
    refuse = c.refuse;
    QrxRV_monitor_ptr m = build(0, 1);
    for (const char* obs : {"x = 0", "x = 1"}) {
      EXPECT_EQ(last_line(beat(obs)), c.verdict) << obs;
      EXPECT_EQ(m->side_neg_alive, c.refuse != Refuse::nothing) << obs;
      EXPECT_TRUE(m->side_pos_alive);
    }
    EXPECT_EQ(last_line(beat("x = 3")), "error\n");
  }
}

// A side whose engine cannot be set up again after its restart keeps its
// pending observations: the heartbeat that cannot ask fails and says why,
// with no verdict, and the next one, once the set-up works, answers from
// every observation (x = 3 right after x = 3 is no run of the model).
TEST_F(RvQrxRefusedSetupTest, FailedSetUpAfterARestartFailsTheStepAndKeepsTheObservations) {
  for (const char* last : {"x = 0", "x = 3"}) {
    SCOPED_TRACE(last);
    fresh();
    QrxRV_monitor_ptr m = build(0, 1);
    EXPECT_EQ(last_line(beat("x = 0")), "true\n");
    EXPECT_EQ(last_line(beat("x = 1")), "true\n");
    refuse = Refuse::bmc_setup;
    // The third observation restarts the side (3 > 2); its answer stands.
    EXPECT_EQ(last_line(beat("x = 2")), "true\n");
    ASSERT_NE(m->side_pos, nullptr);
    EXPECT_TRUE(m->side_pos->broken);
    EXPECT_EQ(failed_beat("x = 3"),
              "The engine of a side of the SMT monitor could not be set up.\n");
    EXPECT_TRUE(m->side_pos_alive);
    EXPECT_EQ(m->side_pos->count, 1u);
    refuse = Refuse::nothing;
    EXPECT_EQ(last_line(beat(last)), std::string(last) == "x = 0" ? "true\n" : "error\n");
    EXPECT_FALSE(m->side_pos->broken);
  }
}

// An error while a side's engine is set up (a side machine that does not
// compile) is reported and never leaves a side without an engine to be
// stepped: at the sides' creation both go and the step fails; the
// observation is in no side, so every heartbeat fails until a reset starts
// the run again. At a restart the side keeps its observations, the next
// heartbeat fails saying it cannot ask, and the one after the set-up works
// answers from them all.
TEST_F(RvQrxRefusedSetupTest, SetUpErrorsAreReportedAndNoHeartbeatStepsAnAbsentEngine) {
  QrxRV_monitor_ptr m = build(0, 1);
  refuse = Refuse::bmc_error;
  std::string out = failed_beat("x = 0");
  EXPECT_NE(out.find("the side engine is refused"), std::string::npos) << out;
  EXPECT_NE(out.find("The sides of the SMT monitor could not be built.\n"), std::string::npos)
      << out;
  EXPECT_EQ(m->side_pos, nullptr);
  EXPECT_EQ(m->side_neg, nullptr);
  EXPECT_EQ(m->verdict, RV_Verdict::Unknown);
  refuse = Refuse::nothing;
  // x = 1 is no initial state: taken as the first observation it would
  // give error.
  EXPECT_EQ(failed_beat("x = 1"),
            "The SMT monitor missed an earlier observation: reset it to go on.\n");
  EXPECT_TRUE(interface_reset(0, true));
  EXPECT_EQ(last_line(beat("x = 0")), "true\n");
  EXPECT_EQ(last_line(beat("x = 1")), "true\n");
  refuse = Refuse::bmc_error;
  EXPECT_EQ(last_line(beat("x = 2")), "true\n"); // then the restart fails
  ASSERT_NE(m->side_pos, nullptr);
  EXPECT_TRUE(m->side_pos->broken);
  EXPECT_EQ(m->side_pos->run.engine, nullptr);
  out = failed_beat("x = 3");
  EXPECT_NE(out.find("The engine of a side of the SMT monitor could not be set up.\n"),
            std::string::npos)
      << out;
  refuse = Refuse::nothing;
  EXPECT_EQ(last_line(beat("x = 0")), "true\n");
  EXPECT_EQ(last_line(beat("x = 0")), "error\n");
}

// A step that cannot be made is served as one: no verdict, and the reason
// names the observation that was not taken (the next one takes its
// number), after a failed set-up and after the observation it missed.
TEST_F(RvQrxRefusedSetupTest, AServedStepThatCannotBeMadeNamesTheObservationAndGivesNoVerdict) {
  build(0, 1);
  refuse = Refuse::bmc_error;
  for (const char* state : {"x = 0", "x = 1"}) {
    const MonitorStep_result r = MonitorStep_heartbeat(env, 0, state);
    EXPECT_EQ(r.status, MONITOR_STEP_FAILED) << state;
    EXPECT_EQ(r.reason, "observation 1: the step could not be made") << state;
    refuse = Refuse::nothing;
  }
  printed();
  EXPECT_TRUE(interface_reset(0, true));
  const MonitorStep_result r = MonitorStep_heartbeat(env, 0, "x = 0");
  EXPECT_EQ(r.status, MONITOR_STEP_OK);
  EXPECT_EQ(r.verdict, RV_Verdict::True);
}

// A soft reset whose set-ups fail says so by its result when both sides
// failed; the next heartbeat sets them up again.
TEST_F(RvQrxRefusedSetupTest, FailedSetUpsAtASoftResetAreTriedAgain) {
  QrxRV_monitor_ptr m = build(0, 1);
  EXPECT_EQ(last_line(beat("x = 0")), "true\n");
  refuse = Refuse::bmc_setup;
  EXPECT_EQ(QrxRV_reset_internal(m, false), 1);
  EXPECT_TRUE(m->side_pos->broken);
  EXPECT_TRUE(m->side_neg->broken);
  refuse = Refuse::nothing;
  // The property starts again at x = 1, one step after x = 0.
  EXPECT_EQ(last_line(beat("x = 1")), "true\n");
  EXPECT_EQ(last_line(beat("x = 3")), "error\n");
}

// v goes up by h * h + 1 with h hidden: no fold can eliminate h, and no
// lasso exists, so both sides' bounded searches stay undecided and their
// bounded IC3-IPA runs from the belief before the observations give no
// proof. Each side makes that run once; every heartbeat answers, and the
// kept observations find the one the model cannot follow (v goes up by 1,
// so h = 0, and then by 2).
TEST_F(RvQrxTest, FailedFoldsRunIc3IpaOncePerBeliefAndKeepTheObservations) {
  QrxRV_set_engine_setup(env, refusing_setup);
  model("MODULE main VAR v : integer; h : integer;\nINIT v = 0 & h >= 0;\n"
        "TRANS next(v) = v + h * h + 1 & next(h) = h;\nLTLSPEC G (v >= 0)\n");
  refuse = Refuse::ipa_proof;
  build(0, 0);
  ipa_setups = 0;
  for (const char* obs : {"v = 0", "v = 1", "v = 2"}) {
    const std::string out = beat(obs);
    EXPECT_EQ(out.find("Quantifier elimination failed"), std::string::npos) << obs;
    EXPECT_EQ(last_line(out), "unknown\n") << obs;
  }
  EXPECT_EQ(ipa_setups, 2);
  EXPECT_EQ(last_line(beat("v = 4")), "error\n");
  refuse = Refuse::nothing;
  QrxRV_set_engine_setup(env, nullptr);
}

// The same machine over a long run: a side keeps at most 16 observations
// its folds cannot eliminate, then folds them into a belief that holds more
// states (the constant h is forgotten), so that its memory stays bounded.
// The verdicts stay sound: unknown while runs agree, and the observations
// kept since find the step the model cannot take (v never goes down).
TEST_F(RvQrxTest, FailedFoldsApproximateTheBeliefPastTheKeptObservations) {
  QrxRV_set_engine_setup(env, refusing_setup);
  model("MODULE main VAR v : integer; h : integer;\nINIT v = 0 & h >= 0;\n"
        "TRANS next(v) = v + h * h + 1 & next(h) = h;\nLTLSPEC G (v >= 0)\n");
  refuse = Refuse::ipa_proof;
  QrxRV_monitor_ptr m = build(0, 0);
  for (int v = 0; v < 40; ++v) {
    const std::string out = beat(("v = " + std::to_string(v)).c_str());
    EXPECT_EQ(out.find("Quantifier elimination failed"), std::string::npos) << v;
    EXPECT_EQ(last_line(out), "unknown\n") << v;
    for (QrxRV_nonemptiness_ptr side : {m->side_pos, m->side_neg}) {
      ASSERT_NE(side, nullptr);
      EXPECT_LT(side->count, 17u) << v;
    }
  }
  EXPECT_EQ(last_line(beat("v = 39")), "error\n");
  refuse = Refuse::nothing;
  QrxRV_set_engine_setup(env, nullptr);
}

} // namespace
