// Options, start, shut-down and set-up of the bounded-model-checking
// package. The options are registered once per registry, in their fixed
// order, so that the command line and `set` see them from start-up on; the
// length and the loopback are checked against each other on every change.
// The package itself starts lazily, the first time BMC is set up.
#include "tessel/core/bmc/bmc.h"
#include "tessel/core/bmc/bmcTest.h"

#include "tessel/core/bmc/bmcTraceExec.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/bmc/sbmc/sbmcPkg.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/enc.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/rbc/be.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/Vector.h"
#include "tessel/core/utils/array.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/utils.h"

#include <cstdint>
#include <cstdio>
#include <strings.h>

namespace {

// Registers the BMC options with the callbacks that check and convert their values, starts and
// stops the package, and builds the Boolean circuit machine that the checks work on. Bmc_init_opt
// must run before the option accessors, which find their entries by the key names below. Set-up
// runs Bmc_Init first, then builds the machine and registers the trace executors, unless cone of
// influence puts that off. Progress is kept in the environment's values and in the compile phase
// flags, which is how a repeated start is noticed and how Bmc_check_if_model_was_built knows what
// is still to be done.
constexpr const char* kInitialized = "__bmc_opt_initialized__";
constexpr const char* kMode = "bmc_mode";
constexpr const char* kDimacs = "bmc_dimacs_filename";
constexpr const char* kInvarDimacs = "bmc_invar_dimacs_filename";
constexpr const char* kLength = "bmc_length";
constexpr const char* kLoopback = "bmc_loopback";
constexpr const char* kInvarAlg = "bmc_invar_alg";
constexpr const char* kIncInvarAlg = "bmc_inc_invar_alg";
constexpr const char* kOptimizedTableau = "bmc_optimized_tableau";
constexpr const char* kForcePltl = "bmc_force_pltl_tableau";
constexpr const char* kSbmcIl = "bmc_sbmc_il_opt";
constexpr const char* kSbmcGfFg = "bmc_sbmc_gf_fg_opt";
constexpr const char* kSbmcCache = "bmc_sbmc_cache_opt";

// The check and the conversion of an algorithm option both search these tables, so a new name
// added here is accepted by both; the error texts below spell their names out separately.
constexpr const char* kInvarAlgs[] = {"classic", "een-sorensson"};
constexpr const char* kIncInvarAlgs[] = {"zigzag", "falsification", "dual"};

// Packs an integer into the pointer-sized slot used for option and environment values. Going
// through intptr_t keeps negative numbers intact when the reader casts back the same way.
void* int_value(int v) {
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(v));
}

// A text that is entirely a decimal integer, else -9999.
int length_of_text(const char* value) {
  int k = OPTS_INVALID_INT;
  // The constant is returned instead of k, so it does not matter what a failed conversion left in
  // k.
  if (value == nullptr || util_str2int(value, &k) != 0) return OPTS_INVALID_INT;
  return k;
}

// Uses the same parser as check_length, so the number that was checked is the number that is
// stored.
void* get_length(OptsHandler_ptr, const char* value, void*) {
  return int_value(length_of_text(value));
}

void* get_text(OptsHandler_ptr, const char* value, void*) {
  return const_cast<char*>(value);
}

// True when the bound and the loopback text make a valid pair.
bool compatible(int k, const char* loop_text) {
  int outcome = 0;
  const int l = Bmc_Utils_ConvertLoopFromString(loop_text, &outcome);
  // The bound is checked only if the text could be converted, since l means nothing otherwise. The
  // loop value is made absolute with this k before the pair is tested, so the same text may suit
  // one length and not another.
  return outcome == 5 && Bmc_Utils_Check_k_l(k, Bmc_Utils_RelLoop2AbsLoop(l, k)) == 5;
}

StreamMgr_ptr streams_of(void* env) {
  return TesselEnv_streams(static_cast<TesselEnv_ptr>(env));
}

