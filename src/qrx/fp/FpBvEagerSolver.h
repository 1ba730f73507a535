// The eager floating-point engine: every floating-point atom told to it is
// encoded into a bit-vector formula over a private term manager, and that
// formula is bit-blasted straight into the main CDCL solver, whose own
// variable of the atom is tied to the formula's output. The main solver
// then decides the floating-point part by itself. What is left here:
// interface equalities of other theories come back as implied literals
// with explanations, model values are read off the bits, and terms shared
// with the bit-vector solver take their bits through the bit-sharing hub.
// Proof generation is refused.
//
//   qrx::fp::FpBvEagerSolver fp(&config.theory.fp, &tm, &dpll);   // "theory.fp.mode" 1
#pragma once

#include "qrx/bv/FpBvCombListener.h"
#include "qrx/bv/WordClausifierInterface.h"
#include "qrx/bv/eager/EagerClauseSink.h"
#include "qrx/bv/eager/EagerTheoryEqs.h"
#include "qrx/fp/FpBvEncoder.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheorySolver.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qrx {
class DpllSolver;

namespace fp {

class FpBvEagerSolver : public bv::eager::EagerEqSolver, public FpBvCombListener {
public:
  FpBvEagerSolver(Configuration::Theory::Fp* options, TermManager* tm, DpllSolver* dpll);
  ~FpBvEagerSolver() override;

  void set_logger(Logger* l) override;
  void set_termination_test(const TerminationTest* t) override;
  std::pair<bool, bool> tell_atom(const Term_* atom) override;
  void retract_atom(const Term_* atom) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  using bv::eager::EagerEqSolver::assume;
  bool assume(TheoryEq* e) override;
  bool get_explanation(TheoryLit implied, bool needed, std::vector<TheoryLit>& out) override;
  void build_model() override;
  const Term_* get_model_value(const Term_* t) override;
  void build_abstract_model() override {}
  bool equal_in_model(const Term_* a, const Term_* b) override {
    return equal_in_model3(a, b) == 0;
  }
  bool is_alien(const Term_* t) override;
  void notify_interface_term(const Term_* t) override;
  // No floating-point objective search exists yet that could steer the
  // phases of an objective's bits: accepted without effect.
  bool optimization_set(opt::OptSearch*) override { return true; }
  bool optimization_unset() override { return true; }

  void set_fp_bv_combination(FpBvCombination* hub) override { hub_ = hub; }
  void fp_bv_comb_notify_tell(const Term_* t) override;
  void fp_bv_comb_notify_retract(const Term_* t) override;
  void fp_bv_comb_get_bits(const Term_* t, std::vector<bv::BvLit>& out) override;

  // Three-valued equality of two terms in the current assignment: 0 equal,
  // 1 different, 2 when either has no encoding or no value.
  int equal_in_model3(const Term_* a, const Term_* b);
  // The bit-vector encoding of an input term (null when it has none), and
  // the manager that holds the encodings.
  const Term_* encoding(const Term_* t) const { return encoder_.get_cached(t); }
  TermManager& encoding_manager() { return bv_tm_; }
  bv::WordClausifierInterface* clausifier() const { return clausifier_.get(); }

private:
  // The encoding of t, with its side constraints asserted and the
  // bit-vector terms it met given their shared bits.
  const Term_* ensure_encoded(const Term_* t);
  // Ties the encoding of atom to the literal lit.
  void do_tell_atom(const Term_* atom, bv::BvLit lit);
  // Makes the hub's bits of the bit-vector input term u the bits of its
  // proxy p.
  void do_tell_fpbv_term(const Term_* u, const Term_* p);
  // lit <-> the encoding of the equality term e; false when the two sides
  // can never be equal.
  bool do_tell_teq(const Term_* e, bv::BvLit lit);
  // Asserts each Boolean term not yet bit-blasted as a unit clause.
  void assert_all(const std::vector<const Term_*>& side);
  void tie(bv::BvLit lit, bv::BvLit b);
  const Term_* value_of(const Term_* encoding, bool use_model);

  Configuration::Theory::Fp* options_;
  DpllSolver* dpll_;
  bv::eager::EagerClauseSink sink_;
  TermManager bv_tm_;
  StdTermSimplifier simplifier_;
  FpBvEncoder encoder_;
  std::unique_ptr<bv::WordClausifierInterface> clausifier_;
  // The encodings that bit-blasting an atom made new, by atom: retracting
  // the atom forgets their bits.
  std::unordered_map<const Term_*, const Term_*> blasted_by_;
  // Floating-point terms the hub told that already had an encoding.
  std::unordered_set<const Term_*> told_encoded_;
  bool interface_seen_ = false;
  const Term_* anchor_atom_ = nullptr;
  const Term_* last_atom_ = nullptr;
  FpBvCombination* hub_ = nullptr;
};

} // namespace fp
} // namespace qrx
