// The theory solvers that reason not themselves but through one engine
// (the bit-vector and the floating-point solver): every theory-solver
// operation goes to the engine, and the bit-sharing hub's operations go to
// the engine's listener side when it has one. Left to the base defaults,
// never to the engine: the polarity checker, the equality propagator, the
// model value hint and the storing of an optimum.
//
// The engine is chosen at construction and either made there (set_engine)
// or only when the first term of the facade's theory arrives (defer_engine):
// an atom of the theory, an interface term of its types, a term the hub
// shares, an objective, or a caller asking for engine(). Until then the
// facade answers as an engine that was told nothing: it accepts no atom,
// finds no conflict and has no values, and keeps the settings, the
// backtrack points and the decision levels it is given, which the engine
// receives when it is made. An engine made inside a backtrack point
// (whose clauses the main solver drops with the point) is dropped when that
// point is popped, and made again at the next term of the theory.
#pragma once

#include "qrx/bv/FpBvCombListener.h"
#include "qrx/theory/TheorySolver.h"

#include <functional>
#include <memory>
#include <type_traits>

namespace qrx {

class EngineFacade : public TheorySolver, public FpBvCombListener {
public:
  explicit EngineFacade(TermManager* tm, Services* services = nullptr)
      : TheorySolver(tm, services) {}

  void set_logger(Logger* l) override;
  void set_termination_test(const TerminationTest* t) override;
  std::pair<bool, bool> tell_atom(const Term_* atom) override;
  void retract_atom(const Term_* atom) override {
    if (engine_ != nullptr) engine_->retract_atom(atom);
  }
  void new_decision_level() override;
  void cancel_until(int level) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  bool assume(TheoryLit l) override { return engine_ == nullptr || engine_->assume(l); }
  bool assume(TheoryEq* e) override { return engine_ == nullptr || engine_->assume(e); }
  bool check(bool approx) override { return engine_ == nullptr || engine_->check(approx); }
  void get_conflict(std::vector<TheoryLit>& out) override { made()->get_conflict(out); }
  proof::Proof* get_conflict_proof() override { return made()->get_conflict_proof(); }
  TheoryLit get_next_implied() override {
    return engine_ != nullptr ? engine_->get_next_implied() : TheoryLit();
  }
  bool get_explanation(TheoryLit implied, bool needed, std::vector<TheoryLit>& out) override {
    return made()->get_explanation(implied, needed, out);
  }
  proof::Proof* get_implied_proof(TheoryLit l) override { return made()->get_implied_proof(l); }
  bool has_lemmas() override { return engine_ != nullptr && engine_->has_lemmas(); }
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override { return made()->get_lemma(out); }
  proof::Proof* get_lemma_proof(void* handle) override { return made()->get_lemma_proof(handle); }
  void retract_lemma(void* handle) override { made()->retract_lemma(handle); }
  void build_model() override {
    if (engine_ != nullptr) engine_->build_model();
  }
  const Term_* get_model_value(const Term_* t) override {
    return engine_ != nullptr ? engine_->get_model_value(t) : nullptr;
  }
  void build_abstract_model() override {
    if (engine_ != nullptr) engine_->build_abstract_model();
  }
  bool equal_in_model(const Term_* a, const Term_* b) override {
    return engine_ != nullptr && engine_->equal_in_model(a, b);
  }
  bool is_alien(const Term_* t) override { return made()->is_alien(t); }
  void notify_interface_term(const Term_* t) override;
  void retract_interface_term(const Term_* t) override {
    if (engine_ != nullptr) engine_->retract_interface_term(t);
  }
  bool is_interesting_interface_equality(const Term_* a, const Term_* b) override {
    return engine_ != nullptr && engine_->is_interesting_interface_equality(a, b);
  }
  TheoryStats get_stats() const override {
    return engine_ != nullptr ? engine_->get_stats() : TheoryStats{};
  }
  void set_classifier(itp::AtomClassifier* c) override;
  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) override {
    return made()->get_theory_interpolant(c, p);
  }
  std::pair<proof::Proof*, proof::Proof*>
  split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p, itp::EqItpMap& m) override {
    return made()->split_mixed_proof(c, p, m);
  }
  ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* p) override {
    return made()->get_external_proof(pm, p);
  }
  bool optimization_set(opt::OptSearch* s) override { return made()->optimization_set(s); }
  bool optimization_unset() override { return made()->optimization_unset(); }

  // Nothing happens when the engine takes no part in bit sharing.
  void set_fp_bv_combination(FpBvCombination* hub) override;
  void fp_bv_comb_notify_tell(const Term_* t) override;
  void fp_bv_comb_notify_retract(const Term_* t) override {
    if (listener_ != nullptr) listener_->fp_bv_comb_notify_retract(t);
  }
  void fp_bv_comb_get_bits(const Term_* t, std::vector<bv::BvLit>& out) override {
    out.clear();
    if (listener_ != nullptr) listener_->fp_bv_comb_get_bits(t, out);
  }

  // The engine, for tests and the solvers that share bits (made now when
  // it was deferred).
  TheorySolver* engine() const { return made(); }
  // Whether the engine exists (a deferred one not yet made: false).
  bool engine_made() const { return engine_ != nullptr; }

protected:
  // Takes the engine, and its listener side when it shares bits.
  template <class Engine> void set_engine(std::unique_ptr<Engine> e) {
    if constexpr (std::is_base_of_v<FpBvCombListener, Engine>) listener_ = e.get();
    engine_ = std::move(e);
  }
  // Makes the engine with make (a std::unique_ptr<Engine>) only when a
  // term of the theory arrives: an atom `mine_atom` accepts, or an interface
  // or shared term `mine_term` accepts. A facade that defers answers
  // is_alien itself, which every term asks.
  template <class Engine, class Make>
  void defer_engine(Make make, std::function<bool(const Term_*)> mine_atom,
                    std::function<bool(const Term_*)> mine_term) {
    maker_ = [this, make] { set_engine<Engine>(make()); };
    mine_atom_ = std::move(mine_atom);
    mine_term_ = std::move(mine_term);
  }

private:
  // The engine, made first when it was deferred.
  TheorySolver* made() const;
  void make();
  // Drops an engine made inside a backtrack point that is now popped.
  void drop_if_outscoped();

  std::unique_ptr<TheorySolver> engine_;
  FpBvCombListener* listener_ = nullptr;
  // A deferred engine's maker and what it waits for.
  std::function<void()> maker_;
  std::function<bool(const Term_*)> mine_atom_;
  std::function<bool(const Term_*)> mine_term_;
  // What a deferred engine receives when it is made.
  Logger* set_logger_ = nullptr;
  const TerminationTest* set_test_ = nullptr;
  bool test_set_ = false;
  itp::AtomClassifier* set_classifier_ = nullptr;
  bool classifier_set_ = false;
  FpBvCombination* hub_ = nullptr;
  int points_ = 0; // backtrack points open
  int level_ = 0;  // the decision level
  // The backtrack points open when the engine was made.
  int made_at_points_ = 0;
};

} // namespace qrx
