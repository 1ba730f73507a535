// IC3 with implicit predicate abstraction: the initialiser (predicate labels,
// the abstract next state, recurrence queries), model extraction over the
// predicates, refinement of spurious counterexamples, the progress figures,
// the self-checks' system, learnt information, and the prover's modules.
#include "qrx/ic3/abs/IC3SmtAbs.h"

#include "qrx/ic3/abs/LivePredRefMinimizer.h"
#include "qrx/ic3/abs/SmtItpAbsRefiner.h"
#include "qrx/ic3/core/IC3Log.h"
#include "qrx/ic3/core/RLiveInfQuery.h"
#include "qrx/ic3/solver/IC3SolverFactory.h"
#include "qrx/infrastructure/os.h"
#include "qrx/terms/TermOutput.h"

#include <algorithm>
#include <array>
#include <memory>

namespace qrx::ic3 {

namespace {

const Term_* model_property(IC3State* st) {
  return st->model->properties().at(static_cast<std::size_t>(st->prop_idx)).term;
}

// a <-> b, or a = b when a is not Boolean.
const Term_* same(TermManager* tm, const Term_* a, const Term_* b) {
  return TermManager::type_of(a) == tm->get_bool_type() ? tm->make_iff(a, b) : tm->make_equal(a, b);
}

} // namespace

// ---- initialiser ---------------------------------------------------------------------

IC3SmtAbsInitializer::IC3SmtAbsInitializer(IC3SolverFactory* f) : IC3SatInitializer(f, false) {}

IC3SmtAbsInitializer::~IC3SmtAbsInitializer() {
  clear_liveness();
  delete refiner;
  delete abstractor;
}

void IC3SmtAbsInitializer::clear_liveness() {
  delete live_refiner;
  live_refiner = nullptr;
  delete live_encoder;
  live_encoder = nullptr;
  rank_rels.clear();
  live_preds.clear();
}

void IC3SmtAbsInitializer::preprocess(Logger* logger, ModelManager* model, OptionsManager* opts,
                                      int index) {
  const IC3SmtAbsOptions& o = opts->ic3ipa;
  const int max = o.refiner.max_init_preds;
  if (max <= 0 && !o.add_initial_reset && !o.make_simple_property) return;
  unsigned a_init = 0, a_prop = 0;
  if (max != 0) {
    a_init = SmtAbsRefiner::count_atoms(model, model->get_init());
    a_prop = SmtAbsRefiner::count_atoms(
        model, model->properties().at(static_cast<std::size_t>(index)).term);
  }
  const auto umax = static_cast<unsigned>(max);
  if (o.make_simple_property || a_init + a_prop > umax) {
    QRX_LOG(*logger, "IC3", 4) << "converting the property "
                               << "to a single Bool var" << endlog;
    model->make_simple_property(static_cast<std::size_t>(index));
  }
  if (o.add_initial_reset || a_init > umax) {
    QRX_LOG(*logger, "IC3", 4) << "adding initial reset" << endlog;
    model->add_initial_reset();
  }
}

void IC3SmtAbsInitializer::init(IC3State* st) {
  Logger* logger = st->logger;
  QRX_LOG(*logger, "IC3", 4) << "initializing IC3-IPA" << endlog;
  ModelManager* m = st->model;
  OptionsManager* opts = st->opts;
  const auto idx = static_cast<std::size_t>(st->prop_idx);
  preprocess(logger, m, opts, st->prop_idx);
  st->max_frame_queries = opts->ic3ipa.max_frame_queries;
  // The step store reads the values of the state variables in the models.
  model_generation = opts->ic3ipa.keep_steps;
  // A new main solver numbers its labels afresh: nothing of an earlier
  // proof's predicate labels carries over (learnt information does).
  preds.clear();
  pred_order.clear();
  pred2label.clear();
  label2pred.clear();
  next_labels.clear();
  num_preds = 0;
  ++pred_changes;
  clear_liveness();
  delete refiner;
  refiner = nullptr;
  delete abstractor;
  abstractor = nullptr;
  abstractor = new SmtAbstractor(m, opts->ic3ipa.abstract_bool_vars);
  if (m->properties().at(idx).prop_kind == Property::LIVENESS && st->rlive_query == nullptr) {
    QRX_LOG(*logger, "IC3", 4) << "the property is a liveness one" << endlog;
    const Term_* p = model_property(st);
    const bool abs_bools = opts->ic3ipa.abstract_bool_vars;
    if (opts->live.mode == 1) {
      QRX_LOG(*logger, "IC3", 4) << "using abstract liveness-to-safety" << endlog;
      live_encoder = new LiveEncoder(logger, m, opts, p, abs_bools);
      LivePredRefMinimizer::install();
      live_refiner = new LiveRefiner(logger, m, opts, abstractor, live_encoder, p, abs_bools);
    } else {
      QRX_LOG(*logger, "IC3", 4) << "using k-" << (kzeno_chosen(m, opts) ? "zeno" : "liveness")
                                 << endlog;
      const ModelManager::KLiveData d = klive_data_once(m, opts, idx);
      const TermManager& tm = *m->get_term_manager();
      QRX_LOG(*logger, "IC3", 4) << "k_var = " << outterm(tm, d.counter)
                                 << ", t_var = " << outterm(tm, d.time_copy)
                                 << ", b_var = " << outterm(tm, d.bound_var)
                                 << ", bound = " << outterm(tm, d.bound)
                                 << ", bad = " << outterm(tm, d.step_var)
                                 << ", tflag = " << outterm(tm, d.reset_condition) << endlog;
    }
  }
  SmtItpAbsRefiner::install();
  refiner = factory->new_absrefiner(abstractor, st->opts);
  refiner->abstract_bool_vars = st->opts->ic3ipa.abstract_bool_vars;
  // Safety proofs only, as the kept steps.
  refiner->keep_path =
      m->properties().at(idx).prop_kind != Property::LIVENESS && st->rlive_query == nullptr;
  refiner->initialize(st->prop != nullptr ? st->prop : model_property(st));
  refiner->add_initial_predicates(init_preds);
  init_preds.clear();
  state = st;
}

void IC3SmtAbsInitializer::do_initialize() {
  if (state->rlive_query != nullptr) {
    do_initialize_rlive();
    return;
  }
  IC3SatSolver* s = state->solver;
  ModelManager* m = state->model;
  s->add_formula(m->get_init(), state->init_label);
  s->add_formula(abstractor->abstract(m->get_trans()), state->trans_label);
  s->add_formula(m->get_term_manager()->make_not(model_property(state)), state->bad_label);
  const std::vector<const Term_*> initial = refiner->get_initial_predicates();
  add_abstraction_predicates(s, state->trans_label, initial);
  if (live_encoder != nullptr) {
    live_preds.clear();
    for (const Term_* p : initial)
      live_preds.insert(p);
    encode_l2s();
  }
}

void IC3SmtAbsInitializer::do_initialize_rlive() {
  const auto* q = dynamic_cast<const RLiveInfQuery*>(state->rlive_query);
  if (q == nullptr) throw Prover::error("IC3-IPA needs a recurrence query with predicates");
  IC3SatSolver* s = state->solver;
  ModelManager* m = state->model;
  TermManager* tm = m->get_term_manager();
  state->shoal_label = s->new_var();
  state->shoal_next_label = s->new_var();
  state->prop = rlive_target();
  refiner->set_property(state->prop);
  if (!q->source.empty()) {
    const Term_* f = tm->get_true_term();
    for (TheoryLit l : q->source)
      f = tm->make_and(f, l.negated() ? tm->make_not(l.atom()) : l.atom());
    refiner->set_init(f);
  }
  const std::vector<const Term_*> initial = refiner->get_initial_predicates();
  add_abstraction_predicates(s, state->trans_label, initial);
  if (!q->preds.empty()) {
    std::vector<const Term_*> ps(q->preds.begin(), q->preds.end());
    refiner->add_predicates(ps);
    add_abstraction_predicates(s, state->trans_label, ps);
  }
  if (q->source.empty()) s->add_formula(m->get_init(), state->init_label);
  const Term_* trans = abstractor->abstract(m->get_trans());
  s->add_formula(trans, state->trans_label);
  s->add_formula(tm->make_not(state->prop), state->bad_label);
  s->add_formula(trans, state->bad_label);
  if (q->shoals != nullptr) add_shoal_constraints(q->shoals);
}

void IC3SmtAbsInitializer::add_shoal_constraints(const Term_* shoal) {
  ModelManager* m = state->model;
  const bool has_source = state->rlive_query != nullptr && !state->rlive_query->source.empty();
  TermManager* tm = m->get_term_manager();
  const Term_* n = tm->make_not(shoal);
  const Term_* nn = m->next(n);
  const Term_* a = abstractor->abstract(nn);
  IC3SatSolver* s = state->solver;
  s->add_formula(a, state->bad_label);
  s->add_formula(n, state->shoal_label);
  s->add_formula(a, state->shoal_label);
  s->add_formula(a, state->shoal_next_label);
  // The refiner's concrete steps end outside the shoal, so every state of
  // its path after the first is outside it. From the initial states its
  // steps also start outside it, as the main solver's do. A source state is
  // left free, as the main solver leaves it: its one-step check and its
  // blocking at level 0 look only at where the source's successors go, and
  // a source inside a shoal would otherwise make every path of the main
  // solver spurious with nothing for the refiner to learn.
  const Term_* step = has_source ? nn : tm->make_and(n, nn);
  refiner->set_trans(tm->make_and(refiner->get_trans(), step));
}

bool IC3SmtAbsInitializer::rlive_check_init() {
  ModelManager* m = state->model;
  TermManager* tm = m->get_term_manager();
  Unroller un(m);
  std::unique_ptr<IC3SatSolver> s(new_rlive_step_solver(un));
  std::vector<const Term_*> ps(pred_order);
  std::sort(ps.begin(), ps.end(),
            [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); });
  std::vector<const Term_*> consts;
  for (std::size_t k = 0; k < ps.size(); ++k) {
    const Term_* c = tm->make_constant(tm->make_symbol(
        "." + std::string("rlive_init_pred.") + std::to_string(k), tm->get_bool_type()));
    consts.push_back(c);
    s->add_formula(tm->make_iff(c, un.at_time(ps[k], 1)), TheoryLit());
  }
  if (!s->solve({})) return true;
  state->cex_trace.clear();
  Cube step;
  auto read = [&](const Term_* lit, const Term_* atom) {
    const lbool v = s->get_model_value(TheoryLit(atom, false));
    if (is_defined(v)) step.emplace_back(lit, v == l_False);
  };
  for (std::size_t k = 0; k < ps.size(); ++k)
    read(ps[k], consts[k]);
  if (!state->opts->ic3ipa.abstract_bool_vars)
    for (const Term_* v : m->statevars())
      if (TermManager::type_of(v) == tm->get_bool_type()) read(v, un.at_time(v, 1));
  std::sort(step.begin(), step.end(), cube_lt);
  state->cex_trace.push_back(std::move(step));
  return false;
}

