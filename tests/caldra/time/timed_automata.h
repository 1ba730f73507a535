// Small timed automata for the differential tests and the benchmark of the
// timed checks: a generator of automata (locations, up to six clocks,
// guards, resets, location invariants, urgent locations) with invariant and
// bounded-response LTL properties, written as
//   - the timed model (`model`), in the timed model language;
//   - the capped finite model (`capped_model`) that the framework's BDD
//     checker answers for discrete time: every clock saturates one above the
//     largest constant it is compared with, a delay is an input, each LTL
//     property is a plain LTL property over a monitor of its own, checked
//     under the justice "a timed step occurs";
//   - the Horn form of the untimed model (`horn_system`) for z3's Horn engine;
// and an explicit semantics over runs with rational clock values
// (`violation_at`), by which the tests judge counterexamples.
//
//   std::mt19937 rng(seed);
//   Automaton a = generate(rng, 3);          // up to 3 clocks
//   read a.model(Domain::discrete) with go_time, timed_check_invar ...
//   read a.capped_model() with go, check_invar, check_ltlspec ...
//
// The meaning of the properties, on runs that alternate discrete steps
// (an edge, no time passes) and delays (time and every clock grow by d > 0,
// the location holds throughout): a position is a state of the run;
//   - G (l = P -> F [0, c] (l = Q)): from each P position a Q position
//     follows, at most c later;
//   - G (l = Q -> O [c, +oo) (l = P)): before each Q position a P position
//     lies, at least c earlier;
//   - G (l = Q -> time_until(l = P) <= c): time_until is the least time to a
//     later position where P holds, the open delay after a P position
//     counting as 0.
#pragma once

#include "caldra/ic3/ic3_families.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace timed_automata {

enum class Domain { discrete, continuous };
enum class Cmp { le, lt, ge, gt };

inline const char* cmp_text(Cmp op) {
  switch (op) {
  case Cmp::le:
    return "<=";
  case Cmp::lt:
    return "<";
  case Cmp::ge:
    return ">=";
  default:
    return ">";
  }
}

// A rational number, exact enough for the values of small runs.
struct Q {
  std::int64_t num = 0, den = 1;
  Q() = default;
  Q(std::int64_t n, std::int64_t d = 1) : num(n), den(d) {
    if (den < 0) num = -num, den = -den;
    const std::int64_t g = std::gcd(num < 0 ? -num : num, den);
    if (g > 1) num /= g, den /= g;
  }
  friend Q operator+(Q a, Q b) { return Q(a.num * b.den + b.num * a.den, a.den * b.den); }
  friend Q operator-(Q a, Q b) { return Q(a.num * b.den - b.num * a.den, a.den * b.den); }
  friend bool operator<(Q a, Q b) { return a.num * b.den < b.num * a.den; }
  friend bool operator==(Q a, Q b) { return a.num == b.num && a.den == b.den; }
  friend bool operator!=(Q a, Q b) { return !(a == b); }
  friend bool operator<=(Q a, Q b) { return !(b < a); }
  friend bool operator>(Q a, Q b) { return b < a; }
  friend bool operator>=(Q a, Q b) { return !(a < b); }
  std::string text() const {
    return den == 1 ? std::to_string(num) : std::to_string(num) + "/" + std::to_string(den);
  }
};

// Reads "3", "-2", "2.5", "5/2" and the framework's fraction texts
// ("f'5/2"); false for anything else.
inline bool parse_q(const std::string& text, Q* out) {
  std::string t;
  for (char ch : text)
    if (ch != ' ' && ch != '(' && ch != ')') t += ch;
  for (std::size_t at; (at = t.find("f'")) != std::string::npos;)
    t.erase(at, 2);
  if (t.empty()) return false;
  const std::size_t slash = t.find('/');
  char* end = nullptr;
  if (slash != std::string::npos) {
    const long long n = std::strtoll(t.c_str(), &end, 10);
    if (end != t.c_str() + slash) return false;
    const long long d = std::strtoll(t.c_str() + slash + 1, &end, 10);
    if (*end != '\0' || d == 0) return false;
    *out = Q(n, d);
    return true;
  }
  const std::size_t dot = t.find('.');
  if (dot == std::string::npos) {
    const long long n = std::strtoll(t.c_str(), &end, 10);
    if (*end != '\0') return false;
    *out = Q(n);
    return true;
  }
  const bool negative = t[0] == '-';
  const std::string whole = t.substr(negative ? 1 : 0, dot - (negative ? 1 : 0));
  const std::string frac = t.substr(dot + 1);
  if (frac.size() > 12 || frac.find_first_not_of("0123456789") != std::string::npos ||
      whole.find_first_not_of("0123456789") != std::string::npos)
    return false;
  std::int64_t scale = 1;
  for (std::size_t i = 0; i < frac.size(); ++i)
    scale *= 10;
  const std::int64_t n =
      (whole.empty() ? 0 : std::stoll(whole)) * scale + (frac.empty() ? 0 : std::stoll(frac));
  *out = Q(negative ? -n : n, scale);
  return true;
}

