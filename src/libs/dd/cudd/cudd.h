// Decision-diagram engine: BDDs with complement edges and ADDs whose leaves
// are opaque client values, sharing one node store, with garbage collection
// and dynamic variable reordering.
//
//   DdManager* dd = Cudd_Init(0, 0, 256, 262144, 0, zero, one, f, t,
//                             printer, toString, typeError, fatal, userData);
//   DdNode* x = Cudd_bddIthVar(dd, 0);           // projections are not referenced
//   DdNode* y = Cudd_bddIthVar(dd, 1);
//   DdNode* r = Cudd_bddAnd(dd, x, Cudd_Not(y)); // results are not referenced:
//   Cudd_Ref(r);                                 // the caller references them
//   ...
//   Cudd_RecursiveDeref(dd, r);
//   Cudd_Quit(dd);
//
// Conventions:
// - Every operation returns its result unreferenced; a null result means
//   failure (out of memory, interrupt, a rejected argument, or a failing
//   leaf operation); Cudd_ReadErrorCode tells which.
// - Garbage collection and dynamic reordering happen only when a top-level
//   operation starts, never inside one; the operands of that operation are
//   protected. A result must therefore be referenced before the next
//   operation if it is to be kept across it.
// - Handles of BDDs carry the complement in their low bit. The logical one of
//   BDDs is the TRUE leaf, the logical zero its complement. ADD handles are
//   never complemented. Leaves are compared by the pointer of their value.
// - The type-error and fatal-error handlers given to Cudd_Init are expected
//   not to return (they may throw); the manager stays usable afterwards:
//   intermediate nodes of the abandoned operation become dead and are
//   reclaimed by the next collection. A handler that does return makes the
//   operation fail with a null result.
// - An interrupt hook (Cudd_SetInterruptHook) is polled by long recursions; a
//   non-zero answer abandons the operation (null result, CUDD_TERMINATION).
// - Library code never exits the process: errors go to the client callbacks
//   and to the package's error stream.
#pragma once

#include "libs/dd/mtr/mtr.h"

#include <cstdint>
#include <cstdio>

// The client's leaf values: opaque pointers, never dereferenced here.
struct node;
typedef struct node* CUDD_VALUE_TYPE;

#define CUDD_VERSION "2.4.1"
#define CUDD_CONST_INDEX 2147483647
#define CUDD_MAXINDEX 2147483647
#define CUDD_UNIQUE_SLOTS 256
#define CUDD_CACHE_SLOTS 262144

typedef unsigned int DdHalfWord;

// One node of the store. Layout (32 bytes, one per cache line half): the
// index and reference count share the first word; the index's level and the
// hash-chain link the second; then the two children (or the leaf value).
// The recursions read the level beside the children (no look-up through the
// variable order); the unique-table walk reads `next`, `T` and `E`; refs are
// touched only on creation. The manager keeps `level` and `next`: clients
// read levels through Cudd_ReadPerm.
struct DdNode {
  DdHalfWord index; // variable index; CUDD_CONST_INDEX for a leaf
  DdHalfWord ref;   // references from parents and clients (saturating)
  DdHalfWord level; // the index's level; CUDD_CONST_INDEX for a leaf
  DdHalfWord next;  // the next node in the unique-table chain / free list, as
                    // its position in the manager's node arena (0: none)
  union {
    struct {
      DdNode* T; // then child (never complemented)
      DdNode* E; // else child (complemented for BDDs when needed)
    } kids;
    CUDD_VALUE_TYPE value; // the leaf value
  } type;
};

struct DdManager; // opaque
struct DdGen;     // cube generator

