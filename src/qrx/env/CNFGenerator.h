// The conversion of asserted Boolean formulas into clauses for the CDCL
// engine: one generator per solver environment, fed each formula once it
// has been preprocessed, following the environment's backtrack points.
//
//   qrx::DpllClauseSink sink(&tm, &engine, nullptr, false);
//   qrx::TseitinCNFGenerator<qrx::DpllClauseSink> cnf(&tm, &sink, 0);
//   cnf.convert(f);                    // clauses of f go to the engine
//   cnf.push_backtrack_point();
//   cnf.convert(g);
//   cnf.pop_backtrack_point();         // g's definitions are forgotten
//
// Every failure of a conversion is raised as CNFGenerator::error; the
// clauses emitted before it stay in the engine.
#pragma once

#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/TerminationTest.h"

#include <string>

namespace qrx {

class Term_;

class CNFGenerator {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };

  virtual ~CNFGenerator();

  // Turns one Boolean formula into clauses and asserts them. Raises error
  // for a quantifier or for a `true'/`false' reached inside the formula,
  // and whatever the termination test raises.
  virtual void convert(const Term_* formula) = 0;
  // Opens a backtrack point: what is converted from now on is forgotten by
  // the matching pop.
  virtual void push_backtrack_point() = 0;
  // Forgets the definitions made since the last open push; nothing when
  // none is open. Clauses already in the engine are not retracted.
  virtual void pop_backtrack_point() = 0;
  // The test polled during conversion; null for none. Not owned.
  virtual void set_termination_test(const TerminationTest* test) = 0;
};

} // namespace qrx
