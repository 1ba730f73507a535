// The C interface of the incremental theory-consistency checker.
#include "qrx/api/Records.h"
#include "qrx/env/TCCEnvironment.h"

using qrx::Term_;
using qrx::api::env_guarded;
using qrx::api::guarded;
using qrx::api::handle;

// The checker and the term manager its terms come from.
struct qrx_tcc_record {
  explicit qrx_tcc_record(const qrx::Environment* env) : tcc(env), terms(env->get_term_manager()) {}
  qrx::TCCEnvironment tcc;
  const qrx::TermManager* terms;
};

namespace {

// NULL, the failure value of qrx_create_tcc_env, is refused by every call.
qrx_tcc_env checked(qrx_tcc_env t) {
  if (t == nullptr) throw qrx::Exception("no theory-consistency checker given (NULL)");
  return t;
}

const Term_* term_of(qrx_tcc_env t, qrx_term term) {
  return qrx::api::term_arg(*checked(t)->terms, term);
}

template <class F> int status(qrx_tcc_env t, F&& body) {
  return guarded(nullptr, -1, [&] {
    body(checked(t)->tcc);
    return 0;
  });
}

// out keeps its value unless a constraint is blamed (then it gets it) or
// the answer is inconsistent without one (then NULL).
int answer(qrx_tcc_env t, qrx_term* out, bool branching) {
  return guarded(nullptr, -1, [&] {
    const Term_* blamed = nullptr;
    qrx::TCCEnvironment& c = checked(t)->tcc;
    const int r = branching ? c.solve(&blamed) : c.check(&blamed);
    if (r == 0 && out != nullptr) *out = handle(blamed);
    return r;
  });
}

} // namespace

extern "C" {

qrx_tcc_env qrx_create_tcc_env(qrx_env env) {
  return env_guarded<qrx_tcc_env>(env, nullptr,
                                  [&] { return new qrx_tcc_record(env->environment.get()); });
}

void qrx_destroy_tcc_env(qrx_tcc_env tcc) {
  guarded(nullptr, 0, [&] {
    delete tcc;
    return 0;
  });
}

int qrx_tcc_add_constraint(qrx_tcc_env tcc, qrx_term t) {
  return status(tcc, [&](qrx::TCCEnvironment& c) { c.add_constraint(term_of(tcc, t)); });
}

int qrx_tcc_assert_formula(qrx_tcc_env tcc, qrx_term f) {
  return status(tcc, [&](qrx::TCCEnvironment& c) {
    c.assert_formula(qrx::api::formula_arg(*checked(tcc)->terms, f));
  });
}

int qrx_tcc_assume(qrx_tcc_env tcc, qrx_term t, int value) {
  return status(tcc, [&](qrx::TCCEnvironment& c) { c.assume(term_of(tcc, t), value != 0); });
}

int qrx_tcc_undo(qrx_tcc_env tcc, qrx_term t) {
  return status(tcc, [&](qrx::TCCEnvironment& c) { c.undo(term_of(tcc, t)); });
}

int qrx_tcc_undo_all(qrx_tcc_env tcc) {
  return status(tcc, [](qrx::TCCEnvironment& c) { c.undo_all(); });
}

int qrx_tcc_check(qrx_tcc_env tcc, int unused, qrx_term* out) {
  (void)unused;
  return answer(tcc, out, false);
}

int qrx_tcc_solve(qrx_tcc_env tcc, qrx_term* out) {
  return answer(tcc, out, true);
}

int qrx_tcc_get_value(qrx_tcc_env tcc, qrx_term t) {
  return guarded(nullptr, -1, [&] {
    const qrx::lbool v = checked(tcc)->tcc.get_value(term_of(tcc, t));
    return v == qrx::l_True ? 1 : v == qrx::l_False ? 0 : -1;
  });
}

} // extern "C"
