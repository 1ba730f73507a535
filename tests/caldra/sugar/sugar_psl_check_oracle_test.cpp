// PSL checking through automata against the framework's BDD PSL checker on
// generated (finite model, PSL formula) pairs: the model followed by the
// SONF module of the negated formula (both printers, with and without the
// Miyano-Hayashi observers) is read back and its LTLSPEC gives the
// checker's verdict; BMC and SBMC through the automaton report "is false"
// only for properties the checker finds false, BMC finds most of them, and
// its counterexamples are runs of the model for the complete trace executor.
// Bounded next operators keep their counts and ranges through the printed
// SONF text, read back.
#include "../compile/caldra_env_fixture.h"
#include "../support/finite_models.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class PslCheckOracle : public CaldraEnvTest {
public:
  PslCheckOracle() { extended_commands = true; }

protected:
  unsigned seed = 20261229u;
  unsigned rnd(unsigned k) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % k;
  }

  // A model of at most five states over s; a and b are sets of states.
  std::string model() {
    return random_finite_model([this](unsigned k) { return rnd(k); }, "a", "b");
  }

  std::string prop(int d) {
    switch (d <= 0 ? rnd(3) : rnd(5)) {
    case 0:
      return "a";
    case 1:
      return "b";
    case 2:
      return "!a";
    case 3:
      return "(" + prop(d - 1) + " & " + prop(d - 1) + ")";
    default:
      return "(" + prop(d - 1) + " | " + prop(d - 1) + ")";
    }
  }
  std::string sere(int d) {
    switch (d <= 0 ? 0 : rnd(6)) {
    case 0:
      return "{" + prop(1) + "}";
    case 1:
      return "{" + sere(d - 1) + " ; " + sere(d - 1) + "}";
    case 2:
      return "{" + sere(d - 1) + " : " + sere(d - 1) + "}";
    case 3:
      return "{" + sere(d - 1) + " | " + sere(d - 1) + "}";
    case 4:
      return "{" + prop(1) + "[*]}";
    default:
      return "{" + prop(1) + "[+]}";
    }
  }
  // A formula of the LTL subset that the BDD checker takes.
  std::string formula(int d) {
    if (d <= 0) return prop(1);
    switch (rnd(9)) {
    case 0:
      return "always (" + formula(d - 1) + ")";
    case 1:
      return "never {" + prop(1) + "}";
    case 2:
      return "eventually! (" + formula(d - 1) + ")";
    case 3:
      return "next! (" + formula(d - 1) + ")";
    case 4:
      return "(" + formula(d - 1) + " until! " + formula(d - 1) + ")";
    case 5:
      return "(" + formula(d - 1) + " & " + formula(d - 1) + ")";
    case 6:
      return "(" + formula(d - 1) + " | " + formula(d - 1) + ")";
    case 7:
      return "next (" + formula(d - 1) + ")";
    default:
      return "(" + formula(d - 1) + " until " + formula(d - 1) + ")";
    }
  }
  // A suffix implication over a SERE, which only the automata check.
  std::string suffix() {
    const std::string r = sere(2);
    switch (rnd(3)) {
    case 0:
      return "always (" + r + " |-> {" + prop(1) + "})";
    case 1:
      return "always (" + r + " |=> {" + prop(1) + "})";
    default:
      return "always (" + prop(1) + " -> (" + r + " |-> {" + prop(1) + "}))";
    }
  }

  // The verdict printed by the last check: 1 true, 0 false, -1 none.
  int verdict(const std::string& text) {
    if (text.find(" is true") != std::string::npos || text.find("  is true") != std::string::npos)
      return 1;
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

  // The verdict of LTLSPEC of the model followed by the SONF text of the
  // printing command (of the negated formula unless told otherwise: the
  // verdict is then the formula's own); -2 when the text does not load.
  int sonfVerdict(const std::string& m, const std::string& f, const std::string& command,
                  bool negate = true) {
    std::remove(path("sonf.txt").c_str());
    exec("reset");
    if (exec("read_model -i " + path("m.smv") + "; go") != 0) return -2;
    printed();
    const std::string x = negate ? " -x" : "";
    if (exec(command + x + " -p \"" + f + "\" -o " + path("sonf.txt")) != 0) return -3;
    write("mm.smv", m + file("sonf.txt"));
    exec("reset");
    if (exec("read_model -i " + path("mm.smv") + "; go") != 0) return -2;
    printed();
    exec("check_ltlspec");
    return verdict(printed());
  }

  std::string dir;
  void SetUp() override {
    CaldraEnvTest::SetUp();
    char t[] = "/tmp/wardex_psloracleXXXXXX";
    dir = mkdtemp(t);
  }
  void TearDown() override {
    for (const char* f : {"m.smv", "mm.smv", "sonf.txt"})
      std::remove(path(f).c_str());
    rmdir(dir.c_str());
    CaldraEnvTest::TearDown();
  }
};

