// Requirements analysis: a set of properties taken as requirements, and
// three questions about them, each turned into one property that one engine
// checks:
// - consistency: can all requirements hold together on one run? The
//   property NOT(r1 AND ... AND rn); False means consistent (its
//   counterexample is a run satisfying them all);
// - possibility: can a property hold together with the requirements? The
//   property NOT(poss AND C), C the conjunction; False means possible (its
//   counterexample is a witness);
// - assertion: does a property follow from the requirements? The property
//   C IMPLIES assertion; True means it holds.
//
//   if (Dizuz_common_checks(env, DIZUZ_ENGINE_BDD, reqs) != 0) return 1;
//   Prop_ptr p = Dizuz_check_consistency_bdd(env, reqs, false);
//   Dizuz_show_consistency_result(env, p);   // "DizUz: given requisites are ..."
//   Prop_destroy(p);
//
// Requirement sets are sets of properties (Set_t of Prop_ptr, in insertion
// order); they stay the caller's. Every check returns a new property with
// its status (and counterexample trace number) set, which the caller
// destroys; the traces stay in the trace manager. With `ignore` the
// property is checked on machines without initial, invariant or transition
// constraints over the model's variables: the language alone. Invalid mixes
// of property types and engine errors are fatal errors of the error manager.
#pragma once

#include "caldra/core/ic3/ic3.h"
#include "caldra/core/quorix/enc/QrxEnc.h"

#include "tessel/core/node/node.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/set/Set.h"

#include <vector>

class TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// Engine numbers (Dizuz_engine_from_string).
constexpr int DIZUZ_ENGINE_INVALID = 0;
constexpr int DIZUZ_ENGINE_BDD = 1;   // "bdd": BDD model checking
constexpr int DIZUZ_ENGINE_SAT = 2;   // "sat": SAT-based bounded model checking
constexpr int DIZUZ_ENGINE_IC3 = 3;   // "ic3": SMT IC3
constexpr int DIZUZ_ENGINE_QRX = 4;   // "qrx": SMT bounded model checking
constexpr int DIZUZ_ENGINE_KZENO = 5; // "kzeno": K-zeno LTL checking on non-Zeno runs

// The status the consistency message reports as an error.
constexpr int DIZUZ_STATUS_ERROR = 5;

// The options of the SMT bounded engine.
struct DizuzOptQrx {
  int loopback;            // the option bmc_loopback, converted
  int length;              // the option bmc_length
  bool past_depth;         // use the past depth of the past-time operators
  bool completeness_check; // the incremental SMT SBMC's completeness check
};
typedef DizuzOptQrx* DizuzOptQrx_ptr;

// loopback and length from the options, past depth on, completeness off.
void DizuzOptQrx_init(DizuzOptQrx_ptr opts, TesselEnv_ptr env);

// Nothing to start or stop: the package keeps no state.
void Dizuz_init(TesselEnv_ptr env);
void Dizuz_quit(TesselEnv_ptr env);

// ---- Property construction (new partial properties, the caller's) -----------

// NOT(r1 AND ... AND rn), of the common type of the set.
Prop_ptr Dizuz_get_conjunction(TesselEnv_ptr env, Set_t reqs);
// NOT(poss AND C), of the common type of {poss, C}; NOT(poss) for an empty
// set.
Prop_ptr Dizuz_get_possibility(TesselEnv_ptr env, Set_t reqs, Prop_ptr poss);
// C IMPLIES assertion, of the common type of {assertion, C}; the assertion
// alone, converted to its own type, for an empty set.
Prop_ptr Dizuz_get_assertion(TesselEnv_ptr env, Set_t reqs, Prop_ptr assertion);

// ---- Common type and conversions --------------------------------------------

// The smallest type every member converts to: NoType for an empty set,
// Invar while only invariants were seen, LTL with LTL or PSL convertible to
// LTL, CTL with CTL. CTL together with LTL or PSL, and PSL outside the LTL
// subset, are fatal errors.
Prop_Type dizuz_get_min_common_prop_type(Set_t set);
// The property's formula as a formula of the type: an invariant becomes
// G f (LTL) or AG f (CTL), PSL its LTL core; an impossible conversion is
// an internal error.
node_ptr dizuz_get_converted_prop_expr(Prop_ptr prop, Prop_Type type);

// ---- Checks, one family per engine ------------------------------------------

Prop_ptr Dizuz_check_consistency_bdd(TesselEnv_ptr env, Set_t reqs, bool ignore);
Prop_ptr Dizuz_check_possibility_bdd(TesselEnv_ptr env, Set_t reqs, Prop_ptr poss, bool ignore);
Prop_ptr Dizuz_check_assertion_bdd(TesselEnv_ptr env, Set_t reqs, Prop_ptr assertion, bool ignore);

