// Expansion of alternating sugar automata into nondeterministic ones by the
// breakpoint construction. A state of the result is a pair (O, S) of node
// sets of the argument: O the obligations, the nodes on cycles that a run
// must still leave, S the rest; a state with an empty O is accepting, and O
// is then refilled from S. States are built from a work list. A state's
// edges are the product of one out-edge per member, built member by member
// with contradictory labels dropped and equal partial choices merged; the
// simulation relation reduces the sets, and a candidate edge that another
// candidate of the same state subsumes is dropped before any target state
// is made for it. The states and edges made, with the edge choices of the
// state being expanded, are counted against SUGAR_EXPAND_LIMIT, past which
// the expansion is refused.
#include "caldra/core/sugar/abw.h"
#include "caldra/core/sugar/sugarAutomaton.h"
#include "caldra/core/sugar/sugarAutomatonInt.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace sugar_int;

namespace {

using Node = SugarAutomatonNode_ptr;
using Edge = SugarAutomatonEdge_ptr;
using Set = std::vector<Node>; // nodes of the argument, sorted by id

struct State {
  Set obligations; // stored in aux
  Set rest;        // stored in aux2
  std::string name;
  bool accepting = false;
};

bool byId(Node x, Node y) {
  return x->id < y->id;
}

// Every set below is sorted by id.
bool member(const Set& s, Node n) {
  return std::binary_search(s.begin(), s.end(), n, byId);
}

bool included(const Set& small, const Set& big) {
  return std::includes(big.begin(), big.end(), small.begin(), small.end(), byId);
}

Set unite(const Set& a, const Set& b) {
  Set out;
  out.reserve(a.size() + b.size());
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), byId);
  return out;
}

std::string stateName(const Set& o, const Set& s) {
  std::string name = "NODE";
  for (Node n : o)
    name += "_" + std::to_string(n->id);
  name += "_|";
  for (Node n : s)
    name += "_" + std::to_string(n->id);
  return name;
}

class Expansion {
public:
  explicit Expansion(SugarAutomaton_ptr arg) : arg_(arg), result_(Sugar_AutomatonCreate()) {}
  Expansion(const Expansion&) = delete;
  Expansion& operator=(const Expansion&) = delete;
  // A refused expansion frees what it has built.
  ~Expansion() { Sugar_AutomatonFree(result_); }

  SugarAutomaton_ptr run() {
    lsList relation = SugarAutomatonComputeSimRel(arg_);
    // The relation as a matrix over the argument's nodes, by their ids.
    for (lsElem* e = arg_->nodes->top; e != nullptr; e = e->nextPtr) {
      const int id = static_cast<Node>(e->userData)->id;
      if (id >= static_cast<int>(pos_.size())) pos_.resize(static_cast<size_t>(id) + 1, -1);
      pos_[static_cast<size_t>(id)] = count_++;
    }
    rel_.assign(static_cast<size_t>(count_) * static_cast<size_t>(count_), 0);
    simulated_.resize(static_cast<size_t>(count_));
    for (lsElem* e = relation->top; e != nullptr; e = e->nextPtr) {
      auto* p = static_cast<SugarAutomatonSimPair_ptr>(e->userData);
      rel_[cell(p->x, p->y)] = 1;
      if (p->x != p->y) simulated_[position(p->x)].push_back(p->y);
    }
    SugarAutomatonSimRelFree(relation);
    computeFree();
    for (int i = 0; i < array_n(arg_->initial); ++i) {
      array_t* c = array_fetch(array_t*, arg_->initial, i);
      Set o, s;
      for (int j = 0; j < array_n(c); ++j) {
        Node n = array_fetch(Node, c, j);
        (isFree(n) ? s : o).push_back(n);
      }
      std::stable_sort(o.begin(), o.end(), byId);
      std::stable_sort(s.begin(), s.end(), byId);
      Node state = newState(o, s);
      array_t* conj = array_alloc(Node, 1);
      array_insert_last(Node, conj, state);
      array_insert_last(array_t*, result_->initial, conj);
    }
    while (!work_.empty()) {
      Node n = work_.back();
      work_.pop_back();
      expand(n);
    }
    finish();
    SugarAutomaton_ptr result = result_;
    result_ = nullptr;
    return result;
  }

private:
  size_t position(Node x) const { return static_cast<size_t>(pos_[static_cast<size_t>(x->id)]); }
  size_t cell(Node x, Node y) const {
    return position(x) * static_cast<size_t>(count_) + position(y);
  }
  bool sim(Node x, Node y) const { return rel_[cell(x, y)] != 0; }

  State& state(Node n) { return *static_cast<State*>(n->aux); }

