// ADD arrays and the word circuits over them. Local vectors of ADDs own one
// reference per element; each intermediate ADD is released once used.
#include "tessel/core/enc/AddArray.h"

#include "tessel/core/wff/operators.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/parser_lineno.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace {

using Bits = std::vector<add_ptr>; // one reference per element

// Builds word arithmetic, comparison, shifting and selection as circuits over arrays with one ADD
// per bit, least significant bit at index 0. The public functions borrow their operand arrays and
// mostly pass the bits to shared helpers: one adder serves addition, subtraction and the order
// comparisons, and division repeats those once per bit. Integers such as shift amounts and widths
// come as one-element arrays with NUMBER leaves. Errors that depend on the assignment, such as a
// zero divisor, become FAILURE leaves inside the result instead of stopping the construction. A
// returned array owns its elements until AddArray_destroy.
const char* const SHIFT_LEFT_RANGE = "Right operand of left-shift is out of range";
const char* const SHIFT_RIGHT_RANGE = "Right operand of right-shift is out of range";
const char* const ROTATE_RANGE = "Right operand of rotate operation is out of range";

TesselEnv_ptr env_of(DDMgr_ptr dd) {
  return EnvObject_get_environment(ENV_OBJECT(dd));
}

// Gives back one reference per element, so it must not be used on a Bits that only borrows its
// elements, such as those filled by swap_signs.
void release(DDMgr_ptr dd, Bits& bits) {
  for (add_ptr a : bits)
    add_free(dd, a);
  bits.clear();
}

// The references move from bits into the new array; the caller must not release them again.
AddArray_ptr wrap(Bits&& bits) {
  auto* r = new AddArray;
  r->elems = std::move(bits);
  return r;
}

// Replaces *slot by the new value, releasing the old one.
void assign(DDMgr_ptr dd, add_ptr* slot, add_ptr value) {
  // The new value is an argument, so it is already computed here and may have been built from the
  // old one, as in r = r or x. Its reference passes to the slot.
  add_free(dd, *slot);
  *slot = value;
}

int width(const AddArray* a) {
  return static_cast<int>(a->elems.size());
}

// The ripple-carry adder: a + b + carry_in; the carry out when asked for.
Bits adder(DDMgr_ptr dd, const Bits& a, const Bits& b, add_ptr carry_in, add_ptr* carry_out) {
  // Both operands need the same width, since a's size drives the loop. Width 2, 3 + 1: bit 0 gives
  // sum 0 and carry 1, bit 1 gives sum 0 and carry 1, so the sum is 0 with carry out 1.
  Bits sum;
  // carry_in stays the caller's; the duplicate is what the loop replaces.
  add_ptr c = add_dup(carry_in);
  for (std::size_t i = 0; i < a.size(); ++i) {
    add_ptr x = add_xor(dd, a[i], b[i]);
    sum.push_back(add_xor(dd, x, c));
    add_ptr both = add_and(dd, a[i], b[i]);
    add_ptr prop = add_and(dd, x, c);
    add_free(dd, x);
    assign(dd, &c, add_or(dd, both, prop));
    add_free(dd, both);
    add_free(dd, prop);
  }
  // The last carry either passes to the caller with its reference or is released.
  if (carry_out != nullptr) {
    *carry_out = c;
  } else {
    add_free(dd, c);
  }
  return sum;
}

Bits negated(DDMgr_ptr dd, const Bits& a) {
  Bits r;
  for (add_ptr x : a)
    r.push_back(add_not(dd, x));
  return r;
}

// a - b, with the carry out (1 exactly when a >= b unsigned) when asked for.
Bits subtract(DDMgr_ptr dd, const Bits& a, const Bits& b, add_ptr* carry_out) {
  // Two's complement: a + not b + 1. In 4 bits, 5 - 3 is 5 + 12 + 1 = 18, that is 2 with carry 1;
  // 3 - 5 is 3 + 10 + 1 = 14 with carry 0.
  Bits nb = negated(dd, b);
  add_ptr one = add_true(dd);
  Bits r = adder(dd, a, nb, one, carry_out);
  add_free(dd, one);
  release(dd, nb);
  return r;
}

// Takes the carry of not a + b without a carry in, which is set exactly when b > a. In 4 bits, 3 <
// 5 gives 12 + 5 = 17, a carry; equal operands give 15, no carry.
add_ptr unsigned_less(DDMgr_ptr dd, const Bits& a, const Bits& b) {
  Bits na = negated(dd, a);
  add_ptr zero = add_false(dd);
  add_ptr carry = nullptr;
  Bits s = adder(dd, na, b, zero, &carry);
  release(dd, s);
  release(dd, na);
  add_free(dd, zero);
  return carry;
}

