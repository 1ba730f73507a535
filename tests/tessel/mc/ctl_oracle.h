// Fair CTL evaluated on the enumerated states of a small model, the oracle
// of the tests of the CTL fixpoints and of the CTL checker: each operator
// on explicit sets of states (one bool per state), within the reachable
// states, a successor counting when it is fair.
//
//   test_support::Explicit x(machine);
//   test_support::CtlOracle o(x, justice);     // one set per justice condition
//   test_support::CtlOracle c(x, justice, compassion); // and per compassion pair
//   test_support::StateSet eg = o.eg(g);
#pragma once

#include "../fsm/explicit_machine.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace test_support {

// One flag per state of the enumeration.
using StateSet = std::vector<bool>;

// One set for p and one for q per compassion pair (p, q).
using CompassionSets = std::vector<std::pair<StateSet, StateSet>>;

class CtlOracle {
public:
  CtlOracle(Explicit& x, const std::vector<StateSet>& justice,
            const CompassionSets& compassion = {})
      : x_(x), n_(x.states()), justice_(justice), compassion_(compassion) {
    reach_.resize(n_);
    fair_.resize(n_);
    const StateSet cycles = x.fair_cycles(justice, compassion);
    for (unsigned s = 0; s < n_; ++s) {
      reach_[s] = x.distance(s) >= 0;
      fair_[s] = x.leads_to(s, cycles);
    }
  }

  const StateSet& reach() const { return reach_; }
  const StateSet& fair() const { return fair_; }

  StateSet ex(const StateSet& g) const {
    return states([&](unsigned s) { return reach_[s] && has_succ(s, g, true); });
  }
  // Paths through f ending in a fair g-state.
  StateSet eu(const StateSet& f, const StateSet& g) const {
    StateSet y = states([&](unsigned s) { return reach_[s] && g[s] && fair_[s]; });
    for (bool grew = true; grew;) {
      grew = false;
      for (unsigned s = 0; s < n_; ++s) {
        if (!y[s] && reach_[s] && f[s] && has_succ(s, y, false)) y[s] = grew = true;
      }
    }
    return y;
  }
  // A path inside g to a cycle inside g that meets every justice set and,
  // for each compassion pair, q when it meets p.
  StateSet eg(const StateSet& g) const {
    const StateSet sub = states([&](unsigned s) { return reach_[s] && g[s]; });
    const std::vector<StateSet> plus = closure(sub);
    const StateSet cycles = x_.fair_cycles(justice_, compassion_, &sub);
    return states([&](unsigned s) {
      if (!sub[s]) return false;
      for (unsigned t = 0; t < n_; ++t)
        if (cycles[t] && (t == s || plus[s][t])) return true;
      return false;
    });
  }
  StateSet au(const StateSet& f, const StateSet& g) const {
    const StateSet ng = negate(g);
    const StateSet until = eu(ng, states([&](unsigned s) { return !f[s] && !g[s]; }));
    const StateSet globally = eg(ng);
    return states([&](unsigned s) { return !until[s] && !globally[s]; });
  }
  // Paths of inf to sup steps through f ending in a fair g-state.
  StateSet ebu(const StateSet& f, const StateSet& g, int inf, int sup) const {
    StateSet result(n_), w = states([&](unsigned s) { return reach_[s] && g[s] && fair_[s]; });
    for (int k = 0; k <= sup; ++k) {
      if (k >= inf) result = either(result, w);
      w = states([&](unsigned s) { return reach_[s] && f[s] && has_succ(s, w, false); });
    }
    return result;
  }
  // Paths to a fair state with g at every step from inf to sup.
  StateSet ebg(const StateSet& g, int inf, int sup) const {
    StateSet v = states([&](unsigned s) { return reach_[s] && g[s] && fair_[s]; });
    for (int j = 0; j < sup - inf; ++j)
      v = states([&](unsigned s) { return reach_[s] && g[s] && has_succ(s, v, false); });
    for (int i = 0; i < inf; ++i)
      v = states([&](unsigned s) { return reach_[s] && has_succ(s, v, false); });
    return v;
  }
  // Universal bounded until, with AX Y: every fair successor is in Y.
  StateSet abu(const StateSet& f, const StateSet& g, int inf, int sup) const {
    StateSet y = states([&](unsigned s) { return reach_[s] && g[s] && fair_[s]; });
    auto ax = [&](const StateSet& z) {
      return states([&](unsigned s) {
        for (unsigned t : x_.successors(s))
          if (fair_[t] && !z[t]) return false;
        return reach_[s];
      });
    };
    auto phase = [&](int steps, const std::function<StateSet(const StateSet&)>& step) {
      for (int i = 0; i < steps; ++i) {
        StateSet next = step(y);
        const bool same = next == y;
        y = next;
        if (same) return;
      }
    };
    phase(sup - inf, [&](const StateSet& z) { return either(z, both(f, ax(z))); });
    phase(inf, [&](const StateSet& z) { return both(f, ax(z)); });
    return y;
  }
  // Breadth-first through fair states.
  int minu(const StateSet& f, const StateSet& g) const {
    std::vector<int> d(n_, -1);
    std::vector<unsigned> layer;
    for (unsigned s = 0; s < n_; ++s) {
      if (reach_[s] && fair_[s] && f[s] && x_.invar(s)) {
        d[s] = 0;
        layer.push_back(s);
      }
    }
    for (int k = 0; !layer.empty(); ++k) {
      for (unsigned s : layer)
        if (g[s]) return k;
      std::vector<unsigned> next;
      for (unsigned s : layer) {
        for (unsigned t : x_.successors(s)) {
          if (fair_[t] && d[t] < 0) {
            d[t] = k + 1;
            next.push_back(t);
          }
        }
      }
      layer.swap(next);
    }
    return -1;
  }
  // The longest path from an f-state through fair reachable non-g states:
  // -1 when one reaches a cycle there.
  int maxu(const StateSet& f, const StateSet& g) const {
    bool any_fair = false;
    for (bool b : fair_)
      any_fair = any_fair || b;
    auto exists = [&](const StateSet& p) {
      for (unsigned s = 0; s < n_; ++s)
        if (p[s] && x_.invar(s) && reach_[s] && (!any_fair || fair_[s])) return true;
      return false;
    };
    if (!exists(f) || !exists(g)) return -2;
    const StateSet inside =
        states([&](unsigned s) { return reach_[s] && fair_[s] && x_.invar(s) && !g[s]; });
    const std::vector<StateSet> plus = closure(inside);
    int longest = -1;
    for (unsigned s = 0; s < n_; ++s) {
      if (!inside[s] || !f[s]) continue;
      for (unsigned t = 0; t < n_; ++t)
        if (inside[t] && plus[t][t] && (t == s || plus[s][t])) return -1;
      longest = std::max(longest, longest_from(s, inside));
    }
    return longest + 1;
  }

