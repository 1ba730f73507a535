// The small services every bounded-model-checking algorithm shares:
// loopbacks (where a lasso-shaped path of bound k closes its loop) with
// their text forms and checks, the successor of a time on a lasso, circuits
// put into SAT solvers, dump file names expanded from templates, the state
// variables that must differ between path states, constraints typed by the
// user turned into circuits, and the labels of loop conditions.
//
//   int outcome;
//   int l = Bmc_Utils_ConvertLoopFromString("-1", &outcome);   // 5: read
//   l = Bmc_Utils_RelLoop2AbsLoop(l, k);                        // k - 1
//   if (Bmc_Utils_Check_k_l(k, l) != 5) ...                     // refused
//   Bmc_Utils_add_be_into_non_inc_solver_positively(solver, problem, enc, alg);
//
// A loopback is a 32-bit integer: 0 <= l < k absolute, another negative
// value relative to the bound (-1 is k - 1), or one of the markers for no
// loopback ("X") and all loopbacks ("*"). Outcomes: 5 success, 0 failure.
#pragma once

#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/sat/SatIncSolver.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/list.h"
#include "tessel/core/utils/utils.h"

#include <string>

// The environment entry of the loop conditions of the LTL tableau: a
// Vector of circuits indexed by the loopback time (null: none).
#define ENV_BMC_LOOPBACK "env_bmc_ltl_tableau_loops"

// The longest dump file name a template may expand to.
constexpr std::size_t BMC_UTILS_MAX_FILENAME = 4095;

// "X" gives no loopback, "*" all loopbacks; other text is a decimal integer
// (outcome 0 when unreadable or equal to a marker; no text gives 0 with
// outcome 0). The outcome is written when its place is given.
int Bmc_Utils_ConvertLoopFromString(const char* strValue, int* result);
// Writes "X", "*" or the number into the buffer (callers pass 16 bytes); a
// text that does not fit stops the program (status 5).
void Bmc_Utils_ConvertLoopFromInteger(int iLoopback, char* szLoopback, int _bufsize);
// Whether the machine LTL bounded model checking works on may leave a
// state without a successor: the model read has a TRANS or an INVAR
// statement in some module (assignments alone give every state a
// successor) and its BDD machine, if built, has a reachable deadlock
// state; there is no model hierarchy; or a check on a machine with
// constraints of its own has raised the environment's flag
// BMC_LASSO_COUNTEREXAMPLES_ONLY. On such a machine a finite path is no
// counterexample of an LTL property: only a lasso is.
#define BMC_LASSO_COUNTEREXAMPLES_ONLY "bmc_lasso_counterexamples_only"
bool Bmc_Utils_machine_may_deadlock(TesselEnv_ptr env);
bool Bmc_Utils_IsNoLoopbackString(const char* str);
bool Bmc_Utils_IsAllLoopbacksString(const char* str);
bool Bmc_Utils_IsNoLoopback(int l);
bool Bmc_Utils_IsAllLoopbacks(int l);
bool Bmc_Utils_IsSingleLoopback(int l);
int Bmc_Utils_GetNoLoopback();
int Bmc_Utils_GetAllLoopbacks();
const char* Bmc_Utils_GetAllLoopbacksString();
// A relative loopback counted from the bound; others unchanged.
int Bmc_Utils_RelLoop2AbsLoop(int loop, int k);
// 5 when the absolute loopback suits the bound (a marker, or 0 <= l < k),
// else 0; every loopback fails for a negative bound.
int Bmc_Utils_Check_k_l(int k, int l);
// The time after `time` on the path of bound k closing at l (the
// no-loopback marker after the last state of a path without a loop).
int Bmc_Utils_GetSuccTime(int time, int k, int l);

// Prints "Error: length=%d and loopback=%s are not compatible." with the
// loopback rendered as text; the command goes on.
void ErrorMgr_error_bmc_invalid_k_l(ErrorMgr_ptr errors, int k, int l);

// Asserts the circuit in the group (inlined first when rbc_inlining is
// set, keeping the equalities).
void Bmc_Utils_add_be_into_inc_solver_positively(SatIncSolver_ptr solver, SatSolverGroup group,
                                                 be_ptr prob, BeEnc_ptr be_enc,
                                                 Rbc_2CnfAlgorithm cnf_alg);
// Asserts the circuit in the permanent group, inlined as
// Bmc_Utils_apply_inlining says.
void Bmc_Utils_add_be_into_non_inc_solver_positively(SatSolver_ptr solver, be_ptr prob,
                                                     BeEnc_ptr be_enc, Rbc_2CnfAlgorithm cnf_alg);
// Ends the check on a solver's answer that is neither SAT nor UNSAT: the
// internal error for a time-out or memory-out, for an internal failure, or
// `unexpected` for any other answer.
[[noreturn]] void Bmc_Utils_solver_failure(TesselEnv_ptr env, SatSolverResult r,
                                           const char* unexpected);
// Unchanged without rbc_inlining; with rbc_inlining_lazy the equalities are
// dropped, otherwise kept exactly when counter_examples is set.
be_ptr Bmc_Utils_apply_inlining(Be_Manager_ptr be_mgr, be_ptr f);
// Inlining keeping the equalities when rbc_inlining is set.
be_ptr Bmc_Utils_apply_inlining4inc(Be_Manager_ptr be_mgr, be_ptr f);

// Expands the template: the macros of the table in order, each replacing
// every occurrence of its pattern by its formatted value. False (and the
// name left empty) when the result would be longer than
// BMC_UTILS_MAX_FILENAME characters.
bool Bmc_Utils_ExpandMacrosInFilename(const char* filename_to_be_expanded,
                                      const SubstString* table_ptr, std::size_t table_len,
                                      std::string* filename_expanded);

// A new list of the untimed circuit variables of the machine's state
// variables: a Boolean variable itself, any other the variables of its bits.
lsList Bmc_Utils_get_vars_list_for_uniqueness_fsm(BeEnc_ptr be_enc, SexpFsm_ptr bool_fsm);

// The circuit of a simple expression (current-state variables only) /
// of a next expression typed by the user; the expression goes to
// node_expr when given. Anything else ends the command with "Conversion
// from expression to BE (aka RBC) failed.".
be_ptr Bmc_Utils_simple_costraint_from_string(BeEnc_ptr be_enc, BddEnc_ptr bdd_enc, const char* str,
                                              node_ptr* node_expr);
be_ptr Bmc_Utils_next_costraint_from_string(BeEnc_ptr be_enc, BddEnc_ptr bdd_enc, const char* str,
                                            node_ptr* node_expr);

// Gives each loop condition of the environment's entry a fresh variable
// beyond those of the encoder, conjoins the equivalence to the problem and
// puts the variable in the entry's place.
be_ptr Bmc_Utils_add_loopback_labels(BeEnc_ptr be_enc, int k, int l, be_ptr prob);
// Empties the environment's loop-condition entry.
void Bmc_Utils_destroy_loopback_labels(BeEnc_ptr be_enc);
