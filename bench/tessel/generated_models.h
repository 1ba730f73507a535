// Generated models of growing size for the benchmarks of the BDD machine and
// the checkers that stand on it, and the thread's processor time they are
// timed with.
//
//   std::string text = bench_models::model_text(bench_models::RING, 8);
//   const double t0 = bench_models::cpu_seconds();
#pragma once

#include <ctime>
#include <string>

namespace bench_models {

// Seconds of processor time of this thread: the machine may be shared, so
// wall-clock time would count the other processes' turns.
inline double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// RING: N token-passing processes (t<i> holds the token, c<i> is in its
// critical section). COUNTERS: N counters k<i> over 0..3, the one chosen by
// the input sel stepping each turn. SHIFT: an N-bit shift register r<i> fed
// by the input din.
enum Shape { RING = 0, COUNTERS = 1, SHIFT = 2 };

inline std::string model_text(Shape shape, int n) {
  std::string m = "MODULE main\n";
  auto idx = [](const char* p, int i) { return std::string(p) + std::to_string(i); };
  switch (shape) {
  case RING:
    // Process i may enter its critical section only with the token, and
    // passes the token on when it leaves it.
    m += "VAR\n";
    for (int i = 0; i < n; ++i)
      m += "  " + idx("t", i) + " : boolean; " + idx("c", i) + " : boolean;\n";
    m += "ASSIGN\n";
    for (int i = 0; i < n; ++i) {
      const std::string t = idx("t", i), c = idx("c", i), tp = idx("t", (i + n - 1) % n),
                        cp = idx("c", (i + n - 1) % n);
      m += "  init(" + t + ") := " + (i == 0 ? "TRUE" : "FALSE") + "; init(" + c + ") := FALSE;\n";
      m +=
          "  next(" + c + ") := case " + t + " & !" + c + " : {FALSE, TRUE}; TRUE : FALSE; esac;\n";
      m += "  next(" + t + ") := case " + tp + " & " + cp + " : TRUE; " + t + " & " + c +
           " : FALSE; TRUE : " + t + "; esac;\n";
    }
    break;
  case COUNTERS:
    m += "IVAR sel : 0.." + std::to_string(n - 1) + ";\nVAR\n";
    for (int i = 0; i < n; ++i)
      m += "  " + idx("k", i) + " : 0..3;\n";
    m += "ASSIGN\n";
    for (int i = 0; i < n; ++i) {
      const std::string k = idx("k", i);
      m += "  init(" + k + ") := 0; next(" + k + ") := sel = " + std::to_string(i) + " ? (" + k +
           " + 1) mod 4 : " + k + ";\n";
    }
    break;
  case SHIFT:
    m += "IVAR din : boolean;\nVAR\n";
    for (int i = 0; i < n; ++i)
      m += "  " + idx("r", i) + " : boolean;\n";
    m += "ASSIGN\n";
    for (int i = 0; i < n; ++i) {
      const std::string r = idx("r", i);
      m += "  init(" + r + ") := FALSE; next(" + r + ") := " + (i == 0 ? "din" : idx("r", i - 1)) +
           ";\n";
    }
    break;
  }
  return m;
}

} // namespace bench_models
