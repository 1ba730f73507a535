// Running the `z3` binary beside the engine: z3's answer on an SMT-LIB file;
// the timing helpers come with it.
#pragma once

#include "../bench_time.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench_support {

// Runs a solver program (argv[0], found on the path) on an SMT-LIB file
// without a shell; what it printed on its standard output (the system stops
// it at the processor-time limit in seconds, when given).
inline std::string run_smt_program_output(const std::vector<std::string>& argv,
                                          int cpu_limit_s = 0) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    if (cpu_limit_s > 0) {
      const rlim_t t = static_cast<rlim_t>(cpu_limit_s);
      const rlimit cpu{t, t + 1};
      setrlimit(RLIMIT_CPU, &cpu);
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

// The answer (1 sat, 0 unsat) the output begins with, or -1 (unknown, an
// error, or the limit reached).
inline int run_smt_program(const std::vector<std::string>& argv, int cpu_limit_s = 0) {
  const std::string out = run_smt_program_output(argv, cpu_limit_s);
  if (out.rfind("unsat", 0) == 0) return 0;
  if (out.rfind("sat", 0) == 0) return 1;
  return -1;
}

// The answers of an incremental script, one per check-sat, in order (1 sat,
// 0 unsat, -1 for any other line that answers one).
inline std::vector<int> smt_answers(const std::string& out) {
  std::vector<int> answers;
  std::size_t at = 0;
  while (at < out.size()) {
    std::size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(at, end - at);
    if (line == "sat" || line == "unsat" || line == "unknown")
      answers.push_back(line == "sat" ? 1 : line == "unsat" ? 0 : -1);
    at = end + 1;
  }
  return answers;
}

// z3's answer on the file. The limit is z3's own (wall clock), or with
// `cpu_limit` one on processor time.
inline int run_z3(const std::string& file, int timeout_s = 0, bool cpu_limit = false) {
  if (cpu_limit && timeout_s > 0) return run_smt_program({"z3", file}, timeout_s);
  if (timeout_s > 0) return run_smt_program({"z3", "-T:" + std::to_string(timeout_s), file});
  return run_smt_program({"z3", file});
}

// One instance of a ratio table: its SMT-LIB file for z3, and the engine
// solving it as the given side of the table (1 sat, 0 unsat).
struct PeerRow {
  std::string name;
  std::string file;
  std::function<int(int side)> engine;
};

// Runs each row `runs` times, z3 on the file and then the engine as each
// side, interleaved; prints per row the median CPU seconds of z3 and of
// each side with the side's ratio to z3, then the totals (the header ends
// with the note). A row whose answers disagree is aborted. The number of
// disagreements.
inline int print_z3_ratio_table(const std::vector<PeerRow>& rows,
                                const std::vector<std::string>& sides, int runs,
                                const std::string& note = "") {
  std::printf("%-20s %6s %8s", "instance", "answer", "z3 s");
  for (const std::string& side : sides)
    std::printf(" %8s %6s", (side + " s").c_str(), "ratio");
  std::printf("   (medians over %d runs%s)\n", runs, note.c_str());
  double total_z3 = 0;
  std::vector<double> total(sides.size());
  int disagreements = 0;
  for (const PeerRow& row : rows) {
    std::vector<double> zt;
    std::vector<std::vector<double>> et(sides.size());
    int answer = -1;
    bool aborted = false;
    for (int r = 0; r < runs && !aborted; ++r) {
      double t0 = cpu(RUSAGE_CHILDREN);
      const int z = run_z3(row.file);
      zt.push_back(cpu(RUSAGE_CHILDREN) - t0);
      answer = z;
      for (std::size_t m = 0; m < sides.size() && !aborted; ++m) {
        t0 = cpu(RUSAGE_SELF);
        const int e = row.engine(static_cast<int>(m));
        et[m].push_back(cpu(RUSAGE_SELF) - t0);
        if (e != z) {
          ++disagreements;
          aborted = true;
          std::printf("%s: %s answers %d, z3 %d; row aborted\n", row.name.c_str(), sides[m].c_str(),
                      e, z);
        }
      }
    }
    if (aborted) continue;
    const double z = median(zt);
    total_z3 += z;
    std::printf("%-20s %6s %8.3f", row.name.c_str(), answer == 1 ? "sat" : "unsat", z);
    for (std::size_t m = 0; m < sides.size(); ++m) {
      const double e = median(et[m]);
      total[m] += e;
      std::printf(" %8.3f %6.2f", e, z > 0 ? e / z : 0.0);
    }
    std::printf("\n");
  }
  std::printf("%-20s %6s %8.3f", "total", "", total_z3);
  for (double t : total)
    std::printf(" %8.3f %6.2f", t, total_z3 > 0 ? t / total_z3 : 0.0);
  std::printf("\n%d disagreements\n", disagreements);
  return disagreements;
}

} // namespace bench_support
