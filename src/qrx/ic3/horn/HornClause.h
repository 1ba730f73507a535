// Constrained Horn clauses: the clause record that the Horn-clause reader,
// the rewriter and the Horn manager share, and the writer of a clause list
// as an SMT-LIB 2 script of logic HORN.
//
//   qrx::ic3::HornClause c;            // constraint true, body inv(x), no head
//   c.constraint = tm.make_not(p);
//   c.body.push_back(inv_x);
//   qrx::ic3::HornPrinter(&tm).print(out, {c}); // (set-logic HORN) ... (check-sat)
//
// A clause means: for all values of its variables, the constraint and the
// body applications together imply the head (false when there is none).
// The terms belong to a term manager that outlives the clause.
#pragma once

#include "qrx/terms/TermManager.h"

#include <ostream>
#include <string>
#include <vector>

namespace qrx::ic3 {

struct HornClause {
  const Term_* constraint = nullptr; // quantifier-free Boolean formula
  const Term_* head = nullptr;       // relation application, or null: the clause is a query
  std::vector<const Term_*> body;    // relation applications, in a fixed order

  // "c AND [(R x) (S y)] => (T x)"; without the constraint when the flag is clear.
  std::string to_str(bool with_constraint) const;
  std::string to_str() const { return to_str(true); }
};

class HornPrinter {
public:
  explicit HornPrinter(TermManager* tm) : tm_(tm) {}
  // Writes the clauses as "(set-logic HORN)", the relation declarations,
  // one quantified assertion per clause and "(check-sat)".
  void print(std::ostream& out, const std::vector<HornClause>& clauses);

private:
  TermManager* tm_;
};

} // namespace qrx::ic3
