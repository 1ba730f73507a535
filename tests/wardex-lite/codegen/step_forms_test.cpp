// The two forms of the generated C step: the step table indexed by
// observation and location, and the sorted tables with their search.
// Compiled with gcc-12 -Wall -Werror, both answer every location (valid or
// not), every key of the observation's word (and the values just outside
// it) and every reset the same way, in base 2 and base 3, at a level whose
// automaton has locations without transitions and keys missing from tables,
// and for a monitor of more locations than a byte can name.
#include "codegen_support.h"
#include "wardex-lite/core/rvsynth/rvFsmView.h"
#include "monitor_fixture.h"

#include "tessel/core/automata/Automaton.h"
#include "wardex-lite/core/codegen/codegen_c.h"

#include <fstream>
#include <sstream>

namespace {

using codegen_test::run;
using codegen_test::ScratchDir;

class StepFormsTest : public MonitorTest {
protected:
  // Every answer of the FFI front of the monitor written with the given
  // cap of step-table cells, one line "loc key reset: location verdict".
  std::string answers(RV_monitor_ptr m, const ScratchDir& dir, const std::string& form, int level,
                      bool partial, std::size_t cap, const char* marker, int range) {
    const std::string sub = dir.file(form);
    EXPECT_EQ("", run("mkdir -p '" + sub + "' 2>&1"));
    RV_CodegenOptions options;
    options.directory = sub.c_str();
    options.name = "mon";
    options.level = level;
    options.partial = partial;
    RV_CCodeForm ffi;
    ffi.scalar = false;
    ffi.step_table_max = cap;
    EXPECT_EQ(0, RV_generate_c_code(m, options, ffi));
    std::ifstream in(sub + "/mon.c");
    std::stringstream source;
    source << in.rdbuf();
    EXPECT_NE(std::string::npos, source.str().find(marker)) << form;
    const int count =
        AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(RV_fsm_view(m).automaton));
    std::ofstream(sub + "/harness.c")
        << "#include <stdio.h>\n#include \"mon.h\"\n"
           "int main(void)\n{\n"
           "  for (int loc = 0; loc <= "
        << count + 1 << "; ++loc)\n    for (long key = -1; key <= " << range
        << "; ++key)\n"
           "      for (int reset = 0; reset <= 2; ++reset) {\n"
           "        int r = mon_ffi(key, reset, loc);\n"
           "        printf(\"%d %ld %d: %d %d\\n\", loc, key, reset, r >> 3, r & 7);\n"
           "      }\n  return 0;\n}\n";
    const std::string built = run("cd '" + sub +
                                  "' && gcc-12 -Wall -Werror -o harness harness.c mon.c 2>&1 && "
                                  "./harness");
    EXPECT_EQ(std::string::npos, built.find("<status")) << form << ": " << built;
    return built;
  }
};

TEST_F(StepFormsTest, TheStepTableAnswersAsTheSortedSearch) {
  ASSERT_TRUE(build("MODULE main\nVAR a : boolean; b : boolean; c : boolean;\n"
                    "ASSIGN init(a) := FALSE;\nLTLSPEC G (a -> X b)\n"));
  RV_monitor_ptr m = monitor({});
  ASSERT_NE(nullptr, m);
  struct Case {
    int level;
    bool partial;
    int range; // values of the packed observation: 2^3 or 3^3
  };
  for (const Case& k : {Case{1, false, 8}, Case{3, false, 8}, Case{3, true, 27}}) {
    SCOPED_TRACE("level " + std::to_string(k.level) + (k.partial ? ", partial" : ""));
    ScratchDir dir;
    const std::string table = answers(m, dir, "table", k.level, k.partial,
                                      RV_CODEGEN_STEP_TABLE_MAX_CELLS, "step_next[", k.range);
    const std::string search =
        answers(m, dir, "search", k.level, k.partial, 0, "data_find (", k.range);
    EXPECT_EQ(search, table);
    // A key outside the word's values is no transition: the location stays.
    EXPECT_NE(std::string::npos, table.find("\n2 -1 0: 2 3\n"));
    EXPECT_NE(std::string::npos, table.find("\n2 " + std::to_string(k.range) + " 0: 2 3\n"));
    // No location, or one past the last: invalid, whatever the key.
    EXPECT_EQ(0u, table.rfind("0 -1 0: 0 5\n", 0));
  }
}

// A monitor of more than 255 locations names its next locations in 16 bits:
// the step table still answers as the search.
TEST_F(StepFormsTest, AMonitorOfManyLocationsStepsAsTheSortedSearch) {
  ASSERT_TRUE(build("MODULE main\nVAR a : boolean; b : boolean;\n"
                    "LTLSPEC G (a -> X X X X X X X X b)\n"));
  RV_monitor_ptr m = monitor({});
  ASSERT_NE(nullptr, m);
  ScratchDir dir;
  const std::string table =
      answers(m, dir, "table", 3, false, RV_CODEGEN_STEP_TABLE_MAX_CELLS, "uint16_t step_next[", 4);
  ASSERT_GT(AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(RV_fsm_view(m).automaton)),
            255);
  EXPECT_EQ(answers(m, dir, "search", 3, false, 0, "data_find (", 4), table);
}

// A location without transitions (the verdict's sinks at level 1) answers
// every key with an error and keeps its place.
TEST_F(StepFormsTest, ALocationWithoutTransitionsAnswersError) {
  ASSERT_TRUE(build("MODULE main\nVAR a : boolean;\nLTLSPEC G a\n"));
  RV_monitor_ptr m = monitor({});
  ASSERT_NE(nullptr, m);
  ScratchDir dir;
  const std::string table =
      answers(m, dir, "table", 1, false, RV_CODEGEN_STEP_TABLE_MAX_CELLS, "step_next[", 2);
  // Location 1 sees a false: the sink of the false verdict, which has no
  // transition.
  const std::string first = "\n1 0 0: ";
  const std::size_t at = table.find(first);
  ASSERT_NE(std::string::npos, at);
  const std::string sink =
      table.substr(at + first.size(), table.find(' ', at + first.size()) - (at + first.size()));
  EXPECT_NE(std::string::npos, table.find(first + sink + " 2\n")) << table;
  for (int key = 0; key < 2; ++key)
    EXPECT_NE(std::string::npos,
              table.find("\n" + sink + " " + std::to_string(key) + " 0: " + sink + " 3\n"))
        << table;
}

} // namespace
