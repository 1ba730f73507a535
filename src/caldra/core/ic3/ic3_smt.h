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

#include <cstdio>
#include <vector>

class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
class FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;
struct NodeList;
typedef NodeList* NodeList_ptr;

// Called before the engine is initialised, with the address of the engine
// handle, the run encoding, the engine's property index and the caller's
// data; IC3_SMT_SETUP_INITIALISED means the callback initialised the engine
// itself (or left it uninitialised on purpose), so the front end does not.
typedef int (*Ic3SmtSetupCallback)(qrx_ic3* engine, QrxEnc_ptr enc, int prop_index, void* data);
constexpr int IC3_SMT_SETUP_INITIALISED = 255;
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

// ---- VMT-LIB models ------------------------------------------------------------
//
// Reads the VMT-LIB file as the environment's model: its variables and
// functions in the layer "model", a flat hierarchy with its initial and
// transition formulas, INVARSPEC p for each invariant and LTLSPEC F G q for
// each liveness property. 0, or 1 with "ERROR: " and the reason on the
// error stream and the environment as it was.
int Ic3_smt_read_vmt(TesselEnv_ptr env, FILE* in, const char* file_name);
// Writes the SMT IC3 model of an INVARSPEC or LTLSPEC property (null: the
// model with the property TRUE) as VMT-LIB; pre_dump, when given, sees the
// engine first. 0, or 1 with "ERROR: " and the writer's reason.
int Ic3_smt_dump_model(TesselEnv_ptr env, Prop_ptr prop, FILE* out, Ic3SmtSetupCallback pre_dump,
                       void* data);
// The older form: SMT-LIB 2 formulas named "init", "trans", "property",
// then "param1", "param2", ... for the frozen variables. 0; 1 (with a
// message) for a property that is not an invariant.
int Ic3_smt_dump_model_deprecated(TesselEnv_ptr env, Prop_ptr prop, FILE* out);

// One INVARSPEC or LTLSPEC checked by the external portfolio executable.
int Ic3_smt_check_property_portfolio(TesselEnv_ptr env, Prop_ptr prop, Ic3Qrxic3Opts* opts);

// ---- LTL properties ----------------------------------------------------------
//
// Infinite traces (`ltl_infinite_traces`): the negated property becomes a
// tableau with one justice condition J in a fresh layer, and the engine
// proves that ¬J eventually holds forever (a liveness property, kind 2). The
// work is split into three phases so that a caller can keep encoding and
// tableau hierarchy between runs (reuse mode):
//
//   Ic3SmtLtlEngine run;
//   if (Ic3_smt_check_ltl_property_setup(env, p, &opts, Ic3SmtLtlSetupArgs{}, &run) == 0)
//     Ic3_smt_check_ltl_property_do(env, p, &opts, nullptr, run);
//   Ic3_smt_check_ltl_property_done(env, p, &run);
//
// A set-up that fails hands back nulls for what it would have built (the
// caller's encoding stays in reuse mode), and _done with nulls does nothing.
// Finite traces: the property becomes an invariant over the tableau of its
// finite-trace semantics and is checked as an invariant; the verdict lands
// on the LTL property.

// Each unchecked property of the list, by the portfolio, the infinite-trace
// or the finite-trace check; a non-zero result stops the list.
int Ic3_smt_check_ltl_properties(TesselEnv_ptr env, const std::vector<Prop_ptr>& props,
                                 Ic3Qrxic3Opts* opts);
// The infinite- or finite-trace check, with a setup callback.
int Ic3_smt_check_ltl_property(TesselEnv_ptr env, Prop_ptr prop, Ic3Qrxic3Opts* opts,
                               Ic3SmtSetupCallback setup, void* setup_data);
// Set-up, proof and release in one call; the variables the engine reports
// as diverging go to `diverging` (when given), each once. Returns the
// set-up's non-zero result, else the proof's.
int Ic3_smt_check_ltl_property_diverging_vars(TesselEnv_ptr env, Prop_ptr prop, Ic3Qrxic3Opts* opts,
                                              Ic3SmtSetupCallback setup, void* setup_data,
                                              NodeList_ptr diverging);
