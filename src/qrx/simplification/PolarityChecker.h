// Records with which polarities Boolean terms occur in what the solver was
// told: 1 negatively only, 2 positively only, 3 both, 0 never recorded.
//
//   qrx::PolarityChecker pol(tm);
//   pol.add_formula(f);            // f positively, and the structure inside it
//   pol.push_backtrack_point();
//   pol.add_literal(x, true);      // x negatively, nothing inside it
//   pol(x);                        // 3 when f had x positively
//   pol.pop_backtrack_point();     // forgets what was learnt since the push
//
// add_formula enters AND, OR, NOT and IFF (both sides of an equivalence
// occur with both polarities) and records the connectives too; any other
// term is an atom and is not entered. An undo trail restores the record at
// each pop; pushes and pops are paired by the caller. The assumptions of
// a search count beside the record while its Assumed scope lives:
//
//   {
//     qrx::PolarityChecker::Assumed scope(&pol);
//     scope.add(x, true);          // pol(x) is 3 until the scope ends
//     ... search ...
//   }
//
// Terms are not kept alive. One thread at a time.
#pragma once

#include "qrx/infrastructure/Exception.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TermManager.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace qrx {

class PolarityChecker {
public:
  class error : public Exception {
  public:
    explicit error(const std::string& msg) : Exception(msg, true) {}
  };

  explicit PolarityChecker(TermManager& mgr) : mgr_(mgr) {}
  PolarityChecker(const PolarityChecker&) = delete;
  PolarityChecker& operator=(const PolarityChecker&) = delete;

  // While off, add_formula and add_literal do nothing.
  void set_enabled(bool on) { enabled_ = on; }
  bool enabled() const { return enabled_; }

  // The code of t (0 without a record). Throws error "polarity information
  // is meaningful only for terms of type Bool" for a term of another sort.
  int operator()(const Term_* t) const;
  void add_formula(const Term_* f);
  // Records t itself: 1 when negated, else 2.
  void add_literal(const Term_* t, bool negated);
  void push_backtrack_point();
  // Undoes the record back to the last open backtrack point; with none
  // open, back to the start.
  void pop_backtrack_point();
  // The literals one search assumes (or may report with either value):
  // while the scope lives, each counts as occurring with its polarity too,
  // and the record itself stays as it was. Scopes nest; each forgets at its
  // end only what was added through it.
  class Assumed {
  public:
    // With a null checker, add does nothing.
    explicit Assumed(PolarityChecker* checker);
    ~Assumed();
    Assumed(const Assumed&) = delete;
    Assumed& operator=(const Assumed&) = delete;
    void add(const Term_* t, bool negated);

  private:
    PolarityChecker* checker_;
    std::size_t mark_ = 0; // the checker's assumption trail at the start
  };

private:
  // Merges code c into t's record; answers the stored code.
  int record(const Term_* t, int c);

  TermManager& mgr_;                                // borrowed
  hsh::HashMap<const Term_*, int> polarity_;        // term -> 1, 2 or 3
  bool enabled_ = true;                             // recording is on
  std::vector<std::pair<int, const Term_*>> trail_; // undo entries (kind, term)
  std::vector<std::pair<const Term_*, int>> work_;  // (term, code) still to record
  hsh::HashMap<const Term_*, int> assumed_;         // the searches' assumptions beyond the record
  std::vector<std::pair<const Term_*, int>> assumed_trail_; // (term, code) added to assumed_
};

} // namespace qrx
