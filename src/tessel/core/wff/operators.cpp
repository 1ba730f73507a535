// Operators on constants (the leaf operations of expression ADDs) and on
// word expressions (bit lists built through the expression manager). Word
// arithmetic works on vectors of bits, index 0 least significant: the
// ripple-carry adder, shift-and-add multiplication, restoring division.
#include "tessel/core/wff/operators.h"

#include "tessel/core/node/IntegerConstant.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/compile/ExprMgr.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <type_traits>
#include <functional>
#include <vector>

namespace {

constexpr const char* DIV_BY_ZERO = "Division by zero";

TesselEnv_ptr env_of(void* env) {
  return static_cast<TesselEnv_ptr>(env);
}

// The leaf operators test this before they check operand types, so a FAILURE passes through as the
// result instead of being reported as a wrong operand. Null does not count as a failure.
bool is_failure(node_ptr n) {
  return n != Nil && node_is_failure(n);
}
bool is_bool(node_ptr n) {
  return n != Nil && (node_get_type(n) == TRUEEXP || node_get_type(n) == FALSEEXP);
}
bool is_number(node_ptr n) {
  return n != Nil && node_get_type(n) == NUMBER;
}

// The constant of an exact result: a NUMBER when it fits 32 bits, else a
// NUMBER_BIG.
node_ptr number(TesselEnv_ptr env, std::int64_t v) {
  // node_equal compares constants by address, so a value needs one representation whichever
  // operator produced it. 2147483647 stays a NUMBER, while 2147483648 takes the GMP path.
  if (v >= INT_MIN && v <= INT_MAX)
    return NodeMgr_find_node(TesselEnv_nodes(env), NUMBER, NODE_FROM_INT(v), Nil);
  return NodeMgr_find_integer(TesselEnv_nodes(env), mpz_class(static_cast<long>(v)));
}
node_ptr number(TesselEnv_ptr env, const mpz_class& v) {
  return NodeMgr_find_integer(TesselEnv_nodes(env), v);
}

node_ptr truth(TesselEnv_ptr env, bool b) {
  return b ? ExprMgr_true(TesselEnv_exprs(env)) : ExprMgr_false(TesselEnv_exprs(env));
}

// The error is returned as a node rather than raised, so it can be a leaf value or one branch of
// an ITE, and matters only where that branch is taken.
node_ptr div_by_zero(TesselEnv_ptr env, int line) {
  return ErrorMgr_failure_make(TesselEnv_errors(env), DIV_BY_ZERO, FAILURE_DIV_BY_ZERO, line);
}

// The Boolean operators: both operands TRUE or FALSE.
node_ptr boolean_op(node_ptr n1, node_ptr n2, void* arg, const char* op,
                    node_ptr (*make)(ExprMgr_ptr, node_ptr, node_ptr)) {
  // When both operands are failures the left one is the result.
  if (is_failure(n1)) return n1;
  if (is_failure(n2)) return n2;
  TesselEnv_ptr env = env_of(arg);
  if (!is_bool(n1) || !is_bool(n2))
    ErrorMgr_error_not_proper_numbers(TesselEnv_errors(env), op, n1, n2);
  return make(TesselEnv_exprs(env), n1, n2);
}

// The integer operators: both operands integer constants. The computation
// is exact: it is given two 64-bit values when both are NUMBERs (no operation
// on 32-bit values overflows 64 bits), else two GMP integers.
template <typename F>
node_ptr integer_op(node_ptr n1, node_ptr n2, void* arg, const char* op, F compute) {
  if (is_failure(n1)) return n1;
  if (is_failure(n2)) return n2;
  TesselEnv_ptr env = env_of(arg);
  // compute is instantiated for both argument types, which is why the callers pass generic
  // lambdas. The extreme product, -2147483648 times itself, is 2^62 and still fits 64 bits.
  if (is_number(n1) && is_number(n2))
    return compute(env, static_cast<std::int64_t>(node_get_int(n1)),
                   static_cast<std::int64_t>(node_get_int(n2)));
  mpz_class a, b;
  // A NUMBER paired with a NUMBER_BIG also comes this way, so both values reach compute as GMP
  // integers.
  if (!Node_is_integer_constant(n1) || !Node_is_integer_constant(n2) ||
      !Node_integer_value(n1, &a) || !Node_integer_value(n2, &b))
    ErrorMgr_error_not_proper_numbers(TesselEnv_errors(env), op, n1, n2);
  return compute(env, a, b);
}

node_ptr division_op(node_ptr n1, node_ptr n2, void* arg, const char* op, bool quotient) {
  if (is_failure(n1)) return n1;
  if (is_failure(n2)) return n2;
  TesselEnv_ptr env = env_of(arg);
  // This test comes before integer_op so that a zero divisor yields a FAILURE carrying the current
  // parser line and is not divided by. It also comes before the type check of n1.
  if (is_number(n2) && node_get_int(n2) == 0) return div_by_zero(env, tessel_yylineno);
  return integer_op(n1, n2, arg, op, [quotient](TesselEnv_ptr e, const auto& a, const auto& b) {
    // a is a const reference to either a 64-bit integer or a GMP integer; decay_t strips that to
    // get a type that can be assigned.
    std::decay_t<decltype(a)> q = 0;
    std::decay_t<decltype(a)> r = 0;
    // One call yields both results, so "/" and "mod" follow the same rounding rule, the one
    // selected by the ANSI C option.
    Integer_divide(a, b, !opt_use_ansi_c_div_op(OptsHandler_get_instance(e)), &q, &r);
    return number(e, quotient ? q : r);
  });
}

// A value as a set: the list itself, or the one-element list of the value.
node_ptr as_list(TesselEnv_ptr env, node_ptr n) {
  // The type of n is read at once, so n must not be null; the set operators deal with null before
  // they call this, or expect a value.
  return node_get_type(n) == CONS ? n : NodeMgr_find_node(TesselEnv_nodes(env), CONS, n, Nil);
}

node_ptr list_of(TesselEnv_ptr env, const std::vector<node_ptr>& elements) {
  // Consing from the back keeps the order of the vector: {a, b} becomes (a b). An empty vector
  // gives null.
  node_ptr l = Nil;
  for (auto it = elements.rbegin(); it != elements.rend(); ++it)
    l = NodeMgr_find_node(TesselEnv_nodes(env), CONS, *it, l);
  return l;
}

// ---- Words -----------------------------------------------------------------------------

using Bits = std::vector<node_ptr>; // index 0 least significant

// Such a node holds the bit list on its left and the width as a NUMBER on its right. Both signed
// and unsigned words are accepted, but word_of builds UNSIGNED_WORD, so signedness lies in the
// operator chosen, not in its result.
bool is_word_expr(node_ptr w) {
  return w != Nil && (node_get_type(w) == UNSIGNED_WORD || node_get_type(w) == SIGNED_WORD);
}
bool is_word_const(node_ptr w) {
  return w != Nil &&
         (node_get_type(w) == NUMBER_UNSIGNED_WORD || node_get_type(w) == NUMBER_SIGNED_WORD);
}
// In a word constant the left field holds a WordNumber pointer, not a node, so is_word_const must
// hold before this is called.
WordNumber_ptr word_number(node_ptr w) {
  return reinterpret_cast<WordNumber_ptr>(w->left.wntype);
}

// The 4-bit constant 6 becomes {FALSE, TRUE, TRUE, FALSE}.
Bits bits_of_number(TesselEnv_ptr env, WordNumber_ptr wn) {
  Bits bits(static_cast<std::size_t>(WordNumber_get_width(wn)));
  for (std::size_t i = 0; i < bits.size(); ++i)
    bits[i] = truth(env, WordNumber_get_bit(wn, static_cast<int>(i)));
  return bits;
}

// The bits of a word expression (or, where accepted, a word constant).
Bits bits_of(TesselEnv_ptr env, node_ptr w, bool constants_too = true) {
  // Callers that pass false for constants_too make a word constant end in the unreachable stop
  // below.
  if (constants_too && is_word_const(w)) return bits_of_number(env, word_number(w));
  if (!is_word_expr(w)) error_unreachable_code();
  Bits bits;
  for (node_ptr l = car(w); l != Nil; l = cdr(l))
    bits.push_back(car(l));
  // The list inside a word runs from the most significant bit down, so it is reversed here. The
  // 3-bit word 4, stored as (TRUE FALSE FALSE), becomes {FALSE, FALSE, TRUE}.
  return Bits(bits.rbegin(), bits.rend());
}

// This is the inverse of bits_of for word expressions. The width is taken from the number of bits,
// so the list and the stored width cannot disagree.
node_ptr word_of(TesselEnv_ptr env, const Bits& bits) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  node_ptr list = Nil;
  for (node_ptr b : bits) // least significant first: the list ends with it
    list = NodeMgr_find_node(nm, CONS, b, list);
  return NodeMgr_find_node(nm, UNSIGNED_WORD, list,
                           number(env, static_cast<std::int64_t>(bits.size())));
}

