// IC3's main loop: bad cubes, recursive blocking of proof obligations,
// propagation of lemmas, the frame report and the statistics.
#include "tenic3/ic3/IC3.h"

#include "tenic3/utils/Utils.h"

#include <algorithm>
#include <bit>
#include <iomanip>
#include <ostream>
#include <memory>
#include <typeinfo>
#include <unordered_map>

namespace tenic3 {

// Asks the property solver for a bad state and returns false when there is none. The inputs of
// that model stay in bad_inputs, where complete_trace() later reads them.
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

// Spreads bad_inputs over the unrolled steps of the property check, starting at the last trace
// entry. With k = 2 and a trace of 4 entries, the trace grows to 6: step 0 is appended to entry 3
// and step 2 to entry 5.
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
    // The map is keyed by positive literals, so the sign bit is cleared for the lookup and put
    // back on the original input below.
    auto it = step_of.find(l & ~1UL);
    if (it == step_of.end()) continue;
    const unsigned long v = it->second.first;
    trace[first + static_cast<std::size_t>(it->second.second)].push_back(
        (l & 1UL) ? AigManager::aig_not(v) : v);
  }
  for (std::size_t i = first; i < trace.size(); ++i)
    std::sort(trace[i].begin(), trace[i].end(), cube_lt);
}

