// PSL nodes: PSL properties are framework nodes whose types are the PSL node
// types (PSL_SERE ... PSL_SELECT, 1001-1061) mixed with core types for
// identifiers, constants, Boolean connectives and arithmetic. This header is
// the vocabulary over them: views, constructors, accessors, predicates, the
// classifiers of the PSL fragments (propositional, OBE, LTL, the supported
// subset) and the conversion to the framework's core temporal syntax.
//
//   PslNode_ptr p = psl_new_node(nm, PSL_ALWAYS, a, Nil);   // shared node
//   if (PslNode_is_handled_psl(env, p)) {                 // prints why not
//     node_ptr core = PslNode_convert_psl_to_core(env, p); // G a
//   }
//
// Layouts (left, right): PSL_SERE {s}: (s, nil); PSL_SERE_CONCAT and
// PSL_SERE_FUSION: the operands; PSL_SERE_COMPOUND: (OR/AND/PSL_AMP_AMP(a, b),
// nil); PSL_SERE_REPEATED: (PSL_REPEAT_STAR/PLUS/EQ/GOTO(sere or nil, nil),
// count or nil); PSL_REPL_PROP: (PSL_FORALL/PSL_FORANY(id, SETIN(range or nil,
// values)), property); suffix implications: (COLON(premise, consequence),
// NOT(nil, nil) when strong, nil when weak); extended next operators:
// (expression, COLON(bound, condition) or nil); PSL_ITE: (COLON(c, t), e);
// PSL_RANGE: (low, high); FAILURE: (COLON(message, kind), nil).
//
// Conversions and checks that meet an error report it through the error
// manager, which unwinds to the innermost recovery point; node types a
// routine does not know end in the unreachable-code stop (status 4).
#pragma once

#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/node.h"

#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;
struct NodeList;
typedef NodeList* NodeList_ptr;

typedef node_ptr PslNode_ptr;
typedef int PslOp;

// Views between framework and PSL nodes (identity).
PslNode_ptr PslNode_convert_from_node_ptr(node_ptr expr);
node_ptr PslNode_convert_to_node_ptr(PslNode_ptr expr);

// ---- Constructors ------------------------------------------------------------

PslNode_ptr psl_new_node(NodeMgr_ptr nodemgr, PslOp op, PslNode_ptr left, PslNode_ptr right);
PslNode_ptr PslNode_new_context(NodeMgr_ptr nodemgr, PslNode_ptr ctx, PslNode_ptr node);
PslNode_ptr psl_node_make_true(NodeMgr_ptr nodemgr);
PslNode_ptr psl_node_make_false(NodeMgr_ptr nodemgr);
PslNode_ptr psl_node_make_number(NodeMgr_ptr nodemgr, int value);
PslNode_ptr psl_node_make_sere_propositional(NodeMgr_ptr nodemgr, PslNode_ptr expr);
PslNode_ptr psl_node_make_sere_concat(NodeMgr_ptr nodemgr, PslNode_ptr seq1, PslNode_ptr seq2);
PslNode_ptr psl_node_make_sere_star(NodeMgr_ptr nodemgr, PslNode_ptr seq);
PslNode_ptr psl_node_make_sere_2ampersand(NodeMgr_ptr nodemgr, PslNode_ptr seq1, PslNode_ptr seq2);
PslNode_ptr psl_node_make_sere_compound(NodeMgr_ptr nodemgr, PslNode_ptr seq1, PslOp op,
                                        PslNode_ptr seq2);
// A shared CONS; the _new form is an unshared node.
PslNode_ptr psl_node_make_cons(NodeMgr_ptr nodemgr, PslNode_ptr elem, PslNode_ptr next);
PslNode_ptr psl_node_make_cons_new(NodeMgr_ptr nodemgr, PslNode_ptr elem, PslNode_ptr next);
PslNode_ptr psl_node_make_case(NodeMgr_ptr nodemgr, PslNode_ptr cond, PslNode_ptr _then,
                               PslNode_ptr _list);
