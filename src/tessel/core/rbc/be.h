// The Boolean-expression layer: what the time-indexed encoder, the BE
// machine, the SAT trace executors and bounded model checking build
// formulas with, convert to CNF and read SAT models back through. The only
// back end is the circuit manager, so a be_ptr is a circuit handle.
//
//   Be_Manager_ptr be = Be_RbcManager_Create(env, 0);
//   be_ptr f = Be_And(be, Be_Index2Var(be, 0), Be_Not(be, Be_Index2Var(be, 1)));
//   Be_Cnf_ptr cnf = Be_ConvertToCnf(be, f, 1, RBC_SHERIDAN_CONVERSION);
//   // ... give Be_Cnf_GetClauses(cnf) and the unit Be_Cnf_GetFormulaLiteral(cnf) to a solver
//   Slist_ptr lits = Be_CnfModelToBeModel(be, model); // BE literals of the variables
//   Be_Cnf_Delete(cnf);
//   Be_RbcManager_Delete(be);
//
// Numberings: a BE index is a circuit variable's index (from 0); a BE
// literal is the index plus one, negative for the negation; a CNF literal is
// a CNF variable (Rbc_Convert2Cnf's numbering), negative for the negation.
// The formula literal of a constant is INT_MAX.
#pragma once

#include "tessel/core/rbc/rbc.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

typedef Rbc_t* be_ptr;
typedef void* Be_Spec_ptr;
typedef be_ptr (*Be_Spec2Be_fun)(Be_Spec_ptr spec);
typedef Be_Spec_ptr (*Be_Be2Spec_fun)(be_ptr be);

// The conversions a manager keeps for their next request (beCnf.cpp).
struct BeKeptCnfs;
void be_kept_cnfs_free(BeKeptCnfs* kept);

struct Be_Manager {
  TesselEnv_ptr env;      // the environment
  void* spec_manager;     // the back end's manager (an Rbc_Manager_t)
  void* data;             // the user's pointer, null at creation
  Be_Spec2Be_fun spec2be; // back-end object to expression
  Be_Be2Spec_fun be2spec; // expression to back-end object
  // Made at the first Be_Cnf_keep; emptied when the CNF numbering of the
  // inner vertices is reset.
  std::unique_ptr<BeKeptCnfs, void (*)(BeKeptCnfs*)> kept_cnfs{nullptr, be_kept_cnfs_free};
};
typedef Be_Manager* Be_Manager_ptr;

struct Be_Cnf {
  be_ptr originalProblem = nullptr; // the converted expression
  std::vector<int> vars;            // CNF variables of the expression's variables, as met
  Rbc_Clauses clauses;              // the clauses, clause 0 first
  int maxVarIdx = 0;                // largest CNF variable in use after the conversion
  int formulaLiteral = 0;           // CNF literal standing for the expression
};
typedef Be_Cnf* Be_Cnf_ptr;

void Be_Init();
void Be_Quit();

Be_Manager_ptr Be_Manager_Create(TesselEnv_ptr env, void* spec_manager, Be_Spec2Be_fun spec2be,
                                 Be_Be2Spec_fun be2spec);
void Be_Manager_Delete(Be_Manager_ptr self);
Be_Manager_ptr Be_RbcManager_Create(TesselEnv_ptr env, int capacity);
void Be_RbcManager_Delete(Be_Manager_ptr self);
void Be_RbcManager_Reserve(Be_Manager_ptr self, int size);
void Be_RbcManager_Reset(Be_Manager_ptr self);
// Frees the expressions made after `since` (a point Be_Manager_OpenPoint
// gave) that no root reaches; the kept conversions and the
// circuit manager's tables forget them first. Every expression made since
// and still held must be among the roots or below one. The number freed.
std::size_t Be_Manager_CollectSince(Be_Manager_ptr self, std::uint64_t since,
                                    const std::vector<be_ptr>& roots);
std::uint64_t Be_Manager_OpenPoint(Be_Manager_ptr self);
void Be_Manager_ClosePoints(Be_Manager_ptr self);
TesselEnv_ptr Be_Manager_GetEnvironment(Be_Manager_ptr self);
void* Be_Manager_GetSpecManager(Be_Manager_ptr self);
void* Be_Manager_GetData(Be_Manager_ptr self);
void Be_Manager_SetData(Be_Manager_ptr self, void* data);
be_ptr Be_Manager_Spec2Be(Be_Manager_ptr self, Be_Spec_ptr spec);
Be_Spec_ptr Be_Manager_Be2Spec(Be_Manager_ptr self, be_ptr be);

be_ptr Be_Truth(Be_Manager_ptr self);
be_ptr Be_Falsity(Be_Manager_ptr self);
bool Be_IsTrue(Be_Manager_ptr self, be_ptr f);
bool Be_IsFalse(Be_Manager_ptr self, be_ptr f);
bool Be_IsConstant(Be_Manager_ptr self, be_ptr f);
be_ptr Be_Not(Be_Manager_ptr self, be_ptr f);
be_ptr Be_And(Be_Manager_ptr self, be_ptr a, be_ptr b);
be_ptr Be_Or(Be_Manager_ptr self, be_ptr a, be_ptr b);
be_ptr Be_Xor(Be_Manager_ptr self, be_ptr a, be_ptr b);
be_ptr Be_Iff(Be_Manager_ptr self, be_ptr a, be_ptr b);
be_ptr Be_Implies(Be_Manager_ptr self, be_ptr a, be_ptr b);
be_ptr Be_Ite(Be_Manager_ptr self, be_ptr c, be_ptr t, be_ptr e);