// Tests the new length against the loopback that is stored now. When both options have to change,
// the order counts: the first new value must already fit the old value of the other, or it is
// refused.
bool check_length(OptsHandler_ptr opts, const char* value, void* env) {
  const char* loop = OptsHandler_get_string_option_value(opts, kLoopback);
  if (compatible(length_of_text(value), loop)) return true;
  StreamMgr_print_error(streams_of(env), "Given value is not compatible with current ");
  StreamMgr_print_error(streams_of(env), "loopback value set to %s.\n", loop);
  return false;
}

// The mirror of check_length: the new text is tried with the stored length.
bool check_loopback(OptsHandler_ptr opts, const char* value, void* env) {
  if (compatible(OptsHandler_get_int_option_value(opts, kLength), value)) return true;
  StreamMgr_print_error(streams_of(env), "Invalid value for the bmc_loopback variable.\n");
  return false;
}

// Finds a name without regard to case and returns the table's own string, not the user's. "ZigZag"
// gives "zigzag"; null or an unknown name gives null. The result points to a constant, so nobody
// has to free it.
template <std::size_t N> const char* canonical(const char* value, const char* const (&names)[N]) {
  if (value == nullptr) return nullptr;
  for (const char* name : names)
    if (strcasecmp(value, name) == 0) return name;
  return nullptr;
}

bool check_invar_alg(OptsHandler_ptr, const char* value, void* env) {
  if (canonical(value, kInvarAlgs) != nullptr) return true;
  StreamMgr_print_error(streams_of(env),
                        "The available INVAR solving (non-incremental) algorithms are:\n");
  StreamMgr_print_error(streams_of(env), "%s %s\n", "classic", "een-sorensson");
  return false;
}

bool check_inc_invar_alg(OptsHandler_ptr, const char* value, void* env) {
  if (canonical(value, kIncInvarAlgs) != nullptr) return true;
  StreamMgr_print_error(streams_of(env),
                        "The available INVAR solving (incremental) algorithms are:\n");
  StreamMgr_print_error(streams_of(env), "%s %s\n", "dual", "zigzag");
  return false;
}

// Stores the table's spelling, so "CLASSIC" becomes "classic" and later code can compare with one
// form. Null or an unknown name gives OPTS_VALUE_ERROR, which keeps the conversion in line with
// check_invar_alg.
void* get_invar_alg(OptsHandler_ptr, const char* value, void*) {
  const char* name = canonical(value, kInvarAlgs);
  return name != nullptr ? const_cast<char*>(name) : OPTS_VALUE_ERROR;
}

void* get_inc_invar_alg(OptsHandler_ptr, const char* value, void*) {
  const char* name = canonical(value, kIncInvarAlgs);
  return name != nullptr ? const_cast<char*>(name) : OPTS_VALUE_ERROR;
}

bool verbose(TesselEnv_ptr env) {
  return opt_verbose_level_gt(OptsHandler_get_instance(env), 0);
}

void reset_simulation_trace(TesselEnv_ptr env) {
  TesselEnv_set_value(env, ENV_BMC_SIM_HAS_TRACE, nullptr);
  TesselEnv_set_value(env, ENV_BMC_SIM_TRACE, nullptr);
  // The index is kept with 2 added, and bmc_simulate_get_curr_sim_trace_index takes the 2 off
  // again. "No trace" is -1 and so is stored as 1, while index 0 is stored as 2. Both places must
  // use the same offset.
  TesselEnv_set_value(env, ENV_BMC_SIM_TRACE_INDEX, int_value(-1 + 2));
}

} // namespace

