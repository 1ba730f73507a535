// IC3 checks of finite-state models by the AIG engine library: the
// property's Boolean machine converted into an AIGER record, the option
// record turned into the library's option words, the proof, and the
// verdict as the property's status, messages and counterexample trace. LTL
// properties are checked as liveness or first turned into invariants.
//
//   Ic3Tenic3Opts opts;
//   Ic3_tenic3_opts_init_invar(&opts, env);
//   Ic3_aiger_check_invar_properties_lib(env, props, &opts, TesselEnv_bdd_enc(env));
//   for (Prop_ptr p : props) Ic3_print_verification_result(env, p);
//
// Every checker has the form of Ic3AigerChecker: it sets the property's
// status and returns the registered counterexample trace, or null.
#pragma once

#include "caldra/core/ic3/ic3.h"
#include "tenic3/api/tenic3.h"

#include "tessel/core/trace/Trace.h"

#include <string>
#include <utility>
#include <vector>

class BddEnc;
typedef BddEnc* BddEnc_ptr;
class Smv2Aig;
typedef Smv2Aig* Smv2Aig_ptr;

typedef Trace_ptr (*Ic3AigerChecker)(TesselEnv_ptr env, Prop_ptr prop, Ic3Tenic3Opts* opts,
                                     BddEnc_ptr enc);
// Called after the handle is made and before the model is loaded, with the
// converter, the address of the handle (which it may replace), 0 and its
// data. The answer is not used.
typedef int (*Ic3AigerPreInitCallback)(Smv2Aig_ptr conv, tenic3_t** handle, int unused, void* data);
// Called after the proof with tenic3's result code; with it the runner sets
// no status and builds no trace. The answer is not used.
typedef int (*Ic3AigerResultCallback)(Smv2Aig_ptr conv, tenic3_t** handle, int result, void* data);

// Each unchecked property of the list, by the library runner or the
// portfolio runner. 0.
int Ic3_aiger_check_invar_properties_lib(TesselEnv_ptr env, const std::vector<Prop_ptr>& props,
                                         Ic3Tenic3Opts* opts, BddEnc_ptr enc);
int Ic3_aiger_check_invar_properties_portfolio(TesselEnv_ptr env,
                                               const std::vector<Prop_ptr>& props,
                                               Ic3Tenic3Opts* opts, BddEnc_ptr enc);
// With opts->ltl, each unchecked property as liveness; otherwise as
// invariants with finite-trace semantics and no patterns. 0.
int Ic3_aiger_check_ltl_properties_lib(TesselEnv_ptr env, const std::vector<Prop_ptr>& props,
                                       Ic3Tenic3Opts* opts, BddEnc_ptr enc);
int Ic3_aiger_check_ltl_properties_portfolio(TesselEnv_ptr env, const std::vector<Prop_ptr>& props,
                                             Ic3Tenic3Opts* opts, BddEnc_ptr enc);
// LTL safety properties as invariants (patterns when `pattern` is set). 0.
int Ic3_check_properties_as_invar_lib(TesselEnv_ptr env, const std::vector<Prop_ptr>& props,
                                      Ic3Tenic3Opts* opts, BddEnc_ptr enc, bool pattern);
int Ic3_check_properties_as_invar_portfolio(TesselEnv_ptr env, const std::vector<Prop_ptr>& props,
                                            Ic3Tenic3Opts* opts, BddEnc_ptr enc, bool pattern);

// The library runner without callbacks; the options decide between
// invariant and liveness.
Trace_ptr Ic3_aiger_check_invar_property_lib(TesselEnv_ptr env, Prop_ptr prop, Ic3Tenic3Opts* opts,
                                             BddEnc_ptr enc);
Trace_ptr Ic3_aiger_check_ltl_property_lib(TesselEnv_ptr env, Prop_ptr prop, Ic3Tenic3Opts* opts,
                                           BddEnc_ptr enc);
Trace_ptr Ic3_aiger_check_invar_property_lib_extended(TesselEnv_ptr env, Prop_ptr prop,
                                                      Ic3Tenic3Opts* opts, BddEnc_ptr enc,
                                                      Ic3AigerPreInitCallback pre_init,
                                                      void* pre_data, Ic3AigerResultCallback result,
                                                      void* result_data);
// The runner.
Trace_ptr ic3_aiger_check_property_lib(TesselEnv_ptr env, Prop_ptr prop, Ic3Tenic3Opts* opts,
                                       BddEnc_ptr enc, Ic3AigerPreInitCallback pre_init,
                                       void* pre_data, Ic3AigerResultCallback result,
                                       void* result_data);
// The portfolio runner: the model goes to the program of
// "ic3.portfolio_exe".
Trace_ptr Ic3_aiger_check_property_portfolio(TesselEnv_ptr env, Prop_ptr prop, Ic3Tenic3Opts* opts,
                                             BddEnc_ptr enc);

// Each unchecked property of the list by the checker: invariants directly,
// LTL properties through the LTL-to-invariant converter (safety, or
// finite-trace semantics when `finite` is set) or, with `pattern`, through
// the property rewriter's patterns.
void ic3_check_properties_as_invar(TesselEnv_ptr env, const std::vector<Prop_ptr>& props,
                                   Ic3Tenic3Opts* opts, Ic3AigerChecker checker, BddEnc_ptr enc,
                                   bool pattern, bool finite);

// The option words the runner gives the library after the SAT back end
// ("-s"), in order.
std::vector<std::pair<std::string, std::string>> ic3_aiger_option_words(const Ic3Tenic3Opts* opts);
// The library's search-bound callback; data is the environment.
void ic3_aiger_print_bound(unsigned bound, void* data);
