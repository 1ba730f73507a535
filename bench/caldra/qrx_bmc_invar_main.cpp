// SMT BMC of invariants (incremental falsification, Dual and ZigZag)
// against z3 on the unrolled problems of the same bounds, on the generated
// families of the SMT IC3 tests at sizes whose counterexamples lie deep.
// Both sides run in one run and are timed in processor seconds: our
// algorithms in this process, the `z3` binary (finished children) on the
// SMT-LIB 2 dump of each bound's falsification problem (the path to the
// bound, the property before it, its violation at the bound), written by
// this benchmark with the package's dump writer. The answer at a bound is
// whether a counterexample of that size exists; both sides must give the
// same answer at every bound up to the first counterexample (or the
// maximal bound). The table gives per instance and algorithm the size
// found (-1 none), both times and their ratio; then the disagreements and
// the total time ratio (ours over z3 summed over every run).
// Usage: qrx_bmc_invar_bench [max-bound (20) [family-substring]].
#include "../bench_time.h"
#include "caldra/ic3/ic3_families.h"

#include "caldra/core/cinit/caldra.h"
#include "caldra/core/quorix/bmc/QrxBmcInvar.h"
#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "caldra/shell/cinit/caldraShell.h"

#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/shell/cinit/TesselShell.h"
#include "tessel/shell/cmd/cmd.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using bench_support::cpu;

// A started tool with the model read and its SMT model built.
struct Tool {
  TesselEnv_ptr env = nullptr;
  FILE* out = nullptr;
  explicit Tool(const std::string& dir, const std::string& model) {
    TesselCore_init_data();
    TesselShell_init_data();
    env = TesselEnv_create();
    FP_V_E pairs[3][2] = {{Caldra_Init, Caldra_Quit},
                          {CInit_init_cmd, CInit_quit_cmd},
                          {Caldra_init_cmd, Caldra_quit_cmd}};
    TesselCore_init(env, pairs, 3);
    out = std::tmpfile();
    StreamMgr_set_output_stream(TesselEnv_streams(env), out);
    StreamMgr_set_error_stream(TesselEnv_streams(env), out);
    const std::string file = dir + "/model.smv";
    std::ofstream(file) << model;
    if (Cmd_CommandExecute(env, ("read_model -i " + file + "; go_qrx").c_str()) != 0) {
      std::fprintf(stderr, "the model was refused:\n%s\n", model.c_str());
      std::exit(2);
    }
  }
  ~Tool() {
    StreamMgr_reset_output_stream(TesselEnv_streams(env));
    StreamMgr_reset_error_stream(TesselEnv_streams(env));
    std::fclose(out);
    TesselCore_quit(env);
    TesselEnv_destroy(env);
    TesselCore_free_data();
  }
  Prop_ptr prop() { return PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), 0); }
};

struct Algo {
  const char* name;
  int code;
  bool incremental;
};

// Ours: the size of the counterexample found up to bound k, or -1.
int ours(Tool& tool, const Algo& a, int k) {
  Prop_ptr p = tool.prop();
  if (Quorix_bmc_check_invar(tool.env, p, k, 1, a.code, a.incremental, false, false,
                             QRX_BMC_DUMP_NONE, nullptr) != 0)
    return -2;
  if (Prop_get_status(p) == Prop_True) return -3; // proved: no counterexample at any bound
  if (Prop_get_status(p) != Prop_False) return -1;
  Trace_ptr t = TraceMgr_get_trace_at_index(TesselEnv_traces(tool.env), Prop_get_trace(p) - 1);
  return Trace_get_length(t);
}