void Bmc_init_opt(TesselEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  // The marker is asked for its value only once it is known to be registered; on a fresh registry
  // the first test fails and the registration goes ahead.
  if (OptsHandler_is_option_registered(opts, kInitialized) &&
      OptsHandler_get_bool_option_value(opts, kInitialized))
    return;
  OptsHandler_register_bool_option(opts, kMode, false, false);
  OptsHandler_register_generic_option(opts, kDimacs, "@f_k@k_l@l_n@n", true);
  OptsHandler_register_generic_option(opts, kInvarDimacs, "@f_invar_n@n", true);
  char length[20];
  // Defaults are handed over as text, so the number is printed first; "10" gives c = 2.
  const int c = std::snprintf(length, sizeof length, "%d", 10);
  snprintf_check_at(c, sizeof length, "core/bmc/bmcOpt", __LINE__, "Bmc_init_opt");
  // The last argument comes back to the callbacks as an untyped pointer, which streams_of casts to
  // TesselEnv_ptr to print errors, so the environment itself must be passed here.
  OptsHandler_register_option(opts, kLength, length, check_length, get_length, true, INTEGER_OPTION,
                              env);
  OptsHandler_register_option(opts, kLoopback, "*", check_loopback, get_text, true, GENERIC_OPTION,
                              env);
  OptsHandler_register_option(opts, kInvarAlg, "classic", check_invar_alg, get_invar_alg, true,
                              GENERIC_OPTION, env);
  OptsHandler_register_option(opts, kIncInvarAlg, "dual", check_inc_invar_alg, get_inc_invar_alg,
                              true, GENERIC_OPTION, env);
  OptsHandler_register_bool_option(opts, kOptimizedTableau, true, true);
  OptsHandler_register_bool_option(opts, kForcePltl, false, true);
  OptsHandler_register_bool_option(opts, kSbmcIl, true, false);
  OptsHandler_register_bool_option(opts, kSbmcGfFg, true, true);
  OptsHandler_register_bool_option(opts, kSbmcCache, true, false);
  // The marker comes last, so it is set only when the options above have been registered.
  OptsHandler_register_bool_option(opts, kInitialized, true, false);
}

void Bmc_Init(TesselEnv_ptr env) {
  // Without phase data there is nowhere to record the start, so nothing is done; if the package is
  // already started, the call is a silent no-op. Callers such as Bmc_Pkg_bmc_setup can therefore
  // call it each time.
  if (Compile_phases(env) == nullptr || cmp_struct_get_bmc_init(Compile_phases(env))) return;
  if (verbose(env)) Logger_log(TesselEnv_logger(env), "Initializing the BMC package... \n");
  Be_Init();
  // An encoder that is already in the environment is kept, together with the layers committed to
  // it.
  if (!TesselEnv_has_value(env, ENV_BE_ENCODER)) Enc_init_be_encoding(env);
  BeEnc_ptr be_enc = TesselEnv_be_enc(env);
  array_t* layers = SymbTable_get_class_layer_names(TesselEnv_symb_table(env), nullptr);
  if (layers != nullptr) {
    for (int i = 0; i < array_n(layers); ++i) {
      const char* name = array_fetch(const char*, layers, i);
      // Bmc_Quit does not remove the encoder, so after a restart some layers may be there already;
      // the test keeps them from being committed twice.
      if (!BaseEnc_layer_occurs(BASE_ENC(be_enc), name))
        BaseEnc_commit_layer(BASE_ENC(be_enc), name);
    }
  }
  // From here on another call of Bmc_Init returns at once, and Bmc_Quit clears the flag again.
  cmp_struct_set_bmc_init(Compile_phases(env));
  reset_simulation_trace(env);
  // A vector left in the environment is emptied and used again; otherwise a new one is stored,
  // which Bmc_Quit destroys.
  if (TesselEnv_has_value(env, ENV_BMC_LOOPBACK))
    Vector_clear(static_cast<Vector_ptr>(TesselEnv_get_value(env, ENV_BMC_LOOPBACK)));
  else
    TesselEnv_set_value(env, ENV_BMC_LOOPBACK, Vector_create());
  SBmc_Init(env);
}

void Bmc_Quit(TesselEnv_ptr env) {
  Logger_ptr logger = TesselEnv_logger(env);
  if (verbose(env)) Logger_log(logger, "Quitting the BMC package... \n");
  // The key is looked up before the value is read, and the machine is taken out of the environment
  // as it is destroyed, so no dead pointer stays behind.
  if (TesselEnv_has_value(env, ENV_BE_FSM) && TesselEnv_be_fsm(env) != nullptr)
    BeFsm_destroy(static_cast<BeFsm_ptr>(TesselEnv_remove_value(env, ENV_BE_FSM)));
  reset_simulation_trace(env);
  Bmc_TestReset(env);
  SBmc_Quit(env);
  // Shut-down runs against the order of Bmc_Init: the machine and the SBMC part go first, and the
  // circuit package they rest on goes after them.
  Be_Quit();
  if (verbose(env)) Logger_log(logger, "Done \n");
  if (Compile_phases(env) != nullptr) cmp_struct_unset_bmc_init(Compile_phases(env));
  if (TesselEnv_has_value(env, ENV_BMC_LOOPBACK))
    Vector_destroy(static_cast<Vector_ptr>(TesselEnv_remove_value(env, ENV_BMC_LOOPBACK)));
}

