// IC3's inductive generalisation: the iterative generaliser, MIC with its
// down step, counterexamples to generalisation and the up step, and the
// prime implicates of the initial states they start from.
#include "tenic3/ic3/IC3.h"

#include "tenic3/utils/Utils.h"

#include <algorithm>
#include <cstddef>

namespace tenic3 {

namespace {

typedef std::unordered_set<SatLit, Hasher> Core;

bool in_core(const Core& core, SatLit assumed) {
  return core.count(-assumed) != 0;
}

bool contains(const Cube& cube, unsigned long lit) {
  return std::find(cube.begin(), cube.end(), lit) != cube.end();
}

Cube without(const Cube& cube, unsigned long lit) {
  Cube out;
  out.reserve(cube.size());
  for (unsigned long l : cube)
    if (l != lit) out.push_back(l);
  return out;
}

// Sets the predecessor lifting for the queries of a down step and puts the
// engine's own setting back on every exit.
class CubegenSetting {
public:
  // `engine_enabled` and `engine_maxiter` are the engine's own setting.
  CubegenSetting(bool& engine_enabled, int& engine_maxiter, bool enabled, int maxiter)
      : engine_enabled_(engine_enabled), engine_maxiter_(engine_maxiter), enabled_(engine_enabled),
        maxiter_(engine_maxiter) {
    set(enabled, maxiter);
  }
  ~CubegenSetting() { set(enabled_, maxiter_); }
  CubegenSetting(const CubegenSetting&) = delete;
  CubegenSetting& operator=(const CubegenSetting&) = delete;

  void set(bool enabled, int maxiter) {
    engine_enabled_ = enabled;
    engine_maxiter_ = maxiter;
  }

private:
  bool& engine_enabled_;
  int& engine_maxiter_;
  bool enabled_;
  int maxiter_;
};

// Clears one depth's bit of the marks of the listed literals when the
// generaliser that set them returns.
class MarkScope {
public:
  MarkScope(IC3& ic3, const Cube& lits, int depth)
      : ic3_(ic3), lits_(lits), bit_(static_cast<std::uint8_t>(1u << depth)) {}
  ~MarkScope() {
    for (unsigned long l : lits_)
      ic3_.required_mark(l) &= static_cast<std::uint8_t>(~bit_);
  }
  MarkScope(const MarkScope&) = delete;
  MarkScope& operator=(const MarkScope&) = delete;

