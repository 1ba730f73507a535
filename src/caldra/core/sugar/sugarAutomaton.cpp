// The records of the sugar automata and their primitives: creation and
// release, nodes and edges (with the equality test of new edges), the
// conjunction of labels, the minimisation of the initial condition, the
// clean-up of unreachable nodes, the merge of two automata, the elementary
// automata and the text and DOT printers. The constructions built on these
// live beside this file.
#include "caldra/core/sugar/sugarAutomaton.h"

#include "caldra/core/sugar/sugarAutomatonInt.h"
#include "tessel/core/utils/StreamMgr.h"

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using namespace sugar_int;

namespace {

// Null stays null. Any other result comes from malloc and is released with free, not delete.
char* copyText(const char* text) {
  return text == nullptr ? nullptr : strdup(text);
}

// Stores the pointer and does not copy the text, so the name must outlive the literal. A null name
// makes a constant: TRUE when negated is 0, FALSE when it is 1.
SugarLabel_ptr newLiteral(const char* name, int negated) {
  return new SugarLabel{name, negated};
}

// The equality test of a new edge against the existing ones.
bool equalEdgeExists(SugarAutomatonNode_ptr source,
                     const std::vector<SugarAutomatonNode_ptr>& dests, array_t* label) {
  const int nl = array_n(label);
  // An empty label matches nothing, so an edge given without a label is added even if the source
  // already has a similar one.
  if (nl == 0) return false;
  // The edges with the given source are exactly its out-edges.
  for (lsElem* it = source->out_edges->top; it != nullptr; it = it->nextPtr) {
    auto* e = static_cast<SugarAutomatonEdge_ptr>(it->userData);
    if (lsLength(e->dests) != static_cast<int>(dests.size())) continue;
    // Compares the destinations without regard to order by counting equal pairs. For lists without
    // repeats the count reaches the size only if both hold the same nodes: q1,q2 against q2,q1
    // gives 2, while q1,q2 against q1,q3 gives 1.
    size_t pairs = 0;
    for (SugarAutomatonNode_ptr d : dests)
      for (lsElem* x = e->dests->top; x != nullptr; x = x->nextPtr)
        if (x->userData == d) ++pairs;
    if (pairs != dests.size()) continue;
    if (array_n(e->label) != nl) continue;
    // Two ways to match. all_agree needs every pair to be equal and is what lets a lone constant
    // match, since named_pairs leaves constants out. named_pairs finds reordered labels: p,!q
    // against !q,p gives 2, the length of the label.
    bool all_agree = true;
    int named_pairs = 0;
    for (int i = 0; i < nl; ++i) {
      auto* l = array_fetch(SugarLabel_ptr, label, i);
      for (int j = 0; j < nl; ++j) {
        auto* m = array_fetch(SugarLabel_ptr, e->label, j);
        if (!sameLiteral(l, m)) all_agree = false;
        if (l->name != nullptr && m->name != nullptr && sameLiteral(l, m)) ++named_pairs;
      }
    }
    if (all_agree || named_pairs == nl) return true;
  }
  return false;
}

// Takes over the label gathered so far and frees it, so a caller must return the result at once
// and not touch its old array.
array_t* falseLabel(array_t* gathered) {
  freeLabel(gathered);
  array_t* out = array_alloc(SugarLabel_ptr, 1);
  array_insert_last(SugarLabel_ptr, out, newLiteral(nullptr, 1));
  return out;
}

// Numbers come from a counter that is not lowered when nodes are freed, so within one automaton no
// number is given twice. The stored handle lets the node leave the list later without a search.
void nodeAtEnd(SugarAutomaton_ptr automaton, SugarAutomatonNode_ptr node) {
  node->id = automaton->next_id++;
  lsNewEnd(automaton->nodes, node, &node->handle);
}

// Adds a copy of the text to the symbols of the automaton and returns it.
const char* addSymbol(SugarAutomaton_ptr automaton, const char* name) {
  // A null name stands for a constant and adds no symbol.
  if (name == nullptr) return nullptr;
  char* text = copyText(name);
  lsNewEnd(automaton->symbols, text, LS_NH);
  return text;
}

// The arrays and the literal live only for this call, because the new edge copies what it needs.
// With a mode above 0 the result is null when an equal edge exists.
SugarAutomatonEdge_ptr oneLiteralEdge(SugarAutomaton_ptr automaton, SugarAutomatonNode_ptr from,
                                      SugarAutomatonNode_ptr to, const char* name, int negated,
                                      int mode) {
  array_t* dests = array_alloc(SugarAutomatonNode_ptr, 1);
  array_insert_last(SugarAutomatonNode_ptr, dests, to);
  SugarLabel literal{name, negated};
  array_t* label = array_alloc(SugarLabel_ptr, 1);
  array_insert_last(SugarLabel_ptr, label, &literal);
  SugarAutomatonEdge_ptr e = SugarAutomatonNewEdge(automaton, from, dests, label, mode);
  array_free(label);
  array_free(dests);
  return e;
}

// Adds one initial conjunction with a single node, and one accepting node. Both may be the same
// node. The automaton takes over conj.
void setInitialAndAccepting(SugarAutomaton_ptr automaton, SugarAutomatonNode_ptr init,
                            SugarAutomatonNode_ptr accept) {
  array_t* conj = array_alloc(SugarAutomatonNode_ptr, 1);
  array_insert_last(SugarAutomatonNode_ptr, conj, init);
  array_insert_last(array_t*, automaton->initial, conj);
  array_insert_last(SugarAutomatonNode_ptr, automaton->accepting, accept);
}

void appendLiteralText(std::string& out, const SugarLabel* l, const char* sep, bool quoted) {
  out += sep;
  // For a constant the sign chooses the word: negated is FALSE, otherwise TRUE. No '!' is printed.
  if (l->name == nullptr) {
    out += l->negated ? "FALSE" : "TRUE";
    return;
  }
  if (l->negated) out += '!';
  // The quoted form is for the text printer and leaves the name as it is. The other form is for
  // DOT, where the name sits inside a string that a bare quote would end.
  if (quoted) {
    out += '\'';
    out += l->name;
    out += '\'';
  } else {
    // Inside a double-quoted DOT string.
    for (const char* c = l->name; *c != '\0'; ++c) {
      if (*c == '"' || *c == '\\') out += '\\';
      out += *c;
    }
  }
}

// Puts a backslash before each quote and backslash, so a name such as a"b stays inside the DOT
// string as a\"b.
std::string dotQuoted(const char* text) {
  std::string out;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '"' || *c == '\\') out += '\\';
    out += *c;
  }
  return out;
}

