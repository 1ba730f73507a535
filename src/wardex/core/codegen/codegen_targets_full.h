// The rows of the target table (codegen_targets.h) whose generators live in
// this layer: the table-driven monitors in further languages
// (codegen_langs.h) and the co-simulation units (codegen_fmu.h,
// codegen_fmu3.h). The monitor commands of this layer add them when they
// start:
//
//   RV_codegen_add_full_targets();
//   RV_codegen_find_target("java");   // now found
#pragma once

#include <string>

void RV_codegen_add_full_targets();

// The reserved words of these rows, for the name checks.
bool RV_codegen_cpp_reserved(const std::string& word);
bool RV_codegen_java_reserved(const std::string& word);
bool RV_codegen_lisp_reserved(const std::string& word);
bool RV_codegen_prolog_reserved(const std::string& word);
