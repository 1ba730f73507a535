// Small services of the sugar automata: the strongly connected components
// of an automaton, the acceptance test of a node, the node-id comparator,
// the odometer of the subset construction and the release of a literal.
#pragma once

#include "tessel/core/utils/array.h"
#include "tessel/core/utils/list.h"

#include <cstdio>

class StreamMgr;
typedef StreamMgr* StreamMgr_ptr;

// The output stream of the stream manager lent to a file for the guard's
// lifetime (nothing for a null file); it is detached and flushed before the
// previous one comes back, so the manager never closes the file.
class SugarOutputTo {
public:
  SugarOutputTo(StreamMgr_ptr sm, FILE* f);
  ~SugarOutputTo();
  SugarOutputTo(const SugarOutputTo&) = delete;
  SugarOutputTo& operator=(const SugarOutputTo&) = delete;

private:
  StreamMgr_ptr sm_;
  FILE* prev_ = nullptr;
  bool active_ = false;
};

struct SugarAutomaton;
struct SugarAutomatonNode;
struct SugarLabel;

// The nodes of an automaton partitioned by strongly connected component.
struct SugarAutomatonSCCs {
  lsList loops;  // single non-accepting nodes with a self-loop
  lsList single; // single nodes that are accepting or have no self-loop
  lsList multi;  // every node of a component of two or more nodes
};
typedef SugarAutomatonSCCs* SugarAutomatonSCCs_ptr;

// A new record of three new lists (the caller frees the lists with
// lsDestroy(list, nullptr) and the record with delete). Iterative: the depth
// of the automaton costs no stack. Uses the nodes' mark slots, cleared first
// and left null.
SugarAutomatonSCCs_ptr SugarAutomatonFindSCCs(SugarAutomaton* automaton);
// 1, 2 or 3 for the first list of the components holding the node (by
// identity, or by id), 0 when none does.
int SugarAutomatonDetermineVertexSCCMode(SugarAutomatonSCCs_ptr sccs, SugarAutomatonNode* node);
int SugarAutomatonDetermineVertexSCCModeByID(SugarAutomatonSCCs_ptr sccs, int id);
// 1 when the node is among the automaton's accepting nodes, else 0.
int SugarAutomatonLocIsAccepting(SugarAutomaton* automaton, SugarAutomatonNode* node);
// array_sort comparator on arrays of nodes: ascending id.
int SugarCompareNodeID(const void* a, const void* b);
// a's id minus b's; 0 when either is null. The second compares two array
// references to nodes the same way.
int sugar_loc_compare_id(const SugarAutomatonNode* a, const SugarAutomatonNode* b);
int sugar_loc_ref_compare_id(const void* a, const void* b);
// Advances the odometer of int counters (array_t of int) under the int
// limits of the same length: the first counter goes up, a counter reaching
// its limit restarts at 0 and carries. 1 when the last counter wrapped or the
// arrays are empty, else 0.
int counter_array_incr(array_t* counters, array_t* limits);
// Frees one literal record (not its name).
void SugarLabel_free(SugarLabel* label);

// floor(n * rand() / 2147483647), with the C library's generator.
int SugarRand(int n);
// A random PSL text of about size operators over the propositions p0 ..
// p(nprops - 1): a SERE for ctx 0, a formula otherwise; a negative ctx
// forbids negated atoms. New; the caller frees it with free.
char* Sugar_FormulaRandom(int size, int nprops, int ctx);

// Writes the symbolic fair transition system of the automaton to the file
// as model-language text: n indexes every generated name, mode (1 to 5)
// chooses how locations are classed and counted, init_type 1 (strict,
// with preimage constraints) or 2 (plain) the initial condition (any other
// value none), ltl an LTL specification of emptiness instead of fairness
// constraints, header 1 a header with the main module and a Boolean
// variable per symbol. The automaton's initial sets are sorted, made unique
// and pruned of supersets in place. A mode outside 1 to 5 leaves every
// location unclassed (no variables or constraints).
void CreateSFTSSMVFile(SugarAutomaton* automaton, int n, int mode, int init_type, int ltl,
                       int header, FILE* file);
