// Changing the branching mode of sugar automata: the subset construction
// (universal branching removed, states are sets of nodes), determinisation
// (expansion, then sets of expanded states split into cells by label), the
// dual of a nondeterministic automaton (minterm edges into conjunctions of
// images, an accepting sink) and the suffix implication built on that dual.
#include "caldra/core/sugar/sugarAutomaton.h"
#include "caldra/core/sugar/sugarAutomatonInt.h"

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

using namespace sugar_int;

namespace {

using Node = SugarAutomatonNode_ptr;
using Edge = SugarAutomatonEdge_ptr;
using Set = std::vector<Node>;

// Every set has to pass through a sort by id before it is named, so that the same nodes met in a
// different order lead to the same state.
void sortById(Set& s) {
  std::stable_sort(s.begin(), s.end(), [](Node x, Node y) { return x->id < y->id; });
}

bool member(const Set& s, Node n) {
  return std::find(s.begin(), s.end(), n) != s.end();
}

// The name is the key that identifies a set: nodes 3 and 7 with prefix "VERTEX:" and separator '-'
// give "VERTEX:-3-7", and the empty set gives the bare prefix. It spells the set in the order
// given, so an unsorted set would get a second state.
std::string setName(const char* prefix, char sep, const Set& s) {
  std::string name = prefix;
  for (Node n : s) {
    name += sep;
    name += std::to_string(n->id);
  }
  return name;
}

array_t* singleton(Node n) {
  array_t* a = array_alloc(Node, 1);
  array_insert_last(Node, a, n);
  return a;
}

// A null name makes a constant, TRUE with negated 0. The literal is allocated along with the
// array, so callers release both through freeLabel.
array_t* oneLiteral(const char* name, int negated) {
  array_t* l = array_alloc(SugarLabel_ptr, 1);
  array_insert_last(SugarLabel_ptr, l, (new SugarLabel{name, negated}));
  return l;
}

// Recognises only a label that is exactly one FALSE literal; a longer label holding a
// contradiction passes as satisfiable.
bool isFalseLabel(array_t* label) {
  return array_n(label) == 1 && isFalse(array_fetch(SugarLabel_ptr, label, 0));
}

// The states of a construction over node sets, found again by name; each
// state's set lives beside it while the construction runs.
class SetStates {
public:
  explicit SetStates(SugarAutomaton_ptr result) : result_(result) {}

  // The state of the name, or null.
  Node find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
  }

  // Does not look for an existing state, so callers try find first. Acceptance is settled here
  // once and for all; later arrivals at the same set do not change it.
  Node create(const std::string& name, const Set& set, bool accepting) {
    Node n = SugarAutomatonNewNode(result_);
    sets_.push_back(set);
    byName_.emplace(name, n);
    // The node points into sets_, so the slot holds only while this object lives.
    n->aux = &sets_.back();
    if (accepting) array_insert_last(Node, result_->accepting, n);
    return n;
  }

  static const Set& set(Node n) { return *static_cast<Set*>(n->aux); }

  // Has to run before the object goes out of scope: the result outlives sets_, and its aux slots
  // would otherwise point at destroyed sets. After this call, set() can no longer be used on these
  // nodes.
  void clearSlots() {
    for (lsElem* it = result_->nodes->top; it != nullptr; it = it->nextPtr) {
      auto* n = static_cast<Node>(it->userData);
      n->aux = nullptr;
      n->mark = nullptr;
    }
  }

private:
  SugarAutomaton_ptr result_;
  // A deque, because push_back leaves references to its elements valid. In a vector, growth would
  // move the sets and break the aux pointers already handed out.
  std::deque<Set> sets_;
  std::unordered_map<std::string, Node> byName_;
};

// True for the empty set, the reading that suits a conjunction: with no node left there is nothing
// more to satisfy.
bool allAccepting(SugarAutomaton_ptr a, const Set& s) {
  for (Node n : s)
    if (SugarAutomatonLocIsAccepting(a, n) == 0) return false;
  return true;
}

// False for the empty set, since a choice between no nodes cannot accept.
bool anyAccepting(SugarAutomaton_ptr a, const Set& s) {
  for (Node n : s)
    if (SugarAutomatonLocIsAccepting(a, n) != 0) return true;
  return false;
}

