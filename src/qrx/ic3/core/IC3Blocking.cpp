// Blocking and generalisation in the IC3 core: the relative-induction query
// with its unsat-core reduction and choice of level, inductive
// generalisation by literal dropping (with or without counterexamples to
// generalisation), pushing, and the insertion of blocked cubes into frames.
#include "qrx/ic3/core/IC3Core.h"

#include "qrx/ic3/core/IC3Log.h"
#include "qrx/ic3/core/RLiveQuery.h"

#include <algorithm>
#include <limits>

namespace qrx::ic3 {

namespace {

// c without every occurrence of x.
Cube without(const Cube& c, TheoryLit x) {
  Cube d;
  d.reserve(c.size());
  for (TheoryLit l : c)
    if (!(l == x)) d.push_back(l);
  return d;
}

bool in_core(const hsh::HashSet<TheoryLit>& core, TheoryLit assumption) {
  return core.count(~assumption) != 0;
}

// The order of push witnesses: by the literal's word, cheap to search.
bool word_lt(TheoryLit a, TheoryLit b) {
  return a.word() < b.word();
}

// Every literal of a is one of b.
bool within(const Cube& a, const Cube& b) {
  if (a == b) return true;
  if (a.size() > b.size()) return false;
  Cube sa = a, sb = b;
  std::sort(sa.begin(), sa.end(), word_lt);
  std::sort(sb.begin(), sb.end(), word_lt);
  return std::includes(sb.begin(), sb.end(), sa.begin(), sa.end(), word_lt);
}

} // namespace

TheoryLit IC3Core::primed(TheoryLit l) {
  return TheoryLit(model->next(l.atom()), l.negated());
}

bool IC3Core::meets_level0(const Cube& c, bool approx_ok, bool successors_outside_shoals) {
  if (!has_source()) {
    const std::uint8_t known = state.cube_meets_init(c);
    if (known != 2) return known == 1;
    if (state.init_values.excludes(*model->get_term_manager(), c)) return false;
  }
  auto& as = state.assumptions;
  as.clear();
  as.push_back(~state.bad_label);
  state.assume_labels_off(as, state.labels.size());
  if (has_source()) {
    as.push_back(~state.init_label);
    as.push_back(state.trans_label);
    if (!state.shoal_label.is_null()) as.push_back(~state.shoal_label);
    if (!state.shoal_next_label.is_null())
      as.push_back(successors_outside_shoals ? state.shoal_next_label : ~state.shoal_next_label);
    const Cube& src = state.rlive_query->source;
    as.insert(as.end(), src.begin(), src.end());
    for (TheoryLit l : c)
      as.push_back(primed(l));
  } else {
    as.push_back(~state.trans_label);
    if (!state.shoal_label.is_null()) as.push_back(~state.shoal_label);
    as.push_back(state.init_label);
    as.insert(as.end(), c.begin(), c.end());
  }
  // Only the answer is read: the query needs no model.
  return state.solve(as, approx_ok, false);
}

IC3Core::BlockingOutcome IC3Core::try_blocking(const Cube& c, int k, Cube* out, int* out_level,
                                               bool model_wanted, ProofObligation* o,
                                               Cube* witness) {
  ++state.num_try_blocking;
  pred_in_model = false;
  shared_pred.reset();
  const bool steps_kept = drop_steps_kept();
  witness_values.clear();
  if (steps_kept && !model_wanted) {
    if (const KeptStep* w = known_step(c, k)) {
      if (witness != nullptr) *witness = w->from;
      return BlockingOutcome::PREDECESSOR;
    }
  }
  // The witness's values need the theories' model of the query.
  const bool values_wanted =
      witness != nullptr && step_store != nullptr && step_store->keeps_witness_values();
  IC3SatSolver* solver = state.solver;
  auto& as = state.assumptions;
  as.clear();
  state.assume_step_from(as, k == 1, static_cast<std::size_t>(std::max(k - 1, 0)));

  Cube s;
  Cube sp;
  // The query's cube sorted, and its literals at the next state.
  auto prime = [&] {
    if (!s.empty() || c.empty()) return;
    s = c;
    // Mostly sorted already (a predecessor's cube, a kept step's).
    if (!std::is_sorted(s.begin(), s.end(), cube_lt)) std::sort(s.begin(), s.end(), cube_lt);
    sp.reserve(s.size());
    for (TheoryLit l : s)
      sp.push_back(primed(l));
  };
  const bool stored = step_store != nullptr && model_wanted && o != nullptr && !has_source();
  // The predecessor (st, in) of the obligation: the manager's turn, then its
  // generalisation into out.
  auto predecessor = [&](Cube& st, Cube& in) {
    if (o != nullptr && po_manager != nullptr) {
      if ((*po_manager)(o, k, &st, &in, &sp) == PredecessorOutcome::RESTART) {
        *out_level = k;
        *out = st;
        return BlockingOutcome::RESTART;
      }
    }
    out->clear();
    generalize_model(k - 1, st, in, &sp, out);
    // Only asked by provers that skip the blocked check of such a cube.
    pred_in_model = skip_fresh_pred_check && within(*out, st);
    return BlockingOutcome::PREDECESSOR;
  };
  if (stored && po_manager == nullptr && model_generalizer->keeps_predecessor()) {
    // A kept state is the predecessor as it is, shared with the store
    // instead of copied, and its step's model holds all of it.
    if ((shared_pred = step_store->find_shared(c, k, opts->ic3core.use_relind)) != nullptr) {
      ++num_reused_steps;
      pred_in_model = skip_fresh_pred_check;
      return BlockingOutcome::PREDECESSOR;
    }
  } else if (stored) {
    Cube st, in;
    // The store reads the cube in any order; the next-state literals only
    // for a manager or a generaliser that reads the target.
    bool found = false;
    if (po_manager == nullptr) {
      found = step_store->find(c, k, opts->ic3core.use_relind, &st);
    } else {
      prime();
      found = step_store->find_with_inputs(s, k, opts->ic3core.use_relind, &st, &in);
    }
    if (found) {
      ++num_reused_steps;
      if (po_manager != nullptr || model_generalizer->reads_target()) prime();
      return predecessor(st, in);
    }
  }
  // The time of the queries the solver answers: a look-up in the kept steps
  // costs less than reading the processor clock around it.
  CpuTimer timer(state.try_blocking_time);
  prime();
  as.insert(as.end(), sp.begin(), sp.end());

  TheoryLit a;
  if (opts->ic3core.use_relind) {
    a = solver->new_var();
    state.add_cube_as_clause(s, ~a);
    ++state.relind_since_reset;
    as.push_back(a);
  }
  auto retire = [&] {
    if (!a.is_null()) solver->add_clause(~a);
  };

  if (state.solve(as, !model_wanted, model_wanted || values_wanted)) {
    if (k == 1 && has_source()) {
      Cube st, in;
      extract_model(0, &st, &in);
      retire();
      return rlive_block_source(st, c, k, out, out_level, model_wanted, o);
    }
    if (steps_kept) keep_step(k);
    if (!model_wanted) {
      if (witness != nullptr) {
        Cube in;
        witness->clear();
        extract_model(k - 1, witness, &in);
        std::sort(witness->begin(), witness->end(), word_lt);
        if (values_wanted && !step_store->state_values(&witness_values)) witness_values.clear();
      }
      retire();
      return BlockingOutcome::PREDECESSOR;
    }
    Cube st, in;
    extract_model(k - 1, &st, &in);
    if (stored && po_manager == nullptr) step_store->keep(k, st);
    if (stored && po_manager != nullptr) step_store->keep_with_inputs(s, st, in);
    retire();
    return predecessor(st, in);
  }

  if (out == nullptr) {
    retire();
    return BlockingOutcome::BLOCKED;
  }
  hsh::HashSet<TheoryLit> core;
  solver->get_unsat_core(core);
  retire();

  Cube r;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (in_core(core, sp[i])) r.push_back(s[i]);
  if (!meets_level0(r, true)) {
    *out = std::move(r);
  } else {
    // Rebuild from the whole cube: drop the literals outside the core one at
    // a time while the rest stays away from level 0. A literal that could
    // not be dropped stays: without it a smaller cube holds more states, so
    // it would meet level 0 again, and each literal is tried once.
    Cube w = s;
    bool dropped = false;
    std::size_t i = 0;
    while (i < w.size()) {
      if (in_core(core, primed(w[i]))) {
        ++i;
        continue;
      }
      Cube d = w;
      d.erase(d.begin() + static_cast<std::ptrdiff_t>(i));
      if (!meets_level0(d, true)) {
        w = std::move(d);
        dropped = true;
      } else {
        ++i;
      }
    }
    // An obligation's cube may itself hold states of level 0 (an abstract
    // cube is wider than the state it was taken from): blocking it would cut
    // them off, so it goes to level 0 instead. With a source state the
    // frames speak only of successors outside the shoals.
    if (!dropped && o != nullptr && meets_level0(w, false, true))
      return BlockingOutcome::MEETS_LEVEL0;
    *out = std::move(w);
  }

  const int t = top();
  int level = t;
  for (int j = std::max(k - 1, 0); j < t; ++j) {
    if (in_core(core, state.labels[static_cast<std::size_t>(j)])) {
      level = j + 1;
      break;
    }
    if (j == 0 && in_core(core, state.init_label)) {
      level = 1;
      break;
    }
  }
  *out_level = level;
  if (o != nullptr && po_manager != nullptr) (*po_manager)(o, level);
  return BlockingOutcome::BLOCKED;
}

bool IC3Core::is_blocked(const Cube& c, int k) {
  FrameCube fc(c);
  for (std::size_t i = static_cast<std::size_t>(std::max(k, 0)); i < state.frames.size(); ++i)
    for (const FrameCube& f : state.frames[i])
      if (f.active && f.subsumes(fc)) return true;
  return (*cube_blocker)(c, k);
}

bool IC3Core::is_initial(const Cube& c) {
  return meets_level0(c, false);
}

void IC3Core::generalize_and_push_forward(Cube& c, int& k) {
  CpuTimer timer(state.generalize_and_push_time);
  (*cube_generalizer)(c, k);
  if (opts->ic3core.use_ctg)
    generalize_ctg(c, k, 1);
  else
    generalize(c, k);
  push_forward(c, k);
}

void IC3Core::generalize(Cube& c, int& k) {
  if (c.size() < 2) return;
  const Cube lits = c;
  const std::size_t n = lits.size();
  const int maxiter = opts->ic3core.indgen_maxiter;
  const std::uint64_t limit =
      maxiter > 0 ? static_cast<std::uint64_t>(maxiter) : std::numeric_limits<std::uint64_t>::max();
  std::size_t start = 0;
  std::uint64_t drops = 0;
  bool again = true;
  while (again) {
    again = false;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t pos = (start + i) % n;
      const TheoryLit x = lits[pos];
      auto [it, fresh] = lit_marks.insert({x, false});
      (void)fresh;
      if (it->second) continue;
      Cube d = without(c, x);
      if (d.size() == c.size()) continue;
      if (is_initial(d)) {
        lit_marks[x] = true;
        continue;
      }
      int j = k;
      if (try_blocking(d, k, &d, &j, false, nullptr) == BlockingOutcome::PREDECESSOR) continue;
      IC3_LOG(5) << "generalized from size " << c.size() << " at depth " << k << " to size "
                 << d.size() << " at depth " << j << endlog;
      c = std::move(d);
      k = j;
      if (c.size() < 2 || ++drops >= limit) break;
      start = pos + 1;
      again = true;
      break;
    }
  }
  for (TheoryLit x : lits)
    lit_marks[x] = false;
}

