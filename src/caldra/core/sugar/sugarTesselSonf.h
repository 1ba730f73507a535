// Encoded automata and PSL properties in suffix-operator normal form (SONF)
// written as model-language text.
//
//   Sugar_Automaton_SMVPrintModule(file, printer, smv, 1, 1);  // a whole model
//   psl_print_SONF(env, formula, 1, 0, 1, 0, 1, 0);            // after a model
//
// The SONF printers write on the environment's output stream: variables of
// the normalisation, the negated LTL remainder as LTLSPEC, the sections of
// every simple formula's record (which extend the main module), and, with
// the Miyano-Hayashi option, observers that turn every record's Rempty
// condition into one justice constraint RFAll. Read after the model, the
// text is a model whose LTLSPEC holds exactly when the (negated) formula
// has no run of the model.
#pragma once

#include "caldra/core/sugar/sugarTessel.h"

#include <cstdio>

class MasterPrinter;
typedef MasterPrinter* MasterPrinter_ptr;
class BoolEnc;
typedef BoolEnc* BoolEnc_ptr;

// A listing of the record's parts; nothing for null.
void Sugar_Automaton_SMVPrint(FILE* file, MasterPrinter_ptr printer, Sugar_Automaton_SMV_ptr smv);
// The module of the breakpoint encoding: with ltl the Rempty condition as
// LTLSPEC ! G F, else as FAIRNESS; complete adds MODULE main and the
// symbols' variables. Nothing for null.
void Sugar_Automaton_SMVPrintModule(FILE* file, MasterPrinter_ptr printer,
                                    Sugar_Automaton_SMV_ptr smv, int ltl, int complete);
// The one-hot module of an encoded nondeterministic Büchi automaton.
void Sugar_Automaton_SMVPrintModuleBuchi(FILE* file, MasterPrinter_ptr printer,
                                         Sugar_Automaton_SMV_ptr smv, int ltl);
// A new module node norm_psl_spec_<k> (k counting over the process from 1)
// with the record's sections; without JUSTICE when no_justice is set. Null
// for null.
node_ptr Sugar_Automaton_SMVGetLTLModule(TesselEnv_ptr env, Sugar_Automaton_SMV_ptr smv,
                                         int no_justice);
// Prints a module node's sections (with "MODULE <name>" first when header).
void psl_SONF_print_module(FILE* file, MasterPrinter_ptr printer, node_ptr module, int header);

// The SONF printing of the formula (usually a CONTEXT node); 1 when it is
// refused (OBE, or a simple formula without automaton), else 0.
int psl_print_SONF(TesselEnv_ptr env, node_ptr formula, int negate, int complete, int mh_fairness,
                   int graz, int sonf, int modular_ltl);
int psl_print_SONF_automata_addon(TesselEnv_ptr env, node_ptr formula, int negate, int complete,
                                  int mh_fairness, int graz, int sonf, int modular_ltl);
// The same in the DATE'07 form, with the INIT, INVAR and TRANS components
// of the LTL remainder split off.
int psl_print_SONF_DATE(BoolEnc_ptr enc, node_ptr formula, int negate, int complete,
                        int mh_fairness, int general);
int psl_print_SONF_DATE_automata_addon(BoolEnc_ptr enc, node_ptr formula, int negate, int complete,
                                       int mh_fairness, int general);
