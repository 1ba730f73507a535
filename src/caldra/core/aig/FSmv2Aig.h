// The writer of functional models as AIGER: every Boolean state variable of
// the model's layers is a latch given by its next() assignment (reset 0 or 1
// from a constant init(), uninitialised without one), every input an input
// (named "controllable_" plus its name when listed as controllable), every
// DEFINE an AND gate, and the one output is the negation of the first
// INVARSPEC.
//
//   FSmv2Aig_ptr w = FSmv2Aig_create(enc, bool_fsm, "a,b");
//   int failed = FSmv2Aig_write_aig(w, "out.aag", false);
//   FSmv2Aig_destroy(w);
#pragma once

#include <cstdio>

class BddEnc;
typedef BddEnc* BddEnc_ptr;
class BoolSexpFsm;
typedef BoolSexpFsm* BoolSexpFsm_ptr;

class FSmv2Aig;
typedef FSmv2Aig* FSmv2Aig_ptr;

// Copies the machine; controllables is a comma-separated list or null.
FSmv2Aig_ptr FSmv2Aig_create(BddEnc_ptr enc, BoolSexpFsm_ptr fsm, const char* controllables);
void FSmv2Aig_destroy(FSmv2Aig_ptr self);

// Writes to the path (the standard output when null), in the binary form
// when asked. 0 when written; 1 after a warning (the file cannot be opened)
// or a refusal of a model that is not functional, nothing being written.
int FSmv2Aig_write_aig(FSmv2Aig_ptr self, const char* path, bool binary);
