// Checking properties of infinite-state models with the SMT IC3 engine. A
// property's model (state variables with next copies, initial and
// transition formulas, one property term) goes to the engine through its C
// API; the engine's answer becomes the property's status and counterexample
// trace.
//
//   go_qrx has built the SMT model (the global encoding "+<_qrx_enc").
//   Ic3Qrxic3Opts opts;
//   Ic3_qrxic3_opts_init_invar(&opts, env);
//   Ic3_smt_check_invar_properties(env, props, &opts);      // 0, or 1 on an error
//   Ic3_smt_check_invar_property_extended(env, p, &opts, setup, sd, result, rd);
//
// Each check owns its run encoding (over the BDD encoding of the global
// one), its property rewriter and its engine; all are gone when the check
// returns or an error unwinds through it. Statuses are those of
// properties: unchecked, true, false. Entry points return 0 when the check
// ran (the verdict is in the property) and 1 on an error.
#pragma once

#include "caldra/core/ic3/ic3.h"
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "qrx/ic3/api/qrxic3.h"

#include <vector>

class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;

// Called before the engine is initialised, with the address of the engine
// handle, the run encoding, the engine's property index and the caller's
// data; 255 means the callback initialised the engine itself.
typedef int (*Ic3SmtSetupCallback)(qrx_ic3* engine, QrxEnc_ptr enc, int prop_index, void* data);
// Called after the proof with the engine's result code; its value is the
// check's result, and the front end then sets no status and builds no
// trace (the engine's witness, a counterexample or the clauses of an
// inductive invariant, is the callback's to read).
typedef int (*Ic3SmtResultCallback)(qrx_ic3* engine, QrxEnc_ptr enc, int result, void* data);

// Each unchecked property of the list, by the portfolio or the extended
// check without callbacks; a non-zero result stops the list.
int Ic3_smt_check_invar_properties(TesselEnv_ptr env, const std::vector<Prop_ptr>& props,
                                   Ic3Qrxic3Opts* opts);
// The same, converting each unchecked LTLSPEC into an invariant when it can
// ("cannot be converted into INVARSPEC" on the error stream otherwise) and
// skipping any other kind ("is neither LTL nor INVARSPEC").
int Ic3_smt_check_properties_as_invar(TesselEnv_ptr env, const std::vector<Prop_ptr>& props,
                                      Ic3Qrxic3Opts* opts);
int Ic3_smt_check_invar_property(TesselEnv_ptr env, Prop_ptr prop, Ic3Qrxic3Opts* opts,
                                 Ic3SmtSetupCallback setup, void* setup_data);
// 0 when the check ran, 1 on an error, or the result callback's value.
int Ic3_smt_check_invar_property_extended(TesselEnv_ptr env, Prop_ptr prop, Ic3Qrxic3Opts* opts,
                                          Ic3SmtSetupCallback setup, void* setup_data,
                                          Ic3SmtResultCallback result, void* result_data);

// True at once with abstraction on; otherwise whether the machine stays in
// Boolean and linear real arithmetic (with report, the reason on the error
// stream).
bool Ic3_smt_check_theory_fsm_constraints(TesselEnv_ptr env, SexpFsm_ptr fsm, Ic3Qrxic3Opts* opts,
                                          bool report);
// True when waived; false when the table declares a function or a variable
// of integer type or with an integer- or word-indexed array type.
bool Ic3_smt_check_theory_language(void* ignored, SymbTable_ptr st, bool waive);

// One INVARSPEC or LTLSPEC checked by the external portfolio executable.
int Ic3_smt_check_property_portfolio(TesselEnv_ptr env, Prop_ptr prop, Ic3Qrxic3Opts* opts);
