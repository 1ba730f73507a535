// The printer of identifiers in anonymiser map files, in a form the map
// reader parses back: a.b prints ".a,b", (a.b).c prints "..a,b,c".
//
//   MasterPrinter_ptr p = MasterPrinter_create(env);
//   MasterNodeWalker_register_walker(MASTER_NODE_WALKER(p),
//                                    NODE_WALKER(PrinterNonAmbiguousDot_create(env)));
//   print_node(p, file, id);
#pragma once

#include "tessel/core/node/printers/PrinterBase.h"

class PrinterNonAmbiguousDot;
typedef PrinterNonAmbiguousDot* PrinterNonAmbiguousDot_ptr;

#define PRINTER_NON_AMBIGUOUS_DOT(x) (static_cast<PrinterNonAmbiguousDot_ptr>(x))

class PrinterNonAmbiguousDot : public PrinterBase {
public:
  explicit PrinterNonAmbiguousDot(TesselEnv_ptr env);
  int print_node(node_ptr n, int priority) override;
};

PrinterNonAmbiguousDot_ptr PrinterNonAmbiguousDot_create(TesselEnv_ptr env);
void PrinterNonAmbiguousDot_destroy(PrinterNonAmbiguousDot_ptr self);
