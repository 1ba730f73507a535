// Small random Boolean transition systems with an explicit-state view, for
// the tests of the IC3 modules: latches x0.. with next-state functions built
// from random expression trees over the latches and inputs u0.., all latches
// false initially. States are bit words (bit i the value of x_i).
#pragma once

#include "qrx_ic3/ic3_fixture.h"
#include "qrx_ic3/sat/boolean_models.h"

#include "qrx/terms/TheoryLit.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qrx_ic3_test {

struct RandomBoolSystem : SimplifyingTerms {
  using Clause = std::vector<qrx::TheoryLit>;

  // n latches and m inputs, the next-state functions drawn from rng.
  RandomBoolSystem(int n, int m, std::mt19937& rng) : n(n), m(m) {
    for (int i = 0; i < n; ++i) {
      x.push_back(bvar("x" + std::to_string(i)));
      xn.push_back(bvar("x" + std::to_string(i) + ".next"));
      ts.add_state_var(x.back(), xn.back());
    }
    for (int j = 0; j < m; ++j)
      u.push_back(bvar("u" + std::to_string(j)));
    const Term_* init = tm.get_true_term();
    const Term_* trans = tm.get_true_term();
    for (int i = 0; i < n; ++i) {
      init = land(init, lnot(x[i]));
      next_fn.push_back(gen(rng, 3));
      trans = land(trans, tm.make_iff(xn[i], term(next_fn.back())));
    }
    ts.set_init(init);
    ts.set_trans(trans);
  }

  // The state's successors, one per input assignment (repeats kept).
  std::vector<unsigned> successors(unsigned s) const {
    std::vector<unsigned> out;
    for (unsigned in = 0; in < (1u << m); ++in) {
      const std::uint64_t vals = s | (std::uint64_t(in) << n);
      unsigned t = 0;
      for (int i = 0; i < n; ++i)
        if (eval(next_fn[i], vals)) t |= 1u << i;
      out.push_back(t);
    }
    return out;
  }
  // The states reachable from the sources along steps that allow(s, t).
  template <class Allow>
  std::vector<bool> reachable(const std::vector<unsigned>& sources, Allow allow) const {
    std::vector<bool> seen(1u << n, false);
    std::vector<unsigned> todo;
    for (unsigned s : sources)
      if (!seen[s]) seen[s] = true, todo.push_back(s);
    while (!todo.empty()) {
      const unsigned s = todo.back();
      todo.pop_back();
      for (unsigned t : successors(s))
        if (allow(s, t) && !seen[t]) seen[t] = true, todo.push_back(t);
    }
    return seen;
  }
  std::vector<bool> reachable() const {
    return reachable({0}, [](unsigned, unsigned) { return true; });
  }
  // The clause that excludes the states agreeing with s on the latches of mask.
  Clause excluding(unsigned s, unsigned mask) const {
    Clause c;
    for (int i = 0; i < n; ++i)
      if ((mask >> i) & 1) c.emplace_back(x[i], ((s >> i) & 1) != 0);
    return c;
  }
  // The cube of state s as a term.
  const Term_* cube(unsigned s) {
    const Term_* t = tm.get_true_term();
    for (int i = 0; i < n; ++i)
      t = land(t, (s >> i) & 1 ? x[i] : lnot(x[i]));
    return t;
  }
  const Term_* conj(const std::vector<Clause>& clauses) { return conj_of_clauses(tm, clauses); }
  // Whether the state satisfies the state formula, by evaluation.
  bool holds(const Term_* f, unsigned s) {
    std::vector<const Term_*> values;
    for (int i = 0; i < n; ++i)
      values.push_back((s >> i) & 1 ? tm.get_true_term() : tm.get_false_term());
    return tm.substitute(f, x, values) == tm.get_true_term();
  }

  int n, m;
  std::vector<const Term_*> x, xn, u;
  qrx::ic3::TransitionSystem ts{&tm};

private:
  struct Node {
    char op; // 'v' variable a (latches, then inputs), '!' a, '&' a b, '|' a b, '^' a b
    int a, b;
  };
  int gen(std::mt19937& rng, int depth) {
    Node nd{'v', 0, 0};
    if (depth == 0 || rng() % 4 == 0) {
      nd.a = static_cast<int>(rng() % static_cast<unsigned>(n + m));
    } else {
      static const char ops[] = {'!', '&', '|', '^', '&', '|'};
      nd.op = ops[rng() % 6];
      nd.a = gen(rng, depth - 1);
      nd.b = nd.op == '!' ? 0 : gen(rng, depth - 1);
    }
    nodes.push_back(nd);
    return static_cast<int>(nodes.size() - 1);
  }
  bool eval(int k, std::uint64_t vals) const {
    const Node& nd = nodes[k];
    switch (nd.op) {
    case 'v':
      return (vals >> nd.a) & 1;
    case '!':
      return !eval(nd.a, vals);
    case '&':
      return eval(nd.a, vals) && eval(nd.b, vals);
    case '|':
      return eval(nd.a, vals) || eval(nd.b, vals);
    default:
      return eval(nd.a, vals) != eval(nd.b, vals);
    }
  }
  const Term_* term(int k) {
    const Node& nd = nodes[k];
    switch (nd.op) {
    case 'v':
      return nd.a < n ? x[nd.a] : u[nd.a - n];
    case '!':
      return lnot(term(nd.a));
    case '&':
      return land(term(nd.a), term(nd.b));
    case '|':
      return lor(term(nd.a), term(nd.b));
    default:
      return lnot(tm.make_iff(term(nd.a), term(nd.b)));
    }
  }

  std::vector<Node> nodes;
  std::vector<int> next_fn;
};

} // namespace qrx_ic3_test
