// Fuzz target of the problem and pattern databases: the input (up to its
// first NUL byte) is read as a model of the extended language and
// flattened; its parameter-synthesis and KLTL problems are compiled into the
// problem databases, its property patterns into the property database, and
// the three databases are listed. Each input gives databases or a located
// message, and the reset between runs empties them.
#include "fuzz_support.h"

#include "caldra/core/cinit/caldra.h"
#include "caldra/core/prob/CaldraProbPkg.h"
#include "caldra/shell/cinit/caldraShell.h"

#include "tessel/shell/cmd/cmd.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool extended =
      (fuzz::add_layer(Caldra_Init, Caldra_Quit, Caldra_init_cmd, Caldra_quit_cmd), true);
  (void)extended;
  TesselEnv_ptr env = fuzz::env();
  const std::string text = fuzz::text(data, size);
  const std::string read =
      "read_model -i " +
      fuzz::write_file("probdb.smv", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  fuzz::guarded([&] {
    if (Cmd_CommandExecute(env, read.c_str()) != 0 ||
        Cmd_CommandExecute(env, "flatten_hierarchy") != 0)
      return;
    if (!CaldraProbPkg_has_populated_databases(env) && CaldraProbPkg_populate_databases(env) != 0)
      return;
    if (Cmd_CommandExecute(env, "compile_patterns") != 0) return;
    for (const char* list : {"show_param_synth_problems", "show_kltl_problems", "show_property"})
      Cmd_CommandExecute(env, list);
  });
  fuzz::reset();
  return 0;
}
