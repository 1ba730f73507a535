// The preprocessor table: "cpp" (the command of $CPP, else "cc -E -xc") and
// "m4", with the program file of each command. Lookups give precedence to the
// paths set by option (pp_cpp_path, pp_m4_path), which must name existing
// files.
#include "tessel/core/opt/preprocessors.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils_io.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Preprocessor {
  std::string name;     // "cpp" or "m4"
  std::string filename; // the program: the command up to its first blank
  std::string command;  // the command line that runs it
};

using PreprocessorTable = std::vector<Preprocessor>;

PreprocessorTable* table_of(TesselEnv_ptr env) {
  return static_cast<PreprocessorTable*>(TesselEnv_get_value(env, ENV_PREPROCESSORS_LIST));
}

// The path set by option for the name, checked; null when none applies.
const char* option_path(TesselEnv_ptr env, const char* name) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (opts == nullptr) return nullptr;
  const char* path = nullptr;
  if (std::strncmp(name, "cpp", 3) == 0)
    path = get_pp_cpp_path(opts);
  else if (std::strncmp(name, "m4", 2) == 0)
    path = get_pp_m4_path(opts);
  if (path == nullptr || Utils_file_exists(path)) return path;
  ErrorMgr_error_set_preprocessor(TesselEnv_errors(env), path, false);
  return nullptr; // not reached: the error is fatal
}

const Preprocessor* find(TesselEnv_ptr env, const char* name) {
  PreprocessorTable* table = table_of(env);
  if (table == nullptr) return nullptr;
  for (const Preprocessor& pp : *table)
    if (pp.name == name) return &pp;
  return nullptr;
}

} // namespace

void init_preprocessors(TesselEnv_ptr env) {
  const char* cpp = std::getenv("CPP");
  std::string command = cpp != nullptr ? cpp : "cc -E -xc";
  auto* table = new PreprocessorTable{
      {"cpp", command.substr(0, command.find(' ')), command},
      {"m4", "m4", "m4"},
  };
  delete table_of(env);
  TesselEnv_set_value(env, ENV_PREPROCESSORS_LIST, table);
}

void quit_preprocessors(TesselEnv_ptr env) {
  delete static_cast<PreprocessorTable*>(TesselEnv_remove_value(env, ENV_PREPROCESSORS_LIST));
}

int get_preprocessors_num(TesselEnv_ptr env) {
  PreprocessorTable* table = table_of(env);
  return table != nullptr ? static_cast<int>(table->size()) : 0;
}

char* get_preprocessor_names(TesselEnv_ptr env) {
  std::string names;
  if (PreprocessorTable* table = table_of(env))
    for (const Preprocessor& pp : *table)
      names += pp.name + " ";
  return strdup(names.c_str());
}

const char* get_preprocessor_call(TesselEnv_ptr env, const char* name) {
  if (const char* path = option_path(env, name)) return path;
  const Preprocessor* pp = find(env, name);
  return pp != nullptr ? pp->command.c_str() : nullptr;
}

const char* get_preprocessor_filename(TesselEnv_ptr env, const char* name) {
  if (const char* path = option_path(env, name)) return Utils_StripPath(path);
  const Preprocessor* pp = find(env, name);
  return pp != nullptr ? pp->filename.c_str() : nullptr;
}
