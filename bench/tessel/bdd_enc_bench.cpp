// Evaluation of a generated model's expressions into BDDs by the BDD
// encoder, at N = 10^4 and 2 * 10^4 variables. The model declares N/2
// range variables 0..3 and N/2 Booleans and N defines, each an expression of
// about ten operators over neighbouring variables (10^5 sub-expressions at
// N = 10^4). Reading, flattening and the start-up are not timed.
//   BM_EncodeVariables: committing the model to the Boolean and BDD
//     encoders; "time_per_variable".
//   BM_ExprToBdd: evaluating every define into a BDD on a fresh encoder;
//     "time_per_expression".
//   BM_LayerRounds: with every define evaluated (the encoder's cache full),
//     rounds of a layer of one Boolean variable made, committed to both
//     encoders, its variable evaluated, and the layer removed again, as
//     monitors and tableaux come and go; "time_per_round".
// Doubling the model should no more than double the total time: the
// per-variable and per-expression figures should stay level.
#include "tessel/core/cinit/cinit.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Writes the model with n variables to a temporary file; returns its path.
std::string generated_model(int n) {
  char path[] = "/tmp/bdd_enc_benchXXXXXX";
  const int fd = mkstemp(path);
  close(fd);
  std::ofstream out(path);
  const int half = n / 2;
  out << "MODULE main\nVAR\n";
  for (int i = 0; i < half; ++i)
    out << "  v" << i << " : 0..3;\n  b" << i << " : boolean;\n";
  out << "DEFINE\n";
  for (int i = 0; i < n; ++i) {
    const int k = i % half;
    const int j = (k + 1) % half;
    const int l = (k + 2) % half;
    out << "  d" << i << " := (v" << k << " + 1 = v" << j << ") & (b" << k << " | v" << l
        << " < 2) & !(v" << k << " = " << i % 4 << " -> b" << j << ");\n";
  }
  return path;
}

// A started framework with the model read and flattened.
struct Model {
  explicit Model(const std::string& path) : env(TesselEnv_create()) {
    CInit_init(env);
    ErrorMgr_ptr em = TesselEnv_errors(env);
    int result = 1;
    if (ErrorMgr_protect(em, [&] {
          if (Parser_read_model(env, path.c_str()) == 0)
            result = CompileFlatten_flatten_smv(env, true);
        }) != 0)
      result = 1;
    ok = result == 0;
    st = TesselEnv_symb_table(env);
  }
  ~Model() {
    CInit_end(env);
    TesselEnv_destroy(env);
  }
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  node_ptr define(int i) {
    std::string s = "d" + std::to_string(i);
    NodeMgr_ptr nm = TesselEnv_nodes(env);
    node_ptr atom = NodeMgr_find_node(
        nm, ATOM, NODE_PTR(UStringMgr_find_string(TesselEnv_strings(env), s.c_str())), Nil);
    return NodeMgr_find_node(nm, DOT, Nil, atom);
  }

  TesselEnv_ptr env;
  SymbTable_ptr st = nullptr;
  bool ok = false;
};

// The Boolean and BDD encoders of a model, with the model committed.
struct Encoders {
  explicit Encoders(Model& m) : benc(BoolEnc_create(m.st)) {
    BaseEnc_commit_layer(BASE_ENC(benc), "model");
    enc = BddEnc_create(m.st, benc, TesselEnv_dd_vars(m.env), nullptr);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
  }
  ~Encoders() {
    BddEnc_destroy(enc);
    BoolEnc_destroy(benc);
  }
  Encoders(const Encoders&) = delete;
  Encoders& operator=(const Encoders&) = delete;

  BoolEnc_ptr benc;
  BddEnc_ptr enc = nullptr;
};

// Runs the timed part on a fresh model of n variables in each iteration:
// timed(model, encoders) when the encoders are made untimed, else
// timed(model, nullptr) and the encoders are left to it. The counter is the
// time per item.
template <typename Timed>
void run(benchmark::State& state, const char* counter, bool encode_untimed, Timed timed) {
  const int n = static_cast<int>(state.range(0));
  const std::string path = generated_model(n);
  for (auto _ : state) {
    state.PauseTiming();
    {
      Model m(path);
      if (!m.ok) state.SkipWithError("the model was not read and flattened");
      Encoders* e = encode_untimed ? new Encoders(m) : nullptr;
      state.ResumeTiming();
      timed(m, e);
      state.PauseTiming();
      delete e;
    }
    state.ResumeTiming();
  }
  state.counters[counter] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  std::remove(path.c_str());
}

void BM_EncodeVariables(benchmark::State& state) {
  run(state, "time_per_variable", false, [](Model& m, Encoders*) { Encoders e(m); });
}

void BM_ExprToBdd(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  run(state, "time_per_expression", true, [n](Model& m, Encoders* e) {
    DDMgr_ptr dd = BddEnc_get_dd_manager(e->enc);
    for (int i = 0; i < n; ++i)
      bdd_free(dd, BddEnc_expr_to_bdd(e->enc, m.define(i), Nil));
  });
}

void BM_LayerRounds(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int rounds = 20;
  const std::string path = generated_model(n);
  for (auto _ : state) {
    state.PauseTiming();
    {
      Model m(path);
      if (!m.ok) state.SkipWithError("the model was not read and flattened");
      Encoders e(m);
      DDMgr_ptr dd = BddEnc_get_dd_manager(e.enc);
      for (int i = 0; i < n; ++i)
        bdd_free(dd, BddEnc_expr_to_bdd(e.enc, m.define(i), Nil));
      NodeMgr_ptr nm = TesselEnv_nodes(m.env);
      state.ResumeTiming();
      for (int r = 0; r < rounds; ++r) {
        const std::string name = "bench_x" + std::to_string(r);
        node_ptr var = NodeMgr_find_node(
            nm, DOT, Nil,
            NodeMgr_find_node(
                nm, ATOM, NODE_PTR(UStringMgr_find_string(TesselEnv_strings(m.env), name.c_str())),
                Nil));
        SymbLayer_ptr layer = SymbTable_create_layer(m.st, "bench_round", SYMB_LAYER_POS_DEFAULT);
        SymbLayer_declare_state_var(layer, var, SymbType_create(m.env, SYMB_TYPE_BOOLEAN, Nil));
        BaseEnc_commit_layer(BASE_ENC(e.benc), "bench_round");
        BaseEnc_commit_layer(BASE_ENC(e.enc), "bench_round");
        bdd_free(dd, BddEnc_expr_to_bdd(e.enc, var, Nil));
        BaseEnc_remove_layer(BASE_ENC(e.enc), "bench_round");
        BaseEnc_remove_layer(BASE_ENC(e.benc), "bench_round");
        SymbTable_remove_layer(m.st, layer);
      }
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.counters["time_per_round"] = benchmark::Counter(
      static_cast<double>(rounds),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  std::remove(path.c_str());
}

BENCHMARK(BM_EncodeVariables)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_ExprToBdd)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_LayerRounds)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace
