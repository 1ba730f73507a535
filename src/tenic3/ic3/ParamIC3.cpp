// Parametric IC3: parameters, regions of counterexamples and their blocking
// clauses, the cardinality bound, the layered search and the statistics.
#include "tenic3/ic3/ParamIC3.h"

#include "tenic3/model/Cardinality.h"
#include "tenic3/model/Params.h"

#include <algorithm>
#include <ostream>
#include <memory>
#include <sstream>

namespace tenic3 {

namespace {

// Extends the IC3 loop so that a counterexample removes a set of parameter values instead of
// ending the run. A bad state is turned into a region, reported, and stored negated in clauses;
// the property counts as violated only when nothing can be blocked or no initial state survives.
// Contexts set up later receive the stored clauses through send_clauses. In monotonic mode a bound
// on the number of false parameters can limit the search, and prove_layers repeats it with a
// growing bound, using a new engine per layer and passing results on through the model's
// constraint.
Options with_single_context(const Options& options) {
  Options copy = options;
  copy.ic3_single_trans_solver = true;
  return copy;
}

SatLit var_of(SatLit lit) {
  return lit < 0 ? -lit : lit;
}

} // namespace

// A constant true atmost_constraint means that there is no bound. With layering off the bound is a
// fixed number; with layering on it is a number held in fresh variables.
ParamIC3::ParamIC3(const Options& opts, Model* m, std::uint64_t p)
    : IC3(with_single_context(opts), m, p), atmost_constraint(m->aig_mgr->aig_true()),
      prefer_params(opts.paramic3_params_monotonic_preferred) {
  param_set.max_load_factor(1.0f);
  param_probs.max_load_factor(1.0f);
  if (!options.paramic3_params_list.empty()) {
    params = read_parameters(model, options.paramic3_params_list, false);
    param_set.insert(params.begin(), params.end());
    if (!options.paramic3_params_prob.empty()) {
      std::istringstream probs(options.paramic3_params_prob);
      double value;
      std::size_t j = 0;
      // Probabilities pair by position with params as read_parameters returned them, so the sort
      // below has to stay after this loop.
      while (probs >> value) {
        if (j >= params.size()) throw Prover::error("too many probabilities");
        if (value < 0.0 || value > 1.0) throw Prover::error("invalid probability value");
        param_probs[AigManager::aig_var_index(params[j])] = value;
        ++j;
      }
      if (j < params.size()) throw Prover::error("too few probabilities");
    }
  }
  std::sort(params.begin(), params.end(), aig_lt);
  const int atmost = options.paramic3_monotonic_atmost;
  const int layering = options.paramic3_monotonic_layering;
  if (options.paramic3_monotonic && (atmost >= 0 || layering != 0)) {
    std::vector<unsigned long> negated;
    for (unsigned long x : params)
      negated.push_back(AigManager::aig_not(x));
    if (layering == 0) {
      atmost_constraint =
          make_atmost(model, negated, static_cast<unsigned>(atmost), options.paramic3_card_adder);
      atmost_bound = atmost;
    } else {
      atmost_bound = 1;
      const unsigned bits = get_atmost_num_bits(negated);
      for (unsigned b = 0; b < bits; ++b)
        bound_vars.push_back(model->aig_mgr->aig_var(model->next_var_index++));
      // The constraint is built over the bare variables; make_atmost_bound later overwrites
      // bound_bits with literals that tie those variables to a number.
      bound_bits = bound_vars;
      atmost_constraint = make_atmost(model, negated, bound_bits);
    }
  }
}

// ---- the contexts ----

void ParamIC3::send_clauses(IC3Solver& ctx, SatLit lit) {
  std::vector<SatLit> clause;
  for (const auto& c : clauses) {
    clause.clear();
    // With a label, the clause (a or b) is stored as (not lit or a or b), so it binds only in
    // queries that assume lit.
    if (lit != 0) clause.push_back(-lit);
    for (unsigned long l : c)
      clause.push_back(ctx.conv->clausify(l));
    ctx.solver->add_clause(clause);
  }
}

void ParamIC3::send_init(IC3Solver& ctx, SatLit lit) {
  IC3::send_init(ctx, lit);
  send_clauses(ctx, lit);
}

void ParamIC3::reset_trans_solver(IC3Solver& ctx, int k) {
  IC3::reset_trans_solver(ctx, k);
  send_clauses(ctx, 0);
}

void ParamIC3::send_monotonic(IC3Solver& ctx) {
  for (unsigned long x : params) {
    const SatLit v = var_of(ctx.conv->clausify(x));
    // Preferring true steers the solver to models with few false parameters, hence to shorter
    // region cubes that block more valuations at once.
    if (prefer_params) ctx.solver->add_preferred(v, SAT_TRUE);
    // Freezing keeps the variable through solver simplification, because blocking clauses added
    // later mention it again.
    ctx.solver->set_frozen(v, true);
  }
  for (unsigned long b : bound_vars)
    ctx.solver->set_frozen(var_of(ctx.conv->clausify(b)), true);
  if (atmost_constraint != model->aig_mgr->aig_true()) {
    const SatLit c = ctx.conv->clausify(atmost_constraint);
    ctx.solver->set_frozen(var_of(c), true);
    ctx.solver->add_clause({c});
  }
}

void ParamIC3::new_frame() {
  IC3::new_frame();
  IC3Solver& ctx = prop_context();
  if (monotonic()) {
    ctx.solver->clear_preferred();
    send_monotonic(ctx);
    // Each new frame starts again from the smallest bound. Without bound variables the counter has
    // no effect on the queries.
    atmost_bound = 1;
  }
  send_clauses(ctx, 0);
}

IC3Solver& ParamIC3::get_prop_solver(bool violated) {
  IC3Solver& ctx = IC3::get_prop_solver(violated);
  // The last assumption of the base class is taken off and put back so that it stays last, behind
  // the bound's literals. The list must not be empty here.
  const SatLit last = query_assumptions().back();
  query_assumptions().pop_back();
  assume_atmost_bound(ctx);
  query_assumptions().push_back(last);
  return ctx;
}

// ---- the cardinality bound ----

void ParamIC3::make_atmost_bound(unsigned long bound) {
  if (bound_vars.empty()) return;
  AigManager* mgr = model->aig_mgr;
  std::vector<unsigned long> digits(bound_vars.size());
  make_number(mgr, bound, digits);
  for (std::size_t i = 0; i < bound_vars.size(); ++i) {
    const unsigned long v = bound_vars[i], d = digits[i];
    // This is the equality of v and d: it means v where the digit is true and not v where it is
    // false. Assuming all of them fixes the variables to the bound.
    bound_bits[i] = AigManager::aig_not(mgr->aig_and(
        AigManager::aig_not(mgr->aig_and(v, d)),
        AigManager::aig_not(mgr->aig_and(AigManager::aig_not(v), AigManager::aig_not(d)))));
  }
}

void ParamIC3::assume_atmost_bound(IC3Solver& ctx) {
  for (unsigned long b : bound_bits)
    query_assumptions().push_back(ctx.conv->clausify(b));
}

// Changes nothing itself: it tells whether a higher bound could help, and the caller does the
// increment. It must follow an unsatisfiable query on ctx, whose core it reads. With no bound
// literal in the core, the query fails whatever the bound is, so a retry would be pointless.
bool ParamIC3::increase_atmost_bound(IC3Solver& ctx) {
  const int atmost = options.paramic3_monotonic_atmost;
  if (atmost >= 0 && atmost_bound >= atmost) return false;
  if (bound_bits.empty()) return false;
  std::unordered_set<SatLit, Hasher> core;
  ctx.solver->get_unsat_core(core);
  // An assumption took part when its negation is in the core.
  for (std::size_t i = bound_bits.size(); i-- > 0;)
    if (core.count(-ctx.conv->lookup(bound_bits[i]))) return true;
  return false;
}

// ---- bad cubes and regions ----

bool ParamIC3::get_bad_cube(Cube* out) {
  ScopedTimer timer(bad_cube_timer());
  for (;;) {
    query_assumptions().clear();
    // bound_bits must be rebuilt before get_prop_solver, which assumes them.
    make_atmost_bound(static_cast<unsigned long>(atmost_bound < 0 ? 0 : atmost_bound));
    IC3Solver& ctx = get_prop_solver(true);
    if (solve(ctx, false, false)) {
      Cube state;
      Cube& inputs = last_bad_inputs();
      inputs.clear();
      extract_model(top_frame(), state, inputs);
      out->clear();
      if (prop_constraint_label() != 0)
        *out = state;
      else
        generalize_model(top_frame(), state, inputs, nullptr, *out);
      return true;
    }
    if (!increase_atmost_bound(ctx)) return false;
    ++atmost_bound;
  }
}

void ParamIC3::get_model_necessary(int level, const Cube& state, const Cube& inputs,
                                   const Cube* succ, Cube& out) {
  IC3::get_model_necessary(level, state, inputs, succ, out);
  if (succ) return;
  // Parameters that the base class left out are added back, because block_bad_region reads the
  // region from the parameter literals of the cube. Matching by variable avoids a duplicate.
  for (unsigned long l : state) {
    const unsigned long v = AigManager::aig_positive(l);
    if (!param_set.count(v)) continue;
    bool present = false;
    for (unsigned long o : out)
      if (AigManager::aig_positive(o) == v) present = true;
    if (!present) out.push_back(l);
  }
  std::sort(out.begin(), out.end(), aig_lt);
}

// False can also mean that a region was just blocked and the queue emptied, so the search goes on.
bool ParamIC3::is_cex(ProofObligationQueue& queue) {
  if (!IC3::is_cex(queue)) return false;
  return block_bad_region(queue);
}

bool ParamIC3::block_bad_region(ProofObligationQueue& queue) {
  const Cube& cube = *queue.top()->cube;
  if (verbosity > 1) options.logger().out() << "C: " << cube2str(cube) << std::endl;
  // The region is built in place, first as a cube for the callback and then negated into a clause.
  // For the cube (a, not b, s) with parameters a and b, the region is (a, not b) and the clause
  // (not a or b). In monotonic mode the region is (not b) and the clause is just b, which excludes
  // b false for either value of a.
  clauses.emplace_back();
  Cube& region = clauses.back();
  for (unsigned long l : cube) {
    if (!param_set.count(AigManager::aig_positive(l))) continue;
    if (monotonic() && !AigManager::aig_is_negated(l)) continue;
    region.push_back(l);
  }
  if (region_callback && !region_callback->on_region(region)) throw Interrupted{1};
  for (unsigned long& l : region)
    l = AigManager::aig_not(l);
  // There is nothing to block: the cube names no parameter or, in monotonic mode, the property
  // fails with no parameter false, and so by assumption everywhere.
  if (region.empty()) return true;
  if (!add_blocking_clause(region)) return true;
  ++num_bad_regions;
  if (monotonic()) {
    // Zero stands for no region yet, since a counted region has at least one literal.
    if (min_region_size == 0 || min_region_size > region.size()) min_region_size = region.size();
    if (max_region_size < region.size()) max_region_size = region.size();
  }
  // The pending obligations belong to the search for a path that the new clause excludes.
  queue.clear();
  const int interval = options.paramic3_params_prob_interval;
  if (outer_clauses && interval > 0 && num_bad_regions % static_cast<unsigned>(interval) == 0 &&
      !options.paramic3_params_prob.empty()) {
    const double p = compute_current_prob();
    // Probability moves from missing to current while the sum stays the same: from 0.10 and 0.30,
    // a new value of 0.15 leaves 0.25 missing.
    missing_prob = current_prob + missing_prob - p;
    current_prob = p;
    if (verbosity > 0) print_prob("cprob: current = ");
    if (reached_prob_threshold()) throw Interrupted{0};
  }
  return false;
}

bool ParamIC3::add_blocking_clause(Cube& clause) {
  if (verbosity > 1) options.logger().out() << "R: " << cube2str(clause) << std::endl;
  IC3Solver& init = init_context();
  std::vector<SatLit> lits;
  for (unsigned long l : clause)
    lits.push_back(init.conv->clausify(l));
  init.solver->add_clause(lits);
  // The assumption list is shared, so a caller in the middle of its own queries must rebuild it
  // afterwards.
  query_assumptions().clear();
  // Asks whether an initial state still satisfies the clauses. On failure the clause stays in the
  // init context, and frame 0 is left alone.
  if (!solve(init, false, false)) return false;
  IC3Solver& frame = frame_context(0);
  lits.clear();
  for (unsigned long l : clause)
    lits.push_back(frame.conv->clausify(l));
  frame.solver->add_clause(lits);
  return true;
}

bool ParamIC3::block_bad_init_region(IC3Solver& ctx) {
  clauses.emplace_back();
  std::vector<unsigned long>& region = clauses.back();
  for (unsigned long x : params) {
    const SatLit l = ctx.conv->lookup(x);
    // A parameter without a literal in this context is left out, so the region covers both of its
    // values.
    const SatValue v = l == 0 ? SAT_UNDEF : ctx.solver->get_model_value(l);
    if (v == SAT_FALSE) region.push_back(AigManager::aig_not(x));
    if (v == SAT_TRUE && !monotonic()) region.push_back(x);
  }
  if (region_callback && !region_callback->on_region(region)) throw Interrupted{1};
  if (region.empty()) return false;
  std::vector<SatLit> lits;
  for (unsigned long& l : region) {
    l = AigManager::aig_not(l);
    lits.push_back(ctx.conv->lookup(l));
  }
  // The caller's context needs the clause too, since add_blocking_clause reaches only the init
  // context and frame 0.
  ctx.solver->add_clause(lits);
  ++num_bad_regions;
  if (monotonic()) {
    if (min_region_size == 0 || min_region_size > region.size()) min_region_size = region.size();
    if (max_region_size < region.size()) max_region_size = region.size();
  }
  Cube clause = region;
  return add_blocking_clause(clause);
}

// Looks for violations in steps 0 to k, in a context of its own. A satisfiable query blocks a
// region and repeats the same step, a failure caused by the bound raises it and repeats, and i
// advances only when neither applies.
bool ParamIC3::check_init() {
  IC3Solver local;
  IC3Solver::reset(local, model->aig_mgr, factory, options, false);
  send_init(local, 0);
  const int k = unroll_depth();
  send_constraint(local, k, nullptr, 0);
  // Slot 0 is reserved for the negated property of step i; the bound's literals follow it.
  query_assumptions().assign(1, 0);
  if (monotonic()) send_monotonic(local);
  if (verbosity > 0) options.logger().out() << "   0 : 0 [0]" << std::endl;
  make_atmost_bound(static_cast<unsigned long>(atmost_bound < 0 ? 0 : atmost_bound));
  assume_atmost_bound(local);
  std::uint64_t iterations = 0;
  for (int i = 0; i <= k;) {
    query_assumptions()[0] = -get_prop(local, &unroll, i, false);
    if (verbosity > 0 && ++iterations % 100 == 0) {
      options.logger().out() << " ... : 0";
      print_frames_extra();
      options.logger().out() << std::endl;
    }
    if (solve(local, false, false)) {
      if (!block_bad_init_region(local)) {
        build_init_cex(local, static_cast<std::uint64_t>(i));
        return false;
      }
      // add_blocking_clause emptied the list, so this recreates slot 0 before the bound is assumed
      // again.
      query_assumptions().resize(1);
      assume_atmost_bound(local);
      continue;
    }
    if (increase_atmost_bound(local)) {
      ++atmost_bound;
      make_atmost_bound(static_cast<unsigned long>(atmost_bound));
      // Here the resize drops the literals of the old bound, which contradict those of the new
      // one.
      query_assumptions().resize(1);
      assume_atmost_bound(local);
      continue;
    }
    ++i;
  }
  return true;
}

// In monotonic mode, three regions with one to two literals print as [3<1,2>].
void ParamIC3::print_frames_extra() {
  options.logger().out() << " [" << num_bad_regions;
  if (monotonic())
    options.logger().out() << '<' << min_region_size << ',' << max_region_size << '>';
  options.logger().out() << ']';
}

// ---- results ----

bool ParamIC3::get_final_invariant(Clauses* out) {
  Clauses result = clauses;
  // Short clauses come first because a clause can be subsumed only by one that is no longer: {a}
  // is kept and then drops {a, b}. A layer run by prove_layers skips this and returns its full
  // list.
  if (options.paramic3_monotonic_layering == 0 && !outer_clauses) {
    std::sort(result.begin(), result.end(),
              [](const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
                return a.size() < b.size();
              });
    Clauses kept;
    for (auto& c : result) {
      std::sort(c.begin(), c.end(), aig_lt);
      bool subsumed = false;
      for (const auto& k : kept)
        if (subsumes(k, c, true)) subsumed = true;
      if (!subsumed) kept.push_back(c);
    }
    result.swap(kept);
  }
  *out = result;
  return true;
}

// Gives the base engine's invariant, not the blocking clauses that get_final_invariant returns in
// this class.
bool ParamIC3::get_invariant_clauses(Clauses* out) {
  const int saved = options.ic3_unroll;
  options.ic3_unroll = 0;
  const bool ok = IC3::get_final_invariant(out);
  options.ic3_unroll = saved;
  return ok;
}

Stats ParamIC3::get_stats() {
  Stats s = IC3::get_stats();
  add_stat(s, "num_bad_regions", static_cast<unsigned long>(num_bad_regions));
  return s;
}

void ParamIC3::update_stats(const ParamIC3& o) {
  add_stat_counts(o);
  num_bad_regions += o.num_bad_regions;
}

// ---- the layered search ----

Verdict ParamIC3::prove() {
  if (!monotonic() || options.paramic3_monotonic_layering == 0) return IC3::prove();
  return prove_layers();
}

// Decides whether the layers can stop. With layering 1, one query asks whether the blocking
// clauses and the layer's invariant together exclude a violation, and the invariant is handed back
// to seed the next layer. Otherwise a plain IC3 run decides; it needs no blocking argument,
// because prove_layers has already put those clauses on the model.
bool ParamIC3::invariant_is_ok(ParamIC3& layer, const Clauses& blocking, Clauses& invariant) {
  invariant.clear();
  if (options.paramic3_monotonic_layering == 1) {
    layer.get_invariant_clauses(&invariant);
    IC3Solver ctx;
    IC3Solver::reset(ctx, model->aig_mgr, factory, options, false);
    const SatLit p = get_prop(ctx, &unroll, options.ic3_unroll, true);
    std::vector<SatLit> lits;
    for (const Clauses* list : {&blocking, static_cast<const Clauses*>(&invariant)})
      for (const auto& c : *list) {
        lits.clear();
        for (unsigned long l : c)
          lits.push_back(ctx.conv->clausify(l));
        ctx.solver->add_clause(lits);
      }
    ctx.solver->add_clause({-p});
    query_assumptions().clear();
    return !solve(ctx, false, false);
  }
  IC3 plain(options, model, prop);
  return plain.prove() == Verdict::HOLDS;
}

Verdict ParamIC3::prove_layers() {
  ScopedTimer timer(prove_timer());
  // IC3::prove() is not called on this object, so factory is set here for the context that
  // invariant_is_ok creates.
  factory = options.sat_factory();
  if (!factory) throw Prover::error("unknown SAT solver " + options.sat_solver);
  const unsigned long saved_constraint = model->constraint();
  current_prob = 0;
  missing_prob = 1.0;
  const int layering = options.paramic3_monotonic_layering;
  Clauses invariant;
  Verdict result = Verdict::HOLDS;
  for (;;) {
    Options copy = options;
    // With layering off and a fixed bound, the layer's prove() takes the IC3 route instead of
    // coming back here.
    copy.paramic3_monotonic_layering = 0;
    copy.paramic3_monotonic_atmost = atmost_bound;
    ParamIC3 layer(copy, model, prop);
    layer.outer_clauses = &clauses;
    layer.current_prob = current_prob;
    layer.missing_prob = missing_prob;
    if (layering == 1) layer.set_initial_clauses(invariant);
    if (region_callback) layer.set_param_region_callback(region_callback);
    Verdict r;
    try {
      r = layer.prove();
      update_stats(layer);
    } catch (const Interrupted& e) {
      update_stats(layer);
      if (verbosity > 0) {
        if (e.by_callback)
          options.logger().out() << "interrupted by callback function" << std::endl;
        else
          options.logger().out() << "reached bound on the probability error ("
                                 << options.paramic3_params_prob_err << ")" << std::endl;
      }
      // A requested stop also ends in HOLDS; clauses then contains what the finished layers found.
      result = Verdict::HOLDS;
      break;
    }
    if (r != Verdict::HOLDS) {
      // A layer whose parameters are all bad answers with a counterexample:
      // it becomes the run's, read while the earlier layers' constraints
      // are still on the model.
      if (r == Verdict::VIOLATED) {
        Trace steps;
        const int loop = layer.get_counterexample_trace(&steps);
        if (loop != -2) set_final_trace(std::move(steps), loop);
      }
      result = r;
      break;
    }
    Clauses found;
    layer.get_final_invariant(&found);
    for (const auto& c : found) {
      clauses.push_back(c);
      // Later layers run under these clauses, so they do not meet the same regions again.
      model->add_aiger_constraint(clauses_to_aig(model->aig_mgr, Clauses{c}));
    }
    if (region_callback && !region_callback->on_layer(static_cast<std::uint32_t>(atmost_bound))) {
      if (verbosity > 0) options.logger().out() << "interrupted by callback function" << std::endl;
      break;
    }
    // With the option at -1 this never matches, as the bound starts at 1 and only grows.
    if (atmost_bound == options.paramic3_monotonic_atmost) break;
    // A layer that lets every parameter be false searched the whole space
    // (on a model without parameters the first one does): a further layer
    // would search it again.
    if (atmost_bound >= static_cast<int>(params.size())) break;
    if (invariant_is_ok(layer, clauses, invariant)) break;
    ++atmost_bound;
    if (!options.paramic3_params_prob.empty()) {
      current_prob = compute_current_prob();
      // The bound has just been raised, so after layer 1 this covers the unblocked valuations with
      // two or more parameters false.
      missing_prob = estimate_missing_prob(static_cast<unsigned long>(atmost_bound));
      if (verbosity > 0) print_prob("lprob: current = ");
      if (reached_prob_threshold()) {
        if (verbosity > 0)
          options.logger().out() << "reached bound on the probability error ("
                                 << options.paramic3_params_prob_err << ")" << std::endl;
        break;
      }
    }
  }
  model->set_aiger_constraint(saved_constraint);
  if (!options.paramic3_params_prob.empty() && verbosity > 0)
    options.logger().out() << "final probability = " << compute_current_prob() << std::endl;
  return result;
}

// ---- the certificate ----

bool param_certificate(const Options& options, Model* model, std::uint64_t prop,
                       const Prover::Clauses& blocking, unsigned long* region,
                       Prover::Clauses* invariant) {
  AigManager& m = *model->aig_mgr;
  unsigned long r = clauses_to_aig(&m, blocking);
  // A bound of 0 restricts the region to the single valuation with every parameter true.
  if (options.paramic3_monotonic_atmost >= 0) {
    std::vector<unsigned long> negated;
    for (unsigned long x : read_parameters(model, options.paramic3_params_list, true))
      negated.push_back(AigManager::aig_not(x));
    r = m.aig_and(r, make_atmost(model, negated,
                                 static_cast<unsigned>(options.paramic3_monotonic_atmost), false));
  }
  *region = r;
  invariant->clear();
  const unsigned long saved = model->constraint();
  model->add_aiger_constraint(r);
  bool proved = false;
  try {
    IC3 plain(options, model, prop);
    proved = plain.prove() == Verdict::HOLDS && plain.get_final_invariant(invariant);
  } catch (...) {
    // The model outlives this call, so its constraint is restored before the exception travels on.
    model->set_aiger_constraint(saved);
    throw;
  }
  model->set_aiger_constraint(saved);
  return proved;
}

} // namespace tenic3
