// The assignment-based simplifier on small models.
#include "simp_fsm_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ModelSimplifierAssignTest = SimpFsmTest;

TEST_F(ModelSimplifierAssignTest, FirstStateVariableOrSubstitutionAtTimesZeroAndTwo) {
  // x is constant at time zero and constant from then on, and INIT and TRANS repeat those
  // constants, so both ways of simplifying have something to do. The variable z keeps the two
  // constraints from being trivially true before substitution.
  build("MODULE main\nVAR x : unsigned word[32]; z : boolean;\n"
        "ASSIGN init(x) := 0ud32_0; next(x) := 0ud32_100;\n"
        "INIT x = 0ud32_0 | z\nTRANS next(x) = 0ud32_100 | z\n");
  // The verbosity is raised before the run whose log is searched for the bit counts.
  Cmd_CommandExecute(env, "set verbose_level 2");
  std::string text;
  const std::string log = logged([&] { text = simplify_assign(true, true); });
  // The trade is one added bit, the first-state variable, against the 32 bits of x.
  EXPECT_NE(log.find("And 1 bit has to be added\n\n"), std::string::npos) << log;
  EXPECT_NE(log.find("In total 32 state bits can be removed\n"), std::string::npos) << log;
  // x turns into a definition that picks 0ud32_0 while __IS_INIT_STATE holds and 0ud32_100
  // afterwards. The new variable starts TRUE and is FALSE in every later state, so it selects the
  // first branch exactly once.
  for (const char* p : {"x := case\n__IS_INIT_STATE : 0ud32_0;\nTRUE : 0ud32_100;\nesac;",
                        "__IS_INIT_STATE : boolean;", "init(__IS_INIT_STATE) := TRUE;",
                        "next(__IS_INIT_STATE) := FALSE;"}) {
    EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
  }
  EXPECT_EQ(text.find("x : unsigned word[32];"), std::string::npos) << text;

  // With the first argument false no first-state variable is made, so x stays declared with its
  // assignments and its known values are only substituted into the constraints.
  text = simplify_assign(false, true);
  for (const char* p : {"x : unsigned word[32];", "init(x) := 0ud32_0;", "next(x) := 0ud32_100;"}) {
    EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
  }
  // x read 0ud32_0 in INIT and next(x) read 0ud32_100 in TRANS: both TRUE.
  for (const char* a : {"__IS_INIT_STATE", "INIT", "TRANS"}) {
    // The search is case-sensitive: "INIT" does not match the init(x) that must remain, only a
    // section or the variable's name.
    EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
  }
}

// One case of the table: what labels failures, model is the text after the main module's header,
// and present and absent are pieces the written model must and must not contain.
struct Row {
  const char* what;
  const char* model;
  std::vector<const char*> present;
  std::vector<const char*> absent;
};

