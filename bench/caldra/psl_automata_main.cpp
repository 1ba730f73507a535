// The Büchi automata of random LTL formulas (size 15 to 25 over the
// propositions a, b, c; not, and, or, implies, X, G, F, U, V): the PSL
// translation into sugar automata followed by their expansion into
// nondeterministic Büchi automata, against lbt on the same formulas, in one
// run (own main; prints the processor seconds of each side, lbt's as its
// finished children, and their ratio).
//
//   psl_automata_bench [FORMULAS] [SEED] [LIMIT] [SIZES] [RELATION]
//
// With LIMIT, the formulas whose alternating automaton has more than LIMIT
// locations are left out on both sides (the breakpoint expansion grows
// exponentially in the locations of nested untils and releases); the
// locations are counted with the simulation relation of passes, so that a
// limit keeps the same formulas whichever relation is measured. With
// SIZES, a file name ("-" for none), each formula's line there gives its
// number in the generated sequence, its alternating automaton's locations,
// the expansion's locations and edges (to compare the automata of two
// builds) and its processor seconds. RELATION is the simulation relation
// the translation and the expansion reduce with: "greatest" (the default)
// or "passes".
#include "bench_time.h"

#include "caldra/core/sugar/sugarAutomaton.h"
#include "caldra/core/sugar/sugarTessel.h"
#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/node.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Formula {
  node_ptr psl;
  std::string lbt; // prefix form
};

class Generator {
public:
  Generator(TesselEnv_ptr env, unsigned seed) : env_(env), seed_(seed) {}

  // A formula of exactly size operators and propositions.
  Formula make(int size) {
    if (size <= 1) {
      const int p = static_cast<int>(rnd(3));
      static const char* const names[] = {"a", "b", "c"};
      return {sym_intern(env_, names[p]), "p" + std::to_string(p)};
    }
    const unsigned pick = rnd(size >= 3 ? 9 : 4);
    static const int unary[] = {NOT, PSL_X, PSL_ALWAYS, PSL_EVENTUALLY_STRONG};
    static const char* const unaryText[] = {"!", "X", "G", "F"};
    static const int binary[] = {AND, OR, IMPLIES, PSL_UNTIL_STRONG, RELEASES};
    static const char* const binaryText[] = {"&", "|", "i", "U", "V"};
    if (pick < 4) {
      Formula f = make(size - 1);
      return {node(unary[pick], f.psl, Nil), std::string(unaryText[pick]) + " " + f.lbt};
    }
    const int left = 1 + static_cast<int>(rnd(static_cast<unsigned>(size - 2)));
    Formula l = make(left), r = make(size - 1 - left);
    return {node(binary[pick - 4], l.psl, r.psl),
            std::string(binaryText[pick - 4]) + " " + l.lbt + " " + r.lbt};
  }

private:
  unsigned rnd(unsigned n) {
    seed_ = seed_ * 1103515245u + 12345u;
    return (seed_ >> 16) % n;
  }
  node_ptr node(int type, node_ptr l, node_ptr r) {
    return NodeMgr_find_node(TesselEnv_nodes(env_), type, l, r);
  }
  TesselEnv_ptr env_;
  unsigned seed_;
};

