// Interpolants of the integer layer's proofs. A tightening (a cutting
// plane: constraints combined with integer multipliers, the sum divided
// and its constant rounded) gets a partial interpolant that rounding the
// A part alone cannot give: with floor terms, the non-integral shared part
// of the divided A part goes under a floor; without them, the A part is
// shifted by a fresh tightening variable standing for the rounding
// remainder, and the final term enumerates the remainder's values, each
// guarded by a congruence over the shared part. Branch-and-bound trees
// join the interpolants of their leaves by the colour of the branch atoms;
// branch-and-bound lemmas, equality splits and equality substitutions
// have rules of their own.
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/la/Interpolator.h"
#include "qrx/la/LazProof.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

namespace qrx::la {

namespace {

using Status = itp::TheoryAtomClassifier::status;

// The gcd of two rationals (the gcd of the numerators over the lcm of the
// denominators); gcd(0, q) = |q|.
QNumber rational_gcd(const QNumber& a, const QNumber& b) {
  if (a.is_zero()) return QNumber::abs(b);
  if (b.is_zero()) return QNumber::abs(a);
  return QNumber::gcd(QNumber::num(a), QNumber::num(b)) /
         QNumber::lcm(QNumber::den(a), QNumber::den(b));
}

bool divides(const QNumber& g, const QNumber& n) {
  return (n / g).is_integer();
}

QNumber constant_of(const Equation* e) {
  const QNumber* k = e->get_constant();
  return k != nullptr ? *k : QNumber();
}

} // namespace

struct Interpolator::SimplificationOff {
  explicit SimplificationOff(TermManager* t) : tm(t), was(t->get_simplification()) {
    tm->set_simplification(false);
  }
  SimplificationOff(const SimplificationOff&) = delete;
  SimplificationOff& operator=(const SimplificationOff&) = delete;
  ~SimplificationOff() { tm->set_simplification(was); }
  TermManager* tm;
  bool was;
};

int Interpolator::status_of(TheoryLit lit) const {
  return classify(lit.atom());
}

// The summary of a tightening constraint. Over the integers a strict
// summary e > 0 with integral coefficients is e − 1 >= 0; any other
// strict summary has no cutting-plane interpolant here.
Equation* Interpolator::tight_rhs(int c, int direction) {
  Equation* e = get_as_rhs(c, direction);
  const QNumber& strict = e->get_coeff(delta_var);
  if (strict.is_zero()) return e;
  for (const Equation::VarCoeff& m : e->monomials())
    if (m.var != delta_var && !m.coeff.is_integer())
      throw error("strict summary in LaZTighteningProof");
  if (!constant_of(e).is_integer()) throw error("strict summary in LaZTighteningProof");
  Equation* out = own(e->new_copy());
  out->add_monomial(-strict, delta_var);
  out->add_constant(QNumber(strict.sign() < 0 ? -1 : 1));
  return out;
}

// The direction factor of a tightening's last constraint: −1 for <=, 1 for
// >=, 0 for anything else.
int Interpolator::tight_direction(int c) {
  const int r = mapper->linear_term(c).relation;
  return r == LinearTerm::LE ? -1 : r == LinearTerm::GE ? 1 : 0;
}

Equation* Interpolator::tightened(const Equation* total, const QNumber& d) {
  const QNumber k = constant_of(total);
  Equation* e = own(total->new_copy());
  if (!k.is_zero()) e->add_constant(-k);
  e->mult(QNumber::inv(d));
  e->add_constant(QNumber::floor(k / d));
  return e;
}

// The parts of a tightening: the total of its constraints with their
// multipliers, and the sums of the A and of the B constraints (B first: a
// shared constraint is B's, as for every hypothesis; the atoms of B's go
// to b_vars).
Interpolator::TightParts Interpolator::split_tightening(laz::LaZTighteningProof* node,
                                                        TermSet& b_vars, const char* unknown) {
  const std::vector<int>& ids = node->constraints;
  if (ids.empty()) throw error(unknown);
  const int c = ids.back();
  if (constraint_lit(c).is_null()) throw error(unknown);
  const int m = ids.size() > 1 ? tight_direction(c) : 0;
  TightParts parts{nullptr, &zero_eq, &zero_eq, false, false};
  for (std::size_t k = 0; k < ids.size(); ++k) {
    // The last constraint first, with multiplier one; then the premises.
    const std::size_t at = k == 0 ? ids.size() - 1 : k - 1;
    const TheoryLit lit = constraint_lit(ids[at]);
    if (lit.is_null()) throw error(unknown);
    const bool last = at + 1 == ids.size();
    const QNumber a = last ? QNumber(1) : QNumber::abs(node->coefficients[at]);
    Equation* r = tight_rhs(ids[at], last ? 0 : node->coefficients[at].sign() * m);
    parts.total = last ? r : get_comb(nullptr, parts.total, &a, r);
    const auto s = static_cast<Status>(status_of(lit));
    if (classifier->is_B_colorable(s)) {
      parts.b = get_comb(nullptr, parts.b, &a, r);
      collect_vars(lit.atom(), &b_vars);
      parts.any_b = true;
    } else if (classifier->is_A_colorable(s)) {
      parts.a = get_comb(nullptr, parts.a, &a, r);
      parts.any_a = true;
    } else {
      throw error("AB-mixed term in LaHyp");
    }
  }
  return parts;
}

void Interpolator::handle_tightproof_floor(laz::LaZTighteningProof* node, TermSet& b_vars) {
  proof_stack.pop_back();
  CoeffList* l = store_in_cache(node);
  const TightParts parts =
      split_tightening(node, b_vars, "unknown constraint in LaZTighteningProof");
  QNumber g;
  for (const Equation::VarCoeff& mono : parts.total->monomials())
    g = rational_gcd(g, mono.coeff);
  // Every variable cancelled: there is nothing to divide by.
  if (g.is_zero()) throw error("cancelled total in LaZTighteningProof");

  Equation* e = own(new Equation());
  bool fractional = false;
  for (const Equation::VarCoeff& mono : parts.a->monomials()) {
    const Term_* t = mapper->to_term(mono.var);
    if (t == nullptr) throw error("unknown variable in LA(Z) Equation");
    const QNumber h = mono.coeff / g;
    const auto ts = static_cast<Status>(classifier->classify(t, false));
    if (classifier->is_B_colorable(ts) && !h.is_integer())
      fractional = true;
    else
      e->add_monomial(h, mono.var);
  }
  // A floor over the fractional shared part is implied by A, but together
  // with B it can fall short of the rounded total, so that the interpolant
  // no longer contradicts B. Such a tightening takes a tightening variable
  // instead, whose enumeration is exact.
  if (fractional) {
    proof_stack.push_back(node);
    handle_tightproof(node, b_vars);
    return;
  }
  if (const QNumber* k = parts.a->get_constant(); k != nullptr)
    e->add_constant(QNumber::floor(*k / g));
  l->push_back({nullptr, e});
}

void Interpolator::handle_tightproof(laz::LaZTighteningProof* node, TermSet& b_vars) {
  proof_stack.pop_back();
  CoeffList* l = store_in_cache(node);
  const TightParts parts = split_tightening(node, b_vars, "unknown constraint in LaHyp");
  Equation* total = parts.total;
  Equation* a_part = parts.a;
  Equation* b_part = parts.b;
  const bool any_a = parts.any_a, any_b = parts.any_b;
  const QNumber& d = node->gcd;
  if (!any_a) {
    l->push_back({nullptr, &zero_eq});
    return;
  }
  if (!any_b) {
    l->push_back({nullptr, d.is_zero() ? total : tightened(total, d)});
    return;
  }
  auto shared = [&](const Equation* e) {
    for (const Equation::VarCoeff& mono : e->monomials()) {
      const Term_* t = mapper->to_term(mono.var);
      if (t == nullptr || classifier->classify(t, false) != itp::TheoryAtomClassifier::AB_COMMON)
        return false;
    }
    return true;
  };
  if (shared(total) && shared(b_part)) {
    l->push_back({nullptr, d.is_zero() ? total : tightened(total, d)});
    b_premises.push_back(b_part);
    return;
  }
  if (d.is_zero()) {
    l->push_back({nullptr, a_part});
    return;
  }
  const QNumber k = constant_of(total);
  const QNumber r = QNumber::abs(d * QNumber::floor(k / d) - k);
  // The remainder of the rounding, a variable of the interpolation only.
  if (tvars_taken == tvar_terms.size())
    tvar_terms.push_back(term_manager->make_fresh_variable(term_manager->get_int_type()));
  const int tvar = mapper->get_fake_variable(tvar_terms[tvars_taken++]);
  tvar_map[tvar] = TvarEntry{r, own(a_part->new_copy())};
  Equation* shifted = own(a_part->new_copy());
  shifted->add_monomial(QNumber(-1), tvar);
  shifted->mult(QNumber::inv(d));
  l->push_back({nullptr, shifted});
}

Interpolator::LeqPattern Interpolator::build_laz_leq_pattern(Equation* rest) {
  // A negative infinitesimal makes the summary strict; a positive one is
  // dropped, as in a summary without tightening variables.
  const QNumber delta = rest->get_coeff(delta_var);
  if (!delta.is_zero()) rest->add_monomial(-delta, delta_var);
  QNumber lcm(1), g;
  for (const Equation::VarCoeff& m : rest->monomials())
    lcm = QNumber::lcm(lcm, QNumber::den(m.coeff));
  for (const Equation::VarCoeff& m : rest->monomials())
    g = rational_gcd(g, m.coeff * lcm);
  QNumber scale(1);
  if (!g.is_zero()) {
    scale = lcm / g;
    rest->mult(scale);
  }
  return {build_leq_term(rest, false), scale, delta.sign() < 0};
}

Interpolator::LaZModEqPattern Interpolator::build_laz_mod_eq_pattern(Equation* saved) {
  QNumber lcm(1);
  for (const Equation::VarCoeff& m : saved->monomials())
    lcm = QNumber::lcm(lcm, QNumber::den(m.coeff));
  if (lcm != QNumber(1)) saved->mult(lcm);
  SimplificationOff off(term_manager);
  LaZModEqPattern p{nullptr, nullptr, QNumber(), QNumber(), lcm};
  QNumber modulus;
  for (const Equation::VarCoeff& m : saved->monomials()) {
    const Term_* t = mapper->to_term(m.var);
    if (t == nullptr) throw error("unknown variable in LA(Z) Equation");
    p.gcd = rational_gcd(p.gcd, m.coeff);
    if (classifier->is_B_colorable(static_cast<Status>(classifier->classify(t, false)))) {
      const Term_* item = term_manager->make_times(term_manager->make_number(m.coeff), t);
      p.term = p.term == nullptr ? item : term_manager->make_plus(p.term, item);
    } else {
      modulus = rational_gcd(modulus, m.coeff);
    }
  }
  if (p.term == nullptr) p.term = term_manager->make_number(0);
  p.neg_constant = -constant_of(saved);
  p.symbol = !modulus.is_zero() ? term_manager->make_int_modular_congruence_symbol(modulus)
                                : term_manager->make_equality_symbol(term_manager->get_int_type());
  return p;
}

const Term_* Interpolator::build_laz_tight_subterm(const LeqPattern& leq,
                                                   const std::vector<LaZModEqPattern>& patterns,
                                                   const TightAssignment& values) {
  SimplificationOff off(term_manager);
  const Term_* zero = term_manager->make_number(0);
  QNumber acc;
  const Term_* conj = nullptr;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto& [v, ax] = values[i];
    const LaZModEqPattern& p = patterns[i];
    acc += ax.first * ax.second;
    if (!(ax.second < tvar_map.find(v)->second.bound)) continue;
    const QNumber n = ax.second * p.scale + p.neg_constant;
    if (p.gcd.is_zero() ? !n.is_zero() : !divides(p.gcd, n)) return nullptr;
    // Without a shared variable the pattern's modulus is its gcd, which
    // divides n by now: the atom holds and adds nothing.
    if (p.term == zero) continue;
    const Term_* atom = term_manager->make_term(p.symbol, {p.term, term_manager->make_number(n)});
    conj = conj == nullptr ? atom : term_manager->make_and(conj, atom);
  }
  acc = -(acc * leq.scale);
  const Term_* last;
  QNumber q;
  if (term_manager->is_number(leq.term->get_symbol(), &q))
    last = (leq.strict ? acc < q : !(q < acc)) ? term_manager->get_true_term()
                                               : term_manager->get_false_term();
  else if (leq.strict)
    last = term_manager->make_not(term_manager->make_leq(leq.term, term_manager->make_number(acc)));
  else
    last = term_manager->make_leq(term_manager->make_number(acc), leq.term);
  return conj == nullptr ? last : term_manager->make_and(conj, last);
}