// Every choice of one outgoing edge per member, the first member's choice
// varying fastest; nothing when a member has no edge.
template <class F> void forEachCombination(const Set& members, F&& f) {
  // The edges are copied up front, so the callback may add edges and states without disturbing the
  // enumeration. Members with 2 and 3 edges give 6 calls.
  std::vector<std::vector<Edge>> choices;
  for (Node x : members) {
    choices.push_back(listItems<Edge>(x->out_edges));
    if (choices.back().empty()) return;
  }
  const int n = static_cast<int>(members.size());
  array_t* counters = array_alloc(int, n);
  array_t* limits = array_alloc(int, n);
  for (int i = 0; i < n; ++i) {
    array_insert_last(int, counters, 0);
    array_insert_last(int, limits, static_cast<int>(choices[static_cast<size_t>(i)].size()));
  }
  std::vector<Edge> chosen(members.size());
  // The body runs before the counter is tested, so an empty member set still yields a call with an
  // empty choice.
  do {
    for (int i = 0; i < n; ++i)
      chosen[static_cast<size_t>(i)] =
          choices[static_cast<size_t>(i)][static_cast<size_t>(array_fetch(int, counters, i))];
    f(chosen);
  } while (counter_array_incr(counters, limits) == 0);
  array_free(counters);
  array_free(limits);
}

// The conjunction of two labels for the implication: null when it is
// contradictory, else its named literals (TRUE when only constants).
array_t* conjoinLabels(array_t* x, array_t* y) {
  std::vector<SugarLabel_ptr> lits;
  for (array_t* l : {x, y})
    for (int i = 0; i < array_n(l); ++i)
      lits.push_back(array_fetch(SugarLabel_ptr, l, i));
  bool contradictory = false;
  const std::vector<SugarLabel_ptr> kept = normaliseLiterals(lits, contradictory);
  if (contradictory) return nullptr;
  array_t* out = array_alloc(SugarLabel_ptr, static_cast<int>(kept.size()));
  for (SugarLabel_ptr l : kept)
    if (l->name != nullptr) array_insert_last(SugarLabel_ptr, out, (new SugarLabel{*l}));
  if (array_n(out) == 0) array_insert_last(SugarLabel_ptr, out, (new SugarLabel{nullptr, 0}));
  return out;
}

} // namespace

// Each state stands for nodes that must all accept. Its edges come from choosing one outgoing edge
// per member, conjoining the labels and uniting the destinations, so a state whose members have 2
// and 3 edges gets at most 6. A member without edges leaves the state without edges.
SugarAutomaton_ptr Sugar_AutomatonSubsetConstruction(SugarAutomaton_ptr a) {
  SugarAutomaton_ptr result = Sugar_AutomatonCreate();
  SetStates states(result);
  std::vector<Node> work;
  auto stateOf = [&](const Set& set, bool accepting) {
    const std::string name = setName("VERTEX:", '-', set);
    Node s = states.find(name);
    if (s == nullptr) {
      s = states.create(name, set, accepting);
      work.push_back(s);
    }
    return s;
  };
  for (int i = 0; i < array_n(a->initial); ++i) {
    array_t* c = array_fetch(array_t*, a->initial, i);
    // Sorts the argument's own array in place, so the order inside its initial conjunctions
    // changes for the caller too.
    array_sort(c, SugarCompareNodeID);
    Set set;
    for (int j = 0; j < array_n(c); ++j)
      set.push_back(array_fetch(Node, c, j));
    Node s = stateOf(set, allAccepting(a, set));
    // Two initial conjunctions over the same nodes map to one state, which is listed as initial
    // only once.
    bool present = false;
    for (int k = 0; k < array_n(result->initial) && !present; ++k) {
      array_t* d = array_fetch(array_t*, result->initial, k);
      present = array_n(d) > 0 && array_fetch(Node, d, 0) == s;
    }
    if (!present) array_insert_last(array_t*, result->initial, singleton(s));
  }
  while (!work.empty()) {
    Node s = work.back();
    work.pop_back();
    // The empty set gets an edge to itself with an empty label, because the enumeration calls back
    // with an empty choice, which has no literals and no destinations.
    const Set members = SetStates::set(s);
    std::vector<SugarLabel_ptr> label;
    Set target;
    forEachCombination(members, [&](const std::vector<Edge>& chosen) {
      // The chosen labels merged in turn from the empty label: TRUE
      // vanishes, a literal already there is not added again, FALSE or a
      // literal against one already there drops the combination.
      label.clear();
      bool contradictory = false;
      for (Edge e : chosen)
        for (int i = 0; i < array_n(e->label) && !contradictory; ++i) {
          SugarLabel_ptr x = array_fetch(SugarLabel_ptr, e->label, i);
          if (isTrue(x)) continue;
          contradictory = isFalse(x);
          if (contradictory) break;
          bool present = false;
          for (SugarLabel_ptr y : label)
            if (std::strcmp(y->name, x->name) == 0) {
              present = true;
              contradictory = contradictory || y->negated != x->negated;
            }
          if (!present && !contradictory) label.push_back(x);
        }
      if (contradictory) return;
      target.clear();
      // Starts true, so a combination whose edges have no destinations leads to an accepting empty
      // set.
      bool accepting = true;
      for (Edge e : chosen)
        for (lsElem* d = e->dests->top; d != nullptr; d = d->nextPtr) {
          auto* n = static_cast<Node>(d->userData);
          if (!member(target, n)) target.push_back(n);
          accepting = accepting && SugarAutomatonLocIsAccepting(a, n) != 0;
        }
      sortById(target);
      array_t* l = array_alloc(SugarLabel_ptr, static_cast<int>(label.size()));
      for (SugarLabel_ptr x : label)
        array_insert_last(SugarLabel_ptr, l, x);
      newEdge(result, s, {stateOf(target, accepting)}, l, 1);
      // Frees the array alone: its literals are borrowed from the edges of a.
      array_free(l);
    });
  }
  states.clearSlots();
  adoptSymbols(result, a->symbols);
  return result;
}

