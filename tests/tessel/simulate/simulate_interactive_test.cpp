// The interactive choice of a state: narrowing with constraints, the
// numbered listing with inputs, the choice prompt, and the clean end of the
// dialogue at the end of the input and on an interrupt.
#include "../fsm/bdd_model_fixture.h"
#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/simulate/SimulateTransSet.h"
#include "tessel/core/simulate/simulate.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Each test builds its own machine into m and scripts the user's answers with feed, one line per
// prompt. The dialogue then reads them through the stream manager as if typed.
class SimulateInteractiveTest : public BddModelTest {
protected:
  void TearDown() override {
    // The manager goes back to stdin before the stream is closed, so it is not left holding a
    // closed FILE.
    StreamMgr_set_input_stream(streams(), stdin);
    if (in != nullptr) std::fclose(in);
  }
  // The dialogue reads the text.
  void feed(const std::string& text) {
    // The stream reads straight from this buffer, so the text is kept in a member that outlives
    // the call. A test that feeds again closes the previous stream first, since the buffer is
    // overwritten here.
    input = text;
    in = fmemopen(input.data(), input.size(), "r");
    StreamMgr_set_input_stream(streams(), in);
  }
  bdd_ptr all_states() { return bdd_true(m->dd); }
  // The value of x in a state, as printed.
  std::string x_of(bdd_ptr s) {
    // The bound of 32 covers the largest model, where x goes up to 29. A set holding several
    // values of x entails none of the equations and gives "?".
    for (int v = 0; v < 32; ++v) {
      BddHeld e(m->dd, m->eval(expr(("x = " + std::to_string(v)).c_str())));
      if (bdd_entailed(m->dd, s, e)) return std::to_string(v);
    }
    return "?";
  }

  std::unique_ptr<test_support::ModelMachine> m;
  std::string input;
  FILE* in = nullptr;
};

// Thirty states exceed the default listing limit, so the dialogue starts by asking for
// constraints. The messages round the count to one digit: 30 appears as 3e+01.
const char* const kThirty = "MODULE main\nVAR x : 0..29;\n";

