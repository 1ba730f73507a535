// Hash-consed term making in the solver's term manager. Requests of 10^7
// makes each over 3 x 1000 leaf constants: conjunctions, integer sums,
// integer comparisons and 8-bit additions of pseudo-random leaf pairs.
//   first pass: 10^7 requests, about one in three new (3.7 million new
//               terms, the rest shared), type checking on;
//   lookups:    10^7 requests for existing terms of that bank, cycling over
//               a working set of the first 2^10, 2^13 or 2^16 requests (a
//               solver re-asks for terms it made recently) or over all of
//               them, type checking on, and for 2^10 also off.
// The table gives the makes per second (CPU time; the fastest of three
// repetitions for the lookups) and, for the first pass, the new terms and
// the resident bytes per new term (node, table entry and bucket). Lookups
// over larger working sets land anywhere in a bank of 3.7 million terms:
// memory latency, not hashing, sets their rate.
// Goal: at least 10^7 makes per second on lookups of existing terms.
#include "qrx/infrastructure/os.h"
#include "qrx/terms/TermManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kRequests = 10000000;
constexpr std::uint32_t kLeaves = 1000;

struct Workload {
  qrx::TermManager tm;
  std::vector<const qrx::Term_*> bools, ints, bvs;
  const qrx::Term_* sink = nullptr; // keeps the results observable

  Workload() {
    for (std::uint32_t i = 0; i < kLeaves; ++i) {
      const std::string n = std::to_string(i);
      bools.push_back(tm.make_constant(tm.make_symbol("p" + n, tm.get_bool_type())));
      ints.push_back(tm.make_constant(tm.make_symbol("x" + n, tm.get_int_type())));
      bvs.push_back(tm.make_constant(tm.make_symbol("b" + n, tm.get_bv_type(8))));
    }
  }

  // 10^7 requests; request i is request i mod window of one fixed sequence.
  void run(std::uint64_t window) {
    std::uint64_t state = 0;
    for (std::uint64_t i = 0; i < kRequests; ++i) {
      if (i % window == 0) state = 88172645463325252ull;
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      const std::uint32_t a = static_cast<std::uint32_t>(state % kLeaves);
      const std::uint32_t b = static_cast<std::uint32_t>((state >> 32) % kLeaves);
      switch ((i % window) & 3) {
      case 0:
        sink = tm.make_and(bools[a], bools[b]);
        break;
      case 1:
        sink = tm.make_plus(ints[a], ints[b]);
        break;
      case 2:
        sink = tm.make_leq(ints[a], ints[b]);
        break;
      default:
        sink = tm.make_bv_add(bvs[a], bvs[b]);
        break;
      }
    }
  }
};

// Makes per CPU second of the workload, the fastest of repeats runs.
double rate(Workload& w, std::uint64_t window, int repeats) {
  double best = 1e30;
  for (int rep = 0; rep < repeats; ++rep) {
    const double start = qrx::get_cpu_time_sec();
    w.run(window);
    best = std::min(best, qrx::get_cpu_time_sec() - start);
  }
  return static_cast<double>(kRequests) / best;
}

} // namespace

int main() {
  Workload w;
  const std::uint64_t terms_before = w.tm.get_bank()->size();
  const std::uint64_t memory_before = qrx::get_mem_used_bytes();
  const double first = rate(w, kRequests, 1);
  const std::uint64_t fresh = w.tm.get_bank()->size() - terms_before;
  const double bytes =
      static_cast<double>(qrx::get_mem_used_bytes() - memory_before) / static_cast<double>(fresh);

  std::printf("%-40s %14s %12s %12s\n", "way (10^7 makes each)", "makes/s", "new terms",
              "bytes/term");
  std::printf("%-40s %14.0f %12llu %12.1f\n", "first pass: fresh and shared", first,
              static_cast<unsigned long long>(fresh), bytes);
  double goal = 0;
  for (std::uint64_t window :
       {std::uint64_t{1} << 10, std::uint64_t{1} << 13, std::uint64_t{1} << 16, kRequests}) {
    const double r = rate(w, window, window == kRequests ? 1 : 3);
    if (window == 1 << 10) goal = r;
    const std::string name =
        window == kRequests ? "lookups, all 10^7 requests"
                            : "lookups, working set of " + std::to_string(window) + " requests";
    std::printf("%-40s %14.0f %12d %12s\n", name.c_str(), r, 0, "-");
  }
  w.tm.set_typecheck(false);
  std::printf("%-40s %14.0f %12d %12s\n", "lookups, 1024 requests, unchecked", rate(w, 1 << 10, 3),
              0, "-");
  if (w.tm.get_bank()->size() != terms_before + fresh) {
    std::printf("error: a repeated request made a new term\n");
    return 1;
  }
  std::printf("goal, lookups of 1024 recent requests >= 10^7 makes/s: %s\n",
              goal >= 1e7 ? "met" : "NOT met");
  return 0;
}
