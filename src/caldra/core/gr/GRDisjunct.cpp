// Leaf machines of guided reachability and their cache.
#include "caldra/core/gr/GRDisjunct.h"

#include "caldra/core/gr/GREnv.h"
#include "caldra/core/gr/grUtils.h"

#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

// An empty list gives a null pointer, not the cube of no variables, so a null cube field in a
// disjunct means that no variable of that kind was dropped. A non-null result is a reference that
// GRDisjunct_destroy later frees.
bdd_ptr cube_of(BddEnc_ptr enc, const std::vector<node_ptr>& vars) {
  if (vars.empty()) return nullptr;
  Set_t set = Set_MakeEmpty();
  for (node_ptr v : vars)
    set = Set_AddMember(set, v);
  bdd_ptr cube = BddEnc_get_vars_cube(enc, set, VFT_CNIF);
  Set_ReleaseSet(set);
  return cube;
}

} // namespace

// Works in a fixed order: the scalar machine is specialised to the guard, the BDD machine is built
// from it, and then the optional frame-condition machine from that one. What the simplification
// removed comes back in s and is turned into BDDs last. The caller owns the result.
GRDisjunct_ptr GRDisjunct_create(SexpFsm_ptr sexp_fsm, node_ptr bexpr, GREnv_ptr genv) {
  TesselEnv_ptr env = genv->env;
  const bool verbose = opt_verbose_level_gt(TesselEnv_options(env), 0);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  const long t0 = gr_utils_cpu_time();
  if (verbose)
    StreamMgr_nprint_error(streams, wff, "\n[GR] Computing GRDisjunct for BExpr %N ...\n", bexpr);
  auto* d = new GRDisjunct();
  d->genv = genv;
  d->bexpr = bexpr;
  // A guard the machine builders refuse (an error unwinds) frees what was
  // built of the disjunct so far.
  struct Release {
    // Holds the same pointer as the local d, so a partly filled record can be destroyed at any
    // point: GRDisjunct_destroy skips each machine or BDD that is still null.
    GRDisjunct_ptr d;
    ~Release() { GRDisjunct_destroy(d); }
  } release{d};
  GRSimplified s;
  const long t1 = gr_utils_cpu_time();
  d->sexp_fsm_efc = gr_utils_build_and_simplify_sfsm(env, sexp_fsm, bexpr, genv->use_simp_leaf, &s);
  const long t2 = gr_utils_cpu_time();
  // The guard TRUE over the run's own machine is that machine: its BDD
  // machine is shared rather than built again.
  if (node_get_type(bexpr) == TRUEEXP && sexp_fsm == genv->sexp_fsm_top &&
      genv->bdd_fsm_top != nullptr) {
    // Taking a copy gives the disjunct a machine it can destroy itself, while the run's own
    // machine stays with its owner.
    d->bdd_fsm_efc = BddFsm_copy(genv->bdd_fsm_top);
  } else {
    d->bdd_fsm_efc = gr_utils_build_bdd_fsm(env, d->sexp_fsm_efc);
  }
  const long t3 = gr_utils_cpu_time();
  // Must come after bdd_fsm_efc is set, since both the variable split and the new machine are
  // computed from it.
  if (genv->use_ifc_leaf) GRDisjunct_compute_ifc(d);
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  // Nil means that nothing was assumed. The field then stays null, and the leaf step in GRNode.cpp
  // skips the conjunction with it.
  if (s.state_assumptions != Nil)
    d->state_assumptions = BddEnc_expr_to_bdd(enc, s.state_assumptions, Nil);
  if (s.input_assumptions != Nil)
    d->input_assumptions = BddEnc_expr_to_bdd(enc, s.input_assumptions, Nil);
  d->spurious_state_cube = cube_of(enc, s.spurious_state_vars);
  d->spurious_input_cube = cube_of(enc, s.spurious_input_vars);
  if (opt_verbose_level_gt(TesselEnv_options(env), 1))
    StreamMgr_print_error(streams,
                          "[GR] GRLeaf_GRNode_Building_Time: All: %ld; Sexp_Fsm_Efc: %ld; "
                          "Bdd_Fsm_Efc: %ld; \n",
                          gr_utils_cpu_time() - t0, t2 - t1, t3 - t2);
  if (verbose)
    StreamMgr_nprint_error(streams, wff, "[GR] Computing GRDisjunct for BExpr %N: done\n", bexpr);
  // Disarms the guard on success: its destructor still runs, but GRDisjunct_destroy returns at
  // once on null, so the record returned below survives.
  release.d = nullptr;
  return d;
}