void IC3Core::generalize_ctg(Cube& c, int& k, int depth) {
  const Cube lits = c;
  const std::size_t n = lits.size();
  const int maxfail = opts->ic3core.indgen_down_maxfail;
  int failures = 0;
  std::size_t i = 0;
  while (c.size() >= 2 && i < n) {
    const TheoryLit x = lits[i];
    if (std::find(c.begin(), c.end(), x) == c.end()) {
      ++i;
      continue;
    }
    Cube d = without(c, x);
    const std::size_t before = c.size();
    if (ctg_down(d, k, depth)) {
      IC3_LOG(5) << "generalized from size " << before << " at depth " << k << " to size "
                 << d.size() << " at depth " << k << endlog;
      c = std::move(d);
      failures = 0;
    } else {
      lit_marks[x] = true;
      ++failures;
      ++i;
      if (maxfail != 0 && failures >= maxfail) break;
    }
  }
  for (TheoryLit x : lits)
    lit_marks[x] = false;
}

bool IC3Core::ctg_down(Cube& c, int& k, int depth) {
  if (depth > 1) {
    if (is_initial(c)) return false;
    Cube c2;
    int j = k;
    if (try_blocking(c, k, &c2, &j, true, nullptr) == BlockingOutcome::PREDECESSOR) return false;
    c = std::move(c2);
    k = j;
    return true;
  }
  int ctgs = 0;
  for (;;) {
    if (is_initial(c)) return false;
    Cube g;
    int j = k;
    if (try_blocking(c, k, &g, &j, true, nullptr) != BlockingOutcome::PREDECESSOR) {
      c = std::move(g);
      k = j;
      return true;
    }
    if (ctgs <= 2 && k > 0) {
      CpuTimer timer(state.ctg_time);
      int j2 = k - 1;
      if (!is_initial(g) &&
          try_blocking(g, k - 1, &g, &j2, false, nullptr) != BlockingOutcome::PREDECESSOR) {
        ++state.num_added_ctgs;
        push_forward(g, j2);
        generalize_ctg(g, j2, depth + 1);
        state.solver->end_temp_clauses();
        add_blocked_cube(g, j2);
        state.solver->begin_temp_clauses();
        ++ctgs;
        continue;
      }
    }
    // Join: keep the literals of c that g shares.
    Cube kept;
    std::size_t gi = 0;
    for (TheoryLit l : c) {
      while (gi < g.size() && cube_lt(g[gi], l))
        ++gi;
      if (gi < g.size()) {
        if (g[gi] == l) {
          kept.push_back(l);
          continue;
        }
        auto [it, fresh] = lit_marks.insert({l, false});
        (void)fresh;
        if (it->second) return false;
      }
    }
    c = std::move(kept);
    ctgs = 0;
  }
}

