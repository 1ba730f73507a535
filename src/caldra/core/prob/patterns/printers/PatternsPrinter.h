// The printers of the pattern kinds: the model form ("INITIALLY_HOLDS (p ,0, 2)")
// in the wff printer and the s-expression form in the s-expression printer.
#pragma once

#include "tessel/core/node/printers/PrinterBase.h"

class PatternsPrinterWff : public PrinterBase {
public:
  PatternsPrinterWff(TesselEnv_ptr env, const char* name);
  int print_node(node_ptr n, int priority) override;
  Object_ptr copy() const override;

protected:
  explicit PatternsPrinterWff(const PatternsPrinterWff* source) : PrinterBase(source) {}
};

class PatternsPrinterSexp : public PrinterBase {
public:
  PatternsPrinterSexp(TesselEnv_ptr env, const char* name);
  int print_node(node_ptr n, int priority) override;
  Object_ptr copy() const override;

protected:
  explicit PatternsPrinterSexp(const PatternsPrinterSexp* source) : PrinterBase(source) {}
};

PrinterBase_ptr PatternsPrinterWff_create(TesselEnv_ptr env, const char* name);
PrinterBase_ptr PatternsPrinterSexp_create(TesselEnv_ptr env, const char* name);
