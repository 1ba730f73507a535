// The indenting model-syntax printer: prints every node as PrinterWffCore
// does, except CASE and IFTHENELSE, which it lays out as multi-line blocks
// whose alternatives start at the column just after "case":
//
//   case
//       a : 1;
//       TRUE : 3;
//   esac
//
//   MasterPrinter_ptr iwff = TesselEnv_iwff_printer(env);
//   print_node(iwff, file, expr);
//
// The node package registers one under ENV_IWFF_PRINTER at start-up.
#pragma once

#include "tessel/core/node/printers/PrinterWffCore.h"
#include "tessel/core/utils/TesselEnvServices.h"

class PrinterIWffCore;
typedef PrinterIWffCore* PrinterIWffCore_ptr;

#define PRINTER_IWFF_CORE(x) (static_cast<PrinterIWffCore_ptr>(x))
#define PRINTER_IWFF_CORE_CHECK_INSTANCE(x) ((void)(x))

class PrinterIWffCore : public PrinterWffCore {
public:
  // printer_iwff_core_init; the destructor is printer_iwff_core_deinit.
  PrinterIWffCore(TesselEnv_ptr env, const char* name, int low, std::size_t num, bool handle_null);

  Object_ptr copy() const override;

protected:
  explicit PrinterIWffCore(const PrinterIWffCore* source) : PrinterWffCore(source) {}
  bool indents_case_blocks() const override { return true; }
};

// A printer for node types 100 to 270 that also handles null nodes.
PrinterIWffCore_ptr PrinterIWffCore_create(TesselEnv_ptr env, const char* name);
