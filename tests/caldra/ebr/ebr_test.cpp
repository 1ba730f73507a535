// EBR-LTL monitors: the shape of the translation on known formulas, the
// refusals (with the translation state gone from the environment), a deep
// formula, and against the BDD LTL checker on generated models and formulas:
// the property holds exactly when the monitor's invariant does.
#include "../compile/caldra_env_fixture.h"
#include "../support/finite_models.h"

#include "caldra/core/ebr/Ebr.h"
#include "libs/aiger/aiger.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/node/symbols.h"
#include "support/subprocess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Each test gets its own temporary directory and number sequence. The helpers write a model there,
// run the translation commands on it and read the resulting file back, while the generators build
// random models and formulas for the comparison with the LTL checker.
class EbrTest : public CaldraEnvTest {
public:
  EbrTest() { extended_commands = true; }

protected:
  unsigned seed = 20261229u;
  // A linear congruential generator that relies on unsigned wrap-around. The result is taken from
  // the upper bits, since the low ones repeat after short periods. It lies in 0..k-1, and k must
  // not be 0.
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
  // rmdir removes only an empty directory, so each file name that a test writes has to be in this
  // list. Names that were never written do no harm.
  void TearDown() override {
    for (const char* f : {"m.smv", "mm.smv", "mon.smv", "mon.aag", "mon.aig"})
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
  // Reads the output of a check of one property: 1 for true, 0 for false, -1 when neither phrase
  // occurs. With several results in the text a single true one would decide, so callers empty the
  // output first.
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
    // Discards the output of loading, so that after a refused formula the caller's next printed()
    // shows only the refusal.
    printed();
    // The file of an earlier call must not be taken for the result of this one.
    std::remove(path("mon.smv").c_str());
    if (exec("_ebr2fsmv -p \"" + f + "\" -o " + path("mon.smv")) != 0) return "";
    return file("mon.smv");
  }

  // The verdict of berkeley-abc's pdr on the circuit of _ebr2aig (1 proved,
  // 0 refuted, -1 no circuit or no verdict).
  int aigVerdict(const std::string& f) {
    if (exec("_ebr2aig -p \"" + f + "\" -c \"\" -o " + path("mon.aag")) != 0) return -1;
    // Converts the ASCII circuit to the binary format, which the library picks from the file
    // suffix. Reading reports success with a null pointer and writing with a nonzero value, hence
    // the two different comparisons.
    aiger* aig = aiger_init();
    const bool ok = aiger_open_and_read_from_file(aig, path("mon.aag").c_str()) == nullptr &&
                    aiger_open_and_write_to_file(aig, path("mon.aig").c_str()) != 0;
    // Released before the result is examined, so a failed conversion frees the circuit too.
    aiger_reset(aig);
    if (!ok) return -1;
    const std::string out =
        test_support::run_program({abc, "-c", "read " + path("mon.aig") + "; pdr"}).output;
    if (out.find("Property proved") != std::string::npos) return 1;
    if (out.find("asserted") != std::string::npos || out.find("failed") != std::string::npos)
      return 0;
    return -1;
  }
  // Empty when neither program is installed; the comparison through the circuit is then skipped.
  std::string abc = test_support::find_program({"berkeley-abc", "abc"});

