/*
 * Each encoder here is called on one arithmetic term t and appends to side the constraints that
 * tie t to simpler arithmetic, leaving the out parameter unset. Auxiliary integer constants are
 * named after the id of t and entered into added. The returned flag tells the caller whether t
 * counts as kept: ConstraintEncoder::visit may then abstract it, and a chain of encoders may stop
 * there. The two product encoders answer differently for that reason, so both can act on the same
 * product.
 */
#include "qrx/encoders/ArithEncoders.h"

#include <string>

namespace qrx {

namespace {

bool is_numeral(TermManager& mgr, const Term_* t) {
  return mgr.is_number(t->get_symbol());
}

// The integer constant of that name, entered into added.
const Term_* int_constant(TermManager& mgr, const std::string& name,
                          ConstraintEncoder::TermSet& added) {
  // The name has to be unique per encoded term; the callers append the id of t, so two different
  // terms never share a quotient or remainder.
  const Term_* c = mgr.make_constant(mgr.make_symbol(name, mgr.get_int_type()));
  added.insert(c);
  return c;
}

} // namespace

// The integer x serves both cases, and y is the nonzero remainder used when t is false. For
// modulus 5, a = 17 and b = 4 the difference is 13 = 5*2 + 3, so x = 2 and y = 3 satisfy the
// second clause, while no integer x gives 17 = 4 + 5*x and t cannot be true.
bool IntModCongrEncoder::operator()(TermManager& mgr, const Term_* t, const Term_*&,
                                    std::vector<const Term_*>& side,
                                    ConstraintEncoder::TermSet& added) {
  // modulus_ is overwritten on each call and carries nothing from one term to the next.
  mgr.is_int_modular_congruence(t->get_symbol(), &modulus_);
  const std::string id = std::to_string(t->get_id());
  const Term_* x = int_constant(mgr, ".int_mod_x_" + id, added);
  const Term_* y = int_constant(mgr, ".int_mod_y_" + id, added);
  const Term_* a = t->get_child(0);
  const Term_* b = t->get_child(1);
  const Term_* multiple = mgr.make_plus(b, mgr.make_times(mgr.make_number(modulus_), x));
  side.push_back(mgr.make_or(mgr.make_not(t), mgr.make_equal(a, multiple)));
  side.push_back(mgr.make_or(t, mgr.make_equal(a, mgr.make_plus(y, multiple))));
  // The bounds on y hold whether or not t is true; when t is true, y occurs in no other active
  // constraint and may take any value in the range.
  side.push_back(mgr.make_leq(mgr.make_number(1), y));
  side.push_back(mgr.make_leq(y, mgr.make_number(modulus_ - 1)));
  return true;
}

namespace {

// u as an integer term g and a positive integer d with d * u = g, when u
// is a sum of integer terms with rational factors (an integer divided by a
// constant); null otherwise.
const Term_* scaled_integer_term(TermManager& mgr, const Term_* u, QNumber& d) {
  std::vector<std::pair<QNumber, const Term_*>> pending = {{QNumber(1), u}};
  std::vector<std::pair<QNumber, const Term_*>> monomials; // a null term: a constant
  while (!pending.empty()) {
    // The pair is copied, not referenced, because pop_back destroys the entry and later
    // emplace_back calls may move the storage.
    const auto [k, s] = pending.back();
    pending.pop_back();
    QNumber v;
    const SymbolTag::tag tag = mgr.get_tag(s->get_symbol());
    if (mgr.is_number(s->get_symbol(), &v)) {
      monomials.emplace_back(k * v, nullptr);
    } else if (TermManager::type_of(s) == mgr.get_int_type()) {
      // An integer term is taken whole, even if it is itself a sum, so this test comes before the
      // ones that open up sums and products.
      monomials.emplace_back(k, s);
    } else if (tag == SymbolTag::PLUS) {
      for (std::uint64_t i = 0; i < s->get_arity(); ++i)
        pending.emplace_back(k, s->get_child(i));
    } else if (tag == SymbolTag::TIMES && s->get_arity() == 2 &&
               mgr.is_number(s->get_child(0)->get_symbol(), &v)) {
      // The numeral moves into the factor and the other child is examined further, so nested
      // products such as (1/2)*((1/3)*x) end with the factor 1/6.
      pending.emplace_back(k * v, s->get_child(1));
    } else if (tag == SymbolTag::TIMES && s->get_arity() == 2 &&
               mgr.is_number(s->get_child(1)->get_symbol(), &v)) {
      pending.emplace_back(k * v, s->get_child(0));
    } else {
      return nullptr;
    }
  }
  d = QNumber(1);
  // Starting from 1 and taking the lcm of all denominators makes each k * d below an integer.
  for (const auto& [k, s] : monomials)
    d = QNumber::lcm(d, QNumber::den(k));
  const Term_* g = mgr.make_number(0);
  for (const auto& [k, s] : monomials) {
    const Term_* c = mgr.make_number(k * d);
    g = mgr.make_plus(g, s == nullptr ? c : mgr.make_times(c, s));
  }
  return g;
}

} // namespace

bool FloorEncoder::operator()(TermManager& mgr, const Term_* t, const Term_*&,
                              std::vector<const Term_*>& side, ConstraintEncoder::TermSet& added) {
  const Term_* u = t->get_child(0);
  QNumber d;
  // With d = 1 the argument is already integral and a remainder would be fixed to 0, so that case
  // uses the plain bounds below. For g = 3*x + 2, d = 6 and x = 5, the equation 17 = 6*t + r with
  // 0 <= r <= 5 leaves only t = 2 and r = 5, the floor of 17/6.
  if (const Term_* g = scaled_integer_term(mgr, u, d); g != nullptr && d != QNumber(1)) {
    // An integer g divided by d: g = d * t + r with 0 <= r < d, an
    // equation the integer search solves (and a bounded remainder) where
    // the bounds of t alone leave it fractional relaxations without end.
    const Term_* r = int_constant(mgr, ".floor_rem_" + std::to_string(t->get_id()), added);
    side.push_back(mgr.make_equal(g, mgr.make_plus(mgr.make_times(mgr.make_number(d), t), r)));
    side.push_back(mgr.make_leq(mgr.make_number(0), r));
    side.push_back(mgr.make_leq(r, mgr.make_number(d - QNumber(1))));
    return true;
  }
  side.push_back(mgr.make_leq(t, u));
  // The strict bound u < t + 1 is written as the negation of t + 1 <= u.
  side.push_back(mgr.make_not(mgr.make_leq(mgr.make_plus(t, mgr.make_number(1)), u)));
  return true;
}

// Walks the tree with two stacks in step: paths holds the condition under which the matching entry
// of pending is reached. For ite(c, ite(e, 2, 3), 4) the results come out as 4 under not c, 3
// under c and not e, 2 under c and e. The root e must be an if-then-else. On false the output
// vectors may be partly filled and have to be discarded.
bool TimesIteEncoder::collect_terminals(TermManager& mgr, const Term_* e,
                                        std::vector<const Term_*>& conditions,
                                        std::vector<const Term_*>& leaves) {
  std::vector<const Term_*> pending = {e->get_child(1), e->get_child(2)};
  std::vector<const Term_*> paths = {e->get_child(0), mgr.make_not(e->get_child(0))};
  ConstraintEncoder::TermSet expanded;
  while (!pending.empty()) {
    const Term_* s = pending.back();
    const Term_* k = paths.back();
    pending.pop_back();
    paths.pop_back();
    if (mgr.is_term_ite(s->get_symbol())) {
      // Meeting an inner if-then-else twice ends the attempt, since a shared subtree would be
      // expanded once per path and the number of paths can grow exponentially. Equal numeral
      // leaves are not affected by this test.
      if (!expanded.insert(s).second) return false;
      const Term_* c = s->get_child(0);
      pending.push_back(s->get_child(1));
      paths.push_back(mgr.make_and(k, c));
      pending.push_back(s->get_child(2));
      paths.push_back(mgr.make_and(k, mgr.make_not(c)));
    } else {
      if (!is_numeral(mgr, s)) return false;
      conditions.push_back(k);
      leaves.push_back(s);
    }
  }
  return true;
}

void TimesIteEncoder::add_axioms(TermManager& mgr, const Term_* t, const Term_* g,
                                 const std::vector<const Term_*>& conditions,
                                 const std::vector<const Term_*>& leaves,
                                 std::vector<const Term_*>& side) {
  // The conditions of one tree cover all cases and exclude each other, so exactly one of these
  // clauses forces its equation, and there t is a numeral times g.
  for (std::size_t i = 0; i < leaves.size(); ++i)
    side.push_back(
        mgr.make_or(mgr.make_not(conditions[i]), mgr.make_equal(t, mgr.make_times(leaves[i], g))));
}

bool TimesIteEncoder::operator()(TermManager& mgr, const Term_* t, const Term_*&,
                                 std::vector<const Term_*>& side, ConstraintEncoder::TermSet&) {
  const Term_* f = t->get_child(0);
  const Term_* g = t->get_child(1);
  // After the swap f is the if-then-else factor, if there is one; a product without one gets no
  // constraints here.
  if (!mgr.is_term_ite(f->get_symbol())) std::swap(f, g);
  if (!mgr.is_term_ite(f->get_symbol())) return false;
  std::vector<const Term_*> conditions, leaves;
  if (!collect_terminals(mgr, f, conditions, leaves)) return false;
  add_axioms(mgr, t, g, conditions, leaves, side);
  // When both factors are if-then-else terms, the product is also split over the leaves of g, with
  // f as the remaining factor. Failure on this second tree keeps the axioms already added for the
  // first.
  if (mgr.is_term_ite(g->get_symbol())) {
    conditions.clear();
    leaves.clear();
    if (collect_terminals(mgr, g, conditions, leaves))
      add_axioms(mgr, t, f, conditions, leaves, side);
  }
  // False even after adding axioms, so that in a chain the next encoder for products still runs.
  return false;
}

bool TimesZeroLineEncoder::operator()(TermManager& mgr, const Term_* t, const Term_*&,
                                      std::vector<const Term_*>& side,
                                      ConstraintEncoder::TermSet&) {
  const Term_* a = t->get_child(0);
  const Term_* b = t->get_child(1);
  // A product with a numeral is linear and needs no sign lemmas.
  if (is_numeral(mgr, a) || is_numeral(mgr, b)) return false;
  const Term_* zero = mgr.make_number(0);
  auto pos = [&](const Term_* u) { return mgr.make_not(mgr.make_leq(u, zero)); };
  auto neg = [&](const Term_* u) { return mgr.make_not(mgr.make_leq(zero, u)); };
  side.push_back(mgr.make_iff(mgr.make_or(mgr.make_equal(a, zero), mgr.make_equal(b, zero)),
                              mgr.make_equal(t, zero)));
  side.push_back(mgr.make_iff(
      pos(t), mgr.make_or(mgr.make_and(pos(a), pos(b)), mgr.make_and(neg(a), neg(b)))));
  // For a square the right side would ask a to be both positive and negative; the two lines above
  // already give t = 0 for a = 0 and t > 0 otherwise.
  if (a != b)
    side.push_back(mgr.make_iff(
        neg(t), mgr.make_or(mgr.make_and(pos(a), neg(b)), mgr.make_and(neg(a), pos(b)))));
  return true;
}

bool DivideEncoder::operator()(TermManager& mgr, const Term_* t, const Term_*&,
                               std::vector<const Term_*>& side, ConstraintEncoder::TermSet&) {
  // Made on first use and reused for all divisions, so equal dividends over zero give equal
  // results. forget() drops the pointer when the symbol may have been freed.
  if (uf_symbol_ == nullptr)
    uf_symbol_ = mgr.make_symbol(".uf." + SymbolTag::to_str(SymbolTag::DIVIDE),
                                 mgr.get_function_type({mgr.get_real_type()}, mgr.get_real_type()));
  const Term_* a = t->get_child(0);
  const Term_* b = t->get_child(1);
  const Term_* b_zero = mgr.make_equal(b, mgr.make_number(0));
  side.push_back(mgr.make_or(b_zero, mgr.make_equal(mgr.make_times(b, t), a)));
  if (!div_by_zero_uf_)
    side.push_back(mgr.make_or(mgr.make_not(b_zero), mgr.make_equal(t, mgr.make_number(0))));
  else if (b_zero != mgr.get_false_term())
    side.push_back(mgr.make_or(
        mgr.make_not(b_zero), mgr.make_equal(t, mgr.make_uninterpreted_function(uf_symbol_, {a}))));
  return false;
}

} // namespace qrx
