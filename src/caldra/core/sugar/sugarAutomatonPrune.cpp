// Pruning of sugar automata and the simulation relation between nodes.
// SugarAutomatonPruneLocs normalises the labels, removes what cannot take
// part in an accepting run (backward from the accepting nodes, forward from
// the initial condition), merges parallel edges (label simplification) and
// mutually simulating nodes, and drops conjuncts and alternatives that the
// simulation relation shows redundant.
#include "caldra/core/sugar/sugarAutomaton.h"
#include "caldra/core/sugar/sugarAutomatonInt.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <queue>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace sugar_int;

namespace {

using Node = SugarAutomatonNode_ptr;
using Edge = SugarAutomatonEdge_ptr;

std::vector<Node> dests(Edge e) {
  return listItems<Node>(e->dests);
}

// The pairs of a relation over node positions with a flag byte each. Up to
// kDenseNodes nodes the flags are one matrix (a few megabytes at most, read
// and written in constant time); past it each row holds the second positions
// of its pairs in ascending order with their flags, so that the relation
// costs memory in proportion to the pairs it holds, not to the square of the
// nodes. Flag bit 1 marks a pair in the relation; the computations use the
// other bits for their work lists.
class PairRows {
public:
  explicit PairRows(size_t n) : n_(n), dense_(n <= kDenseNodes) {
    if (dense_) {
      cells_.assign(n * n, 0);
    } else {
      cols_.resize(n);
      flags_.resize(n);
    }
  }
  // The flags of (i, j), 0 when the pair is not held.
  unsigned char flags(size_t i, size_t j) const {
    if (dense_) return cells_[i * n_ + j];
    const auto& c = cols_[i];
    const auto it = std::lower_bound(c.begin(), c.end(), static_cast<std::uint32_t>(j));
    return it != c.end() && *it == j ? flags_[i][static_cast<size_t>(it - c.begin())] : 0;
  }
  // The flags of (i, j), the pair held from now on (with no flag set when
  // new).
  unsigned char& at(size_t i, size_t j) {
    if (dense_) return cells_[i * n_ + j];
    auto& c = cols_[i];
    const auto it = std::lower_bound(c.begin(), c.end(), static_cast<std::uint32_t>(j));
    const size_t k = static_cast<size_t>(it - c.begin());
    if (it == c.end() || *it != j) {
      c.insert(it, static_cast<std::uint32_t>(j));
      flags_[i].insert(flags_[i].begin() + static_cast<long>(k), 0);
    }
    return flags_[i][k];
  }
  // Appends (i, j) with the flags; j above every second position of row i.
  void append(size_t i, size_t j, unsigned char f) {
    if (dense_) {
      cells_[i * n_ + j] = f;
      return;
    }
    cols_[i].push_back(static_cast<std::uint32_t>(j));
    flags_[i].push_back(f);
  }
  // Calls f(i, j) for every pair whose flags have a bit of mask, in the
  // order of the ordered pairs.
  template <class F> void forEachWith(unsigned char mask, F f) const {
    for (size_t i = 0; i < n_; ++i) {
      if (dense_) {
        const unsigned char* row = cells_.data() + i * n_;
        for (size_t j = 0; j < n_; ++j)
          if ((row[j] & mask) != 0) f(i, j);
        continue;
      }
      for (size_t k = 0; k < cols_[i].size(); ++k)
        if ((flags_[i][k] & mask) != 0) f(i, static_cast<size_t>(cols_[i][k]));
    }
  }

private:
  static constexpr size_t kDenseNodes = 2048;
  size_t n_;
  bool dense_;
  std::vector<unsigned char> cells_; // dense: row by row
  std::vector<std::vector<std::uint32_t>> cols_;
  std::vector<std::vector<unsigned char>> flags_;
};

constexpr unsigned char kInRelation = 1;

// The relation, its pairs held row by row beside its ordered list, over the
// nodes the automaton has when the relation is made (by their ids, unique
// within the automaton); other nodes are in no pair.
class Relation {
public:
  Relation(lsList list, SugarAutomaton_ptr a) : list_(list), rows_(0) {
    for (lsElem* e = a->nodes->top; e != nullptr; e = e->nextPtr) {
      const int id = static_cast<Node>(e->userData)->id;
      if (id >= static_cast<int>(pos_.size())) pos_.resize(static_cast<size_t>(id) + 1, -1);
      pos_[static_cast<size_t>(id)] = n_++;
    }
    rows_ = PairRows(static_cast<size_t>(n_));
  }
  bool has(Node x, Node y) const {
    const int i = position(x), j = position(y);
    return i >= 0 && j >= 0 && hasAt(static_cast<size_t>(i), static_cast<size_t>(j));
  }
  void add(Node x, Node y) {
    if (list_ != nullptr) {
      auto* p = new SugarAutomatonSimPair{x, y, nullptr};
      lsNewEnd(list_, p, &p->handle);
    }
    pairs_.emplace_back(x, y);
    const int i = position(x), j = position(y);
    positions_.emplace_back(i, j);
    rows_.at(static_cast<size_t>(i), static_cast<size_t>(j)) |= kInRelation;
  }
  // The pairs by the nodes' positions, with their work flags, for a
  // computation that works the relation out before its pairs are added.
  bool hasAt(size_t i, size_t j) const { return (rows_.flags(i, j) & kInRelation) != 0; }
  PairRows& rows() { return rows_; }
  // The pairs in the order they were added.
  const std::vector<std::pair<Node, Node>>& pairs() const { return pairs_; }
  // The nodes' positions of each pair, in the same order.
  const std::vector<std::pair<int, int>>& positions() const { return positions_; }
  // The node's index in the automaton's nodes when the relation was made,
  // or -1.
  int position(Node n) const {
    return n->id >= 0 && n->id < static_cast<int>(pos_.size()) ? pos_[static_cast<size_t>(n->id)]
                                                               : -1;
  }

private:
  lsList list_; // the caller's list of pair records, or null
  std::vector<std::pair<Node, Node>> pairs_;
  std::vector<std::pair<int, int>> positions_;
  std::vector<int> pos_;
  int n_ = 0;
  PairRows rows_;
};

// What the computations of a relation read of the automaton, by the nodes'
// positions: its nodes in order, which of them accept, the sources of the
// edges entering each (once each), and the edges leaving each with their
// labels and destinations, laid out in arrays so that the tests of the node
// pairs read them without walking the automaton's lists.
struct RelationGraph {
  struct Out {
    std::uint32_t label; // its place in labels, the same for equal literal sequences
    bool exactlyTrue;
    std::uint32_t firstDest, endDest; // range in dests
  };
  RelationGraph(SugarAutomaton_ptr a, const Relation& rel)
      : nodes(listItems<Node>(a->nodes)), accepting(nodes.size()), preds(nodes.size()),
        firstOut(nodes.size() + 1, 0) {
    const AcceptingNodes isAcc(a);
    std::unordered_map<std::string, std::uint32_t> byText;
    for (size_t i = 0; i < nodes.size(); ++i) {
      accepting[i] = isAcc(nodes[i]);
      for (lsElem* it = nodes[i]->in_edges->top; it != nullptr; it = it->nextPtr) {
        const int p = rel.position(static_cast<Edge>(it->userData)->source);
        if (p >= 0) preds[i].push_back(static_cast<size_t>(p));
      }
      std::sort(preds[i].begin(), preds[i].end());
      preds[i].erase(std::unique(preds[i].begin(), preds[i].end()), preds[i].end());
      firstOut[i] = static_cast<std::uint32_t>(outs.size());
      for (lsElem* it = nodes[i]->out_edges->top; it != nullptr; it = it->nextPtr) {
        Edge e = static_cast<Edge>(it->userData);
        Out o{labelOf(e->label, byText), isExactlyTrue(e->label),
              static_cast<std::uint32_t>(dests.size()), 0};
        for (lsElem* d = e->dests->top; d != nullptr; d = d->nextPtr)
          dests.push_back(rel.position(static_cast<Node>(d->userData)));
        o.endDest = static_cast<std::uint32_t>(dests.size());
        outs.push_back(o);
      }
    }
    firstOut[nodes.size()] = static_cast<std::uint32_t>(outs.size());
    if (labels.size() <= kCachedLabels) within.assign(labels.size() * labels.size(), kUnknown);
  }