  bool isFree(Node x) const { return free_[position(x)] != 0; }

  // Counts the states and edges made and the edge choices pending for the
  // state being expanded; refuses the expansion past the bound.
  void charge(size_t pending) {
    const long long size = built_ + static_cast<long long>(pending);
    if (size > SUGAR_EXPAND_LIMIT) throw SugarExpansionRefused{size, SUGAR_EXPAND_LIMIT};
  }

  // The accepting nodes and the non-accepting ones on no cycle.
  void computeFree() {
    free_.assign(static_cast<size_t>(count_), 0);
    edges_.resize(static_cast<size_t>(count_));
    SugarAutomatonSCCs_ptr sccs = SugarAutomatonFindSCCs(arg_);
    for (lsElem* e = sccs->single->top; e != nullptr; e = e->nextPtr)
      free_[position(static_cast<Node>(e->userData))] = 1;
    for (int i = 0; i < array_n(arg_->accepting); ++i)
      free_[position(array_fetch(Node, arg_->accepting, i))] = 1;
    lsDestroy(sccs->loops, nullptr);
    lsDestroy(sccs->single, nullptr);
    lsDestroy(sccs->multi, nullptr);
    delete sccs;
  }

  // A new state of the sets, named after them, on the work list; an empty
  // obligation set is refilled from the rest and makes it accepting.
  Node newState(const Set& o, const Set& s) {
    ++built_;
    charge(0);
    Node n = SugarAutomatonNewNode(result_);
    states_.push_back(State{o, s, stateName(o, s)});
    State& st = states_.back();
    n->aux = &st;
    n->aux2 = &st.rest;
    n->mark = &st.name;
    names_.emplace(st.name, n);
    work_.push_back(n);
    if (st.obligations.empty()) {
      st.accepting = true;
      st.obligations.swap(st.rest);
      array_insert_last(Node, result_->accepting, n);
    }
    return n;
  }

  // Every member x of xs has a member y of ys with (x, y) in the relation.
  bool simulatedBy(const Set& xs, const Set& ys) const {
    for (Node x : xs) {
      bool found = false;
      for (Node y : ys)
        found = found || sim(x, y);
      if (!found) return false;
    }
    return true;
  }

  // One choice of an edge for each of the first nodes of the state: the
  // conjunction of their labels (normalised) and their destinations, split
  // into new obligations and the rest, each sorted by id without repeats.
  struct Partial {
    std::vector<SugarLabel_ptr> literals;
    Set no, ns;
    bool operator==(const Partial& q) const {
      return literals == q.literals && no == q.no && ns == q.ns;
    }
  };
  struct PartialHash {
    size_t operator()(const Partial& p) const {
      size_t h = p.literals.size();
      auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
      for (SugarLabel_ptr l : p.literals)
        mix(reinterpret_cast<size_t>(l->name) * 2 + static_cast<size_t>(l->negated != 0));
      mix(p.no.size());
      for (Node d : p.no)
        mix(static_cast<size_t>(d->id));
      for (Node d : p.ns)
        mix(static_cast<size_t>(d->id));
      return h;
    }
  };

  // An out-edge of a node of the argument: its label normalised (empty
  // when contradictory) and its destinations.
  struct EdgeInfo {
    std::vector<SugarLabel_ptr> literals;
    std::vector<Node> dests;
  };

  const std::vector<EdgeInfo>& edgesOf(Node x) {
    std::vector<EdgeInfo>& info = edges_[position(x)];
    if (!info.empty() || lsLength(x->out_edges) == 0) return info;
    for (lsElem* it = x->out_edges->top; it != nullptr; it = it->nextPtr) {
      auto* e = static_cast<Edge>(it->userData);
      EdgeInfo ei;
      for (int i = 0; i < array_n(e->label); ++i)
        ei.literals.push_back(array_fetch(SugarLabel_ptr, e->label, i));
      bool contradictory = false;
      ei.literals = normaliseLiterals(std::move(ei.literals), contradictory);
      if (contradictory) ei.literals.clear();
      ei.dests = listItems<Node>(e->dests);
      info.push_back(std::move(ei));
    }
    return info;
  }

