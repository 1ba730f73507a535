// The theory solver of equality with uninterpreted functions: the CDCL
// engine's literals go into one E-graph; conflicts, implied literals (with
// explanations computed only when conflict analysis asks) and equalities
// offered to other theory solvers come out of it.
//
//   manager.add_solver(std::make_unique<qrx::EufSolverInterface>(&tm, proofs));
#pragma once

#include "qrx/euf/Egraph.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/Signature.h"
#include "qrx/theory/TheoryEq.h"
#include "qrx/theory/TheorySolver.h"

#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace qrx {

namespace euf {
class Interpolator;
}

class EufSolverInterface : public TheorySolver {
public:
  EufSolverInterface(TermManager* tm, bool produce_proofs, Services* services = nullptr);
  // With the dynamic Ackermann settings of the configuration.
  EufSolverInterface(TermManager* tm, bool produce_proofs, const Configuration::Theory::Euf& cfg,
                     Services* services = nullptr);
  ~EufSolverInterface() override;

  const char* get_name() const override { return "euf"; }
  bool uses_egraph() override { return true; }
  void set_eq_propagator(TheoryEqPropagator* p) override;
  std::pair<bool, bool> tell_atom(const Term_* atom) override;
  bool owns_atom(const Term_* atom) const;
  void retract_atom(const Term_* atom) override;
  void new_decision_level() override;
  void cancel_until(int level) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  bool assume(TheoryLit l) override;
  bool assume(TheoryEq* e) override;
  bool check(bool approximate) override;
  void get_conflict(std::vector<TheoryLit>& out) override;
  proof::Proof* get_conflict_proof() override;
  TheoryLit get_next_implied() override;
  bool get_explanation(TheoryLit implied, bool requested, std::vector<TheoryLit>& out) override;
  proof::Proof* get_implied_proof(TheoryLit) override;
  bool is_alien(const Term_* t) override;
  TheoryStats get_stats() const override;
  bool has_lemmas() override;
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
  proof::Proof* get_lemma_proof(void* handle) override;
  void retract_lemma(void* handle) override;

  // Models: every class takes one member as the value of all members,
  // preferring a member of interface_terms (whose value another theory
  // decides), then a constant, then a term-ite. Kept until the next build.
  void build_model() override {}
  void build_model(const hsh::HashSet<const Term_*>& interface_terms);
  // The E-graph itself is the abstract model.
  void build_abstract_model() override {}
  const Term_* get_model_value(const Term_* t) override;
  // The members of one class of the last model, in the E-graph's order.
  struct ClassMembers {
    const Term_* const* first = nullptr; // null: no such class
    std::size_t count = 0;
    const Term_* const* begin() const { return first; }
    const Term_* const* end() const { return first + count; }
  };
  // The members of the class whose representative is t in the last model.
  ClassMembers get_model_congruence_class(const Term_* t) const;
  // Whether the live E-graph puts a and b in one class.
  bool equal_in_model(const Term_* a, const Term_* b) override;

  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) override;
  std::pair<proof::Proof*, proof::Proof*>
  split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p, itp::EqItpMap& map) override;
  // The external proof of an EUF proof ("euf-hyp", "euf-trans",
  // "euf-congr", "euf-neq", "euf-numneq"), or null for other nodes.
  ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* root) override;

  // Admits applications of an interpreted symbol with this tag to
  // Ackermann lemmas (uninterpreted functions always are).
  void add_dyn_ack_tag(SymbolTag::tag tag) { dyn_ack_tags_.insert(static_cast<int>(tag)); }

  TheoryEq* get_teq(TheoryLit l) const;
  euf::Solver& egraph() { return egraph_; }

  // An equality this solver derived, explained by the E-graph on demand.
  class EufEq : public TheoryEq {
  public:
    EufEq(const Term_* a, const Term_* b, EufSolverInterface* s) : TheoryEq(a, b), solver(s) {}
    bool explain(std::vector<TheoryLit>& out, dpll::proof::TheoryProof** proof) override;
    TheoryEq* clone() const override { return new EufEq(*this); }
    EufSolverInterface* solver;

  protected:
    EufEq(const EufEq&) = default;
  };

private:
  class Propagator : public euf::EqPropagator {
  public:
    explicit Propagator(EufSolverInterface* s) : solver_(s) {}
    bool notify_equality(const Term_* a, const Term_* b, unsigned position) override;

  private:
    EufSolverInterface* solver_;
  };

  bool is_alien(const Term_* t, bool top);
  // Whether messages of the level are printed: texts of terms are made
  // only then.
  bool verbose(int level) const;
  void to_literals(const std::vector<TheoryLit>& lits, std::vector<TheoryLit>& out);

  using TermPair = std::pair<const Term_*, const Term_*>;
  struct PairHash {
    std::size_t operator()(const TermPair& p) const;
  };
  struct CongruenceCount {
    bool active = false;
    std::uint64_t count = 0;
  };
  // Counts the congruences of the last explanation and queues the pairs
  // that reached the threshold.
  void enqueue_dyn_ack_lemmas();
  // With expansion off by default, counts the conflicts explained through
  // long congruence chains and switches expansion of all congruences on
  // once they dominate.
  void observe_congruence_conflict();
  std::uint64_t make_dyn_ack_lemma(const TermPair& pair, std::vector<TheoryLit>& out);
  std::uint64_t new_dyn_ack_id() { return next_lemma_id_++; }

  euf::Interpolator& interpolator();

  euf::Solver egraph_;
  std::unique_ptr<euf::Interpolator> interpolator_;
  // Pooled nodes: the map is rebuilt at every satisfiable check that wants
  // a model, and a clear keeps them for the next one.
  hsh::HashMap<const Term_*, const Term_*> model_values_;
  // The members of every class, class after class, and per representative
  // where its class starts there and how many members it has: one vector
  // for all classes, kept from one build to the next.
  std::vector<const Term_*> model_members_;
  hsh::HashMap<const Term_*, std::pair<std::size_t, std::size_t>> model_classes_;
  int dyn_ack_ = 0;
  // Whether expansion may still switch itself on (off by default, no proofs).
  bool dyn_ack_adaptive_ = false;
  std::uint64_t theory_conflicts_ = 0;
  std::uint64_t chain_conflicts_ = 0;
  unsigned dyn_ack_threshold_ = 1;
  unsigned dyn_ack_limit_ = 1000;
  std::uint64_t next_lemma_id_ = 1;
  std::unordered_map<TermPair, CongruenceCount, PairHash> congruence_counts_;
  std::unordered_map<std::uint64_t, TermPair> lemma_pairs_;
  std::deque<TermPair> pending_pairs_;
  std::uint64_t active_lemmas_ = 0;
  std::vector<TheoryLit> companion_lemma_;
  std::uint64_t companion_lemma_id_ = 0;
  std::uint64_t lemmas_generated_ = 0;
  std::uint64_t lemmas_deleted_ = 0;
  std::unordered_set<int> dyn_ack_tags_;
  Propagator propagator_{this};
  TheoryEqPropagator* eq_propagator_ = nullptr;
  std::deque<TheoryLit> pending_literals_;
  std::unordered_map<const Term_*, std::size_t> implied_positions_;
  std::unordered_map<const Term_*, TheoryEq*> foreign_equalities_;
  std::vector<TheoryLit> reason_;
  proof::Proof* last_proof_ = nullptr;
  int decision_levels_ = 0;
  int backtrack_points_ = 0;
};

} // namespace qrx
