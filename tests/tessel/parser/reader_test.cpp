// Reading models, commands and expressions: the parse-mode readers and their
// results, the option input_file restored on every way out, lax mode's error
// list, and the preprocessor chain (temporary files next to the model and
// removed afterwards, failing preprocessors, file names passed as data).
#include "../utils/streams_fixture.h"

#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/cinit/cinit.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/model_parser.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "libs/dd/util/util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class ReaderTest : public testing::Test {
protected:
  ReaderTest() {
    env = TesselEnv_create();
    CInit_init(env);
    streams = STREAM_MGR(TesselEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_set_error_stream(streams, err.file);
    opts = OptsHandler_get_instance(env);
    errors = ERROR_MGR(TesselEnv_get_value(env, ENV_ERROR_MANAGER));
    unset_batch(opts);
    char templ[] = "/tmp/reader_testXXXXXX";
    dir = mkdtemp(templ);
  }
  ~ReaderTest() override {
    std::system(("rm -rf '" + dir + "'").c_str());
    StreamMgr_reset_error_stream(streams);
    CInit_end(env);
    TesselEnv_destroy(env);
  }

  std::string write(const std::string& name, const std::string& text) {
    std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  std::vector<std::string> files() {
    std::vector<std::string> v;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') v.push_back(e->d_name);
    closedir(d);
    std::sort(v.begin(), v.end());
    return v;
  }
  std::string printed(node_ptr n) {
    char* s = sprint_node(MASTER_PRINTER(TesselEnv_get_value(env, ENV_WFF_PRINTER)), n);
    std::string r(s);
    FREE(s);
    return r;
  }
  // Whether the parsed tree holds the integer constant.
  static bool holds_number(node_ptr n, int v) {
    if (n == Nil) return false;
    if (node_get_type(n) == NUMBER) return node_get_int(n) == v;
    if (node_get_type(n) == ATOM || node_is_leaf(n)) return false;
    return holds_number(car(n), v) || holds_number(cdr(n), v);
  }
  std::string input_file() {
    const char* f = get_input_file(opts);
    return f != nullptr ? f : "(unset)";
  }

  test_streams::Sink err;
  TesselEnv_ptr env;
  StreamMgr_ptr streams;
  OptsHandler_ptr opts;
  ErrorMgr_ptr errors;
  std::string dir;
};

TEST_F(ReaderTest, ExpressionReadersWrapTheTextInItsParseMode) {
  node_ptr r = Nil;
  ASSERT_EQ(0, Parser_ReadSimpExprFromString(env, "x = 1", &r));
  ASSERT_NE(Nil, r);
  node_ptr ctx = car(r);
  ASSERT_EQ(CONTEXT, node_get_type(ctx));
  EXPECT_EQ(Nil, car(ctx));
  EXPECT_EQ(EQUAL, node_get_type(cdr(ctx)));
  EXPECT_EQ("x = 1", printed(cdr(ctx)));

  ASSERT_EQ(0, Parser_ReadNextExprFromString(env, "next(x) = y", &r));
  EXPECT_EQ("next(x) = y", printed(cdr(car(r))));
  // A text the grammar refuses answers 1.
  EXPECT_EQ(1, Parser_ReadSimpExprFromString(env, "x = = 1", &r));
}

// A conjunction of comparisons is shared conjunct by conjunct in its
// context, the conjunction itself never: a second conjunction of the same
// comparisons in another order shares nothing new. Other expressions are
// shared whole.
TEST_F(ReaderTest, ConjunctionsOfComparisonsAreSharedConjunctByConjunct) {
  NodeMgr_ptr nodes = NODE_MGR(TesselEnv_get_value(env, ENV_NODE_MGR));
  auto conjuncts = [&](const char* text) {
    node_ptr r = Nil;
    EXPECT_EQ(0, Parser_ReadNextExprFromString(env, text, &r)) << text;
    std::vector<std::string> out;
    for (node_ptr part : Parser_share_conjuncts_and_release(env, r)) {
      EXPECT_TRUE(NodeMgr_is_shared(nodes, part)) << text;
      EXPECT_EQ(CONTEXT, node_get_type(part)) << text;
      out.push_back(printed(cdr(part)));
    }
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(conjuncts("x = 0 & !(y < 3) & z in {1, 2}"),
            (V{"x = 0", "!(y < 3)", "z in 1 union 2"}));
  const std::uint64_t before = NodeMgr_get_shared_count(nodes);
  EXPECT_EQ(conjuncts("z in {1, 2} & (x = 0 & !(y < 3))"),
            (V{"z in 1 union 2", "x = 0", "!(y < 3)"}));
  EXPECT_EQ(NodeMgr_get_shared_count(nodes), before);
  EXPECT_EQ(conjuncts("x = 0 & b"), (V{"(x = 0 & b)"}));
  EXPECT_EQ(conjuncts("x = 0 | y = 1"), (V{"(x = 0 | y = 1)"}));
  EXPECT_EQ(conjuncts("x = 0"), (V{"x = 0"}));
}

// A text read and shared again and again (a command's argument at every
// heartbeat of a monitor) leaves no node behind, shared or not, whatever
// the reader wraps its result in: the identifier reader's trees were left
// in the node store, a node or more at every read.
TEST_F(ReaderTest, SharedReadsGiveEveryNodeOfTheirTreeBack) {
  NodeMgr_ptr nodes = NODE_MGR(TesselEnv_get_value(env, ENV_NODE_MGR));
  using Reader = int (*)(TesselEnv_ptr, const char*, node_ptr*);
  const struct {
    Reader read;
    const char* text;
  } reads[] = {{Parser_ReadIdentifierExprFromString, "p"},
               {Parser_ReadIdentifierExprFromString, "m.live"},
               {Parser_ReadIdentifierExprFromString, "a[2]"},
               {Parser_ReadSimpExprFromString, "x = 1 & y < 2"},
               {Parser_ReadNextExprFromString, "next(x) = x + 1"}};
  auto share = [&](Reader read, const char* text) {
    node_ptr r = Nil;
    EXPECT_EQ(0, read(env, text, &r)) << text;
    node_ptr shared = Parser_share_and_release(env, r);
    EXPECT_TRUE(NodeMgr_is_shared(nodes, shared)) << text;
    return shared;
  };
  for (const auto& r : reads) {
    const node_ptr first = share(r.read, r.text);
    const std::uint64_t in_use = NodeMgr_get_node_count(nodes);
    for (int i = 0; i < 50; ++i)
      EXPECT_EQ(first, share(r.read, r.text)) << r.text;
    EXPECT_EQ(in_use, NodeMgr_get_node_count(nodes)) << r.text;
  }
}

TEST_F(ReaderTest, CommandReadersRestoreInputFileOnEveryWayOut) {
  set_input_file(opts, "model.smv");
  node_ptr r;
  const char* words[] = {"ignored", "x", "&", "y"};
  EXPECT_EQ(0, Parser_ReadCmdFromString(env, 4, words, "SIMPWFF ", ";\n", &r));
  EXPECT_EQ("(x & y)", printed(cdr(car(r))));
  EXPECT_EQ("model.smv", input_file());
  EXPECT_EQ(1, Parser_ReadSimpExprFromString(env, "x &", &r));
  EXPECT_EQ("model.smv", input_file());
  // A fatal error of the scanner unwinds through the reader.
  err.text.clear();
  EXPECT_EQ(2, ErrorMgr_protect(errors,
                                [&] { Parser_ReadSimpExprFromString(env, "x = 0ub2_1111", &r); }));
  EXPECT_NE(std::string::npos, err.text.find("file <command-line>: "));
  EXPECT_NE(std::string::npos,
            err.text.find("value of a Word constant 0ub2_1111 is outside of its width"));
  EXPECT_EQ("model.smv", input_file());
  // ... also from a file, and with the option unset before.
  reset_input_file(opts);
  std::string bad = write("bad.cmd", "SIMPWFF x = 0ub2_1111;\n");
  EXPECT_EQ(2, ErrorMgr_protect(errors, [&] { Parser_ReadCmdFromFile(env, bad.c_str(), &r); }));
  EXPECT_EQ("(unset)", input_file());
  std::string good = write("good.cmd", "SIMPWFF a | b;\n");
  EXPECT_EQ(0, Parser_ReadCmdFromFile(env, good.c_str(), &r));
  EXPECT_EQ("(a | b)", printed(cdr(car(r))));
  EXPECT_EQ("(unset)", input_file());
}

TEST_F(ReaderTest, CommandFileErrorWithoutRecoveryPointIsTheReadsFailure) {
  // In batch mode a syntax error ends the read through the error manager; a
  // library caller without a recovery point gets 1 back, not an exit.
  set_batch(opts);
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"SIMPWFF x = = 1;\n", "at token \"=\": syntax error"},
      {"SIMPWFF x = 0ub2_1111;\n", "value of a Word constant 0ub2_1111 is outside of its width"},
  };
  for (const auto& c : cases) {
    std::string path = write("cmd.txt", c.text);
    err.text.clear();
    node_ptr r = Nil;
    ASSERT_FALSE(ErrorMgr_long_jmp_armed(errors));
    EXPECT_EQ(1, Parser_ReadCmdFromFile(env, path.c_str(), &r)) << c.text;
    EXPECT_EQ(Nil, r);
    EXPECT_NE(std::string::npos, err.text.find("file " + path + ": line 1: ")) << err.text;
    EXPECT_NE(std::string::npos, err.text.find(c.message)) << err.text;
    EXPECT_FALSE(ErrorMgr_long_jmp_armed(errors));
  }
  // A caller's own point still receives the error.
  std::string bad = write("bad.cmd", "SIMPWFF x = = 1;\n");
  node_ptr r = Nil;
  EXPECT_EQ(2, ErrorMgr_protect(errors, [&] { Parser_ReadCmdFromFile(env, bad.c_str(), &r); }));
  unset_batch(opts);
}

