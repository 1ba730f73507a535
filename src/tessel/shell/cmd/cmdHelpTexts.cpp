// The long help texts of the framework's commands, in registration order.

#include "tessel/shell/cmd/cmdHelpTexts.h"

const CmdHelpEntry cmd_builtin_help[] = {
    {"quit", "Command quit: exits Tessel\n\nusage: quit [-h] [-s] | [-x]\n"},
};

const int cmd_builtin_help_count = sizeof(cmd_builtin_help) / sizeof(cmd_builtin_help[0]);
