// Linear constraints as the simplex understands them: a bound on one
// variable and, when the sum has more than one monomial (or a coefficient
// other than ±1), a row defining a slack variable as the sum. Constraints
// whose sums are equal or opposite share one slack.
//
//   qrx::la::ConstraintMapper cm(&terms);
//   cm.tell_constraint(&simplex, id, lt);   // x + y <= 3: row x + y − s = 0, s <= 3
//   cm.retract_constraint(&simplex, id);    // in the reverse order of telling
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/la/Equation.h"
#include "qrx/la/LinearTermMapper.h"

#include <vector>

namespace qrx::la {

class Solver;

class ConstraintMapper {
public:
  struct Equation_hash_eq {
    std::uint64_t operator()(const Equation* e) const;
    bool operator()(const Equation* a, const Equation* b) const;
  };

  explicit ConstraintMapper(LinearTermMapper* m) : lt_mapper(m) {}
  ~ConstraintMapper();
  ConstraintMapper(const ConstraintMapper&) = delete;
  ConstraintMapper& operator=(const ConstraintMapper&) = delete;

  void set_proof_logging(bool on) { log_proofs = on; }
  // s > 0: slack s stands for the sum; −s: for the negated sum; 0: the
  // bound goes on the sum's single variable.
  int map_constraint(int id, const LinearTerm& lt);
  // False when the simplex already knows the id.
  bool tell_constraint(Solver* simplex, int id, const LinearTerm& lt, bool is_int);
  bool tell_constraint(Solver* simplex, int id, const LinearTerm& lt) {
    return tell_constraint(simplex, id, lt, constraint_is_int(lt));
  }
  bool constraint_is_int(const LinearTerm& lt) const;
  void retract_constraint(Solver* simplex, int id);
  // Takes a told constraint that is not on the simplex's stack out of the
  // simplex in any order, its row too once no told constraint is on its
  // slack, and forgets the variables no told constraint names any more
  // (pinned ones stay). No id or variable number is handed out again.
  void forget_constraint(Solver* simplex, int id, const LinearTerm& lt);
  Equation* get_equation(int slack) const { return slack_rows.find(slack)->second; }
  bool is_equation_var(int var) const { return slack_rows.find(var) != slack_rows.end(); }
  std::vector<int> get_all_equation_vars() const;
  const std::vector<int>& get_all_vars() const { return known_vars; }
  void free_vars_upto(int v);

private:
  LinearTermMapper* lt_mapper;
  hsh::HashMap<int, int> slack_equation_ids;
  hsh::HashMap<int, int> constraint_slacks;
  hsh::HashMap<int, Equation*> slack_rows;
  hsh::HashMap<const Equation*, int, Equation_hash_eq, Equation_hash_eq> row_cache;
  hsh::HashMap<int, int> slack_owners; // the inverse of constraint_slacks
  // How many mapped constraints name each variable: at least that many
  // (retraction in telling order leaves the counts alone).
  hsh::HashMap<int, int> var_uses;
  int next_equation_id = -1;
  bool log_proofs = false;
  std::vector<int> known_vars;
};

} // namespace qrx::la
