// The DAG form of expressions written as text: a sub-expression that occurs
// often enough, or that is deep enough and occurs at least twice, is
// replaced by a fresh identifier "__exprN" whose definition is written once,
// after the expressions, as a DEFINE.
//
//   hash_ptr occurrences = new_assoc(), defines = new_assoc();
//   Compile_make_dag_info(env, e, occurrences);          // count every expression first
//   node_ptr d = Compile_convert_to_dag(env, st, e, occurrences, defines);
//   print_node(wff, out, d);
//   Compile_write_dag_defines(env, out, defines);
//   Compile_destroy_dag_info(env, occurrences, defines);
//   free_assoc(occurrences); free_assoc(defines);
//
// Expressions are normalised first and walked with explicit stacks.
// Sub-expressions holding a temporal operator or an array write are never
// replaced (their operands may be). The thresholds are the options
// daggifier_counter_threshold and daggifier_depth_threshold.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/assoc.h"

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
class NodeAnonymizerBase;
typedef NodeAnonymizerBase* NodeAnonymizerBase_ptr;

// Counts the expression's sub-expressions into the occurrence table; the
// record of the whole expression when the table keeps it (opaque), else Nil.
node_ptr Compile_make_dag_info(TesselEnv_ptr env, node_ptr expr, hash_ptr occurrences);
// The expression with its shared sub-expressions replaced by identifiers
// whose definitions are added to the define table; without tables (null)
// the normalised expression.
node_ptr Compile_convert_to_dag(TesselEnv_ptr env, SymbTable_ptr st, node_ptr expr,
                                hash_ptr occurrences, hash_ptr defines);
// As the two above for drawings, where a temporal operator or an array write
// may be shared like any other operator (an array write's operands are its
// two children) and function applications are opened.
node_ptr Compile_make_dag_info_shared_temporal(TesselEnv_ptr env, node_ptr expr,
                                               hash_ptr occurrences);
node_ptr Compile_convert_to_dag_shared_temporal(TesselEnv_ptr env, SymbTable_ptr st, node_ptr expr,
                                                hash_ptr occurrences, hash_ptr defines);
// "-- Symbols introduced by the dumper:" and one "DEFINE id := body ;" per
// introduced definition, in the order they were introduced.
void Compile_write_dag_defines(TesselEnv_ptr env, FILE* out, hash_ptr defines);
// As Compile_write_dag_defines with each definition passed through the
// anonymiser (the introduced identifiers are not declared and stay).
void Compile_write_dag_defines_anonymized(TesselEnv_ptr env, FILE* out, hash_ptr defines,
                                          NodeAnonymizerBase_ptr anonymizer);
// Frees the records and definitions and empties both tables.
void Compile_destroy_dag_info(TesselEnv_ptr env, hash_ptr occurrences, hash_ptr defines);
// Declares every introduced definition still in use in the layer, as a
// define with no context.
void Compile_declare_dag_defines_in_layer(SymbLayer_ptr layer, hash_ptr defines);

// The number of conversions answered by an existing introduced definition
// since the last reset; each model writer resets it before it starts and
// reports it in its statistics.
unsigned Compile_get_dag_hits(TesselEnv_ptr env);
void Compile_reset_dag_hits(TesselEnv_ptr env);
