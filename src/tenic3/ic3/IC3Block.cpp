// IC3's relative-induction queries, the lifting of predecessors and the
// recording and pushing of lemmas.
#include "tenic3/ic3/IC3.h"

#include "tenic3/utils/Utils.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace tenic3 {

namespace {

// Decides whether a cube can be blocked at a level, then either shrinks it by the unsat core or
// lifts the model found to a wider predecessor cube. At the centre is try_blocking: get_next
// supplies the next-state literals, an unsatisfiable query goes on to try_blocking_reduce_aux, and
// a satisfiable one can go through extract_model to generalize_model. Repeating such queries,
// push_forward raises a lemma, and add_blocked_cube records one and retires those it subsumes. The
// methods share the assumptions vector and the last core read, so a model or core has to be read
// before the next query starts or the solver scope is popped.
typedef std::unordered_set<SatLit, Hasher> Core;

// The core holds the negations of the failed assumptions, hence the flipped sign.
bool in_core(const Core& core, SatLit assumed) {
  return core.count(-assumed) != 0;
}

} // namespace

std::string IC3::cube2str(const Cube& cube) const {
  return aiglist2str(cube);
}

// Each draw advances the shared state, so an extra call changes every later shuffle. The result
// lies in 0 to n-1, and n must not be 0.
std::uint32_t IC3::rng_draw(std::uint32_t n) {
  rng_state = rng_state * 25214903917ULL + 11ULL;
  const std::uint32_t value = static_cast<std::uint32_t>((rng_state >> 16) & 0xffffffffULL);
  rng_state &= ~(1ULL << 49);
  return value % n;
}

void IC3::shuffle(Cube& cube) {
  shuffle_any(cube);
}

void IC3::shuffle(std::vector<SatLit>& lits) {
  shuffle_any(lits);
}

// Stamps each core literal with the number of this read, so older stamps go stale without clearing
// the table. The number rises even when known is false, which leaves an empty core instead of the
// previous one.
void IC3::read_core(IC3Solver& ctx, bool known) {
  ++core_reads;
  core_lits.clear();
  if (!known) return;
  ctx.solver->append_unsat_core(core_lits);
  for (SatLit l : core_lits) {
    const std::size_t i = core_index(l);
    if (i >= core_read_of.size()) core_read_of.resize(i + 2, 0);
    core_read_of[i] = core_reads;
  }
}

// Reads the solver's last model, so it must run before that solver is popped or queried again. At
// level == depth the inputs are those of every unrolled step, otherwise just the current step's.
void IC3::extract_model(int level, Cube& state, Cube& inputs) {
  const bool prop_ctx = level == depth;
  IC3Solver& ctx = prop_ctx ? contexts.back() : frame_context(level);
  auto append = [&ctx](Cube& out, unsigned long lit, unsigned long v) {
    const SatLit l = ctx.conv->lookup(v);
    // A variable never converted to CNF has no value in the model, so it is left out, as is one
    // the solver reports neither true nor false.
    if (l == 0) return;
    const SatValue value = ctx.solver->get_model_value(l);
    if (value == SAT_TRUE) out.push_back(lit);
    if (value == SAT_FALSE) out.push_back(AigManager::aig_not(lit));
  };
  for (unsigned long v : model->statevars())
    append(state, v, v);
  if (prop_ctx) {
    const std::size_t steps = static_cast<std::size_t>(unroll_depth()) + 1;
    // The cache is rebuilt only when its size is off: with an unroll depth of 2 and 3 inputs it
    // must hold 3 * 3 = 9 entries.
    if (unrolled_inputs.size() != steps * model->inputs().size()) {
      unrolled_inputs.clear();
      for (std::size_t i = 0; i < steps; ++i)
        for (unsigned long v : model->inputs())
          unrolled_inputs.push_back(unroll.unroll(v, static_cast<int>(i)));
    }
    for (unsigned long u : unrolled_inputs)
      append(inputs, u, u);
  } else {
    for (unsigned long v : model->inputs())
      append(inputs, v, v);
  }
}