  // The place of the label among the distinct literal sequences.
  std::uint32_t labelOf(array_t* label, std::unordered_map<std::string, std::uint32_t>& byText) {
    std::string key;
    for (int i = 0; i < array_n(label); ++i) {
      const SugarLabel* l = array_fetch(SugarLabel_ptr, label, i);
      key += l->negated != 0 ? '!' : '+';
      if (l->name != nullptr) key += l->name;
      key += '\0';
    }
    const auto [it, fresh] = byText.try_emplace(key, static_cast<std::uint32_t>(labels.size()));
    if (fresh) labels.push_back(label);
    return it->second;
  }

  // Every literal of label e is one of label f's (told once for each pair
  // of distinct labels when they are few).
  bool literalsWithin(std::uint32_t e, std::uint32_t f) const {
    if (e == f) return true;
    signed char* known = within.empty() ? nullptr : &within[e * labels.size() + f];
    if (known != nullptr && *known != kUnknown) return *known != 0;
    bool all = true;
    for (int i = 0; i < array_n(labels[e]) && all; ++i)
      all = containsLiteral(labels[f], array_fetch(SugarLabel_ptr, labels[e], i));
    if (known != nullptr) *known = all ? 1 : 0;
    return all;
  }

  // Some outgoing edge of x matches the edge f of y, within the relation
  // that related(c, d) tells of positions.
  template <class Related> bool matched(const Related& related, size_t x, const Out& f) const {
    for (std::uint32_t k = firstOut[x]; k < firstOut[x + 1]; ++k) {
      const Out& e = outs[k];
      if (!e.exactlyTrue && (f.exactlyTrue || !literalsWithin(e.label, f.label))) continue;
      // Every node that e enters must accept what some node entered by f
      // accepts: e's destinations are entered together, so each of them is
      // an obligation that one of f's must cover.
      bool destsOk = true;
      for (std::uint32_t c = e.firstDest; c < e.endDest && destsOk; ++c) {
        const int cn = dests[c];
        bool found = false;
        for (std::uint32_t d = f.firstDest; d < f.endDest && !found; ++d)
          found = cn == dests[d] || related(cn, dests[d]);
        destsOk = found;
      }
      if (destsOk) return true;
    }
    return false;
  }

