// Cluster lists: the cells, the quantification schedule, the images and the
// synchronous product. The partition methods are in ClusterList_partition.cpp.
#include "tessel/core/trans/bdd/ClusterList.h"

#include "tessel/core/wff/operators.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

TesselEnv_ptr env_of(DDMgr_ptr dd) {
  return EnvObject_get_environment(dd);
}

// The diagram an image is building: released on every way out, an
// interrupt or a failure of the package included.
struct Held {
  DDMgr_ptr dd;
  DdNode* f;
  ~Held() {
    if (f != nullptr) Cudd_RecursiveDeref(DDMgr_get_dd_manager(dd), f);
  }
  DdNode* release() {
    DdNode* r = f;
    f = nullptr;
    return r;
  }
};

// Which of a cluster's two cubes an image quantifies.
bdd_ptr image_cube(const Cluster* c, bool state_input_image) {
  return state_input_image ? c->ex_state : c->ex_state_input;
}

bdd_ptr image(const ClusterList* self, bdd_ptr b, bool state_input_image) {
  DDMgr_ptr dd = self->dd;
  TesselEnv_ptr env = env_of(dd);
  OptsHandler_ptr opts = TesselEnv_options(env);
  const bool log_sizes = opt_verbose_level_gt(opts, 5);
  long max_trans = 0, max_cube = 0, max_product = 0;

  Held p{dd, bdd_dup(b)};
  for (ClusterListCell* cell = self->first; cell != nullptr; cell = cell->next) {
    ErrorMgr_poll(TesselEnv_errors(env));
    const Cluster* c = cell->cluster;
    bdd_ptr cube = image_cube(c, state_input_image);
    bdd_ptr next = bdd_and_abstract(dd, p.f, c->curr_cluster, cube);
    bdd_free(dd, p.f);
    p.f = next;
    if (log_sizes) {
      Logger_ptr log = TesselEnv_logger(env);
      const long t = bdd_size(dd, c->curr_cluster), q = bdd_size(dd, cube), s = bdd_size(dd, p.f);
      Logger_log(log, "          Size of intermediate trans   = %10ld (BDD nodes).\n", t);
      Logger_log(log, "          Size of intermediate EX vars = %10ld (BDD nodes).\n", q);
      Logger_log(log, "          Size of intermediate product = %10ld (BDD nodes).\n", s);
      max_trans = std::max(max_trans, t);
      max_cube = std::max(max_cube, q);
      max_product = std::max(max_product, s);
    }
  }
  if (log_sizes) {
    Logger_ptr log = TesselEnv_logger(env);
    Logger_log(log, "Max. BDD size for intermediate trans   = %10ld (BDD nodes)\n", max_trans);
    Logger_log(log, "Max. BDD size for intermediate EX vars = %10ld (BDD nodes)\n", max_cube);
    Logger_log(log, "Max. BDD size for intermediate product = %10ld (BDD nodes)\n", max_product);
  }
  return p.release();
}

bdd_ptr k_image(const ClusterList* self, bdd_ptr b, int k, bool state_input_image) {
  DDMgr_ptr dd = self->dd;
  TesselEnv_ptr env = env_of(dd);
  const bool log_sizes = opt_verbose_level_gt(TesselEnv_options(env), 5);
  long max_product = 0;

  Held p{dd, bdd_to_01_add(dd, b)};
  for (ClusterListCell* cell = self->first; cell != nullptr; cell = cell->next) {
    ErrorMgr_poll(TesselEnv_errors(env));
    const Cluster* c = cell->cluster;
    Held product{dd, nullptr};
    {
      Held rel{dd, bdd_to_01_add(dd, c->curr_cluster)};
      product.f = add_apply(dd, node_times, p.f, rel.f);
    }
    add_free(dd, p.f);
    p.f = nullptr;
    p.f = add_exist_abstract(dd, product.f, image_cube(c, state_input_image));
    if (log_sizes) {
      const long s = add_size(dd, p.f);
      Logger_log(TesselEnv_logger(env),
                 "          Size of intermediate product = %10ld (ADD nodes).\n", s);
      max_product = std::max(max_product, s);
    }
  }
  if (log_sizes) {
    Logger_log(TesselEnv_logger(env),
               "Max. ADD size for intermediate product = %10ld (ADD nodes)\n", max_product);
  }
  return add_to_bdd_strict_threshold(dd, p.f, k - 1);
}