// Circuits over bits that are expressions, not values. No method can branch on what a bit holds,
// so each choice becomes an ITE and both alternatives are built.
struct BitOps {
  explicit BitOps(TesselEnv_ptr env) : env(env), em(TesselEnv_exprs(env)) {}
  node_ptr T() const { return ExprMgr_true(em); }
  node_ptr F() const { return ExprMgr_false(em); }
  node_ptr AND(node_ptr a, node_ptr b) const { return ExprMgr_and(em, a, b); }
  node_ptr OR(node_ptr a, node_ptr b) const { return ExprMgr_or(em, a, b); }
  node_ptr XOR(node_ptr a, node_ptr b) const { return ExprMgr_xor(em, a, b); }
  node_ptr NOT(node_ptr a) const { return ExprMgr_not(em, a); }
  node_ptr IFF(node_ptr a, node_ptr b) const { return ExprMgr_iff(em, a, b); }
  node_ptr ITE(node_ptr c, node_ptr t, node_ptr e) const {
    return ExprMgr_ite(em, c, t, e, nullptr);
  }

  // Ripple-carry sum of two equal-width bit vectors.
  Bits add(const Bits& a, const Bits& b, node_ptr carry, node_ptr* carry_out) const {
    // The loop runs over the width of a, so b must have at least as many bits.
    Bits sum(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      node_ptr x_xor_y = XOR(a[i], b[i]);
      sum[i] = XOR(x_xor_y, carry);
      // The carry is replaced after sum[i] has used the old one. For 3 + 1 in two bits, bit 0
      // gives sum 0 and carry 1, bit 1 gives sum 0 and carry 1: the result is 0 with a carry out.
      carry = OR(AND(a[i], b[i]), AND(x_xor_y, carry));
    }
    if (carry_out != nullptr) *carry_out = carry;
    return sum;
  }
  Bits negate_bits(const Bits& a) const {
    Bits r(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
      r[i] = NOT(a[i]);
    return r;
  }
  Bits zeros(std::size_t n) const { return Bits(n, F()); }
  // Two's complement negation as NOT a + 0 with a carry-in of one. In three bits 2 (010) becomes
  // 101 + 1 = 110, which is -2. The lowest value, 100, maps to itself.
  Bits minus(const Bits& a) const { return add(negate_bits(a), zeros(a.size()), T(), nullptr); }
  // The carry-out of NOT x + y with a carry-in: y > x (FALSE) or y >= x (TRUE).
  node_ptr carry_of(const Bits& x, const Bits& y, node_ptr carry_in) const {
    node_ptr c = nullptr;
    // In n bits NOT x is 2^n - 1 - x, so the sum reaches 2^n exactly when y > x, or when y >= x if
    // one is carried in. With n = 3, x = 2 and y = 3, it is 5 + 3 = 8, which carries; with x = y =
    // 3 it is 7, which carries only with the extra one.
    add(negate_bits(x), y, carry_in, &c);
    return c;
  }
  // e must be at least as wide as t, whose width the result takes.
  Bits select(node_ptr c, const Bits& t, const Bits& e) const {
    Bits r(t.size());
    for (std::size_t i = 0; i < t.size(); ++i)
      r[i] = ITE(c, t[i], e[i]);
    return r;
  }
  // TRUE when some bit is set, that is, when the word is not zero; an empty vector gives FALSE.
  node_ptr any(const Bits& a) const {
    node_ptr r = F();
    for (node_ptr b : a)
      r = OR(b, r);
    return r;
  }

  // Restoring division; a zero divisor makes every bit the FAILURE.
  Bits unsigned_divide(const Bits& a, const Bits& b, Bits* remainder) const {
    const std::size_t n = a.size();
    Bits q(n);
    Bits r = zeros(n);
    // Takes the bits of a from the top down. For 7 / 2 in three bits, r is 1 (too small, q bit 0),
    // then 3 (q bit 1, r becomes 1), then 3 again (q bit 1, r becomes 1), giving quotient 3 and
    // remainder 1.
    for (std::size_t i = n; i-- > 0;) {
      // Shifts r left by one, from the top down so that no bit is overwritten before it is copied.
      // The top bit dropped is zero: r is at most the value of the leading bits of a consumed so
      // far, and there are at most n - 1 of those before a shift.
      for (std::size_t k = n; k-- > 1;)
        r[k] = r[k - 1];
      if (n > 0) r[0] = a[i];
      node_ptr f = carry_of(b, r, T()); // r >= b
      q[i] = f;
      // Adding NOT b with a carry-in of one subtracts b. Where the subtraction does not fit, the
      // old r is kept, which is the restoring step.
      r = select(f, add(r, negate_bits(b), T(), nullptr), r);
    }
    // The guards come after the loop, so the FAILURE does not get into the arithmetic that builds
    // q and r.
    guard_zero(b, q);
    guard_zero(b, r);
    *remainder = r;
    return q;
  }
  void guard_zero(const Bits& divisor, Bits& bits) const {
    // z is TRUE for a nonzero divisor, so the ITE keeps the computed bit in that case and yields
    // the FAILURE otherwise.
    node_ptr z = any(divisor);
    node_ptr failure = div_by_zero(env, node_get_lineno_of_the_node());
    for (node_ptr& bit : bits)
      bit = ITE(z, bit, failure);
  }
  // Supplies the line for the failure from the node the error manager currently holds, or 0 when
  // there is none.
  int node_get_lineno_of_the_node() const {
    node_ptr n = ErrorMgr_get_the_node(TesselEnv_errors(env));
    return n != Nil ? node_get_lineno(n) : 0;
  }
  Bits signed_divide(const Bits& a, const Bits& b, Bits* remainder) const {
    // Without bits there is no sign to read: back() on an empty vector is undefined.
    if (a.empty()) return unsigned_divide(a, b, remainder);
    node_ptr sa = a.back();
    node_ptr sb = b.back();
    // Divides the magnitudes and puts the signs back afterwards. The lowest value also works,
    // since its negation has the same bits and the unsigned division reads them as its magnitude:
    // -4 in three bits is 100, read as 4.
    Bits abs_a = select(sa, minus(a), a);
    Bits abs_b = select(sb, minus(b), b);
    Bits r;
    Bits q = unsigned_divide(abs_a, abs_b, &r);
    // The remainder takes the sign of the dividend, and the quotient is negative when the signs
    // differ. -7 / 2 in four bits divides 7 by 2 to get 3 and 1, then gives -3 and -1.
    Bits sr = select(sa, minus(r), r);
    Bits sq = select(XOR(sa, sb), minus(q), q);
    // q and r were already guarded, but the sign steps have buried those guards under further
    // operators. Guarding again puts the FAILURE directly in a branch of each result bit.
    guard_zero(b, sq);
    guard_zero(b, sr);
    *remainder = sr;
    return sq;
  }
  // Signed order from the unsigned one.
  node_ptr signed_less(const Bits& a, const Bits& b, node_ptr unsigned_less) const {
    if (a.empty()) return unsigned_less;
    node_ptr sa = a.back();
    node_ptr sb = b.back();
    // With equal signs, two's complement order matches unsigned order; otherwise a is less exactly
    // when it is the negative one. For -1 (111) and 1 (001) the unsigned test says 7 < 1 is false,
    // yet the second term makes the result TRUE. Passing an unsigned <= gives the signed <=,
    // because equal words have equal signs.
    return OR(AND(IFF(sa, sb), unsigned_less), AND(sa, NOT(sb)));
  }

  TesselEnv_ptr env;
  ExprMgr_ptr em;
};

node_ptr unsigned_less_node(TesselEnv_ptr env, node_ptr a, node_ptr b, bool or_equal) {
  BitOps o(env);
  // carry_of asks whether its second vector exceeds its first, so passing a and then b yields a <
  // b, or a <= b with a carry-in of one.
  return o.carry_of(bits_of(env, a), bits_of(env, b), or_equal ? o.T() : o.F());
}

} // namespace

