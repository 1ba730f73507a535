// The table of target languages: this layer's rows, rows added from above,
// and the help's list of targets that the rows give.
#include "wardex-lite/core/codegen/codegen_targets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int no_code(RV_monitor_ptr, const RV_CodegenOptions&) {
  return 0;
}

bool no_word(const std::string&) {
  return false;
}

RV_CodegenTarget row(const char* name, const char* help) {
  RV_CodegenTarget target = RV_codegen_language_row(name, no_code, "<name>.x", no_word);
  target.help = help;
  return target;
}

class CodegenTargets : public ::testing::Test {
protected:
  void SetUp() override { RV_codegen_reset_targets(); }
  void TearDown() override { RV_codegen_reset_targets(); }
};

TEST_F(CodegenTargets, OwnRowsAreFoundWithoutRegardToCase) {
  for (const char* name : {"c", "C", "python", "Python", "smv", "SMV", "dot"})
    EXPECT_NE(nullptr, RV_codegen_find_target(name)) << name;
  EXPECT_EQ(nullptr, RV_codegen_find_target("cpp"));
  EXPECT_EQ(nullptr, RV_codegen_find_target(""));
  EXPECT_STREQ("python", RV_codegen_find_target("PYTHON")->name);
}

// The help names the listed rows in the table's order, the last after "or",
// flowed into lines of at most the width; a row without a phrase is left out.
TEST_F(CodegenTargets, HelpListsTheRowsThatHavePhrases) {
  const std::string own = RV_codegen_targets_help("the target language (default C): ", 78);
  EXPECT_EQ("the target language (default C): C (filename.c and filename.h), Python\n"
            "(filename.py over the C code compiled as libfilename.so), SMV (filename.smv)\n"
            "or dot (filename.dot)",
            own);
  RV_codegen_add_target(row("quiet", ""));
  EXPECT_EQ(own, RV_codegen_targets_help("the target language (default C): ", 78));
  RV_codegen_add_target(row("ada", "Ada (filename.adb)"));
  EXPECT_EQ("Targets: C (filename.c and filename.h), Python (filename.py over the C code\n"
            "compiled as libfilename.so), SMV (filename.smv), dot (filename.dot) or Ada\n"
            "(filename.adb)",
            RV_codegen_targets_help("Targets: ", 78));
}

// A row of a name the table holds (in any case) replaces it; the reset
// keeps this layer's rows only, as they were.
TEST_F(CodegenTargets, AddedRowsReplaceAndGo) {
  const std::size_t own = RV_codegen_targets().size();
  RV_codegen_add_target(row("ada", ""));
  RV_codegen_add_target(row("ADA", ""));
  EXPECT_EQ(own + 1, RV_codegen_targets().size());
  RV_codegen_add_target(row("dot", ""));
  EXPECT_EQ(own + 1, RV_codegen_targets().size());
  EXPECT_EQ(no_code, RV_codegen_find_target("dot")->generate);
  RV_codegen_reset_targets();
  EXPECT_EQ(own, RV_codegen_targets().size());
  EXPECT_EQ(nullptr, RV_codegen_find_target("ada"));
  EXPECT_NE(no_code, RV_codegen_find_target("dot")->generate);
}

} // namespace