// k: the largest bound; loopback as Bmc_Utils_ConvertLoopFromString gives it.
Prop_ptr Dizuz_check_consistency_sbmc(TesselEnv_ptr env, Set_t reqs, int k, int loopback,
                                      bool ignore);
Prop_ptr Dizuz_check_possibility_sbmc(TesselEnv_ptr env, Set_t reqs, Prop_ptr poss, int k,
                                      int loopback, bool ignore);
Prop_ptr Dizuz_check_assertion_sbmc(TesselEnv_ptr env, Set_t reqs, Prop_ptr assertion, int k,
                                    int loopback, bool ignore);

// encoder: an SMT bounded-model-checking encoding, or null for one made
// over the BDD encoding for the run and destroyed before returning.
Prop_ptr Dizuz_check_consistency_qrx(TesselEnv_ptr env, QrxEnc_ptr encoder, Set_t reqs,
                                     DizuzOptQrx_ptr opts, bool ignore);
Prop_ptr Dizuz_check_possibility_qrx(TesselEnv_ptr env, QrxEnc_ptr encoder, Set_t reqs,
                                     Prop_ptr poss, DizuzOptQrx_ptr opts, bool ignore);
Prop_ptr Dizuz_check_assertion_qrx(TesselEnv_ptr env, QrxEnc_ptr encoder, Set_t reqs,
                                   Prop_ptr assertion, DizuzOptQrx_ptr opts, bool ignore);

// ic3_opts: the IC3 options (Ic3_qrxic3_opts_init_invar or _ltl); the
// encoder plays no part in the result. The engine's verdict is printed.
Prop_ptr Dizuz_check_consistency_ic3_smt(TesselEnv_ptr env, QrxEnc_ptr encoder, Set_t reqs,
                                         bool ignore, Ic3Qrxic3Opts* ic3_opts);
Prop_ptr Dizuz_check_possibility_ic3_smt(TesselEnv_ptr env, QrxEnc_ptr encoder, Set_t reqs,
                                         Prop_ptr poss, bool ignore, Ic3Qrxic3Opts* ic3_opts);
Prop_ptr Dizuz_check_assertion_ic3_smt(TesselEnv_ptr env, QrxEnc_ptr encoder, Set_t reqs,
                                       Prop_ptr assertion, bool ignore, Ic3Qrxic3Opts* ic3_opts);

// ---- Machines of the language alone -----------------------------------------
//
// Each attaches to the property machines built from an empty flat hierarchy
// over the variables of the model's flat hierarchy: the scalar and BDD
// machines (bdd), the Boolean and Boolean-expression machines (sbmc), the
// scalar machine (the SMT engines).
void dizuz_prop_set_empty_fsm_bdd(Prop_ptr prop, TesselEnv_ptr env);
void dizuz_prop_set_empty_fsm_sbmc(Prop_ptr prop, TesselEnv_ptr env);
void dizuz_prop_set_empty_fsm_qrx(Prop_ptr prop, TesselEnv_ptr env);
void dizuz_prop_set_empty_fsm_ic3_smt(Prop_ptr prop, TesselEnv_ptr env);
void dizuz_prop_set_empty_fsm_kzeno(Prop_ptr prop, TesselEnv_ptr env);

// ---- Preliminaries and results ----------------------------------------------

// 0 when the analysis of the set may run with the engine; 1 after printing
// why not on the error stream.
int Dizuz_common_checks(TesselEnv_ptr env, int engine, Set_t reqs);
// The engine number of its exact name; DIZUZ_ENGINE_INVALID for any other.
int Dizuz_engine_from_string(const char* text);
// The verdict messages on the output stream. The consistency one answers
// 1 for the error status, else 0; the others answer 0.
int Dizuz_show_consistency_result(TesselEnv_ptr env, Prop_ptr prop);
int Dizuz_show_possibility_result(TesselEnv_ptr env, Prop_ptr prop);
int Dizuz_show_assertion_result(TesselEnv_ptr env, Prop_ptr prop);

// ---- Parameter regions ------------------------------------------------------

// The region of values of the parameters (frozen variables) under which
// the requirements hold on every run, resolved by parameter synthesis with
// IC3 completeness (klive) or by bounded search (bmc), over SMT or SAT; Nil
// when it could not be resolved.
node_ptr Dizuz_get_param_region_klive(TesselEnv_ptr env, Set_t reqs,
                                      const std::vector<node_ptr>& params, bool ignore, bool smt);
node_ptr Dizuz_get_param_region_bmc(TesselEnv_ptr env, Set_t reqs,
                                    const std::vector<node_ptr>& params, bool ignore, bool smt);
