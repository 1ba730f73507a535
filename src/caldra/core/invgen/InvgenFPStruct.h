// The records the invariant-analysis program is written from: the analysis
// graph (InvgenCfg: vertices are locations, edges are hyperedges carrying a
// parallel assignment), its hyperedges (InvgenHEdge) and the fixpoint
// structure (InvgenFPStruct) that owns the graph with the analysis options,
// the variable environment, the domain constraints, the initial and
// invariant assignments and the fresh variables.
//
//   InvgenFPStruct_ptr fp = InvgenFPStruct_create(0, smv_name);
//   InvgenFPStruct_set_environment(fp, env, numeric_vars);
//   InvgenFPStruct_encode_transitions(fp, env, automaton);
//   ... Invgen_dump_analysis_setup(env, fp, file) ...
//   InvgenFPStruct_destroy(fp);
//
// Every text is an interned string. The fields called stacks keep their
// entries in push order; readers take them newest first (from the back).
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/UStringMgr.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class AbstractAutomaton;
typedef AbstractAutomaton* AbstractAutomaton_ptr;

typedef std::vector<string_ptr> InvgenStack;

class InvgenHEdge {
public:
  int id = 0;
  int start = 0;
  int end = 0;
  InvgenStack lhs; // in step with rhs
  InvgenStack rhs;
  void* rel_trans = nullptr; // never set in this system
};
typedef InvgenHEdge* InvgenHEdge_ptr;

InvgenHEdge_ptr InvgenHEdge_create(int id, int start, int end, string_ptr lhs, string_ptr rhs,
                                   void* rel_trans);
void InvgenHEdge_destroy(InvgenHEdge_ptr self);
void InvgenHEdge_update_assign(InvgenHEdge_ptr self, string_ptr lhs, string_ptr rhs);
int InvgenHEdge_get_id(const InvgenHEdge* self);
int InvgenHEdge_get_start(const InvgenHEdge* self);
void InvgenHEdge_set_start(InvgenHEdge_ptr self, int start);
int InvgenHEdge_get_end(const InvgenHEdge* self);
void InvgenHEdge_set_end(InvgenHEdge_ptr self, int end);
void* InvgenHEdge_get_rel_trans(const InvgenHEdge* self);

class InvgenCfg {
public:
  int size = -1;                                        // the highest vertex bound
  std::vector<string_ptr> loc2expr;                     // printed expression per location
  std::map<std::pair<int, int>, InvgenHEdge_ptr> index; // (start, end) to its edge
  std::vector<std::pair<int, int>> all_bare_edges;      // creation order
  std::vector<std::unique_ptr<InvgenHEdge>> all_edges;  // creation order, owned
};
typedef InvgenCfg* InvgenCfg_ptr;

InvgenCfg_ptr InvgenCfg_create();
void InvgenCfg_destroy(InvgenCfg_ptr self);
int InvgenCfg_get_size(const InvgenCfg* self);
void InvgenCfg_set_max_vertex_bound(InvgenCfg_ptr self, int bound);
int InvgenCfg_get_new_validation_vertex(InvgenCfg_ptr self);
void InvgenCfg_add_assigned_trans(InvgenCfg_ptr self, int start, int end, string_ptr lhs,
                                  string_ptr rhs);
void InvgenCfg_add_epsilon_edge(InvgenCfg_ptr self, int start, int end);

// One edge as the program writes it: identifier, start and end minus one,
// and its assignments in the order they were added.
struct InvgenEdgeText {
  string_ptr id;
  string_ptr start;
  string_ptr end;
  std::vector<std::pair<string_ptr, string_ptr>> assigns;
};

// A fresh variable: its analysis name, its model name and the set or range
// it replaces.
struct InvgenFreshVar {
  string_ptr name;
  node_ptr model_name;
  node_ptr domain;
};

class InvgenFPStruct {
public:
  string_ptr smv_file = nullptr;
  int bddtype = 0;
  int apron_man = 0;
  int iteration_strategy = 0;
  int widening_start = 1;
  int widening_descend = 2;
  std::vector<InvgenFreshVar> pairs_newvardomain;
  int original_size = 0;
  InvgenCfg cfg;
  std::vector<std::pair<string_ptr, int>> environment; // stack: (name, 1 when real)
  InvgenStack var_domains;
  InvgenStack var_names;
  InvgenStack nextvar_names;
  InvgenStack init_lhs;
  InvgenStack init_rhs;
  int init_dependency_depth = -1;
  InvgenStack INIT_constraints;
  InvgenStack invar_lhs;
  InvgenStack invar_rhs;
  int invar_dependency_depth = -1;
  std::unique_ptr<std::vector<std::pair<string_ptr, string_ptr>>> bare_edges; // newest first
  std::unique_ptr<std::vector<InvgenEdgeText>> edges;                         // newest first
};
typedef InvgenFPStruct* InvgenFPStruct_ptr;

InvgenFPStruct_ptr InvgenFPStruct_create(int manager, string_ptr smv_file);
void InvgenFPStruct_destroy(InvgenFPStruct_ptr self);
const char* InvgenFPStruct_get_smv_file_chars(const InvgenFPStruct* self);
int InvgenFPStruct_get_cfg_size(const InvgenFPStruct* self);
void InvgenFPStruct_set_original_size(InvgenFPStruct_ptr self, int size);
// Prints each of the count expressions with the model printer.
void InvgenFPStruct_set_cfg_loc2expr(InvgenFPStruct_ptr self, TesselEnv_ptr env,
                                     const node_ptr* exprs, int count);

// The numeric variables (a cons-free vector of variable names) give the
// environment, the domains and the assignments; each adding operation
// returns the fresh variables its filtering made.
void InvgenFPStruct_set_environment(InvgenFPStruct_ptr self, TesselEnv_ptr env,
                                    const std::vector<node_ptr>& numeric_vars);
void InvgenFPStruct_add_var_domains(InvgenFPStruct_ptr self, TesselEnv_ptr env,
                                    const std::vector<node_ptr>& numeric_vars);
std::vector<InvgenFreshVar>
InvgenFPStruct_add_init_assign(InvgenFPStruct_ptr self, TesselEnv_ptr env,
                               const std::vector<node_ptr>& numeric_vars, int* counter);
std::vector<InvgenFreshVar>
InvgenFPStruct_add_invar_assign(InvgenFPStruct_ptr self, TesselEnv_ptr env,
                                const std::vector<node_ptr>& numeric_vars, int* counter);
std::vector<InvgenFreshVar> InvgenFPStruct_add_INIT_constraints(InvgenFPStruct_ptr self,
                                                                TesselEnv_ptr env, int* counter);
void InvgenFPStruct_encode_transitions(InvgenFPStruct_ptr self, TesselEnv_ptr env,
                                       AbstractAutomaton_ptr automaton);
// The edge texts, built once and cached (newest edge first).
const std::vector<InvgenEdgeText>& InvgenFPStruct_get_cfg_edges(InvgenFPStruct_ptr self,
                                                                TesselEnv_ptr env);
const std::vector<std::pair<string_ptr, string_ptr>>&
InvgenFPStruct_get_cfg_bare_edges(InvgenFPStruct_ptr self, TesselEnv_ptr env);

// The constraint text of a name over a domain (a set, a range or a
// constant), as the program's constrain function reads it.
string_ptr invgen_domain_constraint(TesselEnv_ptr env, const char* name, node_ptr domain);
