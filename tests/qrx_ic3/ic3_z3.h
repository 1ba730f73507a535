// z3 in process as the oracle of the SMT IC3 tests: the answer to a formula
// of the solver's terms, and a model of a satisfiable one read back as
// values of the formula's constants.
#pragma once

#include "qrx/existelim/qe_oracle.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/printer/SmtLib2TermPrinter.h"
#include "qrx/terms/TermManager.h"

#include <z3.h>

#include <map>
#include <sstream>
#include <string>

namespace qrx_ic3_test {

// The formula as an SMT-LIB 2 script of declarations and one assertion;
// with use_defines each shared subterm is a definition of its own, else the
// assertion is written out as a tree.
inline std::string smt2_script(qrx::TermManager& tm, const qrx::Term_* f, bool use_defines = true) {
  qrx::Configuration config;
  std::ostringstream out;
  qrx::SmtLib2TermPrinter(&tm, &config.printer, "", "", use_defines, nullptr).print_formula(out, f);
  return out.str();
}

// One z3 context for many questions (making a context costs far more than
// a small check). Each question is parsed and checked on its own.
class Z3Session {
public:
  Z3Session() {
    Z3_config cfg = Z3_mk_config();
    ctx_ = Z3_mk_context(cfg);
    Z3_del_config(cfg);
    Z3_set_error_handler(ctx_, nullptr);
    solver_ = Z3_mk_solver(ctx_);
    Z3_solver_inc_ref(ctx_, solver_);
  }
  ~Z3Session() {
    if (qe_solver_ != nullptr) Z3_solver_dec_ref(ctx_, qe_solver_);
    Z3_solver_dec_ref(ctx_, solver_);
    Z3_del_context(ctx_);
  }
  Z3Session(const Z3Session&) = delete;
  Z3Session& operator=(const Z3Session&) = delete;

  // z3's answer to f: 1 sat, 0 unsat, -1 unknown or refused (with error
  // set). With a satisfiable f, values receives each constant's value as
  // text: "true", "false", or a rational number "-3", "1/2". A quantified
  // formula is written with definitions (the printer writes no tree of it).
  int solve(qrx::TermManager& tm, const qrx::Term_* f,
            std::map<std::string, std::string>* values = nullptr, std::string* error = nullptr,
            bool quantified = false) {
    // z3 reads a tree of these small formulas faster than their definitions,
    // and congruences only as (= (mod e k) 0).
    const std::string script =
        qrx_test::QeOracle::without_divisible(smt2_script(tm, f, quantified));
    Z3_ast_vector asserts =
        Z3_parse_smtlib2_string(ctx_, script.c_str(), 0, nullptr, nullptr, 0, nullptr, nullptr);
    if (Z3_get_error_code(ctx_) != Z3_OK) {
      if (error)
        *error = std::string(Z3_get_error_msg(ctx_, Z3_get_error_code(ctx_))) + "\n" + script;
      return -1;
    }
    Z3_ast_vector_inc_ref(ctx_, asserts);
    Z3_solver s = quantified ? qe_solver() : solver_;
    Z3_solver_push(ctx_, s);
    for (unsigned i = 0; i < Z3_ast_vector_size(ctx_, asserts); ++i)
      Z3_solver_assert(ctx_, s, Z3_ast_vector_get(ctx_, asserts, i));
    const Z3_lbool r = Z3_solver_check(ctx_, s);
    const int answer = r == Z3_L_TRUE ? 1 : r == Z3_L_FALSE ? 0 : -1;
    if (answer == 1 && values != nullptr) {
      Z3_model m = Z3_solver_get_model(ctx_, s);
      Z3_model_inc_ref(ctx_, m);
      for (unsigned i = 0; i < Z3_model_get_num_consts(ctx_, m); ++i) {
        Z3_func_decl d = Z3_model_get_const_decl(ctx_, m, i);
        Z3_ast v = Z3_model_get_const_interp(ctx_, m, d);
        const std::string name = Z3_get_symbol_string(ctx_, Z3_get_decl_name(ctx_, d));
        if (Z3_get_sort_kind(ctx_, Z3_get_sort(ctx_, v)) == Z3_BOOL_SORT)
          (*values)[name] = Z3_get_bool_value(ctx_, v) == Z3_L_TRUE ? "true" : "false";
        else
          (*values)[name] = Z3_get_numeral_string(ctx_, v);
      }
      Z3_model_dec_ref(ctx_, m);
    }
    Z3_solver_pop(ctx_, s, 1);
    Z3_ast_vector_dec_ref(ctx_, asserts);
    return answer;
  }

private:
  // Quantifiers eliminated first: z3's default search may not end on a
  // universally quantified linear formula.
  Z3_solver qe_solver() {
    if (qe_solver_ == nullptr) {
      Z3_tactic qe = Z3_mk_tactic(ctx_, "qe");
      Z3_tactic_inc_ref(ctx_, qe);
      Z3_tactic smt = Z3_mk_tactic(ctx_, "smt");
      Z3_tactic_inc_ref(ctx_, smt);
      Z3_tactic both = Z3_tactic_and_then(ctx_, qe, smt);
      Z3_tactic_inc_ref(ctx_, both);
      qe_solver_ = Z3_mk_solver_from_tactic(ctx_, both);
      Z3_solver_inc_ref(ctx_, qe_solver_);
      Z3_tactic_dec_ref(ctx_, both);
      Z3_tactic_dec_ref(ctx_, smt);
      Z3_tactic_dec_ref(ctx_, qe);
    }
    return qe_solver_;
  }

  Z3_context ctx_;
  Z3_solver solver_; // each question in a scope of its own
  Z3_solver qe_solver_ = nullptr;
};

// One question in a context of its own (see Z3Session::solve).
inline int z3_solve(qrx::TermManager& tm, const qrx::Term_* f,
                    std::map<std::string, std::string>* values = nullptr,
                    std::string* error = nullptr) {
  return Z3Session().solve(tm, f, values, error);
}

// z3's Horn engine on a script: 1 holds (sat), 0 violated (unsat), 2
// neither (unknown, a resource limit).
inline int z3_horn(const std::string& script) {
  Z3_config cfg = Z3_mk_config();
  Z3_context ctx = Z3_mk_context(cfg);
  Z3_del_config(cfg);
  const std::string out = Z3_eval_smtlib2_string(ctx, script.c_str());
  Z3_del_context(ctx);
  if (out.rfind("sat", 0) == 0) return 1;
  if (out.rfind("unsat", 0) == 0) return 0;
  return 2;
}

} // namespace qrx_ic3_test
