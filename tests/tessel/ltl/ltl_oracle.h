// The explicit-state oracle of LTL over small models: random models (a
// state variable s over a few values with the definitions p and q, an
// input i on some edges, justice or compassion conditions), random
// formulas with future and past operators, the evaluation of a formula on
// a lasso run, the fairness of a run, and the search of a violating fair
// lasso among the lassos of the model up to a length.
//
//   std::mt19937 rng(1);
//   ltl_oracle::Model m = ltl_oracle::random_model(rng);
//   ltl_oracle::FormulaPtr f = ltl_oracle::random_formula(rng, 3);
//   bool ok = ltl_oracle::holds(m, f, {{0, 1}, 0});
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace ltl_oracle {

// ---- Formulas -----------------------------------------------------------------

enum Op { P, Q, NOT, AND, OR, X, F, G, U, Y, Z, O, H, S };

struct Formula {
  Op op;
  std::shared_ptr<Formula> a, b;
};
using FormulaPtr = std::shared_ptr<Formula>;

inline FormulaPtr mk(Op op, FormulaPtr a = nullptr, FormulaPtr b = nullptr) {
  return std::make_shared<Formula>(Formula{op, std::move(a), std::move(b)});
}

inline std::string text(const FormulaPtr& f) {
  switch (f->op) {
  case P:
    return "p";
  case Q:
    return "q";
  case NOT:
    return "!(" + text(f->a) + ")";
  case AND:
    return "(" + text(f->a) + " & " + text(f->b) + ")";
  case OR:
    return "(" + text(f->a) + " | " + text(f->b) + ")";
  case U:
    return "(" + text(f->a) + " U " + text(f->b) + ")";
  case S:
    return "(" + text(f->a) + " S " + text(f->b) + ")";
  default:
    break;
  }
  // Indexed by the value of Op, so the order must follow the enum: X is 5 and H is 12. The empty
  // strings hold the places of operators already returned by the switch.
  static const char* const names[] = {"", "", "", "", "", "X", "F", "G", "", "Y", "Z", "O", "H"};
  return std::string(names[f->op]) + " (" + text(f->a) + ")";
}

// Counts the past operators on the deepest nesting, which holds uses to size its unrolling. Other
// operators add nothing: O (p & Y q) gives 1 for Y, still 1 for the conjunction and 2 for O.
inline int past_depth(const FormulaPtr& f) {
  if (f == nullptr) return 0;
  const int below = std::max(past_depth(f->a), past_depth(f->b));
  return below + (f->op == Y || f->op == Z || f->op == O || f->op == H || f->op == S ? 1 : 0);
}

inline FormulaPtr random_formula(std::mt19937& rng, int depth) {
  // At depth 0 or below only cases 0 and 1 can be drawn, the two leaves, which ends the recursion.
  std::uniform_int_distribution<int> pick(0, depth <= 0 ? 1 : 13);
  const int k = pick(rng);
  switch (k) {
  case 0:
    return mk(P);
  case 1:
    return mk(Q);
  case 2:
    return mk(NOT, random_formula(rng, depth - 1));
  case 3:
    return mk(AND, random_formula(rng, depth - 1), random_formula(rng, depth - 1));
  case 4:
    return mk(OR, random_formula(rng, depth - 1), random_formula(rng, depth - 1));
  case 5:
    return mk(U, random_formula(rng, depth - 1), random_formula(rng, depth - 1));
  case 6:
    return mk(S, random_formula(rng, depth - 1), random_formula(rng, depth - 1));
  default: {
    static const Op unary[] = {X, F, G, Y, Z, O, H};
    // Draws 7 to 13 map to the seven entries of unary: k = 7 is X and k = 13 is H.
    return mk(unary[k - 7], random_formula(rng, depth - 1));
  }
  }
}

// ---- Models -------------------------------------------------------------------

struct Edge {
  int to;
  int input; // 0: when i is false, 1: when i is true, 2: always
};

struct Model {
  int n = 0;
  bool has_input = false;
  std::vector<std::vector<Edge>> edges;
  std::vector<bool> init, p, q;
  std::vector<std::vector<bool>> justice;                                  // sets of states
  std::vector<std::pair<std::vector<bool>, std::vector<bool>>> compassion; // (p, q)

  // Writes the set as a disjunction: {true, false, true} becomes (s = 0 | s = 2). The empty set
  // becomes FALSE, since an empty pair of parentheses would be no expression.
  static std::string set_text(const std::vector<bool>& set) {
    std::string r;
    for (std::size_t s = 0; s < set.size(); ++s) {
      if (!set[s]) continue;
      r += (r.empty() ? "" : " | ") + std::string("s = ") + std::to_string(s);
    }
    return r.empty() ? "FALSE" : "(" + r + ")";
  }

  std::string smv() const {
    std::string m = "MODULE main\nVAR s : 0.." + std::to_string(n - 1) + ";\n";
    if (has_input) m += "IVAR i : boolean;\n";
    m += "DEFINE p := " + set_text(p) + "; q := " + set_text(q) + ";\n";
    m += "INIT " + set_text(init) + "\nTRANS\n";
    // The transition relation has one disjunct per edge. An edge with input 2 leaves i out and so
    // holds for both of its values.
    std::string t;
    for (int s = 0; s < n; ++s) {
      for (const Edge& e : edges[s]) {
        std::string c = "(s = " + std::to_string(s);
        if (e.input == 0) c += " & !i";
        if (e.input == 1) c += " & i";
        c += " & next(s) = " + std::to_string(e.to) + ")";
        t += (t.empty() ? "  " : "  | ") + c + "\n";
      }
    }
    m += t;
    for (const auto& j : justice)
      m += "JUSTICE " + set_text(j) + "\n";
    for (const auto& c : compassion)
      m += "COMPASSION (" + set_text(c.first) + ", " + set_text(c.second) + ")\n";
    return m;
  }

  // A negative input accepts an edge whatever its input condition is, which is how find_violation
  // asks whether a path can be closed.
  bool step(int from, int to, int input) const {
    for (const Edge& e : edges[from])
      if (e.to == to && (e.input == 2 || e.input == input || input < 0)) return true;
    return false;
  }
};

inline std::vector<bool> random_set(std::mt19937& rng, int n, bool non_empty) {
  std::vector<bool> set(n);
  std::bernoulli_distribution coin(0.4);
  for (int s = 0; s < n; ++s)
    set[s] = coin(rng);
  if (non_empty && std::find(set.begin(), set.end(), true) == set.end())
    set[std::uniform_int_distribution<int>(0, n - 1)(rng)] = true;
  return set;
}

inline Model random_model(std::mt19937& rng) {
  Model m;
  m.n = std::uniform_int_distribution<int>(2, 4)(rng);
  m.has_input = std::bernoulli_distribution(0.5)(rng);
  m.edges.resize(m.n);
  for (int s = 0; s < m.n; ++s) {
    const int k = std::uniform_int_distribution<int>(1, 2)(rng);
    std::set<int> seen;
    for (int e = 0; e < k; ++e) {
      const int to = std::uniform_int_distribution<int>(0, m.n - 1)(rng);
      // The first insertion always succeeds, so every state has at least one successor. A target
      // drawn twice is dropped, which leaves at most one edge from a state to another.
      if (!seen.insert(to).second) continue;
      const int input = m.has_input ? std::uniform_int_distribution<int>(0, 2)(rng) : 2;
      m.edges[s].push_back({to, input});
    }
  }
  m.init = random_set(rng, m.n, true);
  m.p = random_set(rng, m.n, false);
  m.q = random_set(rng, m.n, false);
  // Draw 0 adds no fairness condition. The sets of the conditions are never empty: an empty
  // justice set would leave no fair lasso, and then no formula could be violated.
  switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
  case 1:
    m.justice.push_back(random_set(rng, m.n, true));
    break;
  case 2:
    m.justice.push_back(random_set(rng, m.n, true));
    m.justice.push_back(random_set(rng, m.n, true));
    break;
  case 3:
    m.compassion.emplace_back(random_set(rng, m.n, true), random_set(rng, m.n, true));
    break;
  default:
    break;
  }
  return m;
}

