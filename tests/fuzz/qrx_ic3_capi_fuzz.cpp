// Fuzz target of the C interface of the SMT IC3 engine: the input is a
// program of calls on one handle, misuse included: null terms, terms of
// another environment, terms of the wrong sort, calls before qrx_ic3_init
// or after it, indices and steps out of range, option values past their
// range, a region callback that interrupts a synthesis, VMT-LIB texts and
// a handle destroyed and made anew. No call may crash or hang, and every
// refusal leaves a message.
//
// Each call takes one byte (its kind) and its arguments from the following
// ones. A term argument byte picks a term of the pool; 255 gives a null
// term and 254 a term of another environment. The proofs are bounded
// (frames and unrolling depths kept small), and the options that the
// program may set keep them bounded.
#include "qrx/api/quorix.h"
#include "qrx/ic3/api/qrxic3.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

class Input {
public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool done() const { return pos_ >= size_; }
  uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }
  int number() {
    int v = 0;
    for (int i = 0; i < 4; ++i)
      v = static_cast<int>((static_cast<unsigned>(v) << 8) | next());
    return v;
  }

private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

void require(bool condition) {
  if (!condition) __builtin_trap();
}

// Options the program sets: bounds kept small, values past their ranges,
// unknown names.
const char* const kOptions[][2] = {
    {"ic3core.max_frames", "3"},
    {"bmc.max_k", "4294967295"},
    {"kind.max_k", "4294967295"},
    {"bmc.max_k", "-1"},
    {"bmc.max_k", "3"},
    {"kind.max_k", "2"},
    {"bmc.incremental", "true"},
    {"bmc.incremental", "yes"},
    {"live.mode", "9"},
    {"ic3core.max_frames", "-1"},
    {"nosuch.x", "1"},
    {"max_frames", "1"},
    {"ic3core.max_frames", "99999999999"},
};

const char* const kVmt[] = {
    "(declare-fun x () Int) (declare-fun x.n () Int)\n"
    "(define-fun s () Int (! x :next x.n))\n"
    "(define-fun i () Bool (! (= x 0) :init))\n"
    "(define-fun t () Bool (! (= x.n (+ x 1)) :trans))\n"
    "(define-fun p () Bool (! (< x 3) :invar-property 0))\n",
    "(declare-fun x () Int) (define-fun s () Int (! x :next x))",
    "(define-fun p () Bool (! 1 :invar-property 0))",
    "(",
};

int region_calls = 0;
int stop_region(qrx_term, void* budget) {
  return ++region_calls < *static_cast<int*>(budget) ? 1 : 0;
}
int any_value(int, void*) {
  return 1;
}

class Program {
public:
  Program(const uint8_t* data, size_t size) : in_(data, size) {
    qrx_config cfg = qrx_create_config();
    env_ = qrx_create_env(cfg);
    other_ = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    require(env_ != nullptr && other_ != nullptr);
    qrx_type in = qrx_get_integer_type(env_), bo = qrx_get_bool_type(env_);
    for (const char* name : {"x", "x.n", "y", "y.n"})
      pool_.push_back(qrx_make_constant(env_, qrx_declare_function(env_, name, in)));
    for (const char* name : {"b", "b.n"})
      pool_.push_back(qrx_make_constant(env_, qrx_declare_function(env_, name, bo)));
    pool_.push_back(qrx_make_number(env_, "0"));
    pool_.push_back(qrx_make_number(env_, "1"));
    pool_.push_back(qrx_make_true(env_));
    foreign_ =
        qrx_make_constant(other_, qrx_declare_function(other_, "z", qrx_get_integer_type(other_)));
    fresh();
  }
  ~Program() {
    qrx_destroy_ic3(h_);
    qrx_destroy_env(other_);
    qrx_destroy_env(env_);
  }

  void run() {
    for (int steps = 0; steps < 48 && !in_.done(); ++steps)
      call(in_.next());
  }

private:
  void fresh() {
    qrx_destroy_ic3(h_);
    h_ = qrx_create_ic3(env_);
    require(h_ != nullptr);
    require(qrx_ic3_setopt(h_, "ic3core.max_frames", "4") == 0);
    require(qrx_ic3_setopt(h_, "bmc.max_k", "4") == 0);
    require(qrx_ic3_setopt(h_, "kind.max_k", "4") == 0);
    initialised_ = false;
  }
  qrx_term pick() {
    const uint8_t b = in_.next();
    if (b == 255) return nullptr;
    if (b == 254) return foreign_;
    return pool_[b % pool_.size()];
  }
  void keep(qrx_term t) {
    if (t == nullptr) {
      require(*qrx_last_error_message(env_) != '\0');
      return;
    }
    if (pool_.size() < 40) pool_.push_back(t);
  }
  // A code of the handle: 0 or a refusal that says why.
  void answered(int code) {
    if (code < 0) require(*qrx_ic3_last_error_message(h_) != '\0');
  }

