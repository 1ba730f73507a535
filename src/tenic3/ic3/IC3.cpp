/*
 * Builds, fills and rebuilds the SAT contexts that the engine queries, and searches the first K
 * steps for a counterexample. After initialize, the context list holds the initial states first,
 * then the frame contexts, and the property context last; new_frame extends it from the back.
 * add_frame_clause stores a lemma in its frame and sends it as a clause to the contexts that hold
 * that frame. A query collects literals in the shared `assumptions` vector through
 * get_frame_solver or get_prop_solver, which append to it, and solve then reads it without
 * emptying it. Variables that later queries assume or read from a model are frozen before a
 * context is preprocessed.
 */
#include "tenic3/ic3/IC3.h"

#include "tenic3/prover/Prover.h"
#include "tenic3/utils/Utils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <ostream>
#include <typeinfo>

namespace tenic3 {

namespace {

// SAT literals are signed integers, with -v for the negation of v, while freezing and the
// relevance sets work on the bare variable.
SatLit var_of(SatLit lit) {
  return std::abs(lit);
}

} // namespace

void give_back_freed_memory() {
  // A large solver leaves many small blocks behind (watch and occurrence
  // lists), which the allocator would otherwise keep for the process while
  // the next context grows beside them.
  malloc_trim(0);
}

void IC3Solver::reset(IC3Solver& ctx, AigManager* manager, SatSolverFactory* factory,
                      const Options& options, bool track_relevance) {
  // The converter holds a raw pointer to the solver, so it is destroyed first. Both are gone
  // before the new solver is created, so the old and the new one do not take up memory together.
  ctx.conv.reset();
  ctx.solver.reset();
  ctx.labels.clear();
  ctx.solver.reset(factory->new_satsolver(false));
  ctx.solver->set_random_seed(options.seed);
  ctx.conv = std::make_unique<CnfConv>(manager, ctx.solver.get(), options.cnf_algo, false,
                                       track_relevance);
  // A caller that needs another first_frame must set it after this call, as new_frame and
  // reset_trans_solver do.
  ctx.garbage_count = 0;
  ctx.first_frame = 0;
}

// The position in `labels` carries the meaning: frame_label finds a label by its frame number, so
// labels must be appended in frame order. Freezing keeps preprocessing from eliminating a variable
// that later queries assume.
SatLit IC3Solver::new_label(IC3Solver& ctx) {
  const SatLit l = ctx.solver->new_label_var();
  ctx.solver->set_frozen(l, true);
  ctx.labels.push_back(l);
  return l;
}

// The seed is widened with its sign before it becomes unsigned, so seed -1 gives a generator state
// of 2^64 - 1. Literal order 3 turns on both branching and refer-skipping, 4 refer-skipping alone
// and 5 branching alone. The activity manager points at a member of this object.
IC3::IC3(const Options& opts, Model* m, std::uint64_t p)
    : options(opts), model(m), prop(p), factory(nullptr), unroll(m, false),
      verbosity(opts.verbosity), cubegen_enabled(true), trace_final(false), trace_loop(-2),
      rng_state(static_cast<std::uint64_t>(static_cast<std::int64_t>(opts.seed))),
      order_branching(opts.ic3_indgen_order == 3 || opts.ic3_indgen_order == 5),
      order_refer_skipping(opts.ic3_indgen_order == 3 || opts.ic3_indgen_order == 4),
      predict_enabled(opts.ic3_indgen_predict), act_manager{&activity}, coi(m) {}

IC3::~IC3() {
  if (rlive_owns_cnfdata) AigManager::delete_CnfData(rlive_cnfdata);
}

// For a liveness property outside RLive mode this is the counter's current property, so the
// counter must be initialised or adopted before anything here is converted. An index without a
// property throws through at().
unsigned long IC3::prop_aig() const {
  const Property& p = model->properties().at(prop);
  return p.kind == Property::SAFETY || rlive ? p.formula : klive_counter.prop;
}

enum Property::kind IC3::prop_kind() const {
  return rlive ? Property::SAFETY : model->properties().at(prop).kind;
}

// The factory lookup comes first because each context reset uses it. An unknown solver name ends
// the run with an exception before the old trace is dropped.
void IC3::start_run() {
  factory = options.sat_factory();
  if (!factory) throw Prover::error("unknown SAT solver " + options.sat_solver);
  trace.clear();
  trace_final = false;
  trace_loop = -2;
}

// True means that everything was built; false means that an RLive search found its contexts in
// place and nothing was rebuilt. The order of the steps matters: the property formula must be
// settled before new_frame converts it, and context 0 must exist before its solver is asked for
// the default reset interval.
bool IC3::initialize() {
  start_run();
  // typeid yields the dynamic type here, so an engine derived from IC3 does not get the separate
  // lifting context even on a safety property.
  own_bad_lifting = typeid(*this) == typeid(IC3) && !rlive && prop_kind() != Property::LIVENESS;
  unrolled_inputs.clear();
  if (rlive) {
    // Called again by the RLive engine: the search resumes where it stopped.
    if (!contexts.empty()) return false;
    for (unsigned long v : model->statevars())
      step_map[v] = next_map[v] = model->next(v);
    // Each input takes a fresh variable index from the model, which changes the model. The early
    // return above keeps a resumed search from allocating a second set.
    for (unsigned long v : model->inputs())
      step_map[v] = model->aig_mgr->aig_var(model->next_var_index++);
  }
  if (prop_kind() == Property::LIVENESS) {
    if (!klive_adopted) klive_counter.init(model, model->properties().at(prop).formula);
    liveness_run = true;
  }
  contexts.emplace_back();
  // reset_init_solver works on the last context, so it has to run while context 0 is the sole
  // entry.
  reset_init_solver();
  // The slot new_frame makes frame 0's context; the property context comes
  // after it.
  contexts.emplace_back();
  // A negative option keeps the solver's own interval, a positive one replaces it, and 0 switches
  // off the rebuilds triggered by garbage.
  reset_threshold = static_cast<std::uint64_t>(contexts.front().solver->default_reset_interval());
  if (options.ic3_sat_reset >= 0)
    reset_threshold = static_cast<std::uint64_t>(options.ic3_sat_reset);
  if (options.ic3_indgen_order == 1) {
    const auto& vars = model->statevars();
    // Gives earlier state variables a higher starting activity, all below 1: four variables get
    // 0.75, 0.5, 0.25 and 0. Without state variables the loop does not run, so nothing is divided
    // by zero.
    const float n = static_cast<float>(vars.size());
    for (std::size_t k = 0; k < vars.size(); ++k)
      activity.of(vars[k]) = (n - 1.0f - static_cast<float>(k)) / n;
  }
  // The lasso search serves the k-liveness runs only.
  if (options.ic3_klive_bmc && !rlive && liveness_run) {
    // The companion search gets a copy, so these settings leave the engine's own options as they
    // are.
    Options bmc_options = options;
    bmc_options.verbosity = 0;
    bmc_options.maxdepth = 0;
    bmc_options.bmc_mindepth = 0;
    bmc_options.bmc_incr_unroll = false;
    klive_bmc = std::make_unique<BMC>(bmc_options, model, prop);
  }
  cubegen_enabled = options.ic3_cubegen;
  if (!cubegen_enabled && prop_kind() == Property::SAFETY && !rlive) coi.init(prop_aig());
  new_frame();
  IC3Solver::reset(lift_context, model->aig_mgr, factory, options, options.ic3_sat_relevant);
  send_statevars(lift_context);
  send_inputvars(lift_context);
  send_trans(lift_context, 0);
  return true;
}

// The per-frame vectors grow together, so index k is valid in each of them for every frame up to
// depth. With one context per frame, the last slot is reset to serve the new frame and an empty
// slot is appended for the property. The first call thus puts frame 0 in contexts[1] and the
// property in contexts[2]; the second puts frame 1 in contexts[2] and the property in contexts[3].
// That is the k + 1 which frame_context relies on.
void IC3::new_frame() {
  frames.emplace_back();
  depth = static_cast<int>(frames.size()) - 1;
  frame_dead_count.push_back(0);
  frame_relevant.emplace_back();
  ctp_succ.emplace_back();
  // Existing frame contexts need an entry for the new frame before a lemma is sent at that level.
  // The bounds leave out context 0 and the property context, whose labels do not follow the
  // frames.
  for (std::size_t i = 1; i + 1 < contexts.size(); ++i)
    IC3Solver::new_label(contexts[i]);
  if (contexts.size() == 2 || !options.ic3_single_trans_solver) {
    IC3Solver& ctx = contexts.back();
    IC3Solver::reset(ctx, model->aig_mgr, factory, options, options.ic3_sat_relevant);
    ctx.first_frame = static_cast<std::uint64_t>(depth);
    send_frame_context(ctx);
    contexts.emplace_back();
  } else {
    IC3Solver& ctx = contexts[1];
    send_frame(ctx, frames[depth], frame_label(ctx, depth));
    ctx.conv->gc();
    // In single-context mode the property context is kept if possible, which avoids unrolling and
    // converting the K steps again for each new frame.
    if (advance_prop_solver()) {
      if (options.ic3_sat_relevant) reset_frame_relevant(depth);
      return;
    }
  }
  reset_prop_solver();
  if (options.ic3_sat_relevant) reset_frame_relevant(depth);
}

// Asks for a property failure at step 0, then 1, up to K, so the first satisfiable query gives a
// shortest counterexample within that range. With K = 2 there are up to three queries, the last
// one under the constraints of steps 0, 1 and 2. The context is local and is freed on return.
bool IC3::check_init() {
  IC3Solver local;
  IC3Solver::reset(local, model->aig_mgr, factory, options, false);
  if (extension_mode()) return check_init_extension(local);
  send_init(local, 0);
  const int k = unroll_depth();
  const unsigned long c = model->constraint();
  if (options.sat_preproc && !rlive) return check_init_preprocessed(local);
  if (rlive) {
    // A fair initial state counts only with a successor outside the shoals.
    ScopedTimer timer(&clausify_time);
    local.solver->add_clause({local.conv->clausify(rlive_step())});
  }
  for (int i = 0; i <= k; ++i) {
    // A violation at step i needs the constraint at steps 0 to i only: a
    // path on which it fails later is still a counterexample.
    if (c != model->aig_mgr->aig_true() && !rlive)
      local.solver->add_clause({local.conv->clausify(unroll.unroll(c, i))});
    // The property is not asserted at earlier steps, because the preceding queries have already
    // shown that it cannot fail there.
    assumptions.assign(1, -get_prop(local, &unroll, i, false));
    // The query is exact because a true answer is followed by reading the model, which an
    // undecided approximate call could not supply.
    if (solve(local, false, false)) {
      build_init_cex(local, static_cast<std::uint64_t>(i));
      return false;
    }
  }
  return true;
}

bool IC3::check_init_preprocessed(IC3Solver& local) {
  // Every step is in the context before the first query, so that it is
  // preprocessed once; the constraint of step i is under a label of its
  // own, assumed by the queries of steps i and above only.
  const int k = unroll_depth();
  const unsigned long c = model->constraint();
  const bool constrained = c != model->aig_mgr->aig_true();
  std::vector<SatLit> failures, labels;
  for (int i = 0; i <= k; ++i) {
    if (constrained) {
      ScopedTimer timer(&clausify_time);
      // With K = 1, the query for step 0 assumes the first label and the failure at step 0, while
      // the query for step 1 assumes both labels and the failure at step 1.
      const SatLit label = local.solver->new_var();
      local.solver->set_frozen(label, true);
      local.solver->add_clause({-label, local.conv->clausify(unroll.unroll(c, i))});
      labels.push_back(label);
    }
    failures.push_back(-get_prop(local, &unroll, i, false));
  }
  // A counterexample reads the latches and inputs of every step (those the
  // steps' formulas hold; step 0 is the model's own variables).
  for (int i = 0; i <= k; ++i)
    for (const std::vector<unsigned long>* vars : {&model->statevars(), &model->inputs()})
      for (unsigned long v : *vars)
        if (const unsigned long u = i == 0 ? v : unroll.unrolled(v, i))
          if (const SatLit l = local.conv->lookup(u)) local.solver->set_frozen(var_of(l), true);
  {
    ScopedTimer timer(&preproc_time);
    local.solver->preprocess();
  }
  for (int i = 0; i <= k; ++i) {
    // Takes the labels of steps 0 to i. Without a constraint the label list is empty, so the range
    // must be empty too.
    assumptions.assign(labels.begin(), labels.begin() + (constrained ? i + 1 : 0));
    assumptions.push_back(failures[static_cast<std::size_t>(i)]);
    if (solve(local, false, false)) {
      build_init_cex(local, static_cast<std::uint64_t>(i));
      return false;
    }
  }
  return true;
}

// Values are looked up under the unrolled variable of step i but recorded as literals of the
// model's own variable, so all steps of the trace use the same variables. A variable that was not
// converted, or that the model leaves undefined, is left out, so a step can be partial. Steps are
// appended to the trace, which start_run has emptied.
void IC3::build_init_cex(IC3Solver& ctx, std::uint64_t k) {
  auto append = [&](std::vector<unsigned long>& step, unsigned long v, int i) {
    const SatLit l = ctx.conv->lookup(unroll.unroll(v, i));
    if (l == 0) return;
    const SatValue value = ctx.solver->get_model_value(l);
    if (value == SAT_UNDEF) return;
    step.push_back(value == SAT_FALSE ? AigManager::aig_not(v) : v);
  };
  for (std::uint64_t i = 0; i <= k; ++i) {
    trace.emplace_back();
    std::vector<unsigned long>& step = trace.back();
    for (unsigned long v : model->statevars())
      append(step, v, static_cast<int>(i));
    for (unsigned long v : model->inputs())
      append(step, v, static_cast<int>(i));
    std::sort(step.begin(), step.end(), cube_lt);
  }
  trace_final = true;
  trace_loop = -1;
}

// Converting here also creates the SAT variables that add_cube_as_clause later looks up without
// converting, so this must happen before a context receives lemmas that way.
void IC3::send_statevars(IC3Solver& ctx) {
  for (unsigned long v : model->statevars())
    ctx.solver->set_frozen(var_of(ctx.conv->clausify(v)), true);
}

void IC3::send_inputvars(IC3Solver& ctx) {
  for (unsigned long v : model->inputs())
    ctx.solver->set_frozen(var_of(ctx.conv->clausify(v)), true);
}

// Step 0 is covered by send_inputvars. An input the unrolled formulas do not use has no SAT
// variable, and lookup then answers 0.
void IC3::freeze_unrolled_inputs(IC3Solver& ctx) {
  for (int i = 1; i <= unroll_depth(); ++i)
    for (unsigned long v : model->inputs())
      if (const SatLit l = ctx.conv->lookup(unroll.unroll(v, i)))
        ctx.solver->set_frozen(var_of(l), true);
}

// Asserts nothing: each next-state value is a function of state and inputs, so converting the
// functions is enough to express a successor cube by their literals. A nonzero `lit` is merely
// frozen and does not guard a clause.
void IC3::send_trans(IC3Solver& ctx, SatLit lit) {
  ScopedTimer timer(&clausify_time);
  if (lit != 0) ctx.solver->set_frozen(var_of(lit), true);
  for (unsigned long v : model->statevars())
    ctx.solver->set_frozen(var_of(ctx.conv->clausify(model->next_value(v))), true);
  // This reads the model's own property kind rather than prop_kind, so it also applies in RLive
  // mode on a liveness property.
  if (model->properties().at(prop).kind == Property::LIVENESS)
    ctx.solver->set_frozen(var_of(ctx.conv->clausify(prop_aig())), true);
}

// Adds one clause per state variable: its initial formula, or "not lit, or the formula" when a
// label is given, so that the initial states can be switched off.
void IC3::send_init(IC3Solver& ctx, SatLit lit) {
  ScopedTimer timer(&clausify_time);
  if (lit != 0) ctx.solver->set_frozen(var_of(lit), true);
  for (unsigned long v : model->statevars()) {
    std::vector<SatLit>& clause = ctx.solver->clause;
    clause.clear();
    if (lit != 0) clause.push_back(-lit);
    const SatLit init = ctx.conv->clausify(model->init_formula(v));
    clause.push_back(init);
    ctx.solver->add_clause(clause);
  }
}

// Adds the constraint at steps 0 to n, n included. A null unroller stands for the engine's own,
// and a constant true constraint or a negative n adds nothing.
void IC3::send_constraint(IC3Solver& ctx, int n, ModelUnroll* unroller, SatLit lit) {
  const unsigned long c = model->constraint();
  if (c == model->aig_mgr->aig_true() || n < 0) return;
  ModelUnroll* u = unroller ? unroller : &unroll;
  for (int i = 0; i <= n; ++i) {
    const SatLit l = ctx.conv->clausify(u->unroll(c, i));
    if (lit != 0)
      ctx.solver->add_clause({-lit, l});
    else
      ctx.solver->add_clause({l});
  }
}

// The returned literal is not asserted; the caller picks its sign in an assumption or a clause.
// With n = 2, assert_steps and -ic3-relind set, and label L, the clauses are "not L or p0" and
// "not L or p1", and the literal of p2 is returned. With n = 0 the unroller is not used and may be
// null.
SatLit IC3::get_prop(IC3Solver& ctx, ModelUnroll* unroller, int n, bool assert_steps,
                     SatLit label) {
  ScopedTimer timer(&clausify_time);
  unsigned long p = prop_aig();
  if (n > 0) {
    if (assert_steps && options.ic3_relind)
      for (int i = 0; i < n; ++i) {
        const SatLit l = ctx.conv->clausify(unroller->unroll(p, i));
        ctx.solver->set_frozen(var_of(l), true);
        if (label != 0)
          ctx.solver->add_clause({-label, l});
        else
          ctx.solver->add_clause({l});
      }
    p = unroller->unroll(p, n);
  }
  const SatLit result = ctx.conv->clausify(p);
  ctx.solver->set_frozen(var_of(result), true);
  return result;
}

// Takes the label itself and negates it, unlike add_cube_as_clause, which expects a literal that
// is already negated. Inactive lemmas are skipped, which is how a rebuilt context sheds its dead
// clauses.
void IC3::send_frame(IC3Solver& ctx, const Frame& frame, SatLit lit) {
  std::vector<SatLit>& clause = ctx.solver->clause;
  for (const FrameCube& fc : frame) {
    if (!fc.active) continue;
    clause.clear();
    if (lit != 0) clause.push_back(-lit);
    for (unsigned long l : fc.lits)
      clause.push_back(-ctx.conv->clausify(l));
    ctx.solver->add_clause(clause);
  }
}

// The label is returned instead of being added to `labels`, because entry 0 of the property
// context is the label of the top frame. RLive mode needs one even without a constraint, to guard
// the step formula.
SatLit IC3::get_prop_constraint_label(IC3Solver& ctx) {
  if (model->constraint() == model->aig_mgr->aig_true() && !rlive) return 0;
  const SatLit l = ctx.solver->new_var();
  ctx.solver->set_frozen(l, true);
  return l;
}

// The label literal goes in as given: to guard a clause by label 7 the caller passes -7. A frame
// whose lemmas are unlabelled has label 0, and its negation is still 0, so the clause stays
// unguarded.
void IC3::add_cube_as_clause(IC3Solver& ctx, const Cube& cube, SatLit label) {
  std::vector<SatLit>& clause = ctx.solver->clause;
  clause.clear();
  if (label != 0) clause.push_back(label);
  for (unsigned long l : cube)
    clause.push_back(-ctx.conv->lookup(l));
  ctx.solver->add_clause(clause);
}

void IC3::reset_init_solver() {
  IC3Solver& ctx = contexts.back();
  IC3Solver::reset(ctx, model->aig_mgr, factory, options, false);
  send_statevars(ctx);
  send_constraint(ctx, 0, nullptr, 0);
  if (extension_mode())
    reset_init_solver_extension(ctx);
  else
    send_init(ctx, 0);
  ctx.conv->gc();
}

SatLit IC3::send_property_ahead(IC3Solver& ctx, SatLit& label) {
  // The property context, with its unrolled steps, is the largest.
  const bool replaced = ctx.solver != nullptr;
  IC3Solver::reset(ctx, model->aig_mgr, factory, options, false);
  if (replaced) give_back_freed_memory();
  send_statevars(ctx);
  send_inputvars(ctx);
  const int k = unroll_depth();
  label = get_prop_constraint_label(ctx);
  if (rlive) {
    ScopedTimer timer(&clausify_time);
    ctx.solver->add_clause({-label, ctx.conv->clausify(rlive_step())});
  } else if (label != 0) {
    send_constraint(ctx, k, nullptr, label);
  }
  return get_prop(ctx, &unroll, k, true, label);
}

// Together the literals say that the constraint fails at some step from 0 to K; for K = 1 they are
// "not c0" and "not c1". The context must have converted those steps, as send_property_ahead does
// when there is a constraint.
void IC3::add_constraint_steps(IC3Solver& ctx, std::vector<SatLit>& clause) {
  for (int i = 0; i <= unroll_depth(); ++i)
    clause.push_back(-ctx.conv->lookup(unroll.unroll(model->constraint(), i)));
}

// Sends no lemmas: new_frame calls this while the top frame is still empty, and add_frame_clause
// adds later ones under the label made at the end. The freezing must precede the preprocessing,
// and the unit clauses must follow it.
void IC3::reset_prop_solver() {
  IC3Solver& ctx = contexts.back();
  prop_lit = send_property_ahead(ctx, constraint_label);
  if (own_bad_lifting && options.sat_preproc) {
    // Only the bad-cube search asks this context (its lifting has one of
    // its own): the gates of the unrolled steps may be eliminated; the
    // state and the inputs of every step, read from its models, stay.
    freeze_unrolled_inputs(ctx);
    ScopedTimer timer(&preproc_time);
    ctx.solver->preprocess();
  }
  if (own_bad_lifting) {
    // Every query of this context assumes the constraint and the failure
    // at step K (get_prop_solver(true)). As unit clauses before the
    // preprocessing they would let it eliminate more of the unrolled
    // steps, which made the bad-cube queries slower.
    if (constraint_label != 0) ctx.solver->add_clause({constraint_label});
    // From here on this context can answer questions about violations alone: assuming the property
    // literal would contradict this unit clause.
    ctx.solver->add_clause({-prop_lit});
  }
  IC3Solver::new_label(ctx);
  ctx.conv->gc();
}

// Runs after depth was raised, so the former top frame is depth - 1. With a threshold of 1000, a
// count of 990 and 15 active lemmas in that frame, the count becomes 1005 and the caller has to
// rebuild, which sets it back to zero.
bool IC3::advance_prop_solver() {
  IC3Solver& ctx = contexts.back();
  if (!ctx.solver || ctx.labels.empty()) return false;
  // The lemmas of the former top frame become garbage of the context.
  for (const FrameCube& fc : frames[depth - 1])
    if (fc.active) ++ctx.garbage_count;
  if (reset_threshold != 0 && ctx.garbage_count >= reset_threshold) return false;
  // The unrolled property keeps its clauses; only the top frame's label is
  // new (the old one is switched off for good).
  const SatLit old = ctx.labels[0];
  // The list is emptied so that the new label becomes entry 0, where get_prop_solver and
  // add_frame_clause look for the top frame's label.
  ctx.labels.clear();
  ctx.solver->release(-old);
  IC3Solver::new_label(ctx);
  return true;
}

// Expects a context fresh from a reset, with first_frame set and depth up to date. The label list
// must match frame_label: in RLive mode the RLive label comes first, then one entry per frame from
// 0 to depth, so with depth 2 the label of frame 2 is entry 3. Without RLive it is entry 2.
void IC3::send_frame_context(IC3Solver& ctx) {
  send_statevars(ctx);
  send_inputvars(ctx);
  send_constraint(ctx, 0, nullptr, 0);
  if (rlive) IC3Solver::new_label(ctx);
  for (int i = 0; i <= depth; ++i) {
    if (options.ic3_single_trans_solver)
      IC3Solver::new_label(ctx);
    else
      ctx.labels.push_back(0);
  }
  // The initial states belong to frame 0 alone, so a context that starts at a higher frame must
  // not receive them.
  if (ctx.first_frame == 0 && !extension_mode()) send_init(ctx, frame_label(ctx, 0));
  if (rlive) {
    // The current state lies outside every shoal found so far.
    ScopedTimer timer(&clausify_time);
    const SatLit region = ctx.conv->clausify(rlive->shoals);
    // The clause is guarded by the RLive label so that get_frame_solver can switch the exclusion
    // off along with the lemmas.
    ctx.solver->add_clause({-ctx.labels[0], -region});
  }
  if (options.sat_preproc) {
    // The next-state functions have to be converted and frozen before preprocessing, because later
    // queries refer to their literals.
    send_trans(ctx, 0);
    ScopedTimer timer(&preproc_time);
    ctx.solver->preprocess();
  }
  // The lemmas come after the preprocessing: they are over state variables,
  // which it keeps, and thousands of them would only be compared with each
  // other by its subsumption checks.
  for (int k = static_cast<int>(ctx.first_frame); k <= depth; ++k)
    send_frame(ctx, frames[k], frame_label(ctx, k));
  ctx.conv->gc();
}

void IC3::reset_trans_solver(IC3Solver& ctx, int k) {
  ScopedTimer timer(&reset_trans_time);
  ++num_reset_trans;
  if (verbosity > 2) options.logger().out() << "resetting trans solver " << k << std::endl;
  // The reset sets first_frame to 0, which would make a context of a higher frame take in the
  // initial states and the lemmas of lower frames.
  const std::uint64_t first = ctx.first_frame;
  IC3Solver::reset(ctx, model->aig_mgr, factory, options, options.ic3_sat_relevant);
  ctx.first_frame = first;
  send_frame_context(ctx);
  // The rebuilt context numbers its SAT variables anew, so the stored relevance sets no longer
  // fit. A single context serves all frames, hence all their sets are renewed.
  if (options.ic3_sat_relevant) {
    if (options.ic3_single_trans_solver)
      for (int i = 0; i <= depth; ++i)
        reset_frame_relevant(i);
    else
      reset_frame_relevant(k);
  }
}

// The top frame's own context is not examined. In single-context mode each k leads to the same
// context, but the first rebuild sets its count to zero, so it is not rebuilt again in the same
// pass.
void IC3::reset_garbage_contexts() {
  if (reset_threshold == 0) return;
  for (int k = 0; k < depth; ++k) {
    IC3Solver& ctx = frame_context(k);
    if (ctx.garbage_count >= reset_threshold) reset_trans_solver(ctx, k);
  }
}

// Stores the lemma first and then updates whatever mirrors the frames: signatures, lemma log, SAT
// contexts, activities and relevance sets. The level must be that of an existing frame, and the
// literals must already be known to the contexts.
void IC3::add_frame_clause(int level, const FrameCube& cube) {
  frames[level].push_back(cube);
  if (static_cast<std::size_t>(level) < frame_signatures.size()) {
    std::vector<std::uint64_t>& signatures = frame_signatures[static_cast<std::size_t>(level)];
    // Kept in step when it was; otherwise built again at its next use.
    if (signatures.size() + 1 == frames[level].size())
      signatures.push_back(cube.active ? cube.signature : 0);
  }
  if (reuse_ctps) {
    if (lemma_log.size() >= kLemmaLogLimit) {
      // The log is bounded: the kept counterexamples are found again.
      lemma_log.clear();
      // Kept counterexamples and seen steps carry stamps that are positions in the log. Once the
      // log restarts at zero those stamps mean nothing, so everything stamped has to go with it.
      lemma_log_masks.clear();
      seen_steps.clear();
      std::fill(seen_valid.begin(), seen_valid.end(), 0);
      seen_next = 0;
      for (Frame& frame : frames)
        for (FrameCube& fc : frame)
          fc.ctp.clear();
    }
    const std::size_t words = state_words();
    lemma_masks.resize(2 * words);
    const bool packed = cube_masks(cube.lits, lemma_masks.data(), lemma_masks.data() + words);
    // Without state variables there are no mask words, so there is no first word to read.
    if (words == 0) {
      lemma_log.push_back({level, packed, 0, 0});
    } else {
      const auto ones = lemma_masks.begin(), zeros = ones + static_cast<std::ptrdiff_t>(words);
      // With 130 state variables there are 3 words per mask: words 0 to 2 are the ones and 3 to 5
      // the zeros. The entry keeps words 0 and 3, while words 1, 2, 4 and 5 go to the shared array
      // in that order.
      lemma_log_masks.insert(lemma_log_masks.end(), ones + 1, zeros);
      lemma_log_masks.insert(lemma_log_masks.end(), zeros + 1, lemma_masks.end());
      lemma_log.push_back({level, packed, *ones, *zeros});
    }
  }
  for (std::size_t i = 1; i + 1 < contexts.size(); ++i) {
    IC3Solver& ctx = contexts[i];
    // Frames are stored by delta, so a lemma of frame 2 also restricts frames 0 and 1, and each
    // context starting at frame 2 or below receives it.
    if (ctx.first_frame <= static_cast<std::uint64_t>(level))
      add_cube_as_clause(ctx, cube.lits, -frame_label(ctx, level));
  }
  if (level == depth) {
    IC3Solver& ctx = contexts.back();
    add_cube_as_clause(ctx, cube.lits, -ctx.labels[0]);
  }
  if (options.ic3_indgen_order == 1) act_manager.count(cube.lits);
  // The lemma takes part in the queries of frames 1 to `level`, so its variables become relevant
  // in each. They are looked up per context because SAT numbering differs between contexts.
  if (options.ic3_sat_relevant && level >= 1)
    for (int i = 1; i <= level; ++i) {
      IC3Solver& ctx = frame_context(i);
      for (unsigned long l : cube.lits)
        frame_relevant[i].insert(var_of(ctx.conv->lookup(l)));
    }
}

// Appends to `assumptions`, so the caller must have emptied it or put its own literals there on
// purpose. In single-context mode with four frames, level 2 activated assumes the labels of frames
// 2 and 3; without `activate` all four labels are assumed false.
IC3Solver& IC3::get_frame_solver(int level, bool activate) {
  IC3Solver& ctx = frame_context(level);
  // The labels of the frames below `level` stay open: a label occurs only
  // negated and is never branched on, so an open one leaves its lemmas out
  // as its negation would, without a decision level per frame.
  if (options.ic3_single_trans_solver)
    for (int i = activate ? level : 0; i < static_cast<int>(frames.size()); ++i) {
      const SatLit l = frame_label(ctx, i);
      assumptions.push_back(activate ? l : -l);
    }
  if (rlive) assumptions.push_back(activate ? ctx.labels[0] : -ctx.labels[0]);
  return ctx;
}

// The three literals switch together: a violation query assumes the top frame, the constraint and
// the failure at step K, and the other form assumes the opposite of each. A context without a
// constraint contributes two literals.
IC3Solver& IC3::get_prop_solver(bool violated) {
  IC3Solver& ctx = contexts.back();
  const SatLit top = ctx.labels[0];
  assumptions.push_back(violated ? top : -top);
  if (constraint_label != 0) assumptions.push_back(violated ? constraint_label : -constraint_label);
  assumptions.push_back(violated ? -prop_lit : prop_lit);
  return ctx;
}

// An option of 0 or more is the limit itself. A negative one gives a minimum, raised to the mean
// plus two standard deviations of the sampled decision counts: with -100, a mean of 150 and a
// deviation of 40 the limit is 230, while a mean of 20 and a deviation of 10 leave it at 100.
std::uint64_t IC3::approx_decision_limit() const {
  const int v = options.ic3_sat_approx;
  if (v >= 0) return static_cast<std::uint64_t>(v);
  // Widening before the negation keeps the smallest int from overflowing.
  std::uint64_t limit = static_cast<std::uint64_t>(-static_cast<long long>(v));
  if (decision_samples > 0) {
    const double sd = decision_samples > 1
                          ? std::sqrt(decision_m2 / static_cast<double>(decision_samples - 1))
                          : 0.0;
    const double raised = std::trunc(2.0 * sd + decision_mean);
    if (raised > static_cast<double>(limit)) limit = static_cast<std::uint64_t>(raised);
  }
  return limit;
}

// False is a definite answer. True from an approximate call may merely mean that the decision
// limit was reached, so a caller that reads a model has to ask for an exact one.
bool IC3::solve(IC3Solver& ctx, bool approx, bool learn) {
  const double start = get_monotonic_time_sec();
  const bool use_approx = approx && options.ic3_sat_approx != 0;
  bool sat;
  if (use_approx) {
    ++num_sat_calls_approx;
    sat = ctx.solver->solve_approx(assumptions, approx_decision_limit()) != SAT_FALSE;
  } else {
    sat = ctx.solver->solve(assumptions);
  }
  const double elapsed = std::max(0.0, get_monotonic_time_sec() - start);
  ++num_sat_calls;
  sat_time += elapsed;
  if (sat) {
    ++num_sat_calls_sat;
    sat_time_sat += elapsed;
  } else {
    sat_time_unsat += elapsed;
    // The samples that set the approximate limit come from exact, unsatisfiable queries whose
    // caller asked for learning.
    if (learn && !approx) {
      // Welford's running mean and sum of squared deviations.
      const double x = static_cast<double>(ctx.solver->num_decisions());
      ++decision_samples;
      const double delta = x - decision_mean;
      decision_mean += delta / static_cast<double>(decision_samples);
      // The second factor uses the mean just updated. For samples 4 and 8 the mean goes from 4 to
      // 6 and the sum grows by 4 * 2 = 8, which gives a sample variance of 8.
      decision_m2 += delta * (x - decision_mean);
    }
    if (use_approx) ++num_sat_calls_approx_unsat;
  }
  sat_conflicts += ctx.solver->num_conflicts();
  sat_decisions += ctx.solver->num_decisions();
  sat_propagations += ctx.solver->num_propagations();
  return sat;
}

// Collects the SAT variables that matter to frame k: the cones of the constraint and the RLive
// region, plus those of the starting states for frame 0 or the lemma variables of frames k to
// depth for higher ones. They are variables of the frame's present context, so the set must be
// refilled after a rebuild.
void IC3::reset_frame_relevant(int k) {
  ScopedTimer timer(&relevant_time);
  IC3Solver& ctx = frame_context(k);
  CnfConv::VarSet& rel = frame_relevant[k];
  rel.clear();
  const unsigned long c = model->constraint();
  if (c != model->aig_mgr->aig_true()) {
    const CnfConv::VarSet& cone = ctx.conv->relevant(c);
    rel.insert(cone.begin(), cone.end());
  }
  if (rlive) {
    const CnfConv::VarSet& cone = ctx.conv->relevant(rlive->shoals);
    rel.insert(cone.begin(), cone.end());
  }
  if (k == 0 && extension_mode()) {
    // In extension mode frame 0 has no initial-state clauses, so the literals of the reached cube
    // take the place of the initial formulas.
    for (unsigned long l : rlive->reached) {
      const CnfConv::VarSet& cone = ctx.conv->relevant(l);
      rel.insert(cone.begin(), cone.end());
    }
  } else if (k == 0) {
    for (unsigned long v : model->statevars()) {
      const CnfConv::VarSet& cone = ctx.conv->relevant(model->init_formula(v));
      rel.insert(cone.begin(), cone.end());
    }
  } else {
    for (int f = k; f <= depth; ++f)
      for (const FrameCube& fc : frames[f])
        for (unsigned long l : fc.lits)
          rel.insert(var_of(ctx.conv->lookup(l)));
  }
}

// Restricts the lifting context to the cones of the successor's next-state literals and the
// variables of the cube itself. The cube's literals must already be converted in that context.
void IC3::set_sat_relevant(int level, const Cube& cube, const Cube& succ_next) {
  (void)level;
  ScopedTimer timer(&relevant_time);
  relevant_list.clear();
  // The solver only reads the sets it is given.
  for (unsigned long l : succ_next)
    relevant_list.push_back(const_cast<CnfConv::VarSet*>(&lift_context.conv->relevant(l)));
  cube_relevant.clear();
  for (unsigned long l : cube)
    cube_relevant.insert(var_of(lift_context.conv->lookup(l)));
  // The set is a member, so the pointer stored in the list remains valid after this method
  // returns.
  relevant_list.push_back(&cube_relevant);
  lift_context.solver->set_relevant(relevant_list);
}

} // namespace tenic3
