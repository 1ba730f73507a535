// The modules of Boolean IC3: the initialiser (the main solver, the labelled
// formulas, the set-up of recurrence mode and its shoals), the model
// extractor, the model generaliser by unsat cores, the cube generaliser and
// blocker that leave the work to the core, the counterexample handler that
// builds the trace, and the debugger's solvers.
#include "qrx/ic3/sat/IC3SatModules.h"

#include "qrx/ic3/core/RLiveQuery.h"
#include "qrx/ic3/options/IC3Options.h"

#include <algorithm>
#include <memory>

namespace qrx::ic3 {

namespace {

// Appends var or (not var) when the solver's value of atom is defined.
void append_defined(IC3SatSolver* solver, const Term_* var, const Term_* atom, Cube& out) {
  const lbool v = solver->get_model_value(TheoryLit(atom, false));
  if (undefined(v)) return;
  out.emplace_back(var, v == l_False);
}

const Term_* property_term(IC3State* st) {
  return st->model->properties().at(static_cast<std::size_t>(st->prop_idx)).term;
}

} // namespace

const Term_* lit_at_time(TermManager* tm, Unroller& un, TheoryLit l, int step) {
  const Term_* a = un.at_time(l.atom(), step);
  return l.negated() ? tm->make_not(a) : a;
}

// ---- initialiser ---------------------------------------------------------------------

void IC3SatInitializer::operator()() {
  IC3State* st = state;
  st->solver = factory->new_satsolver(st->model, st->opts, true, model_generation);
  st->reset_frequency = static_cast<std::uint64_t>(
      static_cast<std::int64_t>(factory->get_solveropts(st->opts)->reset_frequency));
  st->init_label = st->solver->new_var();
  st->trans_label = st->solver->new_var();
  st->bad_label = st->solver->new_var();
  st->cex_trace.clear();
  do_initialize();
}

void IC3SatInitializer::do_initialize() {
  if (state->rlive_query != nullptr) {
    do_initialize_rlive();
    return;
  }
  IC3SatSolver* s = state->solver;
  ModelManager* m = state->model;
  s->add_formula(m->get_init(), state->init_label);
  s->add_formula(m->get_trans(), state->trans_label);
  s->add_formula(m->get_term_manager()->make_not(property_term(state)), state->bad_label);
}

const Term_* IC3SatInitializer::rlive_target() {
  const Term_* t = state->rlive_query->target;
  return t != nullptr ? t : property_term(state);
}

void IC3SatInitializer::do_initialize_rlive() {
  IC3SatSolver* s = state->solver;
  ModelManager* m = state->model;
  const RLiveQuery* q = state->rlive_query;
  state->shoal_label = s->new_var();
  state->shoal_next_label = s->new_var();
  state->prop = rlive_target();
  if (q->source.empty()) s->add_formula(m->get_init(), state->init_label);
  s->add_formula(m->get_trans(), state->trans_label);
  s->add_formula(m->get_term_manager()->make_not(state->prop), state->bad_label);
  s->add_formula(m->get_trans(), state->bad_label);
  if (q->shoals != nullptr) add_shoal_constraints(q->shoals);
}

void IC3SatInitializer::add_shoal_constraints(const Term_* shoal) {
  ModelManager* m = state->model;
  const Term_* n = m->get_term_manager()->make_not(shoal);
  const Term_* nn = m->next(n);
  state->solver->add_formula(nn, state->bad_label);
  state->solver->add_formula(n, state->shoal_label);
  state->solver->add_formula(nn, state->shoal_label);
  state->solver->add_formula(nn, state->shoal_next_label);
}

IC3SatSolver* IC3SatInitializer::new_rlive_step_solver(Unroller& un) {
  ModelManager* m = state->model;
  TermManager* tm = m->get_term_manager();
  const RLiveQuery* q = state->rlive_query;
  std::unique_ptr<IC3SatSolver> s(factory->new_satsolver(m, state->opts, true, true));
  for (TheoryLit l : q->source)
    s->add_formula(lit_at_time(tm, un, l, 0), TheoryLit());
  s->add_formula(un.at_time(m->get_trans(), 0), TheoryLit());
  s->add_formula(un.at_time(tm->make_not(rlive_target()), 1), TheoryLit());
  s->add_formula(un.at_time(m->get_trans(), 1), TheoryLit());
  if (q->shoals != nullptr) s->add_formula(un.at_time(tm->make_not(q->shoals), 2), TheoryLit());
  return s.release();
}

bool IC3SatInitializer::rlive_check_init() {
  ModelManager* m = state->model;
  Unroller un(m);
  std::unique_ptr<IC3SatSolver> s(new_rlive_step_solver(un));
  if (!s->solve({})) return true;
  state->cex_trace.clear();
  Cube c;
  for (const Term_* v : m->statevars())
    append_defined(s.get(), v, un.at_time(v, 1), c);
  std::sort(c.begin(), c.end(), cube_lt);
  state->cex_trace.push_back(std::move(c));
  return false;
}

// ---- model extractor ----------------------------------------------------------------

bool IC3SatModelExtractor::operator()(int level, Cube* state_out, Cube* inputs_out) {
  ModelManager* m = state->model;
  IC3SatSolver* s = state->solver;
  const bool successor =
      level < 0 && state->rlive_query != nullptr && !state->rlive_query->source.empty();
  for (const Term_* v : m->statevars())
    append_defined(s, v, successor ? m->next(v) : v, *state_out);
  if (successor) return true;
  for (const Term_* v : m->inputs())
    append_defined(s, v, v, *inputs_out);
  return true;
}

// ---- model generaliser -----------------------------------------------------------------

void IC3SatModelGeneralizer::init(IC3State* st) {
  state = st;
  maxfail = st->opts->ic3core.genmodel_maxfail;
  maxiter = st->opts->ic3core.genmodel_maxiter;
}

bool IC3SatModelGeneralizer::assume_relational_model() {
  return !state->model->is_functional();
}

void IC3SatModelGeneralizer::operator()(int level, const Cube& cube, const Cube& inputs,
                                        const Cube* target, Cube* out) {
  CpuTimer timer(state->generalize_model_time);
  if ((target != nullptr && assume_relational_model()) || state->rlive_query != nullptr ||
      !generalize_model_uc(level, cube, inputs, target, out)) {
    if (out != &cube) *out = cube;
  }
}

bool IC3SatModelGeneralizer::generalize_model_uc(int level, const Cube& cube, const Cube& inputs,
                                                 const Cube* target, Cube* out) {
  IC3State* st = state;
  IC3SatSolver* s = st->solver;
  auto& as = st->assumptions;
  as.clear();
  TheoryLit a;
  Cube input_list;
  TheoryLit p;
  if (target != nullptr) {
    a = s->new_var();
    st->add_cube_as_clause(*target, ~a);
    ++st->relind_since_reset;
    input_list = inputs;
  } else {
    p = literal_of(*st->model->get_term_manager(),
                   st->prop != nullptr ? st->prop : property_term(st));
  }
  Cube work = cube;
  std::sort(work.begin(), work.end(), cube_lt);
  st->assume_labels_off(as, st->labels.size());
  as.push_back(level == 0 ? st->init_label : ~st->init_label);
  as.push_back(~st->bad_label);
  as.push_back(target != nullptr ? st->trans_label : ~st->trans_label);
  if (!st->shoal_label.is_null())
    as.push_back(target != nullptr ? st->shoal_label : ~st->shoal_label);
  if (!a.is_null()) as.push_back(a);
  const std::size_t base = as.size();
  if (target == nullptr) {
    s->begin_temp_clauses();
    TermManager* tm = st->model->get_term_manager();
    s->add_formula(p.negated() ? tm->make_not(p.atom()) : p.atom(), TheoryLit());
  }
  bool result = true;
  if (maxfail != 0) {
    std::uint64_t fails = 0, iterations = 0;
    hsh::HashSet<TheoryLit> core;
    while (fails < static_cast<std::uint64_t>(maxfail) &&
           iterations < static_cast<std::uint64_t>(maxiter)) {
      as.resize(base);
      const std::size_t before = work.size();
      as.insert(as.end(), input_list.begin(), input_list.end());
      as.insert(as.end(), work.begin(), work.end());
      if (st->solve(as, false)) {
        result = false;
        break;
      }
      s->get_unsat_core(core);
      Cube kept;
      for (TheoryLit l : work)
        if (core.count(~l) != 0) kept.push_back(l);
      work = std::move(kept);
      if (work.size() >= before) ++fails;
      ++iterations;
    }
  }
  if (!a.is_null()) s->add_clause(~a);
  std::sort(work.begin(), work.end(), cube_lt);
  if (target == nullptr) s->end_temp_clauses();
  *out = std::move(work);
  return result;
}

// ---- cube generaliser and blocker --------------------------------------------------------

void IC3SatCubeGeneralizer::operator()(Cube& cube, int& level) {
  (void)cube;
  (void)level;
}

bool IC3SatCubeBlocker::operator()(const Cube& cube, int level) {
  (void)cube;
  (void)level;
  return false;
}

// ---- counterexamples ------------------------------------------------------------------------

bool IC3SatCexHandler::operator()(ProofObligationQueue& queue) {
  (void)queue;
  return true;
}

int IC3SatCexHandler::operator()(std::vector<Cube>* trace) {
  const std::vector<Cube>& cex = state->cex_trace;
  if (cex.empty()) return -2;
  ModelManager* m = state->model;
  TermManager* tm = m->get_term_manager();
  std::unique_ptr<IC3SatSolver> s(factory->new_satsolver(m, state->opts, true, true));
  std::unique_ptr<Unroller> un(new Unroller(m));
  s->add_formula(un->at_time(m->get_init(), 0), TheoryLit());
  for (std::size_t i = 0; i < cex.size(); ++i) {
    const int step = static_cast<int>(i);
    for (TheoryLit l : cex[i])
      s->add_formula(lit_at_time(tm, *un, l, step), TheoryLit());
    if (i + 1 < cex.size()) s->add_formula(un->at_time(m->get_trans(), step), TheoryLit());
  }
  // A chain of obligations that is no path has no values to read.
  if (!s->solve({})) return -2;
  if (cex.size() == 1) {
    trace->emplace_back();
    get_cex_state(un.get(), s.get(), 0, trace->back());
  } else {
    for (std::size_t i = 0; i < cex.size(); ++i) {
      trace->emplace_back();
      get_cex_inputs(cex[i], un.get(), s.get(), static_cast<int>(i), trace->back());
    }
  }
  un.reset();
  s.reset();
  return -1;
}

void IC3SatCexHandler::get_cex_state(Unroller* un, IC3SatSolver* solver, int step, Cube& out) {
  for (const Term_* v : state->model->statevars())
    append_defined(solver, v, un->at_time(v, step), out);
}

void IC3SatCexHandler::get_cex_inputs(const Cube& cube, Unroller* un, IC3SatSolver* solver,
                                      int step, Cube& out) {
  out = cube;
  for (const Term_* v : state->model->inputs())
    append_defined(solver, v, un->at_time(v, step), out);
}

// ---- debugger -----------------------------------------------------------------------------------

IC3SatDebugger::~IC3SatDebugger() {
  delete unroller;
}

void IC3SatDebugger::init(IC3State* st) {
  state = st;
  delete unroller;
  unroller = new Unroller(st->model);
}

IC3SolverFactory* IC3SatDebugger::get_factory() {
  return IC3SolverFactory::get(state->opts);
}

IC3SatSolver* IC3SatDebugger::new_satsolver() {
  return get_factory()->new_satsolver(state->model, state->opts, true, true);
}

const Term_* IC3SatDebugger::at_time(const Term_* t, int step) {
  return unroller->at_time(t, step);
}

const Term_* IC3SatDebugger::get_init() {
  return state->model->get_init();
}

const Term_* IC3SatDebugger::get_trans() {
  return state->model->get_trans();
}

} // namespace qrx::ic3
