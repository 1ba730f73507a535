// Boolean IC3 (IC3Sat) against berkeley-abc's pdr on the generated families
// of tests/support/aiger_models.h, safe and unsafe, at sizes that take each
// side a noticeable time; z3's Horn engine on the same system is reported
// beside them. Each model is written to a binary AIGER file; abc reads it
// and runs pdr (CPU time and peak memory from the child's resource usage),
// IC3Sat reads the same file into a transition system and proves it in a
// forked child (reading counted; its peak is the whole child's), z3 gets the
// system as Horn clauses in another (writing the script counted), so that
// neither side's memory stays in this process for the next row. The
// table gives the answers (1 proved, 0 violated, 2 none), times and peaks;
// the last lines the solved counts and the ratios of the totals and of the
// largest peaks. Goal: IC3Sat total <= 1.0 x pdr, as many solved.
// Usage: qrx_ic3_sat_bench [filter-substring [z3-timeout-seconds]]
#include "qrx/ic3/sat/IC3Sat.h"

#include "../bench_child.h"
#include "../bench_time.h"
#include "../pdr_peer.h"
#include "qrx_ic3/ic3_z3.h"
#include "qrx_ic3/sat/bool_system.h"

#include <z3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

int ic3sat_prove(const std::string& file) {
  test_support::Aiger aig = test_support::make_aiger();
  if (aiger_open_and_read_from_file(aig.get(), file.c_str()) != nullptr) return 2;
  qrx_ic3_test::BoolSystem sys(aig.get());
  qrx::ic3::OptionsManager opts;
  qrx::Logger logger;
  qrx::ic3::IC3Sat prover(&logger, &sys.model, &opts);
  const qrx::ic3::Verdict r = prover.prove(0);
  return r == qrx::ic3::Verdict::HOLDS ? 1 : r == qrx::ic3::Verdict::VIOLATED ? 0 : 2;
}

// The circuit as Horn clauses over one invariant predicate of the latches:
// the initial states, the step (gates as nested lets) and the bad states.
std::string horn_script(const aiger* aig, int timeout_s) {
  std::ostringstream s;
  auto name = [&](unsigned var) { return "v" + std::to_string(var); };
  auto lit = [&](unsigned l) {
    if (l < 2) return std::string(l ? "true" : "false");
    return (l & 1) ? "(not " + name(l / 2) + ")" : name(l / 2);
  };
  auto inv = [&](bool next) {
    std::string t = "(Inv";
    for (unsigned i = 0; i < aig->num_latches; ++i)
      t += " " + (next ? lit(aig->latches[i].next) : name(aig->latches[i].lit / 2));
    return aig->num_latches == 0 ? std::string("Inv") : t + ")";
  };
  auto binders = [&](bool inputs) {
    std::string b = "(";
    for (unsigned i = 0; i < aig->num_latches; ++i)
      b += "(" + name(aig->latches[i].lit / 2) + " Bool)";
    if (inputs)
      for (unsigned i = 0; i < aig->num_inputs; ++i)
        b += "(" + name(aig->inputs[i].lit / 2) + " Bool)";
    return b + ")";
  };
  auto with_gates = [&](const std::string& body) {
    std::string open, close;
    for (unsigned g = 0; g < aig->num_ands; ++g) {
      const aiger_and& a = aig->ands[g];
      open += "(let ((" + name(a.lhs / 2) + " (and " + lit(a.rhs0) + " " + lit(a.rhs1) + "))) ";
      close += ")";
    }
    return open + body + close;
  };
  s << "(set-option :timeout " << timeout_s * 1000 << ")\n(set-logic HORN)\n(declare-fun Inv (";
  for (unsigned i = 0; i < aig->num_latches; ++i)
    s << (i ? " " : "") << "Bool";
  s << ") Bool)\n";
  std::string init = "(and true";
  for (unsigned i = 0; i < aig->num_latches; ++i) {
    const aiger_symbol& l = aig->latches[i];
    if (l.reset == 0) init += " (not " + name(l.lit / 2) + ")";
    if (l.reset == 1) init += " " + name(l.lit / 2);
  }
  init += ")";
  s << "(assert (forall " << binders(false) << " (=> " << init << " " << inv(false) << ")))\n";
  s << "(assert (forall " << binders(true) << " (=> " << inv(false) << " " << with_gates(inv(true))
    << ")))\n";
  s << "(assert (forall " << binders(true) << " (=> (and " << inv(false) << " "
    << with_gates(lit(aig->bad[0].lit)) << ") false)))\n(check-sat)\n";
  return s.str();
}