  StateSet negate(const StateSet& a) const {
    return states([&](unsigned s) { return !a[s]; });
  }

private:
  template <typename Pred> StateSet states(Pred p) const {
    StateSet r(n_);
    for (unsigned s = 0; s < n_; ++s)
      r[s] = p(s);
    return r;
  }
  StateSet either(const StateSet& a, const StateSet& b) const {
    return states([&](unsigned s) { return a[s] || b[s]; });
  }
  StateSet both(const StateSet& a, const StateSet& b) const {
    return states([&](unsigned s) { return a[s] && b[s]; });
  }
  bool has_succ(unsigned s, const StateSet& in, bool fair_only) const {
    for (unsigned t : x_.successors(s))
      if (in[t] && (!fair_only || fair_[t])) return true;
    return false;
  }
  // plus[a][b]: b is reached from a in one step or more inside the set.
  std::vector<StateSet> closure(const StateSet& inside) const {
    std::vector<StateSet> plus(n_, StateSet(n_));
    for (unsigned a = 0; a < n_; ++a) {
      if (!inside[a]) continue;
      std::vector<unsigned> todo;
      for (unsigned t : x_.successors(a))
        if (inside[t]) todo.push_back(t);
      while (!todo.empty()) {
        const unsigned b = todo.back();
        todo.pop_back();
        if (plus[a][b]) continue;
        plus[a][b] = true;
        for (unsigned t : x_.successors(b))
          if (inside[t]) todo.push_back(t);
      }
    }
    return plus;
  }
  // The number of steps of the longest path from s inside the (acyclic) set.
  int longest_from(unsigned s, const StateSet& inside) const {
    int best = 0;
    for (unsigned t : x_.successors(s))
      if (inside[t]) best = std::max(best, 1 + longest_from(t, inside));
    return best;
  }

  Explicit& x_;
  unsigned n_;
  std::vector<StateSet> justice_;
  CompassionSets compassion_;
  StateSet reach_, fair_;
};

} // namespace test_support