// Gives the number twice, so node 3 reads q3(3).
std::string nodeRef(SugarAutomatonNode_ptr n) {
  return "q" + std::to_string(n->id) + "(" + std::to_string(n->id) + ")";
}

} // namespace

// Marks every node, then clears the mark of each node reached from the initial conjunctions. What
// is still marked at the end is unreachable and is freed, after it has left the accepting set.
void sugar_int::forwardPrune(SugarAutomaton_ptr automaton) {
  // Only the address matters: it is a non-null value to put in the mark field. Its content is
  // never read, and the nodes that survive end with a null mark.
  static char marked;
  const auto nodes = listItems<SugarAutomatonNode_ptr>(automaton->nodes);
  for (auto* n : nodes)
    n->mark = &marked;
  // Serves as a queue without removal: head moves forward while nodes are added at the end.
  std::vector<SugarAutomatonNode_ptr> queue;
  size_t head = 0;
  for (int i = 0; i < array_n(automaton->initial); ++i) {
    array_t* c = array_fetch(array_t*, automaton->initial, i);
    for (int j = 0; j < array_n(c); ++j) {
      auto* n = array_fetch(SugarAutomatonNode_ptr, c, j);
      if (n->mark != nullptr) {
        // Cleared when the node is queued, not when it is taken out. A node with several incoming
        // edges is thus queued once, and cycles come to an end.
        n->mark = nullptr;
        queue.push_back(n);
      }
    }
  }
  while (head < queue.size()) {
    auto* n = queue[head++];
    for (lsElem* oe = n->out_edges->top; oe != nullptr; oe = oe->nextPtr) {
      auto* e = static_cast<SugarAutomatonEdge_ptr>(oe->userData);
      for (lsElem* de = e->dests->top; de != nullptr; de = de->nextPtr) {
        auto* d = static_cast<SugarAutomatonNode_ptr>(de->userData);
        if (d->mark != nullptr) {
          d->mark = nullptr;
          queue.push_back(d);
        }
      }
    }
  }
  // The unreached nodes (still marked) leave the accepting set in one pass.
  array_t* acc = automaton->accepting;
  // Closes the gaps in place. kept never passes i, so no entry is overwritten before it has been
  // read. This must come before the nodes are freed, because it reads their marks.
  int kept = 0;
  for (int i = 0; i < array_n(acc); ++i) {
    auto* a = array_fetch(SugarAutomatonNode_ptr, acc, i);
    if (a->mark == nullptr) array_fetch(SugarAutomatonNode_ptr, acc, kept++) = a;
  }
  acc->num = kept;
  // Walks the copied vector, since freeing a node changes the automaton's list. An edge into an
  // unreached node can start only at another unreached node, so no edge between reached nodes is
  // lost here.
  for (auto* n : nodes)
    if (n->mark != nullptr) freeNodeWithEdges(n);
}

