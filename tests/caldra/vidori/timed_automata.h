// Generated discrete-time automata for the differential tests of the
// hybrid analyses: the automaton written with an explicit integer time and
// integer clocks (each step elapses a delay of 1 or 2, or keeps the time and
// takes an edge), the same automaton with its clocks capped just above the
// largest constant and without time under the justice "time elapses" (the
// BDD checker's model), its explicit step relation, and random formulas
// over its locations and clocks.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace timedtest {

constexpr int kMaxConst = 3; // guards and invariants compare with 0..3
constexpr int kCap = 4;      // capped clocks stop at kMaxConst + 1
constexpr int kMaxDelay = 2; // a delay elapses 1 or 2

struct Edge {
  int from, to;
  int clock; // the guarded clock, 0 or 1; -1: no guard
  bool ge;   // clock >= c, else clock <= c
  int c;
  bool reset[2];
};

struct Automaton {
  int locations;
  std::vector<int> inv_clock; // per location: the clock bounded by inv_const, or -1
  std::vector<int> inv_const;
  std::vector<Edge> edges;

  static std::string clock(int i) { return i == 0 ? "x1" : "x2"; }

  std::string guard(const Edge& e) const {
    if (e.clock < 0) return "TRUE";
    return clock(e.clock) + (e.ge ? " >= " : " <= ") + std::to_string(e.c);
  }
  // The location invariants, over the next state.
  std::string invariants() const {
    std::string s;
    for (int l = 0; l < locations; ++l)
      if (inv_clock[l] >= 0)
        s += "TRANS next(loc) = " + std::to_string(l) + " -> next(" + clock(inv_clock[l]) +
             ") <= " + std::to_string(inv_const[l]) + "\n";
    return s;
  }
  std::string edges_text() const {
    std::string s;
    for (std::size_t i = 0; i < edges.size(); ++i) {
      const Edge& e = edges[i];
      if (i > 0) s += " | ";
      s += "(e = " + std::to_string(i) + " & loc = " + std::to_string(e.from) + " & " + guard(e) +
           " & next(loc) = " + std::to_string(e.to);
      for (int k = 0; k < 2; ++k)
        s += " & next(" + clock(k) + ") = " + (e.reset[k] ? "0" : clock(k));
      s += ")";
    }
    return s;
  }
  std::string header() const {
    return "MODULE main\nVAR loc : 0.." + std::to_string(locations - 1) + ";\n";
  }
  std::string inputs() const {
    return "IVAR d : 0.." + std::to_string(kMaxDelay) + "; e : 0.." +
           std::to_string(edges.size() - 1) + ";\n";
  }
  // The checked model: explicit time, unbounded clocks.
  std::string timed() const {
    return header() + "VAR x1 : integer; x2 : integer; time : integer;\n" + inputs() +
           "INIT loc = 0 & x1 = 0 & x2 = 0 & time = 0\n"
           "TRANS d > 0 -> (next(loc) = loc & next(x1) = x1 + d & next(x2) = x2 + d & "
           "next(time) = time + d)\n"
           "TRANS d = 0 -> (next(time) = time & (" +
           edges_text() + "))\n" + invariants();
  }
  // The oracle's model: clocks capped, no time, justice on elapsing steps.
  std::string capped() const {
    const std::string cap = std::to_string(kCap);
    auto grow = [&](const std::string& x) {
      return "next(" + x + ") = (" + x + " + d >= " + cap + " ? " + cap + " : " + x + " + d)";
    };
    return header() + "VAR x1 : 0.." + cap + "; x2 : 0.." + cap + "; el : boolean;\n" + inputs() +
           "INIT loc = 0 & x1 = 0 & x2 = 0 & !el\n"
           "TRANS next(el) = (d > 0)\n"
           "TRANS d > 0 -> (next(loc) = loc & " +
           grow("x1") + " & " + grow("x2") +
           ")\n"
           "TRANS d = 0 -> (" +
           edges_text() + ")\n" + invariants() + "JUSTICE el\n";
  }

  // The explicit semantics, on (loc, x1, x2, time).
  bool invariant_holds(const std::vector<long>& s) const {
    const int l = static_cast<int>(s[0]);
    return inv_clock[l] < 0 || s[1 + inv_clock[l]] <= inv_const[l];
  }
  bool initial(const std::vector<long>& s) const {
    return s[0] == 0 && s[1] == 0 && s[2] == 0 && s[3] == 0;
  }
  bool step(const std::vector<long>& a, const std::vector<long>& b) const {
    if (!invariant_holds(b)) return false;
    const long d = b[3] - a[3];
    if (d >= 1 && d <= kMaxDelay) return b[0] == a[0] && b[1] == a[1] + d && b[2] == a[2] + d;
    if (d != 0) return false;
    for (const Edge& e : edges) {
      if (a[0] != e.from || b[0] != e.to) continue;
      if (e.clock >= 0 && (e.ge ? a[1 + e.clock] < e.c : a[1 + e.clock] > e.c)) continue;
      bool ok = true;
      for (int k = 0; k < 2; ++k)
        ok = ok && b[1 + k] == (e.reset[k] ? 0 : a[1 + k]);
      if (ok) return true;
    }
    return false;
  }
};

inline Automaton random_automaton(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  Automaton a;
  a.locations = 2 + pick(2);
  for (int l = 0; l < a.locations; ++l) {
    const bool bounded = pick(2) == 0;
    a.inv_clock.push_back(bounded ? pick(2) : -1);
    a.inv_const.push_back(1 + pick(kMaxConst));
  }
  const int n = 2 + pick(3);
  for (int i = 0; i < n; ++i) {
    Edge e{};
    e.from = i < a.locations ? i : pick(a.locations);
    e.to = pick(a.locations);
    e.clock = pick(3) - 1;
    e.ge = pick(2) == 0;
    e.c = pick(kMaxConst + 1);
    e.reset[0] = pick(2) == 0;
    e.reset[1] = pick(3) == 0;
    a.edges.push_back(e);
  }
  return a;
}

inline std::string random_atom(std::mt19937& rng, int locations) {
  switch (rng() % 3) {
  case 0:
    return "loc = " + std::to_string(rng() % static_cast<unsigned>(locations));
  case 1:
    return "x1 <= " + std::to_string(rng() % (kMaxConst + 1));
  default:
    return "x2 >= " + std::to_string(rng() % (kMaxConst + 1));
  }
}

inline std::string random_formula(std::mt19937& rng, int locations) {
  const std::string a = random_atom(rng, locations), b = random_atom(rng, locations);
  switch (rng() % 7) {
  case 0:
    return "G F (" + a + ")";
  case 1:
    return "F G (" + a + ")";
  case 2:
    return "G ((" + a + ") -> F (" + b + "))";
  case 3:
    return "(" + a + ") U (" + b + ")";
  case 4:
    return "G (" + a + ")";
  case 5:
    return "F (" + a + ")";
  default:
    return "G F (" + a + ") -> G F (" + b + ")";
  }
}

} // namespace timedtest
