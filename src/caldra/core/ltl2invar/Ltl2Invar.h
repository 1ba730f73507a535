// Conversion of an LTL property into an invariant over a tableau: the
// (negated) formula becomes a tableau module whose variables live in the
// layer "___LTL2INVAR_TABLEAU_LAYER__" and whose specification is an
// invariant; the invariant property is checked on the synchronous product
// of the tableau with the LTL property's own machine. The converter owns the
// layer and the invariant property while the invariant is in use.
//
//   Ltl2Invar_ptr c = Ltl2Invar_create(env, enc, prop, true, true);
//   Prop_ptr p = Ltl2Invar_ltl2invar(c);    // owned by c; == prop: not converted
//   if (p != prop) {
//     ... check the invariant p ...
//     Ltl2Invar_update_original_property(c); // status and trace back to prop
//   }
//   Ltl2Invar_destroy(c);                     // the layer leaves every encoder
//
// Legal calls: after create, Ltl2Invar_generate_inner_menc (only when no
// encoder was given), then Ltl2Invar_ltl2invar any number of times (each
// conversion replaces the layer and the invariant of the last one);
// Ltl2Invar_update_original_property only after a conversion that gave an
// invariant; Ltl2Invar_destroy at any time.
#pragma once

#include "tessel/core/utils/object.h"

class QrxEnc;
typedef QrxEnc* QrxEnc_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;
class Prop;
typedef Prop* Prop_ptr;
class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;

// The name of the tableau layer.
#define LTL2INVAR_TABLEAU_LAYER_NAME "___LTL2INVAR_TABLEAU_LAYER__"

class Ltl2Invar : public EnvObject {
public:
  Ltl2Invar(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop, unsigned char safety,
            unsigned char negate);
  Ltl2Invar(const Ltl2Invar&) = delete;
  Ltl2Invar& operator=(const Ltl2Invar&) = delete;
  ~Ltl2Invar() override;

  // Releases the layer, the owned encoder and the invariant, then the object.
  void finalize(void* arg) override;

  QrxEnc_ptr enc = nullptr;              // borrowed, or owned when owns_enc
  bool owns_enc = false;                 // made by Ltl2Invar_generate_inner_menc
  SymbLayer_ptr tableau_layer = nullptr; // held and committed after a conversion
  unsigned char safety = 0;              // non-zero: safety translator; 1: pre-check too
  unsigned char negate = 0;              // 1: translate the negated formula
  Prop_ptr ltl_prop = nullptr;           // borrowed
  Prop_ptr invar_prop = nullptr;         // owned, made by a conversion
};
typedef Ltl2Invar* Ltl2Invar_ptr;

// A new converter of `prop` (which must have its scalar machine); `enc` may
// be null when Ltl2Invar_generate_inner_menc follows.
Ltl2Invar_ptr Ltl2Invar_create(TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop,
                               unsigned char safety, unsigned char negate);
// Fills a converter in caller storage; the constructor runs it.
void ltl2invar_init(Ltl2Invar_ptr self, TesselEnv_ptr env, QrxEnc_ptr enc, Prop_ptr prop,
                    unsigned char safety, unsigned char negate);
// Removes the layer from the encoders, the class and the symbol table,
// destroys an owned encoder and the invariant, forgets the LTL property.
void ltl2invar_deinit(Ltl2Invar_ptr self);
void Ltl2Invar_destroy(Ltl2Invar_ptr self);

// Makes a new SMT encoder over `bdd_enc`, owned by the converter.
void Ltl2Invar_generate_inner_menc(Ltl2Invar_ptr self, BddEnc_ptr bdd_enc);
// The invariant property (owned by the converter), or the LTL property
// itself when the safety pre-check refuses the formula.
Prop_ptr Ltl2Invar_ltl2invar(Ltl2Invar_ptr self);
// The LTL property takes the invariant property's status and trace.
void Ltl2Invar_update_original_property(Ltl2Invar_ptr self);
