// Copies of the model's formulas on time steps, and back. At time k every
// variable v becomes the timed variable ".at{k}.v" and every next-state copy
// v' the timed variable of v at k + 1, so that init at 0 and trans at 0 to
// n - 1 make the n-step unrolling:
//
//   qrx::ic3::Unroller u(&model);
//   const qrx::Term_* t0 = u.at_time(model.get_trans(), 0);  // over .at{0}.x, .at{1}.x
//   u.untime(t0);                                             // trans with x' as x
//
// Every copy is cached for the unroller's life, so a formula is walked once
// per time step. The walks are iterative and share nothing with other users.
#pragma once

#include "qrx/ic3/model/ModelManager.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TermManager.h"

#include <vector>

namespace qrx::ic3 {

class Unroller {
public:
  // The visitor of one walk at a time (negative: the untime walk). visit
  // answers 1 to skip t's arguments, 2 to go on.
  class ProcessCallback {
  public:
    ProcessCallback(Unroller* u, int time) : unroller_(u), time_(time) {}
    int visit(const Term_* t, bool first);
    int visit_time(const Term_* t, bool first);
    int visit_untime(const Term_* t, bool first);

  private:
    Unroller* unroller_;
    int time_;
    std::vector<const Term_*> args_; // reused for every term
  };

  explicit Unroller(ModelManager* model);
  virtual ~Unroller();
  Unroller(const Unroller&) = delete;
  Unroller& operator=(const Unroller&) = delete;

  // t at time k >= 0.
  const Term_* at_time(const Term_* t, int k);
  // t with every timed variable replaced by its variable.
  const Term_* untime(const Term_* t);
  // The variable of v at time k, made on first request.
  const Term_* get_timed_var(const Term_* v, int k);

private:
  // The cached copy of t at k, or null.
  const Term_* cached(const Term_* t, int k) const;
  void store(const Term_* t, int k, const Term_* copy);
  void walk(const Term_* root, ProcessCallback& cb);

  ModelManager* model_;
  hsh::HashMap<const Term_*, std::vector<const Term_*>> time_cache_;
  hsh::HashMap<const Term_*, const Term_*> untime_map_;
  std::vector<bool> marks_; // visit marks of the walks, clear between walks
};

} // namespace qrx::ic3
