// A theory literal: one word holding the address of a Boolean atom's term,
// with bit 0 set for a negative literal; 0 means no literal. Terms are at
// least 2-byte aligned, so bit 0 of the address is free.
//
//   qrx::TheoryLit l(atom, true);   // not atom
//   l.atom() == atom; l.negated(); ~l == qrx::TheoryLit(atom, false)
#pragma once

#include "qrx/infrastructure/Hashtable.h"

#include <cstdint>

namespace qrx {

class Term_;

class TheoryLit {
public:
  TheoryLit() = default;
  TheoryLit(const Term_* atom, bool negated)
      : word_(reinterpret_cast<std::uintptr_t>(atom) | (negated ? 1u : 0u)) {}
  static TheoryLit from_word(std::uintptr_t w) {
    TheoryLit l;
    l.word_ = w;
    return l;
  }

  std::uintptr_t word() const { return word_; }
  const Term_* atom() const { return reinterpret_cast<const Term_*>(word_ & ~std::uintptr_t(1)); }
  bool negated() const { return (word_ & 1u) != 0; }
  bool is_null() const { return word_ == 0; }
  TheoryLit operator~() const { return from_word(word_ ^ 1u); }

  friend bool operator==(TheoryLit a, TheoryLit b) { return a.word_ == b.word_; }

private:
  std::uintptr_t word_ = 0;
};

namespace hsh {
template <> struct hash<TheoryLit> {
  std::uint64_t operator()(TheoryLit l) const { return l.word(); }
};
} // namespace hsh

} // namespace qrx
