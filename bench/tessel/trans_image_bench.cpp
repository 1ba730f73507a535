// The clustered transition relation against the bare engine on the same
// relation: breadth-first reachability over a 64-bit nondeterministic
// system (the relation of the decision-diagram benchmark's image loop: bit i
// keeps its value while bit i+1 is 0, otherwise it may take any value that
// implies not bit i+3), one conjunct per 8 bits. The framework side calls
// BddTrans_get_forward_image_state; the engine side applies the very clusters
// and quantification cubes of the relation's forward list with
// Cudd_bddAndAbstract in a plain loop. Each side runs in its own environment
// (its own manager and computed table), from the same initial states.
// Counters: seconds per image step on each side and their ratio
// (framework / engine; the goal is at most 1.3), the clusters of the
// partition and the peak live nodes of the framework's manager.
#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/dd/DDMgr.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/trans/bdd/BddTrans.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace {

constexpr int kCounters = 8, kBits = 8, kState = kCounters * kBits;
constexpr int kRuns = 200; // initial states per measurement

// One started framework with the relation in its manager.
class Side {
public:
  explicit Side(TransType method) {
    TesselCore_init_data();
    env = TesselEnv_create();
    TesselCore_init(env, nullptr, 0);
    dd = DDMgr_get_instance(env);
    DdManager* m = DDMgr_get_dd_manager(dd);
    ClusterList_ptr conjuncts = ClusterList_create(dd);
    bdd_ptr s = bdd_true(dd), n = bdd_true(dd), none = bdd_true(dd);
    for (int k = 0; k < kCounters; ++k) {
      bdd_ptr t = bdd_true(dd);
      for (int b = 0; b < kBits; ++b) {
        const int i = k * kBits + b;
        DdNode* keep = Cudd_bddXnor(m, nbit(i), bit(i));
        Cudd_Ref(keep);
        DdNode* change = Cudd_bddOr(m, Cudd_Not(nbit(i)), Cudd_Not(bit(i + 3)));
        Cudd_Ref(change);
        DdNode* eq = Cudd_bddIte(m, bit(i + 1), change, keep);
        Cudd_Ref(eq);
        bdd_and_accumulate(dd, &t, eq);
        for (DdNode* f : {keep, change, eq})
          Cudd_RecursiveDeref(m, f);
        bdd_and_accumulate(dd, &s, bit(i));
        bdd_and_accumulate(dd, &n, nbit(i));
      }
      Cluster_ptr c = Cluster_create(dd);
      Cluster_set_trans(c, dd, t);
      bdd_free(dd, t);
      ClusterList_append_cluster(conjuncts, c);
    }
    ClusterOptions_ptr o = ClusterOptions_create(TesselEnv_options(env));
    trans = BddTrans_create(dd, conjuncts, s, none, n, method, o);
    forward = BddTrans_get_clusterlist(trans);
    ClusterOptions_destroy(o);
    ClusterList_destroy(conjuncts);
    for (bdd_ptr f : {s, n, none})
      bdd_free(dd, f);
    perm.resize(2 * kState);
    for (int v = 0; v < kState; ++v) {
      perm[2 * v] = 2 * v + 1;
      perm[2 * v + 1] = 2 * v;
    }
  }
  ~Side() {
    ClusterList_destroy(forward);
    Object_destroy(OBJECT(trans), nullptr);
    TesselCore_quit(env);
    TesselEnv_destroy(env);
    TesselCore_free_data();
  }
  Side(const Side&) = delete;
  Side& operator=(const Side&) = delete;

  DdNode* bit(int i) { return Cudd_bddIthVar(DDMgr_get_dd_manager(dd), 2 * (i % kState)); }
  DdNode* nbit(int i) { return Cudd_bddIthVar(DDMgr_get_dd_manager(dd), 2 * (i % kState) + 1); }