bool Interpolator::get_laz_next_tvar_values(TightAssignment& values) {
  for (std::size_t i = values.size(); i-- > 0;) {
    const QNumber& bound = tvar_map.find(values[i].first)->second.bound;
    QNumber& x = values[i].second.second;
    if (x < bound) {
      x += 1L;
      return true;
    }
    x -= bound;
  }
  return false;
}

const Term_* Interpolator::build_laz_term(const Equation* sum) {
  TightAssignment values;
  Equation* rest = own(new Equation());
  for (const Equation::VarCoeff& m : sum->monomials()) {
    if (tvar_map.find(m.var) != tvar_map.end())
      values.push_back({m.var, {m.coeff, QNumber()}});
    else
      rest->add_monomial(m.coeff, m.var);
  }
  if (const QNumber* k = sum->get_constant(); k != nullptr) rest->add_constant(*k);
  if (values.empty()) return build_leq_term(sum, true);
  // The number of disjuncts is the product of (bound + 1).
  QNumber disjuncts(1);
  for (const auto& v : values) {
    disjuncts *= tvar_map.find(v.first)->second.bound + 1L;
    if (QNumber(static_cast<long>(kMaxTightDisjuncts)) < disjuncts)
      throw error("too many disjuncts in a LA(Z) tightening interpolant");
  }
  const LeqPattern leq = build_laz_leq_pattern(rest);
  std::vector<LaZModEqPattern> patterns;
  for (const auto& v : values)
    patterns.push_back(build_laz_mod_eq_pattern(tvar_map.find(v.first)->second.saved));
  const Term_* result = nullptr;
  do {
    const Term_* t = build_laz_tight_subterm(leq, patterns, values);
    if (t != nullptr) result = result == nullptr ? t : term_manager->make_or(result, t);
  } while (get_laz_next_tvar_values(values));
  if (result == nullptr) throw error("no disjunct in a LA(Z) tightening interpolant");
  return result;
}