// v op b, for numbers and for solver terms alike.
template <typename T> auto compare(Cmp op, const T& v, const T& b) {
  switch (op) {
  case Cmp::le:
    return v <= b;
  case Cmp::lt:
    return v < b;
  case Cmp::ge:
    return v >= b;
  default:
    return v > b;
  }
}

struct ClockBound {
  int clock;
  Cmp op;
  int bound;
  bool holds(const std::vector<Q>& clocks) const { return compare(op, clocks[clock], Q(bound)); }
  std::string text() const {
    return "c" + std::to_string(clock) + " " + cmp_text(op) + " " + std::to_string(bound);
  }
};

inline bool all_hold(const std::vector<ClockBound>& bounds, const std::vector<Q>& clocks) {
  for (const ClockBound& b : bounds)
    if (!b.holds(clocks)) return false;
  return true;
}

struct Edge {
  int from, to;
  std::vector<ClockBound> guard;
  std::vector<bool> reset; // per clock
};

enum class Kind { invar, response, aged, until };

struct Property {
  explicit Property(Kind k) : kind(k) {}
  Kind kind;
  // invar: !(l = loc & atoms), loc -1 for no location atom.
  int loc = -1;
  std::vector<ClockBound> atoms;
  // LTL: the location atoms (see the file's opening) and the bound.
  int p = 0, q = 0, c = 0;

  bool is_ltl() const { return kind != Kind::invar; }
  std::string text() const {
    const std::string P = "(l = " + std::to_string(p) + ")", Qs = "(l = " + std::to_string(q) + ")";
    const std::string C = std::to_string(c);
    switch (kind) {
    case Kind::invar: {
      std::string body = loc >= 0 ? "l = " + std::to_string(loc) : "";
      for (const ClockBound& b : atoms)
        body += (body.empty() ? "" : " & ") + b.text();
      return "!(" + body + ")";
    }
    case Kind::response:
      return "G (" + P + " -> F [0, " + C + "] " + Qs + ")";
    case Kind::aged:
      return "G (" + Qs + " -> O [" + C + ", +oo) " + P + ")";
    default:
      return "G (" + Qs + " -> time_until" + P + " <= " + C + ")";
    }
  }
};

// A position of a run: the location, the clocks, the time, and the delay
// to the next position (0 for a discrete step). A position inside a delay
// (the untimed model's states where `__iota` is false) is no point: it
// holds no discrete step and no invariant property is asked of it.
struct Position {
  int l = 0;
  std::vector<Q> clocks;
  Q time, delay;
  bool point = true;
};

struct Automaton {
  int locations = 2;
  int clocks = 1;
  std::vector<Edge> edges;
  std::vector<std::vector<ClockBound>> invariant; // per location, upper bounds
  std::vector<bool> urgent;                       // per location
  std::vector<Property> props;

  // The largest constant any clock is compared with.
  int max_clock_const() const {
    int m = 0;
    for (const Edge& e : edges)
      for (const ClockBound& b : e.guard)
        m = std::max(m, b.bound);
    for (const auto& inv : invariant)
      for (const ClockBound& b : inv)
        m = std::max(m, b.bound);
    for (const Property& p : props)
      for (const ClockBound& b : p.atoms)
        m = std::max(m, b.bound);
    return m;
  }
  int max_const() const {
    int m = max_clock_const();
    for (const Property& p : props)
      m = std::max(m, p.c);
    return m;
  }

