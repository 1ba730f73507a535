// Fuzz target of the SMT monitor's observation reader: each line of the
// input is an observation text, compiled and type-checked against an
// integer, real and Boolean model built once per process (go_qrx) by the
// monitor of its first property. Every text either compiles to a Boolean
// expression or is refused with a message; a compiled one is read again
// and must compile to the same expression. No heartbeat is taken: the
// reader is what is fuzzed, not the solvers.
#include "fuzz_support.h"

#include "caldra/core/cinit/caldra.h"
#include "caldra/shell/cinit/caldraShell.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex-lite/core/rvsynth/rv.h"
#include "wardex/core/rvqrx/rvQrx_private.h"

#include <cstdlib>
#include <string>

namespace {

const char kModel[] = "MODULE main\n"
                      "IVAR d : integer;\n"
                      "VAR x : integer; r : real; b : boolean; m : {idle, busy};\n"
                      "  w : unsigned word[4];\n"
                      "FROZENVAR k : integer;\n"
                      "ASSIGN init(x) := 0; next(x) := x + d;\n"
                      "  next(r) := r / 2 + 1.5;\n"
                      "  next(w) := w + 0ud4_1;\n"
                      "DEFINE e := x > k & b;\n"
                      "LTLSPEC G (x >= 0 -> F (r > 1 | m = busy))\n";

// The monitor of the model's first property, built on the first input;
// null when that failed.
QrxRV_monitor_ptr monitor() {
  static QrxRV_monitor_ptr m = [] {
    fuzz::add_layer(Caldra_Init, Caldra_Quit, Caldra_init_cmd, Caldra_quit_cmd);
    TesselEnv_ptr env = fuzz::read_model("rv.smv", kModel, "go_qrx");
    QrxRV_monitor_ptr built = nullptr;
    fuzz::guarded([&] {
      RVsynth_init(env);
      Prop_ptr p = PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), 0);
      if (p != nullptr)
        built = QrxRV_monitor_of(QrxRV_build_monitor_from_prop(p, 0, false, nullptr));
    });
    return built;
  }();
  return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QrxRV_monitor_ptr m = monitor();
  if (m == nullptr) return 0;
  // Each input is one observation's span, as a heartbeat's: the nodes and
  // memo entries its texts make are let go once enough have gathered, so
  // that a long run's memory stays bounded by the model.
  TesselEnv_ptr env = fuzz::env();
  RV_observation_start(env, m->bdd_enc);
  unsigned number = 0;
  for (const std::string& line : fuzz::lines(fuzz::text(data, size))) {
    ++number;
    node_ptr first = nullptr;
    fuzz::guarded([&] { first = QrxRV_compile_observation(m, line.c_str(), number); });
    if (first == nullptr) continue;
    // The same text reads the same: the reader keeps no state between texts.
    node_ptr again = nullptr;
    fuzz::guarded([&] { again = QrxRV_compile_observation(m, line.c_str(), number); });
    if (again != first) std::abort();
  }
  RV_observation_end(env, m->bdd_enc, RV_OBSERVATION_MEMO);
  // The parser keeps the last text's syntax errors until it reads again.
  parser_free_parsed_syntax_errors(fuzz::env());
  return 0;
}