// FAILURE(COLON(interned message, kind as an int), nil), read back by the
// error manager's failure accessors.
PslNode_ptr psl_node_make_failure(NodeMgr_ptr nodemgr, const char* msg, int kind);
PslNode_ptr psl_node_make_extended_next(NodeMgr_ptr nodemgr, PslOp op, PslNode_ptr expr,
                                        PslNode_ptr when, PslNode_ptr condition);
// Overwrite a child in place (unshared nodes only).
void psl_node_set_left(PslNode_ptr n, PslNode_ptr l);
void psl_node_set_right(PslNode_ptr n, PslNode_ptr r);
// Reverses an unshared list in place; returns the new head.
PslNode_ptr psl_node_cons_reverse(PslNode_ptr e);

// ---- Accessors ---------------------------------------------------------------

PslOp psl_node_get_op(PslNode_ptr n);
PslNode_ptr psl_node_get_left(PslNode_ptr n);
PslNode_ptr psl_node_get_right(PslNode_ptr n);
PslNode_ptr psl_node_get_case_cond(PslNode_ptr e);
PslNode_ptr psl_node_get_case_then(PslNode_ptr e);
PslNode_ptr psl_node_get_case_next(PslNode_ptr e);
PslNode_ptr psl_node_get_ite_cond(PslNode_ptr e);
PslNode_ptr psl_node_get_ite_then(PslNode_ptr e);
PslNode_ptr psl_node_get_ite_else(PslNode_ptr e);
PslNode_ptr psl_node_suffix_implication_get_premise(PslNode_ptr e);
PslNode_ptr psl_node_suffix_implication_get_consequence(PslNode_ptr e);
PslNode_ptr psl_node_repl_prop_get_replicator(PslNode_ptr e);
PslNode_ptr psl_node_repl_prop_get_property(PslNode_ptr e);
PslNode_ptr psl_node_get_replicator_id(PslNode_ptr e);
PslNode_ptr psl_node_get_replicator_range(PslNode_ptr e);
PslNode_ptr psl_node_get_replicator_value_set(PslNode_ptr e);
// AND for forall, OR for forany.
PslOp psl_node_get_replicator_join_op(PslNode_ptr e);
PslNode_ptr psl_node_range_get_low(PslNode_ptr e);
PslNode_ptr psl_node_range_get_high(PslNode_ptr e);
int psl_node_number_get_value(PslNode_ptr e);
PslNode_ptr psl_node_extended_next_get_expr(PslNode_ptr e);
PslNode_ptr psl_node_extended_next_get_when(PslNode_ptr e);
PslNode_ptr psl_node_extended_next_get_condition(PslNode_ptr e);
PslNode_ptr psl_node_cons_get_element(PslNode_ptr e);
PslNode_ptr psl_node_cons_get_next(PslNode_ptr e);
PslOp psl_node_sere_repeated_get_op(PslNode_ptr e);
PslNode_ptr psl_node_sere_repeated_get_expr(PslNode_ptr e);
PslNode_ptr psl_node_sere_repeated_get_count(PslNode_ptr e);
PslNode_ptr psl_node_sere_star_get_count(PslNode_ptr e);
PslNode_ptr psl_node_sere_star_get_starred(PslNode_ptr e);
PslNode_ptr psl_node_sere_propositional_get_expr(PslNode_ptr e);
PslNode_ptr psl_node_sere_compound_get_left(PslNode_ptr e);
PslNode_ptr psl_node_sere_compound_get_right(PslNode_ptr e);
PslNode_ptr psl_node_sere_concat_get_left(PslNode_ptr e);
PslNode_ptr psl_node_sere_concat_get_right(PslNode_ptr e);
PslNode_ptr psl_node_sere_fusion_get_left(PslNode_ptr e);
PslNode_ptr psl_node_sere_fusion_get_right(PslNode_ptr e);
PslNode_ptr psl_node_sere_concat_get_leftmost(PslNode_ptr e);
PslNode_ptr psl_node_sere_concat_get_rightmost(PslNode_ptr e);

// ---- Predicates (null gives false unless said) --------------------------------

