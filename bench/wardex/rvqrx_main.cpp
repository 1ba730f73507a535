// Heartbeats of the SMT monitor against a reference monitor over z3, in
// one run. The model has 30 integer variables (each keeps its value, grows
// by one or copies its neighbour; x0 may also fall), the property is
// G (x0 >= 0), and a stream of 10^3 full observations follows a simulated
// run in which x0 falls below 0 late. The reference asks each side's
// question on the same unrolling: one `z3 -in` per side holds the observed
// path incrementally (loop selectors into a shared loop state), and each
// heartbeat checks for a lasso that closes up to the depth past the last
// observation (up to 10 steps at depth 0, where the monitor decides what
// its short search leaves open by IC3-IPA),
// the positive side with x0 >= 0 everywhere, the negative one with x0 < 0
// somewhere; a side without one is dead until the end. Both monitors must
// give the same verdict at every step. Time: processor seconds, the
// monitor's in this process, the reference's own plus z3's as finished
// children.
//
//   rvqrx_bench [STEPS [DEPTH...]]   (default 1000 steps, depths 0 and 5)
#include "bench_time.h"
#include "caldra/caldra_bench_env.h"
#include "support/subprocess.h"

#include "wardex/core/rvqrx/rvQrx.h"

#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/prob/PropDbAccessor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kVars = 30;

std::string var(int i, int t) {
  return "x" + std::to_string(i) + "_" + std::to_string(t);
}

std::string model_text() {
  std::string m = "MODULE main VAR";
  for (int i = 0; i < kVars; ++i)
    m += " x" + std::to_string(i) + " : integer;";
  m += "\nTRANS next(x0) <= x0 + 1";
  for (int i = 1; i < kVars; ++i) {
    const std::string v = "x" + std::to_string(i), u = "x" + std::to_string((i + 1) % kVars);
    m += " & (next(" + v + ") = " + v + " | next(" + v + ") = " + v + " + 1 | next(" + v +
         ") = " + u + ")";
  }
  return m + ";\nLTLSPEC G (x0 >= 0)\n";
}

// The transition from the state named by cur to the one named by next.
std::string trans(const std::function<std::string(int)>& cur,
                  const std::function<std::string(int)>& next) {
  std::string t = "(and (<= " + next(0) + " (+ " + cur(0) + " 1))";
  for (int i = 1; i < kVars; ++i)
    t += " (or (= " + next(i) + " " + cur(i) + ") (= " + next(i) + " (+ " + cur(i) +
         " 1)) (= " + next(i) + " " + cur((i + 1) % kVars) + "))";
  return t + ")";
}

// A simulated run: every state a successor of the one before.
std::vector<std::vector<int>> run_of(int steps) {
  std::mt19937 rng(7);
  std::vector<std::vector<int>> run;
  std::vector<int> s(kVars);
  for (int i = 0; i < kVars; ++i)
    s[i] = i;
  for (int t = 0; t < steps; ++t) {
    run.push_back(s);
    std::vector<int> n = s;
    n[0] = t + 1 == steps * 7 / 10 ? -1 : s[0] + static_cast<int>(rng() % 2);
    for (int i = 1; i < kVars; ++i) {
      const unsigned c = rng() % 3;
      n[i] = c == 0 ? s[i] : c == 1 ? s[i] + 1 : s[(i + 1) % kVars];
    }
    s = n;
  }
  return run;
}