// ---- The oracle ---------------------------------------------------------------

// An ultimately periodic run: states[0..n), then back to states[loop].
struct Lasso {
  std::vector<int> states;
  int loop;
};

// The formula at the start of the run. Past operators see the run unrolled
// until their values repeat with the loop.
inline bool holds(const Model& m, const FormulaPtr& f, const Lasso& run) {
  const int n = static_cast<int>(run.states.size());
  const int period = n - run.loop;
  // Each nested past operator may need one more pass through the loop before its values repeat.
  // For O p on two states with loop = 0, period is 2, copies is 3 and len is 6.
  const int copies = past_depth(f) + 2;
  const int len = run.loop + copies * period;
  // Maps a position of the unrolling to a state of the run. With n = 3 and loop = 1, positions 3
  // and 4 give states[1] and states[2] again.
  auto state = [&](int i) { return run.states[i < n ? i : run.loop + (i - run.loop) % period]; };
  // The last position goes back to the start of the last copy and not to run.loop, because in the
  // earlier copies the past operators may still have other values.
  auto succ = [&](int i) { return i + 1 < len ? i + 1 : len - period; };

  // Returns the value of g at every position, children first. The first switch fills v for
  // operators that look at one position; the second handles those that need a whole sweep.
  std::function<std::vector<bool>(const FormulaPtr&)> eval = [&](const FormulaPtr& g) {
    std::vector<bool> v(len);
    std::vector<bool> a, b;
    if (g->a) a = eval(g->a);
    if (g->b) b = eval(g->b);
    auto until = [&](const std::vector<bool>& l, const std::vector<bool>& r) {
      std::vector<bool> u = r;
      // Least fixpoint from r: positions are only switched on, so it ends. One backward sweep
      // covers the straight part; further sweeps carry values round through the jump from the last
      // position.
      for (bool changed = true; changed;) {
        changed = false;
        for (int i = len - 1; i >= 0; --i) {
          if (!u[i] && l[i] && u[succ(i)]) u[i] = changed = true;
        }
      }
      return u;
    };
    auto since = [&](const std::vector<bool>& l, const std::vector<bool>& r) {
      std::vector<bool> s(len);
      for (int i = 0; i < len; ++i)
        s[i] = r[i] || (i > 0 && l[i] && s[i - 1]);
      return s;
    };
    const std::vector<bool> all(len, true);
    for (int i = 0; i < len; ++i) {
      switch (g->op) {
      case P:
        v[i] = m.p[state(i)];
        break;
      case Q:
        v[i] = m.q[state(i)];
        break;
      case NOT:
        v[i] = !a[i];
        break;
      case AND:
        v[i] = a[i] && b[i];
        break;
      case OR:
        v[i] = a[i] || b[i];
        break;
      case X:
        v[i] = a[succ(i)];
        break;
      // Y and Z differ only at position 0, where there is no previous state: Y is false there and
      // Z is true.
      case Y:
        v[i] = i > 0 && a[i - 1];
        break;
      case Z:
        v[i] = i == 0 || a[i - 1];
        break;
      default:
        break;
      }
    }
    switch (g->op) {
    case F:
      return until(all, a);
    // G a is computed as !F !a, and H a below likewise as !O !a.
    case G: {
      std::vector<bool> na(len);
      for (int i = 0; i < len; ++i)
        na[i] = !a[i];
      std::vector<bool> r = until(all, na);
      for (int i = 0; i < len; ++i)
        r[i] = !r[i];
      return r;
    }
    case U:
      return until(a, b);
    case O:
      return since(all, a);
    case H: {
      std::vector<bool> na(len);
      for (int i = 0; i < len; ++i)
        na[i] = !a[i];
      std::vector<bool> r = since(all, na);
      for (int i = 0; i < len; ++i)
        r[i] = !r[i];
      return r;
    }
    case S:
      return since(a, b);
    default:
      return v;
    }
  };
  return eval(f)[0];
}