typedef enum {
  CUDD_REORDER_SAME = 0,
  CUDD_REORDER_NONE,
  CUDD_REORDER_RANDOM,
  CUDD_REORDER_RANDOM_PIVOT,
  CUDD_REORDER_SIFT,
  CUDD_REORDER_SIFT_CONVERGE,
  CUDD_REORDER_SYMM_SIFT,
  CUDD_REORDER_SYMM_SIFT_CONV,
  CUDD_REORDER_WINDOW2,
  CUDD_REORDER_WINDOW3,
  CUDD_REORDER_WINDOW4,
  CUDD_REORDER_WINDOW2_CONV,
  CUDD_REORDER_WINDOW3_CONV,
  CUDD_REORDER_WINDOW4_CONV,
  CUDD_REORDER_GROUP_SIFT,
  CUDD_REORDER_GROUP_SIFT_CONV,
  CUDD_REORDER_ANNEALING,
  CUDD_REORDER_GENETIC,
  CUDD_REORDER_LINEAR,
  CUDD_REORDER_LINEAR_CONVERGE,
  CUDD_REORDER_LAZY_SIFT,
  CUDD_REORDER_EXACT
} Cudd_ReorderingType;

typedef enum {
  CUDD_NO_ERROR = 0,
  CUDD_MEMORY_OUT,
  CUDD_TOO_MANY_NODES,
  CUDD_MAX_MEM_EXCEEDED,
  CUDD_TERMINATION,
  CUDD_INVALID_ARG,
  CUDD_INTERNAL_ERROR
} Cudd_ErrorType;

// Client callbacks, each handed the manager's user data.
typedef void (*DD_LEAF_PRINT_FP)(DdManager*, FILE*, CUDD_VALUE_TYPE, void*);
typedef char* (*DD_LEAF_TOSTRING_FP)(DdManager*, CUDD_VALUE_TYPE, void*);
typedef void (*DD_TYPE_ERROR_FP)(DdManager*, FILE*, CUDD_VALUE_TYPE, void*);
typedef void (*DD_FATAL_ERROR_FP)(DdManager*, FILE*, const char*, void*);
// Whether a leaf value is the client's failure value (none installed: never).
typedef int (*DD_LEAF_IS_FAILURE_FP)(CUDD_VALUE_TYPE);
// Polled by long operations; non-zero abandons the running operation.
typedef int (*DD_INTERRUPT_FP)(DdManager*, void*);
// Leaf operation of Cudd_addApply / Cudd_addAbstract: null fails the call.
typedef CUDD_VALUE_TYPE (*DD_VOP)(CUDD_VALUE_TYPE, CUDD_VALUE_TYPE, void*);
// Visitor of Cudd_addWalkLeaves: (argument, leaf value).
typedef void (*DD_WALK_FP)(void*, CUDD_VALUE_TYPE);

// The leaf value that marks "no value" (see Cudd_addIfThen, Cudd_addElse).
#define CUDD_NO_VALUE (reinterpret_cast<CUDD_VALUE_TYPE>(static_cast<intptr_t>(-100)))

// ---- handles ----
inline DdNode* Cudd_Regular(DdNode* n) {
  return reinterpret_cast<DdNode*>(reinterpret_cast<uintptr_t>(n) & ~uintptr_t(1));
}
inline DdNode* Cudd_Not(DdNode* n) {
  return reinterpret_cast<DdNode*>(reinterpret_cast<uintptr_t>(n) ^ uintptr_t(1));
}
inline DdNode* Cudd_NotCond(DdNode* n, int c) {
  return reinterpret_cast<DdNode*>(reinterpret_cast<uintptr_t>(n) ^ uintptr_t(c != 0));
}
inline DdNode* Cudd_Complement(DdNode* n) {
  return reinterpret_cast<DdNode*>(reinterpret_cast<uintptr_t>(n) | uintptr_t(1));
}
inline int Cudd_IsComplement(DdNode* n) {
  return static_cast<int>(reinterpret_cast<uintptr_t>(n) & uintptr_t(1));
}
inline int Cudd_IsConstant(DdNode* n) {
  return Cudd_Regular(n)->index == CUDD_CONST_INDEX;
}
// Children as stored in the regular node (the handle's complement not applied).
inline DdNode* Cudd_T(DdNode* n) {
  return Cudd_Regular(n)->type.kids.T;
}
inline DdNode* Cudd_E(DdNode* n) {
  return Cudd_Regular(n)->type.kids.E;
}
inline CUDD_VALUE_TYPE Cudd_V(DdNode* n) {
  return Cudd_Regular(n)->type.value;
}
unsigned int Cudd_NodeReadIndex(DdNode* node);

