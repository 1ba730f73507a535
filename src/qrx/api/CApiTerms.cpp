// The C interface's term makers: one per operator of the term manager,
// numbers from text, C integers and GMP numbers, applications of
// declarations, quantifiers and copies between term managers.
#include "qrx/api/Records.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/smtlib/SmtLibTermParser.h"

using qrx::QNumber;
using qrx::Term_;
using qrx::TermManager;
using qrx::api::env_guarded;
using qrx::api::guarded;
using qrx::api::handle;
using qrx::api::term_arg;
using qrx::api::term_args;

namespace {

// The term made by body(term manager) on env; null with the message kept.
template <class F> qrx_term make(qrx_env env, F&& body) {
  // The environment is dereferenced inside the lambda, after env_guarded has turned a null env
  // away, and body runs there too. A refused argument or a failing term manager call therefore
  // ends as a null handle, never as an exception crossing into C.
  return env_guarded<qrx_term>(env, nullptr,
                               [&] { return handle(body(*env->environment->get_term_manager())); });
}

// The arguments of an application of d: as many as its arity.
std::vector<const Term_*> arguments(qrx_env env, qrx_decl d, qrx_term* args) {
  // The length comes from the declaration, not from the caller, so args must hold at least arity
  // entries. decl_arg runs first: a null d is refused before args is read. For arity 0 nothing is
  // read and args may be null.
  return term_args(env, args, qrx::api::decl_arg(d)->get_arity());
}

// The GMP integer as the rational value/1.
QNumber integer_of(const mpz_t value) {
  // An mpz_t parameter is a pointer in C and C++, so a caller can pass NULL; GMP would dereference
  // it, hence the test before any use.
  if (value == nullptr) throw qrx::Exception("no number given (NULL)");
  mpz_t one;
  mpz_init_set_ui(one, 1);
  // Declared only once `one` is initialised, so mpz_clear never meets an unset integer. It runs
  // after the returned QNumber has been built from `one`, and also when that construction throws.
  qrx::ScopeExit release([&] { mpz_clear(one); });
  return QNumber(value, one);
}

// Passes the pointer through unchanged, or throws for NULL before from_str sees it. Callers must
// use it inside the lambda given to make, since the exception has to be caught by the guard there.
const char* text_of(const char* value) {
  if (value == nullptr) throw qrx::Exception("invalid argument to Number::from_str: (null)");
  return value;
}

} // namespace

// The regular makers: the C arguments after the environment, passed in order
// to the term manager's operation.
#define QRX_MAKER0(name, op)                                                                       \
  qrx_term name(qrx_env env) {                                                                     \
    return make(env, [&](TermManager& tm) { return tm.op(); });                                    \
  }
// term_arg is called inside the lambda so that its refusal is caught and its text kept in env. A
// nested call can thus pass on a failed result: qrx_make_not(env, NULL) gives NULL with "invalid
// term" as the message.
#define QRX_MAKER1(name, op)                                                                       \
  qrx_term name(qrx_env env, qrx_term t) {                                                         \
    return make(env, [&](TermManager& tm) { return tm.op(term_arg(env, t)); });                    \
  }
// Both operands are checked before the operation starts. C++ leaves the order in which arguments
// are evaluated open, so when both terms are bad, which of the two messages is kept is not fixed.
#define QRX_MAKER2(name, op)                                                                       \
  qrx_term name(qrx_env env, qrx_term t1, qrx_term t2) {                                           \
    return make(env,                                                                               \
                [&](TermManager& tm) { return tm.op(term_arg(env, t1), term_arg(env, t2)); });     \
  }
// The three terms keep their C order. For the floating-point arithmetic makers the first one is
// the rounding mode, for the conditional it is the condition, and for an array write it is the
// array.
#define QRX_MAKER3(name, op)                                                                       \
  qrx_term name(qrx_env env, qrx_term t1, qrx_term t2, qrx_term t3) {                              \
    return make(env, [&](TermManager& tm) {                                                        \
      return tm.op(term_arg(env, t1), term_arg(env, t2), term_arg(env, t3));                       \
    });                                                                                            \
  }
