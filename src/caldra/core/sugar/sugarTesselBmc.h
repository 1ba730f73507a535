// PSL properties checked by SAT-based bounded model checking through their
// alternating Büchi automata, and the Miyano-Hayashi graph of an encoded
// automaton.
//
//   Sugar_BmcGenSolvePsl(env, prop, 10, Bmc_Utils_GetAllLoopbacks(), 1, 1, 0, 1, nullptr);
//   Sugar_BmcGenSolvePslSBMC(env, prop, 10, 1, 0, 0, 1);
//   Sugar_PslExpSymb(env, prop, 4, 1);
//
// The property (negated unless a witness is asked for) becomes a sugar
// automaton, encoded with the breakpoint construction over L and R location
// variables; those are declared in the layer "ABW translation vars" of the
// property's machine for the duration of one check and removed on every way
// out, errors and interrupts included. A lasso of the model in product with
// the encoding on which R empties inside the loop is a counterexample.
#pragma once

#include "caldra/core/sugar/sugarTessel.h"
#include "tessel/core/rbc/be.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/node/node.h"

class Prop;
typedef Prop* Prop_ptr;
class BeFsm;
typedef BeFsm* BeFsm_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;
class BeEnc;
typedef BeEnc* BeEnc_ptr;
class BoolSexpFsm;
typedef BoolSexpFsm* BoolSexpFsm_ptr;
struct BddFsm;
typedef BddFsm* BddFsm_ptr;
class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;

// The layer of the L and R variables.
extern const char* const SUGAR_ABW_LAYER_NAME; // "ABW translation vars"

// Bounds 0..k (increasing set) or k alone; 1 when the SAT solver is not
// available, else 0. The property's status becomes False at the first
// counterexample; without negate the search is for a witness (see
// SugarBmcBounds::witness) and the status stays. dump_type as the BMC dumps (0 none), file as their
// name template.
int Sugar_BmcGenSolvePsl(TesselEnv_ptr env, Prop_ptr prop, int k, int loopback, int increasing,
                         int solve, int dump_type, int negate, const char* dump_file);
// Incremental SBMC of NOT G F Rempty on the product machine; the result of
// the SBMC run.
int Sugar_BmcGenSolvePslSBMC(TesselEnv_ptr env, Prop_ptr prop, int k, int virtual_unrolling,
                             int completeness, int unused, int negate);

// The layer "ABW translation vars" in the symbol table of the BE encoder:
// a Boolean state variable DOT(ctx, name) for each L and R name, the define
// of the Rempty name, committed to the Boolean, BE and BDD encoders. A name
// already declared is the framework's redefinition error.
void SugarBmc_DeclareLayer(BddEnc_ptr enc, BeEnc_ptr be, node_ptr ctx, Sugar_Automaton_SMV_ptr smv,
                           LayerInsertPolicy position);
// Removes the layer from the three encoders and the symbol table (what of
// it exists).
void SugarBmc_PurgeLayer(BddEnc_ptr enc, BeEnc_ptr be);
void SugarBmcDeclareABWVariables(BddEnc_ptr enc, Prop_ptr prop, Sugar_Automaton_SMV_ptr smv);
void SugarBmcPurgeABWVariables(BddEnc_ptr enc, Prop_ptr prop);

// One BMC run of an encoded automaton: the problems of bounds 0..k
// (increasing set) or k alone, each solved by a fresh non-incremental
// solver, up to the first satisfiable one. 1 when the SAT solver is not
// available, else 0.
struct SugarBmcBounds {
  BeFsm_ptr fsm = nullptr;
  node_ptr init = Nil, trans = Nil, acc = Nil; // untimed Boolean expressions
  int k = 0, loopback = 0, increasing = 0, solve = 0, dump_type = 0;
  const char* dump_file = nullptr;
  Prop_ptr prop = nullptr;     // named in the verdicts; null for an automaton of a file
  bool print_cnf_size = false; // prints the clause and variable counts of each problem
  // The automaton is the property's own, not its negation's: a model is a
  // run satisfying the property, reported as its witness ("  has a
  // witness", an execution trace "BMC Witness"), and the property's status
  // is left alone; a bound without one prints "-- no witness found with
  // bound b".
  bool witness = false;
};
int SugarBmc_SolveBounds(TesselEnv_ptr env, const SugarBmcBounds& run);

// Incremental SBMC of NOT G F Rempty on the product of the machine with
// the encoded automaton; the result of the SBMC run.
struct SugarBmcProduct {
  BeFsm_ptr fsm = nullptr;
  node_ptr I = Nil, rempty = Nil, TLR = Nil; // untimed Boolean expressions
  node_ptr L = Nil, R = Nil, ctx = Nil;      // the location variables and their context
  BoolSexpFsm_ptr bool_fsm = nullptr;        // may be null
  BddFsm_ptr bdd_fsm = nullptr;
  SexpFsm_ptr sexp_fsm = nullptr;
  int k = 0, virtual_unrolling = 0, completeness = 0;
  // The property the automaton was made of, named in the verdicts (null:
  // the internal property NOT G F Rempty is), and whether the automaton is
  // its own (a witness search, as SugarBmcBounds::witness).
  Prop_ptr shown = nullptr;
  bool witness = false;
};
int SugarBmc_SolveProduct(TesselEnv_ptr env, const SugarBmcProduct& run);

// The problem of bound k and loopback l: the path of length k from the
// initial states with the automaton's tableau (init, trans, acc untimed
// Boolean expressions).
be_ptr SugarBmc_Gen_Problem(BeFsm_ptr fsm, node_ptr init, node_ptr trans, node_ptr acc, int k,
                            int l);
be_ptr SugarBmc_GenABWTableau(BeFsm_ptr fsm, be_ptr init, be_ptr trans, be_ptr acc, int k, int l);
be_ptr SugarBmc_GenABWTableauAllLoops(BeFsm_ptr fsm, be_ptr init, be_ptr trans, be_ptr acc, int k,
                                      int l);
be_ptr SugarBmc_GenABWTableauSingleLoop(BeFsm_ptr fsm, be_ptr init, be_ptr trans, be_ptr acc, int k,
                                        int l);

// Builds the Miyano-Hayashi graph of the property's automaton and lists
// its fair lassos of length k; always 0.
int Sugar_PslExpSymb(TesselEnv_ptr env, Prop_ptr prop, int k, int negate);
