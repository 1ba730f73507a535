// Cluster lists: the cells, the quantification schedule, the images and the
// synchronous product. The partition methods are in ClusterList_partition.cpp.
#include "tessel/core/trans/bdd/ClusterList.h"

#include "tessel/core/dd/dd.h"
#include "tessel/core/wff/operators.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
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

// The chain of relational products in one pass down the diagram. The chain
// step by step rebuilds, at every cluster, the whole product above the
// cluster's variables: a product that spans many levels (a state of a deep
// tableau against one cluster per band of its levels) costs the number of
// clusters times its size. Here a node of the product above every variable
// of the clusters still to come (their relations and cubes) is kept as it is
// and only its two cofactors go on: (x ? f : g) . C = x ? f . C : g . C when
// neither C nor its cube mentions x, and the results lie below x. A cofactor
// that reaches the band of the next cluster takes that cluster's step with
// the package's relational product and goes on with the clusters after it.
// Each pair (node, clusters applied) is worked out once, so the product's
// upper part is walked once instead of once per cluster. A node walked here
// costs several steps of the package's recursion, so the walk stops when
// few clusters are left (kWalkWhileLeft): the chain takes the rest. The
// result is the chain's own (the same diagram, as diagrams are canonical).
// The levels are read once: the caller runs it only while reordering is off.
class OnePassImage {
public:
  // Fewer clusters left than this: the rest of the chain step by step.
  static constexpr std::size_t kWalkWhileLeft = 8;

  OnePassImage(const ClusterList* list, bool state_input_image)
      : dd_(list->dd), mgr_(DDMgr_get_dd_manager(list->dd)), zero_(Cudd_Not(Cudd_ReadOne(mgr_))),
        errors_(TesselEnv_errors(env_of(list->dd))) {
    for (ClusterListCell* cell = list->first; cell != nullptr; cell = cell->next)
      steps_.push_back({cell->cluster->curr_cluster, image_cube(cell->cluster, state_input_image)});
    top_.assign(steps_.size() + 1, kBelowAll);
    for (std::size_t k = steps_.size(); k-- > 0;)
      top_[k] = std::min({top_[k + 1], level(steps_[k].rel), level(steps_[k].cube)});
    // Among the last clusters nothing is walked: their tops count as above
    // every level.
    for (std::size_t k = steps_.size() - std::min(steps_.size(), kWalkWhileLeft - 1);
         k < steps_.size(); ++k)
      top_[k] = -1;
  }
  OnePassImage(const OnePassImage&) = delete;
  OnePassImage& operator=(const OnePassImage&) = delete;
  ~OnePassImage() {
    for (DdNode* f : kept_)
      Cudd_RecursiveDeref(mgr_, f);
  }

  // Whether the list is long enough for the walk to pay.
  static bool pays(const ClusterList* list) {
    std::size_t n = 0;
    for (ClusterListCell* cell = list->first; cell != nullptr && n < kWalkWhileLeft;
         cell = cell->next)
      ++n;
    return n == kWalkWhileLeft;
  }

  // The image of b, referenced.
  bdd_ptr run(bdd_ptr b) {
    DdNode* value = nullptr;
    bool have = open(b, 0, value);
    while (!frames_.empty()) {
      Frame& f = frames_.back();
      if (have) {
        (f.state == 1 ? f.then_result : f.else_result) = value;
        have = false;
      }
      if (f.state < 2) {
        const bool then_side = f.state++ == 0;
        DdNode* r = Cudd_Regular(f.at);
        DdNode* child = Cudd_NotCond(then_side ? Cudd_T(r) : Cudd_E(r), r != f.at);
        have = open(child, f.k, value); // may move the frames
        continue;
      }
      value = f.then_result;
      if (f.then_result != f.else_result) {
        value = bdd_ite(dd_, Cudd_bddIthVar(mgr_, Cudd_Regular(f.at)->index), f.then_result,
                        f.else_result);
        kept_.push_back(value);
      }
      memo_.put(f.at, f.k, value);
      if (f.from != f.at || f.from_k != f.k) memo_.put(f.from, f.from_k, value);
      frames_.pop_back();
      have = true;
      if ((++walked_ & 1023) == 0) ErrorMgr_poll(errors_);
    }
    return bdd_dup(value);
  }

private:
  static constexpr int kBelowAll = std::numeric_limits<int>::max();
  struct Step {
    bdd_ptr rel;  // the cluster's relation
    bdd_ptr cube; // quantified right after it
  };
  // A node above every remaining cluster, waiting for its cofactors' images.
  struct Frame {
    DdNode* from; // the pair it was reached as, before clusters were applied
    int from_k;
    DdNode* at; // the node
    int k;      // the clusters applied to it
    int state;  // 0: nothing asked yet, 1: then cofactor asked, 2: both
    DdNode* then_result;
    DdNode* else_result;
  };
  // The images found, by (diagram, clusters applied): open addressing in
  // one array, kept under half full.
  class Memo {
  public:
    DdNode* find(DdNode* f, int k) const {
      if (slots_.empty()) return nullptr;
      for (std::size_t i = slot(f, k);; i = (i + 1) & mask_) {
        const Slot& s = slots_[i];
        if (s.f == nullptr) return nullptr;
        if (s.f == f && s.k == k) return s.value;
      }
    }
    void put(DdNode* f, int k, DdNode* value) {
      if (2 * (used_ + 1) > slots_.size()) grow();
      for (std::size_t i = slot(f, k);; i = (i + 1) & mask_) {
        Slot& s = slots_[i];
        if (s.f == nullptr) {
          s = {f, k, value};
          ++used_;
          return;
        }
        if (s.f == f && s.k == k) {
          s.value = value;
          return;
        }
      }
    }