  // The image through the relation, or through its clusters by hand.
  bdd_ptr image(bdd_ptr from, bool framework) {
    if (framework) return BddTrans_get_forward_image_state(trans, from);
    DdManager* m = DDMgr_get_dd_manager(dd);
    DdNode* p = from;
    Cudd_Ref(p);
    for (ClusterListCell* c = forward->first; c != nullptr; c = c->next) {
      DdNode* q = Cudd_bddAndAbstract(m, p, c->cluster->curr_cluster, c->cluster->ex_state_input);
      Cudd_Ref(q);
      Cudd_RecursiveDeref(m, p);
      p = q;
    }
    return p;
  }

  // Reachability from kRuns pseudo-random states; the image steps taken and
  // the seconds spent in images.
  double reach(bool framework, long& steps, double& image_seconds) {
    DdManager* m = DDMgr_get_dd_manager(dd);
    std::uint64_t seed = 12345;
    double count = 0;
    for (int run = 0; run < kRuns; ++run) {
      bdd_ptr init = bdd_true(dd);
      for (int i = 0; i < kState; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const bool one = (seed >> 61) == 0;
        bdd_ptr lit = one ? bdd_dup(bit(i)) : bdd_not(dd, bit(i));
        bdd_and_accumulate(dd, &init, lit);
        bdd_free(dd, lit);
      }
      bdd_ptr reached = bdd_dup(init), frontier = init;
      while (!bdd_is_false(dd, frontier)) {
        const auto t0 = std::chrono::steady_clock::now();
        bdd_ptr next = image(frontier, framework);
        image_seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++steps;
        peak_live = std::max(peak_live, Cudd_ReadNodeCount(m));
        bdd_ptr img = bdd_permute(dd, next, perm.data());
        bdd_free(dd, next);
        bdd_ptr fresh = bdd_and(dd, img, Cudd_Not(reached));
        bdd_or_accumulate(dd, &reached, img);
        bdd_free(dd, img);
        bdd_free(dd, frontier);
        frontier = fresh;
      }
      bdd_free(dd, frontier);
      count += Cudd_CountMinterm(m, reached, 2 * kState);
      bdd_free(dd, reached);
    }
    return count;
  }

  TesselEnv_ptr env;
  DDMgr_ptr dd;
  BddTrans_ptr trans;
  ClusterList_ptr forward; // a copy of the relation's forward list
  std::vector<int> perm;
  long peak_live = 0; // the most live nodes seen after an image
};

void BM_TransImageAgainstEngine(benchmark::State& st) {
  const auto method = static_cast<TransType>(st.range(0));
  Side engine(method), framework(method);
  long engine_steps = 0, framework_steps = 0;
  double engine_s = 0, framework_s = 0, engine_count = 0, framework_count = 0;
  bool engine_first = true; // alternate, so that neither side always runs second
  for (auto _ : st) {
    if (engine_first) engine_count = engine.reach(false, engine_steps, engine_s);
    framework_count = framework.reach(true, framework_steps, framework_s);
    if (!engine_first) engine_count = engine.reach(false, engine_steps, engine_s);
    engine_first = !engine_first;
  }
  if (engine_count != framework_count) st.SkipWithError("the two sides reach different states");
  st.counters["clusters"] = ClusterList_length(framework.forward);
  st.counters["engine_us_per_step"] = 1e6 * engine_s / static_cast<double>(engine_steps);
  st.counters["framework_us_per_step"] = 1e6 * framework_s / static_cast<double>(framework_steps);
  st.counters["ratio"] = engine_s > 0 ? framework_s / engine_s : 0;
  st.counters["peak_live_nodes"] = static_cast<double>(framework.peak_live);
}

BENCHMARK(BM_TransImageAgainstEngine)
    ->Arg(TRANS_TYPE_MONOLITHIC)
    ->Arg(TRANS_TYPE_THRESHOLD)
    ->Arg(TRANS_TYPE_IWLS95CP)
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

} // namespace
