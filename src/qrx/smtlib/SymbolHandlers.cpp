// The handlers of the built-in SMT-LIB 1 and SMT-LIB 2 symbols. Most are
// one term-manager operation behind a count check, made from the templates
// below (a fold from the left, a chain of consecutive pairs, an operation on
// fixed arguments, an operation with native indices); the rest encode the
// operators the term manager lacks: integer div, mod and abs over floor and
// division, bvsmod over the unsigned remainder, distinct over pairwise
// disequalities, and the floating-point literals and conversions.
#include "qrx/smtlib/SmtLibTermParser.h"

#include <gmp.h>

namespace qrx {

using Args = std::vector<const Term_*>;
using Indices = std::vector<QNumber>;
using Handler = SmtLibTermParser::SymbolHandler;

// A handler that overrides only apply_indexed lands here when its symbol is used without indices,
// as in a bare extract. The null is an answer, not a failure, so the caller has to test for it
// before using the result.
const Term_* Handler::apply(TermManager&, const std::string&, const Type*, const Args&) {
  return nullptr;
}

// The mirror case: a plain symbol such as bvadd written with an index, as in (_ bvadd 3), ends
// here because PlainHandler overrides apply alone.
const Term_* Handler::apply_indexed(TermManager&, const std::string&, const Type*, const Indices&,
                                    const Args&) {
  return nullptr;
}

// Handlers index args without bounds tests of their own, so this has to run before the first a[i].
// With exact set the count must equal n, otherwise n is a minimum and longer lists pass.
void Handler::check_args(const std::string& name, std::size_t n, const Args& args, bool exact) {
  if (exact ? args.size() == n : args.size() >= n) return;
  // The name is streamed first and no plural is worked out: bvnot with two arguments reads "bvnot
  // takes exactly 1 arguments (2 given)".
  throw ParserInterface::error(name) << " takes " << (exact ? "exactly " : "at least ") << n
                                     << " arguments (" << args.size() << " given)";
}

void Handler::check_indices(const std::string& name, std::size_t n, const Indices& indices) {
  if (indices.size() == n) return;
  throw ParserInterface::error(name)
      << " takes exactly " << n << " index arguments (" << indices.size() << " given)";
}

// Reads indices[k] unchecked, so check_indices must have passed first. The position k counts from
// 0, also in the message: a bad second index of extract is reported as the "1-th".
int Handler::int_index(const std::string& name, const Indices& indices, std::size_t k) {
  int value = 0;
  // An index beyond the 32-bit range, such as 4294967296, is refused here instead of being cut
  // down to its low bits, which would silently name another width or position.
  if (indices[k].is_int32(&value)) return value;
  throw ParserInterface::error(std::to_string(k))
      << "-th index value of " << name << " must be a native integer ("
      << shown_text(indices[k].to_str()) << " given)";
}

namespace {

using Binary = const Term_* (TermManager::*)(const Term_*, const Term_*);
using Unary = const Term_* (TermManager::*)(const Term_*);
// Builds the term of a handler from its checked arguments.
using Build = const Term_* (*)(TermManager&, const Args&);

// The factor used for arithmetic negation: minus, negate, int_abs, int_div and mod all write -y as
// (-1) * y.
const Term_* minus_one(TermManager& tm) {
  return tm.make_number(-1);
}

// ---- building blocks -------------------------------------------------------

template <Binary Op> const Term_* fold(TermManager& tm, const Args& a) {
  // At least one argument is required. With exactly one the loop does not run and the argument
  // itself is the result, so (and p) is p; with three, (bvadd a b c) becomes (a + b) + c.
  const Term_* t = a[0];
  for (std::size_t i = 1; i < a.size(); ++i)
    t = (tm.*Op)(t, a[i]);
  return t;
}

// Folds a binary builder given as a function.
template <const Term_* (*Op)(TermManager&, const Term_*, const Term_*)>
const Term_* fold_fn(TermManager& tm, const Args& a) {
  // Grouping from the left matters for operators that are not associative: (- 10 3 2) through
  // minus is (10 - 3) - 2 = 5, whereas grouping from the right would give 9.
  const Term_* t = a[0];
  for (std::size_t i = 1; i < a.size(); ++i)
    t = Op(tm, t, a[i]);
  return t;
}

// The relation of each consecutive pair, conjoined from the left.
template <const Term_* (*Rel)(TermManager&, const Term_*, const Term_*)>
const Term_* chain(TermManager& tm, const Args& a) {
  // Reads a[0] and a[1] at once, so handlers built on chain ask for at least two arguments. (<= a
  // b c) becomes (a <= b) and (b <= c); a and c are not compared directly, which is enough for a
  // transitive relation.
  const Term_* t = Rel(tm, a[0], a[1]);
  for (std::size_t i = 2; i < a.size(); ++i)
    t = tm.make_and(t, Rel(tm, a[i - 1], a[i]));
  return t;
}

// Wraps a member operation as a free function, the shape chain takes as its parameter. The three
// variants below swap the operands, negate the result or do both, so one primitive such as
// make_leq serves all four orderings.
template <Binary Op> const Term_* rel(TermManager& tm, const Term_* x, const Term_* y) {
  return (tm.*Op)(x, y);
}
// x >= y is built as y <= x. The floating-point fp.gt and fp.geq also use the swap and not a
// negation, because with a NaN operand every ordering is false and a negated one would come out
// true.
template <Binary Op> const Term_* rel_swapped(TermManager& tm, const Term_* x, const Term_* y) {
  return (tm.*Op)(y, x);
}
// x > y as not (x <= y). This holds only where any two values are comparable, as integers and
// reals are; it must not be used for floating-point relations.
template <Binary Op> const Term_* not_rel(TermManager& tm, const Term_* x, const Term_* y) {
  return tm.make_not((tm.*Op)(x, y));
}
// x < y as not (y <= x). For 3 < 3 the inner test 3 <= 3 is true, so the result is false, as a
// strict order needs.
template <Binary Op> const Term_* not_rel_swapped(TermManager& tm, const Term_* x, const Term_* y) {
  return tm.make_not((tm.*Op)(y, x));
}

template <Unary Op> const Term_* unary(TermManager& tm, const Args& a) {
  return (tm.*Op)(a[0]);
}
template <Binary Op> const Term_* binary(TermManager& tm, const Args& a) {
  return (tm.*Op)(a[0], a[1]);
}
// Turns a less-than operation into its greater-than twin: (bvugt x y) is make_bv_ult(y, x). The
// arguments still have to be exactly two, since the bit-vector comparisons are not chained.
template <Binary Op> const Term_* binary_swapped(TermManager& tm, const Args& a) {
  return (tm.*Op)(a[1], a[0]);
}
// Not applied to Op(a1, a2), with the negation of the sort (Not).
template <Unary Not, Binary Op> const Term_* not_binary(TermManager& tm, const Args& a) {
  return (tm.*Not)((tm.*Op)(a[0], a[1]));
}
template <const Term_* (TermManager::*Op)(const Term_*, const Term_*, const Term_*)>
const Term_* ternary(TermManager& tm, const Args& a) {
  return (tm.*Op)(a[0], a[1], a[2]);
}

// A plain symbol: N arguments (exactly, or at least), then F.
template <std::size_t N, bool Exact, Build F> class PlainHandler : public Handler {
public:
  // The sort qualifier is left unnamed and has no effect on a symbol handled here. The count check
  // comes before F because the builders read their arguments by position.
  const Term_* apply(TermManager& tm, const std::string& name, const Type*,
                     const Args& args) override {
    check_args(name, N, args, Exact);
    return F(tm, args);
  }
};
// N must cover the highest position F reads: 3 for ternary, 2 for binary and chain, 1 for fold. F
// is a template argument, so each pairing of count and builder is its own class, and the handler
// object carries nothing but the inherited configuration.
template <std::size_t N, Build F> using Exactly = PlainHandler<N, true, F>;
template <std::size_t N, Build F> using AtLeast = PlainHandler<N, false, F>;

// An indexed symbol of one argument and one native index n: Op(n, a1).
template <const Term_* (TermManager::*Op)(unsigned long, const Term_*)>
class NativeIndexHandler : public Handler {
public:
  // The argument count is tested before the index count, so a use wrong in both reports the
  // arguments. For (_ zero_extend 8) applied to x the call is make_bv_zero_extend(8, x); what
  // range of n an operation accepts is left to the term manager.
  const Term_* apply_indexed(TermManager& tm, const std::string& name, const Type*,
                             const Indices& indices, const Args& args) override {
    check_args(name, 1, args, true);
    check_indices(name, 1, indices);
    const int n = int_index(name, indices, 0);
    return (tm.*Op)(static_cast<unsigned long>(n), args[0]);
  }
};

// ---- Booleans --------------------------------------------------------------

const Term_* bool_ite(TermManager& tm, const Args& a) {
  // A Boolean if-then-else as two implications: (not c or t) and (c or e). With c true the second
  // clause holds and the first reduces to t; with c false it is the other way round.
  return tm.make_and(tm.make_or(tm.make_not(a[0]), a[1]), tm.make_or(a[0], a[2]));
}

// Exclusive or of two Booleans is the negation of their equivalence. Folded from the left it gives
// parity: three true arguments go to false after the first step and to true after the second.
const Term_* xor_of(TermManager& tm, const Term_* x, const Term_* y) {
  return tm.make_not(tm.make_iff(x, y));
}

// Sorts are compared by pointer, which relies on the term manager handing out one object for the
// Boolean sort.
bool is_bool(const Term_* t, TermManager& tm) {
  return TermManager::type_of(t) == tm.get_bool_type();
}

// (=> a1 ... an) is a1 => (a2 => ... => an); the messages name "=>" also
// for the SMT-LIB 1 name implies.
class ImpliesHandler : public Handler {
public:
  const Term_* apply(TermManager& tm, const std::string&, const Type*, const Args& a) override {
    check_args("=>", 2, a, false);
    // Starts at the last argument and wraps leftwards, since implication groups to the right: (=>
    // a b c) becomes not a or (not b or c). The post-decrement in the loop test makes the first i
    // the last but one position and ends after position 0 without wrapping the unsigned index.
    const Term_* t = a.back();
    for (std::size_t i = a.size() - 1; i-- > 0;)
      t = tm.make_or(tm.make_not(a[i]), t);
    return t;
  }
};

const Term_* ite_term(TermManager& tm, const Args& a) {
  // The sort of the then-branch alone picks the encoding: Boolean branches become clauses, all
  // others a term-level if-then-else. An else-branch of another sort is not tested here.
  if (is_bool(a[1], tm)) return bool_ite(tm, a);
  return tm.make_term_ite(a[0], a[1], a[2]);
}

const Term_* iff_chain(TermManager& tm, const Args& a) {
  // Equality between Booleans is an equivalence and has its own operation, so the first argument's
  // sort selects the link used for the whole chain. Arguments of mixed sorts are left for the term
  // manager to judge.
  return is_bool(a[0], tm) ? chain<rel<&TermManager::make_iff>>(tm, a)
                           : chain<rel<&TermManager::make_equal>>(tm, a);
}

// Pairwise disequalities (1,2), (1,3), ..., (n-1,n), conjoined from the
// left; fewer than two arguments decline.
class DistinctHandler : public Handler {
public:
  const Term_* apply(TermManager& tm, const std::string&, const Type*, const Args& a) override {
    // Two arguments guarantee at least one pair, so t is no longer null when the loops end.
    // Without this test a single argument would fall through to a null result and an empty list
    // would read a[0].
    if (a.size() < 2) return nullptr;
    const bool boolean = is_bool(a[0], tm);
    const Term_* t = nullptr;
    for (std::size_t i = 0; i < a.size(); ++i) {
      // Inequality is not transitive, so comparing neighbours as chain does would not be enough:
      // 1, 2, 1 has unequal neighbours but is not distinct. The number of pairs grows as n(n-1)/2,
      // so 4 arguments give 6 disequalities and 100 give 4950.
      for (std::size_t j = i + 1; j < a.size(); ++j) {
        const Term_* eq = boolean ? tm.make_iff(a[i], a[j]) : tm.make_equal(a[i], a[j]);
        const Term_* ne = tm.make_not(eq);
        t = t == nullptr ? ne : tm.make_and(t, ne);
      }
    }
    return t;
  }
};

// ---- arithmetic ------------------------------------------------------------

const Term_* minus(TermManager& tm, const Term_* x, const Term_* y) {
  // Subtraction written as x + (-1) * y, so that only sums and products reach the term manager.
  return tm.make_plus(x, tm.make_times(minus_one(tm), y));
}

// The numeral -v for an arithmetic numeral v, else (-1) * a.
const Term_* negate(TermManager& tm, const Term_* a) {
  // Making the numeral directly lets a written (- 5) count as a literal, which callers testing
  // with is_number, such as ToFpHandler::from_rational, can then read. The sort test in the
  // condition keeps bit-vector numerals, which is_number also recognises, from being turned into
  // arithmetic ones.
  QNumber v;
  const Type* t = TermManager::type_of(a);
  if ((t == tm.get_int_type() || t == tm.get_real_type()) && tm.is_number(a->get_symbol(), &v))
    return tm.make_number(-v);
  return tm.make_times(minus_one(tm), a);
}

const Term_* negate1(TermManager& tm, const Args& a) {
  return negate(tm, a[0]);
}

class MinusNegateHandler : public Handler {
public:
  const Term_* apply(TermManager& tm, const std::string& name, const Type*,
                     const Args& a) override {
    // One symbol, two meanings by count: (- x) negates and (- x y ...) subtracts from the left. An
    // empty list falls through to the check below and is refused as having fewer than 2 arguments.
    if (a.size() == 1) return negate(tm, a[0]);
    check_args(name, 2, a, false);
    return fold_fn<minus>(tm, a);
  }
};

// to_real leaves its argument untouched: an integer term stays the same term with its own sort,
// and no conversion node is made.
const Term_* identity(TermManager&, const Args& a) {
  return a[0];
}

class IsIntHandler : public Handler {
public:
  const Term_* apply(TermManager& tm, const std::string&, const Type*, const Args& a) override {
    // The message uses a fixed name, so IsInt in SMT-LIB 1 reports its count errors as is_int.
    check_args("is_int", 1, a, true);
    // A number is an integer exactly when its floor is itself: 3 equals floor 3, while 2.5 differs
    // from its floor 2.
    return tm.make_equal(a[0], tm.make_floor(a[0]));
  }
};

class DivisibleHandler : public Handler {
public:
  const Term_* apply_indexed(TermManager& tm, const std::string& name, const Type*,
                             const Indices& indices, const Args& a) override {
    check_args(name, 1, a, true);
    check_indices(name, 1, indices);
    // x is divisible by n when x is congruent to 0 modulo n. The index is passed on as a QNumber
    // without int_index, so divisors beyond 32 bits are accepted here.
    return tm.make_int_modular_congruence(indices[0], a[0], tm.make_number(0));
  }
};

const Term_* int_abs(TermManager& tm, const Args& a) {
  // Absolute value by cases on 0 <= x; zero takes the first branch and is returned as it is.
  return tm.make_term_ite(tm.make_leq(tm.make_number(0), a[0]), a[0],
                          tm.make_times(minus_one(tm), a[0]));
}

// x div y: floor(x / y) for y >= 0, else -floor(x / -y).
const Term_* int_div(TermManager& tm, const Term_* x, const Term_* y) {
  // The remainder of this division is never negative for a nonzero divisor, which is why the sign
  // of y decides the rounding. -7 div 2 is floor(-3.5) = -4, leaving 1; -7 div -2 is -floor(-7 /
  // 2) = 4, and -7 - (-8) again leaves 1.
  const Term_* m1 = minus_one(tm);
  // Both branches are built whatever y is, as it may be symbolic. y = 0 takes the first one, so
  // the value of the quotient there is whatever the term manager gives x / 0.
  return tm.make_term_ite(
      tm.make_leq(tm.make_number(0), y), tm.make_floor(tm.make_divide(x, y)),
      tm.make_times(m1, tm.make_floor(tm.make_divide(x, tm.make_times(m1, y)))));
}

// x mod y = x - y (x div y); with division by zero left unspecified, an
// uninterpreted .uf.mod(x, y) for y = 0.
class IntModHandler : public Handler {
public:
  const Term_* apply(TermManager& tm, const std::string& name, const Type*,
                     const Args& a) override {
    check_args(name, 2, a, true);
    const Term_* x = a[0];
    const Term_* y = a[1];
    // Expands to x + (-1) * (y * (x div y)). For 7 mod -2 the quotient is -3, the product 6 and
    // the result 1, which is not negative although the divisor is.
    const Term_* m =
        tm.make_plus(x, tm.make_times(minus_one(tm), tm.make_times(y, int_div(tm, x, y))));
    // A null configuration and any mode but 1 yield the plain expansion, with no case split on y.
    if (config_ == nullptr || config_->theory.na.div_by_zero_mode != 1) return m;
    const Type* i = tm.get_int_type();
    // The name and type are the same for each mod term, so two remainders by zero with equal
    // dividends get equal values, as a function must give, while the value itself stays open.
    const Symbol* uf = tm.make_symbol(".uf.mod", tm.get_function_type({i, i}, i));
    return tm.make_term_ite(tm.make_not(tm.make_equal(y, tm.make_number(0))), m,
                            tm.make_uninterpreted_function(uf, {x, y}));
  }
};

// ---- bit-vectors -----------------------------------------------------------

const Term_* bv_xnor(TermManager& tm, const Term_* x, const Term_* y) {
  // Equal bits give 1. With more than two arguments it is applied pair by pair from the left, not
  // as one negation of a joint exclusive or.
  return tm.make_bv_not(tm.make_bv_xor(x, y));
}

// The width of a bit-vector term, or the term manager's error naming it.
unsigned long bv_width(TermManager& tm, const Term_* t) {
  unsigned long w = 0;
  if (!tm.is_bv_type(TermManager::type_of(t), &w))
    throw TermManager::error("type error. term ") << t->to_shallow_str() << " is not a bit-vector";
  return w;
}

// The signed remainder whose sign follows the divisor.
const Term_* bv_smod(TermManager& tm, const Args& a) {
  // Divides the magnitudes unsigned and then corrects by the signs. In 4 bits, -7 smod 3 has u = 7
  // urem 3 = 1 and gives -1 + 3 = 2; 7 smod -3 gives 1 + (-3) = -2; -7 smod -3 gives -1.
  const Term_* s = a[0];
  const Term_* t = a[1];
  const unsigned long m = bv_width(tm, s);
  // Called only for its error: t must be a bit-vector before its sign bit is extracted. The width
  // is dropped, and m, taken from s, serves both operands.
  bv_width(tm, t);
  const Term_* z1 = tm.make_bv_number(0, 1);
  // True when the sign bit of s is 0, that is when s is not negative; pt says the same of t.
  const Term_* ps = tm.make_equal(tm.make_bv_extract(m - 1, m - 1, s), z1);
  const Term_* pt = tm.make_equal(tm.make_bv_extract(m - 1, m - 1, t), z1);
  const Term_* u = tm.make_bv_urem(tm.make_term_ite(ps, s, tm.make_bv_neg(s)),
                                   tm.make_term_ite(pt, t, tm.make_bv_neg(t)));
  // A zero remainder is returned as it is whatever the signs. Without this case, -6 smod 3 would
  // reach the branch that adds t and yield 3 instead of 0.
  const Term_* c1 = tm.make_or(tm.make_equal(u, tm.make_bv_number(0, m)), tm.make_and(ps, pt));
  const Term_* c2 = tm.make_and(tm.make_not(ps), pt);
  const Term_* c3 = tm.make_and(ps, tm.make_not(pt));
  // The last branch is reached only when both operands are negative and u is nonzero, as the three
  // conditions before it cover all other sign combinations.
  return tm.make_term_ite(
      c1, u,
      tm.make_term_ite(c2, tm.make_bv_add(tm.make_bv_neg(u), t),
                       tm.make_term_ite(c3, tm.make_bv_add(u, t), tm.make_bv_neg(u))));
}

class BVExtractHandler : public Handler {
public:
  const Term_* apply_indexed(TermManager& tm, const std::string& name, const Type*,
                             const Indices& indices, const Args& a) override {
    check_args(name, 1, a, true);
    check_indices(name, 2, indices);
    // The first index is the high bit and the second the low bit, both included: (_ extract 7 4)
    // of an 8-bit term is its upper 4 bits. Their order and the fit to the width are not tested
    // here.
    const int i = int_index(name, indices, 0);
    const int j = int_index(name, indices, 1);
    return tm.make_bv_extract(static_cast<unsigned long>(i), static_cast<unsigned long>(j), a[0]);
  }
};

// n copies of a1 side by side, built by doubling: a count up to the widest
// bit-vector takes about 2 log n concatenations, and a result wider than
// that is refused before any is made.
class BVRepeatHandler : public Handler {
public:
  const Term_* apply_indexed(TermManager& tm, const std::string& name, const Type*,
                             const Indices& indices, const Args& a) override {
    check_args(name, 1, a, true);
    check_indices(name, 1, indices);
    const unsigned long w = bv_width(tm, a[0]);
    // Multiplied as a QNumber, so a huge count cannot wrap around: 2000000000 copies of a 32-bit
    // term give 64000000000, which width_index refuses.
    const QNumber width = indices[0] * QNumber(static_cast<long>(w));
    // Called for its check alone. It also refuses a count of 0, whose width would be 0, so n is at
    // least 1 from here on.
    SmtLibTermParser::width_index(width);
    const unsigned long n = static_cast<unsigned long>(int_index(name, indices, 0));
    // top becomes the position of the highest set bit of n: 2 for n = 5, and 0 for n = 1, where
    // the loop that follows does not run and the argument is returned unchanged.
    int top = 0;
    while ((n >> (top + 1)) != 0)
      ++top;
    const Term_* t = a[0];
    // Reads the bits of n below the highest one from the top down: each doubles the copies and a
    // set bit adds one. For n = 5, binary 101, the counts go 1, 2, 4, 5. The order of
    // concatenation does not matter, since the pieces are all copies of one term.
    for (int bit = top - 1; bit >= 0; --bit) {
      t = tm.make_bv_concat(t, t);
      if (((n >> bit) & 1) != 0) t = tm.make_bv_concat(t, a[0]);
    }
    return t;
  }
};

// The zero of a1's width; a term that is not a bit-vector gets a 1-bit
// zero, so that the comparison refuses it by the term manager's own test.
const Term_* zero_like(TermManager& tm, const Term_* a) {
  unsigned long w = 1;
  // The answer of is_bv_type is ignored on purpose: w keeps its initial 1 when the sort is not a
  // bit-vector.
  tm.is_bv_type(TermManager::type_of(a), &w);
  return tm.make_bv_number(0, w);
}

// The comparison with zero yields one bit, 1 when all bits are clear; inverting it gives 1 as soon
// as some bit is set. For 0100 the comparison is 0 and the result 1.
const Term_* bv_redor(TermManager& tm, const Args& a) {
  return tm.make_bv_not(tm.make_bv_comp(a[0], zero_like(tm, a[0])));
}

// Compares with the all-ones vector, made by inverting the zero of the same width, so the result
// is 1 only if no bit is clear.
const Term_* bv_redand(TermManager& tm, const Args& a) {
  return tm.make_bv_comp(a[0], tm.make_bv_not(zero_like(tm, a[0])));
}

// ---- arrays and quantifiers ------------------------------------------------

class ArrayConstHandler : public Handler {
public:
  const Term_* apply(TermManager& tm, const std::string& name, const Type* type,
                     const Args& a) override {
    check_args(name, 1, a, true);
    // The element value does not tell the index sort of the array, so the full sort has to come
    // from the qualifier. This makes const the one symbol here that reads its type argument.
    if (type == nullptr)
      throw ParserInterface::error("unqualified const identifier, please use (as const sort)");
    if (!tm.is_array_type(type))
      throw ParserInterface::error("qualifier for const identifier must be an Array sort");
    return tm.make_array_const(type, a[0]);
  }
};

// ---- floating point --------------------------------------------------------

// The format (e, s - 1) of the two indices e and s.
std::pair<unsigned long, unsigned long> fp_format(const Indices& indices) {
  // The second number is the stored significand width, without the hidden bit: indices 5 and 11
  // give (5, 10), which with the sign bit make 16 bits. The caller must have checked that there
  // are two indices.
  return SmtLibTermParser::fp_format(indices[0], indices[1]);
}

// (_ name e s) of no argument: Op(e, s - 1).
template <const Term_* (TermManager::*Op)(unsigned long, unsigned long)>
class FpSpecialHandler : public Handler {
public:
  const Term_* apply_indexed(TermManager& tm, const std::string& name, const Type*,
                             const Indices& indices, const Args& a) override {
    check_args(name, 0, a, true);
    check_indices(name, 2, indices);
    // The format is validated before Op runs, so the special values are never requested for an
    // exponent or significand outside the accepted range.
    const auto [e, m] = fp_format(indices);
    return (tm.*Op)(e, m);
  }
};

// The zero of format (e, s - 1): all bits clear, or only the sign bit.
template <bool Negative> class FpZeroHandler : public Handler {
public:
  const Term_* apply_indexed(TermManager& tm, const std::string& name, const Type*,
                             const Indices& indices, const Args& a) override {
    check_args(name, 0, a, true);
    check_indices(name, 2, indices);
    const auto [e, m] = fp_format(indices);
    QNumber bits;
    // The sign is the top bit, just above the e exponent and m significand bits. For indices 5 and
    // 11 that is bit 15, so the negative zero is the pattern 2^15.
    if (Negative) BVNumber::pow2(e + m, bits);
    return tm.make_fp_bits_number(bits, e, m);
  }
};

// The floating-point value of sign, exponent and significand bit-vectors.
const Term_* fp_number(TermManager& tm, const Args& a) {
  // Filled by is_bv_type during the check: w[1] and w[2] then fix the format, so fp needs no
  // indices. The third argument has no hidden bit, so its width is already the s - 1 that the
  // operations expect.
  unsigned long w[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i)
    if (!tm.is_bv_type(TermManager::type_of(a[i]), &w[i]))
      throw ParserInterface::error("fp argument ")
          << i + 1 << " must be a bit-vector term (" << a[i]->to_shallow_str() << " given)";
  if (w[0] != 1) throw ParserInterface::error("fp argument 1 must have width 1");
  const unsigned long e = w[1];
  const unsigned long m = w[2];
  QNumber v[3];
  bool constant = true;
  // Stops asking at the first part that is not a numeral, leaving later entries of v unset; they
  // are read only when all three were numerals.
  for (int i = 0; i < 3; ++i)
    constant = constant && tm.is_number(a[i]->get_symbol(), &v[i]);
  // With a symbolic part the three are joined as sign, exponent, significand from the top, 1 + e +
  // m bits in all, and reinterpreted as a floating-point value.
  if (!constant)
    return tm.make_fp_from_ieeebv(e, m, tm.make_bv_concat(a[0], tm.make_bv_concat(a[1], a[2])));
  QNumber bits, part;
  // Constant parts are packed into one number: the sign's low bit at position e + m, the exponent
  // above the m significand bits. For parts 1, 10 and 011 (e = 2, m = 3) that is 32 + 16 + 3 = 51,
  // binary 110011. The fields do not overlap, so adding them acts as a bitwise or.
  BVNumber::bitwise_op(v[0], QNumber(1), BVNumber::bit_and_l, mpz_and, part);
  BVNumber::shl(part, e + m, bits);
  BVNumber::shl(v[1], m, part);
  bits += part;
  bits += v[2];
  return tm.make_fp_bits_number(bits, e, m);
}

// Conversions to a floating-point format (e, s - 1), chosen by the sorts
// of the arguments.
class ToFpHandler : public Handler {
public:
  const Term_* apply_indexed(TermManager& tm, const std::string& name, const Type*,
                             const Indices& indices, const Args& a) override {
    // There is no check_args here, because one and two arguments are both valid; any other count
    // or mix of sorts falls through to the error at the end.
    check_indices(name, 2, indices);
    const auto [e, m] = fp_format(indices);
    // A lone bit-vector is reinterpreted bit for bit and needs no rounding mode. With a rounding
    // mode in front, the same sort is read as a signed integer and converted by value.
    if (a.size() == 1 && tm.is_bv_type(TermManager::type_of(a[0])))
      return tm.make_fp_from_ieeebv(e, m, a[0]);
    if (a.size() == 2 && TermManager::type_of(a[0]) == tm.get_fprounding_type()) {
      const Term_* rm = a[0];
      const Term_* x = a[1];
      const Type* xt = TermManager::type_of(x);
      // The source sort picks the conversion: another floating-point format, a signed integer, or
      // a number. Unsigned integers have the same sort as signed ones and so need a symbol of
      // their own, to_fp_unsigned.
      if (tm.is_fp_type(xt)) return tm.make_fp_cast(e, m, rm, x);
      if (tm.is_bv_type(xt)) return tm.make_fp_from_sbv(e, m, rm, x);
      if (tm.is_subtype(xt, tm.get_real_type())) return from_rational(tm, e, m, rm, x);
    }
    throw ParserInterface::error("wrong arguments for to_fp");
  }

private:
  // A rational literal rounded by rm: at once for a rounding-mode
  // constant, else by cases over the four modes.
  static const Term_* from_rational(TermManager& tm, unsigned long e, unsigned long m,
                                    const Term_* rm, const Term_* x) {
    QNumber q;
    // Only numerals can be converted: the value is needed now to round it, so an arithmetic
    // variable or an unevaluated expression is refused.
    if (!tm.is_number(x->get_symbol(), &q))
      throw ParserInterface::error("fprat argument 2 must be a positive rational literal (")
          << x->to_shallow_str() << " given)";
    const Term_* modes[4] = {tm.make_fprounding_even(), tm.make_fprounding_zero(),
                             tm.make_fprounding_plus_inf(), tm.make_fprounding_minus_inf()};
    // Compares term pointers, so a mode given as a constant yields a single numeral with no case
    // split.
    for (const Term_* mode : modes)
      if (rm == mode) return tm.make_fp_rat_number(q, e, m, rm);
    // A symbolic mode gets the literal rounded all four ways, with toward minus infinity as the
    // final else. The loop wraps the others around it from the inside out, so the finished term
    // tests even, zero and plus infinity in that order.
    const Term_* t = tm.make_fp_rat_number(q, e, m, modes[3]);
    for (int i = 2; i >= 0; --i)
      t = tm.make_term_ite(tm.make_equal(rm, modes[i]), tm.make_fp_rat_number(q, e, m, modes[i]),
                           t);
    return t;
  }
};

class ToFpUnsignedHandler : public Handler {
public:
  const Term_* apply_indexed(TermManager& tm, const std::string& name, const Type*,
                             const Indices& indices, const Args& a) override {
    check_indices(name, 2, indices);
    const auto [e, m] = fp_format(indices);
    // Tested after the indices and the format, so a use wrong in several ways reports those first.
    check_args(name, 2, a, true);
    return tm.make_fp_from_ubv(e, m, a[0], a[1]);
  }
};

// (_ name w) of a rounding mode and a floating-point term: Op(w, a1, a2).
template <const Term_* (TermManager::*Op)(unsigned long, const Term_*, const Term_*)>
class FpToBvHandler : public Handler {
public:
  const Term_* apply_indexed(TermManager& tm, const std::string& name, const Type*,
                             const Indices& indices, const Args& a) override {
    check_args(name, 2, a, true);
    check_indices(name, 1, indices);
    // The single index is the width of the resulting bit-vector; the source format comes from the
    // sort of a[1], not from an index.
    const int w = int_index(name, indices, 0);
    return (tm.*Op)(static_cast<unsigned long>(w), a[0], a[1]);
  }
};

// ---- the handler classes -----------------------------------------------------

using IteHandler = Exactly<3, ite_term>;
using AndHandler = AtLeast<1, fold<&TermManager::make_and>>;
using OrHandler = AtLeast<1, fold<&TermManager::make_or>>;
using NotHandler = Exactly<1, unary<&TermManager::make_not>>;
using IffHandler = Exactly<2, binary<&TermManager::make_iff>>;
using BoolIteHandler = Exactly<3, bool_ite>;
using TermIteHandler = Exactly<3, ternary<&TermManager::make_term_ite>>;
using XorHandler = AtLeast<2, fold_fn<xor_of>>;
using NandHandler = Exactly<2, not_binary<&TermManager::make_not, &TermManager::make_and>>;
using EqualityHandler = AtLeast<2, chain<rel<&TermManager::make_equal>>>;
using EqIffHandler = AtLeast<2, iff_chain>;
using PlusHandler = AtLeast<2, fold<&TermManager::make_plus>>;
using TimesHandler = AtLeast<2, fold<&TermManager::make_times>>;
using DivideHandler = AtLeast<2, fold<&TermManager::make_divide>>;
using MinusHandler = AtLeast<2, fold_fn<minus>>;
using NegateHandler = Exactly<1, negate1>;
using LtHandler = AtLeast<2, chain<not_rel_swapped<&TermManager::make_leq>>>;
using LeqHandler = AtLeast<2, chain<rel<&TermManager::make_leq>>>;
using GtHandler = AtLeast<2, chain<not_rel<&TermManager::make_leq>>>;
using GeqHandler = AtLeast<2, chain<rel_swapped<&TermManager::make_leq>>>;
using ToIntHandler = Exactly<1, unary<&TermManager::make_floor>>;
using ToRealHandler = Exactly<1, identity>;
using IntAbsHandler = Exactly<1, int_abs>;
using IntDivHandler = AtLeast<2, fold_fn<int_div>>;
using ExpHandler = Exactly<1, unary<&TermManager::make_exp>>;
using SinHandler = Exactly<1, unary<&TermManager::make_sin>>;
using LogHandler = Exactly<1, unary<&TermManager::make_log>>;
using ASinHandler = Exactly<1, unary<&TermManager::make_asin>>;
using PowHandler = Exactly<2, binary<&TermManager::make_pow>>;
using BVConcatHandler = Exactly<2, binary<&TermManager::make_bv_concat>>;
using BVNotHandler = Exactly<1, unary<&TermManager::make_bv_not>>;
using BVNegHandler = Exactly<1, unary<&TermManager::make_bv_neg>>;
using BVAndHandler = AtLeast<1, fold<&TermManager::make_bv_and>>;
using BVOrHandler = AtLeast<1, fold<&TermManager::make_bv_or>>;
using BVXorHandler = AtLeast<2, fold<&TermManager::make_bv_xor>>;
using BVAddHandler = AtLeast<2, fold<&TermManager::make_bv_add>>;
using BVMulHandler = AtLeast<2, fold<&TermManager::make_bv_mul>>;
using BVUdivHandler = AtLeast<2, fold<&TermManager::make_bv_udiv>>;
using BVUremHandler = AtLeast<2, fold<&TermManager::make_bv_urem>>;
using BVLshlHandler = AtLeast<2, fold<&TermManager::make_bv_lshl>>;
using BVLshrHandler = AtLeast<2, fold<&TermManager::make_bv_lshr>>;
using BVXnorHandler = AtLeast<2, fold_fn<bv_xnor>>;
using BVNandHandler = Exactly<2, not_binary<&TermManager::make_bv_not, &TermManager::make_bv_and>>;
using BVNorHandler = Exactly<2, not_binary<&TermManager::make_bv_not, &TermManager::make_bv_or>>;
using BVSubHandler = Exactly<2, binary<&TermManager::make_bv_sub>>;
using BVSdivHandler = Exactly<2, binary<&TermManager::make_bv_sdiv>>;
using BVSremHandler = Exactly<2, binary<&TermManager::make_bv_srem>>;
using BVAshrHandler = Exactly<2, binary<&TermManager::make_bv_ashr>>;
using BVCompHandler = Exactly<2, binary<&TermManager::make_bv_comp>>;
using BVSmodHandler = Exactly<2, bv_smod>;
using BVUltHandler = Exactly<2, binary<&TermManager::make_bv_ult>>;
using BVUleHandler = Exactly<2, binary<&TermManager::make_bv_ule>>;
using BVSltHandler = Exactly<2, binary<&TermManager::make_bv_slt>>;
using BVSleHandler = Exactly<2, binary<&TermManager::make_bv_sle>>;
using BVUgtHandler = Exactly<2, binary_swapped<&TermManager::make_bv_ult>>;
using BVUgeHandler = Exactly<2, binary_swapped<&TermManager::make_bv_ule>>;
using BVSgtHandler = Exactly<2, binary_swapped<&TermManager::make_bv_slt>>;
using BVSgeHandler = Exactly<2, binary_swapped<&TermManager::make_bv_sle>>;
using BVZeroExtendHandler = NativeIndexHandler<&TermManager::make_bv_zero_extend>;
using BVSignExtendHandler = NativeIndexHandler<&TermManager::make_bv_sign_extend>;
using BVRotateLeftHandler = NativeIndexHandler<&TermManager::make_bv_rotate_left>;
using BVRotateRightHandler = NativeIndexHandler<&TermManager::make_bv_rotate_right>;
using BVRedOrHandler = Exactly<1, bv_redor>;
using BVRedAndHandler = Exactly<1, bv_redand>;
using IntToBvHandler = NativeIndexHandler<&TermManager::make_int_to_bv>;
using IntFromUBvHandler = Exactly<1, unary<&TermManager::make_int_from_ubv>>;
using IntFromSBvHandler = Exactly<1, unary<&TermManager::make_int_from_sbv>>;
using ArrayReadHandler = Exactly<2, binary<&TermManager::make_array_read>>;
using ArrayWriteHandler = Exactly<3, ternary<&TermManager::make_array_write>>;
using FpAddHandler = Exactly<3, ternary<&TermManager::make_fp_add>>;
using FpSubHandler = Exactly<3, ternary<&TermManager::make_fp_sub>>;
using FpMulHandler = Exactly<3, ternary<&TermManager::make_fp_mul>>;
using FpDivHandler = Exactly<3, ternary<&TermManager::make_fp_div>>;
using FpSqrtHandler = Exactly<2, binary<&TermManager::make_fp_sqrt>>;
using FpRoundToIntHandler = Exactly<2, binary<&TermManager::make_fp_round_to_int>>;
using FpMinHandler = Exactly<2, binary<&TermManager::make_fp_min>>;
using FpMaxHandler = Exactly<2, binary<&TermManager::make_fp_max>>;
using FpNegHandler = Exactly<1, unary<&TermManager::make_fp_neg>>;
using FpAbsHandler = Exactly<1, unary<&TermManager::make_fp_abs>>;
using FpAsIEEEBvHandler = Exactly<1, unary<&TermManager::make_fp_as_ieeebv>>;
using FpIsNaNHandler = Exactly<1, unary<&TermManager::make_fp_isnan>>;
using FpIsInfHandler = Exactly<1, unary<&TermManager::make_fp_isinf>>;
using FpIsZeroHandler = Exactly<1, unary<&TermManager::make_fp_iszero>>;
using FpIsSubnormalHandler = Exactly<1, unary<&TermManager::make_fp_issubnormal>>;
using FpIsNormalHandler = Exactly<1, unary<&TermManager::make_fp_isnormal>>;
using FpIsPositiveHandler = Exactly<1, unary<&TermManager::make_fp_ispos>>;
using FpIsNegativeHandler = Exactly<1, unary<&TermManager::make_fp_isneg>>;
using FpEqHandler = AtLeast<2, chain<rel<&TermManager::make_fp_equal>>>;
using FpLtHandler = AtLeast<2, chain<rel<&TermManager::make_fp_lt>>>;
using FpLeHandler = AtLeast<2, chain<rel<&TermManager::make_fp_le>>>;
using FpGtHandler = AtLeast<2, chain<rel_swapped<&TermManager::make_fp_lt>>>;
using FpGeHandler = AtLeast<2, chain<rel_swapped<&TermManager::make_fp_le>>>;
using FpNumHandler = Exactly<3, fp_number>;
using FpNaNHandler = FpSpecialHandler<&TermManager::make_fp_nan>;
using FpPInfHandler = FpSpecialHandler<&TermManager::make_fp_plus_inf>;
using FpMInfHandler = FpSpecialHandler<&TermManager::make_fp_minus_inf>;
using FpPZeroHandler = FpZeroHandler<false>;
using FpMZeroHandler = FpZeroHandler<true>;
using FpToSBvHandler = FpToBvHandler<&TermManager::make_fp_to_sbv>;
using FpToUBvHandler = FpToBvHandler<&TermManager::make_fp_to_ubv>;
using ForallHandler = Exactly<2, binary<&TermManager::make_forall>>;
using ExistsHandler = Exactly<2, binary<&TermManager::make_exists>>;

} // namespace

// Fills handlers_ for one version of the language. config_ must be set before the call, because
// the loop at the end copies that pointer into each handler.
void SmtLibTermParser::init_symbol_handlers(bool smtlib1) {
  auto add = [this](const char* name, std::unique_ptr<SymbolHandler> h) {
    // The table owns the handler, and a second add under the same name would replace and destroy
    // the first. Names registered below for one version only therefore must not repeat a common
    // one unless replacing it is wanted.
    handlers_[name] = std::move(h);
  };
  // Both versions.
  add("and", std::make_unique<AndHandler>());
  add("or", std::make_unique<OrHandler>());
  add("not", std::make_unique<NotHandler>());
  add("xor", std::make_unique<XorHandler>());
  add("nand", std::make_unique<NandHandler>());
  add("distinct", std::make_unique<DistinctHandler>());
  add("+", std::make_unique<PlusHandler>());
  add("*", std::make_unique<TimesHandler>());
  add("/", std::make_unique<DivideHandler>());
  // The explicit unary minus, available in both versions. It shares negate with the one-argument
  // form of "-" that SMT-LIB 2 has.
  add("~", std::make_unique<NegateHandler>());
  add("<", std::make_unique<LtHandler>());
  add("<=", std::make_unique<LeqHandler>());
  add(">", std::make_unique<GtHandler>());
  add(">=", std::make_unique<GeqHandler>());
  // Rounds toward minus infinity, not toward zero: (to_int (- 1.5)) is -2.
  add("to_int", std::make_unique<ToIntHandler>());
  add("to_real", std::make_unique<ToRealHandler>());
  add("is_int", std::make_unique<IsIntHandler>());
  add("divisible", std::make_unique<DivisibleHandler>());
  add("exp", std::make_unique<ExpHandler>());
  add("sin", std::make_unique<SinHandler>());
  add("log", std::make_unique<LogHandler>());
  add("asin", std::make_unique<ASinHandler>());
  add("pow", std::make_unique<PowHandler>());
  // Answers only with two indices, through apply_indexed; concat on the next line is a plain
  // symbol of exactly two arguments and is not folded over longer lists.
  add("extract", std::make_unique<BVExtractHandler>());
  add("concat", std::make_unique<BVConcatHandler>());
  add("bvnot", std::make_unique<BVNotHandler>());
  add("bvneg", std::make_unique<BVNegHandler>());
  add("bvand", std::make_unique<BVAndHandler>());
  add("bvor", std::make_unique<BVOrHandler>());
  add("bvxor", std::make_unique<BVXorHandler>());
  add("bvadd", std::make_unique<BVAddHandler>());
  add("bvmul", std::make_unique<BVMulHandler>());
  add("bvudiv", std::make_unique<BVUdivHandler>());
  add("bvurem", std::make_unique<BVUremHandler>());
  add("bvshl", std::make_unique<BVLshlHandler>());
  add("bvlshr", std::make_unique<BVLshrHandler>());
  add("bvxnor", std::make_unique<BVXnorHandler>());
  add("bvnand", std::make_unique<BVNandHandler>());
  add("bvnor", std::make_unique<BVNorHandler>());
  add("bvsub", std::make_unique<BVSubHandler>());
  add("bvsdiv", std::make_unique<BVSdivHandler>());
  add("bvsrem", std::make_unique<BVSremHandler>());
  add("bvashr", std::make_unique<BVAshrHandler>());
  // Yields a 1-bit vector and not a Boolean, unlike "=" and the orderings below; bv_redor and
  // bv_redand build on the same operation.
  add("bvcomp", std::make_unique<BVCompHandler>());
  add("bvsmod", std::make_unique<BVSmodHandler>());
  add("bvult", std::make_unique<BVUltHandler>());
  add("bvule", std::make_unique<BVUleHandler>());
  add("bvslt", std::make_unique<BVSltHandler>());
  add("bvsle", std::make_unique<BVSleHandler>());
  add("bvugt", std::make_unique<BVUgtHandler>());
  add("bvuge", std::make_unique<BVUgeHandler>());
  add("bvsgt", std::make_unique<BVSgtHandler>());
  add("bvsge", std::make_unique<BVSgeHandler>());
  add("repeat", std::make_unique<BVRepeatHandler>());
  add("zero_extend", std::make_unique<BVZeroExtendHandler>());
  add("sign_extend", std::make_unique<BVSignExtendHandler>());
  add("rotate_left", std::make_unique<BVRotateLeftHandler>());
  add("rotate_right", std::make_unique<BVRotateRightHandler>());
  add("bvredor", std::make_unique<BVRedOrHandler>());
  add("bvredand", std::make_unique<BVRedAndHandler>());
  add("select", std::make_unique<ArrayReadHandler>());
  add("store", std::make_unique<ArrayWriteHandler>());
  // Takes one variable and the body, so a quantifier over several variables has to be applied once
  // for each of them.
  add("forall", std::make_unique<ForallHandler>());
  add("exists", std::make_unique<ExistsHandler>());
  // From here on the versions differ, partly in names and partly in what one name means: "ite",
  // "=" and "-" are registered in both branches with different handlers.
  if (smtlib1) {
    add("implies", std::make_unique<ImpliesHandler>());
    add("iff", std::make_unique<IffHandler>());
    add("if_then_else", std::make_unique<BoolIteHandler>());
    // Always a term-level choice; formulas use if_then_else above, where SMT-LIB 2 has a single
    // ite that looks at the sort of its branches.
    add("ite", std::make_unique<TermIteHandler>());
    // Never builds an equivalence, since iff is a separate symbol here. The SMT-LIB 2 handler
    // accepts Booleans too and switches by sort.
    add("=", std::make_unique<EqualityHandler>());
    // Needs two arguments or more: a one-argument "-" is refused in this version, and negation is
    // written "~".
    add("-", std::make_unique<MinusHandler>());
    add("IsInt", std::make_unique<IsIntHandler>());
  } else {
    add("=>", std::make_unique<ImpliesHandler>());
    add("ite", std::make_unique<IteHandler>());
    add("=", std::make_unique<EqIffHandler>());
    add("-", std::make_unique<MinusNegateHandler>());
    add("abs", std::make_unique<IntAbsHandler>());
    add("div", std::make_unique<IntDivHandler>());
    add("mod", std::make_unique<IntModHandler>());
    // int2bv is the name the solver writes; to_bv is read from older dumps.
    add("int2bv", std::make_unique<IntToBvHandler>());
    // A second handler object of the same class, as each table entry owns its own; both names
    // build the same term for the same index and argument.
    add("to_bv", std::make_unique<IntToBvHandler>());
    add("ubv_to_int", std::make_unique<IntFromUBvHandler>());
    add("sbv_to_int", std::make_unique<IntFromSBvHandler>());
    add("const", std::make_unique<ArrayConstHandler>());
    add("fp.add", std::make_unique<FpAddHandler>());
    add("fp.sub", std::make_unique<FpSubHandler>());
    add("fp.mul", std::make_unique<FpMulHandler>());
    add("fp.div", std::make_unique<FpDivHandler>());
    add("fp.sqrt", std::make_unique<FpSqrtHandler>());
    add("fp.roundToIntegral", std::make_unique<FpRoundToIntHandler>());
    add("fp.min", std::make_unique<FpMinHandler>());
    add("fp.max", std::make_unique<FpMaxHandler>());
    add("fp.neg", std::make_unique<FpNegHandler>());
    add("fp.abs", std::make_unique<FpAbsHandler>());
    add("fp.as_ieee_bv", std::make_unique<FpAsIEEEBvHandler>());
    add("fp.isNaN", std::make_unique<FpIsNaNHandler>());
    add("fp.isInfinite", std::make_unique<FpIsInfHandler>());
    add("fp.isZero", std::make_unique<FpIsZeroHandler>());
    add("fp.isSubnormal", std::make_unique<FpIsSubnormalHandler>());
    add("fp.isNormal", std::make_unique<FpIsNormalHandler>());
    add("fp.isPositive", std::make_unique<FpIsPositiveHandler>());
    add("fp.isNegative", std::make_unique<FpIsNegativeHandler>());
    add("fp.eq", std::make_unique<FpEqHandler>());
    add("fp.lt", std::make_unique<FpLtHandler>());
    add("fp.leq", std::make_unique<FpLeHandler>());
    add("fp.gt", std::make_unique<FpGtHandler>());
    add("fp.geq", std::make_unique<FpGeHandler>());
    add("fp", std::make_unique<FpNumHandler>());
    // The five special values take the format as two indices and no arguments, so they are built
    // through apply_indexed even though they are constants.
    add("NaN", std::make_unique<FpNaNHandler>());
    add("+oo", std::make_unique<FpPInfHandler>());
    add("-oo", std::make_unique<FpMInfHandler>());
    add("+zero", std::make_unique<FpPZeroHandler>());
    add("-zero", std::make_unique<FpMZeroHandler>());
    add("to_fp", std::make_unique<ToFpHandler>());
    add("to_fp_unsigned", std::make_unique<ToFpUnsignedHandler>());
    // The two differ only in the operation called, signed or unsigned; both take the rounding mode
    // first and the value second.
    add("fp.to_sbv", std::make_unique<FpToSBvHandler>());
    add("fp.to_ubv", std::make_unique<FpToUBvHandler>());
  }
  // Runs after the last add so that no handler is missed. IntModHandler is the one in this file
  // that reads the pointer; a handler added later than this would keep null and act as if there
  // were no configuration.
  for (auto& entry : handlers_)
    entry.second->set_config(config_);
}

} // namespace qrx