  // The normalised conjunction of two normalised labels (as
  // normaliseLiterals of the two one after the other); false when it is
  // contradictory.
  static bool conjoin(const std::vector<SugarLabel_ptr>& a, const std::vector<SugarLabel_ptr>& b,
                      std::vector<SugarLabel_ptr>& out) {
    out.clear();
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
      SugarLabel_ptr next;
      if (j == b.size() || (i < a.size() && compareLiterals(a[i], b[j]) <= 0))
        next = a[i++];
      else
        next = b[j++];
      if (out.empty() || compareLiterals(out.back(), next) != 0) out.push_back(next);
    }
    if (out.size() > 1 && isTrue(out[0])) out.erase(out.begin());
    if (out.empty() || isFalse(out[0])) return false;
    for (size_t k = 1; k < out.size(); ++k)
      if (sameName(out[k - 1], out[k])) return false;
    return true;
  }

  static void insertSorted(Set& s, Node d) {
    auto at = std::lower_bound(s.begin(), s.end(), d, byId);
    if (at == s.end() || *at != d) s.insert(at, d);
  }

  // The edges of the state: the product of one out-edge per node of O and
  // S, built node by node; a partial choice whose label is contradictory is
  // dropped at once, and partial choices equal in label and destinations
  // are kept once, since they lead to the same edges.
  void expand(Node n) {
    const Set o = state(n).obligations;
    const Set s = state(n).rest;
    Set m = o;
    for (Node x : s)
      if (!member(o, x)) m.push_back(x);
    if (m.empty()) return;
    // Members with fewer edges first: the partial product grows slowly.
    std::stable_sort(m.begin(), m.end(), [](Node x, Node y) {
      return lsLength(x->out_edges) < lsLength(y->out_edges);
    });
    std::vector<Partial> partials(1);
    std::vector<Partial> order; // the partial choices of the next round, once each
    auto hash = [&order](size_t i) { return PartialHash()(order[i]); };
    auto equal = [&order](size_t i, size_t j) { return order[i] == order[j]; };
    std::unordered_set<size_t, decltype(hash), decltype(equal)> next(16, hash, equal);
    Partial q;
    for (Node x : m) {
      const std::vector<EdgeInfo>& edges = edgesOf(x);
      if (edges.empty()) return;
      const bool fromObligation = member(o, x);
      const bool last = x == m.back(); // the final choices are reduced before they are merged
      next.clear();
      order.clear();
      for (const Partial& p : partials) {
        for (const EdgeInfo& e : edges) {
          if (e.literals.empty() || !conjoin(p.literals, e.literals, q.literals)) continue;
          q.no = p.no;
          q.ns = p.ns;
          for (Node d : e.dests)
            insertSorted(fromObligation && !isFree(d) ? q.no : q.ns, d);
          if (last) reduce(q.no, q.ns);
          order.push_back(q);
          if (!next.insert(order.size() - 1).second)
            order.pop_back();
          else
            charge(order.size() + partials.size());
        }
      }
      partials.swap(order);
    }
    // Shorter labels and smaller sets first: they are the ones that cover
    // others, so most later candidates are found covered at once. The edges
    // keep the order of the choices.
    std::vector<size_t> byStrength(partials.size());
    for (size_t i = 0; i < partials.size(); ++i)
      byStrength[i] = i;
    std::stable_sort(byStrength.begin(), byStrength.end(), [&partials](size_t i, size_t j) {
      const Partial &x = partials[i], &y = partials[j];
      if (x.literals.size() != y.literals.size()) return x.literals.size() < y.literals.size();
      return x.no.size() + x.ns.size() < y.no.size() + y.ns.size();
    });
    for (size_t i : byStrength)
      combine(partials[i], i);
    std::sort(candidates_.begin(), candidates_.end(),
              [](const Candidate& x, const Candidate& y) { return x.index < y.index; });
    addEdges(n);
  }

  // Drops each member x, in order, that is in above, simulates a member of
  // above, or simulates another member still present.
  void dropSimulated(Set& xs, const Set& above) const {
    for (size_t i = 0; i < xs.size();) {
      bool drop = member(above, xs[i]);
      for (Node y : simulated_[position(xs[i])]) {
        if (drop) break;
        drop = member(above, y) || member(xs, y);
      }
      if (drop)
        xs.erase(xs.begin() + static_cast<long>(i));
      else
        ++i;
    }
  }

  // Both sets come sorted and stay so.
  void reduce(Set& no, Set& ns) const {
    dropSimulated(no, {});
    dropSimulated(ns, no);
  }

  // A candidate edge of the state being expanded: its label and its
  // target's sets in the form a state stores them (an empty obligation set
  // refilled from the rest, which makes it accepting). Candidates become
  // edges, and their targets states, only once the whole expansion is done,
  // so that a target reached only by edges that later candidates subsume is
  // never made.
  struct Candidate {
    std::vector<SugarLabel_ptr> label;
    Set obligations, rest;
    Set all; // obligations then rest
    bool accepting = false;
    bool alive = true;
    size_t index = 0; // the position of its choice in the product
  };

  static bool exactlyTrue(const std::vector<SugarLabel_ptr>& l) {
    return l.size() == 1 && isTrue(l[0]);
  }

  // Every literal of the shorter label occurs, in order, in the longer one.
  static bool subsequence(const std::vector<SugarLabel_ptr>& shorter,
                          const std::vector<SugarLabel_ptr>& longer) {
    size_t j = 0;
    for (SugarLabel_ptr l : shorter) {
      while (j < longer.size() && !sameLiteral(l, longer[j]))
        ++j;
      if (j == longer.size()) return false;
      ++j;
    }
    return true;
  }

  // Whether the edge to t with label `weaker` makes the one to u with label
  // `stronger` redundant: its label is implied and t's sets are included
  // in, or simulated by, u's.
  bool covers(const std::vector<SugarLabel_ptr>& weaker, const Candidate& t,
              const std::vector<SugarLabel_ptr>& stronger, const Candidate& u) const {
    if (weaker.size() > stronger.size()) return false;
    if (!exactlyTrue(weaker) && !subsequence(weaker, stronger)) return false;
    return (included(t.obligations, u.obligations) && included(t.rest, u.all)) ||
           (simulatedBy(t.obligations, u.obligations) && simulatedBy(t.rest, u.all));
  }

  // An accepting candidate is subsumed by accepting targets only: a
  // non-accepting one with fewer obligations may never reach acceptance
  // once the edges through the candidate are gone.
  // The partial choice is consumed.
  void combine(Partial& p, size_t index) {
    Candidate c;
    c.index = index;
    c.label = std::move(p.literals);
    c.accepting = p.no.empty();
    c.obligations = std::move(c.accepting ? p.ns : p.no);
    if (!c.accepting) c.rest = std::move(p.ns);
    c.all = unite(c.obligations, c.rest);
    for (const Candidate& e : candidates_)
      if ((!c.accepting || e.accepting) && covers(e.label, e, c.label, c)) return;
    bool killed = false;
    for (Candidate& e : candidates_)
      if (!(e.accepting && !c.accepting) && covers(c.label, c, e.label, e)) {
        e.alive = false;
        killed = true;
      }
    if (killed)
      candidates_.erase(std::remove_if(candidates_.begin(), candidates_.end(),
                                       [](const Candidate& e) { return !e.alive; }),
                        candidates_.end());
    candidates_.push_back(std::move(c));
  }

  // The surviving candidates of n as edges, their targets found or made.
  void addEdges(Node n) {
    for (const Candidate& c : candidates_) {
      const Set& o = c.accepting ? Set{} : c.obligations;
      const Set& s = c.accepting ? c.obligations : c.rest;
      auto it = names_.find(stateName(o, s));
      Node t = it != names_.end() ? it->second : newState(o, s);
      array_t* dests = array_alloc(Node, 1);
      array_insert_last(Node, dests, t);
      array_t* label = array_alloc(SugarLabel_ptr, static_cast<int>(c.label.size()));
      for (SugarLabel_ptr l : c.label)
        array_insert_last(SugarLabel_ptr, label, l);
      SugarAutomatonNewEdge(result_, n, dests, label, 1);
      array_free(label);
      array_free(dests);
      ++built_;
      charge(0);
    }
    candidates_.clear();
  }

  // The result's own symbol texts, and the scratch slots cleared.
  void finish() {
    adoptSymbols(result_, arg_->symbols);
    for (lsElem* it = result_->nodes->top; it != nullptr; it = it->nextPtr) {
      auto* n = static_cast<Node>(it->userData);
      n->aux = nullptr;
      n->aux2 = nullptr;
      n->mark = nullptr;
    }
  }

  SugarAutomaton_ptr arg_;
  SugarAutomaton_ptr result_;
  std::vector<char> rel_;                    // the simulation relation, a matrix by position
  std::vector<int> pos_;                     // the position of each node id of the argument
  std::vector<std::vector<Node>> simulated_; // by position: the nodes each node simulates
  int count_ = 0;
  std::vector<char> free_;                   // by position: whether the node is free (in F)
  std::vector<std::vector<EdgeInfo>> edges_; // by position: the out-edges, on first use
  std::deque<State> states_;                 // the records behind the scratch slots
  std::unordered_map<std::string, Node> names_;
  std::vector<Node> work_;
  std::vector<Candidate> candidates_; // of the state being expanded
  long long built_ = 0;               // states and edges made
};

} // namespace

SugarAutomaton_ptr Sugar_AutomatonExpand(SugarAutomaton_ptr automaton) {
  return Expansion(automaton).run();
}
