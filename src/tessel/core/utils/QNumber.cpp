// Exact rational arithmetic on QNumber values (see QNumber.h). Every small
// operation first tries 64-bit arithmetic: products under a division-exact
// overflow test, sums kept away from -2^63, and gcds taken before multiplying
// (Knuth's scheme for adding and multiplying fractions) so that intermediate
// products stay small. A failed test restarts the whole operation in GMP on
// the original operands (the *_big functions), where the first operand is
// made large and stays large.
#include "tessel/core/utils/QNumber.h"

#include "libs/dd/util/util.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Implements a rational value whose denominator word doubles as the form tag: 0 means the union
// holds an owned GMP block, and a nonzero value means it holds a numerator. The plain arithmetic
// entry points try a small helper that writes its result only on success, then fall through to the
// matching GMP helper with both operands untouched. Constructors go through a few makers that
// decide the form, and fixing the minimum word must come before normalising. Comparisons and tests
// dispatch on the same tag and depend on each form being reduced with a positive denominator.
constexpr std::int64_t kIntMin = INT64_MIN;

// Subtracting in unsigned arithmetic gives 2^63 for -2^63, where negating the signed value would
// overflow.
std::uint64_t uabs(std::int64_t x) {
  return x < 0 ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
}

// Euclid's algorithm; when a < b the first round just swaps them. gcd(x, 0) is x, so the result is
// 0 only when both inputs are 0, and callers may divide by it as long as one operand is nonzero.
std::uint64_t gcd_u(std::uint64_t a, std::uint64_t b) {
  while (b != 0) {
    std::uint64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// gcd of the absolute values of two words that are not -2^63.
std::int64_t gcd_small(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(gcd_u(uabs(a), uabs(b)));
}

// The product test: x * y is formed only when its magnitude is at most
// 2^63 - 1 (so it is never -2^63).
bool mul_ok(std::int64_t* r, std::int64_t x, std::int64_t y) {
  return !__builtin_mul_overflow(x, y, r) && *r != kIntMin;
}

// The sum test: the exact result lies in -2^63 + 1 .. 2^63 - 1.
bool add_ok(std::int64_t* r, std::int64_t x, std::int64_t y) {
  return !__builtin_add_overflow(x, y, r) && *r != kIntMin;
}
bool sub_ok(std::int64_t* r, std::int64_t x, std::int64_t y) {
  return !__builtin_sub_overflow(x, y, r) && *r != kIntMin;
}

// A small value from words already known to be normal and not -2^63.
QNumber make_small(std::int64_t n, std::int64_t d) {
  QNumber q;
  q.num = n;
  q.den = d;
  return q;
}

// A small integer unless it is -2^63.
QNumber make_int(std::int64_t n) {
  // Excluding -2^63 from small words is what lets the rest of the code negate them without an
  // overflow check.
  QNumber q = make_small(n, 1);
  QNumber_fix_int_min(&q);
  return q;
}

// A fresh large value taking the copy of the given GMP rational.
QNumber make_large_from(mpq_srcptr v) {
  QNumber q;
  mpq_ptr block = Gmp_alloc();
  mpq_set(block, v);
  q.gmp = block;
  q.den = 0;
  return q;
}

// A fresh large integer.
QNumber make_large_int(mpz_srcptr n) {
  QNumber q;
  // Gmp_alloc starts the block at 0/1, so setting the numerator alone gives a normalised integer.
  mpq_ptr block = Gmp_alloc();
  mpz_set(mpq_numref(block), n);
  q.gmp = block;
  q.den = 0;
  return q;
}

// Also used for -2^63 when a value is made large. Like the other casts to long and unsigned long
// here, it relies on long being 64 bits wide.
void mpz_set_i64(mpz_ptr z, std::int64_t v) {
  mpz_set_si(z, static_cast<long>(v));
}

// Sets z to the numerator of q.
void num_to_mpz(mpz_ptr z, const QNumber& q) {
  if (q.den == 0) {
    mpz_set(z, mpq_numref(q.gmp));
  } else {
    mpz_set_i64(z, q.num);
  }
}

// z += x * y and z -= x * y for a machine word y that is not -2^63.
void addmul_i64(mpz_ptr z, mpz_srcptr x, std::int64_t y) {
  // GMP's word-sized addmul takes an unsigned factor, so a negative y becomes a subtraction of its
  // magnitude.
  if (y >= 0) {
    mpz_addmul_ui(z, x, static_cast<unsigned long>(y));
  } else {
    mpz_submul_ui(z, x, static_cast<unsigned long>(uabs(y)));
  }
}

void mul_i64(mpz_ptr z, mpz_srcptr x, std::int64_t y) {
  mpz_mul_si(z, x, static_cast<long>(y));
}

// Whether a GMP integer fits a 32-bit signed integer.
bool fits_32(mpz_srcptr z) {
  return mpz_cmp_si(z, INT32_MIN) >= 0 && mpz_cmp_si(z, INT32_MAX) <= 0;
}

// The result of building a value afresh from a normalised GMP rational:
// small when both words fit 32 bits.
QNumber from_normal_mpq(mpq_srcptr v) {
  // The limit is 32 bits although small words hold 64, so an integer such as 2^40 comes out large
  // here but small from QNumber_from_long. Code must therefore not infer magnitude from the form.
  if (fits_32(mpq_numref(v)) && fits_32(mpq_denref(v))) {
    return make_small(mpz_get_si(mpq_numref(v)), mpz_get_si(mpq_denref(v)));
  }
  return make_large_from(v);
}

// Small addition or subtraction; false when a test fails.
bool small_add(QNumber* res, const QNumber& a, const QNumber& b, bool minus) {
  // The words are read into locals first because res is usually a itself and b may be the same
  // object too. Nothing is stored until every test has passed, so a false return leaves the
  // operands intact for the GMP retry.
  const std::int64_t p = a.num, q = a.den, r = b.num, s = b.den;
  std::int64_t w;
  if (q == 1 && s == 1) {
    if (!(minus ? sub_ok(&w, p, r) : add_ok(&w, p, r))) return false;
    *res = make_small(w, 1);
    return true;
  }
  // Worked example, 1/6 + 1/10: g = 2, t = 1 * 5 = 5, u = 1 * 3 = 3 and w = 8. Then h = gcd(8, 2)
  // = 2, the denominator is 3 * 5 = 15 and the result is 4/15.
  const std::int64_t g = gcd_small(q, s);
  std::int64_t t, u, d;
  if (!mul_ok(&t, p, s / g) || !mul_ok(&u, r, q / g)) return false;
  if (!(minus ? sub_ok(&w, t, u) : add_ok(&w, t, u))) return false;
  // Any factor w still shares with the denominator must divide g, so this small gcd fully reduces
  // the result. When w is 0 both denominators equal g, hence h = g and the result is 0/1.
  const std::int64_t h = gcd_small(w, g);
  if (!mul_ok(&d, q / g, s / h)) return false;
  *res = make_small(w / h, d);
  return true;
}

// Small multiplication with cross-cancellation; false when a test fails.
bool small_mul(QNumber* res, const QNumber& a, const QNumber& b) {
  const std::int64_t p = a.num, q = a.den, r = b.num, s = b.den;
  std::int64_t n, d;
  if (q == 1 && s == 1) {
    if (!mul_ok(&n, p, r)) return false;
    *res = make_small(n, 1);
    return true;
  }
  // Cancelling each numerator against the other denominator leaves a reduced product, with no gcd
  // needed afterwards. For 2/3 * 9/4, g = 2 and h = 3, so n = 1 * 3 = 3 and d = 1 * 2 = 2. A zero
  // numerator gives g = s or h = q, which brings the denominator down to 1.
  const std::int64_t g = gcd_small(p, s), h = gcd_small(r, q);
  if (!mul_ok(&n, p / g, r / h) || !mul_ok(&d, q / h, s / g)) return false;
  *res = make_small(n, d);
  return true;
}

// a := a +- b in GMP (a large).
void big_add(mpq_ptr a, const QNumber& b, bool minus) {
  if (b.den == 0) {
    if (minus) {
      mpq_sub(a, a, b.gmp);
    } else {
      mpq_add(a, a, b.gmp);
    }
    return;
  }
  mpz_ptr P = mpq_numref(a);
  mpz_ptr Q = mpq_denref(a);
  // The negation cannot overflow because a small numerator is never -2^63.
  const std::int64_t r = minus ? -b.num : b.num;
  const std::int64_t s = b.den;
  // Two integers need no gcd work, and the denominator stays 1.
  if (s == 1 && mpz_cmp_ui(Q, 1) == 0) {
    if (r >= 0) {
      mpz_add_ui(P, P, static_cast<unsigned long>(r));
    } else {
      mpz_sub_ui(P, P, static_cast<unsigned long>(uabs(r)));
    }
    return;
  }
  // P/Q + r/s: g = gcd(Q, s), P := P*(s/g) + r*(Q/g), h = gcd(P, g),
  // P := P/h, Q := (Q/g)*(s/h).
  const unsigned long su = static_cast<unsigned long>(s);
  // With a null first argument mpz_gcd_ui only returns the gcd. It divides s, which is positive,
  // so it fits a word and is not 0.
  const unsigned long g = mpz_gcd_ui(nullptr, Q, su);
  mpz_t qg;
  mpz_init(qg);
  // Q/g is kept in a temporary because it is needed twice: for the new numerator, and for the new
  // denominator after h is known.
  mpz_divexact_ui(qg, Q, g);
  mpz_mul_ui(P, P, su / g);
  addmul_i64(P, qg, r);
  const unsigned long h = mpz_gcd_ui(nullptr, P, g);
  mpz_divexact_ui(P, P, h);
  mpz_mul_ui(Q, qg, su / h);
  mpz_clear(qg);
}

// a := a * b in GMP (a large, b not a small zero).
void big_mul(mpq_ptr a, const QNumber& b) {
  if (b.den == 0) {
    mpq_mul(a, a, b.gmp);
    return;
  }
  mpz_ptr P = mpq_numref(a);
  mpz_ptr Q = mpq_denref(a);
  const std::int64_t r = b.num;
  const unsigned long s = static_cast<unsigned long>(b.den);
  // r must not be 0 here: the gcd of Q and 0 is Q itself, which may not fit the returned word.
  // QNumber_operator_self_mul_big handles a small zero before calling.
  const unsigned long ra = static_cast<unsigned long>(uabs(r));
  // Cross-cancellation: g = gcd(P, s), h = gcd(r, Q).
  const unsigned long g = mpz_gcd_ui(nullptr, P, s);
  const unsigned long h = mpz_gcd_ui(nullptr, Q, ra);
  mpz_divexact_ui(P, P, g);
  // h divides the magnitude of r, so the signed division is exact and the sign of r passes into P,
  // while Q stays positive.
  mul_i64(P, P, r / static_cast<std::int64_t>(h));
  mpz_divexact_ui(Q, Q, h);
  mpz_mul_ui(Q, Q, s / g);
}

} // namespace

// ---------------------------------------------------------------------------
// Value semantics

QNumber::QNumber(const QNumber& other) : den(other.den) {
  // The tag is copied before the allocation, which is harmless if that throws: the destructor does
  // not run for an object whose constructor did not finish.
  if (other.den == 0) {
    gmp = Gmp_alloc();
    mpq_set(gmp, other.gmp);
  } else {
    num = other.num;
  }
}

QNumber& QNumber::operator=(const QNumber& other) {
  if (this == &other) return *this;
  if (other.den == 0) {
    // A target that is already large keeps its block and only has the value overwritten. Otherwise
    // the tag changes after the allocation succeeds, so a throw leaves the old small value in
    // place.
    if (den != 0) {
      gmp = Gmp_alloc();
      den = 0;
    }
    mpq_set(gmp, other.gmp);
  } else {
    QNumber_clean_gmp(this);
    num = other.num;
    den = other.den;
  }
  return *this;
}

QNumber& QNumber::operator=(QNumber&& other) noexcept {
  if (this == &other) return *this;
  // The old block is released before the union is overwritten, since the pointer would otherwise
  // be lost. The self-assignment test above keeps this from destroying the source.
  QNumber_clean_gmp(this);
  den = other.den;
  if (other.den == 0) {
    gmp = other.gmp;
    // Resetting the source to 0/1 leaves a single owner, so its destructor will not free the block
    // that was just taken.
    other.num = 0;
    other.den = 1;
  } else {
    num = other.num;
  }
  return *this;
}

QNumber::~QNumber() {
  if (den == 0) Gmp_free(gmp);
}

// ---------------------------------------------------------------------------
// Construction and storage

mpq_ptr Gmp_alloc() {
  mpq_ptr block = ALLOC(__mpq_struct, 1);
  if (block == nullptr) throw std::bad_alloc();
  // ALLOC gives raw storage, so the rational must be initialised before any other GMP call touches
  // it. Gmp_free undoes the two steps in reverse order.
  mpq_init(block);
  return block;
}

void Gmp_free(mpq_ptr block) {
  if (block == nullptr) return;
  mpq_clear(block);
  FREE(block);
}

// A pool must later be cleared with the same count, because each element owns its own GMP storage.
void init_mpz_pool(mpz_ptr pool, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    mpz_init(pool + i);
}

void clean_mpz_pool(mpz_ptr pool, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    mpz_clear(pool + i);
}

QNumber QNumber_from_nothing() {
  return QNumber();
}

QNumber QNumber_from_long(std::int64_t n) {
  return make_int(n);
}

QNumber QNumber_from_two_longs(std::int64_t n, std::int64_t d) {
  QNumber q = make_small(n, d);
  // This must run before normalising, whose small path negates words. For -2^63 over 2 the value
  // turns large first, and GMP then reduces it to -2^62 over 1, still in the large form.
  QNumber_fix_int_min(&q);
  QNumber_normalize(&q);
  return q;
}

QNumber QNumber_make_number_from_unsigned_long_long(unsigned long long n) {
  if (n <= static_cast<unsigned long long>(INT64_MAX)) {
    return make_small(static_cast<std::int64_t>(n), 1);
  }
  // Reached from 2^63 upwards. The largest 64-bit value has 20 decimal digits, so the buffer has
  // room, and going through text avoids depending on the width of unsigned long.
  char text[32];
  std::snprintf(text, sizeof(text), "%llu", n);
  mpz_t z;
  mpz_init_set_str(z, text, 10);
  QNumber q = make_large_int(z);
  mpz_clear(z);
  return q;
}

QNumber QNumber_from_two_mpzs(mpz_srcptr n, mpz_srcptr d) {
  mpq_t v;
  mpq_init(v);
  mpz_set(mpq_numref(v), n);
  mpz_set(mpq_denref(v), d);
  // Canonicalising reduces the fraction and makes the denominator positive, which from_normal_mpq
  // requires: 6/-4 becomes -3/2 and is then returned small.
  mpq_canonicalize(v);
  QNumber q = from_normal_mpq(v);
  mpq_clear(v);
  return q;
}

QNumber QNumber_from_mpq(mpq_srcptr v) {
  // Going through the numerator and denominator works on a copy, so v may be unnormalised and is
  // left unchanged.
  return QNumber_from_two_mpzs(mpq_numref(v), mpq_denref(v));
}

QNumber QNumber_assign(mpz_srcptr n, mpz_srcptr d) {
  QNumber q;
  q.gmp = Gmp_alloc();
  q.den = 0;
  mpz_set(mpq_numref(q.gmp), n);
  mpz_set(mpq_denref(q.gmp), d);
  mpq_canonicalize(q.gmp);
  return q;
}

QNumber QNumber_from_other(const QNumber& q) {
  return QNumber(q);
}

QNumber* QNumber_copy_to_heap(const QNumber& q) {
  return new QNumber(q);
}

void QNumber_make_big(QNumber* q) {
  // Both words are saved first because storing the block pointer overwrites the numerator in the
  // union. A value that is already large must not be passed, as its 0 denominator and pointer
  // would be read as numbers.
  const std::int64_t n = q->num, d = q->den;
  mpq_ptr block = Gmp_alloc();
  mpz_set_i64(mpq_numref(block), n);
  mpz_set_i64(mpq_denref(block), d);
  q->gmp = block;
  q->den = 0;
}

bool QNumber_fix_int_min(QNumber* q) {
  if (q->den != 0 && (q->num == kIntMin || q->den == kIntMin)) {
    QNumber_make_big(q);
    return true;
  }
  return false;
}

void QNumber_clean_gmp(QNumber* q) {
  if (q->den != 0) return;
  // The block is freed while the pointer is still readable; writing num then replaces it.
  Gmp_free(q->gmp);
  q->num = 0;
  q->den = 1;
}

bool QNumber_big(const QNumber& q) {
  return q.den == 0;
}

void QNumber_normalize(QNumber* q) {
  if (q->den == 0) {
    // Zero gets denominator 1; otherwise divide by the gcd unless the
    // denominator is +-1; then move the sign to the numerator.
    mpq_canonicalize(q->gmp);
    return;
  }
  if (q->num == 0) {
    q->den = 1;
    return;
  }
  // For 6/-4, g = 2 gives 3/-2, and the sign move below gives -3/2. Neither word may be -2^63, or
  // those negations would overflow.
  const std::int64_t g = gcd_small(q->num, q->den);
  q->num /= g;
  q->den /= g;
  if (q->den < 0) {
    q->num = -q->num;
    q->den = -q->den;
  }
}

int QNumber_integer_from_string(const char* text, char** /*unused*/, int base, QNumber* result) {
  if (text == nullptr) return -1;
  mpz_t z;
  mpz_init(z);
  // Parsing goes into a temporary, so a rejected text leaves *result alone.
  if (mpz_set_str(z, text, base) != 0) {
    mpz_clear(z);
    return -1;
  }
  if (fits_32(z)) {
    *result = make_small(mpz_get_si(z), 1);
  } else {
    *result = make_large_int(z);
  }
  mpz_clear(z);
  return 0;
}

char* QNumber_print_integer(const QNumber& q, int base) {
  mpz_t z;
  mpz_init(z);
  num_to_mpz(z, q);
  // mpz_sizeinbase counts digits only; the 2 extra bytes are for a minus sign and the terminating
  // zero.
  const std::size_t size = mpz_sizeinbase(z, base) + 2;
  char* text = ALLOC(char, size);
  if (text == nullptr) throw std::bad_alloc();
  mpz_get_str(text, base, z);
  mpz_clear(z);
  for (char* c = text; *c != '\0'; ++c) {
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  }
  return text;
}

// ---------------------------------------------------------------------------
// Arithmetic

void QNumber_operator_self_plus_big(QNumber* a, const QNumber& b) {
  // The copy keeps b's value and form fixed while a is converted and overwritten. Being a separate
  // object, it ends the recursion after one step.
  if (a == &b) {
    const QNumber copy(b);
    QNumber_operator_self_plus_big(a, copy);
    return;
  }
  if (a->den != 0) QNumber_make_big(a);
  big_add(a->gmp, b, false);
}

void QNumber_operator_self_minus_big(QNumber* a, const QNumber& b) {
  if (a == &b) {
    const QNumber copy(b);
    QNumber_operator_self_minus_big(a, copy);
    return;
  }
  if (a->den != 0) QNumber_make_big(a);
  big_add(a->gmp, b, true);
}

void QNumber_operator_self_mul_big(QNumber* a, const QNumber& b) {
  if (a == &b) {
    const QNumber copy(b);
    QNumber_operator_self_mul_big(a, copy);
    return;
  }
  if (b.den != 0 && b.num == 0) {
    // The one way back from the large form: anything times a small zero.
    QNumber_clean_gmp(a);
    *a = QNumber();
    return;
  }
  if (a->den != 0) QNumber_make_big(a);
  big_mul(a->gmp, b);
}

void QNumber_operator_self_plus(QNumber* a, const QNumber& b) {
  if (a->den != 0 && b.den != 0 && small_add(a, *a, b, false)) return;
  QNumber_operator_self_plus_big(a, b);
}

void QNumber_operator_self_minus(QNumber* a, const QNumber& b) {
  if (a->den != 0 && b.den != 0 && small_add(a, *a, b, true)) return;
  QNumber_operator_self_minus_big(a, b);
}

void QNumber_operator_self_mul(QNumber* a, const QNumber& b) {
  if (a->den != 0 && b.den != 0 && small_mul(a, *a, b)) return;
  QNumber_operator_self_mul_big(a, b);
}

void QNumber_operator_self_div(QNumber* a, const QNumber& b) {
  // The inverse is complete before *a changes, so dividing a value by itself works. A large b
  // gives a large inverse, which sends the multiplication to GMP.
  const QNumber inverse = QNumber_inv(b);
  QNumber_operator_self_mul(a, inverse);
}

QNumber QNumber_operator_plus(const QNumber& a, const QNumber& b) {
  // Working on a copy leaves both operands unchanged; if a is large this copies its block.
  QNumber r(a);
  QNumber_operator_self_plus(&r, b);
  return r;
}

QNumber QNumber_operator_minus(const QNumber& a, const QNumber& b) {
  QNumber r(a);
  QNumber_operator_self_minus(&r, b);
  return r;
}

QNumber QNumber_operator_mul(const QNumber& a, const QNumber& b) {
  QNumber r(a);
  QNumber_operator_self_mul(&r, b);
  return r;
}

QNumber QNumber_operator_div(const QNumber& a, const QNumber& b) {
  QNumber r(a);
  QNumber_operator_self_div(&r, b);
  return r;
}

void QNumber_self_neg(QNumber* a) {
  if (a->den == 0) {
    mpq_neg(a->gmp, a->gmp);
  } else {
    a->num = -a->num;
  }
}

QNumber QNumber_neg(const QNumber& a) {
  QNumber r(a);
  QNumber_self_neg(&r);
  return r;
}

QNumber QNumber_operator_unaray_minus(const QNumber& a) {
  return QNumber_neg(a);
}

QNumber QNumber_abs(const QNumber& a) {
  QNumber r(a);
  if (r.den == 0) {
    mpq_abs(r.gmp, r.gmp);
  } else if (r.num < 0) {
    r.num = -r.num;
  }
  return r;
}

QNumber QNumber_inv(const QNumber& a) {
  QNumber r(a);
  if (r.den == 0) {
    mpq_inv(r.gmp, r.gmp);
  } else {
    // Swapping can put a negative word in the denominator, which normalising repairs: -2/3 becomes
    // 3/-2 and then -3/2. A zero input is excluded because the swap would set den to 0, the tag of
    // the large form.
    const std::int64_t n = r.num;
    r.num = r.den;
    r.den = n;
    QNumber_fix_int_min(&r);
    QNumber_normalize(&r);
  }
  return r;
}

void QNumber_self_addmul(QNumber* a, const QNumber& b, const QNumber& c) {
  // The product is a separate value, so a may be the same object as b or c. If it had to go large,
  // the addition makes *a large too.
  const QNumber product = QNumber_operator_mul(b, c);
  QNumber_operator_self_plus(a, product);
}

QNumber QNumber_floor(const QNumber& a) {
  if (QNumber_is_integer(a)) return QNumber(a);
  if (a.den != 0) {
    // Division truncates toward zero, so a negative non-integer needs one more step down: -7/2
    // gives -3, then -4. Integers must have returned above, or -4 would become -5.
    std::int64_t f = a.num / a.den;
    if (a.num < 0) f -= 1;
    return make_int(f);
  }
  mpz_t z;
  mpz_init(z);
  mpz_fdiv_q(z, mpq_numref(a.gmp), mpq_denref(a.gmp));
  QNumber r = make_large_int(z);
  mpz_clear(z);
  return r;
}

QNumber QNumber_get_num(const QNumber& a) {
  if (a.den != 0) return make_small(a.num, 1);
  mpz_t one;
  mpz_init_set_ui(one, 1);
  // Goes through the 32-bit rule, so a large fraction with a short numerator yields a small
  // integer.
  QNumber r = QNumber_from_two_mpzs(mpq_numref(a.gmp), one);
  mpz_clear(one);
  return r;
}

QNumber QNumber_get_den(const QNumber& a) {
  if (a.den != 0) return make_small(a.den, 1);
  mpz_t one;
  mpz_init_set_ui(one, 1);
  QNumber r = QNumber_from_two_mpzs(mpq_denref(a.gmp), one);
  mpz_clear(one);
  return r;
}

std::int64_t QNumber_gcd_long(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(gcd_u(uabs(a), uabs(b)));
}

QNumber QNumber_gcd(const QNumber& a, const QNumber& b) {
  // Zeros are settled first, so the mixed case below never takes a gcd with a zero word, whose
  // result could be as long as the large operand.
  if (QNumber_sgn(a) == 0) return QNumber_abs(QNumber_get_num(b));
  if (QNumber_sgn(b) == 0) return QNumber_abs(QNumber_get_num(a));
  if (a.den != 0 && b.den != 0) return make_small(gcd_small(a.num, b.num), 1);
  if (a.den != 0 || b.den != 0) {
    const std::int64_t s = a.den != 0 ? a.num : b.num;
    mpz_srcptr l = a.den != 0 ? mpq_numref(b.gmp) : mpq_numref(a.gmp);
    const unsigned long g = mpz_gcd_ui(nullptr, l, static_cast<unsigned long>(uabs(s)));
    if (g <= static_cast<unsigned long>(INT64_MAX))
      return make_small(static_cast<std::int64_t>(g), 1);
    mpz_t z;
    mpz_init_set_ui(z, g);
    QNumber r = make_large_int(z);
    mpz_clear(z);
    return r;
  }
  mpz_t z;
  mpz_init(z);
  mpz_gcd(z, mpq_numref(a.gmp), mpq_numref(b.gmp));
  QNumber r = make_large_int(z);
  mpz_clear(z);
  return r;
}

bool QNumber_divides(const QNumber& a, const QNumber& b) {
  if (a.den != 0 && b.den != 0) return b.num % a.num == 0;
  mpz_t x, y;
  mpz_init(x);
  mpz_init(y);
  // Mixed forms are brought to plain GMP integers; only the numerators are copied, so any
  // denominators have no effect.
  num_to_mpz(x, a);
  num_to_mpz(y, b);
  const bool result = mpz_divisible_p(y, x) != 0;
  mpz_clear(x);
  mpz_clear(y);
  return result;
}

void QNumber_divmod(const QNumber& a, const QNumber& b, QNumber* quotient, QNumber* remainder) {
  if (a.den != 0 && b.den != 0) {
    // For -7 and 2 this gives quotient -3 and remainder -1, whereas the GMP path below gives -4
    // and 1. The divisor must be nonzero on both paths.
    const ldiv_t r = std::ldiv(a.num, b.num);
    // Read both operands before writing: the outputs may alias them.
    *quotient = make_int(r.quot);
    *remainder = make_int(r.rem);
    return;
  }
  mpz_t x, y, q, r;
  mpz_init(x);
  mpz_init(y);
  mpz_init(q);
  mpz_init(r);
  num_to_mpz(x, a);
  num_to_mpz(y, b);
  // Results land in temporaries, so both operands have been fully read before either output is
  // written.
  mpz_fdiv_qr(q, r, x, y);
  *quotient = make_large_int(q);
  *remainder = make_large_int(r);
  mpz_clear(x);
  mpz_clear(y);
  mpz_clear(q);
  mpz_clear(r);
}

bool QNumber_add_overflow(std::int64_t* result, std::int64_t x, std::int64_t y) {
  std::int64_t r;
  // The local keeps *result unchanged on overflow. Unlike add_ok, this check accepts an exact
  // result of -2^63.
  if (__builtin_add_overflow(x, y, &r)) return true;
  *result = r;
  return false;
}

bool QNumber_sub_overflow(std::int64_t* result, std::int64_t x, std::int64_t y) {
  std::int64_t r;
  if (__builtin_sub_overflow(x, y, &r)) return true;
  *result = r;
  return false;
}

bool QNumber_mul_overflow(std::int64_t* result, std::int64_t x, std::int64_t y) {
  std::int64_t r;
  if (__builtin_mul_overflow(x, y, &r)) return true;
  *result = r;
  return false;
}

bool QNumber_div_overflow(std::int64_t* result, std::int64_t x, std::int64_t y) {
  // The one quotient out of range is -2^63 / -1 = 2^63; y must not be 0.
  if (x == kIntMin && y == -1) return true;
  *result = x / y;
  return false;
}

// ---------------------------------------------------------------------------
// Comparisons and tests

bool QNumber_operator_less_than_both_small(const QNumber& a, const QNumber& b) {
  const std::int64_t p = a.num, q = a.den, r = b.num, s = b.den;
  // Differing signs, or a zero on the right, decide the order without multiplying. Past these two
  // lines r is nonzero, so gn is a valid divisor.
  if (p < 0 && r >= 0) return true;
  if (p >= 0 && r <= 0) return false;
  if (q == 1 && s == 1) return p < r;
  // Compares p * s with r * q after removing common factors, which keeps the order because both
  // gcds are positive. For 1/6 < 1/4, gd = 2, so left = 1 * 2 = 2 and right = 1 * 3 = 3, giving
  // true.
  const std::int64_t gn = gcd_small(p, r), gd = gcd_small(q, s);
  std::int64_t left, right;
  if (mul_ok(&left, p / gn, s / gd) && mul_ok(&right, r / gn, q / gd)) return left < right;
  // If a product does not fit, a copy of a is made large and GMP compares exactly; a itself keeps
  // its form.
  QNumber big(a);
  QNumber_make_big(&big);
  return mpq_cmp_si(big.gmp, static_cast<long>(r), static_cast<unsigned long>(s)) < 0;
}

bool QNumber_operator_less_than_n_small(const QNumber& a, const QNumber& b) {
  const int sa = QNumber_sgn(a), sb = mpq_sgn(b.gmp);
  if (sa < 0 && sb >= 0) return true;
  if (sa >= 0 && sb <= 0) return false;
  // The operands are swapped to suit GMP's call, so a < b is asked as b > a.
  return mpq_cmp_si(b.gmp, static_cast<long>(a.num), static_cast<unsigned long>(a.den)) > 0;
}

bool QNumber_operator_less_than_r_small(const QNumber& a, const QNumber& b) {
  const int sa = mpq_sgn(a.gmp), sb = QNumber_sgn(b);
  if (sa < 0 && sb >= 0) return true;
  if (sa >= 0 && sb <= 0) return false;
  return mpq_cmp_si(a.gmp, static_cast<long>(b.num), static_cast<unsigned long>(b.den)) < 0;
}

bool QNumber_operator_less_than_both_big(const QNumber& a, const QNumber& b) {
  return mpq_cmp(a.gmp, b.gmp) < 0;
}

bool QNumber_operator_less_than(const QNumber& a, const QNumber& b) {
  if (a.den != 0) {
    return b.den != 0 ? QNumber_operator_less_than_both_small(a, b)
                      : QNumber_operator_less_than_n_small(a, b);
  }
  return b.den != 0 ? QNumber_operator_less_than_r_small(a, b)
                    : QNumber_operator_less_than_both_big(a, b);
}

bool QNumber_operator_more_than(const QNumber& a, const QNumber& b) {
  return QNumber_operator_less_than(b, a);
}

bool QNumber_operator_less_than_or_equals(const QNumber& a, const QNumber& b) {
  return QNumber_operator_equals(a, b) || QNumber_operator_less_than(a, b);
}

bool QNumber_operator_more_than_or_equals(const QNumber& a, const QNumber& b) {
  return QNumber_operator_equals(a, b) || QNumber_operator_less_than(b, a);
}

bool QNumber_operator_equals(const QNumber& a, const QNumber& b) {
  // Comparing word by word is enough only because small values are reduced with a positive
  // denominator; an unnormalised 2/4 would not equal 1/2.
  if (a.den != 0 && b.den != 0) return a.num == b.num && a.den == b.den;
  if (a.den == 0 && b.den == 0) return mpq_equal(a.gmp, b.gmp) != 0;
  const QNumber& big = a.den == 0 ? a : b;
  const QNumber& small = a.den == 0 ? b : a;
  // A small and a large value can be the same number, so mixed forms are compared by value.
  return mpq_cmp_si(big.gmp, static_cast<long>(small.num), static_cast<unsigned long>(small.den)) ==
         0;
}

bool QNumber_operator_not_equal(const QNumber& a, const QNumber& b) {
  return !QNumber_operator_equals(a, b);
}

int QNumber_cmp(const QNumber& a, const QNumber& b) {
  if (QNumber_operator_less_than(a, b)) return -1;
  return QNumber_operator_equals(a, b) ? 0 : 1;
}

int QNumber_sgn(const QNumber& a) {
  if (a.den == 0) return mpq_sgn(a.gmp);
  // The denominator is positive, so the numerator alone carries the sign.
  return (a.num > 0) - (a.num < 0);
}

bool QNumber_is_integer(const QNumber& a) {
  // Testing for a denominator of 1 relies on normal form: an unreduced 4/2 would not count as an
  // integer.
  return a.den == 1 || (a.den == 0 && mpz_cmp_ui(mpq_denref(a.gmp), 1) == 0);
}

bool QNumber_is_int_normal(const QNumber& a) {
  return a.den == 1;
}

bool QNumber_is_int_big(const QNumber& a) {
  return a.den == 0 && mpz_cmp_ui(mpq_denref(a.gmp), 1) == 0;
}

bool QNumber_self_to_int(const QNumber& a, int* result) {
  // A large value is refused even when its number would fit an int, because its tag is 0.
  if (a.den != 1) return false;
  *result = static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(a.num)));
  return true;
}
