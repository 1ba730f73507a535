// The hand-over of each finished clause to both the CDCL engine and the
// outside MaxSAT solver.
#include "qrx/dpll/MaxSATDpllClauseSink.h"

#include "qrx/dpll/ExternalDpllInterface.h"

namespace qrx {

MaxSATDpllClauseSink::MaxSATDpllClauseSink(TermManager* tm, DpllSolver* engine,
                                           PolarityChecker* polarity, dpll::MaxSatInterface* maxsat)
    : DpllClauseSink(tm, engine, polarity, true), maxsat_(maxsat) {}

dpll::Clause* MaxSATDpllClauseSink::end_clause() {
  // With the stand-alone record kept, only an empty clause the engine does
  // not store comes back null. It is not handed on: the MaxSAT solver is
  // never told of a pop, and the empty clause would stand for good.
  dpll::Clause* c = DpllClauseSink::end_clause();
  if (c == nullptr) return c;
  buf_.clear();
  for (std::uint32_t i = 0; i < c->size(); ++i)
    buf_.push_back(dpll::to_external((*c)[i]));
  buf_.push_back(0);
  maxsat_->add_clause(buf_.data(), true);
  return c;
}

} // namespace qrx
