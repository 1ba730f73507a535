// Sugar automata: the automata into which PSL and SERE formulas are
// translated. An automaton reads words whose letters are valuations of
// atomic propositions; it is a graph of nodes joined by edges, an edge
// leaving one node with a label (a conjunction of literals) and entering a
// set of destination nodes together (universal branching). The initial
// condition is a disjunction of conjunctions of nodes.
//
//   SugarAutomaton_ptr a = SugarAutomatonIdentifier("p", 0, 0); // reads p once
//   SugarAutomaton_ptr b = SugarAutomatonEpsilon(nullptr, 0, 0);
//   SugarAutomatonMoveRightToLeft(a, b); // b's nodes now in a; b's record gone
//   Sugar_AutomatonPrint(a, streams, 2);
//   Sugar_AutomatonFree(a);
//
// Operations named after an operator work in place on their first automaton
// and consume the second (through SugarAutomatonMoveRightToLeft); operations
// named after a transformation return a new automaton. Every text stored in
// an automaton (its name, its symbols) is an owned copy; literal names point
// to the automaton's symbol texts (or to texts of whoever built the label).
// Node ids are creation serials, so every printout repeats from run to run.
#pragma once

#include "tessel/core/utils/array.h"
#include "tessel/core/utils/list.h"

#include <cstdio>
#include <string>
#include <vector>

struct StreamMgr;
typedef StreamMgr* StreamMgr_ptr;

// One literal of a label. A null name is a constant: negated 0 is TRUE, 1 is
// FALSE. The name is not owned by the literal.
struct SugarLabel {
  const char* name;
  int negated;
};
typedef SugarLabel* SugarLabel_ptr;

struct SugarAutomatonNode {
  int id;           // next_id of the automaton at creation (renumbered on a move)
  lsList in_edges;  // edges having this node among their destinations
  lsList out_edges; // edges whose source is this node
  lsHandle handle;  // the node's item in its automaton's nodes
  void* aux;        // scratch: image during a copy, or a node set
  void* aux2;       // scratch, not initialised: set by whoever reads it
  void* mark;       // scratch: reachability mark or a constructed state's name
};
typedef SugarAutomatonNode* SugarAutomatonNode_ptr;

struct SugarAutomatonEdge {
  array_t* label;             // SugarLabel_ptr, owned, never empty
  SugarAutomatonNode* source; // the node it leaves
  lsList dests;               // the nodes it enters, together
  lsHandle handle;            // the edge's item in its automaton's edges
  lsHandle out_handle;        // the edge's item in its source's out_edges
  // The edge's items in its destinations' in_edges, one for each entry of
  // dests: an edge leaves those lists by them, not by searches (a node may
  // have thousands of edges). Kept by the package's functions that change
  // dests (sugar_int::enterDestination, sugar_int::leaveDestination).
  std::vector<lsHandle> in_handles;
};
typedef SugarAutomatonEdge* SugarAutomatonEdge_ptr;

struct SugarAutomaton {
  char* name;         // owned, may be null
  lsList nodes;       // SugarAutomatonNode_ptr in creation order, owned
  lsList symbols;     // char*, owned: the texts the labels point to
  lsList edges;       // SugarAutomatonEdge_ptr in creation order, owned
  array_t* initial;   // array_t* of (array_t* of node); inner arrays owned
  array_t* accepting; // SugarAutomatonNode_ptr; repeats allowed
  int next_id;        // id of the next node created
};
typedef SugarAutomaton* SugarAutomaton_ptr;

// --- Creation and release ---

// A new empty automaton: null name, no node, symbol or edge, empty initial
// condition and accepting set, next_id 0.
SugarAutomaton_ptr Sugar_AutomatonCreate();
// Frees the automaton with everything it owns; null is ignored. Literal
// names are not freed through the literals.
void Sugar_AutomatonFree(SugarAutomaton_ptr automaton);

// A new node appended to the automaton's nodes, with id next_id.
SugarAutomatonNode_ptr SugarAutomatonNewNode(SugarAutomaton_ptr automaton);
// A new edge from source to the destinations (array_t of nodes) with the
// label (array_t of SugarLabel_ptr; empty means TRUE); both arrays stay the
// caller's, the edge copies the literal records (names shared). Mode 2 or
// more drops repeated destinations (first occurrence kept); mode 1 or more
// returns null, creating nothing, when an equal edge exists.
SugarAutomatonEdge_ptr SugarAutomatonNewEdge(SugarAutomaton_ptr automaton,
                                             SugarAutomatonNode_ptr source, array_t* dests,
                                             array_t* label, int mode);
// A TRUE self-loop on the node (mode 1): null when it is already there.
SugarAutomatonEdge_ptr SugarAutomatonNewEdgeLoop(SugarAutomaton_ptr automaton,
                                                 SugarAutomatonNode_ptr node);