inline bool fair(const Model& m, const Lasso& run) {
  auto on_loop = [&](const std::vector<bool>& set) {
    // Only the states of the loop recur forever, so the ones before run.loop do not count.
    for (std::size_t i = run.loop; i < run.states.size(); ++i)
      if (set[run.states[i]]) return true;
    return false;
  };
  for (const auto& j : m.justice)
    if (!on_loop(j)) return false;
  for (const auto& c : m.compassion)
    if (on_loop(c.first) && !on_loop(c.second)) return false;
  return true;
}

// A fair lasso from an initial state with at most max_len states on which
// the formula is false, if there is one.
inline bool find_violation(const Model& m, const FormulaPtr& f, int max_len, Lasso* found) {
  std::vector<int> path;
  // Depth-first search: each path is first closed at every possible position, then extended.
  // States may repeat on a path, since a violation may need several different turns.
  std::function<bool()> extend = [&]() {
    const int last = path.back();
    for (int loop = 0; loop < static_cast<int>(path.size()); ++loop) {
      if (!m.step(last, path[loop], -1)) continue;
      Lasso run{path, loop};
      if (fair(m, run) && !holds(m, f, run)) {
        *found = run;
        return true;
      }
    }
    // Tested after the closings, so paths of exactly max_len states are still tried. The path
    // starts with one state and the test is for equality, so max_len must be at least 1.
    if (static_cast<int>(path.size()) == max_len) return false;
    std::set<int> succ;
    for (const Edge& e : m.edges[last])
      succ.insert(e.to);
    for (int t : succ) {
      path.push_back(t);
      if (extend()) return true;
      path.pop_back();
    }
    return false;
  };
  for (int s = 0; s < m.n; ++s) {
    if (!m.init[s]) continue;
    path = {s};
    if (extend()) return true;
  }
  // No violation up to max_len; a longer lasso may still violate the formula.
  return false;
}

} // namespace ltl_oracle
