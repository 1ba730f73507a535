// Decomposition of arithmetic terms into linear forms with an explicit work
// list, normalisation to integral coprime coefficients, and the canonical
// right-nested sum of a form.
#include "qrx/simplification/LinearForms.h"

#include "qrx/simplification/SimplificationHelpers.h"

#include <algorithm>

namespace qrx::termsimpl {

// linearize adds into coeffs and constant without emptying them, so a form reused without this
// call would mix the old sum into the new one.
void LinearForm::clear() {
  coeffs.clear();
  atoms.clear();
  constant = QNumber(0);
  all_int = true;
  work.clear();
}

namespace {

// Scales by the lcm of the denominators, then divides by the gcd of the results. For 2/3*x + 4/3*y
// + 1, l is 3 and gives 2*x + 4*y + 3, then g is 2 and gives x + 2*y + 3/2. The constant takes
// part in neither l nor g, so it may stay fractional.
void normalize_form(LinearForm& form) {
  QNumber l(1);
  for (const Term_* x : form.atoms)
    l = QNumber::lcm(l, QNumber::den(form.coeffs[x]));
  QNumber g(0);
  for (const Term_* x : form.atoms) {
    QNumber& c = form.coeffs[x];
    c *= l;
    g = QNumber::gcd(g, c);
  }
  form.constant *= l;
  // g is zero when the form has no atoms. There is then nothing to invert, and the constant keeps
  // its value because l stayed 1.
  if (g.is_zero() || g == QNumber(1)) return;
  const QNumber inv = QNumber::inv(g);
  for (const Term_* x : form.atoms)
    form.coeffs[x] *= inv;
  form.constant *= inv;
}

} // namespace

// Each work entry is a term with the factor it carries in the whole sum. For a = 2*(x + 3) and b =
// x, b gives x the coefficient -1, then the product pushes x + 3 with factor 2, which adds 6 to
// the constant and 2 to x, leaving x + 6.
void linearize(TermManager& mgr, const Term_* a, const Term_* b, bool normalize, LinearForm& form) {
  form.all_int = true;
  form.work.clear();
  form.work.emplace_back(a, QNumber(1));
  if (b != nullptr) form.work.emplace_back(b, QNumber(-1));
  QNumber p, q;
  while (!form.work.empty()) {
    auto [t, c] = std::move(form.work.back());
    form.work.pop_back();
    if (is_numeral(mgr, t, &p)) {
      mul_add(form.constant, c, p);
      continue;
    }
    const SymbolTag::tag tag = mgr.get_tag(t->get_symbol());
    if (tag == SymbolTag::PLUS) {
      form.work.emplace_back(t->get_child(0), c);
      form.work.emplace_back(t->get_child(1), c);
      continue;
    }
    if (tag == SymbolTag::TIMES) {
      const bool left = is_numeral(mgr, t->get_child(0), &p);
      const bool right = is_numeral(mgr, t->get_child(1), &q);
      if (left && right) {
        mul_add(form.constant, c, p * q);
        continue;
      }
      // One numeral factor goes into the multiplier and the other side is decomposed further. A
      // product without a numeral factor falls through and counts as an atom.
      if (left || right) {
        form.work.emplace_back(t->get_child(left ? 1 : 0), c * (left ? p : q));
        continue;
      }
    }
    form.coeffs[t] += c;
    // Checked when an atom is met, so an atom that cancels out later still clears the flag.
    if (TermManager::type_of(t) != mgr.get_int_type()) form.all_int = false;
  }
  form.atoms.clear();
  for (const auto& [x, c] : form.coeffs)
    if (!c.is_zero()) form.atoms.push_back(x);
  // The map's iteration order says nothing about the terms, so the sort is what makes equal forms
  // list their atoms alike.
  std::sort(form.atoms.begin(), form.atoms.end(),
            [](const Term_* x, const Term_* y) { return x->get_id() < y->get_id(); });
  if (normalize) normalize_form(form);
}

// Goes through the atoms backwards so that the first one ends up outermost: x, y, z with
// coefficients 2, 1, 3 become 2*x + (y + 3*z). Every atom needs an entry in coeffs, since the
// lookup is not checked.
const Term_* make_linear_term(TermManager& mgr, const std::vector<const Term_*>& atoms,
                              const CoefficientMap& coeffs, std::vector<const Term_*>& scratch) {
  const Term_* sum = nullptr;
  for (auto it = atoms.rbegin(); it != atoms.rend(); ++it) {
    const Term_* x = *it;
    const QNumber& c = coeffs.find(x)->second;
    const Term_* summand = x;
    // A coefficient of 1 gets no product, so a form of one such atom gives back the atom itself.
    if (c != QNumber(1)) {
      const Term_* n = mgr.make_number(c);
      scratch.assign({n, x});
      summand = mgr.do_make_term(mgr.get_times_symbol(int_supertype(mgr, n, x)), scratch);
    }
    if (sum == nullptr) {
      sum = summand;
      continue;
    }
    scratch.assign({summand, sum});
    sum = mgr.do_make_term(mgr.get_plus_symbol(int_supertype(mgr, summand, sum)), scratch);
  }
  return sum;
}

bool is_leq_symbol(const TermManager& mgr, const Symbol* s) {
  return s == mgr.get_leq_symbol(true) || s == mgr.get_leq_symbol(false);
}

// The sort is worked out anew from the arguments, since rewritten arguments may have another sort
// than the ones s was made for.
const Symbol* comparison_symbol(TermManager& mgr, const Symbol* s,
                                const std::vector<const Term_*>& args) {
  const Type* sup = mgr.get_supertype(TermManager::type_of(args[0]), TermManager::type_of(args[1]));
  if (is_leq_symbol(mgr, s)) return mgr.get_leq_symbol(sup == mgr.get_int_type());
  return mgr.make_equality_symbol(sup);
}

} // namespace qrx::termsimpl
