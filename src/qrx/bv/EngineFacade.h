// The theory solvers that reason not themselves but through one engine
// chosen at construction (the bit-vector and the floating-point solver):
// every theory-solver operation goes to the engine, and the bit-sharing
// hub's operations go to the engine's listener side when it has one.
// Left to the base defaults, never to the engine: the polarity checker,
// the equality propagator, the model value hint and the storing of an
// optimum.
#pragma once

#include "qrx/bv/FpBvCombListener.h"
#include "qrx/theory/TheorySolver.h"

#include <memory>
#include <type_traits>

namespace qrx {

class EngineFacade : public TheorySolver, public FpBvCombListener {
public:
  explicit EngineFacade(TermManager* tm, Services* services = nullptr)
      : TheorySolver(tm, services) {}

  void set_logger(Logger* l) override { engine_->set_logger(l); }
  void set_termination_test(const TerminationTest* t) override { engine_->set_termination_test(t); }
  std::pair<bool, bool> tell_atom(const Term_* atom) override { return engine_->tell_atom(atom); }
  void retract_atom(const Term_* atom) override { engine_->retract_atom(atom); }
  void new_decision_level() override { engine_->new_decision_level(); }
  void cancel_until(int level) override { engine_->cancel_until(level); }
  void push_backtrack_point() override { engine_->push_backtrack_point(); }
  void pop_backtrack_point() override { engine_->pop_backtrack_point(); }
  bool assume(TheoryLit l) override { return engine_->assume(l); }
  bool assume(TheoryEq* e) override { return engine_->assume(e); }
  bool check(bool approx) override { return engine_->check(approx); }
  void get_conflict(std::vector<TheoryLit>& out) override { engine_->get_conflict(out); }
  proof::Proof* get_conflict_proof() override { return engine_->get_conflict_proof(); }
  TheoryLit get_next_implied() override { return engine_->get_next_implied(); }
  bool get_explanation(TheoryLit implied, bool needed, std::vector<TheoryLit>& out) override {
    return engine_->get_explanation(implied, needed, out);
  }
  proof::Proof* get_implied_proof(TheoryLit l) override { return engine_->get_implied_proof(l); }
  bool has_lemmas() override { return engine_->has_lemmas(); }
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override {
    return engine_->get_lemma(out);
  }
  proof::Proof* get_lemma_proof(void* handle) override { return engine_->get_lemma_proof(handle); }
  void retract_lemma(void* handle) override { engine_->retract_lemma(handle); }
  void build_model() override { engine_->build_model(); }
  const Term_* get_model_value(const Term_* t) override { return engine_->get_model_value(t); }
  void build_abstract_model() override { engine_->build_abstract_model(); }
  bool equal_in_model(const Term_* a, const Term_* b) override {
    return engine_->equal_in_model(a, b);
  }
  bool is_alien(const Term_* t) override { return engine_->is_alien(t); }
  void notify_interface_term(const Term_* t) override { engine_->notify_interface_term(t); }
  void retract_interface_term(const Term_* t) override { engine_->retract_interface_term(t); }
  bool is_interesting_interface_equality(const Term_* a, const Term_* b) override {
    return engine_->is_interesting_interface_equality(a, b);
  }
  TheoryStats get_stats() const override { return engine_->get_stats(); }
  void set_classifier(itp::AtomClassifier* c) override { engine_->set_classifier(c); }
  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) override {
    return engine_->get_theory_interpolant(c, p);
  }
  std::pair<proof::Proof*, proof::Proof*>
  split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p, itp::EqItpMap& m) override {
    return engine_->split_mixed_proof(c, p, m);
  }
  ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* p) override {
    return engine_->get_external_proof(pm, p);
  }
  bool optimization_set(opt::OptSearch* s) override { return engine_->optimization_set(s); }
  bool optimization_unset() override { return engine_->optimization_unset(); }

  // Nothing happens when the engine takes no part in bit sharing.
  void set_fp_bv_combination(FpBvCombination* hub) override {
    if (listener_ != nullptr) listener_->set_fp_bv_combination(hub);
  }
  void fp_bv_comb_notify_tell(const Term_* t) override {
    if (listener_ != nullptr) listener_->fp_bv_comb_notify_tell(t);
  }
  void fp_bv_comb_notify_retract(const Term_* t) override {
    if (listener_ != nullptr) listener_->fp_bv_comb_notify_retract(t);
  }
  void fp_bv_comb_get_bits(const Term_* t, std::vector<bv::BvLit>& out) override {
    if (listener_ != nullptr) listener_->fp_bv_comb_get_bits(t, out);
  }

  // The engine, for tests and the solvers that share bits.
  TheorySolver* engine() const { return engine_.get(); }

protected:
  // Takes the engine, and its listener side when it shares bits.
  template <class Engine> void set_engine(std::unique_ptr<Engine> e) {
    if constexpr (std::is_base_of_v<FpBvCombListener, Engine>) listener_ = e.get();
    engine_ = std::move(e);
  }

private:
  std::unique_ptr<TheorySolver> engine_;
  FpBvCombListener* listener_ = nullptr;
};

} // namespace qrx
