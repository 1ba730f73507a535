// The clause sink of the lazy bit-vector engine: bit-blasted clauses go
// into the engine's inner CDCL solver. Atoms get no proxy there, so an
// atom's literal is the output of its circuit.
#pragma once

#include "qrx/bv/BvLit.h"

#include <cstdint>
#include <vector>

namespace qrx {
class DpllSolver;

namespace bv::lazy {

class LazyClauseSink : public ClauseSink {
public:
  explicit LazyClauseSink(DpllSolver* inner) : inner_(inner) {}

  // A fresh variable of the inner solver.
  BvLit new_atom() override;
  bool get_proxy(const Term_*, BvLit*) override { return false; }
  // Adds the buffered clause: false literals are left out, a true literal
  // drops the clause, an empty remainder is the empty clause.
  void add_clause() override;

  // The clauses handed to the inner solver so far.
  std::uint64_t num_clauses() const { return added_; }

private:
  DpllSolver* inner_;
  std::vector<int> lits_;   // the clause being converted
  std::uint64_t added_ = 0; // clauses added
};

} // namespace bv::lazy
} // namespace qrx
