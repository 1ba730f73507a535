// The automata package's start, stop and error reports.
#include "tessel/core/automata/automata.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnvServices.h"

// Announces the package's start and stop in the log and words its error reports. The start and
// stop functions keep no state here: they write a message when the verbose level is above 0. The
// report functions each pass a fixed text, most with the offending values, to the internal error
// of the manager they are given.
void Automata_init(TesselEnv_ptr env) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "Initializing the Automata package... \n");
}

void Automata_quit(TesselEnv_ptr env) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "Quitting the Automata package... \n");
}

// Stop comes before start, so the log shows the two messages in that order.
void Automata_reset(TesselEnv_ptr env) {
  Automata_quit(env);
  Automata_init(env);
}

// The messages are formatted by the error manager itself, so any 32-bit
// value fits, its sign included.
void automata_error_unknown_label_type(ErrorMgr_ptr errors, int kind) {
  // A kind of 7 reads "Unknown type of label: 7 ".
  ErrorMgr_internal_error(errors, "%s: %d ", "Unknown type of label", kind);
}

void automata_error_null_output_file(ErrorMgr_ptr errors) {
  ErrorMgr_internal_error(errors, "%s ", "File point is NULL");
}

// The order of the arguments matters to the reader of the message: 0 and 1 give "old 0 and new 1".
void automata_error_wrong_label_type(ErrorMgr_ptr errors, int old_kind, int new_kind) {
  ErrorMgr_internal_error(errors, "%s- old %d and new %d",
                          "Different label types used in an operation", old_kind, new_kind);
}

void automata_error_unknown_algorithm_type(ErrorMgr_ptr errors, int algorithm) {
  ErrorMgr_internal_error(errors, "%s: %d ", "Unknown type of algorithm", algorithm);
}

void automata_error_unknown_reduction_algo_type(ErrorMgr_ptr errors, int algorithm) {
  ErrorMgr_internal_error(errors, "%s: %d ", "Unknown type of reduction algorithm", algorithm);
}

void automata_error_unknown_sere_operator(ErrorMgr_ptr errors, int op) {
  ErrorMgr_internal_error(errors, "%s: %d ", "Unknown operator in sere", op);
}
