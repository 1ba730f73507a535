// Copies between environments: every environment has its own node manager,
// strings, word numbers, symbol table and encoders, so a node, a type, a BDD
// or a trace of one means nothing in another. These functions re-create
// them in a destination environment, by name and by text, and never change
// the source.
//
//   node_ptr a = E2E_port_node(concrete, abstract, x_lt_5);
//   E2E_declare_from_symbol(concrete_st, x, abstract_st, layer);
//   bdd_ptr b = E2E_port_bdd(abstract, concrete, reached);   // caller frees
//
// A BDD is ported through its expression, so every variable it names must
// be declared and encoded in the destination.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/set/Set.h"

class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbType;
typedef SymbType* SymbType_ptr;
class NFunction;
typedef NFunction* NFunction_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
class Trace;
typedef Trace* Trace_ptr;
struct DdNode;
typedef DdNode* bdd_ptr;

// The layer of the parameters, which a copy of a table never copies.
#define E2E_PARAMETER_LAYER_NAME "____PI___LAYER___"

// The destination's node equal to the node (Nil for Nil); the node itself
// when both environments are one.
node_ptr E2E_port_node(TesselEnv_ptr src, TesselEnv_ptr dst, node_ptr node);
// A new type of the destination equal to the type.
SymbType_ptr E2E_port_type(TesselEnv_ptr src, TesselEnv_ptr dst, SymbType_ptr type);
// A new uninterpreted function type of the destination; an interpreted
// function is refused through the error manager.
NFunction_ptr E2E_port_nfunction(TesselEnv_ptr src, TesselEnv_ptr dst, NFunction_ptr fun);
// A new set of the ported elements, in the set's order.
Set_t E2E_port_node_set(TesselEnv_ptr src, TesselEnv_ptr dst, Set_t set);
// A new BDD of the destination's BDD encoding (the caller frees it).
bdd_ptr E2E_port_bdd(TesselEnv_ptr src, TesselEnv_ptr dst, bdd_ptr bdd);
// A new trace of the destination over every variable, define and function of
// the destination table; values of symbols the destination lacks are
// dropped, and defines of the destination get no stored value.
Trace_ptr E2E_port_trace(TesselEnv_ptr src, TesselEnv_ptr dst, SymbTable_ptr dst_st,
                         Trace_ptr trace);

// Declares the symbol in the destination layer with the kind it has in the
// source table; nothing when the destination already declares the name.
void E2E_declare_from_symbol(SymbTable_ptr src_st, node_ptr symbol, SymbTable_ptr dst_st,
                             SymbLayer_ptr dst_layer);
void E2E_declare_from_layer(SymbTable_ptr src_st, SymbLayer_ptr src_layer, SymbTable_ptr dst_st,
                            SymbLayer_ptr dst_layer);
// The same, skipping the symbols of the set.
void E2E_declare_from_layer_filtering(SymbTable_ptr src_st, SymbLayer_ptr src_layer,
                                      SymbTable_ptr dst_st, SymbLayer_ptr dst_layer, Set_t skip);
// Every symbol of every layer of the class, into the one destination layer.
void E2E_declare_from_layer_class(SymbTable_ptr src_st, const char* layer_class,
                                  SymbTable_ptr dst_st, SymbLayer_ptr dst_layer);
void E2E_declare_from_table(SymbTable_ptr src_st, SymbTable_ptr dst_st, SymbLayer_ptr dst_layer);
// Copies every layer of the source (except the named ones, unique strings
// of the source, and the parameter layer) into the layer of the same name of
// the destination, made when missing with the same insertion policy and
// class, skipping the symbols of the set. Returns the layer-name set.
Set_t E2E_copy_table(SymbTable_ptr src_st, SymbTable_ptr dst_st, Set_t skip_layers,
                     Set_t skip_symbols);
