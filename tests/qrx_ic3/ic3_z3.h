// z3 in process as the oracle of the SMT IC3 tests: the answer to a formula
// of the solver's terms, and a model of a satisfiable one read back as
// values of the formula's constants.
#pragma once

#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/printer/SmtLib2TermPrinter.h"
#include "qrx/terms/TermManager.h"

#include <z3.h>

#include <map>
#include <sstream>
#include <string>

namespace qrx_ic3_test {

// The formula as an SMT-LIB 2 script of declarations and one assertion.
inline std::string smt2_script(qrx::TermManager& tm, const qrx::Term_* f) {
  qrx::Configuration config;
  std::ostringstream out;
  qrx::SmtLib2TermPrinter(&tm, &config.printer, "", "", true, nullptr).print_formula(out, f);
  return out.str();
}

// z3's answer to f: 1 sat, 0 unsat, -1 unknown or refused (with error set).
// With a satisfiable f, values receives each constant's value as text:
// "true", "false", or a rational number "-3", "1/2".
inline int z3_solve(qrx::TermManager& tm, const qrx::Term_* f,
                    std::map<std::string, std::string>* values = nullptr,
                    std::string* error = nullptr) {
  Z3_config cfg = Z3_mk_config();
  Z3_context ctx = Z3_mk_context(cfg);
  Z3_del_config(cfg);
  Z3_set_error_handler(ctx, nullptr);
  const std::string script = smt2_script(tm, f);
  Z3_ast_vector asserts =
      Z3_parse_smtlib2_string(ctx, script.c_str(), 0, nullptr, nullptr, 0, nullptr, nullptr);
  int answer = -1;
  if (Z3_get_error_code(ctx) != Z3_OK) {
    if (error) *error = std::string(Z3_get_error_msg(ctx, Z3_get_error_code(ctx))) + "\n" + script;
    Z3_del_context(ctx);
    return -1;
  }
  Z3_ast_vector_inc_ref(ctx, asserts);
  Z3_solver s = Z3_mk_solver(ctx);
  Z3_solver_inc_ref(ctx, s);
  for (unsigned i = 0; i < Z3_ast_vector_size(ctx, asserts); ++i)
    Z3_solver_assert(ctx, s, Z3_ast_vector_get(ctx, asserts, i));
  const Z3_lbool r = Z3_solver_check(ctx, s);
  answer = r == Z3_L_TRUE ? 1 : r == Z3_L_FALSE ? 0 : -1;
  if (answer == 1 && values != nullptr) {
    Z3_model m = Z3_solver_get_model(ctx, s);
    Z3_model_inc_ref(ctx, m);
    for (unsigned i = 0; i < Z3_model_get_num_consts(ctx, m); ++i) {
      Z3_func_decl d = Z3_model_get_const_decl(ctx, m, i);
      Z3_ast v = Z3_model_get_const_interp(ctx, m, d);
      const std::string name = Z3_get_symbol_string(ctx, Z3_get_decl_name(ctx, d));
      if (Z3_get_sort_kind(ctx, Z3_get_sort(ctx, v)) == Z3_BOOL_SORT)
        (*values)[name] = Z3_get_bool_value(ctx, v) == Z3_L_TRUE ? "true" : "false";
      else
        (*values)[name] = Z3_get_numeral_string(ctx, v);
    }
    Z3_model_dec_ref(ctx, m);
  }
  Z3_solver_dec_ref(ctx, s);
  Z3_ast_vector_dec_ref(ctx, asserts);
  Z3_del_context(ctx);
  return answer;
}

} // namespace qrx_ic3_test
