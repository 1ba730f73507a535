// Shared between the core flattener and its array rules: one flattening
// call's walker, symbol table, definition cache and definition mode, with
// the helpers both use. Not part of the package's public surface.
#pragma once

#include "tessel/core/compile/flattening/FlattenerBase.h"
#include "tessel/core/compile/flattening/MasterCompileFlattener.h"

class SymbType;
typedef SymbType* SymbType_ptr;
class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;
class ErrorMgr;
typedef ErrorMgr* ErrorMgr_ptr;

struct FlattenCall {
  FlattenerBase_ptr self;
  SymbTable_ptr st;
  hash_ptr def_hash;
  int mode;

  TesselEnv_ptr env() const;
  NodeMgr_ptr nodes() const;
  ErrorMgr_ptr errors() const;
  MasterCompileFlattener_ptr master() const;
  // Flattens a sub-expression in the context with this call's mode.
  node_ptr flatten(node_ptr e, node_ptr context) const;
  node_ptr find(int type, node_ptr l, node_ptr r) const;  // shared node
  node_ptr fresh(int type, node_ptr l, node_ptr r) const; // fresh node, current line
  // The type of an expression (no context unless given).
  SymbType_ptr type_of(node_ptr e, node_ptr context = Nil) const;
};

// The array rules (run inside the core flatten).
// ARRAY(a, i): the declared symbol it names, else the index applied to the
// flattened a; chains of selections are walked without call depth.
node_ptr flatten_array_selection(const FlattenCall& c, node_ptr e, node_ptr context);
// READ(a, i), WRITE(a, i, v) and CONSTARRAY(t, v) over flattened operands.
node_ptr flatten_waread(const FlattenCall& c, node_ptr a, node_ptr i, node_ptr context);
node_ptr flatten_wawrite(const FlattenCall& c, node_ptr a, node_ptr i, node_ptr v,
                         node_ptr context);
node_ptr flatten_const_array(const FlattenCall& c, node_ptr t, node_ptr v);
// EQUAL or NOTEQUAL over flattened operands: expanded element-wise when the
// left side is an array, else a fresh node.
node_ptr flatten_array_comparison(const FlattenCall& c, int kind, node_ptr l, node_ptr r,
                                  node_ptr context);
// Element-wise relation EQUAL, NOTEQUAL or EQDEF of two arrays.
node_ptr expand_array_relation(const FlattenCall& c, node_ptr l, int kind, node_ptr r,
                               node_ptr context);
