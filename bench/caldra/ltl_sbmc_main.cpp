// Incremental SMT SBMC of LTL properties against z3 on the same problems:
// for each generated model (finite counters and flags, linear integer
// arithmetic) the check qrx_check_ltlspec_sbmc_inc runs is recorded once
// as the solver's own incremental SMT-LIB 2 script (its assertions, push,
// pop and check-sat per bound); then z3 runs that script and the check
// runs again, RUNS times interleaved. Prints per model the answers, the
// median CPU seconds of both and the ratio, then the totals; exits 1 when
// z3's answers differ from the check's.
//
//   ltl_sbmc_bench [RUNS]
#include "caldra/caldra_bench_env.h"
#include "caldra/quorix/qrx_z3.h"
#include "qrx/z3_peer.h"

#include "caldra/core/quorix/bmc/sbmc/QrxSbmc.h"
#include "caldra/core/quorix/enc/qrx_compat.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Family {
  const char* name;
  std::string model; // with one LTLSPEC
  int bound;
  bool completeness;
};

std::vector<Family> families() {
  return {
      // A counter that an input holds back or resets: reaching 20 can be
      // avoided only by a loop, found late.
      {"counter_F",
       "MODULE main\nVAR c : 0..31;\nIVAR hold : boolean; reset : boolean;\n"
       "ASSIGN init(c) := 0;\n"
       "  next(c) := case reset & c > 12 : 0; hold & c < 12 : c; c = 31 : 0; TRUE : c + 1; esac;\n"
       "LTLSPEC F c = 20\n",
       24, false},
      // Two counters; the past property holds and the completeness check
      // proves it.
      {"counters_past",
       "MODULE main\nVAR c : 0..5; d : 0..3; go : boolean;\n"
       "ASSIGN init(c) := 0; init(d) := 0;\n"
       "  next(c) := case go & c < 5 : c + 1; TRUE : c; esac;\n"
       "  next(d) := case c = 5 & d < 3 : d + 1; TRUE : d; esac;\n"
       "LTLSPEC G (d = 3 -> O c = 5)\n",
       30, true},
      // Linear integer arithmetic driven by two choices: the target is far.
      {"lia_G",
       "MODULE main\nVAR x : integer; y : integer; i : boolean; j : boolean;\n"
       "INIT x = 1 & y = 0\n"
       "TRANS next(x) = (i ? x + 2 : x + 1) & next(y) = (j ? y + x : y - 1)\n"
       "LTLSPEC G !(y = 41 & x = 12)\n",
       18, false},
      // An integer drift with a past obligation that holds up to the bound.
      {"lia_since",
       "MODULE main\nVAR x : integer; up : boolean;\nINIT x = 0\n"
       "TRANS next(x) = (up ? x + 1 : x - 1)\n"
       "LTLSPEC G (x > 3 -> (x > 0 S x = 1))\n",
       20, false},
  };
}

// The answers of one check as the solver gave them: the completeness
// check's and the falsification's per bound, read from the report.
std::vector<int> check_answers(const std::string& report) {
  std::vector<int> answers;
  std::istringstream in(report);
  std::string line, previous;
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("-- could not terminate yet with bound", 0) == 0) answers.push_back(1);
    if (l.rfind("-- no counterexample found with bound", 0) == 0) answers.push_back(0);
    if (l.find("  is true") != std::string::npos) answers.push_back(0);
    if (l.find("  is false") != std::string::npos) answers.push_back(1);
  }
  return answers;
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("wardex_ltl_sbmc_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  int disagreements = 0;
  double total_z3 = 0, total_sbmc = 0;
  std::printf("%-16s %8s %8s %8s %6s   (medians over %d runs)\n", "instance", "verdict", "z3 s",
              "sbmc s", "ratio", runs);
  for (const Family& fam : families()) {
    const std::filesystem::path model = dir / (std::string(fam.name) + ".smv");
    std::ofstream(model) << fam.model;
    TesselEnv_ptr env = caldra_bench_env(model.string(), "go_qrx; unset counter_examples");
    Prop_ptr prop = PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), 0);
    // The recording run: the report and the solver's script.
    FILE* report = std::tmpfile();
    StreamMgr_set_output_stream(TesselEnv_streams(env), report);
    const std::string script = (dir / (std::string(fam.name) + ".smt2")).string();
    qrx_set_tracing_filename(env, script.c_str());
    Quorix_sbmc_check_zigzag_inc(env, prop, fam.bound, true, fam.completeness);
    qrx_set_tracing_filename(env, nullptr);
    std::fflush(report);
    std::rewind(report);
    std::string text;
    for (int c; (c = std::fgetc(report)) != EOF;)
      text += static_cast<char>(c);
    StreamMgr_set_output_stream(TesselEnv_streams(env), std::fopen("/dev/null", "w"));
    const Prop_Status verdict = Prop_get_status(prop);
    {
      std::stringstream s;
      s << std::ifstream(script).rdbuf();
      std::ofstream(script) << qrx_enc_test::z3_dialect(s.str());
    }
    const std::vector<int> ours = check_answers(text);
    std::vector<double> zt, et;
    bool agree = true;
    for (int r = 0; r < runs; ++r) {
      double t0 = bench_support::cpu(RUSAGE_CHILDREN);
      const std::vector<int> z3 =
          bench_support::smt_answers(bench_support::run_smt_program_output({"z3", script}));
      zt.push_back(bench_support::cpu(RUSAGE_CHILDREN) - t0);
      agree = agree && z3 == ours;
      Prop_set_status(prop, Prop_Unchecked);
      t0 = bench_support::cpu(RUSAGE_SELF);
      Quorix_sbmc_check_zigzag_inc(env, prop, fam.bound, true, fam.completeness);
      et.push_back(bench_support::cpu(RUSAGE_SELF) - t0);
      agree = agree && Prop_get_status(prop) == verdict;
    }
    const double z = bench_support::median(zt), e = bench_support::median(et);
    const char* v = verdict == Prop_True ? "true" : verdict == Prop_False ? "false" : "open";
    if (!agree) {
      ++disagreements;
      std::printf("%-16s z3's answers differ from the check's (%zu answers)\n", fam.name,
                  ours.size());
    } else {
      total_z3 += z;
      total_sbmc += e;
      std::printf("%-16s %8s %8.3f %8.3f %6.2f\n", fam.name, v, z, e, z > 0 ? e / z : 0.0);
    }
    caldra_bench_env_quit(env);
  }
  std::printf("%-16s %8s %8.3f %8.3f %6.2f\n%d disagreements\n", "total", "", total_z3, total_sbmc,
              total_z3 > 0 ? total_sbmc / total_z3 : 0.0, disagreements);
  std::filesystem::remove_all(dir);
  return disagreements == 0 ? 0 : 1;
}