// An operator with a number (width, amount) before its operand.
#define QRX_MAKER_N1(name, op)                                                                     \
  qrx_term name(qrx_env env, size_t n, qrx_term t) {                                               \
    return make(env, [&](TermManager& tm) { return tm.op(n, term_arg(env, t)); });                 \
  }
// An operator with a width, a rounding mode and an operand.
#define QRX_MAKER_N2(name, op)                                                                     \
  qrx_term name(qrx_env env, size_t n, qrx_term rm, qrx_term t) {                                  \
    return make(env,                                                                               \
                [&](TermManager& tm) { return tm.op(n, term_arg(env, rm), term_arg(env, t)); });   \
  }
// A floating-point format (exponent and significand widths) first.
#define QRX_MAKER_F0(name, op)                                                                     \
  qrx_term name(qrx_env env, size_t e, size_t m) {                                                 \
    return make(env, [&](TermManager& tm) { return tm.op(e, m); });                                \
  }
// The two widths go to the term manager as given; only the term is checked here.
#define QRX_MAKER_F1(name, op)                                                                     \
  qrx_term name(qrx_env env, size_t e, size_t m, qrx_term t) {                                     \
    return make(env, [&](TermManager& tm) { return tm.op(e, m, term_arg(env, t)); });              \
  }
// The rounding mode comes before the operand, as in the C prototype. Both are plain terms to the
// compiler, so swapping them here would still compile.
#define QRX_MAKER_F2(name, op)                                                                     \
  qrx_term name(qrx_env env, size_t e, size_t m, qrx_term rm, qrx_term t) {                        \
    return make(                                                                                   \
        env, [&](TermManager& tm) { return tm.op(e, m, term_arg(env, rm), term_arg(env, t)); });   \
  }

