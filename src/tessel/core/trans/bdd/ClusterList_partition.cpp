// The partition methods of a cluster list: monolithic, threshold clustering
// (plain, or by affinity of the supports for short lists) and the IWLS95
// ordering of clusters by the benefit of quantifying early.
// Entry points: ClusterList_apply_monolithic, ClusterList_apply_threshold,
// ClusterList_apply_iwls95_partition. Each builds a new list.
#include "tessel/core/opt/opt.h"
#include "tessel/core/trans/bdd/ClusterList.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/heap.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Affinity clustering is weighed pairwise, so only for short lists.
constexpr int affinity_max_clusters = 100;

// A referenced diagram released when the holder goes.
class Bdd {
public:
  Bdd(DDMgr_ptr dd, bdd_ptr f) : dd_(dd), f_(f) {}
  Bdd(const Bdd&) = delete;
  Bdd& operator=(const Bdd&) = delete;
  ~Bdd() {
    if (f_ != nullptr) bdd_free(dd_, f_);
  }
  bdd_ptr get() const { return f_; }

private:
  DDMgr_ptr dd_;
  bdd_ptr f_;
};

// Where finished clusters go: at the end, or at the front when the option
// says not to append.
struct Sink {
  ClusterList_ptr list;
  bool append;

  void finish(bdd_ptr relation) const {
    Cluster_ptr c = Cluster_create(list->dd);
    Cluster_set_trans(c, list->dd, relation);
    if (append) {
      ClusterList_append_cluster(list, c);
    } else {
      ClusterList_prepend_cluster(list, c);
    }
  }
};

void plain_threshold(const ClusterList* self, int threshold, const Sink& sink) {
  DDMgr_ptr dd = self->dd;
  bdd_ptr p = bdd_true(dd);
  bool fresh = true;
  for (ClusterListCell* cell = self->first; cell != nullptr;) {
    bdd_ptr r = cell->cluster->curr_cluster;
    if (fresh || (bdd_size(dd, p) <= threshold && bdd_size(dd, r) <= threshold)) {
      bdd_and_accumulate(dd, &p, r);
      fresh = false;
      cell = cell->next;
    } else {
      sink.finish(p);
      bdd_free(dd, p);
      p = bdd_true(dd);
      fresh = true;
    }
  }
  sink.finish(p);
  bdd_free(dd, p);
}

// The pool of affinity clustering: relations waiting to be paired.
struct PoolEntry {
  bdd_ptr relation; // referenced
  bdd_ptr support;  // referenced
  bool live;
};

struct PoolPair {
  PoolEntry* a;
  PoolEntry* b;
};

class AffinityClustering {
public:
  AffinityClustering(DDMgr_ptr dd, int threshold, const Sink& sink)
      : dd_(dd), threshold_(threshold), sink_(sink), pairs_(heap_create()) {}
  AffinityClustering(const AffinityClustering&) = delete;
  AffinityClustering& operator=(const AffinityClustering&) = delete;
  ~AffinityClustering() {
    while (!heap_isempty(pairs_))
      delete static_cast<PoolPair*>(heap_getmax(pairs_));
    heap_destroy(pairs_);
    for (auto& e : pool_) {
      bdd_free(dd_, e->relation);
      bdd_free(dd_, e->support);
    }
  }

  void run(const ClusterList* self) {
    for (ClusterListCell* cell = self->first; cell != nullptr; cell = cell->next) {
      bdd_ptr r = cell->cluster->curr_cluster;
      if (bdd_size(dd_, r) > threshold_) {
        sink_.finish(r);
      } else {
        enter(r);
      }
    }
    while (live_ > 1) {
      auto* pair = static_cast<PoolPair*>(heap_getmax(pairs_));
      std::unique_ptr<PoolPair> owned(pair);
      if (!pair->a->live || !pair->b->live) continue;
      bdd_ptr product = bdd_and(dd_, pair->a->relation, pair->b->relation);
      retire(pair->a);
      retire(pair->b);
      if (bdd_size(dd_, product) > threshold_) {
        sink_.finish(product);
      } else {
        enter(product);
      }
      bdd_free(dd_, product);
    }
    // The last live entry, if the last product did not finish on its own.
    for (auto& e : pool_) {
      if (e->live) sink_.finish(e->relation);
    }
  }

private:
  void enter(bdd_ptr r) {
    auto entry = std::make_unique<PoolEntry>(PoolEntry{bdd_dup(r), bdd_support(dd_, r), true});
    for (auto& other : pool_) {
      if (!other->live) continue;
      auto* pair = new PoolPair{entry.get(), other.get()};
      heap_add(pairs_, pair, affinity(entry->support, other->support));
    }
    pool_.push_back(std::move(entry));
    ++live_;
  }

  void retire(PoolEntry* e) {
    e->live = false;
    --live_;
  }

  // Shared variables over all variables of the two supports, by node counts.
  float affinity(bdd_ptr a, bdd_ptr b) {
    Bdd common(dd_, bdd_cube_intersection(dd_, a, b));
    Bdd all(dd_, bdd_cube_union(dd_, a, b));
    return static_cast<float>(bdd_size(dd_, common.get())) /
           static_cast<float>(bdd_size(dd_, all.get()));
  }

  DDMgr_ptr dd_;
  int threshold_;
  const Sink& sink_;
  heap pairs_; // PoolPair*, owned, keyed by affinity
  std::vector<std::unique_ptr<PoolEntry>> pool_;
  int live_ = 0;
};

ClusterList_ptr threshold_clustering(const ClusterList* self, int threshold, bool affinity,
                                     bool append) {
  ClusterList_ptr result = ClusterList_create(self->dd);
  const Sink sink{result, append};
  // An empty list gives one TRUE cluster either way, so that images through
  // it still quantify their variables.
  const int length = ClusterList_length(self);
  if (affinity && length > 0 && length <= affinity_max_clusters) {
    AffinityClustering(self->dd, threshold, sink).run(self);
  } else {
    plain_threshold(self, threshold, sink);
  }
  return result;
}

// A cluster with the variables of its relation, for the IWLS95 ordering.
struct Candidate {
  Cluster_ptr cluster;
  std::vector<int> vars;
};

