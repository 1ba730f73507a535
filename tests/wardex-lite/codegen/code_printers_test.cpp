// The printers of generated C and Python code on a table of expressions:
// the text each gives, and what that text computes once compiled by the C
// compiler or evaluated by Python, against the value the expression has in
// the model.
#include "tessel/node/printers_fixture.h"

#include "wardex-lite/core/codegen/printers/CCodePrinter.h"
#include "wardex-lite/core/codegen/printers/PythonCodePrinter.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Pairs an expression with its C text, its Python text and its value in the model. The main test
// prints every expression with both printers, compares the texts, and then puts them into one C
// program and one Python script that print a number per line. Those lines must match the listed
// values, so a text that looks right but groups its operands wrongly is still caught. The other
// tests cover what falls back to the model's own syntax and the node types the printers refuse.
struct Case {
  const char* c_text;
  const char* python_text;
  long long value; // with a = 1, b = 0, c = 1, m_x = 5, m_n_y = 7
  std::function<node_ptr()> build;
};

class CodePrintersTest : public PrintersTest {
protected:
  // Both printers answer for the same node types, so each language gets a master of its own and a
  // test chooses the language by choosing the master.
  CodePrintersTest() {
    c_master = MasterPrinter_create(env);
    MasterNodeWalker_register_walker(MASTER_NODE_WALKER(c_master),
                                     NODE_WALKER(CCodePrinter_create(env, "Codegen C Printer")));
    py_master = MasterPrinter_create(env);
    MasterNodeWalker_register_walker(
        MASTER_NODE_WALKER(py_master),
        NODE_WALKER(PythonCodePrinter_create(env, "Codegen Python Printer")));
  }
  ~CodePrintersTest() override {
    MasterNodeWalker_destroy(MASTER_NODE_WALKER(c_master));
    MasterNodeWalker_destroy(MASTER_NODE_WALKER(py_master));
  }

  // Takes over the buffer that the print function allocated and frees it. A null result becomes a
  // visible text, so a failed print shows up in the comparison and does not crash the test.
  static std::string take(char* s) {
    std::string r = s == nullptr ? "<null>" : s;
    std::free(s);
    return r;
  }
  std::string c(node_ptr e) { return take(sprint_node(c_master, e)); }
  std::string py(node_ptr e) { return take(sprint_node(py_master, e)); }

  node_ptr a() { return atom("a"); }
  node_ptr b() { return atom("b"); }
  node_ptr cc() { return atom("c"); }
  // The nested name m.x prints as m_x, which is also how the generated programs declare it.
  node_ptr mx() { return n(DOT, n(DOT, Nil, atom("m")), atom("x")); }
  // The node carries a pointer to a word number, cast to a node pointer, in its left child. That
  // child must not be walked as a node.
  node_ptr uword(std::uint64_t v, int width) {
    auto* w = WordNumberMgr_integer_to_word_number(words, v, width);
    return n(NUMBER_UNSIGNED_WORD, reinterpret_cast<node_ptr>(w), Nil);
  }

  MasterPrinter_ptr c_master;
  MasterPrinter_ptr py_master;
};

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[256];
  while (std::fgets(buf, sizeof(buf), p) != nullptr)
    out += buf;
  // This is the raw wait status, not the exit code: on Linux a command that exits with 1 shows as
  // 256. The tests rely on its being zero on success.
  const int status = pclose(p);
  if (status != 0) out += "<status " + std::to_string(status) + ">";
  return out;
}

