// The linear-arithmetic theory solver's side of theory combination and
// models: alien terms, interface terms, the abstract model (interface
// values spread apart), equality in it with the pairs found different kept
// apart by the rational model, model values, statistics, and the
// optimisation hooks.
#include "qrx/infrastructure/Logger.h"
#include "qrx/itp/EqItpMap.h"
#include "qrx/la/Interpolator.h"
#include "qrx/laz/LaSolverInterface.h"
#include "qrx/terms/Signature.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

#include <string>

namespace qrx {

// Apart from equalities, which are alien when either side is, the answer comes from the top symbol
// alone: x + f(y) is not alien although f(y) is. Order atoms and equalities have to be caught
// before the sort test, which calls a term that is not arithmetic alien unless it is a modular
// congruence.
bool LaSolverInterface::is_alien(const Term_* t) {
  const Symbol* s = t->get_symbol();
  if (s == term_manager->get_leq_symbol(false) || s == term_manager->get_leq_symbol(true))
    return false;
  if (term_manager->is_equality(s)) return is_alien(t->get_child(0)) || is_alien(t->get_child(1));
  if (!is_arithmetic(t)) return !term_manager->is_int_modular_congruence(s);
  if (term_manager->is_term_ite(s) || term_manager->is_constant(s)) return false;
  if (!term_manager->is_interpreted(s)) return true;
  switch (term_manager->get_tag(s)) {
  case SymbolTag::ARRAY_READ:
  case SymbolTag::EXP:
  case SymbolTag::SIN:
  case SymbolTag::LOG:
    return true;
  default:
    return false;
  }
}

// The test is symmetric, so 3 = f(x) and f(x) = 3 both pass, while f(x) = f(y) and g(x, y) = 3 do
// not. Only the sort of a is looked at, so both sides must have the same sort.
bool LaSolverInterface::is_interesting_interface_equality(const Term_* a, const Term_* b) {
  if (!is_arithmetic(a)) return false;
  const auto unary_uf = [&](const Term_* t) {
    return t->get_arity() == 1 && !term_manager->is_interpreted(t->get_symbol());
  };
  return (is_numeral(a) && unary_uf(b)) || (is_numeral(b) && unary_uf(a));
}

void LaSolverInterface::ensure_mapped(const Term_* t) {
  term_mapper.make_linear(t, false);
}

// Mapping comes first because the variable is looked up right after. Sums, products and numerals
// get no entry in interface_vars but still join interface_terms.
void LaSolverInterface::notify_interface_term(const Term_* t) {
  if (!is_arithmetic(t)) return;
  ensure_mapped(t);
  const SymbolTag::tag tag = term_manager->get_tag(t->get_symbol());
  if (tag != SymbolTag::PLUS && tag != SymbolTag::TIMES && !is_numeral(t))
    la_solver->interface_vars.insert(term_mapper.variable(t, false));
  interface_terms.insert(t);
  // The first interface term that is not a numeral ends the mode in which constraints are only
  // queued. The flag is cleared before the flush, so code reached from the flush already sees the
  // normal mode.
  if (euf_fragment && !is_numeral(t)) {
    euf_fragment = false;
    flush_euf_deferred();
  }
}

// Only interface_terms shrinks: the variable stays in interface_vars, and euf_fragment is not
// switched back on.
void LaSolverInterface::retract_interface_term(const Term_* t) {
  interface_terms.erase(t);
}

void LaSolverInterface::build_abstract_model() {
  // The recorded rows describe the previous abstract model and would force wrong disequalities on
  // the next one.
  model_disequalities.clear();
  if (euf_fragment) return;
  if (laz_solver != nullptr) {
    laz_solver->build_abstract_model(interface_terms);
    return;
  }
  // The loop only finds out whether interface_vars has an element; with none there is nothing to
  // spread apart.
  bool live = false;
  for (int v : la_solver->interface_vars) {
    (void)v;
    live = true;
    break;
  }
  if (!live) return;
  // With no equality system behind it, the integer spreading is the
  // rational one: only Int-typed variables keep to integers.
  laz::separate_abstract_values(la_solver,
                                laz::IntegerContext{term_manager, &term_mapper, &no_substitutions});
  la_solver->adjust_model_for_disequalities();
}

// Answers l_Undef where this solver has no say: in the EUF fragment, or for terms without two
// variables that are not arithmetic. A pair found different by evaluating its linear form is also
// recorded, so asking has a side effect that build_model relies on.
lbool LaSolverInterface::model_equality(const Term_* a, const Term_* b) {
  if (euf_fragment) return l_Undef;
  const int va = term_mapper.variable(a, true), vb = term_mapper.variable(b, true);
  if (va != 0 && vb != 0) {
    const bool eq =
        laz_solver != nullptr ? laz_solver->equal_in_model(va, vb) : la_solver->are_equal(va, vb);
    return eq ? l_True : l_False;
  }
  if (!is_arithmetic(a)) return l_Undef;
  // One side has no variable of its own, as a sum may, so the equality itself is built and
  // evaluated. Building it may already decide it, and then no model value is needed.
  const Term_* e = term_manager->make_equal(a, b);
  if (e == term_manager->get_true_term()) return l_True;
  if (e == term_manager->get_false_term()) return l_False;
  la::LinearTerm lt;
  if (!term_mapper.get_linear(e, lt)) return l_True;
  la::DNumber s;
  for (const la::Equation::VarCoeff& m : lt.linear_sum.monomials()) {
    la::DNumber v;
    const bool known = laz_solver != nullptr ? laz_solver->get_abstract_model_value(m.var, &v)
                                             : la_solver->get_abstract_value(m.var, &v);
    // A variable without a value cannot show the sides to differ, so the pair counts as equal.
    if (!known) return l_True;
    s = s + v * m.coeff;
  }
  // With the linear form x - y = 2, the values x = 5 and y = 3 give s = 2 and l_True; x = 6 gives
  // s = 3 and l_False. The right side has no infinitesimal part, so a sum that is off by an
  // infinitesimal alone also counts as different.
  if (la::DNumber::compare(s, la::DNumber(lt.rhs_value, 0)) == 0) return l_True;
  // Moving the right side over turns x - y = 2 into the row x - y - 2, which must stay nonzero in
  // the rational model.
  la::Equation row = lt.linear_sum;
  row.add_constant(-lt.rhs_value);
  model_disequalities.push_back(row);
  return l_False;
}

// Has to run after the model_equality queries, whose rows it passes on, and before anything clears
// them, such as another build_abstract_model or a backtrack.
void LaSolverInterface::build_model() {
  if (euf_fragment) return;
  if (laz_solver != nullptr)
    laz_solver->build_model(model_disequalities);
  else
    la_solver->build_model(model_disequalities);
}

QNumber LaSolverInterface::model_value_of_var(int x) {
  QNumber q;
  const bool known =
      laz_solver != nullptr ? laz_solver->get_model_value(x, &q) : la_solver->get_value(x, &q);
  return known ? q : QNumber();
}

// A null result means that this solver has no value for the term. Terms without a variable are
// evaluated from their linear form.
const Term_* LaSolverInterface::get_model_value(const Term_* t) {
  if (euf_fragment || !is_arithmetic(t)) return nullptr;
  const int x = term_mapper.variable(t, true);
  if (x != 0) return term_manager->make_number(model_value_of_var(x));
  return do_eval_model(t);
}

const Term_* LaSolverInterface::do_eval_model(const Term_* t) {
  la::LinearTerm lt;
  if (!term_mapper.get_linear(t, lt)) return nullptr;
  // A term is stored as its sum minus rhs_value: x + 3 has the sum x and the right side -3, so x =
  // 4 gives 3 + 4 = 7.
  QNumber v = -lt.rhs_value;
  for (const la::Equation::VarCoeff& m : lt.linear_sum.monomials())
    v += m.coeff * model_value_of_var(m.var);
  return term_manager->make_number(v);
}

TheoryStats LaSolverInterface::get_stats() const {
  TheoryStats out{{"num equalities split", std::to_string(num_eq_splits)}};
  la_solver->get_stats(out);
  if (laz_solver != nullptr) laz_solver->get_stats(out);
  return out;
}

// ---------------------------------------------------------------------------
// Interpolation

void LaSolverInterface::forget_refutation() {
  if (interpolator != nullptr) interpolator->forget_kept_lists();
}

// Built at the first request and then kept, so a later change of interpolation_mode has no effect.
// The interpolator holds a raw pointer to itp_mapper, which must therefore be created first and
// live as long. Modes other than 1 and 2 become SINGLE_SUMMARY_FROM_A.
la::Interpolator& LaSolverInterface::get_interpolator() {
  if (interpolator == nullptr) {
    const int m = config->interpolation_mode;
    itp_mapper = std::make_unique<la::LaItpMapper>(term_manager, &term_mapper, teq_by_constraint);
    interpolator = std::make_unique<la::Interpolator>(term_manager, la_solver, itp_mapper.get(),
                                                      m == 1 || m == 2
                                                          ? static_cast<la::Interpolator::Mode>(m)
                                                          : la::Interpolator::SINGLE_SUMMARY_FROM_A,
                                                      config->interpolation_laz_use_floor);
  }
  return *interpolator;
}

const Term_* LaSolverInterface::get_theory_interpolant(itp::TheoryAtomClassifier* c,
                                                       proof::Proof* p) {
  return get_interpolator().get_interpolant(c, p);
}

std::unique_ptr<SummedLemma> LaSolverInterface::summed_lemma(proof::Proof* p) {
  return get_interpolator().summed_lemma(p);
}

std::pair<proof::Proof*, proof::Proof*>
LaSolverInterface::split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p,
                                     itp::EqItpMap& map) {
  // The cast gives null both for a null p and for a proof of another kind; the test below tells
  // them apart, and a null p goes on to the interpolator.
  auto* lp = dynamic_cast<la::LaProof*>(p);
  if (p != nullptr && lp == nullptr) {
    // A proof of the integer layer (a refuted branch-and-bound split, a
    // conflict of equalities) names no interface equality to replace when
    // the map is empty: it is its own A part, as a rational proof would be.
    // A whole lemma over atoms the map does not record stays so too.
    if (map.entries.empty() || la::Interpolator::is_untouched_lemma(p, map)) {
      // The proof is returned as a new owner's pointer, so it needs a reference of its own.
      ++p->refcount;
      return {p, nullptr};
    }
    throw la::Interpolator::error(std::string("interpolation has no rule to split ") +
                                  la::rule_name(p) + " over the interface equalities it replaces");
  }
  auto parts = get_interpolator().split_mixed_proof(c, lp, map);
  return {parts.first, parts.second};
}

