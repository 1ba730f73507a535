// The callback of all-SAT enumeration: each model, projected on the
// important atoms, arrives as a cube of theory literals; answering false
// stops the enumeration. A hook may also hand clauses back to the engine.
#pragma once

#include "qrx/terms/TheoryLit.h"

#include <vector>

namespace qrx {

class AllSatModelFoundHook {
public:
  virtual ~AllSatModelFoundHook() = default;
  virtual bool operator()(const std::vector<TheoryLit>& model) const = 0;
  virtual bool has_new_clauses() const { return false; }
  // Replaces the vector's contents with the next clause and consumes it.
  virtual void get_new_clause(std::vector<TheoryLit>&) const {}
};

} // namespace qrx