  bool marked(unsigned long lit) const { return (ic3_.required_mark(lit) & bit_) != 0; }
  void mark(unsigned long lit) const { ic3_.required_mark(lit) |= bit_; }

private:
  IC3& ic3_;
  const Cube& lits_;
  std::uint8_t bit_;
};

} // namespace

std::uint8_t& IC3::required_mark(unsigned long lit) {
  const std::size_t v = static_cast<std::size_t>(AigManager::aig_var_index(lit));
  if (v >= required_marks.size()) required_marks.resize(v + 1, 0);
  return required_marks[v];
}

void IC3::arrange_order(Cube& order) {
  switch (options.ic3_indgen_order) {
  case 1:
    activity_sort_unstable(order, activity);
    break;
  case 2:
    shuffle(order);
    break;
  case 3:
  case 5:
    actsort(order, false);
    break;
  default:
    break;
  }
}

void IC3::generalize_iter(Cube& cube, int& level) {
  Cube order = cube;
  set_sat_relevant(level - 1, order);
  arrange_order(order);
  MarkScope marks(*this, order, 0);
  if (options.ic3_indgen_mic_up >= 0) {
    Cube implicate;
    init_implicate(order, implicate);
    for (unsigned long l : implicate)
      marks.mark(l);
  }
  if (adopt_parent(order, cube, level, false)) return;
  const std::size_t n = order.size();
  // A failed drop of order[p] leaves a state of frame level - 1 outside the
  // candidate with a successor in it; row p marks the literals of `order`
  // that state falsifies. While the frame stays the same, a later retry of
  // order[p] on a smaller cube fails again when the state falsifies a
  // literal still in the cube (it then lies outside the new candidate,
  // whose successor condition only got weaker), so the solver is not asked.
  const bool keep_witnesses = options.ic3_sat_approx == 0 && !extension_mode();
  std::vector<std::vector<char>> witness(n);
  auto witness_refutes = [&](std::size_t p) {
    const std::vector<char>& row = witness[p];
    if (row.empty()) return false;
    for (std::size_t q = 0; q < n; ++q)
      if (q != p && row[q] && contains(cube, order[q])) return true;
    return false;
  };
  auto record_witness = [&](std::size_t p) {
    IC3Solver& ctx = frame_context(level - 1);
    std::vector<char>& row = witness[p];
    row.assign(n, 0);
    for (std::size_t q = 0; q < n; ++q)
      row[q] = ctx.solver->get_model_value(ctx.conv->lookup(order[q])) == SAT_FALSE;
  };
  auto record_seen_witness = [&](std::size_t p, const SeenStep& step) {
    std::vector<char>& row = witness[p];
    row.assign(n, 0);
    for (std::size_t q = 0; q < n; ++q)
      row[q] = !state_has(step.source, order[q]);
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < n && cube.size() >= 2; ++i) {
    const std::size_t p = (i + start) % n;
    const unsigned long l = order[p];
    if (marks.marked(l) || !contains(cube, l)) continue;
    Cube cand = without(cube, l);
    if (is_initial(cand)) {
      // Dropping it would let the lemma exclude an initial state.
      marks.mark(l);
      continue;
    }
    if (witness_refutes(p)) continue;
    // Steps seen before in the frames refute drops of other cubes too.
    if (const SeenStep* step = reuse_ctps ? seen_step_refuting(cand, level - 1) : nullptr) {
      if (keep_witnesses) record_seen_witness(p, *step);
      continue;
    }
    Cube reduced;
    int reduced_level = level;
    if (!try_blocking(cand, level, &reduced, &reduced_level, false, nullptr, false)) {
      if (keep_witnesses) record_witness(p);
      if (reuse_ctps) record_seen_step(level - 1);
      continue;
    }
    cube.swap(reduced);
    if (reduced_level != level)
      for (std::vector<char>& row : witness)
        row.clear();
    level = reduced_level;
    set_sat_relevant(level - 1, cube);
    if (!options.ic3_indgen_iter_single) {
      // Go round once more from here: the fixpoint is reached when every
      // other literal was tried since the last success.
      start = p;
      i = 0;
    }
  }
}

void IC3::generalize_mic(Cube& cube, int& level, int depth) {
  up(cube, level);
  Cube order = cube;
  arrange_order(order);
  MarkScope marks(*this, order, depth);
  if (options.ic3_indgen_mic_up == 0) {
    Cube implicate;
    init_implicate(order, implicate);
    for (unsigned long l : implicate)
      marks.mark(l);
  }
  if (adopt_parent(order, cube, level, true)) return;
  if (cube.size() < 2) return;
  int failures = 0;
  for (unsigned long l : order) {
    if (marks.marked(l) || !contains(cube, l)) continue;
    ++num_mic_down_calls;
    Cube cand = without(cube, l);
    bool ok;
    if (options.ic3_indgen_mic_ctg) {
      ok = do_ctg_down(cand, level, depth, 3, 0);
    } else {
      int fixed_level = level;
      ok = do_ctg_down(cand, fixed_level, 0, 0, -1);
    }
    if (ok) {
      ++num_mic_down_good;
      cube.swap(cand);
      failures = 0;
      up(cube, level);
    } else {
      marks.mark(l);
      ++failures;
    }
    if (options.ic3_indgen_mic_down != 0 && failures == options.ic3_indgen_mic_down) {
      ++num_mic_abort;
      break;
    }
    if (cube.size() < 2) break;
  }
}

bool IC3::do_ctg_down(Cube& cand, int& level, int depth, int max_ctgs, int max_ctg_depth) {
  CubegenSetting cubegen(cubegen_enabled, options.ic3_cubegen_maxiter,
                         options.ic3_indgen_mic_cubegen, 1);
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << depth);
  if (depth > max_ctg_depth) {
    if (is_initial(cand)) return false;
    set_sat_relevant(level - 1, cand);
    Cube out;
    int out_level = level;
    if (!try_blocking(cand, level, &out, &out_level, true, nullptr, false)) return false;
    cand.swap(out);
    level = out_level;
    return true;
  }
  int ctgs = 0;
  for (;;) {
    if (is_initial(cand)) return false;
    cubegen.set(options.ic3_indgen_mic_cubegen || (ctgs < max_ctgs && level > 0), 1);
    set_sat_relevant(level - 1, cand);
    Cube s;
    int out_level = level;
    if (try_blocking(cand, level, &s, &out_level, true, nullptr, false)) {
      cand.swap(s);
      level = out_level;
      return true;
    }
    // A predecessor at level 1 is an initial state; only above it can a
    // counterexample to generalisation be blocked one frame lower.
    if (ctgs < max_ctgs && level > 1) {
      ScopedTimer timer(&ctg_time);
      int ctg_level = level - 1;
      Cube blocked;
      if (!is_initial(s)) {
        set_sat_relevant(level - 2, s);
        if (try_blocking(s, level - 1, &blocked, &ctg_level, false, nullptr, false)) {
          ++num_added_ctgs;
          push_forward(blocked, ctg_level);
          generalize_mic(blocked, ctg_level, depth + 1);
          add_blocked_cube(blocked, ctg_level);
          ++ctgs;
          continue;
        }
      }
    }
    // Join: keep the literals of the candidate that the predecessor shares.
    Cube kept;
    std::size_t i = 0, j = 0;
    while (i < cand.size() && j < s.size()) {
      if (cand[i] == s[j]) {
        kept.push_back(cand[i]);
        ++i;
        ++j;
      } else if (AigManager::aig_id(s[j]) <= AigManager::aig_id(cand[i])) {
        ++j;
      } else {
        if (required_mark(cand[i]) & bit) return false;
        ++i;
      }
    }
    for (; i < cand.size(); ++i)
      if (required_mark(cand[i]) & bit) return false;
    // Without the temporary clause of relative induction the predecessor
    // may lie in the candidate; a join that keeps everything would then ask
    // the same query again.
    if (kept.size() == cand.size()) return false;
    cand.swap(kept);
    ctgs = 0;
  }
}