void IC3Core::push_forward(Cube& c, int& k) {
  const bool witnesses = push_witnesses_kept();
  pending_push_cube.clear();
  while (k < top() - 1) {
    Cube c2;
    int j = k + 1;
    if (try_blocking(c, k + 1, &c2, &j, false, nullptr,
                     witnesses ? &pending_push_witness : nullptr) == BlockingOutcome::PREDECESSOR) {
      if (witnesses) {
        pending_push_cube = c;
        pending_push_level = k;
        pending_push_values = std::move(witness_values);
      }
      break;
    }
    IC3_LOG(5) << "pushed forward from size " << c.size() << " at depth " << k << " to size "
               << c2.size() << " at depth " << j << endlog;
    c = std::move(c2);
    k = j;
  }
}

void IC3Core::subsume_below(const FrameCube& g, int k) {
  for (int i = 1; i <= k; ++i) {
    auto& frame = state.frames[static_cast<std::size_t>(i)];
    auto& inactive = state.num_inactive[static_cast<std::size_t>(i)];
    for (FrameCube& f : frame)
      if (f.active && g.subsumes(f)) {
        f.active = false;
        // The set without f need not imply itself any more.
        if (f.inductive_set == inductive_set && g.inductive_set != inductive_set) {
          ++inductive_set;
          inductive_level = -1;
        }
        ++state.num_subsumed_cubes;
        ++inactive;
      }
    if (2 * inactive >= frame.size()) gc_frame(i);
  }
}

