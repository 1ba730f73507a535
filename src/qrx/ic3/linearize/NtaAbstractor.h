// The transcendental abstraction of a transition system: exp, sin and pi
// (and what is rewritten into them) as uninterpreted functions. Only its
// pass-through exists: a model without transcendental functions is copied
// unchanged and terms map to themselves; the prover refuses the others
// before this class is asked to abstract them.
//
//   qrx::ic3::NtaAbstractor nta(&logger, &options, &model);
//   nta.init(&ts, &model);      // nta.abs_ts: a copy of ts
#pragma once

#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/model/TransitionSystem.h"
#include "qrx/ic3/options/OptionsManager.h"
#include "qrx/infrastructure/Logger.h"

namespace qrx::ic3 {

class NtaAbstractor {
public:
  NtaAbstractor(Logger* logger, OptionsManager* options, ModelManager* model);
  ~NtaAbstractor();
  NtaAbstractor(const NtaAbstractor&) = delete;
  NtaAbstractor& operator=(const NtaAbstractor&) = delete;

  // abs_ts becomes a copy of ts.
  void init(const TransitionSystem* ts, ModelManager* mm);
  const Term_* abstract(const Term_* t) const { return t; }
  const Term_* conc(const Term_* t) const { return t; }

  Logger* logger;
  OptionsManager* options;
  TermManager* mgr;
  TransitionSystem* abs_ts = nullptr; // owned
  // The function symbols of the abstraction; none is made yet.
  const Symbol* fexp = nullptr;
  const Symbol* fsin = nullptr;
};

} // namespace qrx::ic3
