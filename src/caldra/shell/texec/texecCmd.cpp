// The command write_trace_exec_c_model: its options, the check that the
// model was built, and the trace-executor writer run on the scalar machine,
// with the compiler command printed after the file.
#include "caldra/shell/texec/texecCmd.h"

#include "caldra/core/texec/TraceExecutor.h"

#include "tessel/core/compile/compile.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"
#include "tessel/shell/cmd/cmd.h"

namespace {

constexpr Cmd_CommandTexts WRITE_TRACE_EXEC_TEXTS = {
    .help = "Command write_trace_exec_c_model:\n\nusage: write_trace_exec_c_model",
    .usage = "usage: write_trace_exec_c_model [-h] [-r] -f <fname>\n"
             "  -h \t\t Prints the command usage.\n"
             "  -r \t\t Remove completness check to the generated code.\n"
             "  -f <fname>\t Write the C execution source code to the given file.\n",
};

const Cmd_CommandRow TRACE_EXECUTOR_COMMANDS[] = {
    {"write_trace_exec_c_model", CommandWriteTraceExecCModel, &WRITE_TRACE_EXEC_TEXTS, true, 0},
};

} // namespace

void Trace_Executor_init_cmd(TesselEnv_ptr env) {
  Cmd_CommandAddTable(env, TRACE_EXECUTOR_COMMANDS);
}

void Trace_Executor_quit_cmd(TesselEnv_ptr env) {
  for (const Cmd_CommandRow& row : TRACE_EXECUTOR_COMMANDS)
    if (!Cmd_CommandRemove(env, row.name)) return;
}

int CommandWriteTraceExecCModel(TesselEnv_ptr env, int argc, char** argv) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const char* fname = nullptr;
  bool completeness = true;
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hrf:")) != -1) {
    switch (c) {
    case 'f':
      fname = st.optarg;
      break;
    case 'r':
      completeness = false;
      break;
    default:
      return Cmd_CommandUsage(env, WRITE_TRACE_EXEC_TEXTS);
    }
  }
  if (Compile_check_if_model_was_built(env, StreamMgr_get_error_stream(streams), false) != 0)
    return 1;
  if (st.optind < argc || fname == nullptr) return Cmd_CommandUsage(env, WRITE_TRACE_EXEC_TEXTS);
  const int rc = Trace_executor_dump_c(env, TesselEnv_sexp_fsm(env), fname, completeness);
  if (rc != 0) return rc;
  StreamMgr_print_error(streams, "Generated file \"%s\"\n", fname);
  StreamMgr_print_error(streams,
                        "To compile it use command like the following:\n"
                        "\"gcc -std=c11 -c %s -o trace_executor.o && gcc -o trace_executor "
                        "trace_executor.o -lwardex -lexpat -lm\"\n\n",
                        fname);
  return 0;
}
