// The transcendental functions exp and sin and the constant pi inside the
// non-linear solver, by incremental linearisation: the linear solver
// treats every exp(t), sin(t) and pi as a variable; after it has found a
// model, each application's value is compared with exact bounds of the
// function at the argument's value, and lemmas (initial, shift and
// monotonicity lemmas, tangent lines, secant chords, bounds of pi) cut a
// wrong model off. When no lemma can be found, the precision of the bounds
// rises digit by digit. Sines are handled through a shift: each plain sine
// sin(t) has a shifted sine sin(s(t)), s the function ".{sin.shift}", whose
// argument the lemmas keep within one period. A final check that finds no
// lemma may confirm the model in a sub-environment: with every arithmetic
// variable fixed to its value, the constraints hold for every value of the
// transcendental terms within their bounds.
//
//   qrx::na::NtaSolver nta(&config.theory.na, &tm, logger, &la, &ev);
//   nta.set_environment_maker(&maker);       // for the confirmation
//   nta.tell_atom(atom);
//   nta.check(true, trail, lemmas, nullptr); // false: no lemma, model not confirmed
#pragma once

#include "qrx/infrastructure/Configuration.h"
#include "qrx/na/ExpAxioms.h"
#include "qrx/na/SinAxioms.h"
#include "qrx/na/SubEnvironment.h"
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
    // For a plain sine: its shifted sine.
    const Term_* shifted_sine = nullptr;
  };
  // The iterations of a final check before it answers unknown.
  static constexpr int kFinalIterations = 16;

  NtaSolver(Configuration::Theory::Na* config, TermManager* tm, Logger* logger,
            LaSolverInterface* la, ModelEvaluator* ev);

  void set_logger(Logger* l) { logger = l; }
  void set_termination_test(const TerminationTest* t) { termination_test = t; }
  void set_axioms_filter(AxiomsFilter* f);
  // The maker of the confirmation's sub-environments (borrowed); without
  // one no model is confirmed.
  void set_environment_maker(const EnvironmentMaker* m) { environment_maker = m; }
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
  unsigned get_basic_lemmas(const Term_* t, const TermInfo& info, ClauseVec& clauses,
                            ProofVec* proofs);
  unsigned get_tangent_lemmas(const Term_* t, const TermInfo& info, ClauseVec& clauses,
                              ProofVec* proofs);
  unsigned get_secant_lemmas(const Term_* t, const TermInfo& info, ClauseVec& clauses,
                             ProofVec* proofs);
  void increase_precision(bool all);
  void reset_precision();
  // Whether the current model is confirmed: the trail's arithmetic
  // constraints, with every arithmetic variable at its value, hold for all
  // values of the transcendental terms within their bounds.
  bool check_sat(const std::vector<TheoryLit>& trail);
  // Whether t contains an application of the sine-shift function.
  bool has_shift_vars(const Term_* t) const;
  const Symbol* get_shift_symbol() const { return shift_symbol; }
  const Term_* get_pi_term() const { return pi; }
  TheoryStats get_stats() const;
  const hsh::HashMap<const Term_*, TermInfo>& term_table() const { return terms; }

private:
  Logger& log(int level);
  // True when a message of the level would be printed.
  bool logs(int level) const;
  bool is_sine(const Term_* t) const;
  bool is_plain_sine(const Term_* t) const;
  bool is_shifted_sine(const Term_* t) const;
  // Enclosures of the true values, for the confirmation.
  QPair confirmed_bounds(const Term_* t, const TermInfo& info);
  // Erases pi's entry once neither an atom nor a sine needs it.
  void release_pi();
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
  const Symbol* shift_symbol;
  const Term_* pi;
  ExpAxioms exp_axioms;
  SinAxioms sin_axioms;
  PiAxioms pi_axioms;
  const EnvironmentMaker* environment_maker = nullptr;
  std::uint64_t num_plain_sines = 0;
  hsh::HashMap<const Term_*, std::set<QNumber>> secant_points;
  std::uint64_t num_axiom_checks = 0;
  std::uint64_t num_sat_checks = 0;
  double axiom_check_time = 0;
  double sat_check_time = 0;
};

} // namespace na
} // namespace qrx
