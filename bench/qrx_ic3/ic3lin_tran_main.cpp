// IC3SmtAbsAxioms (IC3 with implicit abstraction over the linearisation of
// exp, sin, cos and pi) against cvc5 on the transcendental families of the
// linearisation tests. On each unsafe model the prover runs until a
// confirmed counterexample, and the cvc5 binary runs an incremental bounded
// model-checking script of the same model (one check per depth, up to the
// depth of the model's shortest counterexample); both in one run, timed in
// processor seconds (the prover in this process, cvc5 as a finished
// child). The table gives both answers (0 violated, 2 unsolved), both times
// and their ratio, then the counts, the total time ratio and the ratio on
// the models both refute; of the safe models only the number the prover
// solves.
// Usage: qrx_ic3_lin_tran_bench [cvc5-timeout-seconds] (20 s).
#include "qrx/ic3/linearize/IC3SmtAbsAxioms.h"

#include "../bench_time.h"
#include "qrx_ic3/linearize/tran_families.h"
#include "qrx_ic3/linearize/tran_oracles.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bench_support::cpu;
using qrx_ic3_test::LinSystem;

// The prover on the system in a child under an alarm: 1 holds, 0
// violated, 2 unsolved (a failure of the proof too).
int lin_prove(LinSystem& s, unsigned seconds) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(seconds);
    qrx::ic3::OptionsManager opts;
    opts.ic3core.max_frames = 200;
    qrx::Logger logger;
    qrx::ic3::IC3SmtAbsAxioms prover(&logger, &s.model, &opts);
    try {
      const qrx::ic3::Verdict r = prover.prove(0);
      _exit(r == qrx::ic3::Verdict::HOLDS ? 1 : r == qrx::ic3::Verdict::VIOLATED ? 0 : 2);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "prover failure: %s\n", e.what());
      _exit(2);
    }
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 2;
  return WEXITSTATUS(status);
}

// The declarations of a script of one formula, each new one once, and the
// rest of it but the header and the final commands.
void split_script(const std::string& script, std::vector<std::string>& decls,
                  std::set<std::string>& seen, std::string& asserts) {
  std::istringstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("(declare-fun", 0) == 0) {
      if (seen.insert(line).second) decls.push_back(line);
    } else if (line.rfind("(set-", 0) != 0 && line.rfind("(check-sat", 0) != 0 &&
               line.rfind("(exit", 0) != 0) {
      asserts += line + "\n";
    }
  }
}

// The incremental BMC script: init, then per depth k a check of a violation
// at k under push and pop, then the transition from k.
std::string bmc_script(LinSystem& s, int depth) {
  qrx::ic3::ModelManager& m = s.model;
  qrx::TermManager& tm = s.tm;
  qrx::ic3::Unroller un(&m);
  const auto real = [&](const qrx::Term_* t) { return qrx_ic3_test::cos_as_sine(tm, m, t); };
  std::vector<std::string> decls;
  std::set<std::string> seen;
  std::string body;
  const auto piece = [&](const qrx::Term_* f) {
    std::string a;
    split_script(qrx_ic3_test::cvc5_assertion_script(tm, real(f)), decls, seen, a);
    return a;
  };
  body += piece(un.at_time(m.get_init(), 0));
  for (int k = 0; k <= depth; ++k) {
    body += "(push 1)\n" + piece(tm.make_not(un.at_time(m.properties()[0].term, k)));
    body += "(check-sat)\n(pop 1)\n";
    if (k < depth) body += piece(un.at_time(m.get_trans(), k));
  }
  std::string out = "(set-logic ALL)\n";
  for (const std::string& d : decls)
    out += d + "\n";
  return out + body;
}

// 0 when cvc5 finds a violation within the script's depths, else 2.
int cvc5_bmc(const std::string& cvc5, const std::string& file, const std::string& script,
             int timeout) {
  {
    std::ofstream o(file);
    o << script;
  }
  const test_support::RunResult r = test_support::run_program(
      {cvc5, "--lang=smt2", "--incremental", "--tlimit=" + std::to_string(timeout * 1000), file});
  std::istringstream in(r.output);
  std::string line;
  while (std::getline(in, line))
    if (line == "sat") return 0;
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  const int timeout = argc > 1 ? std::atoi(argv[1]) : 20;
  const std::string cvc5 = test_support::find_program({"cvc5"});
  if (cvc5.empty()) return 1;
  test_support::TempDir dir;
  double total_ic3 = 0, total_cvc5 = 0, both_ic3 = 0, both_cvc5 = 0;
  int found_ic3 = 0, found_cvc5 = 0, safe_solved = 0, safe_total = 0, wrong = 0;
  std::printf("%-20s %4s %4s %9s %9s %7s\n", "model", "ic3", "cvc5", "ic3 s", "cvc5 s", "ratio");
  for (const qrx_ic3_test::TranFamily& f : qrx_ic3_test::tran_families()) {
    LinSystem safe(true);
    f.make(safe, true);
    const int verdict = lin_prove(safe, static_cast<unsigned>(timeout));
    ++safe_total;
    safe_solved += verdict == 1;
    wrong += verdict == 0;
    LinSystem is(true), cs(true);
    f.make(is, false);
    f.make(cs, false);
    const std::string script = bmc_script(cs, f.depth);
    const double i0 = cpu(RUSAGE_CHILDREN);
    const int ic3 = lin_prove(is, static_cast<unsigned>(timeout));
    const double t_ic3 = cpu(RUSAGE_CHILDREN) - i0;
    const double c0 = cpu(RUSAGE_CHILDREN);
    const int c = cvc5_bmc(cvc5, dir.path() + "/bmc.smt2", script, timeout);
    const double t_cvc5 = cpu(RUSAGE_CHILDREN) - c0;
    total_ic3 += t_ic3;
    total_cvc5 += t_cvc5;
    found_ic3 += ic3 == 0;
    found_cvc5 += c == 0;
    wrong += ic3 == 1;
    if (ic3 == 0 && c == 0) {
      both_ic3 += t_ic3;
      both_cvc5 += t_cvc5;
    }
    std::printf("%-20s %4d %4d %9.3f %9.3f %7.2f\n", f.name, ic3, c, t_ic3, t_cvc5,
                t_cvc5 > 0 ? t_ic3 / t_cvc5 : 0.0);
    std::fflush(stdout);
  }
  std::printf("counterexamples: ic3lin %d, cvc5 bmc %d; wrong verdicts %d\n", found_ic3, found_cvc5,
              wrong);
  std::printf(
      "total on the unsafe models: ic3lin %.3f s, cvc5 bmc %.3f s; ratio ic3lin/cvc5 %.2f\n",
      total_ic3, total_cvc5, total_cvc5 > 0 ? total_ic3 / total_cvc5 : 0.0);
  std::printf("both found: ic3lin %.3f s, cvc5 bmc %.3f s; ratio ic3lin/cvc5 %.2f\n", both_ic3,
              both_cvc5, both_cvc5 > 0 ? both_ic3 / both_cvc5 : 0.0);
  std::printf("safe models solved by ic3lin: %d of %d\n", safe_solved, safe_total);
  return wrong == 0 ? 0 : 1;
}