void IC3Core::add_blocked_cube(const Cube& c, int k) {
  FrameCube f(c);
  if (k != 0 && k != -1) subsume_below(f, k);
  add_frame_clause(k, f);
  ++state.num_added_cubes;
  // add_frame_clause has dropped the witness when the cube's own clause
  // cuts it off (without relative induction).
  if (k >= 1 && k == pending_push_level && pending_push_cube == c && push_witnesses_kept()) {
    FrameCube& g = state.frames[static_cast<std::size_t>(k)].back();
    g.push_failed = state.frame_changes;
    set_push_witness(g, std::move(pending_push_witness), std::move(pending_push_values));
  }
  pending_push_cube.clear();
}

void IC3Core::drop_cut_witnesses(int k, const Cube& c) {
  // Some literal of the cube is false in the witness: its own, or the value
  // of an atom it lacks under the state's values.
  auto kept = [&](const Cube& w, const std::vector<const Term_*>& values) {
    return k >= 1 && std::any_of(c.begin(), c.end(), [&](TheoryLit l) {
             if (std::binary_search(w.begin(), w.end(), ~l, word_lt)) return true;
             if (values.empty() || std::binary_search(w.begin(), w.end(), l, word_lt)) return false;
             const lbool v = step_store->atom_value(values, l.atom());
             return is_defined(v) && (v == l_False) != l.negated();
           });
  };
  // A literal of the cube missing from a witness over every state variable
  // is contradicted by it.
  const std::uint64_t all = FrameCube::signature(c);
  const bool over_state = k >= 1 && over_statevars(c);
  const std::size_t end =
      k < 1 ? state.frames.size() : std::min(state.frames.size(), static_cast<std::size_t>(k) + 1);
  for (std::size_t i = 1; i < end; ++i)
    for (FrameCube& f : state.frames[i]) {
      if (f.push_failed == 0 ||
          (over_state && f.push_witness_complete && (all & ~f.push_witness_bits) != 0) ||
          kept(f.push_witness, f.push_witness_values))
        continue;
      f.push_failed = 0;
      f.push_witness.clear();
      f.push_witness_values.clear();
    }
  if (!pending_push_cube.empty() && (k < 1 || pending_push_level <= k) &&
      !kept(pending_push_witness, pending_push_values))
    pending_push_cube.clear();
}

