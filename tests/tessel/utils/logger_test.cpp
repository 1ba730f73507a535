// The logger: level gating on verbose_level, its own indentation and line
// state over the error stream's FILE, and independence from later
// redirections of the error stream.
#include "streams_fixture.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"

#include <gtest/gtest.h>

namespace {

using test_streams::PrinterEnv;
using test_streams::Sink;

// The stream manager's error stream on a sink, then the logger and options.
class LoggerEnv : public PrinterEnv {
public:
  LoggerEnv() {
    streams = STREAM_MGR(TesselEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_set_error_stream(streams, err.file);
    Logger_init(env);
    logger = LOGGER(TesselEnv_get_value(env, ENV_LOGGER));
    Opt_Pkg_init(env);
    opts = OptsHandler_get_instance(env);
  }
  ~LoggerEnv() {
    Opt_Pkg_deinit(env);
    StreamMgr_reset_error_stream(streams);
    // The logger's OStream would close the sink's FILE: detach it first.
    OStream_reset_stream(Logger_get_ostream(logger));
    Logger_quit(env);
  }

  Sink err;
  StreamMgr_ptr streams = nullptr;
  Logger_ptr logger = nullptr;
  OptsHandler_ptr opts = nullptr;
};

TEST(LoggerTest, LevelGating) {
  LoggerEnv e;
  ASSERT_TRUE(set_verbose_level(e.opts, 2));
  Logger_vlog(e.logger, e.opts, 2, "at %d\n", 2);
  Logger_vlog(e.logger, e.opts, 3, "at %d\n", 3);
  Logger_vnlog(e.logger, e.printer, e.opts, 1, "%N\n", e.atom("node"));
  Logger_vnlog(e.logger, e.printer, e.opts, 5, "%N\n", e.atom("hidden"));
  EXPECT_EQ(e.err.text, "at 2\nnode\n");
}

TEST(LoggerTest, OwnIndentationOverTheErrorStreamFile) {
  LoggerEnv e;
  EXPECT_EQ(Logger_get_stream(e.logger), e.err.file);
  Logger_inc_indent_size(e.logger);
  Logger_log(e.logger, "a\nb\n");
  StreamMgr_print_error(e.streams, "c\n");
  Logger_nlog(e.logger, e.printer, "%N\n", e.atom("d"));
  EXPECT_EQ(Logger_get_indent_size(e.logger), 1);
  EXPECT_EQ(StreamMgr_get_indent_size(e.streams), 0);
  EXPECT_EQ(e.err.text, "  a\n  b\nc\n  d\n");

  Sink moved;
  e.err.text.clear();
  StreamMgr_reset_error_stream(e.streams); // detached, left open
  StreamMgr_set_error_stream(e.streams, moved.file);
  Logger_reset_indent_size(e.logger);
  Logger_log(e.logger, "still here\n");
  EXPECT_EQ(moved.text, "");
  EXPECT_EQ(e.err.text, "still here\n");
  StreamMgr_reset_error_stream(e.streams);
}

} // namespace
