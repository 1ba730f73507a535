// Normal forms of PSL: SERE rewriting, the memo tables of the PSL package and
// the simplifying constructors of PSL Boolean formulas.
//
//   sere_memoize_init(env);                        // before the first rewrite
//   node_ptr s = PSL_rewrite_sere(env, sere);      // same words, letters merged
//   sere_memoize_quit(env);
//
// PSL_rewrite_sere unrolls counted repetitions, then repeats rewriting passes
// until one changes nothing. At verbose_level 1 and above every pass writes a
// trace of the rules it applies on the error stream: "-- SERE Rewrite -- Enter: <sere>" per visited
// node and
// "-- SERE Rewrite -- <tag>: <result>" per rewritten one. A rule is applied
// only where the rewritten SERE matches the same words as the original. The
// walks keep their own stacks: a SERE thousands of operators deep costs no
// call stack.
#pragma once

#include "tessel/core/node/node.h"

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;
class MasterPrinter;

// --- Memo tables: node -> value, kept in the environment under a name ---

// Creates an empty table under the key (replacing nothing: a table already
// there is kept).
void sugar_memoize_init(TesselEnv_ptr env, const char* key);
// Removes the table from the environment and frees it; nothing when absent.
void sugar_memoize_quit(TesselEnv_ptr env, const char* key);
// Stores node -> value, replacing an earlier value; nothing when the table is
// absent.
void sugar_memoize(TesselEnv_ptr env, const char* key, node_ptr node, void* value);
// The stored value, or null (also when the table is absent).
void* sugar_memoized(TesselEnv_ptr env, const char* key, node_ptr node);

extern const char* const SERE_MEMO_HASH;                       // "sere_memoizing_hash"
extern const char* const SUFFIX_OPERATOR_MEMO_HASH;            // "suffix_operator_memoizing_hash"
extern const char* const SONF_REPLACE_VAR_NORMALIZE_MEMO_HASH; // "sonf_replace_var_..."
extern const char* const SB00_EH00_MEMO_HASH;                  // "sb00_eh00_memoizing_hash"
extern const char* const SB00_EH00_IMPLIES_HASH;               // "sb00_eh00_implies_hash"
extern const char* const REPLACE_VAR_NORMALIZE_MEMO_HASH;      // "replace_var_normalize_..."

void sere_memoize_init(TesselEnv_ptr env);
void sere_memoize_quit(TesselEnv_ptr env);
void sere_memoize(TesselEnv_ptr env, node_ptr node, node_ptr value);
node_ptr sere_memoized(TesselEnv_ptr env, node_ptr node);
void suffix_operator_memoize_init(TesselEnv_ptr env);
void suffix_operator_memoize_quit(TesselEnv_ptr env);
void suffix_operator_memoize(TesselEnv_ptr env, node_ptr node, node_ptr value);
node_ptr suffix_operator_memoized(TesselEnv_ptr env, node_ptr node);
void sonf_replace_var_normalize_memoize_init(TesselEnv_ptr env);
void sonf_replace_var_normalize_memoize_quit(TesselEnv_ptr env);
void sonf_replace_var_normalize_memoize(TesselEnv_ptr env, node_ptr node, node_ptr value);
node_ptr sonf_replace_var_normalize_memoized(TesselEnv_ptr env, node_ptr node);
void sb00_eh00_memoize_init(TesselEnv_ptr env);
void sb00_eh00_memoize_quit(TesselEnv_ptr env);
void sb00_eh00_memoize(TesselEnv_ptr env, node_ptr node, node_ptr value);
node_ptr sb00_eh00_memoized(TesselEnv_ptr env, node_ptr node);
void replace_var_normalize_memoize_init(TesselEnv_ptr env);
void replace_var_normalize_memoize_quit(TesselEnv_ptr env);

// --- Simplifying constructors of PSL Boolean formulas (shared nodes) ---
// TRUE includes the number 1, FALSE the number 0; complementary operands are
// one NOT of the other.

node_ptr psl_make_and(NodeMgr_ptr nodes, node_ptr a, node_ptr b);
node_ptr psl_make_or(NodeMgr_ptr nodes, node_ptr a, node_ptr b);
node_ptr psl_make_not(NodeMgr_ptr nodes, node_ptr a);
node_ptr psl_make_implies(NodeMgr_ptr nodes, node_ptr a, node_ptr b);

// --- SERE rewriting ---

