// A PSL formula as a tableau module: printed in the model language by the
// normal-form printers into a private temporary file, read back by the
// model parser.
//
//   node_ptr m = bapsl_sugar_psl2smv(env, 1, formula, false, true, false, false);
//   // MODULE ltl_spec_1, whose LTL specifications under its fairness
//   // constraints fail exactly on the paths where the formula holds
#pragma once

#include "tessel/core/node/node.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// The module "ltl_spec_<number>" of the formula (a CONTEXT node or a bare
// body). The file is made with mkstemp from "psl2smvXXXXXX" in $TEMPDIR
// (else /tmp) and removed on every way out. A formula the printers refuse,
// a file that cannot be made and a module text that does not parse end the
// running command through the error manager (status 1).
node_ptr bapsl_sugar_psl2smv(TesselEnv_ptr env, unsigned number, node_ptr formula, bool tacas07,
                             bool not_monolithic, bool ltl2smv4psl, bool automata_library);
