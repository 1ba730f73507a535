// The term makers both array solvers build their lemmas with.
#pragma once

#include "qrx/terms/TermBank.h"

namespace qrx {
class TermManager;
} // namespace qrx

namespace qrx::arr {

// The read of a at i: the element of a constant array, otherwise the read
// term made without simplification.
const Term_* read_at(TermManager* tm, const Term_* a, const Term_* i);
// The equality of two terms of one sort: for Booleans their equivalence,
// otherwise the plain equality, so that the E-graph merges its sides when it
// holds (a simplifier could turn it into a linear form).
const Term_* equal(TermManager* tm, const Term_* a, const Term_* b);
// Whether t reads or writes at a Boolean index other than true and false:
// the facade splits such a term over the two values, and the solvers
// leave it to those lemmas.
bool at_bool_index(const TermManager* tm, const Term_* t);

} // namespace qrx::arr
