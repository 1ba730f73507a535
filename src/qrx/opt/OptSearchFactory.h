// Turns a term, or a list of terms, into an objective and its optimum
// search: checks the term's type, chooses the search class by it, makes the
// cost constant, builds the objective's constraint, protects the terms from
// top-level substitution and attaches the environment's partial-model
// handler. The searches it returns hold one reference (the caller's) and
// are not asserted.
#pragma once

#include "qrx/opt/OptSearch.h"

#include <string>
#include <vector>

namespace qrx::opt {

class OptSearchFactory {
public:
  explicit OptSearchFactory(OptEnvironment* env);

  OptSearch* make_minimize(const Term_* t, const std::string& id, bool is_signed);
  OptSearch* make_maximize(const Term_* t, const std::string& id, bool is_signed);
  // The objective that minimises the greatest (maximises the least) of
  // the terms, over a fresh constant bounding them.
  OptSearch* make_minmax(const std::vector<const Term_*>& terms, const std::string& id,
                         bool is_signed);
  OptSearch* make_maxmin(const std::vector<const Term_*>& terms, const std::string& id,
                         bool is_signed);
  OptSearch* do_make_optsearch(int goal, const Term_* t, const std::string& id, bool is_signed,
                               const Term_* constraint);
  // The named constant when id is not empty, else a fresh ".costN".
  const Term_* make_cost_var(const Type* type, const std::string& id);
  // Whether every term's type is a subtype of type, a Real term widening
  // it to Real for the rest of the list.
  bool have_compatible_type(const Type* type, const std::vector<const Term_*>& terms) const;
  void set_partial_model_handler(const OptModelFoundHook* h) { partial_handler_ = h; }

private:
  // The type every term's type is a subtype of, a Real term widening type
  // to Real for the rest of the list; null when a term has neither.
  const Type* common_type(const Type* type, const std::vector<const Term_*>& terms) const;
  enum type_class { ARITHMETIC, BITVECTOR, FLOATINGPOINT, UNSUPPORTED };
  type_class classify(const Type* t) const;
  // The constraint and cost term shared by every search class.
  void start(const Term_* t, const std::string& id, const Term_* constraint, bool cost_is_term,
             const Term_** cost, const Term_** full_constraint);
  OptSearch* make_minmax_like(const std::vector<const Term_*>& terms, const std::string& id,
                              bool is_signed, bool minmax);

  OptEnvironment* env_;
  TermManager* tm_;
  const OptModelFoundHook* partial_handler_ = nullptr;
};

} // namespace qrx::opt
