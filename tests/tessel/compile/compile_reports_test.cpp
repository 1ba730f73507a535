// The model reports where the commands cannot reach them: enumerations cut
// to a width, bit counts per type, and cone reports written one file per
// group of properties.
#include "model_fixture.h"
#include "tessel/core/compile/build/compileReports.h"
#include "tessel/core/utils/OStream.h"

#include <fstream>
#include <sstream>

namespace {

// Captures report text in memory or in temporary files and compares it whole, so spacing and line
// breaks count. Each test reads its own model first, because the helpers look variables up by name
// in the symbol table that the model fills. Stream, buffer and list are released inside the
// helpers, which hand back plain values.
class CompileReportsTest : public ModelTest {
protected:
  // What Compile_print_type writes for the type of the variable.
  std::string type_text(const char* var, int width) {
    char* buf = nullptr;
    std::size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    OStream_ptr out = OStream_create(f);
    Compile_print_type(env, out, Compile_get_var_type(env, SymbTable_get_var_type(st, name(var))),
                       width);
    // The order matters: the wrapper goes first, then fclose flushes the rest. With
    // open_memstream, buf and len are valid only after a flush or close, and the malloc'ed buffer
    // is the caller's to free once copied.
    OStream_destroy_safe(out);
    std::fclose(f);
    std::string r(buf, len);
    std::free(buf);
    return r;
  }
  int bits(std::initializer_list<const char*> vars) {
    NodeList_ptr l = NodeList_create();
    for (const char* v : vars)
      NodeList_append(l, name(v));
    const int r = Compile_get_bits(st, l);
    NodeList_destroy(l);
    return r;
  }
};

TEST_F(CompileReportsTest, EnumerationsAreCutToTheWidth) {
  ASSERT_TRUE(read_model("MODULE main\n"
                         "VAR e : {a, b, c}; "
                         "long : {alpha, bravo, charlie, delta, echo, foxtrot, golf, hotel};\n"));
  // Width 0 means no limit, and a negative width leaves only the note. At 5 the first value stays
  // although the line is longer than that. At 40, keeping charlie would take 41 characters, so the
  // cut falls after bravo, at 32.
  const struct {
    const char* var;
    int width;
    const char* expected;
  } cases[] = {
      {"e", 0, "{a, b, c}\n"},
      {"e", 5, "{a, (other 2 values)}\n"},
      {"e", 9, "{a, b, c}\n"},
      {"e", -3, "{(other 3 values)}\n"},
      {"long", 0, "{alpha, bravo, charlie, delta, echo, foxtrot, golf, hotel}\n"},
      // Past 40 characters, values go until the note fits in the width.
      {"long", 40, "{alpha, bravo, (other 6 values)}\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, type_text(c.var, c.width)) << c.var << " " << c.width;
}

TEST_F(CompileReportsTest, BitsPerType) {
  set_keep_single_value_vars(opts); // else "one" becomes a define
  ASSERT_TRUE(read_model("MODULE main\n"
                         "VAR one : {k}; two : {k, l}; five : 0..4; b : boolean;\n"
                         "    w : unsigned word[6]; s : signed word[3];\n"
                         "    m : array word[2] of unsigned word[4]; i : integer;\n"));
  // A single value still counts one bit here, and five values need three.
  EXPECT_EQ(1, bits({"one"}));
  EXPECT_EQ(1, bits({"two"}));
  EXPECT_EQ(3, bits({"five"}));
  EXPECT_EQ(1, bits({"b"}));
  EXPECT_EQ(9, bits({"w", "s"}));
  // The array counts the product of its two widths, 2 * 4 = 8, and the unbounded integer counts 0.
  // The total below is 1 + 1 + 3 + 1 + 9 + 8 + 0 = 23.
  EXPECT_EQ(8, bits({"m"}));
  EXPECT_EQ(0, bits({"i"}));
  EXPECT_EQ(23, bits({"one", "two", "five", "b", "w", "s", "m", "i"}));
  EXPECT_EQ("", errors_text()) << "the warning waits for verbose level 1";
  EXPECT_EQ("array word[2] of unsigned word[4]\n", type_text("m", 0));
  EXPECT_EQ("signed word[3]\n", type_text("s", 0));
  EXPECT_EQ("integer\n", type_text("i", 0));
}

TEST_F(CompileReportsTest, ConesAreWrittenOneFilePerGroup) {
  ASSERT_TRUE(read_model("MODULE main\n"
                         "VAR x : boolean; y : boolean; z : boolean;\n"
                         "ASSIGN next(x) := y; next(z) := !z;\n"
                         "INVARSPEC x\n"
                         "INVARSPEC !x | y\n"
                         "INVARSPEC z\n"
                         "LTLSPEC G z\n"));
  // mkdtemp overwrites the X's in place, so this must be a writable array.
  char dir[] = "/tmp/wardex_coiXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string prefix = std::string(dir) + "/p";
  EXPECT_EQ(0, Compile_write_properties_coi(env, fh, Prop_Invar, true, prefix.c_str()));
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  // next(x) reads y, so the first two invariants share the cone {x, y}, while z depends on itself
  // alone. The one-variable group gets suffix 0 although its property is declared later. The LTL
  // property is filtered out by Prop_Invar.
  EXPECT_EQ("Property z has COI:\n   {\n   z\n   }\n", read(prefix + ".0"));
  EXPECT_EQ("Properties\n\t1) x \n\t2) (!x | y) \nshare COI:\n   {\n   x,\n   y\n   }\n",
            read(prefix + ".1"));
  EXPECT_FALSE(std::ifstream(prefix + ".2").good());

  const std::string missing = std::string(dir) + "/none/p";
  EXPECT_EQ(1, Compile_write_properties_coi(env, fh, Prop_NoType, true, missing.c_str()));
  EXPECT_EQ("Cannot open file '" + missing + ".0' for writing\n", errors_text());
  for (const char* f : {"/p.0", "/p.1"})
    std::remove((std::string(dir) + f).c_str());
  // rmdir removes only an empty directory, hence the files go first.
  rmdir(dir);
}

} // namespace
