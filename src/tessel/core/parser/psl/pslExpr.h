// Expression makers of the PSL parser. Each semantic action of the grammar
// builds its value with one of these: the maker checks that every operand has
// the syntactic class the production requires (left to right, before any
// node is made) and makes the shared PSL node of the result. Operator codes
// are the PSL token codes (psl_tokens.h); they are turned into node types by
// the operator table (psl_conv_op).
//
//   PslExpr a = psl_expr_make_atom(env, "a");
//   PslExpr r;
//   psl_expr_make_unary_op(env, &r, a, TKALWAYS, SC_FL_PROPERTY, SC_FL_PROPERTY);
//   // r.node is PSL_ALWAYS(a, nil), r.expr_class is SC_FL_PROPERTY
//
// A class error prints "\nType error: expected '<class>', got '<class>'
// instead.\n" on the error stream, reports "wrong type." through psl_yyerror
// and leaves through the error manager (ErrorMgr_tessel_exit, status 1); the
// makers never return on an error. They never free their operands.
#pragma once

#include "tessel/core/node/node.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
typedef node_ptr PslNode_ptr;

// Syntactic classes of PSL expressions.
enum PslSyntacticClass {
  SC_NUM_EXPR = 0,
  SC_BOOL_EXPR = 1,
  SC_WORD_EXPR = 2,
  SC_IDENTIFIER = 3,
  SC_NUM_BOOL_WORD_EXPR = 4,
  SC_NUM_BOOL_EXPR = 5,
  SC_BOOL_WORD_EXPR = 6,
  SC_NUM_WORD_EXPR = 7,
  SC_PROPERTY = 8,
  SC_FL_PROPERTY = 9,
  SC_OBE_PROPERTY = 10,
  SC_SEQUENCE = 11,
  SC_REPLICATOR = 12,
  SC_NONE = 13,
  SC_RANGE = 14,
  SC_LIST = 15,
  SC_NUM_RANGE = 16,
};

// The value of every PSL parser symbol (16 bytes): a syntactic class and a
// shared PSL node (nil for the empty value).
struct PslExpr {
  int expr_class;
  PslNode_ptr node;
};

// The name error messages give a class ("Numeric", "Boolean", ...;
// "Unknown" for other numbers).
const char* psl_expr_print_class(int cl);

// Whether an operand of class `actual` with node `node` may stand where
// `required` is asked for; a failed check is a class error (see above).
void psl_expr_require_class(TesselEnv_ptr env, int actual, PslNode_ptr node, int required);

// ---- Makers with an out-parameter ------------------------------------------

// "+" builds nothing (the operand's node), "-" builds UMINUS(operand, nil),
// any other op T(op)(operand, nil).
void psl_expr_make_unary_op(TesselEnv_ptr env, PslExpr* res, PslExpr right, int op_id, int in_type,
                            int out_type);
// T(op)(left, right); "=", "==" and "!=" refuse FL-property operands.
void psl_expr_make_binary_op(TesselEnv_ptr env, PslExpr* res, PslExpr left, int op_id,
                             PslExpr right, int in_type, int out_type);
void psl_expr_make_binary_mixed_op(TesselEnv_ptr env, PslExpr* res, PslExpr left, int op_id,
                                   PslExpr right, int left_in_type, int right_in_type,
                                   int out_type);
// T(op)(property, COLON(bound or nil, condition or nil)); the class is the
// property's. Pass psl_expr_make_empty() for an absent bound or condition.
void psl_expr_make_extended_next_op(TesselEnv_ptr env, int op_id, PslExpr fl_property, PslExpr when,
                                    PslExpr bool_expr, PslExpr* res);

// ---- Makers returning their value ------------------------------------------

PslExpr psl_expr_make_empty();
PslExpr psl_expr_make_replicator(TesselEnv_ptr env, int op_id, PslExpr id, PslExpr range,
                                 PslExpr value_set);