// The dumps of bounds 0..k (written outside the timing).
std::vector<std::string> dumps(Tool& tool, const std::string& dir, int k) {
  TesselEnv_ptr env = tool.env;
  QrxEnc_ptr enc = qrx_bmc_new_encoder(TesselEnv_bdd_enc(env));
  Prop_ptr p = tool.prop();
  SexpFsm_ptr fsm = Prop_compute_ground_sexp_fsm(env, p);
  node_ptr P = Prop_get_flattened_expr(p, BaseEnc_get_symb_table(BASE_ENC(enc)));
  std::vector<std::string> files;
  for (int b = 0; b <= k; ++b) {
    const std::string file = dir + "/bound" + std::to_string(b) + ".smt2";
    qrx_bmc_dump_to_file(enc, Qrx_Bmc_Gen_InvarProblem_Falsification(enc, fsm, P, b, b),
                         file.c_str(), QRX_BMC_DUMP_SMTLIB2);
    // The dump holds the assertions; z3 is asked for their satisfiability.
    std::ofstream(file, std::ios::app) << "(check-sat)\n";
    files.push_back(file);
  }
  QrxEnc_destroy(enc);
  return files;
}

// z3 on the dumps in order until the first sat: its bound, or -1.
int z3_first_sat(const std::string& z3, const std::vector<std::string>& files) {
  for (size_t b = 0; b < files.size(); ++b) {
    const std::string out = test_support::run_program({z3, "-T:60", files[b]}).output;
    if (out.rfind("sat", 0) == 0) return static_cast<int>(b);
    if (out.rfind("unsat", 0) != 0) {
      std::ifstream in(files[b]);
      const std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
      std::fprintf(stderr, "z3 answered \"%s\" on %s:\n%s\n", out.c_str(), files[b].c_str(),
                   text.substr(0, 600).c_str());
      return -2;
    }
  }
  return -1;
}

} // namespace

int main(int argc, char** argv) {
  const int k = argc > 1 ? std::atoi(argv[1]) : 20;
  const std::string filter = argc > 2 ? argv[2] : "";
  const std::string z3 = test_support::find_program({"z3"});
  if (z3.empty()) {
    std::fprintf(stderr, "no z3 binary\n");
    return 2;
  }
  test_support::TempDir dir;
  const Algo algos[] = {{"incremental", QRX_BMC_INVAR_FALSIFICATION, true},
                        {"dual", QRX_BMC_INVAR_DUAL, false},
                        {"zigzag", QRX_BMC_INVAR_ZIGZAG, false}};
  double ours_total = 0, z3_total = 0;
  int disagreements = 0;
  std::printf("%-10s %-12s %6s %6s %10s %10s %7s\n", "family", "algorithm", "ours", "z3", "ours s",
              "z3 s", "ratio");
  for (const Ic3Family& family : ic3_families()) {
    if (std::string(family.name).find(filter) == std::string::npos) continue;
    for (bool safe : {false, true}) {
      const Ic3System sys = family.make(safe ? 6 : k - 2, safe);
      for (const Algo& a : algos) {
        double z3_time = 0;
        int z3_answer = 0;
        {
          Tool tool(dir.path(), sys.model);
          const std::vector<std::string> files = dumps(tool, dir.path(), k);
          const double t0 = cpu(RUSAGE_CHILDREN);
          z3_answer = z3_first_sat(z3, files);
          z3_time = cpu(RUSAGE_CHILDREN) - t0;
        }
        Tool tool(dir.path(), sys.model);
        const double t0 = cpu(RUSAGE_SELF);
        int answer = ours(tool, a, k);
        const double our_time = cpu(RUSAGE_SELF) - t0;
        // A proof says no bound has a counterexample.
        if (answer == -3) answer = -1;
        if (answer != z3_answer) ++disagreements;
        ours_total += our_time;
        z3_total += z3_time;
        std::printf("%-10s %-12s %6d %6d %10.3f %10.3f %7.2f%s\n",
                    (std::string(family.name) + (safe ? "+" : "-")).c_str(), a.name, answer,
                    z3_answer, our_time, z3_time, z3_time > 0 ? our_time / z3_time : 0.0,
                    answer != z3_answer ? "  DISAGREE" : "");
      }
    }
  }
  std::printf("disagreements: %d\ntotal: ours %.3f s, z3 %.3f s, ratio %.2f\n", disagreements,
              ours_total, z3_total, z3_total > 0 ? ours_total / z3_total : 0.0);
  return disagreements == 0 ? 0 : 1;
}
