// z3 in process as the judge of the preprocessing tests: qrx terms over
// Booleans, integers, rationals, bit-vectors, uninterpreted sorts and functions are
// translated to z3 terms, whose satisfiability and models z3 decides.
// Integers meet rationals through z3's int2real, as in the solver, where the
// integers are a subtype of the rationals.
#pragma once

#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qrx_test {

// The decided answers of a differential run. An answer the oracle left
// undecided (its time limit, which a busy machine reaches) is counted by
// our side's answer, so that the mix of a run does not depend on the
// machine, and in undecided, which a run holds to a small share.
struct Tally {
  int sat = 0, unsat = 0, undecided = 0;
  // False when both answers are decided and differ.
  bool agree(Z3_lbool want, Z3_lbool got) {
    if (got == Z3_L_UNDEF) return true;
    if (want == Z3_L_UNDEF) {
      ++undecided;
      (got == Z3_L_TRUE ? sat : unsat) += 1;
      return true;
    }
    (want == Z3_L_TRUE ? sat : unsat) += 1;
    return want == got;
  }
};

// z3's verdict on f alone: its combined solver (which floating point
// needs) or its core, with a time limit in milliseconds unless 0.
inline void z3_set_timeout(Z3_context ctx, Z3_solver s, unsigned timeout_ms) {
  Z3_params p = Z3_mk_params(ctx);
  Z3_params_inc_ref(ctx, p);
  Z3_params_set_uint(ctx, p, Z3_mk_string_symbol(ctx, "timeout"), timeout_ms);
  Z3_solver_set_params(ctx, s, p);
  Z3_params_dec_ref(ctx, p);
}

inline Z3_lbool z3_verdict(Z3_context ctx, Z3_ast f, bool full_solver, unsigned timeout_ms = 0) {
  Z3_solver s = full_solver ? Z3_mk_solver(ctx) : Z3_mk_simple_solver(ctx);
  Z3_solver_inc_ref(ctx, s);
  if (timeout_ms != 0) z3_set_timeout(ctx, s, timeout_ms);
  Z3_solver_assert(ctx, s, f);
  const Z3_lbool r = Z3_solver_check(ctx, s);
  Z3_solver_dec_ref(ctx, s);
  return r;
}

// z3's core made once, each formula checked in a scope of its own: making a
// solver per formula cost z3 more than deciding most of them.
class Z3Core {
public:
  explicit Z3Core(Z3_context ctx, unsigned timeout_ms = 0) : ctx_(ctx) {
    s_ = Z3_mk_simple_solver(ctx_);
    Z3_solver_inc_ref(ctx_, s_);
    if (timeout_ms != 0) z3_set_timeout(ctx_, s_, timeout_ms);
  }
  ~Z3Core() { Z3_solver_dec_ref(ctx_, s_); }
  Z3Core(const Z3Core&) = delete;
  Z3Core& operator=(const Z3Core&) = delete;

  // z3's verdict on f alone.
  Z3_lbool check(Z3_ast f) {
    Z3_solver_push(ctx_, s_);
    Z3_solver_assert(ctx_, s_, f);
    const Z3_lbool r = Z3_solver_check(ctx_, s_);
    Z3_solver_pop(ctx_, s_, 1);
    return r;
  }

private:
  Z3_context ctx_;
  Z3_solver s_;
};

// f with each from[i] replaced by to[i], simplified by z3: a model's
// values put into a formula give its truth value.
inline Z3_ast z3_at(Z3_context ctx, Z3_ast f, std::vector<Z3_ast> from, std::vector<Z3_ast> to) {
  return Z3_simplify(
      ctx, Z3_substitute(ctx, f, static_cast<unsigned>(from.size()), from.data(), to.data()));
}

class Z3Terms {
public:
  explicit Z3Terms(qrx::TermManager& tm) : tm_(tm) {
    Z3_config cfg = Z3_mk_config();
    ctx_ = Z3_mk_context(cfg);
    Z3_del_config(cfg);
  }
  ~Z3Terms() {
    core_.reset();
    Z3_del_context(ctx_);
  }
  Z3Terms(const Z3Terms&) = delete;
  Z3Terms& operator=(const Z3Terms&) = delete;

