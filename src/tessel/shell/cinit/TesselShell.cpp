// The shell's start-up: the functions it hands to the identity, the
// registration of the framework's command groups in their fixed order, and
// the interactive session that runs the start-up scripts, the user's script
// and the prompt loop.
#include "tessel/shell/cinit/TesselShell.h"

#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils_io.h"
#include "tessel/shell/bdd/bddCmd.h"
#include "tessel/shell/bmc/bmcCmd.h"
#include "tessel/shell/bmc/bmcCmdLtl.h"
#include "tessel/shell/bmc/bmcCmdSimulate.h"
#include "tessel/shell/cinit/cinitCmd.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/compile/compileCmd.h"
#include "tessel/shell/dd/ddCmd.h"
#include "tessel/shell/enc/encCmd.h"
#include "tessel/shell/hrc/hrcCmd.h"
#include "tessel/shell/ltl/ltlCmd.h"
#include "tessel/shell/mc/mcCmd.h"
#include "tessel/shell/opt/optCmd.h"
#include "tessel/shell/parser/parserCmd.h"
#include "tessel/shell/prop/propCmd.h"
#include "tessel/shell/simulate/simulateCmd.h"
#include "tessel/shell/trace/traceCmd.h"
#include "tessel/shell/utils/utilsCmd.h"

#include <string>

void TesselShell_init_data() {
  TesselCore_set_shell_funs(Cmd_Init, Cmd_End);
  TesselCore_set_interactive_fun(TesselShell_interactive_main);
}

void CInit_init_cmd(TesselEnv_ptr env) {
  Cmd_init_cmd(env);
  Parser_Cmd_init(env);
  Enc_add_commands(env);
  Hrc_init_cmd(env);
  Simulate_Cmd_init(env);
  PropPkg_init_cmd(env);
  Compile_init_cmd(env);
  Mc_Init(env);
  cinit_AddCmd(env);
  Bmc_AddCmd(env);
  Bmc_AddCmdLtl(env);
  Bmc_AddCmdSimulate(env);
  Utils_init_cmd(env);
  traceCmd_init(env);
  Opt_Cmd_init(env);
  dd_AddCmd(env);
  Bdd_Init(env);
  Ltl_Init(env);
}

void CInit_quit_cmd(TesselEnv_ptr env) {
  Cmd_quit_cmd(env);
  Utils_quit_cmd(env);
  Hrc_quit_cmd(env);
  PropPkg_quit_cmd(env);
  Simulate_Cmd_quit(env);
  Bmc_Cmd_quit(env);
  Bmc_Cmd_quitLtl(env);
  Bmc_Cmd_quitSimulate(env);
  Bdd_End(env);
  Mc_End(env);
}

bool TesselShell_interactive_main(TesselEnv_ptr env, int* status) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (!opt_ignore_init_file(opts)) Cmd_Misc_TesselrcSource(env);

  int shell_result = 0;
  const char* script = get_script_file(opts);
  if (script != nullptr) {
    if (!Utils_file_exists(script)) {
      StreamMgr_print_error(TesselEnv_streams(env), "No such file or directory. Exiting...\n");
      *status = -1;
      return true;
    }
    const std::string line = "source '" + std::string(script) + "'";
    shell_result = Cmd_CommandExecute(env, line.c_str());
    // A script that failed ends the session: what follows on the standard
    // input was meant for a script that succeeded. The status stays 0
    // unless on_failure_script_quits is set (the script then yields -3).
    if (shell_result > 0) shell_result = CMD_RESULT_QUIT;
  }
  while (shell_result >= 0)
    shell_result = Cmd_CommandExecute(env, "source -ip -");

  *status =
      (shell_result == CMD_RESULT_SCRIPT_FAILED || shell_result == CMD_RESULT_RESERVED) ? -1 : 0;
  return shell_result != CMD_RESULT_EXIT_NOW;
}
