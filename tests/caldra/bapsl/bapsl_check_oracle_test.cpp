// check_pslspec_ba against the framework's BDD PSL checker on generated
// (finite model, PSL property) pairs: with the BDD and the SAT deciders,
// with and without abstraction and with feedback, the universal check is unsatisfiable
// exactly when the property holds, and the existential one (-s) is
// satisfiable exactly when the negated property fails.
#include "../compile/caldra_env_fixture.h"
#include "../sugar/random_models.h"

#include "tessel/core/utils/Logger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

class BaPslCheckOracle : public CaldraEnvTest {
public:
  BaPslCheckOracle() { extended_commands = true; }

protected:
  RandomModels gen{1290129u};
  unsigned rnd(unsigned k) { return gen.rnd(k); }

  std::string prop() {
    const char* props[] = {"a", "b", "!a", "(a & !b)", "(a | b)", "s = 1", "s = 0 | b"};
    return props[rnd(7)];
  }
  // Boolean combinations of always, eventually, until and next.
  std::string formula(int d) {
    return gen.temporal(
        d, [&] { return prop(); }, [&](int left) { return "!(" + formula(left - 1) + ")"; });
  }
  int exec(const std::string& cmd) { return Cmd_CommandExecute(env, cmd.c_str()); }
  // 1 satisfiable, 0 unsatisfiable, -1 no verdict.
  int baVerdict(const std::string& flags, const std::string& f) {
    printed();
    if (exec("check_pslspec_ba " + flags + " -p \"" + f + "\"") != 0) return -1;
    const std::string out = printed();
    if (out.find("The formula is unsatisfiable.") != std::string::npos) return 0;
    if (out.find("The formula is satisfiable.") != std::string::npos) return 1;
    return -1;
  }
  int bddHolds(const std::string& f) {
    printed();
    if (exec("check_pslspec -p \"" + f + "\"") != 0) return -1;
    const std::string out = printed();
    if (out.find(" is true") != std::string::npos) return 1;
    if (out.find(" is false") != std::string::npos) return 0;
    return -1;
  }

  std::string path;
  void SetUp() override {
    CaldraEnvTest::SetUp();
    // the verdicts are logged: the logger writes where the test reads
    // (on its own unbuffered handle of the captured file, which it closes)
    Logger_quit(env);
    FILE* log = fdopen(dup(fileno(out)), "a");
    setvbuf(log, nullptr, _IONBF, 0);
    TesselEnv_set_value(env, ENV_LOGGER, Logger_create(log));
    char t[] = "/tmp/wardex_baoracleXXXXXX";
    const int fd = mkstemp(t);
    close(fd);
    path = t;
  }
  void TearDown() override {
    std::remove(path.c_str());
    CaldraEnvTest::TearDown();
  }
};

TEST_F(BaPslCheckOracle, VerdictsAgreeWithTheBddChecker) {
  int compared = 0, holds = 0;
  const char* flags[] = {"-b", "", "-a -b", "-a", "-f"};
  for (int i = 0; i < 300; ++i) {
    std::ofstream(path) << gen.model(4);
    exec("reset");
    ASSERT_EQ(exec("read_model -i " + path + "; go; build_boolean_model; bmc_setup"), 0)
        << printed();
    const std::string f = formula(1 + static_cast<int>(rnd(2)));
    const int want = bddHolds(f);
    const int negationHolds = bddHolds("!(" + f + ")");
    if (want < 0 || negationHolds < 0) continue;
    ++compared;
    holds += want;
    // two of the five decider, abstraction and feedback combinations per pair
    const std::string flag = flags[(2 * i) % 5], other = flags[(2 * i + 1) % 5];
    for (const std::string& fl : {flag, other}) {
      EXPECT_EQ(baVerdict(fl, f), want == 1 ? 0 : 1) << fl << " " << f;
      // a witness of the property exists exactly when its negation fails
      EXPECT_EQ(baVerdict(fl + " -s", f), negationHolds == 1 ? 0 : 1) << fl << " -s " << f;
    }
    if (HasFailure()) break;
  }
  EXPECT_GE(compared, 280);
  EXPECT_GE(holds, 40);
  EXPECT_LE(holds, compared - 40);
}

} // namespace
