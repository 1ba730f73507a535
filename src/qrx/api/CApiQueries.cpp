// The C interface's term queries: structure, one recogniser per operator,
// number values, depth-first visits with a C callback, simultaneous
// substitution and the text form of a term.
#include "qrx/api/Records.h"
#include "qrx/infrastructure/ScopeExit.h"

#include <algorithm>

using qrx::Symbol;
using qrx::SymbolTag;
using qrx::Term_;
using qrx::TermManager;
using qrx::api::env_guarded;
using qrx::api::guarded;
using qrx::api::handle;
using qrx::api::malloc_copy;
using qrx::api::term_arg;

namespace {

// Dereferences env without a test of its own, so the callers below run it inside a body given to
// env_guarded.
const TermManager& terms(qrx_env env) {
  return *env->environment->get_term_manager();
}

// A refused term throws in term_arg, before its symbol is read, and the guard around the caller
// turns that into the failure value. The recognisers look no deeper than this one symbol.
const Symbol* top(qrx_env env, qrx_term t) {
  return term_arg(env, t)->get_symbol();
}

// A recogniser's answer: 1 or 0 from body, or -1 for a refused term.
template <class F> int predicate(qrx_env env, F&& body) {
  // In a C condition -1 counts as true, so a caller that may hold a refused term has to compare
  // the answer with 1.
  return env_guarded(env, -1, [&] { return body() ? 1 : 0; });
}

// A query of a term given without its environment: a null term gives the
// failure value.
template <class T, class F> T query(qrx_term t, T failed, F&& body) {
  // No environment is passed in, so term_arg has none to match t against here, unlike in top.
  return guarded<T>(nullptr, failed, [&] { return body(term_arg(t)); });
}

// Lends env's reusable visit marks for the duration of a call, or a private
// vector when they are lent out already (a visit started by a visit
// callback).
class Marks {
public:
  // Takes the flag down while the shared marks are out. A Marks made meanwhile reads false here
  // and falls back to own_, so a nested visit cannot disturb the bits of the outer one.
  explicit Marks(qrx_env env) : env_(env), shared_(env->mark_cache_free) {
    if (shared_) env_->mark_cache_free = false;
  }
  // Puts the flag back only if this object took it. Otherwise the end of a nested visit would free
  // the marks while the outer visit still uses them.
  ~Marks() {
    if (shared_) env_->mark_cache_free = true;
  }
  // A copy would raise the flag a second time on destruction, possibly while the marks are lent to
  // another call.
  Marks(const Marks&) = delete;
  Marks& operator=(const Marks&) = delete;
  // shared_ does not change after construction, so a reference taken from here names the same
  // vector for the object's whole life.
  std::vector<bool>& bits() { return shared_ ? env_->mark_cache : own_; }
  bool shared() const { return shared_; }

private:
  qrx_env env_;
  bool shared_;
  std::vector<bool> own_;
};

// Grows the marks to cover identifier id: to the larger of twice their size
// and 2 id + 2 bits.
void cover(std::vector<bool>& bits, std::uint64_t id) {
  // A term owns the two bits 2 id and 2 id + 1, so testing the higher one is enough. From an empty
  // vector, id 5 gives max(0, 12) = 12 bits, and id 6 then needs bit 13 and gives max(24, 14) =
  // 24. Doubling keeps the number of resizes small when identifiers rise one by one.
  if (2 * id + 1 < bits.size()) return;
  bits.resize(std::max<std::size_t>(2 * bits.size(), 2 * id + 2), false);
}

} // namespace

// Recognisers comparing the top symbol's tag.
#define QRX_TAG_IS(name, tag)                                                                      \
  int name(qrx_env env, qrx_term t) {                                                              \
    return predicate(env, [&] { return terms(env).get_tag(top(env, t)) == SymbolTag::tag; });      \
  }
// Recognisers asking the term manager about the top symbol.
#define QRX_TEST_IS(name, test)                                                                    \
  int name(qrx_env env, qrx_term t) {                                                              \
    return predicate(env, [&] { return terms(env).test(top(env, t)); });                           \
  }