// The variable of a BE index, made when missing.
be_ptr Be_Index2Var(Be_Manager_ptr self, int index);
// The BE index of a variable expression, -1 for any other expression.
int Be_Var2Index(Be_Manager_ptr self, be_ptr var);

// A constant unchanged; otherwise Rbc_LogicalShift.
be_ptr Be_LogicalShiftVar(Be_Manager_ptr self, be_ptr f, int shift, const int* log2phy,
                          const int* phy2log);
// Rbc_LogicalSubst; f must not be a constant.
be_ptr Be_LogicalVarSubst(Be_Manager_ptr self, be_ptr f, const int* subst, const int* log2phy,
                          const int* phy2log);

// A new CNF record of f (polarity 1, 0 or -1; algorithm 1 tseitin, 2 sheridan).
Be_Cnf_ptr Be_ConvertToCnf(Be_Manager_ptr self, be_ptr f, int polarity,
                           Rbc_2CnfAlgorithm algorithm);
// A new list of the BE literals of the CNF literals that stand for circuit
// variables, in reverse order of the model.
Slist_ptr Be_CnfModelToBeModel(Be_Manager_ptr self, Slist_ptr cnfModel);
int Be_CnfLiteral2BeLiteral(Be_Manager_ptr self, int cnfLiteral);
int Be_BeLiteral2CnfLiteral(Be_Manager_ptr self, int beLiteral);
int Be_BeLiteral2BeIndex(Be_Manager_ptr self, int beLiteral);
int Be_BeIndex2BeLiteral(Be_Manager_ptr self, int beIndex);
int Be_BeIndex2CnfLiteral(Be_Manager_ptr self, int beIndex);
bool Be_CnfLiteral_IsSignPositive(Be_Manager_ptr self, int cnfLiteral);
bool Be_BeLiteral_IsSignPositive(Be_Manager_ptr self, int beLiteral);
int Be_CnfLiteral_Negate(Be_Manager_ptr self, int cnfLiteral);
int Be_BeLiteral_Negate(Be_Manager_ptr self, int beLiteral);

Be_Cnf_ptr Be_Cnf_Create(be_ptr f);
void Be_Cnf_Delete(Be_Cnf_ptr self);
be_ptr Be_Cnf_GetOriginalProblem(const Be_Cnf_ptr self);
Rbc_Clauses* Be_Cnf_GetClauses(const Be_Cnf_ptr self);
const std::vector<int>& Be_Cnf_GetVarsList(const Be_Cnf_ptr self);
int Be_Cnf_GetMaxVarIndex(const Be_Cnf_ptr self);
int Be_Cnf_GetFormulaLiteral(const Be_Cnf_ptr self);
std::size_t Be_Cnf_GetClausesNumber(const Be_Cnf_ptr self);
std::size_t Be_Cnf_GetVarsNumber(const Be_Cnf_ptr self);
void Be_Cnf_SetMaxVarIndex(Be_Cnf_ptr self, int index);
void Be_Cnf_SetFormulaLiteral(Be_Cnf_ptr self, int literal);
// The positive compact conversion of an expression (inlined first when
// inlined), kept for later requests of the same expression: kept clauses
// name the same vertex variables as a new conversion would, and extra
// variables of their own, which no other conversion names. A solver that
// does not know the kept formula literal's variable has none of the kept
// clauses, and takes them as it would take a new conversion's. Null when
// none is kept; Be_Cnf_keep takes cnf over (deleted when one is kept for
// the key already; the kept ones are all let go when their clauses would
// pass their bound) and drops its variable list.
Be_Cnf_ptr Be_Cnf_find_kept(Be_Manager_ptr self, be_ptr key, bool inlined);
void Be_Cnf_keep(Be_Manager_ptr self, be_ptr key, bool inlined, Be_Cnf_ptr cnf);
// Removes from every clause each literal that occurs earlier in it.
void Be_Cnf_RemoveDuplicateLiterals(Be_Cnf_ptr self);
// The clause and variable counts, the largest variable, the mean and the
// largest clause size, each line after the prefix (mean 0.00 without clauses).
void Be_Cnf_PrintStat(const Be_Cnf_ptr self, FILE* stream, const char* prefix);

// A constant unchanged; otherwise the inlined expression, with the
// conjunction of the definitions when add_conj.
be_ptr Be_apply_inlining(Be_Manager_ptr self, be_ptr f, bool add_conj);
void Be_DumpDavinci(Be_Manager_ptr self, be_ptr f, FILE* stream);
void Be_DumpGdl(Be_Manager_ptr self, be_ptr f, FILE* stream);
void Be_DumpSexpr(Be_Manager_ptr self, be_ptr f, FILE* stream);
void Be_PrintStats(Be_Manager_ptr self, int cluster_size, FILE* stream);
