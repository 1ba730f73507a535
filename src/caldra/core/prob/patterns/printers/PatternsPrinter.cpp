// The printers of the pattern kinds.
#include "caldra/core/prob/patterns/printers/PatternsPrinter.h"

#include "caldra/core/prob/patterns/patterns.h"

#include "tessel/core/node/printers/PrintRun.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <string>

// Prints pattern nodes in two notations, one walker class for each. Both look up the keyword and
// print the node's two children through a PrintRun, which leaves pairs and operands to the
// printers of their own kinds. They differ in layout and in how they treat a node type without a
// keyword.
PatternsPrinterWff::PatternsPrinterWff(TesselEnv_ptr env, const char* name)
    : PrinterBase(env, name, PATTERNS_FIRST, PATTERNS_COUNT, false) {}

int PatternsPrinterWff::print_node(node_ptr n, int priority) {
  PrintRun run(this);
  // The inner priority is ignored because the keyword form always brings its own parentheses; the
  // operands start again at priority 0.
  return run.run(n, priority, [&](node_ptr m, int) {
    const char* keyword = Pattern_keyword(node_get_type(m));
    if (keyword == nullptr)
      ErrorMgr_internal_error(TesselEnv_errors(environment),
                              "patterns_printer_wff_print_node: not supported type = %d",
                              node_get_type(m));
    run.text(std::string(keyword) + " (");
    // For the AFTER kinds this child is the pair (P, S), so one call prints both formulas.
    run.node(car(m), 0);
    run.text(" ,");
    run.node(cdr(m), 0);
    run.text(")");
    return 1;
  });
}

Object_ptr PatternsPrinterWff::copy() const {
  // The protected constructor copies the printer base, then node_walker_copy_aux completes the
  // walker part.
  auto* c = new PatternsPrinterWff(this);
  node_walker_copy_aux(this, c);
  return c;
}

PatternsPrinterSexp::PatternsPrinterSexp(TesselEnv_ptr env, const char* name)
    : PrinterBase(env, name, PATTERNS_FIRST, PATTERNS_COUNT, false) {}

int PatternsPrinterSexp::print_node(node_ptr n, int priority) {
  PrintRun run(this);
  return run.run(n, priority, [&](node_ptr m, int) {
    const char* keyword = Pattern_keyword(node_get_type(m));
    // Unlike the wff printer, an unknown type is written into the output with its number, and
    // printing goes on.
    if (keyword == nullptr) {
      run.text("\n\n ********* No Match \n");
      run.text("********** Descriptor: ");
      run.text(std::to_string(node_get_type(m)) + " \n");
      run.text("\n");
      return 1;
    }
    // Each pattern opens on a new line and closes with a blank one, so nested delayed events also
    // get lines of their own.
    run.text(std::string("\n (") + keyword + " ");
    run.node(car(m), 0);
    run.node(cdr(m), 0);
    run.text(")\n");
    run.text("\n");
    return 1;
  });
}

Object_ptr PatternsPrinterSexp::copy() const {
  auto* c = new PatternsPrinterSexp(this);
  node_walker_copy_aux(this, c);
  return c;
}

PrinterBase_ptr PatternsPrinterWff_create(TesselEnv_ptr env, const char* name) {
  return new PatternsPrinterWff(env, name);
}

PrinterBase_ptr PatternsPrinterSexp_create(TesselEnv_ptr env, const char* name) {
  return new PatternsPrinterSexp(env, name);
}
