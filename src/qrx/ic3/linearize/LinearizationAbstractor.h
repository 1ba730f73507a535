// The linearised transition system of a model: the transcendental
// abstraction first, then the multiplication abstraction on its result, and
// the maps of single terms between the two vocabularies.
//
//   qrx::ic3::LinearizationAbstractor a(&logger, &model, &options);
//   a.init(prop);                 // a.lin_ts: the linearised system
//   a.abstract(f); a.conc(g);     // x*y <-> fmul(x, y)
#pragma once

#include "qrx/ic3/linearize/NraAbstractor.h"
#include "qrx/ic3/linearize/NtaAbstractor.h"

#include <vector>

namespace qrx::ic3 {

class LinearizationAbstractor {
public:
  LinearizationAbstractor(Logger* logger, ModelManager* conc_model, OptionsManager* options);
  ~LinearizationAbstractor();
  LinearizationAbstractor(const LinearizationAbstractor&) = delete;
  LinearizationAbstractor& operator=(const LinearizationAbstractor&) = delete;

  void init(const Term_* prop);
  // The term over fmul and the transcendental symbols when the model has
  // non-linear multiplication or transcendental functions, else the term
  // itself.
  const Term_* abstract(const Term_* t);
  const Term_* conc(const Term_* t);
  std::vector<const Term_*> get_fmuls(const Term_* t);
  std::vector<const Term_*> get_fexps(const Term_* t) { return nta.get_fexps(t); }
  std::vector<const Term_*> get_fsins(const Term_* t) { return nta.get_fsins(t); }
  // Logs the counts of abstracted terms of init, trans and the property.
  void print_ts_stats();
  bool has_na() const { return (conc_model->get_features() & FEATURE_NA) != 0; }
  bool has_tran() const { return (conc_model->get_features() & FEATURE_TRAN) != 0; }

  Logger* logger;
  ModelManager* conc_model;           // not owned
  TransitionSystem* lin_ts = nullptr; // owned
  OptionsManager* options;
  NraAbstractor nra;
  NtaAbstractor nta;
  const Term_* prop = nullptr;
};

} // namespace qrx::ic3
