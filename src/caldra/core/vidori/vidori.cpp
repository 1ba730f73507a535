// The hybrid-analysis package's start and stop, the defaults and printing of
// the K-zeno options, and the parsing and validation of time-variable names
// shared by the hybrid-analysis and requirement-analysis commands.
#include "caldra/core/vidori/vidori.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

// The text goes through a "%s" format, so a percent sign in it is printed as it stands and not
// read as a conversion.
void log_above_zero(TesselEnv_ptr env, const char* text) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "%s", text);
}

const char* bool_text(bool b) {
  return b ? "true" : "false";
}

// Nil is handled here and never reaches the printer. No line break is written after the node, so
// the caller has to supply it.
void print_node_or_null(FILE* file, TesselEnv_ptr env, node_ptr n) {
  if (n == Nil)
    std::fputs("NULL", file);
  else
    print_node(TesselEnv_wff_printer(env), file, n);
}

} // namespace

void Vidori_init(TesselEnv_ptr env) {
  log_above_zero(env, "Initializing the vidori package... \n");
}

void Vidori_quit(TesselEnv_ptr env) {
  log_above_zero(env, "Quitting the vidori addon... \n");
}

void Vidori_reset(TesselEnv_ptr env) {
  Vidori_quit(env);
  Vidori_init(env);
}

// Assigning a fresh record resets the fields of the embedded base too: a record used before loses
// its time variable, and k_zeno_max_k goes back to -1.
void VidoriZenoOpts_init(VidoriZenoOpts* opts, TesselEnv_ptr) {
  *opts = VidoriZenoOpts{};
}

void VidoriZenoOpts_print(FILE* file, TesselEnv_ptr env, const VidoriZenoOpts* opts) {
  std::fprintf(file, "VidoriZenoOpts instance:\n");
  std::fprintf(file, "compute_cex: %s\n", bool_text(opts->compute_cex));
  std::fprintf(file, "verbosity: %d\n", opts->verbosity);
  std::fprintf(file, "bmc_max_k: %d\n", opts->bmc_max_k);
  std::fprintf(file, "\nVidoriZenoCallbackParam:\n");
  std::fprintf(file, "time_var: ");
  print_node_or_null(file, env, opts->time_var);
  // The leading line break ends the line of the node printed just before; the same holds for the
  // two formats below that start with one.
  std::fprintf(file, "\nk_zeno_factor_var: ");
  print_node_or_null(file, env, opts->k_zeno_factor_var);
  std::fprintf(file, "\nkzeno_bound: ");
  print_node_or_null(file, env, opts->kzeno_bound);
  std::fprintf(file, "\nbmc_lockstep: %s\n", bool_text(opts->bmc_lockstep));
  std::fprintf(file, "k_zeno_max_k: %d\n", opts->k_zeno_max_k);
  std::fflush(file);
}

// Declaration is tested first so that an unknown name gets its own message. A declared symbol of
// another kind, such as a frozen variable, passes that test and is refused by the second.
bool vidori_check_time_var(TesselEnv_ptr env, SymbTable_ptr st, node_ptr var) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  if (!SymbTable_is_symbol_declared(st, var)) {
    StreamMgr_nprint_error(streams, TesselEnv_wff_printer(env),
                           "Error: time variable %N is not declared.\n", var);
    return false;
  }
  if (!SymbTable_is_symbol_state_var(st, var)) {
    StreamMgr_nprint_error(streams, TesselEnv_wff_printer(env),
                           "Error: time variable %N is not a state variable.\n", var);
    return false;
  }
  return true;
}

node_ptr VidoriCmd_parse_time_var(TesselEnv_ptr env, const char* text) {
  node_ptr parsed = Nil;
  int status = 1;
  // An error stop raised while parsing ends here and shows as a nonzero stopped, so the caller
  // gets Nil and not the stop. The status starts at 1, so it counts as a failure until the parser
  // has set it.
  const int stopped = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    status = Parser_ReadIdentifierExprFromString(env, text, &parsed);
  });
  // The Nil test must come before node_get_type, which reads the node. A result that is not a
  // COMPID is reported like a syntax error, since the return below takes the identifier from the
  // car of that wrapper.
  if (stopped != 0 || status != 0 || parsed == Nil || node_get_type(parsed) != COMPID) {
    StreamMgr_print_error(TesselEnv_streams(env), "Error parsing the time variable name %s\n",
                          text);
    return Nil;
  }
  return car(parsed);
}
