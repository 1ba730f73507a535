// The eager bit-vector engine: every bit-vector atom told to it is
// bit-blasted at once into the main CDCL solver, whose own variable of the
// atom becomes the output of the atom's circuit; the main solver then does
// all bit-vector reasoning. What is left here: interface equalities of
// other theories come back as implied literals with explanations, atoms
// that bit-blast to a constant come back as unit lemmas, and model values
// are read off the bits. Proof generation is refused.
#pragma once

#include "qrx/bv/FpBvCombListener.h"
#include "qrx/bv/WordClausifierInterface.h"
#include "qrx/bv/eager/EagerClauseSink.h"
#include "qrx/bv/eager/EagerTheoryEqs.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/theory/TheorySolver.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qrx {
class DpllSolver;

namespace bv::eager {

class EagerBVSolverInterface : public EagerEqSolver, public FpBvCombListener {
public:
  EagerBVSolverInterface(Configuration::Theory::Bv* config, TermManager* tm, DpllSolver* dpll);
  ~EagerBVSolverInterface() override;

  const char* get_name() const override { return "bv"; }
  void set_logger(Logger* l) override;
  void set_termination_test(const TerminationTest* t) override;
  std::pair<bool, bool> tell_atom(const Term_* atom) override;
  void retract_atom(const Term_* atom) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  using EagerEqSolver::assume;
  bool assume(TheoryEq* e) override;
  bool get_explanation(TheoryLit implied, bool needed, std::vector<TheoryLit>& out) override;
  bool has_lemmas() override { return !lemma_queue_.empty(); }
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
  proof::Proof* get_lemma_proof(void* handle) override;
  // The conflicts and implied literals of the interface equalities: as the
  // lemmas, a proof only where the proofs serve the unsat cores alone.
  proof::Proof* get_conflict_proof() override;
  proof::Proof* get_implied_proof(TheoryLit implied) override;
  void retract_lemma(void* handle) override;
  void build_model() override;
  const Term_* get_model_value(const Term_* t) override;
  int get_model_value_hint(const Term_* t) override;
  void build_abstract_model() override;
  bool equal_in_model(const Term_* a, const Term_* b) override;
  bool is_alien(const Term_* t) override;
  void notify_interface_term(const Term_* t) override;
  bool optimization_set(opt::OptSearch* s) override;
  bool optimization_unset() override { return true; }

  void set_fp_bv_combination(FpBvCombination* hub) override;
  void fp_bv_comb_notify_tell(const Term_* t) override;
  void fp_bv_comb_notify_retract(const Term_*) override {}
  void fp_bv_comb_get_bits(const Term_* t, std::vector<BvLit>& out) override;

  // Whether t is an ordering of bit-vectors or an equality of bit-vectors.
  bool is_bv_atom(const Term_* t) const;
  // Three-valued equality of two terms in the current assignment: 0 equal,
  // 1 different, 2 when either has no value.
  int equal_in_model3(const Term_* a, const Term_* b);
  WordClausifierInterface* clausifier() const { return clausifier_.get(); }
  EagerClauseSink* sink() { return &sink_; }

private:
  // A unit lemma: the literal, and whether it is an interface equality.
  struct LemmaEntry {
    TheoryLit lit;
    bool teq = false;
  };
  bool still_blasted(const LemmaEntry& e) const;

  Configuration::Theory::Bv* config_;
  DpllSolver* dpll_;
  std::unique_ptr<WordClausifierInterface> clausifier_;
  EagerClauseSink sink_;
  std::deque<LemmaEntry> lemma_queue_;
  std::unordered_map<int, LemmaEntry> issued_lemmas_;
  int next_lemma_id_ = 1;
  std::vector<int> free_lemma_ids_;
  bool interface_seen_ = false;
  const Term_* interface_atom_ = nullptr;
  const Term_* current_atom_ = nullptr;
};

} // namespace bv::eager
} // namespace qrx