  Z3_context ctx() const { return ctx_; }

  // Terms whose symbol has one of these tags become fresh constants (one
  // per term): what an encoder must define by its side constraints alone.
  std::vector<qrx::SymbolTag::tag> abstracted;
  // Division by zero gives 0 (z3 leaves it open).
  bool division_by_zero_is_zero = false;
  // Bit-vector division and remainder by zero: as z3 has them, a function
  // of the dividend named as the encoder names it, or open (a fresh
  // constant per term).
  enum class BvByZero { native, function, open };
  BvByZero bv_division_by_zero = BvByZero::native;
  // z3's combined solver instead of its core (which z3 needs for floating point).
  bool full_solver = false;

  // Z3_L_TRUE, Z3_L_FALSE or Z3_L_UNDEF for the formula alone.
  Z3_lbool check(const qrx::Term_* f) { return check(ast(f)); }
  Z3_lbool check(Z3_ast f) {
    if (full_solver) return z3_verdict(ctx_, f, true, 2000);
    if (core_ == nullptr) core_ = std::make_unique<Z3Core>(ctx_, 2000);
    return core_->check(f);
  }

  // Whether f holds in a model of g (completed by z3 for the constants g
  // does not mention), after replacing each from[i] by to[i] in f. Fails the
  // test when g is not satisfiable.
  bool holds_in_model_of(const qrx::Term_* g, const qrx::Term_* f,
                         const std::vector<const qrx::Term_*>& from,
                         const std::vector<const qrx::Term_*>& to) {
    Z3_solver s = Z3_mk_simple_solver(ctx_);
    Z3_solver_inc_ref(ctx_, s);
    Z3_solver_assert(ctx_, s, ast(g));
    bool ok = false;
    if (Z3_solver_check(ctx_, s) != Z3_L_TRUE) {
      ADD_FAILURE() << "no model";
    } else {
      Z3_model m = Z3_solver_get_model(ctx_, s);
      Z3_model_inc_ref(ctx_, m);
      std::vector<Z3_ast> a, b;
      for (std::size_t i = 0; i < from.size(); ++i) {
        a.push_back(ast(from[i]));
        b.push_back(coerce(ast(to[i]), Z3_get_sort(ctx_, a.back())));
      }
      Z3_ast sf = Z3_substitute(ctx_, ast(f), static_cast<unsigned>(a.size()), a.data(), b.data());
      Z3_ast v = nullptr;
      ok = Z3_model_eval(ctx_, m, sf, true, &v) && Z3_get_bool_value(ctx_, v) == Z3_L_TRUE;
      Z3_model_dec_ref(ctx_, m);
    }
    Z3_solver_dec_ref(ctx_, s);
    return ok;
  }

  Z3_ast ast(const qrx::Term_* t) {
    auto it = asts_.find(t);
    if (it != asts_.end()) return it->second;
    std::vector<Z3_ast> a;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i)
      a.push_back(ast(t->get_child(i)));
    Z3_ast r = nullptr;
    for (qrx::SymbolTag::tag tag : abstracted)
      if (tm_.get_tag(t->get_symbol()) == tag)
        r = Z3_mk_const(ctx_,
                        Z3_mk_string_symbol(ctx_, ("abs!" + std::to_string(t->get_id())).c_str()),
                        sort(qrx::TermManager::type_of(t)));
    if (r == nullptr) r = make(t, a);
    asts_.emplace(t, r);
    return r;
  }

