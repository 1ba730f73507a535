// The batch run: read the model named on the command line, then flatten,
// encode, build and check it. The whole run is one protected region: an
// error that unwinds to it ends the run as terminated by a signal. Every
// failure prints its message and ends the process with status 1. The steps
// after building (and checking the machine for totality) join as the
// packages that perform them are built.
#include "tessel/core/cinit/cinit.h"
#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

struct BatchRun {
  TesselEnv_ptr env;
  OptsHandler_ptr opts;
  ErrorMgr_ptr errors;
  StreamMgr_ptr streams;

  // Releases the run's recovery point and ends the process with status 1.
  [[noreturn]] void fail() {
    ErrorMgr_reset_long_jmp(errors);
    ErrorMgr_tessel_exit(errors, 1);
  }

  [[noreturn]] void abort_batch() {
    StreamMgr_print_error(streams, "\nAborting batch mode\n");
    fail();
  }

  void run() {
    const char* input_file = get_input_file(opts);
    if (input_file == nullptr) {
      StreamMgr_print_error(streams, "Input file is (null). You must set the input file before.\n");
      abort_batch();
    }
    if (Parser_read_model(env, input_file) != 0) abort_batch();
    if (CompileFlatten_flatten_smv(env, true) != 0) abort_batch();
    if (opt_list_properties(opts)) {
      // Only the list: nothing is encoded or checked.
      auto dba = TesselEnv_prop_db(env);
      if (PropDbAccessor_show_property(dba, false, PropDbAccessor_get_print_fmt(dba), Prop_NoType,
                                       Prop_NoStatus, -1,
                                       StreamMgr_get_output_stream(streams)) != 0)
        abort_batch();
      return;
    }
    if (Compile_encode_variables(env, nullptr, false) != 0) abort_batch();
    if (Compile_create_flat_model(env) != 0) abort_batch();
    if (opt_cone_of_influence(opts)) {
      if (opt_verbose_level_gt(opts, 0))
        Logger_log(TesselEnv_logger(env),
                   "Construction of BDD model is delayed due to use of COI\n");
    } else if (Compile_build_model(env, -1) != 0) {
      abort_batch();
    }
    if (opt_check_fsm(opts)) {
      if (opt_cone_of_influence(opts)) {
        StreamMgr_print_error(streams,
                              "WARNING: Check for totality of the transition relation cannot "
                              "currently\nperformed in batch mode if the cone of influence "
                              "reduction has been enabled.\n");
        fail();
      }
      BddFsm_check_machine(TesselEnv_bdd_fsm(env));
    }
    // Checking the properties joins here when the checkers are built; until
    // then the run says so rather than ending as if the model had been
    // checked.
    StreamMgr_print_error(streams,
                          "%s: this version can read, flatten and build models but not yet "
                          "check them in batch mode.\n",
                          TesselCore_get_tool_name());
    abort_batch();
  }
};

} // namespace

void CInit_batch_run(TesselEnv_ptr env, bool (*)(TesselEnv_ptr)) {
  BatchRun batch{env, OptsHandler_get_instance(env), TesselEnv_errors(env), TesselEnv_streams(env)};
  ErrorMgr_reset_long_jmp(batch.errors);
  if (ErrorMgr_protect(batch.errors, [&batch] { batch.run(); }) != 0) {
    StreamMgr_print_error(batch.streams, "\n%s terminated by a signal\n",
                          TesselCore_get_tool_name());
    batch.abort_batch();
  }
}

void CInit_batch_main(TesselEnv_ptr env) {
  CInit_batch_run(env, nullptr);
}