bool IC3Core::drop_steps_kept() const {
  return drop_witnesses && push_witnesses_kept() && opts->ic3core.use_relind;
}

namespace {

// The bits of the cube's literals, one for each, and their union.
std::uint64_t cube_bits(const Cube& c, std::vector<std::uint64_t>& bits) {
  bits.clear();
  std::uint64_t all = 0;
  for (TheoryLit l : c) {
    bits.push_back(FrameCube::signature_bit(l));
    all |= bits.back();
  }
  return all;
}

// Some literal of the cube (its bits as cube_bits gives them, all their
// union) is false in the kept step's state. A literal whose bit the state
// lacks is not in it: its negation is, when the state gives every state
// variable a value and the cube is over state variables (over_state).
bool contradicts(const IC3Core::KeptStep& s, const Cube& c, const std::vector<std::uint64_t>& bits,
                 std::uint64_t all, bool over_state) {
  const Cube& state = s.from;
  auto has = [&](TheoryLit l) {
    return std::binary_search(state.begin(), state.end(), l, word_lt);
  };
  if ((all & ~s.from_bits) != 0) {
    if (over_state && s.complete) return true;
    for (std::size_t i = 0; i < c.size(); ++i)
      if ((bits[i] & ~s.from_bits) != 0 && has(~c[i])) return true;
  }
  return std::any_of(c.begin(), c.end(), [&](TheoryLit l) { return has(~l); });
}

} // namespace

const IC3Core::KeptStep* IC3Core::known_step(const Cube& d, int k) const {
  std::vector<std::uint64_t> bits;
  const std::uint64_t all = cube_bits(d, bits);
  const bool over_state = over_statevars(d);
  for (const KeptStep& s : steps) {
    if (s.level > k - 1 || (all & ~s.to_bits) != 0) continue;
    if (std::all_of(d.begin(), d.end(),
                    [&](TheoryLit l) {
                      return std::binary_search(s.to.begin(), s.to.end(), l, word_lt);
                    }) &&
        contradicts(s, d, bits, all, over_state))
      return &s;
  }
  return nullptr;
}

