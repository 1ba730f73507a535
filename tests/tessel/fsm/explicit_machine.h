// A BDD machine made by hand, enumerated state by state: its states and
// transitions read bit by bit from the sections' BDDs (not through the
// relation's clusters or the machine), with breadth-first distances,
// reachability and fair states, as the oracle of the tests of what is
// computed on BDD machines. For models of a few state bits.
//
//   test_support::Explicit x(machine);
//   for (unsigned s = 0; s < x.states(); ++s)
//     EXPECT_EQ(x.holds(reach, s), x.distance(s) >= 0);
#pragma once

#include "support/bdd_fsm_model.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace test_support {

// The model's states and transitions enumerated bit by bit from the
// sections' BDDs (not through the relation's clusters or the machine).
class Explicit {
public:
  explicit Explicit(ModelMachine& m) : m_(m), values_(dd_get_size(m.dd) + 2, 0) {
    for (bdd_ptr v : m.enc->state_vars) {
      if (v == nullptr) continue;
      const int idx = bdd_index(m.dd, v);
      sbits_.push_back(idx);
      nbits_.push_back(m.enc->current_to_next[idx]);
    }
    for (bdd_ptr v : m.enc->input_vars) {
      if (v != nullptr) ibits_.push_back(bdd_index(m.dd, v));
    }
    const unsigned ns = 1u << sbits_.size(), ni = 1u << ibits_.size();
    invar_.resize(ns);
    init_.resize(ns);
    succ_.resize(ns);
    for (unsigned s = 0; s < ns; ++s) {
      set(sbits_, s);
      invar_[s] = value(m.invar);
      init_[s] = invar_[s] && value(m.init);
    }
    for (unsigned s = 0; s < ns; ++s) {
      if (!invar_[s]) continue;
      set(sbits_, s);
      for (unsigned i = 0; i < ni; ++i) {
        set(ibits_, i);
        if (!value(m.input)) continue;
        for (unsigned t = 0; t < ns; ++t) {
          set(nbits_, t);
          if (invar_[t] && value(m.trans)) succ_[s].push_back(t);
        }
      }
    }
    // Breadth-first distances from the initial states.
    dist_.assign(ns, -1);
    std::vector<unsigned> layer;
    for (unsigned s = 0; s < ns; ++s) {
      if (init_[s]) {
        dist_[s] = 0;
        layer.push_back(s);
      }
    }
    for (int d = 1; !layer.empty(); ++d) {
      std::vector<unsigned> next;
      for (unsigned s : layer) {
        for (unsigned t : succ_[s]) {
          if (dist_[t] < 0) {
            dist_[t] = d;
            next.push_back(t);
          }
        }
      }
      layer.swap(next);
    }
  }

  unsigned states() const { return 1u << sbits_.size(); }
  int distance(unsigned s) const { return dist_[s]; }
  int layers() const {
    int n = 0;
    for (int d : dist_)
      n = std::max(n, d + 1);
    return n;
  }
  bool has_successor(unsigned s) const { return !succ_[s].empty(); }
  // The successors within INVAR under a legal input, each once per input.
  const std::vector<unsigned>& successors(unsigned s) const { return succ_[s]; }
  bool init(unsigned s) const { return init_[s]; }
  bool invar(unsigned s) const { return invar_[s]; }
  bool leads_into(unsigned s, const std::vector<bool>& set) const {
    for (unsigned t : succ_[s])
      if (set[t]) return true;
    return false;
  }

  // Whether t can be reached from s in one step or more.
  bool reaches(unsigned s, unsigned t) {
    if (plus_.empty()) {
      plus_.assign(states(), std::vector<bool>(states()));
      for (unsigned a = 0; a < states(); ++a) {
        std::vector<unsigned> todo(succ_[a].begin(), succ_[a].end());
        while (!todo.empty()) {
          const unsigned b = todo.back();
          todo.pop_back();
          if (plus_[a][b]) continue;
          plus_[a][b] = true;
          todo.insert(todo.end(), succ_[b].begin(), succ_[b].end());
        }
      }
    }
    return plus_[s][t];
  }
  // Reachable states from which a path meets every justice set infinitely
  // often: they lead to a cycle through a member of each set.
  bool fair(unsigned s, const std::vector<std::vector<bool>>& justice) {
    if (dist_[s] < 0) return false;
    for (unsigned t = 0; t < states(); ++t) {
      if (t != s && !reaches(s, t)) continue;
      if (!reaches(t, t)) continue;
      bool all = true;
      for (const std::vector<bool>& j : justice) {
        bool met = false;
        for (unsigned u = 0; u < states() && !met; ++u)
          met = j[u] && (u == t || (reaches(t, u) && reaches(u, t)));
        all = all && met;
      }
      if (all) return true;
    }
    return false;
  }

  // Reachable states that a path meeting every justice set infinitely often
  // reaches: they follow a cycle through a member of each set.
  bool revfair(unsigned s, const std::vector<std::vector<bool>>& justice) {
    if (dist_[s] < 0) return false;
    for (unsigned t = 0; t < states(); ++t) {
      if (t == s ? !reaches(t, t) : !reaches(t, s)) continue;
      if (dist_[t] >= 0 && reaches(t, t) && on_fair_cycle(t, justice)) {
        return true;
      }
    }
    return false;
  }
  bool on_fair_cycle(unsigned t, const std::vector<std::vector<bool>>& justice) {
    for (const std::vector<bool>& j : justice) {
      bool met = false;
      for (unsigned u = 0; u < states() && !met; ++u)
        met = j[u] && (u == t || (reaches(t, u) && reaches(u, t)));
      if (!met) return false;
    }
    return true;
  }

