// Core start-up, shut-down and reset: the framework's packages in their fixed
// orders, the shell's tables (through the start and stop functions the shell
// hands to the identity), then the tool's {init, quit} pairs, and the
// reverse at the end. A reset throws away everything the loaded model
// produced and keeps the process services, the options, the shell and the
// identity record.
#include "tessel/core/bmc/bmc.h"
#include "tessel/core/bmc/bmcInvar.h"
#include "tessel/core/cinit/cinit.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/enc/enc.h"
#include "tessel/core/fsm/fsm.h"
#include "tessel/core/hrc/hrc.h"
#include "tessel/core/ltl/ltl.h"
#include "tessel/core/mc/mcCheck.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/prob/prob.h"
#include "tessel/core/sat/sat.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/simulate/simulate.h"
#include "tessel/core/trace/pkg_trace.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/utils.h"
#include "tessel/core/wff/wff.h"

#include <cstdint>

namespace {

// Runs the framework's life cycle over one environment: TesselCore_init stores the add-on pairs
// there, starts the packages, then the shell, then the add-ons. TesselCore_quit_extended takes
// these layers down from the outside in, so a layer stops while those started before it are still
// up. TesselCore_reset restarts the add-ons around CInit_reset_first and CInit_reset_last, which
// must run as a pair. The add-on table stays in the environment between calls, so a reset finds
// the same pairs again.
struct AddonPair {
  FP_V_E init; // the add-on's start function
  FP_V_E quit; // the add-on's stop function
};

// The count is kept as the pointer value itself: 3 add-ons are stored as the pointer 3, which must
// never be dereferenced. Callers borrow the table and test it for null before using it.
AddonPair* addon_pairs(TesselEnv_ptr env, int* count) {
  *count = static_cast<int>(
      reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, TESSEL_CORE_INIT_FUNS_NUM)));
  return static_cast<AddonPair*>(TesselEnv_get_value(env, TESSEL_CORE_INIT_FUNS));
}

void init_addons(TesselEnv_ptr env) {
  int n = 0;
  AddonPair* table = addon_pairs(env, &n);
  for (int i = 0; table != nullptr && i < n; ++i)
    table[i].init(env);
}

// Walks the table backwards, 2, 1, 0 for three pairs, so an add-on can still use those started
// before it while it stops.
void quit_addons(TesselEnv_ptr env) {
  int n = 0;
  AddonPair* table = addon_pairs(env, &n);
  for (int i = n - 1; table != nullptr && i >= 0; --i)
    table[i].quit(env);
}

} // namespace

void CInit_init(TesselEnv_ptr env) {
  init_memory();
  Stream_init(env);
  Logger_init(env);
  init_string(env);
  Opt_Pkg_init(env);
  Error_init(env);
  node_pkg_init(env);
  set_pkg_init();
  WordNumber_init(env);
  ProbPkg_init(env);
  Parser_Init(env);
  Hrc_init(env);
  WffPkg_init(env);
  Compile_init(env);
  Dd_init(env);
  Enc_init_encodings(env);
  Fsm_init(env);
  Sat_init(env);
  Bmc_init_opt(env);
  TracePkg_init(env);
  McPkg_init(env);
  Ltl_init(env);
  Bmc_init_invar_handover(env);
  Utils_pkg_init(env);
  Simulate_Pkg_init(env);
  // A flattening that fails throws the whole model away.
  CompileFlatten_set_failure_hook(env, TesselCore_reset);
}

void CInit_end(TesselEnv_ptr env) {
  // Dropping the hook first keeps a flattening failure during shutdown from starting a reset over
  // half-closed packages.
  CompileFlatten_set_failure_hook(env, nullptr);
  McPkg_quit(env);
  Utils_pkg_quit(env);
  TracePkg_quit(env);
  ProbPkg_quit(env);
  Bmc_Quit(env);
  Ltl_quit(env);
  Fsm_quit(env);
  Enc_quit_encodings(env);
  WffPkg_quit(env);
  Parser_Quit(env);
  Compile_quit(env);
  Hrc_quit(env);
  Simulate_Pkg_quit(env);
  Dd_quit(env);
  WordNumber_quit(env);
  set_pkg_quit();
  node_pkg_quit(env);
  // The level is read before Opt_Pkg_deinit closes the options; the answer is used further down,
  // while the streams are still open.
  const bool verbose = opt_verbose_level_gt(OptsHandler_get_instance(env), 0);
  Error_quit(env);
  Opt_Pkg_deinit(env);
  quit_string(env);
  if (verbose) {
    StreamMgr_print_error(TesselEnv_streams(env), "\nSuccessful termination\n");
  }
  Logger_quit(env);
  Stream_quit(env);
}

