// Fuzz target of the solver's C interface: the input is a program of calls
// over two environments (the second one sharing the first one's terms or
// not), misuse included: terms of the wrong sort, null terms and terms of
// the other environment, calls after failures, backtrack points,
// assumptions, models, unsat cores, interpolation groups and existential
// elimination. No call may crash or hang, a failed maker leaves a message,
// and a model never makes an asserted formula false. In the replay build
// (QRX_CAPI_FUZZ_Z3), the first answers of each input are also compared
// with z3's on the assertions as qrx_to_smtlib2 writes them.
//
// The first byte chooses the options (models, the unsat core mode,
// interpolation, top-level propagation, whether the second environment is
// shared); then each call takes one byte (its kind, and the environment in
// bit 5) and its arguments from the following ones. A term argument byte
// picks a term of the environment's pool; 255 gives a null term and 254 a
// term of the other environment.
#include "qrx/api/quorix.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef QRX_CAPI_FUZZ_Z3
#include <z3.h>
#endif

namespace {

class Input {
public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool done() const { return pos_ >= size_; }
  uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }

private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

void require(bool condition) {
  if (!condition) __builtin_trap();
}

#ifdef QRX_CAPI_FUZZ_Z3
// z3's answer on a script: 1 sat, 0 unsat, -1 anything else.
int z3_answer(const std::string& script) {
  Z3_config cfg = Z3_mk_config();
  Z3_set_param_value(cfg, "timeout", "5000");
  Z3_context ctx = Z3_mk_context(cfg);
  Z3_del_config(cfg);
  Z3_set_error_handler(ctx, nullptr);
  const std::string out = Z3_eval_smtlib2_string(ctx, (script + "(check-sat)\n").c_str());
  const bool ok = Z3_get_error_code(ctx) == Z3_OK;
  Z3_del_context(ctx);
  if (!ok) return -1;
  return out == "sat\n" ? 1 : out == "unsat\n" ? 0 : -1;
}
#endif

class Program {
public:
  Program(const uint8_t* data, size_t size) : in_(data, size) {
    const uint8_t options = in_.next();
    for (int i = 0; i < 2; ++i) {
      qrx_config cfg = qrx_create_config();
      models_ = (options & 1) != 0;
      if (models_) qrx_set_option(cfg, "model_generation", "true");
      core_mode_ = (options >> 1) & 3;
      qrx_set_option(cfg, "unsat_core_generation", std::to_string(core_mode_).c_str());
      interpolation_ = (options & 8) != 0;
      if (interpolation_) qrx_set_option(cfg, "interpolation", "true");
      if ((options & 32) != 0) qrx_set_option(cfg, "preprocessor.toplevel_propagation", "false");
      shared_ = (options & 16) != 0;
      env_[i] = i == 1 && shared_ ? qrx_create_shared_env(cfg, env_[0]) : qrx_create_env(cfg);
      qrx_destroy_config(cfg);
      require(env_[i] != nullptr);
      pool_[i] = {qrx_make_true(env_[i]), qrx_make_false(env_[i])};
    }
  }
  ~Program() {
    qrx_destroy_env(env_[1]);
    qrx_destroy_env(env_[0]);
  }

  void run() {
    for (int steps = 0; steps < 64 && !in_.done(); ++steps)
      call(in_.next());
  }

private:
  qrx_term pick(int e) {
    const uint8_t b = in_.next();
    if (b == 255) return nullptr;
    if (b == 254) return pool_[1 - e][in_.next() % pool_[1 - e].size()];
    return pool_[e][b % pool_[e].size()];
  }
  qrx_type sort(int e, uint8_t b) {
    switch (b % 4) {
    case 0:
      return qrx_get_bool_type(env_[e]);
    case 1:
      return qrx_get_integer_type(env_[e]);
    case 2:
      return qrx_get_rational_type(env_[e]);
    default:
      return qrx_get_bv_type(env_[e], 4);
    }
  }
  // Keeps a made term (a small pool, so that picks find related terms);
  // a maker's failure must say why.
  void keep(int e, qrx_term t) {
    if (t == nullptr) {
      require(*qrx_last_error_message(env_[e]) != '\0');
      return;
    }
    if (pool_[e].size() < 48) pool_[e].push_back(t);
    if (shared_ && pool_[1 - e].size() < 48) pool_[1 - e].push_back(t);
  }

