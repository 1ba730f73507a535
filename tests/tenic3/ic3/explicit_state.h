// The explicit state graph of a small AIGER record, for checking the
// answers of the AIG engines: every state of the latches, every input
// valuation, the steps allowed by the constraints, and the states reachable
// from the initial ones (uninitialised latches start either way).
//
//   tenic3_test::ExplicitGraph g(aig);
//   g.reaches_bad(0);    // bad literal 0 holds after some reachable path
//   g.fair_lasso(0);     // justice property 0 is violated by a fair lasso
//
// invariant_fault checks an engine's invariant over its own model (counter
// latches included) the same way, by enumeration.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "libs/aiger/aiger.h"
#include "tenic3/aig/AigManager.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/TernaryEvaluator.h"
#include "tenic3/prover/Prover.h"

namespace tenic3_test {

class ExplicitGraph {
public:
  explicit ExplicitGraph(aiger* a) : a_(a), states_(1u << a->num_latches) {
    const unsigned nl = a->num_latches, ni = a->num_inputs;
    EXPECT_LE(nl + ni, 16u);
    std::vector<char> value(a->maxvar + 1, 0);
    auto lit = [&](unsigned l) { return l < 2 ? l == 1 : (value[l / 2] != 0) != (l & 1u); };
    std::vector<unsigned> order;
    std::vector<char> done(a->maxvar + 1, 0);
    // Gates with their operands first.
    std::function<void(unsigned)> visit = [&](unsigned v) {
      aiger_and* g = aiger_is_and(a, 2 * v);
      if (!g || done[v]) return;
      done[v] = 1;
      visit(g->rhs0 / 2);
      visit(g->rhs1 / 2);
      order.push_back(v);
    };
    for (unsigned i = 0; i < a->num_ands; ++i)
      visit(a->ands[i].lhs / 2);
    edges_.resize(states_);
    for (unsigned s = 0; s < states_; ++s)
      for (unsigned in = 0; in < (1u << ni); ++in) {
        for (unsigned i = 0; i < nl; ++i)
          value[a->latches[i].lit / 2] = (s >> i) & 1u;
        for (unsigned i = 0; i < ni; ++i)
          value[a->inputs[i].lit / 2] = (in >> i) & 1u;
        for (unsigned v : order) {
          aiger_and* g = aiger_is_and(a, 2 * v);
          value[v] = lit(g->rhs0) && lit(g->rhs1);
        }
        bool allowed = true;
        for (unsigned c = 0; c < a->num_constraints; ++c)
          allowed = allowed && lit(a->constraints[c].lit);
        if (!allowed) continue;
        Edge e{0, value};
        for (unsigned i = 0; i < nl; ++i)
          e.to |= unsigned(lit(a->latches[i].next)) << i;
        edges_[s].push_back(std::move(e));
      }
    reached_.assign(states_, 0);
    std::vector<unsigned> work;
    for (unsigned s = 0; s < states_; ++s) {
      bool initial = true;
      for (unsigned i = 0; i < nl; ++i) {
        const unsigned reset = a->latches[i].reset;
        if (reset <= 1 && ((s >> i) & 1u) != reset) initial = false;
      }
      if (initial) {
        reached_[s] = 1;
        work.push_back(s);
      }
    }
    while (!work.empty()) {
      const unsigned s = work.back();
      work.pop_back();
      for (const Edge& e : edges_[s])
        if (!reached_[e.to]) {
          reached_[e.to] = 1;
          work.push_back(e.to);
        }
    }
  }

  // Some reachable state and input valuation under the constraints make
  // bad literal b true.
  bool reaches_bad(unsigned b) const {
    for (unsigned s = 0; s < states_; ++s)
      if (reached_[s])
        for (const Edge& e : edges_[s])
          if (holds(e, a_->bad[b].lit)) return true;
    return false;
  }

  // Some reachable cycle passes a step where each literal of justice
  // property j holds and a step where each fairness constraint holds.
  bool fair_lasso(unsigned j) const {
    std::vector<unsigned> marks(a_->justice[j].lits, a_->justice[j].lits + a_->justice[j].size);
    for (unsigned k = 0; k < a_->num_fairness; ++k)
      marks.push_back(a_->fairness[k].lit);
    const std::vector<int> comp = components();
    const int comps = comp.empty() ? 0 : *std::max_element(comp.begin(), comp.end()) + 1;
    // A component whose inner steps carry every mark holds a fair lasso.
    std::vector<std::vector<char>> seen(comps, std::vector<char>(marks.size(), 0));
    std::vector<char> cyclic(comps, 0);
    for (unsigned s = 0; s < states_; ++s) {
      if (!reached_[s]) continue;
      for (const Edge& e : edges_[s]) {
        if (comp[e.to] != comp[s]) continue;
        cyclic[comp[s]] = 1;
        for (std::size_t k = 0; k < marks.size(); ++k)
          seen[comp[s]][k] |= holds(e, marks[k]);
      }
    }
    for (int c = 0; c < comps; ++c)
      if (cyclic[c] && std::all_of(seen[c].begin(), seen[c].end(), [](char m) { return m != 0; }))
        return true;
    return false;
  }

private:
  // One step: the next state and the value of every variable.
  struct Edge {
    unsigned to;
    std::vector<char> value;
  };