void CInit_reset_first(TesselEnv_ptr env) {
  // A reset does not close the options package, so this pointer stays usable to the end of the
  // function.
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  TracePkg_quit(env);
  ProbPkg_quit(env);
  Bmc_Quit(env);
  Simulate_Pkg_quit(env);
  Fsm_quit(env);
  Enc_quit_encodings(env);
  Compile_quit(env);
  WffPkg_quit(env);
  Hrc_quit(env);
  Parser_Quit(env);
  if (opt_verbose_level_gt(opts, 2))
    Logger_log(TesselEnv_logger(env), "Clearing DD and node packages....");
  Dd_quit(env);
  WordNumber_quit(env);
  set_pkg_quit();
  // The "in definition of" stack names nodes that are freed next.
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  while (!ErrorMgr_io_atom_is_empty(errors))
    ErrorMgr_io_atom_pop(errors);
  node_pkg_quit(env);
  if (opt_verbose_level_gt(opts, 2)) Logger_log(TesselEnv_logger(env), "Done\n");
}

void CInit_reset_last(TesselEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  // Nodes, sets and word numbers come back before the packages that work on them, as in
  // CInit_init. Streams, logger, strings, options and errors were not closed, so they are not
  // started again.
  node_pkg_init(env);
  set_pkg_init();
  WordNumber_init(env);
  if (opt_verbose_level_gt(opts, 2))
    Logger_log(TesselEnv_logger(env), "Restarting the compiler....\n");
  Parser_Init(env);
  Hrc_init(env);
  WffPkg_init(env);
  Compile_init(env);
  if (opt_verbose_level_gt(opts, 2)) {
    Logger_log(TesselEnv_logger(env), "Done\n");
    Logger_log(TesselEnv_logger(env), "Restarting the DD manager....");
  }
  Dd_init(env);
  Enc_init_encodings(env);
  Fsm_init(env);
  ProbPkg_init(env);
  TracePkg_init(env);
  Simulate_Pkg_init(env);
  if (opt_verbose_level_gt(opts, 2)) Logger_log(TesselEnv_logger(env), "Done\n");
}

void TesselCore_init(TesselEnv_ptr env, FP_V_E (*pairs)[2], int count) {
  if (count > 0) {
    // The copy lets the caller's array go away after this call. With a count of zero or less
    // nothing is stored and the add-on loops find no table.
    auto* copy = new AddonPair[count];
    for (int i = 0; i < count; ++i)
      copy[i] = {pairs[i][0], pairs[i][1]};
    TesselEnv_set_value(env, TESSEL_CORE_INIT_FUNS, copy);
    TesselEnv_set_value(env, TESSEL_CORE_INIT_FUNS_NUM,
                        reinterpret_cast<void*>(static_cast<std::intptr_t>(count)));
  }
  CInit_init(env);
  if (FP_V_E start = TesselCore_get_shell_start_fun()) start(env);
  init_addons(env);
  TesselEnv_set_flag(env, TESSEL_CORE_INIT_FLAG, true);
}

void TesselCore_quit_extended(TesselEnv_ptr env, bool keep_core_data) {
  int n = 0;
  AddonPair* table = addon_pairs(env, &n);
  if (table != nullptr) {
    quit_addons(env);
    // quit_addons looks the table up again, so the entries go after it has run, and before the
    // delete, so that no later lookup reaches freed memory.
    TesselEnv_remove_value(env, TESSEL_CORE_INIT_FUNS);
    TesselEnv_remove_value(env, TESSEL_CORE_INIT_FUNS_NUM);
    delete[] table;
  }
  if (FP_V_E stop = TesselCore_get_shell_stop_fun()) stop(env);
  CInit_end(env);
  // Keeping the data lets the caller start the framework again with its identity and declared
  // options intact.
  if (!keep_core_data) TesselCore_free_data();
  TesselEnv_set_flag(env, TESSEL_CORE_INIT_FLAG, false);
}

void TesselCore_quit(TesselEnv_ptr env) {
  TesselCore_quit_extended(env, false);
}

void TesselCore_reset(TesselEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  Logger_ptr logger = TesselEnv_logger(env);
  if (opt_verbose_level_gt(opts, 1)) {
    Logger_log(logger, "Shutting down the system...\n");
    Logger_inc_indent_size(logger);
  }
  // The pairs stay registered here, unlike in TesselCore_quit_extended, because init_addons needs
  // them again below. The shell is neither stopped nor restarted.
  quit_addons(env);
  CInit_reset_first(env);
  if (opt_verbose_level_gt(opts, 1))
    Logger_log(logger, "Shutdown completed, rebooting the system...\n");
  CInit_reset_last(env);
  init_addons(env);
  // The same test guarded the indent above, so the two stay balanced as long as the verbosity
  // level does not change during the reset.
  if (opt_verbose_level_gt(opts, 1)) {
    Logger_log(logger, "The system is now up and ready\n");
    Logger_dec_indent_size(logger);
  }
}
