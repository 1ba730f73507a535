// Reduced Boolean circuits: the representation behind the Boolean
// expressions of SAT-based checking. A circuit is a handle of the DAG store
// whose lowest bit is the negation; vertices are the constant, variables by
// index, two-input conjunctions and equivalences, and if-then-else. The
// constructors simplify as they build, and hash-consing makes equal
// sub-circuits the same handle.
//
//   Rbc_Manager_t* m = Rbc_ManagerAlloc(env, 10);
//   Rbc_t* f = Rbc_MakeAnd(m, Rbc_GetIthVar(m, 1), Rbc_MakeNot(m, Rbc_GetIthVar(m, 2)), RBC_FALSE);
//   Rbc_OutputSexpr(m, f, stdout);                // (AND X1 (NOT X2))
//   Rbc_Clauses clauses;
//   std::vector<int> vars;
//   int lit;
//   int max = Rbc_Convert2Cnf(m, f, 0, RBC_SHERIDAN_CONVERSION, &clauses, &vars, &lit);
//   Rbc_ManagerFree(m);                           // every circuit goes with it
//
// Circuits are never freed one by one: a collection frees what was made
// since a point and is no longer reached (Rbc_ManagerCollectBegin).
// Children of conjunctions and equivalences stand in the order of their
// vertices' creation, so CNF numbering and dumps repeat from run to run.
#pragma once

#include "tessel/core/rbc/dag/dag.h"
#include "tessel/core/utils/Slist.h"

#include <cstddef>
#include <cstdio>
#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

typedef Dag_Vertex Rbc_t;
struct Rbc_Manager;
typedef Rbc_Manager Rbc_Manager_t;
typedef Dag_DfsFunctions Rbc_DfsFunctions_t;

typedef int Rbc_Bool_c;
enum { RBC_FALSE = 0, RBC_TRUE = 1 };

// Vertex kinds.
enum { RBCTOP = 0, RBCVAR = 1, RBCAND = 2, RBCIFF = 3, RBCITE = 4 };

// The CNF conversion algorithms.
enum Rbc_2CnfAlgorithm {
  RBC_INVALID_CONVERSION = 0,
  RBC_TSEITIN_CONVERSION = 1,
  RBC_SHERIDAN_CONVERSION = 2,
};

// ---- Manager ----------------------------------------------------------------

// Null for a negative capacity.
Rbc_Manager_t* Rbc_ManagerAlloc(TesselEnv_ptr env, int capacity);
// Grows the variable table to exactly size entries when size exceeds the capacity.
void Rbc_ManagerReserve(Rbc_Manager_t* rbcm, int size);
int Rbc_ManagerCapacity(Rbc_Manager_t* rbcm);
void Rbc_ManagerFree(Rbc_Manager_t* rbcm);
// Forgets the fresh CNF numbers of inner vertices and extra variables
// (variables keep theirs); later conversions number above the previous
// largest.
void Rbc_ManagerReset(Rbc_Manager_t* rbcm);
void Rbc_ManagerGC(Rbc_Manager_t* rbcm);
// Collection of the circuits made after a point (see Dag_CollectBegin):
// Rbc_ManagerOpenPoint marks the point (Rbc_ManagerClosePoints once no
// collection follows); Rbc_ManagerCollectBegin finds the vertices made
// since that no root reaches (their number: none, nothing to finish), and
// makes the manager's own tables forget them (the inlining results that
// hold one, the inverse CNF numbering); the caller then makes its own
// caches forget every vertex Rbc_IsDying answers true for, and
// Rbc_ManagerCollectFinish frees them (their number). Every handle made
// after the point and kept by anyone must be among the roots or below one;
// nothing may be built between the two calls. CNF numbers stay with the
// vertices that keep them.
std::uint64_t Rbc_ManagerOpenPoint(Rbc_Manager_t* rbcm);
void Rbc_ManagerClosePoints(Rbc_Manager_t* rbcm);
std::size_t Rbc_ManagerCollectBegin(Rbc_Manager_t* rbcm, std::uint64_t since,
                                    const std::vector<Rbc_t*>& roots);
