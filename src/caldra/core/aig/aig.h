// The AIG package of the extended checker: its start-up and shut-down,
// reading a model from an AIGER file into the environment, and writing
// functional models as AIGER.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// The environment key of the converter of the model read from AIGER.
#define ENV_AIG2SMV "_aig2smv_"

void Aig_init(TesselEnv_ptr env);
// Destroys the converter stored under "_aig2smv_", if any.
void Aig_quit(TesselEnv_ptr env);

class BddEnc;
typedef BddEnc* BddEnc_ptr;
class BoolSexpFsm;
typedef BoolSexpFsm* BoolSexpFsm_ptr;

// Writes the functional model of the Boolean machine to the path in the
// text form (FSmv2Aig); 0 when written, 1 otherwise (message printed).
int Aig_functional_smv_to_aig(TesselEnv_ptr env, BddEnc_ptr enc, BoolSexpFsm_ptr fsm,
                              const char* path, const char* controllables);

// Reads the AIGER file and makes it the environment's model: flat
// hierarchy, property database, the layer "model" shown in traces, the
// converter under "_aig2smv_". 0 on success; 1 after an "ERROR:" or
// declaration message, with the environment left as it was.
int Aig_read_aig(TesselEnv_ptr env, FILE* file, const char* file_name, bool relational,
                 bool recognition);

class Prop;
typedef Prop* Prop_ptr;

// Writes the environment's Boolean model (with a file name: dir/file.ext,
// no property) or one file per property (dir/prefix_kind_k.ext) as AIGER,
// ext "aig" in the binary form and "aag" otherwise; the paths written. A
// file that cannot be written gives a warning and is left out.
std::vector<std::string> Aig_write_aig(TesselEnv_ptr env, bool binary, const char* file_name,
                                       const char* dir, const char* prefix,
                                       const std::vector<Prop_ptr>& props);
