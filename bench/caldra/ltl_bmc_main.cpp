// SMT bounded model checking of LTL properties against z3 on the same
// problems: for each generated model (finite counters and words, linear
// integer and real arithmetic) and each bound 0 .. K, the problem of all
// loopbacks (tableau of the negated property and the unrolled path) is
// built and solved by a fresh SMT BMC encoder, and z3 solves the SMT-LIB 2
// dump of that problem, both in one run. Prints the ratio table (medians
// of RUNS runs) and exits 1 when an answer differs.
//
//   ltl_bmc_bench [RUNS]
#include "caldra/quorix/qrx_z3.h"
#include "qrx/z3_peer.h"

#include "caldra/core/quorix/bmc/QrxBmcLtl.h"
#include "caldra/core/quorix/unroll/QrxBmcModel.h"

#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/shell/cinit/TesselShell.h"
#include "tessel/shell/cmd/cmd.h"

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
  bool finite;       // read through the whole BDD pipeline
  int bound;
};

std::vector<Family> families() {
  std::vector<Family> out;
  // Two counters stepped by inputs: F G of a disjunction fails on a loop.
  out.push_back({"counters_FG",
                 "MODULE main\nVAR c : 0..11; d : 0..6; go : boolean; up : boolean;\n"
                 "ASSIGN init(c) := 0; init(d) := 0;\n"
                 "  next(c) := case go : (c + 1) mod 12; TRUE : c; esac;\n"
                 "  next(d) := case up & c > 3 : (d + 1) mod 7; TRUE : d; esac;\n"
                 "LTLSPEC F G (c < 10 | d < 5)\n",
                 true, 16});
  // Two words whose steps a choice drives: the target pair is far.
  out.push_back(
      {"words8_G",
       "MODULE main\nVAR a : unsigned word[8]; b : unsigned word[8]; s : boolean;\n"
       "ASSIGN init(a) := 0ud8_0; init(b) := 0ud8_40;\n"
       "  next(a) := s ? a + 0ud8_3 : a + 0ud8_5; next(b) := s ? b + 0ud8_1 : b * 0ud8_3;\n"
       "LTLSPEC G !(a = 0ud8_47 & b > 0ud8_200)\n",
       true, 14});
  // Linear integer arithmetic driven by two choices.
  out.push_back({"lia_G",
                 "MODULE main\nVAR x : integer; y : integer; i : boolean; j : boolean;\n"
                 "INIT x = 1 & y = 0\n"
                 "TRANS next(x) = (i ? x + 2 : x + 1) & next(y) = (j ? y + x : y - 1)\n"
                 "LTLSPEC G !(y = 41 & x = 12)\n",
                 false, 14});
  // Linear real arithmetic: a bounded drift that never leaves its band.
  out.push_back({"lra_G",
                 "MODULE main\nVAR r : real; d : real;\nINIT r = 0 & d = 0\n"
                 "INVAR d >= -1 & d <= 1\n"
                 "TRANS next(r) = r + d / 4 & (r > 2 -> next(d) <= 0) & (r < -2 -> next(d) >= 0)\n"
                 "LTLSPEC G (r < 4)\n",
                 false, 14});
  return out;
}

class Session {
public:
  Session() {
    TesselCore_init_data();
    TesselShell_init_data();
    env_ = TesselEnv_create();
    FP_V_E pairs[1][2] = {{CInit_init_cmd, CInit_quit_cmd}};
    TesselCore_init(env_, pairs, 1);
    sink_ = std::tmpfile();
    StreamMgr_set_output_stream(TesselEnv_streams(env_), sink_);
    StreamMgr_set_error_stream(TesselEnv_streams(env_), sink_);
    Quorix_init_opt(env_);
    qrx_bmc_init(env_);
  }
  ~Session() {
    qrx_bmc_quit(env_);
    Qrx_quit_encodings(env_);
    StreamMgr_reset_output_stream(TesselEnv_streams(env_));
    StreamMgr_reset_error_stream(TesselEnv_streams(env_));
    std::fclose(sink_);
    TesselCore_quit(env_);
    TesselEnv_destroy(env_);
    TesselCore_free_data();
  }
  bool load(const Family& f) {
    char path[] = "/tmp/wardex_ltlbmcXXXXXX";
    const int fd = mkstemp(path);
    const bool written =
        write(fd, f.model.data(), f.model.size()) == static_cast<ssize_t>(f.model.size());
    close(fd);
    const std::string cmd = std::string("read_model -i ") + path +
                            (f.finite ? "; go"
                                      : "; flatten_hierarchy; encode_variables; "
                                        "build_flat_model");
    const bool ok = written && Cmd_CommandExecute(env_, cmd.c_str()) == 0;
    unlink(path);
    return ok;
  }
  TesselEnv_ptr env() const { return env_; }

private:
  TesselEnv_ptr env_ = nullptr;
  FILE* sink_ = nullptr;
};

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("wardex_ltl_bmc_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  int disagreements = 0;
  for (const Family& fam : families()) {
    Session s;
    if (!s.load(fam)) {
      std::fprintf(stderr, "%s: the model does not load\n", fam.name);
      return 1;
    }
    TesselEnv_ptr env = s.env();
    Prop_ptr prop = PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), 0);
    SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
    SymbTable_ptr st = TesselEnv_symb_table(env);
    ExprMgr_ptr em = TesselEnv_exprs(env);
    node_ptr f = qrx_bmc_make_nnf(st, ExprMgr_not(em, Prop_get_flattened_expr(prop, st)));
    const int all = Bmc_Utils_GetAllLoopbacks();
    // The engine: the problem of bound k built and solved by a fresh encoder.
    auto solve = [&](int k) {
      QrxEnc_ptr enc = qrx_bmc_new_encoder(TesselEnv_bdd_enc(env));
      QrxEnc_assert_expr(enc, Qrx_Bmc_Gen_LtlProblem(fsm, enc, f, k, all, false));
      const int r = QrxEnc_solve(enc);
      QrxEnc_destroy(enc);
      return r;
    };
    std::vector<bench_support::PeerRow> rows;
    for (int k = 0; k <= fam.bound; ++k) {
      const std::string file = (dir / (std::string(fam.name) + "_" + std::to_string(k) + ".smt2"));
      QrxEnc_ptr enc = qrx_bmc_new_encoder(TesselEnv_bdd_enc(env));
      qrx_bmc_dump_to_file(enc, Qrx_Bmc_Gen_LtlProblem(fsm, enc, f, k, all, false), file.c_str(),
                           QRX_BMC_DUMP_SMTLIB2);
      QrxEnc_destroy(enc);
      // The dump as a script for the z3 binary: its dialect and a check.
      std::stringstream text;
      text << std::ifstream(file).rdbuf();
      std::ofstream(file) << qrx_enc_test::z3_dialect(text.str()) << "\n(check-sat)\n";
      rows.push_back({std::string(fam.name) + "@" + std::to_string(k), file,
                      [&solve, k](int) { return solve(k); }});
    }
    disagreements += bench_support::print_z3_ratio_table(rows, {"smt bmc"}, runs);
  }
  std::filesystem::remove_all(dir);
  return disagreements == 0 ? 0 : 1;
}