// ---- manager ----
// Exactly as described at the top of this file. maxMemory 0 takes the soft
// data-size limit of the process. 0 unique or cache slots take small
// defaults. Returns null on failure.
DdManager* Cudd_Init(unsigned int numVars, unsigned int numVarsZ, unsigned int numSlots,
                     unsigned int cacheSize, unsigned long maxMemory, CUDD_VALUE_TYPE zero,
                     CUDD_VALUE_TYPE one, CUDD_VALUE_TYPE falseValue, CUDD_VALUE_TYPE trueValue,
                     DD_LEAF_PRINT_FP leafPrinter, DD_LEAF_TOSTRING_FP leafToString,
                     DD_TYPE_ERROR_FP typeError, DD_FATAL_ERROR_FP fatalError, void* userData);
void Cudd_Quit(DdManager* dd);

void Cudd_SetLeafIsFailure(DdManager* dd, DD_LEAF_IS_FAILURE_FP pred);
void Cudd_SetInterruptHook(DdManager* dd, DD_INTERRUPT_FP hook, void* arg);
void* Cudd_ReadUserData(DdManager* dd);
DD_LEAF_TOSTRING_FP Cudd_ReadLeafToString(DdManager* dd);
FILE* Cudd_ReadStdout(DdManager* dd);
void Cudd_SetStdout(DdManager* dd, FILE* fp);
FILE* Cudd_ReadStderr(DdManager* dd);
void Cudd_SetStderr(DdManager* dd, FILE* fp);
Cudd_ErrorType Cudd_ReadErrorCode(DdManager* dd);
void Cudd_ClearErrorCode(DdManager* dd);

DdNode* Cudd_ReadTrue(DdManager* dd);
DdNode* Cudd_ReadFalse(DdManager* dd);
DdNode* Cudd_ReadLogicFalse(DdManager* dd);
DdNode* Cudd_ReadOne(DdManager* dd);
DdNode* Cudd_ReadZero(DdManager* dd);
DdNode* Cudd_ReadBackground(DdManager* dd);
DdNode* Cudd_ReadZddTrue(DdManager* dd, int i);

int Cudd_ReadSize(DdManager* dd);
int Cudd_ReadZddSize(DdManager* dd);
int Cudd_ReadPerm(DdManager* dd, int index);    // -1 when out of range
int Cudd_ReadInvPerm(DdManager* dd, int level); // -1 when out of range

// ---- references and collection ----
void Cudd_Ref(DdNode* n);
void Cudd_RecursiveDeref(DdManager* dd, DdNode* n);
void Cudd_IterDerefBdd(DdManager* dd, DdNode* n);
void Cudd_Deref(DdNode* n);
DdHalfWord Cudd_ReadRefCount(DdNode* n);
int Cudd_CheckZeroRef(DdManager* dd);   // collects first, then counts
long Cudd_ReadKeys(DdManager* dd);      // nodes in the store (dead ones included)
long Cudd_ReadDead(DdManager* dd);      // unreferenced nodes not yet reclaimed
long Cudd_ReadNodeCount(DdManager* dd); // live nodes
int Cudd_GarbageCollect(DdManager* dd); // explicit collection; returns nodes freed
void Cudd_EnableGarbageCollection(DdManager* dd);
void Cudd_DisableGarbageCollection(DdManager* dd);
int Cudd_GarbageCollectionEnabled(DdManager* dd);
void Cudd_TurnOnCountDead(DdManager* dd);
void Cudd_TurnOffCountDead(DdManager* dd);
int Cudd_DeadAreCounted(DdManager* dd);
int Cudd_ReadGarbageCollections(DdManager* dd);
long Cudd_ReadMemoryInUse(DdManager* dd);
long Cudd_ReadPeakMemory(DdManager* dd);

