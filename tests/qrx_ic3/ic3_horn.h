// z3's Horn engine in process as the oracle of the provers' verdicts: the
// invariant property of a model as the three Horn clauses of an inductive
// invariant Inv over the state variables,
//   Init(S) -> Inv(S),  Inv(S) & Trans(S, U, S') -> Inv(S'),  Inv(S) & !P(S) -> false,
// which z3 answers sat (the property holds) or unsat (it is violated).
#pragma once

#include "qrx_ic3/ic3_z3.h"

#include "qrx/ic3/model/ModelManager.h"

#include <z3.h>

#include <string>
#include <vector>

namespace qrx_ic3_test {

// 1 the property holds, 0 it is violated, -1 z3 gave no answer (with the
// reason in error).
inline int z3_horn(qrx::ic3::ModelManager& m, const qrx::Term_* prop, unsigned timeout_ms,
                   std::string* error = nullptr) {
  qrx::TermManager& tm = *m.get_term_manager();
  Z3_config cfg = Z3_mk_config();
  // Z3_mk_context, unlike Z3_mk_context_rc, keeps every AST alive until the context is deleted, so
  // the terms below need no reference counts; the solver and its parameters do.
  Z3_context ctx = Z3_mk_context(cfg);
  Z3_del_config(cfg);
  // With no handler, a z3 error is only recorded in the context, where parse finds it by its code
  // instead of the process ending.
  Z3_set_error_handler(ctx, nullptr);
  const auto parse = [&](const qrx::Term_* f) -> Z3_ast {
    const std::string script = qrx_test::QeOracle::without_divisible(smt2_script(tm, f, false));
    Z3_ast_vector v =
        Z3_parse_smtlib2_string(ctx, script.c_str(), 0, nullptr, nullptr, 0, nullptr, nullptr);
    if (Z3_get_error_code(ctx) != Z3_OK) return nullptr;
    std::vector<Z3_ast> parts;
    for (unsigned i = 0; i < Z3_ast_vector_size(ctx, v); ++i)
      parts.push_back(Z3_ast_vector_get(ctx, v, i));
    // Z3_mk_and needs at least one argument, so a script without assertions becomes true.
    if (parts.empty()) return Z3_mk_true(ctx);
    return Z3_mk_and(ctx, static_cast<unsigned>(parts.size()), parts.data());
  };
  const auto sort_of = [&](const qrx::Term_* v) {
    // Types are compared by pointer; whatever is neither Bool nor Int is taken as Real.
    const qrx::Type* t = qrx::TermManager::type_of(v);
    return t == tm.get_bool_type()  ? Z3_mk_bool_sort(ctx)
           : t == tm.get_int_type() ? Z3_mk_int_sort(ctx)
                                    : Z3_mk_real_sort(ctx);
  };
  // Within one context, equal name and sort give the same constant, so these are the very symbols
  // parse leaves in the formulas, and quantifying over them binds those occurrences.
  const auto consts = [&](const std::vector<const qrx::Term_*>& vs) {
    std::vector<Z3_app> out;
    for (const qrx::Term_* v : vs)
      out.push_back(Z3_to_app(
          ctx, Z3_mk_const(ctx, Z3_mk_string_symbol(ctx, v->get_symbol()->get_name().c_str()),
                           sort_of(v))));
    return out;
  };
  // Inv takes its arguments by position and its sorts from statevars, so nextstatevars must list
  // the successors in the same order.
  const std::vector<Z3_app> s = consts(m.statevars()), sn = consts(m.nextstatevars()),
                            u = consts(m.inputs());
  std::vector<Z3_sort> sorts;
  for (const qrx::Term_* v : m.statevars())
    sorts.push_back(sort_of(v));
  Z3_func_decl inv =
      Z3_mk_func_decl(ctx, Z3_mk_string_symbol(ctx, "Inv"), static_cast<unsigned>(sorts.size()),
                      sorts.data(), Z3_mk_bool_sort(ctx));
  const auto inv_of = [&](const std::vector<Z3_app>& vs) {
    std::vector<Z3_ast> args;
    for (Z3_app a : vs)
      args.push_back(Z3_app_to_ast(ctx, a));
    return Z3_mk_app(ctx, inv, static_cast<unsigned>(args.size()), args.data());
  };
  const auto forall = [&](std::vector<Z3_app> bound, Z3_ast body) {
    return Z3_mk_forall_const(ctx, 0, static_cast<unsigned>(bound.size()), bound.data(), 0, nullptr,
                              body);
  };
  Z3_ast init = parse(m.get_init()), trans = parse(m.get_trans()), p = parse(prop);
  int answer = -1;
  if (init == nullptr || trans == nullptr || p == nullptr) {
    if (error) *error = Z3_get_error_msg(ctx, Z3_get_error_code(ctx));
  } else {
    Z3_solver solver = Z3_mk_solver_for_logic(ctx, Z3_mk_string_symbol(ctx, "HORN"));
    Z3_solver_inc_ref(ctx, solver);
    Z3_params params = Z3_mk_params(ctx);
    Z3_params_inc_ref(ctx, params);
    Z3_params_set_uint(ctx, params, Z3_mk_string_symbol(ctx, "timeout"), timeout_ms);
    Z3_solver_set_params(ctx, solver, params);
    // One list closes all three clauses: a variable that a clause does not use changes nothing,
    // but one left out would stay a free symbol.
    std::vector<Z3_app> all = s;
    all.insert(all.end(), sn.begin(), sn.end());
    all.insert(all.end(), u.begin(), u.end());
    Z3_ast step[2] = {inv_of(s), trans};
    Z3_ast bad[2] = {inv_of(s), Z3_mk_not(ctx, p)};
    Z3_solver_assert(ctx, solver, forall(all, Z3_mk_implies(ctx, init, inv_of(s))));
    Z3_solver_assert(ctx, solver,
                     forall(all, Z3_mk_implies(ctx, Z3_mk_and(ctx, 2, step), inv_of(sn))));
    Z3_solver_assert(ctx, solver,
                     forall(all, Z3_mk_implies(ctx, Z3_mk_and(ctx, 2, bad), Z3_mk_false(ctx))));
    const Z3_lbool r = Z3_solver_check(ctx, solver);
    // Sat means some interpretation of Inv meets all clauses. From x = 0 with x' = x + 1, the
    // property 0 <= x allows Inv(x) as x >= 0, giving 1; x <= 2 forces Inv(0) up to Inv(3), which
    // violates it, giving 0. A timeout ends as -1.
    answer = r == Z3_L_TRUE ? 1 : r == Z3_L_FALSE ? 0 : -1;
    // The text belongs to the context, so it is copied before Z3_del_context.
    if (answer < 0 && error) *error = Z3_solver_get_reason_unknown(ctx, solver);
    Z3_params_dec_ref(ctx, params);
    Z3_solver_dec_ref(ctx, solver);
  }
  Z3_del_context(ctx);
  return answer;
}

} // namespace qrx_ic3_test
