// The implicit predicate abstraction of formulas: every next-state variable
// x' is replaced by a fresh abstract copy ".anext" + name of x, so that T(X, X')
// becomes T(X, X^). A prover then links X^ to X' only through predicates (p(X')
// equivalent to p(X^) for each predicate p), and sees the next state only
// through them.
//
//   qrx::ic3::SmtAbstractor abs(&model, true);
//   const qrx::Term_* t = abs.abstract(model.get_trans());   // over X and X^
//   const qrx::Term_* pn = abs.abstract(model.next(p));      // p(X^)
//
// Every abstraction is cached for the abstractor's life, and the abstract copy
// of a variable is made once. The walk is iterative, so formulas of any depth
// are abstracted.
#pragma once

#include "qrx/ic3/model/ModelManager.h"
#include "qrx/infrastructure/Hashtable.h"

#include <vector>

namespace qrx::ic3 {

class SmtAbstractor {
public:
  // The visitor of the abstraction walk: answers 1 to skip t's arguments,
  // 2 to go on.
  class ProcessCallback {
  public:
    ProcessCallback(SmtAbstractor* owner, bool abstract_bool_vars)
        : owner_(owner), abstract_bool_vars_(abstract_bool_vars) {}
    int visit(const Term_* t, bool preorder);

  private:
    SmtAbstractor* owner_;
    bool abstract_bool_vars_;
    std::vector<const Term_*> args_; // the abstracted arguments of the term rebuilt
  };

  // With abstract_bool_vars off, Boolean next-state variables stay as they are.
  SmtAbstractor(ModelManager* model, bool abstract_bool_vars);
  SmtAbstractor(const SmtAbstractor&) = delete;
  SmtAbstractor& operator=(const SmtAbstractor&) = delete;

  // t over the abstract next-state variables; never null. A name clash of an
  // abstract copy with a model variable throws "aux var clashing with model
  // var".
  const Term_* abstract(const Term_* t);
  // The abstract copy of the next-state variable v, made on first request.
  const Term_* get_abstract_var(const Term_* v);
  bool is_abstract_var(const Term_* t) const { return abstract_vars.count(t) != 0; }
  // The next-state link of a predicate: p(X') equivalent to p(X^) (an
  // equality for a non-Boolean term).
  const Term_* next_state_link(const Term_* p);

  // The inverse of the abstraction on the copies made so far: each abstract
  // copy in t becomes its next-state variable again.
  const Term_* concrete(const Term_* t);

  ModelManager* get_model() const { return model; }

private:
  // The cached abstraction of t, or null.
  const Term_* cached(const Term_* t) const;

  ModelManager* model;                            // not owned
  hsh::HashMap<const Term_*, const Term_*> cache; // null: under construction
  hsh::HashSet<const Term_*> abstract_vars;       // every copy made here
  std::vector<const Term_*> copied, copies;       // next-state variables and their copies
  bool abstract_bool_vars;
};

} // namespace qrx::ic3
