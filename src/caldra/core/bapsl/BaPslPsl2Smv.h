// A PSL formula as a tableau module: printed in the model language by the
// normal-form printers into a private temporary file, read back by the
// model parser.
//
//   node_ptr m = bapsl_sugar_psl2smv(env, 1, formula, false, true, false, false);
//   // MODULE ltl_spec_1, whose LTL specifications under its fairness
//   // constraints fail exactly on the paths where the formula holds
#pragma once

#include "tessel/core/ltl/ltl2smv/ltl2smvHierarchy.h"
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

// The translators of the BDD decision's PSL observer, one per row of the
// translator choice, each without and with the automata library: the
// monolithic module; not monolithic (neither the DATE'07 encoding nor the
// modular LTL); the modular LTL (not monolithic, no LTL remainder); the
// DATE'07 encoding (not monolithic).
node_ptr bapsl_sugar_psl2smv_monolithic(SymbTable_ptr st, unsigned number, node_ptr formula);
node_ptr bapsl_sugar_psl2smv_autlib_monolithic(SymbTable_ptr st, unsigned number, node_ptr formula);
node_ptr bapsl_sugar_psl2smv_not_nol(SymbTable_ptr st, unsigned number, node_ptr formula);
node_ptr bapsl_sugar_psl2smv_autlib_not_nol(SymbTable_ptr st, unsigned number, node_ptr formula);
node_ptr bapsl_sugar_psl2smv_not_l(SymbTable_ptr st, unsigned number, node_ptr formula);
node_ptr bapsl_sugar_psl2smv_autlib_not_l(SymbTable_ptr st, unsigned number, node_ptr formula);
node_ptr bapsl_sugar_psl2smv_t_nol(SymbTable_ptr st, unsigned number, node_ptr formula);
node_ptr bapsl_sugar_psl2smv_autlib_t_nol(SymbTable_ptr st, unsigned number, node_ptr formula);

// The translator choice of the options: the observer translator and the
// translator of the LTL specifications the observer leaves (ltl2smv in
// every case: even the modular LTL leaves some).
struct BaPslTranslators {
  Ltl2smvTranslator observer;
  Ltl2smvTranslator ltl;
};
BaPslTranslators bapsl_psl2smv_translators(bool tacas07, bool not_monolithic, bool ltl2smv4psl,
                                           bool automata_library);
