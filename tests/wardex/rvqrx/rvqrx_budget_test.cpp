// The SMT monitor's time budget: a heartbeat on sides whose runs never
// repeat a state (an unbounded counter, where neither a lasso nor an
// IC3-IPA proof comes) ends within the budget with unknown, keeps every
// observation, and the heartbeats after it still answer; an interrupt
// ends a heartbeat the same way.
#include "rvqrx_fixture.h"

#include "tessel/core/utils/ErrorMgr.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <utility>

namespace {

// y counts up from 0: F (y < 0) is false on the one run, which never
// repeats a state.
const char* const kCounter = "MODULE main VAR y : integer;\n"
                             "ASSIGN init(y) := 0; next(y) := y + 1;\n"
                             "LTLSPEC F (y < 0)\n";

// A buffer whose level moves by hidden inputs: G (level <= 4) stays
// unknown while the observed levels stay low.
const char* const kBuffer =
    "MODULE main VAR level : integer; put : boolean; take : boolean;\n"
    "INIT level = 0\n"
    "TRANS next(level) = level + (put ? 1 : 0) - (take & level > 0 ? 1 : 0)\n"
    "LTLSPEC G (level <= 4)\n";

std::string verdict(const std::string& out) {
  return rv_last_line(out);
}

TEST_F(RvQrxTest, HeartbeatsOnACounterEndWithinTheBudgetAndKeepTheirObservations) {
  for (unsigned depth : {0u, 2u}) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    model(kCounter);
    QrxRV_monitor_ptr m = build(0, depth);
    ASSERT_TRUE(m->configure({.observation_budget_ms = 300}));
    for (int y = 0; y < 3; ++y) {
      const std::string v = verdict(beat("y = " + std::to_string(y)));
      EXPECT_TRUE(v == "unknown" || v == "false") << "y = " << y << ": " << v;
    }
    // Every observation was kept: one that skips a step contradicts them.
    EXPECT_EQ(verdict(beat("y = 5")), "error");
    fresh();
  }
}

// A step that runs out of its time leaves its observations for the next
// one, which folds them into the belief before it sets the engine up again:
// an observation that costs more than the budget to put into an engine (a
// big one) is put into one once, instead of again at every later step,
// which would leave no step the time to answer, and so to fold, and make
// every step cost more than the one before. At a budget of 1 ms every step
// runs out of time; the folds are exact, so that the observations still
// tell a level the buffer cannot reach.
TEST_F(RvQrxTest, StepsOutOfTimeFoldTheirObservationsAtTheNextStep) {
  model(kBuffer);
  QrxRV_monitor_ptr m = build(0, 0);
  m->budget_ms = 1;
  for (int step = 0; step < 12; ++step) {
    const std::string level = "level = " + std::to_string(step % 2);
    EXPECT_EQ(verdict(beat(level)), "unknown") << "step " << step;
    ASSERT_NE(m->side_pos, nullptr);
    EXPECT_LE(m->side_pos->count, 1u) << "step " << step;
  }
  m->budget_ms = QRXRV_DEFAULT_BUDGET_MS;
  EXPECT_EQ(verdict(beat("level = 8")), "error");
}

TEST_F(RvQrxTest, TheMonitorServersCapBoundsEveryMonitorsBudget) {
  model(kCounter);
  QrxRV_monitor_ptr m = build(0, 0);
  EXPECT_EQ(QrxRV_effective_budget(m), QRXRV_DEFAULT_BUDGET_MS);
  QrxRV_set_budget_cap(env, 200);
  EXPECT_EQ(QrxRV_effective_budget(m), 200);
  const std::string v = verdict(beat("y = 0"));
  EXPECT_TRUE(v == "unknown" || v == "false") << v;
  ASSERT_TRUE(m->configure({.observation_budget_ms = 50}));
  EXPECT_EQ(QrxRV_effective_budget(m), 50);
  QrxRV_set_budget_cap(env, 0);
  EXPECT_EQ(QrxRV_effective_budget(m), 50);
}

// The automatic proof budget: 3 % of the heartbeat's, at least 300 ms, so
// that small budgets leave the cheap proofs their time (the heartbeat's own
// budget bounds them at run time).
TEST_F(RvQrxTest, TheAutomaticProofBudgetHasAFloor) {
  model(kCounter);
  QrxRV_monitor_ptr m = build(0, 0);
  for (auto [budget, proof] :
       {std::pair{30, 300}, {300, 300}, {10000, 300}, {20000, 600}, {600000, 18000}}) {
    ASSERT_TRUE(m->configure({.observation_budget_ms = budget}));
    EXPECT_EQ(QrxRV_proof_budget(m), proof) << "-b " << budget;
  }
}

// An interrupt one second into a heartbeat whose budget is far away ends
// it (generous margins: a busy machine) with unknown; the monitor answers
// the next heartbeats.
TEST_F(RvQrxTest, AnInterruptEndsAHeartbeatAndTheMonitorStaysUsable) {
  model(kCounter);
  QrxRV_monitor_ptr m = build(0, 0);
  ASSERT_TRUE(m->configure({.observation_budget_ms = 600000}));
  std::atomic<bool> done{false};
  std::thread interrupter([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (!done) ErrorMgr_interrupt_handler(SIGINT);
  });
  const auto start = std::chrono::steady_clock::now();
  const std::string v = verdict(beat("y = 0"));
  done = true;
  interrupter.join();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(v == "unknown" || v == "false") << v;
  EXPECT_LT(took, std::chrono::seconds(60));
  ErrorMgr_clear_interrupt();
  ASSERT_TRUE(m->configure({.observation_budget_ms = 300}));
  const std::string next = verdict(beat("y = 1"));
  EXPECT_TRUE(next == "unknown" || next == "false") << next;
  EXPECT_EQ(verdict(beat("y = 3")), "error");
}

} // namespace