TEST_F(ReaderTest, NestedReadsPutTheScannerLineBack) {
  // A model being reported at line 7 reads a property from the command
  // line, then from a file: whatever the outcome, later messages are
  // located at line 7 again.
  node_ptr r;
  std::string bad = write("bad_line.cmd", "\n\nSIMPWFF x = 0ub2_1111;\n");
  std::string good = write("good_line.cmd", "\n\n\nSIMPWFF a | b;\n");
  const std::function<void()> reads[] = {
      [&] { Parser_ReadSimpExprFromString(env, "x &\n\n y", &r); },
      [&] { Parser_ReadSimpExprFromString(env, "x = 0ub2_1111", &r); },
      [&] { Parser_ReadSimpExprFromString(env, "x\n\n & y", &r); },
      [&] { Parser_ReadCmdFromFile(env, bad.c_str(), &r); },
      [&] { Parser_ReadCmdFromFile(env, good.c_str(), &r); },
  };
  for (const auto& read : reads) {
    tessel_yylineno = 7;
    ErrorMgr_protect(errors, read);
    EXPECT_EQ(7, tessel_yylineno);
  }
}

TEST_F(ReaderTest, CommentReachingTheEndOfAStringEndsTheRead) {
  // A string has no stream behind it: a comment that runs to its end (past
  // the ";" the reader appends) ends the input instead of asking for more,
  // and what came before it is read.
  for (const char* text : {"x = 1 -- to the end", "x = 1 /-- never closed", "x = 1 --"}) {
    node_ptr r = Nil;
    int result = -1;
    EXPECT_EQ(
        0, ErrorMgr_protect(errors, [&] { result = Parser_ReadSimpExprFromString(env, text, &r); }))
        << text;
    ASSERT_EQ(0, result) << text;
    EXPECT_EQ("x = 1", printed(cdr(car(r)))) << text;
  }
}

