// Random LTL formulas over a few atoms of a state and their evaluation on
// a lasso (infinite traces) and on a finite word (finite-trace semantics,
// strong next), for the differential tests of the LTL checks.
#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace ltltest {

// A state: the values of the model's variables, in the model's order.
using State = std::vector<int>;

struct Atom {
  std::string text;                        // in the model language
  std::function<bool(const State&)> holds; // on a state
};

// One node of a formula: op is 'p' (atom), '!', '&', '|', 'X', 'G', 'F' or
// 'U'; a and b are the operands' node indices.
struct Node {
  char op;
  int a = -1, b = -1, atom = -1;
};

struct Formula {
  std::vector<Node> nodes; // operands before their operators; the root last
  std::string text(const std::vector<Atom>& atoms) const { return text(atoms, root()); }
  int root() const { return static_cast<int>(nodes.size()) - 1; }

  std::string text(const std::vector<Atom>& atoms, int i) const {
    const Node& n = nodes[i];
    switch (n.op) {
    case 'p':
      return "(" + atoms[n.atom].text + ")";
    case '!':
    case 'X':
    case 'G':
    case 'F':
      return std::string("(") + n.op + " " + text(atoms, n.a) + ")";
    case '&':
    case '|':
    case 'U':
      return "(" + text(atoms, n.a) + " " + n.op + " " + text(atoms, n.b) + ")";
    }
    return "";
  }
};

inline int grow(Formula& f, std::mt19937& rng, int atoms, int depth) {
  const char ops[] = "!&|XGFU";
  Node n{'p'};
  if (depth == 0 || rng() % 4 == 0) {
    n.atom = static_cast<int>(rng() % atoms);
  } else {
    n.op = ops[rng() % 7];
    n.a = grow(f, rng, atoms, depth - 1);
    if (n.op == '&' || n.op == '|' || n.op == 'U') n.b = grow(f, rng, atoms, depth - 1);
  }
  f.nodes.push_back(n);
  return static_cast<int>(f.nodes.size()) - 1;
}

inline Formula random_formula(std::mt19937& rng, int atoms, int depth) {
  Formula f;
  grow(f, rng, atoms, depth);
  return f;
}

// The truth of every node at every position: positions 0 .. n-1, where
// succ gives the next position or -1 at the end of a finite word. Temporal
// operators are fixpoints over the positions (least for F and U, greatest
// for G), iterated to stability.
inline std::vector<std::vector<bool>> evaluate(const Formula& f, const std::vector<Atom>& atoms,
                                               const std::vector<State>& states,
                                               const std::vector<int>& succ) {
  const std::size_t n = states.size();
  std::vector<std::vector<bool>> v(f.nodes.size(), std::vector<bool>(n));
  for (std::size_t k = 0; k < f.nodes.size(); ++k) {
    const Node& node = f.nodes[k];
    auto& out = v[k];
    auto next = [&](const std::vector<bool>& w, std::size_t i, bool end) {
      return succ[i] < 0 ? end : static_cast<bool>(w[succ[i]]);
    };
    switch (node.op) {
    case 'p':
      for (std::size_t i = 0; i < n; ++i)
        out[i] = atoms[node.atom].holds(states[i]);
      break;
    case '!':
      for (std::size_t i = 0; i < n; ++i)
        out[i] = !v[node.a][i];
      break;
    case '&':
    case '|':
      for (std::size_t i = 0; i < n; ++i)
        out[i] = node.op == '&' ? v[node.a][i] && v[node.b][i] : v[node.a][i] || v[node.b][i];
      break;
    case 'X':
      for (std::size_t i = 0; i < n; ++i)
        out[i] = next(v[node.a], i, false);
      break;
    default: {
      const bool greatest = node.op == 'G';
      out.assign(n, greatest);
      for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t j = n; j-- > 0;) {
          bool x = false;
          if (node.op == 'G') x = v[node.a][j] && next(out, j, true);
          if (node.op == 'F') x = v[node.a][j] || next(out, j, false);
          if (node.op == 'U') x = v[node.b][j] || (v[node.a][j] && next(out, j, false));
          if (x != out[j]) {
            out[j] = x;
            changed = true;
          }
        }
      }
    }
    }
  }
  return v;
}

// Whether the formula holds at position 0 of the lasso states[0 .. n-1]
// whose last position is followed by position loop.
inline bool holds_on_lasso(const Formula& f, const std::vector<Atom>& atoms,
                           const std::vector<State>& states, int loop) {
  std::vector<int> succ(states.size());
  for (std::size_t i = 0; i < states.size(); ++i)
    succ[i] = static_cast<int>(i) + 1;
  succ.back() = loop;
  return evaluate(f, atoms, states, succ)[f.root()][0];
}

// Whether the formula holds on the finite word (strong next).
inline bool holds_on_word(const Formula& f, const std::vector<Atom>& atoms,
                          const std::vector<State>& states) {
  std::vector<int> succ(states.size());
  for (std::size_t i = 0; i < states.size(); ++i)
    succ[i] = i + 1 < states.size() ? static_cast<int>(i) + 1 : -1;
  return evaluate(f, atoms, states, succ)[f.root()][0];
}

} // namespace ltltest