// The carry of b - a is 1 exactly when b >= a; the difference itself is dropped.
add_ptr unsigned_less_equal(DDMgr_ptr dd, const Bits& a, const Bits& b) {
  add_ptr carry = nullptr;
  Bits s = subtract(dd, b, a, &carry);
  release(dd, s);
  return carry;
}

// On the bits of a word this tests for a non-zero value; no bits give FALSE.
add_ptr disjunction(DDMgr_ptr dd, const Bits& a) {
  add_ptr r = add_false(dd);
  for (auto it = a.rbegin(); it != a.rend(); ++it)
    assign(dd, &r, add_or(dd, r, *it));
  return r;
}

Bits constant(DDMgr_ptr dd, std::uint64_t value, int n) {
  Bits r;
  for (int i = 0; i < n; ++i) {
    // The test i < 64 comes first because shifting a 64-bit value by 64 or more is undefined;
    // higher bits are FALSE. Value 6 in 4 bits gives FALSE, TRUE, TRUE, FALSE.
    r.push_back(i < 64 && ((value >> i) & 1U) != 0 ? add_true(dd) : add_false(dd));
  }
  return r;
}

// The FAILURE leaf of the message, at the line of the node being evaluated.
add_ptr failure_leaf(DDMgr_ptr dd, const char* message, FailureKind kind) {
  ErrorMgr_ptr errors = TesselEnv_errors(env_of(dd));
  node_ptr subject = ErrorMgr_get_the_node(errors);
  // Without a current node the parser's line counter is used.
  int line = subject != Nil ? node_get_lineno(subject) : tessel_yylineno;
  node_ptr failure = ErrorMgr_failure_make(errors, message, kind, line);
  return add_leaf(dd, failure);
}

// Every element e becomes ITE(z, e, failure).
void guard(DDMgr_ptr dd, Bits& bits, add_ptr z, add_ptr failure) {
  for (add_ptr& e : bits)
    assign(dd, &e, add_ifthenelse(dd, z, e, failure));
}

Bits ite(DDMgr_ptr dd, add_ptr c, const Bits& t, const Bits& e) {
  Bits r;
  for (std::size_t i = 0; i < t.size(); ++i)
    r.push_back(add_ifthenelse(dd, c, t[i], e[i]));
  return r;
}

// Shifts r up by one, the new low bit a copy of low.
void shift_in(DDMgr_ptr dd, Bits& r, add_ptr low) {
  // Only the top element loses its reference and only the new low one gains one; those between
  // just move, from the top down so that none is overwritten before it is copied. r must not be
  // empty.
  add_free(dd, r.back());
  for (std::size_t i = r.size() - 1; i > 0; --i)
    r[i] = r[i - 1];
  r[0] = add_dup(low);
}

// Restoring division, one quotient bit per step from the top: shift the next bit of a into r,
// subtract b if it fits. In 3 bits, 7 / 2: r = 1, no; r = 3, yes, leaves 1; r = 3, yes, leaves 1;
// quotient 011, remainder 1. After each shift r is at most a >> j, so the bit shifted out is
// always 0.
void unsigned_division(DDMgr_ptr dd, const Bits& a, const Bits& b, Bits* q, Bits* rem) {
  const std::size_t n = a.size();
  Bits r = constant(dd, 0, static_cast<int>(n));
  Bits quotient(n, nullptr);
  for (std::size_t j = n; j-- > 0;) {
    shift_in(dd, r, a[j]);
    add_ptr c = unsigned_less_equal(dd, b, r);
    Bits masked;
    // Masking b by c subtracts either b or 0, which saves choosing between two remainders.
    for (add_ptr x : b)
      masked.push_back(add_and(dd, x, c));
    Bits next = subtract(dd, r, masked, nullptr);
    release(dd, masked);
    release(dd, r);
    r = std::move(next);
    quotient[j] = c;
  }
  // The loop does not treat b = 0 specially; those assignments are overwritten here in both
  // results.
  add_ptr z = disjunction(dd, b);
  add_ptr f = failure_leaf(dd, "Division by zero", FAILURE_DIV_BY_ZERO);
  guard(dd, quotient, z, f);
  guard(dd, r, z, f);
  add_free(dd, z);
  add_free(dd, f);
  *q = std::move(quotient);
  *rem = std::move(r);
}

