// What the compiled model consists of, printed for a user: the BDD
// machine's statistics, the predicates of the model, the variables with
// their types and bit counts, and the cones of influence of properties.
// Types are printed from type nodes (Compile_get_var_type): equal types are
// the same node, so they key the counts of a summary, which come out in the
// order the types were first met.
//
//   OStream_ptr out = StreamMgr_get_output_ostream(TesselEnv_streams(env));
//   Compile_show_vars(env, false, false, false, true, true, true, out, false);
//   Compile_print_fsm_stats(env, TesselEnv_bdd_fsm(env), stdout, true);
//   Compile_write_properties_coi(env, fh, Prop_NoType, true, "cones");  // cones.0, ...
//
// Every function needs a flattened model; the machine statistics need the
// BDD machine, the cones the property database.
#pragma once

#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/node.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/set/Set.h"

#include <cstdio>
#include <vector>

struct OStream;
typedef OStream* OStream_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SymbType;
typedef SymbType* SymbType_ptr;
struct FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;
struct BddFsm;
typedef BddFsm* BddFsm_ptr;

// The machine's statistics on out when a machine is given, then, with
// print_predicates, the model's predicates on the output stream. Returns 0.
int Compile_print_fsm_stats(TesselEnv_ptr env, BddFsm_ptr fsm, FILE* out, bool print_predicates);
// "FSM consists of the following Predicates:" and each predicate of the
// normalised sections and assignments, in the order first met, on the
// output stream. A model with URGENT constraints is refused with an error
// that ends the command.
void Compile_print_predicates(TesselEnv_ptr env);

// The variables report: the defines with their types (defines_only), one
// summary of the selected kinds (total_only), or the summaries of input,
// state and frozen variables, the selected variables with their types and
// the bit counts; list_only leaves the summaries and counts out. Types are
// cut to the width of a line unless verbose.
void Compile_show_vars(TesselEnv_ptr env, bool total_only, bool defines_only, bool list_only,
                       bool show_state, bool show_frozen, bool show_input, OStream_ptr out,
                       bool verbose);
// "Number of <title>: N" and one line per distinct type with its count, in
// the order the types are first met; with limit_output each type is cut to
// the width 71.
void Compile_print_summary(TesselEnv_ptr env, OStream_ptr out, SymbTable_ptr st, NodeList_ptr vars,
                           const char* title, bool limit_output);
// The type node and a newline; an enumeration is cut to about max_width
// characters ("(other N values)") unless max_width is 0. Any node that is
// not a type node is a user error ("Unsupported type found.").
void Compile_print_type(TesselEnv_ptr env, OStream_ptr out, node_ptr type, int max_width);
// The hash-consed type node of a variable's type: BOOLEAN, SCALAR over the
// normalised values, INTEGER, REAL, CLOCK, (UN)SIGNED_WORD over the width,
// WORDARRAY_TYPE over the address width and the element's node,
// INTARRAY_TYPE over the element's node. Other types: "Unsupported type
// found.".
node_ptr Compile_get_var_type(TesselEnv_ptr env, SymbType_ptr type);
// The bits the variables (or variable arrays) of the list are encoded with;
// a type without bits counts 0 (with a warning at verbose level above 0).
int Compile_get_bits(SymbTable_ptr st, NodeList_ptr vars);

// The cone of influence of the properties as a list of variables: the
// properties, "has COI:" or "share COI:", then the cone's variables.
void Compile_write_coi_prop(TesselEnv_ptr env, Set_t cone, const std::vector<Prop_ptr>& props,
                            OStream_ptr out);
// The expression with its assignments (EQDEF) replaced by TRUE; a null
// expression is TRUE too; conjunctions are rebuilt around the cleaned sides.
node_ptr Compile_remove_assignments(TesselEnv_ptr env, node_ptr expr);
// One report per group of properties of the type (Prop_NoType: every type)
// that share a cone, on the output stream or, with a prefix, each in the
// file "<prefix>.<n>", n counting the groups written from 0: the cone as a
// list (list_only) or the model restricted to it (compileWriteCoi.h); 1
// when a file cannot be created (the groups before stay written), else 0.
int Compile_write_properties_coi(TesselEnv_ptr env, FlatHierarchy_ptr fh, Prop_Type prop_type,
                                 bool list_only, const char* prefix);