// Makes every label name point to a text that this automaton owns, so that the labels do not
// depend on the lifetime of another symbol list. The given list is only read and stays with its
// owner.
void sugar_int::adoptSymbols(SugarAutomaton_ptr automaton, lsList symbols) {
  std::unordered_map<std::string, const char*> own;
  std::unordered_set<const void*> mine;
  for (lsElem* s = automaton->symbols->top; s != nullptr; s = s->nextPtr) {
    // emplace keeps the first of several equal texts, while mine records the address of each one.
    own.emplace(static_cast<const char*>(s->userData), static_cast<const char*>(s->userData));
    mine.insert(s->userData);
  }
  for (lsElem* s = symbols->top; s != nullptr; s = s->nextPtr) {
    const char* text = static_cast<const char*>(s->userData);
    char* copy = strdup(text);
    lsNewEnd(automaton->symbols, copy, LS_NH);
    // Replaces an older entry on purpose of lookup: labels with this text are moved to the new
    // copy. The older copy stays in the symbols list and is freed with the automaton.
    own[text] = copy;
    mine.insert(copy);
  }
  for (lsElem* it = automaton->edges->top; it != nullptr; it = it->nextPtr) {
    auto* e = static_cast<SugarAutomatonEdge_ptr>(it->userData);
    for (int i = 0; i < array_n(e->label); ++i) {
      SugarLabel_ptr l = array_fetch(SugarLabel_ptr, e->label, i);
      if (l->name == nullptr) continue;
      auto c = own.find(l->name);
      if (c == own.end()) {
        if (mine.count(l->name) != 0) continue;
        // A label whose text is in neither list gets a copy too. Later labels with the same text
        // then find it in the map and share it.
        char* copy = strdup(l->name);
        lsNewEnd(automaton->symbols, copy, LS_NH);
        mine.insert(copy);
        c = own.emplace(copy, copy).first;
      }
      l->name = c->second;
    }
  }
}

// Puts the destinations of each edge in ascending order of number and drops repeats: numbers 4,1,4
// become 1,4.
void sugar_int::sortDestinations(SugarAutomaton_ptr automaton) {
  for (lsElem* it = automaton->edges->top; it != nullptr; it = it->nextPtr) {
    auto* e = static_cast<SugarAutomatonEdge_ptr>(it->userData);
    auto dests = listItems<SugarAutomatonNode_ptr>(e->dests);
    auto sorted = dests;
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](SugarAutomatonNode_ptr x, SugarAutomatonNode_ptr y) { return x->id < y->id; });
    // Equal nodes are neighbours after the sort because numbers are unique within an automaton, so
    // unique finds every repeat.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // Edges already in order are left alone, which also keeps their place in the incoming lists of
    // their destinations.
    if (sorted == dests) continue;
    // The edge leaves its old destinations before their list is destroyed and enters the new ones
    // below, so that dests and the incoming lists keep agreeing.
    leaveAllDestinations(e);
    lsDestroy(e->dests, nullptr);
    e->dests = lsCreate();
    for (auto* n : sorted) {
      lsNewEnd(e->dests, n, LS_NH);
      enterDestination(e, n);
    }
  }
}

// Takes the first incoming edge again and again, because each freed edge removes itself from this
// list. SugarAutomatonFreeNode refuses a node that still has incoming edges, so this loop has to
// come first.
void sugar_int::freeNodeWithEdges(SugarAutomatonNode_ptr node) {
  lsGeneric data;
  while (lsFirstItem(node->in_edges, &data, LS_NH) == LS_OK)
    SugarAutomatonFreeEdge(static_cast<SugarAutomatonEdge_ptr>(data));
  SugarAutomatonFreeNode(node);
}

// Sorts the literals, drops repeats and reports a contradiction: p,TRUE,p becomes p, while p,!p is
// contradictory. It relies on compareLiterals to place constants first and literals of one name
// side by side. The result holds the caller's own pointers, and dropped literals are not freed
// here.
std::vector<SugarLabel_ptr> sugar_int::normaliseLiterals(std::vector<SugarLabel_ptr> lits,
                                                         bool& contradictory) {
  std::stable_sort(lits.begin(), lits.end(), [](const SugarLabel* x, const SugarLabel* y) {
    return compareLiterals(x, y) < 0;
  });
  std::vector<SugarLabel_ptr> kept;
  for (SugarLabel_ptr x : lits)
    if (kept.empty() || compareLiterals(kept.back(), x) != 0) kept.push_back(x);
  // TRUE adds nothing to a conjunction, but a lone TRUE is kept so that the result does not become
  // empty.
  if (kept.size() > 1 && isTrue(kept[0])) kept.erase(kept.begin());
  // An empty input is reported as contradictory, so a caller that means TRUE must pass that
  // literal.
  contradictory = kept.empty() || isFalse(kept[0]);
  // Repeats are already gone, so two neighbours with the same name can differ only in sign.
  for (size_t i = 1; i < kept.size() && !contradictory; ++i)
    contradictory = sameName(kept[i - 1], kept[i]);
  return kept;
}