// ---- Leaf operators --------------------------------------------------------------------

node_ptr node_and(node_ptr n1, node_ptr n2, void* env) {
  return boolean_op(n1, n2, env, "&", ExprMgr_and);
}

node_ptr node_or(node_ptr n1, node_ptr n2, void* env) {
  return boolean_op(n1, n2, env, "|", ExprMgr_or);
}

// The second operand is ignored; it gives the unary operators the same signature as the binary
// ones.
node_ptr node_not(node_ptr n, node_ptr, void* env) {
  if (is_failure(n)) return n;
  if (!is_bool(n)) ErrorMgr_error_not_proper_number(TesselEnv_errors(env_of(env)), "!", n);
  return ExprMgr_not(TesselEnv_exprs(env_of(env)), n);
}

node_ptr node_iff(node_ptr n1, node_ptr n2, void* env) {
  return boolean_op(n1, n2, env, "<->", ExprMgr_iff);
}

node_ptr node_xor(node_ptr n1, node_ptr n2, void* env) {
  return boolean_op(n1, n2, env, "xor", ExprMgr_xor);
}

node_ptr node_implies(node_ptr n1, node_ptr n2, void* env) {
  return boolean_op(n1, n2, env, "implies", ExprMgr_implies);
}

// Works on constants of any kind, since it compares node addresses and checks no types. The
// failure tests must come first, or two identical FAILUREs would compare as TRUE.
node_ptr node_equal(node_ptr n1, node_ptr n2, void* env) {
  if (is_failure(n1)) return n1;
  if (is_failure(n2)) return n2;
  return truth(env_of(env), n1 == n2);
}

