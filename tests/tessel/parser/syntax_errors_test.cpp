// The parser package's list of syntax errors (recorded newest first, read
// back in order of occurrence, printed, freed) and the comment skippers.
#include "../node/node_fixture.h"

#include "tessel/core/parser/parser.h"

#include <string>

namespace {

// Drives the syntax error list through adding, reading back, printing and freeing, and runs the
// two comment skippers on plain strings. The fixture brackets each list test with Parser_Init and
// Parser_Quit on the inherited environment, so a test starts with an empty list. The skipper test
// needs no environment: it shares a text and a read position with the callback that hands out
// characters.
class SyntaxErrorsTest : public NodeEnvTest {
protected:
  SyntaxErrorsTest() { Parser_Init(env); }
  ~SyntaxErrorsTest() override { Parser_Quit(env); }

  // The stream must be closed before buf and len are read, and the buffer then belongs to the
  // caller, hence the free after the copy.
  std::string print(node_ptr entry) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    Parser_print_syntax_error(entry, f);
    std::fclose(f);
    std::string r(buf, len);
    std::free(buf);
    return r;
  }
};

TEST_F(SyntaxErrorsTest, ListComesBackInOrderAndPrints) {
  EXPECT_EQ(Nil, Parser_get_syntax_errors_list(env));
  parser_add_syntax_error(env, "m.smv", 3, "x", "syntax error");
  parser_add_syntax_error(env, "m.smv", 7, ";", "syntax error");
  // A null file name prints as stdin, and an empty token still gets its quotes.
  parser_add_syntax_error(env, nullptr, 12, "", "syntax error");
  // The second pass shows that a list already put in order is not turned round again by another
  // read.
  for (int twice = 0; twice < 2; ++twice) {
    node_ptr l = Parser_get_syntax_errors_list(env);
    ASSERT_EQ(3, llength(l));
    EXPECT_EQ("file m.smv: line 3: at token \"x\": syntax error\n", print(car(l)));
    EXPECT_EQ("file m.smv: line 7: at token \";\": syntax error\n", print(car(cdr(l))));
    EXPECT_EQ("file stdin: line 12: at token \"\": syntax error\n", print(car(cdr(cdr(l)))));
  }
  const char* file;
  int line;
  const char* token;
  const char* message;
  Parser_get_syntax_error(car(Parser_get_syntax_errors_list(env)), &file, &line, &token, &message);
  EXPECT_STREQ("m.smv", file);
  EXPECT_EQ(3, line);
  EXPECT_STREQ("x", token);
  EXPECT_STREQ("syntax error", message);
  Parser_get_syntax_error(car(Parser_get_syntax_errors_list(env)), nullptr, nullptr, nullptr,
                          nullptr);

  parser_free_parsed_syntax_errors(env);
  EXPECT_EQ(Nil, Parser_get_syntax_errors_list(env));
  EXPECT_FALSE(TesselEnv_get_flag(env, PARSER_SYNTAX_ERRORS_REVERSED));
  // a new list after a free is put in order again
  parser_add_syntax_error(env, "a", 1, "p", "m1");
  parser_add_syntax_error(env, "a", 2, "q", "m2");
  EXPECT_EQ(1, NODE_TO_INT(cdr(car(car(Parser_get_syntax_errors_list(env))))));
}

std::string input_text;
std::size_t input_pos;
// Answers 0 at the end without moving the position, so further calls are harmless. The cast keeps
// bytes above 127 from turning negative.
int from_text() {
  if (input_pos >= input_text.size()) return 0;
  return static_cast<unsigned char>(input_text[input_pos++]);
}

TEST(CommentSkippersTest, StopWhereTheCommentEnds) {
  struct Case {
    const char* text;
    bool multiline;
    // The terminator is counted: "abc\ndef" stops at 4, newline included, and " x --/ y" at 6,
    // just after the slash.
    std::size_t stop; // characters read
    bool warns;
  } cases[] = {
      {"abc\ndef", false, 4, false}, {"abc", false, 3, false}, {" x --/ y", true, 6, false},
      {"/ x", true, 3, true}, // "/--/": the opening dashes do not count
      {"----/", true, 5, false},     {"-- /", true, 4, true},  {"never closed", true, 12, true},
  };
  for (const Case& c : cases) {
    input_text = c.text;
    input_pos = 0;
    testing::internal::CaptureStdout();
    if (c.multiline) {
      EXPECT_EQ(0, Parser_skip_multiline_comment(from_text));
    } else {
      EXPECT_EQ(0, Parser_skip_one_line_comment(from_text));
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::min(c.stop, input_text.size()), input_pos) << c.text;
    EXPECT_EQ(c.warns ? "\n Warning: There is no terminator for multiline comment!\n" : "", out)
        << c.text;
  }
}

} // namespace
