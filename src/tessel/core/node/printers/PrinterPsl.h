// The PSL printer: prints PSL expressions (node types 1000 to 1061) in PSL's
// concrete syntax. It follows the model-syntax printer in the wff and iwff
// master printers, so the boolean and arithmetic operands of a property go
// back through the master to the core printer.
//
//   // AND(a, PSL_ALWAYS(b)) through ENV_WFF_PRINTER: "(a & always (b))"
//
// The PSL forms carry their own braces and parentheses; the priority
// received is passed on unchanged to the operands. The repetition marks on
// their own, and types outside 1001 to 1061, are internal errors
// "printer_psl_print_node: not supported type".
#pragma once

#include "tessel/core/node/printers/PrinterBase.h"

class PrinterPsl;
typedef PrinterPsl* PrinterPsl_ptr;

#define PRINTER_PSL(x) (static_cast<PrinterPsl_ptr>(x))
#define PRINTER_PSL_CHECK_INSTANCE(x) ((void)(x))

class PrinterPsl : public PrinterBase {
public:
  // printer_psl_init; the destructor is printer_psl_deinit.
  PrinterPsl(TesselEnv_ptr env, const char* name, int low, std::size_t num, bool handle_null);

  int print_node(node_ptr n, int priority) override;
  Object_ptr copy() const override;

protected:
  explicit PrinterPsl(const PrinterPsl* source) : PrinterBase(source) {}
};

// A printer for node types 1000 to 1061 that does not handle null nodes.
PrinterPsl_ptr PrinterPsl_create(TesselEnv_ptr env, const char* name);
