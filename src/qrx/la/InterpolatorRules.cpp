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

#include <algorithm>
#include <limits>
#include <optional>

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

Equation* Interpolator::own_empty() {
  return own_copy(Equation());
}

Equation* Interpolator::own_copy(const Equation& o) {
  if (spare_equations.empty()) return own(o.new_copy());
  Equation* e = spare_equations.back();
  spare_equations.pop_back();
  *e = o;
  return own(e);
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
  Equation* e = own_empty();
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
  if (e1 == &zero_eq) return &own_copy(*e2)->mult(k2);
  Equation* e = own_copy(*e1);
  e->mult(k1);
  if (e2 == &zero_eq) return e;
  for (const Equation::VarCoeff& m : e2->monomials())
    e->add_monomial(m.coeff * k2, m.var);
  if (const QNumber* k = e2->get_constant(); k != nullptr) e->add_constant(*k * k2);
  return e;
}

void Interpolator::collect_vars(const Term_* atom, TermSet* out) {
  auto [it, fresh] = atom_vars.insert({atom, {}});
  std::vector<const Term_*>& vars = it->second;
  if (fresh) {
    visited.clear();
    var_stack.clear();
    var_stack.push_back(atom);
    while (!var_stack.empty()) {
      const Term_* t = var_stack.back();
      var_stack.pop_back();
      if (!visited.insert(t).second) continue;
      if (!term_manager->is_interpreted(t->get_symbol())) vars.push_back(t);
      for (std::uint64_t i = 0; i < t->get_arity(); ++i)
        var_stack.push_back(t->get_child(i));
    }
  }
  for (const Term_* t : vars)
    out->insert(t);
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
  const int c = node->constraint;
  if (is_zero_constr(c) ||
      is_B_constraint(c, b_vars, "unknown constraint in LaHyp", "AB-mixed term in LaHyp")) {
    cache[node] = const_cast<CoeffList*>(&no_summary);
    return;
  }
  if (keeping()) {
    if (auto it = kept_summaries.find(node); it != kept_summaries.end()) {
      cache[node] = const_cast<CoeffList*>(it->second);
      return;
    }
  }
  file_summary(node, get_as_rhs(c, node->side));
}

void Interpolator::handle_fakehyp(LaFakeHyp* node, TermSet& b_vars) {
  proof_stack.pop_back();
  if (is_B_constraint(node->constraint, b_vars, "unknown constraint in LaFakeHyp",
                      "AB-mixed term in LaFakeHyp"))
    cache[node] = const_cast<CoeffList*>(&no_summary);
  else
    store_in_cache(node)->push_back({nullptr, node->equation});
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
  // A side without summaries (all of B) leaves the other side's list as the
  // join would emit it: the node shares that list.
  if (without_summaries(*l1) && joins_unchanged(*l2, node->c2, b_vars)) {
    cache[node] = const_cast<CoeffList*>(l2);
    return;
  }
  if (without_summaries(*l2) && joins_unchanged(*l1, node->c1, b_vars)) {
    cache[node] = const_cast<CoeffList*>(l1);
    return;
  }
  if (!keeping() || !is_kept(l1) || !is_kept(l2)) {
    combine_eq_coeff_lists(scaled(*l1, node->c1), scaled(*l2, node->c2), store_in_cache(node),
                           b_vars);
    return;
  }
  std::vector<KeptJoin>& joins = kept_joins[node];
  for (const KeptJoin& j : joins) {
    if (j.l1 != l1 || j.l2 != l2) continue;
    bool same = true;
    for (const auto& [t, in_b] : j.asked)
      if ((b_vars.count(t) != 0) != in_b) {
        same = false;
        break;
      }
    if (!same) continue;
    ++joins_reused;
    cache[node] = const_cast<CoeffList*>(j.out);
    return;
  }
  // A few joins a node; past them its joins are not kept.
  constexpr std::size_t kJoinsPerNode = 8;
  const CoeffList s1 = scaled(*l1, node->c1);
  const CoeffList s2 = scaled(*l2, node->c2);
  if (joins.size() >= kJoinsPerNode) {
    combine_eq_coeff_lists(s1, s2, store_in_cache(node), b_vars);
    return;
  }
  std::vector<std::pair<const Term_*, bool>> questions;
  CoeffList out;
  asked = &questions;
  ScopeExit stop([&] { asked = nullptr; });
  combine_eq_coeff_lists(s1, s2, &out, b_vars);
  const CoeffList* k = keep(out, *l1, *l2);
  hold(node);
  joins.push_back({l1, l2, k, std::move(questions)});
  cache[node] = const_cast<CoeffList*>(k);
}

