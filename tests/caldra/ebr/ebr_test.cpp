// EBR-LTL monitors: the shape of the translation on known formulas, the
// refusals (with the translation state gone from the environment), a deep
// formula, and against the BDD LTL checker on generated models and formulas:
// the property holds exactly when the monitor's invariant does.
#include "../compile/caldra_env_fixture.h"

#include "caldra/core/ebr/Ebr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

class EbrTest : public CaldraEnvTest {
public:
  EbrTest() { extended_commands = true; }

protected:
  unsigned seed = 20261229u;
  unsigned rnd(unsigned k) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % k;
  }
  std::string dir;
  void SetUp() override {
    CaldraEnvTest::SetUp();
    char t[] = "/tmp/wardex_ebrXXXXXX";
    dir = mkdtemp(t);
  }
  void TearDown() override {
    for (const char* f : {"m.smv", "mm.smv", "mon.smv"})
      std::remove(path(f).c_str());
    rmdir(dir.c_str());
    CaldraEnvTest::TearDown();
  }
  std::string path(const char* name) { return dir + "/" + name; }
  std::string file(const char* name) {
    std::ifstream in(path(name));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void write(const char* name, const std::string& text) { std::ofstream(path(name)) << text; }
  int exec(const std::string& cmd) { return Cmd_CommandExecute(env, cmd.c_str()); }
  int verdict(const std::string& text) {
    if (text.find("is true") != std::string::npos) return 1;
    if (text.find("is false") != std::string::npos) return 0;
    return -1;
  }
  // The monitor module of the formula over the model, as text; "" when the
  // command fails.
  std::string monitor(const std::string& m, const std::string& f) {
    write("m.smv", m);
    exec("reset");
    EXPECT_EQ(exec("read_model -i " + path("m.smv") + "; go"), 0) << m << printed();
    printed();
    std::remove(path("mon.smv").c_str());
    if (exec("_ebr2fsmv -p \"" + f + "\" -o " + path("mon.smv")) != 0) return "";
    return file("mon.smv");
  }

  // A total model over s of at most five states; p and q are sets of states.
  std::string model() {
    const unsigned n = 2 + rnd(4);
    auto set = [&](bool nonEmpty) {
      std::string out;
      for (unsigned i = 0; i < n; ++i)
        if (rnd(2) == 0) out += (out.empty() ? "" : ", ") + std::to_string(i);
      if (out.empty() && nonEmpty) out = std::to_string(rnd(n));
      return out;
    };
    std::ostringstream m;
    m << "MODULE main\nVAR s : 0.." << n - 1 << ";\nASSIGN init(s) := {" << set(true)
      << "};\nnext(s) := case\n";
    for (unsigned i = 0; i < n; ++i)
      m << "  s = " << i << " : {" << set(true) << "};\n";
    m << "esac;\nDEFINE\n";
    for (const char* v : {"p", "q"}) {
      std::string d = "FALSE";
      for (unsigned i = 0; i < n; ++i)
        if (rnd(2) == 0) d += " | s = " + std::to_string(i);
      m << "  " << v << " := " << d << ";\n";
    }
    return m.str();
  }
  std::string range() {
    const unsigned lo = rnd(3);
    return "[" + std::to_string(lo) + "," + std::to_string(lo + rnd(3)) + "]";
  }
  // A full-bounded formula.
  std::string bounded(int d) {
    switch (d <= 0 ? rnd(3) : rnd(9)) {
    case 0:
      return "p";
    case 1:
      return "q";
    case 2:
      return "!p";
    case 3:
      return "(" + bounded(d - 1) + " & " + bounded(d - 1) + ")";
    case 4:
      return "(" + bounded(d - 1) + " | " + bounded(d - 1) + ")";
    case 5:
      return "X " + bounded(d - 1);
    case 6:
      return "F" + range() + " " + bounded(d - 1);
    case 7:
      return "G" + range() + " " + bounded(d - 1);
    default:
      return "(" + bounded(d - 1) + " U" + range() + " " + bounded(d - 1) + ")";
    }
  }
  // An EBR formula: unbounded G and V only in the outer layer.
  std::string ebr(int d) {
    switch (d <= 0 ? 0 : rnd(6)) {
    case 0:
      return bounded(2);
    case 1:
      return "G " + ebr(d - 1);
    case 2:
      return "(" + bounded(1) + " V " + ebr(d - 1) + ")";
    case 3:
      return "(" + ebr(d - 1) + " & " + ebr(d - 1) + ")";
    case 4:
      return "X " + ebr(d - 1);
    default:
      return "G (" + bounded(1) + " -> " + bounded(2) + ")";
    }
  }
};

