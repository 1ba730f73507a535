// The operator constructions of sugar automata: always and eventually (a new
// node joined to the initial conjunctions), concatenation, fusion and the
// joint forms of until and implication (the right automaton's first step
// attached to the left one's accepting nodes or to the edges entering them),
// conjunction and disjunction (with a shortcut for single-letter automata),
// repetition, until, goto, the completion with a sink and the complement.
#include "caldra/core/sugar/sugarAutomaton.h"
#include "caldra/core/sugar/sugarAutomatonInt.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace sugar_int;

namespace {

using Node = SugarAutomatonNode_ptr;
using Edge = SugarAutomatonEdge_ptr;

array_t* trueLabel() {
  array_t* l = array_alloc(SugarLabel_ptr, 1);
  array_insert_last(SugarLabel_ptr, l, (new SugarLabel{nullptr, 0}));
  return l;
}

std::vector<Node> arrayNodes(array_t* a) {
  std::vector<Node> out;
  for (int i = 0; i < array_n(a); ++i)
    out.push_back(array_fetch(Node, a, i));
  return out;
}

void setArray(array_t* a, const std::vector<Node>& nodes) {
  a->num = 0;
  for (Node n : nodes)
    array_insert_last(Node, a, n);
}

void freeConjunctions(array_t* initial) {
  for (int i = 0; i < array_n(initial); ++i)
    array_free(array_fetch(array_t*, initial, i));
  array_free(initial);
}

// Merges right into left and frees right's initial condition and accepting
// array (read by the caller before).
void absorb(SugarAutomaton_ptr left, SugarAutomaton_ptr right) {
  array_t* initial = right->initial;
  array_t* accepting = right->accepting;
  std::free(right->name);
  right->name = nullptr;
  SugarAutomatonMoveRightToLeft(left, right);
  freeConjunctions(initial);
  array_free(accepting);
}

// The first step of an automaton from its initial conjunctions: each
// combination picks one outgoing edge per node of a conjunction.
std::vector<std::vector<Edge>> firstStep(SugarAutomaton_ptr a) {
  std::vector<std::vector<Edge>> out;
  for (int i = 0; i < array_n(a->initial); ++i) {
    const std::vector<Node> conj = arrayNodes(array_fetch(array_t*, a->initial, i));
    std::vector<std::vector<Edge>> choices;
    bool dead = conj.empty();
    for (Node n : conj) {
      choices.push_back(listItems<Edge>(n->out_edges));
      dead = dead || choices.back().empty();
    }
    if (dead) continue;
    std::vector<size_t> counter(conj.size(), 0);
    for (;;) {
      std::vector<Edge> combo;
      for (size_t k = 0; k < conj.size(); ++k)
        combo.push_back(choices[k][counter[k]]);
      out.push_back(combo);
      size_t k = 0;
      while (k < conj.size() && ++counter[k] == choices[k].size())
        counter[k++] = 0;
      if (k == conj.size()) break;
    }
  }
  return out;
}

// The label merged with the combination's labels, in order (a new array).
array_t* mergeCombination(array_t* base, const std::vector<Edge>& combo) {
  array_t* label = labelDup(base);
  for (Edge e : combo) {
    array_t* merged = SugarAutomatonMergeLabelArray(e->label, label);
    freeLabel(label);
    label = merged;
  }
  return label;
}

std::vector<Node> comboDests(const std::vector<Edge>& combo) {
  std::vector<Node> out;
  for (Edge e : combo) {
    const auto d = listItems<Node>(e->dests);
    out.insert(out.end(), d.begin(), d.end());
  }
  return out;
}

bool contains(const std::vector<Node>& v, Node n) {
  return std::find(v.begin(), v.end(), n) != v.end();
}

Edge onlyEdge(SugarAutomaton_ptr a) {
  return static_cast<Edge>(a->edges->top->userData);
}

// The single-letter shape: two nodes, one symbol, one edge, from the only
// initial node to the only accepting one (the canonical empty automaton has
// the shape of the rest but accepts nothing).
bool singleLetter(SugarAutomaton_ptr a) {
  if (lsLength(a->nodes) != 2 || lsLength(a->symbols) != 1 || lsLength(a->edges) != 1) return false;
  Edge e = onlyEdge(a);
  if (lsLength(e->dests) != 1 || array_n(a->initial) != 1 || array_n(a->accepting) != 1)
    return false;
  array_t* c = array_fetch(array_t*, a->initial, 0);
  Node to = static_cast<Node>(e->dests->top->userData);
  return array_n(c) == 1 && array_fetch(Node, c, 0) == e->source && to != e->source &&
         array_fetch(Node, a->accepting, 0) == to;
}

const char* addSymbol(SugarAutomaton_ptr a, const char* text) {
  char* copy = strdup(text);
  lsNewEnd(a->symbols, copy, LS_NH);
  return copy;
}

void setLiteral(SugarLabel_ptr l, const char* name, int negated) {
  l->name = name;
  l->negated = negated;
}

} // namespace

