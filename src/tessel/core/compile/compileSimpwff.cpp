// Simple expressions given as text by commands: parsed, flattened and
// type-checked.
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/ExprMgr.h"

// Returns the flattened, type-checked expression, or Nil after printing an error. A null text
// means the constant true, so an omitted condition restricts nothing.
node_ptr Compile_compile_simpwff_from_string(TesselEnv_ptr env, SymbTable_ptr st,
                                             const char* text) {
  if (text == nullptr) return ExprMgr_true(TesselEnv_exprs(env));
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  node_ptr parsed = Nil;
  int read = 1;
  // A parser error can leave the protected call before its result counts, so a nonzero status is
  // turned into a failed read.
  if (ErrorMgr_protect(errors, [&] { read = Parser_ReadSimpExprFromString(env, text, &parsed); }) !=
      0)
    read = 1;
  // The parser may also accept other kinds of formula; without this test one of them would reach
  // the flattener.
  if (read != 0 || parsed == Nil || node_get_type(parsed) != SIMPWFF) {
    StreamMgr_print_error(streams, "Parsing error: formula must be \"simple expression\".\n");
    return Nil;
  }
  node_ptr expr = Nil;
  bool wellformed = false;
  // Flattening and type checking share one protected call, and wellformed starts false, so an
  // error raised in either ends in the same message and Nil.
  const int status = ErrorMgr_protect(errors, [&] {
    expr = Compile_FlattenSexp(st, Parser_share_and_release(env, parsed), Nil);
    wellformed = TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), expr, Nil);
  });
  if (status != 0 || !wellformed) {
    StreamMgr_print_error(streams, "Type System Violation\n");
    return Nil;
  }
  return expr;
}