TEST_F(CodePrintersTest, PrintTheTargetSyntaxThatComputesTheModelValue) {
  // Brackets follow the grouping in the tree. For 5 % (2 * 2) the value is 1, while the text
  // without brackets would compute (5 % 2) * 2 = 2; for 5 * (7 % 4) it is 15 against 35 % 4 = 3.
  // Brackets around a nested comparison matter in Python too, where a == b == c is a chain and
  // means a == b and b == c.
  const std::vector<Case> cases = {
      {"(m_x == 5 && (b || c))", "(m_x == 5 and (b or c))", 1,
       [&] { return n(AND, n(EQUAL, mx(), num(5)), n(OR, b(), cc())); }},
      {"((a && b) || c == 0)", "((a and b) or c == 0)", 0,
       [&] { return n(OR, n(AND, a(), b()), n(EQUAL, cc(), num(0))); }},
      {"m_x % 3", "m_x % 3", 2, [&] { return n(MOD, mx(), num(3)); }},
      // The model's modulo binds weaker than the product.
      {"m_x % (2 * 2)", "m_x % (2 * 2)", 1, [&] { return n(MOD, mx(), n(TIMES, num(2), num(2))); }},
      {"m_x * (7 % 4)", "m_x * (7 % 4)", 15,
       [&] { return n(TIMES, mx(), n(MOD, num(7), num(4))); }},
      {"(m_x % 3) % 2", "(m_x % 3) % 2", 0, [&] { return n(MOD, n(MOD, mx(), num(3)), num(2)); }},
      {"m_x + 2 % 2", "m_x + 2 % 2", 5, [&] { return n(PLUS, mx(), n(MOD, num(2), num(2))); }},
      {"m_n_y - m_x", "m_n_y - m_x", 2,
       [&] {
         // Two levels of module names are joined in the same way and give m_n_y.
         return n(MINUS, n(DOT, n(DOT, n(DOT, Nil, atom("m")), atom("n")), atom("y")), mx());
       }},
      {"m_x == 5ULL", "m_x == 5", 1, [&] { return n(EQUAL, mx(), uword(5, 8)); }},
      {"18446744073709551615ULL == 18446744073709551615ULL",
       "18446744073709551615 == 18446744073709551615", 1,
       [&] { return n(EQUAL, uword(~0ULL, 64), uword(~0ULL, 64)); }},
      {"-3LL + m_x", "-3 + m_x", 2, [&] { return n(PLUS, sword(-3, 8), mx()); }},
      {"(a == b) == c", "(a == b) == c", 0, [&] { return n(EQUAL, n(EQUAL, a(), b()), cc()); }},
      {"!(a == b)", "not (a == b)", 1, [&] { return n(NOT, n(EQUAL, a(), b())); }},
      {"(!a || !b)", "(not a or not b)", 1, [&] { return n(OR, n(NOT, a()), n(NOT, b())); }},
      {"(!a) == b", "(not a) == b", 1, [&] { return n(EQUAL, n(NOT, a()), b()); }},
      {"a", "a", 1, [&] { return n(AND, a(), Nil); }},
      {"m_x > 4", "m_x > 4", 1, [&] { return n(GT, mx(), num(4)); }},
      {"a != c", "a != c", 0, [&] { return n(NOTEQUAL, a(), cc()); }},
  };

  // The sources grow together with the expected text, one output line per case, so the order of
  // the table is the order of the output.
  std::ostringstream c_src, py_src;
  c_src << "#include <stdio.h>\nint main(void) {\n"
           "  long long a = 1, b = 0, c = 1, m_x = 5, m_n_y = 7;\n";
  // These values must agree with the declarations in the C program above, since one column of
  // expected values serves both languages.
  py_src << "a, b, c, m_x, m_n_y = 1, 0, 1, 5, 7\n";
  std::string expected;
  for (const Case& k : cases) {
    node_ptr e = k.build();
    EXPECT_EQ(c(e), k.c_text);
    EXPECT_EQ(py(e), k.python_text);
    // The cast makes the int of a C comparison fit %lld. On the Python side int() turns True and
    // False into 1 and 0.
    c_src << "  printf(\"%lld\\n\", (long long)(" << c(e) << "));\n";
    py_src << "print(int(" << py(e) << "))\n";
    expected += std::to_string(k.value) + "\n";
  }
  c_src << "  return 0;\n}\n";

  // mkdtemp writes the folder's name over the X characters, so this has to be a writable array and
  // not a string literal.
  char dir_template[] = "/tmp/code_printers_XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  // The unnamed stream is closed at the end of the statement, so the file is complete before the
  // compiler reads it.
  std::ofstream(dir + "/e.c") << c_src.str();
  std::ofstream(dir + "/e.py") << py_src.str();
  // With -Werror, text that the compiler finds doubtful, such as chained comparisons without
  // brackets, fails as well. Its messages go into the compared output, so they appear in the
  // report.
  EXPECT_EQ(run("cc -std=c11 -Wall -Werror -o " + dir + "/e " + dir + "/e.c 2>&1 && " + dir + "/e"),
            expected);
  EXPECT_EQ(run("python3 " + dir + "/e.py 2>&1"), expected);
  run("rm -rf " + dir);
}

TEST_F(CodePrintersTest, KeepTheModelSyntaxElsewhere) {
  // An AND without operands gives the model's constant TRUE, which is a keyword of neither target
  // language.
  EXPECT_EQ(c(n(AND, Nil, Nil)), "TRUE");
  EXPECT_EQ(py(n(AND, Nil, Nil)), "TRUE");
  EXPECT_EQ(c(n(NEXT, mx())), "next(m_x)");
  EXPECT_EQ(c(printer_base_no_value_node()), "*no value*");
  // The operand of a negation is bracketed when it is a negation itself.
  EXPECT_EQ(c(n(NOT, n(NOT, a()))), "!(!a)");
  // The 8-bit pattern of -3 never shows.
  EXPECT_EQ(c(sword(-3, 8)), "-3LL");
  EXPECT_EQ(py(sword(-3, 8)), "-3");
}

TEST_F(CodePrintersTest, UnsupportedTypesAreInternalErrorsNamingThePrinter) {
  // The printer ends the process with code 1, so the call has to run in a child process, where the
  // message is matched as well.
  EXPECT_EXIT(c(n(FROZENVAR, a())), testing::ExitedWithCode(1),
              "c_code_printer_print_node: not supported type = 143");
  EXPECT_EXIT(py(n(FROZENVAR, a())), testing::ExitedWithCode(1),
              "python_code_printer_print_node: not supported type = 143");
}

} // namespace
