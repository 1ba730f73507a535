// IC3 in the service of the RLive liveness engine: the target is a fair
// state with a successor outside the shoals found so far, the shoals are
// excluded from every frame, and in extension mode the search starts from
// the successors of a reached state, frame 0 being refined lazily.
#include "tenic3/ic3/IC3.h"

#include "tenic3/utils/Utils.h"

#include <algorithm>
#include <cstdlib>

namespace tenic3 {

namespace {

typedef std::unordered_set<SatLit, Hasher> Core;

// The literal of l's variable at the next state, with l's sign.
unsigned long next_lit(const Model& model, unsigned long l) {
  const unsigned long n = model.next(AigManager::aig_positive(l));
  return AigManager::aig_is_negated(l) ? AigManager::aig_not(n) : n;
}

} // namespace

void IC3::set_rlive(const RLiveData& data) {
  rlive = &data;
  next_map.clear();
  rlive_cnfdata = AigManager::new_CnfData();
  rlive_owns_cnfdata = true;
}

unsigned long IC3::rlive_step() {
  // The successor must satisfy the constraint too: a state whose only
  // successors break it ends every run, and a shoal proved from such a
  // state would be empty, so the search would reach the state again.
  AigManager& m = *model->aig_mgr;
  const unsigned long succ =
      m.aig_and(rlive_next_constraint(), AigManager::aig_not(rlive_next(rlive->shoals)));
  return m.aig_and(model->trans_relation(), succ);
}

bool IC3::shoal_conjuncts(unsigned long shoal) {
  shoal_stack.clear();
  shoal_leaves.clear();
  shoal_stack.push_back(shoal);
  while (!shoal_stack.empty()) {
    const unsigned long a = shoal_stack.back();
    shoal_stack.pop_back();
    if (AigManager::aig_is_and(a)) {
      if (AigManager::aig_is_negated(a)) return false;
      const AigManager::Aig_* n = AigManager::aig_node(a);
      shoal_stack.push_back(n->right);
      shoal_stack.push_back(n->left);
    } else {
      shoal_leaves.push_back(a);
    }
  }
  return true;
}

void IC3::add_rlive_shoal(unsigned long shoal) {
  ScopedTimer timer(&clausify_time);
  const std::size_t n = contexts.size();
  if (n < 2) return; // not set up yet: the contexts will read the union
  IC3Solver& prop_ctx = contexts.back();
  std::vector<SatLit> clause;
  auto relevant_to_all = [this](const std::vector<SatLit>& lits) {
    for (CnfConv::VarSet& rel : frame_relevant)
      for (SatLit l : lits)
        rel.insert(std::abs(l));
  };
  if (shoal_conjuncts(shoal)) {
    for (std::size_t j = 1; j + 1 < n; ++j) {
      IC3Solver& ctx = contexts[j];
      clause.clear();
      for (unsigned long l : shoal_leaves)
        clause.push_back(-ctx.conv->clausify(l));
      ctx.solver->add_clause(clause);
      if (options.ic3_sat_relevant) relevant_to_all(clause);
    }
    clause.assign(1, -constraint_label);
    for (unsigned long l : shoal_leaves) {
      const unsigned long m = model->is_statevar(AigManager::aig_positive(l))
                                  ? next_lit(*model, l)
                                  : l; // a constant stays itself
      clause.push_back(-prop_ctx.conv->clausify(m));
    }
    prop_ctx.solver->add_clause(clause);
    return;
  }
  const unsigned long not_s = AigManager::aig_not(shoal);
  for (std::size_t j = 1; j + 1 < n; ++j) {
    IC3Solver& ctx = contexts[j];
    CnfConv conv(model->aig_mgr, ctx.solver.get(), options.cnf_algo, false,
                 options.ic3_sat_relevant);
    conv.set_cnfdata(rlive_cnfdata);
    for (unsigned long v : model->statevars())
      conv.set_label(v, std::abs(ctx.conv->lookup(v)));
    ctx.solver->add_clause({conv.clausify(not_s)});
    if (options.ic3_sat_relevant)
      for (CnfConv::VarSet& rel : frame_relevant) {
        const CnfConv::VarSet& cone = conv.relevant(not_s);
        rel.insert(cone.begin(), cone.end());
      }
  }
  prop_ctx.solver->add_clause({-constraint_label, prop_ctx.conv->clausify(rlive_next(not_s))});
}

void IC3::reset_init_solver_extension(IC3Solver& ctx) {
  ScopedTimer timer(&clausify_time);
  ctx.solver->add_clause({ctx.conv->clausify(model->trans_relation())});
  for (unsigned long v : model->statevars())
    ctx.solver->set_frozen(std::abs(ctx.conv->clausify(model->next(v))), true);
  for (unsigned long l : rlive->reached)
    ctx.solver->add_clause({ctx.conv->clausify(l)});
  ctx.solver->add_clause({ctx.conv->clausify(rlive_next_constraint())});
}

bool IC3::check_init_extension(IC3Solver& local) {
  AigManager& m = *model->aig_mgr;
  for (unsigned long l : rlive->reached)
    local.solver->add_clause({local.conv->clausify(l)});
  const unsigned long t = model->trans_relation();
  local.solver->add_clause({local.conv->clausify(t)});
  local.solver->add_clause({local.conv->clausify(rlive_next_constraint())});
  // A second step over fresh variables, whose successor must lie outside
  // the shoals.
  // The fair state s1 is a successor; the property there reads the inputs
  // of the step out of s1 (when it reads any).
  std::unordered_map<unsigned long, unsigned long> step2, region2, constraint3, prop2;
  int fresh = model->next_var_index;
  for (unsigned long v : model->statevars()) {
    const unsigned long nv = model->next(v);
    const unsigned long f = m.aig_var(fresh++);
    step2[v] = nv;
    step2[nv] = f;
    region2[v] = f;
    constraint3[v] = f;
    prop2[v] = nv;
  }
  for (unsigned long v : model->inputs()) {
    prop2[v] = step2[v] = m.aig_var(fresh++);
    constraint3[v] = m.aig_var(fresh++);
  }
  local.solver->add_clause(
      {local.conv->clausify(AigManager::aig_not(m.apply_subst(prop_aig(), prop2)))});
  local.solver->add_clause({local.conv->clausify(m.apply_subst(t, step2))});
  local.solver->add_clause(
      {local.conv->clausify(AigManager::aig_not(m.apply_subst(rlive->shoals, region2)))});
  local.solver->add_clause({local.conv->clausify(m.apply_subst(model->constraint(), constraint3))});
  assumptions.clear();
  if (!solve(local, false, false)) return true;
  trace.clear();
  trace.emplace_back();
  for (unsigned long v : model->statevars()) {
    const SatValue value = local.solver->get_model_value(local.conv->lookup(model->next(v)));
    trace.back().push_back(value == SAT_FALSE ? AigManager::aig_not(v) : v);
  }
  std::sort(trace.back().begin(), trace.back().end(), cube_lt);
  trace_final = true;
  trace_loop = -1;
  return false;
}

bool IC3::is_initial_extension(const Cube& cube) {
  IC3Solver& init = contexts[0];
  assumptions.clear();
  Cube next;
  for (unsigned long l : cube)
    next.push_back(next_lit(*model, l));
  clausify_assumptions(init, next);
  return solve(init, false, false);
}

void IC3::ensure_not_initial_extension(Cube& reduced, const Cube& cube, Core& core) {
  IC3Solver& init = contexts[0];
  const std::size_t first = reduced.size();
  for (unsigned long l : cube)
    if (std::find(reduced.begin(), reduced.end(), l) == reduced.end()) reduced.push_back(l);
  // The cube being blocked meets no successor of a reached state, so the
  // query is unsatisfiable and its core names the literals that keep it so.
  is_initial_extension(reduced);
  init.solver->get_unsat_core(core);
  Cube kept(reduced.begin(), reduced.begin() + static_cast<std::ptrdiff_t>(first));
  for (std::size_t i = first; i < reduced.size(); ++i)
    if (core.count(-init.conv->lookup(next_lit(*model, reduced[i])))) kept.push_back(reduced[i]);
  reduced.swap(kept);
}

bool IC3::try_blocking_rlive_aux(const Cube& cube, Cube* out, int* out_level, bool want_model,
                                 Cube* out_inputs) {
  Cube copy = cube;
  if (order_branching) actsort(copy, true);
  Cube cp;
  get_next(copy, cp, 0);
  IC3Solver& init = contexts[0];
  for (;;) {
    assumptions.clear();
    IC3Solver& ctx = get_frame_solver(0, true);
    clausify_assumptions(ctx, cp);
    if (options.ic3_relind) {
      ctx.solver->push();
      add_cube_as_clause(ctx, copy, 0);
      ++ctx.garbage_count;
    }
    // Exact: the predecessor is read from the model even when the caller
    // wants none.
    if (!solve(ctx, false, true)) return try_blocking_reduce_aux(ctx, 1, copy, cp, out, out_level);
    Cube st, inputs;
    extract_model(0, st, inputs);
    if (options.ic3_relind) ctx.solver->pop();
    Cube nx;
    for (unsigned long l : st)
      nx.push_back(next_lit(*model, l));
    assumptions.clear();
    clausify_assumptions(init, nx);
    if (solve(init, false, false)) {
      // A successor of a reached state: the cube has a real predecessor.
      if (want_model) {
        *out = st;
        std::sort(out->begin(), out->end(), cube_lt);
        if (out_inputs) *out_inputs = inputs;
      }
      return false;
    }
    Cube kept;
    if (options.ic3_indgen_core) {
      Core core;
      init.solver->get_unsat_core(core);
      for (std::size_t i = 0; i < st.size(); ++i)
        if (core.count(-init.conv->lookup(nx[i]))) kept.push_back(st[i]);
    } else {
      kept = st;
    }
    std::sort(kept.begin(), kept.end(), cube_lt);
    add_frame_clause(0, FrameCube(kept));
  }
}

} // namespace tenic3