// ---- BDDs ----
DdNode* Cudd_bddIthVar(DdManager* dd, int i);
DdNode* Cudd_bddNewVar(DdManager* dd);
DdNode* Cudd_bddIte(DdManager* dd, DdNode* f, DdNode* g, DdNode* h);
DdNode* Cudd_bddAnd(DdManager* dd, DdNode* f, DdNode* g);
DdNode* Cudd_bddOr(DdManager* dd, DdNode* f, DdNode* g);
DdNode* Cudd_bddNand(DdManager* dd, DdNode* f, DdNode* g);
DdNode* Cudd_bddNor(DdManager* dd, DdNode* f, DdNode* g);
DdNode* Cudd_bddXor(DdManager* dd, DdNode* f, DdNode* g);
DdNode* Cudd_bddXnor(DdManager* dd, DdNode* f, DdNode* g);
int Cudd_bddLeq(DdManager* dd, DdNode* f, DdNode* g);
DdNode* Cudd_bddExistAbstract(DdManager* dd, DdNode* f, DdNode* cube);
DdNode* Cudd_bddUnivAbstract(DdManager* dd, DdNode* f, DdNode* cube);
DdNode* Cudd_bddAndAbstract(DdManager* dd, DdNode* f, DdNode* g, DdNode* cube);
DdNode* Cudd_bddPermute(DdManager* dd, DdNode* f, int* permut);
DdNode* Cudd_bddSwapVariables(DdManager* dd, DdNode* f, DdNode** x, DdNode** y, int n);
DdNode* Cudd_bddCompose(DdManager* dd, DdNode* f, DdNode* g, int v);
DdNode* Cudd_bddRestrict(DdManager* dd, DdNode* f, DdNode* c);
DdNode* Cudd_bddConstrain(DdManager* dd, DdNode* f, DdNode* c);
DdNode* Cudd_Cofactor(DdManager* dd, DdNode* f, DdNode* cube);
DdNode* Cudd_Support(DdManager* dd, DdNode* f);
int Cudd_SupportSize(DdManager* dd, DdNode* f);
int Cudd_DagSize(DdNode* f);
double Cudd_CountMinterm(DdManager* dd, DdNode* f, int nvars); // -1 when memory runs out
double Cudd_CountPath(DdNode* f);
DdNode* Cudd_bddMakePrime(DdManager* dd, DdNode* cube, DdNode* f);
DdNode* Cudd_LargestCube(DdManager* dd, DdNode* f, int* length);
DdNode* Cudd_FindEssential(DdManager* dd, DdNode* f);
DdNode* Cudd_bddCubeDiff(DdManager* dd, DdNode* a, DdNode* b);
int Cudd_BddGetLowestVar(DdManager* dd, DdNode* f);
DdNode* Cudd_bddComputeCube(DdManager* dd, DdNode** vars, int* phase, int n);
DdNode* Cudd_CubeArrayToBdd(DdManager* dd, int* array);

