// The lazy bit-vector engine: bit-vector reasoning stays out of the main
// CDCL solver. Every atom told to the engine is bit-blasted once into an
// inner CDCL solver of its own, configured from "theory.bv.lazydpll"; the
// literals the main solver assigns to bit-vector atoms are only collected,
// and each complete check solves the inner solver under them as
// assumptions. When they are unsatisfiable the failed assumptions are the
// theory conflict, and with proof generation on they are recorded in a
// BvProof (exported under the rule "bv-conflict").
//
//   LazyBVSolverInterface bv(&config.theory.bv, &tm);   // the facade makes it
//   bv.tell_atom(atom);          // bit-blasted into the inner solver
//   bv.assume(TheoryLit(atom, false));
//   if (!bv.check(false)) bv.get_conflict(conflict);     // failed assumptions
//
// Between a satisfiable complete check and the next assume the inner
// solver's model gives the values of bit-vector terms. The engine implies
// nothing and makes no lemmas. Interpolants of its conflicts come from the
// front end of bit-vector interpolation, made on the first request with
// the mode of "theory.bv.interpolation_mode".
#pragma once

#include "qrx/bv/FpBvCombListener.h"
#include "qrx/bv/WordClausifierInterface.h"
#include "qrx/bv/lazy/AtomMap.h"
#include "qrx/bv/lazy/LazyClauseSink.h"
#include "qrx/dpll/Proof.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/theory/TheorySolver.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qrx {
class DpllSolver;

namespace bv::lazy {

class Interpolator;
class LiaSolverSource;

// The proof of a lazy bit-vector conflict: its literals as the inner solver
// found them, an interface-equality atom standing for itself.
class BvProof : public proof::Proof {
public:
  explicit BvProof(std::vector<TheoryLit> lits) : literals(std::move(lits)) {}

  std::vector<TheoryLit> literals;
};

class LazyBVSolverInterface : public TheorySolver, public FpBvCombListener {
public:
  LazyBVSolverInterface(Configuration::Theory::Bv* config, TermManager* tm,
                        Services* services = nullptr);
  ~LazyBVSolverInterface() override;

  const char* get_name() const override { return "bv"; }
  void set_logger(Logger* l) override;
  // The floating-point solver's form: its log lines go to section prefix
  // and start with it.
  void set_logger(Logger* l, const std::string& prefix);
  void set_termination_test(const TerminationTest* t) override;
  // Accepts orderings and equalities of bit-vectors (and, when set, the
  // Boolean connectives and constants) and bit-blasts each once.
  std::pair<bool, bool> tell_atom(const Term_* atom) override;
  void retract_atom(const Term_* atom) override;
  void new_decision_level() override;
  void cancel_until(int level) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  bool assume(TheoryLit l) override;
  bool assume(TheoryEq* e) override;
  // approx: true without a search unless an assumed equality was found
  // impossible; otherwise the inner solver decides the assumed literals.
  bool check(bool approx) override;
  void get_conflict(std::vector<TheoryLit>& out) override;
  proof::Proof* get_conflict_proof() override;
  void build_model() override {}
  void build_abstract_model() override {}
  const Term_* get_model_value(const Term_* t) override { return do_get_model_value(t, true); }
  bool equal_in_model(const Term_* a, const Term_* b) override {
    return equal_in_model3(a, b) == 0;
  }
  bool is_alien(const Term_* t) override;
  void notify_interface_term(const Term_* t) override;
  TheoryStats get_stats() const override;
  ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* p) override;
  // The conflict's proof must be a BvProof.
  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) override;
  // The split conflict is one BvProof; the second part is always null.
  std::pair<proof::Proof*, proof::Proof*>
  split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p, itp::EqItpMap& map) override;
  // The private solvers of the LA(Z) technique (not owned); without them
  // that technique finds nothing.
  void set_lia_solvers(LiaSolverSource* s);
  // The interpolation front end, made on first use.
  Interpolator& interpolator();
  // No bit-vector objective search exists yet that could steer the inner
  // solver's phases.
  bool optimization_set(opt::OptSearch*) override { return true; }
  bool optimization_unset() override { return true; }

  // Hands the hub to the bit-blaster; the other listener operations are
  // refused with "unsupported".
  void set_fp_bv_combination(FpBvCombination* hub) override;
  void fp_bv_comb_notify_tell(const Term_* t) override;
  void fp_bv_comb_notify_retract(const Term_* t) override;
  void fp_bv_comb_get_bits(const Term_* t, std::vector<BvLit>& out) override;

  // The floating-point solver's operations: an atom that holds for good
  // (a unit clause of the inner solver, not an assumption), and whether
  // Boolean connectives are accepted as atoms.
  void tell_unlabeled_atom(TheoryLit l);
  void set_handle_boolean_connectives(bool on) { handle_boolean_connectives_ = on; }

  // The value of t in the inner solver's model: through its bits, else
  // (with allow_eval) rebuilt from its arguments, else t when it is a
  // numeral; null otherwise.
  const Term_* do_get_model_value(const Term_* t, bool allow_eval);
  const Term_* evaluate_with_current_model(const Term_* t);
  // 0 equal values, 1 different, 2 when either has no value.
  int equal_in_model3(const Term_* a, const Term_* b);

  WordClausifierInterface* clausifier() const { return clausifier_.get(); }
  DpllSolver* inner_solver() const { return inner_dpll_.get(); }
  const AtomMap& atoms() const { return atom_map_; }
  // The assumptions of the last inner solve (CDCL literals).
  const std::vector<int>& last_assumptions() const { return assumptions_; }

private:
  Logger& log(int level);
  bool log_on(int level) const;
  void do_tell_atom(const Term_* t);
  // The inner literal of an atom's assumed polarity: 1, -1 or a variable
  // bit literal.
  BvLit assumed_lit(TheoryLit l) const;
  // Appends the assumption of l; false (and l becomes the conflict) when
  // its atom is constantly false under l.
  bool add_assumption(TheoryLit l);
  void clear_conflict_proof();

  Configuration::Theory::Bv* config_;
  std::unique_ptr<WordClausifierInterface> clausifier_;
  Configuration inner_config_; // defaults but the DPLL section
  std::unique_ptr<DpllSolver> inner_dpll_;
  std::unique_ptr<LazyClauseSink> lazy_sink_;
  AtomMap atom_map_;
  std::vector<const Term_*> retold_atoms_; // atoms told again while recorded, last told last
  std::vector<TheoryLit> assumed_;         // assumed literals in order; null: a theory equality
  std::vector<std::size_t> level_marks_;   // length of assumed_ when each open level opened
  std::vector<int> assumptions_;           // the assumptions of the last inner solve
  std::vector<TheoryLit> conflict_;        // the conflict of the last check
  TheoryEq* conflict_eq_ = nullptr;        // owned copy of an impossible assumed equality
  proof::Proof* conflict_proof_ = nullptr; // proof of the last conflict (one reference)
  std::unordered_map<const Term_*, TheoryEq*> teq_by_atom_; // equality behind an ie atom
  std::vector<TheoryEq*> assumed_eqs_;    // owned copies, one per null entry of assumed_
  bool interface_seen_ = false;           // a bit-vector interface term was notified
  const Term_* interface_atom_ = nullptr; // the atom told when interface_seen_ became true
  const Term_* current_atom_ = nullptr;   // the atom of the last tell_atom
  bool handle_boolean_connectives_ = false;
  std::string log_prefix_ = "BV"; // section and start of log lines
  std::unique_ptr<Interpolator> interpolator_;
  LiaSolverSource* lia_solvers_ = nullptr;
};

} // namespace bv::lazy
} // namespace qrx