// Built from the inside out, ε | x (ε | x (...)) would move the growing rest
// into every new copy, in time quadratic in the copies. The same automaton
// comes from joining the copies once, in the order the nested moves leave
// them in: the nodes of the copies in order, then the node of the innermost
// empty word and those of the alternatives' empty words, the outermost
// last; the edges of the copies in order, then those joining each copy's
// accepting nodes to the next copy's first step, the innermost first; the
// accepting nodes of the copies in order, then the empty words'; the
// initial conjunctions of the first copy, then the outermost empty word.
SugarAutomaton_ptr sugar_int::optionals(std::vector<SugarAutomaton_ptr>& as, size_t from,
                                        size_t count) {
  if (count == 0) return SugarAutomatonEpsilon(nullptr, 0, 0);
  // joins[i]: the edges from the accepting nodes of copy i to the first
  // step of copy i + 1 (the last copy is followed by the empty word alone),
  // in a record of their own; the first step of a copy includes the joining
  // edges that leave its initial nodes.
  std::vector<SugarAutomaton_ptr> joins(count);
  for (size_t i = count; i-- > 0;) {
    joins[i] = Sugar_AutomatonCreate();
    if (i + 1 == count) continue;
    const std::vector<Node> accepting = arrayNodes(as[from + i]->accepting);
    array_t* t = trueLabel();
    for (const auto& combo : firstStep(as[from + i + 1])) {
      array_t* label = mergeCombination(t, combo);
      const std::vector<Node> dests = comboDests(combo);
      for (Node u : accepting)
        newEdge(joins[i], u, dests, label, 2);
      freeLabel(label);
    }
    freeLabel(t);
  }
  SugarAutomaton_ptr a = as[from];
  std::vector<Node> accepting = arrayNodes(a->accepting);
  // The joining labels may point to texts of the copies that the moves
  // drop: they are freed once every edge has moved.
  std::vector<char*> dropped;
  for (size_t i = 1; i < count; ++i) {
    SugarAutomaton_ptr x = as[from + i];
    const std::vector<Node> more = arrayNodes(x->accepting);
    accepting.insert(accepting.end(), more.begin(), more.end());
    freeConjunctions(x->initial);
    array_free(x->accepting);
    std::free(x->name);
    moveInto(a, x, dropped);
  }
  Node outermost = nullptr;
  for (size_t i = 0; i <= count; ++i) {
    outermost = SugarAutomatonNewNode(a);
    accepting.push_back(outermost);
  }
  for (size_t i = count; i-- > 0;) {
    freeConjunctions(joins[i]->initial);
    array_free(joins[i]->accepting);
    moveInto(a, joins[i], dropped);
  }
  for (char* t : dropped)
    std::free(t);
  setArray(a->accepting, accepting);
  array_t* conj = array_alloc(Node, 1);
  array_insert_last(Node, conj, outermost);
  array_insert_last(array_t*, a->initial, conj);
  return a;
}

SugarAutomaton_ptr SugarAutomatonAlways(SugarAutomaton_ptr a) {
  Node n = SugarAutomatonNewNode(a);
  array_t* t = trueLabel();
  for (int i = 0; i < array_n(a->initial); ++i) {
    array_t* c = array_fetch(array_t*, a->initial, i);
    array_insert_last(Node, c, n);
    SugarAutomatonNewEdge(a, n, c, t, 0);
  }
  freeLabel(t);
  array_insert_last(Node, a->accepting, n);
  return a;
}

