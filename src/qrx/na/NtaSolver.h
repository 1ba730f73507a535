// The exponential function inside the non-linear solver, by incremental
// linearisation: the linear solver treats every exp(t) as a variable; after
// it has found a model, each application's value is compared with exact
// bounds of exp at the argument's value, and lemmas (initial and
// monotonicity lemmas, tangent lines below exp, secant chords above it)
// cut a wrong model off. When no lemma can be found, the precision of the
// bounds rises digit by digit.
//
//   qrx::na::NtaSolver nta(&config.theory.na, &tm, logger, &la, &ev);
//   nta.tell_atom(atom);
//   nta.check(true, trail, lemmas, nullptr);   // false: no lemma, model not confirmed
//
// A model with exp is never confirmed yet: a final check that finds every
// value inside its bounds, or makes no lemma within its iterations, answers
// false (unknown). Sine and pi are refused by the non-linear solver.
#pragma once

#include "qrx/infrastructure/Configuration.h"
#include "qrx/na/ExpAxioms.h"
#include "qrx/na/PowerSeriesApproximator.h"

#include <set>

namespace qrx {

class LaSolverInterface;
class Logger;
class TerminationTest;

namespace na {

class NtaSolver {
public:
  struct TermInfo {
    bool top_level = false;
    bool force_increase = false;
    unsigned precision = 1;
    std::uint64_t refs = 0;
  };
  // The iterations of a final check before it answers unknown.
  static constexpr int kFinalIterations = 16;

  NtaSolver(Configuration::Theory::Na* config, TermManager* tm, Logger* logger,
            LaSolverInterface* la, ModelEvaluator* ev);

  void set_logger(Logger* l) { logger = l; }
  void set_termination_test(const TerminationTest* t) { termination_test = t; }
  void set_axioms_filter(AxiomsFilter* f) { exp_axioms.set_axioms_filter(f); }
  void tell_atom(const Term_* atom);
  void retract_atom(const Term_* atom);
  bool update_relevant(const Term_* atom, bool tell);
  bool needed() const { return config->nta_enabled && !terms.empty(); }
  // Appends lemmas; false when final, no lemma was made and the model is
  // not confirmed.
  bool check(bool final, const std::vector<TheoryLit>& trail, ClauseVec& clauses, ProofVec* proofs);
  QPair get_cur_bounds(const Term_* t, unsigned n);
  unsigned get_lemmas(bool basic, const Term_* t, const TermInfo& info, const QPair& bounds,
                      ClauseVec& clauses, ProofVec* proofs);
  unsigned get_basic_lemmas(const Term_* t, ClauseVec& clauses, ProofVec* proofs);
  unsigned get_tangent_lemmas(const Term_* t, const TermInfo& info, ClauseVec& clauses,
                              ProofVec* proofs);
  unsigned get_secant_lemmas(const Term_* t, const TermInfo& info, ClauseVec& clauses,
                             ProofVec* proofs);
  void increase_precision(bool all);
  void reset_precision();
  // Confirming a model with exp in a sub-environment is not available.
  bool check_sat(const std::vector<TheoryLit>&) { return false; }
  TheoryStats get_stats() const;
  const hsh::HashMap<const Term_*, TermInfo>& term_table() const { return terms; }

private:
  Logger& log(int level);
  // The points of the tangent and secant tries: (point, order).
  std::vector<std::pair<QNumber, unsigned>> tries(const QNumber& x);

  Configuration::Theory::Na* config;
  TermManager* tm;
  Logger* logger;
  LaSolverInterface* la;
  ModelEvaluator* ev;
  const TerminationTest* termination_test = nullptr;
  hsh::HashMap<const Term_*, TermInfo> terms;
  RationalApproximator approximator;
  PowerSeriesApproximator bounder{approximator};
  ExpAxioms exp_axioms;
  hsh::HashMap<const Term_*, std::set<QNumber>> secant_points;
  std::uint64_t num_axiom_checks = 0;
  std::uint64_t num_sat_checks = 0;
  double axiom_check_time = 0;
  double sat_check_time = 0;
};

} // namespace na
} // namespace qrx