// The vector form of SugarAutomatonNewEdge, with the same modes and the same null result for an
// edge that already exists.
SugarAutomatonEdge_ptr sugar_int::newEdge(SugarAutomaton_ptr automaton,
                                          SugarAutomatonNode_ptr source,
                                          const std::vector<SugarAutomatonNode_ptr>& dests,
                                          array_t* label, int mode) {
  array_t* d = array_alloc(SugarAutomatonNode_ptr, static_cast<int>(dests.size()));
  for (auto* n : dests)
    array_insert_last(SugarAutomatonNode_ptr, d, n);
  SugarAutomatonEdge_ptr e = SugarAutomatonNewEdge(automaton, source, d, label, mode);
  array_free(d);
  return e;
}

SugarAutomaton_ptr Sugar_AutomatonCreate() {
  auto* a = new SugarAutomaton;
  a->name = nullptr;
  a->nodes = lsCreate();
  a->symbols = lsCreate();
  a->edges = lsCreate();
  a->initial = array_alloc(array_t*, 0);
  a->accepting = array_alloc(SugarAutomatonNode_ptr, 0);
  a->next_id = 0;
  return a;
}

// Releases nodes and edges directly and not one by one through SugarAutomatonFreeEdge, as
// unlinking each of them from lists that are going away would be wasted work. Null is accepted.
void Sugar_AutomatonFree(SugarAutomaton_ptr automaton) {
  if (automaton == nullptr) return;
  std::free(automaton->name);
  lsDestroy(automaton->nodes, [](lsGeneric data) {
    auto* n = static_cast<SugarAutomatonNode_ptr>(data);
    lsDestroy(n->in_edges, nullptr);
    lsDestroy(n->out_edges, nullptr);
    delete n;
  });
  // Labels only point to these texts, so the release of the labels below must not read a name.
  lsDestroy(automaton->symbols, [](lsGeneric t) { std::free(t); });
  lsDestroy(automaton->edges, [](lsGeneric data) {
    auto* e = static_cast<SugarAutomatonEdge_ptr>(data);
    freeLabel(e->label);
    lsDestroy(e->dests, nullptr);
    delete e;
  });
  // Each entry is freed once, so two entries must never share one array.
  for (int i = 0; i < array_n(automaton->initial); ++i)
    array_free(array_fetch(array_t*, automaton->initial, i));
  array_free(automaton->initial);
  array_free(automaton->accepting);
  delete automaton;
}

// aux, aux2 and mark start as null. They are working fields of the passes: forwardPrune uses mark,
// and destinationDup reads aux.
SugarAutomatonNode_ptr SugarAutomatonNewNode(SugarAutomaton_ptr automaton) {
  auto* n = new SugarAutomatonNode;
  n->in_edges = lsCreate();
  n->out_edges = lsCreate();
  n->aux = nullptr;
  n->aux2 = nullptr;
  n->mark = nullptr;
  nodeAtEnd(automaton, n);
  return n;
}

// The mode sets how strict the call is. 0 always adds the edge; 1 returns null if an equal one
// leaves the source; 2 or more also drops repeated destinations first, so q1,q1,q2 becomes q1,q2.
// The caller keeps both arrays and must be ready for null when the mode is above 0.
SugarAutomatonEdge_ptr SugarAutomatonNewEdge(SugarAutomaton_ptr automaton,
                                             SugarAutomatonNode_ptr source, array_t* dests,
                                             array_t* label, int mode) {
  std::vector<SugarAutomatonNode_ptr> d;
  for (int i = 0; i < array_n(dests); ++i) {
    auto* n = array_fetch(SugarAutomatonNode_ptr, dests, i);
    bool seen = false;
    if (mode >= 2)
      for (auto* m : d)
        seen = seen || m == n;
    if (!seen) d.push_back(n);
  }
  // Tested before anything is allocated or linked, so a refused edge leaves no trace.
  if (mode > 0 && equalEdgeExists(source, d, label)) return nullptr;
  auto* e = new SugarAutomatonEdge;
  // The edge gets literals of its own, but they share the names of the given label. An empty label
  // is replaced by TRUE, so an edge always has at least one literal.
  e->label = array_n(label) == 0 ? nullptr : labelDup(label);
  if (e->label == nullptr) {
    e->label = array_alloc(SugarLabel_ptr, 1);
    array_insert_last(SugarLabel_ptr, e->label, newLiteral(nullptr, 0));
  }
  e->source = source;
  e->dests = lsCreate();
  // The edge is linked into the automaton's list and its source's list. The two handles let
  // SugarAutomatonFreeEdge take it out of both without a search.
  lsNewEnd(automaton->edges, e, &e->handle);
  lsNewEnd(source->out_edges, e, &e->out_handle);
  for (auto* n : d) {
    lsNewEnd(e->dests, n, LS_NH);
    enterDestination(e, n);
  }
  return e;
}

