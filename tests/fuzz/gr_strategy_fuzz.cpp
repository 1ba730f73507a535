// Fuzz target of guided-reachability strategies: the input (up to its first
// NUL byte) is read as the text of `-e`, checked and normalised over a built
// model of three Boolean variables, a range and an input, and a normalised
// strategy is turned into its tree (with every leaf machine). Each input
// gives a normalised strategy or an error of the error manager. The model is
// read and built once and kept across runs.
#include "fuzz_support.h"

#include "caldra/core/cinit/caldra.h"
#include "caldra/core/gr/GREnv.h"
#include "caldra/core/gr/gr.h"
#include "caldra/core/gr/grUtils.h"
#include "caldra/shell/cinit/caldraShell.h"

#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

constexpr char kModel[] = "MODULE main\n"
                          "VAR a : boolean; b : boolean; c : boolean; x : 0..3;\n"
                          "IVAR i : boolean;\n"
                          "ASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 4 : x;\n"
                          "  next(a) := b; next(b) := !a;\n";

TesselEnv_ptr built() {
  static TesselEnv_ptr env = [] {
    fuzz::add_layer(Caldra_Init, Caldra_Quit, Caldra_init_cmd, Caldra_quit_cmd);
    return fuzz::read_model("gr.smv", kModel, "go");
  }();
  return env;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TesselEnv_ptr env = built();
  const std::string text = fuzz::text(data, size);
  fuzz::guarded([&] {
    node_ptr strategy = Nil;
    if (gr_utils_read_psl_strategy_from_string(env, text.c_str(), &strategy) != 0) return;
    gr_utils_normalize_and_check_strategy(env, &strategy, TesselEnv_symb_table(env));
    if (strategy == Nil) return;
    GREnv_ptr genv = GREnv_create(env, TesselEnv_sexp_fsm(env), TesselEnv_bdd_fsm(env));
    GRNode_ptr tree = nullptr;
    const int r = fuzz::guarded([&] { tree = GRNode_create(genv, genv->sexp_fsm_top, strategy); });
    if (r == 0) GRNode_destroy(tree);
    GREnv_destroy(genv);
  });
  return 0;
}
