// The printer of expressions in generated C code: the model syntax with
// "&&", "||", "==" and "%" for conjunction, disjunction, equality and
// modulo, "_" between the parts of a name path, and word constants as
// decimal numbers with the suffix "ULL" (unsigned) or "LL" (signed).
//
//   CCodePrinter_ptr p = CCodePrinter_create(env, "Codegen C Printer");
//   MasterNodeWalker_register_walker(MASTER_NODE_WALKER(mp), NODE_WALKER(p));
//   // m.x = 0ud8_5 & (a | b)   prints   (m_x == 5ULL && (a || b))
//
// The master printer that it is registered in owns and destroys it.
#pragma once

#include "wardex-lite/core/codegen/printers/CodegenPrinter.h"

class CCodePrinter : public CodegenPrinter {
public:
  // c_code_printer_init: a printer over the node types [low, low + num).
  CCodePrinter(TesselEnv_ptr env, const char* name, int low, std::size_t num);

  Object_ptr copy() const override;

protected:
  explicit CCodePrinter(const CCodePrinter* source) : CodegenPrinter(source) {}
  std::string unsigned_word_text(std::uint64_t value, int width) const override;
  std::string signed_word_text(std::int64_t value, int width) const override;
};
typedef CCodePrinter* CCodePrinter_ptr;

// A printer of the core node types (100 to 270) that accepts null nodes.
CCodePrinter_ptr CCodePrinter_create(TesselEnv_ptr env, const char* name);
