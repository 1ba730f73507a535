// The common ground of the printers of generated code: the model-syntax
// printer with the few node kinds that C and Python spell their own way.
// Conjunction, disjunction, negation, equality and modulo take the
// target's operators (a negation inside a comparison or arithmetic, and a
// product under a modulo, keep parentheses the target needs); a name path
// m.x becomes the identifier m_x, each name of it mangled to an identifier
// of the target (RV_codegen_mangle); word constants are written as plain
// decimal numbers of their value (each language adds its suffix).
// Everything else is printed as the model syntax prints it, with the same
// priorities and parentheses.
//
// The language printers (CCodePrinter.h, PythonCodePrinter.h) give the
// spellings; generators register one in a fresh master printer:
//
//   MasterPrinter_ptr mp = MasterPrinter_create(env);
//   auto* p = CCodePrinter_create(env, "Codegen C Printer");
//   MasterNodeWalker_register_walker(MASTER_NODE_WALKER(mp), NODE_WALKER(p));
//   char* text = sprint_node(mp, expr); // "(m_x == 5ULL && (a || b))"
#pragma once

#include "tessel/core/node/printers/PrinterWffCore.h"

#include <cstdint>
#include <string>

class CodegenPrinter : public PrinterWffCore {
public:
  // The spellings of one target language.
  struct Syntax {
    const char* and_op;         // conjunction
    const char* or_op;          // disjunction
    const char* not_op;         // negation prefix
    const char* verbose_tag;    // names the printer in the report of a path
    const char* print_function; // names the printer in internal errors
    const char* language;       // of RV_codegen_mangle, which spells names
  };

  CodegenPrinter(TesselEnv_ptr env, const char* name, int low, std::size_t num,
                 const Syntax& syntax);

  int target_form(PrintRun& run, node_ptr n, int priority) override;
  const char* print_function_name() const override { return syntax_.print_function; }

protected:
  CodegenPrinter(const CodegenPrinter* source) : PrinterWffCore(source), syntax_(source->syntax_) {}

  // The text of a word constant of the given value and width.
  virtual std::string unsigned_word_text(std::uint64_t value, int width) const = 0;
  virtual std::string signed_word_text(std::int64_t value, int width) const = 0;

private:
  Syntax syntax_;
};
