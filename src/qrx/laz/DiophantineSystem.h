// Systems of linear equations over the integers, decided by equality
// elimination: the variable with the smallest absolute coefficient is made
// to have coefficient −1 (splitting off a fresh integer variable when the
// equation is not divisible by it) and substituted everywhere else. Each
// input equation e carries a tracking monomial 1·x₋ₑ, so an infeasible
// equation names the inputs it came from with their multipliers.
//
//   qrx::laz::DiophantineSystem sys(&provider, false);
//   sys.add_equation(1, e);               // 3·x0 + 5·x1 − 1 = 0
//   if (!sys.check()) sys.get_unsat_proof(&ids, &coeffs);
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/la/Equation.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qrx {
class TerminationTest;
}

namespace qrx::laz {

// Σ c·x + k = 0 over variable ids: ids >= 0 are integer variables, an id
// −e < 0 is the tracking variable of input equation e.
class Equation : public la::Equation {
public:
  Equation() = default;
  Equation(const la::Equation& e) : la::Equation(e) {}

  // this = m1·this + m2·other.
  void comb_with(const QNumber& m1, const Equation& other, const QNumber& m2);
  // this = this + m·other.
  void comb_with(const Equation& other, const QNumber& m);
  // Replaces v, which occurs here, by its definition `def` (where v has
  // coefficient −1), constant included.
  void substitute_var(int v, const Equation& def);
  std::string to_str() const { return la::Equation::to_str(true); }
};

std::ostream& operator<<(std::ostream& out, const Equation& e);

// Source of fresh integer variables for decomposition.
class FreshVarProvider {
public:
  virtual ~FreshVarProvider() = default;
  // A positive id distinct from every variable in use.
  virtual int new_var() = 0;
  // Takes back an id from new_var; any other id is ignored.
  virtual void release_var(int v) = 0;
};

class DiophantineSystem {
public:
  DiophantineSystem(FreshVarProvider* provider, bool incremental);

  void set_termination_test(const TerminationTest* t) { termination_test = t; }
  // Adds input equation `id` (> 0); false when the system is now known to
  // have no integer solution. Incremental systems eliminate at once.
  bool add_equation(int id, const la::Equation& e);
  bool check();
  // The input equations behind the last infeasible equation, ids in
  // descending order, with their multipliers; appends to both vectors.
  void get_unsat_proof(std::vector<int>* ids, std::vector<QNumber>* coeffs) const;
  // Incremental mode: undoes the most recent add_equation still held.
  int pop_equation();
  int get_last_added_equation() const;

  bool has_equation(int id) const { return equations.find(id) != equations.end(); }
  std::size_t size() const { return equations.size(); }
  bool has_substitution(int v) const { return substituted_vars.find(v) != substituted_vars.end(); }
  bool is_artificial_var(int v, bool from_model) const;

  // Rewrites `in` with every substitution into `out` (passed empty): the
  // inputs it used go to ids (emptied first) and coeffs, the gcd of the
  // variable coefficients to gcd, and out is divided by that gcd.
  bool apply_substitution(const la::Equation& in, Equation& out, std::vector<int>* ids,
                          QNumber* gcd, std::vector<QNumber>* coeffs) const;
  // apply_substitution in two steps, for equations that differ in their
  // constants alone and share the first: the substitution s of an
  // equation's variable part vars (its monomials, without a constant; true
  // when any was applied), then what apply_substitution gives for s with
  // the constant k added (null: none). The substitution's steps depend on
  // the variables alone, so the two give exactly what apply_substitution
  // gives.
  bool substitute_variables(const Equation& vars, Equation& s) const;
  void finish_substitution(const Equation& s, const QNumber* k, Equation& out,
                           std::vector<int>* ids, QNumber* gcd, std::vector<QNumber>* coeffs) const;

  // Snapshots the definitions for the model queries below.
  void build_model();
  // Adds v's value in terms of the remaining variables to `out`.
  bool get_model_value(int v, Equation& out) const;
  bool apply_model(la::Equation& row) const;

  void reset();

  const Equation& get_conflict_equation() const { return conflict_equation; }

private:
  struct VarQueueEntry {
    QNumber coeff;
    int var;
    int eq_id;
  };
  // Heap order: the entry to come out first compares greatest.
  struct QueueLater {
    bool operator()(const VarQueueEntry& a, const VarQueueEntry& b) const;
  };

  // A substituted variable: the equation that defines it, and its rank,
  // the order in which the substitutions were made (a definition names
  // only variables substituted later, or not at all).
  struct Substitution {
    int eq_id;
    std::uint64_t rank;
  };
  struct RankedDefinition {
    Equation def;
    std::uint64_t rank;
  };
  struct ModelDefinition {
    const hsh::HashMap<int, RankedDefinition>* defs;
    std::pair<const Equation*, std::uint64_t> operator()(int v) const {
      auto d = defs->find(v);
      if (d == defs->end()) return {nullptr, 0};
      return {&d->second.def, d->second.rank};
    }
  };
  ModelDefinition model_definition() const;

  // Polls the termination test; called before every substitution, whose
  // cost grows with the size of the coefficients.
  void poll() const;
  bool do_apply_substitution(const Equation& in, Equation& out) const;
  static bool infeasible(const Equation& e);
  void enqueue_equation(const Equation& e, int id);
  void init_var_queue();
  VarQueueEntry pop_var_queue();
  bool do_check();
  int decompose(int v, Equation& e, Equation& split);
  bool substitute(int v, int eq_id, const Equation& def);
  void push_trail(int v);

  FreshVarProvider* fresh_var_provider;
  std::vector<int> fresh_var_trail;
  hsh::HashSet<int> artificial_vars;
  hsh::HashMap<int, Equation> equations;
  hsh::HashMap<int, Substitution> substituted_vars;
  std::uint64_t next_rank = 0;
  hsh::HashMap<int, int> substituted_eqs;
  std::vector<VarQueueEntry> var_queue;
  Equation conflict_equation;
  bool incremental;
  std::vector<int> equations_stack;
  std::size_t last_added_index = 0;
  hsh::HashMap<int, RankedDefinition> model_substitutions;
  hsh::HashSet<int> model_artificial_vars;
  const TerminationTest* termination_test = nullptr;
};

} // namespace qrx::laz
