// The Boolean, arithmetic and conversion functors of the standard
// simplifier, and the value test. Each tries its cases in order; the first
// that matches answers.
#include "qrx/simplification/BoolArithSimplifications.h"

#include "qrx/simplification/LinearForms.h"
#include "qrx/simplification/SimplificationHelpers.h"

#include <string>

namespace qrx::termsimpl {

// After the constant tests, complementary and plain_ordered see two different terms that are
// neither true nor false. For p and true the answer is p; for p and not p it is false.
const Term_* AndSimpl::operator()(TermManager& mgr, const Symbol* s, ArgList& args) {
  const Term_* a = args[0];
  const Term_* b = args[1];
  if (a == b) return a;
  if (a == mgr.get_true_term()) return b;
  if (b == mgr.get_true_term()) return a;
  if (a == mgr.get_false_term()) return a;
  if (b == mgr.get_false_term()) return b;
  if (complementary(mgr, a, b)) return mgr.get_false_term();
  return plain_ordered(mgr, s, args);
}

// The dual of AndSimpl: true absorbs the other side, false is dropped, and a term beside its
// complement gives true.
const Term_* OrSimpl::operator()(TermManager& mgr, const Symbol* s, ArgList& args) {
  const Term_* a = args[0];
  const Term_* b = args[1];
  if (a == b) return a;
  if (a == mgr.get_true_term()) return a;
  if (b == mgr.get_true_term()) return b;
  if (a == mgr.get_false_term()) return b;
  if (b == mgr.get_false_term()) return a;
  if (complementary(mgr, a, b)) return mgr.get_true_term();
  return plain_ordered(mgr, s, args);
}

const Term_* NotSimpl::operator()(TermManager& mgr, const Symbol* s, ArgList& args) {
  const Term_* a = args[0];
  if (a == mgr.get_true_term()) return mgr.get_false_term();
  if (a == mgr.get_false_term()) return mgr.get_true_term();
  // Double negation gives back the inner term itself, so not(not p) is p and no term is made.
  if (mgr.get_tag(a->get_symbol()) == SymbolTag::NOT) return a->get_child(0);
  return mgr.do_make_term(s, args);
}

const Term_* IffSimpl::operator()(TermManager& mgr, const Symbol* s, ArgList& args) {
  const Term_* a = args[0];
  const Term_* b = args[1];
  if (a == b) return mgr.get_true_term();
  if (a == mgr.get_true_term()) return b;
  if (b == mgr.get_true_term()) return a;
  // An equivalence with false is the negation of the other side, so false iff p becomes not p.
  if (a == mgr.get_false_term()) return mgr.make_not(b);
  if (b == mgr.get_false_term()) return mgr.make_not(a);
  if (complementary(mgr, a, b)) return mgr.get_false_term();
  return plain_ordered(mgr, s, args);
}

const Term_* TermIteSimpl::operator()(TermManager& mgr, const Symbol* s, ArgList& args) {
  if (args[0] == mgr.get_true_term()) return args[1];
  if (args[0] == mgr.get_false_term()) return args[2];
  // Equal branches make the condition irrelevant, so it need not be a constant here.
  if (args[1] == args[2]) return args[1];
  return mgr.do_make_term(s, args);
}

// The symbol passed in is ignored: when a plain sum remains, its symbol is chosen again from the
// sorts of the two arguments. Two numerals are added, and a numeral 0 on either side is dropped.
const Term_* PlusSimpl::operator()(TermManager& mgr, const Symbol*, ArgList& args) {
  QNumber va, vb;
  const bool na = is_numeral(mgr, args[0], &va);
  const bool nb = is_numeral(mgr, args[1], &vb);
  if (na && nb) return mgr.make_number(va + vb);
  if (nb && vb.is_zero()) return args[0];
  if (na && va.is_zero()) return args[1];
  return plain_ordered(mgr, mgr.get_plus_symbol(int_supertype(mgr, args[0], args[1])), args);
}

const Term_* TimesSimpl::operator()(TermManager& mgr, const Symbol*, ArgList& args) {
  QNumber va, vb;
  const bool na = is_numeral(mgr, args[0], &va);
  const bool nb = is_numeral(mgr, args[1], &vb);
  const QNumber one(1);
  if (na && nb) return mgr.make_number(va * vb);
  if (na) {
    if (va == one) return args[1];
    if (va.is_zero()) return mgr.make_number(0);
  } else if (nb) {
    if (vb == one) return args[0];
    if (vb.is_zero()) return mgr.make_number(0);
    // The numeral is neither 0 nor 1 here, and it moves to the front: x * 3 becomes 3 * x. Two
    // non-numerals are ordered by identifier instead, in the next branch.
    std::swap(args[0], args[1]);
  } else if (args[1]->get_id() < args[0]->get_id()) {
    std::swap(args[0], args[1]);
  }
  return mgr.do_make_term(mgr.get_times_symbol(int_supertype(mgr, args[0], args[1])), args);
}

const Term_* DivideSimpl::operator()(TermManager& mgr, const Symbol* s, ArgList& args) {
  QNumber va, vb;
  // A divisor that is not a numeral, or is the numeral 0, keeps the division plain. This test must
  // come first, since both the quotient and the inverse below need a nonzero divisor; is_value
  // relies on divisions by 0 staying visible.
  if (!is_numeral(mgr, args[1], &vb) || vb.is_zero()) return mgr.do_make_term(s, args);
  if (is_numeral(mgr, args[0], &va)) return mgr.make_number(va / vb);
  if (vb == QNumber(1)) return args[0];
  const Term_* a = args[0];
  // Division by a numeral becomes a product, so that linear terms have one shape: x / 4 turns into
  // 1/4 * x.
  return mgr.make_times(mgr.make_number(QNumber::inv(vb)), a);
}

// Uses floor(i + r) = i + floor(r) for an integer i. The integer summands are taken out of the sum
// and the floor is kept on the rest. With n of sort Int, floor(n + 5/2) becomes n + 2, and floor(n
// + x) with a real x becomes n + floor(x).
const Term_* FloorSimpl::operator()(TermManager& mgr, const Symbol* s, ArgList& args) {
  const Term_* x = args[0];
  if (TermManager::type_of(x) == mgr.get_int_type()) return x;
  QNumber v;
  if (is_numeral(mgr, x, &v)) return mgr.make_number(QNumber::floor(v));
  if (mgr.get_tag(x->get_symbol()) != SymbolTag::PLUS) return mgr.do_make_term(s, args);
  // The summands, nested sums flattened, met from right to left.
  std::vector<const Term_*> stack{x}, ints, others;
  while (!stack.empty()) {
    const Term_* t = stack.back();
    stack.pop_back();
    if (mgr.get_tag(t->get_symbol()) == SymbolTag::PLUS) {
      stack.push_back(t->get_child(0));
      stack.push_back(t->get_child(1));
    } else {
      (TermManager::type_of(t) == mgr.get_int_type() ? ints : others).push_back(t);
    }
  }
  // Without an integer summand nothing can be taken out, and the original argument is kept as it
  // stands. Below this point ints is not empty, which sum needs because it reads terms[0].
  if (ints.empty()) return mgr.do_make_term(s, args);
  const Symbol* floor = s;
  auto sum = [&mgr](const std::vector<const Term_*>& terms) {
    const Term_* acc = terms[0];
    for (std::size_t i = 1; i < terms.size(); ++i)
      acc = mgr.make_plus(acc, terms[i]);
    return acc;
  };
  const Term_* i = sum(ints);
  if (others.empty()) return i;
  const Term_* r = sum(others);
  const Term_* t;
  // The non-integer summands may add up to a numeral, which is then rounded down, also below zero:
  // -1/2 gives -1.
  if (is_numeral(mgr, r, &v)) {
    t = mgr.make_number(QNumber::floor(v));
  } else {
    std::vector<const Term_*> one{r};
    t = mgr.do_make_term(floor, one);
  }
  return mgr.make_plus(i, t);
}

namespace {
// Tells whether x is an integer multiple of m, which must not be 0. A fraction is no multiple; for
// m = 5, x = -10 leaves remainder 0 and answers true.
bool divides(const QNumber& m, const QNumber& x) {
  if (!x.is_integer()) return false;
  QNumber q, r;
  QNumber::floor_divmod(x, m, q, r);
  return r.is_zero();
}
} // namespace

const Term_* IntModCongrSimpl::operator()(TermManager& mgr, const Symbol* s, ArgList& args) {
  QNumber m, va, vb;
  mgr.is_int_modular_congruence(s, &m);
  // Any two integers are congruent modulo 1, so the arguments need no look.
  if (m == QNumber(1)) return mgr.get_true_term();
  if (is_numeral(mgr, args[0], &va) && is_numeral(mgr, args[1], &vb))
    return divides(m, va - vb) ? mgr.get_true_term() : mgr.get_false_term();
  LinearForm& form = form_;
  form.clear();
  linearize(mgr, args[0], args[1], false, form);
  if (form.atoms.empty())
    return divides(m, form.constant) ? mgr.get_true_term() : mgr.get_false_term();
  // The form states atoms + constant = 0 modulo m, so the constant changes sign on its way to the
  // right side. When the first coefficient is negative, the whole congruence is negated, which
  // keeps its truth and lets a difference and its opposite share one form.
  QNumber r = -form.constant;
  if (form.coeffs[form.atoms[0]].sign() < 0) {
    for (const Term_* x : form.atoms)
      form.coeffs[x] = -form.coeffs[x];
    r = form.constant;
  }
  if (!r.is_integer()) return mgr.do_make_term(s, args);
  QNumber q, rem;
  // The floor remainder lies in [0, m), so equal right sides get the same numeral. With m = 5, a
  // right side of -3 becomes 2.
  QNumber::floor_divmod(r, m, q, rem);
  const Term_* lhs = make_linear_term(mgr, form.atoms, form.coeffs, build_);
  args.assign({lhs, mgr.make_number(rem)});
  return mgr.do_make_term(s, args);
}

const Term_* PowSimpl::operator()(TermManager& mgr, const Symbol* s, ArgList& args) {
  QNumber d;
  // The tests run in this order because std::stol below needs a small integer. The bound applies
  // to both signs, so exponents from -64 to 64 are expanded.
  if (!is_numeral(mgr, args[1], &d) || !d.is_integer() ||
      QNumber::abs(d) > QNumber(kMaxPowExpansion))
    return mgr.do_make_term(s, args);
  const Term_* base = args[0];
  const long n = std::stol(d.to_str()); // |d| is small, whatever the form of d
  const Term_* acc = mgr.make_number(1);
  for (long i = 0; i < (n < 0 ? -n : n); ++i)
    acc = mgr.make_times(acc, base);
  // Exponent 0 leaves the empty product 1, whatever the base. For -2 the product base * base is
  // built first and then divided into 1.
  return n < 0 ? mgr.make_divide(mgr.make_number(1), acc) : acc;
}

const Term_* IntToBvSimpl::operator()(TermManager& mgr, const Symbol* s, ArgList& args) {
  unsigned long w = 0, k = 0;
  mgr.is_int_to_bv(s, &w);
  const Term_* x = args[0];
  QNumber n;
  if (is_numeral(mgr, x, &n)) {
    // Two's complement by way of the magnitude: |n| is cut to w bits and, for a negative n,
    // subtracted from 2^w. With w = 4, -3 gives 16 - 3 = 13. A cut result of 0, as for -16, must
    // stay 0, because 16 does not fit in 4 bits.
    QNumber v = QNumber::abs(n);
    QNumber::truncate_to_bits(v, w);
    if (n.sign() < 0 && !v.is_zero()) {
      QNumber limit;
      BVNumber::pow2(w, limit);
      v = limit - v;
    }
    return mgr.make_bv_number(v, w);
  }
  const Symbol* xs = x->get_symbol();
  // A bit-vector of width k read as an integer and written back to a width w >= k is the same
  // vector extended, by its sign or by zeros according to how it was read. A narrower target falls
  // through to the plain term.
  if (mgr.is_int_from_sbv(xs, &k) && k <= w)
    return k == w ? x->get_child(0) : mgr.make_bv_sign_extend(w - k, x->get_child(0));
  if (mgr.is_int_from_ubv(xs, &k) && k <= w)
    return k == w ? x->get_child(0) : mgr.make_bv_zero_extend(w - k, x->get_child(0));
  return mgr.do_make_term(s, args);
}

const Term_* IntFromSBvSimpl::operator()(TermManager& mgr, const Symbol* s, ArgList& args) {
  unsigned long w = 0;
  mgr.is_int_from_sbv(s, &w);
  QNumber n;
  if (!is_numeral(mgr, args[0], &n)) return mgr.do_make_term(s, args);
  // The numeral carries the unsigned value, so from 2^(w-1) upwards the sign bit is set and 2^w is
  // taken off. With w = 4, 13 >= 8 gives -3. The width must be at least 1, as w - 1 is unsigned.
  QNumber half;
  BVNumber::pow2(w - 1, half);
  if (n >= half) {
    QNumber limit;
    BVNumber::pow2(w, limit);
    n -= limit;
  }
  return mgr.make_number(n);
}

const Term_* IntFromUBvSimpl::operator()(TermManager& mgr, const Symbol* s, ArgList& args) {
  QNumber n;
  if (!is_numeral(mgr, args[0], &n)) return mgr.do_make_term(s, args);
  return mgr.make_number(n);
}

bool is_value(TermManager& mgr, const Term_* t, bool accept_marked) {
  const Type* type = TermManager::type_of(t);
  if (type == mgr.get_bool_type()) return t == mgr.get_true_term() || t == mgr.get_false_term();
  if (type == mgr.get_int_type() || type == mgr.get_real_type() || mgr.is_bv_type(type) ||
      mgr.is_fp_type(type)) {
    if (is_numeral(mgr, t)) return true;
    QNumber d;
    // A division by 0 is not folded by DivideSimpl, so such a term with a value on top counts as a
    // value itself.
    return mgr.get_tag(t->get_symbol()) == SymbolTag::DIVIDE &&
           is_numeral(mgr, t->get_child(1), &d) && d.is_zero() &&
           is_value(mgr, t->get_child(0), accept_marked);
  }
  if (type == mgr.get_fprounding_type())
    return t == mgr.make_fprounding_even() || t == mgr.make_fprounding_zero() ||
           t == mgr.make_fprounding_plus_inf() || t == mgr.make_fprounding_minus_inf();
  if (mgr.is_array_type(type)) {
    // Down the chain of writes to the constant array at its bottom.
    for (;;) {
      const Symbol* f = t->get_symbol();
      // Each write must have a value as index and as element before the walk goes inward; anything
      // at the bottom other than a constant array answers false.
      if (mgr.is_array_const(f)) return is_value(mgr, t->get_child(0), accept_marked);
      if (!mgr.is_array_write(f) || !is_value(mgr, t->get_child(1), accept_marked) ||
          !is_value(mgr, t->get_child(2), accept_marked))
        return false;
      t = t->get_child(0);
    }
  }
  if (t->get_arity() == 0 && mgr.is_enum_value(t->get_symbol())) return true;
  // Booleans, numbers, rounding modes and arrays have answered above, so accept_marked has no
  // effect on a marked constant of those sorts.
  return accept_marked && t->get_symbol()->get_name()[0] == '@';
}

} // namespace qrx::termsimpl
