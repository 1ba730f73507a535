// Which names can name a generated monitor (option -o, after the last '/')
// and its module or package (option -m) in a target language of
// generate_monitor: an identifier of the language that its compiler or
// loader accepts there, by the reserved words of the language's row of the
// target table (codegen_targets.h). The language is the target name.
//
//   if (!RV_codegen_valid_name("java", "final")) refuse();   // a Java keyword
//   RV_codegen_valid_module_name("java", "org.mon");          // true
#pragma once

#include <string>

// Letters, digits and underscores, not starting with a digit.
bool RV_codegen_is_identifier(const std::string& text);
// An identifier that the language's reserved words (the C keywords for a
// language without a row) do not hold.
bool RV_codegen_valid_name(const std::string& language, const std::string& name);
// Identifiers joined by dots, each a valid name in the language.
bool RV_codegen_valid_module_name(const std::string& language, const std::string& name);

// The reserved words of this layer's rows: the C keywords (C, dot), those
// and Python's (the Python module, which drives a C library of its name),
// and the keywords of the model language.
bool RV_codegen_c_keyword(const std::string& word);
bool RV_codegen_python_reserved(const std::string& word);
bool RV_codegen_smv_reserved(const std::string& word);

// Whether the name is a C keyword, a name the headers of generated C code
// declare, or an identifier the generated code declares at file scope: a
// generated C monitor (the C code of the Python module too) cannot take it.
bool RV_codegen_c_reserved_name(const std::string& name);

// The identifier that a name of the model (a variable, a constant or a
// part of a path) takes in generated code of the language ("c", used also
// by the co-simulation units, or "python"): letters, digits and
// underscores stay, any other character becomes _hh_ (its code in hex), a
// leading digit gets an underscore before it, and a name the language or
// the generated code reserves gets one after it. A constant (a macro of
// the C header, a module-level name in Python) avoids more names than a
// variable, which is a field and a local of the scalar function.
//
//   RV_codegen_mangle("c", "a-b", false);         // "a_2d_b"
//   RV_codegen_mangle("c", "return", false);      // "return_"
//   RV_codegen_mangle("c", "printf", true);       // "printf_"
//   RV_codegen_mangle("python", "lambda", false); // "lambda_"
std::string RV_codegen_mangle(const std::string& language, const std::string& name, bool constant);