  void call(uint8_t op) {
    switch (op % 26) {
    case 0: // a term of the pool's vocabulary
      switch (in_.next() % 5) {
      case 0:
        keep(qrx_make_plus(env_, pick(), pick()));
        break;
      case 1:
        keep(qrx_make_leq(env_, pick(), pick()));
        break;
      case 2:
        keep(qrx_make_equal(env_, pick(), pick()));
        break;
      case 3:
        keep(qrx_make_not(env_, pick()));
        break;
      default:
        keep(qrx_make_and(env_, pick(), pick()));
        break;
      }
      break;
    case 1: {
      qrx_term v = pick();
      answered(qrx_ic3_add_state_var(h_, v, pick()));
      break;
    }
    case 2:
      answered(qrx_ic3_set_init(h_, pick()));
      break;
    case 3:
      answered(qrx_ic3_set_trans(h_, pick()));
      break;
    case 4:
      answered(qrx_ic3_add_invar_property(h_, pick()));
      break;
    case 5: {
      qrx_term f = pick();
      answered(qrx_ic3_add_property(h_, f, in_.next() % 4));
      break;
    }
    case 6:
      answered(qrx_ic3_add_param(h_, pick()));
      break;
    case 7:
      answered(qrx_ic3_add_predicate(h_, pick()));
      break;
    case 8: {
      const int r = qrx_ic3_init(h_, in_.next() % 9);
      answered(r);
      initialised_ = initialised_ || r == 0;
      break;
    }
    case 9: {
      const int r = qrx_ic3_prove(h_, static_cast<int8_t>(in_.next()));
      require(r >= -5 && r <= 1);
      answered(r);
      break;
    }
    case 10:
      answered(qrx_ic3_add_init_constraint(h_, pick()));
      break;
    case 11: {
      qrx_term f = pick();
      const uint8_t k = in_.next();
      const int step = k == 0 ? in_.number() : k == 1 ? INT_MAX : k == 2 ? -1 : k % 8;
      answered(qrx_ic3_add_step_constraint(h_, f, step));
      break;
    }
    case 12:
      answered(qrx_ic3_add_trans_constraint(h_, pick()));
      break;
    case 13: {
      const auto& o = kOptions[in_.next() % (sizeof kOptions / sizeof kOptions[0])];
      answered(qrx_ic3_setopt(h_, o[0], o[1]));
      break;
    }
    case 14:
      qrx_free(qrx_ic3_witness(h_));
      qrx_free(qrx_ic3_witness_diverging_vars(h_));
      qrx_ic3_witness_loopback(h_);
      break;
    case 15:
      if (char** stats = qrx_ic3_stats(h_)) {
        for (char** s = stats; *s != nullptr; ++s)
          qrx_free(*s);
        qrx_free(stats);
      }
      break;
    case 16: {
      const int n = qrx_ic3_num_state_vars(h_);
      qrx_term v = nullptr, next = nullptr;
      const int i = static_cast<int8_t>(in_.next());
      const int r = qrx_ic3_get_state_var(h_, i, &v, &next);
      require(r == 0 ? (v != nullptr && next != nullptr && i < n) : (v == nullptr));
      break;
    }
    case 17:
      answered(qrx_ic3_set_kzeno_time_var(h_, pick()));
      break;
    case 18: {
      const int i = static_cast<int8_t>(in_.next());
      answered(qrx_ic3_set_kzeno_bound(h_, i, pick()));
      break;
    }
    case 19: {
      qrx_term v = pick();
      qrx_term preds[2] = {pick(), pick()};
      answered(qrx_ic3_add_diverging_var(h_, v, in_.next() % 3, preds));
      break;
    }
    case 20:
      budget_ = 1 + in_.next() % 4;
      region_calls = 0;
      answered(qrx_ic3_set_param_region_callbacks(h_, stop_region, any_value, &budget_));
      break;
    case 21:
      answered(qrx_ic3_from_vmtlib(h_, kVmt[in_.next() % (sizeof kVmt / sizeof kVmt[0])]));
      break;
    case 22:
      qrx_free(qrx_ic3_to_vmtlib(h_));
      break;
    case 23: {
      void* info = qrx_ic3_get_learnt_info(h_);
      qrx_ic3_destroy_learnt_info(info);
      break;
    }
    case 24:
      for (int i = -1; i <= 2; ++i) {
        qrx_ic3_get_property(h_, i);
        qrx_ic3_get_param(h_, i);
        qrx_ic3_get_predicate(h_, i);
        qrx_ic3_get_property_kind(h_, i);
      }
      qrx_ic3_get_init(h_);
      qrx_ic3_get_trans(h_);
      break;
    default:
      fresh();
      break;
    }
  }

  Input in_;
  qrx_env env_ = nullptr;
  qrx_env other_ = nullptr;
  qrx_ic3 h_ = nullptr;
  std::vector<qrx_term> pool_;
  qrx_term foreign_ = nullptr;
  int budget_ = 1;
  bool initialised_ = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Program(data, size).run();
  return 0;
}