private:
  Z3_sort sort(const qrx::Type* ty) {
    unsigned long w = 0, e = 0, m = 0;
    if (tm_.is_fp_type(ty, &e, &m))
      return Z3_mk_fpa_sort(ctx_, static_cast<unsigned>(e), static_cast<unsigned>(m + 1));
    if (ty == tm_.get_fprounding_type()) return Z3_mk_fpa_rounding_mode_sort(ctx_);
    if (ty == tm_.get_bool_type()) return Z3_mk_bool_sort(ctx_);
    if (ty == tm_.get_int_type()) return Z3_mk_int_sort(ctx_);
    if (ty == tm_.get_real_type()) return Z3_mk_real_sort(ctx_);
    if (tm_.is_bv_type(ty, &w)) return Z3_mk_bv_sort(ctx_, static_cast<unsigned>(w));
    const qrx::Type *index = nullptr, *element = nullptr;
    if (tm_.is_array_type(ty, &index, &element))
      return Z3_mk_array_sort(ctx_, sort(index), sort(element));
    if (ty->is_simple())
      return Z3_mk_uninterpreted_sort(ctx_, Z3_mk_string_symbol(ctx_, ty->get_name().c_str()));
    ADD_FAILURE() << "no z3 sort for " << ty->to_str();
    return Z3_mk_bool_sort(ctx_);
  }
  bool is_real(Z3_ast a) { return Z3_get_sort_kind(ctx_, Z3_get_sort(ctx_, a)) == Z3_REAL_SORT; }
  bool is_int(Z3_ast a) { return Z3_get_sort_kind(ctx_, Z3_get_sort(ctx_, a)) == Z3_INT_SORT; }
  Z3_ast coerce(Z3_ast a, Z3_sort s) {
    if (Z3_get_sort_kind(ctx_, s) == Z3_REAL_SORT && is_int(a)) return Z3_mk_int2real(ctx_, a);
    return a;
  }
  // Both to rationals when either is one.
  void unify(std::vector<Z3_ast>& a) {
    bool real = false;
    for (Z3_ast x : a)
      real = real || is_real(x);
    if (real)
      for (Z3_ast& x : a)
        x = coerce(x, Z3_mk_real_sort(ctx_));
  }
  Z3_ast num(const qrx::Term_* t, const qrx::QNumber& q) {
    const qrx::Type* ty = qrx::TermManager::type_of(t);
    unsigned long e = 0, m = 0;
    if (tm_.is_fp_type(ty, &e, &m)) {
      // The bit pattern, sign, exponent and stored fraction.
      Z3_ast bits = Z3_mk_numeral(ctx_, q.to_str().c_str(),
                                  Z3_mk_bv_sort(ctx_, static_cast<unsigned>(e + m + 1)));
      return Z3_mk_fpa_to_fp_bv(ctx_, bits, sort(ty));
    }
    return Z3_mk_numeral(ctx_, q.to_str().c_str(), sort(ty));
  }

  // A bit-vector division or remainder under the chosen by-zero rule.
  Z3_ast by_zero(const qrx::Term_* t, const std::vector<Z3_ast>& a, Z3_ast native) {
    if (bv_division_by_zero == BvByZero::native) return native;
    Z3_sort bv = Z3_get_sort(ctx_, a[0]);
    Z3_ast zero = Z3_mk_int(ctx_, 0, bv);
    Z3_ast other;
    if (bv_division_by_zero == BvByZero::open) {
      other = Z3_mk_const(
          ctx_, Z3_mk_string_symbol(ctx_, ("zero!" + std::to_string(t->get_id())).c_str()), bv);
    } else {
      const std::string name = ".uf." + qrx::SymbolTag::to_str(tm_.get_tag(t->get_symbol())) + "." +
                               std::to_string(Z3_get_bv_sort_size(ctx_, bv));
      Z3_func_decl f = Z3_mk_func_decl(ctx_, Z3_mk_string_symbol(ctx_, name.c_str()), 1, &bv, bv);
      other = Z3_mk_app(ctx_, f, 1, &a[0]);
    }
    return Z3_mk_ite(ctx_, Z3_mk_eq(ctx_, a[1], zero), other, native);
  }

  Z3_ast make(const qrx::Term_* t, std::vector<Z3_ast>& a) {
    using qrx::SymbolTag;
    const qrx::Symbol* s = t->get_symbol();
    const unsigned n = static_cast<unsigned>(a.size());
    qrx::QNumber q;
    unsigned long p1 = 0, p2 = 0, p3 = 0;
    if (t == tm_.get_true_term()) return Z3_mk_true(ctx_);
    if (t == tm_.get_false_term()) return Z3_mk_false(ctx_);
    if (tm_.is_number(s, &q)) return num(t, q);
    if (s == tm_.get_fprounding_even()) return Z3_mk_fpa_rne(ctx_);
    if (s == tm_.get_fprounding_zero()) return Z3_mk_fpa_rtz(ctx_);
    if (s == tm_.get_fprounding_plus_inf()) return Z3_mk_fpa_rtp(ctx_);
    if (s == tm_.get_fprounding_minus_inf()) return Z3_mk_fpa_rtn(ctx_);
    switch (tm_.get_tag(s)) {
    case SymbolTag::AND:
      return Z3_mk_and(ctx_, n, a.data());
    case SymbolTag::OR:
      return Z3_mk_or(ctx_, n, a.data());
    case SymbolTag::NOT:
      return Z3_mk_not(ctx_, a[0]);
    case SymbolTag::IFF:
      return Z3_mk_iff(ctx_, a[0], a[1]);
    case SymbolTag::EQ:
      unify(a);
      return Z3_mk_eq(ctx_, a[0], a[1]);
    case SymbolTag::ARRAY_READ:
      return Z3_mk_select(ctx_, a[0], a[1]);
    case SymbolTag::ARRAY_WRITE:
      return Z3_mk_store(ctx_, a[0], a[1], a[2]);
    case SymbolTag::ARRAY_CONST: {
      const qrx::Type* index = nullptr;
      tm_.is_array_const(s, &index);
      return Z3_mk_const_array(ctx_, sort(index), a[0]);
    }
    case SymbolTag::ITE: {
      std::vector<Z3_ast> b = {a[1], a[2]};
      unify(b);
      return Z3_mk_ite(ctx_, a[0], b[0], b[1]);
    }
    case SymbolTag::PLUS:
      unify(a);
      return Z3_mk_add(ctx_, n, a.data());
    case SymbolTag::TIMES:
      unify(a);
      return Z3_mk_mul(ctx_, n, a.data());
    case SymbolTag::DIVIDE: {
      for (Z3_ast& x : a)
        x = coerce(x, Z3_mk_real_sort(ctx_));
      Z3_ast quotient = Z3_mk_div(ctx_, a[0], a[1]);
      if (!division_by_zero_is_zero) return quotient;
      Z3_ast zero = Z3_mk_real(ctx_, 0, 1);
      return Z3_mk_ite(ctx_, Z3_mk_eq(ctx_, a[1], zero), zero, quotient);
    }
    case SymbolTag::INT_MOD_CONGR: {
      tm_.is_int_modular_congruence(s, &q);
      Z3_ast diff[2] = {a[0], a[1]};
      Z3_ast d = Z3_mk_sub(ctx_, 2, diff);
      Z3_ast m = Z3_mk_numeral(ctx_, q.to_str().c_str(), Z3_mk_int_sort(ctx_));
      return Z3_mk_eq(ctx_, Z3_mk_mod(ctx_, d, m), Z3_mk_int(ctx_, 0, Z3_mk_int_sort(ctx_)));
    }
    case SymbolTag::LEQ:
      unify(a);
      return Z3_mk_le(ctx_, a[0], a[1]);
    case SymbolTag::FLOOR:
      return Z3_mk_real2int(ctx_, coerce(a[0], Z3_mk_real_sort(ctx_)));
    case SymbolTag::BV_ADD:
      return Z3_mk_bvadd(ctx_, a[0], a[1]);
    case SymbolTag::BV_MUL:
      return Z3_mk_bvmul(ctx_, a[0], a[1]);
    case SymbolTag::BV_AND:
      return Z3_mk_bvand(ctx_, a[0], a[1]);
    case SymbolTag::BV_NOT:
      return Z3_mk_bvnot(ctx_, a[0]);
    case SymbolTag::BV_OR:
      return Z3_mk_bvor(ctx_, a[0], a[1]);
    case SymbolTag::BV_XOR:
      return Z3_mk_bvxor(ctx_, a[0], a[1]);
    case SymbolTag::BV_NEG:
      return Z3_mk_bvneg(ctx_, a[0]);
    case SymbolTag::BV_SUB:
      return Z3_mk_bvsub(ctx_, a[0], a[1]);
    case SymbolTag::BV_UDIV:
      return by_zero(t, a, Z3_mk_bvudiv(ctx_, a[0], a[1]));
    case SymbolTag::BV_UREM:
      return by_zero(t, a, Z3_mk_bvurem(ctx_, a[0], a[1]));
    case SymbolTag::BV_SDIV:
      return by_zero(t, a, Z3_mk_bvsdiv(ctx_, a[0], a[1]));
    case SymbolTag::BV_SREM:
      return by_zero(t, a, Z3_mk_bvsrem(ctx_, a[0], a[1]));
    case SymbolTag::FP_MIN:
      return Z3_mk_fpa_min(ctx_, a[0], a[1]);
    case SymbolTag::FP_MAX:
      return Z3_mk_fpa_max(ctx_, a[0], a[1]);
    case SymbolTag::FP_ADD:
      return Z3_mk_fpa_add(ctx_, a[0], a[1], a[2]);
    case SymbolTag::FP_SUB:
      return Z3_mk_fpa_sub(ctx_, a[0], a[1], a[2]);
    case SymbolTag::FP_MUL:
      return Z3_mk_fpa_mul(ctx_, a[0], a[1], a[2]);
    case SymbolTag::FP_DIV:
      return Z3_mk_fpa_div(ctx_, a[0], a[1], a[2]);
    case SymbolTag::FP_SQRT:
      return Z3_mk_fpa_sqrt(ctx_, a[0], a[1]);
    case SymbolTag::FP_NEG:
      return Z3_mk_fpa_neg(ctx_, a[0]);
    case SymbolTag::FP_ABS:
      return Z3_mk_fpa_abs(ctx_, a[0]);
    case SymbolTag::FP_CAST:
      return Z3_mk_fpa_to_fp_float(ctx_, a[0], a[1], sort(qrx::TermManager::type_of(t)));
    case SymbolTag::FP_FROM_SBV:
      return Z3_mk_fpa_to_fp_signed(ctx_, a[0], a[1], sort(qrx::TermManager::type_of(t)));
    case SymbolTag::FP_FROM_UBV:
      return Z3_mk_fpa_to_fp_unsigned(ctx_, a[0], a[1], sort(qrx::TermManager::type_of(t)));
    case SymbolTag::FP_FROM_IEEEBV:
      return Z3_mk_fpa_to_fp_bv(ctx_, a[0], sort(qrx::TermManager::type_of(t)));
    case SymbolTag::FP_ISSUBNORMAL:
      return Z3_mk_fpa_is_subnormal(ctx_, a[0]);
    case SymbolTag::FP_ISNORMAL:
      return Z3_mk_fpa_is_normal(ctx_, a[0]);
    case SymbolTag::FP_ISNEG:
      return Z3_mk_fpa_is_negative(ctx_, a[0]);
    case SymbolTag::FP_ISPOS:
      return Z3_mk_fpa_is_positive(ctx_, a[0]);
    case SymbolTag::FP_LE:
      return Z3_mk_fpa_leq(ctx_, a[0], a[1]);
    case SymbolTag::FP_LT:
      return Z3_mk_fpa_lt(ctx_, a[0], a[1]);
    case SymbolTag::FP_EQ:
      return Z3_mk_fpa_eq(ctx_, a[0], a[1]);
    case SymbolTag::FP_ISNAN:
      return Z3_mk_fpa_is_nan(ctx_, a[0]);
    case SymbolTag::FP_ISINF:
      return Z3_mk_fpa_is_infinite(ctx_, a[0]);
    case SymbolTag::FP_ISZERO:
      return Z3_mk_fpa_is_zero(ctx_, a[0]);
    case SymbolTag::FP_ROUND_TO_INT:
      return Z3_mk_fpa_round_to_integral(ctx_, a[0], a[1]);
    case SymbolTag::FP_TO_UBV:
      tm_.is_fp_to_ubv(s, &p1, &p2, &p3);
      return Z3_mk_fpa_to_ubv(ctx_, a[0], a[1], static_cast<unsigned>(p3));
    case SymbolTag::FP_TO_SBV:
      tm_.is_fp_to_sbv(s, &p1, &p2, &p3);
      return Z3_mk_fpa_to_sbv(ctx_, a[0], a[1], static_cast<unsigned>(p3));
    case SymbolTag::INT_TO_BV:
      tm_.is_int_to_bv(s, &p1);
      return Z3_mk_int2bv(ctx_, static_cast<unsigned>(p1), a[0]);
    case SymbolTag::INT_FROM_UBV:
      return Z3_mk_bv2int(ctx_, a[0], false);
    case SymbolTag::INT_FROM_SBV:
      return Z3_mk_bv2int(ctx_, a[0], true);
    case SymbolTag::BV_LSHL:
      return Z3_mk_bvshl(ctx_, a[0], a[1]);
    case SymbolTag::BV_LSHR:
      return Z3_mk_bvlshr(ctx_, a[0], a[1]);
    case SymbolTag::BV_ASHR:
      return Z3_mk_bvashr(ctx_, a[0], a[1]);
    case SymbolTag::BV_SLE:
      return Z3_mk_bvsle(ctx_, a[0], a[1]);
    case SymbolTag::BV_ULT:
      return Z3_mk_bvult(ctx_, a[0], a[1]);
    case SymbolTag::BV_ULE:
      return Z3_mk_bvule(ctx_, a[0], a[1]);
    case SymbolTag::BV_SLT:
      return Z3_mk_bvslt(ctx_, a[0], a[1]);
    case SymbolTag::BV_CONCAT:
      return Z3_mk_concat(ctx_, a[0], a[1]);
    case SymbolTag::BV_EXTRACT:
      tm_.is_bv_extract(s, &p1, &p2, &p3);
      return Z3_mk_extract(ctx_, static_cast<unsigned>(p1), static_cast<unsigned>(p2), a[0]);
    case SymbolTag::BV_ZEXT:
      tm_.is_bv_zero_extend(s, &p1);
      return Z3_mk_zero_ext(ctx_, static_cast<unsigned>(p1), a[0]);
    case SymbolTag::BV_SEXT:
      tm_.is_bv_sign_extend(s, &p1);
      return Z3_mk_sign_ext(ctx_, static_cast<unsigned>(p1), a[0]);
    case SymbolTag::BV_ROL:
      tm_.is_bv_rotate_left(s, &p1);
      return Z3_mk_rotate_left(ctx_, static_cast<unsigned>(p1), a[0]);
    case SymbolTag::BV_ROR:
      tm_.is_bv_rotate_right(s, &p1);
      return Z3_mk_rotate_right(ctx_, static_cast<unsigned>(p1), a[0]);
    default:
      break;
    }
    if (tm_.get_tag(s) != SymbolTag::UNKNOWN) ADD_FAILURE() << "no z3 operator for " << t->to_str();
    std::vector<Z3_sort> sorts;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i)
      sorts.push_back(sort(qrx::TermManager::type_of(t->get_child(i))));
    Z3_func_decl d = Z3_mk_func_decl(ctx_, Z3_mk_string_symbol(ctx_, s->get_name().c_str()), n,
                                     sorts.data(), sort(qrx::TermManager::type_of(t)));
    return Z3_mk_app(ctx_, d, n, a.data());
  }

  qrx::TermManager& tm_;
  std::unique_ptr<Z3Core> core_;
  Z3_context ctx_;
  std::map<const qrx::Term_*, Z3_ast> asts_;
};

} // namespace qrx_test