PslExpr psl_expr_make_replicated_property(TesselEnv_ptr env, PslExpr replicator, PslExpr expr);
PslExpr psl_expr_make_atom(TesselEnv_ptr env, const char* str);
PslExpr psl_expr_make_id(TesselEnv_ptr env, PslExpr left, PslExpr right);
PslExpr psl_expr_make_id_array(TesselEnv_ptr env, PslExpr id, PslExpr index);
PslExpr psl_expr_make_context(TesselEnv_ptr env, PslExpr ctx, PslExpr node);
PslExpr psl_expr_make_true(TesselEnv_ptr env);
PslExpr psl_expr_make_false(TesselEnv_ptr env);
PslExpr psl_expr_make_boolean_value(TesselEnv_ptr env, int val);
PslExpr psl_expr_make_inf(TesselEnv_ptr env);
PslExpr psl_expr_make_boolean_type(TesselEnv_ptr env);
PslExpr psl_expr_make_failure(TesselEnv_ptr env, const char* msg, int kind);
PslExpr psl_expr_make_number(TesselEnv_ptr env, int val);
PslExpr psl_expr_make_real_number(TesselEnv_ptr env, const char* fval);
// An integer constant past 32 bits, from its digits.
PslExpr psl_expr_make_big_number(TesselEnv_ptr env, const char* digits);
// The word constant written in `wval` ("0ub4_1010", "0sd8_12", ...); a text
// the word-number manager refuses is reported with its message.
PslExpr psl_expr_make_word_number(TesselEnv_ptr env, const char* wval);
PslExpr psl_expr_make_range(TesselEnv_ptr env, PslExpr low, PslExpr high);
PslExpr psl_expr_make_case(TesselEnv_ptr env, PslExpr cond, PslExpr _then, PslExpr _list);
PslExpr psl_expr_make_ite(TesselEnv_ptr env, PslExpr cond, PslExpr _then, PslExpr _else);
PslExpr psl_expr_make_suffix_implication_weak(TesselEnv_ptr env, PslExpr seq, int op, PslExpr expr);
PslExpr psl_expr_make_suffix_implication_strong(TesselEnv_ptr env, PslExpr seq, int op,
                                                PslExpr expr);
PslExpr psl_expr_make_within(TesselEnv_ptr env, int op, PslExpr begin, PslExpr end, PslExpr seq);
PslExpr psl_expr_make_whilenot(TesselEnv_ptr env, int op, PslExpr expr, PslExpr seq);
PslExpr psl_expr_make_abort(TesselEnv_ptr env, PslExpr fl_prop, PslExpr cond);
PslExpr psl_expr_make_sere(TesselEnv_ptr env, PslExpr expr);
PslExpr psl_expr_make_sere_concat(TesselEnv_ptr env, PslExpr seq1, PslExpr seq2);
PslExpr psl_expr_make_sere_fusion(TesselEnv_ptr env, PslExpr seq1, PslExpr seq2);
PslExpr psl_expr_make_sere_compound_binary_op(TesselEnv_ptr env, PslExpr seq1, int op,
                                              PslExpr seq2);
// PSL_SEREREPEATED(T(op)(sere or nil, nil), count or nil); pass
// psl_expr_make_empty() for an absent operand or count.
PslExpr psl_expr_make_repeated_sere(TesselEnv_ptr env, int op, PslExpr sere, PslExpr count);
PslExpr psl_expr_make_cons(TesselEnv_ptr env, PslExpr a, PslExpr b);
PslExpr psl_expr_make_cons_new(TesselEnv_ptr env, PslExpr a, PslExpr b);
PslExpr psl_expr_make_concatenation(TesselEnv_ptr env, PslExpr expr_list);
PslExpr psl_expr_make_multiple_concatenation(TesselEnv_ptr env, PslExpr expr, PslExpr expr_list);
PslExpr psl_expr_make_obe_unary(TesselEnv_ptr env, int op, PslExpr expr);
PslExpr psl_expr_make_obe_binary(TesselEnv_ptr env, PslExpr left, int op, PslExpr right);
PslExpr psl_expr_make_bit_selection(TesselEnv_ptr env, PslExpr word_expr, PslExpr left,
                                    PslExpr right);
PslExpr psl_expr_make_word_concatenation(TesselEnv_ptr env, PslExpr left, PslExpr right);
