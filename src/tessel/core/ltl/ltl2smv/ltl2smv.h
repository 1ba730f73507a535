// The LTL tableau: an LTL formula with past operators becomes a module of the
// model language whose synchronous product with a model has a fair path
// exactly when the model has a path satisfying the formula. Boolean variables
// stand for the next-time and previous-time subformulas, definitions for the
// temporal and conjunctive ones; the initial condition asserts the formula,
// transition constraints tie each variable to its subformula one step away,
// and fairness constraints (a final-step condition in the finite-trace
// variants) forbid postponing an until forever.
//
//   node_ptr m = ltl2smv(st, 0, formula);                  // MODULE ltl_spec_0
//   node_ptr j = ltl2smv_single_justice(st, 1, formula);   // one JUSTICE section
//   node_ptr f = ltlf2smv(st, 2, formula);                 // INVARSPEC of the final step
//
// The translation builds nodes only: it neither flattens nor encodes. It
// walks formulas with explicit stacks, so deep formulas (X X ... X p, 10^4
// operators) are fine. An operator outside the supported set (V, T, CTL,
// next) prints "Unexpected expression found during <step>: <formula>" and
// ends the running command with status 1.
#pragma once

#include "tessel/core/node/node.h"

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SymbTable;
typedef SymbTable* SymbTable_ptr;
struct NodeList;
typedef NodeList* NodeList_ptr;

// The bits of the translation flags.
enum Ltl2smvFlag : unsigned {
  LTL2SMV_MEMORY_SHARING = 1,    // rebuild by memory sharing, not the predicate normaliser
  LTL2SMV_RETURN_VARS = 2,       // with LTL2SMV_NO_PAST_INIT: hand the variable lists back
  LTL2SMV_NEG_UNTIL_NO_FAIR = 4, // no fairness for an until under negative polarity
  LTL2SMV_SINGLE_JUSTICE = 8,    // all fairness conditions merged into one
  LTL2SMV_NO_PAST_INIT = 16,     // no initial constraint for past variables
  LTL2SMV_POLARITY_IMPLIES = 32, // transition links as implications oriented by polarity
  LTL2SMV_FINITE = 64,           // finite traces: a final-step condition instead of fairness
  LTL2SMV_SAFETY = 128,          // with LTL2SMV_FINITE: the safety variant
};

// The texts of generated names; a null record or member takes the default.
struct Ltl2smvNames {
  const char* prefix = nullptr;        // tableau names: "LTL_"
  const char* infix = nullptr;         // between number and counter: "_SPECF_"
  const char* module_prefix = nullptr; // module name: "ltl_spec_"
};

// Where the variable lists are handed back (new lists, the caller's).
struct Ltl2smvOutput {
  NodeList_ptr future_vars = nullptr;
  NodeList_ptr past_vars = nullptr;
};

// Flags 4.
node_ptr ltl2smv(SymbTable_ptr st, unsigned int spec_number, node_ptr formula);
// Flags 12.
node_ptr ltl2smv_single_justice(SymbTable_ptr st, unsigned int spec_number, node_ptr formula);
// Flags 228: untils under negative polarity are an error.
node_ptr safetyltl2smv(SymbTable_ptr st, unsigned int spec_number, node_ptr formula);
// Flags 100.
node_ptr ltlf2smv(SymbTable_ptr st, unsigned int spec_number, node_ptr formula);
// 8 for single justice, plus 228 for safety, else 100 for finite, else 4.
node_ptr ltl2smv_core(SymbTable_ptr st, unsigned int spec_number, node_ptr formula,
                      bool single_justice, bool safety, bool finite, const Ltl2smvNames* names);
// The translation with explicit flags; output (may be null) receives the
// variable lists when flags hold both LTL2SMV_RETURN_VARS and
// LTL2SMV_NO_PAST_INIT.
node_ptr ltl2smv_core_extended(SymbTable_ptr st, unsigned int spec_number, node_ptr formula,
                               const Ltl2smvNames* names, unsigned flags, Ltl2smvOutput* output);
// One module per formula of the list, all with the same name, sharing
// definitions, variables and constraints; each has its own fairness.
node_ptr ltl2smv_core_multiple(SymbTable_ptr st, unsigned int spec_number, node_ptr formulas,
                               const Ltl2smvNames* names, unsigned flags, Ltl2smvOutput* output);

// The expression rebuilt from shared nodes (constants and names by their
// unique node, double negations dropped, operators through the expression
// manager). A next operator is a located error "Unexpected next operator.".
node_ptr perform_memory_sharing(TesselEnv_ptr env, node_ptr expr, void* unused);