bool psl_node_is_sere(PslNode_ptr expr);
bool psl_node_is_serebrackets(PslNode_ptr expr);
bool psl_node_is_sere_compound_binary(PslNode_ptr e);
bool psl_node_sere_is_repeated(PslNode_ptr e);
bool psl_node_sere_is_star(PslNode_ptr e);
bool psl_node_sere_is_plus(PslNode_ptr e);
bool psl_node_sere_is_stareq(PslNode_ptr e);
bool psl_node_sere_is_starminusgt(PslNode_ptr e);
bool psl_node_sere_is_star_count(PslNode_ptr e);
bool psl_node_sere_is_star_count_zero(PslNode_ptr e);
bool psl_node_sere_is_standalone_star(PslNode_ptr e);
bool psl_node_sere_is_standalone_plus(PslNode_ptr e);
bool psl_node_is_propstar(PslNode_ptr e);
bool psl_node_sere_is_2ampersand(PslNode_ptr e);
bool psl_node_sere_is_or(PslNode_ptr e);
bool psl_node_sere_is_concat(PslNode_ptr e);
bool psl_node_sere_is_fusion(PslNode_ptr e);
bool psl_node_sere_is_propositional(PslNode_ptr e);
bool psl_node_sere_is_trans_propositional(PslNode_ptr e);
bool psl_node_sere_is_concat_fusion(PslNode_ptr e);
bool psl_node_sere_is_concat_holes_free(PslNode_ptr e);
bool psl_node_sere_is_concat_fusion_holes_free(PslNode_ptr e);
bool psl_node_is_suffix_implication(PslNode_ptr expr);
bool psl_node_is_suffix_implication_weak(PslNode_ptr expr);
bool psl_node_is_suffix_implication_strong(PslNode_ptr expr);
bool psl_node_is_extended_next(PslNode_ptr e);

// Where the operands that carry expressions sit in a PSL operator (a
// replicator, a range and a repetition count carry none), beside the core
// node-type table's shapes.
enum class PslShape : unsigned char {
  None,         // no split: the replicators, the repetition operators
  Leaf,         // no operands: PSL_INF, PSL_RANGE
  Unary,        // left
  Repeated,     // the repeated SERE of PSL_SERE_REPEATED
  Replicated,   // the property of PSL_REPL_PROP
  Implication,  // premise, consequence
  Within,       // the two children of the left pair, then the right
  Ite,          // condition, then, else
  Select,       // left, then the two children of the right pair
  Braced,       // left (the list of SEREs), right
  Binary,       // left, right: the binary Boolean operators (PSL_TILDE may
                // lack the right)
  ExtendedNext, // expression, bound, condition
};
PslShape psl_node_operand_shape(PslOp op);
// The operands of a PSL operator in their order (null ones kept); false,
// with none, for an operator of shape None.
bool psl_node_get_operands(PslNode_ptr e, std::vector<node_ptr>& out);
// True for null, FAILURE, FALSEEXP, TRUEEXP, ATOM, NUMBER and the number
// constants NUMBER_UNSIGNED_WORD to NUMBER_EXP.
bool psl_node_is_leaf(PslNode_ptr expr);
// ATOM, DOT or ARRAY.
bool psl_node_is_id(PslNode_ptr expr);
bool psl_node_is_true(PslNode_ptr e);
bool psl_node_is_false(PslNode_ptr e);
bool psl_node_is_number(PslNode_ptr e);
bool psl_node_is_cons(PslNode_ptr e);
bool psl_node_is_range(PslNode_ptr expr);
bool psl_node_is_repl_prop(PslNode_ptr _prop);
bool psl_node_is_word_number(PslNode_ptr e);
bool psl_node_is_boolean_type(PslNode_ptr expr);
bool psl_node_is_infinite(PslNode_ptr expr);
bool psl_node_is_ite(PslNode_ptr _ite);
bool psl_node_is_case(PslNode_ptr _case);
bool psl_node_is_replicator(PslNode_ptr _repl);
// Two identifiers of the same shape with the same atoms and numbers; other
// node types stop with the unreachable-code report.
bool psl_node_is_id_equal(PslNode_ptr _id1, PslNode_ptr _id2);
bool psl_node_is_num_equal(PslNode_ptr _id1, PslNode_ptr _id2);