void IC3SmtAbsInitializer::encode_l2s() {
  live_encoder->encode(live_preds, rank_rels);
  IC3SatSolver* s = state->solver;
  TermManager* tm = state->model->get_term_manager();
  s->add_formula(live_encoder->init_formula, state->init_label);
  s->add_formula(abstractor->abstract(live_encoder->trans_formula), state->trans_label);
  s->add_clause(~state->bad_label);
  state->bad_label = s->new_var();
  state->prop = live_encoder->invar_prop;
  s->add_formula(tm->make_not(state->prop), state->bad_label);
  refiner->add_predicates(live_encoder->preds);
  add_abstraction_predicates(s, state->trans_label, live_encoder->preds);
  refiner->set_init(tm->make_and(refiner->get_init(), live_encoder->init_formula));
  refiner->set_trans(tm->make_and(refiner->get_trans(), live_encoder->trans_formula));
  refiner->set_property(state->prop);
}

void IC3SmtAbsInitializer::add_abstraction_predicates(IC3SatSolver* solver, TheoryLit trans_label,
                                                      const std::vector<const Term_*>& ps) {
  ModelManager* m = state->model;
  TermManager* tm = m->get_term_manager();
  Logger* logger = state->logger;
  for (const Term_* p : ps) {
    if (!preds.insert(p).second) continue;
    pred_order.push_back(p);
    ++num_preds;
    ++pred_changes;
    QRX_LOG(*logger, "IC3", 4) << "adding predicate " << preds.size() << ": " << outterm(*tm, p)
                               << endlog;
    if (p->get_arity() > 0) {
      const Term_* l = solver->new_var().atom();
      pred2label[p] = l;
      label2pred[l] = p;
      solver->add_formula(same(tm, p, l), TheoryLit());
    } else {
      pred2label[p] = p;
      label2pred[p] = p;
    }
    const Term_* pn = m->next(p);
    if (pn == nullptr) continue;
    solver->add_formula(abstractor->next_state_link(p), trans_label);
    if (state->rlive_query != nullptr) {
      const Term_* n = solver->new_var().atom();
      next_labels[p] = n;
      solver->add_formula(same(tm, n, pn), trans_label);
    }
  }
}

