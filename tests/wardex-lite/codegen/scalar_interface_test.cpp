// The scalar interface: for models with Boolean, enumerative (symbolic,
// integer and mixed) and word variables, observed whole or in part, the
// generated C function (compiled) and the Python method (run) pack each observation into a key that
// the transition tables can hold for it, the same in both; and the constants, maps and structures
// they publish.
#include "codegen_support.h"
#include "wardex-lite/core/rvsynth/rvFsmView.h"
#include "wardex-lite/core/rvsynth/rvFsm_private.h"
#include "monitor_fixture.h"

#include "wardex-lite/core/codegen/codegen.h"
#include "wardex-lite/core/codegen/scalar-support.h"

#include <cstdlib>
#include <sstream>

namespace {

using codegen_test::run;
using codegen_test::ScratchDir;

// The symbol a belongs to both e and c, and e mixes it with the integers 0 and 1, so one constant
// has to serve both variables without meeting either integer. The two word variables differ in
// sign, and h is a plain integer range.
const char* kModel = "MODULE main\n"
                     "VAR b : boolean; e : {a, 0, 1}; c : {red, green, blue, a};\n"
                     "    w : unsigned word[3]; s : signed word[4]; h : 0..5;\n"
                     "ASSIGN next(b) := !b;\n"
                     "LTLSPEC G (b -> F e = a)\n";

// One observation: C assignments to the input structure, the Python dict,
// and the condition in the model syntax.
struct Observation {
  // Symbols such as a and red are written bare here, so the C text compiles only after the
  // generated header has defined them as macros.
  const char* c;
  const char* python;
  // A condition over all six variables, which denotes() turns into a BDD and compares with the
  // packed bits.
  const char* model;
};

// The values take in both ends of the ranges: w is 0 and 7, s is -8 and 7, h is 0 and 5. Each
// entry sets all six variables even where a monitor observes only some of them. The order matters,
// since output line n is checked against entry n.
const std::vector<Observation> kObservations = {
    {"in.b = 1; in.e = a; in.c = red; in.w = 5; in.s = -3; in.h = 4;",
     "{'b': True, 'e': a, 'c': red, 'w': 5, 's': -3, 'h': 4}",
     "b & e = a & c = red & w = 0ud3_5 & s = -0sd4_3 & h = 4"},
    {"in.b = 0; in.e = 1; in.c = a; in.w = 0; in.s = 7; in.h = 0;",
     "{'b': False, 'e': 1, 'c': a, 'w': 0, 's': 7, 'h': 0}",
     "!b & e = 1 & c = a & w = 0ud3_0 & s = 0sd4_7 & h = 0"},
    {"in.b = 1; in.e = 0; in.c = blue; in.w = 7; in.s = -8; in.h = 5;",
     "{'b': True, 'e': 0, 'c': blue, 'w': 7, 's': -8, 'h': 5}",
     "b & e = 0 & c = blue & w = 0ud3_7 & s = -0sd4_8 & h = 5"},
    {"in.b = 0; in.e = a; in.c = green; in.w = 2; in.s = 0; in.h = 1;",
     "{'b': False, 'e': a, 'c': green, 'w': 2, 's': 0, 'h': 1}",
     "!b & e = a & c = green & w = 0ud3_2 & s = 0sd4_0 & h = 1"},
};

class ScalarInterfaceTest : public MonitorTest {
protected:
  // Generates the interface into memory and returns the main text; the header text goes to
  // header_text if one is given. Without with_header the generator gets a null header stream, as
  // the Python calls do.
  std::string emit(RV_monitor_ptr m, int mode, std::size_t words, bool with_header,
                   std::string* header_text = nullptr) {
    char *main_buf = nullptr, *header_buf = nullptr;
    std::size_t main_len = 0, header_len = 0;
    FILE* main = open_memstream(&main_buf, &main_len);
    FILE* header = with_header ? open_memstream(&header_buf, &header_len) : nullptr;
    EXPECT_EQ(0, RV_generate_scalar_interface(m, "mon", main, header, words, mode, false, false,
                                              false, nullptr, nullptr));
    // The buffer and length of a memory stream are dependable only after a flush or close, so the
    // stream is closed before the text is copied. The buffer then belongs to the caller and is
    // freed here.
    std::fclose(main);
    std::string text(main_buf, main_len);
    std::free(main_buf);
    if (header != nullptr) {
      std::fclose(header);
      if (header_text != nullptr) *header_text = std::string(header_buf, header_len);
      std::free(header_buf);
    }
    return text;
  }

