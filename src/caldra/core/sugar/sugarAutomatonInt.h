// Helpers shared by the sources of the sugar automata (not for callers
// outside this package).
#pragma once

#include "caldra/core/sugar/sugarAutomaton.h"
#include "caldra/core/sugar/sugarUtils.h"

#include <cstring>
#include <unordered_set>
#include <vector>

namespace sugar_int {

inline bool isFalse(const SugarLabel* l) {
  return l->name == nullptr && l->negated != 0;
}

inline bool isTrue(const SugarLabel* l) {
  return l->name == nullptr && l->negated == 0;
}

// A label of the single literal TRUE.
inline bool isExactlyTrue(array_t* label) {
  return array_n(label) == 1 && isTrue(array_fetch(SugarLabel_ptr, label, 0));
}

inline void freeLabel(array_t* label) {
  if (label == nullptr) return;
  for (int i = 0; i < array_n(label); ++i)
    SugarLabel_free(array_fetch(SugarLabel_ptr, label, i));
  array_free(label);
}

// The edge enters n (appended to n's in_edges, its item kept in the edge's
// in_handles); the caller appends n to the edge's dests.
inline void enterDestination(SugarAutomatonEdge_ptr e, SugarAutomatonNode_ptr n) {
  lsHandle h = nullptr;
  lsNewEnd(n->in_edges, e, &h);
  e->in_handles.push_back(h);
}

// The first item of e in n's in_edges goes (with its handle); the caller
// takes the matching entry out of the edge's dests.
inline void leaveDestination(SugarAutomatonEdge_ptr e, SugarAutomatonNode_ptr n) {
  for (lsElem* it = n->in_edges->top; it != nullptr; it = it->nextPtr) {
    if (it->userData != e) continue;
    for (size_t k = 0; k < e->in_handles.size(); ++k)
      if (e->in_handles[k] == it) {
        e->in_handles.erase(e->in_handles.begin() + static_cast<long>(k));
        break;
      }
    lsGeneric data;
    lsRemoveItem(it, &data);
    return;
  }
}

// Every item of e in its destinations' in_edges goes (by the handles, no
// search); the caller empties the edge's dests.
inline void leaveAllDestinations(SugarAutomatonEdge_ptr e) {
  lsGeneric data;
  for (lsHandle h : e->in_handles)
    lsRemoveItem(h, &data);
  e->in_handles.clear();
}

// The accepting nodes of an automaton as a set, for membership tests in
// constant time (the automaton's accepting array is scanned once).
class AcceptingNodes {
public:
  explicit AcceptingNodes(const SugarAutomaton* a) {
    for (int i = 0; i < array_n(a->accepting); ++i)
      set_.insert(array_fetch(SugarAutomatonNode_ptr, a->accepting, i));
  }
  bool operator()(const SugarAutomatonNode* n) const { return set_.count(n) != 0; }

private:
  std::unordered_set<const SugarAutomatonNode*> set_;
};

template <class T> std::vector<T> listItems(lsList list) {
  std::vector<T> out;
  out.reserve(static_cast<size_t>(lsLength(list)));
  for (lsElem* e = list->top; e != nullptr; e = e->nextPtr)
    out.push_back(static_cast<T>(e->userData));
  return out;
}

inline bool sameLiteral(const SugarLabel* a, const SugarLabel* b) {
  if (a->name == nullptr || b->name == nullptr)
    return a->name == b->name && a->negated == b->negated;
  return a->negated == b->negated && (a->name == b->name || std::strcmp(a->name, b->name) == 0);
}

// The full literal order: constants first (FALSE before TRUE), then named
// literals by text, the negated one first.
inline int compareLiterals(const SugarLabel* a, const SugarLabel* b) {
  if (a->name == nullptr || b->name == nullptr) {
    if (a->name != nullptr) return 1;
    if (b->name != nullptr) return -1;
    return b->negated - a->negated;
  }
  const int c = a->name == b->name ? 0 : std::strcmp(a->name, b->name);
  if (c != 0) return c;
  return b->negated - a->negated;
}

inline bool sameName(const SugarLabel* a, const SugarLabel* b) {
  return a->name != nullptr && b->name != nullptr &&
         (a->name == b->name || std::strcmp(a->name, b->name) == 0);
}

// Every literal of the shorter label occurs, in order, in the longer one.
inline bool isSubsequence(array_t* shorter, array_t* longer) {
  int j = 0;
  for (int i = 0; i < array_n(shorter); ++i) {
    const SugarLabel* l = array_fetch(SugarLabel_ptr, shorter, i);
    while (j < array_n(longer) && !sameLiteral(l, array_fetch(SugarLabel_ptr, longer, j)))
      ++j;
    if (j == array_n(longer)) return false;
    ++j;
  }
  return true;
}

inline bool containsLiteral(array_t* label, const SugarLabel* l) {
  for (int i = 0; i < array_n(label); ++i)
    if (sameLiteral(l, array_fetch(SugarLabel_ptr, label, i))) return true;
  return false;
}

// The literals sorted in the full order with repeats merged and a leading
// TRUE dropped when others follow (the dropped records are not freed);
// contradictory is set when the first literal is FALSE or two adjacent ones
// share a name.
std::vector<SugarLabel_ptr> normaliseLiterals(std::vector<SugarLabel_ptr> literals,
                                              bool& contradictory);

// A new edge from source to the nodes with the label (mode as in
// SugarAutomatonNewEdge).
SugarAutomatonEdge_ptr newEdge(SugarAutomaton_ptr automaton, SugarAutomatonNode_ptr source,
                               const std::vector<SugarAutomatonNode_ptr>& dests, array_t* label,
                               int mode);

// Frees the node with its incoming and outgoing edges (initial and
// accepting are not touched).
void freeNodeWithEdges(SugarAutomatonNode_ptr node);

// Appends copies of the texts of the symbol list to the automaton's symbols
// (in order) and redirects every label name of the automaton to its own text
// of the same spelling; a name found in neither gets a copy of its own.
void adoptSymbols(SugarAutomaton_ptr automaton, lsList symbols);

// Sorts every destination list of the automaton's edges by id and drops
// repeated destinations (with the extra entries in the incoming lists).
void sortDestinations(SugarAutomaton_ptr automaton);

// SugarAutomatonMoveRightToLeft, with the texts of right already present in
// left handed to the caller (appended to dropped) instead of freed, so that
// labels still to be moved may point to them.
void moveInto(SugarAutomaton_ptr left, SugarAutomaton_ptr right, std::vector<char*>& dropped);

// Removes every node that the initial condition cannot reach (from the
// accepting nodes too), with its edges; uses and clears the marks.
void forwardPrune(SugarAutomaton_ptr automaton);

// --- Pieces shared by the generators of formula and SERE automata ---

// A TRUE self-loop on every accepting node (the automaton closed).
SugarAutomaton_ptr loops(SugarAutomaton_ptr a);
// Every node made accepting.
void allAccepting(SugarAutomaton_ptr a);
// One letter, any letter; any number of letters.
SugarAutomaton_ptr trueStep();
SugarAutomaton_ptr trueStar();
// The deterministic automaton of sets of the argument's nodes, each
// accepting when one member is; every edge of the argument has one
// destination. The argument is kept.
SugarAutomaton_ptr determinise(SugarAutomaton_ptr a);
// The dual (SugarAutomatonNegateNFA) with its own copies of the symbols,
// pruned first when asked; the automaton is freed.
SugarAutomaton_ptr ownDual(TesselEnv_ptr env, SugarAutomaton_ptr s, bool pruneFirst);
// The premise p fused with the dual of the consequence s (flag 0: every
// node of s accepting first; 2: s not closed).
SugarAutomaton_ptr joined(TesselEnv_ptr env, SugarAutomaton_ptr p, SugarAutomaton_ptr s,
                          unsigned flag);
// The suffix implication of the two automata, both freed; the result keeps
// texts of its own.
SugarAutomaton_ptr implyOwn(TesselEnv_ptr env, SugarAutomaton_ptr p, SugarAutomaton_ptr c,
                            int type);

// The copies of a repetition [*low:high] (-1: absent; SUGAR_INFINITE):
// how many operand automata it is made of, and their arrangement.
struct Counts {
  size_t fixed;    // occurrences that must be there
  size_t optional; // occurrences that may follow (finite upper bound)
  bool star;       // any number more (unbounded upper bound)
  bool empty;      // the bounds admit nothing
};
Counts counts(int low, int high);
size_t copies(const Counts& c);
// The repetition of the copies (consumed), copies(c) of them.
SugarAutomaton_ptr repeat(std::vector<SugarAutomaton_ptr>& as, const Counts& c);
// Up to count occurrences of the copies as[from], as[from + 1], ..., each
// optional: the automaton of ε | x (ε | x (...)) (the copies consumed), node
// for node and edge for edge, built in time linear in the copies.
SugarAutomaton_ptr optionals(std::vector<SugarAutomaton_ptr>& as, size_t from, size_t count);
// Steps of one TRUE letter before the automaton, innermost first, each
// step's start accepting when its flag is set (a weak step: the trace may
// end before): the automaton that Concat(trueStep(), ..., 0) nested once
// per step builds, node for node and edge for edge with the same ids, in
// time linear in the steps (a consumed; the result is its own record).
SugarAutomaton_ptr stepsBefore(SugarAutomaton_ptr a, const std::vector<bool>& weak);
// b[->low:high] (eq: b[=low:high]) of the proposition text b.
SugarAutomaton_ptr occurrences(const char* b, bool eq, int low, int high);

} // namespace sugar_int