node_ptr node_not_equal(node_ptr n1, node_ptr n2, void* env) {
  if (is_failure(n1)) return n1;
  if (is_failure(n2)) return n2;
  return truth(env_of(env), n1 != n2);
}

node_ptr node_lt(node_ptr n1, node_ptr n2, void* env) {
  return integer_op(n1, n2, env, "<",
                    [](TesselEnv_ptr e, const auto& a, const auto& b) { return truth(e, a < b); });
}

node_ptr node_gt(node_ptr n1, node_ptr n2, void* env) {
  return integer_op(n1, n2, env, ">",
                    [](TesselEnv_ptr e, const auto& a, const auto& b) { return truth(e, a > b); });
}

node_ptr node_le(node_ptr n1, node_ptr n2, void* env) {
  return integer_op(n1, n2, env, "<=", [](TesselEnv_ptr e, const auto& a, const auto& b) {
    return truth(e, a <= b);
  });
}

node_ptr node_ge(node_ptr n1, node_ptr n2, void* env) {
  return integer_op(n1, n2, env, ">=", [](TesselEnv_ptr e, const auto& a, const auto& b) {
    return truth(e, a >= b);
  });
}

node_ptr node_unary_minus(node_ptr n, node_ptr, void* env) {
  if (is_failure(n)) return n;
  // Widening before the negation keeps -2147483648 from overflowing; its result, 2147483648, no
  // longer fits a NUMBER.
  if (is_number(n)) return number(env_of(env), -static_cast<std::int64_t>(node_get_int(n)));
  mpz_class v;
  if (!Node_is_integer_constant(n) || !Node_integer_value(n, &v))
    ErrorMgr_error_not_proper_number(TesselEnv_errors(env_of(env)), "- (unary)", n);
  return number(env_of(env), mpz_class(-v));
}