const Term_* IC3SmtAbsInitializer::to_label(const Term_* pred, bool next) {
  if (next) {
    auto it = next_labels.find(pred);
    return it != next_labels.end() ? it->second : state->model->next(pred);
  }
  auto it = pred2label.find(pred);
  return it != pred2label.end() ? it->second : pred;
}

// ---- model extractor and generaliser ------------------------------------------------------

bool IC3SmtAbsModelExtractor::operator()(int level, Cube* state_out, Cube* inputs_out) {
  extract_preds(level, state_out, inputs_out);
  return true;
}

const std::vector<IC3SmtAbsModelExtractor::Reading>& IC3SmtAbsModelExtractor::readings(bool next) {
  Readings& r = readings_[next ? 1 : 0];
  const bool bools = !state->opts->ic3ipa.abstract_bool_vars;
  const std::size_t nvars = bools ? state->model->statevars().size() : 0;
  if (r.valid && r.pred_changes == initializer->pred_changes && r.bools == bools &&
      r.num_statevars == nvars)
    return r.items;
  r.items.clear();
  for (const Term_* p : initializer->pred_order)
    r.items.push_back({initializer->to_label(p, next), p});
  if (bools) {
    TermManager* tm = state->model->get_term_manager();
    for (const Term_* v : state->model->statevars())
      if (TermManager::type_of(v) == tm->get_bool_type() && initializer->preds.count(v) == 0)
        r.items.push_back({next ? state->model->next(v) : v, v});
  }
  // Each atom once: the order of the atoms is that of their literals.
  std::sort(r.items.begin(), r.items.end(), [](const Reading& a, const Reading& b) {
    return cube_lt(TheoryLit(a.lit, false), TheoryLit(b.lit, false));
  });
  r.pred_changes = initializer->pred_changes;
  r.bools = bools;
  r.num_statevars = nvars;
  r.valid = true;
  return r.items;
}

void IC3SmtAbsModelExtractor::extract_preds(int level, Cube* model, Cube* inputs) {
  (void)inputs;
  IC3SatSolver* s = state->solver;
  // A predecessor found from the source state of a recurrence query is the
  // source's successor: read it at the next state.
  const bool next =
      level < 0 && state->rlive_query != nullptr && !state->rlive_query->source.empty();
  const bool sorted = model->empty();
  const std::vector<Reading>& rs = readings(next);
  model->reserve(model->size() + rs.size());
  for (const Reading& r : rs) {
    const lbool v = s->get_model_value(TheoryLit(r.term, false));
    if (undefined(v)) continue;
    model->emplace_back(r.lit, v == l_False);
  }
  if (!sorted) std::sort(model->begin(), model->end(), cube_lt);
}

