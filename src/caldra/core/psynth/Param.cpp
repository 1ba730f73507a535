// The parameter-synthesis walkers and their package.
#include "caldra/core/psynth/Param.h"

#include "caldra/core/compile/CaldraNesting.h"
#include "caldra/core/compile/CaldraWalkers.h"

#include "tessel/core/compile/flattening/MasterCompileFlattener.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/contexts.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/printers/PrintRun.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/parser_lineno.h"

namespace {

// Teaches the generic flattener and printers to handle the parameter-synthesis node types, and
// registers the walkers that do so. Flattening starts at the problem body and rebuilds it with a
// context-qualified name and flattened parameters, property and options, keeping the shape that
// the problem compiler unpacks. One printer class serves both the model form and the s-expression
// form, chosen by a flag fixed at creation. The helper below recognises the three monotonicity
// items, which carry no operands, and gives null for other kinds.
const char* mono_name(int kind) {
  switch (kind) {
  case MONONONE:
    return "MONONONE";
  case MONOPOS:
    return "MONOPOS";
  case MONONEG:
    return "MONONEG";
  default:
    return nullptr;
  }
}

} // namespace

// ---- Flattener -------------------------------------------------------------

FlattenerPSynth::FlattenerPSynth(TesselEnv_ptr env, const char* name)
    : FlattenerBase(env, name, PSYNTH_FIRST, PSYNTH_COUNT, false) {}

node_ptr FlattenerPSynth::flatten(SymbTable_ptr st, hash_ptr def_hash, node_ptr expr,
                                  node_ptr context, int mode) {
  if (expr == Nil) return Nil;
  NodeMgr_ptr nm = TesselEnv_nodes(environment);
  const int kind = node_get_type(expr);
  // A monotonicity item is fully described by its kind, so it is rebuilt with no children and does
  // not go through the body code.
  if (mono_name(kind) != nullptr) return NodeMgr_new_node(nm, kind, Nil, Nil);
  // VALID and SAT nodes are not flattened on their own: the body case takes them apart and
  // rebuilds them, so one that arrives here directly gives Nil.
  if (kind != PSYNTH_PROB_BODY) return Nil;
  // Sets the current parser line to that of the expression for the rest of the call.
  ParserLineScope line(node_get_lineno(expr));
  CaldraNestingGuard guard(environment, expr);
  CaldraFlattening operands(this, st, def_hash, context, mode);
  node_ptr quantifier = car(car(expr));
  // The name is new and not a declared symbol, so it is qualified with the context rather than
  // resolved: p in module instance m becomes m.p.
  node_ptr name = CompileFlatten_concat_contexts(environment, context, cdr(expr));
  node_ptr params = operands.list(car(quantifier));
  node_ptr property = operands.operand(cdr(quantifier));
  node_ptr options = operands.list(cdr(car(expr)));
  // The quantifier keeps its own node type, which is where compile_problem later reads VALID or
  // SAT from.
  node_ptr q = NodeMgr_find_node(nm, node_get_type(quantifier), params, property);
  return NodeMgr_find_node(nm, PSYNTH_PROB_BODY, NodeMgr_find_node(nm, COLON, q, options), name);
}

Object_ptr FlattenerPSynth::copy() const {
  return caldra_walker_copy(this, new FlattenerPSynth(environment, name));
}

FlattenerBase_ptr FlattenerPSynth_create(TesselEnv_ptr env, const char* name) {
  return new FlattenerPSynth(env, name);
}

// ---- Printer ---------------------------------------------------------------

PrinterPSynth::PrinterPSynth(TesselEnv_ptr env, const char* name, bool sexp)
    : PrinterBase(env, name, PSYNTH_FIRST, PSYNTH_COUNT, false), mode(sexp) {}