extern "C" {

// Nothing is taken from the caller but env, so the lambda captures nothing and no term check is
// needed.
qrx_term qrx_make_true(qrx_env env) {
  return make(env, [](TermManager& tm) { return tm.get_true_term(); });
}

qrx_term qrx_make_false(qrx_env env) {
  return make(env, [](TermManager& tm) { return tm.get_false_term(); });
}

// Each line defines one function declared in quorix.h, so the macro chosen must give the declared
// parameter list. The C name and the operation can differ: qrx_make_bv_plus calls make_bv_add,
// qrx_make_bv_uleq calls make_bv_ule, and qrx_make_fp_to_bv calls make_fp_to_sbv, the same
// operation as qrx_make_fp_to_sbv.
QRX_MAKER2(qrx_make_iff, make_iff)
QRX_MAKER2(qrx_make_or, make_or)
QRX_MAKER2(qrx_make_and, make_and)
QRX_MAKER1(qrx_make_not, make_not)
QRX_MAKER2(qrx_make_equal, make_equal)
QRX_MAKER2(qrx_make_leq, make_leq)
QRX_MAKER2(qrx_make_plus, make_plus)
QRX_MAKER2(qrx_make_times, make_times)
QRX_MAKER2(qrx_make_divide, make_divide)
QRX_MAKER1(qrx_make_floor, make_floor)
QRX_MAKER0(qrx_make_pi, make_pi)
QRX_MAKER1(qrx_make_exp, make_exp)
QRX_MAKER1(qrx_make_sin, make_sin)
QRX_MAKER1(qrx_make_log, make_log)
QRX_MAKER2(qrx_make_pow, make_pow)
QRX_MAKER1(qrx_make_asin, make_asin)
QRX_MAKER3(qrx_make_term_ite, make_term_ite)
QRX_MAKER2(qrx_make_array_read, make_array_read)
QRX_MAKER3(qrx_make_array_write, make_array_write)

QRX_MAKER2(qrx_make_bv_concat, make_bv_concat)
QRX_MAKER2(qrx_make_bv_or, make_bv_or)
QRX_MAKER2(qrx_make_bv_xor, make_bv_xor)
QRX_MAKER2(qrx_make_bv_and, make_bv_and)
QRX_MAKER1(qrx_make_bv_not, make_bv_not)
QRX_MAKER2(qrx_make_bv_lshl, make_bv_lshl)
QRX_MAKER2(qrx_make_bv_lshr, make_bv_lshr)
QRX_MAKER2(qrx_make_bv_ashr, make_bv_ashr)
QRX_MAKER2(qrx_make_bv_plus, make_bv_add)
QRX_MAKER2(qrx_make_bv_minus, make_bv_sub)
QRX_MAKER1(qrx_make_bv_neg, make_bv_neg)
QRX_MAKER2(qrx_make_bv_times, make_bv_mul)
QRX_MAKER2(qrx_make_bv_udiv, make_bv_udiv)
QRX_MAKER2(qrx_make_bv_urem, make_bv_urem)
QRX_MAKER2(qrx_make_bv_sdiv, make_bv_sdiv)
QRX_MAKER2(qrx_make_bv_srem, make_bv_srem)
QRX_MAKER2(qrx_make_bv_ult, make_bv_ult)
QRX_MAKER2(qrx_make_bv_uleq, make_bv_ule)
QRX_MAKER2(qrx_make_bv_slt, make_bv_slt)
QRX_MAKER2(qrx_make_bv_sleq, make_bv_sle)
QRX_MAKER2(qrx_make_bv_comp, make_bv_comp)
QRX_MAKER_N1(qrx_make_bv_rol, make_bv_rotate_left)
QRX_MAKER_N1(qrx_make_bv_ror, make_bv_rotate_right)
QRX_MAKER_N1(qrx_make_bv_zext, make_bv_zero_extend)
QRX_MAKER_N1(qrx_make_bv_sext, make_bv_sign_extend)

QRX_MAKER0(qrx_make_fp_roundingmode_nearest_even, make_fprounding_even)
QRX_MAKER0(qrx_make_fp_roundingmode_zero, make_fprounding_zero)
QRX_MAKER0(qrx_make_fp_roundingmode_plus_inf, make_fprounding_plus_inf)
QRX_MAKER0(qrx_make_fp_roundingmode_minus_inf, make_fprounding_minus_inf)
QRX_MAKER2(qrx_make_fp_equal, make_fp_equal)
QRX_MAKER2(qrx_make_fp_lt, make_fp_lt)
QRX_MAKER2(qrx_make_fp_leq, make_fp_le)
QRX_MAKER1(qrx_make_fp_neg, make_fp_neg)
QRX_MAKER3(qrx_make_fp_plus, make_fp_add)
QRX_MAKER3(qrx_make_fp_minus, make_fp_sub)
QRX_MAKER3(qrx_make_fp_times, make_fp_mul)
QRX_MAKER3(qrx_make_fp_div, make_fp_div)
QRX_MAKER2(qrx_make_fp_sqrt, make_fp_sqrt)
QRX_MAKER2(qrx_make_fp_min, make_fp_min)
QRX_MAKER2(qrx_make_fp_max, make_fp_max)
QRX_MAKER2(qrx_make_fp_round_to_int, make_fp_round_to_int)
QRX_MAKER1(qrx_make_fp_abs, make_fp_abs)
QRX_MAKER_F2(qrx_make_fp_cast, make_fp_cast)
QRX_MAKER_N2(qrx_make_fp_to_sbv, make_fp_to_sbv)
QRX_MAKER_N2(qrx_make_fp_to_ubv, make_fp_to_ubv)
QRX_MAKER_N2(qrx_make_fp_to_bv, make_fp_to_sbv)
QRX_MAKER_F2(qrx_make_fp_from_sbv, make_fp_from_sbv)
QRX_MAKER_F2(qrx_make_fp_from_ubv, make_fp_from_ubv)
QRX_MAKER1(qrx_make_fp_as_ieeebv, make_fp_as_ieeebv)
QRX_MAKER_F1(qrx_make_fp_from_ieeebv, make_fp_from_ieeebv)
QRX_MAKER1(qrx_make_fp_isnan, make_fp_isnan)
QRX_MAKER1(qrx_make_fp_isinf, make_fp_isinf)
QRX_MAKER1(qrx_make_fp_iszero, make_fp_iszero)
QRX_MAKER1(qrx_make_fp_issubnormal, make_fp_issubnormal)
QRX_MAKER1(qrx_make_fp_isnormal, make_fp_isnormal)
QRX_MAKER1(qrx_make_fp_isneg, make_fp_isneg)
QRX_MAKER1(qrx_make_fp_ispos, make_fp_ispos)
QRX_MAKER_F0(qrx_make_fp_plus_inf, make_fp_plus_inf)
QRX_MAKER_F0(qrx_make_fp_minus_inf, make_fp_minus_inf)
QRX_MAKER_F0(qrx_make_fp_nan, make_fp_nan)

QRX_MAKER_N1(qrx_make_int_to_bv, make_int_to_bv)
QRX_MAKER1(qrx_make_int_from_ubv, make_int_from_ubv)
QRX_MAKER1(qrx_make_int_from_sbv, make_int_from_sbv)

QRX_MAKER2(qrx_make_forall, make_forall)
QRX_MAKER2(qrx_make_exists, make_exists)

qrx_term qrx_make_eq(qrx_env env, qrx_term t1, qrx_term t2) {
  // Both handles are checked before the type of the first is read, so a null term is refused
  // rather than dereferenced.
  return make(env, [&](TermManager& tm) {
    const Term_* a = term_arg(env, t1);
    const Term_* b = term_arg(env, t2);
    // Only the type of the first operand chooses the operation. Comparing pointers is enough, as a
    // term manager gives equal types the same object. Two Boolean terms become an equivalence, two
    // integer terms an equality.
    return TermManager::type_of(a) == tm.get_bool_type() ? tm.make_iff(a, b) : tm.make_equal(a, b);
  });
}

qrx_term qrx_make_number(qrx_env env, const char* value) {
  // Text is converted within the guard, so a null pointer or text that from_str rejects by
  // throwing yields NULL with the reason in env. "7/2" becomes one exact rational, not a division
  // term.
  return make(env,
              [&](TermManager& tm) { return tm.make_number(QNumber::from_str(text_of(value))); });
}

qrx_term qrx_make_int_number(qrx_env env, int value) {
  // Any int is a valid value, so unlike the text and GMP variants there is no argument to refuse.
  return make(env, [&](TermManager& tm) { return tm.make_number(QNumber(value)); });
}

qrx_term qrx_make_mpq_number(qrx_env env, const mpq_t value) {
  return make(env, [&](TermManager& tm) {
    // mpq_t also decays to a pointer as a parameter, and the QNumber must not be built from a null
    // one.
    if (value == nullptr) throw qrx::Exception("no number given (NULL)");
    return tm.make_number(QNumber(value));
  });
}

qrx_term qrx_make_int_modular_congruence(qrx_env env, const mpz_t modulus, qrx_term t1,
                                         qrx_term t2) {
  return make(env, [&](TermManager& tm) {
    // The modulus reaches the term manager as a rational with denominator 1: 12 is passed as 12/1.
    // integer_of also refuses a null modulus.
    return tm.make_int_modular_congruence(integer_of(modulus), term_arg(env, t1),
                                          term_arg(env, t2));
  });
}

qrx_term qrx_make_constant(qrx_env env, qrx_decl var) {
  // A null declaration, such as the result of a failed qrx_declare_function, is refused here with
  // "invalid declaration", so the two calls can be nested.
  return make(env, [&](TermManager& tm) { return tm.make_constant(qrx::api::decl_arg(var)); });
}

qrx_term qrx_make_uf(qrx_env env, qrx_decl func, qrx_term* args) {
  return make(env, [&](TermManager& tm) {
    // The declaration gives both the symbol and the number of terms to read: for arity 2, args[0]
    // and args[1] are taken and checked, and anything after them is ignored.
    return tm.make_uninterpreted_function(qrx::api::decl_arg(func), arguments(env, func, args));
  });
}

qrx_term qrx_make_term(qrx_env env, qrx_decl func, qrx_term* args) {
  return make(env, [&](TermManager& tm) {
    // Arguments are read as in qrx_make_uf, but make_term accepts built-in operator symbols as
    // well. This allows a term to be rebuilt from the declaration returned by qrx_term_get_decl
    // and a new argument array.
    return tm.make_term(qrx::api::decl_arg(func), arguments(env, func, args));
  });
}

qrx_term qrx_make_array_const(qrx_env env, qrx_type arrtp, qrx_term elem) {
  return make(env, [&](TermManager& tm) {
    // The type wanted is that of the whole array, not of its elements.
    return tm.make_array_const(qrx::api::type_arg(arrtp), term_arg(env, elem));
  });
}

qrx_term qrx_make_bv_number(qrx_env env, const char* value, size_t width, size_t base) {
  // The explicit return type gives both branches one common result type, whatever pointer type
  // each call returns.
  return make(env, [&](TermManager& tm) -> const Term_* {
    // Decimal text goes through the rational parser and then meets the width; every other base,
    // supported or not, is left to the reader below.
    if (base == 10) return tm.make_bv_number(QNumber::from_str(text_of(value)), width);
    // Other bases are read as the SMT-LIB readers read #b and #x literals.
    qrx::SmtLibTermParser reader(&tm, false, nullptr);
    // The digits come without their prefix: "ff" with width 8 and base 16 stands for #xff. The
    // reader lives for this call only, while the term it makes belongs to tm and outlasts it.
    return reader.make_number_term(text_of(value), width, static_cast<int>(base));
  });
}

qrx_term qrx_make_bv_int_number(qrx_env env, int value, size_t width) {
  // A negative value is passed on with its sign; it is not reduced to the width here.
  return make(env, [&](TermManager& tm) { return tm.make_bv_number(QNumber(value), width); });
}

qrx_term qrx_make_bv_mpz_number(qrx_env env, const mpz_t value, size_t width) {
  // The GMP integer is only read, and the temporary denominator integer_of needs is released
  // before the term is made.
  return make(env, [&](TermManager& tm) { return tm.make_bv_number(integer_of(value), width); });
}

qrx_term qrx_make_bv_extract(qrx_env env, size_t msb, size_t lsb, qrx_term t) {
  // Both bit positions are inclusive and the higher comes first, as in SMT-LIB: msb 7 and lsb 4
  // select four bits, 7 - 4 + 1.
  return make(env, [&](TermManager& tm) { return tm.make_bv_extract(msb, lsb, term_arg(env, t)); });
}

qrx_term qrx_make_fp_rat_number(qrx_env env, const char* value, size_t exp_w, size_t mant_w,
                                qrx_term rounding) {
  return make(env, [&](TermManager& tm) {
    // The text is first turned into an exact rational, and rounding is left to the term manager:
    // "0.1" arrives as 1/10, so there is no earlier rounding through a C double.
    return tm.make_fp_rat_number(QNumber::from_str(text_of(value)), exp_w, mant_w,
                                 term_arg(env, rounding));
  });
}

qrx_term qrx_make_fp_bits_number(qrx_env env, const char* value, size_t exp_w, size_t mant_w) {
  return make(env, [&](TermManager& tm) {
    // No rounding mode is taken, because the integer already fixes every bit of the constant.
    return tm.make_fp_bits_number(QNumber::from_str(text_of(value)), exp_w, mant_w);
  });
}

qrx_term qrx_make_variable(qrx_env env, const char* name, qrx_type t) {
  return make(env, [&](TermManager& tm) {
    // Checked before the type, so a call with both a null name and a null type reports the name.
    if (name == nullptr) throw qrx::Exception("invalid variable name");
    return tm.make_named_variable(name, qrx::api::type_arg(t));
  });
}

qrx_term qrx_existentially_quantify(qrx_env env, qrx_term formula, qrx_term* vars, size_t count) {
  return make(env, [&](TermManager& tm) {
    // Every entry of vars is checked against env like the formula itself; one bad entry refuses
    // the whole call.
    return tm.existentially_quantify(term_arg(env, formula), term_args(env, vars, count));
  });
}

qrx_term qrx_make_copy_from(qrx_env env, qrx_term t, qrx_env src) {
  return make(env, [&](TermManager& tm) {
    // make has tested only env, so src needs its own test before it is dereferenced. The message
    // goes to env, not to src.
    if (src == nullptr) throw qrx::Exception("invalid environment");
    const TermManager* from = src->environment->get_term_manager();
    // The term is checked against the source's term manager. The form of term_arg that takes env
    // would refuse the very terms this function exists to copy.
    const Term_* term = qrx::api::term_arg(*from, t);
    // Environments sharing a term manager share their terms, so the handle is returned as it is;
    // otherwise copy_term rebuilds it in tm.
    return from == &tm ? term : tm.copy_term(from, term);
  });
}

} // extern "C"