ExternalProof* LaSolverInterface::get_external_proof(ProofManager* pm, proof::Proof* p) {
  return get_interpolator().get_external_proof(pm, p);
}

// ---------------------------------------------------------------------------
// Optimisation

bool LaSolverInterface::optimization_set(opt::OptSearch* search) {
  const Term_* objective =
      search != nullptr && opt_access.objective ? opt_access.objective(search) : nullptr;
  if (objective == nullptr) {
    opt_search = nullptr;
    return false;
  }
  opt_search = search;
  // The objective must have a variable of its own, since both layers optimise a variable and not a
  // linear sum.
  opt_var = term_mapper.variable(objective, true);
  if (opt_var <= 0) {
    opt_search = nullptr;
    return false;
  }
  if (la_solver->set_optimization(search, opt_var)) {
    // Without the integer layer the search is served by the simplex alone
    // (integer atoms are then decided over the rationals, as every check
    // is): there is no further offer to make.
    if (!has_int_atoms || !config->laz_enabled) return true;
    ensure_laz_solver();
    if (laz_solver->set_optimization(search, opt_var)) return true;
  }
  // One layer refused, so the search is withdrawn from both; otherwise the rational solver would
  // go on optimising without its integer partner.
  la_solver->unset_optimization();
  if (laz_solver != nullptr) laz_solver->unset_optimization();
  return false;
}

bool LaSolverInterface::optimization_unset() {
  opt_search = nullptr;
  opt_var = -1;
  la_solver->unset_optimization();
  if (laz_solver != nullptr) laz_solver->unset_optimization();
  return true;
}

bool LaSolverInterface::optimize_term(const Term_* t, bool maximize, la::DNumber* best,
                                      la::DNumber* current) {
  // The bounds are meaningful only on top of a check that held. The current value is read before
  // optimize runs, so it belongs to the model the call started from.
  if (la_solver == nullptr || !last_check_sat) return false;
  const int v = term_mapper.variable(t, true);
  if (v <= 0 || !la_solver->get_abstract_value(v, current)) return false;
  return la_solver->optimize(v, maximize, best);
}

bool LaSolverInterface::optimization_store_optimum() {
  if (opt_search == nullptr) return false;
  la_solver->store_optimum();
  if (laz_solver != nullptr) {
    // The candidate reported below is read from the abstract model, which must first be rebuilt
    // for the optimum just stored.
    build_abstract_model();
    la::DNumber v;
    laz_solver->get_abstract_model_value(opt_var, &v);
    if (opt_access.store_candidate) opt_access.store_candidate(opt_search, v, 2);
  }
  return true;
}

} // namespace qrx
