// The formula package: per environment it keeps the expression manager, the
// master logic recogniser and the list of formula-rewriter creators; it also
// offers plain constructors of propositional and temporal formulas, the
// temporal depth of an LTL formula and the propositional test.
//
//   WffPkg_init(env);                                   // at start-up
//   node_ptr f = Wff_make_globally(nm, Wff_make_and(nm, a, b));
//   int d = Wff_get_depth(env, f);                      // 1
//   bool p = Wff_is_propositional(st, e, Nil, false);
//   WffPkg_quit(env);
//
// The constructors build through NodeMgr_find_node (results are hash-consed)
// and simplify nothing but the constant operands of AND and OR.
#pragma once

#include "tessel/core/node/node.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class NodeWalker;
typedef NodeWalker* NodeWalker_ptr;

// Where the package keeps the rewriter list.
#define ENV_WFF_REWRITER_LIST "ENV_WFF_REWRITER_LIST"

// A creator of a rewriter walker: a new walker for the environment.
typedef NodeWalker_ptr (*WffRewriterCreator)(TesselEnv_ptr env);

// Start-up: stores the expression manager, the master logic recogniser and
// the rewriter list (with the core rewriter's creator) in the environment.
void WffPkg_init(TesselEnv_ptr env);
// Shut-down: empties the negation-normal-form memo and destroys what
// WffPkg_init stored.
void WffPkg_quit(TesselEnv_ptr env);
// Pushes the creator onto the front of the list (duplicates are not
// rejected).
void WffPkg_register_rewriter(TesselEnv_ptr env, WffRewriterCreator creator);
// Removes the creator; whether it was in the list.
bool WffPkg_unregister_rewriter(TesselEnv_ptr env, WffRewriterCreator creator);

node_ptr Wff_make_truth(NodeMgr_ptr nm);
node_ptr Wff_make_falsity(NodeMgr_ptr nm);
node_ptr Wff_make_not(NodeMgr_ptr nm, node_ptr f);
// FALSE when an operand is FALSE; the other operand when one is TRUE.
node_ptr Wff_make_and(NodeMgr_ptr nm, node_ptr a, node_ptr b);
// TRUE when an operand is TRUE; the other operand when one is FALSE.
node_ptr Wff_make_or(NodeMgr_ptr nm, node_ptr a, node_ptr b);
node_ptr Wff_make_implies(NodeMgr_ptr nm, node_ptr a, node_ptr b);
node_ptr Wff_make_iff(NodeMgr_ptr nm, node_ptr a, node_ptr b);
node_ptr Wff_make_next(NodeMgr_ptr nm, node_ptr f);
node_ptr Wff_make_opnext(NodeMgr_ptr nm, node_ptr f);
// f under n nested OP_NEXT nodes (n >= 0).
node_ptr Wff_make_opnext_times(NodeMgr_ptr nm, node_ptr f, int n);
node_ptr Wff_make_opprec(NodeMgr_ptr nm, node_ptr f);
node_ptr Wff_make_opnotprecnot(NodeMgr_ptr nm, node_ptr f);
node_ptr Wff_make_globally(NodeMgr_ptr nm, node_ptr f);
node_ptr Wff_make_historically(NodeMgr_ptr nm, node_ptr f);
node_ptr Wff_make_eventually(NodeMgr_ptr nm, node_ptr f);
node_ptr Wff_make_once(NodeMgr_ptr nm, node_ptr f);
node_ptr Wff_make_until(NodeMgr_ptr nm, node_ptr a, node_ptr b);
node_ptr Wff_make_since(NodeMgr_ptr nm, node_ptr a, node_ptr b);
node_ptr Wff_make_releases(NodeMgr_ptr nm, node_ptr a, node_ptr b);
node_ptr Wff_make_triggered(NodeMgr_ptr nm, node_ptr a, node_ptr b);

// The nesting depth of LTL operators in a formula in negation normal form;
// an IMPLIES, a CTL operator, a bare leaf or an unknown node is an internal
// error.
int Wff_get_depth(TesselEnv_ptr env, node_ptr f);
// Whether e is a well-formed boolean expression without temporal operators
// (NEXT accepted only with allow_next).
bool Wff_is_propositional(SymbTable_ptr st, node_ptr e, node_ptr context, bool allow_next);
