// The module hierarchy package: started and stopped with the framework, and
// at every reset. The root of the current model's hierarchy lives in the
// environment under ENV_HRC_HIERARCHY; the dumper factories, one per dump
// format, under ENV_HRC_DUMPER_FACTORIES (other packages replace the smv and
// xml factories with dumpers derived from the framework's).
//
//   HrcNode_ptr root = TesselEnv_hierarchy(env);
//   Hrc_dump_model(env, HRC_DUMP_FORMAT_XML, file, false, true);  // closes file
#pragma once

#include <cstdio>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class HrcNode;
typedef HrcNode* HrcNode_ptr;
class HrcDumper;
typedef HrcDumper* HrcDumper_ptr;

// Creates the empty root of the module hierarchy and the dumper factories.
void Hrc_init(TesselEnv_ptr env);
// Removes both; destroys the hierarchy when there is one.
void Hrc_quit(TesselEnv_ptr env);

// The formats the hierarchy can be dumped in.
enum HrcDumperFormat {
  HRC_DUMP_FORMAT_INVALID = 0,
  HRC_DUMP_FORMAT_DEBUG = 1,
  HRC_DUMP_FORMAT_SMV = 2,
  HRC_DUMP_FORMAT_XML = 3,
};

// "debug", "smv", "xml" (exactly) to their format; anything else is invalid.
HrcDumperFormat Hrc_dump_format_str_to_enum(const char* text);
// The name of a valid format, null otherwise.
const char* Hrc_dump_format_enum_to_str(int format);
// The names of the formats, for messages: "debug, smv, xml".
const char* Hrc_dump_format_get_available();

// A dumper of one format on an output stream, which the dumper owns.
typedef HrcDumper_ptr (*HrcDumperFactory)(TesselEnv_ptr env, FILE* output);

// The factory of each dump format.
struct HrcDumperFactories {
  HrcDumperFactory smv = nullptr;
  HrcDumperFactory xml = nullptr;
  HrcDumperFactory debug = nullptr;
};
typedef HrcDumperFactories* HrcDumperFactories_ptr;

HrcDumperFactories_ptr HrcDumperFactories_create();
void HrcDumperFactories_destroy(HrcDumperFactories_ptr self);
// Format 1, 2 or 3; any other value is the unreachable-code stop.
void HrcDumperFactories_set_factory(HrcDumperFactories_ptr self, HrcDumperFactory factory,
                                    int format);
HrcDumperFactory HrcDumperFactories_get_factory(HrcDumperFactories_ptr self, int format);

// The dumper the registered factory of the format makes on the output.
HrcDumper_ptr Hrc_create_dumper_from_type(TesselEnv_ptr env, FILE* output, int format);

// Dumps the hierarchy in the format on the output, which is closed unless it
// is the output or error stream; 0 on success, 1 when an error of the
// error manager ended the dump (what was written before stays).
int Hrc_dump_model(TesselEnv_ptr env, int format, FILE* output, bool module_suffix,
                   bool indentation);
// The dump walk: hands every snippet of the hierarchy to the dumper. Each
// module type is dumped once, from its first instance met depth first, the
// root's module first; then the syntax errors the parser collected.
void Hrc_DumpModel(HrcNode_ptr root, HrcDumper_ptr dumper);