const Term_* Interpolator::build_laz_mod_eq_term(Equation* e) {
  SimplificationOff off(term_manager);
  const Term_* shared = nullptr;
  QNumber g;
  for (const Equation::VarCoeff& m : e->monomials()) {
    const Term_* t = mapper->to_term(m.var);
    if (t == nullptr) throw error("unknown variable in LA(Z) Equation");
    if (classifier->is_B_colorable(static_cast<Status>(classifier->classify(t, false)))) {
      const Term_* item = term_manager->make_times(term_manager->make_number(m.coeff), t);
      shared = shared == nullptr ? item : term_manager->make_plus(shared, item);
    } else {
      g = rational_gcd(g, m.coeff);
    }
  }
  const QNumber* k = e->get_constant();
  if (shared != nullptr) {
    const QNumber n = k != nullptr ? -*k : QNumber();
    if (g.is_zero()) return term_manager->make_equal(shared, term_manager->make_number(n));
    QNumber q, rho;
    QNumber::floor_divmod(n, g, q, rho);
    return term_manager->make_int_modular_congruence(g, shared, term_manager->make_number(rho));
  }
  const bool holds = g.is_zero() ? k == nullptr : k == nullptr || divides(g, *k);
  return holds ? term_manager->get_true_term() : term_manager->get_false_term();
}

