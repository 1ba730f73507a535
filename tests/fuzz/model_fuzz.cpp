// Fuzz target of the model reader and the flattener: the input is one or
// more model texts separated by NUL bytes; each is read with `read_model`,
// flattened with `flatten_hierarchy` and thrown away with a reset, in turn,
// so that state one model leaves behind meets the next. The extended
// language's walkers (integer and real types, functions, floor, the
// sampling operators, the transcendental functions, KLTL problems,
// parameter-synthesis problems and property patterns) are installed as the
// extended checker installs them, again after every reset, and the time
// package's walkers over them. A model that declares a time domain is read
// with the option that admits it; every model that flattens is then
// type-checked and printed, section by section, with the formula and the
// s-expression printers.
#include "fuzz_support.h"

#include "caldra/core/compile/CaldraCompile.h"
#include "caldra/core/kltl/Kltl.h"
#include "caldra/core/node/CaldraNode.h"
#include "caldra/core/prob/patterns/patterns.h"
#include "caldra/core/psynth/Param.h"
#include "caldra/core/quorix/wff/Transcendental.h"
#include "caldra/core/time/TimePkg.h"
#include "caldra/core/time/wff/rewrite/WffAtExprRewriter.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include "tessel/shell/cmd/cmd.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
  WffAtExprRewriterPkg_init(env);
  TimePkg_init(env);
}

void uninstall(TesselEnv_ptr env) {
  TimePkg_quit(env);
  WffAtExprRewriterPkg_quit(env);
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

// Type checking and both printers over every section of the flat model.
void check_and_print(TesselEnv_ptr env) {
  auto* fh = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  if (fh == nullptr) return;
  TypeChecker_ptr tc = SymbTable_get_type_checker(TesselEnv_symb_table(env));
  (void)TypeChecker_check_constraints(tc, FlatHierarchy_get_init(fh), FlatHierarchy_get_trans(fh),
                                      FlatHierarchy_get_invar(fh), FlatHierarchy_get_assign(fh),
                                      FlatHierarchy_get_urgent(fh), FlatHierarchy_get_justice(fh),
                                      FlatHierarchy_get_compassion(fh));
  std::vector<node_ptr> exprs = {FlatHierarchy_get_init(fh), FlatHierarchy_get_invar(fh),
                                 FlatHierarchy_get_trans(fh), FlatHierarchy_get_urgent(fh)};
  // The properties: lists of their section nodes over the expression.
  for (node_ptr list :
       {FlatHierarchy_get_ltlspec(fh), FlatHierarchy_get_invarspec(fh), FlatHierarchy_get_spec(fh)})
    for (node_ptr l = list; l != Nil; l = cdr(l))
      if (car(l) != Nil) exprs.push_back(car(car(l)));
  for (node_ptr e : exprs) {
    for (MasterPrinter_ptr printer : {TesselEnv_wff_printer(env), TesselEnv_sexp_printer(env)})
      std::free(sprint_node(printer, e));
  }
}

bool declares_time(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  return text.find("@TIME_DOMAIN") != std::string::npos &&
         text.find("@TIME_DOMAIN none") == std::string::npos;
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
    OptsHandler_ptr opts = TesselEnv_options(env);
    if (!OptsHandler_is_option_registered(opts, "timed_enabled"))
      OptsHandler_register_bool_option(opts, "timed_enabled", false, true);
    OptsHandler_set_bool_option_value(opts, "timed_enabled", declares_time(data, stop - data));
    fuzz::guarded([&] {
      if (Cmd_CommandExecute(env, read.c_str()) == 0 &&
          Cmd_CommandExecute(env, "flatten_hierarchy") == 0)
        check_and_print(env);
    });
    uninstall(env);
    fuzz::reset();
    install(env);
    data = stop + 1;
  }
  return 0;
}