// A z3 process driven through its standard input and output.
class Z3 {
public:
  explicit Z3(const std::string& path) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::exit(1);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execl(path.c_str(), path.c_str(), "-in", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
  }
  ~Z3() {
    std::fputs("(exit)\n", to_);
    std::fclose(to_);
    std::fclose(from_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  void send(const std::string& s) { std::fputs(s.c_str(), to_); }
  bool sat() {
    send("(check-sat)\n");
    std::fflush(to_);
    char line[64] = {0};
    if (std::fgets(line, sizeof line, from_) == nullptr) std::exit(1);
    return std::string(line).rfind("sat", 0) == 0;
  }

private:
  pid_t pid_;
  FILE *to_, *from_;
};

// One side of the reference monitor.
class ReferenceSide {
public:
  ReferenceSide(const std::string& z3, bool positive, int depth)
      : z3_(z3), positive_(positive), depth_(depth == 0 ? 10 : depth) {
    z3_.send("(set-logic QF_LIA)\n(declare-fun found_m () Bool)\n(declare-fun seen_m () Bool)\n"
             "(assert (not found_m))\n(assert (not seen_m))\n");
    for (int i = 0; i < kVars; ++i)
      z3_.send("(declare-fun L" + std::to_string(i) + " () Int)\n");
  }
  // Adds the observed state; true while the side has a lasso.
  bool step(const std::vector<int>& s) {
    const int t = t_++;
    std::string c;
    for (int i = 0; i < kVars; ++i)
      c += "(declare-fun " + var(i, t) + " () Int)\n(assert (= " + var(i, t) + " " +
           std::to_string(s[i]) + "))\n";
    if (t > 0)
      c += "(assert " +
           trans([t](int i) { return var(i, t - 1); }, [t](int i) { return var(i, t); }) + ")\n";
    c += position(std::to_string(t), t == 0 ? "m" : std::to_string(t - 1),
                  [t](int i) { return var(i, t); });
    z3_.send(c);
    if (!alive_) return false;
    alive_ = false;
    for (int extra = 0; extra <= depth_ && !alive_; ++extra) {
      std::string q = "(push 1)\n";
      const std::string last = std::to_string(t);
      std::string at = last;
      for (int e = 1; e <= extra; ++e) {
        const std::string name = "e" + std::to_string(e);
        for (int i = 0; i < kVars; ++i)
          q += "(declare-fun " + name + "_" + std::to_string(i) + " () Int)\n";
        const std::string prev = at;
        q += "(assert " +
             trans([prev, this](int i) { return state(prev, i); },
                   [name](int i) { return name + "_" + std::to_string(i); }) +
             ")\n";
        q += position(name, prev, [name](int i) { return name + "_" + std::to_string(i); });
        at = name;
      }
      q += "(assert " +
           trans([at, this](int i) { return state(at, i); },
                 [](int i) { return "L" + std::to_string(i); }) +
           ")\n(assert found_" + at + ")\n";
      if (!positive_) q += "(assert seen_" + at + ")\n";
      z3_.send(q);
      alive_ = z3_.sat();
      z3_.send("(pop 1)\n");
    }
    return alive_;
  }

private:
  std::string state(const std::string& at, int i) const {
    return at[0] == 'e' ? at + "_" + std::to_string(i) : var(i, std::stoi(at));
  }
  // One position: its loop selector, whether a selector is set so far,
  // and the side's constraint (x0 >= 0 everywhere, or x0 < 0 seen so far).
  std::string position(const std::string& at, const std::string& before,
                       const std::function<std::string(int)>& v) {
    std::string c = "(declare-fun sel_" + at + " () Bool)\n(declare-fun found_" + at +
                    " () Bool)\n(declare-fun seen_" + at + " () Bool)\n(assert (=> sel_" + at +
                    " (and";
    for (int i = 0; i < kVars; ++i)
      c += " (= L" + std::to_string(i) + " " + v(i) + ")";
    c += ")))\n(assert (= found_" + at + " (or found_" + before + " sel_" + at + ")))\n";
    c += "(assert (= seen_" + at + " (or seen_" + before + " (< " + v(0) + " 0))))\n";
    if (positive_) c += "(assert (>= " + v(0) + " 0))\n";
    return c;
  }

  Z3 z3_;
  bool positive_;
  int depth_;
  int t_ = 0;
  bool alive_ = true;
};

std::vector<RV_Verdict> reference(const std::string& z3, const std::vector<std::vector<int>>& run,
                                  int depth) {
  ReferenceSide pos(z3, true, depth), neg(z3, false, depth);
  std::vector<RV_Verdict> verdicts;
  for (const std::vector<int>& s : run) {
    const bool p = pos.step(s), n = neg.step(s);
    verdicts.push_back(RV_verdict_of(p, n));
  }
  return verdicts;
}

std::vector<RV_Verdict> monitor(const std::string& path, const std::vector<std::vector<int>>& run,
                                int depth, double* seconds) {
  TesselEnv_ptr env = caldra_bench_env(path, "go_qrx");
  RVsynth_init(env);
  std::vector<node_ptr> observations;
  for (const std::vector<int>& s : run) {
    std::string text;
    for (int i = 0; i < kVars; ++i)
      text += (i ? " & x" : "x") + std::to_string(i) + " = " + std::to_string(s[i]);
    node_ptr e = Nil;
    const char* words[] = {"", text.c_str()};
    Parser_ReadCmdFromString(env, 2, words, "LTLWFF ", ";\n", &e);
    if (e != Nil && node_get_type(e) == LTLWFF) e = car(e);
    if (e != Nil && node_get_type(e) == CONTEXT) e = cdr(e);
    observations.push_back(Compile_FlattenSexp(TesselEnv_symb_table(env), e, Nil));
  }
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), 0);
  std::vector<RV_Verdict> verdicts;
  const double before = bench_support::cpu(RUSAGE_SELF);
  QrxRV_monitor_ptr m =
      QrxRV_build_monitor_from_prop(prop, static_cast<unsigned>(depth), false, nullptr);
  for (node_ptr o : observations) {
    QrxRV_heartbeat_internal(m, o);
    verdicts.push_back(m->current_verdict());
  }
  *seconds = bench_support::cpu(RUSAGE_SELF) - before;
  RVsynth_quit(env);
  caldra_bench_env_quit(env);
  return verdicts;
}

} // namespace

