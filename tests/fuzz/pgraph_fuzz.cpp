// Fuzz target of proof-graph files: the input (up to its first NUL byte) is
// read as a proof-graph file over a model with invariant, LTL and CTL
// properties, resolved into a proof graph, and the graph's two
// well-formedness checks run. Each input gives a graph or a located message.
// The model is read and built once and kept across runs.
#include "fuzz_support.h"

#include "caldra/core/cinit/caldra.h"
#include "caldra/core/crmc/ParsePGraph.h"
#include "caldra/core/crmc/ProofGraph.h"
#include "caldra/shell/cinit/caldraShell.h"

namespace {

constexpr char kModel[] = "MODULE main\n"
                          "VAR a : boolean; b : boolean; m : array 0..2 of boolean;\n"
                          "INVARSPEC NAME p1 := a;\nINVARSPEC NAME p2 := a | b;\n"
                          "LTLSPEC NAME p3 := G (a -> X b);\nLTLSPEC NAME p4 := F b;\n"
                          "CTLSPEC NAME c1 := AG a;\n";

TesselEnv_ptr built() {
  static TesselEnv_ptr env = [] {
    fuzz::add_layer(Caldra_Init, Caldra_Quit, Caldra_init_cmd, Caldra_quit_cmd);
    return fuzz::read_model("pg.smv", kModel, "flatten_hierarchy");
  }();
  return env;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TesselEnv_ptr env = built();
  const std::string text = fuzz::text(data, size);
  fuzz::guarded([&] {
    ParsePGraph_ptr pg = ParsePGraph_create(env);
    if (ParsePGraph_parse_from_string(pg, text.c_str())) {
      ProofGraph_ptr g = ParsePGraph2ProofGraph(env, pg);
      if (g != nullptr) {
        ProofGraph_loop_list loop, units;
        ProofGraph_check_no_zero_delay_loops(g, &loop);
        ProofGraph_check_unit_delay_arcs(g, &loop, &units);
        ProofGraph_destroy(g);
      }
    }
    ParsePGraph_destroy(pg);
  });
  return 0;
}