// Unlinks the edge from its source, its destinations and its automaton, and
// frees it with its label.
void SugarAutomatonFreeEdge(SugarAutomatonEdge_ptr edge);
// Frees a node without incoming edges, with its outgoing edges; a node that
// still has incoming edges is kept. initial and accepting are not touched.
void SugarAutomatonFreeNode(SugarAutomatonNode_ptr node);

// --- Label arithmetic and clean-up ---

// A new label: the conjunction of the two, simplified (a contradiction or a
// FALSE literal gives [FALSE]). The caller owns the result and its records.
array_t* SugarAutomatonMergeLabelArray(array_t* literals, array_t* base);
// A new array of fresh copies of the literal records (names shared).
array_t* labelDup(array_t* label);
// A new list of the aux values of the nodes, in order.
lsList destinationDup(lsList nodes);
// A new initial condition without the subsumed conjunctions; frees the
// argument with all its conjunctions.
array_t* SugarAutomatonMinimizeTermArray(array_t* initial);
// Minimises the initial condition, deletes FALSE edges and every node the
// initial condition cannot reach.
void SugarAutomatonFlush(SugarAutomaton_ptr automaton);
// Moves every node, symbol and edge of right into left and frees right's
// record. right's initial, accepting and name are neither moved nor freed:
// the caller reads them first and disposes of them.
void SugarAutomatonMoveRightToLeft(SugarAutomaton_ptr left, SugarAutomaton_ptr right);

// --- Elementary automata ---

// One step reading the literal {name, negated} (null name: TRUE or FALSE);
// with a non-zero loop flag, any continuation is accepted too.
SugarAutomaton_ptr SugarAutomatonIdentifier(const char* name, int negated, int loop);
// The literal repeated any number of times.
SugarAutomaton_ptr SugarAutomatonSelfLoopIdentifier(const char* name, int negated);
// The empty word only; the parameters are not read.
SugarAutomaton_ptr SugarAutomatonEpsilon(const char* name, int negated, int loop);

// --- Printing ---

// The text rendering at the level (0: header only; 1: and the summary; 2:
// and the arcs; 3: and the states); empty for a null automaton.
std::string Sugar_AutomatonToText(SugarAutomaton_ptr automaton, int level);
// Prints the text rendering on the output stream of the stream manager.
void Sugar_AutomatonPrint(SugarAutomaton_ptr automaton, StreamMgr_ptr streams, int level);
// The DOT rendering (an unnamed automaton is "automaton"); empty for null.
std::string Sugar_AutomatonToDot(SugarAutomaton_ptr automaton);
// Writes the DOT rendering to the stream.
void Sugar_AutomatonPrintDot(SugarAutomaton_ptr automaton, FILE* stream);

// --- Pruning and the simulation relation ---

// One pair of the simulation relation: x simulates y (x accepts at least the
// words y accepts). Never (x, x).
struct SugarAutomatonSimPair {
  SugarAutomatonNode* x;
  SugarAutomatonNode* y;
  lsHandle handle; // the pair's item in the relation list
};
typedef SugarAutomatonSimPair* SugarAutomatonSimPair_ptr;

// The one-step condition of a pair (x, y): y not accepting or x accepting,
// and every edge f of y matched by an edge e of x whose label is TRUE or
// holds only literals of f's (f not TRUE), and each of whose destinations
// is a destination of f or simulates one. Two relations of that condition:
enum SugarSimulationKind {
  // The greatest: every pair that meets the condition, the pairs it assumes
  // included (two nodes looping alike relate). The default.
  SUGAR_SIMULATION_GREATEST = 0,
  // The pairs added by passes over the ordered node pairs from the empty
  // relation until a pass adds nothing: a part of the greatest, for whoever
  // needs the automata exactly as this relation makes them.
  SUGAR_SIMULATION_PASSES = 1,
};

// The settings of the sugar automata's operations, for the whole process.
struct SugarAutomataSettings {
  SugarSimulationKind simulation = SUGAR_SIMULATION_GREATEST; // of pruning and expansion
};
SugarAutomataSettings Sugar_AutomataGetSettings();
void Sugar_AutomataSetSettings(const SugarAutomataSettings& settings);

// A new list of the pairs of the simulation relation of the settings, in
// the order of the ordered node pairs (x, then y, in node order) for the
// greatest one, in the order the passes add them otherwise; the automaton
// is not changed. The caller frees it with SugarAutomatonSimRelFree.
lsList SugarAutomatonComputeSimRel(SugarAutomaton_ptr automaton);
// Frees the relation list and its pairs.
void SugarAutomatonSimRelFree(lsList relation);
// Simplifies the automaton in place: label normalisation, removal of
// contradictory edges, of nodes that cannot reach
// acceptance or be reached, merging of parallel edges and of mutually
// simulating nodes, dropping of simulated conjuncts and subsumed
// alternatives. An automaton with an empty language becomes the canonical
// empty automaton (two nodes, one TRUE edge, no accepting node).
void SugarAutomatonPruneLocs(SugarAutomaton_ptr automaton);