void Bmc_Pkg_build_master_be_fsm(TesselEnv_ptr env) {
  Logger_ptr logger = TesselEnv_logger(env);
  if (verbose(env)) Logger_log(logger, "Building the BMC FSM... \n");
  BeEnc_ptr be_enc = TesselEnv_be_enc(env);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  // The two layers matter only when inlining has made its layer. "determ" is then committed before
  // "inlining", and a layer that does not exist or is already in the encoder is passed over.
  if (SymbTable_get_layer(st, "inlining") != nullptr) {
    for (const char* name : {"determ", "inlining"})
      if (SymbTable_get_layer(st, name) != nullptr && !BaseEnc_layer_occurs(BASE_ENC(be_enc), name))
        BaseEnc_commit_layer(BASE_ENC(be_enc), name);
  }
  // The new machine is complete before the old one is destroyed, so if building it is broken off
  // by an error, the environment still holds the old machine.
  BeFsm_ptr fsm = BeFsm_create_from_sexp_fsm(be_enc, TesselEnv_bool_fsm(env));
  // Pointers taken earlier from TesselEnv_be_fsm are dead after this and must be fetched again.
  if (TesselEnv_has_value(env, ENV_BE_FSM) && TesselEnv_be_fsm(env) != nullptr)
    BeFsm_destroy(static_cast<BeFsm_ptr>(TesselEnv_remove_value(env, ENV_BE_FSM)));
  TesselEnv_set_value(env, ENV_BE_FSM, fsm);
  if (verbose(env)) Logger_log(logger, "Done \n");
}

void Bmc_Pkg_bmc_setup(TesselEnv_ptr env, bool forced) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  Bmc_Init(env);
  // With cone of influence on and no force, the package is started but the setup flag stays unset
  // and no machine is built here.
  if (!forced && opt_cone_of_influence(opts)) {
    if (verbose(env))
      Logger_log(TesselEnv_logger(env), "Construction of BE model is delayed due to use of COI\n");
    return;
  }
  Bmc_Pkg_build_master_be_fsm(env);
  // The executors are given the machine, so it must have been built and stored by the call above.
  TraceExec_register_sat_executors(env, TesselEnv_be_fsm(env), TesselEnv_be_enc(env),
                                   TesselEnv_bdd_enc(env));
  cmp_struct_set_bmc_setup(Compile_phases(env));
}

// Returns 0 when BMC commands may go on and 1 when something has to be done first. A null err asks
// the same question without the hint.
int Bmc_check_if_model_was_built(TesselEnv_ptr env, FILE* err, bool forced) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (cmp_struct_get_bmc_setup(Compile_phases(env))) return 0;
  // Matches the early return in Bmc_Pkg_bmc_setup: with cone of influence and no force, being
  // started is as far as set-up goes, so it is enough.
  if (cmp_struct_get_bmc_init(Compile_phases(env)) && !forced && opt_cone_of_influence(opts))
    return 0;
  // A missing Boolean model comes first, so in that case the hint about bmc_setup is left out.
  if (Compile_check_if_bool_model_was_built(env, err, forced) != 0 || err == nullptr) return 1;
  std::fprintf(err, "Bmc must be setup before. Use the command \"");
  // The plain command would be put off again by cone of influence, so the user is told to add -f.
  if (forced && opt_cone_of_influence(opts))
    std::fprintf(err, "bmc_setup -f\" as Cone Of Influence is enabled.\n");
  else
    std::fprintf(err, "bmc_setup\".\n");
  return 1;
}

