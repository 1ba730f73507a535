// check_pslspec_ba against the framework's BDD PSL checker on generated
// (finite model, PSL property) pairs: with the BDD and the SAT deciders,
// with and without abstraction and with feedback, the universal check is unsatisfiable
// exactly when the property holds, and the existential one (-s) is
// satisfiable exactly when the negated property fails.
#include "../compile/caldra_env_fixture.h"
#include "../sugar/random_models.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/utils/Logger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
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
  // SEREs of two or three steps, and the PSL forms built on them.
  std::string sere() {
    std::string r = prop() + ";" + prop();
    if (rnd(2) == 0) r += rnd(2) == 0 ? ";" + prop() : "[*2]";
    return "{" + r + "}";
  }
  std::string sereFormula() {
    switch (rnd(5)) {
    case 0:
      return sere() + " |-> " + sere() + "!";
    case 1:
      return "always (" + sere() + " |-> " + sere() + "!)";
    case 2:
      return sere() + " |=> {" + prop() + "}!";
    case 3:
      return "never " + sere();
    default:
      return "eventually! " + sere();
    }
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
  // deciders, abstraction, feedback and the translator choices (DATE'07,
  // modular LTL, monolithic, automata library) of the tableau modules
  // (the monolithic module is decided by BDDs only here: its SAT decisions
  // can take a minute on one of these pairs)
  const char* flags[] = {"-b",    "",   "-a -b", "-a",    "-f", "-t",
                         "-b -t", "-l", "-b -l", "-m -b", "-r", "-b -r -f"};
  for (int i = 0; i < 300; ++i) {
    std::ofstream(path) << gen.model(4);
    exec("reset");
    ASSERT_EQ(exec("read_model -i " + path + "; go; build_boolean_model; bmc_setup"), 0)
        << printed();
    // a third of the properties hold SEREs, alone or beside a temporal formula
    std::string f = formula(1 + static_cast<int>(rnd(2)));
    if (i % 3 == 0) f = rnd(2) == 0 ? sereFormula() : "(" + sereFormula() + ") & (" + f + ")";
    const int want = bddHolds(f);
    const int negationHolds = bddHolds("!(" + f + ")");
    if (want < 0 || negationHolds < 0) continue;
    ++compared;
    holds += want;
    // two of the combinations per pair
    const int n = static_cast<int>(std::size(flags));
    const std::string flag = flags[(2 * i) % n], other = flags[(2 * i + 1) % n];
    for (const std::string& fl : {flag, other}) {
      EXPECT_EQ(baVerdict(fl, f), want == 1 ? 0 : 1) << fl << " " << f;
      // a witness of the property exists exactly when its negation fails
      EXPECT_EQ(baVerdict(fl + " -s", f), negationHolds == 1 ? 0 : 1) << fl << " -s " << f;
      // every decision takes its tableau layers away
      for (const char* layer : {"__BAPSL_BA_TABLEAU_LAYER", "__BAPSL_BA_TABLEAU_DET_LAYER"})
        EXPECT_EQ(SymbTable_get_layer(TesselEnv_symb_table(env), layer), nullptr) << fl << " " << f;
      // nor do the modular-LTL modules leave their normalisation symbols behind
      EXPECT_EQ(SymbTable_get_layer(TesselEnv_symb_table(env), "__SONF_NORMALISATION_SYMBOLS"),
                nullptr)
          << fl << " " << f;
    }
    if (HasFailure()) break;
  }
  EXPECT_GE(compared, 280);
  EXPECT_GE(holds, 40);
  EXPECT_LE(holds, compared - 40);
}

// SEREs outside the subset the framework converts to LTL (a starred
// repetition in a premise) go through the printed tableau modules: both
// deciders, every translator choice, the layers gone after each run.
TEST_F(BaPslCheckOracle, SeresBeyondTheLtlSubsetAreDecidedThroughTableauModules) {
  std::ofstream(path) << "MODULE main\nVAR s : 0..3;\nASSIGN init(s) := {0, 1, 3};\n"
                         "next(s) := case s = 0 : {0}; s = 1 : {0, 2}; s = 2 : {1, 2};\n"
                         "  s = 3 : {0, 2}; esac;\n"
                         "DEFINE a := s in {0, 1}; b := s in {0, 1, 3};\n";
  ASSERT_EQ(exec("read_model -i " + path + "; go; build_boolean_model; bmc_setup"), 0) << printed();
  struct Case {
    const char* formula;
    const char* flags;
    int verdict; // 1 satisfiable
  };
  const Case cases[] = {
      // hold on every path: only their witnesses (-s) end a bounded search
      {"{a;b[*]} |-> {a}!", "-b", 0},
      {"{a;b[*]} |-> {a}!", "-b -t", 0},
      {"{a;b[*]} |-> {a}!", "-b -r", 0},
      {"{a;b[*]} |-> {a}!", "-b -m", 0},
      {"{a;b[*]} |-> {a}!", "-s", 1},
      {"{a;b[*]} |-> {a}!", "-s -t", 1},
      {"{a;b[*]} |-> {a}!", "-s -f", 1},
      {"always ({a;b[*]} |-> {b}!)", "-b", 0},
      {"always ({a;b[*]} |-> {b}!)", "-s -r", 1},
      {"always ({a;b[*]} |-> {b}!)", "-a -s", 1},
      // fail on some path
      {"{a;b[*]} |-> {!a}!", "", 1},
      {"{a;b[*]} |-> {!a}!", "-f", 1},
      {"{a;b[*]} |-> {!a}!", "-b -t", 1},
      {"always ({a;b[*]} |-> {!b}!)", "-a", 1},
      {"always ({a;b[*]} |-> {!b}!)", "-b", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(baVerdict(c.flags, c.formula), c.verdict) << c.flags << " " << c.formula;
    for (const char* layer : {"__BAPSL_BA_TABLEAU_LAYER", "__BAPSL_BA_TABLEAU_DET_LAYER"})
      EXPECT_EQ(SymbTable_get_layer(TesselEnv_symb_table(env), layer), nullptr) << c.formula;
  }
}

} // namespace
