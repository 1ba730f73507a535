// The package's command table, registered once by the extended checker's
// command set-up.
#include "caldra/shell/sugar/sugarCmd.h"

#include "tessel/shell/cmd/cmd.h"

#include <vector>

namespace {

// The checking and printing commands of PSL formulas and alternating
// automata, in their registration order.
const std::vector<Cmd_CommandRow> sugar_commands = {};

} // namespace

void SugarTessel_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAddTable(env, sugar_commands);
}

void SugarTessel_quit_cmd(TesselEnv_ptr) {}