// Does its work once: a disjunct that already has the machine is left as it is. Needs bdd_fsm_efc,
// and leaves the two variable lists filled as a by-product, which the machine builder then reads.
void GRDisjunct_compute_ifc(GRDisjunct_ptr self) {
  if (self->bdd_fsm_ifc != nullptr) return;
  TesselEnv_ptr env = self->genv->env;
  const long t0 = gr_utils_cpu_time();
  gr_utils_split_stuttering_state_frozen_vars(env, self->bdd_fsm_efc, self->stuttering_vars,
                                              self->not_stuttering_vars);
  const long t1 = gr_utils_cpu_time();
  self->bdd_fsm_ifc = gr_utils_build_bdd_fsm_ifc(env, self->bdd_fsm_efc, self->stuttering_vars,
                                                 self->not_stuttering_vars);
  const long t2 = gr_utils_cpu_time();
  if (opt_verbose_level_gt(TesselEnv_options(env), 2)) {
    StreamMgr_ptr streams = TesselEnv_streams(env);
    MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
    // Two passes over the same code: k = 0 prints the not stuttering variables, k = 1 the
    // stuttering ones.
    for (int k = 0; k < 2; ++k) {
      const auto& vars = k == 0 ? self->not_stuttering_vars : self->stuttering_vars;
      StreamMgr_print_output(streams,
                             k == 0 ? "There are %d not stuttering variables:\n"
                                    : "There are %d stuttering variables:\n",
                             static_cast<int>(vars.size()));
      for (node_ptr v : vars)
        StreamMgr_nprint_output(streams, wff, "%N ", v);
      StreamMgr_print_output(streams, "\n");
    }
  }
  if (opt_verbose_level_gt(TesselEnv_options(env), 1))
    StreamMgr_print_error(TesselEnv_streams(env),
                          "GRLeaf_GRNode_Building_Ifc_Time: All: %ld; Split_Stuttering: %ld; "
                          "Bdd_Fsm_Ifc: %ld; \n",
                          t2 - t0, t1 - t0, t2 - t1);
}

GRDisjunct_ptr GRDisjunct_copy(const GRDisjunct* self) {
  // The member-wise copy brings over the guard, the environment and both variable lists, but it
  // also shares every owned pointer with the source. The lines below must replace each of them, or
  // both records would free the same machines and BDDs. A new owned field needs the same treatment
  // here and in GRDisjunct_destroy.
  auto* d = new GRDisjunct(*self);
  if (self->sexp_fsm_efc != nullptr) d->sexp_fsm_efc = SexpFsm_copy(self->sexp_fsm_efc);
  if (self->bdd_fsm_efc != nullptr) d->bdd_fsm_efc = BddFsm_copy(self->bdd_fsm_efc);
  if (self->bdd_fsm_ifc != nullptr) d->bdd_fsm_ifc = BddFsm_copy(self->bdd_fsm_ifc);
  for (bdd_ptr* b : {&d->state_assumptions, &d->input_assumptions, &d->spurious_state_cube,
                     &d->spurious_input_cube})
    if (*b != nullptr) *b = bdd_dup(*b);
  return d;
}

bool GRDisjunct_has_bdd_fsm_efc(const GRDisjunct* self) {
  return self->bdd_fsm_efc != nullptr;
}
bool GRDisjunct_has_bdd_fsm_ifc(const GRDisjunct* self) {
  return self->bdd_fsm_ifc != nullptr;
}
node_ptr GRDisjunct_get_bexpr(const GRDisjunct* self) {
  return self->bexpr;
}
SexpFsm_ptr GRDisjunct_get_sexp_fsm_efc(const GRDisjunct* self) {
  return self->sexp_fsm_efc;
}
BddFsm_ptr GRDisjunct_get_bdd_fsm_efc(const GRDisjunct* self) {
  return self->bdd_fsm_efc;
}
BddFsm_ptr GRDisjunct_get_bdd_fsm_ifc(const GRDisjunct* self) {
  return self->bdd_fsm_ifc;
}
bdd_ptr GRDisjunct_get_state_assumptions(const GRDisjunct* self) {
  return self->state_assumptions;
}
bdd_ptr GRDisjunct_get_input_assumptions(const GRDisjunct* self) {
  return self->input_assumptions;
}
bdd_ptr GRDisjunct_get_spurious_state_cube(const GRDisjunct* self) {
  return self->spurious_state_cube;
}
bdd_ptr GRDisjunct_get_spurious_input_cube(const GRDisjunct* self) {
  return self->spurious_input_cube;
}
const std::vector<node_ptr>& GRDisjunct_get_not_stuttering_vars(const GRDisjunct* self) {
  return self->not_stuttering_vars;
}
const std::vector<node_ptr>& GRDisjunct_get_stuttering_vars(const GRDisjunct* self) {
  return self->stuttering_vars;
}