SugarAutomaton_ptr Sugar_AutomatonDeterministic(SugarAutomaton_ptr a) {
  SugarAutomaton_ptr e = Sugar_AutomatonExpand(a);
  SugarAutomaton_ptr result = sugar_int::determinise(e);
  // The expansion is only an intermediate, so the result must not depend on it from here on.
  Sugar_AutomatonFree(e);
  return result;
}

// Reads just the first node of each initial conjunction and the first destination of each edge, so
// the argument must already be free of universal branching. A set accepts when one of its nodes
// does, and letters on which no member can move get no edge rather than a dead state.
SugarAutomaton_ptr sugar_int::determinise(SugarAutomaton_ptr e) {
  SugarAutomaton_ptr result = Sugar_AutomatonCreate();
  SetStates states(result);
  std::deque<Node> work;
  auto stateOf = [&](const Set& set) {
    const std::string name = setName("NODE", '_', set);
    Node s = states.find(name);
    if (s == nullptr) {
      s = states.create(name, set, anyAccepting(e, set));
      work.push_back(s);
    }
    return s;
  };
  Set init;
  for (int i = 0; i < array_n(e->initial); ++i) {
    array_t* c = array_fetch(array_t*, e->initial, i);
    if (array_n(c) > 0) init.push_back(array_fetch(Node, c, 0));
  }
  sortById(init);
  // There is one initial state in every case; without initial nodes it is the empty set, which
  // neither accepts nor has edges.
  array_insert_last(array_t*, result->initial, singleton(stateOf(init)));
  struct Cell {
    array_t* label;
    Set target;
  };
  while (!work.empty()) {
    Node l = work.front();
    work.pop_front();
    // The cells start as one TRUE cell with no targets, and each member edge splits them. Edges p
    // to d1 and q to d2 give p, !p, then p&q {d1, d2}, p&!q {d1}, !p&q {d2} and !p&!q {}. The last
    // has no target, so three edges result.
    std::vector<Cell> cells{{oneLiteral(nullptr, 0), {}}};
    for (Node m : SetStates::set(l)) {
      for (Edge x : listItems<Edge>(m->out_edges)) {
        if (x->dests->top == nullptr) continue;
        auto* d = static_cast<Node>(x->dests->top->userData);
        std::vector<Cell> next;
        for (Cell& c : cells) {
          Set with = c.target;
          if (!member(with, d)) with.push_back(d);
          next.push_back({SugarAutomatonMergeLabelArray(x->label, c.label), with});
          // The part of the cell outside the edge's label is covered by one cell per negated
          // literal, each keeping the old targets. A label p&q thus turns one cell into three: p&q
          // with d added, then !p and !q without it.
          for (int i = 0; i < array_n(x->label); ++i) {
            const SugarLabel* lit = array_fetch(SugarLabel_ptr, x->label, i);
            array_t* neg = oneLiteral(lit->name, 1 - lit->negated);
            next.push_back({SugarAutomatonMergeLabelArray(neg, c.label), c.target});
            freeLabel(neg);
          }
          freeLabel(c.label);
        }
        cells.clear();
        // Contradictory cells go after every edge, since each survivor is split again by the next
        // one and the list could otherwise grow with dead entries. Labels of surviving cells
        // change owner here and are freed after the edges are built.
        for (Cell& c : next) {
          if (isFalseLabel(c.label))
            freeLabel(c.label);
          else
            cells.push_back(std::move(c));
        }
      }
    }
    for (Cell& c : cells) {
      if (!c.target.empty()) {
        // Targets were collected in edge order; sorting them lets cells with the same nodes share
        // one state.
        sortById(c.target);
        newEdge(result, l, {stateOf(c.target)}, c.label, 1);
      }
      freeLabel(c.label);
    }
  }
  states.clearSlots();
  adoptSymbols(result, e->symbols);
  return result;
}

