// The registry of long help texts shown by the `help` command: a table from
// command names (compared by content) to texts, stored under "CMD_HELP" and
// filled at start-up with the texts of the framework's commands
// (cmdHelpTexts.cpp). Packages of other layers add and remove their own.

#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/cmd/cmdInt.h"
#include "tessel/shell/cmd/cmdHelpTexts.h"

#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/assoc.h"

namespace {

hash_ptr help_table(TesselEnv_ptr env) {
  return static_cast<hash_ptr>(TesselEnv_get_value(env, CMD_HELP_KEY));
}

} // namespace

void cmd_help_init(TesselEnv_ptr env) {
  if (help_table(env) == nullptr) TesselEnv_set_value(env, CMD_HELP_KEY, new_assoc_string_key());
  for (int i = 0; i < cmd_builtin_help_count; ++i) {
    cmd_help_add(env, cmd_builtin_help[i].name, cmd_builtin_help[i].text);
  }
}

void cmd_help_quit(TesselEnv_ptr env) {
  hash_ptr table = static_cast<hash_ptr>(TesselEnv_remove_value(env, CMD_HELP_KEY));
  if (table != nullptr) free_assoc(table);
}

const char* cmd_help_get(TesselEnv_ptr env, const char* name) {
  hash_ptr table = help_table(env);
  if (table == nullptr) return nullptr;
  return reinterpret_cast<const char*>(
      find_assoc(table, reinterpret_cast<node_ptr>(const_cast<char*>(name))));
}

void cmd_help_add(TesselEnv_ptr env, const char* name, const char* text) {
  hash_ptr table = help_table(env);
  if (table == nullptr) return;
  insert_assoc(table, reinterpret_cast<node_ptr>(const_cast<char*>(name)),
               reinterpret_cast<node_ptr>(const_cast<char*>(text)));
}

void cmd_help_remove(TesselEnv_ptr env, const char* name) {
  hash_ptr table = help_table(env);
  if (table != nullptr) remove_assoc(table, reinterpret_cast<node_ptr>(const_cast<char*>(name)));
}
