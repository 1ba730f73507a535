// Equalities and inequalities: GenericEqSimpl decides equalities of values
// (array values compared as finite maps with a default) and orders the
// sides; EqLeqSimpl decides constant arithmetic comparisons and brings the
// others into canonical linear form.
#include "qrx/simplification/EqualitySimplifications.h"

#include "qrx/simplification/BoolArithSimplifications.h"
#include "qrx/simplification/LinearForms.h"
#include "qrx/simplification/SimplificationHelpers.h"

namespace qrx::termsimpl {

namespace {

// unknown is not a failure: GenericEqSimpl then keeps the equality as a term.
enum class Decision { no, yes, unknown };

// An array value as its default element and its entries (index -> element),
// the outermost write winning at each index.
struct ArrayValue {
  const Term_* fallback = nullptr;
  hsh::HashMap<const Term_*, const Term_*> entries;
};

// Needs a chain of writes that ends in a constant array, as is_value has established for both
// callers' arguments; the loop has no other exit.
void read_array_value(const TermManager& mgr, const Term_* t, ArrayValue& out) {
  while (!mgr.is_array_const(t->get_symbol())) {
    out.entries.insert({t->get_child(1), t->get_child(2)}); // keeps an outer entry
    t = t->get_child(0);
  }
  out.fallback = t->get_child(0);
}

// Decision of a == b element by element; nullopt-like unknown when some
// comparison of elements is not decided.
Decision compare_array_values(TermManager& mgr, const Term_* a, const Term_* b) {
  ArrayValue va, vb;
  read_array_value(mgr, a, va);
  read_array_value(mgr, b, vb);
  const Term_* e = equal_or_iff(mgr, va.fallback, vb.fallback);
  bool bounded = false;
  QNumber bound;
  // Different defaults settle the matter over an infinite index sort, since finitely many writes
  // leave some index at its default. Over a finite sort the writes may cover every index, so the
  // entries are still compared and counted.
  if (e == mgr.get_false_term()) {
    const Type* index = nullptr;
    mgr.is_array_type(TermManager::type_of(a), &index);
    if (!mgr.is_finite_domain_type(index, &bound)) return Decision::no;
    bounded = true;
  } else if (e != mgr.get_true_term()) {
    return Decision::unknown;
  }
  // Counts the written indices, of either array, at which the elements agree.
  long counted = 0;
  auto same = [&](const Term_* x, const Term_* y) {
    const Term_* r = equal_or_iff(mgr, x, y);
    if (r == mgr.get_true_term()) {
      ++counted;
      return Decision::yes;
    }
    return r == mgr.get_false_term() ? Decision::no : Decision::unknown;
  };
  for (const auto& [i, x] : va.entries) {
    auto it = vb.entries.find(i);
    Decision d;
    if (it != vb.entries.end()) {
      d = same(x, it->second);
      // Removing the matched entry leaves in vb just the indices that a does not write, so the
      // second loop counts no index twice.
      vb.entries.erase(it);
    } else {
      d = same(x, vb.fallback);
    }
    if (d != Decision::yes) return d;
  }
  for (const auto& [i, y] : vb.entries) {
    const Decision d = same(va.fallback, y);
    if (d != Decision::yes) return d;
  }
  // With different defaults, the arrays are equal only if the agreeing entries fill the index
  // sort. For a one-bit index, const(0) with 1 written at 0 and const(1) with 0 written at 1 agree
  // at both indices: 2 is not below the bound 2, so they are equal.
  if (bounded && QNumber(counted) < bound) return Decision::no;
  return Decision::yes;
}

} // namespace

const Term_* GenericEqSimpl::operator()(TermManager& mgr, const Symbol*,
                                        std::vector<const Term_*>& args) {
  const Term_* a = args[0];
  const Term_* b = args[1];
  if (a == b) return mgr.get_true_term();
  const bool na = is_numeral(mgr, a);
  const bool nb = is_numeral(mgr, b);
  if (na && nb) return mgr.get_false_term();
  if (mgr.is_array_type(TermManager::type_of(a))) {
    // Two constant arrays are equal exactly when their elements are, so the question passes to the
    // element sort.
    if (mgr.is_array_const(a->get_symbol()) && mgr.is_array_const(b->get_symbol()))
      return equal_or_iff(mgr, a->get_child(0), b->get_child(0));
    if (is_value(mgr, a, true) && is_value(mgr, b, true)) {
      const Decision d = compare_array_values(mgr, a, b);
      if (d != Decision::unknown)
        return d == Decision::yes ? mgr.get_true_term() : mgr.get_false_term();
    }
  }
  if (!na && !nb && a->get_arity() == 0 && b->get_arity() == 0 &&
      mgr.is_enum_value(a->get_symbol()) && mgr.is_enum_value(b->get_symbol()))
    return mgr.get_false_term();
  // A lone numeral goes to the right; two non-numerals are ordered by identifier, so a = b and b =
  // a become one term.
  if (na || (!nb && b->get_id() < a->get_id())) std::swap(a, b);
  const Symbol* eq =
      mgr.make_equality_symbol(mgr.get_supertype(TermManager::type_of(a), TermManager::type_of(b)));
  args.assign({a, b});
  return mgr.do_make_term(eq, args);
}

EqLeqSimpl::EqLeqSimpl(TermManager& mgr) : real_(mgr.get_real_type()), int_(mgr.get_int_type()) {}

const Term_* EqLeqSimpl::operator()(TermManager& mgr, const Symbol* s,
                                    std::vector<const Term_*>& args) {
  const Term_* a = args[0];
  const Term_* b = args[1];
  if (a == b) return mgr.get_true_term();
  const Type* ta = TermManager::type_of(a);
  // The sort of the first argument picks the path.
  if (ta != real_ && ta != int_) return generic_(mgr, s, args);
  const bool leq = is_leq_symbol(mgr, s);
  auto answer = [&mgr](bool v) { return v ? mgr.get_true_term() : mgr.get_false_term(); };

  QNumber va, vb;
  const bool na = is_numeral(mgr, a, &va);
  const bool nb = is_numeral(mgr, b, &vb);
  if (na && nb) return answer(leq ? va <= vb : va == vb);

  // Shortcut for equalities between numerals and terms with an uninterpreted head, which need no
  // linear form: 3 = x becomes x = 3.
  if (!leq) {
    const bool ua = !na && !mgr.is_interpreted(a->get_symbol());
    const bool ub = !nb && !mgr.is_interpreted(b->get_symbol());
    if ((na || ua) && (nb || ub)) {
      if (ua && ub) {
        if (b->get_id() < a->get_id()) std::swap(a, b);
      } else {
        if (na) {
          std::swap(a, b);
          // The values move with the terms, because the next test reads vb as the value of the
          // right side. It makes x = 5/2 false for x of sort Int.
          std::swap(va, vb);
        }
        if (TermManager::type_of(a) == int_ && !vb.is_integer()) return mgr.get_false_term();
      }
      args.assign({a, b});
      return mgr.do_make_term(comparison_symbol(mgr, s, args), args);
    }
  }

  LinearForm& form = form_;
  form.clear();
  linearize(mgr, a, b, true, form);
  const QNumber& k = form.constant;
  if (form.atoms.empty()) return answer(leq ? k.sign() <= 0 : k.is_zero());
  // The form stands for a - b, compared with 0, so the atoms are compared with -k. Making the
  // first coefficient positive negates both sides and turns "<=" round, which flipped records.
  QNumber r = -k;
  bool flipped = false;
  if (form.coeffs[form.atoms[0]].sign() < 0) {
    for (const Term_* x : form.atoms)
      form.coeffs[x] = -form.coeffs[x];
    r = k;
    flipped = true;
  }
  if (form.all_int && !r.is_integer()) {
    // A sum of integers cannot equal a fraction. For an inequality the bound is tightened: sum <=
    // 3/2 becomes sum <= 1, and the flipped sum >= 3/2 becomes sum >= 2, the floor plus 1.
    if (!leq) return mgr.get_false_term();
    r = QNumber::floor(r);
    if (flipped) r += 1;
  }
  const std::vector<const Term_*>& atoms = form.atoms;
  if (atoms.size() == 2 && r.is_zero() && form.coeffs[atoms[0]] == QNumber(1) &&
      form.coeffs[atoms[1]] == QNumber(-1)) {
    args.assign({atoms[0], atoms[1]});
  } else if (atoms.size() == 1) {
    // The coefficient is positive after the flip, so dividing by it keeps the direction of the
    // comparison.
    args.assign({atoms[0], mgr.make_number(r / form.coeffs[atoms[0]])});
  } else {
    args.assign({make_linear_term(mgr, atoms, form.coeffs, build_), mgr.make_number(r)});
  }
  // A flipped inequality has the bound on the left. For -x + 3 <= 0 the flip gives x and 3, and
  // the swap yields 3 <= x; an equality needs no swap.
  if (leq && flipped) std::swap(args[0], args[1]);
  return mgr.do_make_term(comparison_symbol(mgr, s, args), args);
}

} // namespace qrx::termsimpl
