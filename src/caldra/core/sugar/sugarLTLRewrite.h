// Simplification of LTL formulas (core nodes) before they are written out as
// model-language observer modules.
//
//   node_ptr f = LTL_simplify_and_equal(st, property);  // equalities propagated
//   f = LTL_rewrite_SB00_EH00(st, f);                    // X/U/V/F/G rules
//   node_ptr ltl = Nil, init = Nil, invar = Nil, trans = Nil;
//   LTL_extract_invar_trans(nodes, f, &ltl, &init, &invar, &trans);
//
// The rewriting applies the SB00/EH00 rule sets (simplification of LTL for
// Büchi-automaton construction: X, U, V, F and G rules, pure eventualities
// and universalities, a syntactic implication test) to a fixpoint; results
// are memoised in "sb00_eh00_memoizing_hash" (created by the package's
// start-up; without it nothing is memoised). The syntactic implications are
// cached beside it, from the package's start-up to its reset or quit. Every result is a shared
// node.
#pragma once

#include "tessel/core/node/node.h"

class SymbTable;
typedef SymbTable* SymbTable_ptr;
class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;

// The formula rewritten to a fixpoint of the rules (null for null); the
// input is memoised to the result.
node_ptr LTL_rewrite_SB00_EH00(SymbTable_ptr st, node_ptr formula);
// One pass of the rules; *changed tells whether it changed something.
node_ptr LTL_rewrite_SB00_EH00_aux(SymbTable_ptr st, node_ptr formula, bool* changed);

// Equalities between a variable and a constant propagated through the
// conjunctions of the formula, to a fixpoint.
node_ptr LTL_simplify_and_equal(SymbTable_ptr st, node_ptr formula);
// One pass of the propagation.
node_ptr LTL_and_equal_simplify_step(SymbTable_ptr st, node_ptr formula, bool* changed);

// Splits the conjunctions of the formula into its propositional part (init),
// the propositional bodies of its G conjuncts (invar), the next-state bodies
// of its G conjuncts (trans) and the rest (ltl). The four out-parameters
// start null; each stays null when its part is empty.
void LTL_extract_invar_trans(NodeMgr_ptr nodes, node_ptr formula, node_ptr* ltl, node_ptr* init,
                             node_ptr* invar, node_ptr* trans);

// The simplifying constructors (the change flag is set when they return
// anything else than the plain node).
node_ptr LTL_make_and(NodeMgr_ptr nodes, node_ptr a, node_ptr b, bool* changed, bool contradiction);
node_ptr LTL_make_or(NodeMgr_ptr nodes, node_ptr a, node_ptr b, bool* changed);
node_ptr LTL_make_not(NodeMgr_ptr nodes, node_ptr a, bool* changed);
node_ptr LTL_make_implies(NodeMgr_ptr nodes, node_ptr a, node_ptr b, bool* changed);
node_ptr LTL_make_iff(NodeMgr_ptr nodes, node_ptr a, node_ptr b, bool* changed);

// G g and FALSE V g are G-like with body g; F g and TRUE U g F-like.
bool LTL_is_globally(node_ptr f);
bool LTL_is_eventually(node_ptr f);
node_ptr LTL_globally_body(node_ptr f);
node_ptr LTL_eventually_body(node_ptr f);
// Whether a implies b by the syntactic rules (cached for the environment).
bool LTL_implies(NodeMgr_ptr nodes, node_ptr a, node_ptr b);
// The negation of f pushed inward.
node_ptr LTL_dual(NodeMgr_ptr nodes, node_ptr f);
// Pure eventuality and pure universality formulas.
bool LTL_pef(NodeMgr_ptr nodes, node_ptr f);
bool LTL_puf(NodeMgr_ptr nodes, node_ptr f);
// Structural equality (ATOM and NUMBER leaves compared by value).
bool LTL_equal(node_ptr a, node_ptr b);
