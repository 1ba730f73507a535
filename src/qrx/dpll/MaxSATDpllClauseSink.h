// The clause sink of an environment that works with an outside MaxSAT
// solver: every clause it gives the CDCL engine also goes to the MaxSAT
// solver as a hard clause, as the engine stores it (a clause made inside a
// backtrack point carries the point's literal) or, when the engine drops
// it, as collected.
//
//   qrx::MaxSATDpllClauseSink sink(&tm, &engine, &polarity, &maxsat);
//   sink.begin_clause(true);
//   sink.add_literal(p, false);
//   sink.end_clause();            // engine and MaxSAT solver: (p)
#pragma once

#include "qrx/dpll/DpllClauseSink.h"
#include "qrx/dpll/MaxSatInterface.h"

namespace qrx {

class MaxSATDpllClauseSink : public DpllClauseSink {
public:
  // None of the pointers is owned; the polarity checker may be null.
  MaxSATDpllClauseSink(TermManager* tm, DpllSolver* engine, PolarityChecker* polarity,
                       dpll::MaxSatInterface* maxsat);

  dpll::Clause* end_clause() override;

private:
  dpll::MaxSatInterface* maxsat_;
  std::vector<int> buf_;
};

} // namespace qrx
