// The clause sink that feeds the CDCL engine: a CNF converter hands it one
// clause at a time as terms, and the sink turns each atom into the literal
// of its proxy variable (made when missing) and gives the finished clause
// to the engine.
//
//   qrx::DpllClauseSink sink(&tm, &engine, &polarity, false);
//   sink.begin_clause(true);
//   sink.add_literal(p, false);
//   sink.add_literal(q, true);          // not(q) works the same
//   qrx::dpll::Clause* c = sink.end_clause();   // null when none is stored
//
// Negations are stripped from the terms handed in, so a `not` never gets a
// variable. Every variable reached through the sink is a problem variable.
// With keep_dropped, a clause the engine does not store (satisfied or
// simplified away) comes back as a stand-alone record, so that whoever
// files the clauses of a formula sees every one; the sink holds that record
// until the next clause begins (a caller that keeps it adds a reference).
#pragma once

#include "qrx/dpll/Clause.h"

#include <cstdint>
#include <vector>

namespace qrx {

class DpllSolver;
class PolarityChecker;
class Term_;
class TermManager;

class DpllClauseSink {
public:
  // The polarity checker may be null; none of the pointers is owned.
  DpllClauseSink(TermManager* tm, DpllSolver* engine, PolarityChecker* polarity, bool keep_dropped);
  virtual ~DpllClauseSink();
  DpllClauseSink(const DpllClauseSink&) = delete;
  DpllClauseSink& operator=(const DpllClauseSink&) = delete;

  // Starts an empty clause; the flag is not used.
  virtual void begin_clause(bool flag);
  // Hands the collected literals to the engine; the clause it stores, or
  // the stand-alone record under keep_dropped, or null.
  virtual dpll::Clause* end_clause();
  // The proxy variable of t, made when missing.
  virtual int create_label(const Term_* t);
  // Appends the literal of t's atom (negated once per `not` stripped and
  // once more when asked) and returns it.
  virtual dpll::Lit add_literal(const Term_* t, bool negated);

  std::uint32_t num_vars() const { return num_vars_; }
  std::uint32_t num_literals() const { return num_literals_; }
  std::uint32_t num_clauses() const { return num_clauses_; }

protected:
  TermManager* tm_;
  DpllSolver* engine_;
  PolarityChecker* polarity_;
  std::vector<dpll::Lit> lits_;
  bool keep_dropped_;
  std::uint32_t num_vars_ = 0, num_literals_ = 0, num_clauses_ = 0;

private:
  dpll::Clause* dropped_ = nullptr;
  void release_dropped();
};

} // namespace qrx
