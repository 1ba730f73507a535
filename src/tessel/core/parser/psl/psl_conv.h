// The PSL operator conversion table and the conversions built on it: the
// expansion of replicated properties, OBE properties to CTL and LTL-subset
// properties to LTL, and the SERE-removal passes that bring a supported
// property into the LTL subset.
//
//   int core = psl_conv_op(env, PSL2CORE, PSL_ALWAYS);        // OP_GLOBAL
//   NodeList_ptr names = NodeList_create();
//   node_ptr ltl = psl_node_pslltl2ltl(env, p, PSL2CORE, names);
//   NodeList_destroy(names);
//
// Every function takes nil to nil and builds shared nodes.
#pragma once

#include "tessel/core/parser/psl/PslNode.h"

// Conversion kinds of psl_conv_op.
enum PslOpConvType {
  TOK2PSL = 0,  // token code -> PSL node type
  TOK2CORE = 1, // token code -> core node type
  PSL2CORE = 2, // PSL node type -> core node type (-1 when none)
  PSL2PSL = 3,  // PSL node type -> itself
  PSL2TOK = 4,  // PSL node type -> token code
};

// The value of the operator's row in the column the kind selects. An
// operator without a row: "psl_conv_op: operator type not supported" and an
// internal error; TOK2CORE of a row without a core type and kinds above 4:
// internal errors.
int psl_conv_op(TesselEnv_ptr env, int type, int op);

// The node with every replicated property expanded; `replicator_id_stack`
// holds the names in scope (innermost first).
PslNode_ptr psl_node_expand_replicators(TesselEnv_ptr env, PslNode_ptr expr,
                                        NodeList_ptr replicator_id_stack);
PslNode_ptr psl_node_pslobe2ctl(TesselEnv_ptr env, PslNode_ptr expr,
                                NodeList_ptr replicator_id_stack);
PslNode_ptr psl_node_pslltl2ltl(TesselEnv_ptr env, PslNode_ptr expr, int type,
                                NodeList_ptr replicator_id_stack);
// The LTL of a next operator of PSL (next, X and their strong forms with or
// without a count, next_a and next_e over a range, next_event with or
// without a count or range, and their strong forms) whose operand and
// condition are given already converted, in the node types of the
// conversion `mode` (PSL2CORE, PSL2PSL): the operand under as many nexts as
// the count says, and so on. A count or range end that is no number literal,
// or a range out of order, is a user error (message, unwinding).
PslNode_ptr PslNode_next_to_ltl(TesselEnv_ptr env, PslNode_ptr next, PslNode_ptr operand,
                                PslNode_ptr condition, int mode);

// SERE removal passes (PslNode_remove_sere applies them in order).
PslNode_ptr psl_node_sere_expand_star_count(TesselEnv_ptr env, PslNode_ptr e);
PslNode_ptr psl_node_sere_remove_star(TesselEnv_ptr env, PslNode_ptr e, bool toplevel,
                                      bool* modified);
PslNode_ptr psl_node_sere_remove_plus(TesselEnv_ptr env, PslNode_ptr e, bool toplevel);
PslNode_ptr psl_node_sere_remove_suffix_implication(TesselEnv_ptr env, PslNode_ptr expr);
PslNode_ptr psl_node_sere_remove_ampersand(TesselEnv_ptr env, PslNode_ptr e, bool* modified);
PslNode_ptr psl_node_sere_remove_2ampersand(TesselEnv_ptr env, PslNode_ptr e, bool* modified);
PslNode_ptr psl_node_sere_remove_fusion(TesselEnv_ptr env, PslNode_ptr e, bool* modified);
PslNode_ptr psl_node_sere_distribute_or(TesselEnv_ptr env, PslNode_ptr e, bool* modified);
PslNode_ptr psl_node_sere_to_ltl(TesselEnv_ptr env, PslNode_ptr e);
PslNode_ptr psl_node_sere_concat_to_ltl(TesselEnv_ptr env, PslNode_ptr e, PslNode_ptr next);
PslNode_ptr psl_node_sere_fill_hole(TesselEnv_ptr env, PslNode_ptr e, PslNode_ptr fill,
                                    bool* filled);
PslNode_ptr psl_node_sere_drop_trailing_star(TesselEnv_ptr env, PslNode_ptr e, bool* modified);
PslNode_ptr psl_node_sere_trailing_plus_to_true(TesselEnv_ptr env, PslNode_ptr e);
PslNode_ptr psl_node_sere_first(PslNode_ptr e);
PslNode_ptr psl_node_sere_last(PslNode_ptr e);
