// Delayed theory combination: on every complete Boolean assignment that the
// theories accept, equalities between interface terms on which the E-graph
// and another theory disagree (or may disagree) become new atoms of the CDCL
// engine, which decides them, so that every theory sees the same equalities
// between shared terms. The candidate pairs, the two collection strategies
// and the filtered-literal test live here too.
#include "qrx/arr/ArrSolverInterface.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/dpll/GhostFilter.h"
#include "qrx/euf/CardinalityChecker.h"
#include "qrx/euf/EufSolverInterface.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/infrastructure/TerminationTest.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/na/NaSolverInterface.h"
#include "qrx/simplification/PolarityChecker.h"
#include "qrx/terms/TermManager.h"
#include "qrx/tmanager/TheoryManager.h"

#include <algorithm>

namespace qrx {

namespace {

// Collections of at most this many candidates compare pairs; larger ones
// group the candidates by model value.
constexpr std::size_t kPairwiseCandidates = 500;
// Heuristic eager pairing only below this many interface terms.
constexpr std::size_t kEagerInterfaceTerms = 501;

enum InterfaceEqPolicy { POLICY_LAZY = 0, POLICY_EAGER = 1, POLICY_HEURISTIC = 2, POLICY_OFF = 3 };

} // namespace

EufSolverInterface* TheoryManager::euf() const {
  if (solvers.empty() || !enabled[EUF]) return nullptr;
  return dynamic_cast<EufSolverInterface*>(solvers[EUF]);
}

bool TheoryManager::batch_full(std::size_t n) const {
  return interface_eq_batch_size >= 0 && n > static_cast<std::uint64_t>(interface_eq_batch_size);
}

bool TheoryManager::is_new_for_engine(const Term_* eq) const {
  return dpll->term_var(eq) == -1;
}

bool TheoryManager::propose(std::vector<const Term_*>& out, const Term_* a, const Term_* b,
                            bool allow_mixed, bool* fresh) {
  if (!allow_mixed && (classifier == nullptr || !classifier->are_compatible(a, b, false)))
    return false;
  const Term_* eq = make_interface_equality(term_manager, a, b);
  out.push_back(eq);
  if (is_new_for_engine(eq)) *fresh = true;
  return batch_full(out.size());
}

// ---------------------------------------------------------------------------
// The step on a complete Boolean assignment

int TheoryManager::boolean_model_found() {
  if (termination_test != nullptr) (*termination_test)();
  bool generated = false;
  bool undecided = false;
  int r = generate_interface_equalities(&generated, &undecided);
  // Collected atoms without a value must be decided before the assignment
  // counts as a model: the engine goes on searching from the current level.
  if (undecided && r < 0) r = dpll->decision_level();
  if (r < 0 && model_computer != nullptr) model_computer->build_pending = true;
  EufSolverInterface* e = euf();
  if (generated || undecided || e == nullptr) return r;
  // The combination step spread the interface values after the complete
  // check: the non-linear solver checks its products again, and lemmas on
  // demand their reads, on the values that stand as the model, and the
  // search goes on with their lemmas.
  if (r < 0)
    if (NaSolverInterface* na = na_solver(); na != nullptr && na->check_final_model())
      return dpll->decision_level();
  if (r < 0 && own_solvers && solvers.size() > ARR && enabled[ARR])
    if (auto* arrays = dynamic_cast<ArrSolverInterface*>(solvers[ARR]))
      if (arrays->check_final_model()) return dpll->decision_level();
  if (verbose(2)) log(2) << "checking cardinality..." << endlog;
  // Without a class of a finite sort the check finds nothing: the models
  // are not built for it.
  if (cardinality_checker == nullptr || !cardinality_checker->has_finite_classes()) {
    if (verbose(2)) log(2) << "    no violation" << endlog;
    return r;
  }
  e->build_model(interface_terms);
  for (std::size_t i = 1; i < solvers.size(); ++i)
    if (enabled[i]) solvers[i]->build_model();
  const bool found = cardinality_checker != nullptr && cardinality_checker->check();
  if (verbose(2)) log(2) << (found ? "    FOUND" : "    no violation") << endlog;
  // More classes of a finite sort than it has values: the assignment is no
  // model, and the search goes on from the current level with the
  // checker's lemmas.
  if (found && r < 0) return dpll->decision_level();
  return r;
}

int TheoryManager::generate_interface_equalities(bool* generated, bool* undecided) {
  *generated = false;
  *undecided = false;
  if (euf() == nullptr) {
    if (verbose(2))
      log(2) << "not generating interface equalities because the EUF solver"
             << " is not enabled" << endlog;
    return -1;
  }
  const int policy = config->interface_eq_policy;
  if (policy == POLICY_OFF) {
    if (verbose(2))
      log(2) << "not generating interface equalities because policy is OFF "
             << "in the configuration" << endlog;
    return -1;
  }
  for (std::size_t i = 0; i < solvers.size(); ++i)
    if (enabled[i]) solvers[i]->build_abstract_model();
  const bool retracted = atoms_retracted;
  atoms_retracted = false;

  interface_eq_candidates.clear();
  if (config->eq_propagation) {
    const euf::Solver& graph = euf()->egraph();
    // A term the congruence graph no longer holds (the array lemmas' terms
    // of a popped backtrack point) is shared with no other theory: it needs
    // no interface equality.
    for (const Term_* t : interface_terms)
      if (const Term_* r = graph.get_representative(t)) interface_eq_candidates.insert(r);
  } else {
    for (const Term_* t : interface_terms)
      interface_eq_candidates.insert(t);
  }

  std::vector<const Term_*> collected;
  const bool pairwise = interface_eq_candidates.size() <= kPairwiseCandidates;
  const bool interpolation = config->owner.get()->interpolation;
  auto collect = [&](bool allow_mixed) {
    return pairwise ? collect_interface_eqs_pairwise(collected, allow_mixed)
                    : collect_interface_eqs_by_value(collected, allow_mixed);
  };
  if (!collect(!interpolation) && interpolation) collect(true);

  const bool saved_suppress = suppress_interface_scan;
  suppress_interface_scan = true;
  ScopeExit restore([&] { suppress_interface_scan = saved_suppress; });
  std::uint64_t necessary = 0;
  std::uint64_t extra = 0;
  auto record_polarities = [&](const Term_* eq) {
    if (polarity_checker == nullptr) return;
    polarity_checker->add_literal(eq, false);
    polarity_checker->add_literal(eq, true);
  };

  if (policy == POLICY_EAGER ||
      (policy == POLICY_HEURISTIC && retracted && interface_terms.size() < kEagerInterfaceTerms)) {
    for (auto it = interface_eq_begin(), end = interface_eq_end(); it != end; it.adjust()) {
      const auto [a, b] = *it;
      if (policy == POLICY_HEURISTIC) {
        bool interesting = false;
        for (std::size_t i = 1; i < solvers.size() && !interesting; ++i)
          interesting = enabled[i] && solvers[i]->is_interesting_interface_equality(a, b);
        if (!interesting) continue;
      }
      const Term_* e = make_interface_equality(term_manager, a, b);
      if (dpll->term_var(e) != -1) continue;
      int v = -1;
      if (!dpll->make_proxy(e, &v)) continue;
      if (verbose(2)) log(2) << "added interface equality: " << e->to_str() << " - " << v << endlog;
      dpll->set_cached_phase(v, 0);
      interface_scan_exempt.insert(v);
      ++extra;
      dpll->set_decision_var(v, false);
      if (classifier != nullptr) tell_interface_equality_to_classifier(v, e);
      record_polarities(e);
    }
  }

  int level = -1;
  const bool ghosts = dpll->config()->ghost_filtering && dpll->ghost_filter() != nullptr;
  for (const Term_* e : collected) {
    int v = -1;
    if (!dpll->make_proxy(e, &v)) {
      dpll->set_decision_var(v, true);
      const dpll::Lit pos = dpll::mk_lit(v, false);
      const lbool value = dpll->is_undef(pos) ? l_Undef : dpll->value(pos);
      if (value == l_Undef) *undecided = true;
      // Asked before both polarities are recorded: recorded first, no value
      // would ever count as filtered, and a value the theories never saw
      // would stand.
      if (is_filtered_literal(e, v, value)) {
        const int l = dpll->var_level(v) - 1;
        level = level == -1 ? l : std::min(level, l);
      }
      record_polarities(e);
    } else {
      if (verbose(4)) log(4) << "added interface equality: " << e->to_str() << endlog;
      dpll->set_cached_phase(v, 0);
      interface_scan_exempt.insert(v);
      ++necessary;
      *undecided = true;
      if (classifier != nullptr) tell_interface_equality_to_classifier(v, e);
      record_polarities(e);
    }
    if (ghosts) {
      dpll->ghost_filter()->set_never_ghost(v);
      dpll->insert_var_order(v);
    }
  }
  necessary_interface_eqs += necessary;
  extra_interface_eqs += extra;
  if (verbose(2)) log(2) << "generated " << necessary << " interface equalities" << endlog;
  *generated = necessary != 0;
  return level;
}

std::pair<const Term_*, const Term_*> TheoryManager::do_create_interface_equality(const Term_* a,
                                                                                  const Term_* b) {
  const Type* ta = TermManager::type_of(a);
  const Type* tb = TermManager::type_of(b);
  if (!term_manager->is_subtype(ta, tb) && !term_manager->is_subtype(tb, ta)) return {};
  if (term_manager->is_number(a->get_symbol()) && term_manager->is_number(b->get_symbol()))
    return {};
  if (verbose(3))
    log(3) << "creating interface equality: "
           << "[" << a->get_id() << ":" << b->get_id() << "] " << a->to_str() << " <-> "
           << b->to_str() << endlog;
  return {a, b};
}

bool TheoryManager::check_same_args(const Term_* a, const Term_* b) {
  if (!config->pairwise_interface_eq) return true;
  EufSolverInterface* e = euf();
  if (e == nullptr || arg_positions.size() == 0) return false;
  const euf::Solver& graph = e->egraph();
  for (auto x = graph.congruence_class_begin(a); x != graph.congruence_class_end(a); ++x) {
    auto px = arg_positions.find(*x);
    if (px == arg_positions.end()) continue;
    for (auto y = graph.congruence_class_begin(b); y != graph.congruence_class_end(b); ++y) {
      auto py = arg_positions.find(*y);
      if (py == arg_positions.end()) continue;
      for (const ArgPosition& p : px->second) {
        if (p.index < 0 || py->second.count(p) == 0) continue;
        if (verbose(4))
          log(4) << "terms " << (*x)->to_str() << " and " << (*y)->to_str() << " arguments of "
                 << p.symbol->get_name() << " in position " << p.index << endlog;
        return true;
      }
    }
  }
  return false;
}

bool TheoryManager::tell_interface_equality_to_classifier(int v, const Term_* eq) {
  const std::vector<int> left = classifier->get_compatible_groups(eq->get_child(0), false);
  const std::vector<int> right = classifier->get_compatible_groups(eq->get_child(1), false);
  bool added = false;
  for (std::size_t i = 0, j = 0; i < left.size() && j < right.size();) {
    if (left[i] < right[j]) {
      ++i;
    } else if (right[j] < left[i]) {
      ++j;
    } else {
      classifier->add_atom(v, left[i]);
      added = true;
      ++i;
      ++j;
    }
  }
  return added;
}

// ---------------------------------------------------------------------------
// Candidate pairs

TheoryManager::InterfaceEqIterator::InterfaceEqIterator(TheoryManager* manager, bool at_end)
    : manager(manager), outer(manager->interface_eq_candidates.end()),
      inner(manager->interface_eq_candidates.end()) {
  if (at_end) return;
  outer = manager->interface_eq_candidates.begin();
  inner = outer;
  adjust();
}

void TheoryManager::InterfaceEqIterator::adjust() {
  const auto end = manager->interface_eq_candidates.end();
  current = {nullptr, nullptr};
  while (outer != end) {
    if (inner != end) ++inner;
    if (inner == end) {
      ++outer;
      inner = outer;
      continue;
    }
    auto pair = manager->do_create_interface_equality(*outer, *inner);
    if (pair.first != nullptr) {
      current = pair;
      return;
    }
  }
}

TheoryManager::InterfaceEqIterator TheoryManager::interface_eq_begin() {
  return InterfaceEqIterator(this, false);
}

TheoryManager::InterfaceEqIterator TheoryManager::interface_eq_end() {
  return InterfaceEqIterator(this, true);
}

bool TheoryManager::collect_interface_eqs_pairwise(std::vector<const Term_*>& out,
                                                   bool allow_mixed) {
  for (std::size_t i = 0; i < solvers.size(); ++i)
    if (enabled[i]) solvers[i]->build_abstract_model();
  TheorySolver* e = solvers[EUF];
  bool result = false;
  for (auto it = interface_eq_begin(), end = interface_eq_end(); it != end; it.adjust()) {
    const auto [a, b] = *it;
    if (config->eq_propagation && !check_same_args(a, b)) continue;
    bool interesting = false;
    for (std::size_t i = 1; i < solvers.size() && !interesting; ++i) {
      if (!enabled[i]) continue;
      const bool in_s = solvers[i]->equal_in_model(a, b);
      const bool in_e = e->equal_in_model(a, b);
      // A theory that needs two terms equal which the E-graph keeps apart
      // must get the equality decided: the arithmetic solver tells the
      // E-graph nothing by itself. The other way round, the equality
      // propagator already tells the theory what the E-graph merged.
      interesting = (in_s && !in_e) || (!config->eq_propagation && !in_s && in_e);
    }
    if (interesting && propose(out, a, b, allow_mixed, &result)) return result;
  }
  return result;
}

bool TheoryManager::collect_interface_eqs_by_value(std::vector<const Term_*>& out,
                                                   bool allow_mixed) {
  EufSolverInterface* e = euf();
  bool egraph_user = false;
  for (std::size_t i = 1; i < solvers.size(); ++i)
    egraph_user = egraph_user || (enabled[i] && solvers[i]->uses_egraph());
  if (egraph_user)
    e->build_model(interface_terms);
  else
    e->build_abstract_model();
  bool result = false;
  for (std::size_t i = 1; i < solvers.size(); ++i) {
    if (!enabled[i]) continue;
    TheorySolver* s = solvers[i];
    s->build_model();
    hsh::HashMap<const Term_*, std::vector<const Term_*>> by_value;
    for (const Term_* x : interface_eq_candidates)
      if (const Term_* v = s->get_model_value(x)) by_value[v].push_back(x);
    for (const auto& [value, terms] : by_value) {
      for (std::size_t p = 0; p < terms.size(); ++p) {
        for (std::size_t q = p + 1; q < terms.size(); ++q) {
          const Term_* a = terms[p];
          const Term_* b = terms[q];
          if (config->eq_propagation && !check_same_args(a, b)) continue;
          if (propose(out, a, b, allow_mixed, &result)) return result;
        }
      }
    }
  }
  return result;
}

bool TheoryManager::is_filtered_literal(const Term_* eq, int var, lbool value) const {
  if ((value & 2) != 0 || dpll->var_level(var) == 0) return false;
  const bool la_eq = config->la.pure_equality_filtering &&
                     term_manager->is_subtype(TermManager::type_of(eq->get_child(0)),
                                              term_manager->get_real_type());
  if ((config->pure_literal_filtering || la_eq) && polarity_checker != nullptr) {
    const int pol = (*polarity_checker)(eq);
    if ((pol == 1 && value == l_True) || (pol == 2 && value == l_False)) return true;
  }
  // The array solver leaves out the extensionality lemma of two arrays
  // made unequal where the formula has their equality only positively.
  if (config->arr.enable_ext_polarity && polarity_checker != nullptr && value == l_False &&
      term_manager->is_array_type(TermManager::type_of(eq->get_child(0))) &&
      (*polarity_checker)(eq) == 2)
    return true;
  const dpll::GhostFilter* ghosts = dpll->ghost_filter();
  if (ghosts != nullptr && dpll->config()->ghost_filtering && dpll->reason_is_learnt(var)) {
    const dpll::Lit lit = dpll::mk_lit(var, value == l_False);
    return ghosts->is_ghost(lit, true);
  }
  return false;
}

} // namespace qrx