TEST_F(ReaderTest, LaxReadKeepsErrorsInOrderOfTheirLines) {
  OptsHandler_set_bool_option_value(opts, "parser_is_lax", true);
  std::string m = write("m.smv", "MODULE main\n"
                                 "VAR x : boolean;\n"
                                 "ASSIGN init(x) := ;\n"
                                 "VAR y : boolean;\n"
                                 "INIT x = ;\n"
                                 "TRANS next(y) = x;\n"
                                 "INVAR y & ;\n");
  EXPECT_EQ(0, Parser_ReadSMVFromFile(env, m.c_str()));
  for (int twice = 0; twice < 2; ++twice) {
    std::vector<int> lines;
    for (node_ptr l = Parser_get_syntax_errors_list(env); l != Nil; l = cdr(l)) {
      int line;
      Parser_get_syntax_error(car(l), nullptr, &line, nullptr, nullptr);
      lines.push_back(line);
    }
    EXPECT_EQ((std::vector<int>{3, 5, 7}), lines);
  }
  EXPECT_NE(Nil, parsed_tree);
}

TEST_F(ReaderTest, ReadModelMarksTheModelRead) {
  std::string m = write("m.smv", "MODULE main\nVAR x : boolean;\n");
  EXPECT_EQ(0, cmp_struct_get_read_model(Compile_phases(env)));
  EXPECT_EQ(0, Parser_read_model(env, m.c_str()));
  EXPECT_EQ(1, cmp_struct_get_read_model(Compile_phases(env)));
  EXPECT_EQ(m, input_file());
}

