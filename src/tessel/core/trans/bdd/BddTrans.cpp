// The BDD transition relation over a forward and a backward cluster list.
#include "tessel/core/trans/bdd/BddTrans.h"

#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

namespace {

// The transition object of a relation built from clusters.
struct ClusterPair {
  ClusterList_ptr forward;  // owned
  ClusterList_ptr backward; // owned
};

// Copies both lists, so that the copy and the original can each be destroyed without touching the
// other.
void* pair_copy(void* object) {
  auto* p = static_cast<ClusterPair*>(object);
  return new ClusterPair{ClusterList_copy(p->forward), ClusterList_copy(p->backward)};
}

// Releases the two lists separately, which requires that forward and backward never point to the
// same list. BddTrans_create keeps to this by copying when both directions use the same partition.
void pair_destroy(void* object) {
  auto* p = static_cast<ClusterPair*>(object);
  ClusterList_destroy(p->forward);
  ClusterList_destroy(p->backward);
  delete p;
}

// The kind selects the list and whether inputs are quantified too. Backward images call the same
// list functions as forward ones; the direction comes from the schedule of the backward list,
// which was built with the next-state cube in the place of the state cube.
bdd_ptr pair_image(void* object, bdd_ptr b, int kind) {
  auto* p = static_cast<ClusterPair*>(object);
  switch (kind) {
  case TRANS_IMAGE_FORWARD_STATE:
    return ClusterList_get_image_state(p->forward, b);
  case TRANS_IMAGE_FORWARD_STATE_INPUT:
    return ClusterList_get_image_state_input(p->forward, b);
  case TRANS_IMAGE_BACKWARD_STATE:
    return ClusterList_get_image_state(p->backward, b);
  case TRANS_IMAGE_BACKWARD_STATE_INPUT:
    return ClusterList_get_image_state_input(p->backward, b);
  default:
    // No return follows, so this relies on the error call not coming back. The environment is
    // reached through the forward list because the pair keeps none of its own.
    ErrorMgr_internal_error(TesselEnv_errors(EnvObject_get_environment(p->forward->dd)),
                            "impossible code in bdd_trans_clusterlist_compute_image");
  }
}

// The counterpart of pair_image for counted images: same choice of list by kind, with k handed on
// unchanged.
bdd_ptr pair_k_image(void* object, bdd_ptr b, int k, int kind) {
  auto* p = static_cast<ClusterPair*>(object);
  switch (kind) {
  case TRANS_IMAGE_FORWARD_STATE:
    return ClusterList_get_k_image_state(p->forward, b, k);
  case TRANS_IMAGE_FORWARD_STATE_INPUT:
    return ClusterList_get_k_image_state_input(p->forward, b, k);
  case TRANS_IMAGE_BACKWARD_STATE:
    return ClusterList_get_k_image_state(p->backward, b, k);
  case TRANS_IMAGE_BACKWARD_STATE_INPUT:
    return ClusterList_get_k_image_state_input(p->backward, b, k);
  default:
    ErrorMgr_internal_error(TesselEnv_errors(EnvObject_get_environment(p->forward->dd)),
                            "impossible code in bdd_trans_clusterlist_compute_image");
  }
}

// The forward list is enough, since both lists are built from the same conjuncts and differ only
// in grouping and schedule.
bdd_ptr pair_monolithic(void* object) {
  return ClusterList_get_monolithic_bdd(static_cast<ClusterPair*>(object)->forward);
}

ClusterList_ptr pair_clusterlist(void* object) {
  return ClusterList_copy(static_cast<ClusterPair*>(object)->forward);
}

// Both directions must be extended together, or forward and backward images would describe
// different relations. The cast of other is unchecked, so it must be a ClusterPair as well.
void pair_product(void* object, void* other) {
  auto* p = static_cast<ClusterPair*>(object);
  auto* o = static_cast<ClusterPair*>(other);
  ClusterList_apply_synchronous_product(p->forward, o->forward);
  ClusterList_apply_synchronous_product(p->backward, o->backward);
}

void pair_print(void* object, FILE* file) {
  auto* p = static_cast<ClusterPair*>(object);
  std::fprintf(file, "Forward Partitioning Schedule BDD cluster size (#nodes):\n");
  ClusterList_print_short_info(p->forward, file);
  std::fprintf(file, "Backward Partitioning Schedule BDD cluster size (#nodes):\n");
  ClusterList_print_short_info(p->backward, file);
}

} // namespace

// Members are initialized in the order of their declaration, and transition comes before copy_fn.
// The copy must therefore be made through other.copy_fn, as this object's own pointer is not set
// yet. The operations are shared; only the transition object is duplicated.
BddTrans::BddTrans(const BddTrans& other)
    : GenericTrans(other), transition(other.copy_fn(other.transition)), copy_fn(other.copy_fn),
      destroy_fn(other.destroy_fn), image_fn(other.image_fn), k_image_fn(other.k_image_fn),
      monolithic_fn(other.monolithic_fn), product_fn(other.product_fn), print_fn(other.print_fn),
      clusterlist_fn(other.clusterlist_fn) {}

// The transition object goes first, while the members that hold it and its destroy function still
// exist.
void BddTrans::finalize(void*) {
  destroy_fn(transition);
  delete this;
}

// Overrides the base version, which would make a plain GenericTrans without the transition object
// and its operations.
Object_ptr BddTrans::copy() const {
  return new BddTrans(*this);
}