  // Whether the packed words denote a full assignment of the observable
  // bits (bit p: the p-th observable bit by BDD index, or the p-th entry of
  // an explicit list) that agrees with the observation: then the word is
  // the key of a transition label the synthesis can make for it.
  bool denotes(RV_monitor_ptr m, const char* obs_cube, std::size_t nbits_obs,
               const std::string& line, const Observation& o) {
    std::istringstream in(line);
    std::vector<std::int64_t> words;
    for (std::int64_t w; in >> w;)
      words.push_back(w);
    // A line with too few or too many words fails here, before words[p / 30] is indexed below.
    if (words.size() != RV_codegen_width(nbits_obs)) return false;
    std::vector<bdd_ptr> bits;
    // Both branches fill bits with references owned by this function, duplicated or newly made, so
    // the loop below can free each one the same way.
    if (RV_fsm_view(m).listed) {
      for (bdd_ptr b : RV_fsm_view(m).bits)
        bits.push_back(bdd_dup(b));
    } else {
      // Walking the indexes upwards makes position p in bits the p-th observable variable; a 2 in
      // the cube marks a variable that is not observed.
      for (int i = 0; i < dd_get_size(dd); ++i)
        if (obs_cube[i] != 2) bits.push_back(bdd_new_var_with_index(dd, i));
    }
    bdd_ptr all = bdd_of(o.model);
    // The equations are conjoined with the observation first, so the packed bits must agree with
    // both at once.
    bdd_ptr eq = bdd_and(dd, all, RV_fsm_of(m)->obs_equations);
    bdd_free(dd, all);
    all = eq;
    for (std::size_t p = 0; p < bits.size(); ++p) {
      // Each word carries 30 base-2 digits, lowest first: p = 7 is bit 7 of word 0, and p = 37 is
      // bit 7 of word 1.
      const bool value = (words[p / 30] >> (p % 30)) & 1;
      bdd_ptr lit = value ? bdd_dup(bits[p]) : bdd_not(dd, bits[p]);
      bdd_ptr next = bdd_and(dd, all, lit);
      bdd_free(dd, lit);
      bdd_free(dd, all);
      all = next;
      bdd_free(dd, bits[p]);
    }
    // Every observable bit has been fixed by a literal, so one bit that contradicts the
    // observation or the equations leaves the BDD false.
    const bool ok = bdd_isnot_false(dd, all);
    bdd_free(dd, all);
    return ok;
  }
};

// The C output is the reference: the Python output must equal it as text, then denotes() checks
// each line against the model, which catches an error that both languages share.
TEST_F(ScalarInterfaceTest, PackedInputsAreTheTableKeysInCAndPython) {
  ASSERT_TRUE(build(kModel));
  const std::vector<std::vector<std::string>> observable_sets = {
      {}, {"e", "w", "b"}, {"c", "s", "h"}};
  for (const auto& observables : observable_sets) {
    SCOPED_TRACE(observables.size());
    RV_monitor_ptr m = monitor(observables);
    ASSERT_NE(nullptr, m);
    char *all = nullptr, *obs = nullptr;
    std::size_t nbits_all = 0, nbits_obs = 0;
    // The call allocates both cubes; they are freed at the end of each round, after denotes() has
    // used obs.
    RV_get_number_of_bits(m, nullptr, &all, &nbits_all, &obs, &nbits_obs);
    const std::size_t words = RV_codegen_width(nbits_obs);

    std::string header;
    const std::string source = emit(m, RV_SCALAR_C, words, true, &header);
    // The harness declares the types the generated code needs and puts a stub in place of
    // mon_internal that prints the key words instead of stepping. The stub comes before the
    // generated source, which calls it.
    std::ostringstream c;
    c << "#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n#include <stdint.h>\n"
      << "typedef enum { RV_UNKNOWN, RV_TRUE, RV_FALSE, RV_ERROR, RV_INVALID_ARG } RV_value;\n"
      << "typedef enum { NO_RESET, HARD_RESET, SOFT_RESET } RV_reset;\n"
      << header
      << "static RV_value mon_internal(long *inputs, size_t width, RV_reset r, int *loc) {\n"
      << "  (void)r; (void)loc;\n"
      << "  for (size_t i = 0; i < width; ++i) printf(\"%ld \", inputs[i]);\n"
      << "  printf(\"\\n\");\n  return RV_UNKNOWN;\n}\n"
      << source << "int main(void) {\n  mon_input_t in;\n  int loc = 1;\n";
    // The input structure has no initial value and is reused between calls, which works because
    // each observation assigns all of its fields.
    for (const Observation& o : kObservations)
      c << "  " << o.c << "\n  mon_scalar(&in, NULL, NO_RESET, &loc);\n";
    // a value outside e's map, when e is observed
    if (observables.empty() || observables.front() == "e")
      c << "  in.e = 7;\n  if (mon_scalar(&in, NULL, NO_RESET, &loc) != RV_INVALID_ARG) return "
           "1;\n";
    // The call with e = 7 must return before it reaches the stub: a line printed for it would make
    // the C output differ from the Python output, which has no such call.
    c << "  return 0;\n}\n";

    std::ostringstream py;
    // Monitor.__new__ skips the constructor, so the fields that run() needs are set by hand. The
    // stub drops the last two arguments, reset and location, and prints the words with the same
    // trailing space as the C stub.
    py << "from enum import Enum\nfrom ctypes import *\nimport pathlib\n"
       << "class RV_value(Enum):\n    RV_UNKNOWN = 0\n"
       << "class RV_reset(Enum):\n    NO_RESET = 0\n"
       << emit(m, RV_SCALAR_PYTHON, words, false) << "class Lib:\n    def mon_ffi(self, *args):\n"
       << "        print(' '.join(str(a) for a in args[:-2]) + ' ')\n        return 0\n"
       << "mon = Monitor.__new__(Monitor)\nmon.c_lib = Lib()\nmon.current_loc = 1\n";
    for (const Observation& o : kObservations)
      py << "mon.run(" << o.python << ", RV_reset.NO_RESET)\n";

    ScratchDir dir;
    dir.write("s.c", c.str());
    dir.write("s.py", py.str());
    // Compiler messages are sent to standard output, so a warning, which -Werror turns into a
    // failure, shows up in from_c and breaks the comparison.
    const std::string from_c = run("cc -std=c11 -Wall -Werror -o " + dir.file("s") + " " +
                                   dir.file("s.c") + " 2>&1 && " + dir.file("s"));
    EXPECT_EQ(run("python3 " + dir.file("s.py") + " 2>&1"), from_c) << py.str();
    std::istringstream lines(from_c);
    std::string line;
    for (const Observation& o : kObservations) {
      ASSERT_TRUE(std::getline(lines, line)) << from_c << c.str();
      EXPECT_TRUE(denotes(m, obs, nbits_obs, line, o)) << o.model << ": " << line << "\n"
                                                       << c.str();
    }
    std::free(all);
    std::free(obs);
  }
}

TEST_F(ScalarInterfaceTest, ConstantsMapsAndStructures) {
  ASSERT_TRUE(build(kModel));
  RV_monitor_ptr m = monitor({});
  ASSERT_NE(nullptr, m);
  std::string header;
  const std::string source = emit(m, RV_SCALAR_C, 1, true, &header);
  // a collides with e's own integers 0 and 1: it takes 2, and is defined once
  EXPECT_NE(header.find("/* constants used in the model */\n"
                        "#ifndef _wardex_constant_a\n"
                        "#define _wardex_constant_a\n"
                        "#define a 2\n"
                        "#endif\n"
                        "#ifndef _wardex_constant_green\n"),
            std::string::npos)
      << header;
  // The search resumes one character after the first definition, so it would find a second one
  // made for c, which also has the value a.
  EXPECT_EQ(header.find("#define a ", header.find("#define a ") + 1), std::string::npos);
  // Entries of the map pair a value with a hexadecimal code; integers appear as themselves and the
  // symbol by its macro name.
  EXPECT_NE(source.find("static scalar_t e_map[3] = {\n  {0, 0x"), std::string::npos) << source;
  EXPECT_NE(source.find(", {a, 0x"), std::string::npos) << source;
  // Fields follow the declaration order of the model. The 3-bit and 4-bit words take 8-bit types,
  // unsigned and signed, while Booleans, enumerations and ranges are int.
  EXPECT_NE(header.find("typedef struct {\n  int b;\n  int e;\n  int c;\n  uint8_t w;\n"
                        "  int8_t s;\n  int h;\n} mon_input_t;\n"),
            std::string::npos)
      << header;
  EXPECT_NE(header.find("  unsigned int w : 1;\n"), std::string::npos);
  EXPECT_NE(header.find("RV_value mon_scalar\n"), std::string::npos);
  // Python: the constants and maps go to the module, nothing else anywhere
  const std::string py = emit(m, RV_SCALAR_PYTHON, 1, false);
  // Position 0 means that the text starts with the constants. Numbering goes on from a = 2, so no
  // two symbols share a value.
  EXPECT_EQ(py.find("# constants used in the model\na = 2\ngreen = 3\nblue = 4\nred = 5\n\n"), 0u)
      << py;
  // With one key word there is one c_long, followed by the reset and the location; each further
  // word would need another c_long.
  EXPECT_NE(py.find("        self.c_lib.mon_ffi.argtypes = [c_long, c_int, c_int]\n"),
            std::string::npos);
  char* buf = nullptr;
  std::size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  // Mode 3 is not a known mode: the call must fail and write nothing. The length is read only
  // after the stream is closed.
  EXPECT_EQ(-1, RV_generate_scalar_interface(m, "mon", f, nullptr, 1, 3, false, false, false,
                                             nullptr, nullptr));
  std::fclose(f);
  EXPECT_EQ(0u, len);
  std::free(buf);
}

// Only q is observed, yet the input structure still has fields for both p and q, hence the
// initializer {1, 1}.
TEST_F(ScalarInterfaceTest, BooleanOnlyModelsCompileWithoutWarnings) {
  ASSERT_TRUE(build("MODULE main\nVAR p : boolean; q : boolean;\nLTLSPEC G (p -> X q)\n"));
  RV_monitor_ptr m = monitor({"q"});
  ASSERT_NE(nullptr, m);
  std::string header;
  const std::string source = emit(m, RV_SCALAR_C, 1, true, &header);
  ScratchDir dir;
  dir.write("b.c", std::string("#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n") +
                       "typedef enum { RV_UNKNOWN, RV_INVALID_ARG = 4 } RV_value;\n" +
                       "typedef enum { NO_RESET } RV_reset;\n" + header +
                       "static RV_value mon_internal(long *in, size_t w, RV_reset r, int *l) {\n" +
                       "  (void)r; (void)l; (void)w; printf(\"%ld\\n\", in[0]);\n" +
                       "  return RV_UNKNOWN;\n}\n" + source +
                       "int main(void) {\n  mon_input_t in = {1, 1};\n  int loc = 1;\n" +
                       "  mon_scalar(&in, NULL, NO_RESET, &loc);\n  return 0;\n}\n");
  // Both inputs are 1, but q alone is packed, as bit 0, so the key is 1; packing p as well would
  // give 3. -Wextra makes this build stricter than the one for the mixed model.
  EXPECT_EQ(run("cc -std=c11 -Wall -Wextra -Wno-unused-parameter -Werror -o " + dir.file("b") +
                " " + dir.file("b.c") + " 2>&1 && " + dir.file("b")),
            "1\n");
}

} // namespace
