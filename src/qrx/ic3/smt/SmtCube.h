// Cubes of theory literals as terms and back, shared by the SMT preimage
// and the SMT cube generaliser, and the bounds of a cube that its other
// bounds imply.
#pragma once

#include "qrx/ic3/model/ModelManager.h"
#include "qrx/terms/TheoryLit.h"

#include <deque>
#include <vector>

namespace qrx::ic3 {

// The term of a literal: its atom, or the atom's negation.
const Term_* literal_term(TermManager& tm, TheoryLit l);

// Appends to out the literals of a conjunction, left to right (a conjunct
// met twice counts once), each atom mapped to current-state variables when
// to_current is set. False when a conjunct is not a literal (its atom is a
// Boolean connective or not Boolean-typed, true and false included); out
// then keeps what was appended before it.
bool conj_to_cube(ModelManager& model, const Term_* t, bool to_current,
                  std::vector<TheoryLit>& out);

// One flag per literal of the cube: set when another literal of it bounds the
// same term against a number (t <= c, c <= t, or their negations) at least as
// tightly, so the cube without the flagged literals has the same models. An
// abstract state holds every predicate; on a term with k bounds this keeps two.
// The atoms that bound a term against a number, each read once: a caller
// that asks about the same predicates again and again keeps one. What it
// read is forgotten when the term manager collects garbage (or another
// one asks).
class BoundAtoms {
public:
  // Forgets what was read unless tm is the term manager of the last call
  // and has not collected garbage since.
  void follow(const TermManager& tm);
  struct Bound {
    const Term_* term = nullptr;
    QNumber value;
    bool number_left = false; // c <= t rather than t <= c
  };
  // Null when the atom is no such bound.
  const Bound* get(const TermManager& tm, const Term_* atom);

private:
  const TermManager* tm_ = nullptr;
  std::uint64_t collections_ = 0;
  hsh::HashMap<const Term_*, int> index_; // -1: no bound
  std::deque<Bound> bounds_;
};
std::vector<bool> implied_bounds(const TermManager& tm, const std::vector<TheoryLit>& cube,
                                 BoundAtoms* atoms = nullptr);

// implied_bounds one literal at a time: the scan of a cube's first
// literals can be copied and taken on with the literals after them. The
// atoms' reading must stay the same meanwhile (no garbage collection).
class BoundScan {
public:
  // Takes the cube's next literal; true when it is kept (no literal before
  // it bounds its term as tightly; a literal before it that it bounds more
  // tightly is flagged then), false when it is flagged itself.
  bool add(const TermManager& tm, TheoryLit l, BoundAtoms& atoms);
  // One flag per literal taken, as implied_bounds sets them.
  std::vector<bool> implied;

private:
  struct Best {
    std::size_t index;
    const QNumber* value;
    bool strict;
  };
  // The tightest upper and lower bound of each term met so far.
  hsh::HashMap<const Term_*, Best> upper_, lower_;
};

} // namespace qrx::ic3
