// Range extraction, expression domains and the range-reduced model on small
// models whose domains and recodings are known.
#include "../fsm/simp_fsm_fixture.h"

#include "caldra/core/simp/range_red/RangeRed.h"
#include "caldra/core/simp/range_red/simpVarRanges.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/node/NodeList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// Wraps extraction, expression ranges and reduction so that each gives back plain text, which the
// tests compare with a known domain or search for fragments.
class RangeTest : public SimpFsmTest {
public:
  std::string domain_text(VarDomain_ptr d) {
    return written([&](FILE* f) { VarDomain_print(d, f); });
  }
  // The printed domain of the variable after extraction with the limit.
  std::string extracted(const std::string& var, int limit, std::string* log = nullptr) {
    std::string text;
    const std::string l = logged([&] {
      hash_ptr m = Simp_RangeRed_extract_var_ranges(env, fsm(), limit);
      VarDomain_ptr d = Simp_RangeRed_get_var_range(m, flat(var));
      // The domain is borrowed from the map, so it is printed before the map is freed and is not
      // destroyed here.
      text = d == nullptr ? "none" : domain_text(d);
      Simp_RangeRed_free_var_ranges(m);
    });
    // Messages may come through the captured log or the captured output, so both are joined for
    // the caller to search.
    if (log != nullptr) *log = l + printed();
    return text;
  }
  // The domain of the expression with x, y and z given as ranges.
  std::string computed(const std::string& expr, const std::string& x, const std::string& y,
                       const std::string& z = "0..0") {
    hash_ptr m = new_assoc();
    const std::string names[] = {"x", "y", "z"};
    const std::string ranges[] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
      // A range is written as low..high and split at the dots. For example, 0ud8_250..0ud8_255
      // gives the bounds 0ud8_250 and 0ud8_255, which are parsed separately.
      const std::size_t dots = ranges[i].find("..");
      VarDomain_ptr d = VarDomain_create(env);
      VarDomain_add_interval(d, flat(ranges[i].substr(0, dots)), flat(ranges[i].substr(dots + 2)));
      // The map takes over the domain, and freeing the map at the end releases it. The computed
      // domain below belongs to this method and is destroyed separately.
      Simp_range_set_var_range(m, flat(names[i]), d);
    }
    VarDomain_ptr d = Simp_range_compute_range(env, st(), m, flat(expr));
    const std::string text = domain_text(d);
    VarDomain_destroy(d);
    Simp_RangeRed_free_var_ranges(m);
    return text;
  }
  std::string reduced(int fixpoint = 20) {
    return written([&](FILE* f) {
      RangeRed_ptr r =
          Simp_RangeRed_compute_reduced_model(env, fsm(), fixpoint, true, false, false);
      // The model is written out before the reduction is destroyed, because the writer reads from
      // it.
      RangeRed_write_reduced_model(r, f);
      RangeRed_destroy(r);
    });
  }
};

TEST_F(RangeTest, RelationalBoundsOfInvariants) {
  // Strict bounds turn into inclusive ones: x >= 3 and x < 10 leave 3 to 9, seven values, which
  // take 3 bits. Constraints that cannot be met give the lowest value of the type, 0 for the word
  // and 2 for 2..9, along with a warning. Equality on an enumeration and the operator != narrow
  // nothing.
  const struct {
    const char* type;
    const char* invar;
    const char* domain;
    const char* warning;
  } cases[] = {
      {"unsigned word[8]", "x >= 0ud8_3 & x < 0ud8_10", "VarDomain (width:3): { 0ud8_3..0ud8_9 }",
       ""},
      {"unsigned word[8]", "x = 0ud8_5", "VarDomain (width:1): { 0ud8_5 }", ""},
      {"unsigned word[8]", "0ud8_7 >= x", "VarDomain (width:3): { 0ud8_0..0ud8_7 }", ""},
      {"unsigned word[8]", "x > 0ud8_255", "VarDomain (width:1): { 0ud8_0 }",
       "unsatisfiable relation"},
      {"unsigned word[8]", "x < 0ud8_3 & x > 0ud8_7", "VarDomain (width:1): { 0ud8_0 }",
       "relational constraints for variable \"x\" are inconsistent"},
      {"{a, b, c}", "x = a", "VarDomain (width:2): { a, b, c }", ""},
      {"2..9", "x < 3 & x > 7", "VarDomain (width:1): { 2 }", "are inconsistent"},
      {"unsigned word[8]", "x != 0ud8_3", "VarDomain (width:-1, UNDEF): {  }", ""},
  };
  for (const auto& c : cases) {
    // Each row declares x with its own type, so the model of the row before has to be dropped
    // first.
    Cmd_CommandExecute(env, "reset");
    build(std::string("MODULE main\nVAR x : ") + c.type + ";\nINVAR " + c.invar + "\n");
    std::string log;
    EXPECT_EQ(extracted("x", 20, &log), c.domain) << c.invar;
    EXPECT_NE(log.find(c.warning), std::string::npos) << c.invar << "\n" << log;
  }
}

