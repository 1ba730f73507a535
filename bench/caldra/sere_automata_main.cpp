// The automata of a generated set of SEREs (concatenation, fusion, or, the
// two conjunctions, star, plus over the propositions a, b, c) and their
// emptiness, built by the sugar algebra (from sugar expression trees) and by
// the framework's automata package (from the PSL reader's trees, read
// before the clock starts), in one run (own main, prints the processor
// seconds of each side and their ratio, medians of the runs, and how many
// automata each side found empty; exits 1 when the two disagree).
//
//   sere_automata_bench [SERES] [RUNS] [DEPTH]
#include "bench_time.h"
#include "caldra/sugar/sere_oracle.h"

#include "caldra/core/sugar/sugarAutomaton.h"
#include "caldra/core/sugar/sugarExpression.h"
#include "caldra/core/sugar/sugarUtils.h"
#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/automata/Automaton.h"
#include "tessel/core/automata/AutomatonSere.h"
#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/enc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/node.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <sys/resource.h>

namespace {

// The framework started with a model of the propositions and its encodings.
TesselEnv_ptr frameworkWithModel() {
  TesselCore_init_data();
  TesselEnv_ptr env = TesselEnv_create();
  TesselCore_init(env, nullptr, 0);
  const std::string model = "MODULE main\nVAR a : boolean; b : boolean; c : boolean;\n";
  char path[] = "/tmp/wardex_sere_benchXXXXXX";
  const int fd = mkstemp(path);
  const bool written = write(fd, model.data(), model.size()) == static_cast<ssize_t>(model.size());
  close(fd);
  if (!written || Parser_ReadSMVFromFile(env, path) != 0 ||
      CompileFlatten_flatten_smv(env, false) != 0) {
    std::fprintf(stderr, "cannot read the model\n");
    std::exit(1);
  }
  unlink(path);
  Enc_init_bool_encoding(env);
  BaseEnc_commit_layer(BASE_ENC(TesselEnv_bool_enc(env)), "model");
  Enc_init_bdd_encoding(env, nullptr);
  BaseEnc_commit_layer(BASE_ENC(TesselEnv_bdd_enc(env)), "model");
  return env;
}

node_ptr modelNames(NodeMgr_ptr nodes, node_ptr n) {
  if (n == Nil) return n;
  if (node_get_type(n) == ATOM) return NodeMgr_find_node(nodes, DOT, Nil, n);
  if (psl_node_is_leaf(n)) return n;
  return NodeMgr_find_node(nodes, node_get_type(n), modelNames(nodes, car(n)),
                           modelNames(nodes, cdr(n)));
}

node_ptr frameworkSere(TesselEnv_ptr env, const std::string& text) {
  const std::string whole = "sequence {" + text + "}";
  const char* words[] = {whole.c_str()};
  node_ptr tree = Nil;
  if (Parser_read_psl_from_string(env, 1, words, &tree) != 0) {
    std::fprintf(stderr, "cannot read %s\n", text.c_str());
    std::exit(1);
  }
  return modelNames(TesselEnv_nodes(env), tree);
}

// Finite-word emptiness of a nondeterministic sugar automaton: no accepting
// node is reachable from an initial one (the accepting nodes are marked in
// aux, the reached ones in mark).
bool sugarEmpty(SugarAutomaton_ptr a) {
  static char seen;
  std::vector<SugarAutomatonNode_ptr> work;
  for (lsElem* e = a->nodes->top; e != nullptr; e = e->nextPtr)
    static_cast<SugarAutomatonNode_ptr>(e->userData)->mark = nullptr;
  auto visit = [&](SugarAutomatonNode_ptr n) {
    if (n->mark != nullptr) return;
    n->mark = &seen;
    work.push_back(n);
  };
  for (int i = 0; i < array_n(a->initial); ++i) {
    array_t* c = array_fetch(array_t*, a->initial, i);
    for (int j = 0; j < array_n(c); ++j)
      visit(array_fetch(SugarAutomatonNode_ptr, c, j));
  }
  for (int i = 0; i < array_n(a->accepting); ++i)
    array_fetch(SugarAutomatonNode_ptr, a->accepting, i)->aux = &seen;
  bool empty = true;
  while (!work.empty() && empty) {
    SugarAutomatonNode_ptr n = work.back();
    work.pop_back();
    empty = n->aux != &seen;
    for (lsElem* e = n->out_edges->top; e != nullptr; e = e->nextPtr)
      for (lsElem* d = static_cast<SugarAutomatonEdge_ptr>(e->userData)->dests->top; d != nullptr;
           d = d->nextPtr)
        visit(static_cast<SugarAutomatonNode_ptr>(d->userData));
  }
  return empty;
}

} // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 8000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
  const int depth = argc > 3 ? std::atoi(argv[3]) : 4;
  TesselEnv_ptr env = frameworkWithModel();
  AutomataManager_ptr manager = AutomataManager_create(env);
  std::deque<sere_oracle::Sere> seres;
  std::vector<node_ptr> trees;
  for (unsigned seed = 1; static_cast<int>(seres.size()) < count; ++seed) {
    sere_oracle::Sere s(seed * 2654435761u, 3, depth);
    if (s.text().empty()) continue;
    trees.push_back(frameworkSere(env, s.text()));
    seres.push_back(std::move(s));
  }
  // Each run goes through the SEREs in chunks, the two sides taking turns
  // to go first, so that a change of the machine's load falls on both.
  const size_t chunk = 250;
  std::vector<double> sugar, framework, ratios;
  int sugarEmpties = 0, frameworkEmpties = 0;
  for (int r = 0; r < runs; ++r) {
    sugarEmpties = frameworkEmpties = 0;
    double ts = 0, tf = 0;
    for (size_t from = 0; from < seres.size(); from += chunk) {
      const size_t to = std::min(seres.size(), from + chunk);
      auto sugarSide = [&] {
        const double t0 = bench_support::cpu(RUSAGE_SELF);
        for (size_t i = from; i < to; ++i) {
          SugarAutomaton_ptr a = Sugar_AutomatonGenerate(env, seres[i].tree());
          sugarEmpties += sugarEmpty(a) ? 1 : 0;
          Sugar_AutomatonFree(a);
        }
        ts += bench_support::cpu(RUSAGE_SELF) - t0;
      };
      auto frameworkSide = [&] {
        const double t0 = bench_support::cpu(RUSAGE_SELF);
        for (size_t i = from; i < to; ++i) {
          Automaton_ptr a = Automaton_create_from_sere(manager, trees[i]);
          frameworkEmpties += Automaton_emptyness_check(manager, a) ? 1 : 0;
          Automaton_destroy(a);
        }
        tf += bench_support::cpu(RUSAGE_SELF) - t0;
      };
      if ((from / chunk + static_cast<size_t>(r)) % 2 == 0) {
        sugarSide();
        frameworkSide();
      } else {
        frameworkSide();
        sugarSide();
      }
    }
    sugar.push_back(ts);
    framework.push_back(tf);
    ratios.push_back(tf > 0 ? ts / tf : 0.0);
  }
  std::printf("%d SEREs of depth %d, medians of %d runs (processor seconds)\n", count, depth, runs);
  std::printf("  sugar algebra:      %8.3f  (%d empty)\n", bench_support::median(sugar),
              sugarEmpties);
  std::printf("  framework automata: %8.3f  (%d empty)\n", bench_support::median(framework),
              frameworkEmpties);
  std::printf("  ratio sugar / framework: %.3f\n", bench_support::median(ratios));
  AutomataManager_destroy(manager);
  TesselCore_quit(env);
  TesselEnv_destroy(env);
  TesselCore_free_data();
  return sugarEmpties == frameworkEmpties ? 0 : 1;
}
