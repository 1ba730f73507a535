// Pieces shared by both bit-blasters: the bottom-up traversal, terminal
// terms, the bits of numerals and the choice of normalised sums.
#pragma once

#include "qrx/bv/WordClausifierInterface.h"
#include "qrx/bv/WordSums.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/terms/Signature.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermOrder.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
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
// with an explicit stack. for_each_arg(u, f) calls f on every term whose
// bits u's handler reads. Arguments of terms without a handler are not
// visited.
template <class HasBits, class Hooked, class ForEachArg, class Dispatch>
void encode_bottom_up(const Term_* t, HasBits has_bits, Hooked hooked, ForEachArg for_each_arg,
                      Dispatch dispatch) {
  std::vector<const Term_*> stack{t};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    if (has_bits(u)) {
      stack.pop_back();
      continue;
    }
    if (hooked(u) && u->get_arity() > 0) {
      bool pushed = false;
      for_each_arg(u, [&](const Term_* a) {
        if (!has_bits(a)) {
          stack.push_back(a);
          pushed = true;
        }
      });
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
  // Whether sums are built from their normal form (the default) or as
  // written, one two-operand circuit per operator.
  void set_sum_normalisation(bool on) { normalise_sums_ = on; }

protected:
  // The term whose circuit t reuses, while it has bits, else t.
  const Term_* canonical(const Term_* t) const {
    auto it = same_as_.find(t);
    return it != same_as_.end() && has_bits(it->second) ? it->second : t;
  }
  auto canon() const {
    return [this](const Term_* u) { return canonical(u); };
  }
  auto known() const {
    return [this](const Term_* u) { return has_bits(u); };
  }
  // Calls f on every term whose bits u's handler reads: a sum's leaves, or
  // u's arguments.
  template <class F> void for_each_arg(const TermManager& tm, const Term_* u, F f) const {
    if (normalise_sums_ && is_sum_node(tm, u)) {
      for (const auto& term : read_sum(tm, u, known(), canon()).terms)
        f(term.first);
      return;
    }
    for (unsigned long i = 0; i < u->get_arity(); ++i)
      f(u->get_child(i));
  }
  // Records t (with record(t, bits)) built from its normal form when t is
  // a sum to build so, reusing the circuit of a term of the same normal
  // form; whether it was. bits_of(u) gives the bits of a term that has
  // them.
  template <class C, class BitsOf, class Record>
  bool record_sum(const TermManager& tm, const Term_* t, C& c, BitsOf bits_of, Record record) {
    if (!normalise_sums_ || !is_sum_node(tm, t)) return false;
    const LinearSum s = read_sum(tm, t, known(), canon());
    if (const Term_* same = same_sum(s, t))
      record(t, bits_of(same));
    else
      record(t, sum_circuit(c, s, bits_of));
    return true;
  }
  // A term with bits built from the normal form s, or null; then t is
  // remembered as built from s.
  const Term_* same_sum(const LinearSum& s, const Term_* t);
  // For a product t of two factors: the indices of its factors in term
  // order, and a product with bits of the same factors (or null), so both
  // orders of the factors are one circuit. Without normalisation, the
  // factors as written and null.
  const Term_* same_product(const Term_* t, unsigned& first, unsigned& second);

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
  bool normalise_sums_ = true;
  // A term with bits built from the circuit the key names, or null; then
  // t is remembered as built from it.
  const Term_* same_circuit(std::vector<std::uint64_t> key, const Term_* t);

  // The term last built from each normal form of a sum (keyed by the
  // width, the constant and the leaves' identifiers and coefficients) and
  // each product (a marker and the factors' identifiers in order).
  std::map<std::vector<std::uint64_t>, const Term_*> circuits_;
  // Each term recorded with another's bits, and that term.
  std::unordered_map<const Term_*, const Term_*> same_as_;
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

inline const Term_* BitBlasterBase::same_circuit(std::vector<std::uint64_t> key, const Term_* t) {
  const Term_*& built = circuits_[std::move(key)];
  if (built != nullptr && built != t && has_bits(built)) {
    same_as_[t] = built;
    return built;
  }
  built = t;
  same_as_.erase(t);
  return nullptr;
}

inline const Term_* BitBlasterBase::same_sum(const LinearSum& s, const Term_* t) {
  std::vector<std::uint64_t> key{s.width, s.constant};
  for (const auto& [leaf, c] : s.terms)
    key.insert(key.end(), {leaf->get_id(), c});
  return same_circuit(std::move(key), t);
}

inline const Term_* BitBlasterBase::same_product(const Term_* t, unsigned& first,
                                                 unsigned& second) {
  first = 0;
  second = 1;
  if (!normalise_sums_) return nullptr;
  if (term_lt(t->get_child(1), t->get_child(0))) std::swap(first, second);
  // Widths are at least 1: a width-0 marker keeps products apart from sums.
  return same_circuit({0, t->get_child(first)->get_id(), t->get_child(second)->get_id()}, t);
}

} // namespace bv
} // namespace qrx