// Above verbose level 5 the predicates of each variable are dumped, above
// 6 every range an assignment evaluates to; below, neither.
TEST_F(RangeTest, HighVerbosityDumpsThePredicatesAndTheEvaluatedRanges) {
  // Level 5 lies on the quiet side of both thresholds and level 7 above both, so two runs show
  // that the lines appear and that they stay away.
  for (const int level : {5, 7}) {
    Cmd_CommandExecute(env, "reset");
    // The bounds on y contradict each other on purpose, to bring up the contradiction message. The
    // next assignment of x supplies the evaluated range of one value.
    build("MODULE main\nVAR x : unsigned word[8]; y : 0..9;\nINVAR x >= 0ud8_3 & y < 2 & y > 4\n"
          "ASSIGN init(x) := 0ud8_4; next(x) := 0ud8_5;\n");
    Cmd_CommandExecute(env, ("set verbose_level " + std::to_string(level)).c_str());
    std::string log;
    extracted("x", 20, &log);
    // The level goes back to 0 before the checks, so that it does not spill over into the next
    // round.
    Cmd_CommandExecute(env, "set verbose_level 0");
    const bool dumps = level == 7;
    for (const char* line : {"Predicates over output vars:\n",
                             "* Extracted predicates for state var 'x': ", "0ud8_3 <= x",
                             "* Extracted predicates for state var 'y': contradiction was found\n",
                             "Range obtained from evaluation is: VarDomain (width:1): { 0ud8_5 }"})
      EXPECT_EQ(log.find(line) != std::string::npos, dumps) << level << ": " << line << "\n" << log;
  }
}

TEST_F(RangeTest, FixpointsOfNextAssignments) {
  // The domain starts from the init value and grows by what next evaluates to. For x + 1 on four
  // bits it grows from 0 up to 15, where the sum wraps to 0 and adds nothing new. Limit 0 lets
  // this run to its end, limit 3 stops it early and leaves the domain undefined, and limit -1
  // keeps the init value alone.
  const struct {
    const char* model;
    int limit;
    const char* domain;
    const char* logged;
  } cases[] = {
      {"VAR c : boolean; x : unsigned word[8];\nASSIGN init(x) := 0ud8_0;\n"
       "next(x) := case c : 0ud8_1; TRUE : 0ud8_2; esac;",
       20, "VarDomain (width:2): { 0ud8_0..0ud8_2 }", "Range Computation Fixpoint reached!"},
      {"VAR x : unsigned word[4];\nASSIGN init(x) := 0ud4_0; next(x) := x + 0ud4_1;", 0,
       "VarDomain (width:4): { 0ud4_0..0ud4_15 }", "Range Computation Fixpoint reached!"},
      {"VAR x : unsigned word[4];\nASSIGN init(x) := 0ud4_0; next(x) := x + 0ud4_1;", 3,
       "VarDomain (width:-1, UNDEF): {  }",
       "Var range is made to max range due to missed fixpoint : x"},
      {"VAR x : unsigned word[4];\nASSIGN init(x) := 0ud4_0; next(x) := x + 0ud4_1;", -1,
       "VarDomain (width:1): { 0ud4_0 }", ""},
      // Conditions are not evaluated.
      {"VAR x : unsigned word[8];\nASSIGN init(x) := 0ud8_0;\n"
       "next(x) := case x < 0ud8_10 : x + 0ud8_1; TRUE : 0ud8_0; esac;",
       0, "VarDomain (width:8): { 0ud8_0..0ud8_255 }", ""},
  };
  for (const auto& c : cases) {
    Cmd_CommandExecute(env, "reset");
    build(std::string("MODULE main\n") + c.model + "\n");
    // The fixpoint messages are looked for in the log, so the verbosity is raised for the
    // extraction and lowered again after the checks.
    Cmd_CommandExecute(env, "set verbose_level 4");
    std::string log;
    EXPECT_EQ(extracted("x", c.limit, &log), c.domain) << c.model << " limit " << c.limit;
    EXPECT_NE(log.find(c.logged), std::string::npos) << c.model << "\n" << log;
    Cmd_CommandExecute(env, "set verbose_level 0");
  }
}

