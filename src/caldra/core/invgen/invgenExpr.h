// Expression texts of the invariant-analysis program: analysis names of
// model variables, expressions written in the analysis language (fully
// parenthesised, "_i"/"_f" suffixes on arithmetic, a blank suffix on
// Boolean and relational operators), the next-state assignments of a
// transition label in dependency order, and the negation normal form that
// the translation of negations relies on. Every text is an interned string.
//
//   string_ptr v = invgen_generate_APRON_var(env, x);       // _x
//   string_ptr s = invgen_generate_APRON_str(env, expr);    // (_x) +_i (1)
//   InvgenAssignments a = invgen_bring_unwound_next_out(env, label);
//   node_ptr n = invgen_mk_nnf(env, expr);
//
// The inputs are expressions filtered by the set-up (invgen.h): only tracked
// variables, fresh variables, constants and the operators of the table.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/UStringMgr.h"

#include <string>
#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;

// Left sides (next-state names) and right sides (expression texts) of a
// label's assignments, in step and in dependency order.
struct InvgenAssignments {
  std::vector<string_ptr> lhs;
  std::vector<string_ptr> rhs;
};

// The analysis name: "_" + the dotted stem ("_DoT_" between parts) + the
// array suffix ("O" index "C" per index).
string_ptr invgen_generate_APRON_var(TesselEnv_ptr env, node_ptr name);
// True when the text is an OCaml value name the program can bind (a leading
// underscore or lower-case letter, then letters, digits, '_' and '\'').
bool invgen_is_program_identifier(const char* text);
// The plain translation (no substitution of next-state values); the empty
// string for null, null for init(...).
string_ptr invgen_generate_APRON_str(TesselEnv_ptr env, node_ptr expr);
// The next-state assignments of a label; the unwound form puts the defining
// expression in place of each next-state value a right side uses, the wound
// form keeps the next-state names.
InvgenAssignments invgen_bring_unwound_next_out(TesselEnv_ptr env, node_ptr label);
InvgenAssignments invgen_bring_wound_next_out(TesselEnv_ptr env, node_ptr label);
// True when a variable of the table occurs in expr.
bool invgen_contains_var(SymbTable_ptr symb_table, node_ptr expr);
// The negation normal form (memoised in the environment's "env_invgen_hash").
node_ptr invgen_mk_nnf(TesselEnv_ptr env, node_ptr expr);

// The undetermined Boolean 1 = {0, 1}, and its recognition (also in the form
// 1 = NWvar_..., once the set became a fresh variable).
node_ptr invgen_find_boolean_undefined(TesselEnv_ptr env);
bool invgen_is_expr_boolean_undefined(TesselEnv_ptr env, node_ptr e);

// The model printer's text of an expression; the interned string of a
// text; the text of an interned string (empty for null).
std::string invgen_sprint(TesselEnv_ptr env, node_ptr n);
string_ptr invgen_intern(TesselEnv_ptr env, const std::string& text);
std::string invgen_text(string_ptr s);
// The operands of a tree of one binary operator (AND, UNION), left to
// right, nulls left out.
std::vector<node_ptr> invgen_operands(node_ptr e, int op);
// The tracked variables of the scalar machine (integers, reals, pure
// integer enumerations), in the machine's order.
std::vector<node_ptr> invgen_numeric_vars(TesselEnv_ptr env);

// Bounds the nesting that the analysis walks follow: deeper expressions are
// a user error rather than a stack overflow.
class InvgenDepthGuard {
public:
  InvgenDepthGuard(TesselEnv_ptr env, int* depth);
  ~InvgenDepthGuard() { --*depth_; }
  InvgenDepthGuard(const InvgenDepthGuard&) = delete;
  InvgenDepthGuard& operator=(const InvgenDepthGuard&) = delete;

private:
  int* depth_;
};