// Works off proof obligations until the queue is empty (true) or is_cex() reports a counterexample
// (false), in which case the trace is built from the next pointers unless it is already final.
bool IC3::rec_block_cube(const Cube& cube, int level) {
  ScopedTimer timer(&rec_block_cube_time);
  // Obligations point at cubes and at each other with raw pointers, and a popped one may still be
  // the next of another. Both vectors therefore hold everything until the call returns.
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
    // The counter runs on across calls. It is compared before it is incremented, so starting from
    // 0 the 201st pass prints.
    if (print_counter++ == 200) {
      print_counter = 0;
      print_frames(0);
    }
    reset_garbage_contexts();
    if (is_cex(queue)) {
      if (verbosity > 1) options.logger().out() << "found counterexample" << std::endl;
      if (!trace_final) {
        trace.clear();
        const ProofObligation* p = queue.top();
        // The first entry holds the state and the inputs of its step, the later ones hold inputs
        // alone. The last comes from the obligation the search began with, which is given no
        // inputs here; complete_trace() fills it in.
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
    // The first obligation skips this test: prove() passes a cube it has just read from a model of
    // the top frame. Later ones may have been covered by a lemma learnt since they were queued.
    if (!first && is_blocked(*p->cube, p->level)) {
      if (verbosity > 2)
        options.logger().out() << "cube of size " << p->cube->size() << " at depth " << p->level
                               << " is already blocked, dequeuing" << std::endl;
      queue.pop();
      continue;
    }
    first = false;
    set_sat_relevant(p->level - 1, *p->cube);
    auto out = std::make_unique<Cube>();
    Cube inputs;
    int out_level = p->level;
    // On failure out is the predecessor and inputs lead from it to the cube; on success out is the
    // reduced cube and out_level the level it is blocked at.
    if (!try_blocking(*p->cube, p->level, out.get(), &out_level, true, &inputs, false)) {
      if (verbosity > 2)
        options.logger().out() << "enqueuing proof obligation for cube of size " << out->size()
                               << " at depth " << (p->level - 1) << std::endl;
      cubes.push_back(std::move(out));
      ProofObligation* pred = make(cubes.back().get(), p->level - 1, serial++);
      // p stays in the queue beneath its predecessor and is tried again once that one has been
      // dealt with.
      pred->next = p;
      pred->inputs = inputs;
      queue.push(pred);
      continue;
    }
    queue.pop();
    generalize_and_push_forward(*out, out_level);
    add_blocked_cube(*out, out_level);
    // The same cube is pursued one level up, for example at 3 after being blocked at 2, with its
    // old successor and inputs so that a trace through it stays complete. If the new lemma already
    // reaches that level, is_blocked() drops the obligation without a query.
    if (!options.ic3_stack && p->level < depth) {
      ProofObligation* again = make(p->cube, p->level + 1, serial++);
      again->next = p->next;
      again->inputs = p->inputs;
      queue.push(again);
    }
  }
  return true;
}

// Tries to move the lemmas of each frame below the top one level up. A frame left without active
// lemmas equals the one above it, so the lemmas from invariant_frame on form an inductive
// invariant and the result is true.
bool IC3::propagate_blocked_cubes() {
  ScopedTimer timer(&propagate_forward_time);
  if (verbosity > 2) options.logger().out() << "forward propagation" << std::endl;
  ctp_succ[0].clear();
  if (depth < 2) return false;
  for (int k = 1; k < depth; ++k) {
    ctp_succ[static_cast<std::size_t>(k)].clear();
    // Pushed lemmas are gathered first and added after the scan, because add_blocked_cube() may
    // change the frames while lemma refers into them.
    std::vector<std::pair<Cube, int>> kept;
    const std::size_t entries = frames[k].size();
    for (std::size_t i = 0; i < entries; ++i) {
      FrameCube& lemma = frames[k][i];
      if (!lemma.active) continue;
      // The state that stopped this lemma last time is still in the frame, so the query would fail
      // again and is skipped.
      if (reuse_ctps && ctp_still_holds(lemma, k)) continue;
      const Cube c = lemma.lits;
      set_sat_relevant(k, c);
      Cube out;
      int out_level = k + 1;
      if (!try_blocking(c, k + 1, &out, &out_level, predict_enabled || reuse_ctps, nullptr, true)) {
        if (predict_enabled) record_ctp(c, k, out);
        if (reuse_ctps) {
          Cube state, inputs;
          extract_model(k, state, inputs);
          pack_state(state, lemma.ctp);
          // Entries logged before this point were in force when the state was found, so later
          // checks start here.
          lemma.ctp_stamp = lemma_log.size();
        }
        continue;
      }
      reward(out);
      kept.emplace_back(std::move(out), out_level);
    }
    if (verbosity > 2 && !kept.empty())
      options.logger().out() << "propagating " << kept.size() << "/" << entries << " cubes from "
                             << k << " to " << (k + 1) << std::endl;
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

// An empty ctp means that no state was kept or that it could not be packed; the caller then runs
// the query. A state that has been excluded is cleared so that it is not checked again.
bool IC3::ctp_still_holds(FrameCube& lemma, int level) {
  if (lemma.ctp.empty()) return false;
  if (still_in_frame(lemma.ctp, lemma.ctp_stamp, level)) return true;
  lemma.ctp.clear();
  return false;
}

bool IC3::still_in_frame(const std::vector<std::uint64_t>& state, std::size_t& stamp, int level) {
  // Frames only gain lemmas (a lemma is dropped only for a stronger one,
  // which the log holds too), so the state is still in the frame unless a
  // lemma recorded since, at this frame or above, excludes it.
  const std::size_t words = state_words();
  const std::size_t rest = words > 0 ? words - 1 : 0;
  const std::uint64_t first = words > 0 ? state[0] : 0;
  for (std::size_t j = stamp; j < lemma_log.size(); ++j) {
    const LoggedLemma& e = lemma_log[j];
    if (e.level < level || !e.packed) continue;
    // The state lies in a lemma's cube when it has all its ones and none of its zeros. The first
    // word is compared inline, so most of the work on the mask array is avoided when it already
    // differs.
    if ((first & e.first_ones) != e.first_ones || (first & e.first_zeros) != 0) continue;
    if (rest == 0) return false;
    // Entry j takes 2 * rest words, ones before zeros. With 3 state words rest is 2, so entry 5
    // has its ones at word 20 and its zeros at word 22.
    const std::uint64_t* ones = lemma_log_masks.data() + 2 * rest * j;
    if (state_in_masks(state.data() + 1, ones, ones + rest, rest)) return false;
  }
  // The stamp also moves past entries skipped for a lower level. A later call with the same stamp
  // must therefore not ask about a lower frame, or it would miss them.
  stamp = lemma_log.size();
  return true;
}

// Positions count from 1, so that 0 can mean "not a state variable". The table is built once, on
// first use.
void IC3::fill_state_positions() {
  if (!state_position.empty()) return;
  const std::vector<unsigned long>& vars = model->statevars();
  for (std::size_t i = 0; i < vars.size(); ++i) {
    const std::size_t v = static_cast<std::size_t>(AigManager::aig_var_index(vars[i]));
    if (v >= state_position.size()) state_position.resize(v + 1, 0);
    state_position[v] = static_cast<std::uint32_t>(i + 1);
  }
}

// An empty result signals failure. Bits follow the order of statevars(): the variable at position
// 70 is bit 5 of word 1.
void IC3::pack_state(const Cube& state, std::vector<std::uint64_t>& out) {
  out.clear();
  const std::vector<unsigned long>& vars = model->statevars();
  // Only a whole state can be checked against later lemmas.
  if (state.size() != vars.size()) return;
  fill_state_positions();
  out.assign((vars.size() + 63) / 64, 0);
  for (unsigned long l : state) {
    const std::uint32_t pos = position_of(l);
    if (pos == 0) {
      out.clear();
      return;
    }
    if (!AigManager::aig_is_negated(l)) out[(pos - 1) / 64] |= std::uint64_t{1} << ((pos - 1) % 64);
  }
}

// Reads the source state, or with next set its successor, from the model the solver holds, so it
// must run before another query replaces that model. One undefined value makes the whole state
// unusable.
bool IC3::pack_model(IC3Solver& ctx, bool next, std::vector<std::uint64_t>& out) {
  const std::vector<unsigned long>& vars = model->statevars();
  fill_state_positions();
  out.assign((vars.size() + 63) / 64, 0);
  for (std::size_t i = 0; i < vars.size(); ++i) {
    const SatLit l = ctx.conv->lookup(next ? model->next_value(vars[i]) : vars[i]);
    const SatValue value = l == 0 ? SAT_UNDEF : ctx.solver->get_model_value(l);
    if (value == SAT_UNDEF) {
      out.clear();
      return false;
    }
    if (value == SAT_TRUE) out[i / 64] |= std::uint64_t{1} << (i % 64);
  }
  return true;
}

// The step's columns in the two bit tables stay as they are; clearing its bit in seen_valid is
// enough, since every search starts from those bits.
void IC3::drop_seen_step(std::size_t i) {
  seen_steps[i].level = -1;
  seen_valid[i / 64] &= ~(std::uint64_t{1} << (i % 64));
}

std::size_t IC3::seen_step_capacity() const {
  const std::size_t vars = std::max<std::size_t>(model->statevars().size(), 1);
  // Fewer steps are kept when there are more variables, as each step costs a bit per variable in
  // each table. The quotient is rounded down to whole words: 1000 becomes 960.
  return std::clamp(kSeenStepBits / vars / 64 * 64, std::size_t{64}, kSeenStepLimit);
}

void IC3::record_seen_step(int level) {
  const std::size_t vars = model->statevars().size();
  const std::size_t limit = seen_step_capacity(), words = limit / 64;
  if (seen_valid.empty()) {
    seen_valid.assign(words, 0);
    seen_source_true.assign(vars * words, 0);
    seen_target_true.assign(vars * words, 0);
  }
  const std::size_t i = seen_next;
  if (seen_steps.size() < limit) seen_steps.emplace_back();
  // The slots form a ring, so a full table overwrites its oldest slot. The index advances even if
  // packing fails below, which leaves a slot marked invalid.
  seen_next = (seen_next + 1) % limit;
  SeenStep& step = seen_steps[i];
  drop_seen_step(i);
  IC3Solver& ctx = frame_context(level);
  if (!pack_model(ctx, false, step.source) || !pack_model(ctx, true, step.target)) return;
  step.level = level;
  step.stamp = lemma_log.size();
  const std::uint64_t bit = std::uint64_t{1} << (i % 64);
  for (std::size_t v = 0; v < vars; ++v) {
    // Each variable has a row of words and each step a column. With 4 words per row, variable 3
    // and step 70 meet in word 13, bit 6.
    const std::size_t w = v * words + i / 64;
    auto set = [&](std::vector<std::uint64_t>& bits, const std::vector<std::uint64_t>& state) {
      if ((state[v / 64] >> (v % 64)) & 1U)
        bits[w] |= bit;
      else
        bits[w] &= ~bit;
    };
    set(seen_source_true, step.source);
    set(seen_target_true, step.target);
  }
  seen_valid[i / 64] |= bit;
}

// Looks for a recorded step that enters the candidate from outside it, with a source still in the
// frame: such a step shows without a solver call that the candidate cannot be blocked there. The
// pointer refers into seen_steps and holds until the next step is recorded.
const IC3::SeenStep* IC3::seen_step_refuting(const Cube& cand, int level) {
  if (seen_steps.empty()) return nullptr;
  const std::size_t stride = seen_step_capacity() / 64;
  // Only the words of the steps kept so far.
  const std::size_t words = (seen_steps.size() + 63) / 64;
  fill_state_positions();
  // The steps whose successor lies in the candidate, word by word: a word
  // whose steps all fall out is not read again.
  seen_live_words.clear();
  seen_live_bits.clear();
  for (std::size_t w = 0; w < words; ++w)
    if (seen_valid[w] != 0) {
      seen_live_words.push_back(static_cast<std::uint32_t>(w));
      seen_live_bits.push_back(seen_valid[w]);
    }
  seen_cand_sources.clear();
  for (unsigned long l : cand) {
    // A literal of no state variable holds in no packed state.
    const std::uint32_t pos = position_of(l);
    if (pos == 0) return nullptr;
    const std::uint64_t* bits = seen_target_true.data() + (pos - 1) * stride;
    // The tables record true values, so a negated literal flips the word. Bits of unused or
    // dropped slots that become 1 this way are masked out by the live bits.
    const std::uint64_t flip = AigManager::aig_is_negated(l) ? ~std::uint64_t{0} : 0;
    std::size_t kept = 0;
    for (std::size_t k = 0; k < seen_live_words.size(); ++k) {
      const std::uint32_t w = seen_live_words[k];
      const std::uint64_t in = seen_live_bits[k] & (bits[w] ^ flip);
      if (in == 0) continue;
      seen_live_words[kept] = w;
      seen_live_bits[kept] = in;
      ++kept;
    }
    seen_live_words.resize(kept);
    seen_live_bits.resize(kept);
    // No successor lies in the candidate: the answer is no, as it would be
    // for a literal of no state variable further on.
    if (kept == 0) return nullptr;
    seen_cand_sources.emplace_back(seen_source_true.data() + (pos - 1) * stride, flip);
  }
  // Of those, the steps whose source lies outside the candidate.
  for (std::size_t k = 0; k < seen_live_words.size(); ++k) {
    const std::uint32_t w = seen_live_words[k];
    std::uint64_t inside = seen_live_bits[k];
    for (const auto& [bits, flip] : seen_cand_sources) {
      inside &= bits[w] ^ flip;
      if (inside == 0) break;
    }
    // Visits the set bits from the lowest up, clearing one each round. In word 1, hits of binary
    // 10100 give steps 66 and 68.
    for (std::uint64_t hits = seen_live_bits[k] & ~inside; hits != 0; hits &= hits - 1) {
      const std::size_t i = w * std::size_t{64} + static_cast<std::size_t>(std::countr_zero(hits));
      SeenStep& step = seen_steps[i];
      // A state of frame j lies in every frame above j.
      if (step.level > level) continue;
      // Checked against its own frame, so that the stamp may move on for
      // queries of any frame above it.
      if (still_in_frame(step.source, step.stamp, step.level)) return &step;
      drop_seen_step(i);
    }
  }
  return nullptr;
}

// Both arrays need room for state_words() words. On false the masks are only partly filled and
// must not be used.
bool IC3::cube_masks(const Cube& cube, std::uint64_t* ones, std::uint64_t* zeros) {
  const std::size_t words = state_words();
  std::fill(ones, ones + words, 0);
  std::fill(zeros, zeros + words, 0);
  fill_state_positions();
  for (unsigned long l : cube) {
    const std::uint32_t pos = position_of(l);
    if (pos == 0) return false;
    std::uint64_t* bits = AigManager::aig_is_negated(l) ? zeros : ones;
    bits[(pos - 1) / 64] |= std::uint64_t{1} << ((pos - 1) % 64);
  }
  return true;
}

bool IC3::state_in_cube(const std::vector<std::uint64_t>& state, const Cube& cube) const {
  for (unsigned long l : cube)
    if (!state_has(state, l)) return false;
  return true;
}

// The state must be a packed one, not the empty vector left by a failed packing, because the word
// is read without a size check.
bool IC3::state_has(const std::vector<std::uint64_t>& state, unsigned long lit) const {
  const std::uint32_t pos = position_of(lit);
  if (pos == 0) return false;
  const bool value = (state[(pos - 1) / 64] >> ((pos - 1) % 64)) & 1U;
  return value != AigManager::aig_is_negated(lit);
}

// With n = 0 the line is a progress report from inside the blocking search; otherwise n labels it.
// The numbers are the active lemmas per frame.
void IC3::print_frames(int n) {
  if (verbosity < 1) return;
  if (n != 0)
    options.logger().out() << std::setw(4) << n << " :";
  else
    options.logger().out() << " ... :";
  for (int f = 1; f <= depth; ++f) {
    unsigned active = 0;
    for (const FrameCube& fc : frames[f])
      if (fc.active) ++active;
    options.logger().out() << ' ' << active;
  }
  if (liveness_run) options.logger().out() << " (" << klive_counter.k << ")";
  print_frames_extra();
  options.logger().out() << std::endl;
}

void IC3::release_contexts_after_proof() {
  // The variants and the RLive engine go on with their contexts, and a
  // liveness run's counter is read with them.
  if (typeid(*this) != typeid(IC3) || rlive || liveness_run) return;
  // What is left to do reads the frames only; the certificate's check
  // builds solvers of its own, which need not stand beside these.
  contexts.clear();
  // Clearing the vector keeps its storage, so that is given up separately.
  contexts.shrink_to_fit();
  lift_context = IC3Solver();
  bad_lift_context = IC3Solver();
  klive_bmc.reset();
  // The contexts' unrolled steps: no context reads them any more.
  unroll.release();
  // prove() tests this flag first and answers HOLDS from then on, since there are no contexts left
  // to search with.
  contexts_released = true;
  give_back_freed_memory();
}

Verdict IC3::prove() {
  ScopedTimer timer(&prove_time);
  // A proof stands once found (its contexts are gone).
  if (contexts_released) return Verdict::HOLDS;
  liveness_run = prop_kind() == Property::LIVENESS;
  // Derived engines change the frames' meaning (abstraction, parameters)
  // or resume the search; an approximate query leaves no model.
  reuse_ctps = typeid(*this) == typeid(IC3) && !rlive && !liveness_run && !predict_enabled &&
               options.ic3_sat_approx == 0;
  // Plain IC3 on a safety property checks the first K steps before it
  // builds its contexts, so that the check's unrolled steps do not stand
  // beside the property context's.
  const bool checked_first =
      typeid(*this) == typeid(IC3) && !rlive && prop_kind() == Property::SAFETY && depth < 0;
  if (checked_first) {
    start_run();
    if (!check_init()) {
      if (verbosity > 1)
        options.logger().out() << "property violated by initial states" << std::endl;
      // The engine is left as after a violation found with its contexts.
      Trace found = std::move(trace);
      initialize();
      trace = std::move(found);
      trace_final = true;
      trace_loop = -1;
      return Verdict::VIOLATED;
    }
    // The check's solver, with its unrolled steps, is gone: the contexts
    // grow in its place.
    give_back_freed_memory();
  }
  initialize();
  const int k = unroll_depth();
  if (depth == 0) {
    for (;;) {
      if (checked_first || check_init()) break;
      // A positive result means the counter was extended and the check is repeated, 0 means a real
      // violation, and a negative one leaves the verdict open. The main loop reads it the same
      // way.
      const int extended = liveness_run ? extend_k_liveness() : 0;
      if (extended < 0) return Verdict::UNDECIDED;
      if (extended == 0) {
        if (verbosity > 1)
          options.logger().out() << "property violated by initial states" << std::endl;
        return Verdict::VIOLATED;
      }
    }
    if (bound_callback) bound_callback->on_bound(static_cast<unsigned>(k));
    new_frame();
    for (const Cube& c : initial_cubes)
      add_frame_clause(depth, FrameCube(c));
  }
  Verdict result = Verdict::UNDECIDED;
  for (;;) {
    // A maxdepth of 0 sets no limit. Leaving here keeps the verdict UNDECIDED.
    if (options.maxdepth != 0 && depth > options.maxdepth) break;
    Cube cube;
    if (!get_bad_cube(&cube)) {
      if (verbosity > 2)
        options.logger().out() << "current frame satisfies the property, propagate forward\n";
      print_counter = 0;
      // Frames count steps beyond the k already unrolled: with k = 2 and depth 3 the bound
      // reported is 5.
      if (bound_callback) bound_callback->on_bound(static_cast<unsigned>(k + depth));
      new_frame();
      const bool done = propagate_blocked_cubes();
      print_frames(depth);
      if (done) {
        trace.clear();
        result = Verdict::HOLDS;
        release_contexts_after_proof();
        break;
      }
      continue;
    }
    if (verbosity > 2) {
      options.logger().out() << "got bad cube of size " << cube.size() << " at depth " << depth
                             << std::endl;
      if (verbosity > 3) options.logger().out() << "   " << cube2str(cube) << std::endl;
    }
    // Another bad state may remain at this depth, so the same frame is queried again before a new
    // one is opened.
    if (rec_block_cube(cube, depth)) continue;
    if (!liveness_run) {
      complete_trace();
      result = Verdict::VIOLATED;
      break;
    }
    const int extended = extend_k_liveness();
    if (extended == 0) {
      result = Verdict::VIOLATED;
      break;
    }
    if (extended < 0) break;
  }
  return result;
}

// Stores each clause as the cube it forbids: (a or !b) becomes {!a, b}. prove() adds these cubes
// to the first frame it opens from depth 0, so the call has to come before that.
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
  append_stats(s, IC3Stats::shown_by(options, prop_kind() == Property::LIVENESS), klive_counter.k);
  return s;
}

} // namespace tenic3