// Finds the state literals that keep the constraint true. It assumes the inputs, the state and the
// negated constraint, and keeps the state literals in the core. The result of the solve is not
// looked at, so the state and inputs passed in must together imply the constraint. Without a
// successor, or with no constraint to keep, out is empty.
void IC3::get_model_necessary(int level, const Cube& state, const Cube& inputs, const Cube* succ,
                              Cube& out) {
  (void)level;
  out.clear();
  if (!succ || (constraint_label == 0 && !rlive)) return;
  IC3Solver& ctx = lift_context;
  unsigned long c = model->constraint();
  // In RLive mode a predecessor also stays outside the shoals.
  if (rlive) c = model->aig_mgr->aig_and(c, AigManager::aig_not(rlive->shoals));
  assumptions.clear();
  for (unsigned long l : inputs)
    assumptions.push_back(ctx.conv->lookup(l));
  assumptions.push_back(-ctx.conv->clausify(c));
  for (unsigned long l : state)
    assumptions.push_back(ctx.conv->lookup(l));
  if (options.ic3_sat_relevant) {
    ScopedTimer timer(&relevant_time);
    relevant_list.assign(1, const_cast<CnfConv::VarSet*>(&ctx.conv->relevant(c)));
    ctx.solver->set_relevant(relevant_list);
  }
  solve(ctx, false, false);
  Core core;
  ctx.solver->get_unsat_core(core);
  for (unsigned long l : state)
    if (in_core(core, ctx.conv->lookup(l))) out.push_back(l);
}

