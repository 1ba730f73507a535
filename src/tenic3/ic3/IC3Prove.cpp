// IC3's main loop: bad cubes, recursive blocking of proof obligations,
// propagation of lemmas, the frame report and the statistics.
#include "tenic3/ic3/IC3.h"

#include "tenic3/utils/Utils.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <memory>
#include <typeinfo>
#include <unordered_map>

namespace tenic3 {

bool IC3::get_bad_cube(Cube* out) {
  ScopedTimer timer(&get_bad_cube_time);
  assumptions.clear();
  IC3Solver& ctx = get_prop_solver(true);
  if (!solve(ctx, false, false)) return false;
  Cube state;
  bad_inputs.clear();
  extract_model(depth, state, bad_inputs);
  out->clear();
  generalize_model(depth, state, bad_inputs, nullptr, *out);
  return true;
}

void IC3::complete_trace() {
  if (trace_final || trace.empty()) return;
  const int k = unroll_depth();
  std::unordered_map<unsigned long, std::pair<unsigned long, int>> step_of;
  for (int i = 0; i <= k; ++i)
    for (unsigned long v : model->inputs())
      step_of.emplace(unroll.unroll(v, i), std::make_pair(v, i));
  const std::size_t first = trace.size() - 1;
  trace.resize(first + static_cast<std::size_t>(k) + 1);
  for (unsigned long l : bad_inputs) {
    auto it = step_of.find(l & ~1UL);
    if (it == step_of.end()) continue;
    const unsigned long v = it->second.first;
    trace[first + static_cast<std::size_t>(it->second.second)].push_back(
        (l & 1UL) ? AigManager::aig_not(v) : v);
  }
  for (std::size_t i = first; i < trace.size(); ++i)
    std::sort(trace[i].begin(), trace[i].end(), cube_lt);
}

bool IC3::rec_block_cube(const Cube& cube, int level) {
  ScopedTimer timer(&rec_block_cube_time);
  std::vector<std::unique_ptr<Cube>> cubes;
  std::vector<std::unique_ptr<ProofObligation>> owned;
  auto make = [&](const Cube* c, int lvl, std::int32_t serial) {
    owned.push_back(std::make_unique<ProofObligation>(c, lvl, serial));
    return owned.back().get();
  };
  cubes.push_back(std::make_unique<Cube>(cube));
  ProofObligationQueue queue;
  queue.push(make(cubes.back().get(), level, 1));
  std::int32_t serial = 2;
  bool first = true;
  while (!queue.empty()) {
    if (print_counter++ == 200) {
      print_counter = 0;
      print_frames(0);
    }
    reset_garbage_contexts();
    if (is_cex(queue)) {
      if (verbosity > 1) std::cout << "found counterexample" << std::endl;
      if (!trace_final) {
        trace.clear();
        const ProofObligation* p = queue.top();
        trace.push_back(*p->cube);
        trace.back().insert(trace.back().end(), p->inputs.begin(), p->inputs.end());
        for (p = p->next; p; p = p->next)
          trace.push_back(p->inputs);
        trace_loop = -1;
      }
      return false;
    }
    // A derived engine may have emptied the queue: the search starts over.
    if (queue.empty()) break;
    ProofObligation* p = queue.top();
    if (!first && is_blocked(*p->cube, p->level)) {
      if (verbosity > 2)
        std::cout << "cube of size " << p->cube->size() << " at depth " << p->level
                  << " is already blocked, dequeuing" << std::endl;
      queue.pop();
      continue;
    }
    first = false;
    set_sat_relevant(p->level - 1, *p->cube);
    auto out = std::make_unique<Cube>();
    Cube inputs;
    int out_level = p->level;
    if (!try_blocking(*p->cube, p->level, out.get(), &out_level, true, &inputs, false)) {
      if (verbosity > 2)
        std::cout << "enqueuing proof obligation for cube of size " << out->size() << " at depth "
                  << (p->level - 1) << std::endl;
      cubes.push_back(std::move(out));
      ProofObligation* pred = make(cubes.back().get(), p->level - 1, serial++);
      pred->next = p;
      pred->inputs = inputs;
      queue.push(pred);
      continue;
    }
    queue.pop();
    generalize_and_push_forward(*out, out_level);
    add_blocked_cube(*out, out_level);
    if (!options.ic3_stack && p->level < depth) {
      ProofObligation* again = make(p->cube, p->level + 1, serial++);
      again->next = p->next;
      again->inputs = p->inputs;
      queue.push(again);
    }
  }
  return true;
}

bool IC3::propagate_blocked_cubes() {
  ScopedTimer timer(&propagate_forward_time);
  if (verbosity > 2) std::cout << "forward propagation" << std::endl;
  ctp_succ[0].clear();
  if (depth < 2) return false;
  for (int k = 1; k < depth; ++k) {
    ctp_succ[static_cast<std::size_t>(k)].clear();
    std::vector<std::pair<Cube, int>> kept;
    const std::size_t entries = frames[k].size();
    for (std::size_t i = 0; i < entries; ++i) {
      FrameCube& lemma = frames[k][i];
      if (!lemma.active) continue;
      if (reuse_ctps && ctp_still_holds(lemma, k)) continue;
      const Cube c = lemma.lits;
      set_sat_relevant(k, c);
      Cube out;
      int out_level = k + 1;
      if (!try_blocking(c, k + 1, &out, &out_level, predict_enabled || reuse_ctps, nullptr, true)) {
        if (predict_enabled) record_ctp(c, k, out);
        if (reuse_ctps) {
          Cube inputs;
          extract_model(k, lemma.ctp, inputs);
          // Only a whole state can be checked against later lemmas.
          if (lemma.ctp.size() != model->statevars().size()) lemma.ctp.clear();
          std::sort(lemma.ctp.begin(), lemma.ctp.end(), cube_lt);
          lemma.ctp_stamp = lemma_log.size();
        }
        continue;
      }
      reward(out);
      kept.emplace_back(std::move(out), out_level);
    }
    if (verbosity > 2 && !kept.empty())
      std::cout << "propagating " << kept.size() << "/" << entries << " cubes from " << k << " to "
                << (k + 1) << std::endl;
    for (auto& [c, lvl] : kept)
      add_blocked_cube(c, lvl);
    bool empty = true;
    for (const FrameCube& fc : frames[k])
      if (fc.active) empty = false;
    if (empty) {
      invariant_frame = k + 1;
      return true;
    }
  }
  return false;
}

bool IC3::ctp_still_holds(FrameCube& lemma, int level) {
  if (lemma.ctp.empty()) return false;
  // Frames only gain lemmas (a lemma is dropped only for a stronger one,
  // which the log holds too), so the state is still in the frame unless a
  // lemma recorded since, at this frame or above, excludes it.
  for (std::size_t j = lemma.ctp_stamp; j < lemma_log.size(); ++j)
    if (lemma_log[j].first >= level && subsumes(lemma_log[j].second, lemma.ctp, true)) {
      lemma.ctp.clear();
      return false;
    }
  lemma.ctp_stamp = lemma_log.size();
  return true;
}

void IC3::print_frames(int n) {
  if (verbosity < 1) return;
  if (n != 0)
    std::cout << std::setw(4) << n << " :";
  else
    std::cout << " ... :";
  for (int f = 1; f <= depth; ++f) {
    unsigned active = 0;
    for (const FrameCube& fc : frames[f])
      if (fc.active) ++active;
    std::cout << ' ' << active;
  }
  if (liveness_run) std::cout << " (" << klive_counter.k << ")";
  print_frames_extra();
  std::cout << std::endl;
}

int IC3::prove() {
  ScopedTimer timer(&prove_time);
  liveness_run = prop_kind() == Property::LIVENESS;
  // Derived engines change the frames' meaning (abstraction, parameters)
  // or resume the search; an approximate query leaves no model.
  reuse_ctps = typeid(*this) == typeid(IC3) && !rlive && !liveness_run && !predict_enabled &&
               options.ic3_sat_approx == 0;
  initialize();
  const int k = unroll_depth();
  if (depth == 0) {
    for (;;) {
      if (check_init()) break;
      const int extended = liveness_run ? extend_k_liveness() : 0;
      if (extended < 0) return 2;
      if (extended == 0) {
        if (verbosity > 1) std::cout << "property violated by initial states" << std::endl;
        return 0;
      }
    }
    if (bound_callback) bound_callback->on_bound(static_cast<unsigned>(k));
    new_frame();
    for (const Cube& c : initial_cubes)
      add_frame_clause(depth, FrameCube(c));
  }
  int result = 2;
  for (;;) {
    if (options.maxdepth != 0 && depth > options.maxdepth) break;
    Cube cube;
    if (!get_bad_cube(&cube)) {
      if (verbosity > 2) std::cout << "current frame satisfies the property, propagate forward\n";
      print_counter = 0;
      if (bound_callback) bound_callback->on_bound(static_cast<unsigned>(k + depth));
      new_frame();
      const bool done = propagate_blocked_cubes();
      print_frames(depth);
      if (done) {
        trace.clear();
        result = 1;
        break;
      }
      continue;
    }
    if (verbosity > 2) {
      std::cout << "got bad cube of size " << cube.size() << " at depth " << depth << std::endl;
      if (verbosity > 3) std::cout << "   " << cube2str(cube) << std::endl;
    }
    if (rec_block_cube(cube, depth)) continue;
    if (!liveness_run) {
      complete_trace();
      result = 0;
      break;
    }
    const int extended = extend_k_liveness();
    if (extended == 0) {
      result = 0;
      break;
    }
    if (extended < 0) break;
  }
  return result;
}

bool IC3::set_initial_clauses(const Clauses& clauses) {
  for (const auto& clause : clauses) {
    Cube c;
    for (unsigned long l : clause)
      c.push_back(AigManager::aig_not(l));
    initial_cubes.push_back(c);
  }
  return true;
}

Stats IC3::get_stats() {
  Stats s;
  if (prop_kind() == Property::LIVENESS) add_stat(s, "live_reached_k", klive_counter.k);
  const unsigned calls = static_cast<unsigned>(num_sat_calls);
  const bool approx = options.ic3_sat_approx != 0;
  const bool mic = options.ic3_indgen_mic;
  auto avg = [calls](std::uint64_t total) {
    return static_cast<std::uint64_t>(std::ceil(static_cast<double>(total) / calls));
  };
  add_stat(s, "num_solve_calls", calls);
  add_stat(s, "num_solve_sat_calls", static_cast<unsigned>(num_sat_calls_sat));
  add_stat(s, "num_solve_unsat_calls", static_cast<unsigned>(decision_samples));
  if (calls != 0 && approx) {
    add_stat(s, "num_solve_approx_calls", static_cast<unsigned>(num_sat_calls_approx));
    add_stat(s, "num_solve_approx_unsat_calls", static_cast<unsigned>(num_sat_calls_approx_unsat));
  }
  if (calls != 0) {
    add_stat(s, "num_solve_conflicts", sat_conflicts);
    add_stat(s, "num_solve_decisions", sat_decisions);
    add_stat(s, "num_solve_propagations", sat_propagations);
    add_stat(s, "avg_solve_conflicts", avg(sat_conflicts));
    add_stat(s, "avg_solve_decisions", avg(sat_decisions));
    add_stat(s, "avg_solve_propagations", avg(sat_propagations));
    if (approx) {
      const double d = decision_samples < 3 ? 1.0 : static_cast<double>(decision_samples - 1);
      add_stat(s, "avg_solve_unsat_decisions", decision_mean);
      add_stat(s, "stddev_solve_unsat_decisions", std::sqrt(decision_m2 / d));
    }
  }
  add_stat(s, "num_added_cubes", num_added_cubes);
  add_stat(s, "num_subsumed_cubes", num_subsumed_cubes);
  if (mic) {
    add_stat(s, "num_mic_down_calls", num_mic_down_calls);
    add_stat(s, "num_mic_down_good", num_mic_down_good);
    if (options.ic3_indgen_mic_up != 0) {
      add_stat(s, "num_mic_up_calls", num_mic_up_calls);
      add_stat(s, "num_mic_up_good", num_mic_up_good);
    }
    if (options.ic3_indgen_mic_down > 0) add_stat(s, "num_mic_abort", num_mic_abort);
    if (options.ic3_indgen_mic_ctg) add_stat(s, "num_added_ctgs", num_added_ctgs);
  }
  if (options.ic3_indgen_predict) {
    add_stat(s, "num_indgen_predict_calls", num_indgen_predict_calls);
    add_stat(s, "num_indgen_predict_good", num_indgen_predict_good);
  }
  add_stat(s, "num_gc_frame", num_gc_frame);
  add_stat(s, "num_reset", static_cast<unsigned>(num_reset_trans));
  add_stat(s, "num_try_blocking", num_try_blocking);
  add_stat(s, "get_bad_cube_time", get_bad_cube_time);
  add_stat(s, "rec_block_cube_time", rec_block_cube_time);
  add_stat(s, "propagate_forward_time", propagate_forward_time);
  add_stat(s, "generalize_model_time", generalize_model_time);
  add_stat(s, "generalize_and_push_time", generalize_and_push_time);
  if (mic && options.ic3_indgen_mic_up != 0) add_stat(s, "mic_up_time", mic_up_time);
  if (mic && options.ic3_indgen_mic_ctg) add_stat(s, "ctg_time", ctg_time);
  if (options.ic3_indgen_predict) add_stat(s, "indgen_predict_time", indgen_predict_time);
  add_stat(s, "try_blocking_time", try_blocking_time);
  add_stat(s, "reset_time", reset_trans_time);
  add_stat(s, "clausify_time", clausify_time);
  if (options.sat_preproc) add_stat(s, "preprocess_time", preproc_time);
  if (options.ic3_sat_relevant) add_stat(s, "set_sat_relevant_time", relevant_time);
  add_stat(s, "solve_time", sat_time);
  add_stat(s, "solve_sat_time", sat_time_sat);
  add_stat(s, "solve_unsat_time", sat_time_unsat);
  add_stat(s, "prove_time", prove_time);
  add_stat(s, "memory_used_mb", static_cast<unsigned long>(get_mem_used_bytes() >> 20));
  return s;
}

} // namespace tenic3
