// The circuit manager's record, shared by the files of the circuit package.
#pragma once

#include "tessel/core/rbc/rbc.h"

#include <memory>
#include <vector>

struct LRUCache;
struct RbcCnfScratch;
// Frees the compact conversion's scratch (rbcCnf.cpp).
void rbc_cnf_scratch_free(RbcCnfScratch* scratch);

struct Rbc_Manager {
  TesselEnv_ptr env;            // the environment it was made for
  Dag_Manager* dagManager;      // the vertex store, owned
  std::vector<Rbc_t*> varTable; // variables by index, null where not made
  int maxVarIndex = -1;         // highest index whose variable exists
  Rbc_t* one;                   // the constant, plain handle (true)
  Rbc_t* zero;                  // the constant, negated handle (false)
  LRUCache* inliningCache;      // inlining results by circuit
  // By variable index, all null between uses: the images of the
  // substitution the inlining is applying (null: the variable itself).
  std::vector<Rbc_t*> inliningImages;
  // Vertex to CNF variable, indexed by the vertex's creation serial (0: none):
  std::vector<int> rbcNode2cnfVar_model;    // variables numbered by their index
  std::vector<int> rbcNode2cnfVar_fresh;    // vertices given fresh numbers
  std::vector<Rbc_t*> cnfVar2rbcNode_model; // inverse of the model map
  std::vector<Rbc_t*> cnfVar2rbcNode_fresh; // inverse of the fresh map
  int maxUnchangedRbcVariable = 0;          // variables 1..this keep their index as CNF variable
  int maxCnfVariable = 0;                   // highest CNF variable given out
  int stats_vars = 0;                       // variable vertices made
  char extraVarKey = 0; // its address marks extra variables in the fresh inverse map
  // The compact conversion's records and clause graphs, kept between
  // conversions (made at the first one).
  std::unique_ptr<RbcCnfScratch, void (*)(RbcCnfScratch*)> cnfScratch{nullptr,
                                                                      rbc_cnf_scratch_free};
};