void signed_division(DDMgr_ptr dd, const Bits& a, const Bits& b, Bits* q, Bits* rem) {
  const std::size_t n = a.size();
  Bits r;
  // r starts as copies of a's sign, so r and a together form the dividend sign-extended to double
  // width.
  for (std::size_t i = 0; i < n; ++i)
    r.push_back(add_dup(a[n - 1]));
  Bits quotient(n, nullptr);
  for (std::size_t j = n; j-- > 0;) {
    // In 4 bits, -7 / 2: r goes -1, -2, -4 and the trial sums 1 and 0 are refused, then -2 is
    // kept; the last shift gives -3, and -1 is kept. The quotient bits 0011 are negated to -3,
    // with remainder -1.
    shift_in(dd, r, a[j]);
    add_ptr zero = add_false(dd);
    Bits s = adder(dd, r, b, zero, nullptr);
    add_free(dd, zero);
    Bits d = subtract(dd, r, b, nullptr);
    // With equal signs subtracting b moves r towards zero, with different signs adding b does.
    add_ptr g = add_iff(dd, r[n - 1], b[n - 1]);
    Bits t = ite(dd, g, d, s);
    add_free(dd, g);
    release(dd, s);
    release(dd, d);
    add_ptr nonzero = disjunction(dd, t);
    // A trial result of 0 has sign 0, which would look like an overshoot for a negative r. It is
    // accepted only if a's remaining bits are 0 too: -4 / 2 needs this to give -2 with remainder
    // 0, not -1 with remainder -2.
    for (std::size_t i = 0; i < j; ++i)
      assign(dd, &nonzero, add_or(dd, nonzero, a[i]));
    add_ptr zero_rest = add_not(dd, nonzero);
    add_free(dd, nonzero);
    add_ptr same_sign = add_iff(dd, r[n - 1], t[n - 1]);
    add_ptr keep = add_or(dd, same_sign, zero_rest);
    add_free(dd, same_sign);
    add_free(dd, zero_rest);
    Bits next = ite(dd, keep, t, r);
    release(dd, t);
    release(dd, r);
    r = std::move(next);
    quotient[j] = keep;
  }
  Bits zero = constant(dd, 0, static_cast<int>(n));
  Bits neg = subtract(dd, zero, quotient, nullptr);
  release(dd, zero);
  // The loop yields the magnitude of the quotient, so it is negated when the operand signs differ.
  // The remainder keeps the dividend's sign.
  add_ptr same = add_iff(dd, a[n - 1], b[n - 1]);
  Bits fixed = ite(dd, same, quotient, neg);
  add_free(dd, same);
  release(dd, neg);
  release(dd, quotient);
  add_ptr z = disjunction(dd, b);
  add_ptr f = failure_leaf(dd, "Division by zero", FAILURE_DIV_BY_ZERO);
  guard(dd, fixed, z, f);
  guard(dd, r, z, f);
  add_free(dd, z);
  add_free(dd, f);
  *q = std::move(fixed);
  *rem = std::move(r);
}

// Whether every leaf of the ADD is TRUE or FALSE.
bool is_boolean_add(DDMgr_ptr dd, add_ptr f) {
  // Subgraphs are shared in a diagram, so visited nodes are remembered; otherwise a node would be
  // walked once per path.
  std::set<add_ptr> seen;
  std::vector<add_ptr> todo{f};
  while (!todo.empty()) {
    add_ptr x = todo.back();
    todo.pop_back();
    if (!seen.insert(x).second) continue;
    if (add_isleaf(x)) {
      int t = node_get_type(add_get_leaf(dd, x));
      if (t != TRUEEXP && t != FALSEEXP) return false;
    } else {
      todo.push_back(add_then(dd, x));
      todo.push_back(add_else(dd, x));
    }
  }
  return true;
}

// A shift or rotation amount: its tests "amount = k" and its range.
struct Amount {
  DDMgr_ptr dd;
  // Borrowed: the array must outlive this object.
  const AddArray* amount;
  // A one-bit word and an integer both have one element, so the leaves decide between them; with
  // more elements the walk is skipped.
  bool is_word;
  // For an integer amount this is just the element count, 1, so is_word is tested before largest()
  // is used.
  int w; // width of a word amount

  Amount(DDMgr_ptr d, const AddArray* a)
      : dd(d), amount(a), is_word(a->elems.size() > 1 || is_boolean_add(d, a->elems.front())),
        w(static_cast<int>(a->elems.size())) {}

