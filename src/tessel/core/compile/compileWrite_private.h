// What the model writers share: the write context every writer fills at the
// start of a write, the preparation of expressions (resolution, normalisation,
// DAG conversion, anonymisation) and the section writers that the flat,
// anonymised and Boolean writers have in common. Only the writers include it.
#pragma once

#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/node/node.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/utils/assoc.h"

#include <cstdio>
#include <functional>
#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
struct FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;
class NodeAnonymizerBase;
typedef NodeAnonymizerBase* NodeAnonymizerBase_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;
class BoolSexpFsm;
typedef BoolSexpFsm* BoolSexpFsm_ptr;
struct NodeList;
typedef NodeList* NodeList_ptr;

struct CompileWriteContext {
  TesselEnv_ptr env = nullptr;
  SymbTable_ptr st = nullptr;                  // layers, symbols, types and bodies
  FILE* out = nullptr;                         // the open output file
  bool force_flattening = false;               // flatten stored expressions with no context too
  const char* fsm_name = nullptr;              // the line after the header
  SymbLayer_ptr det_layer = nullptr;           // Boolean writer: determinisation variables
  const array_t* layer_names = nullptr;        // layers written, in order (not Boolean writer)
  FlatHierarchy_ptr hierarchy = nullptr;       // the model written
  BddEnc_ptr enc = nullptr;                    // Boolean writer only
  NodeAnonymizerBase_ptr anonymizer = nullptr; // anonymised writer only
  BoolSexpFsm_ptr bool_fsm = nullptr;          // Boolean writer only
  NodeList_ptr layers = nullptr;               // Boolean writer: layers written, in order
  hash_ptr dag_info = nullptr;                 // occurrence table, null without sharing
  hash_ptr defines = nullptr;                  // introduced defines, null without sharing
  hash_ptr resolved = nullptr;                 // expression -> resolved form, for one write
  DefineChainEnds chain_ends;                  // define -> the end of its chain, for one write
};

// Owns the tables of one write: the resolution memo always, the DAG tables
// when sharing is on. Resets the DAG hit counter at the start; frees every
// table at the end, also when an error unwinds through the write.
class CompileWriteSession {
public:
  CompileWriteSession(CompileWriteContext& ctx, bool share);
  ~CompileWriteSession();
  CompileWriteSession(const CompileWriteSession&) = delete;
  CompileWriteSession& operator=(const CompileWriteSession&) = delete;

private:
  CompileWriteContext& ctx_;
};

// The expression with every identifier resolved in the symbol table and
// defines followed to the end of their chains (memoised in the context).
node_ptr compile_write_resolve(CompileWriteContext& ctx, node_ptr expr);
// The expression as written: resolved when asked, normalised, DAG-converted
// against the context's tables and, with an anonymiser, anonymised.
node_ptr compile_write_prepare(CompileWriteContext& ctx, node_ptr expr, bool resolve);
// A stored expression flattened when flattening is forced or its context is
// not empty.
node_ptr compile_write_flatten_stored(CompileWriteContext& ctx, node_ptr expr);

// The body of a define flattened in its context for a writer; an array
// expanded into its elements (expand_wordarrays) has no written form and is
// refused at the body's line.
node_ptr compile_write_flatten_define(TesselEnv_ptr env, SymbTable_ptr st, node_ptr body,
                                      node_ptr context);
// Counts the hierarchy's constraints, fairness lists, assignments and define
// bodies into the occurrence table (a no-op without sharing).
void compile_write_count_model(CompileWriteContext& ctx);
// Counts one expression as it will be written (after resolution).
void compile_write_count(CompileWriteContext& ctx, node_ptr expr, bool resolve);

// Writes a name, through the anonymiser when there is one.
void compile_write_name(CompileWriteContext& ctx, node_ptr name);
// Writes a property name: through the anonymiser, which gives each property
// name a fresh name of its own, when there is one.
void compile_write_property_name(CompileWriteContext& ctx, node_ptr name);
// "CONSTANTS\n c1, c2 ;\n" over the identifier constants; whether anything
// was written.
bool compile_write_constants(CompileWriteContext& ctx);
// Each conjunct of expr as its own section under the heading; whether expr
// was not null.
bool compile_write_constraint(CompileWriteContext& ctx, const char* heading, node_ptr expr);
// One section "heading expr\n\n"; TRUE writes nothing and answers false.
bool compile_write_single_constraint(CompileWriteContext& ctx, const char* heading, node_ptr expr);
// "COMPASSION\n (p, q)\n\n" per pair; whether the list was not empty.
bool compile_write_compassion(CompileWriteContext& ctx, node_ptr list);
// The PSL properties as comments, with the warning that they are not
// translated ("flattening" or "booleanization").
void compile_write_psl_comments(CompileWriteContext& ctx, node_ptr list, const char* what);
// The introduced defines (anonymised with an anonymiser).
void compile_write_dag_tail(CompileWriteContext& ctx);
// With daggifier_statistics, the sharing statistics on the error stream.
void compile_write_dag_statistics(CompileWriteContext& ctx);
// The header's source: the option input_file, or "stdin".
const char* compile_write_source_name(TesselEnv_ptr env);

// The conjuncts of an AND or CONS tree, left to right (explicit stack).
std::vector<node_ptr> compile_write_conjuncts(node_ptr expr);
