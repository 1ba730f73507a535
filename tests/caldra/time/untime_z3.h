// z3 as the oracle of the untimed model: generated timed automata written
// in the model language, with their explicit discrete-time semantics, and
// the untimed model's expressions as z3 terms over one copy of the
// variables per step.
#pragma once

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <gtest/gtest.h>
#include <z3++.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace untime_z3 {

// Bounds the rounds of explore(), where one round is either a discrete edge or a delay of any
// enumerated length, so it counts steps and not time units.
constexpr int DEPTH = 6;

struct Edge {
  int from, to;
  int guard_clock = -1; // -1: no guard
  bool guard_ge = false;
  int guard_const = 0;
  // Indexed by clock. model() and take() read an entry for every clock, so it must hold at least
  // as many entries as the automaton has clocks.
  std::vector<bool> reset;
};

struct Automaton {
  int locations = 2;
  int clocks = 1;
  std::vector<Edge> edges;
  std::map<int, std::pair<int, int>> invariant; // location -> (clock, bound): clock <= bound
  // The location in which explore() lets no time pass; -1 matches no location, so delays are
  // allowed everywhere.
  int urgent = -1;
  // Must be at least the largest guard or invariant constant, because explore() derives its
  // longest delay from it. generate() keeps it up to date; an automaton built by hand has to set
  // it.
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
    // FALSE is the neutral start of the disjunction: each edge appends one disjunct, and without
    // edges no discrete transition remains.
    m += "TRANS FALSE";
    for (const Edge& e : edges) {
      m += "\n  | (l = " + std::to_string(e.from);
      if (e.guard_clock >= 0)
        m += " & c" + std::to_string(e.guard_clock) + (e.guard_ge ? " >= " : " <= ") +
             std::to_string(e.guard_const);
      m += " & next(l) = " + std::to_string(e.to);
      // Every clock gets a next value, its own when it is not reset; a clock left out would be
      // free to change on the edge.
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
    // Index 0 of the state is the location, hence the offset of 1. The bound is scaled to the
    // units of the state: with scale 2, a bound of 3 admits values up to 6, that is 3.0.
    return it == invariant.end() || s[1 + it->second.first] <= scale * it->second.second;
  }
  // The state after the edge, or an empty state when its guard is false.
  State take(const Edge& e, const State& s, int scale = 1) const {
    // Empty works as the failure value since a real state has at least its location. The invariant
    // of the target is not tested here; the caller has to do that.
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
        // Placed after the edge loop, so an urgent location still takes its edges and loses only
        // the delays.
        if (s[0] == urgent) continue;
        // With max_const 5 the delays are 1 to 6, and a delay of 6 takes even a clock at 0 past
        // every constant. Testing the invariant only at the end of a delay is enough: invariants
        // are upper bounds, so they held at all earlier moments.
        for (int d = 1; d <= max_const + 1; ++d) {
          State t = s;
          for (int c = 0; c < clocks; ++c)
            t[1 + c] += d;
          if (holds_invariant(t)) next.insert(t);
        }
      }
      layer.assign(next.begin(), next.end());
      // emplace keeps an existing entry, so a state reached again in a later layer retains its
      // smaller depth.
      for (const State& s : layer)
        seen.emplace(s, depth);
    }
    return seen;
  }
};

// The automaton depends on the order of the draws: adding, removing or moving a pick() changes
// what a given seed produces. pick(n) yields 0 to n - 1 and needs a positive n.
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

// Destination expressions as z3 terms over one copy of the variables per step.
class Unrolling {
public:
  // real: every numeric variable and constant of the real sort.
  Unrolling(z3::context& ctx, SymbTable_ptr st, bool real = false)
      : ctx_(ctx), st_(st), real_(real) {}