// Union of the cubes each cluster gives, for every cluster of the list.
// Adds the variables of one cube of each of the list's clusters, by index
// (a union of cubes per cluster would walk the growing union each time).
void unite_cubes(DDMgr_ptr dd, const ClusterList* list, bdd_ptr Cluster::*member,
                 std::vector<int>& acc, std::unordered_set<int>& seen) {
  for (ClusterListCell* cell = list->first; cell != nullptr; cell = cell->next) {
    bdd_ptr cube = cell->cluster->*member;
    if (cube == nullptr) continue;
    for (int v : bdd_cube_indices(dd, cube))
      if (seen.insert(v).second) acc.push_back(v);
  }
}

} // namespace

ClusterList_ptr ClusterList_create(DDMgr_ptr dd) {
  auto* self = new ClusterList;
  self->dd = dd;
  return self;
}

void ClusterList_destroy(ClusterList_ptr self) {
  ClusterListCell* cell = self->first;
  while (cell != nullptr) {
    ClusterListCell* next = cell->next;
    Cluster_destroy(cell->cluster, self->dd);
    delete cell;
    cell = next;
  }
  delete self;
}

ClusterList_ptr ClusterList_copy(const ClusterList* self) {
  ClusterList_ptr copy = ClusterList_create(self->dd);
  for (ClusterListCell* cell = self->first; cell != nullptr; cell = cell->next) {
    ClusterList_append_cluster(copy, CLUSTER(Object_copy(cell->cluster)));
  }
  return copy;
}

ClusterListIterator_ptr ClusterList_begin(const ClusterList* self) {
  return self->first;
}

bool ClusterListIterator_is_end(ClusterListIterator_ptr iter) {
  return iter == nullptr;
}

ClusterListIterator_ptr ClusterListIterator_next(ClusterListIterator_ptr iter) {
  return iter == nullptr ? nullptr : iter->next;
}

Cluster_ptr ClusterList_get_cluster(const ClusterList*, ClusterListIterator_ptr iter) {
  return iter->cluster;
}

void ClusterList_set_cluster(ClusterList_ptr, ClusterListIterator_ptr iter, Cluster_ptr cluster) {
  iter->cluster = cluster;
}

void ClusterList_append_cluster(ClusterList_ptr self, Cluster_ptr cluster) {
  auto* cell = new ClusterListCell{cluster, nullptr};
  if (self->last == nullptr) {
    self->first = cell;
  } else {
    self->last->next = cell;
  }
  self->last = cell;
}

void ClusterList_prepend_cluster(ClusterList_ptr self, Cluster_ptr cluster) {
  auto* cell = new ClusterListCell{cluster, self->first};
  self->first = cell;
  if (self->last == nullptr) self->last = cell;
}

int ClusterList_length(const ClusterList* self) {
  int n = 0;
  for (ClusterListCell* cell = self->first; cell != nullptr; cell = cell->next)
    ++n;
  return n;
}

DDMgr_ptr ClusterList_get_dd_manager(const ClusterList* self) {
  return self->dd;
}

void ClusterList_reverse(ClusterList_ptr self) {
  ClusterListCell* reversed = nullptr;
  ClusterListCell* cell = self->first;
  self->last = cell;
  while (cell != nullptr) {
    ClusterListCell* next = cell->next;
    cell->next = reversed;
    reversed = cell;
    cell = next;
  }
  self->first = reversed;
}

int ClusterList_remove_cluster(ClusterList_ptr self, Cluster_ptr cluster) {
  const bdd_ptr rel = cluster->curr_cluster;
  int removed = 0;
  ClusterListCell* prev = nullptr;
  ClusterListCell* cell = self->first;
  while (cell != nullptr) {
    ClusterListCell* next = cell->next;
    if (cell->cluster->curr_cluster == rel) {
      if (prev == nullptr) {
        self->first = next;
      } else {
        prev->next = next;
      }
      if (self->last == cell) self->last = prev;
      delete cell;
      ++removed;
    } else {
      prev = cell;
    }
    cell = next;
  }
  return removed;
}

bdd_ptr ClusterList_get_monolithic_bdd(const ClusterList* self) {
  bdd_ptr result = bdd_true(self->dd);
  for (ClusterListCell* cell = self->first; cell != nullptr; cell = cell->next) {
    bdd_and_accumulate(self->dd, &result, cell->cluster->curr_cluster);
  }
  return result;
}

bdd_ptr ClusterList_get_clusters_cube(const ClusterList* self) {
  DDMgr_ptr dd = self->dd;
  bdd_ptr result = bdd_true(dd);
  for (ClusterListCell* cell = self->first; cell != nullptr; cell = cell->next) {
    bdd_ptr supp = bdd_support(dd, cell->cluster->curr_cluster);
    bdd_ptr u = bdd_cube_union(dd, result, supp);
    bdd_free(dd, supp);
    bdd_free(dd, result);
    result = u;
  }
  return result;
}