// A sum, difference or left shift spanning 2^w values or more is the whole
// range of the word, not the fold of its two bounds.
TEST_F(RangeTest, WordSumSpanningTheWidthIsTheWholeRange) {
  build("MODULE main\nVAR x : unsigned word[8]; y : unsigned word[8]; z : 0..1;\n");
  const std::string all = "VarDomain (width:8): { 0ud8_0..0ud8_255 }";
  // The sums run from 0 to 510. Folding just the two bounds would give 0 to 254 and lose 255,
  // although 255 + 0 reaches it.
  EXPECT_EQ(computed("x + y", "0ud8_0..0ud8_255", "0ud8_0..0ud8_255"), all);
  // The differences run from -1 to 254, which is 256 values, so every word is hit even though y is
  // a single value.
  EXPECT_EQ(computed("x - y", "0ud8_0..0ud8_255", "0ud8_1..0ud8_1"), all);
  EXPECT_EQ(computed("x << z", "0ud8_0..0ud8_255", "0ud8_0..0ud8_0", "0..1"), all);
  // 250 + 3 is 253 and 255 + 4 is 259, which folds to 3. The span is seven values, fewer than 256,
  // so the wrapped range is exact and falls into two intervals.
  EXPECT_EQ(computed("x + y", "0ud8_250..0ud8_255", "0ud8_3..0ud8_4"),
            "VarDomain (width:3): { 0ud8_0..0ud8_3, 0ud8_253..0ud8_255 }");
  // Only the extreme bounds are shifted: 1 by 0 gives 1 and 3 by 1 gives 6. The result is the
  // whole interval between them, including 5, which no pair of operands yields.
  EXPECT_EQ(computed("x << z", "0ud8_1..0ud8_3", "0ud8_0..0ud8_0", "0..1"),
            "VarDomain (width:3): { 0ud8_1..0ud8_6 }");
}

TEST_F(RangeTest, ProductsQuotientsAndUntrackedOperators) {
  build("MODULE main\nVAR x : 0..200; y : 0..200; z : 0..200;\n");
  // With 101 values on either side the product is given up and its domain becomes undefined. The
  // next line has 10 by 100 values and is still tracked.
  EXPECT_EQ(computed("y * z", "0..0", "0..100", "0..100"), "VarDomain (width:-1, UNDEF): {  }");
  EXPECT_NE(computed("y * z", "0..0", "0..9", "0..99"), "VarDomain (width:-1, UNDEF): {  }");
  // The divisor 0 contributes no value. The others give 6 / 1 = 6, 6 / 2 = 3 and 6 / 3 = 2, so the
  // domain has three values and needs 2 bits.
  EXPECT_EQ(computed("x / y", "6..6", "0..3"), "VarDomain (width:2): { 2..3, 6 }");
  // x is 0, so the condition is false, yet the values of that branch are still included. A case
  // expression yields the union of its branches.
  EXPECT_EQ(computed("case x = 1 : y; TRUE : 7; esac", "0..0", "1..2"),
            "VarDomain (width:2): { 1..2, 7 }");
  // Transcendental functions are not tracked, and say nothing.
  printed();
  hash_ptr none = new_assoc();
  // The node is built by hand instead of being parsed, and the map is empty. The operator alone
  // must make the result undefined, and the range of x plays no part.
  VarDomain_ptr d =
      Simp_range_compute_range(env, st(), none, NodeMgr_find_node(nm(), SIN_FUN, flat("x"), Nil));
  EXPECT_TRUE(VarDomain_is_undef(d));
  EXPECT_EQ(printed(), "");
  VarDomain_destroy(d);
  Simp_RangeRed_free_var_ranges(none);
}

