// Checking with BDDs on generated models of growing size, and where the time
// goes: a ring of N token-passing processes (under the fairness that every
// process enters its critical section infinitely often) and an array of N
// counters stepped one at a time by an input. For each N the model is read
// and its BDD machine built as the tool builds it (not timed), then two
// properties that hold are checked through the checkers registered with the
// properties (Prop_verify): an invariant, so that every reachable state is
// explored, and an LTL property by tableau.
//
//   ring:     INVARSPEC no two processes in their critical sections
//             LTLSPEC   G F t0 (the token comes back to process 0)
//   counters: INVARSPEC k0 = last0 | k0 = (last0 + 1) mod 4, last0 being a
//             monitor of k0's value one step before
//             LTLSPEC   G (k0 = 1 -> X (k0 = 1 | k0 = 2)) (steps up by one)
//
// The BDD machine has no time counter of its own, so the image computation
// is timed apart: on a fresh machine of the same model (its own environment,
// manager and computed table) the reachable states are computed from scratch
// with BddFsm_compute_reachable, which is the image work the invariant check
// does. The images the LTL check computes on its product with the tableau
// (reachable and fair states of the product) count as the rest.
//
// Times are the thread's processor time, per run. Counters: states (reachable
// states of the model), invar_s and ltl_s (each check), check_s (both),
// image_s (the reachable states on the fresh machine), image_ratio
// (image_s / check_s) and invar_image_ratio (image_s / invar_s).
#include "generated_models.h"
#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using bench_models::cpu_seconds;
using bench_models::Shape;

// The model's text with what its properties need: the ring's fairness, and
// for the counters a monitor of k0's last value (every valuation of the
// counters is reachable, so an invariant over them alone would leave no bad
// state and the check would explore nothing).
std::string checked_model(Shape shape, int n) {
  std::string m = bench_models::model_text(shape, n);
  if (shape == bench_models::RING) {
    for (int i = 0; i < n; ++i)
      m += "JUSTICE c" + std::to_string(i) + ";\n";
  } else {
    m += "VAR last0 : 0..3;\nASSIGN init(last0) := 0; next(last0) := k0;\n";
  }
  return m;
}

std::string invariant(Shape shape, int n) {
  if (shape != bench_models::RING) return "k0 = last0 | k0 = (last0 + 1) mod 4";
  std::string r;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      r += (r.empty() ? "" : " & ") + std::string("!(c") + std::to_string(i) + " & c" +
           std::to_string(j) + ")";
  return r;
}

std::string ltl(Shape shape) {
  return shape == bench_models::RING ? "G F t0" : "G (k0 = 1 -> X (k0 = 1 | k0 = 2))";
}

// A started framework with the model read, flattened and its BDD machine
// built; the verdicts and messages go to /dev/null.
class Checked {
public:
  Checked(Shape shape, int n) {
    TesselCore_init_data();
    env = TesselEnv_create();
    TesselCore_init(env, nullptr, 0);
    sink = std::fopen("/dev/null", "w");
    StreamMgr_set_output_stream(TesselEnv_streams(env), sink);
    char path[] = "/tmp/wardex_benchXXXXXX";
    const int fd = mkstemp(path);
    const std::string text = checked_model(shape, n);
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    ok = written && protect([&] {
                      ok = Parser_ReadSMVFromFile(env, path) == 0 &&
                           CompileFlatten_flatten_smv(env, false) == 0 &&
                           Compile_encode_variables(env, nullptr, false) == 0 &&
                           Compile_create_flat_model(env) == 0 && Compile_build_model(env, -1) == 0;
                    }) == 0 &&
         ok;
    unlink(path);
  }
  ~Checked() {
    std::fclose(StreamMgr_reset_output_stream(TesselEnv_streams(env)));
    TesselCore_quit(env);
    TesselEnv_destroy(env);
    TesselCore_free_data();
  }
  Checked(const Checked&) = delete;
  Checked& operator=(const Checked&) = delete;

  // The seconds of one check of the property; holds tells its verdict.
  double check(const std::string& text, Prop_Type type, bool& holds) {
    PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
    Prop_ptr prop = nullptr;
    holds = false;
    if (protect([&] {
          const int index = PropDbAccessor_prop_parse_and_add(dba, TesselEnv_symb_table(env),
                                                              text.c_str(), type, Nil);
          if (index >= 0) prop = PropDbAccessor_get_prop_at_index(dba, index);
        }) != 0 ||
        prop == nullptr)
      return 0;
    const double t0 = cpu_seconds();
    const bool ended = protect([&] { Prop_verify(prop); }) == 0;
    const double s = cpu_seconds() - t0;
    holds = ended && Prop_get_status(prop) == Prop_True;
    return s;
  }

  // The seconds of the reachable states from scratch, and their number.
  double reach(double& states) {
    BddFsm_ptr fsm = TesselEnv_bdd_fsm(env);
    const double t0 = cpu_seconds();
    int layers = 0;
    BddFsm_compute_reachable(fsm, -1, -1, &layers);
    const double s = cpu_seconds() - t0;
    bdd_ptr r = BddFsm_get_reachable_states(fsm);
    states = BddEnc_count_states_of_bdd(BddFsm_get_bdd_encoding(fsm), r);
    bdd_free(BddEnc_get_dd_manager(BddFsm_get_bdd_encoding(fsm)), r);
    return s;
  }

  TesselEnv_ptr env;
  bool ok = false;

private:
  template <typename Body> int protect(Body&& body) {
    return ErrorMgr_protect(TesselEnv_errors(env), body);
  }
  FILE* sink = nullptr;
};

void BM_BddCheck(benchmark::State& st) {
  const auto shape = static_cast<Shape>(st.range(0));
  const int n = static_cast<int>(st.range(1));
  double invar_s = 0, ltl_s = 0, image_s = 0, states = 0;
  for (auto _ : st) {
    double run = 0;
    {
      Checked c(shape, n);
      bool invar_holds = false, ltl_holds = false;
      const double i = c.ok ? c.check(invariant(shape, n), Prop_Invar, invar_holds) : 0;
      const double l = c.ok ? c.check(ltl(shape), Prop_Ltl, ltl_holds) : 0;
      if (!c.ok || !invar_holds || !ltl_holds) {
        st.SkipWithError("the model does not build or a property is not found true");
        return;
      }
      invar_s += i;
      ltl_s += l;
      run = i + l;
    }
    Checked fresh(shape, n);
    image_s += fresh.reach(states);
    st.SetIterationTime(run);
  }
  const double runs = static_cast<double>(st.iterations());
  st.counters["states"] = states;
  st.counters["invar_s"] = invar_s / runs;
  st.counters["ltl_s"] = ltl_s / runs;
  st.counters["check_s"] = (invar_s + ltl_s) / runs;
  st.counters["image_s"] = image_s / runs;
  st.counters["image_ratio"] = invar_s + ltl_s > 0 ? image_s / (invar_s + ltl_s) : 0;
  st.counters["invar_image_ratio"] = invar_s > 0 ? image_s / invar_s : 0;
}

BENCHMARK(BM_BddCheck)
    ->ArgsProduct({{bench_models::RING}, {4, 8, 16, 24, 32}})
    ->ArgsProduct({{bench_models::COUNTERS}, {4, 8, 12, 16}})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
