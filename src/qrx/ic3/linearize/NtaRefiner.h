// The transcendental part of the linearisation refiner. For each abstract
// counterexample it lists the fexp and fsin applications of the linearised
// system and of the unrolling, hands over their initial axioms before the
// first check, and after each model compares the values of the
// applications with rigorous rational bounds of exp and sin (Maclaurin
// series whose precision rises while no lemma is found) and the value of
// pi with Machin's bounds, handing over tangent, secant, monotonicity,
// shift and pi lemmas that the model violates. try_check_sat confirms a
// counterexample that holds for every value of the functions within their
// bounds.
//
//   qrx::ic3::NtaRefiner r(&logger, &options, &owner);   // owner: the refiner
//   r.init(); r.add_starting_lemma(k);
//   while (sat) { r.smt_refine(k); if (r.try_check_sat(k, true)) ...real... }
//
// The lemma search lives in NtaLemmas.cpp, the satisfiability check in
// NtaCheckSat.cpp.
#pragma once

#include "qrx/ic3/linearize/TranAxioms.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/na/PowerSeriesApproximator.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace qrx::ic3 {

class LinearizationRefiner;

class NtaRefiner {
public:
  // One application at one step with its model data.
  struct FtermData {
    const Term_* term = nullptr; // untimed
    QNumber x;                   // argument value (or its approximation)
    QNumber fx;                  // model value of the function at x
    QBounds bounds;              // of the real function at x
    QBounds der_bounds;          // of its derivative at x
    // The point of the lemmas: x, or x truncated toward zero when its
    // denominator is longer than linearization.refine_point_bits, so that
    // the numbers of the lemmas do not grow from round to round.
    QNumber point;
    QBounds point_bounds;
    QBounds point_der_bounds;
    std::uint64_t step = 0;
  };
  struct MonotonePair {
    const Term_* first;
    std::size_t first_step;
    const Term_* second;
    std::size_t second_step;
  };

  NtaRefiner(Logger* logger, OptionsManager* options, LinearizationRefiner* owner);
  NtaRefiner(const NtaRefiner&) = delete;
  NtaRefiner& operator=(const NtaRefiner&) = delete;

  void init();
  void repopulate_f_terms();
  bool requires_refinement() const;
  void add_starting_lemma(std::size_t k);
  // One round of lemma search on the owner's model; false only without
  // transcendental functions.
  bool smt_refine(std::size_t k);
  void smt_refine_pi();
  QNumber get_pi_lb();
  QNumber get_pi_ub();
  QNumber get_pi_num();
  // floor((x + p) / (2 p)).
  static QNumber shift_number(const QNumber& x, const QNumber& p);
  FtermData get_fterm_data(const Term_* t, std::size_t j);
  void print_stats();
  // True: the counterexample holds for all values of exp, sin and pi
  // within their bounds at the model's arguments.
  bool try_check_sat(std::size_t k, bool main);
  static bool contains_shift_vars(const TermManager* tm, const Term_* t,
                                  const hsh::HashSet<const Term_*>& vars);

  // ---- lemma search ----------------------------------------------------------------
  bool smt_refine_exp_lin(std::size_t k);
  bool smt_refine_sin_lin(std::size_t k);
  bool smt_refine_sin_monotone(std::size_t k);
  bool smt_refine_monotone(const Symbol* f, std::size_t k);
  bool smt_refine_tangent(const Term_* t, std::size_t j);
  bool smt_refine_secant(const Term_* t, std::size_t j);
  bool smt_refine_sin_shift(const Term_* s, const Term_* t, std::size_t j);
  bool is_sin_shift_conflict(const Term_* s, const Term_* t, QNumber* n);
  bool is_tangent_conflict(const FtermData& d) const;
  bool is_secant_conflict(const FtermData& d) const;
  bool is_monotone_conflict(const Term_* u, const Term_* w);

  Logger* logger;
  OptionsManager* options;
  LinearizationRefiner* owner;
  ExpAxioms exp_axioms;
  SinAxioms sin_axioms;
  PiAxioms pi_axioms;
  na::PowerSeriesApproximator approximator;
  std::int32_t exp_precision = 1;
  std::int32_t trig_precision = 1;
  bool sin_needs_pi = false;
  bool has_pi = false;
  hsh::HashSet<const Term_*> cex_fterms;             // timed, in cex_formula
  hsh::HashSet<const Term_*> reduced_fterms;         // timed, in the reduced assignment
  std::vector<const Term_*> fexp_terms;              // untimed, ascending id
  hsh::HashMap<const Term_*, const Term_*> fsin_map; // fsin(x) -> fsin(shift var)
  hsh::HashMap<const Term_*, FtermData> fterm_cache; // by timed application
  hsh::HashMap<const Term_*, std::set<QNumber>> secant_points;
  // The lemma points of an application at a step, so far.
  hsh::HashMap<const Term_*, std::set<QNumber>> lemma_points;
  hsh::HashMap<const Term_*, hsh::HashSet<QNumber>> approx_history;
  std::uint32_t exp_tangent_lemmas_cnt = 0;
  std::uint32_t exp_secant_lemmas_cnt = 0;
  std::uint32_t exp_mono_lemmas_cnt = 0;
  std::uint32_t sin_shift_lemmas_cnt = 0;
  std::uint32_t sin_mono_lemmas_cnt = 0;
  std::uint32_t sin_tangent_lemmas_cnt = 0;
  std::uint32_t sin_secant_lemmas_cnt = 0;

private:
  bool has_tran() const;
  // The timed application passes the step filter of the lemma search.
  bool passes(const Term_* timed) const;
  const Symbol* fexp() const;
  const Symbol* fsin() const;
  const Term_* pi_term() const;
  QBounds series_bounds(const Symbol* f, const QNumber& x);
  // The Machin bounds of pi at the first precision from 5 whose interval
  // does not hold v strictly inside; lower chooses the log line.
  QBounds pi_bounds_around(const QNumber& v, bool lower);
};

} // namespace qrx::ic3
