// The printer of expressions in generated Python code: the model syntax
// with "and", "or", "not", "==" and "%" for conjunction, disjunction,
// negation, equality and modulo, "_" between the parts of a name path, and
// word constants as bare decimal numbers of their (signed or unsigned)
// value.
//
//   PythonCodePrinter_ptr p = PythonCodePrinter_create(env, "Codegen Python Printer");
//   MasterNodeWalker_register_walker(MASTER_NODE_WALKER(mp), NODE_WALKER(p));
//   // m.x = 0ud8_5 & (a | b)   prints   (m_x == 5 and (a or b))
//
// The master printer that it is registered in owns and destroys it.
#pragma once

#include "wardex-lite/core/codegen/printers/CodegenPrinter.h"

class PythonCodePrinter : public CodegenPrinter {
public:
  // python_code_printer_init: a printer over the node types [low, low + num).
  PythonCodePrinter(TesselEnv_ptr env, const char* name, int low, std::size_t num);

  Object_ptr copy() const override;

protected:
  explicit PythonCodePrinter(const PythonCodePrinter* source) : CodegenPrinter(source) {}
  std::string unsigned_word_text(std::uint64_t value, int width) const override;
  std::string signed_word_text(std::int64_t value, int width) const override;
};
typedef PythonCodePrinter* PythonCodePrinter_ptr;

// A printer of the core node types (100 to 270) that accepts null nodes.
PythonCodePrinter_ptr PythonCodePrinter_create(TesselEnv_ptr env, const char* name);
