// Start-up and shut-down of the module hierarchy package: the package keeps
// the root of the current model's hierarchy in the environment; the
// flatten_hierarchy step fills it, and shut-down (or a reset) destroys
// whatever tree hangs from it.
#include "tessel/core/hrc/hrc.h"

#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstring>

void Hrc_init(TesselEnv_ptr env) {
  TesselEnv_set_value(env, ENV_HRC_HIERARCHY, HrcNode_create(env));
}

void Hrc_quit(TesselEnv_ptr env) {
  auto root = HRC_NODE(TesselEnv_remove_value(env, ENV_HRC_HIERARCHY));
  if (root != nullptr) HrcNode_destroy_recur(root);
}

HrcDumperFormat Hrc_dump_format_str_to_enum(const char* text) {
  if (text == nullptr) return HRC_DUMP_FORMAT_INVALID;
  if (std::strcmp(text, "debug") == 0) return HRC_DUMP_FORMAT_DEBUG;
  if (std::strcmp(text, "smv") == 0) return HRC_DUMP_FORMAT_SMV;
  if (std::strcmp(text, "xml") == 0) return HRC_DUMP_FORMAT_XML;
  return HRC_DUMP_FORMAT_INVALID;
}

const char* Hrc_dump_format_enum_to_str(int format) {
  switch (format) {
  case HRC_DUMP_FORMAT_DEBUG:
    return "debug";
  case HRC_DUMP_FORMAT_SMV:
    return "smv";
  case HRC_DUMP_FORMAT_XML:
    return "xml";
  default:
    return nullptr;
  }
}

const char* Hrc_dump_format_get_available() {
  return "debug, smv, xml";
}

int Hrc_dump_model(TesselEnv_ptr env, int format, FILE* output, bool, bool) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const char* name = Hrc_dump_format_enum_to_str(format);
  StreamMgr_print_error(streams,
                        "The hierarchy cannot be dumped in format '%s': its dumper is not "
                        "available in this version.\n",
                        name != nullptr ? name : "?");
  if (output != nullptr && output != StreamMgr_get_output_stream(streams) &&
      output != StreamMgr_get_error_stream(streams) && output != stdout && output != stderr)
    std::fclose(output);
  return 1;
}
