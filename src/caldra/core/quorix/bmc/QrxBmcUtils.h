// What the SMT bounded-model-checking algorithms share around one check:
// the package's environment values, a private SMT encoder per check, the
// preparation of formulas (negation normal form, the pure-future test,
// property rewriting), problems dumped in SMT-LIB form under names made
// from a template, counterexample traces from the solver's model (with the
// loopback of an LTL counterexample), asserting and solving with a report,
// and the theory lemmas the solver learnt, grouped by how many time steps
// they span.
//
//   QrxEnc_ptr enc = qrx_bmc_new_encoder(bdd_enc);
//   char name[4096];
//   qrx_bmc_dump_expand_filename(env, k, 0, index, "@f_k@k", "_bmc_sere", "smt2",
//                                name, sizeof name);
//   qrx_bmc_dump_to_file(enc, problem, name, QRX_BMC_DUMP_SMTLIB2);
//   if (qrx_bmc_solve_and_report(enc, problem, "-- ", prop, "is false", nullptr, nullptr,
//                                nullptr))
//     Qrx_Bmc_Utils_extract_register_trace(fsm, enc, TRACE_TYPE_COUNTEREXAMPLE, "cex", k);
//   QrxEnc_destroy(enc);
#pragma once

#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"

#include <cstddef>

class BddEnc;
typedef BddEnc* BddEnc_ptr;
class Prop_Rewriter;
typedef Prop_Rewriter* Prop_Rewriter_ptr;

// ---- environment values of the package --------------------------------------
// Set once the values below exist.
#define ENV_QRX_BMC_INIT "env_qrx_bmc_init"
// A Vector of expressions: per loopback time, the loop formula of the last
// LTL tableau built (null where there is none).
#define ENV_QRX_BMC_LTL_TABLEAU_LOOPS "env_qrx_bmc_ltl_tableau_loops"
// Memo tables (hash_ptr) of the future-LTL tableau, the past-LTL tableau
// and the SERE length ranges; keyed on permanent nodes, never emptied.
#define ENV_QRX_BMC_TABLEAU_MEMOIZATION "env_qrx_bmc_tableau_memoization"
#define ENV_QRX_BMC_PLTL_TABLEAU_MEMOIZATION "env_qrx_bmc_pltl_tableau_memoization"
#define ENV_QRX_BMC_SERESAT_RANGE_MEMOIZATION "env_qrx_bmc_seresat_range_memoization"

// Installs the values (an empty vector, three empty tables) unless they
// exist.
void qrx_bmc_init(TesselEnv_ptr env);
// Frees and removes them, when they exist.
void qrx_bmc_quit(TesselEnv_ptr env);

// ---- encoders --------------------------------------------------------------
// A new SMT encoder over the BDD encoding (frozen-variable optimisation on)
// with every committed layer of its Boolean encoding that is not a Boolean
// layer; the caller releases it with QrxEnc_destroy.
QrxEnc_ptr qrx_bmc_new_encoder(BddEnc_ptr bdd_enc);
// The same with interpolation on or off and solver settings (name, value
// pairs ended by a null name; null for none).
QrxEnc_ptr qrx_bmc_new_encoder_ext(BddEnc_ptr bdd_enc, bool interpolation,
                                   const char* const* options);

// ---- formulas ----------------------------------------------------------------
// The formula with its predicates normalised, in negation normal form.
node_ptr qrx_bmc_make_nnf(SymbTable_ptr symb_table, node_ptr e);
// Whether the formula holds no past-time operator (NEXT counts as an atom).
bool Qrx_Bmc_Utils_is_pure_future(node_ptr f);
// The rewriter's property; the flag is not read.
Prop_ptr qrx_bmc_rewrite_ltl_prop(TesselEnv_ptr env, Prop_Rewriter_ptr rewriter, bool flag);

// ---- problem dumps -------------------------------------------------------------
typedef int QrxBmcDumpFormat;
enum { QRX_BMC_DUMP_NONE = 0, QRX_BMC_DUMP_SMTLIB1 = 1, QRX_BMC_DUMP_SMTLIB2 = 2 };