void IC3::up(Cube& cube, int level) {
  const int n = options.ic3_indgen_mic_up;
  if (n <= 0 || cube.size() < static_cast<std::size_t>(n)) return;
  ScopedTimer timer(&mic_up_time);
  ++num_mic_up_calls;
  Cube r;
  init_implicate(cube, r);
  for (;;) {
    // The up extension: r grown by the literals of the cube that the
    // relative induction of r under not-r needs.
    assumptions.clear();
    set_sat_relevant(level - 1, r);
    IC3Solver& ctx = get_frame_solver(level - 1, true);
    ctx.solver->push();
    add_cube_as_clause(ctx, r, 0);
    ++ctx.garbage_count;
    Cube rp;
    get_next(r, rp, level - 1);
    Cube o = r;
    std::sort(o.begin(), o.end(), cube_lt);
    Cube rest;
    for (unsigned long l : cube)
      if (!contains(o, l)) rest.push_back(l);
    if (!rest.empty()) {
      const std::size_t mark = assumptions.size();
      clausify_assumptions(ctx, rp);
      if (solve(ctx, false, false)) {
        assumptions.resize(mark);
        Cube rest_next;
        get_next(rest, rest_next, level - 1);
        Core core;
        implicate_rec(ctx, rp, rest, rest_next, o, core);
      }
    }
    ctx.solver->pop();
    if (o.size() == r.size()) break;
    r.swap(o);
  }
  if (r.size() < cube.size()) ++num_mic_up_good;
  cube.swap(r);
}

void IC3::init_implicate(const Cube& cube, Cube& out) {
  out.clear();
  assumptions.clear();
  Core core;
  // In RLive extension mode the initial states are the successors of the
  // reached states: the init context knows them over next-state variables.
  Cube forms = cube;
  if (extension_mode())
    for (unsigned long& l : forms) {
      const unsigned long n = model->next(AigManager::aig_positive(l));
      l = AigManager::aig_is_negated(l) ? AigManager::aig_not(n) : n;
    }
  implicate_rec(contexts[0], Cube(), cube, forms, out, core);
  std::sort(out.begin(), out.end(), cube_lt);
}

void IC3::implicate_rec(IC3Solver& ctx, Cube base, const Cube& cands, const Cube& forms, Cube& out,
                        Core& core) {
  if (cands.size() <= 1) {
    out.insert(out.end(), cands.begin(), cands.end());
    return;
  }
  Cube a, a_forms, b, b_forms;
  for (std::size_t i = 0; i < cands.size(); ++i) {
    (i % 2 ? a : b).push_back(cands[i]);
    (i % 2 ? a_forms : b_forms).push_back(forms[i]);
  }
  auto append = [&](const Cube& lits) { clausify_assumptions(ctx, lits); };
  // One half with the base suffices: recurse into that half alone, with the
  // base and the half cut to what the core needs.
  auto recurse_alone = [&](Cube& half, Cube& half_forms) {
    if (options.ic3_indgen_core) {
      core.clear();
      ctx.solver->get_unsat_core(core);
      Cube kept_base;
      for (unsigned long l : base)
        if (in_core(core, ctx.conv->lookup(l))) kept_base.push_back(l);
      base.swap(kept_base);
      Cube kept, kept_forms;
      for (std::size_t i = 0; i < half.size(); ++i)
        if (in_core(core, ctx.conv->lookup(half_forms[i]))) {
          kept.push_back(half[i]);
          kept_forms.push_back(half_forms[i]);
        }
      half.swap(kept);
      half_forms.swap(kept_forms);
    }
    if (!half.empty()) implicate_rec(ctx, base, half, half_forms, out, core);
  };
  const std::size_t s0 = assumptions.size();
  append(base);
  const std::size_t s1 = assumptions.size();
  append(a_forms);
  const bool q1 = solve(ctx, false, false);
  assumptions.resize(s1);
  if (!q1) {
    assumptions.resize(s0);
    recurse_alone(a, a_forms);
    return;
  }
  append(b_forms);
  const bool q2 = solve(ctx, false, false);
  assumptions.resize(s0);
  if (!q2) {
    recurse_alone(b, b_forms);
    return;
  }
  // Both halves are needed: the part of A that works with all of B, then
  // the part of B that works with it.
  Cube with_b = base;
  with_b.insert(with_b.end(), b_forms.begin(), b_forms.end());
  const std::size_t before = out.size();
  implicate_rec(ctx, with_b, a, a_forms, out, core);
  Cube with_a = base;
  for (std::size_t i = before; i < out.size(); ++i)
    for (std::size_t k = 0; k < a.size(); ++k)
      if (a[k] == out[i]) {
        with_a.push_back(a_forms[k]);
        break;
      }
  implicate_rec(ctx, with_a, b, b_forms, out, core);
}

} // namespace tenic3