void Interpolator::map_laz_bb_tlit(int c, const LinearTerm& lt) {
  SimplificationOff off(term_manager);
  const Term_* t = term_manager->make_number(0);
  for (const Equation::VarCoeff& m : lt.linear_sum.monomials()) {
    const Term_* x = mapper->to_term(m.var);
    if (x == nullptr) throw error("unknown variable in LA(Z) Equation");
    t = term_manager->make_plus(t, term_manager->make_times(term_manager->make_number(m.coeff), x));
  }
  const Term_* k = term_manager->make_number(lt.rhs_value);
  const Term_* atom = nullptr;
  if (lt.relation == LinearTerm::LE) atom = term_manager->make_leq(t, k);
  if (lt.relation == LinearTerm::GE) atom = term_manager->make_leq(k, t);
  bb_lits[c] = atom;
}

const Term_* Interpolator::do_get_laz_bb_interpolant(laz::LaZInternalBBProof* root) {
  hsh::HashMap<const proof::Proof*, const Term_*> memo;
  std::vector<proof::Proof*> stack{root};
  while (!stack.empty()) {
    proof::Proof* g = stack.back();
    if (memo.find(g) != memo.end()) {
      stack.pop_back();
      continue;
    }
    auto* bb = dynamic_cast<laz::LaZInternalBBProof*>(g);
    if (bb == nullptr) {
      stack.pop_back();
      memo[g] = do_get_interpolant(g);
      continue;
    }
    proof::Proof* p1 = bb->proof1.get();
    proof::Proof* p2 = bb->proof2.get();
    bool pushed = false;
    if (memo.find(p2) == memo.end()) {
      stack.push_back(p2);
      pushed = true;
    }
    if (memo.find(p1) == memo.end()) {
      stack.push_back(p1);
      pushed = true;
    }
    if (pushed) {
      map_laz_bb_tlit(bb->id1, bb->term1);
      map_laz_bb_tlit(bb->id2, bb->term2);
      continue;
    }
    stack.pop_back();
    const Term_* i1 = memo.find(p1)->second;
    const Term_* i2 = memo.find(p2)->second;
    const Term_* a1 = constraint_lit(bb->id1).atom();
    const Term_* a2 = constraint_lit(bb->id2).atom();
    int s1 = a1 != nullptr ? classifier->classify_atom(a1) : itp::TheoryAtomClassifier::UNKNOWN;
    int s2 = a2 != nullptr ? classifier->classify_atom(a2) : itp::TheoryAtomClassifier::UNKNOWN;
    constexpr int unknown = itp::TheoryAtomClassifier::UNKNOWN;
    bool conj;
    if ((s1 == unknown) != (s2 == unknown)) {
      conj = classifier->is_B_colorable(static_cast<Status>(s1 == unknown ? s2 : s1));
    } else {
      if (s1 == unknown) {
        s1 = a1 != nullptr ? classifier->classify(a1, false) : unknown;
        s2 = a2 != nullptr ? classifier->classify(a2, false) : unknown;
        if (s1 == unknown || s2 == unknown)
          throw error("impossible to classify BB constraint in LaZInternalBBProof");
      }
      const auto t1 = static_cast<Status>(s1), t2 = static_cast<Status>(s2);
      if (classifier->is_B_colorable(t1) && classifier->is_B_colorable(t2))
        conj = true;
      else if (classifier->is_A_colorable(t1) && classifier->is_A_colorable(t2))
        conj = false;
      else
        throw error("incompatible BB constraints in LaZInternalBBProof");
    }
    memo[g] = conj ? term_manager->make_and(i1, i2) : term_manager->make_or(i1, i2);
  }
  in_laz_bb_proof = false;
  bb_lits.clear();
  return memo.find(root)->second;
}

