// IC3 with implicit predicate abstraction for every model that is not
// purely Boolean. On a model without non-linear multiplication and without
// transcendental functions it is plain IC3 with implicit abstraction; the
// linearisation of the other models is not available yet, and the
// constructor refuses them.
//
//   qrx::ic3::IC3SmtAbsAxioms p(&logger, &model, &options);  // may throw
//   if (p.prove(0) == 0) p.get_final_invariant(&clauses);
//
// The logger, the model and the options are borrowed and outlive the
// prover.
#pragma once

#include "qrx/ic3/abs/IC3SmtAbs.h"

namespace qrx::ic3 {

class IC3SmtAbsAxioms : public IC3SmtAbs {
public:
  // Throws qrx::Exception on a model with non-linear multiplication or
  // transcendental functions.
  IC3SmtAbsAxioms(Logger* logger, ModelManager* model, OptionsManager* opts);

private:
  static ModelManager* linear_model(ModelManager* model);
};

} // namespace qrx::ic3