// z3's Horn engine: 1 proved (sat), 0 violated (unsat), 2 neither.
int z3_horn(const aiger* aig, int timeout_s) {
  return qrx_ic3_test::z3_horn(horn_script(aig, timeout_s));
}

} // namespace

int main(int argc, char** argv) {
  const std::string filter = argc > 1 ? argv[1] : "";
  const int z3_timeout = argc > 2 ? std::atoi(argv[2]) : 10;
  const std::string abc = bench_support::find_abc();
  if (abc.empty()) return 1;
  test_support::TempDir dir;
  const bench_support::FamilySizes sizes = {
      {"counter", {100, 200, 400}},
      {"shift", {16, 32, 48}},
      {"arbiter", {6, 8, 12}},
      {"fifo", {6, 8, 12}},
  };
  double total_ic3 = 0, total_abc = 0, total_z3 = 0;
  long peak_ic3 = 0, peak_abc = 0;
  int solved_ic3 = 0, solved_abc = 0, solved_z3 = 0, disagree = 0, failed = 0;
  std::printf("%-18s %4s %4s %4s %9s %9s %9s %7s %7s %7s %5s\n", "model", "ic3", "pdr", "z3",
              "ic3 s", "pdr s", "z3 s", "ratio", "ic3 MB", "pdr MB", "mem");
  const bool written = bench_support::for_each_family_file(
      dir, sizes, filter,
      [&](const std::string& name, test_support::GeneratedModel& g, const std::string& file) {
        bench_support::ChildUse a;
        const int pdr = bench_support::abc_pdr(abc, file, &a);
        const double t_abc = a.seconds;
        int ic3 = 2;
        const bench_support::ChildUse i =
            bench_support::forked([&] { return ic3sat_prove(file); }, ic3);
        const double t_ic3 = i.seconds;
        peak_ic3 = std::max(peak_ic3, i.peak_kb);
        peak_abc = std::max(peak_abc, a.peak_kb);
        int z3 = 2;
        const double t_z3 =
            bench_support::forked([&] { return z3_horn(g.aig.get(), z3_timeout); }, z3).seconds;
        total_ic3 += t_ic3;
        total_abc += t_abc;
        total_z3 += t_z3;
        failed += (ic3 < 0) + (z3 < 0);
        solved_ic3 += ic3 == 0 || ic3 == 1;
        solved_abc += pdr != 2;
        solved_z3 += z3 == 0 || z3 == 1;
        disagree += (ic3 >= 0 && ic3 != 2 && pdr != 2 && ic3 != pdr) +
                    (z3 >= 0 && z3 != 2 && pdr != 2 && z3 != pdr);
        std::printf("%-18s %4d %4d %4d %9.3f %9.3f %9.3f %7.2f %7.1f %7.1f %5.2f\n", name.c_str(),
                    ic3, pdr, z3, t_ic3, t_abc, t_z3, t_abc > 0 ? t_ic3 / t_abc : 0.0,
                    i.peak_kb / 1024.0, a.peak_kb / 1024.0,
                    a.peak_kb > 0 ? static_cast<double>(i.peak_kb) / a.peak_kb : 0.0);
        std::fflush(stdout);
      });
  if (!written) return 1;
  std::printf("solved: ic3sat %d, pdr %d, z3 horn %d; disagreements %d; failed runs %d\n",
              solved_ic3, solved_abc, solved_z3, disagree, failed);
  std::printf("total: ic3sat %.3f s, pdr %.3f s, z3 horn %.3f s; ratio ic3sat/pdr %.2f\n",
              total_ic3, total_abc, total_z3, total_abc > 0 ? total_ic3 / total_abc : 0.0);
  std::printf("largest peak: ic3sat %.1f MB, pdr %.1f MB, ratio %.2f\n", peak_ic3 / 1024.0,
              peak_abc / 1024.0, peak_abc > 0 ? static_cast<double>(peak_ic3) / peak_abc : 0.0);
  return disagree == 0 && failed == 0 ? 0 : 1;
}