// Recognisers of an indexed operator writing its amount.
#define QRX_AMOUNT_IS(name, test)                                                                  \
  int name(qrx_env env, qrx_term t, size_t* out_amount) {                                          \
    return predicate(env, [&] {                                                                    \
      unsigned long amount = 0;                                                                    \
      if (!terms(env).test(top(env, t), &amount)) return false;                                    \
      if (out_amount) *out_amount = amount;                                                        \
      return true;                                                                                 \
    });                                                                                            \
  }

extern "C" {

// The failure value is 0, returned for a null term.
size_t qrx_term_id(qrx_term t) {
  return query<size_t>(t, 0, [](const Term_* u) { return u->get_id(); });
}

// A null term also answers 0, so this result alone does not tell it from a term without arguments.
size_t qrx_term_arity(qrx_term t) {
  return query<size_t>(t, 0, [](const Term_* u) { return u->get_arity(); });
}

// An index at or past the arity gives NULL, the same answer as a null term. For a term of two
// arguments, indexes 0 and 1 are valid and 2 gives NULL.
qrx_term qrx_term_get_arg(qrx_term t, size_t index) {
  return query<qrx_term>(t, nullptr, [&](const Term_* u) {
    return index < u->get_arity() ? handle(u->get_child(index)) : nullptr;
  });
}

qrx_type qrx_term_get_type(qrx_term t) {
  return query<qrx_type>(t, nullptr,
                         [](const Term_* u) { return handle(TermManager::type_of(u)); });
}

// The text goes out through malloc_copy because a C caller needs characters that outlive the
// string to_str produced.
char* qrx_term_repr(qrx_term t) {
  return query<char*>(t, nullptr, [](const Term_* u) { return malloc_copy(u->to_str()); });
}

// These compare the tag of the top symbol alone: for not (a and b), qrx_term_is_not answers 1 and
// qrx_term_is_and answers 0.
QRX_TAG_IS(qrx_term_is_true, TRUE)
QRX_TAG_IS(qrx_term_is_false, FALSE)
QRX_TAG_IS(qrx_term_is_and, AND)
QRX_TAG_IS(qrx_term_is_or, OR)
QRX_TAG_IS(qrx_term_is_not, NOT)
QRX_TAG_IS(qrx_term_is_iff, IFF)
QRX_TAG_IS(qrx_term_is_leq, LEQ)
QRX_TAG_IS(qrx_term_is_plus, PLUS)
QRX_TAG_IS(qrx_term_is_times, TIMES)
QRX_TAG_IS(qrx_term_is_divide, DIVIDE)
QRX_TAG_IS(qrx_term_is_floor, FLOOR)
QRX_TAG_IS(qrx_term_is_pi, PI)
QRX_TAG_IS(qrx_term_is_exp, EXP)
QRX_TAG_IS(qrx_term_is_sin, SIN)
QRX_TAG_IS(qrx_term_is_log, LOG)
QRX_TAG_IS(qrx_term_is_pow, POW)
QRX_TAG_IS(qrx_term_is_asin, ASIN)

int qrx_term_is_number(qrx_env env, qrx_term t) {
  return predicate(env, [&] { return terms(env).is_number(top(env, t)); });
}

// The second macro argument is pasted in as the name of a TermManager member, so it must be
// callable with just a symbol.
QRX_TEST_IS(qrx_term_is_equal, is_equality)

int qrx_term_is_boolean_constant(qrx_env env, qrx_term t) {
  // Both tests must hold: the output type narrows what is_constant accepts to the Boolean ones.
  return predicate(env, [&] {
    const Symbol* s = top(env, t);
    return terms(env).is_constant(s) && s->get_output_type() == terms(env).get_bool_type();
  });
}

// An atom has a Boolean top symbol that is no connective. So x <= y is one, x + y fails the type
// test, and a and b fails the connective test.
int qrx_term_is_atom(qrx_env env, qrx_term t) {
  return predicate(env, [&] {
    const Symbol* s = top(env, t);
    return s->get_output_type() == terms(env).get_bool_type() && !terms(env).is_bool_connective(s);
  });
}

QRX_TEST_IS(qrx_term_is_constant, is_constant)
QRX_TEST_IS(qrx_term_is_uf, is_uninterpreted_function)
QRX_TEST_IS(qrx_term_is_enum_value, is_enum_value)
QRX_TEST_IS(qrx_term_is_term_ite, is_term_ite)
QRX_TEST_IS(qrx_term_is_forall, is_forall)
QRX_TEST_IS(qrx_term_is_exists, is_exists)
QRX_TEST_IS(qrx_term_is_variable, is_variable)
QRX_TEST_IS(qrx_term_is_array_read, is_array_read)
QRX_TEST_IS(qrx_term_is_array_write, is_array_write)
QRX_TEST_IS(qrx_term_is_array_const, is_array_const)

int qrx_term_is_quantifier(qrx_env env, qrx_term t) {
  return predicate(env, [&] { return terms(env).is_quantifier(top(env, t)); });
}

QRX_TEST_IS(qrx_term_is_bv_concat, is_bv_concat)
QRX_TEST_IS(qrx_term_is_bv_or, is_bv_or)
QRX_TEST_IS(qrx_term_is_bv_xor, is_bv_xor)
QRX_TEST_IS(qrx_term_is_bv_and, is_bv_and)
QRX_TEST_IS(qrx_term_is_bv_not, is_bv_not)
QRX_TEST_IS(qrx_term_is_bv_plus, is_bv_add)
QRX_TEST_IS(qrx_term_is_bv_minus, is_bv_sub)
QRX_TEST_IS(qrx_term_is_bv_times, is_bv_mul)
QRX_TEST_IS(qrx_term_is_bv_neg, is_bv_neg)
QRX_TEST_IS(qrx_term_is_bv_udiv, is_bv_udiv)
QRX_TEST_IS(qrx_term_is_bv_urem, is_bv_urem)
QRX_TEST_IS(qrx_term_is_bv_sdiv, is_bv_sdiv)
QRX_TEST_IS(qrx_term_is_bv_srem, is_bv_srem)
QRX_TEST_IS(qrx_term_is_bv_ult, is_bv_ult)
QRX_TEST_IS(qrx_term_is_bv_uleq, is_bv_ule)
QRX_TEST_IS(qrx_term_is_bv_slt, is_bv_slt)
QRX_TEST_IS(qrx_term_is_bv_sleq, is_bv_sle)
QRX_TEST_IS(qrx_term_is_bv_lshl, is_bv_lshl)
QRX_TEST_IS(qrx_term_is_bv_lshr, is_bv_lshr)
QRX_TEST_IS(qrx_term_is_bv_ashr, is_bv_ashr)
QRX_TEST_IS(qrx_term_is_bv_comp, is_bv_comp)
QRX_AMOUNT_IS(qrx_term_is_bv_zext, is_bv_zero_extend)
QRX_AMOUNT_IS(qrx_term_is_bv_sext, is_bv_sign_extend)
QRX_AMOUNT_IS(qrx_term_is_bv_rol, is_bv_rotate_left)
QRX_AMOUNT_IS(qrx_term_is_bv_ror, is_bv_rotate_right)

int qrx_term_is_bv_extract(qrx_env env, qrx_term t, size_t* out_msb, size_t* out_lsb) {
  // Both out pointers are optional and are written only when the answer is 1. An extract of bits 7
  // down to 4 writes 7 and 4. The locals are needed because the term manager fills unsigned long,
  // which need not be the same type as size_t.
  return predicate(env, [&] {
    unsigned long msb = 0;
    unsigned long lsb = 0;
    if (!terms(env).is_bv_extract(top(env, t), &msb, &lsb)) return false;
    if (out_msb) *out_msb = msb;
    if (out_lsb) *out_lsb = lsb;
    return true;
  });
}

QRX_TEST_IS(qrx_term_is_fp_roundingmode_nearest_even, is_fprounding_even)
QRX_TEST_IS(qrx_term_is_fp_roundingmode_zero, is_fprounding_zero)
QRX_TEST_IS(qrx_term_is_fp_roundingmode_plus_inf, is_fprounding_plus_inf)
QRX_TEST_IS(qrx_term_is_fp_roundingmode_minus_inf, is_fprounding_minus_inf)
QRX_TEST_IS(qrx_term_is_fp_equal, is_fp_equal)
QRX_TEST_IS(qrx_term_is_fp_lt, is_fp_lt)
QRX_TEST_IS(qrx_term_is_fp_leq, is_fp_le)
QRX_TEST_IS(qrx_term_is_fp_neg, is_fp_neg)
QRX_TEST_IS(qrx_term_is_fp_plus, is_fp_add)
QRX_TEST_IS(qrx_term_is_fp_minus, is_fp_sub)
QRX_TEST_IS(qrx_term_is_fp_times, is_fp_mul)
QRX_TEST_IS(qrx_term_is_fp_div, is_fp_div)
QRX_TEST_IS(qrx_term_is_fp_sqrt, is_fp_sqrt)
QRX_TEST_IS(qrx_term_is_fp_abs, is_fp_abs)
QRX_TEST_IS(qrx_term_is_fp_min, is_fp_min)
QRX_TEST_IS(qrx_term_is_fp_max, is_fp_max)
QRX_TEST_IS(qrx_term_is_fp_round_to_int, is_fp_round_to_int)
QRX_TEST_IS(qrx_term_is_fp_cast, is_fp_cast)
QRX_TEST_IS(qrx_term_is_fp_to_bv, is_fp_to_sbv)
QRX_TEST_IS(qrx_term_is_fp_to_sbv, is_fp_to_sbv)
QRX_TEST_IS(qrx_term_is_fp_to_ubv, is_fp_to_ubv)
QRX_TEST_IS(qrx_term_is_fp_from_sbv, is_fp_from_sbv)
QRX_TEST_IS(qrx_term_is_fp_from_ubv, is_fp_from_ubv)
QRX_TEST_IS(qrx_term_is_fp_as_ieeebv, is_fp_as_ieeebv)
QRX_TEST_IS(qrx_term_is_fp_from_ieeebv, is_fp_from_ieeebv)
QRX_TEST_IS(qrx_term_is_fp_isnan, is_fp_isnan)
QRX_TEST_IS(qrx_term_is_fp_isinf, is_fp_isinf)
QRX_TEST_IS(qrx_term_is_fp_iszero, is_fp_iszero)
QRX_TEST_IS(qrx_term_is_fp_issubnormal, is_fp_issubnormal)
QRX_TEST_IS(qrx_term_is_fp_isnormal, is_fp_isnormal)
QRX_TEST_IS(qrx_term_is_fp_isneg, is_fp_isneg)
QRX_TEST_IS(qrx_term_is_fp_ispos, is_fp_ispos)

QRX_TEST_IS(qrx_term_is_int_to_bv, is_int_to_bv)
QRX_TEST_IS(qrx_term_is_int_from_ubv, is_int_from_ubv)
QRX_TEST_IS(qrx_term_is_int_from_sbv, is_int_from_sbv)

int qrx_term_is_int_modular_congruence(qrx_env env, qrx_term t, mpz_t out_modulus) {
  // out_modulus must already be initialised by the caller, since mpz_set assigns to an existing
  // number. It keeps its value when the answer is 0.
  return env_guarded(env, -1, [&] {
    qrx::QNumber modulus;
    if (!terms(env).is_int_modular_congruence(top(env, t), &modulus)) return 0;
    mpz_t num;
    mpz_t den;
    mpz_init(num);
    mpz_init(den);
    // Set up after both mpz_init calls, because clearing an uninitialised mpz_t is undefined, and
    // before get_mpz, so the numbers are freed on an exception too.
    qrx::ScopeExit release([&] {
      mpz_clear(num);
      mpz_clear(den);
    });
    modulus.get_mpz(num, den);
    mpz_set(out_modulus, num);
    return 1;
  });
}

// Success is 0 here, not 1 as in the recognisers, and a term that is no number gives -1 just like
// a refused one. out must be an initialised mpq_t and is left alone when the term is no number.
int qrx_term_to_number(qrx_env env, qrx_term t, mpq_t out) {
  return env_guarded(env, -1, [&] {
    qrx::QNumber value;
    if (!terms(env).is_number(top(env, t), &value)) return -1;
    value.get_mpq(out);
    return 0;
  });
}

// Calls func twice for a distinct term: with 1 before its arguments and with 0 after them. The
// answer 0 goes on, 1 on the first call skips the arguments but not the second call, and anything
// else ends the visit. An ended visit still returns 0; -1 means an error. An explicit stack
// replaces recursion, so deep terms do not exhaust the call stack.
int qrx_visit_term(qrx_env env, qrx_term t, qrx_visit_term_callback func, void* user_data) {
  return env_guarded(env, -1, [&] {
    if (func == nullptr) throw qrx::Exception("no visitor given (NULL)");
    // Declared before the clean-up below and so destroyed after it: the shared marks are handed
    // back only once their bits are false again, which the next visit relies on.
    Marks lent(env);
    std::vector<bool>& bits = lent.bits();
    // Remembering the marked terms makes clean-up cost as much as the visit, not as much as the
    // whole mark vector.
    std::vector<const Term_*> marked;
    // Every bit this visit set is cleared again, however it ends.
    qrx::ScopeExit clear([&] {
      for (const Term_* m : marked) {
        bits[2 * m->get_id()] = false;
        bits[2 * m->get_id() + 1] = false;
      }
    });
    // Bit 2 id means both calls are done. The vector may not reach this identifier yet, and then
    // the term has not been visited.
    const auto finished = [&](const Term_* u) {
      std::uint64_t i = 2 * u->get_id();
      return i < bits.size() && bits[i];
    };
    std::vector<const Term_*> stack{term_arg(env, t)};
    while (!stack.empty()) {
      const Term_* u = stack.back();
      std::uint64_t id = u->get_id();
      // A shared argument can be on the stack several times. For f(a, a) both copies of a are
      // pushed, the upper one is visited and the lower one is dropped here, so the calls are f 1,
      // a 1, a 0, f 0.
      if (finished(u)) {
        stack.pop_back();
        continue;
      }
      // Bit 2 id + 1 means the first call was made. It tells a term met again after its arguments
      // from one met for the first time.
      bool in_progress = 2 * id + 1 < bits.size() && bits[2 * id + 1];
      if (!in_progress) {
        int answer = func(env, handle(u), 1, user_data);
        // Must come before the bit is set. It makes room for both bits of the term, so the write
        // after the second call and the clean-up need no range test.
        cover(bits, id);
        bits[2 * id + 1] = true;
        marked.push_back(u);
        if (answer != 0 && answer != 1) return 0;
        if (answer == 0) {
          bool pushed = false;
          // Arguments are pushed from first to last and taken from the top, so the last one is
          // visited first.
          for (std::uint64_t k = 0; k < u->get_arity(); ++k) {
            const Term_* child = u->get_child(k);
            if (!finished(child)) {
              stack.push_back(child);
              pushed = true;
            }
          }
          // The term stays on the stack beneath its arguments and is met again, in progress, when
          // they are finished.
          if (pushed) continue;
        }
      }
      // Reached by a term without unfinished arguments, by one whose arguments func chose to skip,
      // and by one met again after its arguments.
      stack.pop_back();
      int answer = func(env, handle(u), 0, user_data);
      bits[2 * id] = true;
      if (answer != 0 && answer != 1) return 0;
    }
    return 0;
  });
}

qrx_term qrx_apply_substitution(qrx_env env, qrx_term t, size_t count, qrx_term* to_substitute,
                                qrx_term* values) {
  return env_guarded<qrx_term>(env, nullptr, [&] {
    const Term_* target = term_arg(env, t);
    TermManager::TermMap map = qrx::api::term_map(env, to_substitute, values, count);
    Marks lent(env);
    qrx::Environment& e = *env->environment;
    // The lent marks are passed on only when they are the shared ones. A substitution started from
    // a visit callback takes the overload without marks, and own_ stays unused.
    return handle(lent.shared() ? e.apply_substitution(target, map, lent.bits())
                                : e.apply_substitution(target, map));
  });
}

} // extern "C"