// The SERE in its normal form (the memoised result when it was rewritten
// before); the result is also stored in "sere_memoizing_hash".
node_ptr PSL_rewrite_sere(TesselEnv_ptr env, node_ptr sere);
// Counted stars r[*n] and r[*lo..hi] unrolled into concatenations and
// disjunctions; r[*lo..inf] and the other repetitions are kept.
node_ptr PSL_sere_expand_repetitions(TesselEnv_ptr env, node_ptr sere);
// One rewriting pass; *changed is set when a rule changed something.
node_ptr PSL_sere_rewrite_1(TesselEnv_ptr env, node_ptr sere, bool* changed);
// Whether the SERE matches the empty word.
bool psl_sere_accepts_empty(node_ptr sere);
// The length of every word the SERE matches, or -1 when not fixed.
int psl_sere_compute_length(TesselEnv_ptr env, node_ptr sere);

// --- Views of a SERE's structure (braces looked through) ---

// A propositional SERE and its letter (the innermost braced expression).
bool psl_sere_is_boolean(node_ptr sere);
node_ptr psl_sere_letter(node_ptr sere);
// The SERE without braces around something that is not propositional.
node_ptr psl_sere_strip_braces(node_ptr sere);
// Repetitions: r[*n] (counted), r[*] (plain), b[*] with b propositional.
bool psl_sere_is_counted_star(node_ptr sere);
bool psl_sere_is_plain_star(node_ptr sere);
bool psl_sere_is_prop_star(node_ptr sere);
bool psl_sere_is_plus(node_ptr sere);
node_ptr psl_sere_repetition_operand(node_ptr sere);
node_ptr psl_sere_repetition_count(node_ptr sere);
// The operand of a propositional star or plus, braces removed.
node_ptr psl_sere_prop_operand(node_ptr sere);

// A head of a SERE reached through the left operands of braces,
// concatenations and fusions of one kind: the head, the operator joining it
// (0 when the SERE is the head) and the SERE without it.
struct PslSereHead {
  node_ptr head = Nil;
  int join = 0;
  node_ptr rest = Nil;
};
// Heads that are a letter, a propositional star, a [+] of a propositional.
bool psl_sere_first_letter(NodeMgr_ptr nodes, node_ptr sere, PslSereHead* out);
bool psl_sere_first_star(NodeMgr_ptr nodes, node_ptr sere, PslSereHead* out);
bool psl_sere_first_prop_plus(NodeMgr_ptr nodes, node_ptr sere, PslSereHead* out);

// --- PSL normal forms ---

// A PSL property split into an LTL remainder (core nodes), the constraints
// G(q -> R) of its consequence variables (core), the suffix-operator
// formulas always(v -> ({r} op q)!) (PSL) and the fresh variables.
struct normalized_psl {
  node_ptr ltl = Nil;
  node_ptr ltls = Nil;
  node_ptr psl = Nil;
  node_ptr new_symbols = Nil;
};
typedef normalized_psl* normalized_psl_ptr;

normalized_psl_ptr normalized_psl_create();
void normalized_psl_set_ltl(normalized_psl_ptr self, node_ptr ltl);
node_ptr normalized_psl_get_ltl(normalized_psl_ptr self);
void normalized_psl_set_ltls(normalized_psl_ptr self, node_ptr list);
void normalized_psl_add_ltls(TesselEnv_ptr env, normalized_psl_ptr self, node_ptr f);
node_ptr normalized_psl_get_ltls(normalized_psl_ptr self);
void normalized_psl_set_psl(normalized_psl_ptr self, node_ptr list);
void normalized_psl_add_psl(TesselEnv_ptr env, normalized_psl_ptr self, node_ptr f);
node_ptr normalized_psl_get_psl(normalized_psl_ptr self);
void normalized_psl_set_new_symbols(normalized_psl_ptr self, node_ptr list);
void normalized_psl_add_new_symbol(TesselEnv_ptr env, normalized_psl_ptr self, node_ptr s);
node_ptr normalized_psl_get_new_symbols(normalized_psl_ptr self);

// The property in negation normal form (shared nodes). A negation of an
// operator it cannot push through reports "PslNNF: operator type not
// supported" with the kind and leaves through the error manager (status 1).
node_ptr PslNNF(NodeMgr_ptr nodes, node_ptr formula);
// The normal form of the property (null for null), owned by the caller.
normalized_psl_ptr PslNormalize_fmcad(TesselEnv_ptr env, node_ptr formula);
// The identifier _PN_n.
node_ptr PslNormalize_fmcad_make_new_variable(TesselEnv_ptr env, int n);

// Suffix operators (|->, <>->, |=>) and their premise and consequence.
bool psl_node_is_suffix_expression(node_ptr node);
node_ptr psl_node_suffix_expression_get_premise(node_ptr node);
node_ptr psl_node_suffix_expression_get_consequence(node_ptr node);
// A node of the kind the conversion (2: to core, 3: PSL) gives the kind.
node_ptr psl_conv_new_node(NodeMgr_ptr nodes, int conversion, int kind, node_ptr left,
                           node_ptr right);
// Prints the node with the printer on the file.
void PslNode_print(FILE* file, MasterPrinter* printer, node_ptr node);
