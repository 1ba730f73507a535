// Fuzz target of the model reader and the flattener: the input is one or
// more model texts separated by NUL bytes; each is read with `read_model`,
// flattened with `flatten_hierarchy` and thrown away with a reset, in turn,
// so that state one model leaves behind meets the next. The extended
// language's walkers (integer and real types, functions, floor, the
// sampling operators, the transcendental functions, KLTL problems,
// parameter-synthesis problems and property patterns) are installed as the
// extended checker installs them, again after every reset.
#include "fuzz_support.h"

#include "caldra/core/compile/CaldraCompile.h"
#include "caldra/core/kltl/Kltl.h"
#include "caldra/core/node/CaldraNode.h"
#include "caldra/core/prob/patterns/patterns.h"
#include "caldra/core/psynth/Param.h"
#include "caldra/core/quorix/wff/Transcendental.h"

#include "tessel/shell/cmd/cmd.h"

#include <cstring>
#include <string>

namespace {

void install(TesselEnv_ptr env) {
  CaldraCompilePkg_init(env);
  CaldraNodePkg_init(env);
  TranscendentalPrinterPkg_init(env);
  TranscendentalFlattenerPkg_init(env);
  TranscendentalCheckerPkg_init(env);
  TranscendentalDependencyPkg_init(env);
  TranscendentalNormalizerPkg_init(env);
  TranscendentalPredicateNormaliserPkg_init(env);
  TranscendentalPredicateExtractorPkg_init(env);
  TranscendentalWffRewriterPkg_init(env);
  PatternPkg_init(env);
  Kltl_init(env);
  Param_init(env);
}

void uninstall(TesselEnv_ptr env) {
  Param_quit(env);
  Kltl_quit(env);
  PatternPkg_quit(env);
  TranscendentalWffRewriterPkg_quit(env);
  TranscendentalPredicateExtractorPkg_quit(env);
  TranscendentalPredicateNormaliserPkg_quit(env);
  TranscendentalPrinterPkg_quit(env);
  TranscendentalFlattenerPkg_quit(env);
  TranscendentalDependencyPkg_quit(env);
  TranscendentalCheckerPkg_quit(env);
  TranscendentalNormalizerPkg_quit(env);
  CaldraNodePkg_quit(env);
  CaldraCompilePkg_quit(env);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TesselEnv_ptr env = fuzz::env();
  static const bool installed = (install(env), true);
  (void)installed;
  const uint8_t* end = data + size;
  for (int model = 0; model < 3 && data <= end; ++model) {
    const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, end - data));
    const uint8_t* stop = nul != nullptr ? nul : end;
    const std::string read = "read_model -i " + fuzz::write_file("model.smv", data, stop - data);
    fuzz::guarded([&] {
      if (Cmd_CommandExecute(env, read.c_str()) == 0) Cmd_CommandExecute(env, "flatten_hierarchy");
    });
    uninstall(env);
    fuzz::reset();
    install(env);
    data = stop + 1;
  }
  return 0;
}
