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

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;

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
