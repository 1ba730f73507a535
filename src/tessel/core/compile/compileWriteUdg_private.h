// The uDraw drawing shared by the flat and the Boolean uDraw writers: one
// list of terms with the tables of its shared sub-expressions. The flat
// writers lay out the hierarchy through it; the Boolean writers draw the
// Boolean machine and the booleanised specifications with the same terms.
// Only the uDraw writers include it.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/utils/assoc.h"

#include <cstdio>
#include <string>
#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
struct FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;

// One drawing: the list of terms written so far and the tables of its
// shared sub-expressions (none when nothing is shared). The file is one
// well-formed term list: every term, the fairness conditions and the
// introduced defines included, stands between "[" and "]". The visited
// table is emptied at the start; the sharing tables are freed at the end,
// also when an error unwinds through the drawing.
class CompileUdgWriter {
public:
  CompileUdgWriter(TesselEnv_ptr env, FILE* out, SymbTable_ptr st, bool share);
  ~CompileUdgWriter();
  CompileUdgWriter(const CompileUdgWriter&) = delete;
  CompileUdgWriter& operator=(const CompileUdgWriter&) = delete;

  // Counts an expression (normalised first) for sharing; nothing without
  // sharing tables.
  void count(node_ptr e);
  // Counts what the flat drawing of a hierarchy draws.
  void count_model(FlatHierarchy_ptr fh);

  void begin();
  void end();
  void newline();

  // The flat layout over the named layers (missing layers skipped).
  void variables(const array_t* layer_names);
  void defines(const array_t* layer_names);
  void assignments(FlatHierarchy_ptr fh, const array_t* layer_names);

  // One variable term, unless the variable was drawn already.
  void variable(node_ptr v);
  // name --> body: the name as an open node, the plain edge and the body
  // (drawn as given: prepare() it first when it should be shared).
  void definition(node_ptr name, node_ptr body);
  // One constraint term (a TRUE constraint is not drawn; a CONTEXT node is
  // flattened; the expression is prepared).
  void constraint(node_ptr c, const char* colour);
  // INIT, INVAR (orange edges), TRANS and URGENT, split into conjuncts.
  void constraints(node_ptr init, node_ptr invar, node_ptr trans, node_ptr urgent);
  // Each justice condition, and both halves of each compassion pair.
  void fairness(node_ptr justice, node_ptr compassion);
  // The introduced defines still in use, each as a definition term.
  void introduced();

  // Normalised and, with sharing, converted through the tables.
  node_ptr prepare(node_ptr e);

private:
  std::string printed(node_ptr e) const;
  SymbLayer_ptr layer_at(const array_t* names, int i) const;
  void separate();
  void assignment(node_ptr target, node_ptr value);
  node_ptr flattened_array_body(node_ptr body, node_ptr ctx);

  TesselEnv_ptr env_;
  FILE* out_;
  SymbTable_ptr st_;
  hash_ptr occurrences_ = nullptr;
  hash_ptr defines_ = nullptr;
  bool first_ = true;
};