void IC3SmtAbsModelGeneralizer::operator()(int level, const Cube& cube, const Cube& inputs,
                                           const Cube* target, Cube* out) {
  if (target != nullptr) {
    if (out != &cube) *out = cube;
    return;
  }
  IC3SatModelGeneralizer::operator()(level, cube, inputs, nullptr, out);
}

// ---- counterexample handler -----------------------------------------------------------

bool IC3SmtAbsCexHandler::operator()(ProofObligationQueue& queue) {
  const bool refined = refine_abstraction(queue.top());
  if (refined)
    while (!queue.empty())
      queue.pop();
  return !refined;
}

int IC3SmtAbsCexHandler::operator()(std::vector<Cube>* trace) {
  return initializer->refiner->get_counterexample_trace(trace);
}

bool IC3SmtAbsCexHandler::refine_abstraction(const ProofObligation* pob) {
  CpuTimer timer(refinement_time);
  ++num_refinements;
  // The trace's cubes are copied into those of the last trace, whose
  // memory they reuse.
  std::size_t n = 0;
  auto append = [&](const Cube& c) {
    if (n < abs_trace.size())
      abs_trace[n] = c;
    else
      abs_trace.push_back(c);
    ++n;
  };
  // From a source state the chain starts one step after it.
  if (state->rlive_query != nullptr && !state->rlive_query->source.empty())
    append(state->rlive_query->source);
  for (const ProofObligation* o = pob; o != nullptr; o = o->next)
    append(*o->cube);
  abs_trace.resize(n);
  Logger* logger = state->logger;
  QRX_LOG(*logger, "IC3", 5) << "Abstract cex trace of length " << abs_trace.size() << ": "
                             << outcubelist{state->model, &abs_trace} << endlog;
  SmtAbsRefiner* r = initializer->refiner;
  // A frame past a tenth of its query bound ends the relation-first choice
  // for the rest of the run (its predicates have not led the search to an
  // answer); the next refinement adds what that choice left out. The
  // choice was measured on models without the initial reset state: with
  // it (ic3ipa.add_initial_reset, -O 2) the choice led the searches of true
  // invariants that the usual choice proves to the frame's query bound, so
  // such a run refines as before the choice.
  if (r->relations_first &&
      (state->opts->ic3ipa.add_initial_reset ||
       (state->max_frame_queries > 0 &&
        10 * static_cast<std::int64_t>(state->num_solve_calls - state->frame_first_query) >=
            state->max_frame_queries)))
    r->relations_first = false;
  const bool refined = r->refine(abs_trace);
  if (refined) {
    IC3SatSolver* s = state->solver;
    s->end_temp_clauses();
    initializer->add_abstraction_predicates(s, state->trans_label, r->get_new_predicates());
    s->begin_temp_clauses();
  }
  return refined;
}

// ---- cube blocker ---------------------------------------------------------------------

bool IC3SmtAbsCubeBlocker::known_unblocked(const Cube& cube, int level) {
  const bool safety =
      state->rlive_query == nullptr && initializer->live_encoder == nullptr &&
      state->model->properties().at(static_cast<std::size_t>(state->prop_idx)).prop_kind !=
          Property::LIVENESS;
  if (!safety || level < 1) return false;
  lits_.clear();
  for (TheoryLit l : cube)
    lits_.insert(l);
  // Inactive cubes too: their clauses stay in the solver until the frame's
  // collection.
  const std::vector<std::vector<FrameCube>>& frames = state->frames;
  for (std::size_t i = static_cast<std::size_t>(level); i < frames.size(); ++i)
    for (const FrameCube& f : frames[i])
      if (std::none_of(f.cube.begin(), f.cube.end(),
                       [&](TheoryLit l) { return lits_.count(~l) != 0; }))
        return false;
  return true;
}

bool IC3SmtAbsCubeBlocker::operator()(const Cube& cube, int level) {
  return semsub && !known_unblocked(cube, level) && IC3SmtCubeBlocker::operator()(cube, level);
}

// ---- step store ------------------------------------------------------------------------

