// The Python spellings of the printer of generated code; see PythonCodePrinter.h.
#include "wardex-lite/core/codegen/printers/PythonCodePrinter.h"

#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdio>
#include <vector>

namespace {

// Gives the shared expression printer its Python spellings. The constructor passes kPythonSyntax
// to CodegenPrinter, whose target_form writes the operators from it and calls the two word_text
// overrides for word constants. The space inside "not " matters, because the operand is printed
// directly after it.
const CodegenPrinter::Syntax kPythonSyntax = {
    "and", "or", "not ", "python_code_printer", "python_code_printer_print_node", "python"};

} // namespace

PythonCodePrinter::PythonCodePrinter(TesselEnv_ptr env, const char* name, int low, std::size_t num)
    : CodegenPrinter(env, name, low, num, kPythonSyntax) {}

Object_ptr PythonCodePrinter::copy() const {
  auto* c = new PythonCodePrinter(this);
  node_walker_copy_aux(this, c);
  return c;
}

// Python integers take no suffix, so 0ud8_5 becomes plain "5". The width only sizes the buffer.
std::string PythonCodePrinter::unsigned_word_text(std::uint64_t value, int width) const {
  std::vector<char> buf(static_cast<std::size_t>(width) + 20);
  const int c =
      std::snprintf(buf.data(), buf.size(), "%llu", static_cast<unsigned long long>(value));
  SNPRINTF_CHECK(c, buf.size());
  return buf.data();
}

std::string PythonCodePrinter::signed_word_text(std::int64_t value, int width) const {
  std::vector<char> buf(static_cast<std::size_t>(width) + 20);
  const int c = std::snprintf(buf.data(), buf.size(), "%lld", static_cast<long long>(value));
  SNPRINTF_CHECK(c, buf.size());
  return buf.data();
}

// Both ends of the symbol range are included, hence the + 1.
PythonCodePrinter_ptr PythonCodePrinter_create(TesselEnv_ptr env, const char* name) {
  return new PythonCodePrinter(env, name, TESSEL_CORE_SYMBOL_FIRST,
                               TESSEL_EXPR_SYMBOL_LAST - TESSEL_CORE_SYMBOL_FIRST + 1);
}
