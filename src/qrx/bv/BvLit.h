// Bit literals and clause sinks of the bit-blasters.
//
// A bit literal is 1 (true), -1 (false), 0 (none), or +-(v + 2) for the
// variable v of the sink's solver; negation is arithmetic negation. A bit
// vector holds the bits of a term, entry 0 the least significant bit.
//
// Every clause is emitted by clearing the sink's buffer, appending the
// literals and calling add_clause; a sink leaves out false literals and
// drops a clause holding a true literal, so circuits may put constants in.
#pragma once

#include "qrx/infrastructure/Logger.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qrx {
class Term_;
namespace bv {

using BvLit = std::int32_t;

// The CDCL literal of a variable bit literal (never 1, -1 or 0).
inline int bvlit_to_dpll(BvLit l) {
  return 2 * ((l < 0 ? -l : l) - 2) + (l < 0 ? 1 : 0);
}

// The CDCL clause of a bit-literal clause: false literals left out; false
// (out cleared) when a true literal satisfies it.
inline bool bvclause_to_dpll(const std::vector<BvLit>& clause, std::vector<int>& out) {
  out.clear();
  for (BvLit l : clause) {
    if (l == 1) {
      out.clear();
      return false;
    }
    if (l != -1) out.push_back(bvlit_to_dpll(l));
  }
  return true;
}

// "T", "F", "?", the variable number, or "~" and the variable number. (A
// bit literal is a plain integer, so it has a text function rather than a
// stream operator of its own.)
std::string bvlit_text(BvLit l);
// "[ b(n-1), ..., b0 ]", most significant bit first.
Logger& operator<<(Logger& log, const std::vector<BvLit>& bits);

class ClauseSink {
public:
  virtual ~ClauseSink() = default;
  // A fresh variable of the sink's solver, as its positive literal.
  virtual BvLit new_atom() = 0;
  // When the sink ties atoms to variables of its own solver, stores the
  // literal of the atom's variable in *out and answers true.
  virtual bool get_proxy(const Term_* atom, BvLit* out) = 0;
  // Consumes the clause buffer as one clause.
  virtual void add_clause() = 0;

  std::vector<BvLit> clause;
};

} // namespace bv
} // namespace qrx