  // The states of the cycles that meet every justice set and, for every
  // compassion pair (p, q), a member of q when they meet p: the strongly
  // connected components of the machine (of its part inside within, when
  // given), those failing a compassion pair decomposed again without their
  // members of p.
  std::vector<bool>
  fair_cycles(const std::vector<std::vector<bool>>& justice,
              const std::vector<std::pair<std::vector<bool>, std::vector<bool>>>& compassion,
              const std::vector<bool>* within_only = nullptr) {
    std::vector<bool> result(states(), false);
    std::vector<std::vector<bool>> todo{within_only != nullptr ? *within_only : invar_};
    while (!todo.empty()) {
      std::vector<bool> within = todo.back();
      todo.pop_back();
      std::vector<bool> seen(states(), false);
      for (unsigned u = 0; u < states(); ++u) {
        if (!within[u] || seen[u]) continue;
        const std::vector<bool> from = reach_within(u, within, false);
        const std::vector<bool> to = reach_within(u, within, true);
        std::vector<bool> scc(states(), false);
        bool cyclic = false;
        for (unsigned v = 0; v < states(); ++v) {
          scc[v] = v == u || (from[v] && to[v]);
          if (scc[v]) seen[v] = true;
          cyclic = cyclic || (scc[v] && from[v]);
        }
        if (!cyclic) continue;
        auto meets = [&](const std::vector<bool>& set) {
          for (unsigned v = 0; v < states(); ++v)
            if (scc[v] && set[v]) return true;
          return false;
        };
        bool just = true;
        for (const std::vector<bool>& j : justice)
          just = just && meets(j);
        if (!just) continue;
        std::vector<bool> rest = scc;
        bool failing = false;
        for (const auto& pq : compassion) {
          if (!meets(pq.first) || meets(pq.second)) continue;
          failing = true;
          for (unsigned v = 0; v < states(); ++v)
            rest[v] = rest[v] && !pq.first[v];
        }
        if (!failing) {
          for (unsigned v = 0; v < states(); ++v)
            result[v] = result[v] || scc[v];
        } else {
          todo.push_back(rest);
        }
      }
    }
    return result;
  }

  // Reachable states that lead to (fair) or are reached from (revfair) a
  // state of the cycles.
  bool leads_to(unsigned s, const std::vector<bool>& cycles) {
    if (dist_[s] < 0) return false;
    for (unsigned t = 0; t < states(); ++t)
      if (cycles[t] && (t == s || reaches(s, t))) return true;
    return false;
  }
  bool reached_from(unsigned s, const std::vector<bool>& cycles) {
    if (dist_[s] < 0) return false;
    for (unsigned t = 0; t < states(); ++t)
      if (cycles[t] && dist_[t] >= 0 && (t == s || reaches(t, s))) return true;
    return false;
  }

  // Whether the BDD over current states holds in state s.
  bool holds(bdd_ptr b, unsigned s) {
    set(sbits_, s);
    return value(b);
  }
  // The states in which the BDD over current states holds.
  std::vector<bool> set_of(bdd_ptr b) {
    std::vector<bool> r(states());
    for (unsigned s = 0; s < states(); ++s)
      r[s] = holds(b, s);
    return r;
  }
  // The state of a BDD that holds in exactly one state.
  unsigned only_state(bdd_ptr b) {
    for (unsigned s = 0; s < states(); ++s)
      if (holds(b, s)) return s;
    return states();
  }
  // The set as a BDD over current states.
  bdd_ptr to_bdd(const std::vector<bool>& set) {
    bdd_ptr r = bdd_false(m_.dd);
    for (unsigned s = 0; s < states(); ++s) {
      if (!set[s]) continue;
      bdd_ptr cube = bdd_true(m_.dd);
      for (std::size_t k = 0; k < sbits_.size(); ++k) {
        bdd_ptr v = bdd_new_var_with_index(m_.dd, sbits_[k]);
        bdd_ptr lit = (s >> k & 1u) ? bdd_dup(v) : bdd_not(m_.dd, v);
        bdd_and_accumulate(m_.dd, &cube, lit);
        bdd_free(m_.dd, lit);
        bdd_free(m_.dd, v);
      }
      bdd_or_accumulate(m_.dd, &r, cube);
      bdd_free(m_.dd, cube);
    }
    return r;
  }

private:
  // The states reached from u in one step or more without leaving within
  // (backward: the states that reach u so).
  std::vector<bool> reach_within(unsigned u, const std::vector<bool>& within, bool backward) {
    std::vector<bool> r(states(), false);
    std::vector<unsigned> todo{u};
    while (!todo.empty()) {
      const unsigned a = todo.back();
      todo.pop_back();
      for (unsigned b = 0; b < states(); ++b) {
        if (!within[b] || r[b]) continue;
        const std::vector<unsigned>& out = succ_[backward ? b : a];
        if (std::find(out.begin(), out.end(), backward ? a : b) == out.end()) continue;
        r[b] = true;
        todo.push_back(b);
      }
    }
    return r;
  }

  void set(const std::vector<int>& bits, unsigned a) {
    for (std::size_t k = 0; k < bits.size(); ++k)
      values_[bits[k]] = a >> k & 1u;
  }
  bool value(bdd_ptr b) { return calculate_bdd_value(m_.dd, b, values_.data()) != 0; }

  ModelMachine& m_;
  std::vector<int> values_;
  std::vector<int> sbits_, nbits_, ibits_;
  std::vector<bool> invar_, init_;
  std::vector<std::vector<unsigned>> succ_;
  std::vector<int> dist_;
  std::vector<std::vector<bool>> plus_;
};

} // namespace test_support