// Lifts a state to a cube whose states, under the same inputs, all still reach succ, or the bad
// states when succ is null. The opposite is put to the solver, so the query is unsatisfiable and
// state literals outside the core can go.
void IC3::generalize_model(int level, const Cube& state, const Cube& inputs, const Cube* succ,
                           Cube& out) {
  ScopedTimer timer(&generalize_model_time);
  if (!cubegen_enabled) {
    out = state;
    if (prop_kind() == Property::SAFETY && !rlive) {
      // A bad cube keeps what the property K steps ahead and the
      // constraint on the way read, under the inputs found.
      if (succ)
        coi.filter(out, succ);
      else
        coi.filter_within(out, prop_aig(), unroll_depth());
    }
    return;
  }
  Cube necessary;
  get_model_necessary(level, state, inputs, succ, necessary);
  // Cleared after get_model_necessary, which uses the same vector, and before the context getters
  // below, which append assumptions of their own.
  assumptions.clear();
  IC3Solver* ctx;
  bool scope = false;
  if (succ) {
    if (options.ic3_sat_relevant) set_sat_relevant(level, state, *succ);
    ctx = &lift_context;
    ctx->solver->push();
    scope = true;
    // Requires at least one literal of succ to fail. The clause lives in the pushed scope, so it
    // is gone for the next lifting.
    add_cube_as_clause(*ctx, *succ, 0);
    ++ctx->garbage_count;
  } else if (own_bad_lifting) {
    ctx = &get_bad_lift_solver();
    if (bad_lift_constraint_label != 0) {
      // As below: the property holds at step K or some constraint fails.
      ctx->solver->push();
      scope = true;
      ++ctx->garbage_count;
      std::vector<SatLit> clause{bad_lift_prop_lit};
      add_constraint_steps(*ctx, clause);
      ctx->solver->add_clause(clause);
    }
  } else {
    ctx = &get_prop_solver(false);
    if (constraint_label != 0) {
      // The last assumption left by get_prop_solver gives way to the weaker clause below, which
      // also accepts a failing constraint.
      assumptions.pop_back();
      ctx->solver->push();
      scope = true;
      std::vector<SatLit> clause{prop_lit};
      if (rlive)
        clause.push_back(-ctx->conv->clausify(rlive_step()));
      else
        add_constraint_steps(*ctx, clause);
      ctx->solver->add_clause(clause);
    }
  }
  // Everything up to base belongs to the context and survives each round; only the items and the
  // remaining state literals are assumed anew.
  const std::size_t base = assumptions.size();
  Cube items = inputs;
  items.insert(items.end(), necessary.begin(), necessary.end());
  out = state;
  // Values below 1 count as 1, so at least one query is made.
  const int maxfail = std::max(1, options.ic3_cubegen_maxfail);
  const int maxiter = std::max(1, options.ic3_cubegen_maxiter);
  int fails = 0;
  // The items' literals in the context, shuffled as the items would be.
  std::vector<SatLit> item_lits;
  item_lits.reserve(items.size());
  for (unsigned long l : items)
    item_lits.push_back(ctx->conv->lookup(l));
  // Each round assumes only what the last core kept, in a new order so that the solver may find
  // another core. Rounds that don't shrink the cube add up and are not reset: with maxfail 2,
  // sizes 10, 6, 6, 5, 5 stop after the fourth query.
  for (int t = 0; t < maxiter; ++t) {
    assumptions.resize(base);
    if (t >= 1) {
      if (order_branching)
        actsort(out, true);
      else
        shuffle(out);
      shuffle(item_lits);
    }
    assumptions.insert(assumptions.end(), item_lits.begin(), item_lits.end());
    for (unsigned long l : out)
      assumptions.push_back(ctx->conv->lookup(l));
    // No core exists after a satisfiable answer, so the cube of the previous round stands.
    if (solve(*ctx, false, false)) break;
    read_core(*ctx);
    const std::size_t before = out.size();
    Cube kept;
    for (unsigned long l : out)
      if (core_has(ctx->conv->lookup(l))) kept.push_back(l);
    out.swap(kept);
    if (out.size() >= before && ++fails >= maxfail) break;
  }
  if (scope) ctx->solver->pop();
  // The necessary literals were assumed as items in every round, so the cores rely on them and
  // they must return to the cube. Some may also have survived in out; sorting brings such
  // duplicates together for unique.
  out.insert(out.end(), necessary.begin(), necessary.end());
  std::sort(out.begin(), out.end(), cube_lt);
  if (!necessary.empty()) out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Returns the context used to lift bad states, building it on first use and again once its garbage
// reaches the threshold; a threshold of 0 turns rebuilding off. It also appends one assumption, so
// the caller must clear the vector beforehand.
IC3Solver& IC3::get_bad_lift_solver() {
  IC3Solver& ctx = bad_lift_context;
  if (!ctx.solver || (reset_threshold != 0 && ctx.garbage_count >= reset_threshold)) {
    // The property context's clauses but the lemmas: the constraint at
    // steps 0 to K and the property at steps 0 to K-1 under the constraint
    // label, the property at step K.
    bad_lift_prop_lit = send_property_ahead(ctx, bad_lift_constraint_label);
    if (options.sat_preproc) {
      // What a lifting query assumes or adds stays: the state, the inputs
      // and the constraint of every step.
      freeze_unrolled_inputs(ctx);
      if (bad_lift_constraint_label != 0) {
        std::vector<SatLit> steps;
        add_constraint_steps(ctx, steps);
        for (SatLit l : steps)
          ctx.solver->set_frozen(std::abs(l), true);
      }
      ScopedTimer timer(&preproc_time);
      ctx.solver->preprocess();
    }
    ctx.conv->gc();
  }
  // The constraint switched off; without one, the property holds at step K.
  if (bad_lift_constraint_label != 0)
    assumptions.push_back(-bad_lift_constraint_label);
  else
    assumptions.push_back(bad_lift_prop_lit);
  return ctx;
}

// Appends to out without clearing it and keeps the order, so next[i] belongs to cube[i]. Core
// reduction depends on that pairing. The low bit of a literal is its negation: 7 looks up the next
// value of 6 and negates it.
void IC3::get_next(const Cube& cube, Cube& out, int level) {
  (void)level;
  for (unsigned long l : cube) {
    const unsigned long next = model->next_value(l & ~1UL);
    out.push_back((l & 1UL) ? AigManager::aig_not(next) : next);
  }
}

// Builds the successor state by evaluating every next-state function in the model, and writes it
// over the current state variables.
void IC3::extract_succ(int level, Cube& out) {
  out.clear();
  IC3Solver& ctx = frame_context(level);
  for (unsigned long v : model->statevars()) {
    const SatValue value = ctx.solver->get_model_value(ctx.conv->lookup(model->next_value(v)));
    if (value == SAT_TRUE) out.push_back(v);
    if (value == SAT_FALSE) out.push_back(AigManager::aig_not(v));
  }
}

void IC3::set_sat_relevant(int level, const Cube& cube) {
  if (!options.ic3_sat_relevant) return;
  ScopedTimer timer(&relevant_time);
  IC3Solver& ctx = frame_context(level);
  relevant_list.clear();
  relevant_list.push_back(&frame_relevant[level]);
  // The solver only reads the sets it is given.
  for (unsigned long l : cube)
    relevant_list.push_back(
        const_cast<CnfConv::VarSet*>(&ctx.conv->relevant(model->next_value(l & ~1UL))));
  cube_relevant.clear();
  // The current-state variables are needed too, since the relative-induction clause is made of
  // them.
  for (unsigned long l : cube)
    cube_relevant.insert(std::abs(ctx.conv->lookup(l)));
  relevant_list.push_back(&cube_relevant);
  ctx.solver->set_relevant(relevant_list);
}

// Tries plain lookups first. At the first unconverted literal it drops what it has pushed and
// converts the whole cube: with 1 assumption present and the third of 4 literals unconverted, the
// size goes back from 3 to 1 and ends at 5. The order of lits is kept either way.
void IC3::clausify_assumptions(IC3Solver& ctx, const Cube& lits) {
  // Reading the clock costs more than looking up a converted literal.
  const std::size_t start = assumptions.size();
  for (unsigned long l : lits) {
    const SatLit sat = ctx.conv->lookup(l);
    if (sat == 0) {
      assumptions.resize(start);
      ScopedTimer clausify(&clausify_time);
      for (unsigned long x : lits)
        assumptions.push_back(ctx.conv->clausify(x));
      return;
    }
    assumptions.push_back(sat);
  }
}

// Returns true if no state of frame level - 1, outside the cube itself when ic3_relind is set,
// steps into the cube. Then out, if given, receives the reduced cube and out_level the level it
// holds at. On false, out is filled only with want_model, and must then not be null: with the
// successor state if use_succ, else with a lifted predecessor.
bool IC3::try_blocking(const Cube& cube, int level, Cube* out, int* out_level, bool want_model,
                       Cube* out_inputs, bool use_succ) {
  ScopedTimer timer(&try_blocking_time);
  ++num_try_blocking;
  if (level == 1 && extension_mode())
    return try_blocking_rlive_aux(cube, out, out_level, want_model, out_inputs);
  assumptions.clear();
  IC3Solver& ctx = get_frame_solver(level - 1, true);
  Cube c = cube;
  if (order_branching) actsort(c, true);
  Cube next;
  // The query's source states lie in frame level - 1.
  get_next(c, next, level - 1);
  // Converted before the push, so that new CNF clauses are not lost when the scope is popped.
  clausify_assumptions(ctx, next);
  if (options.ic3_relind) {
    ctx.solver->push();
    add_cube_as_clause(ctx, c, 0);
    ++ctx.garbage_count;
  }
  const bool sat = solve(ctx, !want_model, true);
  if (!sat) return try_blocking_reduce_aux(ctx, level, c, next, out, out_level);
  if (want_model) {
    Cube state, inputs;
    if (use_succ)
      extract_succ(level - 1, *out);
    else
      extract_model(level - 1, state, inputs);
    // Popped only after the model has been read, and before generalize_model runs queries of its
    // own.
    if (options.ic3_relind) ctx.solver->pop();
    if (!use_succ) {
      out->clear();
      generalize_model(level - 1, state, inputs, &next, *out);
      if (out_inputs) *out_inputs = inputs;
    }
  } else if (options.ic3_relind) {
    ctx.solver->pop();
  }
  return false;
}

// Finishes an unsatisfiable query. The caller's scope is still open on entry and is closed on both
// paths, after the core has been read.
bool IC3::try_blocking_reduce_aux(IC3Solver& ctx, int level, const Cube& cube, const Cube& next,
                                  Cube* out, int* out_level) {
  if (!out) {
    if (options.ic3_relind) ctx.solver->pop();
    return true;
  }
  read_core(ctx, options.ic3_indgen_core);
  if (options.ic3_relind) ctx.solver->pop();
  Cube reduced;
  for (std::size_t i = 0; i < cube.size(); ++i)
    if (!options.ic3_indgen_core || core_has(ctx.conv->lookup(next[i]))) reduced.push_back(cube[i]);
  // A lemma must not exclude an initial state, and dropping literals may have let one in.
  if (is_initial(reduced)) {
    const Core core(core_lits.begin(), core_lits.end());
    ensure_not_initial(ctx, reduced, cube, next, core);
    *out_level = level;
  } else if (!options.ic3_indgen_core || !options.ic3_single_trans_solver) {
    *out_level = level;
  } else {
    *out_level = depth;
    // Looks for the lowest frame whose label the proof used; the lemma then holds one level above
    // it. For level 2 with label 3 the lowest in the core, out_level is 4, capped at depth. If no
    // label was used, the lemma depends on no frame and goes to depth.
    for (int i = level - 1; i < static_cast<int>(frames.size()) - 1; ++i)
      if (core_has(frame_label(ctx, i))) {
        *out_level = i + 1;
        break;
      }
    *out_level = std::min(*out_level, depth);
  }
  *out = reduced;
  return true;
}

// True if some initial state lies in the cube. Overwrites the shared assumptions.
bool IC3::is_initial(const Cube& cube) {
  if (extension_mode()) return is_initial_extension(cube);
  IC3Solver& init = contexts[0];
  assumptions.clear();
  for (unsigned long l : cube)
    assumptions.push_back(init.conv->lookup(l));
  return solve(init, false, false);
}

// Starts again from the full cube and drops literals outside the core while the rest still
// excludes all initial states. Core literals always stay, which keeps the cube blocked. Take a, b,
// c, d with b in the core and c false initially: a goes, c stays because b, d alone meets an
// initial state, d goes, leaving b, c. The full cube must itself exclude the initial states.
void IC3::ensure_not_initial(IC3Solver& ctx, Cube& reduced, const Cube& cube, const Cube& next,
                             const Core& core) {
  if (extension_mode()) {
    Core all = core;
    ensure_not_initial_extension(reduced, cube, all);
    return;
  }
  IC3Solver& init = contexts[0];
  assumptions.clear();
  std::vector<bool> removed(cube.size(), false);
  std::size_t p = 0;
  while (p < cube.size()) {
    if (removed[p] || in_core(core, ctx.conv->lookup(next[p]))) {
      ++p;
      continue;
    }
    for (std::size_t q = 0; q < cube.size(); ++q)
      if (q != p && !removed[q]) assumptions.push_back(init.conv->lookup(cube[q]));
    const bool sat = solve(init, true, true);
    assumptions.clear();
    if (sat) {
      ++p;
    } else {
      removed[p] = true;
      p = 0;
    }
  }
  reduced.clear();
  for (std::size_t q = 0; q < cube.size(); ++q)
    if (!removed[q]) reduced.push_back(cube[q]);
}

// A purely syntactic test without a solver call: false only means that no single active lemma at
// this level or above subsumes the cube.
bool IC3::is_blocked(const Cube& cube, int level) {
  const FrameCube fc(cube);
  for (std::size_t f = static_cast<std::size_t>(std::max(level, 0)); f < frames.size(); ++f)
    for (const FrameCube& d : frames[f])
      if (d.active && d.subsumes(fc)) return true;
  return false;
}

// Sorts the caller's cube in place. The new lemma holds in frames 1 to level, so weaker lemmas
// there are redundant and are marked inactive.
void IC3::add_blocked_cube(Cube& cube, int level) {
  ++num_added_cubes;
  std::sort(cube.begin(), cube.end(), cube_lt);
  const FrameCube fc(cube);
  const std::uint64_t need = fc.signature;
  const int nframes = static_cast<int>(frames.size());
  for (int f = 1; f <= level; ++f) {
    Frame& frame = frames[f];
    std::uint64_t* signatures = signatures_of(static_cast<std::size_t>(f)).data();
    const std::size_t count = frame.size();
    for (std::size_t i = 0; i < count; ++i) {
      // A lemma subsumes only those whose variables include its own (the
      // empty one, of signature 0, is left to subsumes).
      if ((need & ~signatures[i]) != 0) continue;
      FrameCube& d = frame[i];
      if (!d.active || !fc.subsumes(d)) continue;
      d.active = false;
      // The signature cache is refreshed only when its size differs from the frame's, so a retired
      // lemma has to be zeroed here.
      signatures[i] = 0;
      ++num_subsumed_cubes;
      ++frame_dead_count[f];
      if (f < nframes) {
        if (options.ic3_single_trans_solver)
          contexts[1].garbage_count += static_cast<std::uint64_t>(nframes - f);
        else
          for (int i = f + 1; i <= nframes; ++i)
            ++contexts[i].garbage_count;
      }
      if (options.ic3_indgen_order == 1)
        for (unsigned long l : d.lits)
          activity.of(l) -= 1.0f;
    }
    // Compacts once at least half the frame is dead: 10 lemmas with 5 dead qualify, with 4 they
    // don't. It waits for the scan to end because gc_frame moves the lemmas and clears the
    // signatures being read.
    if (!frames[f].empty() && gc_enabled && frames[f].size() <= 2 * frame_dead_count[f])
      gc_frame(f);
  }
  // Added last, or the scan would find the new lemma subsumed by itself.
  add_frame_clause(level, fc);
}

void IC3::gc_frame(int level) {
  ++num_gc_frame;
  Frame& frame = frames[level];
  frame.erase(
      std::remove_if(frame.begin(), frame.end(), [](const FrameCube& fc) { return !fc.active; }),
      frame.end());
  frame_dead_count[level] = 0;
  if (static_cast<std::size_t>(level) < frame_signatures.size())
    frame_signatures[static_cast<std::size_t>(level)].clear();
  if (options.ic3_sat_relevant) reset_frame_relevant(level);
}

std::vector<std::uint64_t>& IC3FrameStore::signatures_of(std::size_t f) {
  if (frame_signatures.size() < frames.size()) frame_signatures.resize(frames.size());
  std::vector<std::uint64_t>& signatures = frame_signatures[f];
  const Frame& frame = frames[f];
  if (signatures.size() != frame.size()) {
    signatures.clear();
    for (const FrameCube& d : frame)
      signatures.push_back(d.active ? d.signature : 0);
  }
  return signatures;
}

// Moves the lemma up while it can be blocked one level higher, taking over the smaller cube and
// any higher level each success yields. Both arguments are updated in place.
void IC3::push_forward(Cube& cube, int& level) {
  while (level < depth - 1) {
    set_sat_relevant(level, cube);
    Cube out;
    int out_level = level;
    // With prediction on, a failed push asks for the successor state, which record_ctp then stores
    // for this lemma and level.
    if (!try_blocking(cube, level + 1, &out, &out_level, predict_enabled, nullptr, true)) {
      if (predict_enabled) record_ctp(cube, level, out);
      break;
    }
    if (verbosity >= 3)
      options.logger().out() << "pushed forward from size " << cube.size() << " at depth " << level
                             << " to size " << out.size() << " at depth " << out_level << std::endl;
    cube = out;
    level = out_level;
  }
  // A lemma that ends equal to its best parent is a good one.
  const std::unordered_set<unsigned long> best = parent(cube, level - 1);
  if (std::all_of(cube.begin(), cube.end(), [&best](unsigned long l) { return best.count(l); }))
    reward(cube);
}

// Updates cube and level in place. The final cube is not recorded here; only the quick first lemma
// is.
void IC3::generalize_and_push_forward(Cube& cube, int& level) {
  ScopedTimer timer(&generalize_and_push_time);
  if (generalize_predict(cube, level)) {
    // The predicted lemma replaces the generalisation.
  } else if (options.ic3_indgen_mic) {
    if (options.ic3_indgen_mic_iter) {
      // A quick first lemma; MIC then starts from the level it reached.
      Cube first = cube;
      generalize_iter(first, level);
      push_forward(first, level);
      // Since first is a subset of cube, the full cube is blocked at the raised level as well, so
      // MIC may start there.
      add_blocked_cube(first, level);
    }
    generalize_mic(cube, level, 0);
  } else {
    generalize_iter(cube, level);
  }
  push_forward(cube, level);
}

} // namespace tenic3
