// The two minimisers of the linearisation refiner: candidate lemmas (initial
// ones at time 0, transition ones at every step of the unrolling) or the
// conjuncts of an assignment each tied to an assumption label, one check
// under all labels, and the candidates of the unsatisfiable core kept.
#include "qrx/ic3/linearize/Reducers.h"

#include "qrx/ic3/prover/Prover.h"

#include <string>

namespace qrx::ic3 {

namespace {

// The index starts at 0 in each reduction, so names such as .lm0 come back on every call. The
// definitions of the previous call must therefore be gone before new ones are asserted.
const Term_* label(TermManager* tm, const char* prefix, std::size_t index) {
  return tm->make_constant(
      tm->make_symbol(std::string(prefix) + std::to_string(index), tm->get_bool_type()));
}

} // namespace

const Term_* AxiomsReducer::create_assumption_label(std::size_t index) {
  return label(tm, ".lm", index);
}

// Expects the formula to be unsatisfiable together with all candidates, and keeps those whose
// labels are in the core. The results are appended in the candidates' order, and the output
// vectors are not cleared here.
void AxiomsReducer::operator()(const Term_* formula, int k,
                               const std::vector<const Term_*>& init_candidates,
                               const std::vector<const Term_*>& trans_candidates,
                               std::vector<const Term_*>* init_out,
                               std::vector<const Term_*>* trans_out) {
  if (env != nullptr) {
    env->reset_assertions();
  } else {
    Configuration c;
    options->quorixopts(OptionsManager::SOLVER)->config.copy_to(&c);
    env = new Environment(&c, tm, true);
    options->watch(env);
  }
  env->assert_formula(formula);
  struct Entry {
    const Term_* lemma;
    TheoryLit label;
    bool initial;
  };
  std::vector<Entry> entries;
  std::vector<TheoryLit> labels;
  for (const Term_* c : init_candidates) {
    // Numbering by the entries so far keeps labels distinct across both lists: after two initial
    // candidates the first transition candidate gets .lm2.
    const Term_* l = create_assumption_label(entries.size());
    entries.push_back({c, TheoryLit(l, false), true});
    env->assert_formula(tm->make_iff(l, unroller->at_time(c, 0)));
  }
  for (const Term_* c : trans_candidates) {
    const Term_* conj = tm->get_true_term();
    // One label covers all steps, so a transition lemma is kept or dropped as a whole. With k = 2
    // the label stands for the lemma at steps 0, 1 and 2 together.
    for (int i = 0; i <= k; ++i)
      conj = tm->make_and(conj, unroller->at_time(c, i));
    const Term_* l = create_assumption_label(entries.size());
    entries.push_back({c, TheoryLit(l, false), false});
    env->assert_formula(tm->make_iff(l, conj));
  }
  for (const Entry& e : entries)
    labels.push_back(e.label);
  if (decided_sat(env->check_with_assumptions(labels), "the query of the lemma reduction"))
    throw Prover::error("Linearization refinement failure: Axiom Reducer failed ", -1);
  // No further check tries to shrink the core, so a kept lemma may still be unnecessary.
  const hsh::HashSet<TheoryLit> core = get_unsat_assumptions(env);
  for (const Entry& e : entries)
    if (core.count(e.label) != 0) (e.initial ? init_out : trans_out)->push_back(e.lemma);
  QRX_LOG(*logger, "IC3", 4) << "Linearization Refiner: Reduced axioms init|trans from "
                             << init_candidates.size() << "|" << trans_candidates.size() << " to "
                             << init_out->size() << "|" << trans_out->size() << endlog;
}

const Term_* AssignmentReducer::create_assumption_label(std::size_t index) {
  return label(env->get_term_manager(), ".am", index);
}

// Finds a part of the assignment that still implies the formula, by refuting its negation. For a
// formula a or b and the assignment a, b, c, a core with a alone is enough and c is not needed. An
// assignment that does not imply the formula ends in the error below.
void AssignmentReducer::operator()(const Term_* formula,
                                   const std::vector<const Term_*>& assignment,
                                   std::vector<const Term_*>* out) {
  if (env != nullptr) {
    env->reset_assertions();
  } else {
    Configuration c;
    options->quorixopts(OptionsManager::SOLVER)->config.copy_to(&c);
    env = new Environment(&c, false);
    options->watch(env);
  }
  TermManager* m = env->get_term_manager();
  // This environment has its own term manager, so terms are copied into it before use.
  env->assert_formula(m->make_not(m->copy_term(tm, formula)));
  std::vector<TheoryLit> labels;
  for (std::size_t i = 0; i < assignment.size(); ++i) {
    const Term_* l = create_assumption_label(i);
    labels.emplace_back(l, false);
    // One direction is enough here, as the labels are assumed true in the check.
    env->assert_formula(m->make_or(m->make_not(l), m->copy_term(tm, assignment[i])));
  }
  if (decided_sat(env->check_with_assumptions(labels), "the query of the assignment reduction"))
    throw Prover::error("Linearization refinement: Assignment Reducer failed ", -1);
  const hsh::HashSet<TheoryLit> core = get_unsat_assumptions(env);
  // Label i belongs to conjunct i, so the caller gets its original terms back, not the copies.
  for (std::size_t i = 0; i < assignment.size(); ++i)
    if (core.count(labels[i]) != 0) out->push_back(assignment[i]);
  QRX_LOG(*logger, "IC3", 4) << "Linearization Refiner: Reduced boolean assignments from "
                             << assignment.size() << " to " << out->size() << endlog;
}

} // namespace qrx::ic3
