/*
 * Matches single top-level conjuncts against fixed shapes and, on a match, returns true with a
 * constant in *var and its replacement term in *value; on false both outputs stay untouched. The
 * rules share helpers: orient picks which side of an equality to eliminate, acceptable turns down
 * protected constants and circular definitions, and extension_eq serves both extension rules. The
 * rules built on orient also run the defining side through the substitutions of the current
 * iteration before they hand it back. register_standard_substitutions files the rules with the
 * propagator under symbol tags, and some rules rely on that tag instead of testing the conjunct's
 * top symbol.
 */
#include "qrx/preprocessing/ToplevelSubstitutions.h"

#include "qrx/infrastructure/ScopeExit.h"

#include <string>
#include <utility>

namespace qrx::tpsubst {

namespace {

// A constant that is neither a number nor an enumeration value.
bool is_var(ToplevelPropagator& prop, const Term_* t) {
  return prop.as_constant(t);
}

bool is_free_var(ToplevelPropagator& prop, const Term_* t) {
  return is_var(prop, t) && !prop.is_snapshot_protected(t);
}

bool is_numeral(TermManager& mgr, const Term_* t) {
  return mgr.is_number(t->get_symbol());
}

bool has_type(const Term_* t, const Type* type) {
  return TermManager::type_of(t) == type;
}

// x := t when x is an unprotected variable that does not occur in t.
bool acceptable(ToplevelPropagator& prop, const Term_* x, const Term_* t) {
  // The occurrence test keeps a definition from being circular: x = x + 1 gives no substitution,
  // since replacing x would only bring x back.
  return is_free_var(prop, x) && !prop.occurs(x, t, false);
}

// The orientation choice of equalities and equivalences: a first when it is
// a variable (b may then be tried too), else b alone. Fills var and the side
// that defines it; with numeric_types an integer variable never gets a
// rational value.
bool orient(ToplevelPropagator& prop, TermManager& mgr, const Term_* a, const Term_* b,
            bool numeric_types, const Term_** var, const Term_** side) {
  const Term_* x = a;
  const Term_* t = b;
  bool reverse = true;
  // When a is no variable, b becomes the candidate and the second attempt is switched off. With no
  // variable on either side the swap does no harm, because acceptable tests the candidate again.
  if (!is_var(prop, a)) {
    std::swap(x, t);
    reverse = false;
  }
  const Type* ints = mgr.get_int_type();
  const Type* rats = mgr.get_real_type();
  // An integer n must not be defined by a rational side, which leaves only the other direction.
  // For n = r this gives r := n; for n = r + 1/2 the new candidate is no variable and the equality
  // is refused.
  if (numeric_types && has_type(x, ints) && has_type(t, rats)) {
    std::swap(x, t);
    reverse = false;
  }
  if (acceptable(prop, x, t)) {
    *var = x;
    *side = t;
    return true;
  }
  // The second attempt matters when both sides are variables and the first is protected: p = q
  // then gives q := p. The type test bars the case that the swap above does not cover, a rational
  // x with an integer t.
  if (reverse && !(numeric_types && has_type(t, ints) && has_type(x, rats)) &&
      acceptable(prop, t, x)) {
    *var = t;
    *side = x;
    return true;
  }
  return false;
}

bool is_bv_equality(TermManager& mgr, const Term_* atom, unsigned long* width = nullptr) {
  const Type* arg = nullptr;
  return atom->get_arity() == 2 && mgr.is_equality(atom->get_symbol(), &arg) &&
         mgr.is_bv_type(arg, width);
}

bool is_sum(TermManager& mgr, const Term_* t) {
  const Symbol* s = t->get_symbol();
  return s == mgr.get_plus_symbol(true) || s == mgr.get_plus_symbol(false);
}

bool is_product(TermManager& mgr, const Term_* t) {
  const Symbol* s = t->get_symbol();
  return s == mgr.get_times_symbol(true) || s == mgr.get_times_symbol(false);
}

bool is_minus_one(TermManager& mgr, const Term_* t) {
  QNumber v;
  return mgr.is_number(t->get_symbol(), &v) && v == QNumber(-1);
}

// The fresh constant that stands for bits of an extraction's argument.
const Term_* part_constant(TermManager& mgr, const std::string& name, unsigned long width) {
  // An existing symbol of this name is reused. The name holds the extraction's id and the bit
  // range, so equal names mean equal widths.
  const Symbol* s = mgr.get_signature()->get_symbol(name.c_str());
  if (s == nullptr) s = mgr.make_symbol(name, mgr.get_bv_type(width));
  return mgr.make_constant(s);
}

// zext(y) = c or sext(y) = c, extension recognised by is_ext.
template <class IsExt>
bool extension_eq(ToplevelPropagator& prop, TermManager& mgr, const Term_* atom, const Term_** var,
                  const Term_** value, IsExt is_ext) {
  if (!is_bv_equality(mgr, atom)) return false;
  const Term_* ext = atom->get_child(1);
  const Term_* c = atom->get_child(0);
  // The extension may stand on either side of the equality; after the swap ext is the extension
  // and c the other side.
  if (!is_ext(ext->get_symbol())) {
    std::swap(ext, c);
    if (!is_ext(ext->get_symbol())) return false;
  }
  const Term_* y = ext->get_child(0);
  if (!is_free_var(prop, y) || !is_numeral(mgr, c)) return false;
  // The value has to be as wide as y, not as c. With a 4-bit y extended to 8 bits and c =
  // 00000101, the extract covers bits 3 to 0 and y := 0101.
  unsigned long width = 0;
  mgr.is_bv_type(TermManager::type_of(y), &width);
  *var = y;
  *value = mgr.make_bv_extract(width - 1, 0, c);
  return true;
}

} // namespace

// keep is cleared before any test, so it has a value even when the rule refuses.
bool EqSubst::operator()(ToplevelPropagator& prop, TermManager& mgr, const Term_* atom,
                         const Term_** var, const Term_** value, bool* keep) {
  *keep = false;
  const Term_* side = nullptr;
  if (atom->get_arity() != 2 ||
      !orient(prop, mgr, atom->get_child(0), atom->get_child(1), true, var, &side))
    return false;
  *value = prop.perform_substitutions(side, prop.get_iteration_map());
  return true;
}

// Works in two passes over the left side: the first finds a summand x or -1 * x, the second
// collects all the others. x + a = r gives x := -1 * a + r, and -1 * x + a = r gives x := a + -1 *
// r.
bool RatPolyEqSubst::operator()(ToplevelPropagator& prop, TermManager& mgr, const Term_* atom,
                                const Term_** var, const Term_** value) {
  if (atom->get_arity() != 2) return false;
  const Term_* l = atom->get_child(0);
  const Term_* r = atom->get_child(1);
  if (!has_type(l, mgr.get_int_type()) && !has_type(l, mgr.get_real_type())) return false;
  const bool simplification = mgr.get_simplification();
  // The switch belongs to the shared manager, so the guard puts the caller's setting back on each
  // return below, refusals included.
  mgr.set_simplification(false);
  ScopeExit restore([&] { mgr.set_simplification(simplification); });

  // Search, summands right to left.
  const Term_* v = nullptr;
  const Term_* chosen = nullptr;
  bool plus_one = true;
  // Nested sums are opened in place and popped from the back: in a + (x + y) the order of trial is
  // y, x, a.
  work_stack_.assign(1, l);
  while (!work_stack_.empty() && v == nullptr) {
    const Term_* s = work_stack_.back();
    work_stack_.pop_back();
    if (is_product(mgr, s) && s->get_arity() == 2 && is_minus_one(mgr, s->get_child(0)) &&
        is_free_var(prop, s->get_child(1))) {
      v = s->get_child(1);
      chosen = s;
      plus_one = false;
    } else if (is_free_var(prop, s)) {
      v = s;
      chosen = s;
    } else if (is_sum(mgr, s)) {
      for (std::uint64_t k = 0; k < s->get_arity(); ++k)
        work_stack_.push_back(s->get_child(k));
    }
  }
  if (v == nullptr) return false;

  // Solve: the other summands move to the right side.
  const Term_* minus_one = mgr.make_number(-1);
  const Term_* rest = nullptr;
  int copies = 0;
  // The search stops at its first hit and may leave summands on the stack; assign discards them
  // and starts again from the whole left side.
  work_stack_.assign(1, l);
  while (!work_stack_.empty()) {
    const Term_* u = work_stack_.back();
    work_stack_.pop_back();
    if (u == chosen) {
      ++copies;
    } else if (is_sum(mgr, u)) {
      for (std::uint64_t k = 0; k < u->get_arity(); ++k)
        work_stack_.push_back(u->get_child(k));
    } else {
      const Term_* moved = plus_one ? mgr.make_times(minus_one, u) : u;
      // Summands come off the stack right to left, so putting each one in front restores their
      // order in the sum.
      rest = rest == nullptr ? moved : mgr.make_plus(moved, rest);
    }
  }
  // x + x = 3 has the coefficient 2, not 1: such a sum is not solved here.
  if (copies != 1) return false;
  const Term_* right = plus_one ? r : mgr.make_times(minus_one, r);
  const Term_* solved = rest == nullptr ? right : mgr.make_plus(rest, right);
  // Catches a variable that also sits inside another summand: x + 2 * x = r chooses x once, but 2
  // * x stays in the rest and would define x by itself.
  if (prop.occurs(v, solved, false)) return false;
  if (has_type(v, mgr.get_int_type()) && has_type(solved, mgr.get_real_type())) return false;
  *var = v;
  *value = solved;
  return true;
}

bool IffSubst::operator()(ToplevelPropagator& prop, TermManager& mgr, const Term_* atom,
                          const Term_** var, const Term_** value) {
  const Term_* side = nullptr;
  if (atom->get_arity() != 2 ||
      !orient(prop, mgr, atom->get_child(0), atom->get_child(1), false, var, &side))
    return false;
  *value = prop.perform_substitutions(side, prop.get_iteration_map());
  return true;
}

bool NotIffSubst::operator()(ToplevelPropagator& prop, TermManager& mgr, const Term_* atom,
                             const Term_** var, const Term_** value) {
  // The rule is filed under NOT, so child 0 is the negated formula and is read without a test of
  // the atom itself.
  const Term_* c = atom->get_child(0);
  if (mgr.get_tag(c->get_symbol()) != SymbolTag::IFF || c->get_arity() != 2) return false;
  const Term_* side = nullptr;
  if (!orient(prop, mgr, c->get_child(0), c->get_child(1), false, var, &side)) return false;
  *value = mgr.make_not(prop.perform_substitutions(side, prop.get_iteration_map()));
  return true;
}

bool BVZextEqSubst::operator()(ToplevelPropagator& prop, TermManager& mgr, const Term_* atom,
                               const Term_** var, const Term_** value) {
  return extension_eq(prop, mgr, atom, var, value,
                      [&](const Symbol* s) { return mgr.is_bv_zero_extend(s); });
}

bool BVSextEqSubst::operator()(ToplevelPropagator& prop, TermManager& mgr, const Term_* atom,
                               const Term_** var, const Term_** value) {
  return extension_eq(prop, mgr, atom, var, value,
                      [&](const Symbol* s) { return mgr.is_bv_sign_extend(s); });
}

bool BVDiseqOneSubst::operator()(ToplevelPropagator& prop, TermManager& mgr, const Term_* atom,
                                 const Term_** var, const Term_** value) {
  const Term_* c = atom->get_child(0);
  unsigned long width = 0;
  // Only at width 1 does excluding one value leave exactly one: v != 0 forces v := 1, while at
  // width 2 three values would remain.
  if (!is_bv_equality(mgr, c, &width) || width != 1) return false;
  QNumber k;
  const Term_* v = c->get_child(1);
  if (!mgr.is_number(c->get_child(0)->get_symbol(), &k)) {
    v = c->get_child(0);
    if (!mgr.is_number(c->get_child(1)->get_symbol(), &k)) return false;
  }
  if (!mgr.is_constant(v->get_symbol()) || prop.is_snapshot_protected(v)) return false;
  *var = v;
  *value = mgr.make_bv_number(k == QNumber(0) ? 1 : 0, 1);
  return true;
}

bool BoolConstSubst::operator()(ToplevelPropagator& prop, TermManager& mgr, const Term_* atom,
                                const Term_** var, const Term_** value) {
  if (!is_free_var(prop, atom)) return false;
  *var = atom;
  *value = mgr.get_true_term();
  return true;
}

bool NegBoolConstSubst::operator()(ToplevelPropagator& prop, TermManager& mgr, const Term_* atom,
                                   const Term_** var, const Term_** value) {
  // As p itself is replaced, a negated compound formula is refused here.
  const Term_* p = atom->get_child(0);
  if (!is_free_var(prop, p)) return false;
  *var = p;
  *value = mgr.get_false_term();
  return true;
}

bool BVSelectEqSubst::operator()(ToplevelPropagator& prop, TermManager& mgr, const Term_* atom,
                                 const Term_** var, const Term_** value) {
  if (!is_bv_equality(mgr, atom)) return false;
  const Term_* e = atom->get_child(1);
  const Term_* c = atom->get_child(0);
  unsigned long msb = 0, lsb = 0, width = 0;
  if (!mgr.is_bv_extract(e->get_symbol(), &msb, &lsb, &width)) {
    std::swap(e, c);
    if (!mgr.is_bv_extract(e->get_symbol(), &msb, &lsb, &width)) return false;
  }
  const Term_* x = e->get_child(0);
  if (!is_var(prop, x) || !is_numeral(mgr, c) || prop.is_snapshot_protected(x)) return false;
  const std::string id = std::to_string(e->get_id());
  const Term_* hi = nullptr;
  const Term_* lo = nullptr;
  const Term_* result = c;
  // The uncovered bits of x become fresh constants around c. For an 8-bit x and extract 5 to 2, hi
  // covers bits 7 to 6 and lo bits 1 to 0, both 2 wide, and x := hi, c, lo joined. An extract that
  // reaches an end of x needs no constant there.
  if (msb + 1 < width) {
    hi = part_constant(
        mgr, ".ruw" + id + "_" + std::to_string(width - 1) + "_" + std::to_string(msb + 1),
        width - 1 - msb);
    result = mgr.make_bv_concat(hi, result);
  }
  if (lsb > 0) {
    lo = part_constant(mgr, ".ruw" + id + "_" + std::to_string(lsb - 1) + "_0", lsb);
    result = mgr.make_bv_concat(result, lo);
  }
  *var = x;
  *value = result;
  // The propagator hears of the new constants only once the rule has succeeded; the refusals above
  // create none.
  if (hi != nullptr) prop.notify_introduced_var(hi);
  if (lo != nullptr) prop.notify_introduced_var(lo);
  return true;
}

// The order within one tag matters: a plain x = t is offered to EqSubst before the sum solver sees
// it.
void register_standard_substitutions(ToplevelPropagator& prop) {
  prop.register_substitution(SymbolTag::EQ, new EqSubst());
  prop.register_substitution(SymbolTag::EQ, new RatPolyEqSubst());
  prop.register_substitution(SymbolTag::IFF, new IffSubst());
  prop.register_substitution(SymbolTag::NOT, new NotIffSubst());
  prop.register_substitution(SymbolTag::UNKNOWN, new BoolConstSubst());
  prop.register_substitution(SymbolTag::NOT, new NegBoolConstSubst());
  prop.register_substitution(SymbolTag::EQ, new BVZextEqSubst());
  prop.register_substitution(SymbolTag::EQ, new BVSextEqSubst());
  prop.register_substitution(SymbolTag::EQ, new BVSelectEqSubst());
  prop.register_substitution(SymbolTag::NOT, new BVDiseqOneSubst());
}

} // namespace qrx::tpsubst
