// Abstraction-problem files: the reader's language and its errors, the
// writer (whose every file reads back to the formula it wrote) and the
// numbered output files of quantified formulas.
#include "caldra/core/cinit/caldra.h"
#include "caldra/core/qe/qe.h"
#include "caldra/core/qe/utils/ParserAprob.h"
#include "caldra/quorix/qrx_enc_fixture.h"

#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The reader tests use names this model does not declare, such as a, p and n.m, and still expect
// them to be read. The declarations matter where expr() and var() build nodes for the writer and
// output tests.
const char* const kModel = "MODULE main\n"
                           "VAR x : real; y : real; i : integer;\n"
                           "    b : boolean; c : boolean;\n";

class QeAprobTest : public QrxEncTest {
protected:
  // Caldra_Init works on the environment of the base fixture, so the base set-up runs first.
  // TearDown undoes the two in reverse, calling Caldra_Quit while env still exists.
  void SetUp() override {
    QrxEncTest::SetUp();
    Caldra_Init(env);
    load(kModel);
  }
  void TearDown() override {
    Caldra_Quit(env);
    QrxEncTest::TearDown();
  }

  // 0 read, 1 refused by the parser, 2 an error unwound the read.
  int read(const std::string& text, node_ptr* problem) {
    // An error that unwinds leaves the lambda before the assignment, so status alone could not
    // tell it from a refusal. The result of fails() separates the two: 2 for an unwound read,
    // otherwise whatever the parser returned.
    int status = 1;
    if (fails([&] { status = ParserAProb_parse_from_string(env, problem, text.c_str()); }))
      return 2;
    return status;
  }

  node_ptr exist(const std::vector<std::string>& bound, node_ptr body) {
    node_ptr list = Nil;
    // Each CONS puts its variable in front of the list, so the walk runs backwards to keep the
    // order given: {"x", "b"} first makes (b), then (x b).
    for (auto it = bound.rbegin(); it != bound.rend(); ++it)
      list = NodeMgr_find_node(nm(), CONS, var(it->c_str()), list);
    return NodeMgr_find_node(nm(), EXIST, list, body);
  }
};

int length(node_ptr list) {
  int n = 0;
  for (; list != Nil; list = cdr(list))
    ++n;
  return n;
}

} // namespace

TEST_F(QeAprobTest, ReaderLanguageAndErrors) {
  struct Case {
    const char* text;
    int status;          // as read()
    const char* formula; // printed, when read
    const char* message; // in the error stream, when given
  };
  const Case cases[] = {
      {"ABSTRACT TRUE;", 0, "TRUE", nullptr},
      {"ABSTRACT exists x : a & b;", 0, "((exists x : a) & b)", nullptr},
      {"ABSTRACT exists x : (a & b);", 0, "exists x : (a & b)", nullptr},
      {"ABSTRACT exists x, next(y) : p;", 0, "exists x, next(y) : p", nullptr},
      {"VAR x : 1..3; y : -1..3;\nABSTRACT x.3;", 0, "x.3", nullptr},
      {"ABSTRACT x-1;", 0, "x-1", nullptr},
      {"ABSTRACT x -1 < 2;", 0, "x - 1 < 2", nullptr},
      {"MIRROR m;\nPRED p;\nABSTRACT TRUE;", 1, nullptr, "line 2: at token \"PRED\": syntax error"},
      {"PRED p;\nVAR v : boolean;\nABSTRACT TRUE;", 1, nullptr, "at token \"VAR\""},
      {"VAR x : y..3;\nABSTRACT TRUE;", 1, nullptr, "syntax error"},
      {"ABSTRACT 3.a;", 1, nullptr, "incorrect DOT expression"},
      {"# 12\nABSTRACT ;", 1, nullptr, "line 12: at token \";\""},
      {"#12\nABSTRACT TRUE;", 2, nullptr, "Unexpected preprocessor directive"},
      {"ABSTRACT x % y;", 2, nullptr, "illegal character : \"%\""},
      {"ABSTRACT TRUE; TRUE", 1, nullptr, "syntax error"},
  };
  // Interactively the parser answers a syntax error; in batch mode the
  // error ends the read.
  unset_batch(TesselEnv_options(env));
  for (const Case& c : cases) {
    printed();
    node_ptr p = Nil;
    const int status = read(c.text, &p);
    const std::string out = printed();
    EXPECT_EQ(status, c.status) << c.text << "\n" << out;
    // A failed status check above does not stop the test, so p can still be Nil here; the guard
    // keeps the accessor from being called on it.
    if (c.formula != nullptr && p != Nil) {
      EXPECT_EQ(print(aprob_get_problem(p)), c.formula);
    }
    if (c.message != nullptr) {
      EXPECT_NE(out.find(c.message), std::string::npos) << c.text << "\n" << out;
    }
  }
  set_batch(TesselEnv_options(env));
  node_ptr p = Nil;
  // The text that only differs in its missing line directive from a refused case above now gives 2
  // instead of 1, because the mode has changed.
  EXPECT_EQ(read("ABSTRACT ;", &p), 2);
  EXPECT_NE(printed().find("Parser error"), std::string::npos);
}

