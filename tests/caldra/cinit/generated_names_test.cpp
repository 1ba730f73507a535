// The names the extended checker generates (PSL normal-form modules and
// variables, sugar-automaton encodings, first-state variables) start again
// with every model: a command run after a reset writes what it wrote the
// first time in the process.
#include "../support/scratch_test.h"

#include "caldra/core/sugar/sugarTessel_date07.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class GeneratedNamesTest : public CaldraScratchTest {
protected:
  GeneratedNamesTest() : CaldraScratchTest(1) {}

  std::string slurp(const std::string& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

struct NameCase {
  const char* command; // writes the file "out"
  const char* name;    // a generated name the file holds
};

const std::vector<NameCase> kCases = {
    {"psl_printSONFSMV -x -o out -p \"always ({a ; b} |-> {a})\"", "_PN_0"},
    {"psl_printSONFSMV -x -o out -p \"always ({a ; b} |-> {a})\"", "q_SC_L_2_"},
    {"abw_psl_to_smv -o out -p \"always a\"", "qL_1_"},
    {"write_simplified_model_func -o out", "__IS_INIT_STATE_1"},
};

TEST_F(GeneratedNamesTest, ACommandRunAfterAResetGeneratesTheSameNames) {
  const std::string model = "MODULE main\nVAR a : boolean; b : boolean; x : 0..3;\n"
                            "__IS_INIT_STATE : boolean;\n"
                            "ASSIGN init(x) := 1; next(x) := 2;\n";
  { std::ofstream(path("m.smv")) << model; }
  const std::string load = "read_model -i " + path("m.smv") + "; go";
  for (const NameCase& c : kCases) {
    std::string first;
    for (int round = 0; round < 3; ++round) {
      ASSERT_EQ(exec(load), 0) << printed();
      const std::string cmd = std::string(c.command);
      const std::string file = path("out");
      std::filesystem::remove(file); // the commands append to their file
      std::string line = cmd;
      line.replace(line.find("-o out"), 6, "-o " + file);
      ASSERT_EQ(exec(line), 0) << c.command << "\n" << printed();
      const std::string text = slurp(file);
      EXPECT_NE(text.find(c.name), std::string::npos) << c.command << "\n" << text;
      if (round == 0)
        first = text;
      else
        EXPECT_EQ(text, first) << c.command << ", round " << round;
      ASSERT_EQ(exec("reset"), 0) << printed();
    }
  }
}

// The SONF rewriting's variables, made directly: numbered from 1 again after
// a reset.
TEST_F(GeneratedNamesTest, Date07VariablesAreNumberedAgainAfterAReset) {
  std::vector<std::string> names;
  for (int round = 0; round < 2; ++round) {
    for (int k = 0; k < 2; ++k) {
      node_ptr v = PslNormalize_date_make_new_variable(env);
      names.push_back(wff(v));
    }
    ASSERT_EQ(exec("reset"), 0) << printed();
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"__date07_P1", "__date07_P2", "__date07_P1", "__date07_P2"}));
}

} // namespace