bool Interpolator::joins_unchanged(const CoeffList& l, const QNumber* c, const TermSet& b_vars) {
  if (!is_one(c)) return false;
  // The join's list without summaries.
  if (without_summaries(l)) return true;
  // Long lists are left to the join.
  constexpr std::size_t kCheckLimit = 16;
  if (l.size() > kCheckLimit) return false;
  // The join emits its summaries by their least variable (ties in the order
  // they came), those without variables last, and drops the zero equation.
  std::vector<int>& vars = comb_vars;
  vars.clear();
  int last = std::numeric_limits<int>::min();
  bool constants = false;
  for (std::size_t i = 0; i < l.size(); ++i) {
    const Equation* e = l[i].eq;
    if (e == &zero_eq) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (l[j].eq == e) return false;
    if (e->size() == 0) {
      constants = true;
      continue;
    }
    if (constants) return false;
    int least = e->monomials()[0].var;
    for (const Equation::VarCoeff& m : e->monomials()) {
      least = std::min(least, m.var);
      vars.push_back(m.var);
    }
    if (least < last) return false;
    last = least;
  }
  // A variable of two summaries is summed on unless it is the strictness
  // variable or one of B's.
  std::sort(vars.begin(), vars.end());
  for (std::size_t k = 1; k < vars.size(); ++k) {
    const int v = vars[k];
    if (v != vars[k - 1] || v == delta_var) continue;
    const Term_* t = mapper->to_term(v);
    if (t == nullptr || b_vars.count(t) == 0) return false;
  }
  return true;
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
  std::vector<CombineItem>& items = comb_items;
  std::vector<int>& vars = comb_vars;
  std::vector<std::size_t>& constants = comb_constants;
  items.clear();
  vars.clear();
  constants.clear();
  // The variables of the listed summaries, in increasing order: a sum of
  // two summaries mentions none besides theirs.
  for (const CoeffList* l : {&l1, &l2})
    for (const CoeffPair& p : *l)
      if (p.eq != &zero_eq)
        for (const Equation::VarCoeff& m : p.eq->monomials())
          vars.push_back(m.var);
  std::sort(vars.begin(), vars.end());
  vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
  if (comb_index.size() < vars.size()) comb_index.resize(vars.size());
  for (std::size_t k = 0; k < vars.size(); ++k)
    comb_index[k].clear();
  // The summaries of a variable, in the order they were added.
  auto index = [&](int v) -> std::vector<std::size_t>& {
    return comb_index[static_cast<std::size_t>(std::lower_bound(vars.begin(), vars.end(), v) -
                                               vars.begin())];
  };
  auto add = [&](const QNumber* c, Equation* e) {
    const std::size_t i = items.size();
    items.push_back({c, e, true});
    if (e->size() == 0) {
      constants.push_back(i);
      return;
    }
    for (const Equation::VarCoeff& m : e->monomials())
      index(m.var).push_back(i);
  };
  // One item per equation: an equation met in both lists (a sub-proof that
  // both sides share) counts with the sum of its multipliers. Short lists
  // look for it among the items, long ones in a map.
  const std::size_t listed = l1.size() + l2.size();
  constexpr std::size_t kScanLimit = 32;
  std::optional<hsh::HashMap<const Equation*, std::size_t>> seen;
  if (listed > kScanLimit) seen.emplace();
  for (const CoeffList* l : {&l1, &l2}) {
    for (const CoeffPair& p : *l) {
      if (p.eq == &zero_eq) continue;
      std::size_t at = items.size();
      if (listed <= kScanLimit) {
        for (std::size_t i = 0; i < items.size(); ++i)
          if (items[i].eq == p.eq) {
            at = i;
            break;
          }
      } else if (auto it = seen->find(p.eq); it != seen->end()) {
        at = it->second;
      }
      if (at == items.size()) {
        if (seen) seen->insert({p.eq, items.size()});
        add(p.coeff, p.eq);
        continue;
      }
      CombineItem& old = items[at];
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
    for (std::size_t k = 0; k < vars.size(); ++k) {
      const int v = vars[k];
      if (v == delta_var) continue;
      std::vector<std::size_t>& of_v = comb_index[k];
      live_items(of_v);
      if (of_v.size() < 2) continue;
      const Term_* t = mapper->to_term(v);
      if (t != nullptr) {
        const bool of_b = b_vars.count(t) != 0;
        if (asked != nullptr) asked->push_back({t, of_b});
        if (of_b) continue;
      }
      const std::size_t a = of_v[0], b = of_v[1];
      items[a].live = items[b].live = false;
      Equation* e = get_comb(items[a].coeff, items[a].eq, items[b].coeff, items[b].eq);
      add(nullptr, e);
      changed = true;
    }
  }

  // Every item has its own equation: the lists' items are distinct and the
  // sums are new.
  comb_emitted.assign(items.size(), 0);
  auto emit = [&](std::size_t i) {
    if (items[i].live && comb_emitted[i] == 0) {
      comb_emitted[i] = 1;
      out->push_back({items[i].coeff, items[i].eq});
    }
  };
  for (std::size_t k = 0; k < vars.size(); ++k)
    for (std::size_t i : comb_index[k])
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
