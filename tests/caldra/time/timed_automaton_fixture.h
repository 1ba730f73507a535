// Small timed automata for tests: locations, clocks, guarded edges that
// reset clocks, location invariants and an urgent location, with the
// model text of their timed model, the explicit semantics (clock values
// counted in units of 1/scale), a random generator and random runs.
#pragma once

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace timed_automaton {

constexpr int DEPTH = 6;

struct Edge {
  int from, to;
  int guard_clock = -1; // -1: no guard
  bool guard_ge = false;
  int guard_const = 0;
  std::vector<bool> reset;
};

struct Automaton {
  int locations = 2;
  int clocks = 1;
  std::vector<Edge> edges;
  std::map<int, std::pair<int, int>> invariant; // location -> (clock, bound): clock <= bound
  int urgent = -1;
  int max_const = 0;

  std::string model(const char* domain = "discrete") const {
    std::string m = std::string("@TIME_DOMAIN ") + domain + "\nMODULE main\nVAR l : 0.." +
                    std::to_string(locations - 1) + ";";
    for (int c = 0; c < clocks; ++c)
      m += " c" + std::to_string(c) + " : clock;";
    m += "\nINIT l = 0";
    for (int c = 0; c < clocks; ++c)
      m += " & c" + std::to_string(c) + " = 0";
    m += "\n";
    for (const auto& [loc, inv] : invariant)
      m += "INVAR l = " + std::to_string(loc) + " -> c" + std::to_string(inv.first) +
           " <= " + std::to_string(inv.second) + ";\n";
    if (urgent >= 0) m += "URGENT l = " + std::to_string(urgent) + ";\n";
    m += "TRANS FALSE";
    for (const Edge& e : edges) {
      m += "\n  | (l = " + std::to_string(e.from);
      if (e.guard_clock >= 0)
        m += " & c" + std::to_string(e.guard_clock) + (e.guard_ge ? " >= " : " <= ") +
             std::to_string(e.guard_const);
      m += " & next(l) = " + std::to_string(e.to);
      for (int c = 0; c < clocks; ++c)
        m +=
            " & next(c" + std::to_string(c) + ") = " + (e.reset[c] ? "0" : "c" + std::to_string(c));
      m += ")";
    }
    return m + "\n";
  }

  using State = std::vector<int>; // location, then the clocks

  // Clock values count in units of 1/scale.
  bool holds_invariant(const State& s, int scale = 1) const {
    auto it = invariant.find(s[0]);
    return it == invariant.end() || s[1 + it->second.first] <= scale * it->second.second;
  }
  // The state after the edge, or an empty state when its guard is false.
  State take(const Edge& e, const State& s, int scale = 1) const {
    if (e.from != s[0]) return {};
    if (e.guard_clock >= 0) {
      const int v = s[1 + e.guard_clock];
      const int k = scale * e.guard_const;
      if (e.guard_ge ? v < k : v > k) return {};
    }
    State t = s;
    t[0] = e.to;
    for (int c = 0; c < clocks; ++c)
      if (e.reset[c]) t[1 + c] = 0;
    return t;
  }

  // The configurations reached in at most DEPTH steps, each with the
  // smallest depth at which it is reached.
  std::map<State, int> explore() const {
    std::map<State, int> seen;
    State init(1 + clocks, 0);
    if (!holds_invariant(init)) return seen;
    std::vector<State> layer{init};
    seen[init] = 0;
    for (int depth = 1; depth <= DEPTH; ++depth) {
      std::set<State> next;
      for (const State& s : layer) {
        for (const Edge& e : edges) {
          const State t = take(e, s);
          if (!t.empty() && holds_invariant(t)) next.insert(t);
        }
        if (s[0] == urgent) continue;
        for (int d = 1; d <= max_const + 1; ++d) {
          State t = s;
          for (int c = 0; c < clocks; ++c)
            t[1 + c] += d;
          if (holds_invariant(t)) next.insert(t);
        }
      }
      layer.assign(next.begin(), next.end());
      for (const State& s : layer)
        seen.emplace(s, depth);
    }
    return seen;
  }
};

inline Automaton generate(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  Automaton a;
  a.locations = 2 + pick(2);
  a.clocks = 1 + pick(3);
  const int n_edges = 1 + pick(4);
  for (int i = 0; i < n_edges; ++i) {
    Edge e;
    e.from = pick(a.locations);
    e.to = pick(a.locations);
    if (pick(3) != 0) {
      e.guard_clock = pick(a.clocks);
      e.guard_ge = pick(2) == 0;
      e.guard_const = pick(6);
      a.max_const = std::max(a.max_const, e.guard_const);
    }
    for (int c = 0; c < a.clocks; ++c)
      e.reset.push_back(pick(2) == 0);
    a.edges.push_back(e);
  }
  for (int loc = 0; loc < a.locations; ++loc)
    if (pick(2) == 0) {
      const int bound = pick(6);
      a.invariant[loc] = {pick(a.clocks), bound};
      a.max_const = std::max(a.max_const, bound);
    }
  if (pick(3) == 0) a.urgent = pick(a.locations);
  return a;
}

// A time or clock value in half units as the real constant text.
inline std::string halves(int h) {
  return std::to_string(h / 2) + (h % 2 != 0 ? ".5" : ".0");
}

// A timed run: each step's state and time, and the delay leaving it.
struct Step {
  Automaton::State state;
  int time, delay;
};

// A random run of up to DEPTH steps from the initial state (clock values
// and times in halves).
inline std::vector<Step> random_run(const Automaton& a, std::mt19937& rng) {
  Automaton::State s(1 + a.clocks, 0);
  std::vector<Step> run{{s, 0, 0}};
  for (int k = 0; k < DEPTH; ++k) {
    std::vector<std::pair<Automaton::State, int>> moves;
    const Step& cur = run.back();
    for (const Edge& e : a.edges) {
      const Automaton::State n = a.take(e, cur.state, 2);
      if (!n.empty() && a.holds_invariant(n, 2)) moves.emplace_back(n, 0);
    }
    if (cur.state[0] != a.urgent)
      for (int d = 1; d <= 2 * (a.max_const + 1); ++d) {
        Automaton::State n = cur.state;
        for (int c = 0; c < a.clocks; ++c)
          n[1 + c] += d;
        if (a.holds_invariant(n, 2)) moves.emplace_back(n, d);
      }
    if (moves.empty()) break;
    const auto& [next, d] = moves[rng() % moves.size()];
    run.back().delay = d;
    run.push_back({next, cur.time + d, 0});
  }
  return run;
}

} // namespace timed_automaton