// Overwrites aux and mark on the nodes of a and leaves them set: aux keeps pointing to each node's
// image in the result. Each edge of a is read by its first destination only.
SugarAutomaton_ptr SugarAutomatonNegateNFA(TesselEnv_ptr, SugarAutomaton_ptr a) {
  static char accepting_mark;
  SugarAutomaton_ptr result = Sugar_AutomatonCreate();
  const auto nodes = listItems<Node>(a->nodes);
  // All images must exist before any edge is built, since an edge may lead to a node that comes
  // later in the list.
  for (Node n : nodes) {
    n->aux = SugarAutomatonNewNode(result);
    n->mark = SugarAutomatonLocIsAccepting(a, n) != 0 ? &accepting_mark : nullptr;
  }
  // Reached when a has no move on a letter: its run dies there, so the dual accepts whatever
  // follows.
  Node sink = SugarAutomatonNewNode(result);
  SugarAutomatonNewEdgeLoop(result, sink);
  array_insert_last(Node, result->accepting, sink);
  for (Node n : nodes)
    if (n->mark == nullptr) array_insert_last(Node, result->accepting, static_cast<Node>(n->aux));
  for (Node n : nodes) {
    auto* image = static_cast<Node>(n->aux);
    const auto out = listItems<Edge>(n->out_edges);
    if (out.empty()) {
      // A node without edges rejects every continuation, so if it is not accepting its image goes
      // to the sink on TRUE. If it is accepting, the image gets no edge and is not accepting
      // either.
      if (n->mark == nullptr) {
        array_t* t = oneLiteral(nullptr, 0);
        newEdge(result, image, {sink}, t, 0);
        freeLabel(t);
      }
      continue;
    }
    // The propositions of the outgoing labels, each name once.
    std::vector<SugarLabel_ptr> entries;
    for (Edge e : out)
      for (int i = 0; i < array_n(e->label); ++i)
        entries.push_back(array_fetch(SugarLabel_ptr, e->label, i));
    // Literals of the same name count as equal, so p and !p end up side by side and the pass below
    // keeps one of them.
    std::stable_sort(entries.begin(), entries.end(), [](SugarLabel_ptr x, SugarLabel_ptr y) {
      if (sameName(x, y)) return false;
      return compareLiterals(x, y) < 0;
    });
    std::vector<SugarLabel_ptr> props;
    for (SugarLabel_ptr x : entries)
      if (props.empty() || compareLiterals(props.back(), x) != 0)
        if (props.empty() || !sameName(props.back(), x)) props.push_back(x);
    // A constant is not a proposition to branch on. It is dropped once a real name is present, and
    // this relies on the null name sorting first.
    if (props.size() >= 2 && props[0]->name == nullptr) props.erase(props.begin());
    const size_t k = props.size();
    // One edge per truth assignment, so cost doubles with each proposition: 10 names give 1024
    // edges for this node. Bit i of count set means props[i] is positive; with props p and q,
    // count 1 gives !q, p.
    for (unsigned long count = 0; count < (1ul << k); ++count) {
      array_t* minterm = array_alloc(SugarLabel_ptr, static_cast<int>(k));
      for (size_t i = k; i-- > 0;)
        array_insert_last(SugarLabel_ptr, minterm,
                          (new SugarLabel{props[i]->name, ((count >> i) & 1ul) != 0 ? 0 : 1}));
      Set dests;
      // All edges that agree with the minterm contribute their image, because the dual must see
      // every possible move fail. With edges p to d1 and q to d2, p&q leads to both images
      // together, p&!q to the first alone and !p&!q to the sink.
      for (Edge e : out) {
        array_t* both = conjoinLabels(minterm, e->label);
        if (both == nullptr || e->dests->top == nullptr) {
          freeLabel(both);
          continue;
        }
        freeLabel(both);
        auto* d = static_cast<Node>(static_cast<Node>(e->dests->top->userData)->aux);
        if (!member(dests, d)) dests.push_back(d);
      }
      if (dests.empty()) dests.push_back(sink);
      newEdge(result, image, dests, minterm, 0);
      freeLabel(minterm);
    }
  }
  // Accepting from some initial node becomes rejecting from all of them, so the initial
  // conjunctions are flattened into a single one.
  Set init;
  for (int i = 0; i < array_n(a->initial); ++i) {
    array_t* c = array_fetch(array_t*, a->initial, i);
    for (int j = 0; j < array_n(c); ++j) {
      auto* d = static_cast<Node>(array_fetch(Node, c, j)->aux);
      if (!member(init, d)) init.push_back(d);
    }
  }
  sortById(init);
  array_t* conj = array_alloc(Node, static_cast<int>(init.size()));
  for (Node n : init)
    array_insert_last(Node, conj, n);
  array_insert_last(array_t*, result->initial, conj);
  return result;
}