// Mode 1 makes this harmless to repeat: when the node already has a TRUE loop to itself, nothing
// is added and the result is null.
SugarAutomatonEdge_ptr SugarAutomatonNewEdgeLoop(SugarAutomaton_ptr automaton,
                                                 SugarAutomatonNode_ptr node) {
  return oneLiteralEdge(automaton, node, node, nullptr, 0, 1);
}

void SugarAutomatonFreeEdge(SugarAutomatonEdge_ptr edge) {
  freeLabel(edge->label);
  lsGeneric data;
  // A node may have thousands of edges: the edge leaves its source's list
  // by its handle, not by a search.
  lsRemoveItem(edge->out_handle, &data);
  // Needs the destination list to find the incoming lists to clean, so it comes before that list
  // is destroyed.
  leaveAllDestinations(edge);
  lsDestroy(edge->dests, nullptr);
  lsRemoveItem(edge->handle, &data);
  delete edge;
}

// Does nothing while an edge still leads here, since that edge would be left with a dangling
// destination. A loop counts as such an edge. The accepting and initial sets are not touched, so
// the caller must take the node out of them.
void SugarAutomatonFreeNode(SugarAutomatonNode_ptr node) {
  if (lsLength(node->in_edges) > 0) return;
  lsGeneric data;
  // Each freed edge removes itself from this list, so the first item is a new one each time.
  while (lsFirstItem(node->out_edges, &data, LS_NH) == LS_OK)
    SugarAutomatonFreeEdge(static_cast<SugarAutomatonEdge_ptr>(data));
  lsDestroy(node->in_edges, nullptr);
  lsDestroy(node->out_edges, nullptr);
  lsRemoveItem(node->handle, &data);
  delete node;
}

// Copies the literals but not their texts: the copy is valid only as long as the symbols that the
// names point to.
array_t* labelDup(array_t* label) {
  array_t* out = array_alloc(SugarLabel_ptr, array_n(label));
  for (int i = 0; i < array_n(label); ++i) {
    auto* l = array_fetch(SugarLabel_ptr, label, i);
    array_insert_last(SugarLabel_ptr, out, newLiteral(l->name, l->negated));
  }
  return out;
}

// Maps a destination list to a copied automaton. The aux field of each node must already hold its
// counterpart, which is entered in the same order. Incoming lists are not updated here.
lsList destinationDup(lsList nodes) {
  lsList out = lsCreate();
  for (lsElem* e = nodes->top; e != nullptr; e = e->nextPtr)
    lsNewEnd(out, static_cast<SugarAutomatonNode_ptr>(e->userData)->aux, LS_NH);
  return out;
}

// Builds the conjunction of two labels in a new array and leaves both inputs as they were. With
// base p, the literal q gives p,q; p or TRUE gives p; !p gives the single literal FALSE.
array_t* SugarAutomatonMergeLabelArray(array_t* literals, array_t* base) {
  array_t* result = labelDup(base);
  for (int i = 0; i < array_n(literals); ++i) {
    auto* x = array_fetch(SugarLabel_ptr, literals, i);
    if (isFalse(x)) return falseLabel(result);
    // TRUE changes nothing, but the result may already contain FALSE, which has to win.
    if (isTrue(x)) {
      for (int j = 0; j < array_n(result); ++j)
        if (isFalse(array_fetch(SugarLabel_ptr, result, j))) return falseLabel(result);
      continue;
    }
    bool overwritten = false;
    bool present = false;
    for (int j = 0; j < array_n(result) && !present; ++j) {
      auto* r = array_fetch(SugarLabel_ptr, result, j);
      if (isFalse(r)) return falseLabel(result);
      // The slot of a TRUE is reused for the new literal, so TRUE with p gives p. The scan goes
      // on, because a later literal may still contradict it.
      if (isTrue(r)) {
        r->name = x->name;
        r->negated = x->negated;
        overwritten = true;
      } else if (std::strcmp(r->name, x->name) == 0) {
        // The same name with the other sign makes the conjunction FALSE; with the same sign the
        // literal is already there.
        if (r->negated != x->negated) return falseLabel(result);
        present = true;
      }
    }
    if (!present && !overwritten)
      array_insert_last(SugarLabel_ptr, result, newLiteral(x->name, x->negated));
  }
  return result;
}

