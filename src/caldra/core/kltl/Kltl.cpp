// The KLTL walkers and their package: each walker follows the operands of
// its own kinds itself and hands every other operand to its master.
#include "caldra/core/kltl/Kltl.h"

#include "caldra/core/compile/CaldraNesting.h"
#include "caldra/core/compile/CaldraWalkers.h"

#include "tessel/core/compile/flattening/MasterCompileFlattener.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/contexts.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/printers/PrintRun.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/parser_lineno.h"

#include <cstdio>

namespace {

// The text goes in as an argument to "%s", so a percent sign in it is printed as it stands.
// Nothing is logged unless the verbose level is above 0.
void log_verbose(TesselEnv_ptr env, const char* text) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "%s", text);
}

} // namespace

// ---- Type checker ----------------------------------------------------------

CheckerKltl::CheckerKltl(TesselEnv_ptr env, const char* name)
    : CheckerBase(env, name, KLTL_FIRST, KLTL_COUNT) {}

// The new walker is built from this one through the protected copying constructor, so it starts
// from the base class state; caldra_walker_copy then receives both source and copy.
Object_ptr CheckerKltl::copy() const {
  return caldra_walker_copy(this, new CheckerKltl(this));
}

// Types K[a] f from f alone. For example, a Boolean p makes K[a] p Boolean with the very type
// object of p, while an integer operand gives the error type. Each K that is not answered by the
// memo leaves through typing.done, failures included.
SymbType_ptr CheckerKltl::check_expression(node_ptr expr, node_ptr context) {
  CaldraTyping typing(this, expr, context);
  // A type already known for this expression and context is returned at once, before the nesting
  // guard is set up and without visiting the operand again.
  if (SymbType_ptr memo = typing.memo()) return memo;
  // The registered range also covers problem bodies and agents, which have no type, so anything
  // but K is printed as unhandled and stops here.
  if (node_get_type(expr) != K) {
    StreamMgr_ptr streams = TesselEnv_streams(environment);
    StreamMgr_print_error(streams, "*** type_checker_check_expression:\n");
    StreamMgr_nprint_error(streams, TesselEnv_wff_printer(environment),
                           "*** UNABLE TO HANDLE EXPRESSION: %N\n", expr);
    error_unreachable_code();
  }
  CaldraNestingGuard guard(environment, expr);
  // Only the formula in car is typed. The agent in cdr is a name and not a model variable, so it
  // is left to KltlProblem_check_semantics.
  SymbType_ptr t = typing.operand(car(expr));
  // The error type is the starting value, so a null operand type, an error operand and a
  // non-Boolean operand all end the same way. The null test must stay first, as the two predicates
  // after it receive t.
  SymbType_ptr result = SymbTablePkg_error_type(environment);
  if (t != nullptr && !SymbType_is_error(t) && SymbType_is_boolean(t)) result = t;
  return typing.done(result);
}

bool CheckerKltl::viol_handler(TypeSystemViolation violation, node_ptr expr) {
  // K reports nothing of its own: a non-Boolean known formula is the error
  // type, and the caller names the problem.
  (void)violation;
  (void)expr;
  return true;
}

void CheckerKltl::print_operator(FILE* file, node_ptr expr) {
  (void)expr;
  std::fputs("K", file);
}

CheckerBase_ptr CheckerKltl_create(TesselEnv_ptr env, const char* name) {
  return new CheckerKltl(env, name);
}

// ---- Flattener -------------------------------------------------------------

FlattenerKltl::FlattenerKltl(TesselEnv_ptr env, const char* name)
    : FlattenerBase(env, name, KLTL_FIRST, KLTL_COUNT, false) {}

// Builds the flattened counterpart through the node manager and leaves expr itself unmodified.
// Operands go through CaldraFlattening, which carries the same symbol table, hash, context and
// mode down to them.
node_ptr FlattenerKltl::flatten(SymbTable_ptr st, hash_ptr def_hash, node_ptr expr,
                                node_ptr context, int mode) {
  // This test has to precede the line scope below, which reads the line number out of the node.
  if (expr == Nil) return Nil;
  NodeMgr_ptr nm = TesselEnv_nodes(environment);
  ParserLineScope line(node_get_lineno(expr));
  CaldraNestingGuard guard(environment, expr);
  CaldraFlattening operands(this, st, def_hash, context, mode);
  auto sub = [&](node_ptr e) { return operands.operand(e); };
  auto list = [&](node_ptr l) { return operands.list(l); };
  switch (node_get_type(expr)) {
  // The shape is (recall . (agents . spec)) and is kept, because KltlCompile_create_from_ast takes
  // the body apart by the same positions. The recall number is passed on unflattened.
  case KLTL_PROB_BODY:
    return NodeMgr_find_node(
        nm, KLTL_PROB_BODY, car(expr),
        NodeMgr_find_node(nm, CONS, list(car(cdr(expr))), sub(cdr(cdr(expr)))));
  // The name is joined to the context rather than flattened as an expression, since it declares an
  // agent. In context m, agent a becomes m.a, while its observed variables are flattened as
  // ordinary operands.
  case KLTL_AGENT:
    return NodeMgr_find_node(nm, KLTL_AGENT,
                             CompileFlatten_concat_contexts(environment, context, car(expr)),
                             list(cdr(expr)));
  // The agent gets the same context join as its declaration above. Both must change together: the
  // semantic check matches the agent of a K against the declared names by node.
  case K:
    return NodeMgr_find_node(nm, K, sub(car(expr)),
                             CompileFlatten_concat_contexts(environment, context, cdr(expr)));
  default:
    return Nil;
  }
}

