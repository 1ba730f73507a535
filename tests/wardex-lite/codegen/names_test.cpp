// Names of generated monitors and their modules, per target language.
#include "wardex-lite/core/codegen/codegen_names.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  const char* language;
  const char* name;
  bool valid;
};

TEST(CodegenNames, MonitorNamePerLanguage) {
  const NameCase cases[] = {
      {"c", "mon", true},
      {"c", "int", false},
      {"c", "2mon", false},
      {"c", "my-mon", false},
      {"c", "", false},
      {"smv", "MODULE", false},
      {"smv", "int", true},
      {"cpp", "class", false},
      {"cpp", "int", false},
      {"cpp", "base_monitor", false},
      {"cpp", "Mon", true},
      {"java", "final", false},
      {"java", "BaseMonitor", false},
      {"java", "main", true},
      {"java", "Mon", true},
      {"python", "lambda", false},
      {"python", "None", false},
      {"python", "int", false},
      {"python", "pmon", true},
      {"lisp", "list", false},
      {"lisp", "List", false},
      {"lisp", "t", false},
      {"lisp", "monitor", true},
      {"prolog", "Mon", false},
      {"prolog", "_mon", false},
      {"prolog", "plmon", true},
      {"llvm", "lmon", true},
  };
  for (const NameCase& c : cases)
    EXPECT_EQ(RV_codegen_valid_name(c.language, c.name), c.valid)
        << c.language << " \"" << c.name << "\"";
}

TEST(CodegenNames, ModuleNamesAreDottedNames) {
  EXPECT_TRUE(RV_codegen_valid_module_name("java", "org.wardex.mon"));
  EXPECT_FALSE(RV_codegen_valid_module_name("java", "org.final"));
  EXPECT_FALSE(RV_codegen_valid_module_name("java", "org..x"));
  EXPECT_FALSE(RV_codegen_valid_module_name("java", "org."));
  EXPECT_FALSE(RV_codegen_valid_module_name("cpp", "namespace"));
  EXPECT_TRUE(RV_codegen_valid_module_name("prolog", "rvsynth"));
  EXPECT_FALSE(RV_codegen_valid_module_name("prolog", "Rv"));
}

} // namespace