  // 2^w - 1 for a word amount (saturated), none (-1) for an integer one.
  std::int64_t largest() const { return w >= 62 ? INT64_MAX : (std::int64_t{1} << w) - 1; }

  add_ptr number(std::int64_t k) const {
    NodeMgr_ptr nodes = TesselEnv_nodes(env_of(dd));
    return add_leaf(dd, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(k), Nil));
  }

  add_ptr equals(std::int64_t k) const {
    if (is_word) {
      // k must not exceed largest(): constant keeps only w bits, so with w = 2 the test for 4
      // would be the test for 0. shift and rotate cap k for this reason.
      Bits c = constant(dd, static_cast<std::uint64_t>(k), w);
      add_ptr r = add_true(dd);
      // Stops as soon as the conjunction is FALSE, since further bits cannot change it.
      for (std::size_t i = 0; i < c.size() && !add_is_false(dd, r); ++i) {
        add_ptr x = add_iff(dd, amount->elems[i], c[i]);
        assign(dd, &r, add_and(dd, r, x));
        add_free(dd, x);
      }
      release(dd, c);
      return r;
    }
    add_ptr num = number(k);
    add_ptr r = add_apply(dd, node_equal, amount->elems.front(), num);
    add_free(dd, num);
    return r;
  }

  // fill where 0 <= amount <= n, the failure elsewhere.
  add_ptr base(int n, add_ptr fill, add_ptr failure) const {
    if (is_word) {
      // No amount of this width can be out of range, so no failure is mixed in: a 2-bit amount
      // reaches 3, which is within n = 4.
      if (static_cast<std::int64_t>(n) >= largest()) return add_dup(fill);
      Bits c = constant(dd, static_cast<std::uint64_t>(n), w);
      add_ptr in = unsigned_less_equal(dd, amount->elems, c);
      release(dd, c);
      add_ptr r = add_ifthenelse(dd, in, fill, failure);
      add_free(dd, in);
      return r;
    }
    add_ptr zero = number(0);
    add_ptr top = number(n);
    add_ptr ge = add_apply(dd, node_ge, amount->elems.front(), zero);
    add_ptr le = add_apply(dd, node_le, amount->elems.front(), top);
    add_ptr in = add_and(dd, ge, le);
    add_ptr r = add_ifthenelse(dd, in, fill, failure);
    for (add_ptr x : {zero, top, ge, le, in})
      add_free(dd, x);
    return r;
  }
};

// Wraps ITE(amount = k, pick(k), previous) for k from top down to 0.
template <typename Pick>
add_ptr select_by_amount(const Amount& amt, add_ptr base, std::int64_t top, Pick pick) {
  DDMgr_ptr dd = amt.dd;
  // base is taken over and freed by the first assign; with top below 0 it is returned unchanged.
  add_ptr r = base;
  for (std::int64_t k = top; k >= 0; --k) {
    add_ptr eq = amt.equals(k);
    // pick returns a borrowed element, which the if-then-else does not consume.
    assign(dd, &r, add_ifthenelse(dd, eq, pick(k), r));
    add_free(dd, eq);
  }
  return r;
}

AddArray_ptr shift(DDMgr_ptr dd, const AddArray* a, const AddArray* amount, bool left,
                   bool is_signed) {
  const int n = width(a);
  Amount amt(dd, amount);
  // The signed right shift fills with copies of the sign; the other shifts fill with FALSE.
  add_ptr fill = is_signed ? add_dup(a->elems[static_cast<std::size_t>(n - 1)]) : add_false(dd);
  add_ptr failure =
      failure_leaf(dd, left ? SHIFT_LEFT_RANGE : SHIFT_RIGHT_RANGE, FAILURE_UNSPECIFIED);
  Bits r;
  for (int i = 0; i < n; ++i) {
    // The largest k for which a source bit still exists. For n = 4, left, i = 1: k = 0 takes a[1],
    // k = 1 takes a[0], amounts 2 to 4 keep the fill and larger ones the failure.
    std::int64_t reach = left ? i : n - 1 - i;
    std::int64_t top = amt.is_word ? std::min<std::int64_t>(reach, amt.largest()) : reach;
    add_ptr base = amt.base(n, fill, failure);
    r.push_back(select_by_amount(amt, base, top, [&](std::int64_t k) {
      return a->elems[static_cast<std::size_t>(left ? i - k : i + k)];
    }));
  }
  add_free(dd, fill);
  add_free(dd, failure);
  return wrap(std::move(r));
}

