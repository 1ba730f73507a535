// The framework started as the tool starts it, with its commands, and a
// model given as text read and set up for BMC (go_bmc); output and error
// streams go to a temporary file the test can read back.
#pragma once

#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/shell/cinit/TesselShell.h"
#include "tessel/shell/cmd/cmd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

template <typename Base = testing::Test> class BmcEnvTest : public Base {
protected:
  void SetUp() override {
    TesselCore_init_data();
    TesselShell_init_data();
    env = TesselEnv_create();
    FP_V_E pairs[1][2] = {{CInit_init_cmd, CInit_quit_cmd}};
    TesselCore_init(env, pairs, 1);
    out = std::tmpfile();
    restart_printed();
    StreamMgr_set_output_stream(TesselEnv_streams(env), out);
    StreamMgr_set_error_stream(TesselEnv_streams(env), out);
  }
  void TearDown() override {
    StreamMgr_reset_output_stream(TesselEnv_streams(env));
    StreamMgr_reset_error_stream(TesselEnv_streams(env));
    std::fclose(out);
    TesselCore_quit(env);
    TesselEnv_destroy(env);
    TesselCore_free_data();
  }
  // Reads the model and sets BMC up; false when a step fails.
  bool load(const std::string& text) {
    char path[] = "/tmp/wardex_bmcXXXXXX";
    const int fd = mkstemp(path);
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    const std::string cmd = std::string("read_model -i ") + path + "; go_bmc";
    const int r = written ? Cmd_CommandExecute(env, cmd.c_str()) : 1;
    unlink(path);
    return r == 0;
  }
  Prop_ptr prop(int i) { return PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), i); }
  // Runs the command on property i made unchecked again; its status after.
  Prop_Status run(int i, const std::string& cmd) {
    Prop_set_status(prop(i), Prop_Unchecked);
    EXPECT_EQ(Cmd_CommandExecute(env, (cmd + " -n " + std::to_string(i)).c_str()), 0) << cmd;
    return Prop_get_status(prop(i));
  }
  // What the streams received since the last call.
  std::string printed() {
    std::fflush(out);
    std::string text;
    std::fseek(out, static_cast<long>(read_), SEEK_SET);
    for (int c; (c = std::fgetc(out)) != EOF;)
      text += static_cast<char>(c);
    read_ += text.size();
    return text;
  }

  // A new stream file is read from its start (a test may tear down and set
  // up again).
  void restart_printed() { read_ = 0; }

  TesselEnv_ptr env = nullptr;
  FILE* out = nullptr;

private:
  std::size_t read_ = 0;
};
