// The array theory solver "arr" as the theory manager sees it. It owns one
// array solver, chosen once by theory.arr.mode: modes 0 (lazy axiom
// instantiation with weak equivalence) and 2 (frugal axiom instantiation)
// run arr::Solver on the E-graph of the equality solver; mode 1 (lemmas on
// demand) runs arr::ArraySolverLOD beside the equality solver. A read or
// write at a Boolean index p other than true and false is split by the
// facade itself, in every mode, with the lemmas
//   not p or a[p] = a[true]         p or a[p] = a[false]
// (and alike for store(a, p, e)), since the E-graph does not learn the
// values of Boolean terms that only occur as arguments.
//
// Besides forwarding, the facade decides which atoms belong to the array
// theory (should_own) and which terms are alien to it, sets the locality
// of lemmas for interpolation, exports array lemma proofs and owns the
// array interpolator.
//
//   qrx::ArrSolverInterface arr(&config.theory.arr, &tm, &euf);
//   arr.set_model_computer(&computer);
#pragma once

#include "qrx/arr/ModelComputer.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/theory/TheorySolver.h"

#include <deque>
#include <memory>
#include <vector>

namespace qrx {

class EufSolverInterface;

namespace arr {
class Solver;
class ArraySolverLOD;
class Interpolator;
} // namespace arr

class ArrSolverInterface : public TheorySolver {
public:
  ArrSolverInterface(Configuration::Theory::Arr* config, TermManager* tm, EufSolverInterface* euf,
                     Services* services = nullptr);
  ~ArrSolverInterface() override;

  const char* get_name() const override { return "arr"; }
  bool uses_egraph() override { return true; }
  void set_logger(Logger* l) override;
  void set_termination_test(const TerminationTest* t) override;
  void set_polarity_checker(const PolarityChecker* p) override;
  std::pair<bool, bool> tell_atom(const Term_* atom) override;
  void retract_atom(const Term_* atom) override;
  void new_decision_level() override;
  void cancel_until(int level) override;
  bool check(bool approx) override;
  void get_conflict(std::vector<TheoryLit>& out) override;
  using TheorySolver::assume;
  bool assume(TheoryLit l) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  bool has_lemmas() override;
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
  proof::Proof* get_lemma_proof(void* handle) override;
  void retract_lemma(void* handle) override;
  void build_model() override;
  const Term_* get_model_value(const Term_* t) override;
  void build_abstract_model() override;
  bool equal_in_model(const Term_* a, const Term_* b) override;
  bool is_alien(const Term_* t) override;
  TheoryStats get_stats() const override;
  void set_classifier(itp::AtomClassifier* c) override;
  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) override;
  // Array lemmas are not split: a lemma none of whose atoms is a split
  // equality of the map stands whole as the first part; any other is
  // refused with an error.
  std::pair<proof::Proof*, proof::Proof*>
  split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p, itp::EqItpMap& map) override;
  ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* p) override;

  // Lemmas on demand compare reads under the other theories' values, which
  // theory combination may move after the complete check: on the values
  // that stand as the model the check is made again. True when it left
  // lemmas or could not compare for lack of values because another theory
  // has lemmas (always false in the other modes).
  bool check_final_model();
  // Whether the atom is an equality between arrays.
  bool should_own(const Term_* atom) const;
  // The model computer the array solver asks for values of other theories
  // (not owned); kept only under model generation.
  void set_model_computer(arr::ModelComputer* mc);
  arr::ModelComputer* get_model_computer() const { return model_computer; }
  // Whether build_model gives the arrays values (lemmas on demand always
  // do; the other modes only with their model computer).
  bool keeps_models() const;
  // The values of Boolean terms in the engine's assignment (not owned),
  // which the array solver of modes 0 and 2 compares Boolean elements by.
  void set_bool_values(const arr::BoolValues* v);

  int get_mode() const { return mode; }
  arr::Solver* get_solver() const { return solver.get(); }
  arr::ArraySolverLOD* get_lod_solver() const { return lod.get(); }

private:
  // A lemma that splits a read or write at a Boolean index p other than
  // true and false by the value of p; its address is its handle.
  struct BoolIndexLemma {
    const Term_* term;
    std::vector<TheoryLit> literals;
    proof::Proof* proof = nullptr;
  };
  // Queues the split lemmas of the reads and writes of the atom at
  // Boolean indices other than true and false, and notes arrays of Boolean
  // elements (which lemmas on demand refuse).
  void split_bool_indices(const Term_* atom);
  bool is_bool_index_lemma(void* handle) const;

  Configuration::Theory::Arr* config;
  int mode;
  std::unique_ptr<arr::Solver> solver;
  std::unique_ptr<arr::ArraySolverLOD> lod; // mode 1
  std::unique_ptr<arr::Interpolator> interpolator;
  bool abstract_model_built = false;
  arr::ModelComputer* model_computer = nullptr;
  std::deque<BoolIndexLemma*> bool_index_queue;           // not handed out yet
  hsh::HashMap<void*, BoolIndexLemma*> bool_index_lemmas; // handed out, by handle
  hsh::HashSet<const Term_*> bool_index_terms;            // split, lemmas in force
  bool bool_elements = false;                             // an array of Boolean elements was told
};

} // namespace qrx
