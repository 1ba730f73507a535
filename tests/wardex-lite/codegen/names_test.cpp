// Names of generated monitors and their modules, per target language of
// this layer's rows of the target table.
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
      {"c", "mon", true},        {"c", "int", false},
      {"c", "2mon", false},      {"c", "my-mon", false},
      {"c", "", false},          {"smv", "MODULE", false},
      {"smv", "int", true},      {"python", "lambda", false},
      {"python", "None", false}, {"python", "int", false},
      {"python", "pmon", true},
  };
  for (const NameCase& c : cases)
    EXPECT_EQ(RV_codegen_valid_name(c.language, c.name), c.valid)
        << c.language << " \"" << c.name << "\"";
}

TEST(CodegenNames, ModuleNamesAreDottedNames) {
  EXPECT_TRUE(RV_codegen_valid_module_name("smv", "mon.sub"));
  EXPECT_FALSE(RV_codegen_valid_module_name("smv", "mon.MODULE"));
  EXPECT_FALSE(RV_codegen_valid_module_name("c", "org..x"));
  EXPECT_FALSE(RV_codegen_valid_module_name("c", "org."));
}

// A language without a row of the target table reserves the C keywords.
TEST(CodegenNames, LanguageWithoutRowReservesCKeywords) {
  EXPECT_FALSE(RV_codegen_valid_name("cobol", "int"));
  EXPECT_TRUE(RV_codegen_valid_name("cobol", "MODULE"));
  EXPECT_FALSE(RV_codegen_valid_name("SMV", "MODULE"));
}

struct MangleCase {
  const char* language;
  const char* name;
  bool constant;
  const char* identifier;
};

TEST(CodegenNames, ModelNamesBecomeIdentifiersOfTheTarget) {
  const MangleCase cases[] = {
      {"c", "mon", false, "mon"},
      {"c", "a-b", false, "a_2d_b"},
      {"c", "c$d", false, "c_24_d"},
      {"python", "e#f", false, "e_23_f"},
      {"c", "return", false, "return_"},
      {"python", "lambda", false, "lambda_"},
      {"c", "lambda", false, "lambda"},
      {"python", "None", false, "None_"},
      {"python", "input", false, "input_"},
      {"python", "input12", false, "input12_"},
      {"python", "inputs", false, "inputs"},
      {"c", "inputs", false, "inputs_"},
      {"c", "memset", false, "memset_"},
      {"c", "RV_value", false, "RV_value_"},
      // A variable is a field and a local: library functions the scalar
      // function does not call may name it; a constant is a macro.
      {"c", "printf", false, "printf"},
      {"c", "printf", true, "printf_"},
      {"c", "state", false, "state"},
      {"c", "state", true, "state_"},
      {"python", "Enum", false, "Enum"},
      {"python", "Enum", true, "Enum_"},
  };
  for (const MangleCase& c : cases)
    EXPECT_EQ(RV_codegen_mangle(c.language, c.name, c.constant), c.identifier)
        << c.language << " \"" << c.name << "\"";
}

} // namespace