Object_ptr FlattenerKltl::copy() const {
  return caldra_walker_copy(this, new FlattenerKltl(environment, name));
}

FlattenerBase_ptr FlattenerKltl_create(TesselEnv_ptr env, const char* name) {
  return new FlattenerKltl(env, name);
}

// ---- Printers --------------------------------------------------------------

PrinterKltl::PrinterKltl(TesselEnv_ptr env, const char* name, bool sexp_forms)
    : PrinterBase(env, name, KLTL_FIRST, KLTL_COUNT, false), sexp(sexp_forms) {}

// The lambda prints one node and hands the operands back to run, which starts each at priority 0.
// The return value 1 reports success.
int PrinterKltl::print_node(node_ptr n, int priority) {
  PrintRun run(this);
  return run.run(n, priority, [&](node_ptr m, int) {
    const int kind = node_get_type(m);
    switch (kind) {
    case K:
      // The node holds the formula in car and the agent in cdr. The s-expression form follows that
      // storage order, while the model form turns it round: formula p and agent a give "K[a]p".
      if (sexp) {
        run.text("\n(K ");
        run.node(car(m), 0);
        run.node(cdr(m), 0);
        run.text(")");
      } else {
        run.text("K[");
        run.node(cdr(m), 0);
        run.text("]");
        run.node(car(m), 0);
      }
      return 1;
    // In the model form an agent ends with "; " of its own, so a problem body can print several in
    // a row without adding separators.
    case KLTL_AGENT:
      run.text(sexp ? "\n(KLTL_AGENT " : "AGENT ");
      run.node(car(m), 0);
      if (!sexp) run.text(" := ");
      run.node(cdr(m), 0);
      run.text(sexp ? ")" : "; ");
      return 1;
    case KLTL_PROB_BODY: {
      node_ptr agents = car(cdr(m));
      // Here the agent list is printed as one node, keeping its list structure visible in the
      // output.
      if (sexp) {
        run.text("\n(KLTL_PROB_BODY ");
        run.node(car(m), 0);
        run.node(agents, 0);
        run.node(cdr(cdr(m)), 0);
        run.text(")");
        return 1;
      }
      run.text("{ RECALL ");
      run.node(car(m), 0);
      run.text("; ");
      // The model form walks the list itself, since every agent brings its own ending. Recall 2,
      // agent a over x and specification f print as "{ RECALL 2; AGENT a := x;  SPEC f; }", with
      // two blanks before SPEC; an empty list just skips the loop.
      for (node_ptr a = agents; a != Nil; a = cdr(a))
        run.node(car(a), 0);
      run.text(" SPEC ");
      run.node(cdr(cdr(m)), 0);
      run.text("; }");
      return 1;
    }
    // Within the registered range only the unused type 3700 lacks a case. No value is returned
    // here, so the error call must not come back.
    default:
      ErrorMgr_internal_error(TesselEnv_errors(environment),
                              "printer_kltl_print_node: not supported type = %d", kind);
    }
  });
}

Object_ptr PrinterKltl::copy() const {
  return caldra_walker_copy(this, new PrinterKltl(this));
}

PrinterBase_ptr PrinterKltl_create_wff(TesselEnv_ptr env, const char* name) {
  return new PrinterKltl(env, name, false);
}

PrinterBase_ptr PrinterKltl_create_sexp(TesselEnv_ptr env, const char* name) {
  return new PrinterKltl(env, name, true);
}

// ---- Package ---------------------------------------------------------------

void Kltl_init(TesselEnv_ptr env) {
  log_verbose(env, "Initializing the kltl package... \n");
  // Both printers carry the same name. They do not clash because each is registered with a
  // different master, and Kltl_quit has to remove the name from both.
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(TesselEnv_wff_printer(env)),
                                   PrinterKltl_create_wff(env, KLTL_PRINTER_NAME));
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(TesselEnv_sexp_printer(env)),
                                   PrinterKltl_create_sexp(env, KLTL_PRINTER_NAME));
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(TesselEnv_flattener(env)),
                                   FlattenerKltl_create(env, KLTL_FLATTENER_NAME));
  // The master checker is reached through the symbol table, so the environment needs its symbol
  // table before this call.
  MasterNodeWalker_register_walker(
      MASTER_NODE_WALKER(SymbTable_get_type_checker(TesselEnv_symb_table(env))),
      CheckerKltl_create(env, KLTL_CHECKER_NAME));
}

void Kltl_quit(TesselEnv_ptr env) {
  log_verbose(env, "Quitting the kltl addon... \n");
  MasterNodeWalker_remove_walker(MASTER_NODE_WALKER(TesselEnv_flattener(env)), KLTL_FLATTENER_NAME);
  MasterNodeWalker_remove_walker(MASTER_NODE_WALKER(TesselEnv_wff_printer(env)), KLTL_PRINTER_NAME);
  MasterNodeWalker_remove_walker(MASTER_NODE_WALKER(TesselEnv_sexp_printer(env)),
                                 KLTL_PRINTER_NAME);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  // Without a symbol table there is no master checker to remove the walker from; the other three
  // walkers are gone by then.
  if (st != nullptr)
    MasterNodeWalker_remove_walker(MASTER_NODE_WALKER(SymbTable_get_type_checker(st)),
                                   KLTL_CHECKER_NAME);
}

// Quitting first keeps a second set of walkers from being registered under the same names. As
// absent walkers are skipped, this also works when the package was not initialized.
void Kltl_reset(TesselEnv_ptr env) {
  Kltl_quit(env);
  Kltl_init(env);
}
