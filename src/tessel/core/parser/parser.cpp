// Start-up and shut-down of the model parser's package. The reader of model
// files is not part of this build: reading a model reports that and fails,
// so that callers stop at the reading step with their usual messages.
#include "tessel/core/parser/parser.h"

#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/cinit/TesselEnv.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/StreamMgr.h"

void Parser_Init(TesselEnv_ptr env) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (!OptsHandler_is_option_registered(opts, "parser_is_lax"))
    OptsHandler_register_bool_option(opts, "parser_is_lax", false, true);
}

void Parser_Quit(TesselEnv_ptr) {}

int Parser_read_model(TesselEnv_ptr env, const char* filename) {
  StreamMgr_ptr streams = STREAM_MGR(TesselEnv_get_value(env, ENV_STREAM_MANAGER));
  StreamMgr_print_error(streams, "%s: cannot read \"%s\": this version cannot read models yet.\n",
                        TesselCore_get_tool_name(), filename != nullptr ? filename : "(null)");
  return 1;
}
