// The floating-point engine of "theory.fp.mode" 2: abstract CDCL over
// intervals. Bounds on floating-point leaves take the place of Boolean
// assignments, interval propagation that of unit propagation; a decision
// splits one leaf's interval, and a conflict is analysed into a learnt
// disjunction of bounds with a backjump. The work is done only in the
// complete check, afresh each time: the verdict, the conflict literals, the
// model and the counters survive it.
//
// The termination test is polled at every propagated bound, decision
// and resolved trail position.
//
// Rounding-mode terms other than the four constants are split by lemmas
// (r is one of the four modes); the equalities between rounding-mode terms
// are checked on a private E-graph, which also keeps the four constants
// apart.
//
//   qrx::fp::FpAcdclSolver fp(&config.theory.fp, &tm);
//   fp.tell_atom(atom); fp.assume(lit); fp.check(false);
#pragma once

#include "qrx/bv/FpBvCombListener.h"
#include "qrx/fp/FpIntervalAbduction.h"
#include "qrx/fp/FpIntervalDecision.h"
#include "qrx/fp/FpIntervalProof.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/theory/TheorySolver.h"

#include <memory>
#include <vector>

namespace qrx {
namespace euf {
class Solver;
}

namespace fp {

class FpIntervalInterpolator;

// The proof of the case-split lemma of a symbolic rounding-mode term.
class FpRoundingLemma : public FpIntervalProof {
public:
  explicit FpRoundingLemma(const Term_* t) : term(t) {}
  std::ostream& debug_dump_rec(std::ostream& out, int, bool) const override { return out; }
  const Term_* term;
};

// A conflict among rounding-mode equalities: the rounding E-graph (not
// owned) and its proof (one reference).
class FpRoundingEqProof : public FpIntervalProof {
public:
  FpRoundingEqProof(euf::Solver* s, proof::Proof* p) : solver(s), proof(p) {}
  ~FpRoundingEqProof() override { proof::release(proof); }
  std::ostream& debug_dump_rec(std::ostream& out, int, bool) const override { return out; }
  euf::Solver* solver;
  proof::Proof* proof;
};

// An interval refutation (one reference) that used the rounding modes
// fixed by the equality atoms.
class FpIntervalSymbolicRounding : public FpIntervalProof {
public:
  FpIntervalSymbolicRounding(FpIntervalProof* p, std::vector<const Term_*> a)
      : proof(p), atoms(std::move(a)) {}
  ~FpIntervalSymbolicRounding() override { proof::release(proof); }
  std::ostream& debug_dump_rec(std::ostream& out, int, bool) const override { return out; }
  FpIntervalProof* proof;
  std::vector<const Term_*> atoms;
};

class FpAcdclSolver : public TheorySolver, public FpBvCombListener {
public:
  FpAcdclSolver(Configuration::Theory::Fp* config, TermManager* tm, Services* services = nullptr);
  ~FpAcdclSolver() override;

