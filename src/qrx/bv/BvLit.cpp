/*
 * Renders bit literals and bit vectors as log text.
 */
#include "qrx/bv/BvLit.h"

#include <string>

namespace qrx::bv {

std::string bvlit_text(BvLit l) {
  if (l == 1) return "T";
  if (l == -1) return "F";
  if (l == 0) return "?";
  // For example, -5 gives 5 - 2 = 3 and prints as "~3".
  if (l < 0) return "~" + std::to_string(-l - 2);
  return std::to_string(l - 2);
}

Logger& operator<<(Logger& log, const std::vector<BvLit>& bits) {
  if (!log.printing()) return log;
  log << "[";
  // Testing before decrementing stops the unsigned index at 0; an empty vector prints "[ ]".
  for (std::size_t i = bits.size(); i-- > 0;) {
    log << " " << bvlit_text(bits[i]);
    if (i != 0) log << ",";
  }
  return log << " ]";
}

} // namespace qrx::bv
