// Expansion of alternating sugar automata into nondeterministic ones by the
// breakpoint construction. A state of the result is a pair (O, S) of node
// sets of the argument: O the obligations, the nodes on cycles that a run
// must still leave, S the rest; a state with an empty O is accepting, and O
// is then refilled from S. States are built from a work list; the
// simulation relation reduces the sets and drops or removes edges that
// another edge of the same state subsumes.
#include "caldra/core/sugar/abw.h"
#include "caldra/core/sugar/sugarAutomaton.h"
#include "caldra/core/sugar/sugarAutomatonInt.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>
#include <unordered_map>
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

bool member(const Set& s, Node n) {
  return std::find(s.begin(), s.end(), n) != s.end();
}

bool included(const Set& small, const Set& big) {
  for (Node n : small)
    if (!member(big, n)) return false;
  return true;
}

Set unite(const Set& a, const Set& b) {
  Set out = a;
  out.insert(out.end(), b.begin(), b.end());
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

  SugarAutomaton_ptr run() {
    lsList relation = SugarAutomatonComputeSimRel(arg_);
    // The relation as a matrix over the argument's nodes, by their ids.
    for (lsElem* e = arg_->nodes->top; e != nullptr; e = e->nextPtr) {
      const int id = static_cast<Node>(e->userData)->id;
      if (id >= static_cast<int>(pos_.size())) pos_.resize(static_cast<size_t>(id) + 1, -1);
      pos_[static_cast<size_t>(id)] = count_++;
    }
    rel_.assign(static_cast<size_t>(count_) * static_cast<size_t>(count_), 0);
    for (lsElem* e = relation->top; e != nullptr; e = e->nextPtr) {
      auto* p = static_cast<SugarAutomatonSimPair_ptr>(e->userData);
      rel_[cell(p->x, p->y)] = 1;
    }
    SugarAutomatonSimRelFree(relation);
    computeFree();
    for (int i = 0; i < array_n(arg_->initial); ++i) {
      array_t* c = array_fetch(array_t*, arg_->initial, i);
      Set o, s;
      for (int j = 0; j < array_n(c); ++j) {
        Node n = array_fetch(Node, c, j);
        (free_.count(n) != 0 ? s : o).push_back(n);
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
    return result_;
  }

private:
  size_t cell(Node x, Node y) const {
    return static_cast<size_t>(pos_[static_cast<size_t>(x->id)]) * static_cast<size_t>(count_) +
           static_cast<size_t>(pos_[static_cast<size_t>(y->id)]);
  }
  bool sim(Node x, Node y) const { return rel_[cell(x, y)] != 0; }

  State& state(Node n) { return *static_cast<State*>(n->aux); }

  // The accepting nodes and the non-accepting ones on no cycle.
  void computeFree() {
    SugarAutomatonSCCs_ptr sccs = SugarAutomatonFindSCCs(arg_);
    for (lsElem* e = sccs->single->top; e != nullptr; e = e->nextPtr)
      free_.insert(static_cast<Node>(e->userData));
    for (int i = 0; i < array_n(arg_->accepting); ++i)
      free_.insert(array_fetch(Node, arg_->accepting, i));
    lsDestroy(sccs->loops, nullptr);
    lsDestroy(sccs->single, nullptr);
    lsDestroy(sccs->multi, nullptr);
    delete sccs;
  }

  // A new state of the sets, named after them, on the work list; an empty
  // obligation set is refilled from the rest and makes it accepting.
  Node newState(const Set& o, const Set& s) {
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

  static Node target(Edge e) { return static_cast<Node>(e->dests->top->userData); }

  void expand(Node n) {
    const Set o = state(n).obligations;
    const Set s = state(n).rest;
    Set m = o;
    for (Node x : s)
      if (!member(o, x)) m.push_back(x);
    std::vector<std::vector<Edge>> choices;
    for (Node x : m) {
      choices.push_back(listItems<Edge>(x->out_edges));
      if (choices.back().empty()) return;
    }
    array_t* counters = array_alloc(int, static_cast<int>(m.size()));
    array_t* limits = array_alloc(int, static_cast<int>(m.size()));
    for (size_t i = 0; i < m.size(); ++i) {
      array_insert_last(int, counters, 0);
      array_insert_last(int, limits, static_cast<int>(choices[i].size()));
    }
    do {
      std::vector<Edge> chosen;
      for (size_t i = 0; i < m.size(); ++i)
        chosen.push_back(
            choices[i][static_cast<size_t>(array_fetch(int, counters, static_cast<int>(i)))]);
      combine(n, o, chosen);
    } while (counter_array_incr(counters, limits) == 0);
    array_free(counters);
    array_free(limits);
  }

  void combine(Node n, const Set& o, const std::vector<Edge>& chosen) {
    std::vector<SugarLabel_ptr> lits;
    for (Edge e : chosen)
      for (int i = 0; i < array_n(e->label); ++i)
        lits.push_back(array_fetch(SugarLabel_ptr, e->label, i));
    bool contradictory = false;
    const std::vector<SugarLabel_ptr> cand = normaliseLiterals(lits, contradictory);
    if (contradictory) return;
    Set no, ns;
    for (Edge e : chosen) {
      const bool fromObligation = member(o, e->source);
      for (Node d : listItems<Node>(e->dests)) {
        Set& into = fromObligation && free_.count(d) == 0 ? no : ns;
        if (!member(into, d)) into.push_back(d);
      }
    }
    reduce(no, ns);
    array_t* label = array_alloc(SugarLabel_ptr, static_cast<int>(cand.size()));
    for (SugarLabel_ptr l : cand)
      array_insert_last(SugarLabel_ptr, label, l);
    if (!subsumedByExisting(n, label, no, ns)) addEdge(n, label, no, ns);
    array_free(label);
  }

  // Drops each member x, in order, that is in above, simulates a member of
  // above, or simulates another member still present.
  void dropSimulated(Set& xs, const Set& above) const {
    for (size_t i = 0; i < xs.size();) {
      bool drop = member(above, xs[i]);
      for (Node y : above)
        drop = drop || sim(xs[i], y);
      for (size_t j = 0; j < xs.size() && !drop; ++j)
        drop = j != i && sim(xs[i], xs[j]);
      if (drop)
        xs.erase(xs.begin() + static_cast<long>(i));
      else
        ++i;
    }
  }

  void reduce(Set& no, Set& ns) const {
    dropSimulated(no, {});
    dropSimulated(ns, no);
    std::stable_sort(no.begin(), no.end(), byId);
    std::stable_sort(ns.begin(), ns.end(), byId);
  }

  // The sets of the candidate are compared with the target states' sets in
  // the form a state stores them (an empty obligation set refilled from the
  // rest), so that an accepting target subsumes as a non-accepting one does.
  // An accepting candidate is subsumed by accepting targets only: a
  // non-accepting one with fewer obligations may never reach acceptance
  // once the edges through the candidate are gone.
  bool subsumedByExisting(Node n, array_t* cand, const Set& newO, const Set& newS) {
    const Set& no = newO.empty() ? newS : newO;
    const Set ns = newO.empty() ? Set{} : newS;
    const Set all = unite(no, ns);
    for (Edge e : listItems<Edge>(n->out_edges)) {
      if (array_n(e->label) > array_n(cand)) continue;
      if (!isExactlyTrue(e->label) && !isSubsequence(e->label, cand)) continue;
      const State& t = state(target(e));
      if (newO.empty() && !t.accepting) continue;
      if ((included(t.obligations, no) && included(t.rest, all)) ||
          (simulatedBy(t.obligations, no) && simulatedBy(t.rest, all)))
        return true;
    }
    return false;
  }

  void addEdge(Node n, array_t* cand, const Set& no, const Set& ns) {
    const std::string name = stateName(no, ns);
    auto it = names_.find(name);
    Node t = it != names_.end() ? it->second : newState(no, ns);
    array_t* dests = array_alloc(Node, 1);
    array_insert_last(Node, dests, t);
    Edge added = SugarAutomatonNewEdge(result_, n, dests, cand, 1);
    array_free(dests);
    if (added == nullptr) return;
    const Set o2 = state(t).obligations;
    const Set s2 = state(t).rest;
    for (Edge e : listItems<Edge>(n->out_edges)) {
      if (e == added || array_n(e->label) < array_n(cand)) continue;
      if (!isExactlyTrue(cand) && !isSubsequence(cand, e->label)) continue;
      Node other = target(e);
      const State& ts = state(other);
      if (ts.accepting && !state(t).accepting) continue;
      const Set all = unite(ts.obligations, ts.rest);
      if (!((included(o2, ts.obligations) && included(s2, all)) ||
            (simulatedBy(o2, ts.obligations) && simulatedBy(s2, all))))
        continue;
      SugarAutomatonFreeEdge(e);
      if (lsLength(other->in_edges) == 0 && !isInitialHead(other) && other != n) discard(other);
    }
  }

  bool isInitialHead(Node n) const {
    for (int i = 0; i < array_n(result_->initial); ++i) {
      array_t* c = array_fetch(array_t*, result_->initial, i);
      if (array_n(c) > 0 && array_fetch(Node, c, 0) == n) return true;
    }
    return false;
  }

  void discard(Node n) {
    work_.erase(std::remove(work_.begin(), work_.end(), n), work_.end());
    array_t* acc = result_->accepting;
    int kept = 0;
    for (int i = 0; i < array_n(acc); ++i)
      if (array_fetch(Node, acc, i) != n)
        array_fetch(Node, acc, kept++) = array_fetch(Node, acc, i);
    acc->num = kept;
    auto it = names_.find(state(n).name);
    if (it != names_.end() && it->second == n) names_.erase(it);
    SugarAutomatonFreeNode(n);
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
  std::vector<char> rel_; // the simulation relation, a matrix by position
  std::vector<int> pos_;  // the position of each node id of the argument
  int count_ = 0;
  std::set<Node> free_;      // the free nodes F
  std::deque<State> states_; // the records behind the scratch slots
  std::unordered_map<std::string, Node> names_;
  std::vector<Node> work_;
};

} // namespace

SugarAutomaton_ptr Sugar_AutomatonExpand(SugarAutomaton_ptr automaton) {
  return Expansion(automaton).run();
}
