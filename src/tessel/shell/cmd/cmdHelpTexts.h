// The framework's built-in help texts, in registration order.
#pragma once

struct CmdHelpEntry {
  const char* name;
  const char* text;
};

extern const CmdHelpEntry cmd_builtin_help[];
extern const int cmd_builtin_help_count;