AddArray_ptr rotate(DDMgr_ptr dd, const AddArray* a, const AddArray* amount, bool left) {
  const int n = width(a);
  Amount amt(dd, amount);
  // A rotation by n itself is allowed and gives the word back. The cap keeps k within what a
  // narrow word amount can hold.
  std::int64_t d = amt.is_word && amt.largest() < n ? amt.largest() : n;
  add_ptr failure = failure_leaf(dd, ROTATE_RANGE, FAILURE_UNSPECIFIED);
  Bits r;
  for (int j = 0; j < n; ++j) {
    r.push_back(select_by_amount(amt, add_dup(failure), d, [&](std::int64_t k) {
      // The remainder of a negative number is negative in C++, so n is added back: left by 1 with
      // n = 4 and j = 0 gives -1, then 3, and the top bit wraps round to the bottom.
      std::int64_t idx = left ? ((j - k) % n + n) % n : (j + k) % n;
      return a->elems[static_cast<std::size_t>(idx)];
    }));
  }
  add_free(dd, failure);
  return wrap(std::move(r));
}

// The NUMBER held by a one-leaf array.
int leaf_number(DDMgr_ptr dd, const AddArray* a) {
  node_ptr leaf = add_get_leaf(dd, AddArray_get_add(a));
  if (node_get_type(leaf) != NUMBER) error_unreachable_code();
  return node_get_int(leaf);
}

AddArray_ptr extend(DDMgr_ptr dd, const AddArray* a, int count, bool is_signed) {
  Bits r;
  for (add_ptr x : a->elems)
    r.push_back(add_dup(x));
  // A count of 0 or less gives a plain copy.
  for (int i = 0; i < count; ++i)
    r.push_back(is_signed ? add_dup(a->elems.back()) : add_false(dd));
  return wrap(std::move(r));
}

AddArray_ptr one(add_ptr x) {
  return AddArray_from_add(x);
}

// a and b with their sign elements exchanged.
void swap_signs(const AddArray* a, const AddArray* b, Bits* sa, Bits* sb) {
  *sa = a->elems;
  *sb = b->elems;
  // This makes an unsigned comparison give the signed answer: equal signs are unaffected,
  // different ones are reversed. In 4 bits, -1 against 1 is 1111 and 0001; after the exchange 7 <
  // 9 holds. sa and sb hold borrowed elements.
  std::swap(sa->back(), sb->back());
}

} // namespace

// Only reserves room: the array has no elements until AddArray_set_n adds them, and a negative
// size counts as 0.
AddArray_ptr AddArray_create(int size) {
  auto* r = new AddArray;
  r->elems.reserve(static_cast<std::size_t>(std::max(size, 0)));
  return r;
}

AddArray_ptr AddArray_from_word_number(DDMgr_ptr dd, WordNumber_ptr wn) {
  return wrap(constant(dd, WordNumber_get_unsigned_value(wn), WordNumber_get_width(wn)));
}

// Takes over the caller's reference to add.
AddArray_ptr AddArray_from_add(add_ptr add) {
  return wrap(Bits{add});
}

AddArray_ptr AddArray_duplicate(const AddArray* self) {
  Bits r;
  for (add_ptr x : self->elems)
    r.push_back(add_dup(x));
  return wrap(std::move(r));
}

void AddArray_destroy(DDMgr_ptr dd, AddArray_ptr self) {
  release(dd, self->elems);
  delete self;
}

// Takes over the reference to add and releases the element it replaces. Growing leaves null in
// skipped places: index 3 on an empty array gives four elements, 0 to 2 null until set. The index
// must not be negative.
void AddArray_set_n(DDMgr_ptr dd, AddArray_ptr self, int index, add_ptr add) {
  auto i = static_cast<std::size_t>(index);
  if (self->elems.size() <= i) self->elems.resize(i + 1, nullptr);
  if (self->elems[i] != nullptr) add_free(dd, self->elems[i]);
  self->elems[i] = add;
}

int AddArray_get_size(const AddArray* self) {
  return width(self);
}

// The element is borrowed, here and in AddArray_get_n; an index outside the array throws
// std::out_of_range.
add_ptr AddArray_get_add(const AddArray* self) {
  return self->elems.at(0);
}

add_ptr AddArray_get_n(const AddArray* self, int index) {
  return self->elems.at(static_cast<std::size_t>(index));
}

// Gives the vector itself, so whoever replaces an element through it must keep the rule of one
// reference each.
std::vector<add_ptr>& AddArray_get_array(AddArray_ptr self) {
  return self->elems;
}