namespace {

using ValueMap = hsh::HashMap<const Term_*, const Term_*>;

// The values of a few variables, looked up in their list (a null value:
// none).
struct FewValues {
  const std::vector<const Term_*>& vars;
  const std::vector<const Term_*>& values;
  const Term_* find(const Term_* t) const {
    for (std::size_t x = 0; x < vars.size(); ++x)
      if (vars[x] == t) return values[x];
    return nullptr;
  }
};

// The values of many variables, through a map.
struct MappedValues {
  const ValueMap& map;
  const Term_* find(const Term_* t) const {
    auto it = map.find(t);
    return it == map.end() ? nullptr : it->second;
  }
};

// The value of t (a number; a truth value as 1 or 0) under the values of
// its variables, over the linear operators and the Boolean connectives;
// false when some part of it has no value here.
template <class Values>
bool evaluate(const TermManager& tm, const Term_* t, const Values& values, QNumber* out) {
  const Symbol* s = t->get_symbol();
  if (const Term_* v = values.find(t)) t = v, s = t->get_symbol();
  if (t == tm.get_true_term()) return *out = 1, true;
  if (t == tm.get_false_term()) return *out = 0, true;
  if (tm.is_number(s, out)) return true;
  const std::uint64_t n = t->get_arity();
  if (n == 0) return false;
  QNumber a, b, c;
  if (!evaluate(tm, t->get_child(0), values, &a)) return false;
  switch (tm.get_tag(s)) {
  case SymbolTag::NOT:
    return *out = a.is_zero() ? 1 : 0, n == 1;
  case SymbolTag::AND:
  case SymbolTag::OR:
  case SymbolTag::PLUS:
  case SymbolTag::TIMES: {
    const SymbolTag::tag g = tm.get_tag(s);
    for (std::uint64_t i = 1; i < n; ++i) {
      if (!evaluate(tm, t->get_child(i), values, &b)) return false;
      if (g == SymbolTag::AND)
        a = !a.is_zero() && !b.is_zero() ? 1 : 0;
      else if (g == SymbolTag::OR)
        a = !a.is_zero() || !b.is_zero() ? 1 : 0;
      else if (g == SymbolTag::PLUS)
        a += b;
      else
        a *= b;
    }
    return *out = a, true;
  }
  case SymbolTag::IFF:
  case SymbolTag::EQ:
  case SymbolTag::LEQ:
  case SymbolTag::DIVIDE:
    if (n != 2 || !evaluate(tm, t->get_child(1), values, &b)) return false;
    switch (tm.get_tag(s)) {
    case SymbolTag::IFF:
      return *out = a.is_zero() == b.is_zero() ? 1 : 0, true;
    case SymbolTag::EQ:
      return *out = a == b ? 1 : 0, true;
    case SymbolTag::LEQ:
      return *out = a <= b ? 1 : 0, true;
    default:
      if (b.is_zero()) return false;
      a /= b;
      return *out = a, true;
    }
  case SymbolTag::ITE:
    if (n != 3 || !evaluate(tm, t->get_child(a.is_zero() ? 2 : 1), values, &c)) return false;
    return *out = c, true;
  default:
    return false;
  }
}

// The value of t under the values of the model's state variables, in their
// order (map the scratch of many variables).
bool evaluate_at(const TermManager& tm, const std::vector<const Term_*>& vars,
                 const std::vector<const Term_*>& values, ValueMap& map, const Term_* t,
                 QNumber* out) {
  // A look-up in a short list costs less than filling a map.
  constexpr std::size_t few = 8;
  if (vars.size() <= few) return evaluate(tm, t, FewValues{vars, values}, out);
  map.clear();
  for (std::size_t x = 0; x < vars.size(); ++x)
    if (values[x] != nullptr) map[vars[x]] = values[x];
  return evaluate(tm, t, MappedValues{map}, out);
}

// A literal as a number that orders as cube_lt does (its atom's term id,
// then the positive literal first): the store compares its literals as
// numbers, and a cube sorted by cube_lt gives its keys in order.
std::uint64_t lit_key(TheoryLit l) {
  return (static_cast<std::uint64_t>(l.atom()->get_id()) << 1) | (l.negated() ? 1U : 0U);
}

using Keys = std::vector<std::uint64_t>;

// A key list's sum of its keys, each mixed: lists of equal sums are mostly
// equal, and a key added to a list adds its mix to the sum.
std::uint64_t key_mix(std::uint64_t k) {
  k += 0x9e3779b97f4a7c15ULL;
  k = (k ^ (k >> 30U)) * 0xbf58476d1ce4e5b9ULL;
  k = (k ^ (k >> 27U)) * 0x94d049bb133111ebULL;
  return k ^ (k >> 31U);
}

std::uint64_t key_sum(const Keys& c) {
  std::uint64_t sum = 0;
  for (std::uint64_t k : c)
    sum += key_mix(k);
  return sum;
}

bool has_key(const Keys& c, std::uint64_t k) {
  // A new predicate's keys are mostly past every key of a list.
  return !c.empty() && k <= c.back() && std::binary_search(c.begin(), c.end(), k);
}

// Every key of b is one of a (both sorted, each key once; the sums their
// key_sum).
bool includes(const Keys& a, std::uint64_t a_sum, const Keys& b, std::uint64_t b_sum) {
  if (a.size() < b.size()) return false;
  // Mostly a step's successor over every predicate against a whole state,
  // most of them unequal.
  if (a.size() == b.size()) return a_sum == b_sum && a == b;
  return std::includes(a.begin(), a.end(), b.begin(), b.end());
}

// Whether a key of a is the negation of a key of b (both sorted, each key
// once).
bool meets_negation(const Keys& a, const Keys& b) {
  // Mostly two states over the same atoms, equal up to the first atom whose
  // signs differ.
  const auto first = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (first.first != a.end() && first.second != b.end() && (*first.first ^ *first.second) == 1U)
    return true;
  auto i = a.begin();
  auto k = b.begin();
  while (i != a.end() && k != b.end()) {
    const std::uint64_t x = *i >> 1U, y = *k >> 1U;
    if (x < y) {
      ++i;
    } else if (y < x) {
      ++k;
    } else {
      unsigned in_a = 0, in_b = 0; // the signs of the atom in each
      for (; i != a.end() && (*i >> 1U) == x; ++i)
        in_a |= 1U << (*i & 1U);
      for (; k != b.end() && (*k >> 1U) == x; ++k)
        in_b |= 1U << (*k & 1U);
      if (((in_a & 1U) != 0 && (in_b & 2U) != 0) || ((in_a & 2U) != 0 && (in_b & 1U) != 0))
        return true;
    }
  }
  return false;
}

// A new predicate's literal mostly goes last; keys are those of c, whose
// last is that of c's last literal (keys order as cube_lt does).
void insert_sorted(Cube& c, TheoryLit l, const Keys& keys) {
  if (c.empty() || lit_key(l) >= keys.back())
    c.push_back(l);
  else
    c.insert(std::upper_bound(c.begin(), c.end(), l, cube_lt), l);
}

void insert_sorted(Keys& c, std::uint64_t k) {
  if (c.empty() || k >= c.back())
    c.push_back(k);
  else
    c.insert(std::upper_bound(c.begin(), c.end(), k), k);
}

// The keys of a cube's literals, sorted, each once.
void keys_of(const Cube& c, Keys* out) {
  out->clear();
  for (TheoryLit l : c)
    out->push_back(lit_key(l));
  if (!std::is_sorted(out->begin(), out->end())) std::sort(out->begin(), out->end());
  out->erase(std::unique(out->begin(), out->end()), out->end());
}

} // namespace

