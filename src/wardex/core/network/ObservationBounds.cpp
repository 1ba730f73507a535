// The scan of an observation text for its size and nesting: one pass, a
// stack of one counter per open group, no parse.
#include "wardex/core/network/ObservationBounds.h"

#include <vector>

namespace {

bool word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '#' || c == '.' || c == '\\';
}

} // namespace

ObservationBound Observation_check_bounds(const char* text, std::size_t length) {
  if (length > OBSERVATION_MAX_BYTES) return OBSERVATION_TOO_LONG;
  // Per open group, the prefix operators in force in it; `in_force` sums
  // them over the stack.
  std::vector<std::size_t> prefixes{0};
  std::size_t in_force = 0;
  bool operand_expected = true;
  // The operand the prefix operators of the innermost group applied to is
  // complete: they are no longer in force.
  const auto operand_done = [&] {
    in_force -= prefixes.back();
    prefixes.back() = 0;
  };
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (c == '(' || c == '[' || c == '{') {
      prefixes.push_back(0);
      operand_expected = true;
    } else if (c == ')' || c == ']' || c == '}') {
      if (prefixes.size() > 1) {
        in_force -= prefixes.back();
        prefixes.pop_back();
      }
      operand_done();
      operand_expected = false;
      continue;
    } else if ((c == '!' && (i + 1 >= length || text[i + 1] != '=')) ||
               (c == '-' && operand_expected && (i + 1 >= length || text[i + 1] != '>'))) {
      ++prefixes.back();
      ++in_force;
    } else if (word_char(c)) {
      while (i + 1 < length && word_char(text[i + 1]))
        ++i;
      operand_done();
      operand_expected = false;
      continue;
    } else {
      // A binary operator (or a character the parser refuses).
      operand_done();
      operand_expected = true;
      continue;
    }
    if (prefixes.size() - 1 + in_force > OBSERVATION_MAX_NESTING) return OBSERVATION_TOO_DEEP;
  }
  return OBSERVATION_WITHIN;
}