// ---- ADDs over client leaves ----
DdNode* Cudd_addConst(DdManager* dd, CUDD_VALUE_TYPE value);
DdNode* Cudd_addIthVar(DdManager* dd, int i);
DdNode* Cudd_addNewVarAtLevel(DdManager* dd, int level);
DdNode* Cudd_addIte(DdManager* dd, DdNode* f, DdNode* g, DdNode* h);
DdNode* Cudd_addApply(DdManager* dd, DD_VOP op, DdNode* f, DdNode* g, void* userData);
DdNode* Cudd_addAnd(DdManager* dd, DdNode* f, DdNode* g);
DdNode* Cudd_addOr(DdManager* dd, DdNode* f, DdNode* g);
DdNode* Cudd_addXor(DdManager* dd, DdNode* f, DdNode* g);
DdNode* Cudd_addNot(DdManager* dd, DdNode* f);
void Cudd_addAccumulateAnd(DdManager* dd, DdNode** f, DdNode* g);
DdNode* Cudd_addAbstract(DdManager* dd, DD_VOP op, DdNode* f, DdNode* cube, void* userData);
DdNode* Cudd_addIfThen(DdManager* dd, DdNode* c, DdNode* v);
DdNode* Cudd_addElse(DdManager* dd, DdNode* f, DdNode* fallback);
CUDD_VALUE_TYPE Cudd_add_value(DdNode* f);
void Cudd_addWalkLeaves(DdManager* dd, DD_WALK_FP visitor, DdNode* f, void* arg);
DdNode* Cudd_addBddBooleanMap(DdManager* dd, DdNode* f);
DdNode* Cudd_BddToAdd(DdManager* dd, DdNode* f);
DdNode* Cudd_BddTo01Add(DdManager* dd, DdNode* f);
DdNode* Cudd_addCubeDiff(DdManager* dd, DdNode* a, DdNode* b);
DdNode* Cudd_addPermute(DdManager* dd, DdNode* f, int* permut);
DdNode* Cudd_addRestrict(DdManager* dd, DdNode* f, DdNode* c);
// Numeric complement: not available for client leaves. Reports through the
// fatal-error handler and returns null.
DdNode* Cudd_addCmpl(DdManager* dd, DdNode* f);

// ---- picking and cubes ----
// Cube generator. Enumeration order is fixed: depth first from the root,
// the else branch before the then branch at every node, so cubes come out
// in lexicographic order of their values by level (0 before 1). `cube` has
// one entry per variable index: 0, 1 or 2 (absent). For BDDs the cubes of
// the logical one are listed; for ADDs the paths to leaves other than the
// background (FALSE) leaf.
DdGen* Cudd_FirstCube(DdManager* dd, DdNode* f, int** cube, CUDD_VALUE_TYPE* value);
int Cudd_NextCube(DdGen* gen, int** cube, CUDD_VALUE_TYPE* value);
int Cudd_GenFree(DdGen* gen);
int Cudd_IsGenEmpty(DdGen* gen);
int Cudd_bddPickOneCubeNR(DdManager* dd, DdNode* f, char* string);
int Cudd_bddPickOneCube(DdManager* dd, DdNode* f, char* string);
DdNode* Cudd_bddPickOneMintermNR(DdManager* dd, DdNode* f, DdNode** vars, int n);
DdNode* Cudd_bddPickOneMinterm(DdManager* dd, DdNode* f, DdNode** vars, int n);
// Every minterm of f over vars[0..n-1], referenced, into result[0..]. At
// most `capacity` rows are written; more rows fail the call. Returns 0 on
// success, 1 on error (nothing is left referenced then).
int Cudd_PickAllTerms(DdManager* dd, DdNode* f, DdNode** vars, int n, DdNode** result,
                      int capacity);
void Cudd_Srandom(long seed);
long Cudd_Random();

