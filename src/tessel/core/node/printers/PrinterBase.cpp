// The base of printer walkers: the pure print slot, the entry that runs the
// walker's transformation chain first, and the helpers through which a
// printer prints a sub-expression (itself or through its master) and text.
#include "tessel/core/node/printers/PrinterBase.h"

#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

PrinterBase::PrinterBase(TesselEnv_ptr env, const char* name, int low, std::size_t num,
                         bool handle_null)
    : NodeWalker(env, name, low, num, handle_null) {}

int PrinterBase::print_node(node_ptr, int) {
  ErrorMgr_internal_error(TesselEnv_errors(environment),
                          "PrinterBase: Pure virtual method print_node not implemented\n");
  return 0;
}

PrinterBase_ptr PrinterBase_create(TesselEnv_ptr env, const char* name, int low, std::size_t num) {
  return new PrinterBase(env, name, low, num, false);
}

int PrinterBase_print_node(PrinterBase_ptr self, node_ptr n, int priority) {
  return self->print_node(node_walker_run_transformation_chain(self, n), priority);
}

int printer_base_throw_print_node(PrinterBase_ptr self, node_ptr n, int priority) {
  if (printer_base_can_handle(self, n)) return PrinterBase_print_node(self, n, priority);
  return master_printer_print_node(MASTER_PRINTER(self->master), n, priority);
}

int printer_base_print_string(PrinterBase_ptr self, const char* str) {
  return MasterPrinter_print_string(MASTER_PRINTER(self->master), str);
}