bool IC3SmtAbsStepStore::active() const {
  const IC3State* st = initializer->state;
  return st != nullptr && st->opts->ic3ipa.keep_steps && st->rlive_query == nullptr &&
         initializer->live_encoder == nullptr &&
         st->model->properties().at(static_cast<std::size_t>(st->prop_idx)).prop_kind !=
             Property::LIVENESS;
}

bool IC3SmtAbsStepStore::state_values(std::vector<const Term_*>* out) {
  return model_state_values(initializer->state, out);
}

lbool IC3SmtAbsStepStore::atom_value(const std::vector<const Term_*>& values, const Term_* atom) {
  const ModelManager* m = initializer->state->model;
  const std::vector<const Term_*>& vars = m->statevars();
  if (values.size() != vars.size()) return 2;
  QNumber v;
  if (!evaluate_at(*m->get_term_manager(), vars, values, values_, atom, &v)) return 2;
  return v.is_zero() ? 1 : 0;
}

void IC3SmtAbsStepStore::clear() {
  by_level_.clear();
  next_slot_.clear();
  preds_known_ = 0;
}

void IC3SmtAbsStepStore::sync() {
  const std::vector<const Term_*>& ps = initializer->pred_order;
  if (ps.size() < preds_known_) clear();
  if (ps.size() == preds_known_) return;
  ModelManager* m = initializer->state->model;
  const TermManager& tm = *m->get_term_manager();
  const std::vector<const Term_*>& vars = m->statevars();
  for (std::vector<Step>& steps : by_level_)
    for (std::size_t i = 0; i < steps.size();) {
      Step& s = steps[i];
      bool ok = s.now.size() == vars.size();
      QNumber v;
      for (std::size_t j = preds_known_; ok && j < ps.size(); ++j) {
        const Term_* p = ps[j];
        const TheoryLit l(p, false);
        const std::uint64_t key = lit_key(l);
        if (has_key(s.from_keys, key) || has_key(s.from_keys, key ^ 1U)) continue;
        if (!(ok = evaluate_at(tm, vars, s.now, values_, p, &v))) break;
        const TheoryLit lit(p, v.is_zero());
        // A state handed out as a predecessor stays as it was.
        if (s.from.use_count() > 1) s.from = std::make_shared<Cube>(*s.from);
        insert_sorted(*s.from, lit, s.from_keys);
        insert_sorted(s.from_keys, lit_key(lit));
        s.from_sum += key_mix(lit_key(lit));
        // The state has no other literal of the atom, the successor mostly none.
        s.moves = s.moves || has_key(s.to_keys, lit_key(lit) ^ 1U);
        if (m->next(p) == nullptr) continue;
        if (!(ok = s.next.size() == vars.size() && evaluate_at(tm, vars, s.next, values_, p, &v)))
          break;
        const std::uint64_t to = lit_key(TheoryLit(p, v.is_zero()));
        insert_sorted(s.to_keys, to);
        s.to_sum += key_mix(to);
        s.moves = s.moves || (to ^ 1U) == lit_key(lit);
      }
      if (ok) {
        ++i;
      } else {
        s = std::move(steps.back());
        steps.pop_back();
      }
    }
  preds_known_ = ps.size();
}

bool IC3SmtAbsStepStore::find(const Cube& c, int k, bool relind, Cube* pred) {
  const Step* s = match(c, k, relind);
  if (s == nullptr) return false;
  *pred = *s->from;
  return true;
}

std::shared_ptr<const Cube> IC3SmtAbsStepStore::find_shared(const Cube& c, int k, bool relind) {
  const Step* s = match(c, k, relind);
  return s == nullptr ? nullptr : s->from;
}