// Nodes shared between elements are counted once for each element that reaches them.
long AddArray_get_add_size(const AddArray* self, DDMgr_ptr dd) {
  long total = 0;
  for (add_ptr x : self->elems)
    total += add_size(dd, x);
  return total;
}

AddArray_ptr AddArray_word_apply_unary(DDMgr_ptr dd, const AddArray* a, AddArrayUnaryOp op) {
  Bits r;
  // op must return an ADD whose reference the new array can own.
  for (add_ptr x : a->elems)
    r.push_back(op(dd, x));
  return wrap(std::move(r));
}

AddArray_ptr AddArray_word_apply_binary(DDMgr_ptr dd, const AddArray* a, const AddArray* b,
                                        AddArrayBinaryOp op) {
  Bits r;
  for (std::size_t i = 0; i < a->elems.size(); ++i)
    r.push_back(op(dd, a->elems[i], b->elems.at(i)));
  return wrap(std::move(r));
}

add_ptr AddArray_make_conjunction(DDMgr_ptr dd, const AddArray* a) {
  add_ptr r = add_true(dd);
  for (auto it = a->elems.rbegin(); it != a->elems.rend(); ++it)
    assign(dd, &r, add_and(dd, r, *it));
  return r;
}

add_ptr AddArray_make_disjunction(DDMgr_ptr dd, const AddArray* a) {
  return disjunction(dd, a->elems);
}

AddArray_ptr AddArray_word_plus(DDMgr_ptr dd, const AddArray* a, const AddArray* b) {
  add_ptr zero = add_false(dd);
  Bits r = adder(dd, a->elems, b->elems, zero, nullptr);
  // The carry is dropped, so the sum wraps: in 4 bits, 9 + 8 gives 1.
  add_free(dd, zero);
  return wrap(std::move(r));
}

AddArray_ptr AddArray_word_minus(DDMgr_ptr dd, const AddArray* a, const AddArray* b) {
  return wrap(subtract(dd, a->elems, b->elems, nullptr));
}

AddArray_ptr AddArray_word_unary_minus(DDMgr_ptr dd, const AddArray* a) {
  Bits zero = constant(dd, 0, width(a));
  Bits r = subtract(dd, zero, a->elems, nullptr);
  release(dd, zero);
  return wrap(std::move(r));
}

// Adds the rows a[k] and b, shifted up by k, into r. Bits at n and above are never formed, so the
// product wraps: in 3 bits, 3 * 3 is 3 + 6 = 9, kept as 1.
AddArray_ptr AddArray_word_times(DDMgr_ptr dd, const AddArray* a, const AddArray* b) {
  const std::size_t n = a->elems.size();
  Bits r;
  for (std::size_t i = 0; i < n; ++i)
    r.push_back(add_and(dd, a->elems[0], b->elems[i]));
  for (std::size_t k = 1; k < n; ++k) {
    add_ptr c = add_false(dd);
    for (std::size_t m = 0; m + k < n; ++m) {
      add_ptr p = add_and(dd, a->elems[k], b->elems[m]);
      add_ptr x = add_xor(dd, r[k + m], p);
      add_ptr sum = add_xor(dd, x, c);
      add_ptr both = add_and(dd, r[k + m], p);
      add_ptr prop = add_and(dd, x, c);
      assign(dd, &c, add_or(dd, both, prop));
      for (add_ptr t : {p, x, both, prop})
        add_free(dd, t);
      // Replaced last, because x and both are built from the old r[k + m].
      assign(dd, &r[k + m], sum);
    }
    add_free(dd, c);
  }
  return wrap(std::move(r));
}

AddArray_ptr AddArray_word_unsigned_divide(DDMgr_ptr dd, const AddArray* a, const AddArray* b) {
  Bits q, r;
  unsigned_division(dd, a->elems, b->elems, &q, &r);
  release(dd, r);
  return wrap(std::move(q));
}

AddArray_ptr AddArray_word_unsigned_mod(DDMgr_ptr dd, const AddArray* a, const AddArray* b) {
  Bits q, r;
  unsigned_division(dd, a->elems, b->elems, &q, &r);
  release(dd, q);
  return wrap(std::move(r));
}

AddArray_ptr AddArray_word_signed_divide(DDMgr_ptr dd, const AddArray* a, const AddArray* b) {
  Bits q, r;
  signed_division(dd, a->elems, b->elems, &q, &r);
  release(dd, r);
  return wrap(std::move(q));
}

AddArray_ptr AddArray_word_signed_mod(DDMgr_ptr dd, const AddArray* a, const AddArray* b) {
  Bits q, r;
  signed_division(dd, a->elems, b->elems, &q, &r);
  release(dd, q);
  return wrap(std::move(r));
}

