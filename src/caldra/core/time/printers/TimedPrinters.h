// The printers of timed models: the formula printer and the s-expression
// printer, each the extended checker's printer of the same kind with the
// forms of `clock`, `time`, `time_until`, `time_since`, X~, Y~, URGENT and
// (formula printer, timed model only) the bounded G, F, H, O whose upper
// end is unbounded. Every other node is printed by the extended printer.
//
//   TimedPrinterPkg_init(env);   // in place of "Caldra Printer Wff"/"Caldra Printer Sexp"
//   char* s = sprint_node(TesselEnv_wff_printer(env), timed_next_p);   // " X~ p"
#pragma once

#include "caldra/core/node/CaldraNode.h"

#define TIMED_PRINTER_WFF_NAME "Timed Wff Printer"
#define TIMED_PRINTER_SEXP_NAME "Timed Sexp Printer"

class TimedPrinterWff : public CaldraPrinterWff {
public:
  TimedPrinterWff(TesselEnv_ptr env, const char* name);
  int target_form(PrintRun& run, node_ptr n, int priority) override;
  Object_ptr copy() const override;

protected:
  explicit TimedPrinterWff(const TimedPrinterWff* source) : CaldraPrinterWff(source) {}
};
typedef TimedPrinterWff* TimedPrinterWff_ptr;

class TimedPrinterSexp : public CaldraPrinterSexp {
public:
  TimedPrinterSexp(TesselEnv_ptr env, const char* name);
  int print_node(node_ptr n, int priority) override;
  int target_form(PrintRun& run, node_ptr n) override;
  Object_ptr copy() const override;

protected:
  explicit TimedPrinterSexp(const TimedPrinterSexp* source) : CaldraPrinterSexp(source) {}
};
typedef TimedPrinterSexp* TimedPrinterSexp_ptr;

TimedPrinterWff_ptr TimedPrinterWff_create(TesselEnv_ptr env, const char* name);
void TimedPrinterWff_destroy(TimedPrinterWff_ptr self);
TimedPrinterSexp_ptr TimedPrinterSexp_create(TesselEnv_ptr env, const char* name);
void TimedPrinterSexp_destroy(TimedPrinterSexp_ptr self);
// Non-zero when every piece was written.
int timed_printer_wff_print_node(PrinterBase_ptr self, node_ptr n, int priority);
int timed_printer_sexp_print_node(PrinterBase_ptr self, node_ptr n);

// Puts both printers in place of the extended ones (destroyed); the quit
// removes and destroys them, so that a later start finds their place free.
void TimedPrinterPkg_init(TesselEnv_ptr env);
void TimedPrinterPkg_quit(TesselEnv_ptr env);