TEST_F(SimulateInteractiveTest, NarrowsTooManyStatesThenListsAndChooses) {
  m = machine(kThirty);
  ASSERT_NE(m, nullptr);
  BddHeld set(m->dd, all_states());
  // The first line cuts 30 states down to 12, few enough to list as entries 0 to 11. The second
  // line picks entry 3.
  feed("x < 12\n3\n");
  BddHeld s(m->dd, Simulate_ChooseOneState(env, m->fsm, set, Interactive, false));
  ASSERT_NE(s.get(), nullptr);
  const std::string out = output();
  EXPECT_EQ(out.find("Too many (3e+01) future states to visualize. Please specify further "
                     "constraints: \n> "),
            0u)
      << out;
  EXPECT_NE(out.find("\n  11) -------------------------\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("\n  12) ---"), std::string::npos) << out;
  EXPECT_NE(out.find("\nChoose a state from the above (0-11): \nChosen state is: 3\n"),
            std::string::npos)
      << out;
  // Entry 3 shows the chosen state.
  EXPECT_NE(out.find("  3) -------------------------\n  x = " + x_of(s) + "\n"), std::string::npos)
      << out;
  EXPECT_EQ(errors_text(), "");
}

TEST_F(SimulateInteractiveTest, WrongConstraintsAndChoicesAskAgain) {
  m = machine(kThirty);
  ASSERT_NE(m, nullptr);
  OptsHandler_set_option_value(opts, "shown_states", "5");
  BddHeld set(m->dd, all_states());
  // With at most 5 states shown, x < 20 leaves 20, still too many. Then x = 3 & x = 4 is empty, x
  // >= 20 contradicts the constraint already kept, and "x <" does not parse. The fifth line leaves
  // 11 and 12 as entries 0 and 1, so -1 and 7 are refused and 1 is taken.
  feed("x < 20\n"
       "x = 3 & x = 4\n"
       "x >= 20\n"
       "x <\n"
       "x > 10 & x < 13\n"
       "-1\n"
       "7\n"
       "1\n");
  BddHeld s(m->dd, Simulate_ChooseOneState(env, m->fsm, set, Interactive, true));
  ASSERT_NE(s.get(), nullptr);
  const std::string out = output();
  EXPECT_NE(out.find("Too many (3e+01) future states"), std::string::npos) << out;
  EXPECT_NE(out.find("Too many (2e+01) future states"), std::string::npos) << out;
  // The count did not change after the refused texts: no third announcement.
  EXPECT_EQ(out.find("Too many", out.find("Too many (2e+01)") + 1), std::string::npos) << out;
  // Two refused choices and the accepted one make three prompts. They stand on one line because
  // the typed answers are not part of the output.
  EXPECT_NE(out.find("Choose a state from the above (0-1): Choose a state from the "
                     "above (0-1): "
                     "Choose a state from the above (0-1): \nChosen state is: 1\n"),
            std::string::npos)
      << out;
  const std::string err = errors_text();
  EXPECT_NE(err.find("Entered constraints are equivalent to the empty set. Try again.\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("Entered expression is incompatible with old constraints. "
                     "Try again.\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("Try again\n"), std::string::npos) << err;
  const std::string x = x_of(s);
  // The order of the entries is not fixed by the test, so entry 1 may be either remaining value.
  EXPECT_TRUE(x == "11" || x == "12") << x;
}

// The successor has x = 0 whatever i is, so the three listed entries share one state and differ
// only in the input.
const char* const kInputs = "MODULE main\nVAR x : 0..1;\nIVAR i : 0..2;\n"
                            "INIT x = 0\nTRANS next(x) = 0\n";

TEST_F(SimulateInteractiveTest, EveryInputTakesAnEntry) {
  m = machine(kInputs);
  ASSERT_NE(m, nullptr);
  BddHeld from(m->dd, m->eval(expr("x = 0")));
  BddHeld next(m->dd, BddFsm_get_forward_image(m->fsm, from));
  std::string seen[3];
  for (int k = 0; k < 3; ++k) {
    if (in != nullptr) std::fclose(in);
    feed(std::to_string(k) + "\n");
    // This local input hides the fixture's text buffer of the same name, which feed has already
    // filled.
    bdd_ptr input = nullptr, state = nullptr;
    Simulate_ChooseOneStateInput(env, m->fsm, from, next, Interactive, false, &input, &state);
    ASSERT_NE(state, nullptr);
    ASSERT_NE(input, nullptr);
    BddHeld s(m->dd, state), i(m->dd, input);
    EXPECT_EQ(x_of(s), "0");
    EXPECT_EQ(BddEnc_count_inputs_of_bdd(m->enc, i), 1);
    for (int v = 0; v < 3; ++v) {
      BddHeld e(m->dd, m->eval(expr(("i = " + std::to_string(v)).c_str())));
      if (bdd_entailed(m->dd, i, e)) seen[k] = std::to_string(v);
    }
  }
  // Three different values over 0..2 mean that each input has its own entry, in whatever order
  // they are listed.
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_NE(seen[1], seen[2]);
  EXPECT_NE(seen[0], seen[2]);
  const std::string out = output();
  EXPECT_NE(out.find("\n    2) -------------------------\n    i = "), std::string::npos) << out;
}

TEST_F(SimulateInteractiveTest, OneStateWaitsForReturn) {
  m = machine(kInputs);
  ASSERT_NE(m, nullptr);
  BddHeld one(m->dd, m->eval(expr("x = 1")));
  // The line only stands for pressing Return: it is not a number, and entry 0 is chosen all the
  // same.
  feed("anything\n");
  BddHeld s(m->dd, Simulate_ChooseOneState(env, m->fsm, one, Interactive, false));
  ASSERT_NE(s.get(), nullptr);
  EXPECT_EQ(x_of(s), "1");
  const std::string out = output();
  EXPECT_NE(out.find("\nThere's only one available state. Press Return to "
                     "Proceed.\nChosen state "
                     "is: 0\n"),
            std::string::npos)
      << out;
}

TEST_F(SimulateInteractiveTest, EndOfInputAbandonsTheChoice) {
  m = machine(kThirty);
  ASSERT_NE(m, nullptr);
  struct Row {
    const char* shown; // shown_states
    const char* set;
    const char* text;
  };
  // Each text runs out at a different point of the dialogue, and the set "x = 1" reaches the wait
  // for Return because it has a single state. The last row ends after an unparsable and an empty
  // constraint, while still asking.
  const Row rows[] = {
      {"25", "TRUE", ""},              // at the constraint prompt
      {"25", "TRUE", "x < 12\n"},      // at the choice prompt
      {"25", "TRUE", "x < 12\n99\nq"}, // after refused choices
      {"25", "x = 1", ""},             // waiting for a newline
      {"25", "TRUE", "x <\nx = 3 & x = 4\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    OptsHandler_set_option_value(opts, "shown_states", r.shown);
    if (in != nullptr) std::fclose(in);
    feed(r.text);
    BddHeld set(m->dd, m->eval(expr(r.set)));
    bdd_ptr s = Simulate_ChooseOneState(env, m->fsm, set, Interactive, false);
    EXPECT_EQ(s, nullptr);
    // The end of the input must not be recorded as an interrupt, or later work could stop for no
    // reason.
    EXPECT_FALSE(ErrorMgr_interrupt_pending());
  }
}

TEST_F(SimulateInteractiveTest, InterruptAbandonsTheChoiceAndRestoresTheHandler) {
  m = machine(kThirty);
  ASSERT_NE(m, nullptr);
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  in = fdopen(fds[0], "r");
  StreamMgr_set_input_stream(streams(), in);
  struct sigaction before {};
  struct sigaction mine {};
  // Ignoring SIGINT serves twice: a signal outside the dialogue does no harm, and SIG_IGN is the
  // value that shows below whether the dialogue put the handler back.
  mine.sa_handler = SIG_IGN;
  sigaction(SIGINT, &mine, &before);

  // The read blocks (the pipe stays open and empty) until SIGINT arrives;
  // the signal repeats until the dialogue has ended (ignored outside it).
  const pthread_t reader = pthread_self();
  std::atomic<bool> done{false};
  std::thread interrupter([reader, &done] {
    // One signal might arrive before the dialogue has set its handler and be ignored, leaving the
    // read blocked for good. Repeating it every 100 ms ensures that a later one lands. It is aimed
    // at the reading thread, whose call has to be interrupted.
    while (!done.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (!done.load()) pthread_kill(reader, SIGINT);
    }
  });
  BddHeld set(m->dd, all_states());
  bdd_ptr s = Simulate_ChooseOneState(env, m->fsm, set, Interactive, false);
  // The flag must be set before the join, because the thread loops until it sees it.
  done.store(true);
  interrupter.join();
  EXPECT_EQ(s, nullptr);
  EXPECT_FALSE(ErrorMgr_interrupt_pending());
  struct sigaction after {};
  // One call restores the action saved at the start and reports the one the dialogue left behind.
  sigaction(SIGINT, &before, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  // Only the write end is closed here. The read end belongs to in, which TearDown closes.
  close(fds[1]);
}

} // namespace