TEST_F(RangeTest, ReducedModelRecodings) {
  // A word is recoded when its values fit in fewer bits: 0 to 5 takes 3 bits, but 0 to 128 is 129
  // values and still needs 8, so that variable stays as it is. The integer range 3 to 5 becomes 0
  // to 2 with 3 added back. An enumeration just loses its unused values and keeps its name, and
  // one that is left with a single value becomes a define.
  const struct {
    const char* model;
    std::vector<const char*> present;
    std::vector<const char*> absent;
  } cases[] = {
      {"VAR x : unsigned word[8];\nINVAR x <= 0ud8_5\n",
       {"\"_x\" : unsigned word[3];", "0ud3_4 : 0ud8_4", "0ud8_5"},
       {"x : unsigned word[8]"}},
      {"VAR b : boolean; x : unsigned word[8]; y : unsigned word[8];\nINVAR y < 0ud8_100\n"
       "ASSIGN init(x) := 0ud8_0; next(x) := case b : 0ud8_200; TRUE : y; esac;\n",
       {"\"_x\" : unsigned word[7];", "0ud1_0 :: \"_x\"", "0ud8_100"},
       {}},
      {"VAR x : unsigned word[8];\nASSIGN init(x) := 0ud8_0; next(x) := x + 0ud8_1;\n",
       {"x : unsigned word[8];"},
       {"\"_x\""}},
      {"VAR x : unsigned word[8];\nINVAR x <= 0ud8_128\n", {"x : unsigned word[8];"}, {"\"_x\""}},
      {"VAR x : 0..100;\nINVAR x >= 3 & x <= 5\n", {"\"_x\" : {0, 1, 2};", "\"_x\" + 3"}, {}},
      {"VAR e : {idle, busy, done};\nASSIGN init(e) := idle;\n"
       "next(e) := case e = idle : busy; TRUE : idle; esac;\n",
       {"e : {idle, busy};"},
       {"\"_e\""}},
      {"VAR e : {idle, busy, done};\nASSIGN init(e) := done; next(e) := done;\n",
       {"e := done;", "TRANS"},
       {"\"_e\"", "e : {"}},
      {"VAR y : 0..9;\nASSIGN init(y) := 0; next(y) := case y < 3 : y + 1; TRUE : 0; esac;\n",
       {"INIT", "TRANS", "next(\"_y\")"},
       {"init(y)"}},
      {"VAR p : m;\nMODULE m\nVAR x : unsigned word[8];\nINVAR x < 0ud8_2\n",
       {"\"_p.x\" : unsigned word[1];"},
       {}},
  };
  for (const auto& c : cases) {
    Cmd_CommandExecute(env, "reset");
    build(std::string("MODULE main\n") + c.model);
    // Limit 0 lets the word that counts up by one reach its full range, so it is kept because
    // nothing can be saved and not because the extraction was cut off.
    const std::string text = reduced(0);
    for (const char* p : c.present)
      EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << c.model << "\n" << text;
    for (const char* a : c.absent)
      EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << c.model << "\n" << text;
  }
}

} // namespace

