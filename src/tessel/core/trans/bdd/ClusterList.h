// A list of clusters: the partitioned form of a transition relation, its
// quantification schedule and its images.
//
//   ClusterList_ptr conj = ClusterList_create(dd);
//   Cluster_ptr c = Cluster_create(dd);
//   Cluster_set_trans(c, dd, r);
//   ClusterList_append_cluster(conj, c);             // the list owns c
//   ClusterList_ptr part = ClusterList_apply_threshold(conj, options);
//   ClusterList_build_schedule(part, state_cube, input_cube);
//   bdd_ptr img = ClusterList_get_image_state(part, states);  // over next
//   bdd_free(dd, img);
//   ClusterList_destroy(part);
//   ClusterList_destroy(conj);
//
// The list owns its clusters: destroying it destroys them. The partition
// functions return a new list and leave their argument unchanged. An image
// is a chain of relational products in list order, each quantifying the
// cube that the schedule gave the cluster: every variable goes as soon as no
// later cluster mentions it.
#pragma once

#include "tessel/core/trans/bdd/Cluster.h"
#include "tessel/core/trans/bdd/ClusterOptions.h"

#include <cstdio>

struct ClusterListCell {
  Cluster_ptr cluster;   // owned by the list
  ClusterListCell* next; // null at the end
};
typedef ClusterListCell* ClusterListIterator_ptr;

struct ClusterList {
  ClusterListCell* first = nullptr;
  ClusterListCell* last = nullptr;
  DDMgr_ptr dd = nullptr; // not owned
};
typedef ClusterList* ClusterList_ptr;

ClusterList_ptr ClusterList_create(DDMgr_ptr dd);
// Destroys the list and every cluster in it.
void ClusterList_destroy(ClusterList_ptr self);
// A new list of copies of every cluster.
ClusterList_ptr ClusterList_copy(const ClusterList* self);

ClusterListIterator_ptr ClusterList_begin(const ClusterList* self);
bool ClusterListIterator_is_end(ClusterListIterator_ptr iter);
// The next position; the end stays the end.
ClusterListIterator_ptr ClusterListIterator_next(ClusterListIterator_ptr iter);
Cluster_ptr ClusterList_get_cluster(const ClusterList* self, ClusterListIterator_ptr iter);
// Puts the cluster at the position; the cluster that was there becomes the
// caller's.
void ClusterList_set_cluster(ClusterList_ptr self, ClusterListIterator_ptr iter,
                             Cluster_ptr cluster);

void ClusterList_append_cluster(ClusterList_ptr self, Cluster_ptr cluster);
void ClusterList_prepend_cluster(ClusterList_ptr self, Cluster_ptr cluster);
int ClusterList_length(const ClusterList* self);
DDMgr_ptr ClusterList_get_dd_manager(const ClusterList* self);
void ClusterList_reverse(ClusterList_ptr self);
// Unlinks, without destroying them, every cluster whose relation is the same
// diagram as the given one's; how many were unlinked.
int ClusterList_remove_cluster(ClusterList_ptr self, Cluster_ptr cluster);

// The conjunction of all relations (TRUE for an empty list).
bdd_ptr ClusterList_get_monolithic_bdd(const ClusterList* self);
// The cube of every variable some relation depends on.
bdd_ptr ClusterList_get_clusters_cube(const ClusterList* self);
// Whether both lists are conjunctions of the same relation.
bool ClusterList_check_equality(const ClusterList* a, const ClusterList* b);
// "cluster %d\t:\tsize %d\n" per cluster, numbered from 1.
void ClusterList_print_short_info(const ClusterList* self, FILE* file);

// ---- Partitions: each returns a new list ------------------------------------------

// One cluster, the conjunction of all relations.
ClusterList_ptr ClusterList_apply_monolithic(const ClusterList* self);
// Relations conjoined while both parts stay within conj_part_threshold nodes
// (affinity clustering for at most 100 clusters when the option is on).
ClusterList_ptr ClusterList_apply_threshold(const ClusterList* self, const ClusterOptions* options);
// Clustering within image_cluster_size nodes followed by the IWLS95 ordering;
// q: the variables quantified with the inputs, x: those the relation
// introduces (S and N forward, N and S backward).
ClusterList_ptr ClusterList_apply_iwls95_partition(const ClusterList* self, bdd_ptr q, bdd_ptr i,
                                                   bdd_ptr x, const ClusterOptions* options);

// Gives every cluster its two quantification cubes: (q ∪ i) and q minus the
// variables of the clusters after it.
void ClusterList_build_schedule(ClusterList_ptr self, bdd_ptr q, bdd_ptr i);

// ---- Images ---------------------------------------------------------------------------

// The relational product of b with every relation, quantifying the clusters'
// state-input cubes (state cubes for the _state_input forms). Over a list of
// eight clusters or more, while reordering is off and the sizes are not
// logged, the nodes of b above all the clusters still to come are passed
// once instead of once per cluster; the result is the same diagram.
bdd_ptr ClusterList_get_image_state(const ClusterList* self, bdd_ptr b);
bdd_ptr ClusterList_get_image_state_input(const ClusterList* self, bdd_ptr b);
// The points with at least k distinct assignments of the quantified variables
// that satisfy b and the relation.
bdd_ptr ClusterList_get_k_image_state(const ClusterList* self, bdd_ptr b, int k);
bdd_ptr ClusterList_get_k_image_state_input(const ClusterList* self, bdd_ptr b, int k);

// Appends copies of other's clusters and reschedules the whole list; no
// re-clustering.
void ClusterList_apply_synchronous_product(ClusterList_ptr self, const ClusterList* other);
