// The converter from a Boolean machine and one property to an AIGER record:
// one bad-state literal for an invariant, one justice property for an LTL
// property, no outputs. It keeps the maps from AIGER literals back to model
// variables, so that a witness an AIG engine finds on the record can be read
// as a trace of the model.
//
//   Smv2Aig_ptr c = Smv2Aig_create(enc, bool_fsm);   // copies the machine
//   Smv2Aig_set_property(c, prop);                    // optional, once
//   aiger* aig = Smv2Aig_get_aiger_manager(c);        // built on first use
//   node_ptr v = Smv2Aig_lit_to_var(c, lit, aiger_is_reencoded(aig));
//   Smv2Aig_destroy(c);
//
// When the model was read from AIGER (a converter is stored under
// "_aig2smv_") and the property speaks only of the file's signals, the
// file's circuit is copied literal for literal and AIGER step 0 is the
// model's initial state. Otherwise the machine is encoded with one
// pre-initial step: model state k is read from the latches at AIGER step
// k + 1. The signals "__aig_initialized__", "__aig_model_valid__" and
// "__aig_next_" plus a variable's name exist only in the record; the maps
// return them as plain DOT nodes.
#pragma once

#include "libs/aiger/aiger.h"
#include "tessel/core/node/node.h"

#include <string>
#include <vector>

class BddEnc;
typedef BddEnc* BddEnc_ptr;
class BoolSexpFsm;
typedef BoolSexpFsm* BoolSexpFsm_ptr;
class Prop;
typedef Prop* Prop_ptr;
struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

class Smv2Aig;
typedef Smv2Aig* Smv2Aig_ptr;

// The option of the functional-assignment encoding.
#define OPT_SMV2AIG_NEW_ENCODING "smv2aig_new_encoding"

// Creates the converter's own layer (in "Artifacts Class"); nothing is
// built yet.
Smv2Aig_ptr Smv2Aig_create(BddEnc_ptr enc, BoolSexpFsm_ptr fsm);
// Removes the own layer from the encoders and the table.
void Smv2Aig_destroy(Smv2Aig_ptr self);

// An invariant or LTL property, before the circuit is built.
void Smv2Aig_set_property(Smv2Aig_ptr self, Prop_ptr prop);
// Builds if needed; the record stays the converter's.
aiger* Smv2Aig_get_aiger_manager(Smv2Aig_ptr self);
// Builds if needed and writes the record; false when writing failed.
bool Smv2Aig_dump(Smv2Aig_ptr self, FILE* out, bool binary);

// With a file name, this converter to dir/file.ext; otherwise one converter
// per property to dir/prefix_kind_k.ext. The paths written.
std::vector<std::string> Smv2Aig_write_aig(Smv2Aig_ptr self, bool binary, const char* file_name,
                                           const char* dir, const char* prefix,
                                           const std::vector<Prop_ptr>& props);

// The variable of an input or latch literal, re-encoded meaning numbered as
// the binary form wants (aiger_is_reencoded); null after printing
// "Error: %u (%d)" when there is none.
node_ptr Smv2Aig_lit_to_var(Smv2Aig_ptr self, unsigned lit, bool reencoded);
node_ptr Smv2Aig_lit_to_var_internal(Smv2Aig_ptr self, unsigned lit, bool reencoded);
// The literal recorded for a variable or expression, 0 when none.
unsigned Smv2Aig_var_to_lit(Smv2Aig_ptr self, node_ptr var);
// Whether the variable belongs to the converter's own layer.
bool Smv2Aig_is_variable_aux(Smv2Aig_ptr self, node_ptr var);
bool Smv2Aig_is_from_aiger(Smv2Aig_ptr self);