  const char* get_name() const override { return "fp"; }
  std::pair<bool, bool> tell_atom(const Term_* atom) override;
  void retract_atom(const Term_* atom) override;
  void new_decision_level() override;
  void cancel_until(int level) override;
  bool assume(TheoryLit l) override;
  bool assume(TheoryEq*) override { return true; }
  bool check(bool approx) override;
  void get_conflict(std::vector<TheoryLit>& out) override;
  proof::Proof* get_conflict_proof() override;
  proof::Proof* get_lemma_proof(void* handle) override;
  ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* p) override;
  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) override;
  bool has_lemmas() override { return !lemma_queue.empty() || !identity_lemmas.empty(); }
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
  void retract_lemma(void*) override {}
  void build_model() override {}
  void build_abstract_model() override {}
  const Term_* get_model_value(const Term_* t) override;
  bool equal_in_model(const Term_* a, const Term_* b) override {
    return equal_in_model3(a, b) == 0;
  }
  // 0 equal, 1 different, 2 when either has no value.
  int equal_in_model3(const Term_* a, const Term_* b);
  bool is_alien(const Term_* t) override;
  void notify_interface_term(const Term_* t) override;
  void retract_interface_term(const Term_* t) override;
  TheoryStats get_stats() const override;
  std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier*,
                                                            proof::Proof*, itp::EqItpMap&) override;
  bool optimization_set(opt::OptSearch*) override { return true; }
  bool optimization_unset() override { return true; }

  void set_fp_bv_combination(FpBvCombination*) override {}
  void fp_bv_comb_notify_tell(const Term_*) override { unimplemented(); }
  void fp_bv_comb_notify_retract(const Term_*) override { unimplemented(); }
  void fp_bv_comb_get_bits(const Term_*, std::vector<bv::BvLit>&) override { unimplemented(); }

  // Whether l is an equality of rounding modes; term and mode name the
  // symbolic side and the constant when exactly one side is a constant
  // (otherwise null and 4).
  bool is_rounding_eq(TheoryLit l, const Term_** term, IEEEFloat::rounding_mode* mode) const;

  enum Status : unsigned char { CONSISTENT = 0, INCONSISTENT = 1, UNKNOWN = 2 };

  struct SearchCounters {
    std::uint64_t decisions = 0, conflicts = 0, propagations = 0, learnts = 0, restarts = 0;
  };

  // State that outlives a check, public for the search and for tests.
  Configuration::Theory::Fp* config;
  std::vector<TheoryLit> assumptions;
  int level = 0;
  Status status = UNKNOWN;
  std::vector<TheoryLit> conflict_lits;
  hsh::HashMap<const Term_*, IEEEFloat> model;
  SearchCounters counters;
  struct FpIcp::stats icp_stats;
  struct FpIntervalAbductionManager::stats generalization_stats;
  FpDecDepManager dec_dep_manager;
  hsh::HashMap<const Term_*, std::vector<const Term_*>> atom_roundings;
  hsh::HashSet<const Term_*> known_roundings;
  std::vector<const Term_*> lemma_queue;
  // Clauses that intervals cannot find, made when an atom brings new sums,
  // differences, products or quotients (without proofs only): x * 1 and
  // x / 1 are x; x + 0, 0 + x and x - 0 equal x in value unless x is NaN;
  // the sums and products of one operand pair in both orders are equal.
  // And for an atom comparing two sums with one rounding mode and a shared
  // operand c: q <= p excludes rm(c + p) < rm(c + q), and p <= q gives
  // rm(c + p) <= rm(c + q) unless a sum is NaN (rounding keeps the order).
  // Handed out before the rounding lemmas.
  std::vector<std::vector<TheoryLit>> identity_lemmas;
  // The arithmetic terms that got their clauses, and for each atom the ones
  // it brought (forgotten when it is retracted).
  hsh::HashSet<const Term_*> known_arith;
  hsh::HashMap<const Term_*, std::vector<const Term_*>> atom_arith;
  std::vector<const Term_*> atom_scratch;
  hsh::HashMap<const Term_*, TheoryLit> rounding_values;
  std::vector<TheoryLit> rounding_lits;
  std::unique_ptr<euf::Solver> rounding_solver;
  // The proof of the last conflict, one reference; only with proofs on.
  FpIntervalProof* conflict_proof = nullptr;
  // Made on the first interpolation request, from
  // "theory.fp.interpolation_mode" as it was then.
  std::unique_ptr<FpIntervalInterpolator> interpolator;

private:
  friend class FpAcdclSearch;

  bool proofs_on() const { return config->owner->owner->proof_generation; }
  void set_conflict_proof(FpIntervalProof* p);
  Logger& log(int level);
  void collect_symbolic_roundings(const Term_* atom);
  void collect_identities(const Term_* atom);
  // Makes the rounding E-graph on first need and opens this check's
  // checkpoint on it.
  void init_rounding_solver_if_needed();
  void add_rounding_eq(TheoryLit l);
  bool check_rounding_eqs();
  [[noreturn]] void unimplemented() const;

  bool rounding_checkpoint_open_ = false;
  std::vector<bool> marks_;
};

} // namespace fp
} // namespace qrx
