/*
 * Keeps the ownership of arithmetic proof nodes in order and puts a node's kind into words. A node
 * with children holds one counted reference to each, and its destructor gives them back, so
 * dropping the last reference to a root lets go of what hangs below it. The naming function stands
 * apart from this and only reads the run-time type.
 */
#include "qrx/la/LaProof.h"

#include "qrx/la/LazProof.h"

namespace qrx::la {

const QNumber LaComb::one(1);

// The casts are unchecked: x and y must be LaProof nodes or null, since a node of another theory
// would be undefined behaviour here.
LaComb::LaComb(QNumber* a, proof::Proof* x, QNumber* b, proof::Proof* y, int v, int s, int c)
    : c1(a), c2(b), p1(static_cast<LaProof*>(x)), p2(static_cast<LaProof*>(y)), violation(v),
      sign(s), comparison(c) {}

LaComb::~LaComb() {
  delete c1;
  delete c2;
  proof::release(p1);
  proof::release(p2);
}

LaCombImp::LaCombImp(int c, int s, proof::Proof* p)
    : implied(c), side(s), proof(static_cast<LaProof*>(p)) {}

LaCombImp::~LaCombImp() {
  proof::release(proof);
}

LaNeq::~LaNeq() {
  proof::release(p1);
  proof::release(p2);
}

// dynamic_cast matches derived classes too, so a kind derived from a listed one has to be tested
// before its base.
const char* rule_name(const proof::Proof* p) {
  if (p == nullptr) return "no proof";
  if (dynamic_cast<const LaHyp*>(p) != nullptr) return "a constraint";
  if (dynamic_cast<const LaComb*>(p) != nullptr) return "a combination of constraints";
  if (dynamic_cast<const laz::LaZTighteningProof*>(p) != nullptr)
    return "an integer bound tightening";
  if (dynamic_cast<const LaCombImp*>(p) != nullptr) return "an implied constraint";
  if (dynamic_cast<const LaNeq*>(p) != nullptr) return "a disequality split";
  if (dynamic_cast<const LaFakeHyp*>(p) != nullptr) return "a split interface equality";
  if (dynamic_cast<const LaUnitLemma*>(p) != nullptr) return "a unit lemma";
  if (dynamic_cast<const LaEqSplitLemma*>(p) != nullptr) return "an integer equality split";
  if (dynamic_cast<const laz::LaZConflict*>(p) != nullptr) return "an integer conflict";
  if (dynamic_cast<const laz::LaZBBLemma*>(p) != nullptr) return "a branch-and-bound lemma";
  if (dynamic_cast<const laz::LaZEqSubProof*>(p) != nullptr)
    return "a conflict of integer equalities";
  if (dynamic_cast<const laz::LaZInternalBBProof*>(p) != nullptr)
    return "an internal branch-and-bound refutation";
  return "a proof of another theory";
}

} // namespace qrx::la