  std::string clock(int i) const { return "c" + std::to_string(i); }
  std::string loc_is(int l, const std::string& next = "") const {
    return (next.empty() ? "l" : "next(l)") + std::string(" = ") + std::to_string(l);
  }
  std::string invariant_text(int l) const {
    std::string r;
    for (const ClockBound& b : invariant[l])
      r += (r.empty() ? "" : " & ") + b.text();
    return r;
  }
  std::string urgent_text() const {
    std::string r;
    for (int l = 0; l < locations; ++l)
      if (urgent[l]) r += (r.empty() ? "" : " | ") + loc_is(l);
    return r;
  }
  // The edges as one disjunction over l, the clocks and their next values.
  std::string edges_text() const {
    std::string r = "FALSE";
    for (const Edge& e : edges) {
      r += "\n  | (" + loc_is(e.from);
      for (const ClockBound& b : e.guard)
        r += " & " + b.text();
      r += " & " + loc_is(e.to, "next");
      for (int c = 0; c < clocks; ++c)
        r += " & next(" + clock(c) + ") = " + (e.reset[c] ? "0" : clock(c));
      r += ")";
    }
    return r;
  }
  std::string header_vars(const std::string& clock_type) const {
    std::string m = "MODULE main\nVAR l : 0.." + std::to_string(locations - 1) + ";";
    for (int c = 0; c < clocks; ++c)
      m += " " + clock(c) + " : " + clock_type + ";";
    return m + "\n";
  }
  std::string init_text() const {
    std::string r = "l = 0";
    for (int c = 0; c < clocks; ++c)
      r += " & " + clock(c) + " = 0";
    return r;
  }

  // The timed model with every property: invariants first, then LTL.
  std::string model(Domain domain, bool with_ltl = true) const {
    std::string m = std::string("@TIME_DOMAIN ") +
                    (domain == Domain::discrete ? "discrete" : "continuous") + "\n" +
                    header_vars("clock") + "INIT " + init_text() + "\n";
    for (int l = 0; l < locations; ++l)
      if (!invariant[l].empty()) m += "INVAR " + loc_is(l) + " -> (" + invariant_text(l) + ");\n";
    if (!urgent_text().empty()) m += "URGENT " + urgent_text() + ";\n";
    m += "TRANS " + edges_text() + "\n";
    for (const Property& p : props)
      if (!p.is_ltl()) m += "INVARSPEC " + p.text() + ";\n";
    if (with_ltl)
      for (const Property& p : props)
        if (p.is_ltl()) m += "LTLSPEC " + p.text() + "\n";
    return m;
  }

