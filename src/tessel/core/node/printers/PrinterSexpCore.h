// The s-expression printer: prints a core expression (node types 100 to 270)
// as a parenthesised prefix tree naming every node by its type, for
// diagnostics (internal errors, the logic recogniser's warnings,
// debug_print_sexp). Priorities are ignored.
//
//   MasterPrinter_ptr sexp = TesselEnv_sexp_printer(env);
//   print_node(sexp, stderr, expr);   // "\n(AND (ATOM a)\n(ATOM b)\n)\n" for AND(a, b)
//
// A null node prints " Nil "; types without a form print a "No Match" block
// and still succeed. Long spines are printed with an explicit work list.
#pragma once

#include "tessel/core/node/printers/PrinterBase.h"
#include "tessel/core/utils/TesselEnvServices.h"

class PrintRun;
class PrinterSexpCore;
typedef PrinterSexpCore* PrinterSexpCore_ptr;

#define PRINTER_SEXP_CORE(x) (static_cast<PrinterSexpCore_ptr>(x))
#define PRINTER_SEXP_CORE_CHECK_INSTANCE(x) ((void)(x))

class PrinterSexpCore : public PrinterBase {
public:
  // printer_sexp_core_init; the destructor is printer_sexp_core_deinit.
  PrinterSexpCore(TesselEnv_ptr env, const char* name, int low, std::size_t num, bool handle_null);

  int print_node(node_ptr n, int priority) override;
  Object_ptr copy() const override;
  // A form of the node that a derived printer spells its own way,
  // described to the run (its closing line break included): the result of
  // the print, or -1 to leave the node to the core forms.
  virtual int target_form(PrintRun& run, node_ptr n) {
    (void)run, (void)n;
    return -1;
  }

protected:
  explicit PrinterSexpCore(const PrinterSexpCore* source) : PrinterBase(source) {}
};

// A printer for node types 100 to 270 that also handles null nodes.
PrinterSexpCore_ptr PrinterSexpCore_create(TesselEnv_ptr env, const char* name);
