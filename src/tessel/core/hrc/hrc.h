// The module hierarchy package: started and stopped with the framework, and
// at every reset. The root of the current model's hierarchy lives in the
// environment under ENV_HRC_HIERARCHY.
//
//   HrcNode_ptr root = TesselEnv_hierarchy(env);
#pragma once

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// Creates the empty root of the module hierarchy.
void Hrc_init(TesselEnv_ptr env);
// Removes the root and destroys the hierarchy when there is one.
void Hrc_quit(TesselEnv_ptr env);

#include <cstdio>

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

// Dumps the hierarchy in the format on the output, which it closes unless it
// is the output or error stream; 0 on success, 1 on failure. Until the
// dumpers of the formats exist every dump fails with a message saying so.
int Hrc_dump_model(TesselEnv_ptr env, int format, FILE* output, bool module_suffix,
                   bool indentation);