  // The discrete-time automaton as a finite model whose properties stand in
  // the order of `model`'s; see the file's opening. Delays are at least
  // min_delay.
  std::string capped_model(bool with_ltl = true, int min_delay = 1) const {
    const int cap = max_clock_const() + 1;
    const int dmax = std::max(max_const() + 1, min_delay);
    const std::string C = std::to_string(cap);
    std::string vars = header_vars("0.." + C) + "VAR tk : boolean;\n";
    std::string init = init_text() + " & !tk", trans, specs;
    auto sat = [](const std::string& e, int top) {
      const std::string t = std::to_string(top);
      return "(" + e + " > " + t + " ? " + t + " : " + e + ")";
    };
    std::string delay = "next(l) = l";
    for (int c = 0; c < clocks; ++c)
      delay += " & next(" + clock(c) + ") = " + sat(clock(c) + " + d", cap);
    if (!urgent_text().empty()) delay += " & !(" + urgent_text() + ")";
    trans += "TRANS (d = 0 -> (" + edges_text() + ")) & (d > 0 -> (" + delay + "))\n";
    trans += "TRANS next(tk) = (d > 0)\n";
    if (min_delay > 1) trans += "TRANS d = 0 | d >= " + std::to_string(min_delay) + "\n";
    for (std::size_t k = 0; k < props.size(); ++k) {
      const Property& p = props[k];
      if (!p.is_ltl()) {
        specs += "INVARSPEC " + p.text() + ";\n";
        continue;
      }
      if (!with_ltl) continue;
      const std::string n = "m" + std::to_string(k), cs = std::to_string(p.c);
      const std::string P = "(" + loc_is(p.p) + ")", Qs = "(" + loc_is(p.q) + ")";
      const std::string nP = "(" + loc_is(p.p, "next") + ")", nQ = "(" + loc_is(p.q, "next") + ")";
      switch (p.kind) {
      case Kind::response: // o: a request pending, a: the age of the oldest
        vars += "VAR " + n + "o : boolean; " + n + "a : 0.." + std::to_string(p.c + 1) + "; " + n +
                "v : boolean;\n";
        init += " & " + n + "o = (" + P + " & !" + Qs + ") & " + n + "a = 0 & !" + n + "v";
        trans += "TRANS next(" + n + "v) = (" + n + "o & " + n + "a + d > " + cs + ") & next(" + n +
                 "o) = ((" + n + "o | " + nP + ") & !" + nQ + ") & next(" + n + "a) = ((" + n +
                 "o & !" + nQ + ") ? " + sat(n + "a + d", p.c + 1) + " : 0)\n";
        specs += "LTLSPEC G !" + n + "v\n";
        break;
      case Kind::aged: // s: P seen, a: the time since the first P
        vars += "VAR " + n + "s : boolean; " + n + "a : 0.." + cs + ";\n";
        init += " & " + n + "s = " + P + " & " + n + "a = 0";
        trans += "TRANS next(" + n + "s) = (" + n + "s | " + nP + ") & next(" + n + "a) = (" + n +
                 "s ? " + sat(n + "a + d", p.c) + " : 0)\n";
        specs += "LTLSPEC G (" + Qs + " -> (" + n + "s & " + n + "a >= " + cs + "))\n";
        break;
      default: { // o: an obligation pending from before, a: its age
        vars += "VAR " + n + "o : boolean; " + n + "a : 0.." + std::to_string(p.c + 1) + "; " + n +
                "v : boolean;\n";
        init += " & !" + n + "o & " + n + "a = 0 & !" + n + "v";
        const std::string O = "(" + n + "o | " + Qs + ")";
        const std::string A = "(" + n + "o ? " + n + "a : 0)";
        const std::string done = "((" + P + " & d > 0 & " + A + " <= " + cs + ") | (" + nP + " & " +
                                 A + " + d <= " + cs + "))";
        trans += "TRANS next(" + n + "v) = (" + O + " & !" + done + " & " + A + " + d > " + cs +
                 ") & next(" + n + "o) = (" + O + " & !" + done + ") & next(" + n +
                 "a) = " + sat(A + " + d", p.c + 1) + "\n";
        specs += "LTLSPEC G !" + n + "v\n";
        break;
      }
      }
    }
    std::string m = vars + "IVAR d : 0.." + std::to_string(dmax) + ";\nINIT " + init + "\n";
    for (int l = 0; l < locations; ++l)
      if (!invariant[l].empty()) m += "INVAR " + loc_is(l) + " -> (" + invariant_text(l) + ")\n";
    return m + trans + "JUSTICE tk\n" + specs;
  }

  // Whether the run is one of the automaton's: it starts initial, each
  // step is an edge or a delay, every position keeps its location's
  // invariant. Names the first fault in *why.
  bool accepts(const std::vector<Position>& run, std::string* why) const {
    auto fail = [&](std::size_t i, const std::string& what) {
      *why = "position " + std::to_string(i) + ": " + what;
      return false;
    };
    if (run.empty()) return fail(0, "empty run");
    if (run[0].l != 0 || run[0].time != Q(0)) return fail(0, "not initial");
    for (const Q& c : run[0].clocks)
      if (c != Q(0)) return fail(0, "clock not 0");
    for (std::size_t i = 0; i < run.size(); ++i) {
      const Position& s = run[i];
      if (s.l < 0 || s.l >= locations || static_cast<int>(s.clocks.size()) != clocks)
        return fail(i, "not a state");
      if (!all_hold(invariant[s.l], s.clocks)) return fail(i, "invariant broken");
      if (i + 1 == run.size()) break;
      const Position& t = run[i + 1];
      if (t.time != s.time + s.delay) return fail(i, "time does not add up");
      if (s.delay > Q(0)) {
        if (urgent[s.l]) return fail(i, "delay in an urgent location");
        if (t.l != s.l) return fail(i, "location changes in a delay");
        for (int c = 0; c < clocks; ++c)
          if (t.clocks[c] != s.clocks[c] + s.delay) return fail(i, "clock does not grow by delay");
        continue;
      }
      if (s.delay != Q(0)) return fail(i, "negative delay");
      if (!s.point || !t.point) return fail(i, "discrete step inside a delay");
      bool taken = false;
      for (const Edge& e : edges) {
        if (e.from != s.l || e.to != t.l || !all_hold(e.guard, s.clocks)) continue;
        bool same = true;
        for (int c = 0; c < clocks; ++c)
          same = same && t.clocks[c] == (e.reset[c] ? Q(0) : s.clocks[c]);
        taken = taken || same;
      }
      if (!taken) return fail(i, "no edge leads there");
    }
    return true;
  }

