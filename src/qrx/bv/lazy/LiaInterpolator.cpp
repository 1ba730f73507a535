// LA(Z) interpolation of bit-vector conflicts: trivial cases at once,
// otherwise encode both parts with shared constants for their common
// compound terms, interpolate in the private solver, translate back and
// check.
#include "qrx/bv/lazy/LiaInterpolator.h"

#include "qrx/bv/lazy/BvLiaEncoder.h"
#include "qrx/bv/lazy/ConflictPartition.h"
#include "qrx/bv/lazy/LazyBVSolverInterface.h"
#include "qrx/itp/TheoryAtomClassifier.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/simplification/TermAigSimplifier.h"
#include "qrx/terms/TermManager.h"

namespace qrx::bv::lazy {

LiaInterpolator::LiaInterpolator(TermManager* tm) : tm_(tm) {}

LiaInterpolator::~LiaInterpolator() {
  reset();
}

// The encoder and the simplifier were built on lia_tm_, so both go before it.
void LiaInterpolator::reset() {
  encoder_.reset();
  simplifier_.reset();
  lia_tm_.reset();
}

void LiaInterpolator::init(itp::TheoryAtomClassifier* classifier, const BvProof* proof) {
  reset();
  lia_tm_ = std::make_unique<TermManager>();
  simplifier_ = std::make_unique<StdTermSimplifier>(*lia_tm_);
  lia_tm_->set_simplification(true);
  lia_tm_->set_simplifier(simplifier_.get());
  classifier_ = classifier;
  a_enc_ = b_enc_ = nullptr;
  const Term_* a = tm_->get_true_term();
  const Term_* b = tm_->get_true_term();
  for (TheoryLit l : proof->literals) {
    const Term_* conjunct = l.negated() ? tm_->make_not(l.atom()) : l.atom();
    if (literal_in_b(*classifier, l))
      b = tm_->make_and(b, conjunct);
    else
      a = tm_->make_and(a, conjunct);
  }
  ready_ = nullptr;
  a_ = a;
  b_ = b;
  // With no A literals, B is unsatisfiable alone, and true meets both conditions: A implies it and
  // it contradicts B. The next case mirrors this with false.
  if (a == tm_->get_true_term()) {
    ready_ = tm_->get_true_term();
    return;
  }
  if (b == tm_->get_true_term()) {
    ready_ = tm_->get_false_term();
    return;
  }
  // An A built only from symbols B may use is its own interpolant, since it implies itself and
  // contradicts B. The next case uses the negation of B for the same reason.
  if (classifier->is_B_colorable(classifier->classify(a, false))) {
    ready_ = a;
    return;
  }
  if (classifier->is_A_colorable(classifier->classify(b, false))) {
    ready_ = tm_->make_not(b);
    return;
  }
  encoder_ = std::make_unique<BvLiaEncoder>(tm_, lia_tm_.get());
  encode_into_lia(a, b);
  // An encoding that is true decides nothing by itself: the private solver
  // still has to refute the other one, and the check still applies.
}

// Encodes each side separately and links them only through the shared constants. If x+y occurs in
// both parts, one fresh integer constant s is equated with A's encoding of x+y in a_enc_ and with
// B's in b_enc_, so an interpolant can speak of the sum through s.
void LiaInterpolator::encode_into_lia(const Term_* a, const Term_* b) {
  BvLiaEncoder& enc = *encoder_;
  a_enc_ = enc(a).first;
  hsh::HashMap<const Term_*, const Term_*> shared;
  std::vector<std::pair<const Term_*, const Term_*>> equations;
  for (const auto& [t, e] : enc.cache())
    if (t->get_arity() > 0 && tm_->is_bv_type(TermManager::type_of(t)) &&
        classifier_->classify(t, false) == itp::TheoryAtomClassifier::AB_COMMON) {
      const Term_* s =
          lia_tm_->make_constant(lia_tm_->make_unique_symbol(".shared", lia_tm_->get_int_type()));
      shared[t] = s;
      equations.emplace_back(s, e);
    }
  for (const auto& [s, e] : equations)
    a_enc_ = lia_tm_->make_and(a_enc_, lia_tm_->make_equal(s, e));
  // The loop after enc(b) pairs shared constants with whatever the cache holds; entries left over
  // from A would put A's encodings on B's side.
  enc.clear_nonconst_cache();
  b_enc_ = enc(b).first;
  for (const auto& [t, e] : enc.cache()) {
    auto it = shared.find(t);
    if (it != shared.end()) b_enc_ = lia_tm_->make_and(b_enc_, lia_tm_->make_equal(it->second, e));
  }
  // Lets the back translation replace a shared constant by the bit-vector term it stands for.
  for (const auto& [t, s] : shared)
    enc.reverse_map()[s] = t;
}

const Term_* LiaInterpolator::make_bv_interpolant(const Term_* lia_itp) {
  return encoder_->make_bv(lia_itp);
}

bool LiaInterpolator::check_bv_interpolant(const Term_* itp) {
  // One refutation of the disjunction proves both interpolant conditions. An exhausted budget also
  // gives false, so a correct candidate can be rejected, but an unproved one is not accepted.
  const Term_* f = tm_->make_or(tm_->make_and(a_, tm_->make_not(itp)), tm_->make_and(b_, itp));
  return solvers_->bv_refutes(tm_, f, check_propagations);
}

const Term_* LiaInterpolator::get_interpolant() {
  // Cases decided in init need neither solvers nor an encoder.
  if (ready_ != nullptr) return ready_;
  if (solvers_ == nullptr || encoder_ == nullptr) return nullptr;
  const Term_* lia_itp = solvers_->lia_interpolant(lia_tm_.get(), a_enc_, b_enc_);
  if (lia_itp == nullptr) return nullptr;
  const Term_* itp = make_bv_interpolant(lia_itp);
  if (itp == nullptr) return nullptr;
  TermAigSimplifier simplifier(*tm_);
  itp = simplifier(itp);
  // The check runs on the simplified term, so it covers exactly what is returned.
  return check_bv_interpolant(itp) ? itp : nullptr;
}

} // namespace qrx::bv::lazy
