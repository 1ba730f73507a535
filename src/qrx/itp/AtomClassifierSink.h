// The clause sink of interpolating conversions: it stands between a CNF
// converter and the CDCL engine's clause sink, forwards every call, and
// files every atom and every stored clause in the classifier's current
// interpolation group.
//
//   qrx::DpllClauseSink dpll_sink(&tm, &engine, nullptr, false);
//   qrx::itp::AtomClassifierSink sink(&tm, &classifier, &dpll_sink);
//   classifier.current_group = classifier.new_group_index();
//   sink.begin_clause(true);
//   sink.add_literal(p, false);
//   sink.end_clause();                 // the clause joins the current group
//
// With no current group, add_literal and end_clause raise the classifier's
// errors; for a term that is not an atom yet the error comes before the
// engine is asked for a variable.
#pragma once

#include "qrx/dpll/Clause.h"

namespace qrx {

class DpllClauseSink;
class Term_;
class TermManager;

namespace itp {

class AtomClassifier;

class AtomClassifierSink {
public:
  AtomClassifierSink(TermManager* tm, AtomClassifier* c, DpllClauseSink* sink)
      : tm_(tm), classifier_(c), sink_(sink) {}

  void begin_clause(bool flag);
  void add_literal(const Term_* t, bool negated);
  // The variable labelling t; the label joins no group here.
  int create_label(const Term_* t);
  // The clause the engine stored (filed in the current group), or null.
  const dpll::Clause* end_clause();

private:
  TermManager* tm_;
  AtomClassifier* classifier_;
  DpllClauseSink* sink_;
};

} // namespace itp
} // namespace qrx
