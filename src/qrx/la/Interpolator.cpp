// The frame of the linear-arithmetic interpolator: the entry point with its
// modes, the worklist that walks the proof DAG once (an explicit stack,
// each node's list computed once and shared by its parents through the
// cache), the root's disequality, and the caches' lifetime. The rules of
// the nodes are in InterpolatorRules.cpp.
#include "qrx/la/Interpolator.h"

#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/la/LazProof.h"
#include "qrx/terms/TermManager.h"

#include <optional>
#include <typeinfo>

namespace qrx::la {

Interpolator::Interpolator(TermManager* tm, Solver* s, ItpLinearTermMapper* m, Mode md, bool floor)
    : term_manager(tm), solver(s), mapper(m), classifier(nullptr), mode(md), use_floor(floor) {
  delta_var = mapper->get_delta_var();
  zero_constr = mapper->get_zero_constr();
}

Interpolator::~Interpolator() {
  clear_split_cache();
  clear_cache();
  forget_kept_lists();
  for (Equation* e : spare_equations)
    delete e;
  for (CoeffList* l : spare_lists)
    delete l;
  proof::release(zero_proof);
}

const Term_* Interpolator::get_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* proof) {
  // In mode 2 the summaries are collected from B: the flipped copy (made in
  // that mode only) lives for this call, also when a failure passes.
  ScopeExit restore([&] { classifier = c; });
  tvars_taken = 0;
  constexpr std::size_t kKeptListsLimit = 1 << 16;
  if (kept_lists.size() > kKeptListsLimit) forget_kept_lists();
  std::optional<itp::TheoryAtomClassifier> flipped;
  if (mode == SINGLE_NEGATED_SUMMARY_FROM_B) flipped.emplace(c->flip());
  classifier = flipped ? &*flipped : c;
  const Term_* i;
  if (auto* bb = dynamic_cast<laz::LaZInternalBBProof*>(proof); bb != nullptr) {
    in_laz_bb_proof = true;
    i = do_get_laz_bb_interpolant(bb);
  } else {
    in_laz_bb_proof = false;
    i = do_get_interpolant(proof);
  }
  if (mode == SINGLE_NEGATED_SUMMARY_FROM_B) i = term_manager->make_not(i);
  return i;
}

const Term_* Interpolator::do_get_interpolant(proof::Proof* proof) {
  TermSet b_vars;
  clear_cache();
  proof_stack.clear();
  // Whole lemmas have rules of their own.
  const Term_* lemma = nullptr;
  if (auto* n = dynamic_cast<LaEqSplitLemma*>(proof); n != nullptr)
    lemma = get_interpolant_from_split_lemma(n);
  else if (auto* n = dynamic_cast<laz::LaZEqSubProof*>(proof); n != nullptr)
    lemma = get_interpolant_from_laz_eqproof(n);
  else if (auto* n = dynamic_cast<laz::LaZBBLemma*>(proof); n != nullptr)
    lemma = get_interpolant_from_laz_bb_lemma(n);
  else if (auto* n = dynamic_cast<LaUnitLemma*>(proof); n != nullptr)
    lemma = get_interpolant_from_unit_lemma(n);
  if (lemma != nullptr) {
    clear_cache();
    return lemma;
  }
  proof_stack.push_back(proof);
  while (!proof_stack.empty()) {
    proof::Proof* p = proof_stack.back();
    if (find_in_cache(p) != nullptr) {
      proof_stack.pop_back();
      continue;
    }
    if (p == nullptr) unrecognized_rule(p);
    // The two kinds of most nodes first, by their exact type (both final).
    const std::type_info& kind = typeid(*p);
    if (kind == typeid(LaComb)) {
      handle_comb(static_cast<LaComb*>(p), b_vars);
    } else if (kind == typeid(LaHyp)) {
      handle_hyp(static_cast<LaHyp*>(p), b_vars);
    } else if (auto* n = dynamic_cast<LaCombImp*>(p)) {
      handle_comb_imp(n, b_vars);
    } else if (auto* n = dynamic_cast<LaNeq*>(p)) {
      // A disequality gets no list: below the root its parent would wait
      // for one forever.
      if (p != proof) unrecognized_rule(p);
      handle_neq(n);
    } else if (auto* n = dynamic_cast<LaFakeHyp*>(p)) {
      handle_fakehyp(n, b_vars);
    } else if (auto* n = dynamic_cast<laz::LaZTighteningProof*>(p)) {
      if (use_floor)
        handle_tightproof_floor(n, b_vars);
      else
        handle_tightproof(n, b_vars);
    } else {
      unrecognized_rule(p);
    }
  }

  const Term_* result = nullptr;
  if (const CoeffList* l = find_in_cache(proof); l != nullptr) {
    result = build_term_from_eq_list(*l);
  } else {
    // A disequality x != y refuted by refutations of x < y and of x > y.
    auto* neq = static_cast<LaNeq*>(proof);
    const Term_* t1 = build_term_from_eq_list(*find_in_cache(neq->p1));
    const Term_* t2 = build_term_from_eq_list(*find_in_cache(neq->p2));
    const TheoryLit lit = constraint_lit(neq->constraint);
    if (lit.is_null()) throw error("unmapped neq in a LaNeq rule");
    const auto s = static_cast<itp::TheoryAtomClassifier::status>(classify(lit.atom()));
    if (classifier->is_B_colorable(s))
      result = term_manager->make_and(t1, t2);
    else if (classifier->is_A_colorable(s))
      result = term_manager->make_or(t1, t2);
    else
      throw error("AB-mixed neq in a LaNeq rule");
  }
  // Premises that shared tightenings took from B: not(their conjunction) or I.
  if (!b_premises.empty()) {
    const Term_* premises = term_manager->get_true_term();
    for (const Equation* e : b_premises)
      premises = term_manager->make_and(premises, build_leq_term(e, true));
    result = term_manager->make_or(term_manager->make_not(premises), result);
  }
  clear_cache();
  return result;
}

