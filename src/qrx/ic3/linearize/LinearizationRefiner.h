// Decides whether an abstract counterexample of the linearised model is a
// counterexample when fmul means real multiplication. The counterexample is
// unrolled into a bounded formula and solved in an environment of its own;
// the multiplication refiner adds lemmas (valid facts about fmul at steps
// of the unrolling) under assumption labels ".lr<i>" until the formula is
// unsatisfiable or a model agrees with real multiplication. The lemmas of a
// refutation are split into initial-state and transition lemmas, reduced
// and added to the linearised model; a confirmed counterexample becomes a
// concrete trace.
//
//   qrx::ic3::LinearizationRefiner r(&logger, &abstractor, &lin_model, &options);
//   r.init();
//   if (r.refine(abstract_trace)) ...r.init_lemmas, r.trans_lemmas...
//   else r.get_counterexample_trace(&trace);
//
// An undecided check, or an iteration that adds nothing, throws
// Prover::error (code -1).
#pragma once

#include "qrx/env/Environment.h"
#include "qrx/ic3/linearize/LinearizationAbstractor.h"
#include "qrx/ic3/linearize/NraRefiner.h"
#include "qrx/ic3/linearize/NtaRefiner.h"
#include "qrx/ic3/unroll/Unroller.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/na/RationalApproximator.h"
#include "qrx/terms/TheoryLit.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qrx::ic3 {

// Bits of the numerator's magnitude plus bits of the denominator.
unsigned long number_bits(const QNumber& q);
// q when its denominator is at most 2^w, else q truncated toward zero to a
// multiple of 2^-w.
QNumber truncate_fraction(const QNumber& q, unsigned long w);

class LinearizationRefiner {
public:
  using Cube = std::vector<TheoryLit>;
  using Trace = std::vector<Cube>;

  LinearizationRefiner(Logger* logger, LinearizationAbstractor* abstractor, ModelManager* model,
                       OptionsManager* options);
  ~LinearizationRefiner();
  LinearizationRefiner(const LinearizationRefiner&) = delete;
  LinearizationRefiner& operator=(const LinearizationRefiner&) = delete;

  void init();
  // True: spurious, init_lemmas and trans_lemmas refute it; false: real
  // (cex holds the trace), or the model needs no linearisation.
  bool refine(const Trace& trace);
  bool refine_initial(const Term_* bad);
  // -2 without a trace, else -1 with cex copied to out.
  int get_counterexample_trace(Trace* out) const;

  // Asserts each lemma not asserted yet at step k, under a new label.
  void add_lemma(const std::vector<const Term_*>& ls, std::size_t k);
  const Term_* lin_init_relation() const { return abstractor->lin_ts->get_init(); }
  const Term_* lin_trans_relation() const { return abstractor->lin_ts->get_trans(); }
  const Term_* cube2term(const Cube& cube, int step);
  const Term_* get_prop(const Cube& cube);
  const Term_* create_assumption_label(std::size_t index);

  // ---- model queries -------------------------------------------------------------
  bool is_cur(const Term_* t);
  bool has_input(const Term_* t);
  // The value of t in the refinement model (main) or the model search's.
  const Term_* get_model_value(const Term_* t, bool main);
  QNumber get_model_num(const Term_* t, bool main);
  std::vector<const Term_*> get_atoms(const Term_* t) const;
  void collect_simp_bounds();
  void collect_bool_assignment();
  void build_cex_trace(std::size_t k, bool main);
  void add_to_cex(const std::vector<const Term_*>& terms, Cube& cube, int step, bool main);
  const Term_* eval_in_model(const Term_* t, int step, bool main);

  bool do_refine(std::size_t k);
  // A fresh environment holding cex_formula; the lemma store emptied and
  // the function refiners set up for it.
  void begin_refinement();
  bool check_unsat(std::size_t k);
  void extract_init_trans_lemmas(std::size_t k);
  void update_lin_model();
  void add_starting_lemma(std::size_t k);
  void print_stats();

  Logger* logger;
  LinearizationAbstractor* abstractor; // not owned
  ModelManager* model;                 // the linearised model; not owned
  OptionsManager* options;
  TermManager* tm;
  NraRefiner nra_refiner;
  NtaRefiner nta_refiner;
  hsh::HashMap<const Term_*, bool> cur_cache;
  hsh::HashMap<const Term_*, bool> input_cache;
  Configuration solver_config;
  Environment* env = nullptr;     // owned
  Environment* sat_env = nullptr; // owned; the model search's, own term manager
  Unroller* unroller;             // owned
  const Term_* lin_prop = nullptr;
  Trace cex;
  ModelStore* model_store = nullptr;     // one reference held
  ModelStore* sat_model_store = nullptr; // one reference held
  const Term_* cex_formula = nullptr;
  std::vector<const Term_*> bool_assignment;
  std::vector<const Term_*> reduced_assignment;
  hsh::HashMap<const Term_*, hsh::HashSet<const Term_*>> simp_bounds;
  hsh::HashSet<const Term_*> lin_init_lemmas;
  hsh::HashSet<const Term_*> lin_trans_lemmas;
  // Refutations in a row that added no lemma to the abstraction.
  int refinements_without_lemma = 0;
  hsh::HashSet<const Term_*> asserted_lemmas;
  std::vector<const Term_*> labels;
  std::vector<const Term_*> lemmas;
  std::vector<const Term_*> init_lemmas;
  std::vector<const Term_*> trans_lemmas;
  na::RationalApproximator rational_approximator;

private:
  // The rounds without a lemma in which only the precisions of the series
  // bounds rise end at this number of digits.
  static constexpr std::int32_t max_series_precision = 100;
  std::int32_t series_precision() const {
    return std::max(nta_refiner.exp_precision, nta_refiner.trig_precision);
  }
  void take_model(Environment* e, ModelStore*& store);
  // Whether some variable of t satisfies pred; answers cached.
  template <class Pred>
  bool has_var(const Term_* t, hsh::HashMap<const Term_*, bool>& cache, Pred&& pred);
};

} // namespace qrx::ic3
