// The suffix-operator normal form (SONF) of PSL properties: suffix operators
// pushed through their premises, simple formulas always (p -> (r op q)) with
// one-letter premises over fresh variables __date07_P<n>, and the split of
// the result into SONF atoms and LTL formulas.
//
//   bool changed = true;
//   while (changed) f = PSL_suffix_operators_rewrite_1(env, f, &changed);
//   normalized_psl_ptr m = PslNormalize_fmcad(env, f);
//   // for each simple formula x of m:
//   //   x = PSL_sonf_rewrite_1(env, x, &symbols, &changed) until no change
//   //   PSL_sonf_extract_sonf_ltl(env, x, &ltls, &atoms);
//
// The rewritings use the memo tables "suffix_operator_memoizing_hash" and
// "sonf_replace_var_normalize_memoizing_hash" of the package's start-up. A
// |=> suffix operator is refused: its message, then the error manager's exit
// with status 1 (the printers rewrite it to |-> before).
#pragma once

#include "tessel/core/node/node.h"

#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;

// One pass pushing |-> and <>-> through the structure of their premises.
node_ptr PSL_suffix_operators_rewrite_1(TesselEnv_ptr env, node_ptr formula, bool* changed);
// One pass rewriting SONF atoms into atoms with one-letter premises; the
// fresh variables used are appended to the cons list *symbols (core form).
node_ptr PSL_sonf_rewrite_1(TesselEnv_ptr env, node_ptr formula, node_ptr* symbols, bool* changed);
// Appends the conjuncts of the formula to *psl (SONF atoms) and, converted
// to core LTL, to *ltl (G and always formulas); TRUE conjuncts are dropped.
void PSL_sonf_extract_sonf_ltl(TesselEnv_ptr env, node_ptr formula, node_ptr* ltl, node_ptr* psl);
// The identifier __date07_P<n>, n counting over the process from 1.
node_ptr PslNormalize_date_make_new_variable(TesselEnv_ptr env);
// always (p -> (r op q)) or G (...), p and q propositional, op |-> or <>->.
bool psl_is_sonf_atom(node_ptr formula);
// The core identifiers of the formula's ATOM and ARRAY nodes, once each, in
// the order a left-first walk meets them.
std::vector<node_ptr> psl_collect_model_symbols(TesselEnv_ptr env, node_ptr formula);
// G lifted over the conjunctions of a core formula.
node_ptr ltl_merge_globally(NodeMgr_ptr nodes, node_ptr formula);
// r |=> f rewritten as {r ; TRUE} |-> f everywhere in the formula.
node_ptr psl_rewrite_next_suffix_implication(NodeMgr_ptr nodes, node_ptr formula);