AddArray_ptr AddArray_word_left_shift(DDMgr_ptr dd, const AddArray* a, const AddArray* amount) {
  return shift(dd, a, amount, true, false);
}

AddArray_ptr AddArray_word_unsigned_right_shift(DDMgr_ptr dd, const AddArray* a,
                                                const AddArray* amount) {
  return shift(dd, a, amount, false, false);
}

AddArray_ptr AddArray_word_signed_right_shift(DDMgr_ptr dd, const AddArray* a,
                                              const AddArray* amount) {
  return shift(dd, a, amount, false, true);
}

AddArray_ptr AddArray_word_left_rotate(DDMgr_ptr dd, const AddArray* a, const AddArray* amount) {
  return rotate(dd, a, amount, true);
}

AddArray_ptr AddArray_word_right_rotate(DDMgr_ptr dd, const AddArray* a, const AddArray* amount) {
  return rotate(dd, a, amount, false);
}

AddArray_ptr AddArray_word_equal(DDMgr_ptr dd, const AddArray* a, const AddArray* b) {
  // Bits that differ for all assignments settle the answer at once: the partial results are freed
  // and that FALSE becomes the result. Otherwise AddArray_balanced consumes the vector.
  std::vector<add_ptr> bits;
  for (std::size_t i = 0; i < a->elems.size(); ++i) {
    add_ptr x = add_iff(dd, a->elems[i], b->elems[i]);
    if (add_is_false(dd, x)) {
      for (add_ptr p : bits)
        add_free(dd, p);
      return one(x);
    }
    bits.push_back(x);
  }
  return one(AddArray_balanced(dd, bits, true));
}

AddArray_ptr AddArray_word_not_equal(DDMgr_ptr dd, const AddArray* a, const AddArray* b) {
  std::vector<add_ptr> bits;
  for (std::size_t i = 0; i < a->elems.size(); ++i)
    bits.push_back(add_xor(dd, a->elems[i], b->elems[i]));
  return one(AddArray_balanced(dd, bits, false));
}

AddArray_ptr AddArray_word_unsigned_less(DDMgr_ptr dd, const AddArray* a, const AddArray* b) {
  return one(unsigned_less(dd, a->elems, b->elems));
}

AddArray_ptr AddArray_word_unsigned_less_equal(DDMgr_ptr dd, const AddArray* a, const AddArray* b) {
  return one(unsigned_less_equal(dd, a->elems, b->elems));
}

AddArray_ptr AddArray_word_unsigned_greater(DDMgr_ptr dd, const AddArray* a, const AddArray* b) {
  return one(unsigned_less(dd, b->elems, a->elems));
}

AddArray_ptr AddArray_word_unsigned_greater_equal(DDMgr_ptr dd, const AddArray* a,
                                                  const AddArray* b) {
  return one(unsigned_less_equal(dd, b->elems, a->elems));
}

AddArray_ptr AddArray_word_signed_less(DDMgr_ptr dd, const AddArray* a, const AddArray* b) {
  // These are borrowed copies of the operands' elements, so they are not released afterwards.
  Bits sa, sb;
  swap_signs(a, b, &sa, &sb);
  return one(unsigned_less(dd, sa, sb));
}

AddArray_ptr AddArray_word_signed_less_equal(DDMgr_ptr dd, const AddArray* a, const AddArray* b) {
  Bits sa, sb;
  swap_signs(a, b, &sa, &sb);
  return one(unsigned_less_equal(dd, sa, sb));
}

AddArray_ptr AddArray_word_signed_greater(DDMgr_ptr dd, const AddArray* a, const AddArray* b) {
  return AddArray_word_signed_less(dd, b, a);
}

AddArray_ptr AddArray_word_signed_greater_equal(DDMgr_ptr dd, const AddArray* a,
                                                const AddArray* b) {
  return AddArray_word_signed_less_equal(dd, b, a);
}

AddArray_ptr AddArray_word_signed_extend(DDMgr_ptr dd, const AddArray* a, const AddArray* count) {
  return extend(dd, a, leaf_number(dd, count), true);
}

AddArray_ptr AddArray_word_unsigned_extend(DDMgr_ptr dd, const AddArray* a, const AddArray* count) {
  return extend(dd, a, leaf_number(dd, count), false);
}

