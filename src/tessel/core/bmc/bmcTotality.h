// Whether a machine with TRANS or INVAR statements is total (every state
// meeting the invariants has a successor that meets them), shown by the
// form of its relation and a few solver queries: the part both bounded
// model checkers share. A loop-free path is a counterexample of an LTL
// property only on a total machine; elsewhere it may end in a dead end.
//
//   Bmc_TotalityForm form = Bmc_totality_of(env, scalar_fsm);
//   if (form.known_total) return false;
//   if (!form.shown) return true;                       // may deadlock
//   // the machine is total when the caller's solver finds
//   //   form.inputs                                     satisfiable,
//   //   Invar & form.inputs & !form.values              unsatisfiable,
//   //   Invar & Trans & next(codes) & !(next(form.def_values) &
//   //                     (next(form.defs) -> next(Invar)))  unsatisfiable,
//   // where codes says that the bits of each finite state variable encode
//   // one of its values (a range or enumeration whose number of values is
//   // no power of two has codes that encode none).
//
// The form: each conjunct of the relation either gives a next-state
// variable of its own a value from the current state and inputs (an
// assignment or an equality, or for an integer or real variable a
// comparison), or constrains the inputs alone, or is one of the conjuncts
// that read the next state of one Boolean, range or enumeration variable
// alone (`s = idle -> next(s) in {idle, busy}`). An equality counts only
// when its values are always the variable's: the same type, an integer
// into a real, and for a range or enumeration the condition in `values`;
// a group of conjuncts over one variable's next state counts when some
// value of the variable meets them all, the condition `values` holds too.
// Each INVAR conjunct `y = e` (or an ASSIGN `y := e`) with y a state
// variable the relation leaves free and e over other state variables
// defines y (`defs`); the values of e must be y's (`def_values`). The
// remaining INVAR conjuncts constrain the successor, which the third query
// checks.
#pragma once

#include "tessel/core/node/node.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;

struct Bmc_TotalityForm {
  bool known_total = false;  // the framework knows the machine total: no query needed
  bool shown = false;        // false: some conjunct has another form; may deadlock
  node_ptr inputs = Nil;     // the relation's conjuncts over inputs alone (true: none)
  node_ptr values = Nil;     // the relation's values lie in their variables' domains
  node_ptr defs = Nil;       // the INVAR conjuncts that define a variable
  node_ptr def_values = Nil; // their values lie in their variables' domains
};

// Bmc_Utils_machine_may_deadlock, with one more way to show the model's
// BE machine total: its scalar relation and invariants of the form above,
// the three queries answered by a SAT solver. Without the scalar or the BE
// machine, the machine may deadlock.
bool Bmc_be_machine_may_deadlock(TesselEnv_ptr env);

// The form of the machine's relation and invariants after the framework's
// answer: known_total when Bmc_Utils_machine_may_deadlock says no
// deadlock; not shown with lasso counterexamples asked for, without a
// machine, or on a conjunct of another form.
Bmc_TotalityForm Bmc_totality_of(TesselEnv_ptr env, SexpFsm_ptr fsm);

// The form of the flattened relation and invariants (either may be Nil).
// On a conjunct of no accepted form, `shown` is false and the rest unset.
Bmc_TotalityForm Bmc_totality_by_form(TesselEnv_ptr env, SymbTable_ptr st, node_ptr trans,
                                      node_ptr invar);
