// Reachable states of generated models through the BDD machine against the
// bare engine on the same relation: a ring of N token-passing processes, an
// array of N counters stepped one at a time by an input, and an N-bit shift
// register fed by an input, for growing N. The framework side runs
// BddFsm_compute_reachable; the engine side runs a breadth-first loop that
// applies the machine's very forward clusters and quantification cubes with
// Cudd_bddAndAbstract, shifts with one permutation and conjoins INVAR. Each
// side has its own environment (its own manager and computed table).
// Times are the thread's processor time. Counters: seconds per image step on each side and their
// ratio (framework / engine; the goal is at most 1.3), the layers, the reachable states and the
// peak live nodes of the framework's manager.
#include "generated_models.h"
#include "support/bdd_fsm_model.h"
#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/dd/DDMgr.h"
#include "tessel/core/parser/parser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench_models::COUNTERS;
using bench_models::cpu_seconds;
using bench_models::model_text;
using bench_models::RING;
using bench_models::Shape;
using bench_models::SHIFT;

// One started framework with the model's machine.
class Side {
public:
  Side(Shape shape, int n) {
    TesselCore_init_data();
    env = TesselEnv_create();
    TesselCore_init(env, nullptr, 0);
    char path[] = "/tmp/wardex_benchXXXXXX";
    const int fd = mkstemp(path);
    const std::string text = model_text(shape, n);
    ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    ok =
        ok && Parser_ReadSMVFromFile(env, path) == 0 && CompileFlatten_flatten_smv(env, false) == 0;
    unlink(path);
    if (!ok) return;
    machine = std::make_unique<test_support::ModelMachine>(env, TRANS_TYPE_IWLS95CP);
    dd = machine->dd;
    forward = BddTrans_get_clusterlist(BddFsm_get_trans(machine->fsm));
    // The encoder's own shift table, grown to the manager by one shift.
    bdd_free(dd, BddEnc_next_state_var_to_state_var(machine->enc, machine->init));
    perm = machine->enc->next_to_current;
  }
  ~Side() {
    if (forward != nullptr) ClusterList_destroy(forward);
    machine.reset();
    TesselCore_quit(env);
    TesselEnv_destroy(env);
    TesselCore_free_data();
  }
  Side(const Side&) = delete;
  Side& operator=(const Side&) = delete;

  // The framework's reachability from scratch: seconds, steps, states.
  double framework(int& steps, double& states) {
    BddFsm_ptr fsm = machine->fsm;
    BddFsm_update_cached_reachable_states(fsm, {}, false);
    const double t0 = cpu_seconds();
    int layers = 0;
    BddFsm_compute_reachable(fsm, -1, -1, &layers);
    const double s = cpu_seconds() - t0;
    steps = layers; // the last step finds no new state
    bdd_ptr r = BddFsm_get_reachable_states(fsm);
    states = BddEnc_count_states_of_bdd(machine->enc, r);
    bdd_free(dd, r);
    return s;
  }

  // The peak live nodes of the framework's reachability, one step at a time.
  long framework_peak() {
    BddFsm_ptr fsm = machine->fsm;
    BddFsm_update_cached_reachable_states(fsm, {}, false);
    DdManager* m = DDMgr_get_dd_manager(dd);
    long peak = 0;
    int layers = 0;
    while (!BddFsm_compute_reachable(fsm, 1, -1, &layers))
      peak = std::max(peak, Cudd_ReadNodeCount(m));
    return std::max(peak, Cudd_ReadNodeCount(m));
  }

  // The engine's loop on the same clusters: seconds, steps, states.
  double engine(int& steps, double& states) {
    DdManager* m = DDMgr_get_dd_manager(dd);
    bdd_ptr invar = machine->invar, input = machine->input;
    const double t0 = cpu_seconds();
    bdd_ptr reached = bdd_and(dd, machine->init, invar);
    bdd_ptr frontier = bdd_dup(reached);
    steps = 0;
    while (!bdd_is_false(dd, frontier)) {
      DdNode* p = Cudd_bddAnd(m, frontier, invar);
      Cudd_Ref(p);
      DdNode* q = Cudd_bddAnd(m, p, input);
      Cudd_Ref(q);
      Cudd_RecursiveDeref(m, p);
      p = q;
      for (ClusterListCell* c = forward->first; c != nullptr; c = c->next) {
        q = Cudd_bddAndAbstract(m, p, c->cluster->curr_cluster, c->cluster->ex_state_input);
        Cudd_Ref(q);
        Cudd_RecursiveDeref(m, p);
        p = q;
      }
      q = Cudd_bddPermute(m, p, perm.data());
      Cudd_Ref(q);
      Cudd_RecursiveDeref(m, p);
      bdd_ptr img = bdd_and(dd, q, invar);
      Cudd_RecursiveDeref(m, q);
      bdd_ptr fresh = bdd_and(dd, img, Cudd_Not(reached));
      bdd_or_accumulate(dd, &reached, img);
      bdd_free(dd, img);
      bdd_free(dd, frontier);
      frontier = fresh;
      ++steps;
    }
    bdd_free(dd, frontier);
    const double s = cpu_seconds() - t0;
    states = BddEnc_count_states_of_bdd(machine->enc, reached);
    bdd_free(dd, reached);
    return s;
  }

  TesselEnv_ptr env;
  bool ok = false;
  DDMgr_ptr dd = nullptr;
  std::unique_ptr<test_support::ModelMachine> machine;
  ClusterList_ptr forward = nullptr; // a copy of the relation's forward list
  std::vector<int> perm;
};

void BM_BddFsmReachAgainstEngine(benchmark::State& st) {
  const auto shape = static_cast<Shape>(st.range(0));
  const int n = static_cast<int>(st.range(1));
  Side engine(shape, n), framework(shape, n);
  if (!engine.ok || !framework.ok) {
    st.SkipWithError("the generated model does not read");
    return;
  }
  int engine_steps = 0, framework_steps = 0;
  double engine_s = 0, framework_s = 0, engine_states = 0, framework_states = 0;
  bool engine_first = true; // alternate, so that neither side always runs second
  for (auto _ : st) {
    if (engine_first) engine_s += engine.engine(engine_steps, engine_states);
    framework_s += framework.framework(framework_steps, framework_states);
    if (!engine_first) engine_s += engine.engine(engine_steps, engine_states);
    engine_first = !engine_first;
  }
  if (engine_states != framework_states || engine_steps != framework_steps) {
    std::fprintf(stderr, "engine %g states in %d steps, framework %g in %d\n", engine_states,
                 engine_steps, framework_states, framework_steps);
    st.SkipWithError("the two sides reach different states");
    return;
  }
  const double runs = static_cast<double>(st.iterations());
  st.counters["layers"] = framework_steps;
  st.counters["states"] = framework_states;
  st.counters["engine_us_per_step"] = 1e6 * engine_s / (runs * engine_steps);
  st.counters["framework_us_per_step"] = 1e6 * framework_s / (runs * framework_steps);
  st.counters["ratio"] = engine_s > 0 ? framework_s / engine_s : 0;
  st.counters["peak_live_nodes"] = static_cast<double>(framework.framework_peak());
}

BENCHMARK(BM_BddFsmReachAgainstEngine)
    ->ArgsProduct({{RING}, {4, 8, 16}})
    ->ArgsProduct({{COUNTERS}, {4, 8, 12}})
    ->ArgsProduct({{SHIFT}, {8, 16, 32}})
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

} // namespace
