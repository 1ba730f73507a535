#include "qrx/la/LaProof.h"

namespace qrx::la {

const QNumber LaComb::one(1);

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

} // namespace qrx::la