// Accepts null and partly built records. The BDD manager is fetched through genv, so the
// environment must still be alive when a disjunct dies; GREnv_destroy therefore drops the cache
// before deleting itself.
void GRDisjunct_destroy(GRDisjunct_ptr self) {
  if (self == nullptr) return;
  DDMgr_ptr dd = GREnv_get_dd(self->genv);
  if (self->bdd_fsm_ifc != nullptr) BddFsm_destroy(self->bdd_fsm_ifc);
  if (self->bdd_fsm_efc != nullptr) BddFsm_destroy(self->bdd_fsm_efc);
  if (self->sexp_fsm_efc != nullptr) SexpFsm_destroy(self->sexp_fsm_efc);
  for (bdd_ptr b : {self->state_assumptions, self->input_assumptions, self->spurious_state_cube,
                    self->spurious_input_cube})
    if (b != nullptr) bdd_free(dd, b);
  delete self;
}

// The frame-condition machine, the assumptions and the cubes are optional and do not count here.
bool GRDisjunct_is_valid(const GRDisjunct* self) {
  return self->sexp_fsm_efc != nullptr && self->bdd_fsm_efc != nullptr;
}

// Keeps plain pointers to the environment and the scalar machine, so both must outlive each guard
// that is still to be built through this cache.
GRDisjunctMgr_ptr GRDisjunctMgr_create(GREnv_ptr genv, SexpFsm_ptr sexp_fsm) {
  auto* m = new GRDisjunctMgr();
  m->genv = genv;
  m->sexp_fsm = sexp_fsm;
  return m;
}

// Destroys the stored disjuncts with the cache, so pointers handed out by
// GRDisjunctMgr_find_disjunct end here.
void GRDisjunctMgr_destroy(GRDisjunctMgr_ptr self) {
  if (self == nullptr) return;
  for (auto& [guard, d] : self->disjuncts)
    GRDisjunct_destroy(d);
  delete self;
}

// The lookup compares guard pointers, not structure, which works because guards are hash-consed:
// two leaves with the same guard share one record. The result stays owned by the cache.
GRDisjunct_ptr GRDisjunctMgr_find_disjunct(GRDisjunctMgr_ptr self, node_ptr bexpr) {
  auto it = self->disjuncts.find(bexpr);
  if (it != self->disjuncts.end()) return it->second;
  // Stored only after it is complete. If building it raises an error, the cache has no entry for
  // the guard.
  GRDisjunct_ptr d = GRDisjunct_create(self->sexp_fsm, bexpr, self->genv);
  self->disjuncts.emplace(bexpr, d);
  return d;
}

bool GRDisjunctMgr_has_disjunct(const GRDisjunctMgr* self, node_ptr bexpr) {
  return self->disjuncts.count(bexpr) != 0;
}

void GRDisjunctMgr_insert_disjunct(GRDisjunctMgr_ptr self, const GRDisjunct* disjunct) {
  // Tested before copying, so a duplicate guard costs no machine copies and pointers to the stored
  // record stay valid.
  if (GRDisjunctMgr_has_disjunct(self, disjunct->bexpr)) return;
  GRDisjunct_ptr d = GRDisjunct_copy(disjunct);
  // Does nothing when the source already had the frame-condition machine, as the copy brought it
  // along.
  if (self->genv->use_ifc_leaf) GRDisjunct_compute_ifc(d);
  self->disjuncts.emplace(d->bexpr, d);
}