// Each conjunction c is judged by the first smaller non-empty one that
// shares a node with it: c goes when that one's nodes are all in c. The
// first such conjunction is found through an index of the first conjunction
// of each size that holds each node, so that the judgement costs the square
// of c's size rather than a pass over every conjunction.
array_t* SugarAutomatonMinimizeTermArray(array_t* initial) {
  using Node = SugarAutomatonNode_ptr;
  // Takes over the given array and its conjunctions and returns new ones. For q0 followed by
  // q0,q1, the second is judged by the first, whose only node it contains, so only q0 remains.
  array_t* result = array_alloc(array_t*, array_n(initial));
  const int n = array_n(initial);
  // By node: the first conjunction of each size that holds it.
  std::unordered_map<Node, std::vector<int>> firstOfSize;
  for (int j = 0; j < n; ++j) {
    array_t* d = array_fetch(array_t*, initial, j);
    const size_t size = static_cast<size_t>(array_n(d));
    for (int y = 0; y < array_n(d); ++y) {
      // The row is indexed by size, with -1 where no conjunction of that size holds the node. As j
      // only rises, the first value written is the lowest index.
      std::vector<int>& first = firstOfSize[array_fetch(Node, d, y)];
      if (first.size() <= size) first.resize(size + 1, -1);
      if (first[size] < 0) first[size] = j;
    }
  }
  std::unordered_set<array_t*> kept;
  for (int i = 0; i < n; ++i) {
    array_t* c = array_fetch(array_t*, initial, i);
    int judge = -1;
    for (int x = 0; x < array_n(c); ++x) {
      const std::vector<int>& first = firstOfSize[array_fetch(Node, c, x)];
      // Stops below the size of c, so conjunctions of equal size never remove each other and c is
      // not judged by itself.
      for (size_t size = 1; size < first.size() && size < static_cast<size_t>(array_n(c)); ++size)
        if (first[size] >= 0 && (judge < 0 || first[size] < judge)) judge = first[size];
    }
    bool dropped = false;
    if (judge >= 0) {
      array_t* d = array_fetch(array_t*, initial, judge);
      // Counts the shared nodes; for conjunctions without repeated nodes this equals the size of d
      // exactly when d lies inside c.
      int pairs = 0;
      for (int x = 0; x < array_n(c); ++x)
        for (int y = 0; y < array_n(d); ++y)
          if (array_fetch(Node, c, x) == array_fetch(Node, d, y)) ++pairs;
      dropped = pairs == array_n(d);
    }
    if (dropped) continue;
    // Compared by address, so an array that is listed twice in the input gives one entry in the
    // result.
    if (kept.insert(c).second) array_insert_last(array_t*, result, c);
  }
  for (int k = 0; k < array_n(result); ++k) {
    array_t* c = array_fetch(array_t*, result, k);
    // Copied before the input is freed, so that the result shares no storage with it.
    array_fetch(array_t*, result, k) = array_dup(c);
  }
  // The same array may stand in several entries, so the addresses already freed are remembered to
  // avoid a second release.
  std::unordered_set<array_t*> freed;
  for (int i = 0; i < n; ++i) {
    array_t* c = array_fetch(array_t*, initial, i);
    if (freed.insert(c).second) array_free(c);
  }
  array_free(initial);
  return result;
}

// The order matters. Dropping initial conjunctions and FALSE edges can cut nodes off, so the
// pruning comes last and removes them in the same call.
void SugarAutomatonFlush(SugarAutomaton_ptr automaton) {
  automaton->initial = SugarAutomatonMinimizeTermArray(automaton->initial);
  // Works on a copy of the list, because SugarAutomatonFreeEdge unlinks the edge from the
  // original.
  for (auto* e : listItems<SugarAutomatonEdge_ptr>(automaton->edges)) {
    bool has_false = false;
    for (int i = 0; i < array_n(e->label); ++i)
      has_false = has_false || isFalse(array_fetch(SugarLabel_ptr, e->label, i));
    if (has_false) SugarAutomatonFreeEdge(e);
  }
  forwardPrune(automaton);
}

// right is deleted by this call. The repeated texts can be freed only after moveInto has pointed
// all moved labels to the texts of left.
void SugarAutomatonMoveRightToLeft(SugarAutomaton_ptr left, SugarAutomaton_ptr right) {
  std::vector<char*> dropped;
  sugar_int::moveInto(left, right, dropped);
  for (char* t : dropped)
    std::free(t);
}