SugarAutomaton_ptr SugarAutomatonEventually(SugarAutomaton_ptr a) {
  Node n = SugarAutomatonNewNode(a);
  array_t* t = trueLabel();
  newEdge(a, n, {n}, t, 0);
  for (int i = 0; i < array_n(a->initial); ++i)
    SugarAutomatonNewEdge(a, n, array_fetch(array_t*, a->initial, i), t, 0);
  freeLabel(t);
  array_t* conj = array_alloc(Node, 1);
  array_insert_last(Node, conj, n);
  array_insert_last(array_t*, a->initial, conj);
  return a;
}

SugarAutomaton_ptr SugarAutomatonConcat(SugarAutomaton_ptr left, SugarAutomaton_ptr right,
                                        int type) {
  // The first step of right is taken from its initial nodes as they are:
  // fresh copies of them (same edges, same acceptance), freed again before
  // the merge, would leave the same result.
  bool emptyWord = false;
  for (int i = 0; i < array_n(right->initial); ++i)
    for (Node e : arrayNodes(array_fetch(array_t*, right->initial, i)))
      emptyWord = emptyWord || SugarAutomatonLocIsAccepting(right, e) != 0;
  // The joining edges are created among right's edges, so that the merge
  // redirects their names to left's texts.
  const auto combos = firstStep(right);
  const std::vector<Node> leftAccepting = arrayNodes(left->accepting);
  if (type == 0) {
    array_t* t = trueLabel();
    for (const auto& combo : combos) {
      array_t* label = mergeCombination(t, combo);
      const std::vector<Node> dests = comboDests(combo);
      for (Node u : leftAccepting)
        newEdge(right, u, dests, label, 2);
      freeLabel(label);
    }
    freeLabel(t);
  } else {
    for (Node u : leftAccepting) {
      const auto entering = listItems<Edge>(u->in_edges);
      for (Edge x : entering)
        for (const auto& combo : combos) {
          array_t* label = mergeCombination(x->label, combo);
          std::vector<Node> dests;
          if (type != 1) dests = listItems<Node>(x->dests);
          const std::vector<Node> cd = comboDests(combo);
          dests.insert(dests.end(), cd.begin(), cd.end());
          newEdge(right, x->source, dests, label, 2);
          freeLabel(label);
        }
      if (type != 1)
        for (Edge x : entering)
          SugarAutomatonFreeEdge(x);
      if (lsLength(u->out_edges) != 0) continue;
      for (Edge x : listItems<Edge>(u->in_edges))
        SugarAutomatonFreeEdge(x);
      std::vector<array_t*> kept, dropped;
      for (int i = 0; i < array_n(left->initial); ++i) {
        array_t* c = array_fetch(array_t*, left->initial, i);
        (contains(arrayNodes(c), u) ? dropped : kept).push_back(c);
      }
      if (kept.empty() || dropped.empty()) continue;
      left->initial->num = 0;
      for (array_t* c : kept)
        array_insert_last(array_t*, left->initial, c);
      for (array_t* c : dropped)
        array_free(c);
    }
  }
  const std::vector<Node> rest = arrayNodes(right->accepting);
  std::vector<Node> acc;
  if (!emptyWord) {
    if (type <= 2)
      acc = arrayNodes(right->accepting);
    else if (type == 3) {
      acc = arrayNodes(left->accepting);
      acc.insert(acc.end(), rest.begin(), rest.end());
    } else
      acc = rest;
  } else if (type == 0 || type == 3) {
    acc = arrayNodes(left->accepting);
    acc.insert(acc.end(), rest.begin(), rest.end());
  } else {
    acc = rest;
  }
  setArray(left->accepting, acc);
  absorb(left, right);
  return left;
}