// The interpolant of a theory lemma from the sides of its conflict
// literals (the negations of the clause's literals): false when all are
// A's, true when all are B's, the single A literal, or the negation of the
// single B literal. A shared literal counts as B, as it does for every
// hypothesis and for the propositional part of the interpolation; taken
// as A's it would give A a literal that only B has.
const Term_* Interpolator::lemma_interpolant(const std::vector<TheoryLit>& conflict,
                                             const char* mixed) {
  std::size_t n_a = 0;
  TheoryLit a_lit, b_lit;
  for (TheoryLit l : conflict) {
    const auto s = static_cast<Status>(status_of(l));
    if (classifier->is_B_colorable(s)) {
      b_lit = l;
    } else if (classifier->is_A_colorable(s)) {
      ++n_a;
      a_lit = l;
    } else {
      throw error(mixed);
    }
  }
  auto term = [&](TheoryLit l) {
    return l.negated() ? term_manager->make_not(l.atom()) : l.atom();
  };
  if (n_a == 0) return term_manager->get_true_term();
  if (n_a == conflict.size()) return term_manager->get_false_term();
  if (n_a == 1) return term(a_lit);
  if (n_a + 1 == conflict.size()) return term(~b_lit);
  throw error(mixed);
}

const Term_* Interpolator::get_interpolant_from_laz_bb_lemma(laz::LaZBBLemma* lemma) {
  std::vector<TheoryLit> conflict{~lemma->lit1, ~lemma->lit2};
  if (!lemma->lit3.is_null()) conflict.push_back(~lemma->lit3);
  return lemma_interpolant(conflict, "AB-mixed term in LaZBBLemma");
}

