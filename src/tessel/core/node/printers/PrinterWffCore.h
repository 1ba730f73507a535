// The model-syntax printer: prints core expressions (node types 100 to 270)
// as text of the model language, putting parentheses where the operator
// priorities ask for them, and hands PSL sub-expressions back to its master.
//
//   MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
//   char* s = sprint_node(wff, AND(EQUAL(a, 1), OR(b, c)));   // "(a = 1 & (b | c))"
//
// The node package registers one under ENV_WFF_PRINTER at start-up. Long
// spines (chains of thousands of operators) are printed with an explicit
// work list, never by recursion. Unsupported node types (declarations such
// as TRANS or MODULE, FROZENVAR, COLON on its own, ...) are internal errors
// "printer_wff_core_print_node: not supported type = %d".
#pragma once

#include "tessel/core/node/printers/PrinterBase.h"
#include "tessel/core/utils/TesselEnvServices.h"

class PrintRun;
class PrinterWffCore;
typedef PrinterWffCore* PrinterWffCore_ptr;

#define PRINTER_WFF_CORE(x) (static_cast<PrinterWffCore_ptr>(x))
#define PRINTER_WFF_CORE_CHECK_INSTANCE(x) ((void)(x))

class PrinterWffCore : public PrinterBase {
public:
  // printer_wff_core_init: a printer over [low, low + num); the destructor is
  // printer_wff_core_deinit.
  PrinterWffCore(TesselEnv_ptr env, const char* name, int low, std::size_t num, bool handle_null);

  int print_node(node_ptr n, int priority) override;
  Object_ptr copy() const override;

  // A form of the node that a printer for another language spells its own
  // way, described to the run as the model syntax describes its forms: the
  // result of the print, or -1 to leave the node to the model syntax.
  virtual int target_form(PrintRun& run, node_ptr n, int priority) {
    (void)run, (void)n, (void)priority;
    return -1;
  }
  // The name that the report of an unsupported node type starts with.
  virtual const char* print_function_name() const { return "printer_wff_core_print_node"; }

protected:
  explicit PrinterWffCore(const PrinterWffCore* source) : PrinterBase(source) {}
  // Whether CASE and IFTHENELSE are laid out as indented blocks.
  virtual bool indents_case_blocks() const { return false; }
};

// A printer for node types 100 to 270 that also handles null nodes.
PrinterWffCore_ptr PrinterWffCore_create(TesselEnv_ptr env, const char* name);
