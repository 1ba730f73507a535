// The interpolation term mapper: the solver's own numbering first, then its
// interface equalities, then the fake constraints and variables made for
// interpolation (negative ids).
#include "qrx/la/LaItpMapper.h"

#include "qrx/la/Interpolator.h"
#include "qrx/theory/TheoryEq.h"

namespace qrx::la {

LaItpMapper::LaItpMapper(TermManager* tm, LinearTermMapper* m, const InterfaceEqMap& eqs)
    : term_manager(tm), ltm(m), interface_eqs(eqs) {}

// The cache depends on variable numbers, so a change in the solver's count of freed variables
// empties it before the lookup. An interface equality is read as the positive equality of its two
// sides and is not cached.
LinearTerm LaItpMapper::linear_term(int c) {
  if (const TheoryLit l = c > 0 ? ltm->constraint_to_lit(c) : TheoryLit(); !l.is_null()) {
    // The linear term of a literal is a function of its atom and of the
    // numbers of the atom's variables.
    if (linear_terms_frees != ltm->get_var_frees()) {
      linear_terms.clear();
      linear_terms_frees = ltm->get_var_frees();
    }
    if (auto it = linear_terms.find(l); it != linear_terms.end()) return it->second;
    return linear_terms.insert({l, ltm->linear_term(c)}).first->second;
  }
  auto it = interface_eqs.find(c);
  if (it != interface_eqs.end())
    return ltm->make_linear(make_interface_equality(term_manager, it->second->lhs, it->second->rhs),
                            false);
  throw Interpolator::error("unknown constraint in the ItpMapper");
}

LinearTerm LaItpMapper::make_linear(TheoryLit l) {
  return ltm->make_linear(l.atom(), l.negated());
}

int LaItpMapper::to_constraint(TheoryLit l) {
  if (const int c = ltm->lit_to_constraint(l); c != 0) return c;
  auto it = fake_constrs.find(l);
  return it == fake_constrs.end() ? 0 : it->second;
}

// The id -1 falls to the fake table, whose ids start at -2, and so yields a null literal.
TheoryLit LaItpMapper::to_lit(int c) {
  if (c >= 0) {
    const TheoryLit l = ltm->constraint_to_lit(c);
    if (!l.is_null()) return l;
    auto it = interface_eqs.find(c);
    if (it == interface_eqs.end()) return TheoryLit();
    return TheoryLit(make_interface_equality(term_manager, it->second->lhs, it->second->rhs),
                     false);
  }
  auto it = fake_constr_lits.find(c);
  return it == fake_constr_lits.end() ? TheoryLit() : it->second;
}

const Term_* LaItpMapper::to_term(int v) {
  if (v >= 0) return ltm->term(v);
  auto it = fake_var_terms.find(v);
  return it == fake_var_terms.end() ? nullptr : it->second;
}

// The solver's number wins even when t also has a fake one.
int LaItpMapper::to_variable(const Term_* t, bool fake) {
  if (const int v = ltm->variable(t, true); v != 0) return v;
  if (!fake) return 0;
  auto it = fake_vars.find(t);
  return it == fake_vars.end() ? 0 : it->second;
}

// A repeated literal gets a fresh id, but the reverse map keeps the first: two calls with l give
// -2 and -3, both read back as l, while to_constraint(l) finds -2 unless the solver has its own id
// for l.
int LaItpMapper::new_fake_constraint(TheoryLit l) {
  const int n = next_fake_constr--;
  fake_constr_lits[n] = l;
  fake_constrs.insert({l, n});
  return n;
}

// Unlike constraints, a term keeps one id, so occurrences of the same t in different fake
// hypotheses can cancel.
int LaItpMapper::get_fake_variable(const Term_* t) {
  auto it = fake_vars.find(t);
  if (it != fake_vars.end()) return it->second;
  const int n = next_fake_var--;
  fake_vars[t] = n;
  fake_var_terms[n] = t;
  return n;
}

} // namespace qrx::la
