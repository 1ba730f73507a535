// Projection of model cubes by Fourier-Motzkin elimination. A cube of theory
// literals over linear integer and rational arithmetic and Booleans is
// projected onto the variables that are not eliminated: equalities define
// variables and are substituted, the other variables go one at a time by
// pairwise combination of their lower and upper bounds, redundant
// constraints are removed with a simplex, and what remains becomes
// literals again. Arithmetic is over the rationals throughout, so over the
// integers the projection is the rational shadow.
//
//   std::vector<const qrx::Term_*> vars = {y};
//   qrx::existelim::FMElim fm(tm, logger, formula, vars, false, true);
//   std::vector<qrx::TheoryLit> out;
//   fm(cube, out);        // x <= y, y <= 3  gives  x <= 3
//
// Linear constraints read Σ c·x op k with the relation codes of
// la::LinearTerm (0 <, 1 <=, 2 =, 3 !=, 4 >=, 5 >). The mapped constraints
// of the literals met are cached across projections, so a literal met again
// is not mapped again; every constraint the eliminator allocates is owned by
// it and freed by its destructor. The vector of variables is referenced and
// must outlive the eliminator.
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/infrastructure/QNumber.h"
#include "qrx/la/LinearTermMapper.h"
#include "qrx/terms/TheoryLit.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace qrx {
class Logger;
class Term_;
class TermManager;
class TerminationTest;
namespace la {
class ConstraintMapper;
class Solver;
} // namespace la
} // namespace qrx

namespace qrx::existelim {

// The projection of cubes: literals over the remaining variables whose
// conjunction is implied by the cube (out is emptied first).
class Projection {
public:
  virtual ~Projection() = default;
  virtual void operator()(const std::vector<TheoryLit>& cube, std::vector<TheoryLit>& out) = 0;
};

class FMElim : public Projection {
public:
  using Linear = la::LinearTerm;
  using LinearSet = hsh::HashSet<Linear*>;
  // Variable id to its definition: an equation in which the variable has
  // coefficient -1.
  using DefMap = hsh::HashMap<int, Linear*>;
  using OccurrenceMap = hsh::HashMap<int, std::vector<Linear*>>;

  // Orders the variables to eliminate for a max-heap: on top the one with
  // the fewest live occurrences, ties to the smallest id; a variable
  // without an occurrence list comes out after all others.
  struct VarPriority {
    const OccurrenceMap* occurrences;
    const LinearSet* deleted;
    std::size_t getsize(const std::vector<Linear*>& list) const;
    bool operator()(int a, int b) const;
  };
  // Orders equations for a max-heap: on top the fewest monomials, then the
  // smallest variable ids, then the smallest constant.
  struct LinearEq_lt {
    bool operator()(const Linear* t1, const Linear* t2) const;
  };

  FMElim(TermManager& mgr, Logger& logger, const Term_* formula,
         const std::vector<const Term_*>& vars, bool keep_diseq, bool split_eq);
  ~FMElim() override;
  FMElim(const FMElim&) = delete;
  FMElim& operator=(const FMElim&) = delete;

  // Polled during a projection; it stops the work by throwing.
  void set_termination_test(const TerminationTest* test) { termination_test_ = test; }
  // The simplex of the projection under way (null outside one) and the
  // pivot count of the last projection, for tests that bound the work.
  la::Solver* get_current_solver() const { return current_solver_; }
  std::int64_t get_last_pivot_count() const { return last_pivot_count_; }
  // The pivots of the projection under way (0 outside one), and the pivots
  // of every projection so far, the one under way included.
  std::int64_t get_current_pivot_count() const;
  std::int64_t get_total_pivot_count() const {
    return finished_pivots_ + get_current_pivot_count();
  }

  void operator()(const std::vector<TheoryLit>& cube, std::vector<TheoryLit>& out) override;
  // One bit per cube literal, set for the literals the projection leaves
  // out: disequalities (all, or those over eliminated variables when
  // disequalities are kept) and the Boolean variables to eliminate.
  std::vector<bool> minimize_model(const std::vector<TheoryLit>& cube);