bool Rbc_IsDying(Rbc_t* f);
std::size_t Rbc_ManagerCollectFinish(Rbc_Manager_t* rbcm);
TesselEnv_ptr Rbc_ManagerGetEnvironment(Rbc_Manager_t* rbcm);
void Rbc_pkg_init();
void Rbc_pkg_quit();

// ---- Constants, variables, constructors ---------------------------------------

Rbc_t* Rbc_GetOne(Rbc_Manager_t* rbcm);
Rbc_t* Rbc_GetZero(Rbc_Manager_t* rbcm);
bool Rbc_IsConstant(Rbc_Manager_t* rbcm, Rbc_t* f);
// The variable of a non-negative index, made (and the table grown to index
// + 1 entries) when missing.
Rbc_t* Rbc_GetIthVar(Rbc_Manager_t* rbcm, int index);

Rbc_t* Rbc_MakeNot(Rbc_Manager_t* rbcm, Rbc_t* f);
// Each constructor returns its result negated when sign is RBC_TRUE.
Rbc_t* Rbc_MakeAnd(Rbc_Manager_t* rbcm, Rbc_t* left, Rbc_t* right, Rbc_Bool_c sign);
Rbc_t* Rbc_MakeOr(Rbc_Manager_t* rbcm, Rbc_t* left, Rbc_t* right, Rbc_Bool_c sign);
Rbc_t* Rbc_MakeIff(Rbc_Manager_t* rbcm, Rbc_t* left, Rbc_t* right, Rbc_Bool_c sign);
Rbc_t* Rbc_MakeXor(Rbc_Manager_t* rbcm, Rbc_t* left, Rbc_t* right, Rbc_Bool_c sign);
Rbc_t* Rbc_MakeIte(Rbc_Manager_t* rbcm, Rbc_t* c, Rbc_t* t, Rbc_t* e, Rbc_Bool_c sign);

// ---- Accessors (the handle's own negation is not applied) ----------------------

// The first / last child handle, or f itself for a vertex without children.
Rbc_t* Rbc_GetLeftOpnd(Rbc_t* f);
Rbc_t* Rbc_GetRightOpnd(Rbc_t* f);
// The index of a variable, -1 for any other vertex.
int Rbc_GetVarIndex(Rbc_t* f);
void Rbc_Mark(Rbc_Manager_t* rbcm, Rbc_t* f);
void Rbc_Unmark(Rbc_Manager_t* rbcm, Rbc_t* f);
bool Rbc_is_top(Rbc_t* f);
bool Rbc_is_var(Rbc_t* f);
bool Rbc_is_and(Rbc_t* f);
bool Rbc_is_iff(Rbc_t* f);
bool Rbc_is_ite(Rbc_t* f);
// Whether the handle carries the negation bit.
bool Rbc_IsNegated(Rbc_t* f);

// ---- Traversals ---------------------------------------------------------------

void Rbc_Dfs_exported(Rbc_t* f, Rbc_DfsFunctions_t* visitor, void* arg, Rbc_Manager_t* rbcm);
void Rbc_Dfs_clean_exported(Rbc_t* f, Rbc_Manager_t* rbcm);
// A new list of the variables (plain handles) occurring in f, each once,
// in reverse order of their first completion; reset runs the clean
// traversal first.
Slist_ptr RbcUtils_get_dependencies(Rbc_Manager_t* rbcm, Rbc_t* f, bool reset);

// ---- Substitution (f must not be a constant, save for Rbc_SubstRbc) ------------

// Variable i becomes variable subst[i]; INT_MAX is an internal error.
Rbc_t* Rbc_Subst(Rbc_Manager_t* rbcm, Rbc_t* f, const int* subst);
// Variable i becomes variable log2phy[subst[phy2log[i]]]; INT_MAX is an internal error.
Rbc_t* Rbc_LogicalSubst(Rbc_Manager_t* rbcm, Rbc_t* f, const int* subst, const int* log2phy,
                        const int* phy2log);
// Variable i becomes variable i + shift.
Rbc_t* Rbc_Shift(Rbc_Manager_t* rbcm, Rbc_t* f, int shift);
// Variable i becomes variable log2phy[shift + phy2log[i]].
Rbc_t* Rbc_LogicalShift(Rbc_Manager_t* rbcm, Rbc_t* f, int shift, const int* log2phy,
                        const int* phy2log);
