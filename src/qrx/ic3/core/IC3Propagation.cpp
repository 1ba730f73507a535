// Forward propagation of blocked cubes, the clauses handed over from an
// earlier run, the collection of frames whose cubes became inactive, and the
// read-out of frame clauses.
#include "qrx/ic3/core/IC3Core.h"

#include "qrx/ic3/core/IC3Log.h"

#include <algorithm>
#include <iterator>

namespace qrx::ic3 {

bool IC3Core::propagate_blocked_cubes() {
  CpuTimer timer(state.propagate_forward_time);
  IC3_LOG(5) << "forward propagation" << endlog;
  IC3SatSolver* solver = state.solver;
  solver->begin_temp_clauses();
  const int t = top();
  const bool memo = pushes_memoized();
  const bool witnesses = push_witnesses_kept();
  const bool sets = inductive_sets_kept();
  if (state.frames.size() < 3) {
    solver->end_temp_clauses();
    return false;
  }
  for (int i = 1; i < t; ++i) {
    const auto fi = static_cast<std::size_t>(i);
    std::vector<std::pair<Cube, int>> pushed;
    // The clauses of the inductive set at this level, which every frame from
    // here on holds: they hold at the next level without a query.
    const bool set_here = sets && inductive_level == i;
    // A clause that ends the set while these go in leaves them unmarked.
    const std::uint64_t set = inductive_set;
    std::size_t in_set = 0;
    if (set_here)
      for (const FrameCube& f : state.frames[fi])
        if (f.active && f.inductive_set == inductive_set) {
          pushed.emplace_back(f.cube, i + 1);
          ++in_set;
          ++num_set_pushes;
        }
    // The frame changes only after its queries, which leave it alone.
    const std::uint64_t changed = state.frame_changed[fi];
    for (std::size_t j = 0; j < state.frames[fi].size(); ++j) {
      FrameCube& f = state.frames[fi][j];
      if (!f.active || (memo && f.push_failed != 0 && f.push_failed >= changed)) continue;
      if (set_here && f.inductive_set == inductive_set) continue;
      pushed.emplace_back(Cube(), 0);
      const Cube c = f.cube;
      Cube witness;
      if (try_blocking(c, i + 1, &pushed.back().first, &pushed.back().second, false, nullptr,
                       witnesses ? &witness : nullptr) == BlockingOutcome::PREDECESSOR) {
        pushed.pop_back();
        if (memo) state.frames[fi][j].push_failed = state.frame_changes;
        if (witnesses)
          set_push_witness(state.frames[fi][j], std::move(witness), std::move(witness_values));
      }
    }
    if (!pushed.empty()) {
      IC3_LOG(5) << "propagating " << pushed.size() << "/" << state.frames[fi].size()
                 << " cubes from " << i << " to " << i + 1 << endlog;
      solver->end_temp_clauses();
      for (std::size_t n = 0; n < pushed.size(); ++n) {
        auto& [p, l] = pushed[n];
        FrameCube g(p);
        if (n < in_set) g.inductive_set = set;
        subsume_below(g, l);
        add_frame_clause(l, g);
        ++state.num_added_cubes;
      }
      solver->begin_temp_clauses();
      if (in_set != 0 && inductive_level == i) inductive_level = i + 1;
    }
    if (state.num_inactive[fi] >= state.frames[fi].size()) {
      solver->end_temp_clauses();
      return true;
    }
  }
  if (sets) admit_inductive_set(t);
  solver->end_temp_clauses();
  return false;
}

namespace {

// The fewest clauses a propagation leaves at the top for their admission to
// the inductive set to be asked: every query also moves the solver's search,
// which a few clauses do not repay.
constexpr std::size_t min_admitted = 8;
// The most clauses the propagation may leave at the level below the top for
// the admission to be asked: the two frames then differ by so few clauses
// that the top one likely implies itself (where more stay behind, the
// queries mostly fail).
constexpr std::size_t max_left_below = 1;

} // namespace

void IC3Core::admit_inductive_set(int t) {
  const auto ft = static_cast<std::size_t>(t);
  // Only the clauses pushed to the top are there: the frame of level t is
  // theirs alone, and the set's clauses are among them.
  if (inductive_level != -1 && inductive_level != t) return;
  if (admission_wait > 0) {
    --admission_wait;
    return;
  }
  std::vector<std::size_t> fresh;
  for (std::size_t j = 0; j < state.frames[ft].size(); ++j) {
    const FrameCube& f = state.frames[ft][j];
    if (f.active && f.inductive_set != inductive_set) fresh.push_back(j);
  }
  if (fresh.size() < min_admitted) return;
  std::size_t left = 0;
  for (const FrameCube& f : state.frames[ft - 1])
    if (f.active && ++left > max_left_below) return;
  auto& as = state.assumptions;
  for (std::size_t j : fresh) {
    // The frame of level t holds the clause itself: the query needs no
    // relative induction, and only its answer is read.
    as.clear();
    state.assume_step_from(as, false, ft);
    for (TheoryLit l : state.frames[ft][j].cube)
      as.push_back(primed(l));
    if (state.solve(as, false, false)) {
      admission_backoff = std::min(2 * admission_backoff + 1, 63);
      admission_wait = admission_backoff;
      return;
    }
  }
  admission_backoff = 0;
  for (std::size_t j : fresh)
    state.frames[ft][j].inductive_set = inductive_set;
  inductive_level = t;
}

void IC3Core::add_initial_clauses() {
  for (const Cube& clause : initial_clauses) {
    Cube cube;
    cube.reserve(clause.size());
    for (TheoryLit l : clause)
      cube.push_back(~l);
    std::sort(cube.begin(), cube.end(), cube_lt);
    FrameCube f(cube);
    add_frame_clause(1, f, false);
  }
  // Kept for a later fresh start of the core.
  std::move(initial_clauses.begin(), initial_clauses.end(),
            std::back_inserter(used_initial_clauses));
  initial_clauses.clear();
}

void IC3Core::gc_frame(int k) {
  CpuTimer timer(state.gc_frame_time);
  ++state.num_gc_frame;
  const auto fk = static_cast<std::size_t>(k);
  IC3SatSolver* solver = state.solver;
  solver->begin_gc_clauses(state.labels[fk]);
  auto& frame = state.frames[fk];
  std::size_t kept = 0;
  std::vector<TheoryLit> lits;
  for (FrameCube& f : frame) {
    const std::vector<TheoryLit>* given = nullptr;
    if (f.clause == nullptr) {
      lits.clear();
      for (TheoryLit l : f.cube)
        lits.push_back(~l);
      given = &lits;
    }
    const void* h = solver->gc_mark_clause(f.clause, given, f.active);
    if (f.active) {
      f.clause = h;
      if (&frame[kept] != &f) frame[kept] = std::move(f);
      ++kept;
    }
  }
  frame.resize(kept);
  state.num_inactive[fk] = 0;
  const TheoryLit label = solver->end_gc_clauses();
  if (label.is_null()) return;
  state.labels[fk] = label;
  if (state.lower_labels_free) solver->set_assumption_label(label);
}

void IC3Core::get_all_clauses(std::vector<Cube>* out, std::uint64_t start) {
  for (std::size_t i = start; i < state.frames.size(); ++i)
    for (const FrameCube& f : state.frames[i]) {
      if (!f.active) continue;
      Cube clause;
      clause.reserve(f.cube.size());
      for (TheoryLit l : f.cube)
        clause.push_back(~l);
      out->push_back(std::move(clause));
    }
}

} // namespace qrx::ic3
