// Proof nodes of the E-graph: destructors hand their sub-proofs back.
#include "qrx/euf/EqProof.h"

#include "qrx/terms/TermBank.h"

namespace qrx::euf {

EqTrans::~EqTrans() {
  for (EqProof* p : steps)
    qrx::proof::release(p);
}

EqCongr::~EqCongr() {
  for (EqProof* p : args)
    qrx::proof::release(p);
}

// Takes over the caller's reference on p. The base field `right` stays null, so the sides must be
// read through the getters: for atom x = z without u they give x and z, and with u the atom and u.
EqNeq::EqNeq(const Term_* t, EqProof* p, const Term_* u)
    : EqProof(t, nullptr), proof_(p), third_(u) {}

EqNeq::~EqNeq() {
  qrx::proof::release(proof_);
}

const Term_* EqNeq::get_left() const {
  return third_ != nullptr ? left : left->get_child(0);
}

const Term_* EqNeq::get_right() const {
  return third_ != nullptr ? third_ : left->get_child(1);
}

EqNumericNeq::~EqNumericNeq() {
  qrx::proof::release(proof);
}

EqNumericRel::~EqNumericRel() {
  qrx::proof::release(proof_left);
  qrx::proof::release(proof_right);
}

} // namespace qrx::euf
