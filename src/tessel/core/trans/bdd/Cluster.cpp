// Clusters of a transition relation: three referenced diagrams per cluster.
#include "tessel/core/trans/bdd/Cluster.h"

#include <initializer_list>

namespace {

// Lets a null member pass through the copy constructor, getters and setters as null instead of
// reaching bdd_dup.
bdd_ptr dup_or_null(bdd_ptr f) {
  return f == nullptr ? nullptr : bdd_dup(f);
}

void replace(DDMgr_ptr dd, bdd_ptr* slot, bdd_ptr f) {
  // The new reference is taken before the old one is dropped, so storing the diagram the slot
  // already holds cannot release its last reference first.
  bdd_ptr kept = dup_or_null(f);
  if (*slot != nullptr) bdd_free(dd, *slot);
  *slot = kept;
}

} // namespace

// TRUE is neutral for conjunction and is also the empty cube, so a fresh cluster constrains and
// quantifies nothing.
Cluster::Cluster(DDMgr_ptr dd)
    : curr_cluster(bdd_true(dd)), ex_state_input(bdd_true(dd)), ex_state(bdd_true(dd)) {}

Cluster::Cluster(const Cluster& other)
    : Object(other), curr_cluster(dup_or_null(other.curr_cluster)),
      ex_state_input(dup_or_null(other.ex_state_input)), ex_state(dup_or_null(other.ex_state)) {}

// The cluster does not store its manager, so a plain delete would leave these references held;
// nulling each slot makes a second call harmless.
void Cluster::release(DDMgr_ptr dd) {
  for (bdd_ptr* slot : {&curr_cluster, &ex_state_input, &ex_state}) {
    if (*slot != nullptr) bdd_free(dd, *slot);
    *slot = nullptr;
  }
}

void Cluster::finalize(void* arg) {
  release(static_cast<DDMgr_ptr>(arg));
  delete this;
}

Object_ptr Cluster::copy() const {
  return new Cluster(*this);
}

// Without this override the inherited copy would build a plain Cluster and lose the benefit.
Object_ptr ClusterIwls95::copy() const {
  return new ClusterIwls95(*this);
}

Cluster_ptr Cluster_create(DDMgr_ptr dd) {
  return new Cluster(dd);
}

void Cluster_destroy(Cluster_ptr self, DDMgr_ptr dd) {
  Object_destroy(OBJECT(self), dd);
}

// Compares pointers, which suffices for canonical diagrams of one manager; clusters differing only
// in their cubes count as equal.
bool Cluster_is_equal(const Cluster* a, const Cluster* b) {
  return a->curr_cluster == b->curr_cluster;
}

bdd_ptr Cluster_get_trans(const Cluster* self) {
  return dup_or_null(self->curr_cluster);
}

void Cluster_set_trans(Cluster_ptr self, DDMgr_ptr dd, bdd_ptr current) {
  replace(dd, &self->curr_cluster, current);
}

bdd_ptr Cluster_get_quantification_state_input(const Cluster* self) {
  return dup_or_null(self->ex_state_input);
}

void Cluster_set_quantification_state_input(Cluster_ptr self, DDMgr_ptr dd, bdd_ptr cube) {
  replace(dd, &self->ex_state_input, cube);
}

bdd_ptr Cluster_get_quantification_state(const Cluster* self) {
  return dup_or_null(self->ex_state);
}

// The caller keeps its own reference to cube, so ClusterList_build_schedule frees its cube after
// this call.
void Cluster_set_quantification_state(Cluster_ptr self, DDMgr_ptr dd, bdd_ptr cube) {
  replace(dd, &self->ex_state, cube);
}

ClusterIwls95_ptr ClusterIwls95_create(DDMgr_ptr dd, double benefit) {
  return new ClusterIwls95(dd, benefit);
}

double ClusterIwls95_get_benefit(const ClusterIwls95* self) {
  return self->benefit;
}