// The sum is exact and number then picks the constant: 2147483647 + 1 becomes a NUMBER_BIG and
// does not wrap.
node_ptr node_plus(node_ptr n1, node_ptr n2, void* env) {
  return integer_op(n1, n2, env, "+",
                    [](TesselEnv_ptr e, const auto& a, const auto& b) { return number(e, a + b); });
}

node_ptr node_minus(node_ptr n1, node_ptr n2, void* env) {
  return integer_op(n1, n2, env, "-",
                    [](TesselEnv_ptr e, const auto& a, const auto& b) { return number(e, a - b); });
}

node_ptr node_times(node_ptr n1, node_ptr n2, void* env) {
  return integer_op(n1, n2, env, "*",
                    [](TesselEnv_ptr e, const auto& a, const auto& b) { return number(e, a * b); });
}

node_ptr node_divide(node_ptr n1, node_ptr n2, void* env) {
  return division_op(n1, n2, env, "/", true);
}

node_ptr node_mod(node_ptr n1, node_ptr n2, void* env) {
  return division_op(n1, n2, env, "mod", false);
}

// integer_op serves only to pass failures on and check the operands. The computed values are
// ignored, and the RANGE keeps the original nodes, high bound first, as node_word_selection reads
// them.
node_ptr node_bit_range(node_ptr n1, node_ptr n2, void* env) {
  return integer_op(n1, n2, env, "bit-selection-range",
                    [n1, n2](TesselEnv_ptr e, const auto&, const auto&) {
                      return NodeMgr_find_node(TesselEnv_nodes(e), RANGE, n1, n2);
                    });
}

node_ptr node_union(node_ptr n1, node_ptr n2, void* arg) {
  // Null acts as the empty set, so the other operand comes back as it is, even a single value or a
  // FAILURE.
  if (n1 == Nil) return n2;
  if (n2 == Nil) return n1;
  if (is_failure(n1)) return n1;
  if (is_failure(n2)) return n2;
  TesselEnv_ptr env = env_of(arg);
  node_ptr a = as_list(env, n1);
  node_ptr b = as_list(env, n2);
  std::vector<node_ptr> merged;
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  auto before = [nodes](node_ptr x, node_ptr y) {
    return NodeMgr_node_serial(nodes, x) < NodeMgr_node_serial(nodes, y);
  };
  // Merges two lists that must each be sorted by creation serial and free of duplicates; the
  // result has both properties too. Equal sets therefore give the same list whatever the order of
  // the unions. With serials a < b < c, (a c) and (b c) give (a b c).
  while (a != Nil && b != Nil) {
    if (car(a) == car(b)) {
      merged.push_back(car(a));
      a = cdr(a);
      b = cdr(b);
    } else if (before(car(a), car(b))) {
      merged.push_back(car(a));
      a = cdr(a);
    } else {
      merged.push_back(car(b));
      b = cdr(b);
    }
  }
  // At most one list still has elements here, and they all come after those already merged.
  for (node_ptr rest = a != Nil ? a : b; rest != Nil; rest = cdr(rest))
    merged.push_back(car(rest));
  return list_of(env, merged);
}

