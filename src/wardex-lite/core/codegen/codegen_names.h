// Which names can name a generated monitor (option -o, after the last '/')
// and its module or package (option -m) in a target language of
// generate_monitor: an identifier of the language that its compiler or
// loader accepts there. The language is the lower-case target name.
//
//   if (!RV_codegen_valid_name("java", "final")) refuse();   // a Java keyword
//   RV_codegen_valid_module_name("java", "org.mon");          // true
#pragma once

#include <string>

// Letters, digits and underscores, not starting with a digit.
bool RV_codegen_is_identifier(const std::string& text);
bool RV_codegen_valid_name(const std::string& language, const std::string& name);
// Identifiers joined by dots, each a valid name in the language.
bool RV_codegen_valid_module_name(const std::string& language, const std::string& name);
