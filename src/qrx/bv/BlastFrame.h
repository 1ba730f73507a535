// Pieces shared by both bit-blasters: the bottom-up traversal, terminal
// terms and the bits of numerals.
#pragma once

#include "qrx/bv/WordClausifierInterface.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/terms/Signature.h"
#include "qrx/terms/TermBank.h"

#include <vector>

namespace qrx {
class TermManager;
namespace bv {

// Whether the bit-blasters give t bits of its own instead of deriving them
// from its arguments.
bool is_terminal_term(const TermManager& tm, const Term_* t);

// The value of a numeral, bit 0 first, over the width of its type.
std::vector<bool> numeral_bits(const TermManager& tm, const Term_* t);

// The rounding mode (the IEEEFloat code) when t is one of the four
// rounding-mode constants, else -1.
int rounding_code(const TermManager& tm, const Term_* t);

// Encodes t and every sub-term it needs, arguments before their parents,
// with an explicit stack. Arguments of terms without a handler are not
// visited.
template <class HasBits, class Hooked, class Dispatch>
void encode_bottom_up(const Term_* t, HasBits has_bits, Hooked hooked, Dispatch dispatch) {
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    if (has_bits(u)) {
      stack.pop_back();
      continue;
    }
    if (hooked(u) && u->get_arity() > 0) {
      bool pushed = false;
      for (unsigned long i = 0; i < u->get_arity(); ++i)
        if (!has_bits(u->get_child(i))) {
          stack.push_back(u->get_child(i));
          pushed = true;
        }
      if (pushed) continue;
    }
    stack.pop_back();
    dispatch(u);
  }
}

// What both bit-blasters keep beside their maps: the logger (owned until
// another is given), the termination test, the floating-point hub and the
// list of new floating-point terms.
class BitBlasterBase : public WordClausifierInterface {
public:
  BitBlasterBase() : logger_(new Logger()) {}
  ~BitBlasterBase() override {
    if (owns_logger_) delete logger_;
  }
  BitBlasterBase(const BitBlasterBase&) = delete;
  BitBlasterBase& operator=(const BitBlasterBase&) = delete;

  void set_logger(Logger* logger) override {
    if (owns_logger_) delete logger_;
    logger_ = logger;
    owns_logger_ = false;
  }
  void set_termination_test(const TerminationTest* test) override { termination_ = test; }
  void set_fp_combination(FpBvCombination* hub) override { fp_hub_ = hub; }
  bool get_new_fp_terms(std::vector<const Term_*>& out) override;

protected:
  // Stores h at index tag, growing the table.
  template <class H> static void register_in(std::vector<H>& hooks, SymbolTag::tag tag, H h) {
    if (hooks.size() <= static_cast<std::size_t>(tag)) hooks.resize(tag + 1, nullptr);
    hooks[tag] = h;
  }

  Logger* logger_;
  bool owns_logger_ = true;
  const TerminationTest* termination_ = nullptr;
  FpBvCombination* fp_hub_ = nullptr;
  std::vector<const Term_*> new_fp_terms_;
};

// Moves a non-empty list into out, leaving it empty; false when empty.
template <class T> bool take_list(std::vector<T>& list, std::vector<T>& out) {
  if (list.empty()) return false;
  out = std::move(list);
  list.clear();
  return true;
}

// Takes entries off the trail, forgetting their bits, up to and including
// the last entry equal to x (null: a backtrack marker, or everything).
template <class Map>
void retract_trail(std::vector<const Term_*>& trail, Map& bits, const Term_* x) {
  while (!trail.empty()) {
    const Term_* e = trail.back();
    trail.pop_back();
    if (e) bits.erase(e);
    if (e == x) break;
  }
}

inline bool BitBlasterBase::get_new_fp_terms(std::vector<const Term_*>& out) {
  return take_list(new_fp_terms_, out);
}

} // namespace bv
} // namespace qrx
