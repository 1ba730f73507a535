// Existential elimination: ∃x1…xn. f, with f quantifier-free over linear
// integer and rational arithmetic and Booleans, as an equivalent
// quantifier-free formula over the other variables.
//
//   qrx::existelim::ExistElimOptions opts;
//   const qrx::Term_* r = qrx::existelim::exist_elim(tm, logger, f, {x}, qrx::existelim::FM, opts);
//   const qrx::Term_* p = qrx::existelim::exist_elim_model(tm, logger, f, {x}, model);
//   qrx::existelim::ExistElimModelCache cache(tm); // kept by a caller that projects often
//   p = qrx::existelim::exist_elim_model(tm, logger, f, {x}, model, &cache);
//
// Algorithm FM enumerates the models of f with all-SAT and projects each
// model's cube by Fourier-Motzkin elimination (over the integers this gives
// the rational shadow); algorithm VTS uses model-based virtual term
// substitution, exact over the integers too. exist_elim_model gives a
// formula without the variables that is true in the model and implies the
// existential. Failures are thrown as qrx::Exception; the environments the
// calls make are destroyed on every exit.
#pragma once

#include "qrx/dpll/AllSat.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TheoryLit.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace qrx {
class ConstraintEncoder;
class Logger;
class NNFGenerator;
class PolarityChecker;
class Term_;
} // namespace qrx

namespace qrx::existelim {

class BoolSimplifier;
class Projection;

enum ExistElimAlgorithm : int { FM = 0, VTS = 1 };

struct ExistElimOptions {
  ExistElimOptions()
      : preprocess_propagation(true), aig_simplify(false), simplify_result(false),
        minimize_models(true), model_limit(0), split_equalities(true) {}
  bool preprocess_propagation; // propagate top-level equalities first
  bool aig_simplify;           // simplify the result as it grows through an AIG
  bool simplify_result;        // remove redundant constraints from the result
  bool minimize_models;        // minimise each all-SAT model
  std::int32_t model_limit;    // stop after this many models; 0 or less: none
  bool split_equalities;       // projected equalities as two inequalities
};

// The all-SAT hook of algorithm FM: projects each model, adds the
// projection to the result and hands back the clause that blocks it.
class ExistElimCallback : public AllSatModelFoundHook {
public:
  ExistElimCallback(TermManager& mgr, Logger& logger, Projection& projection,
                    BoolSimplifier* simplifier, std::int32_t model_limit);
  // Answers whether the enumeration goes on: not once the limit is reached
  // or the result is valid.
  bool operator()(const std::vector<TheoryLit>& model) const override;
  bool has_new_clauses() const override { return !pending_.empty(); }
  void get_new_clause(std::vector<TheoryLit>& out) const override;
  const Term_* get_result() const { return result_; }

private:
  TermManager& mgr_;
  Logger& logger_;
  mutable const Term_* result_;
  Projection& projection_;
  BoolSimplifier* simplifier_;
  std::int32_t model_limit_;
  mutable std::int32_t model_count_ = 0;
  mutable std::deque<std::vector<TheoryLit>> pending_;
};

// Collects the uninterpreted constants of a formula.
class VarsCollector {
public:
  VarsCollector(TermManager& mgr, hsh::HashSet<const Term_*>& vars) : mgr_(mgr), vars_(vars) {}
  int visit(const Term_* t, bool pre);

private:
  TermManager& mgr_;
  hsh::HashSet<const Term_*>& vars_;
};

// For each arithmetic equality that may occur negatively, the lemma that a
// false equality decides a strict order between its sides.
class EqSplitter {
public:
  EqSplitter(TermManager& mgr, PolarityChecker* polarity) : mgr_(mgr), polarity_(polarity) {}
  int visit(const Term_* t, bool pre);
  bool occurs_negatively(const Term_* atom) const;
  const std::vector<const Term_*>& get_result() const { return lemmas_; }

private:
  TermManager& mgr_;
  PolarityChecker* polarity_;
  std::vector<const Term_*> lemmas_;
};

// The passes that the projections under a model of one caller keep from
// call to call: the constraint encoder and the negation normal form, whose
// own memos then serve every later formula over subterms met before, and
// the subterms found over linear arithmetic and Booleans without a
// congruence. Bound to one term manager; the memos start afresh when its
// makers change.
class ExistElimModelCache {
public:
  explicit ExistElimModelCache(TermManager& mgr);
  ~ExistElimModelCache();
  ExistElimModelCache(const ExistElimModelCache&) = delete;
  ExistElimModelCache& operator=(const ExistElimModelCache&) = delete;

  TermManager& get_manager() const { return mgr_; }
  ConstraintEncoder& get_encoder() { return *encoder_; }
  NNFGenerator& get_nnf_generator() { return *nnf_; }
  // Whether f is over linear arithmetic and Booleans without a congruence.
  bool linear_without_congruences(const Term_* f);

private:
  TermManager& mgr_;
  std::unique_ptr<ConstraintEncoder> encoder_;
  std::unique_ptr<NNFGenerator> nnf_;
  hsh::HashSet<const Term_*> linear_;      // linear and without congruences all the way down
  TermManager::MakerState linear_state_{}; // the makers' state linear_ was filled under
  std::vector<bool> marks_;
};

const Term_* exist_elim(TermManager& mgr, Logger& logger, const Term_* formula,
                        std::vector<const Term_*> vars, ExistElimAlgorithm algorithm,
                        ExistElimOptions options);

const Term_* exist_elim_model(TermManager& mgr, Logger& logger, const Term_* formula,
                              const std::vector<const Term_*>& vars,
                              const hsh::HashMap<const Term_*, const Term_*>& model,
                              ExistElimModelCache* cache = nullptr);

} // namespace qrx::existelim