int PrinterPSynth::print_node(node_ptr n, int priority) {
  PrintRun run(this);
  // The lambda prints one node and passes its children back to run.node, so operands of other node
  // types reach their own printers.
  return run.run(n, priority, [&](node_ptr m, int) {
    const int kind = node_get_type(m);
    // Handled before the switch because these items print as a single word in both forms.
    if (const char* word = mono_name(kind)) return run.write(word);
    switch (kind) {
    case PSYNTH_PROB_BODY:
      if (mode) {
        run.text("(PSYNTH_PROB_BODY ");
        run.node(car(m), 0);
        run.node(cdr(m), 0);
        run.text(")\n");
      } else {
        // The body stores the name on its right, but the model form writes it first, so the
        // children are printed in reverse order here.
        run.node(cdr(m), 0);
        run.text(" := { ");
        run.node(car(car(m)), 0);
        run.node(cdr(car(m)), 0);
        run.text(" }");
      }
      return 1;
    case PSYNTH_PROB_VALID:
    case PSYNTH_PROB_SAT: {
      const bool valid = kind == PSYNTH_PROB_VALID;
      if (mode) {
        run.text("\n ");
        run.text(valid ? "(PSYNTH_PROB_VALID " : "(PSYNTH_PROB_SAT ");
        run.node(car(m), 0);
        run.node(cdr(m), 0);
        run.text(")\n");
      } else {
        run.node(car(m), 0);
        run.text(" | ");
        run.text(valid ? "VALID" : "SAT");
        run.node(cdr(m), 0);
      }
      return 1;
    }
    default:
      ErrorMgr_internal_error(TesselEnv_errors(environment),
                              "printer_psynth_print_node: not supported type = %d", kind);
    }
  });
}

Object_ptr PrinterPSynth::copy() const {
  // Goes through the constructor that copies the source, so the mode is kept; a copy in the wrong
  // mode would print the other syntax.
  return caldra_walker_copy(this, new PrinterPSynth(this));
}

PrinterBase_ptr PrinterPSynth_create(TesselEnv_ptr env, const char* name, bool mode) {
  return new PrinterPSynth(env, name, mode);
}

PrinterBase_ptr PrinterPSynth_create_sexp(TesselEnv_ptr env, const char* name) {
  return PrinterPSynth_create(env, name, true);
}

PrinterBase_ptr PrinterPSynth_create_wff(TesselEnv_ptr env, const char* name) {
  return PrinterPSynth_create(env, name, false);
}

// ---- Package ---------------------------------------------------------------

void Param_init(TesselEnv_ptr env) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "Initializing the param package... \n");
  // Both printers can share one name because each is registered in a different master. From here
  // on the masters own the walkers, and Param_quit removes them by these same names.
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(TesselEnv_wff_printer(env)),
                                   PrinterPSynth_create_wff(env, PSYNTH_PRINTER_NAME));
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(TesselEnv_sexp_printer(env)),
                                   PrinterPSynth_create_sexp(env, PSYNTH_PRINTER_NAME));
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(TesselEnv_flattener(env)),
                                   FlattenerPSynth_create(env, PSYNTH_FLATTENER_NAME));
}

void Param_quit(TesselEnv_ptr env) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 0))
    Logger_log(TesselEnv_logger(env), "Quitting the param addon... \n");
  MasterNodeWalker_remove_walker(MASTER_NODE_WALKER(TesselEnv_flattener(env)),
                                 PSYNTH_FLATTENER_NAME);
  MasterNodeWalker_remove_walker(MASTER_NODE_WALKER(TesselEnv_wff_printer(env)),
                                 PSYNTH_PRINTER_NAME);
  MasterNodeWalker_remove_walker(MASTER_NODE_WALKER(TesselEnv_sexp_printer(env)),
                                 PSYNTH_PRINTER_NAME);
}

void Param_reset(TesselEnv_ptr env) {
  // Quitting first is what stops a second set of walkers from being registered beside the first.
  Param_quit(env);
  Param_init(env);
}