// Runs lbt on the formula's text, its automaton thrown away. The child is
// spawned without copying this process's memory, so that its processor
// time does not grow with the automata this side has built.
bool runLbt(const std::string& text) {
  char path[] = "/tmp/wardex_lbt_benchXXXXXX";
  const int fd = mkstemp(path);
  const std::string line = text + "\n";
  const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  if (!written) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, path, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char name[] = "lbt";
  char* const args[] = {name, nullptr};
  pid_t pid = 0;
  const bool spawned = posix_spawnp(&pid, "lbt", &actions, nullptr, args, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned) waitpid(pid, &status, 0);
  unlink(path);
  return spawned && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 500;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1u;
  TesselCore_init_data();
  TesselEnv_ptr env = TesselEnv_create();
  TesselCore_init(env, nullptr, 0);
  Generator gen(env, seed);
  const int limit = argc > 3 ? std::atoi(argv[3]) : 0;
  const bool sizesWanted = argc > 4 && std::strcmp(argv[4], "-") != 0;
  std::FILE* sizes = sizesWanted ? std::fopen(argv[4], "w") : nullptr;
  if (sizesWanted && sizes == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", argv[4]);
    return 1;
  }
  SugarAutomataSettings measured = Sugar_AutomataGetSettings();
  if (argc > 5 && std::strcmp(argv[5], "passes") == 0)
    measured.simulation = SUGAR_SIMULATION_PASSES;
  else if (argc > 5 && std::strcmp(argv[5], "greatest") != 0) {
    std::fprintf(stderr, "unknown relation %s (greatest or passes)\n", argv[5]);
    return 1;
  }
  SugarAutomataSettings selection = measured;
  selection.simulation = SUGAR_SIMULATION_PASSES;
  Sugar_AutomataSetSettings(selection);
  std::vector<Formula> formulas;
  std::vector<int> numbers; // of the formulas kept, in the generated sequence
  int skipped = 0;
  for (int i = 0; i < count; ++i) {
    Formula f = gen.make(15 + i % 11);
    if (limit > 0) {
      SugarAutomaton_ptr a = Sugar_TesselAutomatonGenerate(env, f.psl);
      const bool big = lsLength(a->nodes) > limit;
      Sugar_AutomatonFree(a);
      if (big) {
        ++skipped;
        continue;
      }
    }
    numbers.push_back(i);
    formulas.push_back(f);
  }
  Sugar_AutomataSetSettings(measured);

  const double s0 = bench_support::cpu(RUSAGE_SELF);
  long locations = 0;
  for (size_t k = 0; k < formulas.size(); ++k) {
    const Formula& f = formulas[k];
    const double f0 = sizes != nullptr ? bench_support::cpu(RUSAGE_SELF) : 0;
    SugarAutomaton_ptr a = Sugar_TesselAutomatonGenerate(env, f.psl);
    SugarAutomaton_ptr x = nullptr;
    try {
      x = Sugar_AutomatonExpand(a);
    } catch (const SugarExpansionRefused& refusal) {
      rusage self{};
      getrusage(RUSAGE_SELF, &self);
      std::fprintf(stderr,
                   "the expansion of formula %d passed its bound of %lld states, edges and "
                   "pending edge choices after %.3f s (peak resident %.1f MB); give a smaller "
                   "limit\n",
                   numbers[k], refusal.limit, bench_support::cpu(RUSAGE_SELF) - s0,
                   static_cast<double>(self.ru_maxrss) / 1024.0);
      Sugar_AutomatonFree(a);
      if (sizes != nullptr) std::fclose(sizes);
      return 1;
    }
    locations += lsLength(x->nodes);
    if (sizes != nullptr)
      std::fprintf(sizes, "%d %d %d %d %.3f\n", numbers[k], lsLength(a->nodes), lsLength(x->nodes),
                   lsLength(x->edges), bench_support::cpu(RUSAGE_SELF) - f0);
    Sugar_AutomatonFree(x);
    Sugar_AutomatonFree(a);
  }
  const double ours = bench_support::cpu(RUSAGE_SELF) - s0;
  if (sizes != nullptr) std::fclose(sizes);
  rusage self{};
  getrusage(RUSAGE_SELF, &self); // before lbt runs: this side's peak alone

  const double c0 = bench_support::cpu(RUSAGE_CHILDREN);
  for (const Formula& f : formulas)
    if (!runLbt(f.lbt)) {
      std::fprintf(stderr, "lbt failed on %s\n", f.lbt.c_str());
      return 1;
    }
  const double peer = bench_support::cpu(RUSAGE_CHILDREN) - c0;
  std::printf("formulas %zu (%d left out), expanded locations %ld\n", formulas.size(), skipped,
              locations);
  std::printf("sugar translation + expansion: %.3f s (peak resident %.1f MB)\nlbt: %.3f s\n"
              "ratio: %.2f\n",
              ours, static_cast<double>(self.ru_maxrss) / 1024.0, peer,
              peer > 0 ? ours / peer : 0.0);
  return 0;
}
