// The leaf machines of guided reachability: one record per distinct guard
// (`GRDisjunct`) holding the guarded scalar machine, its BDD machine, what a
// leaf simplification removed, and on request the machine with implicit
// frame conditions; and their cache keyed by the hash-consed guard
// (`GRDisjunctMgr`).
#pragma once

#include "tessel/core/dd/ddOps.h"
#include "tessel/core/node/node.h"

#include <unordered_map>
#include <vector>

class SexpFsm;
typedef SexpFsm* SexpFsm_ptr;
struct BddFsm;
typedef BddFsm* BddFsm_ptr;
struct GREnv;
typedef GREnv* GREnv_ptr;

struct GRDisjunct {
  GREnv_ptr genv = nullptr;
  node_ptr bexpr = Nil;
  SexpFsm_ptr sexp_fsm_efc = nullptr; // owned
  BddFsm_ptr bdd_fsm_efc = nullptr;   // owned
  bdd_ptr state_assumptions = nullptr;
  bdd_ptr input_assumptions = nullptr;
  bdd_ptr spurious_state_cube = nullptr;
  bdd_ptr spurious_input_cube = nullptr;
  BddFsm_ptr bdd_fsm_ifc = nullptr; // owned, built on request
  std::vector<node_ptr> not_stuttering_vars;
  std::vector<node_ptr> stuttering_vars;
};
typedef GRDisjunct* GRDisjunct_ptr;

// Builds the machines of the guard over sexp_fsm, following the environment's
// leaf flags.
GRDisjunct_ptr GRDisjunct_create(SexpFsm_ptr sexp_fsm, node_ptr bexpr, GREnv_ptr genv);
void GRDisjunct_compute_ifc(GRDisjunct_ptr self);
// A deep copy: machines copied, lists copied, every present BDD duplicated;
// the same environment and guard.
GRDisjunct_ptr GRDisjunct_copy(const GRDisjunct* self);
void GRDisjunct_destroy(GRDisjunct_ptr self);
bool GRDisjunct_is_valid(const GRDisjunct* self);
bool GRDisjunct_has_bdd_fsm_efc(const GRDisjunct* self);
bool GRDisjunct_has_bdd_fsm_ifc(const GRDisjunct* self);
// The fields, owned by the disjunct (the BDDs are not referenced anew).
node_ptr GRDisjunct_get_bexpr(const GRDisjunct* self);
SexpFsm_ptr GRDisjunct_get_sexp_fsm_efc(const GRDisjunct* self);
BddFsm_ptr GRDisjunct_get_bdd_fsm_efc(const GRDisjunct* self);
BddFsm_ptr GRDisjunct_get_bdd_fsm_ifc(const GRDisjunct* self);
bdd_ptr GRDisjunct_get_state_assumptions(const GRDisjunct* self);
bdd_ptr GRDisjunct_get_input_assumptions(const GRDisjunct* self);
bdd_ptr GRDisjunct_get_spurious_state_cube(const GRDisjunct* self);
bdd_ptr GRDisjunct_get_spurious_input_cube(const GRDisjunct* self);
const std::vector<node_ptr>& GRDisjunct_get_not_stuttering_vars(const GRDisjunct* self);
const std::vector<node_ptr>& GRDisjunct_get_stuttering_vars(const GRDisjunct* self);

struct GRDisjunctMgr {
  GREnv_ptr genv = nullptr;
  SexpFsm_ptr sexp_fsm = nullptr; // not owned
  std::unordered_map<node_ptr, GRDisjunct_ptr> disjuncts;
};
typedef GRDisjunctMgr* GRDisjunctMgr_ptr;

GRDisjunctMgr_ptr GRDisjunctMgr_create(GREnv_ptr genv, SexpFsm_ptr sexp_fsm);
void GRDisjunctMgr_destroy(GRDisjunctMgr_ptr self);
// The disjunct of the guard, built on first request.
GRDisjunct_ptr GRDisjunctMgr_find_disjunct(GRDisjunctMgr_ptr self, node_ptr bexpr);
bool GRDisjunctMgr_has_disjunct(const GRDisjunctMgr* self, node_ptr bexpr);
// Stores a copy of the disjunct under its guard (with its implicit frame
// conditions when the environment asks for them), unless one is stored
// already, which stays.
void GRDisjunctMgr_insert_disjunct(GRDisjunctMgr_ptr self, const GRDisjunct* disjunct);