TEST_F(EbrTest, BoundedResponseHasAThreeBitCounterAndOneObligation) {
  const std::string mon =
      monitor("MODULE main\nVAR p : boolean; q : boolean;\n", "G (p -> F[0,2] q)");
  for (const char* line : {"   EBR_0_COUNTER_0 : boolean;", "   EBR_0_COUNTER_2 : boolean;",
                           "   EBR_0_ERROR_0 : boolean;", "   !EBR_0_ERROR\n",
                           "(!EBR_0_COUNTER_2 & !EBR_0_COUNTER_1) : FALSE;"})
    EXPECT_NE(mon.find(line), std::string::npos) << line << "\n" << mon;
  EXPECT_EQ(mon.find("EBR_0_COUNTER_3"), std::string::npos) << mon;
  EXPECT_EQ(mon.find("MODULE ltl_spec_0\n"), 0u) << mon;
}

TEST_F(EbrTest, CounterWidthFollowsTheDepth) {
  struct Case {
    const char* formula;
    int bits;
  } cases[] = {{"p & q", 2}, {"X p", 3}, {"X X X X X X X p", 5}, {"G (p -> X X q)", 3}};
  for (const Case& c : cases) {
    const std::string mon = monitor("MODULE main\nVAR p : boolean; q : boolean;\n", c.formula);
    const std::string last = "EBR_0_COUNTER_" + std::to_string(c.bits - 1) + " ";
    const std::string over = "EBR_0_COUNTER_" + std::to_string(c.bits) + " ";
    EXPECT_NE(mon.find(last), std::string::npos) << c.formula << "\n" << mon;
    EXPECT_EQ(mon.find(over), std::string::npos) << c.formula << "\n" << mon;
  }
}

TEST_F(EbrTest, RefusalsLeaveNoTranslationStateBehind) {
  struct Case {
    const char* formula;
    const char* message;
  } cases[] = {
      {"F q", "*** Parse Error: The unbounded Eventually operator is NOT supported in EBR-LTL.\n"},
      {"p U q", "*** Parse Error: The unbounded Until operator is NOT supported in EBR-LTL.\n"},
      {"F[0,2] G q",
       "*** Parse Error: The unbounded Globally operator cannot be in the full-bounded layer of "
       "EBR-LTL.\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(monitor("MODULE main\nVAR p : boolean; q : boolean;\n", c.formula), "");
    EXPECT_NE(printed().find(c.message), std::string::npos) << c.formula;
    for (const char* key : {"ebrDefDecl", "ebrExpr2Name", "error", "ebrUPosNum", "ebrSpecNum"})
      EXPECT_FALSE(TesselEnv_has_value(env, key)) << key;
  }
}

TEST_F(EbrTest, ATakenErrorNameGivesTheNextNumber) {
  const std::string mon =
      monitor("MODULE main\nVAR p : boolean;\nDEFINE EBR_0_ERROR := p;\n", "G p");
  EXPECT_NE(mon.find("   EBR_1_ERROR := "), std::string::npos) << mon;
}

TEST_F(EbrTest, DeepFormulaIsTranslated) {
  std::string f = "p";
  for (int i = 0; i < 10000; ++i)
    f = (i % 2 == 0 ? "(q & " : "(q | ") + f + ")";
  const std::string mon = monitor("MODULE main\nVAR p : boolean; q : boolean;\n", "G " + f);
  EXPECT_NE(mon.find("INVARSPEC"), std::string::npos);
}

TEST_F(EbrTest, MonitorInvariantAgreesWithTheLtlChecker) {
  int compared = 0, falses = 0;
  for (int i = 0; i < 300; ++i) {
    const std::string m = model();
    const std::string f = ebr(1 + static_cast<int>(rnd(2)));
    exec("reset");
    write("m.smv", m);
    ASSERT_EQ(exec("read_model -i " + path("m.smv") + "; go"), 0) << m << printed();
    printed();
    exec("check_ltlspec -p \"" + f + "\"");
    const int want = verdict(printed());
    ASSERT_GE(want, 0) << f;
    std::string mon = monitor(m, f);
    ASSERT_NE(mon, "") << f << "\n" << printed();
    mon = mon.substr(mon.find('\n') + 1); // the sections join the main module
    write("mm.smv", m + mon);
    exec("reset");
    ASSERT_EQ(exec("read_model -i " + path("mm.smv") + "; go"), 0) << mon << printed();
    printed();
    exec("check_invar");
    EXPECT_EQ(verdict(printed()), want) << f << "\non\n" << m;
    ++compared;
    falses += want == 0;
  }
  EXPECT_EQ(compared, 300);
  EXPECT_GT(falses, 30);
  EXPECT_LT(falses, 270);
}

} // namespace
