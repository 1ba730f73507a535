// Start-up and shut-down of the module hierarchy package: the package keeps
// the root of the current model's hierarchy and the dumper factories in the
// environment; the flatten_hierarchy step fills the hierarchy, and
// shut-down (or a reset) destroys whatever tree hangs from it. The dump walk
// is in hrcDump.cpp.
#include "tessel/core/hrc/hrc.h"

#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/hrc/dumpers/HrcDumper.h"
#include "tessel/core/hrc/dumpers/HrcDumperDebug.h"
#include "tessel/core/hrc/dumpers/HrcDumperSmv.h"
#include "tessel/core/hrc/dumpers/HrcDumperXml.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <cstring>
#include <memory>

// Sets up and removes the two values the package keeps in the environment, translates dump
// formats, and runs a dump. Hrc_init has to come before Hrc_dump_model, which fetches both the
// factories and the root from the environment. Setting and getting a factory go through the same
// slot lookup, so a factory set later for a format replaces the earlier one. A dump makes its
// dumper from the slot, passes it to the walk under the error manager's protection and turns the
// outcome into 0 or 1.
void Hrc_init(TesselEnv_ptr env) {
  TesselEnv_set_value(env, ENV_HRC_HIERARCHY, HrcNode_create(env));
  HrcDumperFactories_ptr factories = HrcDumperFactories_create();
  HrcDumperFactories_set_factory(factories, HrcDumperSmv_create, HRC_DUMP_FORMAT_SMV);
  HrcDumperFactories_set_factory(factories, HrcDumperXml_create, HRC_DUMP_FORMAT_XML);
  HrcDumperFactories_set_factory(factories, HrcDumperDebug_create, HRC_DUMP_FORMAT_DEBUG);
  TesselEnv_set_value(env, ENV_HRC_DUMPER_FACTORIES, factories);
}

void Hrc_quit(TesselEnv_ptr env) {
  // The root is removed rather than just read, so the environment is not left with a pointer to
  // the destroyed tree.
  auto root = HRC_NODE(TesselEnv_remove_value(env, ENV_HRC_HIERARCHY));
  if (root != nullptr) HrcNode_destroy_recur(root);
  if (TesselEnv_has_value(env, ENV_HRC_DUMPER_FACTORIES))
    HrcDumperFactories_destroy(
        static_cast<HrcDumperFactories_ptr>(TesselEnv_remove_value(env, ENV_HRC_DUMPER_FACTORIES)));
}

HrcDumperFormat Hrc_dump_format_str_to_enum(const char* text) {
  // Has to come first, as strcmp must not be given a null pointer.
  if (text == nullptr) return HRC_DUMP_FORMAT_INVALID;
  if (std::strcmp(text, "debug") == 0) return HRC_DUMP_FORMAT_DEBUG;
  if (std::strcmp(text, "smv") == 0) return HRC_DUMP_FORMAT_SMV;
  if (std::strcmp(text, "xml") == 0) return HRC_DUMP_FORMAT_XML;
  return HRC_DUMP_FORMAT_INVALID;
}

// Takes an int, so values outside the enum can arrive; they give null just as the invalid format
// does, and a caller has to test for that before printing.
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
  // Kept by hand: a new format needs adding here, in both conversions above and in factory_slot.
  return "debug, smv, xml";
}

HrcDumperFactories_ptr HrcDumperFactories_create() {
  return new HrcDumperFactories();
}

void HrcDumperFactories_destroy(HrcDumperFactories_ptr self) {
  delete self;
}

namespace {

// The factory slot of a format; formats outside 1-3 are our own bug.
HrcDumperFactory& factory_slot(HrcDumperFactories_ptr self, int format) {
  // Returns a reference so that one switch serves both the setter, which assigns through it, and
  // the getter, which copies from it. The last two cases return nothing and rely on
  // error_unreachable_code not coming back.
  switch (format) {
  case HRC_DUMP_FORMAT_DEBUG:
    return self->debug;
  case HRC_DUMP_FORMAT_SMV:
    return self->smv;
  case HRC_DUMP_FORMAT_XML:
    return self->xml;
  case HRC_DUMP_FORMAT_INVALID:
    std::fprintf(stderr, "Invalid HrcDumperFormat\n");
    error_unreachable_code();
  default:
    std::fprintf(stderr, "Unknown HrcDumperFormat %d\n", format);
    error_unreachable_code();
  }
}

} // namespace

void HrcDumperFactories_set_factory(HrcDumperFactories_ptr self, HrcDumperFactory factory,
                                    int format) {
  factory_slot(self, format) = factory;
}

HrcDumperFactory HrcDumperFactories_get_factory(HrcDumperFactories_ptr self, int format) {
  return factory_slot(self, format);
}

HrcDumper_ptr Hrc_create_dumper_from_type(TesselEnv_ptr env, FILE* output, int format) {
  // The factory is called without a test, so its slot must be filled; Hrc_init fills all three.
  return HrcDumperFactories_get_factory(TesselEnv_hrc_dumper_factories(env), format)(env, output);
}

int Hrc_dump_model(TesselEnv_ptr env, int format, FILE* output, bool module_suffix,
                   bool indentation) {
  // The dumper, and with it the output, goes on every way out.
  std::unique_ptr<HrcDumper, void (*)(HrcDumper_ptr)> dumper(
      Hrc_create_dumper_from_type(env, output, format), HrcDumper_destroy);
  HrcDumper_enable_mod_suffix(dumper.get(), module_suffix);
  HrcDumper_enable_indentation(dumper.get(), indentation);
  const int status = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    Hrc_DumpModel(TesselEnv_hierarchy(env), dumper.get());
    // Flushed inside the protected body, so the text is handed to the system before the log says
    // the dump is done.
    std::fflush(dumper->output);
    if (opt_verbose_level_gt(OptsHandler_get_instance(env), 0))
      Logger_log(TesselEnv_logger(env), "  done.\n");
  });
  // Whatever non-zero status the protection gives, callers see 1.
  return status == 0 ? 0 : 1;
}