// Collects the elements of all values and sorts them once, instead of merging pair by pair. The
// order is that of node_union. With no values, or only null ones, the result is null.
node_ptr node_union_all(const std::vector<node_ptr>& values, void* arg) {
  TesselEnv_ptr env = env_of(arg);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  std::vector<std::pair<std::size_t, node_ptr>> elements; // by creation serial
  for (node_ptr v : values) {
    if (v == Nil) continue;
    // The first FAILURE in the order of the vector becomes the result.
    if (is_failure(v)) return v;
    for (node_ptr l = as_list(env, v); l != Nil; l = cdr(l))
      elements.emplace_back(NodeMgr_node_serial(nodes, car(l)), car(l));
  }
  std::sort(elements.begin(), elements.end());
  std::vector<node_ptr> merged;
  for (std::size_t k = 0; k < elements.size(); ++k) {
    // Equal nodes have equal serials, so sorting has made duplicates neighbours, and comparing
    // with the previous element is enough.
    if (k == 0 || elements[k].second != elements[k - 1].second)
      merged.push_back(elements[k].second);
  }
  return list_of(env, merged);
}

// Tests inclusion, with a single value taken as a one-element set: {1, 2} in {1, 2, 3} is TRUE and
// {1, 4} is FALSE. Elements are compared by address, and the first one missing on the right
// settles the answer.
node_ptr node_setin(node_ptr n1, node_ptr n2, void* arg) {
  if (is_failure(n1)) return n1;
  if (is_failure(n2)) return n2;
  TesselEnv_ptr env = env_of(arg);
  node_ptr right = as_list(env, n2);
  for (node_ptr l = as_list(env, n1); l != Nil; l = cdr(l)) {
    bool found = false;
    for (node_ptr r = right; r != Nil && !found; r = cdr(r))
      found = car(r) == car(l);
    if (!found) return truth(env, false);
  }
  return truth(env, true);
}

// ---- Word operators --------------------------------------------------------------------

node_ptr node_word_create(node_ptr bit, int count, TesselEnv_ptr env) {
  // count must not be negative, as it is converted to an unsigned size.
  return word_of(env, Bits(static_cast<std::size_t>(count), bit));
}

node_ptr node_word_create_from_list(node_ptr bits, int width, TesselEnv_ptr env) {
  // The list is used as it stands: the caller must supply exactly width bits, most significant
  // first.
  return NodeMgr_find_node(TesselEnv_nodes(env), UNSIGNED_WORD, bits, number(env, width));
}

node_ptr node_word_create_from_wordnumber(WordNumber_ptr value, TesselEnv_ptr env) {
  return word_of(env, bits_of_number(env, value));
}

node_ptr node_word_create_from_integer(unsigned long long value, int width, TesselEnv_ptr env) {
  WordNumberMgr_ptr words = TesselEnv_words(env);
  return node_word_create_from_wordnumber(WordNumberMgr_integer_to_word_number(words, value, width),
                                          env);
}

node_ptr node_word_create_from_array(array_t* bits, TesselEnv_ptr env) {
  Bits b(static_cast<std::size_t>(array_n(bits)));
  // Index 0 of the array is the least significant bit, the same layout that node_word_to_array
  // produces.
  for (std::size_t i = 0; i < b.size(); ++i)
    b[i] = array_fetch(node_ptr, bits, static_cast<int>(i));
  return word_of(env, b);
}

int node_word_get_width(node_ptr word) {
  // A word constant stops here as well, because only bit-list words store their width on the
  // right.
  if (!is_word_expr(word)) error_unreachable_code();
  return node_get_int(cdr(word));
}

array_t* node_word_to_array(node_ptr word) {
  if (!is_word_expr(word)) error_unreachable_code();
  std::vector<node_ptr> msb_first;
  for (node_ptr l = car(word); l != Nil; l = cdr(l))
    msb_first.push_back(car(l));
  // A new array is allocated on each call and not kept here, so the caller has to free it.
  array_t* a = array_alloc(node_ptr, static_cast<int>(msb_first.size()));
  for (auto it = msb_first.rbegin(); it != msb_first.rend(); ++it)
    array_insert_last(node_ptr, a, *it);
  return a;
}

node_ptr node_word_apply_unary(node_ptr word, int op, TesselEnv_ptr env) {
  Bits bits = bits_of(env, word, false);
  // NOT goes through the expression manager; any other operator is simply wrapped around each bit
  // as a new node of that type.
  for (node_ptr& b : bits)
    b = op == NOT ? ExprMgr_not(TesselEnv_exprs(env), b)
                  : NodeMgr_find_node(TesselEnv_nodes(env), op, b, Nil);
  return word_of(env, bits);
}

node_ptr node_word_apply_attime(node_ptr word, int time, TesselEnv_ptr env) {
  Bits bits = bits_of(env, word, false);
  for (node_ptr& b : bits)
    b = ExprMgr_attime(TesselEnv_exprs(env), b, time, nullptr);
  return word_of(env, bits);
}