// Moves nodes, symbols and edges into left without copying them, so pointers to the nodes stay
// valid. The initial and accepting sets of right are not merged: a caller that needs them must
// take them before the call, as right is deleted at the end.
void sugar_int::moveInto(SugarAutomaton_ptr left, SugarAutomaton_ptr right,
                         std::vector<char*>& dropped) {
  // Nodes are renumbered from the counter of left: if it stands at 3, the nodes 0 and 1 of right
  // become 3 and 4. Their handles now refer to the list of left.
  for (auto* n : listItems<SugarAutomatonNode_ptr>(right->nodes))
    nodeAtEnd(left, n);
  // Texts already present are dropped: the caller frees them once no label
  // points to them.
  for (auto* t : listItems<char*>(right->symbols)) {
    bool present = false;
    for (lsElem* s = left->symbols->top; s != nullptr && !present; s = s->nextPtr)
      present = std::strcmp(static_cast<char*>(s->userData), t) == 0;
    if (present)
      dropped.push_back(t);
    else
      lsNewEnd(left->symbols, t, LS_NH);
  }
  for (auto* e : listItems<SugarAutomatonEdge_ptr>(right->edges)) {
    for (int i = 0; i < array_n(e->label); ++i) {
      auto* l = array_fetch(SugarLabel_ptr, e->label, i);
      if (l->name == nullptr) continue;
      // Points the label to the first equal text in left, as its old text may be among the dropped
      // ones.
      for (lsElem* s = left->symbols->top; s != nullptr; s = s->nextPtr)
        if (std::strcmp(static_cast<char*>(s->userData), l->name) == 0) {
          l->name = static_cast<char*>(s->userData);
          break;
        }
    }
    // Only the handle in the automaton's list changes. The lists of outgoing and incoming edges
    // move with their nodes and stay valid.
    lsNewEnd(left->edges, e, &e->handle);
  }
  // The null argument releases only the list cells; the items themselves now belong to left or to
  // the dropped texts.
  lsDestroy(right->nodes, nullptr);
  lsDestroy(right->symbols, nullptr);
  lsDestroy(right->edges, nullptr);
  delete right;
}

// Accepts by one step that satisfies the literal, from q0 to the accepting q1. With loop set, a
// TRUE loop on q1 lets the run go on forever; without it the run ends there.
SugarAutomaton_ptr SugarAutomatonIdentifier(const char* name, int negated, int loop) {
  SugarAutomaton_ptr a = Sugar_AutomatonCreate();
  const char* sym = addSymbol(a, name);
  SugarAutomatonNode_ptr q0 = SugarAutomatonNewNode(a);
  SugarAutomatonNode_ptr q1 = SugarAutomatonNewNode(a);
  // Mode 0 skips the search for an equal edge, which cannot exist in a new automaton.
  oneLiteralEdge(a, q0, q1, sym, negated, 0);
  setInitialAndAccepting(a, q0, q1);
  if (loop != 0) SugarAutomatonNewEdgeLoop(a, q1);
  return a;
}

// The only node is both initial and accepting and its single edge returns to it, so the literal
// has to hold at every step.
SugarAutomaton_ptr SugarAutomatonSelfLoopIdentifier(const char* name, int negated) {
  SugarAutomaton_ptr a = Sugar_AutomatonCreate();
  const char* sym = addSymbol(a, name);
  SugarAutomatonNode_ptr q0 = SugarAutomatonNewNode(a);
  oneLiteralEdge(a, q0, q0, sym, negated, 0);
  setInitialAndAccepting(a, q0, q0);
  return a;
}

// The node is initial and accepting but has no edge, so nothing has to be read. The parameters are
// ignored.
SugarAutomaton_ptr SugarAutomatonEpsilon(const char*, int, int) {
  SugarAutomaton_ptr a = Sugar_AutomatonCreate();
  SugarAutomatonNode_ptr q0 = SugarAutomatonNewNode(a);
  setInitialAndAccepting(a, q0, q0);
  return a;
}

// The levels add up: below 1 only the heading, 1 adds the counts, 2 the arcs and accepting states,
// 3 the list of states. A null automaton gives an empty text.
std::string Sugar_AutomatonToText(SugarAutomaton_ptr a, int level) {
  if (a == nullptr) return "";
  const std::string dashes = "-----------------------------------------------\n";
  std::string out = "\nAutomaton:\n" + dashes;
  if (a->name != nullptr) out += "Name: " + std::string(a->name) + " \n";
  out += dashes;
  if (level < 1) return out;
  if (level >= 3) {
    out += "\nStates:\n";
    for (lsElem* it = a->nodes->top; it != nullptr; it = it->nextPtr) {
      auto* n = static_cast<SugarAutomatonNode_ptr>(it->userData);
      out += "  q" + std::to_string(n->id) + ":   IN " + std::to_string(lsLength(n->in_edges)) +
             " / OUT " + std::to_string(lsLength(n->out_edges)) + " (" + std::to_string(n->id) +
             ")\n";
    }
  }
  if (level >= 2) {
    out += "\nArcs:\n";
    // One line for each conjunction, such as " -> q0(0) & q1(1)".
    for (int i = 0; i < array_n(a->initial); ++i) {
      array_t* c = array_fetch(array_t*, a->initial, i);
      for (int j = 0; j < array_n(c); ++j)
        out += std::string(" ") + (j == 0 ? "->" : "&") + " " +
               nodeRef(array_fetch(SugarAutomatonNode_ptr, c, j));
      out += "\n";
    }
    for (lsElem* it = a->edges->top; it != nullptr; it = it->nextPtr) {
      auto* e = static_cast<SugarAutomatonEdge_ptr>(it->userData);
      out += "    q" + std::to_string(e->source->id);
      bool first = true;
      // An edge without destinations prints its source and label with no arrow.
      for (lsElem* d = e->dests->top; d != nullptr; d = d->nextPtr, first = false)
        out += (first ? " -> q" : ",q") +
               std::to_string(static_cast<SugarAutomatonNode_ptr>(d->userData)->id);
      out += "  Label: ";
      for (int i = 0; i < array_n(e->label); ++i)
        appendLiteralText(out, array_fetch(SugarLabel_ptr, e->label, i), i == 0 ? "" : "&", true);
      out += "\n";
    }
    out += "\nAccept States:\n  {";
    for (int i = 0; i < array_n(a->accepting); ++i)
      out += (i == 0 ? "" : ",") + nodeRef(array_fetch(SugarAutomatonNode_ptr, a->accepting, i));
    out += "}\n";
  }
  // Gives the size of each conjunction, not one total: conjunctions of one and two nodes read
  // {1,2}.
  std::string sizes;
  for (int i = 0; i < array_n(a->initial); ++i)
    sizes += (i == 0 ? "" : ",") + std::to_string(array_n(array_fetch(array_t*, a->initial, i)));
  out += "\nNumber of states:         " + std::to_string(lsLength(a->nodes)) + "\n";
  out += "Number of symbols:        " + std::to_string(lsLength(a->symbols)) + "\n";
  out += "Number of arcs:           " + std::to_string(lsLength(a->edges)) + "\n";
  out += "Number of initial states: {" + sizes + "}\n";
  out += "Number of accept states:  " + std::to_string(array_n(a->accepting)) + "\n\n";
  return out;
}