  private:
    struct Slot {
      DdNode* f;
      int k;
      DdNode* value;
    };
    std::size_t slot(DdNode* f, int k) const {
      std::uint64_t h = reinterpret_cast<std::uintptr_t>(f) ^ (static_cast<std::uint64_t>(k) << 40);
      h *= 0x9e3779b97f4a7c15ULL;
      return static_cast<std::size_t>(h >> 20) & mask_;
    }
    void grow() {
      std::vector<Slot> old = std::move(slots_);
      slots_.assign(old.empty() ? 1024 : 2 * old.size(), Slot{nullptr, 0, nullptr});
      mask_ = slots_.size() - 1;
      used_ = 0;
      for (const Slot& s : old)
        if (s.f != nullptr) put(s.f, s.k, s.value);
    }
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t used_ = 0;
  };

  int level(DdNode* f) const {
    return Cudd_IsConstant(f) ? kBelowAll : Cudd_ReadPerm(mgr_, Cudd_Regular(f)->index);
  }

  // The image of f after the first k clusters: found at once (value, true),
  // or a frame opened for the node it comes to above every remaining
  // cluster (false). Between two clusters only the last product is held, as
  // in the chain.
  bool open(DdNode* f, int k, DdNode*& value) {
    DdNode* const from = f;
    const int from_k = k;
    const int n = static_cast<int>(steps_.size());
    Held made{dd_, nullptr}; // f, when made here
    for (;;) {
      if (f == zero_ || k == n) break;
      if (DdNode* found = memo_.find(f, k)) {
        f = found;
        k = n;
        break;
      }
      if (level(f) < top_[k]) {
        if (made.f != nullptr) kept_.push_back(made.release());
        frames_.push_back({from, from_k, f, k, 0, nullptr, nullptr});
        return false;
      }
      ErrorMgr_poll(errors_);
      DdNode* next = bdd_and_abstract(dd_, f, steps_[k].rel, steps_[k].cube);
      if (made.f != nullptr) Cudd_RecursiveDeref(mgr_, made.f);
      made.f = f = next;
      ++k;
    }
    // A product made here and then found in the memo is not the value.
    if (made.f != nullptr && made.f == f) kept_.push_back(made.release());
    if (f != from || k != from_k) memo_.put(from, from_k, f);
    value = f;
    return true;
  }

  DDMgr_ptr dd_;
  DdManager* mgr_;
  DdNode* zero_;
  ErrorMgr_ptr errors_;
  std::vector<Step> steps_;
  std::vector<int> top_; // top_[k]: the highest level of steps k.. (see the constructor)
  std::vector<Frame> frames_;
  Memo memo_;
  std::vector<DdNode*> kept_; // every diagram made here, referenced until the end
  unsigned long walked_ = 0;
};

bdd_ptr image(const ClusterList* self, bdd_ptr b, bool state_input_image) {
  DDMgr_ptr dd = self->dd;
  TesselEnv_ptr env = env_of(dd);
  OptsHandler_ptr opts = TesselEnv_options(env);
  const bool log_sizes = opt_verbose_level_gt(opts, 5);
  // The sizes of the intermediate products are the chain's; a reordering
  // during the pass would move the levels it reads.
  if (!log_sizes && OnePassImage::pays(self) && dd_reordering_status(dd, nullptr) == 0)
    return OnePassImage(self, state_input_image).run(b);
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