TEST_F(QeAprobTest, SectionsGiveTheProblemRecord) {
  node_ptr p = Nil;
  ASSERT_EQ(read("VAR a : boolean; r : real;\nVAR\nPRED a;\nPRED <n.m> := r > 0;\n"
                 "MIRROR a;\nABSTRACT exists r : r > 0;",
                 &p),
            0)
      << printed();
  node_ptr vars = aprob_get_vars(p);
  // The length checks on vars and preds are fatal because the car and cdr chains after them walk
  // into both entries.
  ASSERT_EQ(length(vars), 2);
  // The last section comes first; the empty one has no declarations.
  EXPECT_EQ(car(car(vars)), Nil);
  // The second entry is the first VAR section of the text, with its declarations of a and r.
  EXPECT_EQ(length(car(car(cdr(vars)))), 2);
  ASSERT_EQ(length(aprob_get_preds(p)), 2);
  // Predicates are also listed last first, so the head is the named one. The entry after it was
  // written without a name and carries its own text in double quotes instead.
  EXPECT_EQ(print(car(car(car(aprob_get_preds(p))))), "n.m");
  EXPECT_EQ(print(car(car(car(cdr(aprob_get_preds(p)))))), "\"a\"");
  EXPECT_EQ(length(aprob_get_mirrors(p)), 1);
  EXPECT_EQ(node_get_type(aprob_get_problem(p)), EXIST);
}

TEST_F(QeAprobTest, LinesCountFromOneInEveryRead) {
  for (int round = 0; round < 2; ++round) {
    printed();
    node_ptr p = Nil;
    EXPECT_EQ(read("-- one\n/-- two\n --/\nABSTRACT ;", &p), 2);
    EXPECT_NE(printed().find("line 4: at token"), std::string::npos) << printed();
  }
}

TEST_F(QeAprobTest, DeepNestingIsMemoryExhaustedNotACrash) {
  const std::string text =
      "ABSTRACT " + std::string(100000, '(') + "b" + std::string(100000, ')') + ";";
  node_ptr p = Nil;
  EXPECT_EQ(read(text, &p), 2);
  EXPECT_NE(printed().find("memory exhausted"), std::string::npos);
}

// The refusal of a nesting past the parser's stack names the limit, and the
// file when the reader was told its name.
TEST_F(QeAprobTest, DeepNestingNamesTheLimitAndTheFile) {
  const std::string text =
      "ABSTRACT " + std::string(100000, '(') + "b" + std::string(100000, ')') + ";";
  // The stream reads straight from the buffer of text, so text has to outlive it. Opening with "r"
  // means that nothing is written through the pointer whose const was cast away.
  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  ASSERT_NE(f, nullptr);
  node_ptr p = Nil;
  int status = 0;
  // The result of fails() is dropped on purpose: this test looks at the message only, and the
  // status of such a read is checked in the test before it. The fourth argument is the name that
  // the message repeats.
  fails([&] { status = ParserAprob_parse_from_file(env, &p, f, "deep.aprob"); });
  std::fclose(f);
  const std::string err = printed();
  EXPECT_NE(err.find("file deep.aprob: line 1: at token \"(\": memory exhausted (nesting deeper "
                     "than the parser's limit of 10000 levels)"),
            std::string::npos)
      << err;
}

// Errors met deeper than the parser's first stack (200 entries) leave
// through the error manager; the grown stack belongs to the read and goes
// with it (the sanitizer build's leak check sees a loss here).
TEST_F(QeAprobTest, ErrorsPastTheFirstStackLoseNoMemory) {
  // 250 open parentheses pass the 200 entries of the first stack but stay far below the limit of
  // 10000 levels, so it is the tail that ends each read and not the nesting.
  for (const char* tail : {"\xd9", "@", "0b_", ";"}) {
    node_ptr p = Nil;
    EXPECT_NE(read("ABSTRACT " + std::string(250, '(') + tail, &p), 0) << tail;
    // A read that fails must leave the caller's pointer as it was, here Nil.
    EXPECT_EQ(p, Nil);
  }
}