TEST_F(ModelSimplifierAssignTest, ConstantsCopiesAndMerges) {
  // Ranges are written out as sets, so "a : {" marks a declaration, and "x : " cannot match the
  // definition "x := 5;". In the merge row b becomes a, the variable declared first, which turns a
  // = b into a = a and so into TRUE. In the chain row x := y and y := z both end at z, the one
  // variable still declared.
  const Row rows[] = {
      {"a constant becomes a DEFINE and leaves every section",
       "VAR x : 0..7; y : 0..7;\nASSIGN x := 5;\nINVAR y != x\nINVARSPEC y < x\n",
       {"x := 5;", "INVAR\n y != 5", "y < 5"},
       {"x : "}},
      {"equal init and next merge the later into the earlier",
       "VAR c : boolean; a : 0..3; b : 0..3;\n"
       "ASSIGN init(a) := 0; init(b) := 0; next(a) := case c : 1; TRUE : 0; esac;\n"
       "next(b) := case c : 1; TRUE : 0; esac;\nINVARSPEC a = b\n",
       {"b := a;", "a : {0, 1, 2, 3};", "INVARSPEC\n TRUE"},
       {"b : {"}},
      {"different types never merge",
       "VAR c : boolean; a : 0..3; b : 0..7;\n"
       "ASSIGN init(a) := 0; init(b) := 0; next(a) := case c : 1; TRUE : 0; esac;\n"
       "next(b) := case c : 1; TRUE : 0; esac;\n",
       {"a : {0, 1, 2, 3};", "b : {0, 1, 2, 3, 4, 5, 6, 7};"},
       {"b := a;"}},
      {"words of other signedness never merge",
       "VAR c : boolean; a : unsigned word[4]; b : signed word[4];\n"
       "ASSIGN init(a) := 0ud4_0; init(b) := 0sd4_0; next(a) := a; next(b) := b;\n",
       {"a : unsigned word[4];", "b : signed word[4];"},
       {"b := a;"}},
      {"a chain resolves to its end",
       "VAR x : 0..7; y : 0..7; z : 0..7;\nASSIGN x := y; y := z;\n",
       {"x := z;", "y := z;", "z : {"},
       {"x : {", "y : {"}},
      {"parameters are absent",
       "VAR b : boolean; inst : m(b);\nMODULE m(p)\nVAR q : boolean;\nASSIGN next(q) := p;\n",
       {"inst.q : boolean;", "next(inst.q) := b;"},
       {"inst.p"}},
  };
  for (const Row& r : rows) {
    build(std::string("MODULE main\n") + r.model);
    const std::string text = simplify_assign(false, true);
    for (const char* p : r.present) {
      EXPECT_NE(text.find(p), std::string::npos) << r.what << ": " << p << "\n" << text;
    }
    for (const char* a : r.absent) {
      EXPECT_EQ(text.find(a), std::string::npos) << r.what << ": " << a << "\n" << text;
    }
    // The model is dropped and its output taken away, so the next row is built in an empty
    // environment.
    Cmd_CommandExecute(env, "reset");
    printed();
  }
}

// The model already declares the name the simplifier would use. The searched texts end in an
// underscore, so they match only a suffixed name, whatever number follows; the user's own variable
// cannot satisfy them.
TEST_F(ModelSimplifierAssignTest, ADeclaredFirstStateNameGetsANumber) {
  build("MODULE main\nVAR __IS_INIT_STATE : boolean; x : 0..7;\n"
        "ASSIGN init(x) := 1; next(x) := 2;\n");
  const std::string text = simplify_assign(true, false);
  EXPECT_NE(text.find("x := case\n__IS_INIT_STATE_"), std::string::npos) << text;
  EXPECT_NE(text.find("init(__IS_INIT_STATE_"), std::string::npos) << text;
}

// Sets, ranges and unions choose independently at each use: equal texts of
// such assignments are not equal values, so the variables stay apart.
TEST_F(ModelSimplifierAssignTest, OnlyDeterministicExpressionsCompareEqual) {
  // The first and third models differ only in their initial choice: with {0, 1} on both sides, x
  // may start at 0 and y at 1. In the second the initial values agree, but each next value is
  // drawn separately from 0..3. The fourth does the same with plain assignments from {1, 2}.
  const char* models[] = {
      "VAR x : 0..1; y : 0..1;\nASSIGN init(x) := {0, 1}; init(y) := {0, 1}; next(x) := next(y);\n"
      "next(y) := y;\n",
      "VAR x : 0..3; y : 0..3;\nASSIGN init(x) := 0; init(y) := 0; next(x) := 0..3; next(y) := "
      "0..3;\n",
      "VAR c : boolean; x : 0..3; y : 0..3;\nASSIGN init(y) := {0, 1}; init(x) := {0, 1};\n"
      "next(x) := case c : 1; TRUE : 0; esac; next(y) := case c : 1; TRUE : 0; esac;\n",
      "VAR x : 0..3; y : 0..3;\nASSIGN x := {1, 2}; y := {1, 2};\n",
  };
  for (const char* m : models) {
    build(std::string("MODULE main\n") + m);
    const std::string text = simplify_assign(true, true);
    // Both variables must still be declared, and the absence of a DEFINE section rules out a merge
    // in either direction as well as a first-state definition.
    EXPECT_NE(text.find("x : {"), std::string::npos) << m << "\n" << text;
    EXPECT_NE(text.find("y : {"), std::string::npos) << m << "\n" << text;
    EXPECT_EQ(text.find("DEFINE\n"), std::string::npos) << m << "\n" << text;
    Cmd_CommandExecute(env, "reset");
    printed();
  }
}

} // namespace