// Partitions the conjuncts for each direction, then schedules each list, then wraps the pair with
// the pair functions above. The new relation owns both lists.
BddTrans_ptr BddTrans_create(DDMgr_ptr dd, const ClusterList* clusters, bdd_ptr state_cube,
                             bdd_ptr input_cube, bdd_ptr next_state_cube, TransType method,
                             const ClusterOptions* options) {
  ClusterList_ptr forward = nullptr;
  ClusterList_ptr backward = nullptr;
  switch (method) {
  case TRANS_TYPE_IWLS95CP:
    forward = ClusterList_apply_iwls95_partition(clusters, state_cube, input_cube, next_state_cube,
                                                 options);
    // The state and next-state cubes change places for the backward list, because this partition
    // depends on which variables are to be quantified.
    backward = ClusterList_apply_iwls95_partition(clusters, next_state_cube, input_cube, state_cube,
                                                  options);
    break;
  case TRANS_TYPE_THRESHOLD:
    forward = ClusterList_apply_threshold(clusters, options);
    // The threshold partition takes no cubes and so is the same in both directions. A real copy is
    // still needed, since each list gets its own schedule below and is destroyed on its own. The
    // monolithic case does the same.
    backward = ClusterList_copy(forward);
    break;
  case TRANS_TYPE_MONOLITHIC:
    forward = ClusterList_apply_monolithic(clusters);
    backward = ClusterList_copy(forward);
    break;
  default:
    error_unreachable_code();
  }
  // Forward images quantify current state and input, backward images next state and input, hence
  // the different first cube. Scheduling comes after partitioning because it works on the final
  // clusters.
  ClusterList_build_schedule(forward, state_cube, input_cube);
  ClusterList_build_schedule(backward, next_state_cube, input_cube);
  return BddTrans_generic_create(EnvObject_get_environment(dd), method,
                                 new ClusterPair{forward, backward}, pair_copy, pair_destroy,
                                 pair_image, pair_k_image, pair_monolithic, pair_product,
                                 pair_print, pair_clusterlist);
}

// Takes over the transition object, which finalize later hands to destroy. The operations must all
// expect the same kind of object, since it is passed to them as a bare void pointer. They are
// stored unchecked and called without a null test.
BddTrans_ptr BddTrans_generic_create(TesselEnv_ptr env, TransType method, void* transition,
                                     BddTransCopyFn copy, BddTransDestroyFn destroy,
                                     BddTransImageFn image, BddTransKImageFn k_image,
                                     BddTransMonolithicFn monolithic, BddTransProductFn product,
                                     BddTransPrintFn print, BddTransClusterListFn clusterlist) {
  auto* self = new BddTrans(env, method);
  self->transition = transition;
  self->copy_fn = copy;
  self->destroy_fn = destroy;
  self->image_fn = image;
  self->k_image_fn = k_image;
  self->monolithic_fn = monolithic;
  self->product_fn = product;
  self->print_fn = print;
  self->clusterlist_fn = clusterlist;
  return self;
}

// This and the seven image functions below only choose the kind; the work is done by the stored
// operation, which must understand all four kinds.
bdd_ptr BddTrans_get_forward_image_state(const BddTrans* self, bdd_ptr states) {
  return self->image_fn(self->transition, states, TRANS_IMAGE_FORWARD_STATE);
}

bdd_ptr BddTrans_get_forward_image_state_input(const BddTrans* self, bdd_ptr states) {
  return self->image_fn(self->transition, states, TRANS_IMAGE_FORWARD_STATE_INPUT);
}

bdd_ptr BddTrans_get_backward_image_state(const BddTrans* self, bdd_ptr next_states) {
  return self->image_fn(self->transition, next_states, TRANS_IMAGE_BACKWARD_STATE);
}

bdd_ptr BddTrans_get_backward_image_state_input(const BddTrans* self, bdd_ptr next_states) {
  return self->image_fn(self->transition, next_states, TRANS_IMAGE_BACKWARD_STATE_INPUT);
}

bdd_ptr BddTrans_get_k_forward_image_state(const BddTrans* self, bdd_ptr states, int k) {
  return self->k_image_fn(self->transition, states, k, TRANS_IMAGE_FORWARD_STATE);
}

bdd_ptr BddTrans_get_k_forward_image_state_input(const BddTrans* self, bdd_ptr states, int k) {
  return self->k_image_fn(self->transition, states, k, TRANS_IMAGE_FORWARD_STATE_INPUT);
}

bdd_ptr BddTrans_get_k_backward_image_state(const BddTrans* self, bdd_ptr next_states, int k) {
  return self->k_image_fn(self->transition, next_states, k, TRANS_IMAGE_BACKWARD_STATE);
}

bdd_ptr BddTrans_get_k_backward_image_state_input(const BddTrans* self, bdd_ptr next_states,
                                                  int k) {
  return self->k_image_fn(self->transition, next_states, k, TRANS_IMAGE_BACKWARD_STATE_INPUT);
}

bdd_ptr BddTrans_get_monolithic_bdd(const BddTrans* self) {
  return self->monolithic_fn(self->transition);
}

ClusterList_ptr BddTrans_get_clusterlist(const BddTrans* self) {
  return self->clusterlist_fn(self->transition);
}

// Runs the product operation of self on the transition object of other. Both relations must
// therefore hold the same kind of object: two made by BddTrans_create fit, whatever their
// partition methods, as both hold a ClusterPair.
void BddTrans_apply_synchronous_product(BddTrans_ptr self, const BddTrans* other) {
  self->product_fn(self->transition, other->transition);
}

void BddTrans_print_short_info(const BddTrans* self, FILE* file) {
  self->print_fn(self->transition, file);
}
