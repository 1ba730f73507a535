// The automata of a generated set of SEREs (concatenation, fusion, or, the
// two conjunctions, star, plus over the propositions a, b, c) and their
// emptiness, built by the sugar algebra (from sugar expression trees) and by
// the framework's automata package (from the PSL reader's trees, read
// before the clock starts), in one run (own main, prints the processor
// seconds of each side, medians of the runs, the total ratio, and how many
// automata each side found empty).
//
//   sere_automata_bench [SERES] [RUNS]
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
// node is reachable from an initial one.
bool sugarEmpty(SugarAutomaton_ptr a) {
  std::vector<SugarAutomatonNode_ptr> work;
  std::vector<SugarAutomatonNode_ptr> seen;
  auto visit = [&](SugarAutomatonNode_ptr n) {
    for (auto* s : seen)
      if (s == n) return;
    seen.push_back(n);
    work.push_back(n);
  };
  for (int i = 0; i < array_n(a->initial); ++i) {
    array_t* c = array_fetch(array_t*, a->initial, i);
    for (int j = 0; j < array_n(c); ++j)
      visit(array_fetch(SugarAutomatonNode_ptr, c, j));
  }
  while (!work.empty()) {
    SugarAutomatonNode_ptr n = work.back();
    work.pop_back();
    if (SugarAutomatonLocIsAccepting(a, n) != 0) return false;
    for (lsElem* e = n->out_edges->top; e != nullptr; e = e->nextPtr)
      for (lsElem* d = static_cast<SugarAutomatonEdge_ptr>(e->userData)->dests->top; d != nullptr;
           d = d->nextPtr)
        visit(static_cast<SugarAutomatonNode_ptr>(d->userData));
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 3000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  TesselEnv_ptr env = frameworkWithModel();
  AutomataManager_ptr manager = AutomataManager_create(env);
  std::deque<sere_oracle::Sere> seres;
  std::vector<node_ptr> trees;
  for (unsigned seed = 1; static_cast<int>(seres.size()) < count; ++seed) {
    sere_oracle::Sere s(seed * 2654435761u, 3, 4);
    if (s.text().empty()) continue;
    trees.push_back(frameworkSere(env, s.text()));
    seres.push_back(std::move(s));
  }
  std::vector<double> sugar, framework;
  int sugarEmpties = 0, frameworkEmpties = 0;
  for (int r = 0; r < runs; ++r) {
    sugarEmpties = frameworkEmpties = 0;
    double t0 = bench_support::cpu(RUSAGE_SELF);
    for (sere_oracle::Sere& s : seres) {
      SugarAutomaton_ptr a = Sugar_AutomatonGenerate(env, s.tree());
      sugarEmpties += sugarEmpty(a) ? 1 : 0;
      Sugar_AutomatonFree(a);
    }
    double t1 = bench_support::cpu(RUSAGE_SELF);
    sugar.push_back(t1 - t0);
    t0 = bench_support::cpu(RUSAGE_SELF);
    for (node_ptr t : trees) {
      Automaton_ptr a = Automaton_create_from_sere(manager, t);
      frameworkEmpties += Automaton_emptyness_check(manager, a) ? 1 : 0;
      Automaton_destroy(a);
    }
    t1 = bench_support::cpu(RUSAGE_SELF);
    framework.push_back(t1 - t0);
  }
  const double s = bench_support::median(sugar);
  const double f = bench_support::median(framework);
  std::printf("%d SEREs, medians of %d runs (processor seconds)\n", count, runs);
  std::printf("  sugar algebra:      %8.3f  (%d empty)\n", s, sugarEmpties);
  std::printf("  framework automata: %8.3f  (%d empty)\n", f, frameworkEmpties);
  std::printf("  ratio sugar / framework: %.3f\n", f > 0 ? s / f : 0.0);
  AutomataManager_destroy(manager);
  TesselCore_quit(env);
  TesselEnv_destroy(env);
  TesselCore_free_data();
  return sugarEmpties == frameworkEmpties ? 0 : 1;
}
