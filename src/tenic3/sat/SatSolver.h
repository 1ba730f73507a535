// The SAT interface of the AIG engines: literals, three-valued answers, the
// clause receiver that CNF conversion writes into, the incremental solver
// and its named factories.
//
//   tenic3::SatSolverFactory* f = tenic3::SatSolverFactory::get("minisat");
//   std::unique_ptr<tenic3::SatSolver> s(f->new_satsolver(false));
//   tenic3::SatLit a = s->new_var(), b = s->new_var();
//   s->add_clause({-a, b});
//   if (!s->solve({a, -b})) {
//     std::unordered_set<tenic3::SatLit, tenic3::Hasher> core;
//     s->get_unsat_core(core);   // holds -a and b: the negated failed assumptions
//   }
#pragma once

#include "tenic3/utils/Hasher.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace tenic3 {

// Variable v (from 1) has the literals v and -v; 0 is no literal.
typedef int SatLit;

// The three-valued answer of a literal's model value, a preferred polarity
// and a bounded solve.
enum SatValue { SAT_UNDEF = 0, SAT_FALSE = 1, SAT_TRUE = 2 };

// Receives variables and clauses.
class CnfSink {
public:
  virtual ~CnfSink() = default;
  // A fresh variable; the first is 1.
  virtual SatLit new_var() = 0;
  virtual void add_clause(const std::vector<SatLit>& clause) = 0;
  // A frozen variable is kept by preprocessing (callers still mention it).
  virtual void set_frozen(SatLit var, bool frozen) = 0;

  // Scratch clause that callers may fill and hand to add_clause.
  std::vector<SatLit> clause;
};

// An incremental solver. Scopes: one level; push opens it, pop closes it
// and drops every clause added while it was open.
class SatSolver : public CnfSink {
public:
  // A fresh variable the solver never branches on: it takes a value only
  // from an assumption or by propagation. Meant for activation labels, which
  // occur only negated in clauses, so that leaving one open is the same as
  // switching its clauses off.
  virtual SatLit new_label_var() { return new_var(); }
  virtual void set_random_seed(int seed) = 0;
  // True when the clauses and the assumptions are satisfiable.
  virtual bool solve(const std::vector<SatLit>& assumptions) = 0;
  // SAT_TRUE, SAT_FALSE, or SAT_UNDEF when the decision limit ended the
  // search (0: none; a solver may ignore the limit).
  virtual SatValue solve_approx(const std::vector<SatLit>& assumptions,
                                std::uint64_t decision_limit) = 0;
  // The literal's value in the model of the last satisfiable call.
  virtual SatValue get_model_value(SatLit lit) = 0;
  // After an unsatisfiable call, adds the negations of the assumptions the
  // refutation used; the set is not cleared first.
  virtual void get_unsat_core(std::unordered_set<SatLit, Hasher>& out) = 0;
  // The same literals appended to a list, each once.
  virtual void append_unsat_core(std::vector<SatLit>& out) {
    std::unordered_set<SatLit, Hasher> core;
    get_unsat_core(core);
    out.insert(out.end(), core.begin(), core.end());
  }
  virtual void push() = 0;
  virtual void pop() = 0;
  // Asserts `lit` for good (outside the scope when one is open, where the
  // back end allows it): the clauses it satisfies, those of a label
  // switched off, no longer take part, and a back end may delete them.
  virtual void release(SatLit lit) { add_clause({lit}); }
  virtual void set_all_frozen(bool frozen) = 0;
  virtual void preprocess() = 0;
  // Temporary clauses after which IC3 rebuilds the solver by default.
  virtual int default_reset_interval() = 0;
  // The work of the last solve call.
  virtual std::uint64_t num_propagations() = 0;
  virtual std::uint64_t num_conflicts() = 0;
  virtual std::uint64_t num_decisions() = 0;
  virtual void set_random_polarity(bool on) = 0;
  // Decide `var` before the others, with `value` (SAT_UNDEF: the solver's
  // own choice); clear_preferred empties the list, keeping the polarities.
  virtual void add_preferred(SatLit var, SatValue value) = 0;
  virtual void clear_preferred() = 0;

  // The resolution proof of the last unsatisfiable call, for solvers that
  // keep one: its root (0: none), whether a node resolves (else it is a
  // leaf clause), its number of antecedents or literals, a leaf's literal
  // and a resolution step's pivot and antecedent.
  virtual std::uint64_t proof_root() { return 0; }
  virtual bool proof_is_resolution(std::uint64_t node) {
    (void)node;
    return false;
  }
  virtual std::size_t proof_size(std::uint64_t node) {
    (void)node;
    return 0;
  }
  virtual SatLit proof_leaf_literal(std::uint64_t node, std::size_t index) {
    (void)node;
    (void)index;
    return 0;
  }
  virtual void proof_antecedent(std::uint64_t node, std::size_t index, SatLit& pivot,
                                std::uint64_t& antecedent) {
    (void)node;
    (void)index;
    (void)pivot;
    (void)antecedent;
  }

  // The variables that matter for decisions, per group (a hint).
  virtual void set_relevant(const std::vector<std::unordered_set<SatLit, Hasher>*>& groups) = 0;
};

// Makes solvers; the registry holds one factory per back-end name.
class SatSolverFactory {
public:
  virtual ~SatSolverFactory() = default;
  // A new solver owned by the caller, or null when `proof` asks for a
  // proof-producing solver that this factory cannot make.
  virtual SatSolver* new_satsolver(bool proof) = 0;

  // The library's factory named `name` (exact match), or null. Shared. A
  // program's own back ends are added to the options of its engine runs.
  static SatSolverFactory* get(const std::string& name);
  // The library's names, in registration order.
  static std::vector<std::string> getnames();

  // A program's proof-logging back end, process-wide: the engines that need
  // proofs take their solvers from it when the selected back end cannot
  // make a proof-producing one. None by default (no back end of the library
  // logs proofs); null removes it. Kept, not owned. Process-wide because its
  // user reaches the engines only through the C interface, which takes
  // options as texts; a run of the library's own takes back ends in its
  // options (Options::add_sat_solver).
  static void set_proof_fallback(SatSolverFactory* factory);
  static SatSolverFactory* proof_fallback();
};

} // namespace tenic3
