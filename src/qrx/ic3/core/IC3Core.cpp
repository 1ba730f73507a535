// The top level of the IC3 core: initialisation, the main loop of bad cubes
// and new frames, the blocking of a bad cube through proof obligations,
// progress lines, statistics, traces and invariants.
#include "qrx/ic3/core/IC3Core.h"

#include "qrx/ic3/core/IC3Log.h"
#include "qrx/ic3/core/RLiveQuery.h"
#include "qrx/infrastructure/ScopeExit.h"

#include <iomanip>
#include <memory>
#include <sstream>

namespace qrx::ic3 {

// Only the live handler, the obligation manager, the progress printer and the debugger may be
// null: they are tested before use. The other modules are called untested and have to be set.
IC3Core::IC3Core(Logger* lg, ModelManager* m, OptionsManager* o, const IC3Modules& mods)
    : logger(lg), model(m), opts(o), initializer(mods.initializer),
      model_extractor(mods.model_extractor), model_generalizer(mods.model_generalizer),
      cube_generalizer(mods.cube_generalizer), cex_handler(mods.cex_handler),
      cube_blocker(mods.cube_blocker), live_handler(mods.live_handler), po_manager(mods.po_manager),
      progress_printer(mods.progress_printer), debugger(mods.debugger) {
  state.logger = lg;
  state.model = m;
  state.opts = o;
}

// A query whose source is empty counts as having none: level 0 is then the states under
// init_label, as in an ordinary proof. Code that must tell a recurrence query apart in both cases
// tests rlive_query itself.
bool IC3Core::has_source() const {
  return state.rlive_query != nullptr && !state.rlive_query->source.empty();
}

// properties().at() throws on an index out of range, and a negative prop_idx becomes a huge one in
// the cast. With a live handler set and no recurrence query, call this only once prop_idx is set.
bool IC3Core::live_in_force() const {
  return live_handler != nullptr && state.rlive_query == nullptr &&
         model->properties().at(static_cast<std::size_t>(state.prop_idx)).prop_kind ==
             Property::LIVENESS;
}

bool IC3Core::inductive_sets_kept() const {
  return push_inductive_sets && pushes_memoized();
}

// add_frame_clause calls note_frame_change only while this holds, so the change counters and the
// push witnesses go stale otherwise. Whoever reads them has to ask here first.
bool IC3Core::pushes_memoized() const {
  return skip_known_pushes && state.rlive_query == nullptr && !live_in_force();
}

// While this holds, note_frame_change keeps the witnesses up to date and returns before it touches
// frame_changes or frame_changed; the two ways of remembering failed pushes exclude each other.
bool IC3Core::push_witnesses_kept() const {
  return push_witnesses && opts->ic3core.solve_approx_limit == 0 && pushes_memoized();
}

void IC3Core::get_counterexample_diverging_vars(std::vector<const Term_*>& vars) {
  if (live_handler != nullptr) live_handler->get_counterexample_diverging_vars(vars);
}

// Takes the cubes by swapping with a list just emptied, so the caller's vector comes back empty.
// Clauses used by earlier runs are forgotten too; a null pointer leaves both lists as they are.
void IC3Core::set_initial_clauses(std::vector<Cube>* clauses) {
  if (clauses == nullptr) return;
  initial_clauses.clear();
  used_initial_clauses.clear();
  initial_clauses.swap(*clauses);
}

bool IC3Core::extract_model(int level, Cube* state_out, Cube* inputs_out) {
  return (*model_extractor)(level, state_out, inputs_out);
}

void IC3Core::generalize_model(int level, const Cube& cube, const Cube& inputs, const Cube* target,
                               Cube* out) {
  (*model_generalizer)(level, cube, inputs, target, out);
}

// Frames and their clauses stay; only the solver's heuristics start over. The counter set to zero
// is the one try_blocking raises for each relative-induction query, so the next reset is again
// reset_frequency such queries away.
void IC3Core::reset_main() {
  ++state.num_reset_main;
  state.solver->reset_heuristics();
  state.relind_since_reset = 0;
}

void IC3Core::clear_frames() {
  ++inductive_set;
  num_set_pushes = 0;
  inductive_level = -1;
  admission_wait = 0;
  admission_backoff = 0;
  state.frames.clear();
  state.labels.clear();
  state.num_inactive.clear();
  state.frame_changed.clear();
  // Starts at 1 because add_blocked_cube copies this number into push_failed, where 0 means that
  // no failed push is recorded.
  state.frame_changes = 1;
  state.cex_trace.clear();
  pending_push_cube.clear();
  steps.clear();
  next_step = 0;
  if (step_store != nullptr) step_store->clear();
  state.relind_since_reset = 0;
  state.blocking_iterations = 0;
  lit_marks.clear();
}

void IC3Core::initialize(int prop_idx) {
  clear_frames();
  // A fresh start seeds frame 1 with every clause handed over so far.
  initial_clauses.insert(initial_clauses.begin(),
                         std::make_move_iterator(used_initial_clauses.begin()),
                         std::make_move_iterator(used_initial_clauses.end()));
  // The moved-from cubes still count as elements; left here, they would be put in front of
  // initial_clauses again at the next start.
  used_initial_clauses.clear();
  // On the first start the pointer is null and the delete does nothing. Labels and frame clauses
  // belong to one solver, which is why clear_frames has run by now.
  delete state.solver;
  state.solver = nullptr;
  state.prop_idx = prop_idx;
  state.prop = nullptr;
  state.max_frame_queries = 0;
  state.max_frame_queries_reason = nullptr;
  initializer->init(&state);
  model_extractor->init(&state);
  model_generalizer->init(&state);
  cube_generalizer->init(&state);
  cex_handler->init(&state);
  cube_blocker->init(&state);
  if (live_handler != nullptr) live_handler->init(&state);
  if (po_manager != nullptr) po_manager->init(&state);
  if (debugger != nullptr) debugger->init(&state);
  if (progress_printer != nullptr) progress_printer->init(&state);
  (*initializer)();
  // The liveness handler puts formulas of its own under the initial label.
  state.init_cube.clear();
  if (!live_in_force()) state.read_init_cube();
  state.init_values.clear();
  if (state.use_init_values && !has_source())
    state.init_values.add(*model->get_term_manager(), model->get_init());
  // Runs last, since it works on the solver and the labels that the initializer has just set up.
  if (live_in_force()) (*live_handler)();
}

// frames, num_inactive, frame_changed and labels are parallel vectors indexed by level and must
// grow together. A frame clause carries the negation of its level's label, so it binds only in
// queries that assume the label true.
void IC3Core::new_frame() {
  state.frame_first_query = state.num_solve_calls;
  state.frames.emplace_back();
  state.num_inactive.push_back(0);
  state.frame_changed.push_back(0);
  state.labels.push_back(state.solver->new_var());
  if (state.lower_labels_free) state.solver->set_assumption_label(state.labels.back());
}

// The caller owns the result, with or without a manager; both callers here wrap it in a
// unique_ptr. next is the obligation one step closer to the bad cube, null for the bad cube
// itself.
ProofObligation* IC3Core::make_obligation(const Cube* c, int level, int seqno,
                                          ProofObligation* next) {
  if (po_manager != nullptr) return (*po_manager)(c, level, seqno, next);
  ProofObligation* o = new ProofObligation(c, level, seqno);
  o->next = next;
  return o;
}

// ---- prove ---------------------------------------------------------------------------

Verdict IC3Core::prove(int prop_idx) {
  CpuTimer timer(state.prove_time);
  // A recurrence query from another source state starts afresh: level 0
  // and the clauses learnt there (states the old source does not reach in
  // one step) belong to the old source.
  if (initialized && state.rlive_query != nullptr && state.rlive_query->source == rlive_source) {
    // A trace left from the last query would make get_final_invariant refuse and
    // get_counterexample_trace report the old path.
    state.cex_trace.clear();
    // With a source state, level 1 exists only once the initial check has
    // passed: a core whose last check failed checks again (the shoals may
    // have changed) instead of searching from a level 0 it never bounded.
    if (has_source() && state.frames.size() < 2) {
      if (!check_init()) return Verdict::VIOLATED;
      new_frame();
    }
  } else {
    initialize(prop_idx);
    initialized = true;
    // initialize has built a new solver, so the shoals gathered so far must be given to it again.
    // The copy of the source is what the next call compares with to decide whether the frames can
    // be reused.
    if (state.rlive_query != nullptr) {
      rlive_source = state.rlive_query->source;
      for (const Term_* s : rlive_shoals)
        initializer->add_shoal_constraints(s);
    }
    new_frame();
    if (!check_init()) {
      IC3_LOG(5) << "property violated by initial states" << endlog;
      return Verdict::VIOLATED;
    }
    if (has_source()) new_frame();
  }
  // Each round either blocks one bad cube of the top frame or, when there is none, opens a frame.
  // Without a source the search begins at level 0, where check_init has just ruled bad states out,
  // so the first round opens frame 1.
  for (;;) {
    opts->poll();
    Cube c;
    if (get_bad_cube(&c)) {
      IC3_LOG(5) << "got bad cube of size " << c.size() << " at depth " << top() << endlog;
      if (!rec_block_cube(c, top())) return Verdict::VIOLATED;
    } else {
      IC3_LOG(5) << "current frame satisfies the property, propagate forward" << endlog;
      state.blocking_iterations = 0;
      // Reports the level just found free of bad states, so it has to come before new_frame adds
      // another. The new frame in turn must exist before propagation, which needs a level to push
      // into.
      if (search_bound_cb != nullptr) search_bound_cb->notify(top());
      new_frame();
      add_initial_clauses();
      const bool fixpoint = propagate_blocked_cubes();
      print_frames(top());
      if (fixpoint) return Verdict::HOLDS;
    }
    // Zero or less sets no bound. Level 0 counts as a frame: with a bound of 3 the search ends
    // when the fourth frame, level 3, has been opened and propagation finds no fixpoint, before
    // that level is searched for bad cubes.
    const int m = opts->ic3core.max_frames;
    if (m > 0 && state.frames.size() > static_cast<std::size_t>(m)) return Verdict::UNKNOWN;
  }
}

bool IC3Core::check_init() {
  if (has_source()) return initializer->rlive_check_init();
  for (;;) {
    opts->poll();
    auto& as = state.assumptions;
    as.clear();
    as.push_back(~state.trans_label);
    as.push_back(state.init_label);
    as.push_back(state.bad_label);
    if (!state.shoal_label.is_null()) as.push_back(~state.shoal_label);
    if (!state.solve(as, false)) return true;
    state.cex_trace.clear();
    Cube st, in;
    extract_model(0, &st, &in);
    st.insert(st.end(), in.begin(), in.end());
    state.cex_trace.push_back(std::move(st));
    // The obligation refers to the cube inside cex_trace, so the trace must not change until
    // is_cex has answered. If the state is accepted, it stays there as the whole counterexample;
    // if not, it is removed and the query is put again.
    std::unique_ptr<ProofObligation> o(make_obligation(&state.cex_trace.back(), 0, 0, nullptr));
    ProofObligationQueue q;
    q.push(o.get());
    if (is_cex(q)) return false;
    state.cex_trace.clear();
  }
}

bool IC3Core::get_bad_cube(Cube* out) {
  const int t = top();
  auto& as = state.assumptions;
  as.clear();
  state.assume_labels_off(as, static_cast<std::size_t>(t));
  as.push_back(~state.trans_label);
  // The initial states sit under init_label, not under a frame label. Above level 0 the label is
  // assumed false, or the query would see only bad states that are also initial.
  as.push_back(t == 0 ? state.init_label : ~state.init_label);
  as.push_back(state.labels[static_cast<std::size_t>(t)]);
  as.push_back(state.bad_label);
  if (!state.shoal_label.is_null()) as.push_back(~state.shoal_label);
  if (!state.solve(as, false)) return false;
  Cube st, in;
  if (!extract_model(t, &st, &in)) return false;
  if (state.rlive_query != nullptr) {
    // A recurrence query keeps the whole state instead of generalising it. The order matters
    // later: the join in ctg_down walks two cubes side by side and relies on cube_lt.
    std::sort(st.begin(), st.end(), cube_lt);
    *out = std::move(st);
  } else {
    generalize_model(t, st, in, nullptr, out);
  }
  return true;
}

bool IC3Core::rec_block_cube(const Cube& c, int level) {
  CpuTimer timer(state.rec_block_cube_time);
  // The queue holds bare pointers, so these vectors own what it refers to until the search ends.
  // An obligation stays alive after it is popped, since later ones still reach it through next,
  // and the cubes are held by pointer so that a growing vector does not move them.
  std::vector<std::unique_ptr<ProofObligation>> obligations;
  std::vector<std::unique_ptr<Cube>> cubes;
  std::vector<std::shared_ptr<const Cube>> kept_cubes; // the step store's states
  obligations.emplace_back(make_obligation(&c, level, 0, nullptr));
  ProofObligationQueue queue;
  queue.push(obligations.back().get());
  IC3SatSolver* solver = state.solver;
  // try_blocking's activation clauses are meant to go when this section ends. Whatever must
  // outlast it, such as a blocked cube's frame clause, is added between an end_temp_clauses and
  // the next begin_temp_clauses.
  solver->begin_temp_clauses();
  ScopeExit close([&] { state.solver->end_temp_clauses(); });
  int seqno = 1;
  bool first = true;
  // The predecessor the last iteration enqueued from a model in the frames
  // at its level: the next iteration takes it with the frames unchanged, and
  // the check whether it is blocked would only find that model again.
  const ProofObligation* fresh = nullptr;
  bool result = true;
  const int t = top();
  while (!queue.empty()) {
    // The test reads the counter before raising it, so a line appears on every 201st round. The
    // count runs on from one bad cube to the next and restarts when a frame is opened.
    if (state.blocking_iterations++ == 200) {
      state.blocking_iterations = 0;
      print_frames(0);
    }
    if (state.reset_frequency != 0 && state.relind_since_reset >= state.reset_frequency) {
      solver->end_temp_clauses();
      reset_main();
      solver->begin_temp_clauses();
    }
    std::vector<Cube> prefix;
    if (is_cex(queue, &prefix)) {
      IC3_LOG(5) << "found counterexample" << endlog;
      // The trace runs forward in time: first the kept path, if any, then the top obligation and
      // its successors through next, ending in the bad cube.
      state.cex_trace.insert(state.cex_trace.end(), prefix.begin(), prefix.end());
      for (const ProofObligation* o = queue.top(); o != nullptr; o = o->next)
        state.cex_trace.push_back(*o->cube);
      result = false;
      break;
    }
    // is_cex can answer false and empty the queue, as after a liveness refinement. The loop then
    // ends with true, and prove looks for a bad cube anew.
    if (queue.empty()) break;
    ProofObligation* o = queue.top();
    const bool known_open = o == fresh;
    fresh = nullptr;
    if (!first && !known_open && is_blocked(*o->cube, o->level)) {
      IC3_LOG(5) << "cube of size " << o->cube->size() << " at depth " << o->level
                 << " is already blocked, dequeuing" << endlog;
      queue.pop();
      continue;
    }
    first = false;
    cubes.push_back(std::make_unique<Cube>());
    Cube* q = cubes.back().get();
    int j = 0;
    const BlockingOutcome answer = try_blocking(*o->cube, o->level, q, &j, true, o);
    if (answer == BlockingOutcome::PREDECESSOR) {
      const Cube* p = q;
      if (shared_pred != nullptr) {
        // p is read before the pointer moves to kept_cubes, which keeps the state alive. The
        // unused output cube is dropped, so q is dangling from here on.
        p = shared_pred.get();
        kept_cubes.push_back(std::move(shared_pred));
        cubes.pop_back();
      }
      IC3_LOG(5) << "enqueuing proof obligation for cube of size " << p->size() << " at depth "
                 << o->level - 1 << endlog;
      // o stays in the queue below its predecessor and is tried again once that one is blocked.
      obligations.emplace_back(make_obligation(p, o->level - 1, seqno++, o));
      queue.push(obligations.back().get());
      if (pred_in_model) fresh = obligations.back().get();
      continue;
    }
    queue.pop();
    if (answer == BlockingOutcome::MEETS_LEVEL0) {
      // The cube meets level 0: the obligation goes on at level 0 with what
      // it carries, in the place of o on the path.
      if (po_manager != nullptr) (*po_manager)(o, 0);
      obligations.emplace_back(make_obligation(o->cube, 0, seqno++, o->next));
      queue.push(obligations.back().get());
      continue;
    }
    // Shrinks q in place and may raise j above the obligation's level. A RESTART comes through
    // here too: its cube enters the frames before the queue is emptied.
    generalize_and_push_forward(*q, j);
    solver->end_temp_clauses();
    add_blocked_cube(*q, j);
    solver->begin_temp_clauses();
    if (answer == BlockingOutcome::RESTART) {
      while (!queue.empty())
        queue.pop();
    } else if (!opts->ic3core.short_cex && o->level < t) {
      // The same cube is tried one level up, so a counterexample longer than the current bound can
      // be found: with t = 5, an obligation blocked at 2 goes on at 3. If its clause already
      // landed higher, is_blocked usually dismisses it without a query.
      obligations.emplace_back(make_obligation(o->cube, o->level + 1, seqno++, o->next));
      queue.push(obligations.back().get());
    }
  }
  return result;
}

bool IC3Core::is_cex(ProofObligationQueue& queue, std::vector<Cube>* prefix) {
  // Above level 0 only an obligation on a kept path can be one; its path is
  // read before the handler runs, which may change the paths it keeps.
  if (queue.top()->level != 0) {
    const std::vector<Cube>* path = cex_handler->known_path(queue.top());
    if (path == nullptr) return false;
    if (prefix != nullptr) *prefix = *path;
  }
  if (!(*cex_handler)(queue)) return false;
  if (live_in_force()) {
    LiveOutcome r = LiveOutcome::FAILED;
    {
      // The handler may throw (a maximum bound, a failed refinement): the
      // permanent section still ends, so the temporary one around it can.
      state.solver->begin_perm_clauses();
      ScopeExit end_perm([&] { state.solver->end_perm_clauses(); });
      r = (*live_handler)(queue.top());
    }
    if (r == LiveOutcome::COUNTEREXAMPLE) return true;
    if (r == LiveOutcome::FAILED)
      throw Prover::error("live refinement failure", QRX_IC3_REFINEMENT_FAILURE);
    // The refinement has changed the formulas these obligations were derived from, so none of them
    // is kept.
    while (!queue.empty())
      queue.pop();
    return false;
  }
  return true;
}

// ---- output ----------------------------------------------------------------------------

void IC3Core::print_frames(int level) {
  if (logger->verbosity < 3) return;
  std::ostringstream line;
  if (level != 0)
    line << std::setw(4) << level << " :";
  else
    line << " ... :";
  // Subsumed cubes stay in their frame until gc_frame removes them, so they are subtracted: 7
  // cubes with 2 inactive print as 5.
  for (std::size_t i = 1; i < state.frames.size(); ++i)
    line << ' ' << state.frames[i].size() - state.num_inactive[i];
  (*logger)("IC3") << loglevel(3) << line.str();
  if (progress_printer != nullptr) progress_printer->print(logger);
  (*logger) << endlog;
}

Prover::Stats IC3Core::get_stats() {
  Prover::Stats s;
  // The index is tested first because live_in_force would throw on a negative one, and statistics
  // may be asked for before any proof.
  if (state.prop_idx >= 0 && live_in_force()) live_handler->add_stats(&s);
  const bool ctg = opts->ic3core.use_ctg;
  const IC3State& st = state;
  add_stat(s, "num_solve_calls", st.num_solve_calls);
  add_stat(s, "num_solve_sat_calls", st.num_solve_sat_calls);
  add_stat(s, "num_solve_unsat_calls", st.num_solve_unsat_calls);
  add_stat(s, "num_added_cubes", st.num_added_cubes);
  add_stat(s, "num_subsumed_cubes", st.num_subsumed_cubes);
  if (ctg) add_stat(s, "num_added_ctgs", st.num_added_ctgs);
  add_stat(s, "num_gc_frame", st.num_gc_frame);
  add_stat(s, "num_reset_main", st.num_reset_main);
  add_stat(s, "num_try_blocking", st.num_try_blocking);
  add_stat(s, "rec_block_cube_time", st.rec_block_cube_time);
  add_stat(s, "propagate_forward_time", st.propagate_forward_time);
  add_stat(s, "generalize_model_time", st.generalize_model_time);
  add_stat(s, "generalize_and_push_time", st.generalize_and_push_time);
  if (ctg) add_stat(s, "ctg_time", st.ctg_time);
  add_stat(s, "try_blocking_time", st.try_blocking_time);
  add_stat(s, "gc_frame_time", st.gc_frame_time);
  add_stat(s, "solve_time", st.solve_time);
  add_stat(s, "solve_sat_time", st.solve_sat_time);
  add_stat(s, "solve_unsat_time", st.solve_unsat_time);
  add_stat(s, "prove_time", st.prove_time);
  return s;
}

int IC3Core::get_counterexample_trace(std::vector<Cube>* out) {
  // A recurrence query answers from the stored trace alone: -2 with out untouched when there is
  // none, -1 when it has been copied.
  if (state.rlive_query != nullptr) {
    if (state.cex_trace.empty()) return -2;
    *out = state.cex_trace;
    return -1;
  }
  if (state.prop_idx >= 0 &&
      model->properties().at(static_cast<std::size_t>(state.prop_idx)).prop_kind ==
          Property::LIVENESS) {
    if (live_handler == nullptr) return -2;
    return (*live_handler)(out);
  }
  return (*cex_handler)(out);
}

bool IC3Core::get_final_invariant(std::vector<Cube>* out) {
  // A stored trace means the property failed, so there is no invariant and out is left alone.
  if (!state.cex_trace.empty()) return false;
  std::size_t start = 0;
  // A clause is stored only at the highest level it has reached and holds at those below. An empty
  // level k thus has the same clauses as level k + 1, and those from k + 1 up form the invariant:
  // with 3, 0 and 2 cubes at levels 1 to 3, start is 3.
  for (std::size_t k = 1; k < state.frames.size(); ++k)
    if (state.frames[k].empty()) {
      start = k + 1;
      break;
    }
  get_all_clauses(out, start);
  return true;
}

} // namespace qrx::ic3
