// Names of generated monitors and their modules in the languages whose
// rows this layer adds to the target table.
#include "wardex-lite/core/codegen/codegen_names.h"
#include "wardex-lite/core/codegen/codegen_targets.h"
#include "wardex/core/codegen/codegen_targets_full.h"

#include <gtest/gtest.h>

namespace {

// The target table is shared by the whole process, so the fixture adds the full rows before each
// test and resets the table after it, even when an ASSERT leaves the test body early.
class FullCodegenNames : public ::testing::Test {
protected:
  void SetUp() override { RV_codegen_add_full_targets(); }
  void TearDown() override { RV_codegen_reset_targets(); }
};

struct NameCase {
  const char* language;
  const char* name;
  bool valid;
};

TEST_F(FullCodegenNames, MonitorNamePerLanguage) {
  const NameCase cases[] = {
      {"cpp", "class", false},  {"cpp", "int", false},     {"cpp", "base_monitor", false},
      {"cpp", "Mon", true},     {"java", "final", false},  {"java", "BaseMonitor", false},
      {"java", "main", true},   {"java", "Mon", true},     {"lisp", "list", false},
      {"lisp", "List", false},  {"lisp", "t", false},      {"lisp", "monitor", true},
      {"prolog", "Mon", false}, {"prolog", "_mon", false}, {"prolog", "plmon", true},
      {"llvm", "lmon", true},   {"fmu3", "int", false},    {"Java", "final", false},
      {"c", "int", false},
  };
  // The streamed language and name are what tells a failing row from the others, since every row
  // fails at the same line. The "Java" row expects the same answer as "java": the language is
  // matched without regard to case.
  for (const NameCase& c : cases)
    EXPECT_EQ(RV_codegen_valid_name(c.language, c.name), c.valid)
        << c.language << " \"" << c.name << "\"";
}

TEST_F(FullCodegenNames, ModuleNamesAreDottedNames) {
  EXPECT_TRUE(RV_codegen_valid_module_name("java", "org.wardex.mon"));
  // One bad part refuses the whole name: here "final" is a keyword, and in the next two the part
  // between or after the dots is empty.
  EXPECT_FALSE(RV_codegen_valid_module_name("java", "org.final"));
  EXPECT_FALSE(RV_codegen_valid_module_name("java", "org..x"));
  EXPECT_FALSE(RV_codegen_valid_module_name("java", "org."));
  EXPECT_FALSE(RV_codegen_valid_module_name("cpp", "namespace"));
  EXPECT_TRUE(RV_codegen_valid_module_name("prolog", "rvsynth"));
  EXPECT_FALSE(RV_codegen_valid_module_name("prolog", "Rv"));
}

// The rows are added once, found without regard to case, and taken out
// again: this layer's rows stay.
TEST_F(FullCodegenNames, RowsComeAndGo) {
  const std::size_t count = RV_codegen_targets().size();
  // SetUp has already added the rows, so this is the second call and must leave the count as it
  // was.
  RV_codegen_add_full_targets();
  EXPECT_EQ(count, RV_codegen_targets().size());
  // This is an ASSERT because the next line reads through the pointer.
  ASSERT_NE(nullptr, RV_codegen_find_target("FMU2"));
  EXPECT_STREQ("fmu2", RV_codegen_find_target("FMU2")->name);
  // TearDown resets once more after this, so a reset of a table already reset has to be harmless.
  RV_codegen_reset_targets();
  EXPECT_EQ(nullptr, RV_codegen_find_target("java"));
  EXPECT_NE(nullptr, RV_codegen_find_target("Python"));
}

} // namespace
