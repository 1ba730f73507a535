// Expressions read from text in a parse mode and type checked.
#include "tessel/core/compile/build/compileFromString.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/ExprMgr.h"

namespace {

// The expression when the type checker accepts it, else Nil after saying so.
node_ptr accepted(TesselEnv_ptr env, SymbTable_ptr symb_table, node_ptr expr) {
  if (TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(symb_table), expr, Nil))
    return expr;
  StreamMgr_print_error(TesselEnv_streams(env), "Type System Violation\n");
  return Nil;
}

using ExprReader = int (*)(TesselEnv_ptr, const char*, node_ptr*);

node_ptr compile_wff(TesselEnv_ptr env, SymbTable_ptr symb_table, const char* text, ExprReader read,
                     int mode_node, const char* kind) {
  if (text == nullptr) return ExprMgr_true(TesselEnv_exprs(env));
  node_ptr parsed = Nil;
  if (read(env, text, &parsed) != 0 || parsed == Nil || node_get_type(parsed) != mode_node) {
    StreamMgr_print_error(TesselEnv_streams(env), "Parsing error: formula must be \"%s\".\n", kind);
    return Nil;
  }
  // Read to be used once: the shared expression, the parse tree given back.
  return accepted(env, symb_table, Parser_share_and_release(env, parsed));
}

} // namespace

node_ptr Compile_compile_simpwff_from_string(TesselEnv_ptr env, SymbTable_ptr symb_table,
                                             const char* text) {
  return compile_wff(env, symb_table, text, Parser_ReadSimpExprFromString, SIMPWFF,
                     "simple expression");
}

node_ptr Compile_read_expr_diagnosed(TesselEnv_ptr env, const char* text, bool allow_nexts,
                                     Compile_Diagnostics* diagnostics) {
  // The reader lists its syntax errors instead of printing them; the
  // option and an empty list are back on every way out.
  OptsHandler_ptr opts = TesselEnv_options(env);
  struct Lax {
    TesselEnv_ptr env;
    OptsHandler_ptr opts;
    bool was;
    ~Lax() {
      OptsHandler_set_bool_option_value(opts, "parser_is_lax", was);
      parser_free_parsed_syntax_errors(env);
    }
  } lax{env, opts, OptsHandler_get_bool_option_value(opts, "parser_is_lax")};
  parser_free_parsed_syntax_errors(env);
  OptsHandler_set_bool_option_value(opts, "parser_is_lax", true);
  node_ptr parsed = Nil;
  int read = 1;
  // Within a transient span (an observation at a heartbeat) the unshared
  // nodes of a reading that is refused are given back: a text that fails
  // to parse leaves nothing behind however often it is sent.
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  const bool captured = NodeMgr_in_transient_span(nodes) && NodeMgr_start_unshared_capture(nodes);
  const int unwound = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    read = allow_nexts ? Parser_ReadNextExprFromString(env, text, &parsed)
                       : Parser_ReadSimpExprFromString(env, text, &parsed);
  });
  const std::vector<node_ptr> left =
      captured ? NodeMgr_end_unshared_capture(nodes) : std::vector<node_ptr>{};
  const std::size_t before = diagnostics->size();
  for (node_ptr l = Parser_get_syntax_errors_list(env); l != Nil; l = cdr(l)) {
    const char* token = nullptr;
    const char* message = nullptr;
    Parser_get_syntax_error(car(l), nullptr, nullptr, &token, &message);
    std::string m = message != nullptr ? message : "syntax error";
    if (token != nullptr && *token != '\0') m = "at token \"" + std::string(token) + "\": " + m;
    diagnostics->push_back(m);
  }
  if (diagnostics->size() != before || unwound != 0 || read != 0 || parsed == Nil ||
      node_get_type(parsed) != (allow_nexts ? NEXTWFF : SIMPWFF)) {
    if (diagnostics->size() == before) diagnostics->push_back("not a simple expression");
    Parser_free_dropped_nodes(env, left);
    return Nil;
  }
  return parsed;
}

