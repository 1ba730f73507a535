// The extended checker started as the tool starts it, reading timed models:
// the model text decides whether the option that admits "@TIME_DOMAIN"
// is on, as the tool's -time option would.
#pragma once

#include "../compile/caldra_env_fixture.h"

#include "caldra/core/compile/CaldraTheory.h"

#include "tessel/core/utils/OptsHandler.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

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
