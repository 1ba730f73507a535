// QNumber arithmetic against plain GMP mpq_t on the same operations, both
// sides in one run. Each benchmark walks a table of 1024 operand pairs and
// computes r = a; r op= b for every pair (the target r is reused, as a
// solver's accumulators are):
//   Small: fractions with 16-bit parts, whose results stay in the small form;
//   Gmp:   fractions with 100-bit parts, held in the GMP form.
// Operations: add, mul, div, compare. After the runs a table gives, per
// operation, the time per operation of each side and the ratio mpq / QNumber
// (goal: at least 5 for the small form, at least 1/1.2 for the GMP form).
// Times are CPU times, the fastest of five repetitions.
#include "qrx/infrastructure/QNumber.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <gmp.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kPairs = 1024;

struct Operands {
  std::vector<qrx::QNumber> qa, qb;
  std::vector<mpq_ptr> ma, mb;
  ~Operands() {
    for (auto* v : {&ma, &mb})
      for (mpq_ptr p : *v) {
        mpq_clear(p);
        delete p;
      }
  }
};

// kPairs pairs of non-zero fractions with parts of the given bit width.
Operands& operands(int bits) {
  static std::map<int, Operands> cache;
  Operands& o = cache[bits];
  if (!o.qa.empty()) return o;
  std::mt19937_64 rng(bits);
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, static_cast<unsigned long>(bits));
  auto make = [&](std::vector<qrx::QNumber>& qs, std::vector<mpq_ptr>& ms) {
    for (int i = 0; i < kPairs; ++i) {
      auto* m = new __mpq_struct;
      mpq_init(m);
      mpz_urandomb(mpq_numref(m), state, static_cast<unsigned long>(bits));
      mpz_add_ui(mpq_numref(m), mpq_numref(m), 1);
      if ((rng() & 1) != 0) mpz_neg(mpq_numref(m), mpq_numref(m));
      mpz_urandomb(mpq_denref(m), state, static_cast<unsigned long>(bits));
      mpz_add_ui(mpq_denref(m), mpq_denref(m), 1);
      mpq_canonicalize(m);
      ms.push_back(m);
      qrx::QNumber q(mpq_numref(m), mpq_denref(m));
      if (bits > 64 && q.is_small()) {
        // Keep the GMP form even for the rare value that fits in 32 bits.
        qrx::QNumber g = qrx::QNumber::from_str("9223372036854775808");
        g -= qrx::QNumber::from_str("9223372036854775808");
        g += q;
        q = g;
      }
      qs.push_back(q);
    }
  };
  make(o.qa, o.ma);
  make(o.qb, o.mb);
  gmp_randclear(state);
  return o;
}

enum Op { kAdd, kMul, kDiv, kCmp };

void BM_QNumber(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const Op op = static_cast<Op>(state.range(1));
  Operands& o = operands(bits);
  qrx::QNumber r = o.qa[0];
  for (auto _ : state) {
    for (int i = 0; i < kPairs; ++i) {
      if (op == kCmp) {
        benchmark::DoNotOptimize(o.qa[i] < o.qb[i]);
        continue;
      }
      r = o.qa[i];
      if (op == kAdd)
        r += o.qb[i];
      else if (op == kMul)
        r *= o.qb[i];
      else
        r /= o.qb[i];
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
}

void BM_Mpq(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const Op op = static_cast<Op>(state.range(1));
  Operands& o = operands(bits);
  mpq_t r;
  mpq_init(r);
  for (auto _ : state) {
    for (int i = 0; i < kPairs; ++i) {
      if (op == kCmp) {
        benchmark::DoNotOptimize(mpq_cmp(o.ma[i], o.mb[i]) < 0);
        continue;
      }
      mpq_set(r, o.ma[i]);
      if (op == kAdd)
        mpq_add(r, r, o.mb[i]);
      else if (op == kMul)
        mpq_mul(r, r, o.mb[i]);
      else
        mpq_div(r, r, o.mb[i]);
      benchmark::DoNotOptimize(r);
    }
  }
  mpq_clear(r);
  state.SetItemsProcessed(state.iterations() * kPairs);
}

// The two sides of each operation run one after the other, each several
// times; the table takes the fastest repetition of each, which is the least
// disturbed by other work on the machine.
void register_pairs() {
  for (int bits : {16, 100})
    for (int op : {kAdd, kMul, kDiv, kCmp}) {
      benchmark::RegisterBenchmark("BM_QNumber", BM_QNumber)->Args({bits, op})->Repetitions(5);
      benchmark::RegisterBenchmark("BM_Mpq", BM_Mpq)->Args({bits, op})->Repetitions(5);
    }
}

// Collects the time per operation of every run for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration) {
        const std::string name = run.run_name.function_name + "/" + run.run_name.args;
        const double t = run.GetAdjustedCPUTime() / kPairs;
        auto it = times.find(name);
        if (it == times.end() || t < it->second) times[name] = t;
      }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times; // fastest ns per operation, by run name
};

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  register_pairs();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const char* names[] = {"add", "mul", "div", "cmp"};
  std::printf("\n%-6s %-4s %12s %12s %14s\n", "form", "op", "QNumber ns", "mpq_t ns",
              "mpq/QNumber");
  for (int bits : {16, 100}) {
    for (int op = 0; op < 4; ++op) {
      std::string suffix = "/";
      suffix += std::to_string(bits);
      suffix += '/';
      suffix += std::to_string(op);
      const auto q = reporter.times.find("BM_QNumber" + suffix);
      const auto m = reporter.times.find("BM_Mpq" + suffix);
      if (q == reporter.times.end() || m == reporter.times.end()) continue;
      std::printf("%-6s %-4s %12.2f %12.2f %14.2f\n", bits == 16 ? "small" : "gmp", names[op],
                  q->second, m->second, m->second / q->second);
    }
  }
  benchmark::Shutdown();
  return 0;
}