TEST_F(PslCheckOracle, AutomataChecksAgreeWithTheBddChecker) {
  int compared = 0, falses = 0, bmcFound = 0, refused = 0;
  for (int i = 0; i < 320; ++i) {
    const std::string m = model();
    const std::string f = formula(1 + static_cast<int>(rnd(2)));
    write("m.smv", m);
    exec("reset");
    ASSERT_EQ(exec("read_model -i " + path("m.smv") + "; go"), 0) << m << printed();
    printed();
    if (exec("check_pslspec -p \"" + f + "\"") != 0) {
      printed();
      continue; // a formula the BDD checker does not take
    }
    const int want = verdict(printed());
    if (want < 0) continue;
    ++compared;
    falses += want == 0;
    const std::string what = f + "\non\n" + m;
    if (std::getenv("PSL_ORACLE_TRACE") != nullptr) std::fprintf(stderr, "%s\n", f.c_str());
    const int first = sonfVerdict(m, f, "psl_printSONFSMV");
    if (first == -3) {
      ++refused; // a formula the printers refuse with a message
      continue;
    }
    EXPECT_EQ(first, want) << what << file("sonf.txt");
    EXPECT_EQ(sonfVerdict(m, f, "psl_printSONFSMV -a"), want) << what << file("sonf.txt");
    EXPECT_EQ(sonfVerdict(m, f, "psl_printSONFSMV_date07"), want) << what << file("sonf.txt");
    EXPECT_EQ(sonfVerdict(m, f, "psl_printSONFSMV_date07 -a"), want) << what << file("sonf.txt");
    EXPECT_EQ(sonfVerdict(m, f, "psl_printSONFSMV -s"), want) << what << file("sonf.txt");
    exec("reset");
    ASSERT_EQ(exec("read_model -i " + path("m.smv") + "; go_bmc"), 0);
    printed();
    exec("sugar_check_pslspec_bmc -k 12 -p \"" + f + "\"");
    const std::string bmc = printed();
    if (bmc.find("  is false") != std::string::npos) {
      EXPECT_EQ(want, 0) << "BMC found a counterexample of a true property " << what;
      ++bmcFound;
      // the counterexample is a run of the model
      exec("execute_traces");
      EXPECT_NE(printed().find("execution completed successfully"), std::string::npos) << what;
    }
    exec("sugar_pslspec_zigzag_inc_bmc -k 12 -n 0");
    const std::string sbmc = printed();
    if (want == 1) {
      EXPECT_EQ(sbmc.find("  is false"), std::string::npos)
          << "SBMC found a counterexample of a true property " << what << sbmc;
    }
    if (HasFailure()) break;
  }
  EXPECT_GE(compared, 100) << refused << " refused";
  EXPECT_LE(refused * 10, compared) << refused << " refused";
  EXPECT_GE(bmcFound * 10, falses * 8) << bmcFound << " of " << falses;
}

