// SERE test files: the grammar's grouping and counts, its errors, and the
// generator's numbering, pairing and comments through automata_generate_test.
#include "../compile/caldra_env_fixture.h"

#include "caldra/core/automata/AutomataTest.h"

#include "tessel/core/parser/psl/psl_conv.h"
#include "tessel/core/parser/psl/psl_tokens.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Feeds SERE texts straight to the parser and SERE files to the automata_generate_test command,
// and compares what comes out with expected text. shape() turns a parse tree into a short string,
// so a whole tree is checked by one comparison. The generator tests write their input into a
// temporary directory, made in SetUp and removed in TearDown, and read the numbered result files
// back from there.
class SereTestFiles : public CaldraEnvTest {
public:
  SereTestFiles() { extended_commands = true; }

protected:
  std::string dir;
  void SetUp() override {
    CaldraEnvTest::SetUp();
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a literal.
    char t[] = "/tmp/wardex_seretestXXXXXX";
    dir = mkdtemp(t);
  }
  void TearDown() override {
    std::system(("rm -rf " + dir).c_str());
    CaldraEnvTest::TearDown();
  }
  std::string path(const std::string& name) { return dir + "/" + name; }
  void write(const std::string& name, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is on file before a
    // command reads it. Writing a name again replaces its content.
    std::ofstream(path(name)) << text;
  }
  std::string file(const std::string& name) {
    // A file that cannot be opened reads as the empty string.
    std::ifstream in(path(name));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The shape of a parsed value: PSL kinds as short names, children in
  // parentheses.
  std::string shape(node_ptr e) {
    if (e == Nil) return "_";
    const int t = node_get_type(e);
    // The tree holds PSL node kinds and not parser tokens, so each token is converted before it is
    // compared.
    auto is = [&](int token) { return t == psl_conv_op(env, TOK2PSL, token); };
    if (is(TKATOM)) return "a";
    if (is(TKNUMBER)) return std::to_string(NODE_TO_INT(car(e)));
    if (is(TKINF)) return "inf";
    // A kind not listed here prints as "?" and its number, so it shows up in the failed
    // comparison.
    std::string name = is(TKCOMMA)          ? "list"
                       : is(TKSERE)         ? "sere"
                       : is(TKSERECONCAT)   ? "cat"
                       : is(TKSEREFUSION)   ? "fuse"
                       : is(TKSERECOMPOUND) ? "comp"
                       : is(TKSEREREPEATED) ? "rep"
                       : is(TKLBSPLAT)      ? "star"
                       : is(TKLBPLUSRB)     ? "plus"
                       : is(TKBANG)         ? "not"
                       : is(TKRANGE)        ? "range"
                                            : "?" + std::to_string(t);
    // The operands of a compound sit in a pair below its car. Its cdr is not printed, so | and &
    // both appear as comp.
    if (is(TKSERECOMPOUND)) return name + "(" + shape(car(car(e))) + "," + shape(cdr(car(e))) + ")";
    return name + "(" + shape(car(e)) + "," + shape(cdr(e)) + ")";
  }
};

TEST_F(SereTestFiles, GrammarGroupsAndCounts) {
  struct Case {
    const char* text;
    const char* shape; // "" for a parse error
  } cases[] = {
      {"~a~", "list(sere(a,_),_)"},
      {"~a~ ; ~b~ ; ~c~", "list(cat(sere(a,_),cat(sere(a,_),sere(a,_))),_)"},
      {"~a~ ; ~b~[*]", "list(cat(sere(a,_),rep(star(sere(a,_),_),_)),_)"},
      {"!~a~ ; ~b~, ~c~", "list(sere(not(cat(sere(a,_),sere(a,_)),_),_),list(sere(a,_),_))"},
      {"[*2:3]", "list(rep(star(_,_),range(2,3)),_)"},
      {"~a~[*1:inf]", "list(rep(star(sere(a,_),_),range(1,inf)),_)"},
      {"~a~[*4] -- a comment\n", "list(rep(star(sere(a,_),_),4),_)"},
      {"[+]", "list(rep(plus(_,_),_),_)"},
      {"{~a~} : {~b~}", "list(fuse(sere(a,_),sere(a,_)),_)"},
      {"{{~a~} | {~b~}} & {~c~}", "list(comp(comp(sere(a,_),sere(a,_)),sere(a,_)),_)"},
      {"~a~ $ ; ~b~", "list(cat(sere(a,_),sere(a,_)),_)"}, // illegal character skipped
      {"{~a~} | {~b~} | {~c~}", ""},
      {"\"1\"", ""},
      {"~a~ ;", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    node_ptr v = automata_sere_test_util_parse_test_sere(env, c.text);
    // A parse error yields Nil, which is mapped to the empty string here because shape() would
    // print it as "_".
    EXPECT_EQ(v == Nil ? "" : shape(v), c.shape) << c.text;
  }
  // This message comes from the chain of two | without braces around either pair; the braced form
  // in the case list parses.
  EXPECT_NE(printed().find("automata sere test: syntax error: |"), std::string::npos);
}

TEST_F(SereTestFiles, GeneratorNumbersAndPairsEveryInstance) {
  // Two SEREs, as comment and blank lines do not count. A template with n different patterns
  // therefore gives 2^n tests, the first pattern changing fastest. A template without patterns is
  // still made once per SERE, so the last case has 2 + 2 + 4 = 8 tests.
  write("seres", "-- the SEREs\n{a}\n\n{b ; c}\n");
  struct Case {
    const char* templates;
    std::vector<std::string> mappings; // formula_NNNN of each test
  } cases[] = {
      {"~p~ ; ~q~",
       {"~p~;{a}\n~q~;{a}\n", "~p~;{{b}; {c}}\n~q~;{a}\n", "~p~;{a}\n~q~;{{b}; {c}}\n",
        "~p~;{{b}; {c}}\n~q~;{{b}; {c}}\n"}},
      {"~p~ ; ~p~[*]", {"~p~;{a}\n", "~p~;{{b}; {c}}\n"}},
      // Group 1 first (the pattern-free template joins it), then group 2.
      {"{~p~} : {~q~}, [+], ~r~",
       {"", "", "~r~;{a}\n", "~r~;{{b}; {c}}\n", "~p~;{a}\n~q~;{a}\n", "~p~;{{b}; {c}}\n~q~;{a}\n",
        "~p~;{a}\n~q~;{{b}; {c}}\n", "~p~;{{b}; {c}}\n~q~;{{b}; {c}}\n"}},
  };
  int k = 0;
  for (const Case& c : cases) {
    // Each case gets its own directory, since the check for a file past the end would otherwise
    // find one from an earlier case: the first writes 0000 to 0003, the second only 0000 and 0001.
    const std::string out = "out" + std::to_string(k++);
    ASSERT_EQ(mkdir(path(out).c_str(), 0700), 0);
    write("templates", c.templates);
    ASSERT_EQ(Cmd_CommandExecute(env, ("automata_generate_test -i " + path("templates") + " -p " +
                                       path("seres") + " -d " + path(out))
                                          .c_str()),
              0)
        << printed();
    for (size_t i = 0; i < c.mappings.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%04zu", i);
      EXPECT_EQ(file(out + "/formula_" + name), c.mappings[i]) << c.templates << " test " << i;
      EXPECT_NE(file(out + "/" + name), "") << c.templates << " test " << i;
    }
    // Numbering starts at 0, so the number of tests is also the first number that must not exist.
    char past[16];
    std::snprintf(past, sizeof past, "%04zu", c.mappings.size());
    EXPECT_EQ(access(path(out + "/" + past).c_str(), F_OK), -1) << c.templates;
  }
}

TEST_F(SereTestFiles, GeneratorRefusals) {
  write("templates", "~p~");
  write("comments", "-- only\n-- comments\n");
  write("bad", "{a ; \n");
  // The generator is called directly here to check its exact return value; the template is valid,
  // so the refusal is due to the file without SEREs.
  FILE* t = std::fopen(path("templates").c_str(), "r");
  FILE* s = std::fopen(path("comments").c_str(), "r");
  EXPECT_EQ(AutomataTestGenerator_generate(env, t, s, stdout, nullptr, false), 1);
  std::fclose(t);
  std::fclose(s);
  EXPECT_NE(Cmd_CommandExecute(env, ("automata_generate_test -i " + path("templates") + " -p " +
                                     path("bad") + " -o " + path("o"))
                                        .c_str()),
            0);
  // The message quotes the line with an implication to {TRUE} put after it. The two spaces are the
  // line's own trailing one and the one before |->.
  EXPECT_NE(printed().find("Parsing error of SERE input file on line: {a ;  |-> {TRUE}"),
            std::string::npos);
}

} // namespace
