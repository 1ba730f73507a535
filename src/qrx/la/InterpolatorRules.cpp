// Partial interpolants of the nodes of a linear-arithmetic refutation, after
// McMillan's interpolating system for linear inequalities: a hypothesis of
// A contributes its summary (the constraint as e >= 0), one of B nothing;
// a combination joins the lists of its sub-proofs under its multipliers;
// an implied constraint adds the summary of its negation to its
// derivation. Joining sums the summaries that share a variable no B atom
// mentions, so that every summary of the root's list speaks of shared
// variables only. The lists become terms in build_term_from_eq_list.
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/la/Interpolator.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

#include <map>

namespace qrx::la {

namespace {

bool is_one(const QNumber* c) {
  return c == nullptr || *c == QNumber(1);
}

} // namespace

TheoryLit Interpolator::constraint_lit(int c) {
  if (in_laz_bb_proof) {
    auto it = bb_lits.find(c);
    if (it != bb_lits.end()) return TheoryLit(it->second, false);
  }
  return mapper->to_lit(c);
}

Equation* Interpolator::own(Equation* e) {
  owned_equations.push_back(e);
  return e;
}

const QNumber* Interpolator::own(const QNumber& q) {
  owned_coeffs.push_back(q);
  return &owned_coeffs.back();
}

Equation* Interpolator::get_as_rhs(int c, int direction) {
  if (is_zero_constr(c)) return &zero_eq;
  if (in_laz_bb_proof) {
    auto it = bb_lits.find(c);
    if (it != bb_lits.end() && it->second != nullptr)
      return summary_of(mapper->make_linear(TheoryLit(it->second, false)), direction);
  }
  return summary_of(mapper->linear_term(c), direction);
}

Equation* Interpolator::summary_of(const LinearTerm& lt, int direction) {
  const int r = lt.relation;
  const bool lower = r == LinearTerm::LT || r == LinearTerm::LE ||
                     ((r == LinearTerm::EQ || r == LinearTerm::NE) && direction == -1);
  // Lower side: k - sum >= 0; upper side: sum - k >= 0.
  Equation* e = own(new Equation());
  for (const Equation::VarCoeff& m : lt.linear_sum.monomials())
    e->add_monomial(lower ? -m.coeff : m.coeff, m.var);
  e->add_constant(lower ? lt.rhs_value : -lt.rhs_value);
  if (r == LinearTerm::LT || r == LinearTerm::NE || r == LinearTerm::GT)
    e->add_monomial(QNumber(-1), delta_var);
  return e;
}

Equation* Interpolator::get_comb(const QNumber* c1, const Equation* e1, const QNumber* c2,
                                 const Equation* e2) {
  const QNumber one(1);
  const QNumber& k1 = c1 != nullptr ? *c1 : one;
  const QNumber& k2 = c2 != nullptr ? *c2 : one;
  if (e1 == &zero_eq) return &own(e2->new_copy())->mult(k2);
  Equation* e = own(e1->new_copy());
  e->mult(k1);
  if (e2 == &zero_eq) return e;
  for (const Equation::VarCoeff& m : e2->monomials())
    e->add_monomial(m.coeff * k2, m.var);
  if (const QNumber* k = e2->get_constant(); k != nullptr) e->add_constant(*k * k2);
  return e;
}

void Interpolator::collect_vars(const Term_* atom, TermSet* out) {
  visited.clear();
  var_stack.clear();
  var_stack.push_back(atom);
  while (!var_stack.empty()) {
    const Term_* t = var_stack.back();
    var_stack.pop_back();
    if (!visited.insert(t).second) continue;
    if (!term_manager->is_interpreted(t->get_symbol())) out->insert(t);
    for (std::uint64_t i = 0; i < t->get_arity(); ++i)
      var_stack.push_back(t->get_child(i));
  }
}

bool Interpolator::is_B_constraint(int c, TermSet& b_vars, const char* unknown, const char* mixed) {
  const TheoryLit lit = constraint_lit(c);
  if (lit.is_null()) throw error(unknown);
  const auto s = static_cast<itp::TheoryAtomClassifier::status>(classify(lit.atom()));
  // B first: a shared atom counts as B.
  if (classifier->is_B_colorable(s)) {
    collect_vars(lit.atom(), &b_vars);
    return true;
  }
  if (classifier->is_A_colorable(s)) return false;
  throw error(mixed);
}

void Interpolator::handle_hyp(LaHyp* node, TermSet& b_vars) {
  proof_stack.pop_back();
  CoeffList* l = store_in_cache(node);
  const int c = node->constraint;
  if (is_zero_constr(c) ||
      is_B_constraint(c, b_vars, "unknown constraint in LaHyp", "AB-mixed term in LaHyp"))
    l->push_back({nullptr, &zero_eq});
  else
    l->push_back({nullptr, get_as_rhs(c, node->side)});
}

void Interpolator::handle_fakehyp(LaFakeHyp* node, TermSet& b_vars) {
  proof_stack.pop_back();
  CoeffList* l = store_in_cache(node);
  if (is_B_constraint(node->constraint, b_vars, "unknown constraint in LaFakeHyp",
                      "AB-mixed term in LaFakeHyp"))
    l->push_back({nullptr, &zero_eq});
  else
    l->push_back({nullptr, node->equation});
}

Interpolator::CoeffList Interpolator::scaled(const CoeffList& l, const QNumber* c) {
  if (c == nullptr) return l;
  CoeffList out;
  out.reserve(l.size());
  // A multiplier scales every summary of the list, so that the weighted
  // sum stays the A part of what the node derives.
  for (const CoeffPair& p : l)
    out.push_back({is_one(p.coeff) ? c : own(*p.coeff * *c), p.eq});
  return out;
}

void Interpolator::handle_comb(LaComb* node, TermSet& b_vars) {
  const CoeffList* l1 = find_in_cache(node->p1);
  const CoeffList* l2 = find_in_cache(node->p2);
  if (l1 == nullptr || l2 == nullptr) {
    if (l1 == nullptr) proof_stack.push_back(node->p1);
    if (l2 == nullptr) proof_stack.push_back(node->p2);
    return;
  }
  proof_stack.pop_back();
  const CoeffList s1 = scaled(*l1, node->c1);
  const CoeffList s2 = scaled(*l2, node->c2);
  combine_eq_coeff_lists(s1, s2, store_in_cache(node), b_vars);
}

void Interpolator::handle_comb_imp(LaCombImp* node, TermSet& b_vars) {
  const CoeffList* sub = find_in_cache(node->proof);
  if (sub == nullptr) {
    proof_stack.push_back(node->proof);
    return;
  }
  proof_stack.pop_back();
  Equation* summary = &zero_eq;
  if (!is_B_constraint(node->implied, b_vars, "unkonwn constraint in LaCombImp",
                       "AB-mixed term in LaCombImp")) {
    // The negation of the implied constraint; when the solver never mapped
    // it, its linear term comes straight from the literal.
    const TheoryLit neg = ~constraint_lit(node->implied);
    const int c = mapper->to_constraint(neg);
    summary = c != 0 ? get_as_rhs(c, node->side) : summary_of(mapper->make_linear(neg), node->side);
  }
  CoeffList* l = store_in_cache(node);
  const CoeffList first{{nullptr, summary}};
  combine_eq_coeff_lists(first, *sub, l, b_vars);
}

void Interpolator::handle_neq(LaNeq* node) {
  const bool done1 = find_in_cache(node->p1) != nullptr;
  const bool done2 = find_in_cache(node->p2) != nullptr;
  if (done1 && done2) {
    proof_stack.pop_back();
    return;
  }
  if (!done1) proof_stack.push_back(node->p1);
  if (!done2) proof_stack.push_back(node->p2);
}

void Interpolator::combine_eq_coeff_lists(const CoeffList& l1, const CoeffList& l2, CoeffList* out,
                                          const TermSet& b_vars) {
  struct Item {
    const QNumber* coeff;
    Equation* eq;
    bool live;
  };
  std::vector<Item> items;
  std::map<int, std::vector<std::size_t>> index; // variable -> items whose summary has it
  std::vector<std::size_t> constants;            // items without monomials
  auto add = [&](const QNumber* c, Equation* e) {
    const std::size_t i = items.size();
    items.push_back({c, e, true});
    if (e->size() == 0) {
      constants.push_back(i);
      return;
    }
    for (const Equation::VarCoeff& m : e->monomials())
      index[m.var].push_back(i);
  };
  // One item per equation: an equation met in both lists (a sub-proof that
  // both sides share) counts with the sum of its multipliers.
  std::map<const Equation*, std::size_t> seen;
  for (const CoeffList* l : {&l1, &l2}) {
    for (const CoeffPair& p : *l) {
      if (p.eq == &zero_eq) continue;
      auto it = seen.find(p.eq);
      if (it == seen.end()) {
        seen.emplace(p.eq, items.size());
        add(p.coeff, p.eq);
        continue;
      }
      Item& old = items[it->second];
      const QNumber one(1);
      old.coeff =
          own((old.coeff != nullptr ? *old.coeff : one) + (p.coeff != nullptr ? *p.coeff : one));
    }
  }

  auto live_items = [&](std::vector<std::size_t>& v) {
    std::size_t k = 0;
    for (std::size_t i : v)
      if (items[i].live) v[k++] = i;
    v.resize(k);
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (auto& entry : index) {
      const int v = entry.first;
      if (v == delta_var) continue;
      live_items(entry.second);
      if (entry.second.size() < 2) continue;
      const Term_* t = mapper->to_term(v);
      if (t != nullptr && b_vars.count(t) != 0) continue;
      const std::size_t a = entry.second[0], b = entry.second[1];
      items[a].live = items[b].live = false;
      Equation* e = get_comb(items[a].coeff, items[a].eq, items[b].coeff, items[b].eq);
      add(nullptr, e);
      changed = true;
    }
  }

  hsh::HashSet<const Equation*> emitted;
  auto emit = [&](std::size_t i) {
    if (items[i].live && emitted.insert(items[i].eq).second)
      out->push_back({items[i].coeff, items[i].eq});
  };
  for (auto& entry : index)
    for (std::size_t i : entry.second)
      emit(i);
  for (std::size_t i : constants)
    emit(i);
  if (out->empty()) out->push_back({nullptr, &zero_eq});
}

const Term_* Interpolator::build_leq_term(const Equation* e, bool as_constraint) {
  const bool simplifying = term_manager->get_simplification();
  term_manager->set_simplification(false);
  ScopeExit restore([&] { term_manager->set_simplification(simplifying); });
  const int s = e->get_coeff(delta_var).sign();
  const Term_* t = nullptr;
  for (const Equation::VarCoeff& m : e->monomials()) {
    if (m.var == delta_var) continue;
    const Term_* x = mapper->to_term(m.var);
    if (x == nullptr) throw error("unknown variable in a summary");
    const Term_* p = term_manager->make_times(term_manager->make_number(m.coeff), x);
    t = t == nullptr ? p : term_manager->make_plus(t, p);
  }
  if (const QNumber* k = e->get_constant(); k != nullptr) {
    const Term_* n = term_manager->make_number(*k);
    t = t == nullptr ? n : term_manager->make_plus(t, n);
  }
  if (t == nullptr && s == 0)
    return as_constraint ? term_manager->get_true_term() : term_manager->make_number(0);
  if (e->size() == 1 && e->monomials()[0].var == delta_var &&
      (e->get_constant() == nullptr || e->get_constant()->sign() == s))
    return s < 0 ? term_manager->get_false_term() : term_manager->get_true_term();
  if (s < 0) return term_manager->make_not(term_manager->make_leq(t, term_manager->make_number(0)));
  if (!as_constraint) return t;
  return term_manager->make_leq(term_manager->make_number(0), t);
}

const Term_* Interpolator::build_term_from_eq_list(const CoeffList& l) {
  if (mode == MULTIPLE_SUMMARIES_FROM_A && tvar_map.empty()) {
    const Term_* r = term_manager->get_true_term();
    for (const CoeffPair& p : l)
      r = term_manager->make_and(r, build_leq_term(p.eq, true));
    return r;
  }
  // Summed from the back; the multiplier of the last sum does not change
  // what its summary stands for.
  CoeffList sum = l;
  while (sum.size() > 1) {
    const CoeffPair a = sum.back();
    sum.pop_back();
    const CoeffPair b = sum.back();
    sum.pop_back();
    sum.push_back({nullptr, get_comb(a.coeff, a.eq, b.coeff, b.eq)});
  }
  if (!tvar_map.empty()) return build_laz_term(sum.front().eq);
  return build_leq_term(sum.front().eq, true);
}

} // namespace qrx::la