const IC3SmtAbsStepStore::Step* IC3SmtAbsStepStore::match(const Cube& c, int k, bool relind) {
  if (k < 1 || !active()) return nullptr;
  sync();
  const auto j = static_cast<std::size_t>(k - 1);
  if (j >= by_level_.size()) return nullptr;
  // The latest step of an earlier frame that meets the query: the search of
  // each new frame asks again about the states of the frames before (the
  // chain of obligations down to the initial states of a deep
  // counterexample). Within a frame the solver answers, as the search there
  // would go otherwise.
  const std::size_t top = initializer->state->frames.size();
  // The query's literals by their keys, each once: a step is then tried by
  // one walk over its literals. The query is mostly the state of the step
  // that answered the last one (the chain of obligations down a frame),
  // whose keys are at hand.
  const Keys* want = &want_keys_;
  std::uint64_t want_sum = 0;
  const Step* last = last_.level < by_level_.size() && last_.slot < by_level_[last_.level].size()
                         ? &by_level_[last_.level][last_.slot]
                         : nullptr;
  if (last != nullptr && last->seqno == last_.seqno &&
      (last->from.get() == &c || *last->from == c)) {
    want = &last->from_keys;
    want_sum = last->from_sum;
  } else {
    keys_of(c, &want_keys_);
    want_sum = key_sum(want_keys_);
  }
  // The latest step that meets the query: the steps tried from the latest.
  std::vector<Step>& steps = by_level_[j];
  std::array<std::size_t, capacity> order{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    if (s.level > k - 1 || s.top >= top) continue;
    std::size_t m = n++;
    for (; m > 0 && steps[order[m - 1]].seqno < s.seqno; --m)
      order[m] = order[m - 1];
    order[m] = i;
  }
  for (std::size_t m = 0; m < n; ++m) {
    const Step& s = steps[order[m]];
    if (!includes(s.to_keys, s.to_sum, *want, want_sum)) continue;
    // A query as long as the successor is the successor itself.
    if (relind &&
        !(want->size() == s.to_keys.size() ? s.moves : meets_negation(s.from_keys, *want)))
      continue;
    last_ = {j, order[m], s.seqno};
    return &s;
  }
  return nullptr;
}

void IC3SmtAbsStepStore::keep(int k, const Cube& pred) {
  if (k < 1 || !active()) return;
  sync();
  IC3State* st = initializer->state;
  IC3SatSolver* solver = st->solver;
  ModelManager* m = st->model;
  Step s;
  s.level = k - 1;
  s.seqno = ++seqno_;
  s.top = st->frames.size();
  s.from = std::make_shared<Cube>(pred);
  keys_of(pred, &s.from_keys);
  auto read = [&](const Term_* lit, const Term_* atom) {
    const lbool v = solver->get_model_value(TheoryLit(atom, false));
    if (is_defined(v)) s.to_keys.push_back(lit_key(TheoryLit(lit, v == l_False)));
    return is_defined(v);
  };
  for (const Term_* p : initializer->pred_order) {
    const Term_* n = m->next(p);
    if (n != nullptr && !read(p, initializer->to_label(p, true)))
      read(p, initializer->abstractor->abstract(n));
  }
  if (!st->opts->ic3ipa.abstract_bool_vars) {
    const Type* b = m->get_term_manager()->get_bool_type();
    for (const Term_* v : m->statevars())
      if (TermManager::type_of(v) == b && initializer->preds.count(v) == 0) read(v, m->next(v));
  }
  std::sort(s.to_keys.begin(), s.to_keys.end());
  s.from_sum = key_sum(s.from_keys);
  s.to_sum = key_sum(s.to_keys);
  s.moves = meets_negation(s.from_keys, s.to_keys);
  // The values decide the predicates to come; a step without the values a
  // new predicate needs is dropped at the refinement that adds it.
  if (solver->build_smt_model())
    for (const Term_* v : m->statevars()) {
      s.now.push_back(solver->get_smt_model_value(v));
      s.next.push_back(solver->get_smt_model_value(initializer->abstractor->abstract(m->next(v))));
    }
  const auto j = static_cast<std::size_t>(k - 1);
  if (by_level_.size() <= j) {
    by_level_.resize(j + 1);
    next_slot_.resize(j + 1, 0);
  }
  // The latest few of each level: the obligations of the next frames ask
  // again about the states of this one.
  std::vector<Step>& steps = by_level_[j];
  if (steps.size() < capacity) {
    steps.push_back(std::move(s));
  } else {
    steps[next_slot_[j]] = std::move(s);
    next_slot_[j] = (next_slot_[j] + 1) % capacity;
  }
}

void IC3SmtAbsStepStore::cut(int k, const Cube& c) {
  if (by_level_.empty()) return;
  if (k < 1) {
    clear();
    return;
  }
  // The cube may speak of predicates added since the last query.
  sync();
  const std::size_t end = std::min(by_level_.size(), static_cast<std::size_t>(k) + 1);
  // A step at a level above its own answers no query again.
  for (std::size_t j = 0; j < end; ++j)
    for (Step& s : by_level_[j])
      if (s.level <= k && static_cast<std::size_t>(s.level) <= j &&
          std::none_of(c.begin(), c.end(),
                       [&](TheoryLit l) { return has_key(s.from_keys, lit_key(l) ^ 1U); }))
        s.level = k + 1;
}

// ---- progress printer and debugger ------------------------------------------------------

void IC3SmtAbsProgressPrinter::print(Logger* logger) {
  if (cex_handler == nullptr || initializer == nullptr) return;
  *logger << " {" << initializer->num_preds << "|" << cex_handler->num_refinements << "}"
          << flushlog;
}

