// The base of the abstraction refiners: the refined system's formulas, the
// predicate store and the formula linking abstract and concrete next states,
// the initial predicates gathered from the property, the initial formula and
// the model, and the check that a trace is a concrete run.
#include "qrx/ic3/abs/SmtAbsRefiner.h"

#include "qrx/ic3/solver/IC3SolverFactory.h"
#include "qrx/terms/TermWalk.h"

#include <algorithm>
#include <memory>

namespace qrx::ic3 {

// The unroller is the one object created and deleted here; the abstractor and the options must
// outlive the refiner.
SmtAbsRefiner::SmtAbsRefiner(SmtAbstractor* abstractor, OptionsManager* opts)
    : abstractor(abstractor), unroller(new Unroller(abstractor->get_model())), opts(opts) {}

SmtAbsRefiner::~SmtAbsRefiner() {
  delete unroller;
}

void SmtAbsRefiner::initialize(const Term_* p) {
  set_init(model()->get_init());
  set_trans(model()->get_trans());
  set_property(p);
  pred_constraint = model()->get_term_manager()->get_true_term();
}

void SmtAbsRefiner::set_init(const Term_* f) {
  // The cached initial predicates were gathered from this formula, so a different one forces
  // get_initial_predicates to collect again. Setting the same term keeps the cache.
  if (f != init) init_preds_valid = false;
  init = f;
}

void SmtAbsRefiner::set_trans(const Term_* f) {
  trans = f;
  // The abstract copy is derived here and nowhere else in this class, so assigning trans directly
  // would leave abs_trans stale.
  abs_trans = abstractor->abstract(f);
}

void SmtAbsRefiner::set_property(const Term_* f) {
  if (f != prop) init_preds_valid = false;
  prop = f;
}

void SmtAbsRefiner::add_initial_predicates(const std::vector<const Term_*>& preds) {
  // These are only queued. They join the store when get_initial_predicates next gathers, and
  // queuing does not invalidate its cache, so they should arrive before that call.
  pending_init_preds.insert(pending_init_preds.end(), preds.begin(), preds.end());
}

// Keeps three views of the store together: all_preds holds the order, known_preds answers
// membership, and pred_constraint is the conjunction of the links. It does not filter repeats and
// leaves new_preds filled, since get_initial_predicates returns that vector.
void SmtAbsRefiner::add_new_predicates() {
  TermManager* tm = model()->get_term_manager();
  if (pred_constraint == nullptr) pred_constraint = tm->get_true_term();
  for (const Term_* p : new_preds) {
    all_preds.push_back(p);
    known_preds.insert(p);
    pred_constraint = tm->make_and(pred_constraint, abstractor->next_state_link(p));
  }
}

void SmtAbsRefiner::add_predicates(const std::vector<const Term_*>& preds) {
  // new_preds is only the channel to add_new_predicates here. It is also the vector
  // get_initial_predicates returns by reference, so a caller that still needs those predicates
  // must copy them first.
  new_preds = preds;
  add_new_predicates();
  new_preds.clear();
}

void SmtAbsRefiner::set_predicates(const std::vector<const Term_*>& preds) {
  // The link formula restarts from true along with the emptied containers, so no link of a dropped
  // predicate remains.
  pred_constraint = model()->get_term_manager()->get_true_term();
  new_preds = preds;
  all_preds.clear();
  known_preds.clear();
  add_new_predicates();
  new_preds.clear();
}

void SmtAbsRefiner::collect_atoms(const Term_* f) {
  TermManager* tm = model()->get_term_manager();
  TermWalk walk(tm->get_visit_marks());
  walk.run(
      f,
      [&](const Term_* s) {
        const Symbol* sym = s->get_symbol();
        // For b and x <= 3, with b a Boolean variable, x <= 3 is always taken but b only if
        // abstract_bool_vars is set.
        if (TermManager::type_of(s) == tm->get_bool_type() && !tm->is_bool_connective(sym) &&
            (abstract_bool_vars || s->get_arity() > 0))
          atoms.insert(s);
        // The walk continues below an atom, so Boolean terms nested inside it, such as the
        // condition of an if-then-else, are found too.
        return true;
      },
      [](const Term_*) {});
}

void SmtAbsRefiner::take_new_atoms() {
  ModelManager* m = model();
  for (const Term_* a : atoms)
    if (known_preds.count(a) == 0 && m->is_state_predicate(a, false)) new_preds.push_back(a);
  // The atoms come out of a hash set, so sorting gives the predicates an order that does not
  // depend on hashing.
  std::sort(new_preds.begin(), new_preds.end(), term_lt());
}

const std::vector<const Term_*>& SmtAbsRefiner::get_initial_predicates() {
  // Until the initial formula or the property changes, a repeated call returns new_preds as it is
  // and adds nothing to the store.
  if (init_preds_valid) return new_preds;
  init_preds_valid = true;
  atoms.clear();
  new_preds.clear();
  collect_atoms(prop);
  collect_atoms(init);
  take_new_atoms();
  // Sorting again is needed only when the model or the queue contributed something after
  // take_new_atoms had sorted.
  if (read_initial_predicates(new_preds)) std::sort(new_preds.begin(), new_preds.end(), term_lt());
  add_new_predicates();
  return new_preds;
}

bool SmtAbsRefiner::read_initial_predicates(std::vector<const Term_*>& preds) {
  TermManager* tm = model()->get_term_manager();
  const std::size_t before = preds.size();
  // The filter on plain Boolean constants applies to the model's predicates; queued ones are taken
  // as given.
  for (const Term_* p : model()->predicates())
    if (abstract_bool_vars || !tm->is_constant(p->get_symbol())) preds.push_back(p);
  preds.insert(preds.end(), pending_init_preds.begin(), pending_init_preds.end());
  return preds.size() > before;
}

unsigned SmtAbsRefiner::count_atoms(ModelManager* model, const Term_* f) {
  TermManager* tm = model->get_term_manager();
  unsigned n = 0;
  TermWalk walk(tm->get_visit_marks());
  walk.run(
      f,
      [&](const Term_* s) {
        if (TermManager::type_of(s) == tm->get_bool_type() &&
            !tm->is_bool_connective(s->get_symbol())) {
          ++n;
          // Unlike in collect_atoms, the walk stops at an atom, so nested Boolean terms do not
          // count. Boolean variables do: b and x <= 3 gives 2.
          return false;
        }
        return true;
      },
      [](const Term_*) {});
  return n;
}

bool SmtAbsRefiner::refine(const Trace&) {
  // The base class has no way to refine, so reaching this ends the proof attempt with an error;
  // derived refiners supply the method.
  throw Prover::error("refinement failure: ", QRX_IC3_REFINEMENT_FAILURE);
}

int SmtAbsRefiner::get_counterexample_trace(Trace* out) {
  if (cex_trace.empty()) return -2;
  // The steps are appended, so anything already in out stays in front of them.
  out->insert(out->end(), cex_trace.begin(), cex_trace.end());
  return -1;
}

bool SmtAbsRefiner::debug_check_concrete_bug(const Trace& trace) {
  if (trace.empty()) return true;
  TermManager* tm = model()->get_term_manager();
  std::unique_ptr<IC3SatSolver> s(
      IC3SolverFactory::get(opts)->new_satsolver(model(), opts, false, false));
  // The concrete init and trans are used, not abs_trans, so a run that exists only in the
  // abstraction is rejected.
  s->add_formula(unroller->at_time(init, 0), TheoryLit());
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const int t = static_cast<int>(i);
    // Three cubes need transitions at times 0 and 1 only. One at time 2 would wrongly demand that
    // the last state have a successor.
    if (i + 1 < trace.size()) s->add_formula(unroller->at_time(trans, t), TheoryLit());
    for (TheoryLit l : trace[i]) {
      const Term_* a = unroller->at_time(l.atom(), t);
      s->add_formula(l.negated() ? tm->make_not(a) : a, TheoryLit());
    }
  }
  // Satisfiable means that some concrete run passes through every cube in order.
  return s->solve({});
}

} // namespace qrx::ic3