namespace {

// Runs the same kind of checks through the shell commands and keeps the helpers of the base class.
class RangeCommandTest : public RangeTest {
public:
  // The flag is set here for the same reason as in any fixture constructor: SetUp runs later.
  RangeCommandTest() { extended_commands = true; }
};

// c is compared with 5 and reset from 5, but steps by 2 and passes it: its
// guess c <= 5 is wrong and must not cut its domain; d's guess holds.
const char* const kCounters =
    "MODULE main\nVAR c : unsigned word[8]; d : unsigned word[8];\n"
    "ASSIGN init(c) := 0ud8_0;\n"
    "next(c) := case c = 0ud8_5 : 0ud8_0; TRUE : c + 0ud8_2; esac;\n"
    "init(d) := 0ud8_0;\n"
    "next(d) := case d >= 0ud8_6 : 0ud8_0; TRUE : d + 0ud8_1; esac;\n"
    "INVARSPEC NAME pc := c <= 0ud8_5\nINVARSPEC NAME pd := d <= 0ud8_6\n";

TEST_F(RangeCommandTest, UnprovedCounterGuessesAreLeftOut) {
  build(kCounters);
  // Without the BMC model nothing is proved: both guesses are named.
  const std::string path = "/tmp/wardex_range_counters_" + std::to_string(getpid()) + ".smv";
  // This first run comes before the BMC set-up on purpose, so even the guess for d, which does
  // hold, must be reported as not proved.
  ASSERT_EQ(Cmd_CommandExecute(env, ("write_range_reduced_model -c -d -o " + path).c_str()), 0);
  std::string out = printed();
  EXPECT_NE(out.find("c <= 0ud8_5 is not proved"), std::string::npos) << out;
  EXPECT_NE(out.find("d <= 0ud8_6 is not proved"), std::string::npos) << out;

  ASSERT_EQ(Cmd_CommandExecute(env, "build_boolean_model; bmc_setup"), 0) << printed();
  printed();
  const std::vector<std::string> before = layers();
  ASSERT_EQ(Cmd_CommandExecute(env, "_guess_counter_invariants -c"), 0);
  out = printed();
  // d counts from 0 to 6 and is reset there, so its bound holds. c runs through 0, 2, 4 and 6,
  // steps over 5 and breaks its bound, so one invariant is left.
  EXPECT_NE(out.find("-- found 1 new invariants.\n\nd <= 0ud8_6\n"), std::string::npos) << out;
  EXPECT_EQ(layers(), before);
  // The reported invariant holds by the BDD check.
  ASSERT_EQ(Cmd_CommandExecute(env, "check_invar -p \"d <= 0ud8_6\""), 0);
  EXPECT_NE(printed().find("is true"), std::string::npos);

  ASSERT_EQ(Cmd_CommandExecute(env, ("write_range_reduced_model -c -d -o " + path).c_str()), 0);
  out = printed();
  EXPECT_NE(out.find("c <= 0ud8_5 is not proved"), std::string::npos) << out;
  // With the BMC model in place the message for d must be gone, while the one for c stays.
  EXPECT_EQ(out.find("d <= 0ud8_6 is not proved"), std::string::npos) << out;
  EXPECT_EQ(layers(), before);
  std::string reduced;
  {
    FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    // The character is kept in an int, so that EOF stays distinct from every byte value.
    for (int ch; (ch = std::fgetc(f)) != EOF;)
      reduced += static_cast<char>(ch);
    std::fclose(f);
  }
  std::remove(path.c_str());
  // c keeps all 8 bits because its guess was dropped. The proved bound leaves d the seven values 0
  // to 6, which fit in 3 bits.
  EXPECT_NE(reduced.find("c : unsigned word[8];"), std::string::npos) << reduced;
  EXPECT_NE(reduced.find("\"_d\" : unsigned word[3];"), std::string::npos) << reduced;
  std::string error;
  const auto got = verdicts(reduced, &error);
  ASSERT_TRUE(error.empty()) << error;
  // This verdict shows that the wrong guess did not leak into the model. Cutting c down to 0 to 5
  // would have removed the state c = 6, which violates the property.
  EXPECT_EQ(got.at("pc"), "False");
  EXPECT_EQ(got.at("pd"), "True");
}

TEST_F(RangeCommandTest, CountersAndReachableValuesPrintedByTheCommands) {
  build("MODULE main\nVAR b : boolean; x : unsigned word[4];\n"
        "ASSIGN init(x) := 0ud4_0; next(x) := case b : 0ud4_3; TRUE : 0ud4_9; esac;\n");
  const std::vector<std::string> before = layers();
  // x jumps between constants and does not step, so there is nothing to guess. The count of 0 is
  // still printed after the banner.
  ASSERT_EQ(Cmd_CommandExecute(env, "_guess_counter_invariants"), 0);
  EXPECT_EQ(printed(),
            "\n\n############################################################\n-- found 0 "
            "new invariants.\n\n");
  ASSERT_EQ(Cmd_CommandExecute(env, "_extract_reachable_values"), 0);
  // The reachable values are listed one by one, 0, 3 and 9, and not as the interval 0 to 9. The
  // name and its domain are printed with nothing between them.
  EXPECT_EQ(printed(), "Detected ranges:\n\nbVarDomain (width:1): { FALSE, TRUE }\nxVarDomain "
                       "(width:2): { 0ud4_0, 0ud4_3, 0ud4_9 }");
  // The output of this command is not compared. The check is that it succeeds and leaves the
  // layers as they were.
  ASSERT_EQ(Cmd_CommandExecute(env, "_extract_ranges -f 0"), 0);
  EXPECT_EQ(layers(), before);
}

} // namespace

namespace {

TEST_F(RangeTest, ReducedMachineOverItsOwnTable) {
  build("MODULE main\nVAR x : unsigned word[8]; b : boolean;\nINVAR x <= 0ud8_5\n"
        "ASSIGN init(b) := FALSE; next(b) := !b;\n");
  // The bound leaves x six values, so it is recoded.
  SexpFsm_ptr reduced = Simp_RangeRed_reduce_ranges(fsm());
  ASSERT_NE(reduced, nullptr);
  SymbTable_ptr table = SexpFsm_get_symb_table(reduced);
  // The reduced machine brings a new symbol table in which x is a define over its recoded variable
  // and b is still a state variable. In the original table x must remain a variable.
  EXPECT_NE(table, st());
  EXPECT_TRUE(SymbTable_is_symbol_define(table, flat("x")));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(table, flat("b")));
  EXPECT_TRUE(SymbTable_is_symbol_var(st(), flat("x")));
  // The table is not destroyed together with the machine, so the caller releases both. The machine
  // goes first because it refers to the table.
  SexpFsm_destroy(reduced);
  SymbTable_destroy(table);
}

} // namespace
