// The guided-reachability utilities: reading, checking and normalising a
// strategy (a SERE behind the keyword "grsequence"), the test for its
// propositional leaves, and the machines of a leaf: the model's scalar
// machine with the guard added to its transition relation, its BDD machine
// and the machine with implicit frame conditions, with a few BDD helpers.
//
//   node_ptr s = Nil;
//   if (gr_utils_read_psl_strategy_from_string(env, "{a} ; {b}[*]", &s) == 0)
//     gr_utils_normalize_and_check_strategy(env, &s, st);   // Nil when refused
#pragma once

#include "tessel/core/dd/ddOps.h"
#include "tessel/core/node/node.h"

#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
struct BddFsm;
typedef BddFsm* BddFsm_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;

// ---- Strategies -------------------------------------------------------------

// Parses the text (without the keyword) as a strategy; 1 after "Parsing
// error" when it is not one.
int gr_utils_read_psl_strategy_from_string(TesselEnv_ptr env, const char* text, node_ptr* strategy);
// Replaces the strategy by its normalised form, or by Nil when it is refused
// (the reason has then been printed).
void gr_utils_normalize_and_check_strategy(TesselEnv_ptr env, node_ptr* strategy, SymbTable_ptr st);
// The normalised expression; Boolean terms met in the PSL context are added
// to terms once each. Refusals are errors of the error manager.
node_ptr gr_utils_normalize_expr(TesselEnv_ptr env, node_ptr expr, std::vector<node_ptr>& terms,
                                 bool in_psl);
// A SERE node (braced, concatenation, compound or repetition), or an OR one
// of whose operands (down an OR chain) is one.
bool gr_utils_is_expr_psl(node_ptr expr);
// Whether the expression is a propositional leaf of a strategy.
bool gr_utils_sere_is_propositional(TesselEnv_ptr env, node_ptr expr);

// ---- Leaf machines ------------------------------------------------------------

// What a leaf simplification removed: equalities over state and over input
// variables (Nil when none) and the variables it took out of the machine.
struct GRSimplified {
  node_ptr state_assumptions = Nil;
  node_ptr input_assumptions = Nil;
  std::vector<node_ptr> spurious_state_vars;
  std::vector<node_ptr> spurious_input_vars;
};

// A new scalar machine: sexp_fsm with the guard conjoined to its relation,
// simplified when simplify is set (out is then filled).
SexpFsm_ptr gr_utils_build_and_simplify_sfsm(TesselEnv_ptr env, SexpFsm_ptr sexp_fsm,
                                             node_ptr bexpr, bool simplify, GRSimplified* out);
// A new BDD machine of the scalar machine over the environment's encoder.
BddFsm_ptr gr_utils_build_bdd_fsm(TesselEnv_ptr env, SexpFsm_ptr sexp_fsm);
// Process CPU time in milliseconds, for the verbose timing lines.
long gr_utils_cpu_time();
// The state and frozen variables the machine's relation never changes
// (stuttering) and the others, in the symbol table's order.
void gr_utils_split_stuttering_state_frozen_vars(TesselEnv_ptr env, BddFsm_ptr bdd_fsm,
                                                 std::vector<node_ptr>& stuttering,
                                                 std::vector<node_ptr>& not_stuttering);
// A new BDD machine whose image leaves the stuttering variables unchanged by
// construction instead of by frame conditions.
BddFsm_ptr gr_utils_build_bdd_fsm_ifc(TesselEnv_ptr env, BddFsm_ptr bdd_fsm,
                                      const std::vector<node_ptr>& stuttering,
                                      const std::vector<node_ptr>& not_stuttering);
// The cube of the current-state (and frozen, input) bits of the variables.
bdd_ptr gr_utils_var_list_to_cube(TesselEnv_ptr env, BddEnc_ptr enc,
                                  const std::vector<node_ptr>& vars);
// The number of states of the set over the state and frozen variables.
double gr_utils_get_reachable_count(BddEnc_ptr enc, bdd_ptr states);
// A new BDD: bdd with the variables of each non-null cube quantified away.
bdd_ptr gr_utils_remove_spurious_vars(DDMgr_ptr dd, bdd_ptr bdd, bdd_ptr cube1, bdd_ptr cube2);
