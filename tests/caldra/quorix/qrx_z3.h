// z3 in process as the oracle of the SMT encoding tests: z3's answer to
// SMT-LIB 2 scripts the solver wrote, and proofs that two terms of one
// solver environment are equivalent.
#pragma once

#include "qrx/api/quorix.h"

#include <z3.h>

#include <string>
#include <utility>

namespace qrx_enc_test {

// The script in the dialect of the linked z3, which names the conversion
// of a bit-vector to an integer bv2nat (SMT-LIB 2.7 calls it ubv_to_int).
inline std::string z3_dialect(std::string script) {
  const std::pair<std::string, std::string> names[] = {{"ubv_to_int", "bv2nat"}};
  for (const auto& [from, to] : names)
    for (size_t p = script.find(from); p != std::string::npos; p = script.find(from, p + to.size()))
      script.replace(p, from.size(), to);
  return script;
}

// z3's answer to the script: 1 sat, 0 unsat, -1 unknown or refused (the
// reason in *error); with a logic, by z3's solver for it ("HORN": sat when
// the clauses have a model).
inline int z3_answer(const std::string& original, std::string* error = nullptr,
                     const char* logic = nullptr) {
  const std::string script = z3_dialect(original);
  // A context of its own per check: in a shared one, the answers came to
  // depend on which checks ran before.
  Z3_config cfg = Z3_mk_config();
  Z3_context ctx = Z3_mk_context(cfg);
  Z3_del_config(cfg);
  Z3_set_error_handler(ctx, nullptr);
  struct Release {
    Z3_context c;
    ~Release() { Z3_del_context(c); }
  } release{ctx};
  Z3_ast_vector asserts =
      Z3_parse_smtlib2_string(ctx, script.c_str(), 0, nullptr, nullptr, 0, nullptr, nullptr);
  if (Z3_get_error_code(ctx) != Z3_OK) {
    if (error) *error = std::string(Z3_get_error_msg(ctx, Z3_get_error_code(ctx))) + "\n" + script;
    return -1;
  }
  Z3_ast_vector_inc_ref(ctx, asserts);
  Z3_solver s = logic == nullptr ? Z3_mk_solver(ctx)
                                 : Z3_mk_solver_for_logic(ctx, Z3_mk_string_symbol(ctx, logic));
  Z3_solver_inc_ref(ctx, s);
  for (unsigned i = 0; i < Z3_ast_vector_size(ctx, asserts); ++i)
    Z3_solver_assert(ctx, s, Z3_ast_vector_get(ctx, asserts, i));
  const Z3_lbool r = Z3_solver_check(ctx, s);
  Z3_solver_dec_ref(ctx, s);
  Z3_ast_vector_dec_ref(ctx, asserts);
  return r == Z3_L_TRUE ? 1 : r == Z3_L_FALSE ? 0 : -1;
}

// z3's answer to a formula of the solver, read from its SMT-LIB 2 text.
inline int z3_answer(qrx_env env, qrx_term f, std::string* error = nullptr) {
  char* text = qrx_to_smtlib2(env, f);
  if (text == nullptr) {
    if (error) *error = std::string("no SMT-LIB 2 text: ") + qrx_last_error_message(env);
    return -1;
  }
  const std::string script = text;
  qrx_free(text);
  return z3_answer(script, error);
}

// Whether z3 proves the two terms equal (iff for formulas).
inline bool z3_equivalent(qrx_env env, qrx_term a, qrx_term b, std::string* error = nullptr) {
  return z3_answer(env, qrx_make_not(env, qrx_make_eq(env, a, b)), error) == 0;
}

} // namespace qrx_enc_test