// The operands may be word constants or bit lists. The width comes from a, so b must be at least
// as wide.
node_ptr node_word_apply_binary(node_ptr a, node_ptr b, int op, TesselEnv_ptr env) {
  Bits x = bits_of(env, a);
  Bits y = bits_of(env, b);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  for (std::size_t i = 0; i < x.size(); ++i) {
    switch (op) {
    case IMPLIES:
      x[i] = ExprMgr_implies(em, x[i], y[i]);
      break;
    case IFF:
      x[i] = ExprMgr_iff(em, x[i], y[i]);
      break;
    case OR:
      x[i] = ExprMgr_or(em, x[i], y[i]);
      break;
    case XOR:
      x[i] = ExprMgr_xor(em, x[i], y[i]);
      break;
    case XNOR:
      x[i] = ExprMgr_xnor(em, x[i], y[i]);
      break;
    case AND:
      x[i] = ExprMgr_and(em, x[i], y[i]);
      break;
    default:
      // An operator without a case above becomes a plain node over each pair of bits.
      x[i] = NodeMgr_find_node(TesselEnv_nodes(env), op, x[i], y[i]);
    }
  }
  return word_of(env, x);
}

node_ptr node_word_make_conjuction(node_ptr word, TesselEnv_ptr env) {
  // The bit list is read directly, so word must be a word expression, not a constant. TRUE is the
  // neutral start and the result for an empty list.
  node_ptr r = ExprMgr_true(TesselEnv_exprs(env));
  for (node_ptr l = car(word); l != Nil; l = cdr(l))
    r = ExprMgr_and(TesselEnv_exprs(env), car(l), r);
  return r;
}

node_ptr node_word_make_disjunction(node_ptr word, TesselEnv_ptr env) {
  node_ptr r = ExprMgr_false(TesselEnv_exprs(env));
  for (node_ptr l = car(word); l != Nil; l = cdr(l))
    r = ExprMgr_or(TesselEnv_exprs(env), car(l), r);
  return r;
}

node_ptr node_word_cast_bool(node_ptr word, TesselEnv_ptr) {
  // The type is tested first because reading the width of anything else would itself stop.
  if (!is_word_expr(word) || node_word_get_width(word) != 1) error_unreachable_code();
  return car(car(word));
}

node_ptr node_word_not(node_ptr a, TesselEnv_ptr env) {
  return node_word_apply_unary(a, NOT, env);
}
node_ptr node_word_and(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  return node_word_apply_binary(a, b, AND, env);
}
node_ptr node_word_or(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  return node_word_apply_binary(a, b, OR, env);
}
node_ptr node_word_xor(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  return node_word_apply_binary(a, b, XOR, env);
}
node_ptr node_word_xnor(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  return node_word_apply_binary(a, b, XNOR, env);
}
node_ptr node_word_implies(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  return node_word_apply_binary(a, b, IMPLIES, env);
}
node_ptr node_word_iff(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  return node_word_apply_binary(a, b, IFF, env);
}

// The words are equal when each pair of bits agrees: 01 and 11 agree in the low bit but not in the
// high one, so the conjunction is FALSE.
node_ptr node_word_equal(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  return node_word_make_conjuction(node_word_iff(a, b, env), env);
}

node_ptr node_word_notequal(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  return node_word_make_disjunction(node_word_xor(a, b, env), env);
}

node_ptr node_word_concat(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  Bits low = bits_of(env, b, false);
  Bits high = bits_of(env, a, false);
  // b supplies the low bits and a goes above them: 10 joined with 01 is 1001.
  low.insert(low.end(), high.begin(), high.end());
  return word_of(env, low);
}

node_ptr node_word_selection(node_ptr word, node_ptr range, TesselEnv_ptr env) {
  const int high = node_get_int(car(range));
  const int low = node_get_int(cdr(range));
  // A constant gives a constant of the selected bits instead of being expanded into a bit list.
  if (is_word_const(word)) {
    WordNumberMgr_ptr words = TesselEnv_words(env);
    WordNumber_ptr sel = WordNumberMgr_bit_select(words, word_number(word), high, low);
    return NodeMgr_find_node(TesselEnv_nodes(env), NUMBER_UNSIGNED_WORD,
                             reinterpret_cast<node_ptr>(sel), Nil);
  }
  Bits bits = bits_of(env, word, false);
  // Both bounds are included, hence the + 1 on the end iterator: range 2:1 of 0110 takes bits 1
  // and 2, giving 11. The bounds must satisfy 0 <= low <= high < width.
  return word_of(env, Bits(bits.begin() + low, bits.begin() + high + 1));
}

node_ptr node_word_extend(node_ptr word, node_ptr times, bool is_signed, TesselEnv_ptr env) {
  Bits bits = bits_of(env, word, false);
  // times counts the bits to add, not the final width. Extending 101 by 2 gives 11101 when signed
  // and 00101 when not.
  node_ptr fill = is_signed && !bits.empty() ? bits.back() : ExprMgr_false(TesselEnv_exprs(env));
  bits.insert(bits.end(), static_cast<std::size_t>(node_get_int(times)), fill);
  return word_of(env, bits);
}

