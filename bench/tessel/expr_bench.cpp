// Throughput of the expression manager's recursive simplifier and of the
// type checker over one large generated expression (about 10^5 nodes): a
// balanced conjunction of comparisons over declared boolean and word
// variables with constant sub-expressions to fold, and a right-nested chain
// of 10^5 conjunctions (the deep case). Both services memoise per symbol
// table, so each iteration builds a fresh environment (not timed) and
// measures one cold pass. Rates are in expression nodes per second
// ("items_per_second").
#include "support/tessel_startup.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/compile/ExprMgr.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kVars = 64;

// A framework environment with the packages the two services stand on, a
// symbol table holding kVars boolean and kVars 8-bit word variables, and an
// expression manager.
class Env {
public:
  Env() {
    up.start(WordNumber_init, WordNumber_quit);
    up.start(SymbTablePkg_init, SymbTablePkg_quit);
    nm = NODE_MGR(TesselEnv_get_value(env, ENV_NODE_MGR));
    st = SymbTablePkg_get_symb_table(env);
    em = ExprMgr_create(env);
    TesselEnv_set_value(env, ENV_EXPR_MANAGER, em);
    SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    auto* strings = static_cast<UStringMgr_ptr>(TesselEnv_get_value(env, USTRING_MGR_KEY));
    for (int i = 0; i < kVars; ++i) {
      std::string index = std::to_string(i);
      node_ptr b = name(strings, std::string("b").append(index));
      node_ptr w = name(strings, std::string("w").append(index));
      SymbLayer_declare_state_var(layer, b, SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
      SymbLayer_declare_state_var(layer, w,
                                  SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD, number(8)));
      bools.push_back(b);
      words.push_back(w);
    }
  }
  ~Env() {
    TesselEnv_remove_value(env, ENV_EXPR_MANAGER);
    ExprMgr_destroy(em);
  }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

  node_ptr number(int v) { return NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(v), Nil); }
  node_ptr node(int type, node_ptr l, node_ptr r) { return NodeMgr_find_node(nm, type, l, r); }

  // Term i: (w_a + (i mod 7) * 2 = w_b) | (b_c & i + 1 > i), about 14 nodes
  // with a constant comparison that folds to TRUE.
  node_ptr term(int i) {
    auto* words_mgr = WORD_NUMBER_MGR(TesselEnv_get_value(env, WORD_NUMBER_MGR_KEY));
    node_ptr k = node(
        NUMBER_UNSIGNED_WORD,
        reinterpret_cast<node_ptr>(WordNumberMgr_integer_to_word_number(words_mgr, (i % 7) * 2, 8)),
        Nil);
    node_ptr sum = node(PLUS, words[i % kVars], k);
    node_ptr eq = node(EQUAL, sum, words[(i * 7 + 3) % kVars]);
    node_ptr fold = node(GT, node(PLUS, number(i), number(1)), number(i));
    return node(OR, eq, node(AND, bools[(i * 13 + 5) % kVars], fold));
  }
  // A balanced conjunction of count terms.
  node_ptr balanced(int lo, int hi) {
    if (hi - lo == 1) return term(lo);
    const int mid = lo + (hi - lo) / 2;
    return node(AND, balanced(lo, mid), balanced(mid, hi));
  }
  // A right-nested chain of count conjunctions of boolean variables and
  // foldable comparisons.
  node_ptr chain(int count) {
    node_ptr e = bools[0];
    for (int i = 0; i < count; ++i)
      e = node(AND, i % 2 == 0 ? bools[i % kVars] : node(LE, number(i), number(i + 1)), e);
    return e;
  }

  test_support::TesselStartup up;
  TesselEnv_ptr env = up.env;
  NodeMgr_ptr nm;
  SymbTable_ptr st;
  ExprMgr_ptr em;
  std::vector<node_ptr> bools;
  std::vector<node_ptr> words;

private:
  node_ptr name(UStringMgr_ptr strings, const std::string& s) {
    node_ptr a = NodeMgr_find_node(
        nm, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, s.c_str())), Nil);
    return NodeMgr_find_node(nm, DOT, Nil, a);
  }
};

constexpr int kTerms = 7000; // about 10^5 nodes
constexpr int kNodesPerTerm = 14;
constexpr int kChain = 100000;

enum class Shape { Balanced, Chain };

template <typename Run> void measure(benchmark::State& state, Shape shape, Run run) {
  const std::int64_t nodes = shape == Shape::Balanced
                                 ? std::int64_t{kTerms} * kNodesPerTerm + kTerms - 1
                                 : std::int64_t{kChain} * 2;
  for (auto _ : state) {
    state.PauseTiming();
    Env* env = new Env();
    node_ptr e = shape == Shape::Balanced ? env->balanced(0, kTerms) : env->chain(kChain);
    state.ResumeTiming();
    benchmark::DoNotOptimize(run(*env, e));
    state.PauseTiming();
    delete env;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * nodes);
}

void BM_Simplify(benchmark::State& state) {
  measure(state, static_cast<Shape>(state.range(0)),
          [](Env& env, node_ptr e) { return ExprMgr_simplify(env.em, env.st, e); });
}

void BM_TypeCheck(benchmark::State& state) {
  measure(state, static_cast<Shape>(state.range(0)), [](Env& env, node_ptr e) {
    return TypeChecker_get_expression_type(SymbTable_get_type_checker(env.st), e, Nil);
  });
}

BENCHMARK(BM_Simplify)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