// The IWLS95 ordering: repeatedly the remaining cluster of greatest benefit
// (the first on equal benefits), duplicates of its relation dropped. Cube
// sizes are node counts (variables plus one), as the benefit is defined on
// cubes; "what c alone quantifies" counts the variables that no other
// remaining relation reads.
ClusterList_ptr iwls95_order(const ClusterList* self, bdd_ptr q, bdd_ptr i, bdd_ptr x,
                             const ClusterOptions* options) {
  DDMgr_ptr dd = self->dd;
  DdManager* mgr = DDMgr_get_dd_manager(dd);
  ClusterList_ptr result = ClusterList_create(dd);
  std::vector<Candidate> left;
  for (ClusterListCell* cell = self->first; cell != nullptr; cell = cell->next) {
    Bdd support(dd, bdd_support(dd, cell->cluster->curr_cluster));
    left.push_back({cell->cluster, bdd_cube_indices(dd, support.get())});
  }
  Bdd qi_cube(dd, bdd_cube_union(dd, q, i));
  std::vector<int> qi_list = bdd_cube_indices(dd, qi_cube.get()), x_list = bdd_cube_indices(dd, x);
  const std::unordered_set<int> qi(qi_list.begin(), qi_list.end()),
      xs(x_list.begin(), x_list.end());
  // The index of the variable deepest in the order; the top one for none.
  auto lowest = [mgr](const std::vector<int>& vars) {
    int deepest = 0;
    for (int v : vars)
      deepest = std::max(deepest, Cudd_ReadPerm(mgr, v));
    return Cudd_ReadInvPerm(mgr, deepest);
  };
  const double w1 = options->w1, w2 = options->w2, w3 = options->w3, w4 = options->w4;

  while (!left.empty()) {
    // How many distinct remaining relations read each variable.
    std::unordered_map<int, int> readers;
    std::unordered_set<bdd_ptr> counted;
    for (const Candidate& c : left) {
      if (!counted.insert(c.cluster->curr_cluster).second) continue;
      for (int v : c.vars)
        ++readers[v];
    }
    std::vector<int> quant_total;
    double next_total = 0;
    for (const auto& [v, n] : readers) {
      if (qi.count(v) != 0) quant_total.push_back(v);
      if (xs.count(v) != 0) ++next_total;
    }
    const double xsize = static_cast<double>(quant_total.size()) + 1, zsize = next_total + 1;
    const double big_m = lowest(quant_total);

    std::size_t best = 0;
    double best_benefit = 0.0;
    for (std::size_t k = 0; k < left.size(); ++k) {
      std::vector<int> qc;
      double alone = 0, next_vars = 0;
      for (int v : left[k].vars) {
        if (qi.count(v) != 0) {
          qc.push_back(v);
          if (readers[v] == 1) ++alone;
        }
        if (xs.count(v) != 0) ++next_vars;
      }
      const double w = static_cast<double>(qc.size());
      const double m = lowest(qc);
      double benefit = 0.0;
      if (w != 0) benefit += w1 * alone / w;
      benefit += w2 * w / xsize;
      benefit -= w3 * next_vars / zsize;
      if (big_m != 0) benefit += w4 * m / big_m;
      if (k == 0 || benefit > best_benefit) {
        best = k;
        best_benefit = benefit;
      }
    }

    const bdd_ptr picked = left[best].cluster->curr_cluster;
    ClusterIwls95_ptr chosen = ClusterIwls95_create(dd, best_benefit);
    Cluster_set_trans(chosen, dd, picked);
    ClusterList_append_cluster(result, chosen);
    std::vector<Candidate> rest;
    for (Candidate& c : left) {
      if (c.cluster->curr_cluster != picked) rest.push_back(std::move(c));
    }
    left.swap(rest);
  }
  return result;
}

} // namespace

ClusterList_ptr ClusterList_apply_monolithic(const ClusterList* self) {
  ClusterList_ptr result = ClusterList_create(self->dd);
  bdd_ptr all = ClusterList_get_monolithic_bdd(self);
  Cluster_ptr c = Cluster_create(self->dd);
  Cluster_set_trans(c, self->dd, all);
  bdd_free(self->dd, all);
  ClusterList_append_cluster(result, c);
  return result;
}

ClusterList_ptr ClusterList_apply_threshold(const ClusterList* self,
                                            const ClusterOptions* options) {
  return threshold_clustering(self, options->threshold, options->affinity, options->append);
}

ClusterList_ptr ClusterList_apply_iwls95_partition(const ClusterList* self, bdd_ptr q, bdd_ptr i,
                                                   bdd_ptr x, const ClusterOptions* options) {
  TesselEnv_ptr env = EnvObject_get_environment(self->dd);
  OptsHandler_ptr opts = TesselEnv_options(env);
  Logger_ptr log = TesselEnv_logger(env);

  ClusterList_ptr preordered = nullptr;
  const ClusterList* start = self;
  if (options->preorder) {
    if (opt_verbose_level_gt(opts, 1)) Logger_log(log, "...Performing clusters preordering...");
    preordered = iwls95_order(self, q, i, x, options);
    start = preordered;
    if (opt_verbose_level_gt(opts, 1)) Logger_log(log, "...done\n");
  }

  if (opt_verbose_level_gt(opts, 2)) Logger_log(log, "Applying threshold to clusters...");
  ClusterList_ptr clustered =
      threshold_clustering(start, options->cluster_size, options->affinity, options->append);
  if (preordered != nullptr) ClusterList_destroy(preordered);

  if (opt_verbose_level_gt(opts, 1)) Logger_log(log, "done\nOrdering clusters...");
  ClusterList_ptr result = iwls95_order(clustered, q, i, x, options);
  if (opt_verbose_level_gt(opts, 1)) Logger_log(log, "...done\n");
  ClusterList_destroy(clustered);
  return result;
}
