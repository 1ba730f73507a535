// Throughput of the two interning tables every later stage leans on: the
// node manager's hash-consing (NodeMgr_find_node) and the unique-string
// table (UStringMgr_find_string). Each is measured on hits (the common case:
// rebuilding an expression that exists) and on inserts into a fresh table
// (growth included), and set beside a std::unordered_set doing the same
// interning, the ratio to read. Rates are in items per second
// ("items_per_second", and the "Mops" counter in millions per second).
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/UStringMgr.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kLeaves = 1 << 10; // distinct NUMBER leaves

void report(benchmark::State& state, std::int64_t per_iteration) {
  const std::int64_t ops = static_cast<std::int64_t>(state.iterations()) * per_iteration;
  state.SetItemsProcessed(ops);
  state.counters["Mops"] =
      benchmark::Counter(static_cast<double>(ops) / 1e6, benchmark::Counter::kIsRate);
}

// Builds count distinct AND nodes over NUMBER leaves: node i is
// AND(leaf(i mod L), leaf(i / L)), so every node is new and the leaves are
// shared.
void build_nodes(NodeMgr_ptr nm, std::int64_t count, std::vector<node_ptr>* out) {
  std::vector<node_ptr> leaves(kLeaves);
  for (int i = 0; i < kLeaves; ++i)
    leaves[i] = NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(i), Nil);
  for (std::int64_t i = 0; i < count; ++i) {
    node_ptr n = NodeMgr_find_node(nm, AND, leaves[i % kLeaves], leaves[(i / kLeaves) % kLeaves]);
    if (out != nullptr) out->push_back(n);
  }
}

void BM_NodeFindNode_Hit(benchmark::State& state) {
  const auto count = state.range(0);
  TesselEnv_ptr env = TesselEnv_create();
  NodeMgr_ptr nm = NodeMgr_create(env);
  std::vector<node_ptr> nodes;
  build_nodes(nm, count, &nodes);
  for (auto _ : state) {
    for (node_ptr n : nodes)
      benchmark::DoNotOptimize(NodeMgr_find_node(nm, n->type, car(n), cdr(n)));
  }
  report(state, count);
  NodeMgr_destroy(nm);
  TesselEnv_destroy(env);
}
BENCHMARK(BM_NodeFindNode_Hit)->Arg(1 << 12)->Arg(1 << 18);

void BM_NodeFindNode_Insert(benchmark::State& state) {
  const auto count = state.range(0);
  TesselEnv_ptr env = TesselEnv_create();
  for (auto _ : state) {
    NodeMgr_ptr nm = NodeMgr_create(env);
    build_nodes(nm, count, nullptr);
    NodeMgr_destroy(nm);
  }
  report(state, count + kLeaves);
  TesselEnv_destroy(env);
}
BENCHMARK(BM_NodeFindNode_Insert)->Arg(1 << 12)->Arg(1 << 18);

// The same interning with a standard hash set of (type, left, right).
struct NodeKey {
  int type;
  const void* left;
  const void* right;
  bool operator==(const NodeKey&) const = default;
};
struct NodeKeyHash {
  std::size_t operator()(const NodeKey& k) const {
    std::size_t h = std::hash<const void*>()(k.left);
    h = h * 31 + std::hash<const void*>()(k.right);
    return h * 31 + static_cast<std::size_t>(k.type);
  }
};

void BM_StdSetNodes_Insert(benchmark::State& state) {
  const auto count = state.range(0);
  for (auto _ : state) {
    std::unordered_set<NodeKey, NodeKeyHash> table;
    std::vector<const void*> leaves(kLeaves);
    for (int i = 0; i < kLeaves; ++i)
      leaves[i] = &*table.insert({NUMBER, NODE_FROM_INT(i), nullptr}).first;
    for (std::int64_t i = 0; i < count; ++i)
      benchmark::DoNotOptimize(
          &*table.insert({AND, leaves[i % kLeaves], leaves[(i / kLeaves) % kLeaves]}).first);
  }
  report(state, count + kLeaves);
}
BENCHMARK(BM_StdSetNodes_Insert)->Arg(1 << 12)->Arg(1 << 18);

std::vector<std::string> identifiers(std::int64_t count) {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i)
    names.push_back("module_" + std::to_string(i % 97) + ".var_" + std::to_string(i));
  return names;
}

void BM_UStringFind_Hit(benchmark::State& state) {
  const auto names = identifiers(state.range(0));
  UStringMgr_ptr m = UStringMgr_create();
  for (const auto& s : names)
    UStringMgr_find_string(m, s.c_str());
  for (auto _ : state) {
    for (const auto& s : names)
      benchmark::DoNotOptimize(UStringMgr_find_string(m, s.c_str()));
  }
  report(state, static_cast<std::int64_t>(names.size()));
  UStringMgr_destroy(m);
}
BENCHMARK(BM_UStringFind_Hit)->Arg(1 << 12)->Arg(1 << 18);

void BM_UStringFind_Insert(benchmark::State& state) {
  const auto names = identifiers(state.range(0));
  for (auto _ : state) {
    UStringMgr_ptr m = UStringMgr_create();
    for (const auto& s : names)
      benchmark::DoNotOptimize(UStringMgr_find_string(m, s.c_str()));
    UStringMgr_destroy(m);
  }
  report(state, static_cast<std::int64_t>(names.size()));
}
BENCHMARK(BM_UStringFind_Insert)->Arg(1 << 12)->Arg(1 << 18);

void BM_StdSetStrings_Insert(benchmark::State& state) {
  const auto names = identifiers(state.range(0));
  for (auto _ : state) {
    std::unordered_set<std::string> table;
    for (const auto& s : names)
      benchmark::DoNotOptimize(&*table.insert(s).first);
  }
  report(state, static_cast<std::int64_t>(names.size()));
}
BENCHMARK(BM_StdSetStrings_Insert)->Arg(1 << 12)->Arg(1 << 18);

} // namespace