// Suffix implications: the SONF modules of both printers agree with BMC
// through the property's automaton, a different construction, and with each
// other.
TEST_F(PslCheckOracle, SonfModulesAgreeWithBmcOnSuffixImplications) {
  int compared = 0, falses = 0, dumps = 0;
  for (int i = 0; i < 150; ++i) {
    const std::string m = model();
    const std::string f = suffix();
    write("m.smv", m);
    exec("reset");
    ASSERT_EQ(exec("read_model -i " + path("m.smv") + "; go_bmc"), 0) << m << printed();
    printed();
    if (exec("sugar_check_pslspec_bmc -k 10 -o " + path("d@k") + " -p \"" + f + "\"") != 0)
      continue;
    const std::string run = printed();
    const int bmc = run.find("  is false") != std::string::npos ? 0 : 1;
    // each bound's DIMACS file is satisfiable exactly where that bound
    // found the counterexample (the last one written)
    int last = -1;
    for (int b = 0; b <= 10; ++b)
      if (access(path(("d" + std::to_string(b) + ".dimacs").c_str()).c_str(), F_OK) == 0) last = b;
    EXPECT_EQ(last, bmc == 0 ? last : 10) << f;
    ++dumps;
    for (int b = 0; b <= last; ++b) {
      const std::string d = path(("d" + std::to_string(b) + ".dimacs").c_str());
      const int status = std::system(("cadical -q " + d + " > /dev/null 2>&1").c_str());
      const bool sat = WIFEXITED(status) && WEXITSTATUS(status) == 10;
      EXPECT_EQ(sat, bmc == 0 && b == last) << f << " bound " << b;
      std::remove(d.c_str());
    }
    ++compared;
    falses += bmc == 0;
    const std::string what = f + "\non\n" + m;
    int first = -1;
    for (const char* c :
         {"psl_printSONFSMV", "psl_printSONFSMV -a", "psl_printSONFSMV -l", "psl_printSONFSMV -s",
          "psl_printSONFSMV_date07", "psl_printSONFSMV_date07 -l"}) {
      const int v = sonfVerdict(m, f, c);
      // BMC's counterexamples are real; a SONF "false" is one BMC may miss
      // beyond its bound, so only "true" against a counterexample is wrong.
      if (bmc == 0) {
        EXPECT_EQ(v, 0) << c << " " << what << file("sonf.txt");
      }
      if (v == 1) {
        EXPECT_EQ(bmc, 1) << c << " " << what << file("sonf.txt");
      }
      EXPECT_GE(v, 0) << c << " " << what << file("sonf.txt");
      // Every printer decides the same property exactly: the same verdict.
      // (The checks of -x negate the property, whose suffix implications
      // become "followed by", <>->, in its negation normal form.)
      if (first < 0) first = v;
      EXPECT_EQ(v, first) << c << " " << what << file("sonf.txt");
    }
    if (HasFailure()) break;
  }
  EXPECT_GE(compared, 120);
  EXPECT_GE(falses, 20);
  EXPECT_EQ(dumps, compared);
}

// The SONF printers printed next[2] a as a plain next (the normal form kept
// the count beside a core next, which the core ignores) and a next event or
// ranged next as nothing: every printer's text, read back after the model,
// now gives the BDD checker's verdict, and the count is printed. Ranged
// nexts and next events are printed as they are (their negations are
// refused with a message), so their text is the negation's.
TEST_F(PslCheckOracle, BoundedNextsKeepTheirBoundsInSonf) {
  struct Form {
    const char* f;
    bool negatable; // the printers take its negation, and -s takes it
  };
  const Form forms[] = {
      {"next[2] a", true},
      {"next![3] (a | b)", true},
      {"X[2] !a", true},
      {"X![0] a", true},
      {"always (b -> next[2] a)", true},
      {"always (a -> X![3] b)", true},
      {"{b}(next[2] a)", true},
      {"always ({a} |-> next[2] b)", true},
      {"next[2] (a until b)", true},
      {"eventually! (a & next[2] b)", true},
      {"next_a[1:3](a | b)", false},
      {"next_e[2:3](a)", false},
      {"always (next_e![1:2](b))", false},
      {"next_event(b)[2](a)", false},
      {"next_event!(a)(b)", false},
      {"always (next_event_a(b)[1:2](a))", false},
  };
  int compared = 0;
  for (int i = 0; i < 8; ++i) {
    const std::string m = model();
    write("m.smv", m);
    for (const Form& form : forms) {
      const std::string f = form.f;
      const std::string checked = form.negatable ? f : "!(" + f + ")";
      exec("reset");
      ASSERT_EQ(exec("read_model -i " + path("m.smv") + "; go"), 0) << m << printed();
      printed();
      ASSERT_EQ(exec("check_pslspec -p \"" + checked + "\""), 0) << checked << printed();
      const int want = verdict(printed());
      ASSERT_GE(want, 0) << checked;
      const std::string what = checked + "\non\n" + m;
      for (const char* c : {"psl_printSONFSMV", "psl_printSONFSMV -a", "psl_printSONFSMV_date07",
                            "psl_printSONFSMV_date07 -a"}) {
        EXPECT_EQ(sonfVerdict(m, f, c, form.negatable), want)
            << c << " " << what << file("sonf.txt");
      }
      if (form.negatable) {
        EXPECT_EQ(sonfVerdict(m, f, "psl_printSONFSMV -s"), want) << what << file("sonf.txt");
      }
      ++compared;
    }
    if (HasFailure()) break;
  }
  EXPECT_EQ(compared, 8 * static_cast<int>(std::size(forms)));
  // The count itself, in the text of both normal-form printers.
  for (const char* c : {"psl_printSONFSMV", "psl_printSONFSMV_date07"}) {
    exec("reset");
    ASSERT_EQ(exec("read_model -i " + path("m.smv") + "; go"), 0) << printed();
    std::remove(path("sonf.txt").c_str());
    ASSERT_EQ(exec(std::string(c) + " -p \"next[2] a\" -o " + path("sonf.txt")), 0) << printed();
    EXPECT_NE(file("sonf.txt").find("!( X ( X a))"), std::string::npos) << c << file("sonf.txt");
  }
}

// The Miyano-Hayashi graph of a formula has a fair lasso exactly when the
// formula is satisfiable (the BDD checker refutes its negation on a model
// where a and b are free).
TEST_F(PslCheckOracle, FairLassosOfTheGraphExistExactlyForSatisfiableFormulas) {
  write("m.smv", "MODULE main\nVAR a : boolean; b : boolean;\n");
  ASSERT_EQ(exec("read_model -i " + path("m.smv") + "; go; build_boolean_model; bmc_setup"), 0)
      << printed();
  int compared = 0, satisfiable = 0;
  for (int i = 0; i < 500; ++i) {
    const std::string f = formula(1 + static_cast<int>(rnd(2)));
    printed();
    if (exec("check_pslspec -p \"!(" + f + ")\"") != 0) continue;
    const int negation = verdict(printed());
    if (negation < 0) continue;
    // the node count, then every length up to it
    exec("sugar_mh_makegraph -s -k 0 -p \"" + f + "\"");
    const std::string first = printed();
    const size_t at = first.find("The graph has ");
    ASSERT_NE(at, std::string::npos) << f << first;
    const int nodes = std::atoi(first.c_str() + at + 14);
    if (nodes > 7) continue;
    bool found = false;
    for (int k = 1; k <= nodes + 1 && !found; ++k) {
      exec("sugar_mh_makegraph -s -k " + std::to_string(k) + " -n " +
           std::to_string(PropDbAccessor_get_size(TesselEnv_prop_db(env)) - 1));
      found = printed().find("Solution 0: k = ") != std::string::npos;
    }
    ++compared;
    satisfiable += negation == 0;
    EXPECT_EQ(found, negation == 0) << f;
    if (HasFailure()) break;
  }
  EXPECT_GE(compared, 300);
  EXPECT_GE(satisfiable, 100);
}

} // namespace
