// The theory manager's models and statistics: the models of the enabled
// solvers after a satisfiable search, the value of a term across them (the
// E-graph model first, then the theory that interprets the term or a member
// of its class), and the counters of combination and of every solver.
#include "qrx/arr/ArrSolverInterface.h"
#include "qrx/euf/CardinalityChecker.h"
#include "qrx/euf/EufSolverInterface.h"
#include "qrx/na/NaSolverInterface.h"
#include "qrx/terms/TermManager.h"
#include "qrx/tmanager/TheoryManager.h"

#include <string>

namespace qrx {

std::size_t TheoryManager::first_non_euf() const {
  return !solvers.empty() && dynamic_cast<EufSolverInterface*>(solvers[EUF]) != nullptr ? 1 : 0;
}

void TheoryManager::build_model() {
  EufSolverInterface* e = euf();
  if (e != nullptr) {
    if (cardinality_checker != nullptr) cardinality_checker->begin_build_model();
    e->build_model(interface_terms);
  }
  for (std::size_t i = first_non_euf(); i < solvers.size(); ++i)
    if (enabled[i]) solvers[i]->build_model();
  if (e != nullptr && cardinality_checker != nullptr) cardinality_checker->end_build_model();
  model_built = true;
}

void TheoryManager::do_build_model() {
  if (EufSolverInterface* e = euf()) e->build_model(interface_terms);
  for (std::size_t i = first_non_euf(); i < solvers.size(); ++i)
    if (enabled[i]) solvers[i]->build_model();
}

const Term_* TheoryManager::get_model_value(const Term_* t) {
  // A transcendental application is a variable of the arithmetic solvers
  // that no other solver shares: the non-linear solver values it.
  if (term_manager->is_transcendental(t->get_symbol()))
    if (TheorySolver* na = na_solver())
      if (const Term_* v = na->get_model_value(t)) return v;
  // A model of the non-linear solver's satisfiability check gives every
  // arithmetic term a value that the products agree with; the linear
  // solver's model is that of the linearisation, where they need not.
  if (const Term_* v = nonlinear_model_value(t)) return v;
  if (const Term_* v = unkept_array_value(t)) return v;
  EufSolverInterface* e = euf();
  if (e == nullptr) {
    const Term_* last = nullptr;
    for (std::size_t i = first_non_euf(); i < solvers.size(); ++i)
      if (enabled[i])
        if (const Term_* v = solvers[i]->get_model_value(t)) last = v;
    return last != nullptr ? last : t;
  }
  if (config->interface_eq_policy == 3) {
    if (const Term_* v = do_get_model_value(t)) return v;
    return e->get_model_value(t);
  }
  const Term_* r = e->get_model_value(t);
  if (r == nullptr) r = t;
  if (const Term_* v = do_get_model_value(r)) return v;
  const EufSolverInterface::ClassMembers members = e->get_model_congruence_class(r);
  if (members.first == nullptr) return r;
  for (const Term_* m : members)
    if (const Term_* v = do_get_model_value(m)) return v;
  return r;
}

const Term_* TheoryManager::nonlinear_model_value(const Term_* t) const {
  NaSolverInterface* na = na_solver();
  if (na == nullptr || !na->sat_check_model_taken()) return nullptr;
  const Type* type = TermManager::type_of(t);
  if (type != term_manager->get_real_type() && type != term_manager->get_int_type()) return nullptr;
  return na->get_model_value(t);
}

const Term_* TheoryManager::unkept_array_value(const Term_* t) const {
  // The check's model satisfies every arithmetic literal, those that read
  // the arrays included, at the check's own values of the indices; an
  // array atom it did not hold is checked with the whole model.
  NaSolverInterface* na = na_solver();
  if (na == nullptr || !na->sat_check_model_taken() || !enabled[ARR] ||
      !term_manager->is_array_type(TermManager::type_of(t)))
    return nullptr;
  // The array solver's own values only where it built them for this
  // check: a check that wanted no theory model leaves them unbuilt even
  // when the solver could.
  const auto* arr = static_cast<const ArrSolverInterface*>(solvers[ARR]);
  if (model_built && arr->keeps_models()) return nullptr;
  return na->get_check_model_value(t);
}

const Term_* TheoryManager::do_get_model_value(const Term_* t) {
  std::uint16_t groups = 0;
  const bool interface = interface_terms.count(t) != 0;
  if (!interface) {
    auto it = shared_consts.find(t);
    if (it == shared_consts.end()) return nullptr;
    groups = it->second.groups;
  }
  const Term_* last = nullptr;
  for (std::size_t i = first_non_euf(); i < solvers.size(); ++i) {
    if (!enabled[i]) continue;
    if (!interface) {
      const unsigned bit = solvers[i]->uses_egraph() ? 1U : 2U;
      if ((groups & bit) == 0) continue;
    }
    if (const Term_* v = solvers[i]->get_model_value(t)) last = v;
  }
  return last;
}

std::vector<TheoryManager::StatsSection> TheoryManager::get_stats() const {
  std::vector<StatsSection> out;
  out.push_back({"",
                 {{"necessary interface equalities", std::to_string(necessary_interface_eqs)},
                  {"extra interface equalities", std::to_string(extra_interface_eqs)}}});
  for (std::size_t i = 0; i < solvers.size(); ++i) {
    if (!enabled[i]) continue;
    const SolverStats& s = solver_stats[i];
    StatsSection section{solvers[i]->get_name(),
                         {{"total calls", std::to_string(s.total_calls)},
                          {"complete calls", std::to_string(s.complete_calls)},
                          {"conflicts", std::to_string(s.conflicts)},
                          {"implications", std::to_string(s.implications)},
                          {"explanations", std::to_string(s.explanations)}}};
    for (auto& entry : solvers[i]->get_stats())
      section.entries.push_back(entry);
    out.push_back(std::move(section));
  }
  return out;
}

} // namespace qrx
