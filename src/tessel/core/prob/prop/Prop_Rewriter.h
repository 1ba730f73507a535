// The property rewriter: prepares an LTL or invariant property for a checker
// that cannot take input variables or next values inside it (or that wants
// an LTL safety property as an invariant). The offending subformulas become
// fresh monitor variables, declared in a layer of the symbol table and
// constrained in a flat hierarchy of the rewriter's own; the rewritten
// property is checked on the product of the monitor variables with the
// original property's machines.
//
//   Prop_Rewriter_ptr rw = Prop_Rewriter_create(env, prop, WFF_REWRITE_METHOD_DEADLOCK_FREE,
//                                               WFF_REWRITER_REWRITE_INPUT_NEXT,
//                                               FSM_TYPE_BDD, TesselEnv_bdd_enc(env));
//   Prop_ptr p = Prop_Rewriter_rewrite(rw);   // owned by the rewriter
//   ... check p (status and trace land in p) ...
//   Prop_Rewriter_update_original_property(rw);  // status and trace back to prop
//   Prop_Rewriter_destroy(rw);                   // the layer leaves the encoders
//
// A property that needs no rewriting (and kind 0) gets a copy of itself
// with index -1 and no layer. A rewriter created with a layer of the caller
// (Prop_Rewriter_create_extended) leaves its whole teardown to the caller.
#pragma once

#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/object.h"

#include <exception>

class SymbLayer;
typedef SymbLayer* SymbLayer_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;
class PropDbAccessor;
typedef PropDbAccessor* PropDbAccessor_ptr;

// The machines a rewriter gives the rewritten property, as bits.
enum Prop_Rewriter_FsmType {
  FSM_TYPE_SEXP = 1,
  FSM_TYPE_BOOL_SEXP = 2,
  FSM_TYPE_BDD = 4,
  FSM_TYPE_BE = 8,
};

class Prop_Rewriter : public EnvObject {
public:
  Prop_Rewriter(TesselEnv_ptr env, Prop_ptr prop, int method, int kind, int fsm_types,
                BddEnc_ptr enc, SymbLayer_ptr layer);
  Prop_Rewriter(const Prop_Rewriter&) = delete;
  Prop_Rewriter& operator=(const Prop_Rewriter&) = delete;
  // prop_rewriter_deinit.
  ~Prop_Rewriter() override;

  // The rewritten property, made on the first call.
  virtual Prop_ptr rewrite();

  Prop_ptr original; // not owned
  int method;        // of the master formula rewriter
  int kind;          // 0 inputs and next values, 1 LTL to invariant
  SymbTable_ptr symb_table = nullptr;
  bool updated = false;          // status and trace copied back
  SymbLayer_ptr layer = nullptr; // of the monitor variables
  bool layer_given = false;
  bool rewrote = false; // the formula was rewritten into the layer (and committed)
  BddEnc_ptr enc;
  int fsm_types;
  bool monitor_vars_visible = false;
  bool init_monitor_vars_true = true;
  bool ltl2invar_negate = false;
  Prop_ptr rewritten = nullptr;               // owned
  FlatHierarchy_ptr flat_hierarchy = nullptr; // owned
};
typedef Prop_Rewriter* Prop_Rewriter_ptr;

Prop_Rewriter_ptr Prop_Rewriter_create(TesselEnv_ptr env, Prop_ptr prop, int method, int kind,
                                       int fsm_types, BddEnc_ptr enc);
// The same, declaring the monitor variables in the given layer (null: one
// made on demand).
Prop_Rewriter_ptr Prop_Rewriter_create_extended(TesselEnv_ptr env, Prop_ptr prop, int method,
                                                int kind, int fsm_types, BddEnc_ptr enc,
                                                SymbLayer_ptr layer);
// Gives the original property the machines the bits ask for that it lacks
// and fills the rewriter's fields; what the constructor runs.
void prop_rewriter_init(Prop_Rewriter_ptr self, TesselEnv_ptr env, Prop_ptr prop, int method,
                        int kind, int fsm_types, BddEnc_ptr enc, SymbLayer_ptr layer);
// Takes the layer out of the encoders (when it was made for a rewriting)
// and destroys the rewritten property and the hierarchy; stops the program
// when the result was never copied back.
void prop_rewriter_deinit(Prop_Rewriter_ptr self);
// The rewriting itself, for subclasses: makes the layer when there is none,
// a new flat hierarchy and the rewritten partial property (an invariant or
// an LTL property, as the formula rewriter decides); commits nothing and
// builds no machines.
void prop_rewriter_rewrite_formula(Prop_Rewriter_ptr self);

Prop_ptr Prop_Rewriter_rewrite(Prop_Rewriter_ptr self);
void Prop_Rewriter_update_original_property(Prop_Rewriter_ptr self);
Prop_ptr Prop_Rewriter_get_original_property(const Prop_Rewriter* self);
FlatHierarchy_ptr Prop_Rewriter_get_flat_hierarchy(const Prop_Rewriter* self);

// Switches read by Prop_Rewriter_rewrite.
void Prop_Rewriter_make_monitor_vars_visible(Prop_Rewriter_ptr self);
void Prop_Rewriter_make_monitor_vars_invisible(Prop_Rewriter_ptr self);
void Prop_Rewriter_initialize_monitor_vars_to_true(Prop_Rewriter_ptr self);
void Prop_Rewriter_initialize_monitor_vars_to_false(Prop_Rewriter_ptr self);
void Prop_Rewriter_ltl2invar_negate_property_to_true(Prop_Rewriter_ptr self);
void Prop_Rewriter_ltl2invar_negate_property_to_false(Prop_Rewriter_ptr self);

// Destroys the rewriter and removes its layer from the symbol table; a
// rewriter whose layer the caller gave is left alone. Without an earlier
// Prop_Rewriter_update_original_property the original keeps its status and
// trace.
void Prop_Rewriter_destroy(Prop_Rewriter_ptr self);

// Gives a rewriter back at the end of a scope: the original property takes
// the rewritten one's status and trace, then the rewriter is destroyed. At
// the end of a scope left normally (or at give_back) a failure of this
// clean-up (memory running out while the rewriter's layer is removed)
// leaves as an exception, so that it ends the command with its message; on
// the way out of a failure it cannot be reported and is dropped.
class Prop_RewriterGiveBack {
public:
  explicit Prop_RewriterGiveBack(Prop_Rewriter_ptr rw = nullptr) : rw_(rw) {}
  ~Prop_RewriterGiveBack() noexcept(false);
  Prop_RewriterGiveBack(const Prop_RewriterGiveBack&) = delete;
  Prop_RewriterGiveBack& operator=(const Prop_RewriterGiveBack&) = delete;
  void hold(Prop_Rewriter_ptr rw) { rw_ = rw; }
  void give_back();

private:
  Prop_Rewriter_ptr rw_;
  int unwinding_ = std::uncaught_exceptions();
};

// Adds to the database the invariant that each property of the list (of
// Prop_ptr) states, when it states one, and answers the list of the new
// indices (NODE_FROM_INT elements), in order. The caller destroys the list.
NodeList_ptr Prop_convert_props_to_invar(PropDbAccessor_ptr dba, NodeList_ptr props);
