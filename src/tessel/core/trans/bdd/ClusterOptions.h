// The settings of the clustering methods, read once from the options
// registry: the threshold of the Threshold method, affinity clustering, the
// IWLS95 preorder, whether finished clusters are appended or prepended, the
// cluster size of the Iwls95CP method and the four weights of the IWLS95
// benefit (options image_W1 .. image_W4 when a user created them, else
// 6, 1, 1, 2).
//
//   ClusterOptions_ptr o = ClusterOptions_create(opts);
//   int t = ClusterOptions_get_threshold(o);
//   ClusterOptions_destroy(o);
#pragma once

#include "tessel/core/utils/OptsHandler.h"

#include <cstdio>

struct ClusterOptions {
  int threshold = 1000;               // conj_part_threshold: the Threshold method's size limit
  bool affinity = true;               // affinity clustering for lists of at most 100 clusters
  bool preorder = false;              // iwls95preorder: order the conjuncts before clustering
  bool append = true;                 // append_clusters: finished clusters go last (else first)
  int cluster_size = 1000;            // image_cluster_size: the Iwls95CP method's size limit
  int w1 = 6, w2 = 1, w3 = 1, w4 = 2; // weights of the IWLS95 benefit
};
typedef ClusterOptions* ClusterOptions_ptr;

ClusterOptions_ptr ClusterOptions_create(OptsHandler_ptr opts);
void ClusterOptions_destroy(ClusterOptions_ptr self);

int ClusterOptions_get_threshold(const ClusterOptions* self);
bool ClusterOptions_is_affinity(const ClusterOptions* self);
bool ClusterOptions_is_iwls95_preorder(const ClusterOptions* self);
bool ClusterOptions_clusters_appended(const ClusterOptions* self);
int ClusterOptions_get_cluster_size(const ClusterOptions* self);
int ClusterOptions_get_w1(const ClusterOptions* self);
int ClusterOptions_get_w2(const ClusterOptions* self);
int ClusterOptions_get_w3(const ClusterOptions* self);
int ClusterOptions_get_w4(const ClusterOptions* self);

// The settings as the print_iwls95options command shows them.
void ClusterOptions_print(const ClusterOptions* self, FILE* file);