int main(int argc, char** argv) {
  const int steps = argc > 1 ? std::atoi(argv[1]) : 1000;
  std::vector<int> depths;
  for (int i = 2; i < argc; ++i)
    depths.push_back(std::atoi(argv[i]));
  if (depths.empty()) depths = {0, 5};
  const std::string z3 = test_support::find_program({"z3"});
  if (z3.empty()) {
    std::fprintf(stderr, "no z3 on PATH\n");
    return 1;
  }
  test_support::TempDir dir;
  const std::string path = dir.path() + "/model.smv";
  std::ofstream(path) << model_text();
  const std::vector<std::vector<int>> run = run_of(steps);
  std::printf("%-6s %-6s %12s %12s %8s\n", "depth", "steps", "monitor s", "z3 ref s", "ratio");
  double total_monitor = 0, total_reference = 0;
  int status = 0;
  for (int depth : depths) {
    double seconds = 0;
    const std::vector<RV_Verdict> got = monitor(path, run, depth, &seconds);
    const double self_before = bench_support::cpu(RUSAGE_SELF);
    const double children_before = bench_support::cpu(RUSAGE_CHILDREN);
    const std::vector<RV_Verdict> expected = reference(z3, run, depth);
    const double ref = bench_support::cpu(RUSAGE_SELF) - self_before +
                       bench_support::cpu(RUSAGE_CHILDREN) - children_before;
    for (std::size_t t = 0; t < got.size(); ++t)
      if (got[t] != expected[t]) {
        std::printf("depth %d step %zu: monitor %s, reference %s\n", depth, t,
                    RV_verdict_word(got[t]), RV_verdict_word(expected[t]));
        status = 1;
        break;
      }
    std::printf("%-6d %-6d %12.2f %12.2f %8.2f\n", depth, steps, seconds, ref, seconds / ref);
    total_monitor += seconds;
    total_reference += ref;
  }
  std::printf("total  %-6d %12.2f %12.2f %8.2f\n", steps, total_monitor, total_reference,
              total_monitor / total_reference);
  return status;
}
