// The C interface of quantifier elimination, of the formula simplifiers,
// and of the descriptor and subprocess services.
#include "qrx/api/Records.h"
#include "qrx/existelim/ExistElim.h"
#include "qrx/existelim/FormulaSimplifier.h"
#include "qrx/infrastructure/os.h"
#include "qrx/simplification/NNFGenerator.h"

using qrx::Term_;
using qrx::TermManager;
using qrx::api::env_guarded;
using qrx::api::formula_arg;
using qrx::api::guarded;
using qrx::api::handle;
using qrx::api::term_arg;
using qrx::api::term_args;

namespace {

// The caller's callback over the parent ends of the child's pipes.
class CSubprocessCommunicateFunc : public qrx::os::SubprocessCommunicateFunc {
public:
  CSubprocessCommunicateFunc(qrx_subprocess_callback func, void* user_data)
      : func_(func), user_data_(user_data) {}
  int operator()(int in, int out, int err) override { return func_(in, out, err, user_data_); }

private:
  qrx_subprocess_callback func_;
  void* user_data_;
};

template <class F> qrx_term transform(qrx_env env, F&& body) {
  return env_guarded<qrx_term>(env, QRX_ERROR_TERM, [&] {
    return handle(body(*env->environment->get_term_manager(), env->environment->get_logger()));
  });
}

} // namespace

extern "C" {

qrx_term qrx_exist_elim(qrx_env env, qrx_term formula, qrx_term* vars, size_t num_vars,
                        int algorithm, qrx_exist_elim_options options) {
  if (algorithm != 0 && algorithm != 1) return QRX_ERROR_TERM;
  return transform(env, [&](TermManager& tm, qrx::Logger& logger) {
    qrx::existelim::ExistElimOptions opts;
    opts.preprocess_propagation = options.toplevel_propagation != 0;
    opts.aig_simplify = options.boolean_simplifications != 0;
    opts.simplify_result = options.remove_redundant_constraints != 0;
    opts.minimize_models = true;
    opts.model_limit = -1;
    return qrx::existelim::exist_elim(
        tm, logger, formula_arg(env, formula), term_args(env, vars, num_vars),
        static_cast<qrx::existelim::ExistElimAlgorithm>(algorithm), opts);
  });
}

qrx_term qrx_exist_elim_model(qrx_env env, qrx_term formula, qrx_term* vars, size_t num_vars,
                              qrx_term* model_terms, qrx_term* model_values, size_t model_size) {
  return transform(env, [&](TermManager& tm, qrx::Logger& logger) {
    const TermManager::TermMap model =
        qrx::api::term_map(env, model_terms, model_values, model_size);
    return qrx::existelim::exist_elim_model(tm, logger, formula_arg(env, formula),
                                            term_args(env, vars, num_vars), model);
  });
}

qrx_term qrx_aig_simplify(qrx_env env, qrx_term formula) {
  return transform(env, [&](TermManager& tm, qrx::Logger&) {
    qrx::existelim::AigBoolSimplifier simp(tm);
    return simp(formula_arg(env, formula));
  });
}

qrx_term qrx_to_nnf(qrx_env env, qrx_term formula) {
  return transform(env, [&](TermManager& tm, qrx::Logger&) {
    qrx::NNFGenerator nnf(tm);
    return nnf(formula_arg(env, formula));
  });
}

qrx_term qrx_lra_simplify(qrx_env env, qrx_term formula) {
  return transform(env, [&](TermManager& tm, qrx::Logger& logger) {
    qrx::existelim::AigBoolSimplifier aig(tm);
    qrx::existelim::FormulaSimplifier simp(tm, logger, &aig);
    return simp(formula_arg(env, formula));
  });
}

FILE* qrx_open_fd(int fd, const char* mode) {
  return guarded<FILE*>(nullptr, nullptr, [&]() -> FILE* {
    if (mode == nullptr) return nullptr;
    return qrx::os::open_fd(fd, mode);
  });
}

int qrx_get_fd(FILE* f) {
  return guarded(nullptr, -1, [&] { return f == nullptr ? -1 : qrx::os::get_fd(f); });
}

int qrx_close_fd(int fd) {
  return guarded(nullptr, -1, [&] { return qrx::os::close_fd(fd); });
}

int qrx_subprocess_popen(const char* path, char* const* argv, qrx_subprocess_callback func,
                         void* user_data, int flags, char* const* envp) {
  return guarded(nullptr, -1, [&] {
    CSubprocessCommunicateFunc comm(func, user_data);
    return qrx::os::subprocess_popen(path, argv, comm, {flags, envp, false});
  });
}

} // extern "C"
