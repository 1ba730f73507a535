// The registry of long help texts shown by the `help` command: a table from
// command names (compared by content) to texts, stored under "CMD_HELP".
// Each package registers its commands from a table of rows that carry the
// texts kept beside the commands' bodies (Cmd_CommandAddTable), so a command
// and its help arrive and leave together; packages of other layers may add
// and remove texts of their own.

#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/cmd/cmdInt.h"

#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"

#include <string>
#include <string_view>

namespace {

hash_ptr help_table(TesselEnv_ptr env) {
  return static_cast<hash_ptr>(TesselEnv_get_value(env, CMD_HELP_KEY));
}

} // namespace

void Cmd_CommandAddTable(TesselEnv_ptr env, std::span<const Cmd_CommandRow> rows) {
  for (const Cmd_CommandRow& row : rows) {
    Cmd_CommandAdd(env, row.name, row.fp, row.changes_hierarchy, row.reentrant);
    cmd_help_add(env, row.name, row.texts->help);
  }
}

int Cmd_CommandUsage(TesselEnv_ptr env, const Cmd_CommandTexts& texts) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  bool first = true;
  for (std::string_view rest = texts.usage; !rest.empty(); first = false) {
    const std::size_t end = rest.find('\n');
    const std::string line(rest.substr(0, end));
    if (first && texts.synopsis_on_output)
      StreamMgr_print_output(streams, "%s\n", line.c_str());
    else
      StreamMgr_print_error(streams, "%s\n", line.c_str());
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return 1;
}

void cmd_help_init(TesselEnv_ptr env) {
  if (help_table(env) == nullptr) TesselEnv_set_value(env, CMD_HELP_KEY, new_assoc_string_key());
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
