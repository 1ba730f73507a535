// One cluster of a transition relation: a conjunct of the relation and the
// two cubes of variables quantified right after it is applied, one for images
// of states and one for images of state-input pairs. `ClusterIwls95` adds the
// benefit the IWLS95 ordering gives it.
//
//   Cluster_ptr c = Cluster_create(dd);          // relation and cubes TRUE
//   Cluster_set_trans(c, dd, r);                 // stores its own reference
//   bdd_ptr t = Cluster_get_trans(c);            // a new reference
//   bdd_free(dd, t);
//   Cluster_destroy(c, dd);
//
// Getters return new references (null for a null member); setters release the
// old diagram and keep their own reference to the given one.
#pragma once

#include "tessel/core/dd/ddOps.h"
#include "tessel/core/utils/object.h"

class Cluster : public Object {
public:
  explicit Cluster(DDMgr_ptr dd);
  Cluster(const Cluster& other);
  Cluster& operator=(const Cluster&) = delete;

  // arg: the decision-diagram manager.
  void finalize(void* arg) override;
  Object_ptr copy() const override;

  bdd_ptr curr_cluster;   // the conjunct of the relation
  bdd_ptr ex_state_input; // quantified after it in an image of states
  bdd_ptr ex_state;       // quantified after it in an image of state-input pairs

protected:
  void release(DDMgr_ptr dd);
};
typedef Cluster* Cluster_ptr;

#define CLUSTER(x) (static_cast<Cluster_ptr>(x))

class ClusterIwls95 : public Cluster {
public:
  ClusterIwls95(DDMgr_ptr dd, double benefit) : Cluster(dd), benefit(benefit) {}
  ClusterIwls95(const ClusterIwls95&) = default;

  Object_ptr copy() const override;

  double benefit; // the weight the IWLS95 ordering picks clusters by
};
typedef ClusterIwls95* ClusterIwls95_ptr;

#define CLUSTER_IWLS95(x) (static_cast<ClusterIwls95_ptr>(x))

Cluster_ptr Cluster_create(DDMgr_ptr dd);
void Cluster_destroy(Cluster_ptr self, DDMgr_ptr dd);
// Whether both relations are the same diagram.
bool Cluster_is_equal(const Cluster* a, const Cluster* b);

bdd_ptr Cluster_get_trans(const Cluster* self);
void Cluster_set_trans(Cluster_ptr self, DDMgr_ptr dd, bdd_ptr current);
bdd_ptr Cluster_get_quantification_state_input(const Cluster* self);
void Cluster_set_quantification_state_input(Cluster_ptr self, DDMgr_ptr dd, bdd_ptr cube);
bdd_ptr Cluster_get_quantification_state(const Cluster* self);
void Cluster_set_quantification_state(Cluster_ptr self, DDMgr_ptr dd, bdd_ptr cube);

ClusterIwls95_ptr ClusterIwls95_create(DDMgr_ptr dd, double benefit);
double ClusterIwls95_get_benefit(const ClusterIwls95* self);
