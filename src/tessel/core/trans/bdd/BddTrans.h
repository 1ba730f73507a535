// The BDD transition relation of a machine: two cluster lists, one
// partitioned and scheduled for forward images, one for backward images,
// behind a table of operations so that other transition objects can stand in
// their place (BddTrans_generic_create).
//
//   BddTrans_ptr t = BddTrans_create(dd, conjuncts, s_cube, i_cube, n_cube,
//                                    TRANS_TYPE_IWLS95CP, options);
//   bdd_ptr succ = BddTrans_get_forward_image_state(t, states);  // over N
//   bdd_ptr pred = BddTrans_get_backward_image_state(t, succ);   // over S
//   bdd_free(dd, pred); bdd_free(dd, succ);
//   Object_destroy(OBJECT(t), nullptr);
//
// Variables fall in three disjoint cubes: current state S, input I, next
// state N. Forward images quantify S and I (state-input: S only) and give
// sets over N; backward images quantify N and I (state-input: N only) and
// give sets over S. Every returned diagram is the caller's.
#pragma once

#include "tessel/core/trans/GenericTrans.h"
#include "tessel/core/trans/bdd/ClusterList.h"

#include <cstdio>

// What an image computes: forward or backward, of states or of state-input
// pairs.
enum TransImageKind {
  TRANS_IMAGE_FORWARD_STATE = 0,
  TRANS_IMAGE_FORWARD_STATE_INPUT = 1,
  TRANS_IMAGE_BACKWARD_STATE = 2,
  TRANS_IMAGE_BACKWARD_STATE_INPUT = 3,
};

// The operations on a transition object.
typedef void* (*BddTransCopyFn)(void* object);
typedef void (*BddTransDestroyFn)(void* object);
typedef bdd_ptr (*BddTransImageFn)(void* object, bdd_ptr b, int kind);
typedef bdd_ptr (*BddTransKImageFn)(void* object, bdd_ptr b, int k, int kind);
typedef bdd_ptr (*BddTransMonolithicFn)(void* object);
typedef ClusterList_ptr (*BddTransClusterListFn)(void* object);
typedef void (*BddTransProductFn)(void* object, void* other);
typedef void (*BddTransPrintFn)(void* object, FILE* file);

class BddTrans : public GenericTrans {
public:
  BddTrans(TesselEnv_ptr env, TransType type) : GenericTrans(env, type) {}
  BddTrans(const BddTrans& other);
  BddTrans& operator=(const BddTrans&) = delete;

  void finalize(void* arg) override;
  Object_ptr copy() const override;

  void* transition = nullptr; // the transition object, owned
  BddTransCopyFn copy_fn = nullptr;
  BddTransDestroyFn destroy_fn = nullptr;
  BddTransImageFn image_fn = nullptr;
  BddTransKImageFn k_image_fn = nullptr;
  BddTransMonolithicFn monolithic_fn = nullptr;
  BddTransProductFn product_fn = nullptr;
  BddTransPrintFn print_fn = nullptr;
  BddTransClusterListFn clusterlist_fn = nullptr;
};
typedef BddTrans* BddTrans_ptr;

#define BDD_TRANS(x) (static_cast<BddTrans_ptr>(x))

// The relation of the conjuncts in clusters (one per conjunct), partitioned
// by the method; the list stays the caller's. An unknown method stops the
// process (status 4).
BddTrans_ptr BddTrans_create(DDMgr_ptr dd, const ClusterList* clusters, bdd_ptr state_cube,
                             bdd_ptr input_cube, bdd_ptr next_state_cube, TransType method,
                             const ClusterOptions* options);

// A relation over any transition object, with the caller's operations.
BddTrans_ptr BddTrans_generic_create(TesselEnv_ptr env, TransType method, void* transition,
                                     BddTransCopyFn copy, BddTransDestroyFn destroy,
                                     BddTransImageFn image, BddTransKImageFn k_image,
                                     BddTransMonolithicFn monolithic, BddTransProductFn product,
                                     BddTransPrintFn print, BddTransClusterListFn clusterlist);

bdd_ptr BddTrans_get_forward_image_state(const BddTrans* self, bdd_ptr states);
bdd_ptr BddTrans_get_forward_image_state_input(const BddTrans* self, bdd_ptr states);
bdd_ptr BddTrans_get_backward_image_state(const BddTrans* self, bdd_ptr next_states);
bdd_ptr BddTrans_get_backward_image_state_input(const BddTrans* self, bdd_ptr next_states);

// The images restricted to points reached by at least k distinct assignments
// of the quantified variables; k = 1 gives the plain images.
bdd_ptr BddTrans_get_k_forward_image_state(const BddTrans* self, bdd_ptr states, int k);
bdd_ptr BddTrans_get_k_forward_image_state_input(const BddTrans* self, bdd_ptr states, int k);
bdd_ptr BddTrans_get_k_backward_image_state(const BddTrans* self, bdd_ptr next_states, int k);
bdd_ptr BddTrans_get_k_backward_image_state_input(const BddTrans* self, bdd_ptr next_states, int k);

// The conjunction of the forward clusters.
bdd_ptr BddTrans_get_monolithic_bdd(const BddTrans* self);
// A copy of the forward list, the caller's.
ClusterList_ptr BddTrans_get_clusterlist(const BddTrans* self);
// Appends copies of other's clusters to both lists and reschedules them.
void BddTrans_apply_synchronous_product(BddTrans_ptr self, const BddTrans* other);
void BddTrans_print_short_info(const BddTrans* self, FILE* file);
