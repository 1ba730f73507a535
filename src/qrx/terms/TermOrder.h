// The order of terms by age: ascending identifier, a null term counting as
// identifier 0. Used as the comparison of term sorts.
//
//   std::sort(terms.begin(), terms.end(), qrx::term_lt);
#pragma once

#include "qrx/terms/TermBank.h"

namespace qrx {

inline bool term_lt(const Term_* a, const Term_* b) {
  const std::uint64_t ia = a == nullptr ? 0 : a->get_id();
  const std::uint64_t ib = b == nullptr ? 0 : b->get_id();
  return ia < ib;
}

} // namespace qrx