TEST_F(ReaderTest, ModelTextIsReadFromMemoryUnderItsName) {
  // No file and no preprocessor: the text itself, its errors shown under
  // the given name at the text's own lines.
  ASSERT_TRUE(set_pp_list(opts, "cpp", env));
  EXPECT_EQ(0, Parser_read_model_from_string(env, "<m model>", "MODULE main\nVAR x : 0 .. 7;\n"));
  EXPECT_EQ(1, cmp_struct_get_read_model(Compile_phases(env)));
  EXPECT_TRUE(holds_number(parsed_tree, 7));
  EXPECT_EQ("<m model>", input_file());
  EXPECT_EQ((std::vector<std::string>{}), files());
  err.text.clear();
  EXPECT_EQ(2, ErrorMgr_protect(errors, [&] {
              Parser_read_model_from_string(env, "<m model>", "MODULE main\nVAR x : = ;\n");
            }));
  EXPECT_NE(std::string::npos, err.text.find("file <m model>: line 2: ")) << err.text;
}

TEST_F(ReaderTest, PreprocessorChainLeavesNoTemporaryFile) {
  write("n.h", "#define N 3\n");
  std::string m = write("m.smv", "changequote([,])dnl\n"
                                 "define([W],[7])dnl\n"
                                 "#include \"n.h\"\n"
                                 "MODULE main\n"
                                 "VAR x : 0 .. N;\n"
                                 "  y : 0 .. W;\n");
  ASSERT_TRUE(set_pp_list(opts, "cpp m4", env));
  ASSERT_EQ(0, Parser_ReadSMVFromFile(env, m.c_str()));
  EXPECT_TRUE(holds_number(parsed_tree, 3)); // cpp's define
  EXPECT_TRUE(holds_number(parsed_tree, 7)); // m4's define
  EXPECT_EQ((std::vector<std::string>{"m.smv", "n.h"}), files());
}

TEST_F(ReaderTest, FailingPreprocessorFailsTheReadAndCleansUp) {
  std::string m = write("m.smv", "MODULE main\n#include \"nothere.h\"\nVAR x : boolean;\n");
  for (const char* chain : {"cpp", "cpp m4", "m4 cpp"}) {
    ASSERT_TRUE(set_pp_list(opts, chain, env));
    err.text.clear();
    parsed_tree = Nil;
    EXPECT_EQ(2, ErrorMgr_protect(errors, [&] { Parser_ReadSMVFromFile(env, m.c_str()); }))
        << chain;
    EXPECT_NE(std::string::npos, err.text.find("error executing command")) << chain;
    EXPECT_EQ(Nil, parsed_tree) << chain;
    EXPECT_EQ((std::vector<std::string>{"m.smv"}), files()) << chain;
  }
}

TEST_F(ReaderTest, FileNamesReachPreprocessorsAsData) {
  const std::string name = "m$(touch pwned)`touch pwned2`; touch pwned3.smv";
  std::string m = write(name, "MODULE main\nVAR x : boolean;\n");
  ASSERT_TRUE(set_pp_list(opts, "cpp m4", env));
  ASSERT_EQ(0, Parser_ReadSMVFromFile(env, m.c_str()));
  EXPECT_EQ((std::vector<std::string>{name}), files());
}

} // namespace