void IC3Core::keep_step(int k) {
  KeptStep s;
  s.level = k - 1;
  IC3SatSolver* solver = state.solver;
  for (const Term_* v : model->statevars()) {
    const lbool now = solver->get_model_value(TheoryLit(v, false));
    if (is_defined(now)) s.from.emplace_back(v, now == l_False);
    const lbool next = solver->get_model_value(TheoryLit(model->next(v), false));
    if (is_defined(next)) s.to.emplace_back(v, next == l_False);
  }
  std::sort(s.from.begin(), s.from.end(), word_lt);
  std::sort(s.to.begin(), s.to.end(), word_lt);
  s.complete = s.from.size() == model->statevars().size();
  s.from_bits = FrameCube::signature(s.from);
  s.to_bits = FrameCube::signature(s.to);
  // The latest steps: a larger store answers more queries on the deep
  // counters, but each new frame clause and each query looks at every step.
  constexpr std::size_t capacity = 64;
  if (steps.size() < capacity) {
    steps.push_back(std::move(s));
  } else {
    steps[next_step] = std::move(s);
    next_step = (next_step + 1) % capacity;
  }
}

bool model_state_values(IC3State* st, std::vector<const Term_*>* out) {
  IC3SatSolver* solver = st->solver;
  if (!solver->build_smt_model()) return false;
  out->clear();
  for (const Term_* v : st->model->statevars())
    out->push_back(solver->get_smt_model_value(v));
  return true;
}

void IC3Core::set_push_witness(FrameCube& f, Cube&& witness,
                               std::vector<const Term_*>&& values) const {
  f.push_witness = std::move(witness);
  f.push_witness_values = std::move(values);
  f.push_witness_bits = FrameCube::signature(f.push_witness);
  f.push_witness_complete =
      f.push_witness.size() == model->statevars().size() && over_statevars(f.push_witness);
}

bool IC3Core::over_statevars(const Cube& c) const {
  return std::all_of(c.begin(), c.end(), [&](TheoryLit l) { return model->is_statevar(l.atom()); });
}

void IC3Core::raise_cut_steps(int k, const Cube& c) {
  if (k < 1) {
    steps.clear();
    next_step = 0;
    return;
  }
  std::vector<std::uint64_t> bits;
  const std::uint64_t all = cube_bits(c, bits);
  const bool over_state = over_statevars(c);
  for (KeptStep& s : steps) {
    if (s.level > k || (over_state && s.complete && (all & ~s.from_bits) != 0)) continue;
    if (!contradicts(s, c, bits, all, over_state)) s.level = k + 1;
  }
}

void IC3Core::note_frame_change(int k, const Cube& c, bool probe) {
  if (drop_steps_kept()) raise_cut_steps(k, c);
  if (push_witnesses_kept()) {
    drop_cut_witnesses(k, c);
    return;
  }
  const std::uint64_t change = ++state.frame_changes;
  if (k < 1) {
    // Not a level propagation asks about; counted as a change of every level.
    std::fill(state.frame_changed.begin(), state.frame_changed.end(), change);
    return;
  }
  // The states of a level are among those of the level above: once a level
  // keeps the cube out, so does every level below. The search goes down a
  // few levels; below them every level counts as changed.
  const int probes = probe ? 3 : 0;
  int i = k;
  for (; i >= 1 && k - i < probes; --i) {
    if (state.level_excludes(i, c)) return;
    state.frame_changed[static_cast<std::size_t>(i)] = change;
  }
  for (; i >= 1; --i)
    state.frame_changed[static_cast<std::size_t>(i)] = change;
}

void IC3Core::add_frame_clause(int k, FrameCube& f, bool probe) {
  if (step_store != nullptr) step_store->cut(k, f.cube);
  if (pushes_memoized()) note_frame_change(k, f.cube, probe);
  f.clause = state.add_cube_as_clause(f.cube, ~state.labels[static_cast<std::size_t>(k)]);
  state.frames[static_cast<std::size_t>(k)].push_back(f);
}

} // namespace qrx::ic3