TEST_F(QeAprobTest, WrittenFilesReadBackToTheirFormula) {
  const struct {
    std::vector<std::string> bound;
    const char* body;
  } cases[] = {
      {{"x"}, "x < y & y < 3"},
      {{"b"}, "(b | c) & (!b -> next(c))"},
      {{"x", "b"}, "b <-> x > 0"},
      {{"i"}, "i = 2 | c"},
  };
  // The process id keeps test processes that run at the same time from writing to the same file.
  const std::string path = "/tmp/wardex_aprob_" + std::to_string(getpid());
  for (const auto& c : cases) {
    node_ptr q = exist(c.bound, expr(c.body));
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    qe_write_aprob_file(env, q, f);
    // Closing flushes the buffered text; the reader opens the file by path and could otherwise
    // find it incomplete.
    std::fclose(f);
    f = std::fopen(path.c_str(), "r");
    node_ptr p = Nil;
    int status = 1;
    ASSERT_FALSE(fails([&] { status = ParserAprob_parse_from_file(env, &p, f); })) << printed();
    std::fclose(f);
    ASSERT_EQ(status, 0) << c.body << "\n" << printed();
    EXPECT_EQ(print(aprob_get_problem(p)), print(q));
    // One VAR line per current-state variable.
    Set_t all = qe_get_variables(env, q);
    // Variables under next() are left out of the count. The second case has b, c and next(c),
    // which makes 2 and so two VAR sections in the file.
    int current = 0;
    for (Set_Iterator_t it = Set_GetFirstIter(all); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      if (node_get_type(Set_GetMember(all, it)) != NEXT) ++current;
    Set_ReleaseSet(all);
    EXPECT_EQ(length(aprob_get_vars(p)), current) << c.body;
  }
  std::remove(path.c_str());
}

TEST_F(QeAprobTest, QuantifiedFormulasGoToNumberedFiles) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("wardex_qe_out_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  node_ptr q = exist({"x"}, expr("x < y"));
  qe_output_qformula(env, q); // no qe.output_dir: nothing written
  ASSERT_EQ(Cmd_CommandExecute(env, ("set qe.output_dir " + (dir / "none").string()).c_str()), 0);
  qe_output_qformula(env, q); // a directory that does not exist
  EXPECT_NE(
      printed().find("Cannot open file " + (dir / "none").string() + "/qe001.aprob for writing."),
      std::string::npos);
  ASSERT_EQ(Cmd_CommandExecute(env, ("set qe.output_dir " + dir.string()).c_str()), 0);
  // The failed attempt above already named qe001.aprob, and the first file written here must have
  // that number again. A failed open that used up a number would shift the files to 002 to 004.
  for (int n = 0; n < 3; ++n)
    qe_output_qformula(env, q);
  for (const char* name : {"qe001.aprob", "qe002.aprob", "qe003.aprob"})
    EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
  EXPECT_FALSE(std::filesystem::exists(dir / "qe004.aprob"));
  std::filesystem::remove_all(dir);
}

TEST_F(QeAprobTest, EveryPrefixOfAProblemReadsOrFailsLocated) {
  const std::string fixture =
      "-- a problem with every section\n"
      "VAR x : 1..3; y : -1..3; s : {a, b, 1};\nVAR w : word[4]; r : real;\n"
      "PRED x < 2;\nPRED <p.q> := y = 1;\nMIRROR s;\n"
      "ABSTRACT exists x, next(y) : (x = 1 & case y = 1 : TRUE; esac) /-- block --/\n"
      "  | READ(z, 1) = 0ud4_3 & f'1/2 < r & 1.5e3 > r & w[1:0] = 0ub2_01;\n";
  unset_batch(TesselEnv_options(env));
  // The bound is inclusive, so the whole text is read as well. The prefix one shorter drops just
  // the final newline and still ends in the closing semicolon.
  for (size_t n = 0; n <= fixture.size(); ++n) {
    node_ptr p = Nil;
    const int status = read(fixture.substr(0, n), &p);
    const std::string out = printed();
    if (status == 0) {
      EXPECT_NE(p, Nil);
    } else {
      EXPECT_NE(out.find("line "), std::string::npos) << n << ": " << out;
    }
  }
  node_ptr p = Nil;
  // The loop accepts a failure at each length, so it would also pass if the fixture were never
  // readable. This read makes sure that the complete text is a valid problem.
  EXPECT_EQ(read(fixture, &p), 0) << printed();
}
