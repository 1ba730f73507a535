// Normalising and printing the extended model language: a normaliser for
// the sampling operators (beside the framework's core normaliser) and three
// printers that take the place of the framework's core printers, printing
// the extended kinds as formulas, indented formulas and s-expressions and
// handing every other kind back to the framework's printing.
//
//   CaldraNodePkg_init(env);     // printers, then the normaliser
//   char* s = sprint_node(TesselEnv_wff_printer(env), floor_x);   // "floor(x)"
//   CaldraNodePkg_quit(env);     // the core printers are not put back
#pragma once

#include "tessel/core/node/normalizers/NormalizerBase.h"
#include "tessel/core/node/printers/PrinterIWffCore.h"
#include "tessel/core/node/printers/PrinterSexpCore.h"
#include "tessel/core/node/printers/PrinterWffCore.h"

#include <cstddef>

#define CALDRA_NORMALIZER_NAME "Caldra Normalizer"
#define CALDRA_PRINTER_WFF_NAME "Caldra Printer Wff"
#define CALDRA_PRINTER_IWFF_NAME "Caldra Printer IWff"
#define CALDRA_PRINTER_SEXP_NAME "Caldra Printer Sexp"

// The normaliser of node types 272 to 274.
class CaldraNormalizer : public NormalizerBase {
public:
  // caldra_normalizer_init.
  CaldraNormalizer(TesselEnv_ptr env, const char* name, int low, std::size_t num);
  node_ptr normalize_node(node_ptr n) override;
  Object_ptr copy() const override;

protected:
  explicit CaldraNormalizer(const CaldraNormalizer* source) : NormalizerBase(source) {}
};
typedef CaldraNormalizer* CaldraNormalizer_ptr;

// The opening text of a bounded G, F, H or O (" G [" ...), null for any
// other node type.
const char* caldra_bounded_temporal_text(int type);

class PrintRun;
// The formula form of an extended kind described to the run; *handled is
// false (and the result -1) for a kind it does not print.
int caldra_printer_wff_print_node_no_base_call(PrintRun& run, node_ptr n, int priority,
                                               bool* handled);

// A formula printer of node types 100 to 274 over one of the framework's
// two formula printers (flat or indenting), which prints the kinds it does
// not know.
template <class Core> class CaldraFormulaPrinter : public Core {
public:
  // caldra_printer_wff_init / caldra_printer_iwff_init.
  CaldraFormulaPrinter(TesselEnv_ptr env, const char* name, int low, std::size_t num)
      : Core(env, name, low, num, true) {}
  int target_form(PrintRun& run, node_ptr n, int priority) override {
    bool handled = false;
    const int r = caldra_printer_wff_print_node_no_base_call(run, n, priority, &handled);
    return handled ? r : -1;
  }
  Object_ptr copy() const override {
    auto* c = new CaldraFormulaPrinter(this);
    node_walker_copy_aux(this, c);
    return c;
  }

protected:
  explicit CaldraFormulaPrinter(const CaldraFormulaPrinter* source) : Core(source) {}
};
typedef CaldraFormulaPrinter<PrinterWffCore> CaldraPrinterWff;
typedef CaldraPrinterWff* CaldraPrinterWff_ptr;
typedef CaldraFormulaPrinter<PrinterIWffCore> CaldraPrinterIWff;
typedef CaldraPrinterIWff* CaldraPrinterIWff_ptr;

// The s-expression printer of node types 100 to 274.
class CaldraPrinterSexp : public PrinterSexpCore {
public:
  // caldra_printer_sexp_init.
  CaldraPrinterSexp(TesselEnv_ptr env, const char* name, int low, std::size_t num);
  int print_node(node_ptr n, int priority) override;
  int target_form(PrintRun& run, node_ptr n) override;
  Object_ptr copy() const override;

protected:
  explicit CaldraPrinterSexp(const CaldraPrinterSexp* source) : PrinterSexpCore(source) {}
};
typedef CaldraPrinterSexp* CaldraPrinterSexp_ptr;

CaldraNormalizer_ptr CaldraNormalizer_create(TesselEnv_ptr env, const char* name);
void CaldraNormalizer_destroy(CaldraNormalizer_ptr self);
// The shared node of the same kind over the normalised operands.
node_ptr caldra_normalizer_normalize_node(NormalizerBase_ptr self, node_ptr n);

CaldraPrinterWff_ptr CaldraPrinterWff_create(TesselEnv_ptr env, const char* name);
CaldraPrinterIWff_ptr CaldraPrinterIWff_create(TesselEnv_ptr env, const char* name);
CaldraPrinterSexp_ptr CaldraPrinterSexp_create(TesselEnv_ptr env, const char* name);
// Non-zero when every piece was written.
int caldra_printer_wff_print_node(PrinterBase_ptr self, node_ptr n, int priority);
int caldra_printer_iwff_print_node(PrinterBase_ptr self, node_ptr n, int priority);
int caldra_printer_sexp_print_node(PrinterBase_ptr self, node_ptr n);

void CaldraNormalizerPkg_init(TesselEnv_ptr env);
void CaldraNormalizerPkg_quit(TesselEnv_ptr env);
void CaldraPrintersPkg_init(TesselEnv_ptr env);
void CaldraPrintersPkg_quit(TesselEnv_ptr env);
// The printers, then the normaliser; the quit in the reverse order.
void CaldraNodePkg_init(TesselEnv_ptr env);
void CaldraNodePkg_quit(TesselEnv_ptr env);