bool ClusterList_check_equality(const ClusterList* a, const ClusterList* b) {
  bdd_ptr ma = ClusterList_get_monolithic_bdd(a);
  bdd_ptr mb = ClusterList_get_monolithic_bdd(b);
  const bool same = ma == mb;
  bdd_free(a->dd, ma);
  bdd_free(b->dd, mb);
  return same;
}

void ClusterList_print_short_info(const ClusterList* self, FILE* file) {
  int n = 0;
  for (ClusterListCell* cell = self->first; cell != nullptr; cell = cell->next) {
    std::fprintf(file, "cluster %d\t:\tsize %d\n", ++n,
                 bdd_size(self->dd, cell->cluster->curr_cluster));
  }
}

void ClusterList_build_schedule(ClusterList_ptr self, bdd_ptr q, bdd_ptr i) {
  DDMgr_ptr dd = self->dd;
  std::vector<ClusterListCell*> cells;
  for (ClusterListCell* cell = self->first; cell != nullptr; cell = cell->next) {
    cells.push_back(cell);
  }
  if (cells.empty()) return;
  // Each variable is quantified at the last cluster that mentions it; a
  // variable no cluster mentions once, at the first cluster (quantifying it
  // again is harmless for images but would count its values again in
  // counting images). Worked out on indices, so that the schedule costs the
  // sizes of the supports and cubes rather than their product with the
  // number of clusters.
  std::unordered_map<int, std::size_t> last;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    bdd_ptr supp = bdd_support(dd, cells[k]->cluster->curr_cluster);
    for (int v : bdd_cube_indices(dd, supp))
      last[v] = k;
    bdd_free(dd, supp);
  }
  const std::vector<int> state = bdd_cube_indices(dd, q);
  std::vector<int> state_input = state;
  std::unordered_set<int> seen(state.begin(), state.end());
  for (int v : bdd_cube_indices(dd, i))
    if (seen.insert(v).second) state_input.push_back(v);
  auto place = [&](const std::vector<int>& vars) {
    std::vector<std::vector<int>> at(cells.size());
    for (int v : vars) {
      auto found = last.find(v);
      at[found == last.end() ? 0 : found->second].push_back(v);
    }
    return at;
  };
  const std::vector<std::vector<int>> at_state = place(state), at_state_input = place(state_input);
  for (std::size_t k = 0; k < cells.size(); ++k) {
    Cluster_ptr c = cells[k]->cluster;
    bdd_ptr ex_si = bdd_cube_of_indices(dd, at_state_input[k]);
    Cluster_set_quantification_state_input(c, dd, ex_si);
    bdd_free(dd, ex_si);
    bdd_ptr ex_s = bdd_cube_of_indices(dd, at_state[k]);
    Cluster_set_quantification_state(c, dd, ex_s);
    bdd_free(dd, ex_s);
  }
}

bdd_ptr ClusterList_get_image_state(const ClusterList* self, bdd_ptr b) {
  return image(self, b, false);
}

bdd_ptr ClusterList_get_image_state_input(const ClusterList* self, bdd_ptr b) {
  return image(self, b, true);
}

bdd_ptr ClusterList_get_k_image_state(const ClusterList* self, bdd_ptr b, int k) {
  return k_image(self, b, k, false);
}

bdd_ptr ClusterList_get_k_image_state_input(const ClusterList* self, bdd_ptr b, int k) {
  return k_image(self, b, k, true);
}

void ClusterList_apply_synchronous_product(ClusterList_ptr self, const ClusterList* other) {
  DDMgr_ptr dd = self->dd;
  std::vector<int> state, inputs;
  std::unordered_set<int> in_state, in_either;
  unite_cubes(dd, self, &Cluster::ex_state, state, in_state);
  unite_cubes(dd, other, &Cluster::ex_state, state, in_state);
  in_either = in_state;
  unite_cubes(dd, self, &Cluster::ex_state_input, inputs, in_either);
  unite_cubes(dd, other, &Cluster::ex_state_input, inputs, in_either);
  bdd_ptr q = bdd_cube_of_indices(dd, state);
  bdd_ptr i = bdd_cube_of_indices(dd, inputs);

  for (ClusterListCell* cell = other->first; cell != nullptr; cell = cell->next) {
    ClusterList_append_cluster(self, CLUSTER(Object_copy(cell->cluster)));
  }
  ClusterList_build_schedule(self, q, i);
  bdd_free(dd, i);
  bdd_free(dd, q);
}
