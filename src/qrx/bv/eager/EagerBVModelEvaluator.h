// Model values of bit-vector terms (and, on request, floating-point and
// rounding-mode terms) whose bits are variables of the main CDCL solver:
// a term with bits is read off its bits; a term without bits is rebuilt
// from the values of its arguments with simplification on, so that
// operators over numerals fold to numerals. A bit-vector term that does
// not fold (a division by zero whose result is a function of the
// dividend, theory.bv.div_by_zero_mode 1) has no value.
//
//   EagerBVModelEvaluator eval(tm, clausifier, &sink);
//   const Term_* v = eval(t, true, true, false);   // null: no value
#pragma once

#include "qrx/bv/WordClausifierInterface.h"
#include "qrx/bv/eager/EagerClauseSink.h"

#include <unordered_map>

namespace qrx {
class TermManager;

namespace bv::eager {

class EagerBVModelEvaluator {
public:
  EagerBVModelEvaluator(TermManager* tm, WordClausifierInterface* clausifier, EagerClauseSink* sink)
      : tm_(tm), clausifier_(clausifier), sink_(sink) {}

  // The value of t, or null. allow_eval: a term without bits may be
  // evaluated through its arguments; use_model: read model values rather
  // than the current assignment; other_sorts: floating-point and
  // rounding-mode terms are accepted too.
  const Term_* operator()(const Term_* t, bool allow_eval, bool use_model, bool other_sorts);
  // The value of t rebuilt from the values of its arguments.
  const Term_* evaluate_with_current_model(const Term_* t, bool use_model);

private:
  TermManager* tm_;
  WordClausifierInterface* clausifier_;
  EagerClauseSink* sink_;
};

} // namespace bv::eager
} // namespace qrx