SugarAutomaton_ptr SugarAutomatonAndEq(SugarAutomaton_ptr left, SugarAutomaton_ptr right) {
  if (singleLetter(left) && singleLetter(right)) {
    SugarLabel_ptr a = array_fetch(SugarLabel_ptr, onlyEdge(left)->label, 0);
    const SugarLabel b = *array_fetch(SugarLabel_ptr, onlyEdge(right)->label, 0);
    if (a->name != nullptr && b.name != nullptr) {
      if (std::strcmp(a->name, b.name) != 0) {
        array_insert_last(SugarLabel_ptr, onlyEdge(left)->label,
                          (new SugarLabel{addSymbol(left, b.name), b.negated}));
      } else if (a->negated != b.negated) {
        setLiteral(a, nullptr, 1);
      }
    } else if (a->name != nullptr) {
      if (b.negated != 0) setLiteral(a, nullptr, 1);
    } else if (a->negated == 0) {
      if (b.name != nullptr)
        setLiteral(a, addSymbol(left, b.name), b.negated);
      else if (b.negated != 0)
        setLiteral(a, nullptr, 1);
    }
    Sugar_AutomatonFree(right);
    return left;
  }
  array_t* product = array_alloc(array_t*, 0);
  for (int i = 0; i < array_n(left->initial); ++i)
    for (int j = 0; j < array_n(right->initial); ++j) {
      array_t* c = array_dup(array_fetch(array_t*, left->initial, i));
      array_append(c, array_fetch(array_t*, right->initial, j));
      array_insert_last(array_t*, product, c);
    }
  freeConjunctions(left->initial);
  left->initial = product;
  array_append(left->accepting, right->accepting);
  absorb(left, right);
  return left;
}

SugarAutomaton_ptr SugarAutomatonOr(SugarAutomaton_ptr left, SugarAutomaton_ptr right) {
  if (singleLetter(left) && singleLetter(right)) {
    SugarLabel_ptr a = array_fetch(SugarLabel_ptr, onlyEdge(left)->label, 0);
    const SugarLabel b = *array_fetch(SugarLabel_ptr, onlyEdge(right)->label, 0);
    if (a->name != nullptr && b.name != nullptr) {
      if (std::strcmp(a->name, b.name) != 0) {
        SugarLabel lit{addSymbol(left, b.name), b.negated};
        array_t* label = array_alloc(SugarLabel_ptr, 1);
        array_insert_last(SugarLabel_ptr, label, &lit);
        array_t* first = array_fetch(array_t*, left->initial, 0);
        SugarAutomatonNewEdge(left, array_fetch(Node, first, 0), left->accepting, label, 0);
        array_free(label);
      } else if (a->negated != b.negated) {
        setLiteral(a, nullptr, 0);
      }
    } else if (a->name != nullptr) {
      if (b.negated == 0) setLiteral(a, nullptr, 0);
    } else if (a->negated != 0) {
      if (b.name != nullptr)
        setLiteral(a, addSymbol(left, b.name), b.negated);
      else if (b.negated == 0)
        setLiteral(a, nullptr, 0);
    }
    Sugar_AutomatonFree(right);
    return left;
  }
  for (int j = 0; j < array_n(right->initial); ++j)
    array_insert_last(array_t*, left->initial, array_dup(array_fetch(array_t*, right->initial, j)));
  array_append(left->accepting, right->accepting);
  absorb(left, right);
  return left;
}

SugarAutomaton_ptr SugarAutomatonPlus(SugarAutomaton_ptr a) {
  std::vector<std::pair<array_t*, std::vector<Node>>> collected;
  for (int i = 0; i < array_n(a->initial); ++i)
    for (Node n : arrayNodes(array_fetch(array_t*, a->initial, i)))
      for (Edge e : listItems<Edge>(n->out_edges))
        collected.emplace_back(labelDup(e->label), listItems<Node>(e->dests));
  for (Node u : arrayNodes(a->accepting))
    for (const auto& [label, dests] : collected)
      newEdge(a, u, dests, label, 1);
  for (auto& c : collected)
    freeLabel(c.first);
  return a;
}

SugarAutomaton_ptr SugarAutomatonStar(SugarAutomaton_ptr a) {
  SugarAutomatonPlus(a);
  // An initial node that is entered again must not accept: that would
  // accept the words leading back to it. The empty word then comes from an
  // initial node of its own.
  bool reentered = false;
  for (int i = 0; i < array_n(a->initial); ++i)
    for (Node n : arrayNodes(array_fetch(array_t*, a->initial, i)))
      reentered = reentered || lsLength(n->in_edges) > 0;
  if (reentered) return SugarAutomatonOr(a, SugarAutomatonEpsilon(nullptr, 0, 0));
  for (int i = 0; i < array_n(a->initial); ++i)
    array_append(a->accepting, array_fetch(array_t*, a->initial, i));
  return a;
}