  // Whether x simulates y by one step: every edge of y is matched by x
  // within the relation that related tells.
  template <class Related> bool stepSimulates(const Related& related, size_t x, size_t y) const {
    for (std::uint32_t k = firstOut[y]; k < firstOut[y + 1]; ++k)
      if (!matched(related, x, outs[k])) return false;
    return true;
  }

  std::vector<Node> nodes;
  std::vector<char> accepting;
  std::vector<std::vector<size_t>> preds;
  std::vector<std::uint32_t> firstOut; // node i's edges: outs[firstOut[i], firstOut[i + 1])
  std::vector<Out> outs;
  std::vector<int> dests;
  std::vector<array_t*> labels; // one of each literal sequence
  static constexpr size_t kCachedLabels = 1024;
  static constexpr signed char kUnknown = -1;
  mutable std::vector<signed char> within; // labels by labels, when they are few
};

// Work flags of the pairs (beside kInRelation): queued in the current pass,
// queued for the next one.
constexpr unsigned char kQueuedNow = 2, kQueuedNext = 4;

// Passes over the ordered node pairs (x, y), adding (x, y) once x simulates
// y by one step, until a pass adds nothing. The test of a pair reads only
// the pairs of their successors, so a pair is tested again only when one of
// those was added since its last test: one that comes later in the order,
// later in the same pass; one that came before, in the next pass. The
// pairs are the same, added in the same order, as by testing every pair in
// every pass, without the passes' cost of a test of every pair each.
void computeSimRel(SugarAutomaton_ptr a, Relation& rel) {
  const RelationGraph g(a, rel);
  const std::vector<Node>& nodes = g.nodes;
  const size_t n = nodes.size();
  const std::vector<char>& accepting = g.accepting;
  const std::vector<std::vector<size_t>>& preds = g.preds;
  PairRows& rows = rel.rows();
  auto related = [&rel](int c, int d) {
    return rel.hasAt(static_cast<size_t>(c), static_cast<size_t>(d));
  };
  auto candidate = [&](size_t i, size_t j) {
    return i != j && !(accepting[j] && !accepting[i]) && !rel.hasAt(i, j);
  };
  // Pairs by their place in the order (i * n + j).
  using Pair = std::pair<size_t, size_t>;
  std::priority_queue<Pair, std::vector<Pair>, std::greater<Pair>> current;
  std::vector<Pair> next;
  bool firstPass = true;
  // Adds the pair and queues the pairs whose test reads it.
  auto add = [&](size_t c, size_t d) {
    rel.add(nodes[c], nodes[d]);
    const Pair at{c, d};
    for (size_t i : preds[c])
      for (size_t j : preds[d]) {
        const Pair q{i, j};
        if (q == at || !candidate(i, j)) continue;
        if (q > at) {
          // The first pass tests every later pair anyway.
          if (firstPass || (rows.flags(i, j) & kQueuedNow) != 0) continue;
          rows.at(i, j) |= kQueuedNow;
          current.push(q);
        } else if ((rows.flags(i, j) & kQueuedNext) == 0) {
          rows.at(i, j) |= kQueuedNext;
          next.push_back(q);
        }
      }
  };
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      if (candidate(i, j) && g.stepSimulates(related, i, j)) add(i, j);
  firstPass = false;
  while (!next.empty()) {
    for (const Pair& q : next) {
      unsigned char& f = rows.at(q.first, q.second);
      f = static_cast<unsigned char>((f & kInRelation) | kQueuedNow);
      current.push(q);
    }
    next.clear();
    while (!current.empty()) {
      const auto [i, j] = current.top();
      current.pop();
      rows.at(i, j) &= static_cast<unsigned char>(~kQueuedNow);
      if (candidate(i, j) && g.stepSimulates(related, i, j)) add(i, j);
    }
  }
}

// The greatest relation of the one-step condition: every pair that the
// acceptance allows and that passes its test with all those pairs assumed is
// taken, and a pair that fails its test under the pairs still assumed goes,
// its predecessors' pairs being tested again, until every pair left passes
// (a pair failing the first test is in no relation that passes it, so
// leaving those out from the start changes nothing). The pairs are then
// added in the order of the ordered node pairs.
void computeGreatestSimRel(SugarAutomaton_ptr a, Relation& rel) {
  const RelationGraph g(a, rel);
  const size_t n = g.nodes.size();
  PairRows& rows = rel.rows();
  auto allowed = [&](size_t i, size_t j) { return i != j && !(g.accepting[j] && !g.accepting[i]); };
  // The first tests assume every allowed pair: a destination c of x's edge
  // is then covered by a destination d of y's edge when c accepts or d does
  // not (c = d included), so a test reads of each edge only its label and
  // whether it enters a node that does not accept. Nodes whose edges read
  // alike (their shape) test alike, and each pair of shapes is tested once.
  std::vector<std::uint32_t> shapeOf(n);
  std::vector<std::vector<std::uint64_t>> shapes;
  {
    std::map<std::vector<std::uint64_t>, std::uint32_t> byEdges;
    for (size_t i = 0; i < n; ++i) {
      std::vector<std::uint64_t> edges;
      for (std::uint32_t k = g.firstOut[i]; k < g.firstOut[i + 1]; ++k) {
        const RelationGraph::Out& e = g.outs[k];
        bool refuses = false;
        for (std::uint32_t d = e.firstDest; d < e.endDest && !refuses; ++d)
          refuses = g.accepting[static_cast<size_t>(g.dests[d])] == 0;
        edges.push_back(std::uint64_t{e.label} << 2 | (e.exactlyTrue ? 2u : 0u) |
                        (refuses ? 1u : 0u));
      }
      std::sort(edges.begin(), edges.end());
      edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
      const auto [it, fresh] =
          byEdges.try_emplace(std::move(edges), static_cast<std::uint32_t>(shapes.size()));
      if (fresh) shapes.push_back(it->first);
      shapeOf[i] = it->second;
    }
  }
  auto shapeSimulates = [&](std::uint32_t sx, std::uint32_t sy) {
    for (std::uint64_t f : shapes[sy]) {
      bool matched = false;
      for (std::uint64_t e : shapes[sx]) {
        const bool labelOk =
            (e & 2) != 0 || ((f & 2) == 0 && g.literalsWithin(static_cast<std::uint32_t>(e >> 2),
                                                              static_cast<std::uint32_t>(f >> 2)));
        if (labelOk && ((e & 1) == 0 || (f & 1) != 0)) {
          matched = true;
          break;
        }
      }
      if (!matched) return false;
    }
    return true;
  };
  constexpr size_t kCachedShapes = 2048;
  constexpr signed char kUntested = -1;
  std::vector<signed char> firstTest(
      shapes.size() <= kCachedShapes ? shapes.size() * shapes.size() : 0, kUntested);
  auto passesFirst = [&](size_t i, size_t j) {
    const std::uint32_t sx = shapeOf[i], sy = shapeOf[j];
    if (firstTest.empty()) return shapeSimulates(sx, sy);
    signed char& t = firstTest[sx * shapes.size() + sy];
    if (t == kUntested) t = shapeSimulates(sx, sy) ? 1 : 0;
    return t != 0;
  };
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      if (allowed(i, j) && passesFirst(i, j)) rows.append(i, j, kInRelation);
  // A pair's test reads only its successors' pairs: a pair taken is tested
  // again only when one of those goes, first those that read an allowed
  // pair the first tests did not take.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> work;
  auto queuePredecessors = [&](size_t c, size_t d) {
    for (size_t i : g.preds[c])
      for (size_t j : g.preds[d]) {
        const unsigned char f = rows.flags(i, j);
        if (i == j || (f & kQueuedNow) != 0 || (f & kInRelation) == 0) continue;
        rows.at(i, j) |= kQueuedNow;
        work.emplace_back(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
      }
  };
  for (size_t c = 0; c < n; ++c)
    for (size_t d = 0; d < n; ++d)
      if (allowed(c, d) && (rows.flags(c, d) & kInRelation) == 0) queuePredecessors(c, d);
  auto related = [&rel](int c, int d) {
    return rel.hasAt(static_cast<size_t>(c), static_cast<size_t>(d));
  };
  while (!work.empty()) {
    const auto [c, d] = work.back();
    work.pop_back();
    rows.at(c, d) &= static_cast<unsigned char>(~kQueuedNow);
    if (g.stepSimulates(related, c, d)) continue;
    rows.at(c, d) &= static_cast<unsigned char>(~kInRelation);
    queuePredecessors(c, d);
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> held;
  rows.forEachWith(kInRelation, [&](size_t i, size_t j) {
    held.emplace_back(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
  });
  for (const auto& [i, j] : held)
    rel.add(g.nodes[i], g.nodes[j]);
}

SugarAutomataSettings automataSettings;

// The relation of the settings.
void computeRelation(SugarAutomaton_ptr a, Relation& rel) {
  if (automataSettings.simulation == SUGAR_SIMULATION_PASSES)
    computeSimRel(a, rel);
  else
    computeGreatestSimRel(a, rel);
}

// Step 1: sorted labels without repeats; contradictory edges removed.
void normaliseLabels(SugarAutomaton_ptr a) {
  std::vector<Edge> doomed;
  std::vector<SugarLabel_ptr> lits;
  for (lsElem* it = a->edges->top; it != nullptr; it = it->nextPtr) {
    Edge e = static_cast<Edge>(it->userData);
    array_t* l = e->label;
    // One literal is already in order; only FALSE goes.
    if (array_n(l) == 1) {
      if (isFalse(array_fetch(SugarLabel_ptr, l, 0))) doomed.push_back(e);
      continue;
    }
    lits.clear();
    for (int i = 0; i < array_n(l); ++i)
      lits.push_back(array_fetch(SugarLabel_ptr, l, i));
    bool contradictory = false;
    const std::vector<SugarLabel_ptr> kept = normaliseLiterals(lits, contradictory);
    for (SugarLabel_ptr x : lits)
      if (std::find(kept.begin(), kept.end(), x) == kept.end()) SugarLabel_free(x);
    l->num = 0;
    for (SugarLabel_ptr x : kept)
      array_insert_last(SugarLabel_ptr, l, x);
    if (contradictory) doomed.push_back(e);
  }
  for (Edge e : doomed)
    SugarAutomatonFreeEdge(e);
}

void dropInitialsWith(SugarAutomaton_ptr a, Node n) {
  array_t* init = a->initial;
  int kept = 0;
  for (int i = 0; i < array_n(init); ++i) {
    array_t* c = array_fetch(array_t*, init, i);
    bool has = false;
    for (int j = 0; j < array_n(c) && !has; ++j)
      has = array_fetch(Node, c, j) == n;
    if (has)
      array_free(c);
    else
      array_fetch(array_t*, init, kept++) = c;
  }
  init->num = kept;
}

// Step 3: nodes from which no accepting node can be reached.
void backwardPrune(SugarAutomaton_ptr a) {
  static char reached;
  for (lsElem* it = a->nodes->top; it != nullptr; it = it->nextPtr)
    static_cast<Node>(it->userData)->mark = nullptr;
  std::vector<Node> work;
  for (int i = 0; i < array_n(a->accepting); ++i) {
    Node n = array_fetch(Node, a->accepting, i);
    if (n->mark == nullptr) {
      n->mark = &reached;
      work.push_back(n);
    }
  }
  while (!work.empty()) {
    Node n = work.back();
    work.pop_back();
    for (lsElem* it = n->in_edges->top; it != nullptr; it = it->nextPtr) {
      Node s = static_cast<Edge>(it->userData)->source;
      if (s->mark == nullptr) {
        s->mark = &reached;
        work.push_back(s);
      }
    }
  }
  for (Node n : listItems<Node>(a->nodes)) {
    if (n->mark != nullptr) continue;
    dropInitialsWith(a, n);
    freeNodeWithEdges(n);
  }
  for (lsElem* it = a->nodes->top; it != nullptr; it = it->nextPtr)
    static_cast<Node>(it->userData)->mark = nullptr;
}

// Step 4: the canonical empty automaton.
void makeEmpty(SugarAutomaton_ptr a) {
  a->accepting->num = 0;
  for (Edge e : listItems<Edge>(a->edges))
    SugarAutomatonFreeEdge(e);
  for (Node n : listItems<Node>(a->nodes))
    SugarAutomatonFreeNode(n);
  Node first = SugarAutomatonNewNode(a);
  Node second = SugarAutomatonNewNode(a);
  array_t* conj = array_alloc(Node, 1);
  array_insert_last(Node, conj, first);
  array_insert_last(array_t*, a->initial, conj);
  SugarLabel t{nullptr, 0};
  array_t* label = array_alloc(SugarLabel_ptr, 1);
  array_insert_last(SugarLabel_ptr, label, &t);
  newEdge(a, first, {second}, label, 0);
  array_free(label);
}

// Sorts the edge's destinations by id and drops the repeats (with their
// extra entries in the incoming lists).
void sortDestinations(Edge e) {
  bool ordered = true;
  for (lsElem* x = e->dests->top; x != nullptr && x->nextPtr != nullptr && ordered; x = x->nextPtr)
    ordered = static_cast<Node>(x->userData)->id < static_cast<Node>(x->nextPtr->userData)->id;
  if (ordered) return;
  std::vector<Node> d = dests(e);
  std::stable_sort(d.begin(), d.end(), [](Node x, Node y) { return x->id < y->id; });
  std::vector<Node> unique;
  for (Node n : d) {
    if (!unique.empty() && unique.back() == n)
      leaveDestination(e, n);
    else
      unique.push_back(n);
  }
  lsDestroy(e->dests, nullptr);
  e->dests = lsCreate();
  for (Node n : unique)
    lsNewEnd(e->dests, n, LS_NH);
}

Edge replaceByLabel(SugarAutomaton_ptr a, Node source, const std::vector<Node>& d, array_t* label) {
  return newEdge(a, source, d, label, 0);
}

// Merges the parallel edges of one group (edges to the same destinations).
void simplifyGroup(SugarAutomaton_ptr a, Node source, std::vector<Edge> group) {
  for (size_t i = 0; i < group.size(); ++i) {
    if (!isExactlyTrue(group[i]->label)) continue;
    for (size_t j = 0; j < group.size(); ++j)
      if (j != i) SugarAutomatonFreeEdge(group[j]);
    return;
  }
  bool changed = true;
  while (changed) {
    changed = false;
    for (size_t j = 0; j < group.size() && !changed; ++j) {
      for (size_t k = j + 1; k < group.size() && !changed; ++k) {
        Edge ej = group[j];
        Edge ek = group[k];
        const int nj = array_n(ej->label);
        const int nk = array_n(ek->label);
        if (nj == 1 && nk == 1) {
          const SugarLabel* lj = array_fetch(SugarLabel_ptr, ej->label, 0);
          const SugarLabel* lk = array_fetch(SugarLabel_ptr, ek->label, 0);
          if (sameLiteral(lj, lk)) {
            SugarAutomatonFreeEdge(ej);
            group.erase(group.begin() + static_cast<long>(j));
            changed = true;
          } else if (sameName(lj, lk)) {
            const std::vector<Node> d = dests(ej);
            for (Edge e : group)
              SugarAutomatonFreeEdge(e);
            SugarLabel t{nullptr, 0};
            array_t* label = array_alloc(SugarLabel_ptr, 1);
            array_insert_last(SugarLabel_ptr, label, &t);
            replaceByLabel(a, source, d, label);
            array_free(label);
            return;
          }
        } else if (nj != nk) {
          Edge shorter = nj < nk ? ej : ek;
          Edge longer = nj < nk ? ek : ej;
          if (isSubsequence(shorter->label, longer->label)) {
            group.erase(std::find(group.begin(), group.end(), longer));
            SugarAutomatonFreeEdge(longer);
            changed = true;
          }
        } else if (nj >= 2) {
          int differ = 0;
          int at = -1;
          bool names = true;
          for (int i = 0; i < nj && names; ++i) {
            const SugarLabel* lj = array_fetch(SugarLabel_ptr, ej->label, i);
            const SugarLabel* lk = array_fetch(SugarLabel_ptr, ek->label, i);
            names = sameName(lj, lk);
            if (names && lj->negated != lk->negated) {
              ++differ;
              at = i;
            }
          }
          if (!names) continue;
          if (differ == 0) {
            SugarAutomatonFreeEdge(ej);
            group.erase(group.begin() + static_cast<long>(j));
            changed = true;
          } else if (differ == 1) {
            const std::vector<Node> d = dests(ek);
            array_t* label = array_alloc(SugarLabel_ptr, nk - 1);
            for (int i = 0; i < nk; ++i)
              if (i != at)
                array_insert_last(SugarLabel_ptr, label, array_fetch(SugarLabel_ptr, ek->label, i));
            Edge merged = replaceByLabel(a, source, d, label);
            array_free(label);
            SugarAutomatonFreeEdge(ej);
            SugarAutomatonFreeEdge(ek);
            group.erase(group.begin() + static_cast<long>(k));
            group.erase(group.begin() + static_cast<long>(j));
            group.push_back(merged);
            changed = true;
          }
        }
      }
    }
  }
}

void simplifyLabels(SugarAutomaton_ptr a) {
  for (Node n : listItems<Node>(a->nodes)) {
    if (lsLength(n->out_edges) == 1) {
      sortDestinations(static_cast<Edge>(n->out_edges->top->userData));
      continue;
    }
    std::vector<std::vector<Edge>> groups;
    std::vector<std::vector<Node>> keys;
    for (Edge e : listItems<Edge>(n->out_edges)) {
      sortDestinations(e);
      const std::vector<Node> d = dests(e);
      auto it = std::find(keys.begin(), keys.end(), d);
      if (it == keys.end()) {
        keys.push_back(d);
        groups.push_back({e});
      } else {
        groups[static_cast<size_t>(it - keys.begin())].push_back(e);
      }
    }
    for (auto& g : groups)
      simplifyGroup(a, n, g);
  }
}

// Step 6: a loses its incoming edges and initial occurrences to b.
void mergeInto(SugarAutomaton_ptr a, Node from, Node to) {
  std::vector<Edge> incoming;
  for (Edge x : listItems<Edge>(from->in_edges))
    if (std::find(incoming.begin(), incoming.end(), x) == incoming.end()) incoming.push_back(x);
  for (Edge x : incoming) {
    std::vector<Node> d;
    bool hasTo = false;
    for (Node n : dests(x)) {
      if (n == from) continue;
      hasTo = hasTo || n == to;
      d.push_back(n);
    }
    if (!hasTo) d.push_back(to);
    newEdge(a, x->source, d, x->label, 0);
  }
  for (Edge x : incoming)
    SugarAutomatonFreeEdge(x);
  array_t* init = a->initial;
  bool toAlone = false;
  for (int i = 0; i < array_n(init); ++i) {
    array_t* c = array_fetch(array_t*, init, i);
    toAlone = toAlone || (array_n(c) == 1 && array_fetch(Node, c, 0) == to);
  }
  int kept = 0;
  for (int i = 0; i < array_n(init); ++i) {
    array_t* c = array_fetch(array_t*, init, i);
    if (array_n(c) == 1 && array_fetch(Node, c, 0) == from) {
      if (toAlone) {
        array_free(c);
        continue;
      }
      array_fetch(Node, c, 0) = to;
    } else {
      bool hasTo = false;
      for (int j = 0; j < array_n(c); ++j)
        hasTo = hasTo || array_fetch(Node, c, j) == to;
      for (int j = 0; j < array_n(c); ++j) {
        if (array_fetch(Node, c, j) != from) continue;
        if (hasTo) {
          for (int k = j + 1; k < array_n(c); ++k)
            array_fetch(Node, c, k - 1) = array_fetch(Node, c, k);
          --c->num;
        } else {
          array_fetch(Node, c, j) = to;
        }
        break;
      }
    }
    array_fetch(array_t*, init, kept++) = c;
  }
  init->num = kept;
}

// Step 8: in a conjunction with b, a is redundant.
void dropSimulatedConjuncts(const std::vector<std::pair<Node, Node>>& pairs) {
  // The edges entering x, taken once for the pairs of the same x in a row:
  // no edge enters x anew here, and one that no longer has x is passed over.
  Node last = nullptr;
  std::vector<Edge> entering;
  for (const auto& [x, y] : pairs) {
    // The edges entering x are those that may have both; each is changed
    // on its own, so their order does not matter.
    if (x != last) {
      entering = listItems<Edge>(x->in_edges);
      std::sort(entering.begin(), entering.end());
      entering.erase(std::unique(entering.begin(), entering.end()), entering.end());
      last = x;
    }
    for (Edge e : entering) {
      bool hasX = false, hasY = false;
      for (lsElem* d = e->dests->top; d != nullptr; d = d->nextPtr) {
        hasX = hasX || d->userData == x;
        hasY = hasY || d->userData == y;
      }
      if (!hasX || !hasY) continue;
      const std::vector<Node> d = dests(e);
      lsDestroy(e->dests, nullptr);
      e->dests = lsCreate();
      for (Node n : d) {
        if (n == x)
          leaveDestination(e, x);
        else
          lsNewEnd(e->dests, n, LS_NH);
      }
    }
  }
}

// Step 9: alternatives covered by another edge of the same node.
void dropSubsumedAlternatives(SugarAutomaton_ptr a, const Relation& rel) {
  for (lsElem* it = a->nodes->top; it != nullptr; it = it->nextPtr) {
    Node n = static_cast<Node>(it->userData);
    if (lsLength(n->out_edges) < 2) continue;
    const std::vector<Edge> out = listItems<Edge>(n->out_edges);
    std::vector<Edge> doomed;
    for (Edge e : out) {
      for (Edge g : out) {
        // An edge already taken out covers nothing, so that two edges never
        // remove each other.
        if (g == e || std::find(doomed.begin(), doomed.end(), g) != doomed.end()) continue;
        bool labelOk = isExactlyTrue(g->label) ||
                       (!isExactlyTrue(e->label) && array_n(e->label) >= array_n(g->label) &&
                        isSubsequence(g->label, e->label));
        if (!labelOk) continue;
        bool covered = false;
        for (lsElem* d = e->dests->top; d != nullptr && !covered; d = d->nextPtr) {
          Node dn = static_cast<Node>(d->userData);
          bool all = true;
          for (lsElem* c = g->dests->top; c != nullptr && all; c = c->nextPtr)
            all = rel.has(static_cast<Node>(c->userData), dn);
          covered = all;
        }
        if (covered) {
          doomed.push_back(e);
          break;
        }
      }
    }
    for (Edge e : doomed)
      SugarAutomatonFreeEdge(e);
  }
}

} // namespace

SugarAutomataSettings Sugar_AutomataGetSettings() {
  return automataSettings;
}

void Sugar_AutomataSetSettings(const SugarAutomataSettings& s) {
  automataSettings = s;
}

lsList SugarAutomatonComputeSimRel(SugarAutomaton_ptr automaton) {
  lsList list = lsCreate();
  Relation rel(list, automaton);
  computeRelation(automaton, rel);
  return list;
}

void SugarAutomatonSimRelFree(lsList relation) {
  lsDestroy(relation, [](lsGeneric p) { delete static_cast<SugarAutomatonSimPair_ptr>(p); });
}

void SugarAutomatonPruneLocs(SugarAutomaton_ptr a) {
  normaliseLabels(a);
  backwardPrune(a);
  if (array_n(a->initial) == 0) {
    makeEmpty(a);
    return;
  }
  forwardPrune(a);
  simplifyLabels(a);

  Relation rel(nullptr, a);
  computeRelation(a, rel);
  const std::vector<std::pair<Node, Node>> pairs = rel.pairs();
  for (const auto& [x, y] : pairs)
    if (x->id < y->id && rel.has(y, x)) mergeInto(a, x, y);

  forwardPrune(a);
  simplifyLabels(a);
  // Nodes freed by the pruning leave the relation (told by the positions
  // of the nodes left, since a freed node cannot be read).
  std::vector<char> aliveAt;
  for (lsElem* it = a->nodes->top; it != nullptr; it = it->nextPtr) {
    const int p = rel.position(static_cast<Node>(it->userData));
    if (p < 0) continue;
    if (static_cast<size_t>(p) >= aliveAt.size()) aliveAt.resize(static_cast<size_t>(p) + 1, 0);
    aliveAt[static_cast<size_t>(p)] = 1;
  }
  auto isAlive = [&](int p) {
    return p >= 0 && static_cast<size_t>(p) < aliveAt.size() &&
           aliveAt[static_cast<size_t>(p)] != 0;
  };
  std::vector<std::pair<Node, Node>> live;
  const std::vector<std::pair<int, int>>& at = rel.positions();
  for (size_t k = 0; k < pairs.size(); ++k)
    if (isAlive(at[k].first) && isAlive(at[k].second)) live.push_back(pairs[k]);
  dropSimulatedConjuncts(live);
  dropSubsumedAlternatives(a, rel);
  forwardPrune(a);
}