// How an LTL check's engine is set up. Without `reuse` the set-up makes a
// run encoding of its own over `base` (null: the global one's BDD encoding)
// and the property's tableau in a layer of its own; with `reuse` it works
// over the caller's encoding `enc` and the caller's tableau hierarchy `fh`.
// `setup` (with `setup_data`) may set engine options or initialise it.
struct Ic3SmtLtlSetupArgs {
  BddEnc_ptr base = nullptr;
  Ic3SmtSetupCallback setup = nullptr;
  void* setup_data = nullptr;
  bool reuse = false;
  QrxEnc_ptr enc = nullptr;
  FlatHierarchy_ptr fh = nullptr;
};

// What a set-up hands back, all null (and prop_index -1) after a failed one.
struct Ic3SmtLtlEngine {
  Prop_ptr live = nullptr;       // owned: the live-signal property the engine checks
  QrxEnc_ptr enc = nullptr;      // the run encoding; owned unless reused
  qrx_ic3 engine = nullptr;      // owned
  int prop_index = -1;           // the live signal's index in the engine
  SymbLayer_ptr layer = nullptr; // the tableau's layer, without reuse
  bool reuse = false;
};

// 0 ready, 1 the theory check failed, 2 an error while the tableau or the
// engine was built.
int Ic3_smt_check_ltl_property_setup(TesselEnv_ptr env, Prop_ptr prop, Ic3Qrxic3Opts* opts,
                                     const Ic3SmtLtlSetupArgs& args, Ic3SmtLtlEngine* out);
// 0 when a verdict or an orderly message was produced (the status and trace
// land on prop), 1 on an error.
int Ic3_smt_check_ltl_property_do(TesselEnv_ptr env, Prop_ptr prop, Ic3Qrxic3Opts* opts,
                                  NodeList_ptr diverging, const Ic3SmtLtlEngine& run);
// Releases what the set-up built (a reused encoding stays the caller's) and
// leaves the record empty; an empty record is left as it is.
void Ic3_smt_check_ltl_property_done(TesselEnv_ptr env, Prop_ptr prop, Ic3SmtLtlEngine* run);
// The finite-trace check; the result callback as for invariants.
int Ic3_smt_check_finite_ltl_property(TesselEnv_ptr env, Prop_ptr prop, Ic3Qrxic3Opts* opts,
                                      Ic3SmtSetupCallback setup, void* setup_data,
                                      Ic3SmtResultCallback result, void* result_data);

// A new SMT encoding over base (null: the BDD encoding of the global SMT
// encoding) with the layers the global encoding committed and, with a base,
// those committed in the base too. Frozen variables have a solver variable
// per time, as state variables do.
QrxEnc_ptr Ic3_smt_create_mencoder_extended(TesselEnv_ptr env, BddEnc_ptr base);

// Builds the tableau of the negated property, each justice constraint j of
// its machine (in order) added as (G F j) -> φ. The new layer (in the class
// "Artifacts Class") is in *layer as soon as it exists; on success the
// hierarchy goes to *fh and the layer is committed to the Boolean, BDD and
// SMT encodings. An error while the tableau is built leaves through the
// error manager's exit with status 1 (the layer stays with the caller).
void Ic3_smt_ltl2livesignal(QrxEnc_ptr enc, Prop_ptr prop, FlatHierarchy_ptr* fh,
                            SymbLayer_ptr* layer);
// A new INVARSPEC property ¬(true ∧ J) (¬true without justice) with the
// product of the tableau's machine and fsm.
Prop_ptr ic3_smt_make_live_property(QrxEnc_ptr enc, SexpFsm_ptr fsm, FlatHierarchy_ptr fh);
// Removes the layer from the SMT, BDD and Boolean encodings and from the
// symbol table of the property's scalar machine.
void ic3_smt_remove_ltl_layer(QrxEnc_ptr enc, Prop_ptr prop, SymbLayer_ptr layer);