  // The first position of the run at which property k is seen broken
  // (for the LTL properties: the position at which the bound runs out),
  // or -1.
  int violation_at(std::size_t k, const std::vector<Position>& run) const {
    const Property& p = props[k];
    const Q c(p.c);
    const int n = static_cast<int>(run.size());
    switch (p.kind) {
    case Kind::invar:
      for (int i = 0; i < n; ++i)
        if (run[i].point && (p.loc < 0 || run[i].l == p.loc) && all_hold(p.atoms, run[i].clocks))
          return i;
      return -1;
    case Kind::response: {
      bool pending = false;
      Q since;
      for (int i = 0; i < n; ++i) {
        if (pending && run[i].time - since > c) return i;
        if (run[i].l == p.q)
          pending = false;
        else if (!pending && run[i].l == p.p)
          pending = true, since = run[i].time;
      }
      return -1;
    }
    case Kind::aged: {
      bool seen = false;
      Q first;
      for (int i = 0; i < n; ++i) {
        if (!seen && run[i].l == p.p) seen = true, first = run[i].time;
        if (run[i].l == p.q && !(seen && run[i].time - first >= c)) return i;
      }
      return -1;
    }
    default: {
      bool pending = false;
      Q since;
      for (int i = 0; i + 1 < n; ++i) {
        if (!pending && run[i].l == p.q) pending = true, since = run[i].time;
        if (!pending) continue;
        if (run[i].l == p.p && run[i].delay > Q(0) && run[i].time - since <= c)
          pending = false;
        else if (run[i + 1].l == p.p && run[i + 1].time - since <= c)
          pending = false;
        else if (run[i + 1].time - since > c)
          return i + 1;
      }
      return -1;
    }
    }
  }

  // The Horn form of the untimed model of the timed one (its `time`,
  // `__delta` and `__iota` as time, delta and iota) with the invariant
  // property k, for z3's Horn engine.
  Ic3System horn_system(Domain domain, std::size_t k) const {
    const std::string sort = domain == Domain::discrete ? "Int" : "Real";
    const std::string zero = domain == Domain::discrete ? "0" : "0.0";
    Ic3System s;
    s.model = model(domain, false);
    s.state.push_back({"l", "Int"});
    for (int c = 0; c < clocks; ++c)
      s.state.push_back({clock(c), sort});
    s.state.push_back({"time", sort});
    s.state.push_back({"iota", "Bool"});
    s.inputs.push_back({"delta", sort});
    auto num = [&](int v) {
      return domain == Domain::discrete ? std::to_string(v) : std::to_string(v) + ".0";
    };
    auto bound = [&](const ClockBound& b, const std::string& suffix) {
      return std::string("(") + cmp_text(b.op) + " " + clock(b.clock) + suffix + " " +
             num(b.bound) + ")";
    };
    auto state_invar = [&](const std::string& x) {
      std::string r =
          "(and (<= 0 l" + x + ") (<= l" + x + " " + std::to_string(locations - 1) + ")";
      for (int l = 0; l < locations; ++l)
        if (!invariant[l].empty()) {
          r += " (=> (= l" + x + " " + std::to_string(l) + ") (and";
          for (const ClockBound& b : invariant[l])
            r += " " + bound(b, x);
          r += "))";
        }
      return r + ")";
    };
    s.init = "(and (= l 0)";
    for (int c = 0; c < clocks; ++c)
      s.init += " (= " + clock(c) + " " + zero + ")";
    s.init += " (= time " + zero + ") iota " + state_invar("") + ")";
    std::string steps = "(or false";
    for (const Edge& e : edges) {
      steps += " (and (= l " + std::to_string(e.from) + ")";
      for (const ClockBound& b : e.guard)
        steps += " " + bound(b, "");
      steps += " (= l_n " + std::to_string(e.to) + ")";
      for (int c = 0; c < clocks; ++c)
        steps += " (= " + clock(c) + "_n " + (e.reset[c] ? zero : clock(c)) + ")";
      steps += ")";
    }
    steps += ")";
    std::string frame = "(and (= l_n l) (= time_n (+ time delta))";
    for (int c = 0; c < clocks; ++c)
      frame += " (= " + clock(c) + "_n (+ " + clock(c) + " delta))";
    frame += ")";
    std::string urgent_now = "(or false";
    for (int l = 0; l < locations; ++l)
      if (urgent[l]) urgent_now += " (= l " + std::to_string(l) + ")";
    urgent_now += ")";
    const std::string timed = "(not (= time time_n))";
    s.trans = "(and (=> " + urgent_now + " (= delta " + zero + ")) (=> " + timed +
              " (and (> delta " + zero + ") " + frame + ")) (=> (not " + timed + ") (and " + steps +
              " (= delta " + zero + ") iota iota_n)) (=> (or (not iota) (not iota_n)) " + timed +
              ") " + state_invar("_n") + ")";
    const Property& p = props[k];
    std::string bad = "(and";
    if (p.loc >= 0) bad += " (= l " + std::to_string(p.loc) + ")";
    for (const ClockBound& b : p.atoms)
      bad += " " + bound(b, "");
    s.prop = "(=> iota (not " + bad + " true)))";
    return s;
  }
};