// Variable i becomes the circuit subst[i]; a constant is returned unchanged.
Rbc_t* Rbc_SubstRbc(Rbc_Manager_t* rbcm, Rbc_t* f, Rbc_t* const* subst);
// Variable i becomes the circuit subst[i] where i < n and subst[i] is not
// null, and stays itself otherwise; a constant is returned unchanged.
Rbc_t* Rbc_SubstRbcSparse(Rbc_Manager_t* rbcm, Rbc_t* f, Rbc_t* const* subst, int n);
// Variable i becomes the circuit subst[phy2log[i]].
Rbc_t* Rbc_LogicalSubstRbc(Rbc_Manager_t* rbcm, Rbc_t* f, Rbc_t* const* subst, const int* phy2log);

// ---- CNF conversion ---------------------------------------------------------------

// Clauses in one block of literals, each clause's literals followed by a
// 0. As on a list each clause is pushed onto, clause 0 is the one pushed
// last: clauses are handed on from the newest to the oldest.
struct Rbc_Clauses {
  std::vector<int> literals;       // every clause, 0-terminated
  std::vector<std::size_t> starts; // where each begins, oldest first

  // Makes the n literals clause 0.
  void push(const int* lits, std::size_t n) {
    starts.push_back(literals.size());
    literals.insert(literals.end(), lits, lits + n);
    literals.push_back(0);
  }
  std::size_t size() const { return starts.size(); }
  bool empty() const { return starts.empty(); }
  // Clause i, 0-terminated; valid until the next push.
  int* at(std::size_t i) { return literals.data() + starts[starts.size() - 1 - i]; }
  const int* at(std::size_t i) const { return literals.data() + starts[starts.size() - 1 - i]; }
};

// Converts f: the new clauses are pushed on clauses and the CNF variables
// of f's variables appended to vars, in the order the conversion meets
// them; *literal is the CNF literal standing for f (INT_MAX for a
// constant). Returns the largest CNF variable in use (0 for a constant).
// polarity 1, -1 or 0 says which values of f matter (sheridan only).
int Rbc_Convert2Cnf(Rbc_Manager_t* rbcm, Rbc_t* f, int polarity, Rbc_2CnfAlgorithm algorithm,
                    Rbc_Clauses* clauses, std::vector<int>* vars, int* literal);
int Rbc_Convert2CnfSimple(Rbc_Manager_t* rbcm, Rbc_t* f, Rbc_Clauses* clauses,
                          std::vector<int>* vars, int* literal);
int Rbc_Convert2CnfCompact(Rbc_Manager_t* rbcm, Rbc_t* f, int polarity, Rbc_Clauses* clauses,
                           std::vector<int>* vars, int* literal);
// The key that asks Rbc_get_node_cnf for a new extra variable.
Rbc_t* Rbc_get_extra_var_key(Rbc_Manager_t* rbcm);
// The CNF variable of a vertex, made when missing (*max grows).
int Rbc_get_node_cnf(Rbc_Manager_t* rbcm, Rbc_t* f, int* max);
// The variable index a CNF variable stands for, or -1.
int Rbc_CnfVar2RbcIndex(Rbc_Manager_t* rbcm, int cnfVar);
// The CNF variable of the variable of an index, 0 when it has none yet.
int Rbc_RbcIndex2CnfVar(Rbc_Manager_t* rbcm, int rbcIndex);
Rbc_2CnfAlgorithm Rbc_CnfConversionAlgorithmFromStr(const char* name);
const char* Rbc_CnfConversionAlgorithm2Str(Rbc_2CnfAlgorithm algorithm);
const char* Rbc_CnfGetValidRbc2CnfAlgorithms();

// ---- Dumps and statistics ---------------------------------------------------------

void Rbc_OutputDaVinci(Rbc_Manager_t* rbcm, Rbc_t* f, FILE* stream);
void Rbc_OutputGdl(Rbc_Manager_t* rbcm, Rbc_t* f, FILE* stream);
void Rbc_OutputSexpr(Rbc_Manager_t* rbcm, Rbc_t* f, FILE* stream);
void Rbc_PrintStats(Rbc_Manager_t* rbcm, int cluster_size, FILE* stream);