  aiger* a_;
  unsigned states_;
  std::vector<std::vector<Edge>> edges_;
  std::vector<char> reached_;

  static bool holds(const Edge& e, unsigned l) {
    return l < 2 ? l == 1 : (e.value[l / 2] != 0) != (l & 1u);
  }

  // Strongly connected components of the reachable states (Tarjan); -1
  // for the others.
  std::vector<int> components() const {
    std::vector<int> index(states_, -1), low(states_, 0), comp(states_, -1);
    std::vector<char> on_stack(states_, 0);
    std::vector<unsigned> stack;
    int counter = 0, comps = 0;
    std::function<void(unsigned)> connect = [&](unsigned s) {
      index[s] = low[s] = counter++;
      stack.push_back(s);
      on_stack[s] = 1;
      for (const Edge& e : edges_[s]) {
        if (index[e.to] < 0) {
          connect(e.to);
          low[s] = std::min(low[s], low[e.to]);
        } else if (on_stack[e.to]) {
          low[s] = std::min(low[s], index[e.to]);
        }
      }
      if (low[s] != index[s]) return;
      for (;;) {
        const unsigned t = stack.back();
        stack.pop_back();
        on_stack[t] = 0;
        comp[t] = comps;
        if (t == s) break;
      }
      ++comps;
    };
    for (unsigned s = 0; s < states_; ++s)
      if (reached_[s] && index[s] < 0) connect(s);
    return comp;
  }
};

// Checks the clauses as an inductive invariant of the model that implies
// `prop`, by enumerating states and inputs: every initial state where the
// constraint can hold is inside; from inside, every step under the
// constraint satisfies `prop` and stays inside. "" or the first fault.
inline std::string invariant_fault(tenic3::Model& model, const tenic3::Prover::Clauses& inv,
                                   unsigned long prop) {
  const std::vector<unsigned long>& latches = model.statevars();
  const std::vector<unsigned long>& inputs = model.inputs();
  if (latches.size() + inputs.size() > 16) return "too many states to enumerate";
  tenic3::TernaryEvaluator ev(&model);
  auto inside = [&ev, &inv] {
    return std::all_of(inv.begin(), inv.end(), [&ev](const std::vector<unsigned long>& clause) {
      return std::any_of(clause.begin(), clause.end(),
                         [&ev](unsigned long l) { return ev.value_of(l) == tenic3::xbool::TRUE; });
    });
  };
  const unsigned long t = model.aig_mgr->aig_true();
  for (unsigned s = 0; s < (1u << latches.size()); ++s) {
    std::vector<tenic3::xbool::value> state;
    bool initial = true;
    for (std::size_t i = 0; i < latches.size(); ++i) {
      state.push_back((s >> i) & 1u);
      const unsigned long init = model.init_value(latches[i]);
      if ((init == t && !state.back()) || (init == tenic3::AigManager::aig_not(t) && state.back()))
        initial = false;
    }
    const std::string where = " in state " + std::to_string(s);
    for (unsigned in = 0; in < (1u << inputs.size()); ++in) {
      std::vector<tenic3::xbool::value> values;
      for (std::size_t i = 0; i < inputs.size(); ++i)
        values.push_back((in >> i) & 1u);
      ev.eval(state, values, false);
      if (ev.value_of(model.constraint()) != tenic3::xbool::TRUE) continue;
      const bool in_inv = inside();
      if (initial && !in_inv) return "initiation fails" + where;
      if (!in_inv) continue;
      if (ev.value_of(prop) != tenic3::xbool::TRUE) return "the property fails" + where;
      std::vector<tenic3::xbool::value> next;
      for (unsigned long v : latches)
        next.push_back(ev.value_of(model.next_value(v)));
      ev.eval(next, values, false);
      if (!inside()) return "consecution fails" + where;
    }
  }
  return "";
}

} // namespace tenic3_test
