// Classification of the terms of the floating-point theory, shared by every
// floating-point engine, and the evaluation of a term under a model of its
// leaves.
//
//   qrx::fp::should_handle(tm, atom);   // the atom belongs to the FP theory
//   qrx::fp::is_terminal(tm, t);        // t is a leaf of FP reasoning
//   qrx::fp::FpModel model;             // leaf -> value
//   qrx::fp::evaluate_with_model(tm, model, t);   // a numeral, or null
//
// All are pure functions of the term manager and the term (and the model).
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/IEEEFloat.h"
#include "qrx/terms/TermManager.h"

namespace qrx::fp {

using FpModel = hsh::HashMap<const Term_*, IEEEFloat>;

// Whether the sort is a floating-point sort or the rounding-mode sort.
bool is_fp_or_rounding_type(const TermManager& tm, const Type* t);
// Whether an FP engine takes the atom: fp.eq, fp.lt, fp.leq, the
// classification predicates, and equalities of FP or rounding-mode terms.
bool should_handle(const TermManager& tm, const Term_* atom);
// Whether the term is foreign to the FP theory (to be shared as an interface
// term); equalities are judged by their sides.
bool is_alien(const TermManager& tm, const Term_* t);
// Whether the term is a leaf of FP reasoning: a 0-ary symbol, an
// if-then-else, an array read, a conversion from a bit-vector, or an
// uninterpreted function application.
bool is_terminal(const TermManager& tm, const Term_* t);
// Whether the term is one of the four rounding-mode constants.
bool is_concrete_rounding(const TermManager& tm, const Term_* t);
// The value of t as a constant term, folded by the term manager's installed
// simplifier with simplification switched on for the call; null when a leaf
// is missing from the model or t contains an if-then-else, an array read, a
// conversion from a bit-vector, an uninterpreted function or a rounding-mode
// term other than the four constants.
const Term_* evaluate_with_model(TermManager& tm, const FpModel& model, const Term_* t);

} // namespace qrx::fp
