// The base of every printer walker: a node walker with one virtual
// operation, print_node, and the helpers through which a printer prints a
// sub-expression (handing it back to its master when it is outside its own
// range) and writes text.
//
//   class PrinterMine : public PrinterBase {
//   public:
//     PrinterMine(TesselEnv_ptr env) : PrinterBase(env, "Mine", FIRST, COUNT, false) {}
//     int print_node(node_ptr n, int priority) override {
//       return printer_base_print_string(this, "(") &&
//              printer_base_throw_print_node(this, car(n), 0) &&
//              printer_base_print_string(this, ")");
//     }
//   };
//
// The priority lets a printer decide on parentheses; 0 means that no
// operator encloses the node. Results are non-zero on success.
#pragma once

#include "tessel/core/node/NodeWalker.h"
#include "tessel/core/node/printers/MasterPrinter.h"

#include <cstdint>

#define PRINTER_BASE(x) (static_cast<PrinterBase_ptr>(x))
#define PRINTER_BASE_CHECK_INSTANCE(x) ((void)(x))

class PrinterBase : public NodeWalker {
public:
  // The init of subclasses (printer_base_init); the destructor is the
  // deinit (printer_base_deinit).
  PrinterBase(TesselEnv_ptr env, const char* name, int low, std::size_t num, bool handle_null);

  // Pure in the base: calling it is the internal error
  // "PrinterBase: Pure virtual method print_node not implemented\n".
  virtual int print_node(node_ptr n, int priority);

protected:
  explicit PrinterBase(const PrinterBase* source) : NodeWalker(source) {}
};

// The reserved no-value node: the node pointer with all bits set. It has no
// type to read; the printers that handle null nodes print it.
inline node_ptr printer_base_no_value_node() {
  return reinterpret_cast<node_ptr>(~static_cast<std::uintptr_t>(0));
}
// NodeWalker_can_handle for printers: the no-value node goes where null
// nodes go.
inline bool printer_base_can_handle(const NodeWalker* self, node_ptr n) {
  return n == printer_base_no_value_node() ? node_walker_can_handle_null_node(self)
                                           : NodeWalker_can_handle(self, n);
}

// A printer over types [low, low + num), not handling null nodes.
PrinterBase_ptr PrinterBase_create(TesselEnv_ptr env, const char* name, int low, std::size_t num);
// Runs the transformation chain on the node, then the print_node slot.
int PrinterBase_print_node(PrinterBase_ptr self, node_ptr n, int priority);
// Prints a sub-expression: with this printer when it can handle the node,
// otherwise through the owning master.
int printer_base_throw_print_node(PrinterBase_ptr self, node_ptr n, int priority);
// MasterPrinter_print_string on the owning master.
int printer_base_print_string(PrinterBase_ptr self, const char* str);