  // The cached linear form of a mapper constraint.
  Linear* get_linear(int id);
  // Turns the equations (consumed) into definitions; true when any was made.
  bool get_eq_subst(std::vector<Linear*>& eqs, DefMap& subst);
  // One level of replacement of defined variables: t itself when nothing
  // changes, else a new owned constraint.
  Linear* substitute(Linear* t, const DefMap& subst);
  static void eq_substitute_var(Linear& t, int v, const Linear& def);
  // Whether the definition of a remaining variable is to be kept in the
  // projection; then out holds it as an equality literal.
  bool should_keep_eq_subst(const DefMap& subst, const std::pair<const int, Linear*>& entry,
                            TheoryLit& out);
  // Frees an owned constraint that is not cached.
  void delete_linear(Linear* t);
  void uf_init() { uf_parent_.clear(); }
  void uf_union(int a, int b);
  int uf_find(int a);
  // The combination of t1 and t2 that cancels v, or null when their
  // coefficients of v do not have opposite signs.
  Linear* elim_var(int v, const Linear* t1, const Linear* t2);
  // The atom or negated atom of a constraint; null for a disequality.
  const Term_* get_term(const Linear& t);
  // The coefficient of v in the normalised form of t (>= and > read as
  // <= and < after negation).
  static QNumber get_coeff(int v, const Linear& t);
  bool has_vars_to_eliminate(TheoryLit l);
  bool all_vars_to_eliminate(TheoryLit l) const;

  // The number of constraints the eliminator owns (cached ones included).
  std::size_t num_owned() const { return owned_.size(); }

private:
  // The steps of a projection before and after its eliminations, in their
  // order. The cube's kept literals: those that stay as they are go to out
  // (the constraints among them told to the simplex, their ids the
  // background); the equalities and inequalities over eliminated variables
  // are returned.
  struct CubeParts {
    std::vector<Linear*> eqs;
    std::vector<Linear*> ineqs;
    std::vector<int> background;
  };
  CubeParts split_cube(const std::vector<TheoryLit>& cube, const std::vector<bool>& drop,
                       la::Solver& simplex, la::ConstraintMapper& cmapper,
                       std::vector<TheoryLit>& out);
  // The definitions of the equalities, substituted in the inequalities.
  DefMap substitute_equalities(std::vector<Linear*>& eqs, std::vector<Linear*>& ineqs);
  // The occurrence lists of the variables to eliminate (occurrences_) and
  // the remaining variables (remaining_ids_); the inequalities without an
  // eliminated variable go to the result, and the lists of variables not
  // linked to the remaining ones are deleted rather than queued.
  struct Occurrences {
    std::vector<Linear*> result;
    std::vector<int> with_list; // variables with an occurrence list, in order of creation
    LinearSet deleted;
    std::vector<int> heap; // the variables to eliminate
  };
  Occurrences list_occurrences(const std::vector<Linear*>& ineqs);
  // The literals of the result's constraints that are not redundant, and
  // the definitions of remaining variables that are kept.
  void add_literals(const std::vector<Linear*>& result, const std::vector<bool>& redundant,
                    const DefMap& subst, std::vector<TheoryLit>& out);
  Linear* new_linear();
  int fresh_id() { return mapper_->new_constraint(); }
  bool is_eliminated(int v) const { return elim_ids_.count(v) != 0; }
  void poll() const;

  TermManager& mgr_;
  Logger& logger_;
  const std::vector<const Term_*>& vars_;
  la::LinearTermMapper* mapper_;
  hsh::HashSet<int> elim_ids_;
  OccurrenceMap occurrences_;
  LinearSet owned_;
  hsh::HashMap<int, Linear*> cache_;
  hsh::HashMap<Linear*, int> cache_inverse_;
  hsh::HashSet<const Term_*> elim_terms_;
  bool keep_diseq_;
  bool split_eq_;
  const TerminationTest* termination_test_ = nullptr;
  la::Solver* current_solver_ = nullptr;
  std::int64_t last_pivot_count_ = 0;
  std::int64_t finished_pivots_ = 0; // the pivots of the projections that ended
  hsh::HashMap<int, int> uf_parent_;
  hsh::HashSet<int> remaining_ids_;
};

} // namespace qrx::existelim