SugarAutomaton_ptr SugarAutomatonUntil(SugarAutomaton_ptr left, SugarAutomaton_ptr right,
                                       int strong) {
  SugarAutomaton_ptr w = SugarAutomatonPlus(SugarAutomatonIdentifier(nullptr, 0, 0));
  Node w0 = static_cast<Node>(w->nodes->top->userData);
  Node w1 = static_cast<Node>(w->nodes->top->nextPtr->userData);
  SugarAutomatonConcat(w, left, 2);
  const std::vector<Node> a1 = arrayNodes(w->accepting);
  setArray(w->accepting, {w0, w1});
  SugarAutomatonConcat(w, right, 0);
  std::vector<Node> acc;
  for (Node n : a1)
    if (n != w0 && (strong == 0 || n != w1)) acc.push_back(n);
  for (Node n : arrayNodes(w->accepting))
    if (n != w0 && (strong == 0 || n != w1)) acc.push_back(n);
  if (strong == 0 && !contains(acc, w1)) acc.push_back(w1);
  setArray(w->accepting, acc);
  return w;
}

SugarAutomaton_ptr SugarAutomatonGoto(const char* name) {
  SugarAutomaton_ptr a = SugarAutomatonStar(SugarAutomatonIdentifier(name, 1, 0));
  return SugarAutomatonConcat(a, SugarAutomatonIdentifier(name, 0, 0), 0);
}

void SugarAutomatonAddAbortEdge(SugarAutomaton_ptr a, Node node, Node sink) {
  std::vector<array_t*> disj{array_alloc(SugarLabel_ptr, 0)};
  for (Edge e : listItems<Edge>(node->out_edges)) {
    std::vector<array_t*> next;
    for (int i = 0; i < array_n(e->label); ++i) {
      const SugarLabel* l = array_fetch(SugarLabel_ptr, e->label, i);
      SugarLabel neg{l->name, 1 - l->negated};
      array_t* one = array_alloc(SugarLabel_ptr, 1);
      array_insert_last(SugarLabel_ptr, one, &neg);
      for (array_t* c : disj)
        next.push_back(SugarAutomatonMergeLabelArray(one, c));
      array_free(one);
    }
    for (array_t* c : disj)
      freeLabel(c);
    disj = std::move(next);
  }
  for (array_t* c : disj) {
    newEdge(a, node, {sink}, c, 1);
    freeLabel(c);
  }
}

SugarAutomaton_ptr SugarAutomatonImply(SugarAutomaton_ptr a, SugarAutomaton_ptr append,
                                       int final_loops, int keep) {
  if (append != nullptr) {
    SugarAutomaton_ptr d = Sugar_AutomatonDeterministic(a);
    Sugar_AutomatonFree(a);
    a = d;
  }
  const std::vector<Node> remembered = listItems<Node>(a->nodes);
  std::vector<Edge> temporary;
  array_t* f = array_alloc(SugarLabel_ptr, 1);
  array_insert_last(SugarLabel_ptr, f, (new SugarLabel{nullptr, 1}));
  for (Node u : arrayNodes(a->accepting))
    if (lsLength(u->out_edges) == 0) temporary.push_back(newEdge(a, u, {u}, f, 0));
  freeLabel(f);
  Node sink = SugarAutomatonNewNode(a);
  SugarAutomatonNewEdgeLoop(a, sink);
  for (Node n : remembered)
    SugarAutomatonAddAbortEdge(a, n, sink);
  for (Edge e : temporary)
    SugarAutomatonFreeEdge(e);
  if (append == nullptr) {
    array_insert_last(Node, a->accepting, sink);
    return a;
  }
  SugarAutomaton_ptr x = Sugar_AutomatonExpand(append);
  Sugar_AutomatonFree(append);
  SugarAutomatonConcat(a, x, 4);
  if (final_loops != 0)
    for (Node u : arrayNodes(a->accepting)) {
      for (Edge e : listItems<Edge>(u->out_edges))
        SugarAutomatonFreeEdge(e);
      SugarAutomatonNewEdgeLoop(a, u);
    }
  if (keep != 0) {
    std::vector<Node> acc = remembered;
    acc.push_back(sink);
    for (Node n : arrayNodes(a->accepting))
      acc.push_back(n);
    setArray(a->accepting, acc);
  } else {
    const std::vector<Node> all = listItems<Node>(a->nodes);
    setArray(a->accepting, all);
    for (Node n : all)
      SugarAutomatonAddAbortEdge(a, n, sink);
  }
  return a;
}

