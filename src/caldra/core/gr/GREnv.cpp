// The context of a guided-reachability run and its property records.
#include "caldra/core/gr/GREnv.h"

#include "caldra/core/gr/GRDisjunct.h"
#include "caldra/core/simp/fsm/ModelSimplifierExpr.h"

#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

// Takes its own references to the two BDDs, so the caller still frees the ones it passed. The
// property and the machine are stored as plain pointers and must outlive their use through the
// record.
GRProp_ptr GRProp_create(DDMgr_ptr, Prop_ptr property, bdd_ptr bdd, bdd_ptr rewritten_or_null,
                         BddFsm_ptr bdd_fsm) {
  auto* p = new GRProp();
  p->property = property;
  p->bdd_property = bdd_dup(bdd);
  if (rewritten_or_null != nullptr) p->bdd_property_rewritten = bdd_dup(rewritten_or_null);
  p->bdd_fsm_rw = bdd_fsm;
  return p;
}

// Translates the property's expression to a BDD, after simplifying it in the same way as the model
// when a simplifier is given. An invariant that needs rewriting also gets the set of its bad
// states, computed by one backward step over bdd_fsm.
GRProp_ptr GRProp_create_from_prop(TesselEnv_ptr env, BddEnc_ptr enc, Prop_ptr prop,
                                   BddFsm_ptr bdd_fsm, ModelSimplifierExpr_ptr simplifier) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  node_ptr e = Prop_get_expr_core(prop);
  if (simplifier != nullptr) {
    bool changed = false;
    e = ModelSimplifierExpr_simplify_expression(simplifier, e, &changed);
    if (opt_verbose_level_gt(TesselEnv_options(env), 0)) {
      OStream_ptr out = StreamMgr_get_output_ostream(streams);
      OStream_printf(out, "Property ");
      Prop_print(prop, out,
                 static_cast<PropPrintMethod>(get_prop_print_method(TesselEnv_options(env))));
      OStream_printf(out, "has been simplified according to the simplified FSM used for Guided "
                          "Reachability\n");
    }
  }
  bdd_ptr b = BddEnc_expr_to_bdd(enc, e, Nil);
  bdd_ptr rewritten = nullptr;
  if (Prop_needs_rewriting(TesselEnv_symb_table(env), prop)) {
    if (bdd_fsm == nullptr) {
      StreamMgr_print_error(streams,
                            "A BDD FSM is needed in order to check generalized invariants.\n");
      // The record does not exist yet on this path, so the denotation has to be freed by hand.
      bdd_free(dd, b);
      return nullptr;
    }
    // The states from which a legal transition breaks the invariant.
    bdd_ptr t = BddFsm_get_monolithic_trans_bdd(bdd_fsm);
    bdd_ptr in = BddFsm_get_input_constraints(bdd_fsm);
    bdd_ptr inv = BddFsm_get_state_constraints(bdd_fsm);
    // The state constraints must hold at both ends of a step. Without this shifted copy, a
    // transition into a state the model forbids could count as a violation.
    bdd_ptr inv_next = BddEnc_state_var_to_next_state_var(enc, inv);
    bdd_ptr notb = bdd_not(dd, b);
    for (bdd_ptr c : {in, inv, inv_next, notb})
      bdd_and_accumulate(dd, &t, c);
    // Quantifying out next-state and input variables leaves a set of current states. For the
    // invariant next(x) = x and the legal steps 0 to 1 and 1 to 1, only the first step breaks it,
    // so the result is x = 0.
    bdd_ptr q = BddEnc_get_next_state_vars_cube(enc);
    bdd_ptr ic = BddEnc_get_input_vars_cube(enc);
    bdd_and_accumulate(dd, &q, ic);
    rewritten = bdd_forsome(dd, t, q);
    for (bdd_ptr x : {t, in, inv, inv_next, notb, q, ic})
      bdd_free(dd, x);
  }
  GRProp_ptr p = GRProp_create(dd, prop, b, rewritten, bdd_fsm);
  // GRProp_create took its own references, so the local ones are given back here.
  bdd_free(dd, b);
  if (rewritten != nullptr) bdd_free(dd, rewritten);
  return p;
}

void GRProp_destroy(GRProp_ptr self, DDMgr_ptr dd) {
  if (self == nullptr) return;
  for (bdd_ptr b : {self->bdd_property, self->bdd_property_rewritten, self->spurious_cube})
    if (b != nullptr) bdd_free(dd, b);
  delete self;
}

// Tells the checker which test applies: a rewritten property holds bad states, which the reached
// set must not touch, while a plain one holds good states, which must contain the reached set.
bool GRProp_is_property_rewritten(const GRProp* self) {
  return self->bdd_property_rewritten != nullptr;
}

GREnv_ptr GREnv_create(TesselEnv_ptr env, SexpFsm_ptr sexp_fsm, BddFsm_ptr bdd_fsm) {
  auto* g = new GREnv();
  g->env = env;
  g->sexp_fsm_top = sexp_fsm;
  g->bdd_fsm_top = bdd_fsm;
  // The cache points back to g for its flags, manager and encoder. Its disjuncts are built on
  // request, so the leaf flags can still be set after this call, but must be set before the
  // strategy tree is built.
  g->disjunct_mgr = GRDisjunctMgr_create(g, sexp_fsm);
  return g;
}

void GREnv_destroy(GREnv_ptr self) {
  if (self == nullptr) return;
  // Must come first: destroying a disjunct reads the BDD manager through this environment.
  // Properties, top machines and graph nodes are not released here.
  GRDisjunctMgr_destroy(self->disjunct_mgr);
  DDMgr_ptr dd = GREnv_get_dd(self);
  for (bdd_ptr b : {self->top_state_assumptions, self->top_input_assumptions,
                    self->top_spurious_state_cube, self->top_spurious_input_cube})
    if (b != nullptr) bdd_free(dd, b);
  delete self;
}

bool GREnv_has_properties(const GREnv* self) {
  return !self->properties.empty();
}

namespace {
// The first non-null value wins: a later one is ignored and the stored reference is not replaced.
// The caller keeps its own reference either way.
void set_once(bdd_ptr* slot, bdd_ptr b) {
  if (b != nullptr && *slot == nullptr) *slot = bdd_dup(b);
}
} // namespace

void GREnv_set_top_state_assumptions(GREnv_ptr self, bdd_ptr b) {
  set_once(&self->top_state_assumptions, b);
}
void GREnv_set_top_input_assumptions(GREnv_ptr self, bdd_ptr b) {
  set_once(&self->top_input_assumptions, b);
}
void GREnv_set_top_spurious_state_cube(GREnv_ptr self, bdd_ptr b) {
  set_once(&self->top_spurious_state_cube, b);
}
void GREnv_set_top_spurious_input_cube(GREnv_ptr self, bdd_ptr b) {
  set_once(&self->top_spurious_input_cube, b);
}

// The list is what the completion and the union reading of sequences link to when they start from
// the whole reached set. It holds plain pointers; GRNode_check_invar clears it after destroying
// the graph.
void GREnv_add_simple_dag_node(GREnv_ptr self, GRDag_ptr node) {
  self->simple_dag_nodes.push_back(node);
}

DDMgr_ptr GREnv_get_dd(const GREnv* self) {
  return TesselEnv_dd(self->env);
}

BddEnc_ptr GREnv_get_bdd_enc(const GREnv* self) {
  return TesselEnv_bdd_enc(self->env);
}
