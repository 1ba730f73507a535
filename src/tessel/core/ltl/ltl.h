// LTL checking with BDDs by tableau: the negated formula becomes a tableau
// module in a fresh symbol layer, its machine is multiplied with the
// property's BDD machine, and the product is searched for a fair initial
// state. None means the property holds; otherwise a fair lasso of the
// product, with the tableau's variables removed, is the counterexample.
//
//   Ltl_CheckLtlSpec(env, prop);          // verdict printed, status and trace set
//
// The staged record lets other checkers change the translation, skip the
// negation or the rewriting, and read what the steps computed:
//
//   Ltl_StructCheckLtlSpec_ptr c = Ltl_StructCheckLtlSpec_create(env, prop);
//   Ltl_StructCheckLtlSpec_set_negate_formula(c, false);
//   Ltl_StructCheckLtlSpec_build(c);
//   Ltl_StructCheckLtlSpec_check(c);
//   Ltl_StructCheckLtlSpec_print_result(c);   // "-- specification ... is false"
//   int id = Ltl_StructCheckLtlSpec_explain(c, symbols);   // registered trace
//   Ltl_StructCheckLtlSpec_destroy(c);
//
// Build, check and print run once each, in this order. An error while the
// tableau is made or searched removes the tableau layer, prints its message
// and ends the running command with status 1.
#pragma once

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/ltl/ltl2smv/ltl2smvHierarchy.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/utils/object.h"

#include <vector>

struct NodeList;
typedef NodeList* NodeList_ptr;
struct OStream;
typedef OStream* OStream_ptr;

class Prop_Rewriter;

class Ltl_StructCheckLtlSpec : public EnvObject {
public:
  explicit Ltl_StructCheckLtlSpec(TesselEnv_ptr env) : EnvObject(env) {}
  Ltl_StructCheckLtlSpec(const Ltl_StructCheckLtlSpec&) = delete;
  Ltl_StructCheckLtlSpec& operator=(const Ltl_StructCheckLtlSpec&) = delete;

  // The property checked: the rewritten one while building and checking,
  // the original again afterwards.
  Prop_ptr prop = nullptr;
  BddFsm_ptr fsm = nullptr;           // the product with the tableau, owned
  BoolSexpFsm_ptr sexp_fsm = nullptr; // the tableau's Boolean machine, owned
  BddEnc_ptr bdd_enc = nullptr;
  DDMgr_ptr dd = nullptr;
  SymbTable_ptr symb_table = nullptr;
  SymbLayer_ptr tableau_layer = nullptr;
  bdd_ptr s0 = nullptr; // fair initial states of the product, owned
  node_ptr outspec = nullptr;
  Ltl2smvTranslator oreg2smv = nullptr;
  Ltl2smvTranslator ltl2smv = nullptr;
  bool negate_formula = true;
  bool layer_removed = false;
  bool do_rewriting = true;
  bool psl_observer = false;         // the observer reads the PSL formula as written
  Prop_ptr original = nullptr;       // the property given at creation
  Prop_Rewriter* rewriter = nullptr; // owned
};
typedef Ltl_StructCheckLtlSpec* Ltl_StructCheckLtlSpec_ptr;

// The complete check: verdict, status and, with counter_examples set, the
// registered counterexample trace stored in the property.
void Ltl_CheckLtlSpec(TesselEnv_ptr env, Prop_ptr prop);

// The package's start: the LTL checker of the properties. Its stop
// withdraws it.
void Ltl_init(TesselEnv_ptr env);
void Ltl_quit(TesselEnv_ptr env);

Ltl_StructCheckLtlSpec_ptr Ltl_StructCheckLtlSpec_create(TesselEnv_ptr env, Prop_ptr prop);
void Ltl_StructCheckLtlSpec_build(Ltl_StructCheckLtlSpec_ptr self);
void Ltl_StructCheckLtlSpec_check(Ltl_StructCheckLtlSpec_ptr self);
void Ltl_StructCheckLtlSpec_print_result(Ltl_StructCheckLtlSpec_ptr self);
// Builds the counterexample, registers it and returns its id.
int Ltl_StructCheckLtlSpec_explain(Ltl_StructCheckLtlSpec_ptr self, NodeList_ptr symbols);
// The counterexample as a frozen trace over the symbols, not registered;
// its steps that repeat the last state are loopbacks.
Trace_ptr Ltl_StructCheckLtlSpec_build_counter_example(Ltl_StructCheckLtlSpec_ptr self,
                                                       NodeList_ptr symbols);
void Ltl_StructCheckLtlSpec_destroy(Ltl_StructCheckLtlSpec_ptr self);

// Before building.
void Ltl_StructCheckLtlSpec_set_oreg2smv(Ltl_StructCheckLtlSpec_ptr self,
                                         Ltl2smvTranslator translator);
void Ltl_StructCheckLtlSpec_set_ltl2smv(Ltl_StructCheckLtlSpec_ptr self,
                                        Ltl2smvTranslator translator);
void Ltl_StructCheckLtlSpec_set_negate_formula(Ltl_StructCheckLtlSpec_ptr self, bool negate);
void Ltl_StructCheckLtlSpec_set_do_rewriting(Ltl_StructCheckLtlSpec_ptr self, bool rewrite);
// The observer translator is given the property's formula as written (a PSL
// formula stays PSL: no conversion to the LTL core, no expansion of
// definitions), for observers that print PSL themselves. Use without
// rewriting.
void Ltl_StructCheckLtlSpec_set_psl_observer(Ltl_StructCheckLtlSpec_ptr self, bool psl);

// The fields, not copies.
bdd_ptr Ltl_StructCheckLtlSpec_get_s0(Ltl_StructCheckLtlSpec_ptr self);
node_ptr Ltl_StructCheckLtlSpec_get_outspec(Ltl_StructCheckLtlSpec_ptr self);
SymbTable_ptr Ltl_StructCheckLtlSpec_get_symb_table(Ltl_StructCheckLtlSpec_ptr self);
BddFsm_ptr Ltl_StructCheckLtlSpec_get_fsm(Ltl_StructCheckLtlSpec_ptr self);
BddEnc_ptr Ltl_StructCheckLtlSpec_get_bdd_enc(Ltl_StructCheckLtlSpec_ptr self);
BoolSexpFsm_ptr Ltl_StructCheckLtlSpec_get_sexp_fsm(Ltl_StructCheckLtlSpec_ptr self);
// A new BDD: s0 with the tableau's variables quantified away.
bdd_ptr Ltl_StructCheckLtlSpec_get_clean_s0(Ltl_StructCheckLtlSpec_ptr self);

// "LTL specification " and the property.
void print_ltlspec(OStream_ptr out, Prop_ptr prop, PropPrintMethod method);

// ---- Fair lassos ------------------------------------------------------------

// The states of the fair computations from the initial states under the
// machine's justice and compassion: non-empty exactly when one exists.
bdd_ptr feasible(BddFsm_ptr fsm, BddEnc_ptr enc);
// A fair lasso within the feasible states fair (as feasible gives them),
// starting in a state of start: single states and the inputs between them
// (state, input, state, ..., state), oldest first, whose last state repeats
// an earlier one (the loop). The search for the loop starts at seed (a
// state of fair, or null for any). Empty when fair is empty. Every BDD is
// the caller's.
std::vector<bdd_ptr> witness(BddFsm_ptr fsm, BddEnc_ptr enc, bdd_ptr fair, bdd_ptr start,
                             bdd_ptr seed);