Interpolator::CoeffList* Interpolator::find_in_cache(const proof::Proof* p) const {
  auto it = cache.find(p);
  return it == cache.end() ? nullptr : it->second;
}

Interpolator::CoeffList* Interpolator::store_in_cache(const proof::Proof* p) {
  CoeffList* l;
  if (spare_lists.empty()) {
    l = new CoeffList();
  } else {
    l = spare_lists.back();
    spare_lists.pop_back();
    l->clear();
  }
  walk_lists.push_back(l);
  cache[p] = l;
  return l;
}

void Interpolator::clear_cache() {
  // The lists and equations stay allocated for the next computation.
  cache.clear();
  spare_lists.insert(spare_lists.end(), walk_lists.begin(), walk_lists.end());
  walk_lists.clear();
  tvar_map.clear();
  b_premises.clear();
  spare_equations.insert(spare_equations.end(), owned_equations.begin(), owned_equations.end());
  owned_equations.clear();
  owned_coeffs.clear();
}

void Interpolator::forget_kept_lists() {
  kept_joins.clear();
  kept_summaries.clear();
  kept_set.clear();
  kept_lists.clear();
  kept_equations.clear();
  kept_coeffs.clear();
  for (proof::Proof* p : held)
    proof::release(p);
  held.clear();
}

void Interpolator::hold(proof::Proof* p) {
  if (held.insert(p).second) ++p->refcount;
}

const Interpolator::CoeffList* Interpolator::keep(const CoeffList& l, const CoeffList& in1,
                                                  const CoeffList& in2) {
  auto from_inputs = [&](const Equation* e) {
    for (const CoeffList* in : {&in1, &in2})
      for (const CoeffPair& p : *in)
        if (p.eq == e) return true;
    return false;
  };
  auto out = std::make_unique<CoeffList>();
  out->reserve(l.size());
  for (const CoeffPair& p : l) {
    const QNumber* c = nullptr;
    if (p.coeff != nullptr) {
      kept_coeffs.push_back(*p.coeff);
      c = &kept_coeffs.back();
    }
    Equation* e = p.eq;
    if (e != &zero_eq && !from_inputs(e)) {
      kept_equations.push_back(std::make_unique<Equation>(*e));
      e = kept_equations.back().get();
    }
    out->push_back({c, e});
  }
  const CoeffList* k = out.get();
  kept_lists.push_back(std::move(out));
  kept_set.insert(k);
  return k;
}

void Interpolator::file_summary(proof::Proof* node, Equation* e) {
  if (!keeping()) {
    store_in_cache(node)->push_back({nullptr, e});
    return;
  }
  kept_equations.push_back(std::make_unique<Equation>(*e));
  auto l = std::make_unique<CoeffList>(CoeffList{{nullptr, kept_equations.back().get()}});
  const CoeffList* k = l.get();
  kept_lists.push_back(std::move(l));
  kept_set.insert(k);
  kept_summaries[node] = k;
  hold(node);
  cache[node] = const_cast<CoeffList*>(k);
}

int Interpolator::classify(const Term_* t) const {
  const auto s = classifier->classify_atom(t);
  return s == itp::TheoryAtomClassifier::UNKNOWN ? classifier->classify(t, false) : s;
}

void Interpolator::unrecognized_rule(const proof::Proof* p) const {
  throw Exception(std::string("Unrecognized proof rule: ") + rule_name(p));
}

} // namespace qrx::la
