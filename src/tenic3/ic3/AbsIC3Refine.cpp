// The two refinements of IC3 over a localisation abstraction. The BMC
// refinement unrolls the concrete model backwards along the abstract
// counterexample, each step constrained by the frame of its distance from
// the initial states, with the transitions of the latches invisible there
// as assumptions: a satisfiable unrolling is a real counterexample, the
// core of an unsatisfiable one names the latches to make visible. The IC3
// refinement runs a concrete IC3 one frame deeper, seeded with the
// abstract lemmas, and makes visible the latches its new lemmas need.
#include "tenic3/ic3/AbsIC3.h"

#include "tenic3/utils/Utils.h"

#include <algorithm>
#include <cstdlib>

namespace tenic3 {

namespace {

typedef std::unordered_set<SatLit, Hasher> Core;

// IC3 on the concrete model, driven step by step by the refinement. Its
// frames start deeper than the shortest paths it has to find, so an
// obligation above level 0 may meet the initial states: that is a real
// counterexample too, never a cube to block (its lemma would exclude an
// initial state).
class RefIC3 : public IC3 {
public:
  RefIC3(const Options& options, Model* model, std::uint64_t prop) : IC3(options, model, prop) {}
  ~RefIC3() override = default;

  bool is_cex(ProofObligationQueue& queue) override {
    const ProofObligation* o = queue.top();
    return o->level == 0 || is_initial(*o->cube);
  }