// --- Expansion ---

// A new nondeterministic automaton (one destination per edge, one node per
// initial conjunction) equivalent to the argument, by the breakpoint
// construction: a state is a pair of node sets of the argument (the
// obligations, the rest), accepting when it has no obligation. The argument
// is not changed except for its nodes' mark slots; the result has its own
// symbol texts. The construction is exponential in the argument's cycles:
// once the states and edges it has made, with the edge choices pending for
// the state being expanded, pass SUGAR_EXPAND_LIMIT, it frees what it has
// built and throws SugarExpansionRefused (a caller with an environment
// reports it with Sugar_TesselReportRefusedExpansion, sugarTessel.h).
SugarAutomaton_ptr Sugar_AutomatonExpand(SugarAutomaton_ptr automaton);

constexpr long long SUGAR_EXPAND_LIMIT = 1LL << 22;

struct SugarExpansionRefused {
  long long size;  // the states, edges and pending edge choices at the refusal
  long long limit; // SUGAR_EXPAND_LIMIT
};

// --- Subset construction, determinisation and duals ---

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// A new nondeterministic automaton whose states are sets of the argument's
// nodes (universal branching removed); the argument is kept, its initial
// conjunctions left sorted by id.
SugarAutomaton_ptr Sugar_AutomatonSubsetConstruction(SugarAutomaton_ptr automaton);
// A new deterministic automaton: the expansion of the argument, then sets of
// its states; the argument is kept. Letters without a successor have no
// edge (the result is not completed).
SugarAutomaton_ptr Sugar_AutomatonDeterministic(SugarAutomaton_ptr automaton);
// The dual of a nondeterministic automaton: a universal automaton with one
// image per node, minterm edges and an accepting sink. Its labels point to
// the argument's symbol texts (its own symbol list is empty), so the
// argument must outlive it. Leaves the images in the argument's aux slots
// and 1 in the mark of its accepting nodes.
SugarAutomaton_ptr SugarAutomatonNegateNFA(TesselEnv_ptr env, SugarAutomaton_ptr automaton);
// Suffix implication of two nondeterministic automata: whenever the premise
// matches, the consequence follows from the match's last letter; an empty
// match obliges nothing. The types read the consequence as a SERE, done on
// reaching an accepting node: 1: a TRUE loop on each accepting node of the
// consequence; 2: only on those without edges; 3: as 1, and every node of
// the consequence accepting. Type 0 adds no loop: the consequence of a
// formula, whose automaton reads infinite words as it is. Neither argument
// is freed;
// the labels point to the premise's texts and to own copies of the
// consequence's.
SugarAutomaton_ptr SugarAutomatonImplyNFA(TesselEnv_ptr env, SugarAutomaton_ptr premise,
                                          SugarAutomaton_ptr consequence, int type);

// --- Operator constructions (in place on the first automaton; a second
// automaton argument is consumed) ---

SugarAutomaton_ptr SugarAutomatonAlways(SugarAutomaton_ptr automaton);
SugarAutomaton_ptr SugarAutomatonEventually(SugarAutomaton_ptr automaton);
// type 0: concatenation; 1: fusion; 2: the joint start used by until; 3 and
// 4: the joint forms of implication.
SugarAutomaton_ptr SugarAutomatonConcat(SugarAutomaton_ptr left, SugarAutomaton_ptr right,
                                        int type);
SugarAutomaton_ptr SugarAutomatonAndEq(SugarAutomaton_ptr left, SugarAutomaton_ptr right);
SugarAutomaton_ptr SugarAutomatonOr(SugarAutomaton_ptr left, SugarAutomaton_ptr right);
SugarAutomaton_ptr SugarAutomatonPlus(SugarAutomaton_ptr automaton);
SugarAutomaton_ptr SugarAutomatonStar(SugarAutomaton_ptr automaton);

// Constructions returning a new automaton (arguments consumed).
SugarAutomaton_ptr SugarAutomatonUntil(SugarAutomaton_ptr left, SugarAutomaton_ptr right,
                                       int strong);
// (not name) any number of times, then name.
SugarAutomaton_ptr SugarAutomatonGoto(const char* name);
// Completes the automaton with a sink and, when append is given, joins the
// expansion of append (both arguments then consumed, a new automaton
// returned).
SugarAutomaton_ptr SugarAutomatonImply(SugarAutomaton_ptr automaton, SugarAutomaton_ptr append,
                                       int final_loops, int keep);
// The complement: a new automaton; the argument stays the caller's.
SugarAutomaton_ptr SugarAutomatonNegate(SugarAutomaton_ptr automaton);
// Edges from node to sink covering every letter on which node has no edge.
void SugarAutomatonAddAbortEdge(SugarAutomaton_ptr automaton, SugarAutomatonNode_ptr node,
                                SugarAutomatonNode_ptr sink);