void Sugar_AutomatonPrint(SugarAutomaton_ptr automaton, StreamMgr_ptr streams, int level) {
  if (automaton == nullptr) return;
  // Passed through "%s" because symbol texts may contain percent signs, which must not be taken as
  // formats.
  StreamMgr_print_output(streams, "%s", Sugar_AutomatonToText(automaton, level).c_str());
}

// Initial nodes are drawn as boxes and accepting ones in bold. The drawing is a simplification: it
// shows the first node of each initial conjunction and the first destination of each edge, so the
// text form is the one to use for the full structure.
std::string Sugar_AutomatonToDot(SugarAutomaton_ptr a) {
  if (a == nullptr) return "";
  const std::string name = dotQuoted(a->name != nullptr ? a->name : "automaton");
  std::string out = "digraph \"" + name + "\" {\n  center = true;\n  \"title\" [label=\"" + name +
                    "\", shape=plaintext]\n  edge [fontname=\"Courier\", fontsize=10];\n";
  // Remembers the nodes already given a box, so that the accepting loop below does not write a
  // second line for them.
  std::vector<SugarAutomatonNode_ptr> firsts;
  for (int i = 0; i < array_n(a->initial); ++i) {
    array_t* c = array_fetch(array_t*, a->initial, i);
    // An empty conjunction has no first node to draw.
    if (array_n(c) == 0) continue;
    auto* n = array_fetch(SugarAutomatonNode_ptr, c, 0);
    firsts.push_back(n);
    out += "  q" + std::to_string(n->id) +
           (SugarAutomatonLocIsAccepting(a, n) ? " [shape=box, style=bold];\n" : " [shape=box];\n");
  }
  for (int i = 0; i < array_n(a->accepting); ++i) {
    auto* n = array_fetch(SugarAutomatonNode_ptr, a->accepting, i);
    bool initial = false;
    for (auto* f : firsts)
      initial = initial || f == n;
    if (!initial) out += "  q" + std::to_string(n->id) + " [style=bold];\n";
  }
  for (lsElem* it = a->edges->top; it != nullptr; it = it->nextPtr) {
    auto* e = static_cast<SugarAutomatonEdge_ptr>(it->userData);
    out += "  q" + std::to_string(e->source->id);
    // An edge without destinations (a universal edge into the empty set) is
    // drawn into a point of its own so that the graph stays well-formed.
    if (e->dests->top != nullptr)
      out += " -> q" +
             std::to_string(static_cast<SugarAutomatonNode_ptr>(e->dests->top->userData)->id);
    else
      out += " -> \"empty" + std::to_string(e->source->id) + "\"";
    out += " [label=\"";
    for (int i = 0; i < array_n(e->label); ++i)
      appendLiteralText(out, array_fetch(SugarLabel_ptr, e->label, i), i == 0 ? "" : " & ", false);
    out += "\"];\n";
  }
  out += "}\n";
  return out;
}

void Sugar_AutomatonPrintDot(SugarAutomaton_ptr automaton, FILE* stream) {
  if (automaton == nullptr) return;
  const std::string text = Sugar_AutomatonToDot(automaton);
  // Written by length, with no format to interpret. The stream stays open and belongs to the
  // caller.
  std::fwrite(text.data(), 1, text.size(), stream);
}