  // A total model over s of at most five states; p and q are sets of states.
  std::string model() {
    return random_finite_model([this](unsigned k) { return rnd(k); }, "p", "q");
  }
  // A functional model: Boolean state variables with constant init and one
  // next function each, over the state and one input.
  std::string functional() {
    // A literal over the three state variables and the input i, negated half of the time.
    auto lit = [&]() {
      static const char* const names[] = {"b0", "b1", "b2", "i"};
      return std::string(rnd(2) == 0 ? "!" : "") + names[rnd(4)];
    };
    auto fn = [&]() {
      switch (rnd(3)) {
      case 0:
        return lit();
      case 1:
        return "(" + lit() + " & " + lit() + ")";
      default:
        return "(" + lit() + " | " + lit() + ")";
      }
    };
    std::ostringstream m;
    m << "MODULE main\nVAR b0 : boolean; b1 : boolean; b2 : boolean;\nIVAR i : boolean;\nASSIGN\n";
    for (const char* b : {"b0", "b1", "b2"})
      m << "  init(" << b << ") := " << (rnd(2) == 0 ? "FALSE" : "TRUE") << ";\n  next(" << b
        << ") := " << fn() << ";\n";
    // p and q must speak of the state alone, so each input i in the expression is replaced by a
    // random state variable: (!i & b1) may become (!b2 & b1). The loop ends because the
    // replacement contains no letter i, and nothing else in the text does.
    auto state = [&]() {
      std::string e = fn();
      for (size_t k; (k = e.find('i')) != std::string::npos;)
        e.replace(k, 1, "b" + std::to_string(rnd(3)));
      return e;
    };
    m << "DEFINE\n  p := " << state() << ";\n  q := " << state() << ";\n";
    return m.str();
  }
  // The lower bound is 0..2 and the upper one 0..2 above it, so the interval is never empty. It
  // may be a single point such as [1,1], and reaches at most [2,4].
  std::string range() {
    const unsigned lo = rnd(3);
    return "[" + std::to_string(lo) + "," + std::to_string(lo + rnd(3)) + "]";
  }
  // A full-bounded formula.
  std::string bounded(int d) {
    // At depth 0 only the first three cases can be drawn. They do not recurse, which ends the
    // recursion.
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
    // At depth 0 the formula falls back to the bounded layer, and below that layer no unbounded
    // operator can appear. The left side of V is also drawn from bounded, as an atom or !p.
    switch (d <= 0 ? 0 : rnd(6)) {
    case 0:
      return bounded(2);
    case 1:
      return "G " + ebr(d - 1);
    case 2:
      return "(" + bounded(0) + " V " + ebr(d - 1) + ")";
    case 3:
      return "(" + ebr(d - 1) + " & " + ebr(d - 1) + ")";
    case 4:
      return "X " + ebr(d - 1);
    default:
      return "G (" + bounded(1) + " -> " + bounded(2) + ")";
    }
  }
};

// The formula looks two steps ahead, which takes counter bits 0 to 2 and no bit 3. The module
// header must be the very first line, because the comparison with the LTL checker cuts that line
// off.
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

// The widths in the table equal floor(log2(depth + 1)) + 2. Depth 0 gives 2 bits, depths 1 and 2
// give 3, and the seven nested X give floor(log2(8)) + 2 = 5.
TEST_F(EbrTest, CounterWidthFollowsTheDepth) {
  struct Case {
    const char* formula;
    int bits;
  } cases[] = {{"p & q", 2}, {"X p", 3}, {"X X X X X X X p", 5}, {"G (p -> X X q)", 3}};
  for (const Case& c : cases) {
    const std::string mon = monitor("MODULE main\nVAR p : boolean; q : boolean;\n", c.formula);
    // The highest expected bit must occur and the next one must not: for 3 bits, number 2 is there
    // and number 3 is missing. The trailing blank keeps a number from matching the start of a
    // longer one.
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
    // An empty result means that the command failed, and the message it left is read next.
    EXPECT_EQ(monitor("MODULE main\nVAR p : boolean; q : boolean;\n", c.formula), "");
    EXPECT_NE(printed().find(c.message), std::string::npos) << c.formula;
    // Translation keeps its working values in the environment under these keys. A refusal stops it
    // midway and still has to remove them, as the same environment serves the next formula.
    for (const char* key : {"ebrDefDecl", "ebrExpr2Name", "error", "ebrUPosNum", "ebrSpecNum"})
      EXPECT_FALSE(TesselEnv_has_value(env, key)) << key;
  }
}

TEST_F(EbrTest, StepsOnUnflattenedFormulas) {
  load("MODULE main\nVAR p : boolean; q : boolean;\n");
  // The depth is the furthest step a formula looks at. A bounded operator counts with its upper
  // bound, so U[1,3] gives 3, and X, F[0,2] and X nested add up to 1 + 2 + 1 = 4.
  EXPECT_EQ(Ebr_get_temporal_depth(env, parse("p U[1,3] q")), 3);
  EXPECT_EQ(Ebr_get_temporal_depth(env, parse("X (p & F[0,2] X q)")), 4);
  // The bounded release that the negation makes has no past form.
  printed();
  node_ptr f = parse("!(p U[1,3] q)");
  EXPECT_EQ(ErrorMgr_protect(TesselEnv_errors(env), [&] { Ebr2FSmv_build_automaton(st(), f, 0); }),
            2);
  EXPECT_NE(printed().find("Unknown expression found during pastify: "), std::string::npos);
  // The cleanup must also happen when the automaton is built directly, without the command around
  // it.
  EXPECT_FALSE(TesselEnv_has_value(env, "ebrDefDecl"));
}