// carry_out may be null when the caller has no use for the final carry.
node_ptr node_word_adder(node_ptr a, node_ptr b, node_ptr carry_in, node_ptr* carry_out,
                         TesselEnv_ptr env) {
  Bits sum = BitOps(env).add(bits_of(env, a), bits_of(env, b), carry_in, carry_out);
  return word_of(env, sum);
}

node_ptr node_word_plus(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  return node_word_adder(a, b, ExprMgr_false(TesselEnv_exprs(env)), nullptr, env);
}

node_ptr node_word_minus(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  BitOps o(env);
  // a - b is computed as a + NOT b + 1 and wraps at the width: 2 - 3 in three bits is 010 + 100 +
  // 1 = 111.
  return word_of(env, o.add(bits_of(env, a), o.negate_bits(bits_of(env, b)), o.T(), nullptr));
}

node_ptr node_word_uminus(node_ptr a, TesselEnv_ptr env) {
  return word_of(env, BitOps(env).minus(bits_of(env, a)));
}

node_ptr node_word_times(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  BitOps o(env);
  Bits x = bits_of(env, a);
  Bits y = bits_of(env, b);
  const std::size_t n = x.size();
  Bits r(n);
  for (std::size_t i = 0; i < n; ++i)
    r[i] = n > 0 ? o.AND(x[0], y[i]) : o.F();
  // Row j adds y shifted left by j wherever x[j] is set. For 3 * 3 in three bits, row 0 leaves 3,
  // row 1 adds 6 and keeps 001, and row 2 adds nothing: the result is 1, which is 9 modulo 8.
  for (std::size_t j = 1; j < n; ++j) {
    node_ptr carry = o.F();
    // Positions at or above n are skipped, so the product keeps the width of a.
    for (std::size_t l = 0; l + j < n; ++l) {
      node_ptr p = o.AND(x[j], y[l]);
      node_ptr s = o.XOR(r[j + l], p);
      // The carry must be worked out while r[j + l] still holds the old partial sum, since the
      // next line overwrites it.
      node_ptr next_carry = o.OR(o.AND(r[j + l], p), o.AND(s, carry));
      r[j + l] = o.XOR(s, carry);
      carry = next_carry;
    }
  }
  return word_of(env, r);
}

node_ptr node_word_unsigned_divide_reminder(node_ptr a, node_ptr b, node_ptr* reminder,
                                            TesselEnv_ptr env) {
  Bits r;
  Bits q = BitOps(env).unsigned_divide(bits_of(env, a), bits_of(env, b), &r);
  // The division yields both results anyway; a null pointer just skips building the remainder
  // word.
  if (reminder != nullptr) *reminder = word_of(env, r);
  return word_of(env, q);
}

node_ptr node_word_unsigned_divide(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  return node_word_unsigned_divide_reminder(a, b, nullptr, env);
}

node_ptr node_word_unsigned_mod(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  node_ptr r = Nil;
  node_word_unsigned_divide_reminder(a, b, &r, env);
  return r;
}

node_ptr node_word_signed_divide_reminder(node_ptr a, node_ptr b, node_ptr* reminder,
                                          TesselEnv_ptr env) {
  Bits r;
  Bits q = BitOps(env).signed_divide(bits_of(env, a), bits_of(env, b), &r);
  if (reminder != nullptr) *reminder = word_of(env, r);
  return word_of(env, q);
}

node_ptr node_word_signed_divide(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  return node_word_signed_divide_reminder(a, b, nullptr, env);
}

node_ptr node_word_signed_mod(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  node_ptr r = Nil;
  node_word_signed_divide_reminder(a, b, &r, env);
  return r;
}

node_ptr node_word_unsigned_less(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  return unsigned_less_node(env, a, b, false);
}

node_ptr node_word_unsigned_less_equal(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  return unsigned_less_node(env, a, b, true);
}

node_ptr node_word_unsigned_greater(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  // a > b is tested as b < a, so swapping the operands is all that is needed.
  return unsigned_less_node(env, b, a, false);
}

node_ptr node_word_unsigned_greater_equal(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  return unsigned_less_node(env, b, a, true);
}

node_ptr node_word_signed_less(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  // The unsigned comparison of the same words is the base that signed_less corrects for the signs.
  return BitOps(env).signed_less(bits_of(env, a), bits_of(env, b),
                                 node_word_unsigned_less(a, b, env));
}

node_ptr node_word_signed_less_equal(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  return BitOps(env).signed_less(bits_of(env, a), bits_of(env, b),
                                 node_word_unsigned_less_equal(a, b, env));
}

node_ptr node_word_signed_greater(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  return node_word_signed_less(b, a, env);
}

node_ptr node_word_signed_greater_equal(node_ptr a, node_ptr b, TesselEnv_ptr env) {
  return node_word_signed_less_equal(b, a, env);
}
