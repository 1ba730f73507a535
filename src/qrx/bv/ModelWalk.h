// Model values shared by the bit-vector engines: the number a bit vector
// stands for under a variable valuation, and the bottom-up evaluation of a
// term from the values of its arguments with the term manager's
// simplification switched on, so that operators over numerals fold to
// numerals.
//
//   QNumber n = bits_number(bits, [&](int var) { return solver_value(var); });
//   const Term_* v = evaluate_bottom_up(tm, t, value_of, expand);
#pragma once

#include "qrx/bv/BvLit.h"
#include "qrx/infrastructure/QNumber.h"

#include <functional>
#include <vector>

namespace qrx {
class Term_;
class TermManager;

namespace bv {

// The unsigned number of the bits: literal 1 is a one, -1 and 0 are zeros,
// a variable literal is a one when value (of its variable: 0 true, 1 false,
// 2 undefined) makes it true. An undefined variable reads as 0.
QNumber bits_number(const std::vector<BvLit>& bits, const std::function<int(int)>& value);

// The value of root rebuilt from its arguments, each term visited once,
// arguments before their parent. value_of(t, is_root) answers a term's
// own value or null; a term without one is rebuilt from its arguments
// (make_term) when expand(t) says so, and otherwise counts as the numeral
// 0 of its width (width 0 for a term of another sort). The simplification
// switch is restored on every exit. Null when root has no value.
const Term_* evaluate_bottom_up(TermManager* tm, const Term_* root,
                                const std::function<const Term_*(const Term_*, bool)>& value_of,
                                const std::function<bool(const Term_*)>& expand);

} // namespace bv
} // namespace qrx