// ---- variable order and reordering ----
int Cudd_ShuffleHeap(DdManager* dd, int* permutation);
int Cudd_ReduceHeap(DdManager* dd, Cudd_ReorderingType heuristic, int minsize);
// Enables automatic reordering; 0 (same) keeps the recorded method. Returns
// 1, or 0 for an invalid method code (nothing changes then).
int Cudd_AutodynEnable(DdManager* dd, Cudd_ReorderingType method);
void Cudd_AutodynDisable(DdManager* dd); // keeps the recorded method
int Cudd_ReorderingStatus(DdManager* dd, Cudd_ReorderingType* method);
int Cudd_ReorderingReporting(DdManager* dd);
int Cudd_ReadReorderings(DdManager* dd);
long Cudd_ReadReorderingTime(DdManager* dd);
unsigned int Cudd_ReadNextReordering(DdManager* dd);
void Cudd_SetNextReordering(DdManager* dd, unsigned int next);
int Cudd_AutodynEnableZdd(DdManager* dd, Cudd_ReorderingType method);
void Cudd_AutodynDisableZdd(DdManager* dd);
int Cudd_ReorderingStatusZdd(DdManager* dd, Cudd_ReorderingType* method);
void Cudd_zddRealignEnable(DdManager* dd);
void Cudd_zddRealignDisable(DdManager* dd);
int Cudd_zddRealignmentEnabled(DdManager* dd);
void Cudd_bddRealignEnable(DdManager* dd);
void Cudd_bddRealignDisable(DdManager* dd);
int Cudd_bddRealignmentEnabled(DdManager* dd);
MtrNode* Cudd_MakeTreeNode(DdManager* dd, unsigned int low, unsigned int size, unsigned int type);
MtrNode* Cudd_ReadTree(DdManager* dd);
void Cudd_FreeTree(DdManager* dd);

// ---- parameters ----
unsigned int Cudd_ReadMaxCacheHard(DdManager* dd);
void Cudd_SetMaxCacheHard(DdManager* dd, unsigned int mc);
unsigned int Cudd_ReadMinHit(DdManager* dd);
void Cudd_SetMinHit(DdManager* dd, unsigned int hr);
unsigned int Cudd_ReadLooseUpTo(DdManager* dd);
void Cudd_SetLooseUpTo(DdManager* dd, unsigned int lut);
int Cudd_ReadSiftMaxVar(DdManager* dd);
void Cudd_SetSiftMaxVar(DdManager* dd, int smv);
int Cudd_ReadSiftMaxSwap(DdManager* dd);
void Cudd_SetSiftMaxSwap(DdManager* dd, int sms);
double Cudd_ReadMaxGrowth(DdManager* dd);
void Cudd_SetMaxGrowth(DdManager* dd, double mg);
int Cudd_ReadGroupcheck(DdManager* dd);
void Cudd_SetGroupcheck(DdManager* dd, int gc);
int Cudd_ReadRecomb(DdManager* dd);
void Cudd_SetRecomb(DdManager* dd, int recomb);
int Cudd_ReadSymmviolation(DdManager* dd);
void Cudd_SetSymmviolation(DdManager* dd, int symmviolation);
int Cudd_ReadArcviolation(DdManager* dd);
void Cudd_SetArcviolation(DdManager* dd, int arcviolation);
int Cudd_ReadPopulationSize(DdManager* dd);
void Cudd_SetPopulationSize(DdManager* dd, int populationSize);
int Cudd_ReadNumberXovers(DdManager* dd);
void Cudd_SetNumberXovers(DdManager* dd, int numberXovers);
unsigned int Cudd_ReadCacheSlots(DdManager* dd);

// ---- output ----
int Cudd_DumpDot(DdManager* dd, int n, DdNode** f, char** inames, char** onames, FILE* fp);
int Cudd_DumpDaVinci(DdManager* dd, int n, DdNode** f, char** inames, char** onames, FILE* fp);
int Cudd_DumpDDcal(DdManager* dd, int n, DdNode** f, char** inames, char** onames, FILE* fp);
int Cudd_DumpBlif(DdManager* dd, int n, DdNode** f, char** inames, char** onames, char* mname,
                  FILE* fp);
int Cudd_DumpBlifBody(DdManager* dd, int n, DdNode** f, char** inames, char** onames, FILE* fp);
int Cudd_PrintMinterm(DdManager* dd, DdNode* f);
int Cudd_PrintInfo(DdManager* dd, FILE* fp);