  // What the refinement reads of the nested run and the one setting it changes.
  using IC3::disable_gc;
  using IC3::lemma_frames;
  using IC3::top_frame;
};

std::size_t index_of(unsigned long v) {
  return static_cast<std::size_t>(AigManager::aig_var_index(v));
}

} // namespace

void AbsIC3::init_bmc_sink() {
  if (bmc_sink) return;
  bmc_sink = std::make_unique<BmcCnfSink>();
  bmc_sink->new_var(); // template variable 0 is no literal
  CnfConv conv(model->aig_mgr, bmc_sink.get(), options.cnf_algo, false, false);
  for (unsigned long v : model->statevars()) {
    bmc_sink->bind(v, conv);
    bmc_sink->bind(model->next(v), conv);
  }
  for (unsigned long v : model->inputs())
    bmc_sink->bind(v, conv);
  bmc_eq_lits.clear();
  for (unsigned long v : model->statevars())
    bmc_eq_lits.push_back(conv.clausify(latch_eq(v)));
}

void AbsIC3::refine_bmc_add_frame(SatSolver& solver, CnfConv& conv, int level) {
  if (level < 0) return;
  if (level == 0) {
    for (unsigned long v : model->statevars())
      solver.add_clause({conv.clausify(model->init_formula(v))});
    return;
  }
  const std::vector<Frame>& frames = lemma_frames();
  for (std::size_t f = static_cast<std::size_t>(level); f < frames.size(); ++f)
    for (const FrameCube& fc : frames[f]) {
      if (!fc.active) continue;
      std::vector<SatLit> clause;
      for (unsigned long l : fc.lits)
        clause.push_back(-conv.clausify(l));
      solver.add_clause(clause);
    }
}

bool AbsIC3::refine_cex_bmc(const ProofObligation& po) {
  ScopedTimer timer(&refinement_time);
  ++num_refinements;
  std::unique_ptr<SatSolver> solver(factory->new_satsolver(false));
  init_bmc_sink();
  const std::vector<unsigned long>& latches = model->statevars();
  const std::vector<unsigned long>& inputs = model->inputs();
  const unsigned long constraint = model->constraint();
  const bool constrained = constraint != model->aig_mgr->aig_true();
  // Step 0 violates the property; step s lies s transitions before it, at
  // distance a(s) = steps - 1 - s from the initial state.
  const int steps = static_cast<int>(po.length()) + unroll_depth();
  auto distance = [steps](int s) { return steps - 1 - s; };
  std::vector<std::vector<SatLit>> latch_vars(static_cast<std::size_t>(steps)),
      input_vars(static_cast<std::size_t>(steps));
  auto make_step = [&](int s, CnfConv& conv) {
    auto fresh = [&solver] {
      const SatLit v = solver->new_var();
      solver->set_frozen(v, true);
      return v;
    };
    std::vector<SatLit>& lv = latch_vars[static_cast<std::size_t>(s)];
    std::vector<SatLit>& iv = input_vars[static_cast<std::size_t>(s)];
    for (unsigned long v : latches) {
      lv.push_back(fresh());
      conv.set_label(v, lv.back());
    }
    for (unsigned long v : inputs) {
      iv.push_back(fresh());
      conv.set_label(v, iv.back());
    }
  };
  {
    CnfConv conv(model->aig_mgr, solver.get(), options.cnf_algo, true, false);
    make_step(0, conv);
    solver->add_clause({-conv.clausify(prop_aig())});
    if (constrained) solver->add_clause({conv.clausify(constraint)});
    // The violating state lies in the frame of its distance as well; this
    // puts it in the initial states when the path has no transition.
    refine_bmc_add_frame(*solver, conv, distance(0));
  }
  std::vector<SatLit> assumptions;
  // One row per abstract step: its frame, and per latch the assumed
  // equality literal (0 where the transition is asserted).
  std::vector<std::pair<int, std::vector<SatLit>>> rows;
  BmcCnfSink& sink = *bmc_sink;
  bool unsat = false;
  for (int s = 1; s < steps && !unsat; ++s) {
    CnfConv conv(model->aig_mgr, solver.get(), options.cnf_algo, true, false);
    std::fill(sink.mapping.begin(), sink.mapping.end(), 0);
    make_step(s, conv);
    const std::vector<SatLit>& prev = latch_vars[static_cast<std::size_t>(s - 1)];
    for (std::size_t i = 0; i < latches.size(); ++i) {
      sink.mapping[static_cast<std::size_t>(sink.var_of_index[index_of(model->next(latches[i]))])] =
          prev[i];
      sink.mapping[static_cast<std::size_t>(sink.var_of_index[index_of(latches[i])])] =
          latch_vars[static_cast<std::size_t>(s)][i];
    }
    for (std::size_t j = 0; j < inputs.size(); ++j)
      sink.mapping[static_cast<std::size_t>(sink.var_of_index[index_of(inputs[j])])] =
          input_vars[static_cast<std::size_t>(s)][j];
    const int a = distance(s);
    refine_bmc_add_frame(*solver, conv, a);
    if (constrained) solver->add_clause({conv.clausify(constraint)});
    sink.copy_clauses(*solver);
    const bool concrete = a >= top_frame();
    std::vector<SatLit> row;
    for (std::size_t i = 0; i < latches.size(); ++i) {
      const SatLit e = sink.translate(bmc_eq_lits[i], *solver);
      if (concrete || refinement_vars[static_cast<std::size_t>(a)].count(latches[i])) {
        solver->add_clause({e});
        row.push_back(0);
        continue;
      }
      solver->set_frozen(std::abs(e), true);
      row.push_back(e);
      assumptions.push_back(e);
    }
    if (!concrete) rows.emplace_back(a, std::move(row));
    unsat = !solver->solve(assumptions);
  }
  if (!unsat && solver->solve(assumptions)) {
    // A real counterexample, from the initial state to the violation.
    Trace trace;
    for (int s = steps - 1; s >= 0; --s) {
      trace.emplace_back();
      Cube& step = trace.back();
      auto read = [&](unsigned long v, SatLit var) {
        const SatValue value = solver->get_model_value(var);
        if (value == SAT_TRUE) step.push_back(v);
        if (value == SAT_FALSE) step.push_back(AigManager::aig_not(v));
      };
      for (std::size_t j = 0; j < inputs.size(); ++j)
        read(inputs[j], input_vars[static_cast<std::size_t>(s)][j]);
      for (std::size_t i = 0; i < latches.size(); ++i)
        read(latches[i], latch_vars[static_cast<std::size_t>(s)][i]);
      std::sort(step.begin(), step.end(), cube_lt);
    }
    set_final_trace(std::move(trace), -1);
    return false;
  }
  Core core;
  solver->get_unsat_core(core);
  if (options.aic3_ref_bmc_maxiter != 1) {
    // Cut the assumptions down to their core, in shuffled orders, until a
    // pass drops none or the iterations run out.
    for (int c = 1;; ++c) {
      if (assumptions.empty()) break;
      std::vector<SatLit> kept;
      for (SatLit e : assumptions)
        if (core.count(-e)) kept.push_back(e);
      if (kept.size() == assumptions.size()) break;
      assumptions.swap(kept);
      core.clear();
      for (std::size_t i = 0; i < assumptions.size(); ++i)
        std::swap(assumptions[i],
                  assumptions[i + rng_draw(static_cast<std::uint32_t>(assumptions.size() - i))]);
      solver->solve(assumptions);
      solver->get_unsat_core(core);
      if (options.aic3_ref_bmc_maxiter > 0 && c + 1 >= options.aic3_ref_bmc_maxiter) break;
    }
  }
  // Each latch whose transition the core needed becomes visible from the
  // frame of that step up.
  for (const auto& [frame, row] : rows)
    for (std::size_t i = 0; i < row.size(); ++i)
      if (row[i] != 0 && core.count(-row[i])) make_visible(latches[i], frame);
  return true;
}

bool AbsIC3::refine_cex_ic3(const ProofObligation& po) {
  (void)po;
  ScopedTimer timer(&refinement_time);
  ++num_refinements;
  const int d = top_frame();
  Options nested_options = options;
  nested_options.verbosity = 0;
  nested_options.ic3_single_trans_solver = true;
  nested_options.ic3_klive_bmc = false;
  // The nested run looks as far ahead as this one: the abstract bad cube
  // fails within that many steps, and only lemmas that exclude such states
  // at the top frame take it out of the search.
  RefIC3 nested(nested_options, model, prop);
  nested.disable_gc();
  // The counter latches of k-liveness are in the model already: the nested
  // run checks the same counter property instead of adding latches again.
  if (get_klive_counter().k > 0 && prop_kind() != Property::SAFETY)
    nested.adopt_klive_counter(get_klive_counter());
  nested.initialize();
  for (int i = 0; i <= d; ++i)
    nested.new_frame();
  for (int i = 1; i <= d; ++i)
    for (const FrameCube& fc : lemma_frames()[static_cast<std::size_t>(i)])
      if (fc.active) {
        Cube c = fc.lits;
        nested.add_blocked_cube(c, i);
      }
  std::vector<std::size_t> before;
  for (const Frame& f : nested.lemma_frames())
    before.push_back(f.size());
  bool real = false;
  for (Cube bad; nested.get_bad_cube(&bad);)
    if (!nested.rec_block_cube(bad, nested.top_frame())) {
      real = true;
      break;
    }
  if (real) {
    nested.complete_trace();
    Trace trace;
    const int loop = nested.get_counterexample_trace(&trace);
    set_final_trace(std::move(trace), loop);
    return false;
  }
  // Which latch transitions the new lemmas of each frame depend on.
  IC3Solver ctx;
  IC3Solver::reset(ctx, model->aig_mgr, factory, options, false);
  std::vector<SatLit> assumptions;
  const std::vector<unsigned long>& latches = model->statevars();
  for (unsigned long v : latches) {
    ctx.solver->set_frozen(std::abs(ctx.conv->clausify(v)), true);
    ctx.solver->set_frozen(std::abs(ctx.conv->clausify(model->next(v))), true);
    assumptions.push_back(ctx.conv->clausify(latch_eq(v)));
  }
  // The lemmas were learnt under the constraint; so is their check.
  const unsigned long constraint = model->constraint();
  if (constraint != model->aig_mgr->aig_true())
    ctx.solver->add_clause({ctx.conv->clausify(constraint)});
  Core core;
  core.max_load_factor(1.0f);
  for (int i = d + 1; i >= 1; --i) {
    const Frame& frame = nested.lemma_frames()[static_cast<std::size_t>(i)];
    const std::size_t first_new = before[static_cast<std::size_t>(i)];
    if (frame.size() <= first_new) continue;
    const SatLit pre = ctx.conv->clausify(get_frame_formula(nested.lemma_frames(), i - 1, false));
    const SatLit post = ctx.conv->clausify(get_frame_formula(nested.lemma_frames(), i, true));
    assumptions.push_back(pre);
    assumptions.push_back(-post);
    ctx.solver->solve(assumptions);
    ctx.solver->get_unsat_core(core);
    assumptions.resize(assumptions.size() - 2);
    for (std::size_t k = 0; k < latches.size(); ++k)
      if (core.count(-assumptions[k])) make_visible(latches[k], i - 1);
    // The new lemmas go back; those of the frame past the abstract top
    // hold in the top frame as well.
    for (std::size_t j = first_new; j < frame.size(); ++j)
      if (frame[j].active) {
        Cube c = frame[j].lits;
        add_blocked_cube(c, std::min(i, d));
      }
  }
  return true;
}

} // namespace tenic3
