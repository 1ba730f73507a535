// The fuzz targets' shared framework instance, its protected runs and
// resets, and the stand-ins that keep a fuzz target from launching
// processes. The stand-ins replace the C library's functions for the whole
// program they are linked into (a fuzz target or the corpus replay) and
// refuse only inside a protected run.
#include "fuzz_support.h"

#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/cinit/cinit.h"
#include "tessel/shell/cinit/TesselShell.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/avl.h"
#include "tessel/shell/cmd/cmd.h"
#include "tessel/shell/cmd/cmdInt.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceOpt.h"
#include "tessel/core/trace/plugins/TracePlugin.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <spawn.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <array>
#include <vector>

namespace {

// Whether a protected run of a target is under way: only then are processes
// refused (the fuzzing engine itself starts processes between runs).
bool in_target = false;

template <typename Fun> Fun next_definition(const char* name) {
  return reinterpret_cast<Fun>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int system(const char* command) {
  if (!in_target) return next_definition<int (*)(const char*)>("system")(command);
  // system(nullptr) asks whether a shell exists: it does not.
  return command == nullptr ? 0 : -1;
}

FILE* popen(const char* command, const char* mode) {
  if (!in_target)
    return next_definition<FILE* (*)(const char*, const char*)>("popen")(command, mode);
  errno = ENOSYS;
  return nullptr;
}

using SpawnFun = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*,
                         const posix_spawnattr_t*, char* const*, char* const*);

int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const* argv, char* const* envp) {
  if (!in_target)
    return next_definition<SpawnFun>("posix_spawn")(pid, path, actions, attributes, argv, envp);
  return ENOSYS;
}

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attributes, char* const* argv, char* const* envp) {
  if (!in_target)
    return next_definition<SpawnFun>("posix_spawnp")(pid, file, actions, attributes, argv, envp);
  return ENOSYS;
}

} // extern "C"

namespace fuzz {
namespace {

TesselEnv_ptr the_env = nullptr;
std::string scratch_dir;  // absolute
std::string home_dir;     // the working directory the process started in
bool quiet = false;       // whether the framework's output is thrown away
FILE* out_sink = nullptr; // /dev/null as the output stream
FILE* err_sink = nullptr; // /dev/null as the error stream

FILE* open_sink() {
  FILE* sink = std::fopen("/dev/null", "w");
  if (sink == nullptr) std::abort();
  return sink;
}

// Points the output and error streams at sinks of their own (the stream
// manager closes a stream it is taken off), unless they already are.
void silence_streams() {
  StreamMgr_ptr streams = STREAM_MGR(TesselEnv_get_value(the_env, ENV_STREAM_MANAGER));
  if (out_sink == nullptr || StreamMgr_get_output_stream(streams) != out_sink) {
    out_sink = open_sink();
    StreamMgr_set_output_stream(streams, out_sink);
  }
  if (err_sink == nullptr || StreamMgr_get_error_stream(streams) != err_sink) {
    err_sink = open_sink();
    StreamMgr_set_error_stream(streams, err_sink);
  }
}
// Every option's text right after set-up, restored after a shell run.
std::vector<std::pair<std::string, std::string>> initial_options;

std::vector<std::pair<std::string, std::string>> option_texts(OptsHandler_ptr opts) {
  std::vector<std::pair<std::string, std::string>> texts;
  Opts_Gen_init(opts);
  char* name = nullptr;
  char* value = nullptr;
  while (Opts_Gen_next(opts, &name, &value))
    texts.emplace_back(name, value != nullptr ? value : "");
  Opts_Gen_deinit(opts);
  return texts;
}

void empty_scratch_dir() {
  DIR* dir = opendir(scratch_dir.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  }
  closedir(dir);
  for (const std::string& name : names) {
    const std::string path = scratch_dir + "/" + name;
    if (unlink(path.c_str()) != 0) rmdir(path.c_str());
  }
}

void remove_scratch_dir() {
  empty_scratch_dir();
  rmdir(scratch_dir.c_str());
}

// The start and stop functions of a layer above the framework, or nulls.
FP_V_E layer[4] = {nullptr, nullptr, nullptr, nullptr};

void set_up() {
  TesselCore_init_data();
  TesselShell_init_data();
  the_env = TesselEnv_create();
  std::vector<std::array<FP_V_E, 2>> pairs;
  if (layer[0] != nullptr) pairs.push_back({layer[0], layer[1]});
  pairs.push_back({CInit_init_cmd, CInit_quit_cmd});
  if (layer[2] != nullptr) pairs.push_back({layer[2], layer[3]});
  FP_V_E table[3][2];
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    table[i][0] = pairs[i][0];
    table[i][1] = pairs[i][1];
  }
  TesselCore_init(the_env, table, static_cast<int>(pairs.size()));
  OptsHandler_ptr opts = OptsHandler_get_instance(the_env);
  unset_batch(opts);

