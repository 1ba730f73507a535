// The context of one guided-reachability run (`GREnv`) and the invariants it
// checks (`GRProp`).
#pragma once

#include "tessel/core/dd/ddOps.h"
#include "tessel/core/node/node.h"

#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;
class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
struct BddFsm;
typedef BddFsm* BddFsm_ptr;
class BddEnc;
typedef BddEnc* BddEnc_ptr;
class Prop;
typedef Prop* Prop_ptr;
struct GRDisjunctMgr;
typedef GRDisjunctMgr* GRDisjunctMgr_ptr;
struct GRDag;
typedef GRDag* GRDag_ptr;
struct ModelSimplifierExpr;
typedef ModelSimplifierExpr* ModelSimplifierExpr_ptr;

struct GRProp {
  Prop_ptr property = nullptr;              // not owned
  bdd_ptr bdd_property = nullptr;           // owned
  bdd_ptr bdd_property_rewritten = nullptr; // owned, for a generalised invariant
  BddFsm_ptr bdd_fsm_rw = nullptr;          // not owned
  bdd_ptr spurious_cube = nullptr;          // owned
};
typedef GRProp* GRProp_ptr;

GRProp_ptr GRProp_create(DDMgr_ptr dd, Prop_ptr property, bdd_ptr bdd, bdd_ptr rewritten_or_null,
                         BddFsm_ptr bdd_fsm);
// The record of a database property; null (after a message) for a
// generalised invariant without a BDD machine.
GRProp_ptr GRProp_create_from_prop(TesselEnv_ptr env, BddEnc_ptr enc, Prop_ptr prop,
                                   BddFsm_ptr bdd_fsm, ModelSimplifierExpr_ptr simplifier);
void GRProp_destroy(GRProp_ptr self, DDMgr_ptr dd);
bool GRProp_is_property_rewritten(const GRProp* self);

struct GREnv {
  TesselEnv_ptr env = nullptr;
  std::vector<GRProp_ptr> properties; // not owned
  SexpFsm_ptr sexp_fsm_top = nullptr; // not owned
  BddFsm_ptr bdd_fsm_top = nullptr;   // not owned
  bdd_ptr top_state_assumptions = nullptr;
  bdd_ptr top_input_assumptions = nullptr;
  bdd_ptr top_spurious_state_cube = nullptr;
  bdd_ptr top_spurious_input_cube = nullptr;
  std::vector<GRDag_ptr> simple_dag_nodes;
  GRDisjunctMgr_ptr disjunct_mgr = nullptr; // owned
  bool complete = true;
  bool check_all_properties = true;
  bool profile = false;
  bool sequence_is_union = false;
  bool use_simp_top = false;
  bool use_simp_leaf = false;
  bool use_ifc_leaf = false;
};
typedef GREnv* GREnv_ptr;

GREnv_ptr GREnv_create(TesselEnv_ptr env, SexpFsm_ptr sexp_fsm, BddFsm_ptr bdd_fsm);
void GREnv_destroy(GREnv_ptr self);
bool GREnv_has_properties(const GREnv* self);
// Each stores a duplicate of a non-null BDD and ignores null.
void GREnv_set_top_state_assumptions(GREnv_ptr self, bdd_ptr b);
void GREnv_set_top_input_assumptions(GREnv_ptr self, bdd_ptr b);
void GREnv_set_top_spurious_state_cube(GREnv_ptr self, bdd_ptr b);
void GREnv_set_top_spurious_input_cube(GREnv_ptr self, bdd_ptr b);
// Registers a simple node whose states are not empty.
void GREnv_add_simple_dag_node(GREnv_ptr self, GRDag_ptr node);
DDMgr_ptr GREnv_get_dd(const GREnv* self);
BddEnc_ptr GREnv_get_bdd_enc(const GREnv* self);