// ---- Classifiers ---------------------------------------------------------------

bool PslNode_is_propositional(PslNode_ptr expr);
// Propositional, also allowing next() over propositional operands.
bool PslNode_is_trans_propositional(PslNode_ptr expr);
bool PslNode_propositional_contains_next(PslNode_ptr expr);
bool PslNode_is_obe(PslNode_ptr expr);
bool PslNode_is_ltl(PslNode_ptr expr);
// Whether the conversions support the formula; otherwise prints "In PSL
// expression '", the failing part and the reason on the error stream and
// answers false (CTL operators answer false silently).
bool PslNode_is_handled_psl(TesselEnv_ptr env, PslNode_ptr e);

// ---- SEREs, replicators, contexts ------------------------------------------------

// The values of a replicator as a fresh (unshared) list: boolean gives FALSE,
// TRUE; ranges of numbers are enumerated. A value that is not a number, an
// identifier or a range of numbers is a located error.
PslNode_ptr psl_node_get_replicator_normalized_value_set(TesselEnv_ptr env, PslNode_ptr rep);
// ATOM a -> DOT(nil, a); DOT and ARRAY remade over the converted left child.
PslNode_ptr psl_node_context_to_main_context(NodeMgr_ptr nodemgr, PslNode_ptr context);
// The SERE without the occurrence of `part` (nil when nothing is left).
PslNode_ptr psl_node_prune(NodeMgr_ptr nodemgr, PslNode_ptr tree, PslNode_ptr branch);
// The concatenation without its leftmost element.
PslNode_ptr psl_node_sere_concat_cut_leftmost(NodeMgr_ptr nodemgr, PslNode_ptr e);

// ---- Conversions -------------------------------------------------------------------

// Expands the replicators, removes the SEREs of a supported non-LTL formula
// and converts to LTL; otherwise converts an OBE formula to CTL; else the
// PSL not-supported error.
node_ptr PslNode_convert_psl_to_core(TesselEnv_ptr env, PslNode_ptr expr);
PslNode_ptr PslNode_remove_forall_replicators(TesselEnv_ptr env, PslNode_ptr expr);
// The SERE-removal passes, in their fixed order, after
// PslNode_require_sere_expansion_within_limit.
PslNode_ptr PslNode_remove_sere(TesselEnv_ptr env, PslNode_ptr e);
// Refuses, with a message naming the innermost expression at fault and the
// exit path of the error manager (status 1), a property whose SEREs rewrite
// into more than `limit` single-cycle elements: counted repetitions copy
// their operands, ranges of counts and "|" under a chain multiply the
// alternatives. Returns normally otherwise. The rewriting into LTL takes
// PSL_SERE_EXPANSION_LIMIT (the model checker's cost grows with the cube
// of the elements); the translation into automata, whose cost grows with
// their square, PSL_AUTOMATON_EXPANSION_LIMIT.
#define PSL_SERE_EXPANSION_LIMIT 1024
#define PSL_AUTOMATON_EXPANSION_LIMIT 8192
void PslNode_require_sere_expansion_within_limit(TesselEnv_ptr env, PslNode_ptr e,
                                                 long long limit = PSL_SERE_EXPANSION_LIMIT);
// The refusal itself: the message naming e and the limit, then the exit path
// of the error manager (status 1).
[[noreturn]] void PslNode_refuse_expansion(TesselEnv_ptr env, PslNode_ptr e, long long limit);
// mode: PSL2CORE (core node types) or PSL2PSL.
PslNode_ptr PslNode_pslltl2ltl(TesselEnv_ptr env, PslNode_ptr expr, int mode);
PslNode_ptr PslNode_pslobe2ctl(TesselEnv_ptr env, PslNode_ptr expr);
// Translates the node types of an identifier or number (directions 0 to 4
// as the kinds of psl_conv_op).
PslNode_ptr PslNode_convert_id(TesselEnv_ptr env, PslNode_ptr id, int dir);
