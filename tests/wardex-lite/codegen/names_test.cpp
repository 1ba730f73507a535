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
