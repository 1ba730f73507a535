// Drawing the flattened model for the uDraw(Graph) viewer: every variable,
// define, assignment and constraint becomes a term of the viewer's term
// representation, operators nodes with edges to their operands, names and
// constants coloured leaves, and shared sub-expressions drawn once (later
// occurrences refer to the node by its identity).
//
//   Compile_WriteFlattenModel_udg(env, out, st, layers, "MODULE main", fh);
//   compile_write_udg_reset_visited(env);
//   compile_write_udg_print_node(env, out, expr, true, true, "");  // one term
//
// Every text inside a term is escaped (a backslash before '"' and '\\'), so
// identifiers holding quotes or backslashes keep the term well formed.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/utils/assoc.h"

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
struct FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;

// Writes one expression's term. closed: a leaf is finished (no edges),
// else left open for the caller's edges; share: a node is drawn with its
// identity the first time and referred to afterwards; edge_color: the
// colour of the operator edges ("" for black). A node kind the printer does
// not draw is an internal error. Answers 0.
int compile_write_udg_print_node(TesselEnv_ptr env, FILE* out, node_ptr expr, bool closed,
                                 bool share, const char* edge_color);
// Forgets the nodes drawn so far; every write of a whole model starts so.
void compile_write_udg_reset_visited(TesselEnv_ptr env);

// The whole flat model as one list of terms (then the fairness conditions,
// the PSL comments and the introduced defines, as text after the list).
void Compile_WriteFlattenModel_udg(TesselEnv_ptr env, FILE* out, SymbTable_ptr st,
                                   const array_t* layer_names, const char* fsm_name,
                                   FlatHierarchy_ptr hierarchy);
// The variables, defines, assignments and constraints only, nothing shared
// through introduced defines.
void Compile_WriteFlattenFsm_udg(TesselEnv_ptr env, FILE* out, SymbTable_ptr st,
                                 const array_t* layer_names, const char* fsm_name,
                                 FlatHierarchy_ptr hierarchy);
// The PSL properties as comments only.
void Compile_WriteFlattenSpecs_udg(TesselEnv_ptr env, FILE* out, SymbTable_ptr st,
                                   FlatHierarchy_ptr hierarchy);

// Counting and conversion of the uDraw writers: as Compile_make_dag_info and
// Compile_convert_to_dag, with temporal operators shareable.
node_ptr Compile_make_dag_info_udg(TesselEnv_ptr env, node_ptr expr, hash_ptr occurrences);
node_ptr Compile_convert_to_dag_udg(TesselEnv_ptr env, SymbTable_ptr st, node_ptr expr,
                                    hash_ptr occurrences, hash_ptr defines);
// As Compile_print_array_define.
void Compile_print_array_define_udg(TesselEnv_ptr env, FILE* out, node_ptr body);