SugarAutomaton_ptr SugarAutomatonNegate(SugarAutomaton_ptr a) {
  // Determinised over finite words: universal branching removed by the
  // subset construction, then sets of its states. (The breakpoint expansion
  // reads infinite words: there a state without obligations, the initial
  // one among them, is accepting, and its complement lost the words that
  // are prefixes of matches, the empty word included.)
  SugarAutomaton_ptr n = Sugar_AutomatonSubsetConstruction(a);
  SugarAutomaton_ptr d = determinise(n);
  Sugar_AutomatonFree(n);
  std::vector<Node> rejecting;
  for (Node n : listItems<Node>(d->nodes))
    if (SugarAutomatonLocIsAccepting(d, n) == 0) rejecting.push_back(n);
  SugarAutomatonImply(d, nullptr, 1, 0);
  rejecting.push_back(array_fetch_last(Node, d->accepting));
  setArray(d->accepting, rejecting);
  SugarAutomatonFlush(d);
  return d;
}

// The first step joins the automaton's own first step (the general
// concatenation); each further one enters the TRUE edge of the step before
// it alone. Nested concatenations would move the whole automaton into every
// new step and renumber it; here the new nodes and edges are made in place
// and the lists are put in the order the moves leave them in once: the
// steps' nodes, outermost first, before the rest, every id the node's
// position; the steps' TRUE edges, outermost first, then the rest, then the
// joining edges, innermost first; the steps' middle nodes before the
// accepting nodes, the weak steps' starts after them.
SugarAutomaton_ptr sugar_int::stepsBefore(SugarAutomaton_ptr a, const std::vector<bool>& weak) {
  if (weak.empty()) return a;
  a = SugarAutomatonConcat(trueStep(), a, 0);
  array_t* conj = array_fetch(array_t*, a->initial, 0);
  Node start = array_fetch(Node, conj, 0);
  if (weak[0]) array_insert_last(Node, a->accepting, start);
  if (weak.size() == 1) return a;
  const std::vector<Node> inner = listItems<Node>(a->nodes);
  const std::vector<Edge> innerEdges = listItems<Edge>(a->edges);
  Edge step = static_cast<Edge>(start->out_edges->top->userData);
  std::vector<Node> outerNodes; // innermost first, start then middle
  std::vector<Edge> stepEdges, joins;
  std::vector<Node> accFront, accBack;
  array_t* t = trueLabel();
  for (size_t i = 1; i < weak.size(); ++i) {
    Node s = SugarAutomatonNewNode(a);
    Node m = SugarAutomatonNewNode(a);
    Edge e = newEdge(a, s, {m}, t, 0);
    array_t* label = mergeCombination(t, {step});
    joins.push_back(newEdge(a, m, comboDests({step}), label, 2));
    freeLabel(label);
    if (weak[i - 1]) accFront.push_back(m);
    if (weak[i]) accBack.push_back(s);
    outerNodes.push_back(s);
    outerNodes.push_back(m);
    stepEdges.push_back(e);
    step = e;
    start = s;
  }
  freeLabel(t);
  lsDestroy(a->nodes, nullptr);
  a->nodes = lsCreate();
  a->next_id = 0;
  auto place = [a](Node n) {
    n->id = a->next_id++;
    lsNewEnd(a->nodes, n, &n->handle);
  };
  for (size_t i = outerNodes.size(); i > 0; i -= 2) {
    place(outerNodes[i - 2]);
    place(outerNodes[i - 1]);
  }
  for (Node n : inner)
    place(n);
  lsDestroy(a->edges, nullptr);
  a->edges = lsCreate();
  for (size_t i = stepEdges.size(); i-- > 0;)
    lsNewEnd(a->edges, stepEdges[i], &stepEdges[i]->handle);
  for (Edge e : innerEdges)
    lsNewEnd(a->edges, e, &e->handle);
  for (Edge e : joins)
    lsNewEnd(a->edges, e, &e->handle);
  std::vector<Node> acc(accFront.rbegin(), accFront.rend());
  const std::vector<Node> middle = arrayNodes(a->accepting);
  acc.insert(acc.end(), middle.begin(), middle.end());
  acc.insert(acc.end(), accBack.begin(), accBack.end());
  setArray(a->accepting, acc);
  array_insert(Node, conj, 0, start);
  return a;
}