// Joins the dual of p with a copy of c and reroutes the edges that complete a match of p so that
// they also start c. The order matters: match nodes are read off the dual's acceptance before it
// is reset, and c's copied edges and loops must exist before its first steps are combined. The aux
// slots of both arguments are overwritten.
SugarAutomaton_ptr SugarAutomatonImplyNFA(TesselEnv_ptr env, SugarAutomaton_ptr p,
                                          SugarAutomaton_ptr c, int type) {
  SugarAutomaton_ptr q = SugarAutomatonNegateNFA(env, p);
  // Nodes the dual does not accept are the images of p's accepting nodes, so reaching one means p
  // has just matched.
  Set matches;
  const auto qNodes = listItems<Node>(q->nodes);
  for (Node n : qNodes)
    if (SugarAutomatonLocIsAccepting(q, n) == 0) matches.push_back(n);
  // Every premise node becomes accepting, as the obligation now rests on the consequence alone.
  // The nodes of c are not in qNodes and get their acceptance at the end.
  q->accepting->num = 0;
  for (Node n : qNodes)
    array_insert_last(Node, q->accepting, n);
  const auto cNodes = listItems<Node>(c->nodes);
  for (Node n : cNodes)
    n->aux = SugarAutomatonNewNode(q);
  auto image = [](Node n) { return static_cast<Node>(n->aux); };
  // Types 1 and 3 put a loop on every accepting image, type 2 only where the node has no outgoing
  // edge in c, and other values add none.
  for (int i = 0; i < array_n(c->accepting); ++i) {
    Node n = array_fetch(Node, c->accepting, i);
    if (type == 1 || type == 3 || (type == 2 && lsLength(n->out_edges) == 0))
      SugarAutomatonNewEdgeLoop(q, image(n));
  }
  // The consequence's names, redirected to the result's own texts.
  auto qSymbol = [&](const char* name) -> const char* {
    if (name == nullptr) return nullptr;
    const char* found = nullptr;
    for (lsElem* s = q->symbols->top; s != nullptr; s = s->nextPtr)
      if (std::strcmp(static_cast<const char*>(s->userData), name) == 0)
        found = static_cast<const char*>(s->userData);
    if (found != nullptr) return found;
    char* copy = strdup(name);
    lsNewEnd(q->symbols, copy, LS_NH);
    return copy;
  };
  for (Edge e : listItems<Edge>(c->edges)) {
    // Works on a duplicate because the names are rewritten in place, which would otherwise
    // redirect the labels of c itself.
    array_t* label = labelDup(e->label);
    for (int i = 0; i < array_n(label); ++i) {
      SugarLabel_ptr l = array_fetch(SugarLabel_ptr, label, i);
      l->name = qSymbol(l->name);
    }
    Set dests;
    for (lsElem* d = e->dests->top; d != nullptr; d = d->nextPtr)
      dests.push_back(image(static_cast<Node>(d->userData)));
    newEdge(q, image(e->source), dests, label, 0);
    freeLabel(label);
  }
  struct Step {
    array_t* label;
    Set dests;
  };
  // The edges that end a match, each with its match node. All of them go,
  // also where the consequence's first step contradicts them: the match
  // obliges the consequence. The edges that replace them (for each of the
  // consequence's initial conjunctions) end matches no further.
  std::vector<std::pair<Node, Edge>> ends;
  for (Node t : matches)
    for (Edge x : listItems<Edge>(t->in_edges))
      ends.emplace_back(t, x);
  // An edge into two match nodes stands twice in ends, so the pointers are gathered here and made
  // unique before freeing; otherwise it would be freed twice.
  std::vector<Edge> remembered;
  for (const auto& [t, x] : ends)
    remembered.push_back(x);
  for (int i = 0; i < array_n(c->initial); ++i) {
    array_t* conj = array_fetch(array_t*, c->initial, i);
    // Collects the joint first steps of this conjunction: one outgoing edge from each node, labels
    // conjoined and destination lists joined. Two nodes with 2 and 3 edges give at most 6 steps,
    // fewer where labels contradict.
    std::vector<Step> product;
    for (int j = 0; j < array_n(conj); ++j) {
      Node n = image(array_fetch(Node, conj, j));
      std::vector<Step> next;
      for (Edge e : listItems<Edge>(n->out_edges)) {
        const Set ed = listItems<Node>(e->dests);
        if (product.empty()) {
          next.push_back({labelDup(e->label), ed});
          continue;
        }
        for (const Step& s : product) {
          array_t* both = conjoinLabels(s.label, e->label);
          if (both == nullptr) continue;
          Set d = s.dests;
          d.insert(d.end(), ed.begin(), ed.end());
          next.push_back({both, d});
        }
      }
      for (Step& s : product)
        freeLabel(s.label);
      product = std::move(next);
    }
    std::vector<Step> added;
    for (const Step& b : product)
      for (const auto& [t, x] : ends) {
        // The letter that completes the match is also the first letter of the consequence: a
        // closing edge p and a first step q become one edge p&q.
        array_t* both = conjoinLabels(x->label, b.label);
        if (both == nullptr) continue;
        Set d = b.dests;
        for (Node y : listItems<Node>(x->dests))
          if (y != t || lsLength(t->out_edges) > 0) d.push_back(y);
        added.push_back({both, d});
        // The source travels in the first slot of the destinations.
        added.back().dests.insert(added.back().dests.begin(), x->source);
      }
    for (Step& s : added) {
      Node source = s.dests.front();
      s.dests.erase(s.dests.begin());
      newEdge(q, source, s.dests, s.label, 0);
      freeLabel(s.label);
    }
    for (Step& s : product)
      freeLabel(s.label);
    sortDestinations(q);
  }
  // The old edges are removed only now, because each initial conjunction of the consequence reads
  // their labels, sources and destinations again.
  std::sort(remembered.begin(), remembered.end());
  remembered.erase(std::unique(remembered.begin(), remembered.end()), remembered.end());
  for (Edge x : remembered)
    SugarAutomatonFreeEdge(x);
  // An empty match of the premise obliges nothing: a match node that starts
  // the premise and ends it at once no longer blocks every run.
  for (Node t : matches)
    if (lsLength(t->out_edges) == 0)
      for (int i = 0; i < array_n(q->initial); ++i) {
        array_t* conj = array_fetch(array_t*, q->initial, i);
        // The edge count is tested again because the loop just added gives t an outgoing edge; a
        // node found in several initial conjunctions still gets a single loop.
        for (int j = 0; j < array_n(conj); ++j)
          if (array_fetch(Node, conj, j) == t && lsLength(t->out_edges) == 0)
            SugarAutomatonNewEdgeLoop(q, t);
      }
  // With type 3 a run may end anywhere inside the consequence; otherwise it has to reach one of
  // c's accepting nodes.
  if (type == 3) {
    for (Node n : cNodes)
      array_insert_last(Node, q->accepting, image(n));
  } else {
    for (int i = 0; i < array_n(c->accepting); ++i)
      array_insert_last(Node, q->accepting, image(array_fetch(Node, c->accepting, i)));
  }
  return q;
}
