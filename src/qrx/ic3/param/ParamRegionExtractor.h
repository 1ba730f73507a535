// The parameter regions of parameter synthesis. Every counterexample trace
// that the provers find witnesses bad parameter values; the extractor turns
// the trace into a constraint over the parameters alone that excludes a set
// of bad values containing those of the trace, and keeps the conjunction of
// every constraint handed out: the region of values not yet shown bad.
//
//   qrx::ic3::ParamRegionExtractor ex(&model, &options);
//   ex.initialize(prop, model.parameters());
//   const qrx::Term_* c = ex.extract_region(trace, true);   // (not p1) or p2, ...
//   const qrx::Term_* good = ex.get_region(false);          // the final region
//
// With Boolean parameters only (or none) a region is read off the parameter
// literals of the trace's first state; otherwise the other variables are
// eliminated, by Fourier-Motzkin projection of the first state's cube or by
// model enumeration over the whole trace (under a pivot limit).
#pragma once

#include "qrx/ic3/core/IC3State.h"
#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/ic3/prover/Prover.h"
#include "qrx/ic3/unroll/Unroller.h"
#include "qrx/infrastructure/Hashtable.h"

#include <vector>

namespace qrx::ic3 {

class ParamRegionExtractor {
public:
  ParamRegionExtractor(ModelManager* model, OptionsManager* opts);
  ~ParamRegionExtractor() = default;
  ParamRegionExtractor(const ParamRegionExtractor&) = delete;
  ParamRegionExtractor& operator=(const ParamRegionExtractor&) = delete;

  // Once, before any extraction. Throws "non-Boolean parameters
  // incompatible with monotonic option".
  void initialize(const Term_* prop, const std::vector<const Term_*>& parameters);
  // The constraint that blocks the trace's bad values, already conjoined to
  // the region. With first_state_only false (and a parameter that is not
  // Boolean) it comes from the whole trace and may be null: nothing blocked.
  const Term_* extract_region(const std::vector<Cube>& trace, bool first_state_only);
  const Term_* extract_sat_region(const std::vector<Cube>& trace);
  const Term_* extract_smt_region(const Cube& cube);
  const Term_* extract_smt_region(const std::vector<Cube>& trace);
  // raw: the conjunction of every constraint handed out; else the final
  // region (minimised, cached until the next extraction).
  const Term_* get_region(bool raw);
  // Appends every distinct variable of t, in depth-first order of first visit.
  void get_vars(const Term_* t, std::vector<const Term_*>& out);
  const Term_* cube2term(const Cube& cube);
  const Term_* get_init() const { return model->get_init(); }
  const Term_* get_trans() const { return model->get_trans(); }
  const Term_* get_timed(const Term_* t, int k) { return unroller.at_time(t, k); }
  // The disjunction of the projections of the models of f, or null when
  // the pivot limit stopped the enumeration (or f has no model).
  const Term_* do_exist_elim(const Term_* f, const std::vector<const Term_*>& elim);

  ModelManager* model;
  OptionsManager* opts;
  TermManager* tm;
  Unroller unroller;
  hsh::HashSet<const Term_*> params;
  std::vector<const Term_*> vars;
  Cube lits;
  Cube proj;
  const Term_* prop = nullptr;
  const Term_* region;
  const Term_* min_region = nullptr;
  bool bool_params = false;
  bool monotonic;
  std::vector<FrameCube> blocked;

private:
  // The region conjoined with the constraint; the minimised form is stale.
  const Term_* add_constraint(const Term_* r);
  // vars sorted by id, without repetitions and without the kept terms.
  void drop_kept_vars(const hsh::HashSet<const Term_*>& keep);
  const Term_* lit_term(TheoryLit l) const;
};

} // namespace qrx::ic3