// A unit lemma is a literal valid on its own: its negation alone is the
// conflict (false when the negation is A's, true when it is B's).
const Term_* Interpolator::get_interpolant_from_unit_lemma(LaUnitLemma* lemma) {
  if (lemma->literal.is_null()) throw error("a unit lemma without its literal");
  return lemma_interpolant({~lemma->literal}, "AB-mixed term in a unit lemma");
}

const Term_* Interpolator::get_interpolant_from_split_lemma(LaEqSplitLemma* lemma) {
  const std::vector<TheoryLit> conflict{TheoryLit(lemma->equality, true),
                                        TheoryLit(lemma->first, false),
                                        TheoryLit(lemma->second, false)};
  return lemma_interpolant(conflict, "AB-mixed term in LaEqSplitLemma");
}

const Term_* Interpolator::get_interpolant_from_laz_eqproof(laz::LaZEqSubProof* p) {
  const std::size_t n = p->constraint_ids.size();
  if (n == 0) return term_manager->get_true_term();
  QNumber lcm(1);
  Equation* sum = nullptr;
  bool all_a = true;
  for (std::size_t i = 0; i < n; ++i) {
    const QNumber& k = p->coefficients[i];
    lcm = QNumber::lcm(lcm, QNumber::den(k));
    const TheoryLit lit = constraint_lit(p->constraint_ids[i]);
    if (lit.is_null()) throw error("unknown constraint in LaZEqSubProof");
    // A shared equality is B's; a mixed one has no side.
    const auto s = static_cast<Status>(status_of(lit));
    if (classifier->is_B_colorable(s)) {
      all_a = false;
      continue;
    }
    if (!classifier->is_A_colorable(s)) throw error("AB-mixed term in LaZEqSubProof");
    Equation* row = get_as_rhs(p->constraint_ids[i], k.sign() >= 0 ? 1 : -1);
    const QNumber a = QNumber::abs(k);
    sum = get_comb(nullptr, sum == nullptr ? &zero_eq : sum, &a, row);
  }
  if (sum == nullptr) return term_manager->get_true_term();
  if (all_a) return term_manager->get_false_term();
  for (const Equation::VarCoeff& m : sum->monomials()) {
    if (!m.coeff.is_integer()) {
      sum->mult(lcm);
      break;
    }
  }
  return build_laz_mod_eq_term(sum);
}

} // namespace qrx::la