bool set_bmc_mode(OptsHandler_ptr opts) {
  return OptsHandler_set_bool_option_value(opts, kMode, true);
}
bool unset_bmc_mode(OptsHandler_ptr opts) {
  return OptsHandler_set_bool_option_value(opts, kMode, false);
}
bool opt_bmc_mode(OptsHandler_ptr opts) {
  return OptsHandler_get_bool_option_value(opts, kMode);
}
const char* get_bmc_dimacs_filename(OptsHandler_ptr opts) {
  return OptsHandler_get_string_option_value(opts, kDimacs);
}
bool set_bmc_dimacs_filename(OptsHandler_ptr opts, const char* name) {
  return OptsHandler_set_option_value(opts, kDimacs, name);
}
const char* get_bmc_invar_dimacs_filename(OptsHandler_ptr opts) {
  return OptsHandler_get_string_option_value(opts, kInvarDimacs);
}
bool set_bmc_invar_dimacs_filename(OptsHandler_ptr opts, const char* name) {
  return OptsHandler_set_option_value(opts, kInvarDimacs, name);
}
int get_bmc_pb_length(OptsHandler_ptr opts) {
  return OptsHandler_get_int_option_value(opts, kLength);
}
bool set_bmc_pb_length(OptsHandler_ptr opts, int k) {
  return OptsHandler_set_int_option_value(opts, kLength, k);
}
const char* get_bmc_pb_loop(OptsHandler_ptr opts) {
  return OptsHandler_get_string_option_value(opts, kLoopback);
}
bool set_bmc_pb_loop(OptsHandler_ptr opts, const char* loop) {
  return OptsHandler_set_option_value(opts, kLoopback, loop);
}
const char* get_bmc_invar_alg(OptsHandler_ptr opts) {
  return OptsHandler_get_string_option_value(opts, kInvarAlg);
}
bool set_bmc_invar_alg(OptsHandler_ptr opts, const char* alg) {
  return OptsHandler_set_option_value(opts, kInvarAlg, alg);
}
const char* get_bmc_inc_invar_alg(OptsHandler_ptr opts) {
  return OptsHandler_get_string_option_value(opts, kIncInvarAlg);
}
bool set_bmc_inc_invar_alg(OptsHandler_ptr opts, const char* alg) {
  return OptsHandler_set_option_value(opts, kIncInvarAlg, alg);
}

// Defines the setter, the unsetter and the reader of one Boolean option. The names come whole from
// the arguments, so a search for one of these functions ends at the uses below.
#define BMC_BOOL_ACCESSORS(set_name, unset_name, opt_name, key)                                    \
  bool set_name(OptsHandler_ptr opts) {                                                            \
    return OptsHandler_set_bool_option_value(opts, key, true);                                     \
  }                                                                                                \
  bool unset_name(OptsHandler_ptr opts) {                                                          \
    return OptsHandler_set_bool_option_value(opts, key, false);                                    \
  }                                                                                                \
  bool opt_name(OptsHandler_ptr opts) {                                                            \
    return OptsHandler_get_bool_option_value(opts, key);                                           \
  }

BMC_BOOL_ACCESSORS(set_bmc_optimized_tableau, unset_bmc_optimized_tableau,
                   opt_bmc_optimized_tableau, kOptimizedTableau)
BMC_BOOL_ACCESSORS(set_bmc_force_pltl_tableau, unset_bmc_force_pltl_tableau,
                   opt_bmc_force_pltl_tableau, kForcePltl)
BMC_BOOL_ACCESSORS(set_bmc_sbmc_gf_fg_opt, unset_bmc_sbmc_gf_fg_opt, opt_bmc_sbmc_gf_fg_opt,
                   kSbmcGfFg)
BMC_BOOL_ACCESSORS(set_bmc_sbmc_il_opt, unset_bmc_sbmc_il_opt, opt_bmc_sbmc_il_opt, kSbmcIl)
BMC_BOOL_ACCESSORS(set_bmc_sbmc_cache, unset_bmc_sbmc_cache, opt_bmc_sbmc_cache, kSbmcCache)