TEST_F(EbrTest, TranslationsIntoTheHierarchyAreNumberedInTurn) {
  load("MODULE main\nVAR p : boolean; q : boolean;\n");
  // Numbering starts from 0 when the counter is absent, so this precondition makes the names
  // EBR_0_ERROR and EBR_1_ERROR predictable.
  ASSERT_FALSE(TesselEnv_has_value(env, "ltl_spec_counter"));
  SymbLayer_ptr layer = SymbTable_create_layer(st(), "ebr_test", SYMB_LAYER_POS_DEFAULT);
  FlatHierarchy_ptr fh = FlatHierarchy_create(st());
  Ebr_spec_to_hierarchy(env, flat("G p"), Nil, layer, fh);
  Ebr_spec_to_hierarchy(env, flat("G q"), Nil, layer, fh);
  for (const char* name : {"EBR_0_ERROR", "EBR_1_ERROR"})
    EXPECT_TRUE(
        SymbTable_is_symbol_define(st(), NodeMgr_find_node(nm(), DOT, Nil, sym_intern(env, name))))
        << name;
  FlatHierarchy_destroy(fh);
}

// The model itself defines the name that number 0 would use, so the translation has to move on to
// 1 instead of defining it twice.
TEST_F(EbrTest, ATakenErrorNameGivesTheNextNumber) {
  const std::string mon =
      monitor("MODULE main\nVAR p : boolean;\nDEFINE EBR_0_ERROR := p;\n", "G p");
  EXPECT_NE(mon.find("   EBR_1_ERROR := "), std::string::npos) << mon;
}

// Every step of the translation walks with an explicit stack: a formula
// nested 100,000 deep (conjunctions, disjunctions, negations, a hundred X
// and a bounded F) goes through on the default stack.
TEST_F(EbrTest, DeepFormulaIsTranslated) {
  constexpr int kDepth = 100000;
  std::string f = "(p -> ";
  // The test for X comes first, as an index such as 999 is also divisible by 3. It matches 100 of
  // the 100,000 levels, so the temporal depth stays at 100 + 2 = 102 however deep the nesting is.
  for (int i = kDepth - 1; i >= 0; --i)
    f += i % 1000 == 999 ? "X (" : i % 3 == 0 ? "(q & " : i % 3 == 1 ? "(q | " : "!(";
  // One closing parenthesis for each level, and one more for the implication opened at the start.
  f += "F [0, 2] p" + std::string(kDepth + 1, ')');
  const std::string mon = monitor("MODULE main\nVAR p : boolean; q : boolean;\n", "G " + f);
  EXPECT_NE(mon.find("INVARSPEC"), std::string::npos);
}

TEST_F(EbrTest, MonitorInvariantAgreesWithTheLtlChecker) {
  int compared = 0, falses = 0;
  for (int i = 0; i < 300; ++i) {
    // Odd rounds use the functional model, the kind that is also handed to the circuit
    // translation. Even rounds use the general finite model.
    const bool boolean = i % 2 == 1;
    const std::string m = boolean ? functional() : model();
    const std::string f = ebr(1 + static_cast<int>(rnd(2)));
    exec("reset");
    write("m.smv", m);
    ASSERT_EQ(exec("read_model -i " + path("m.smv") + "; go"), 0) << m << printed();
    printed();
    exec("check_ltlspec -p \"" + f + "\"");
    const int want = verdict(printed());
    // A round without a verdict from the LTL checker would compare nothing, so it stops the test.
    ASSERT_GE(want, 0) << f;
    std::string mon = monitor(m, f);
    ASSERT_NE(mon, "") << f << "\n" << printed();
    mon = mon.substr(mon.find('\n') + 1); // the sections join the main module
    // With the header line gone, the monitor's declarations and its invariant continue the model's
    // main module. That invariant is the only one in the combined file, so check_invar reports a
    // single verdict.
    write("mm.smv", m + mon);
    exec("reset");
    ASSERT_EQ(exec("read_model -i " + path("mm.smv") + "; go"), 0) << mon << printed();
    printed();
    exec("check_invar");
    EXPECT_EQ(verdict(printed()), want) << f << "\non\n" << m;
    if (boolean && !abc.empty()) {
      // The environment now holds the model with the monitor joined to it. The circuit must come
      // from the plain model, which is still in m.smv.
      exec("reset");
      ASSERT_EQ(exec("read_model -i " + path("m.smv") + "; go"), 0);
      EXPECT_EQ(aigVerdict(f), want) << f << "\non\n" << m << printed();
      printed();
    }
    ++compared;
    falses += want == 0;
  }
  EXPECT_EQ(compared, 300);
  // Agreement says little if nearly all formulas have the same verdict. Both verdicts must
  // therefore make up more than a tenth of the 300 rounds, which a change to the generators or the
  // seed can upset.
  EXPECT_GT(falses, 30);
  EXPECT_LT(falses, 270);
}

} // namespace
