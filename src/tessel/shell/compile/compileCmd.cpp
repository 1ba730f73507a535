// The compilation commands. flatten_hierarchy runs the flatten step of a read
// model under a recovery point, so a fatal error during flattening answers 1
// instead of ending the shell.
#include "tessel/shell/compile/compileCmd.h"

#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

namespace {

constexpr Cmd_CommandTexts FLATTEN_HIERARCHY_TEXTS = {
    .help = "Command flatten_hierarchy: flattens the module hierarchy\n"
            "\n"
            "usage: flatten_hierarchy [-h] [-d] [-e]\n"
            "\n"
            "Instantiates the modules of the model from its main module and builds the\n"
            "flat model. The model must have been read.\n"
            "\n"
            "Command options:\n"
            "    -h\n"
            "\n"
            "        Prints the command usage.\n"
            "\n"
            "    -d\n"
            "\n"
            "        Delays building the hierarchy's auxiliary structures.\n"
            "\n"
            "    -e\n"
            "\n"
            "        Expands the bounded arrays of the model.\n",
    .usage = "usage: flatten_hierarchy [-h] [-d] [-e]\n"
             "   -h \t\tPrints the command usage\n"
             "   -d \t\tDelays the construction of vars constraints until needed\n"
             "   -e \t\tExpands wordarrays into individual elements\n",
};

int CommandFlattenHierarchy(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  bool calc_vars_constr = true;
  bool expand = false;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hde")) != -1) {
    switch (c) {
    case 'd':
      calc_vars_constr = false;
      break;
    case 'e':
      expand = true;
      break;
    default:
      return Cmd_CommandUsage(env, FLATTEN_HIERARCHY_TEXTS);
    }
  }
  if (st.optind != argc) return Cmd_CommandUsage(env, FLATTEN_HIERARCHY_TEXTS);

  if (!cmp_struct_get_read_model(cmps)) {
    StreamMgr_print_error(streams,
                          "A model must be read before. Use the \"read_model\" command.\n");
    return 1;
  }
  if (cmp_struct_get_flatten_hrc(cmps)) {
    StreamMgr_print_error(streams, "The hierarchy has already been flattened.\n");
    return 1;
  }
  if (cmp_struct_get_hrc_built(cmps)) {
    StreamMgr_print_error(streams,
                          "The hierarchy cannot be flattened, as errors have been found.\n");
    StreamMgr_print_error(streams, "At this stage you can dump the (partial) HRC, or use the\n");
    StreamMgr_print_error(streams, "command 'reset' to restart.\n");
    return 1;
  }

  if (opt_verbose_level_gt(opts, 0)) Logger_log(TesselEnv_logger(env), "Flattening hierarchy...\n");
  const bool set_expand = expand && !opt_expand_wordarrays(opts);
  if (set_expand) set_expand_wordarrays(opts);

  int result = 1;
  ErrorMgr_ptr em = TesselEnv_errors(env);
  if (ErrorMgr_protect(em, [&] { result = CompileFlatten_flatten_smv(env, calc_vars_constr); }) !=
      0)
    result = 1;
  // The options survive a reset of the framework, so they are put back here.
  if (set_expand) unset_expand_wordarrays(opts);
  return result;
}

} // namespace

void Compile_init_cmd(TesselEnv_ptr env) {
  static constexpr Cmd_CommandRow commands[] = {
      {.name = "flatten_hierarchy",
       .fp = CommandFlattenHierarchy,
       .texts = &FLATTEN_HIERARCHY_TEXTS,
       .reentrant = false},
  };
  Cmd_CommandAddTable(env, commands);
}
