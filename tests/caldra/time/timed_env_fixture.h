// The extended checker started as the tool starts it, reading timed models:
// the model text decides whether the option that admits "@TIME_DOMAIN"
// is on, as the tool's -time option would.
#pragma once

#include "../compile/caldra_env_fixture.h"

#include "caldra/core/compile/CaldraTheory.h"

#include "tessel/core/trace/exec/BaseTraceExecutor.h"
#include "tessel/core/utils/OptsHandler.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

// What was written to the temporary file, which is replaced by a new one
// (to give to the writers again).
inline std::string drain(std::FILE*& file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;)
    text += static_cast<char>(c);
  std::fclose(file);
  file = std::tmpfile();
  return text;
}

// The text against a literal pattern in which "%L" stands for a number
// from 1 on.
inline bool matches(const std::string& text, const std::string& pattern) {
  std::string re;
  for (char c : pattern) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) re += '\\';
    re += c;
  }
  for (std::size_t at; (at = re.find("%L")) != std::string::npos;)
    re.replace(at, 2, "[1-9][0-9]*");
  return std::regex_match(text, std::regex(re));
}

// The executors (null ones skipped) write to the file.
inline void attach_all(const std::vector<BaseTraceExecutor_ptr>& executors, std::FILE* file) {
  for (BaseTraceExecutor_ptr e : executors)
    if (e != nullptr) {
      BaseTraceExecutor_set_output_stream(e, file);
      BaseTraceExecutor_set_error_stream(e, file);
    }
}

class TimedEnvTest : public CaldraEnvTest {
public:
  void SetUp() override {
    CaldraEnvTest::SetUp();
    OptsHandler_register_bool_option(TesselEnv_options(env), "timed_enabled", false, true);
  }
  // Reads and flattens the model (then runs `then`); the status.
  int read(const std::string& model, const std::string& then = "flatten_hierarchy") {
    const bool timed = model.find("@TIME_DOMAIN") != std::string::npos &&
                       model.find("@TIME_DOMAIN none") == std::string::npos;
    OptsHandler_set_bool_option_value(TesselEnv_options(env), "timed_enabled", timed);
    return run(model, then);
  }
  int domain() { return Caldra_time_domain(env); }
  // What the commands wrote into the file named by "%f" in them.
  std::string output_of(const std::string& commands) {
    char path[] = "/tmp/wardex_timedXXXXXX";
    close(mkstemp(path));
    std::string cmd = commands;
    for (std::size_t at; (at = cmd.find("%f")) != std::string::npos;)
      cmd.replace(at, 2, path);
    const int r = Cmd_CommandExecute(env, cmd.c_str());
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path);
    return r == 0 ? text : "status " + std::to_string(r) + ": " + printed();
  }
};