// Null gives QRX_BMC_DUMP_NONE; "smtlib1" and "smtlib2" in any case their
// codes. Any other name is the user's mistake: "Wrong dump format
// specified." on the error stream, then the error path with status 1.
QrxBmcDumpFormat qrx_bmc_string_to_dump_format(TesselEnv_ptr env, const char* name);
// "(no format)", "smtlib1" or "smtlib2"; any other code is an internal error.
const char* qrx_bmc_dump_format_to_string(TesselEnv_ptr env, QrxBmcDumpFormat format);
// The template copied into dst (at most dst_len bytes with the ending NUL)
// with its macros expanded for bound k, loopback loop and property index
// prop_index (-1 for none; "@n" is then "undef"), then the suffix and "."
// and the extension, each when not null. Text that does not fit is cut.
void qrx_bmc_dump_expand_filename(TesselEnv_ptr env, int k, int loop, int prop_index,
                                  const char* filename_template, const char* suffix,
                                  const char* extension, char* dst, std::size_t dst_len);
// Writes the expression's term in the format to the file: 0, or the system's
// error number after a warning block on the output stream (the check goes
// on). Code QRX_BMC_DUMP_NONE or an unknown code is an internal error.
int qrx_bmc_dump_to_file(QrxEnc_ptr enc, node_ptr expr, const char* path, QrxBmcDumpFormat format);

// ---- traces and reports ------------------------------------------------------
// Whether the trace is a run of the machine (an initial state, then its
// transitions, with the trace's state and input values at their times)
// whose last state falsifies the invariant P (P nil: any run), asked of
// enc above a backtrack point of its own, which is popped again: the
// problem enc holds stays, and the model enc had is gone.
bool Qrx_Bmc_Utils_trace_replays(SexpFsm_ptr fsm, QrxEnc_ptr enc, Trace_ptr trace, node_ptr P);
// The trace when it replays (Qrx_Bmc_Utils_trace_replays, with P as there);
// else the trace is destroyed, the output says that the counterexample does
// not replay and is not shown, and the answer is null. Null stays null.
// The model of enc is gone afterwards.
Trace_ptr Qrx_Bmc_Utils_replayed_trace(SexpFsm_ptr fsm, QrxEnc_ptr enc, Trace_ptr trace,
                                       node_ptr P);
// The solver's model at times 0..k as a trace over the machine's symbols,
// registered with the trace manager: its index, or -1 without a model.
int Qrx_Bmc_Utils_extract_register_trace(SexpFsm_ptr fsm, QrxEnc_ptr enc, TraceType trace_type,
                                         const char* name, int k);
// The same, registered only once it replays (Qrx_Bmc_Utils_replayed_trace
// with P): -1 also for a trace that does not.
int Qrx_Bmc_Utils_extract_register_replayed_trace(SexpFsm_ptr fsm, QrxEnc_ptr enc,
                                                  TraceType trace_type, const char* name, int k,
                                                  node_ptr P);
// The same for the counterexample of an LTL problem just solved: with the
// loopback the loop formulas of that problem's tableau select, and only
// once its path replays (Qrx_Bmc_Utils_trace_replays: the model of enc is
// gone then).
int Qrx_Bmc_Utils_extract_register_lasso(SexpFsm_ptr fsm, QrxEnc_ptr enc, const char* name, int k);
// Asserts f and solves; prints the SAT or the UNSAT prefix, property and
// suffix (each when not null) and an ending newline; true when satisfiable.
bool qrx_bmc_solve_and_report(QrxEnc_ptr enc, node_ptr f, const char* sat_prefix, Prop_ptr sat_prop,
                              const char* sat_suffix, const char* unsat_prefix, Prop_ptr unsat_prop,
                              const char* unsat_suffix);
// Prints the lemmas (a cons list of timed expressions) grouped by the span
// of their times, smallest first: the groups whose span exceeds max_span
// only counted. A lemma over no timed variable has span 0 and first time 0.
void qrx_bmc_print_theory_lemmas(TesselEnv_ptr env, node_ptr lemmas, int max_span);
