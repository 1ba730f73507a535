// The lazy floating-point engine ("theory.fp.mode" 0): floating-point atoms
// are encoded into bit-vector formulas over a private term manager, as in
// the eager engine, but the formulas go to an inner lazy bit-vector solver
// with its own CDCL solver instead of the main one. The main search sees
// the floating-point atoms as plain theory atoms; only at a complete
// assignment are the literals it assumed replayed in the inner solver,
// which decides them. An inner conflict comes back over the floating-point
// atoms (an interface equality replaced by its explanation), with an
// FpBvProof (rule "fp-conflict") when proofs are on.
//
//   qrx::fp::FpBvLazySolver fp(&config.theory.fp, &tm);
//   fp.tell_atom(atom); fp.assume(TheoryLit(atom, false));
//   if (!fp.check(false)) fp.get_conflict(conflict);
//
// Bit sharing with the bit-vector solver is refused: the engine needs
// "theory.fp.bv_combination_enabled" off (or the bit-vector theory off).
#pragma once

#include "qrx/bv/FpBvCombListener.h"
#include "qrx/dpll/Proof.h"
#include "qrx/fp/FpBvEncoder.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheorySolver.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qrx {
namespace bv::lazy {
class LazyBVSolverInterface;
}

namespace fp {

class FpLazyBvInterpolator;

// The literals of one conflict of the lazy engine, over floating-point
// atoms, before interface equalities were replaced by their explanations.
class FpBvProof : public proof::Proof {
public:
  std::vector<TheoryLit> literals;
};

class FpBvLazySolver : public TheorySolver, public FpBvCombListener {
public:
  FpBvLazySolver(Configuration::Theory::Fp* options, TermManager* tm, Services* services = nullptr);
  ~FpBvLazySolver() override;

  void set_logger(Logger* l) override;
  void set_termination_test(const TerminationTest* t) override;
  std::pair<bool, bool> tell_atom(const Term_* atom) override;
  void retract_atom(const Term_* atom) override;
  void new_decision_level() override;
  void cancel_until(int level) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  bool assume(TheoryLit l) override;
  bool assume(TheoryEq* e) override;
  bool check(bool approx) override;
  void get_conflict(std::vector<TheoryLit>& out) override;
  proof::Proof* get_conflict_proof() override;
  ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* p) override;
  // The proof must be an FpBvProof.
  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) override;
  void build_model() override;
  void build_abstract_model() override;
  const Term_* get_model_value(const Term_* t) override;
  bool equal_in_model(const Term_* a, const Term_* b) override {
    return equal_in_model3(a, b) == 0;
  }
  // 0 equal, 1 different, 2 when either has no encoding or no value.
  int equal_in_model3(const Term_* a, const Term_* b);
  bool is_alien(const Term_* t) override;
  void notify_interface_term(const Term_* t) override;
  void retract_interface_term(const Term_*) override {}
  TheoryStats get_stats() const override;
  std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier*,
                                                            proof::Proof*, itp::EqItpMap&) override;
  bool optimization_set(opt::OptSearch*) override { return true; }
  bool optimization_unset() override { return true; }

  void set_fp_bv_combination(FpBvCombination*) override;
  void fp_bv_comb_notify_tell(const Term_*) override;
  void fp_bv_comb_notify_retract(const Term_*) override;
  void fp_bv_comb_get_bits(const Term_*, std::vector<bv::BvLit>&) override;

  // Whether t has an encoding; whether t is an atom of an assumed
  // literal; whether an interface term was notified.
  bool has_atom(const Term_* t) const { return encoder_.get_cached(t) != nullptr; }
  bool has_constraint(const Term_* t) const { return assumed_atoms_.count(t) != 0; }
  bool has_alien_terms() const { return interface_seen_; }
  std::uint64_t calls() const { return calls_; }
  bv::lazy::LazyBVSolverInterface& inner() { return *inner_; }

private:
  Logger& log();
  bool log_on() const;
  void do_tell_atom(const Term_* atom);
  void tell_pending();
  bool do_assume(TheoryLit l);
  // The conjunction of the side constraints in the private manager, or
  // null without any.
  const Term_* side_conjunction();
  void clear_conflict_proof();

  struct AtomRecord {
    const Term_* atom;
    const Term_* side; // null without side constraints
  };

  Configuration::Theory::Fp* options_;
  TermManager bv_tm_;
  StdTermSimplifier simplifier_;
  FpBvEncoder encoder_;
  std::unique_ptr<bv::lazy::LazyBVSolverInterface> inner_;
  std::deque<const Term_*> pending_;
  std::vector<TheoryLit> trail_;
  std::unordered_multiset<const Term_*> assumed_atoms_;
  // By encoding; two atoms can share one, the later told last.
  std::unordered_map<const Term_*, std::vector<AtomRecord>> records_;
  std::vector<std::size_t> level_marks_;
  std::vector<std::size_t> eq_marks_;
  std::vector<TheoryLit> conflict_;
  TheoryEq* conflict_eq_ = nullptr;
  std::unordered_map<const Term_*, TheoryEq*> eq_by_atom_;
  std::vector<TheoryEq*> asserted_eqs_;
  bool interface_seen_ = false;
  const Term_* anchor_atom_ = nullptr;
  const Term_* last_atom_ = nullptr;
  proof::Proof* conflict_proof_ = nullptr;
  std::vector<const Term_*> side_;
  std::uint64_t calls_ = 0;
  // The floating-point literal behind each assumed inner literal of the
  // last complete check (an encoding shared by two atoms maps to the one
  // that was assumed with that sign).
  std::unordered_map<std::uintptr_t, TheoryLit> assumed_by_inner_;
  std::unique_ptr<FpLazyBvInterpolator> interpolator_;
};

} // namespace fp
} // namespace qrx
