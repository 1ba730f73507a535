// Shared helpers of the sugar automaton tests: the simulation relation of
// a test, building labels and node arrays, reading labels back as text, and
// asking dot whether it accepts a rendering.
#pragma once

#include "caldra/core/sugar/sugarAutomaton.h"
#include "caldra/core/sugar/sugarUtils.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

namespace sugar_test {

// The simulation relation of the sugar automata's operations set for the
// guard's lifetime (the settings before are put back).
class SimulationSetting {
public:
  explicit SimulationSetting(SugarSimulationKind kind) : saved_(Sugar_AutomataGetSettings()) {
    SugarAutomataSettings s = saved_;
    s.simulation = kind;
    Sugar_AutomataSetSettings(s);
  }
  SimulationSetting(const SimulationSetting&) = delete;
  SimulationSetting& operator=(const SimulationSetting&) = delete;
  ~SimulationSetting() { Sugar_AutomataSetSettings(saved_); }

private:
  SugarAutomataSettings saved_;
};

// A label array (literals in the short text form "a", "!a", "TRUE",
// "FALSE") of fresh literal records over static name texts.
inline array_t* label(std::initializer_list<const char*> lits) {
  array_t* out = array_alloc(SugarLabel_ptr, 0);
  for (const char* t : lits) {
    std::string s(t);
    SugarLabel_ptr l = new SugarLabel{nullptr, 0};
    if (s == "TRUE") {
    } else if (s == "FALSE") {
      l->negated = 1;
    } else if (s[0] == '!') {
      l->name = t + 1;
      l->negated = 1;
    } else {
      l->name = t;
    }
    array_insert_last(SugarLabel_ptr, out, l);
  }
  return out;
}

inline void freeLabel(array_t* l) {
  for (int i = 0; i < array_n(l); ++i)
    delete array_fetch(SugarLabel_ptr, l, i);
  array_free(l);
}

// The label in the short text form, literals joined by " & ".
inline std::string labelText(array_t* l) {
  std::string out;
  for (int i = 0; i < array_n(l); ++i) {
    SugarLabel_ptr x = array_fetch(SugarLabel_ptr, l, i);
    if (i > 0) out += " & ";
    if (x->name == nullptr)
      out += x->negated ? "FALSE" : "TRUE";
    else
      out += std::string(x->negated ? "!" : "") + x->name;
  }
  return out;
}

inline array_t* nodes(std::initializer_list<SugarAutomatonNode_ptr> ns) {
  array_t* out = array_alloc(SugarAutomatonNode_ptr, 0);
  for (auto* n : ns)
    array_insert_last(SugarAutomatonNode_ptr, out, n);
  return out;
}

// Fills the array with new nodes of the automaton.
template <size_t N> void newNodes(SugarAutomaton_ptr a, SugarAutomatonNode_ptr (&n)[N]) {
  for (auto*& x : n)
    x = SugarAutomatonNewNode(a);
}

// The ids of the list's nodes, in order.
inline std::vector<int> ids(lsList list) {
  std::vector<int> out;
  for (lsElem* e = list->top; e != nullptr; e = e->nextPtr)
    out.push_back(static_cast<SugarAutomatonNode_ptr>(e->userData)->id);
  return out;
}

// The nodes of the list, in order.
inline std::vector<SugarAutomatonNode_ptr> listItemsOf(lsList list) {
  std::vector<SugarAutomatonNode_ptr> out;
  for (lsElem* e = list->top; e != nullptr; e = e->nextPtr)
    out.push_back(static_cast<SugarAutomatonNode_ptr>(e->userData));
  return out;
}

// One edge of a built automaton: source, destinations, label (short form).
struct EdgeSpec {
  int from;
  std::vector<int> to;
  std::vector<const char*> label;
};

// An automaton of n nodes with the edges (mode 0), initial conjunctions and
// accepting nodes given by node index.
inline SugarAutomaton_ptr build(int n, const std::vector<EdgeSpec>& edges,
                                const std::vector<std::vector<int>>& initial,
                                const std::vector<int>& accepting) {
  SugarAutomaton_ptr a = Sugar_AutomatonCreate();
  std::vector<SugarAutomatonNode_ptr> ns;
  for (int i = 0; i < n; ++i)
    ns.push_back(SugarAutomatonNewNode(a));
  for (const EdgeSpec& e : edges) {
    array_t* d = array_alloc(SugarAutomatonNode_ptr, 0);
    for (int t : e.to)
      array_insert_last(SugarAutomatonNode_ptr, d, ns[static_cast<size_t>(t)]);
    array_t* l = array_alloc(SugarLabel_ptr, 0);
    for (const char* t : e.label) {
      array_t* one = label({t});
      array_insert_last(SugarLabel_ptr, l, array_fetch(SugarLabel_ptr, one, 0));
      array_free(one);
    }
    SugarAutomatonNewEdge(a, ns[static_cast<size_t>(e.from)], d, l, 0);
    freeLabel(l);
    array_free(d);
  }
  for (const auto& c : initial) {
    array_t* conj = array_alloc(SugarAutomatonNode_ptr, 0);
    for (int i : c)
      array_insert_last(SugarAutomatonNode_ptr, conj, ns[static_cast<size_t>(i)]);
    array_insert_last(array_t*, a->initial, conj);
  }
  for (int i : accepting)
    array_insert_last(SugarAutomatonNode_ptr, a->accepting, ns[static_cast<size_t>(i)]);
  return a;
}

// One row of a table of automata and what an operation makes of them.
struct AutomatonCase {
  const char* what;
  int nodes;
  std::vector<EdgeSpec> edges;
  std::vector<std::vector<int>> initial;
  std::vector<int> accepting;
  const char* expected; // arcs and accepting states of the result
};

// The label holds on the letter, a valuation of the one-letter propositions
// a (bit 0), b (bit 1), ...
inline bool labelHolds(array_t* label, int letter) {
  for (int i = 0; i < array_n(label); ++i) {
    SugarLabel_ptr l = array_fetch(SugarLabel_ptr, label, i);
    const bool v = l->name == nullptr ? true : ((letter >> (l->name[0] - 'a')) & 1) != 0;
    if ((l->negated != 0) == v) return false;
  }
  return true;
}

// Finite-word acceptance of an automaton with universal branching: some
// initial conjunction whose every node accepts the rest of the word; a node
// accepts the empty rest when it is accepting, else through an edge enabled
// by the next letter all of whose destinations accept what follows.
// Whether a label holds on a letter.
using LabelTest = std::function<bool(array_t*, int)>;

inline bool acceptsFinite(SugarAutomaton_ptr a, const std::vector<int>& word,
                          const LabelTest& labelHolds = sugar_test::labelHolds) {
  const size_t n = word.size();
  std::vector<SugarAutomatonNode_ptr> nodes = listItemsOf(a->nodes);
  // ok[i][k]: node k accepts the word from position i; filled backwards.
  std::vector<std::vector<char>> ok(n + 1, std::vector<char>(nodes.size(), 0));
  auto index = [&](SugarAutomatonNode_ptr x) {
    for (size_t k = 0; k < nodes.size(); ++k)
      if (nodes[k] == x) return k;
    return nodes.size();
  };
  for (size_t k = 0; k < nodes.size(); ++k)
    for (int j = 0; j < array_n(a->accepting); ++j)
      if (array_fetch(SugarAutomatonNode_ptr, a->accepting, j) == nodes[k]) ok[n][k] = 1;
  for (size_t i = n; i-- > 0;)
    for (size_t k = 0; k < nodes.size(); ++k)
      for (lsElem* e = nodes[k]->out_edges->top; e != nullptr && ok[i][k] == 0; e = e->nextPtr) {
        auto* edge = static_cast<SugarAutomatonEdge_ptr>(e->userData);
        if (!labelHolds(edge->label, word[i])) continue;
        bool all = true;
        for (auto* d : listItemsOf(edge->dests))
          all = all && ok[i + 1][index(d)] != 0;
        ok[i][k] = all ? 1 : 0;
      }
  for (int i = 0; i < array_n(a->initial); ++i) {
    array_t* c = array_fetch(array_t*, a->initial, i);
    bool all = true;
    for (int j = 0; j < array_n(c); ++j)
      all = all && ok[0][index(array_fetch(SugarAutomatonNode_ptr, c, j))] != 0;
    if (all) return true;
  }
  return false;
}

// Every word over the four valuations of a and b, of minLen to maxLen
// letters.
inline std::vector<std::vector<int>> wordsUpTo(size_t maxLen, size_t minLen) {
  std::vector<std::vector<int>> out;
  for (size_t len = minLen; len <= maxLen; ++len) {
    std::vector<int> w(len, 0);
    for (;;) {
      out.push_back(w);
      size_t i = 0;
      while (i < len && ++w[i] == 4)
        w[i++] = 0;
      if (i == len) break;
    }
  }
  return out;
}

// The arcs and accepting states of the level-2 text.
inline std::string arcs(SugarAutomaton_ptr a) {
  const std::string t = Sugar_AutomatonToText(a, 2);
  const size_t from = t.find("\nArcs:\n") + 7;
  return t.substr(from, t.find("\nNumber of states") - from);
}

// True when dot turns the graph into SVG.
inline bool dotAccepts(const std::string& graph) {
  char path[] = "/tmp/wardex_sugarXXXXXX";
  const int fd = mkstemp(path);
  const bool written = write(fd, graph.data(), graph.size()) == static_cast<ssize_t>(graph.size());
  close(fd);
  const std::string svgPath = std::string(path) + ".svg";
  const std::string cmd = std::string("dot -Tsvg ") + path + " > " + svgPath + " 2>&1";
  const bool ok = written && std::system(cmd.c_str()) == 0;
  std::ifstream svg(svgPath);
  std::string first;
  std::getline(svg, first);
  unlink(path);
  unlink(svgPath.c_str());
  return ok && first.find("<?xml") == 0;
}

// Büchi acceptance of the lasso u v^omega by an automaton with single
// destinations and single-node initial conjunctions: some accepting node at
// a loop position is reachable in the product with the lasso's positions
// and lies on a cycle there. Letters are valuations of a (bit 0) and b.

inline bool acceptsLasso(SugarAutomaton_ptr a, const std::vector<int>& u, const std::vector<int>& v,
                         const LabelTest& labelHolds = sugar_test::labelHolds) {
  std::vector<int> word = u;
  word.insert(word.end(), v.begin(), v.end());
  const int len = static_cast<int>(word.size());
  auto next = [&](int i) { return i + 1 < len ? i + 1 : static_cast<int>(u.size()); };
  using P = std::pair<SugarAutomatonNode_ptr, int>;
  auto successors = [&](const P& p) {
    std::vector<P> out;
    for (lsElem* it = p.first->out_edges->top; it != nullptr; it = it->nextPtr) {
      auto* e = static_cast<SugarAutomatonEdge_ptr>(it->userData);
      if (labelHolds(e->label, word[static_cast<size_t>(p.second)]))
        out.emplace_back(static_cast<SugarAutomatonNode_ptr>(e->dests->top->userData),
                         next(p.second));
    }
    return out;
  };
  auto reach = [&](std::vector<P> from, bool includeStart) {
    std::set<P> seen;
    std::vector<P> work;
    for (const P& p : from) {
      if (includeStart) seen.insert(p);
      for (const P& q : includeStart ? std::vector<P>{p} : successors(p))
        if (seen.insert(q).second || includeStart) work.push_back(q);
    }
    while (!work.empty()) {
      P p = work.back();
      work.pop_back();
      for (const P& q : successors(p))
        if (seen.insert(q).second) work.push_back(q);
    }
    return seen;
  };
  std::vector<P> starts;
  for (int i = 0; i < array_n(a->initial); ++i)
    starts.emplace_back(
        array_fetch(SugarAutomatonNode_ptr, array_fetch(array_t*, a->initial, i), 0), 0);
  for (const P& p : reach(starts, true)) {
    if (p.second < static_cast<int>(u.size()) || !SugarAutomatonLocIsAccepting(a, p.first))
      continue;
    if (reach({p}, false).count(p) != 0) return true;
  }
  return false;
}

// A lasso u v^omega (v not empty) of letters, and where formulas hold on it.
using Truth = std::vector<char>; // by lasso position

struct Lasso {
  std::vector<int> u, v;
  int size() const { return static_cast<int>(u.size() + v.size()); }
  int next(int i) const { return i + 1 < size() ? i + 1 : static_cast<int>(u.size()); }
  // The lasso position of a position of the unrolled word.
  int at(int j) const {
    if (j < size()) return j;
    return static_cast<int>(u.size()) +
           (j - static_cast<int>(u.size())) % static_cast<int>(v.size());
  }
  // The letters as valuations of a and b, the loop in parentheses.
  std::string text() const {
    std::string t;
    for (int j = 0; j < size(); ++j) {
      if (j == static_cast<int>(u.size())) t += "(";
      const int l = letter(j);
      t += std::string(j == 0 || j == static_cast<int>(u.size()) ? "" : " ") +
           ((l & 1) != 0 ? "a" : "!a") + ((l & 2) != 0 ? "b" : "!b");
    }
    return t + ")^w";
  }
  int letter(int j) const {
    const int p = at(j);
    return p < static_cast<int>(u.size()) ? u[static_cast<size_t>(p)]
                                          : v[static_cast<size_t>(p) - u.size()];
  }
};

// A fixpoint over the lasso positions: value(i) = step(i, value(next(i))).
template <class F> Truth fixpoint(const Lasso& w, bool greatest, F step) {
  Truth t(static_cast<size_t>(w.size()), greatest ? 1 : 0);
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = w.size() - 1; i >= 0; --i) {
      const char x = step(i, t[static_cast<size_t>(w.next(i))] != 0) ? 1 : 0;
      changed = changed || x != t[static_cast<size_t>(i)];
      t[static_cast<size_t>(i)] = x;
    }
  }
  return t;
}

} // namespace sugar_test