IC3SatSolver* IC3SmtAbsDebugger::new_satsolver() {
  return IC3SolverFactory::get("quorix")->new_satsolver(state->model, state->opts, true, false);
}

const Term_* IC3SmtAbsDebugger::get_trans() {
  ModelManager* m = state->model;
  TermManager* tm = m->get_term_manager();
  std::vector<const Term_*> ps(initializer->pred_order);
  std::sort(ps.begin(), ps.end(),
            [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); });
  const Term_* links = tm->get_true_term();
  for (const Term_* p : ps) {
    const Term_* n = m->next(p);
    if (n != nullptr)
      links = tm->make_and(links, same(tm, n, initializer->abstractor->abstract(n)));
  }
  return tm->make_and(initializer->abstractor->abstract(m->get_trans()), links);
}

// ---- prover -------------------------------------------------------------------------------

IC3SmtAbsModuleSet::IC3SmtAbsModuleSet(OptionsManager* opts)
    : factory(IC3SolverFactory::get(opts)), initializer(factory), model_extractor(&initializer),
      cex_handler(factory, &initializer), cube_blocker(opts->ic3smt.cube_semsub, &initializer),
      step_store(&initializer), live_handler(&initializer, &cex_handler),
      progress_printer(&initializer, &cex_handler), debugger(&initializer) {}

IC3SmtAbs::IC3SmtAbs(Logger* logger, ModelManager* model, OptionsManager* opts)
    : IC3SmtAbsModuleSet(opts),
      IC3CoreProver(logger, model, opts, modules_of<IC3SmtAbsModuleSet>(*this)) {
  // A failed push is asked again only once a frame clause cuts off its
  // model's abstract state. New predicates do not change the answer: the
  // model's concrete state and abstract successor satisfy the new links
  // with the next state set to that successor. A witness that does not give
  // a predicate of a later clause is dropped by that clause.
  core.skip_known_pushes = true;
  core.push_witnesses = true;
  core.skip_fresh_pred_check = true;
  // The frame labels occur only negated, in the frame clauses the core adds.
  core.state.lower_labels_free = true;
  core.step_store = &step_store;
}

Prover::Stats IC3SmtAbs::get_stats() {
  Stats s = core.get_stats();
  if (core.opts->ic3ipa.keep_steps)
    add_stat(s, "num_reused_steps", static_cast<int>(core.num_reused_steps));
  add_stat(s, "num_predicates", static_cast<int>(initializer.num_preds));
  add_stat(s, "num_refinements", static_cast<int>(cex_handler.num_refinements));
  add_stat(s, "refinement_time", cex_handler.refinement_time);
  if (initializer.live_encoder != nullptr) {
    add_stat(s, "num_liveness_predicates", static_cast<int>(initializer.live_preds.size()));
    add_stat(s, "num_liveness_rankrels", static_cast<int>(initializer.rank_rels.size()));
  }
  const int idx = core.state.prop_idx;
  const std::vector<Property>& props = core.model->properties();
  if (idx >= 0 && static_cast<std::size_t>(idx) < props.size() &&
      props[static_cast<std::size_t>(idx)].prop_kind == Property::LIVENESS) {
    add_stat(s, "num_liveness_refinements", static_cast<int>(live_handler.num_live_refinements));
    add_stat(s, "liveness_refinement_time", live_handler.live_refinement_time);
    const int mode = core.opts->live.mode;
    if (mode == 2 || mode == 3)
      add_stat(s, "liveness_klive_reached_k", static_cast<int>(live_handler.k_at_refine));
  }
  return s;
}

void set_abs_learnt_info(IC3Core& core, IC3SmtAbsInitializer& initializer,
                         Prover::LearntInfo* info) {
  // The information of another kind of prover has clauses only.
  set_core_learnt_info(core, info);
  auto* abs = dynamic_cast<IC3SmtAbsLearntInfo*>(info);
  if (abs != nullptr) {
    initializer.set_initial_predicates(abs->predicates);
  } else if (info != nullptr) {
    // The frames then hold atoms that are no predicates: a state kept as a
    // failed push's witness gives no value to them, and after a refinement
    // no state of the level may agree with it on both those atoms and the
    // new predicates, so such witnesses could skip pushes that hold.
    core.push_witnesses = false;
  }
}

Prover::LearntInfo* abs_learnt_info(IC3Core& core, IC3SmtAbsInitializer& initializer) {
  auto info = std::make_unique<IC3SmtAbsLearntInfo>();
  std::unique_ptr<Prover::LearntInfo> clauses(core_learnt_info(core));
  info->clauses = std::move(static_cast<IC3SatLearntInfo*>(clauses.get())->clauses);
  if (initializer.refiner != nullptr) info->predicates = initializer.refiner->get_all_predicates();
  return info.release();
}

void IC3SmtAbs::set_rlive_predicates(const hsh::HashSet<const Term_*>& ps) {
  std::vector<const Term_*> v(ps.begin(), ps.end());
  initializer.set_initial_predicates(v);
}

void IC3SmtAbs::set_learnt_info(LearntInfo* info) {
  set_abs_learnt_info(core, initializer, info);
}

Prover::LearntInfo* IC3SmtAbs::get_learnt_info() {
  return abs_learnt_info(core, initializer);
}

} // namespace qrx::ic3
