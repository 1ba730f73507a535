// The C spellings of the printer of generated code; see CCodePrinter.h.
#include "wardex-lite/core/codegen/printers/CCodePrinter.h"

#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdio>
#include <vector>

namespace {

// Gives the shared expression printer its C spellings. The constructor passes kCSyntax to
// CodegenPrinter, whose target_form writes the operators from it and calls the two word_text
// overrides for word constants.
const CodegenPrinter::Syntax kCSyntax = {
    "&&", "||", "!", "c_code_printer", "c_code_printer_print_node", "c"};

} // namespace

CCodePrinter::CCodePrinter(TesselEnv_ptr env, const char* name, int low, std::size_t num)
    : CodegenPrinter(env, name, low, num, kCSyntax) {}

Object_ptr CCodePrinter::copy() const {
  auto* c = new CCodePrinter(this);
  node_walker_copy_aux(this, c);
  return c;
}

// The width sizes the buffer and never shows in the text: 0ud8_5 becomes "5ULL" in 28 bytes. Even
// a 64-bit value needs only 20 digits, the suffix and the terminator.
std::string CCodePrinter::unsigned_word_text(std::uint64_t value, int width) const {
  std::vector<char> buf(static_cast<std::size_t>(width) + 20);
  const int c =
      std::snprintf(buf.data(), buf.size(), "%lluULL", static_cast<unsigned long long>(value));
  SNPRINTF_CHECK(c, buf.size());
  return buf.data();
}

std::string CCodePrinter::signed_word_text(std::int64_t value, int width) const {
  std::vector<char> buf(static_cast<std::size_t>(width) + 20);
  const int c = std::snprintf(buf.data(), buf.size(), "%lldLL", static_cast<long long>(value));
  SNPRINTF_CHECK(c, buf.size());
  return buf.data();
}

// Both ends of the symbol range are included, hence the + 1.
CCodePrinter_ptr CCodePrinter_create(TesselEnv_ptr env, const char* name) {
  return new CCodePrinter(env, name, TESSEL_CORE_SYMBOL_FIRST,
                          TESSEL_EXPR_SYMBOL_LAST - TESSEL_CORE_SYMBOL_FIRST + 1);
}