AddArray_ptr AddArray_word_signed_resize(DDMgr_ptr dd, const AddArray* a, const AddArray* width_a) {
  const int m = leaf_number(dd, width_a);
  const int n = width(a);
  if (m >= n) return extend(dd, a, m - n, true);
  Bits r;
  // Narrowing keeps the low m - 1 bits and puts the old sign on top: 1101 (-3) to 3 bits gives
  // 101, still -3, while 1011 (-5) gives 111, which is -1. The width is expected to be at least 1.
  for (int i = 0; i + 1 < m; ++i)
    r.push_back(add_dup(a->elems[static_cast<std::size_t>(i)]));
  r.push_back(add_dup(a->elems.back()));
  return wrap(std::move(r));
}

AddArray_ptr AddArray_word_unsigned_resize(DDMgr_ptr dd, const AddArray* a,
                                           const AddArray* width_a) {
  const int m = leaf_number(dd, width_a);
  const int n = width(a);
  if (m >= n) return extend(dd, a, m - n, false);
  Bits r;
  // Narrowing drops the high bits, so 1011 to 3 bits gives 011.
  for (int i = 0; i < m; ++i)
    r.push_back(add_dup(a->elems[static_cast<std::size_t>(i)]));
  return wrap(std::move(r));
}

AddArray_ptr AddArray_word_concatenation(DDMgr_ptr, const AddArray* a, const AddArray* b) {
  Bits r;
  // b goes first because it forms the low part: 10 joined with 01 gives 1001.
  for (add_ptr x : b->elems)
    r.push_back(add_dup(x));
  for (add_ptr x : a->elems)
    r.push_back(add_dup(x));
  return wrap(std::move(r));
}

AddArray_ptr AddArray_word_bit_selection(DDMgr_ptr dd, const AddArray* a, const AddArray* range) {
  node_ptr leaf = add_get_leaf(dd, AddArray_get_add(range));
  if (node_get_type(leaf) != RANGE) error_unreachable_code();
  const int high = node_get_int(car(leaf));
  const int low = node_get_int(cdr(leaf));
  Bits r;
  // Both ends belong to the selection: 5 down to 2 gives four elements, a's bit 2 becoming bit 0.
  for (int j = 0; j <= high - low; ++j) {
    r.push_back(add_dup(a->elems.at(static_cast<std::size_t>(low + j))));
  }
  return wrap(std::move(r));
}

AddArray_ptr AddArray_word_ite(DDMgr_ptr dd, const AddArray* cond, const AddArray* t,
                               const AddArray* e) {
  add_ptr c = AddArray_get_add(cond);
  Bits r;
  for (std::size_t i = 0; i < t->elems.size(); ++i) {
    // An else part of one element serves all bits of t; otherwise it needs at least t's width.
    add_ptr other = e->elems.size() == 1 ? e->elems[0] : e->elems.at(i);
    r.push_back(add_ifthenelse(dd, c, t->elems[i], other));
  }
  return wrap(std::move(r));
}

// Consumes parts, joining neighbours in rounds so that the operands stay of similar depth: five
// parts become ab, cd, e, then abcd, e, then one result. The vector is left empty.
add_ptr AddArray_balanced(DDMgr_ptr dd, std::vector<add_ptr>& parts, bool conjunction) {
  struct Held {
    DDMgr_ptr dd;
    std::vector<add_ptr>& v;
    // Runs on return and on an exception alike, releasing whatever is still in the vector.
    ~Held() {
      for (add_ptr a : v)
        if (a != nullptr) add_free(dd, a);
      v.clear();
    }
  } held{dd, parts};
  if (parts.empty()) return conjunction ? add_true(dd) : add_false(dd);
  while (parts.size() > 1) {
    std::size_t kept = 0;
    for (std::size_t k = 0; k + 1 < parts.size(); k += 2) {
      add_ptr both =
          conjunction ? add_and(dd, parts[k], parts[k + 1]) : add_or(dd, parts[k], parts[k + 1]);
      add_free(dd, parts[k]);
      add_free(dd, parts[k + 1]);
      // Cleared right after the release so that Held cannot release them twice. kept never passes
      // k, so storing the result overwrites no part still to be read.
      parts[k] = parts[k + 1] = nullptr;
      parts[kept++] = both;
    }
    // An odd part out moves to the next round unchanged, its reference moving with it.
    if (parts.size() % 2 == 1) {
      parts[kept++] = parts.back();
      parts.back() = nullptr;
    }
    parts.resize(kept);
  }
  add_ptr r = parts[0];
  // Takes the result out of Held's reach, so its reference passes to the caller.
  parts[0] = nullptr;
  return r;
}
