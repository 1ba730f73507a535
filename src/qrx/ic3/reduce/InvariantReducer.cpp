// The reduction of inductive invariants in three steps over solvers of their
// own: N0, the clauses that exclude the bad states; NEC, the clauses a kept
// clause needs to stay inductive (at most one clause outside the set false,
// through a cardinality constraint); FEAS, an inductive set around NEC;
// unsat cores trimmed or minimised by deletion.
#include "qrx/ic3/reduce/InvariantReducer.h"

#include "qrx/ic3/card/CardinalityEncoder.h"

#include <cstddef>

namespace qrx::ic3 {

namespace {

// The assumptions whose negation the solver's last unsat core holds, in order.
std::vector<TheoryLit> core_of(IC3SatSolver* solver, const std::vector<TheoryLit>& assumptions) {
  hsh::HashSet<TheoryLit> core;
  solver->get_unsat_core(core);
  std::vector<TheoryLit> used;
  // The core holds negated assumptions, hence the test on ~a. Walking the assumptions rather than
  // the hash set keeps their order in the result.
  for (TheoryLit a : assumptions)
    if (core.count(~a) != 0) used.push_back(a);
  return used;
}

bool contains(const InvariantReducer::IndexSet& s, std::size_t i) {
  return s.count(static_cast<std::uint64_t>(i)) != 0;
}

} // namespace

// An empty clause gives the term false; the clause (a, ~b) gives ((false or a) or not b).
const Term_* clause_term(TermManager* tm, const std::vector<TheoryLit>& clause) {
  const Term_* t = tm->get_false_term();
  for (TheoryLit l : clause)
    t = tm->make_or(t, l.negated() ? tm->make_not(l.atom()) : l.atom());
  return t;
}

InvariantReducer::InvariantReducer(ModelManager* model, OptionsManager* opts, Logger* logger)
    : model(model), opts(opts), logger(logger), factory(IC3SolverFactory::get(opts)) {}

std::unique_ptr<IC3SatSolver> InvariantReducer::new_solver() {
  return std::unique_ptr<IC3SatSolver>(factory->new_satsolver(model, opts, true, false));
}

// Both copies are added without a label and stay for the solver's life, so nec and feas call this
// before they open a temporary section. Without a query or shoals nothing is added.
void InvariantReducer::add_shoal_constraints(IC3SatSolver* solver) {
  if (query == nullptr || query->shoals == nullptr) return;
  const Term_* outside = model->get_term_manager()->make_not(query->shoals);
  solver->add_formula(outside, TheoryLit());
  solver->add_formula(model->next(outside), TheoryLit());
}

// The solver's last query must be the unsatisfiable one under these assumptions, with its
// temporary section still open, because the reduction solves again. Afterwards the solver may
// stand at a satisfiable answer, so callers read the core from out and not from the solver.
void InvariantReducer::reduce_core(IC3SatSolver* solver, const std::vector<TheoryLit>& assumptions,
                                   hsh::HashSet<TheoryLit>& out, bool minimise) {
  std::vector<TheoryLit> core = core_of(solver, assumptions);
  if (core.size() > 1 && !minimise) {
    // Trim by solving again under the core until it no longer shrinks.
    while (!solver->solve(core)) {
      std::vector<TheoryLit> next = core_of(solver, core);
      // The new core is a subset of the old one, so an equal size means that nothing was dropped.
      if (next.size() == core.size()) break;
      core = std::move(next);
    }
  } else if (core.size() > 1) {
    // Deletion: an element is needed when the others alone are satisfiable.
    hsh::HashSet<TheoryLit> needed;
    std::size_t i = 0;
    // With core (a, b, c): if (b, c) is satisfiable, a is needed; if (a, c) is then unsatisfiable
    // with itself as core, b is gone, the scan restarts, skips a and tries c. An element once
    // needed stays needed, since the core only shrinks and fewer assumptions cannot make a
    // satisfiable set unsatisfiable.
    while (i < core.size()) {
      const TheoryLit c = core[i];
      if (needed.count(c) != 0) {
        ++i;
        continue;
      }
      std::vector<TheoryLit> others;
      for (TheoryLit a : core)
        if (!(a == c)) others.push_back(a);
      if (solver->solve(others)) {
        needed.insert(c);
        ++i;
      } else {
        core = core_of(solver, others);
        i = 0;
      }
    }
  }
  out.clear();
  for (TheoryLit a : core)
    out.insert(~a);
}

bool InvariantReducer::reduce(int prop_idx, std::vector<Clause>& inv, const RLiveQuery* q) {
  const std::vector<Property>& props = model->properties();
  if (prop_idx < 0 || static_cast<std::size_t>(prop_idx) >= props.size()) return false;
  const bool invariant = props[static_cast<std::size_t>(prop_idx)].prop_kind == Property::INVAR;
  if (invariant == (q != nullptr)) return false;
  // The steps take the query from this field, so it must be set before initial runs; it stays set
  // after the return.
  query = q;

  IndexSet n0;
  if (!initial(prop_idx, inv, n0)) return false;
  QRX_LOG(*logger, "IC3", 2) << "[" << __func__ << ":" << __LINE__
                             << "] invreduce: initial N0 size is: " << n0.size() << " / "
                             << inv.size() << endlog;
  IndexSet needed;
  if (!nec(inv, n0, needed)) return false;
  QRX_LOG(*logger, "IC3", 2) << "[" << __func__ << ":" << __LINE__ << "] invreduce: NEC found "
                             << needed.size() << " necessary clauses" << endlog;
  // N0 is passed as the output and overwritten: from here on n0 holds the final set, which still
  // includes the old N0 through NEC.
  if (!feas(inv, needed, n0)) return false;
  QRX_LOG(*logger, "IC3", 2) << "[" << __func__ << ":" << __LINE__ << "] invreduce: FEAS found "
                             << n0.size() << " invariant clauses" << endlog;
  // The clauses are moved only now, after the last step that can fail, so that every false answer
  // leaves inv as it was.
  std::vector<Clause> kept;
  for (std::size_t i = 0; i < inv.size(); ++i)
    if (contains(n0, i)) kept.push_back(std::move(inv[i]));
  inv = std::move(kept);
  return true;
}

bool InvariantReducer::initial(int prop_idx, const std::vector<Clause>& inv, IndexSet& n0) {
  TermManager* tm = model->get_term_manager();
  const Term_* target = query != nullptr
                            ? query->target
                            : model->properties().at(static_cast<std::size_t>(prop_idx)).term;
  std::unique_ptr<IC3SatSolver> solver = new_solver();
  solver->add_formula(tm->make_not(target), TheoryLit());
  std::vector<TheoryLit> labels;
  for (const Clause& c : inv) {
    const TheoryLit l = solver->new_var();
    // Clause (a, b) becomes (a, b, ~l): it binds only while l is assumed, so the labels in the
    // core name the clauses used.
    Clause guarded = c;
    guarded.push_back(~l);
    solver->add_clause(guarded);
    labels.push_back(l);
  }
  // With shoals a bad state also needs a successor outside them, hence the transition relation and
  // the next-state formula.
  if (query != nullptr && query->shoals != nullptr) {
    solver->add_formula(model->get_trans(), TheoryLit());
    solver->add_formula(model->next(tm->make_not(query->shoals)), TheoryLit());
  }
  if (solver->solve(labels)) return false;
  hsh::HashSet<TheoryLit> core;
  reduce_core(solver.get(), labels, core, opts->ic3core.reduce_inv >= 2);
  // The core is empty when no clause was needed to exclude the bad states. N0 is then empty, nec
  // and feas have no work, and reduce leaves an empty invariant.
  n0.clear();
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (core.count(~labels[i]) != 0) n0.insert(i);
  return true;
}

bool InvariantReducer::nec(const std::vector<Clause>& inv, const IndexSet& n0, IndexSet& out) {
  TermManager* tm = model->get_term_manager();
  std::unique_ptr<IC3SatSolver> solver = new_solver();
  std::vector<TheoryLit> defs(inv.size()); // a_j of the clauses outside N0
  std::vector<TheoryLit> outside;          // the a_j in clause order
  for (std::size_t j = 0; j < inv.size(); ++j) {
    if (contains(n0, j)) {
      solver->add_clause(inv[j]);
      continue;
    }
    defs[j] = solver->new_var();
    // The equivalence is needed in both directions: a false a_j in a model must mean that clause j
    // itself is false.
    solver->add_formula(tm->make_iff(defs[j].atom(), clause_term(inv[j])), TheoryLit());
    outside.push_back(defs[j]);
  }
  // At most one clause outside N0 is false.
  solver->add_formula(CardinalityEncoder(model, &outside, true).at_most(1), TheoryLit());
  solver->add_formula(model->get_trans(), TheoryLit());
  add_shoal_constraints(solver.get());

  out = n0;
  IndexSet work = n0;
  // The assumptions are kept from one clause c to the next, so a clause found necessary once holds
  // in all later checks.
  std::vector<TheoryLit> assumptions;
  while (!work.empty()) {
    const std::uint64_t c = *work.begin();
    work.erase(c);
    solver->begin_temp_clauses();
    // The failure of c after the step is temporary, as it must not constrain the check of the next
    // clause.
    solver->add_formula(tm->make_not(model->next(clause_term(inv[c]))), TheoryLit());
    while (solver->solve(assumptions)) {
      // The clause outside N0 that the model breaks, the one that c needs.
      std::size_t j = 0;
      while (j < inv.size() && (defs[j].is_null() || solver->get_model_value(defs[j]) != l_False))
        ++j;
      if (j == inv.size()) {
        // Every clause holds before the step and c fails after it.
        solver->end_temp_clauses();
        return false;
      }
      // The model breaks clause j alone and still reaches a state where c fails, so c needs j.
      // Assuming a_j rules out finding j again, so the inner loop ends after at most one round per
      // clause outside N0. Clause j also joins the work set, as its own consecution may need more
      // clauses.
      assumptions.push_back(defs[j]);
      out.insert(j);
      work.insert(j);
    }
    solver->end_temp_clauses();
  }
  return true;
}

bool InvariantReducer::feas(const std::vector<Clause>& inv, const IndexSet& nec_set,
                            IndexSet& out) {
  TermManager* tm = model->get_term_manager();
  out = nec_set;
  // The work set holds just the clauses added in the last round. Earlier ones need no new check:
  // the clauses their proof used have since been added for good.
  IndexSet work = nec_set;
  std::unique_ptr<IC3SatSolver> solver = new_solver();
  solver->add_formula(model->get_trans(), TheoryLit());
  add_shoal_constraints(solver.get());
  std::vector<TheoryLit> selectors(inv.size());
  for (std::size_t j = 0; j < inv.size(); ++j) {
    if (contains(out, j)) {
      solver->add_clause(inv[j]);
      continue;
    }
    selectors[j] = solver->new_var();
    Clause guarded = inv[j];
    guarded.push_back(~selectors[j]);
    solver->add_clause(guarded);
  }
  const bool minimise = opts->ic3core.reduce_inv >= 2;
  while (!work.empty()) {
    solver->begin_temp_clauses();
    // Some clause of the work set fails after one step.
    const Term_* fails = tm->get_false_term();
    for (std::size_t w = 0; w < inv.size(); ++w)
      if (contains(work, w))
        fails = tm->make_or(fails, tm->make_not(model->next(clause_term(inv[w]))));
    solver->add_formula(fails, TheoryLit());
    std::vector<TheoryLit> assumptions;
    // All clauses not yet chosen are assumed, so a satisfiable answer means that even the whole
    // input does not carry the work set over one step.
    for (std::size_t j = 0; j < inv.size(); ++j)
      if (!contains(out, j)) assumptions.push_back(selectors[j]);
    if (solver->solve(assumptions)) {
      QRX_LOG(*logger, "IC3", 4) << "[" << __func__ << ":" << __LINE__
                                 << "] invreduce: unexpected sat result in FEAS" << endlog;
      solver->end_temp_clauses();
      return false;
    }
    hsh::HashSet<TheoryLit> core;
    // This must come before the section is closed, because its solves need the failure formula.
    reduce_core(solver.get(), assumptions, core, minimise);
    solver->end_temp_clauses();
    work.clear();
    // An empty core means that the chosen clauses prove the work set by themselves, so the set is
    // inductive.
    if (inv.empty() || core.empty()) break;
    for (std::size_t z = 0; z < inv.size(); ++z) {
      if (selectors[z].is_null() || contains(out, z) || core.count(~selectors[z]) == 0) continue;
      out.insert(z);
      work.insert(z);
      // The unit clause switches clause z on for all later rounds; it is added after the temporary
      // section has ended so that it stays. For example, from the set (0) a core naming clause 2
      // gives (0, 2) with work set (2), and an empty core in the next round ends the search.
      solver->add_clause(selectors[z]);
    }
  }
  return true;
}

} // namespace qrx::ic3
