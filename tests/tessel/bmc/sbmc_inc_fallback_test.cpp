// Incremental SBMC with a bounded completeness check, on a counter of 16
// values: past the budget the fallback is asked once; its proof ends the
// run, its refutation leaves the counterexample at the bound the plain run
// finds it, and a fallback that cannot tell leaves the run as it was.
#include "bmc_env_fixture.h"

#include "tessel/core/bmc/sbmc/sbmcBmcInc.h"

#include <string>

namespace {

const char* kModel = "MODULE main\nVAR c : 0..15;\n"
                     "ASSIGN init(c) := 0; next(c) := (c + 1) mod 16;\n"
                     "LTLSPEC G (c != 12)\n"
                     "LTLSPEC G (c = 3 -> X c = 4)\n";

struct Fake {
  int answer;
  int asked = 0;
  static int decide(void* data) {
    Fake* f = static_cast<Fake*>(data);
    ++f->asked;
    return f->answer;
  }
};

// The last "-- terminating with bound N" line of a run's output.
std::string lastTerminating(const std::string& text) {
  const std::string key = "-- terminating with bound ";
  const std::size_t at = text.rfind(key);
  if (at == std::string::npos) return "";
  return text.substr(at, text.find('\n', at) - at);
}

class SbmcIncFallbackTest : public BmcEnvTest<> {
protected:
  // The model, without counterexample printing (traces are numbered per run).
  bool loadModel() {
    return load(kModel) && Cmd_CommandExecute(env, "unset counter_examples") == 0;
  }

  // Runs property i (reset first), with the fallback when given; the output.
  std::string run(int i, const Sbmc_CompletenessFallback* fallback) {
    Prop_set_status(prop(i), Prop_Unchecked);
    printed();
    EXPECT_EQ(Sbmc_zigzag_incr_fallback(env, prop(i), 40, true, true, nullptr, nullptr, fallback),
              0);
    return printed();
  }
};

TEST_F(SbmcIncFallbackTest, TheFallbackDecidesPastTheBudget) {
  ASSERT_TRUE(loadModel()) << printed();
  struct Case {
    const char* what;
    int prop;
    int answer;
    Prop_Status verdict;
    const char* line; // what the fallback's answer prints
    bool same_end;    // the run ends at the plain run's bound
  };
  const Case cases[] = {
      {"a proof ends the run", 1, 1, Prop_True, ": proved by the test argument.", false},
      {"a refutation keeps the shortest counterexample", 0, 0, Prop_False,
       "-- refuted by the test argument: the search for the shortest counterexample goes on", true},
      {"no answer: the completeness check goes on (true)", 1, -1, Prop_True,
       "-- not decided by the test argument: the completeness check goes on", true},
      {"no answer: the completeness check goes on (false)", 0, -1, Prop_False,
       "-- not decided by the test argument: the completeness check goes on", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string plain = run(c.prop, nullptr);
    ASSERT_EQ(Prop_get_status(prop(c.prop)), c.verdict) << plain;
    Fake fake{c.answer};
    // One propagation: the budget is spent by the first solve that makes any.
    const Sbmc_CompletenessFallback fallback{1, Fake::decide, &fake, "the test argument"};
    const std::string text = run(c.prop, &fallback);
    EXPECT_EQ(Prop_get_status(prop(c.prop)), c.verdict) << text;
    EXPECT_EQ(fake.asked, 1) << text;
    EXPECT_NE(text.find("-- completeness check stopped at bound "), std::string::npos) << text;
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    if (c.same_end) {
      EXPECT_EQ(lastTerminating(text), lastTerminating(plain)) << text;
    }
  }
}

// Below the budget the run prints what the plain run prints, and the
// fallback is never asked.
TEST_F(SbmcIncFallbackTest, BelowTheBudgetNothingChanges) {
  ASSERT_TRUE(loadModel()) << printed();
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    const std::string plain = run(i, nullptr);
    Fake fake{1};
    const Sbmc_CompletenessFallback fallback{1000000000L, Fake::decide, &fake, "the test argument"};
    EXPECT_EQ(run(i, &fallback), plain);
    EXPECT_EQ(fake.asked, 0);
  }
}

} // namespace
