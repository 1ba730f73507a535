// A run of the token ring of bench_models::RING, step by step as the
// model's ASSIGN section says (each process holding the token enters its
// critical section or not at random), for benchmarks that feed its states
// to a monitor as observations consistent with the model.
#pragma once

#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench_models {

struct RingRun {
  int n;
  std::vector<bool> t; // t<i>: process i holds the token
  std::vector<bool> c; // c<i>: process i is in its critical section
  explicit RingRun(int processes)
      : n(processes), t(std::vector<bool>(processes, false)),
        c(std::vector<bool>(processes, false)) {
    t[0] = true;
  }
  void step(std::mt19937& rng) {
    std::vector<bool> nt = t, nc(n, false);
    for (int i = 0; i < n; ++i) {
      const int p = (i + n - 1) % n;
      nc[i] = t[i] && !c[i] && std::bernoulli_distribution(0.5)(rng);
      if (t[p] && c[p])
        nt[i] = true;
      else if (t[i] && c[i])
        nt[i] = false;
    }
    t = nt;
    c = nc;
  }
};

// Writes the model text to a new temporary file; its path, or "" when it
// could not be written. The caller unlinks it.
inline std::string write_model_file(const std::string& text) {
  char path[] = "/tmp/wardex_rvbenchXXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "";
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  if (!ok) unlink(path);
  return ok ? path : "";
}

} // namespace bench_models