bool Compile_check_expr_diagnosed(SymbTable_ptr symb_table, node_ptr expr,
                                  Compile_Diagnostics* diagnostics) {
  // The type checker's violations as data. An expression found ill-typed
  // before is answered from the memo, without its messages: it is checked
  // again without the memo.
  TypeChecker_ptr checker = SymbTable_get_type_checker(symb_table);
  std::vector<TypeChecker_Violation> violations;
  struct Collect {
    TypeChecker_ptr checker;
    ~Collect() { TypeChecker_collect_violations(checker, nullptr); }
  } collect{checker};
  TypeChecker_collect_violations(checker, &violations);
  bool typed = TypeChecker_is_expression_wellformed(checker, expr, Nil);
  if (!typed && violations.empty()) {
    type_checker_enable_memoizing(checker, false);
    struct Memo {
      TypeChecker_ptr checker;
      ~Memo() { type_checker_enable_memoizing(checker, true); }
    } memo{checker};
    typed = TypeChecker_is_expression_wellformed(checker, expr, Nil);
  }
  if (typed) return true;
  const std::size_t before = diagnostics->size();
  for (const TypeChecker_Violation& v : violations)
    if (v.is_error) diagnostics->push_back(v.message);
  if (diagnostics->size() == before) diagnostics->push_back("the expression is not well typed");
  return false;
}

node_ptr Compile_compile_simpwff_diagnosed(TesselEnv_ptr env, SymbTable_ptr symb_table,
                                           const char* text, Compile_Diagnostics* diagnostics) {
  if (text == nullptr) return ExprMgr_true(TesselEnv_exprs(env));
  node_ptr parsed = Compile_read_expr_diagnosed(env, text, false, diagnostics);
  if (parsed == Nil) return Nil;
  node_ptr expr = Parser_share_and_release(env, parsed);
  return Compile_check_expr_diagnosed(symb_table, expr, diagnostics) ? expr : Nil;
}

node_ptr Compile_compile_nextwff_from_string(TesselEnv_ptr env, SymbTable_ptr symb_table,
                                             const char* text) {
  return compile_wff(env, symb_table, text, Parser_ReadNextExprFromString, NEXTWFF,
                     "next expression");
}

node_ptr Compile_compile_spec_from_string(TesselEnv_ptr env, SymbTable_ptr symb_table,
                                          const char* text, Prop_Type prop_type) {
  if (text == nullptr) return ExprMgr_true(TesselEnv_exprs(env));
  const char* prefix = nullptr;
  switch (prop_type) {
  case Prop_Ctl:
    prefix = "CTLWFF ";
    break;
  case Prop_Ltl:
    prefix = "LTLWFF ";
    break;
  case Prop_Invar:
    prefix = "NEXTWFF ";
    break;
  case Prop_Compute:
    prefix = "COMPWFF ";
    break;
  default:
    break;
  }
  const char* words[] = {nullptr, text};
  node_ptr expr = Nil;
  int status = 1;
  if (prop_type == Prop_Psl) {
    status = Parser_read_psl_from_string(env, 2, words, &expr);
  } else if (prefix != nullptr) {
    node_ptr parsed = Nil;
    status = Parser_ReadCmdFromString(env, 2, words, prefix, ";\n", &parsed);
    if (parsed != Nil) expr = car(parsed);
  }
  if (status != 0 || expr == Nil) {
    // Types without a parse mode have no name of their own to show.
    const char* name =
        prefix != nullptr || prop_type == Prop_Psl ? PropType_to_string(prop_type) : "NoType";
    StreamMgr_print_error(TesselEnv_streams(env), "Parsing error: expected a \"%s\" expression.\n",
                          name);
    return Nil;
  }
  return accepted(env, symb_table, expr);
}
