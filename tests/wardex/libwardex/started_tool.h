// What the libwardex test programs share: a case runs in a child process of
// its own, on a tool started as a generated program starts it.
#pragma once

#include "wardex/libwardex/libwardex_c_face.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace capi {

// Starts the tool, runs holds on its environment and stops the tool: 0 when
// holds held.
inline int run_in_started_tool(const std::function<bool(void*)>& holds) {
  fn_env pairs[][2] = {{Caldra_Init, Caldra_Quit}, {Wardex_Init, Wardex_Quit}};
  TesselCore_init_data();
  void* env = TesselEnv_create();
  TesselCore_init(env, pairs, 2);
  set_verbose_level(TesselEnv_get_value(env, const_cast<char*>("+,_opts_handler")), 0);
  const bool held = holds(env);
  TesselCore_quit(env);
  TesselEnv_destroy(env);
  return held ? 0 : 1;
}

// Runs the case in a child with standard input closed (a call that read the
// model from it would see an empty model rather than wait) and a wide time
// limit; quiet sends the child's output (the library's messages) away.
// Empty when the child exited with 0, else how it ended.
inline std::string run_in_child(const std::function<bool(void*)>& holds, bool quiet) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (quiet && (std::freopen("/dev/null", "w", stdout) == nullptr ||
                  std::freopen("/dev/null", "w", stderr) == nullptr))
      _exit(4);
    std::fclose(stdin);
    alarm(120);
    _exit(run_in_started_tool(holds));
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return "not run";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  return WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                           : "signal " + std::to_string(WTERMSIG(status));
}

} // namespace capi