  if (std::freopen("/dev/null", "r", stdin) == nullptr) std::abort();
  if (std::getenv("WARDEX_FUZZ_SHOW") == nullptr) {
    quiet = true;
    silence_streams();
    Logger_destroy(
        LOGGER(TesselEnv_set_or_replace_value(the_env, ENV_LOGGER, Logger_create(open_sink()))));
  }

  char templ[] = "/tmp/wardex-fuzz-XXXXXX";
  if (mkdtemp(templ) == nullptr) std::abort();
  scratch_dir = templ;
  char* cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) std::abort();
  home_dir = cwd;
  std::free(cwd);
  std::atexit(remove_scratch_dir);
  initial_options = option_texts(opts);
}

} // namespace

void add_layer(FP_V_E init, FP_V_E quit, FP_V_E init_cmd, FP_V_E quit_cmd) {
  layer[0] = init;
  layer[1] = quit;
  layer[2] = init_cmd;
  layer[3] = quit_cmd;
}

TesselEnv_ptr env() {
  if (the_env == nullptr) set_up();
  return the_env;
}

std::string text(const uint8_t* data, size_t size) {
  const auto* begin = reinterpret_cast<const char*>(data);
  return std::string(begin, strnlen(begin, size));
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

int guarded(const std::function<void()>& body) {
  ErrorMgr_ptr errors = ERROR_MGR(TesselEnv_get_value(env(), ENV_ERROR_MANAGER));
  const bool outer = in_target;
  in_target = true;
  const int result = ErrorMgr_protect(errors, body);
  in_target = outer;
  return result;
}

int guarded_in_scratch_dir(const std::function<void()>& body) {
  if (chdir(scratch_dir.c_str()) != 0) std::abort();
  const int result = guarded(body);
  if (chdir(home_dir.c_str()) != 0) std::abort();
  return result;
}

bool write_trace(TesselEnv_ptr env, Trace_ptr trace, int plugin, const std::string& path) {
  FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) std::abort();
  TraceOpt_ptr opt = TraceOpt_create_from_env(env);
  TraceOpt_set_output_stream(opt, out);
  const int r =
      TracePlugin_action(TraceMgr_get_plugin_at_index(TesselEnv_traces(env), plugin), trace, opt);
  TraceOpt_destroy(opt);
  std::fclose(out);
  return r == 0;
}

std::string write_file(const char* name, const uint8_t* data, size_t size) {
  env();
  const std::string path = scratch_dir + "/" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  return path;
}

TesselEnv_ptr read_model(const char* name, const char* model, const char* then) {
  TesselEnv_ptr e = env();
  const std::string read =
      "read_model -i " +
      write_file(name, reinterpret_cast<const uint8_t*>(model), std::strlen(model));
  guarded([&] {
    Cmd_CommandExecute(e, read.c_str());
    Cmd_CommandExecute(e, then);
  });
  return e;
}

void reset() {
  guarded([] { TesselCore_reset(env()); });
}

void reset_shell() {
  avl_tree* aliases = CmdGetAliasTable(env());
  char* key = nullptr;
  char* alias = nullptr;
  while (avl_first(aliases, &key, &alias) != 0) {
    avl_delete(aliases, &key, &alias);
    CmdAliasFree(alias);
  }
  OptsHandler_ptr opts = OptsHandler_get_instance(env());
  const auto now = option_texts(opts);
  for (const auto& [now_name, now_value] : now) {
    bool initial = false;
    for (const auto& [name, value] : initial_options) {
      if (now_name != name) continue;
      initial = true;
      if (now_value != value) OptsHandler_set_option_value(opts, name.c_str(), value.c_str());
    }
    // Variables the script made with `set` go as `unset` takes them away.
    if (!initial && OptsHandler_is_user_option(opts, now_name.c_str()))
      OptsHandler_unregister_option(opts, now_name.c_str());
  }
  // A script may have redirected the streams (set tessel_stdout ...).
  if (quiet) silence_streams();
  reset();
  empty_scratch_dir();
}

} // namespace fuzz
