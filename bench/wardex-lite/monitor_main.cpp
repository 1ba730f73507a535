// Heartbeats of a runtime monitor per second, and a soak of many
// heartbeats watching the live decision-diagram nodes.
//
// The model is a ring of 15 token-passing processes (30 state bits: t<i>
// holds the token, c<i> is in its critical section, each process enters it
// infinitely often); the property nests temporal operators:
//
//   G F (t0 & !c0 & X (t0 & !c0 & X c0))
//
// (process 0, holding the token, waits a step before it enters, infinitely
// often: the model allows it and does not force it, so no finite run
// decides it). The observations come from a run of the ring simulated here
// (each process with the token enters its critical section or not at
// random), every state bit observed, so the sequence is consistent with the
// model and every verdict is unknown: both sides of the monitor stay
// non-empty and both images are computed at every heartbeat. The heartbeats are timed in processor
// time, the observation BDDs (conjunctions of the 30 literals) made inside
// the timed loop. There is no peer to compare with: the goal is 10^5
// heartbeats per second. The collections of the store during the timed
// heartbeats are printed with the computed table's size (a collection
// clears the table). The soak runs 10^6 heartbeats and reports the
// largest count of live nodes, sampled every 1000 heartbeats, against the
// count after the first 1000.
//
// Usage: rv_monitor_bench [heartbeats [soak]]   (defaults 20000 and 1000000)
#include "../tessel/generated_models.h"
#include "ring_run.h"
#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/dd/DDMgr.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex-lite/core/rvsynth/rvFsm_private.h"

#include "libs/dd/cudd/cudd.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kProcesses = 15;

std::string model_text() {
  std::string m = bench_models::model_text(bench_models::RING, kProcesses);
  for (int i = 0; i < kProcesses; ++i)
    m += "JUSTICE c" + std::to_string(i) + ";\n";
  m += "LTLSPEC G F (t0 & !c0 & X (t0 & !c0 & X c0))\n";
  return m;
}

} // namespace

int main(int argc, char** argv) {
  const long heartbeats = argc > 1 ? std::atol(argv[1]) : 20000;
  const long soak = argc > 2 ? std::atol(argv[2]) : 1000000;

  TesselCore_init_data();
  TesselEnv_ptr env = TesselEnv_create();
  TesselCore_init(env, nullptr, 0);
  RVsynth_init(env);
  FILE* sink = std::fopen("/dev/null", "w");
  StreamMgr_set_output_stream(TesselEnv_streams(env), sink);

  const std::string path = bench_models::write_model_file(model_text());
  RV_monitor_ptr monitor = nullptr;
  bool ok = !path.empty();
  ok = ok && ErrorMgr_protect(TesselEnv_errors(env), [&] {
               ok = Parser_ReadSMVFromFile(env, path.c_str()) == 0 &&
                    CompileFlatten_flatten_smv(env, false) == 0 &&
                    Compile_encode_variables(env, nullptr, false) == 0 &&
                    Compile_create_flat_model(env) == 0 && Compile_build_model(env, -1) == 0;
               if (ok) {
                 Prop_ptr prop = PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), 0);
                 monitor = RV_build_monitor_from_props(env, {prop}, false, nullptr, nullptr);
               }
             }) == 0;
  if (!path.empty()) unlink(path.c_str());
  if (!ok || monitor == nullptr) {
    std::fprintf(stderr, "rv_monitor_bench: the model or the monitor could not be built\n");
    return 1;
  }

  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  DdManager* raw = DDMgr_get_dd_manager(dd);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  std::vector<bdd_ptr> tbits, cbits;
  for (int i = 0; i < kProcesses; ++i) {
    for (auto [prefix, bits] : {std::pair{"t", &tbits}, std::pair{"c", &cbits}}) {
      node_ptr name =
          NodeMgr_find_node(nodes, DOT, Nil, sym_intern(env, (prefix + std::to_string(i)).c_str()));
      bits->push_back(BddEnc_expr_to_bdd(enc, name, Nil));
    }
  }
  auto observation = [&](const bench_models::RingRun& r) {
    bdd_ptr obs = bdd_true(dd);
    for (int i = 0; i < kProcesses; ++i) {
      for (auto [bits, values] : {std::pair{&tbits, &r.t}, std::pair{&cbits, &r.c}}) {
        bdd_ptr lit = (*values)[i] ? bdd_dup((*bits)[i]) : bdd_not(dd, (*bits)[i]);
        bdd_and_accumulate(dd, &obs, lit);
        bdd_free(dd, lit);
      }
    }
    return obs;
  };

  std::mt19937 rng(1);
  bench_models::RingRun ring(kProcesses);
  int counts[4] = {0, 0, 0, 0};
  auto beat = [&] {
    bdd_ptr obs = observation(ring);
    RV_heartbeat_internal(RV_fsm_of(monitor), obs);
    bdd_free(dd, obs);
    ++counts[static_cast<int>(monitor->current_verdict())];
    ring.step(rng);
  };

  const int gc0 = Cudd_ReadGarbageCollections(raw);
  const double t0 = bench_models::cpu_seconds();
  for (long i = 0; i < heartbeats; ++i)
    beat();
  const double seconds = bench_models::cpu_seconds() - t0;
  const int collections = Cudd_ReadGarbageCollections(raw) - gc0;
  std::printf("monitor: 30 state bits, G F (t0 & !c0 & X (t0 & !c0 & X c0))\n");
  std::printf("heartbeats %ld  seconds %.3f  heartbeats/s %.0f  (goal 100000)\n", heartbeats,
              seconds, heartbeats / seconds);
  std::printf("verdicts: unknown %d  true %d  false %d  error %d\n", counts[0], counts[1],
              counts[2], counts[3]);
  std::printf("collections %d  computed-table entries %u  nodes in the store %ld\n", collections,
              Cudd_ReadCacheSlots(raw), Cudd_ReadKeys(raw));

  long first = -1, most = 0;
  const double s0 = bench_models::cpu_seconds();
  for (long i = 1; i <= soak; ++i) {
    beat();
    if (i % 1000 == 0) {
      const long live = Cudd_ReadNodeCount(raw);
      if (first < 0) first = live;
      most = std::max(most, live);
    }
  }
  if (soak > 0)
    std::printf("soak: heartbeats %ld  seconds %.1f  live nodes after 1000 %ld  max %ld\n", soak,
                bench_models::cpu_seconds() - s0, first, most);

  for (bdd_ptr b : tbits)
    bdd_free(dd, b);
  for (bdd_ptr b : cbits)
    bdd_free(dd, b);
  std::fclose(StreamMgr_reset_output_stream(TesselEnv_streams(env)));
  RVsynth_quit(env);
  TesselCore_quit(env);
  TesselEnv_destroy(env);
  TesselCore_free_data();
  return counts[3] == 0 ? 0 : 1;
}