  // Memoised by node and step, so repeated uses of a variable at one step share a constant. The
  // name joins both, as in x@2. Only the sort is fixed here; no range constraint is added for the
  // variable.
  z3::expr var(node_ptr v, int step) {
    auto key = std::make_pair(v, step);
    auto it = vars_.find(key);
    if (it != vars_.end()) return it->second;
    char* name = sprint_node(TesselEnv_wff_printer(SymbTable_get_environment(st_)), v);
    const std::string n = std::string(name) + "@" + std::to_string(step);
    free(name);
    z3::expr e = SymbType_is_boolean(SymbTable_get_var_type(st_, v)) ? ctx_.bool_const(n.c_str())
                 : real_                                             ? ctx_.real_const(n.c_str())
                                                                     : ctx_.int_const(n.c_str());
    vars_.emplace(key, e);
    return e;
  }

  // Translates recursively, with k as the step at which current-state variables are read. Nil
  // becomes true, which leaves a conjunction unchanged.
  z3::expr conv(node_ptr n, int k) {
    if (n == Nil) return ctx_.bool_val(true);
    switch (node_get_type(n)) {
    case TRUEEXP:
      return ctx_.bool_val(true);
    case FALSEEXP:
      return ctx_.bool_val(false);
    case NUMBER:
      return real_ ? ctx_.real_val(node_get_int(n)) : ctx_.int_val(node_get_int(n));
    case NUMBER_FRAC: { // "f'N/D"
      char* text = sprint_node(TesselEnv_wff_printer(SymbTable_get_environment(st_)), n);
      // Skips the two characters of the prefix: f'3/2 is handed to z3 as 3/2. The term is built
      // before the text is freed.
      z3::expr e = ctx_.real_val(text + 2);
      free(text);
      return e;
    }
    case NUMBER_REAL: {
      char* text = sprint_node(TesselEnv_wff_printer(SymbTable_get_environment(st_)), n);
      z3::expr e = ctx_.real_val(text);
      free(text);
      return e;
    }
    case DOT:
    case ATOM:
      // A define has no variable of its own: its body is expanded at the same k, so next() of a
      // define reads the whole body one step later.
      if (SymbTable_is_symbol_define(st_, n)) return conv(SymbTable_get_define_body(st_, n), k);
      return var(n, k);
    case NEXT:
      // At k = 2, next(x) becomes x@3; a transition relation taken at step k therefore ranges over
      // the copies k and k + 1.
      return conv(car(n), k + 1);
    case AND:
      return conv(car(n), k) && conv(cdr(n), k);
    case OR:
      return conv(car(n), k) || conv(cdr(n), k);
    case NOT:
      return !conv(car(n), k);
    case IMPLIES:
      return z3::implies(conv(car(n), k), conv(cdr(n), k));
    case IFF:
      return conv(car(n), k) == conv(cdr(n), k);
    case XOR:
      return conv(car(n), k) != conv(cdr(n), k);
    case EQUAL:
      return conv(car(n), k) == conv(cdr(n), k);
    case NOTEQUAL:
      return conv(car(n), k) != conv(cdr(n), k);
    case LT:
      return conv(car(n), k) < conv(cdr(n), k);
    case LE:
      return conv(car(n), k) <= conv(cdr(n), k);
    case GT:
      return conv(car(n), k) > conv(cdr(n), k);
    case GE:
      return conv(car(n), k) >= conv(cdr(n), k);
    case PLUS:
      return conv(car(n), k) + conv(cdr(n), k);
    case MINUS:
      return conv(car(n), k) - conv(cdr(n), k);
    case UMINUS:
      return -conv(car(n), k);
    case CASE:
      // The car holds a condition and its value, the cdr the remaining branches, so a chain
      // becomes nested ite terms in which the first true condition wins.
      return z3::ite(conv(car(car(n)), k), conv(cdr(car(n)), k), conv(cdr(n), k));
    default:
      // Marks the test as failed without leaving the function, so a term still has to be returned;
      // its value carries no meaning.
      ADD_FAILURE() << "no z3 form for node type " << node_get_type(n);
      return ctx_.bool_val(false);
    }
  }

private:
  // Held by reference: the context must outlive this object and the terms it hands out.
  z3::context& ctx_;
  SymbTable_ptr st_;
  std::map<std::pair<node_ptr, int>, z3::expr> vars_;
  bool real_;
};

// A time or clock value in half units as the real constant text.
inline std::string halves(int h) {
  return std::to_string(h / 2) + (h % 2 != 0 ? ".5" : ".0");
}

} // namespace untime_z3