  void call(uint8_t op) {
    const int e = (op >> 5) & 1;
    qrx_env env = env_[e];
    switch (op % 24) {
    case 0: {
      const std::string name = "v" + std::to_string(next_name_++);
      qrx_decl d = qrx_declare_function(env, name.c_str(), sort(e, in_.next()));
      keep(e, qrx_make_constant(env, d));
      break;
    }
    case 1: {
      const uint8_t b = in_.next();
      const std::string value = std::to_string(static_cast<int>(b % 16) - 4);
      if (b & 64)
        keep(e, qrx_make_bv_number(env, std::to_string(b % 16).c_str(), 4, 10));
      else
        keep(e, qrx_make_number(env, (b & 128) ? (value + "/3").c_str() : value.c_str()));
      break;
    }
    case 2:
      keep(e, qrx_make_not(env, pick(e)));
      break;
    case 3: {
      qrx_term a = pick(e);
      qrx_term b = pick(e);
      const uint8_t k = in_.next() % 3;
      keep(e, k == 0   ? qrx_make_and(env, a, b)
              : k == 1 ? qrx_make_or(env, a, b)
                       : qrx_make_iff(env, a, b));
      break;
    }
    case 4: {
      qrx_term a = pick(e);
      keep(e, qrx_make_eq(env, a, pick(e)));
      break;
    }
    case 5: {
      qrx_term a = pick(e);
      qrx_term b = pick(e);
      keep(e, (in_.next() & 1) ? qrx_make_leq(env, a, b) : qrx_make_bv_ult(env, a, b));
      break;
    }
    case 6: {
      qrx_term a = pick(e);
      qrx_term b = pick(e);
      const uint8_t k = in_.next() % 3;
      keep(e, k == 0   ? qrx_make_plus(env, a, b)
              : k == 1 ? qrx_make_times(env, a, b)
                       : qrx_make_bv_plus(env, a, b));
      break;
    }
    case 7: {
      qrx_term c = pick(e);
      qrx_term a = pick(e);
      keep(e, qrx_make_term_ite(env, c, a, pick(e)));
      break;
    }
    case 8:
    case 9:
      assert_formula(e, pick(e));
      break;
    case 10:
      qrx_push_backtrack_point(env);
      break;
    case 11:
      qrx_pop_backtrack_point(env);
      break;
    case 12:
    case 13:
      solve(e);
      break;
    case 14: {
      qrx_term lits[2] = {pick(e), pick(e)};
      qrx_solve_with_assumptions(env, lits, 1 + in_.next() % 2);
      break;
    }
    case 15: {
      qrx_term v = qrx_get_model_value(env, pick(e));
      if (v == nullptr) require(*qrx_last_error_message(env) != '\0');
      break;
    }
    case 16: {
      size_t n = 0;
      qrx_free((in_.next() & 1) ? qrx_get_unsat_core(env, &n) : qrx_get_unsat_assumptions(env, &n));
      break;
    }
    case 17: {
      const uint8_t k = in_.next() % 3;
      if (k == 0) {
        qrx_create_itp_group(env);
      } else if (k == 1) {
        qrx_set_itp_group(env, in_.next() % 4);
      } else {
        int groups[] = {in_.next() % 4};
        qrx_get_interpolant(env, groups, 1);
      }
      break;
    }
    case 18: {
      qrx_term f = pick(e);
      qrx_term vars[] = {pick(e)};
      const uint8_t b = in_.next();
      keep(e, qrx_exist_elim(env, f, vars, 1, b & 1, {(b >> 1) & 1, (b >> 2) & 1, (b >> 3) & 1}));
      break;
    }
    case 19: {
      qrx_term t = pick(e);
      const uint8_t k = in_.next() % 4;
      if (k == 0) qrx_free(qrx_to_smtlib2(env, t));
      if (k == 1) qrx_free(qrx_term_repr(t));
      if (k == 2) keep(e, qrx_simplify(env, t, nullptr, 0));
      if (k == 3) keep(e, qrx_lra_simplify(env, t));
      break;
    }
    case 20: {
      mpz_t modulus;
      mpz_init_set_ui(modulus, 2 + in_.next() % 3);
      qrx_term a = pick(e);
      keep(e, qrx_make_int_modular_congruence(env, modulus, a, pick(e)));
      mpz_clear(modulus);
      break;
    }
    case 21:
      keep(e, qrx_make_copy_from(env, pick(1 - e), env_[1 - e]));
      break;
    case 22:
      qrx_reset_env(env);
      break;
    default:
      qrx_num_backtrack_points(env);
      qrx_term_is_and(env, pick(e));
      break;
    }
  }

  void assert_formula(int e, qrx_term f) {
    if (interpolation_) qrx_set_itp_group(env_[e], qrx_create_itp_group(env_[e]));
    qrx_assert_formula(env_[e], f);
  }

  void solve(int e) {
    qrx_env env = env_[e];
    const qrx_result r = qrx_solve(env);
    if (r != QRX_SAT && r != QRX_UNSAT) return;
    size_t n = 0;
    qrx_term* asserted = qrx_get_asserted_formulas(env, &n);
    if (asserted == nullptr) return;
    qrx_term all = qrx_make_true(env);
    for (size_t i = 0; i < n; ++i) {
      // A model makes every asserted formula true (or cannot tell).
      if (r == QRX_SAT && models_) {
        qrx_term v = qrx_get_model_value(env, asserted[i]);
        require(v == nullptr || qrx_term_is_false(env, v) != 1);
      }
      all = qrx_make_and(env, all, asserted[i]);
    }
    qrx_free(asserted);
#ifdef QRX_CAPI_FUZZ_Z3
    if (all == nullptr || compared_ >= 2) return;
    char* text = qrx_to_smtlib2(env, all);
    if (text == nullptr) return;
    const std::string script = text;
    qrx_free(text);
    // z3 does not read the divisibility operator.
    if (script.find("divisible") != std::string::npos) return;
    ++compared_;
    const int z3 = z3_answer(script);
    require(z3 == -1 || z3 == r);
#else
    (void)all;
#endif
  }

  Input in_;
  qrx_env env_[2] = {nullptr, nullptr};
  std::vector<qrx_term> pool_[2];
  bool models_ = false;
  bool interpolation_ = false;
  bool shared_ = false;
  int core_mode_ = 0;
  int next_name_ = 0;
#ifdef QRX_CAPI_FUZZ_Z3
  int compared_ = 0;
#endif
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Program(data, size).run();
  return 0;
}
