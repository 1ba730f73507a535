// The tableau side of SMT IC3 checks of LTL properties: the tableau of the
// negated property with a single justice condition J in a fresh layer, the
// live-signal property ¬J over the product of tableau and model, and the
// removal of the tableau layer.
//
//   FlatHierarchy_ptr fh = nullptr;
//   SymbLayer_ptr layer = nullptr;
//   Ic3_smt_ltl2livesignal(enc, prop, &fh, &layer);   // layer handed out first
//   Prop_ptr live = ic3_smt_make_live_property(enc, Prop_get_scalar_sexp_fsm(prop), fh);
//   ... prove live as a liveness property (kind 2) ...
//   Prop_destroy(live);
//   FlatHierarchy_destroy(fh);
//   ic3_smt_remove_ltl_layer(enc, prop, layer);
//
// The property must have its scalar machine.
#pragma once

#include "tessel/core/node/node.h"

class QrxEnc;
typedef QrxEnc* QrxEnc_ptr;
class Prop;
typedef Prop* Prop_ptr;
class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
class FlatHierarchy;
typedef FlatHierarchy* FlatHierarchy_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;

// Builds the tableau of the negated property, each justice constraint j of
// its machine (in order) added as (G F j) -> φ. The new layer (in the class
// "Artifacts Class") is in *layer as soon as it exists; on success the
// hierarchy goes to *fh and the layer is committed to the Boolean, BDD and
// SMT encodings. An error while the tableau is built leaves through the
// error manager's exit with status 1 (the layer stays with the caller).
void Ic3_smt_ltl2livesignal(QrxEnc_ptr enc, Prop_ptr prop, FlatHierarchy_ptr* fh,
                            SymbLayer_ptr* layer);
// A new INVARSPEC property ¬(true ∧ J) (¬true without justice) with the
// product of the tableau's machine and fsm.
Prop_ptr ic3_smt_make_live_property(QrxEnc_ptr enc, SexpFsm_ptr fsm, FlatHierarchy_ptr fh);
// Removes the layer from the SMT, BDD and Boolean encodings and from the
// symbol table of the property's scalar machine.
void ic3_smt_remove_ltl_layer(QrxEnc_ptr enc, Prop_ptr prop, SymbLayer_ptr layer);
