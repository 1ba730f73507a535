// The PSL forms that the automata commands and the random formula generator
// write ("..": counts, the bracketed release, suffix implications with a
// consequence that is no braced SERE, bounded nexts without parentheses,
// unbraced operands of the SERE operators), read and checked: on generated
// finite models, the verdict of the BDD PSL checker, or where it refuses the
// form (counts with ranges, premises with repetitions) of the SONF module of
// the automaton read back and checked as an LTL specification, equals the
// verdict of an equivalent LTL formula.
#include "../compile/caldra_env_fixture.h"
#include "../support/finite_models.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

class PslReaderForms : public CaldraEnvTest {
public:
  PslReaderForms() { extended_commands = true; }

protected:
  unsigned seed = 20270105u;
  unsigned rnd(unsigned k) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % k;
  }

  // A model of at most five states over s with the sets a, b and c.
  std::string model() {
    std::string m = random_finite_model([this](unsigned k) { return rnd(k); }, "a", "b");
    std::string c;
    for (int i = 0; i < 5; ++i)
      if (rnd(2) == 0) c += (c.empty() ? "" : ", ") + std::to_string(i);
    return m + "  c := " + (c.empty() ? "FALSE" : "s in {" + c + "}") + ";\n";
  }

  // The verdict printed by the last check: 1 true, 0 false, -1 none.
  static int verdict(const std::string& text) {
    if (text.find("is true") != std::string::npos) return 1;
    if (text.find("is false") != std::string::npos) return 0;
    return -1;
  }

  std::string path(const char* name) { return dir + "/" + name; }
  std::string file(const char* name) {
    std::ifstream in(path(name));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int exec(const std::string& cmd) { return Cmd_CommandExecute(env, cmd.c_str()); }
  void write(const char* name, const std::string& text) { std::ofstream(path(name)) << text; }

  // The verdict of a check command on the model of m.smv; -1 when refused.
  int check(const std::string& command) {
    exec("reset");
    EXPECT_EQ(exec("read_model -i " + path("m.smv") + "; go"), 0) << printed();
    printed();
    if (exec(command) != 0) {
      printed();
      return -1;
    }
    return verdict(printed());
  }

  // The verdict of LTLSPEC of the model followed by the SONF module of the
  // formula; -1 when the printer refuses it.
  int sonfVerdict(const std::string& m, const std::string& f) {
    std::remove(path("sonf.txt").c_str());
    exec("reset");
    EXPECT_EQ(exec("read_model -i " + path("m.smv") + "; go"), 0) << printed();
    printed();
    if (exec("psl_printSONFSMV -x -p \"" + f + "\" -o " + path("sonf.txt")) != 0) {
      printed();
      return -1;
    }
    write("mm.smv", m + file("sonf.txt"));
    exec("reset");
    EXPECT_EQ(exec("read_model -i " + path("mm.smv") + "; go"), 0) << printed() << file("mm.smv");
    printed();
    exec("check_ltlspec");
    return verdict(printed());
  }

  std::string dir;
  void SetUp() override {
    CaldraEnvTest::SetUp();
    char t[] = "/tmp/wardex_pslformsXXXXXX";
    dir = mkdtemp(t);
  }
  void TearDown() override {
    for (const char* f : {"m.smv", "mm.smv", "sonf.txt"})
      std::remove(path(f).c_str());
    rmdir(dir.c_str());
    CaldraEnvTest::TearDown();
  }
};

TEST_F(PslReaderForms, FormsOfTheAutomataDialectAreReadAndChecked) {
  const struct {
    const char* psl;
    const char* ltl;
  } rows[] = {
      {"always {a[*1..2]} |-> {b}!", "G ((a -> b) & ((a & X a) -> X b))"},
      {"always {a[*..2]} |-> {b}!", "G ((a -> b) & ((a & X a) -> X b))"},
      {"always {a[*1..]} |-> {b}!", "G (a -> b)"},
      {"always {b[->..2]} |-> {c}!", "G (b -> c)"},
      {"always {b[=1..2]} |-> {c}!", "G (b -> G c)"},
      {"[(a)U(b)]", "a U b"},
      {"[(a)V(b)]", "a V b"},
      {"always {a}(b)", "G (a -> b)"},
      {"always {a} |-> TRUE", "TRUE"},
      {"always {a} |-> b", "G (a -> b)"},
      {"always {a ; b[*]} |-> c", "G (a -> (c & X !(b U (b & !c))))"},
      {"always {a} |-> (eventually! c)", "G (a -> F c)"},
      {"always {a} |-> b until! c", "G (a -> (b U c))"},
      {"next[2] a", "X X a"},
      {"X[0] a", "a"},
      {"next[2] a & b", "X X (a & b)"},
      {"next[2](a) & b", "(X X a) & b"},
      {"always {a[+] && b[*2]} |-> {c}!", "G ((a & b & X (a & b)) -> X c)"},
      {"always {a} |=> {b : c}!", "G (a -> X (b & c))"},
      {"always {a && b} |-> {c}!", "G ((a & b) -> c)"},
  };
  constexpr int kModels = 12;
  int falses = 0, trues = 0;
  for (const auto& row : rows) {
    int bdd = 0, sonf = 0;
    for (int i = 0; i < kModels; ++i) {
      const std::string m = model();
      write("m.smv", m);
      const int want = check("check_ltlspec -p \"" + std::string(row.ltl) + "\"");
      ASSERT_GE(want, 0) << row.ltl << "\n" << m;
      falses += want == 0;
      trues += want == 1;
      const int byBdd = check("check_pslspec -p \"" + std::string(row.psl) + "\"");
      if (byBdd >= 0) {
        ++bdd;
        EXPECT_EQ(byBdd, want) << row.psl << "\non\n" << m;
      }
      // the automaton's module where the BDD checker refuses the form
      const int bySonf = byBdd < 0 ? sonfVerdict(m, row.psl) : -1;
      if (bySonf >= 0) {
        ++sonf;
        EXPECT_EQ(bySonf, want) << row.psl << "\non\n" << m << file("sonf.txt");
      }
    }
    // every form is checked by at least one of the two constructions
    EXPECT_EQ(bdd == kModels || sonf == kModels, true)
        << row.psl << ": BDD " << bdd << ", SONF " << sonf;
    if (HasFailure()) break;
  }
  // the models tell the forms apart
  EXPECT_GE(falses, 40);
  EXPECT_GE(trues, 40);
}

} // namespace
