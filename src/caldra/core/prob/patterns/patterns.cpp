// The pattern package: registers the pattern walkers in their masters.
#include "caldra/core/prob/patterns/patterns.h"

#include "caldra/core/prob/patterns/flattener/PatternsFlattener.h"
#include "caldra/core/prob/patterns/patterns_checker/CheckerPatterns.h"
#include "caldra/core/prob/patterns/printers/PatternsPrinter.h"

#include "tessel/core/compile/flattening/MasterCompileFlattener.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/node.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdlib>

// Ties the pattern kinds to the framework: it gives each kind its keyword and adds or removes the
// walkers that type check, print and flatten them. The keyword lookup doubles as the membership
// test of the other pattern code, where null means that a node is no pattern. Registration puts
// one walker into each master held by the environment, and removal finds them again by name, so
// both must use the same name constants.
const char* Pattern_keyword(int kind) {
  switch (kind) {
  case INITIALLY_HOLDS:
    return "INITIALLY_HOLDS";
  case INITIALLY_HOLDS_AFTER:
    return "INITIALLY_HOLDS_AFTER";
  case INITIALLY_OCCURS:
    return "INITIALLY_OCCURS";
  case INITIALLY_OCCURS_AFTER:
    return "INITIALLY_OCCURS_AFTER";
  case ALWAYS_HOLDS_AFTER:
    return "ALWAYS_HOLDS_AFTER";
  case ALWAYS_OCCURS_AFTER:
    return "ALWAYS_OCCURS_AFTER";
  // Has a keyword although it is only a bound. Code that needs a whole template must exclude it
  // separately, as PropPattern::print_truncated does.
  case DELAY_EVENT:
    return "DELAY_EVENT";
  default:
    return nullptr;
  }
}

void PatternPkg_init(TesselEnv_ptr env) {
  ErrorMgr_ptr em = TesselEnv_errors(env);
  // The masters are fetched from the environment, so the type checker, both printers and the
  // flattener must exist before this call.
  const int failed = ErrorMgr_protect(em, [&] {
    MasterNodeWalker_register_walker(
        MASTER_NODE_WALKER(SymbTable_get_type_checker(TesselEnv_symb_table(env))),
        CheckerPatterns_create(env));
    MasterNodeWalker_register_walker(MASTER_NODE_WALKER(TesselEnv_wff_printer(env)),
                                     PatternsPrinterWff_create(env, PATTERNS_PRINTER_WFF_NAME));
    MasterNodeWalker_register_walker(MASTER_NODE_WALKER(TesselEnv_sexp_printer(env)),
                                     PatternsPrinterSexp_create(env, PATTERNS_PRINTER_SEXP_NAME));
    MasterNodeWalker_register_walker(MASTER_NODE_WALKER(TesselEnv_flattener(env)),
                                     PatternsFlattener_create(env, PATTERNS_FLATTENER_NAME));
  });
  // A failed registration ends the process with status 1 instead of returning with only some of
  // the walkers in place.
  if (failed != 0) {
    node_pkg_quit(env);
    std::exit(1);
  }
}

void PatternPkg_quit(TesselEnv_ptr env) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  // The type checker is reached through the symbol table, so without one there is no master to
  // remove the checker from.
  if (st != nullptr)
    MasterNodeWalker_remove_walker(MASTER_NODE_WALKER(SymbTable_get_type_checker(st)),
                                   PATTERNS_CHECKER_NAME);
  MasterNodeWalker_remove_walker(MASTER_NODE_WALKER(TesselEnv_wff_printer(env)),
                                 PATTERNS_PRINTER_WFF_NAME);
  MasterNodeWalker_remove_walker(MASTER_NODE_WALKER(TesselEnv_sexp_printer(env)),
                                 PATTERNS_PRINTER_SEXP_NAME);
  MasterNodeWalker_remove_walker(MASTER_NODE_WALKER(TesselEnv_flattener(env)),
                                 PATTERNS_FLATTENER_NAME);
}
