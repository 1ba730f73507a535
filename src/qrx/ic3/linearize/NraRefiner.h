// The multiplication part of the linearisation refiner: for each
// refinement it lists the products fmul(x, y) of the linearised system and
// their copies in the unrolling, hands over the initial axioms and the
// tangent lemmas at the system's own bounds before the first check, and
// after each model compares every product's abstract value with the
// product of its factors' values, handing over monotonicity and tangent
// lemmas that the model violates. A model search looks for a model of the
// path in which every product lies on a line where multiplication is
// linear.
//
//   qrx::ic3::NraRefiner r(&logger, &options, &owner);   // owner: the refiner
//   r.init(); r.add_starting_lemma(k);
//   while (sat) { if (!r.smt_refine(k)) ...the model is a real one... }
#pragma once

#include "qrx/ic3/linearize/FunctionAxioms.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/infrastructure/QNumber.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace qrx::ic3 {

class LinearizationRefiner;

class NraRefiner {
public:
  // One product at one step with its model values.
  struct FmulData {
    const Term_* term = nullptr; // untimed
    QNumber x, y, z, diff;       // factors, abstract value, z - x * y
    std::size_t step = 0;
  };
  // The box of the points where tangents of a product at a step were placed.
  struct TangentFrontier {
    QNumber x_lo, x_hi, y_lo, y_hi;
  };
  using Point = std::pair<QNumber, QNumber>;

  NraRefiner(Logger* logger, OptionsManager* options, LinearizationRefiner* owner);
  NraRefiner(const NraRefiner&) = delete;
  NraRefiner& operator=(const NraRefiner&) = delete;

  void init();
  bool requires_refinement() const;
  void add_starting_lemma(std::size_t k);
  // Whether some considered product had a wrong value (lemmas were handed
  // over); throws when none could be refuted.
  bool smt_refine(std::size_t k);
  // Whether a model with every product on a linear line exists (in the
  // owner's sat_env).
  bool try_find_model(std::size_t k);
  void print_stats();
  void repopulate_fmul_terms();
  FmulData get_fmul_data(const Term_* t, std::size_t j);
  bool smt_refine_monotone(std::size_t k);
  bool smt_refine_tangent(const FmulData& d);
  Point mult_point_rat_approx(const Point& p, const QNumber& c, unsigned precision);
  static std::vector<Point> integral_points(const std::vector<Point>& pts);
  void update_tangent_frontier(const Term_* t, std::size_t j, const QNumber& a, const QNumber& b);
  void cover_tangent_frontier(const Term_* t, std::size_t j, const std::vector<Point>& points);
  void add_bound_tangent_lemma(std::size_t k);
  // Whether t is looked at, at step j.
  bool considered(const Term_* t, std::size_t j);

  Logger* logger;
  OptionsManager* options;
  LinearizationRefiner* owner;
  MultAxioms axioms;
  hsh::HashMap<const Term_*, FmulData> fmul_data_cache;
  std::vector<const Term_*> fmul_terms;
  hsh::HashSet<const Term_*> cex_fmuls;
  hsh::HashSet<const Term_*> reduced_fmuls;
  hsh::HashMap<const Term_*, TangentFrontier> tangent_frontier;
  int tangent_lemmas_cnt = 0;
  int mono_lemmas_cnt = 0;

private:
  void place_tangent(const Term_* t, std::size_t j, const QNumber& a, const QNumber& b);
  bool has_na() const;
};

// Whether the values of two products contradict the monotonicity of |x*y|.
bool monotone_violated(const NraRefiner::FmulData& d1, const NraRefiner::FmulData& d2);

} // namespace qrx::ic3