// Sizes of the generated automata.
struct Shape {
  int max_clocks = 3;
  int max_locations = 4;
  int max_edges = 6;
  int max_const = 5;
  bool ltl = true;
  // Every location that bounds its stay (an invariant, urgency) gets an
  // edge back to location 0, which bounds nothing: every run then goes on
  // to one on which time diverges.
  bool escape = false;
};

// A random automaton: two invariant properties and, with shape.ltl, one
// LTL property of each kind.
inline Automaton generate(std::mt19937& rng, const Shape& shape = Shape()) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  Automaton a;
  a.locations = 2 + pick(shape.max_locations - 1);
  a.clocks = 1 + pick(shape.max_clocks);
  auto bound = [&](bool upper) {
    ClockBound b{pick(a.clocks), Cmp::le, pick(shape.max_const + 1)};
    const bool strict = pick(3) == 0;
    if (upper)
      b.op = strict ? Cmp::lt : Cmp::le;
    else
      b.op = strict ? Cmp::gt : Cmp::ge;
    if (b.op == Cmp::lt && b.bound == 0) b.bound = 1;
    return b;
  };
  const int n_edges = 1 + pick(shape.max_edges);
  for (int i = 0; i < n_edges; ++i) {
    Edge e{pick(a.locations), pick(a.locations), {}, {}};
    for (int g = pick(3); g > 0; --g)
      e.guard.push_back(bound(pick(2) == 0));
    for (int c = 0; c < a.clocks; ++c)
      e.reset.push_back(pick(2) == 0);
    a.edges.push_back(e);
  }
  a.invariant.resize(a.locations);
  a.urgent.assign(a.locations, false);
  for (int l = 0; l < a.locations; ++l) {
    if (pick(3) == 0) a.invariant[l].push_back(bound(true));
    if (pick(6) == 0) a.urgent[l] = true;
  }
  if (shape.escape) {
    a.invariant[0].clear();
    a.urgent[0] = false;
    for (int l = 1; l < a.locations; ++l)
      if (!a.invariant[l].empty() || a.urgent[l])
        a.edges.push_back({l, 0, {}, std::vector<bool>(a.clocks, true)});
  }
  for (int k = 0; k < 2; ++k) {
    Property p{Kind::invar};
    p.loc = pick(4) == 0 ? -1 : pick(a.locations);
    for (int n = pick(3) + (p.loc < 0 ? 1 : 0); n > 0; --n)
      p.atoms.push_back(bound(pick(2) == 0));
    a.props.push_back(p);
  }
  if (shape.ltl)
    for (Kind kind : {Kind::response, Kind::aged, Kind::until}) {
      Property p{kind};
      p.p = pick(a.locations);
      p.q = pick(a.locations);
      p.c = pick(shape.max_const);
      a.props.push_back(p);
    }
  return a;
}

} // namespace timed_automata
