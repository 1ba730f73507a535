// The bounded simplex over delta-rationals. Callers tell it equations
// (each defines a slack variable over other variables) and bound
// constraints on variables under integer ids, then activate (push) and
// deactivate (pop) told constraints in stack order, check consistency,
// read conflicts (constraint ids and, with proof logging, a proof), the
// constraints implied by the active ones, and models.
//
//   qrx::la::Solver s(false, 0);
//   s.tell_upper_bound(1, x, qrx::la::DNumber(qrx::QNumber(3), 0));
//   s.push_constraint(1);
//   if (!s.check(false)) use(s.conflict);
//   s.pop_constraint();
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/la/DNumber.h"
#include "qrx/la/Equation.h"
#include "qrx/la/LaProof.h"
#include "qrx/la/Tableau.h"
#include "qrx/la/VarSet.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace qrx {
class TerminationTest;
namespace opt {
class OptSearch;
}
} // namespace qrx

namespace qrx::la {

// The bound stack of one variable; the top entry holds the current bounds.
class VariableBounds {
public:
  struct Entry {
    int constraint;
    bool is_upper;
    DNumber lower;
    DNumber upper;
  };
  VariableBounds() { entries.push_back(Entry{-1, false, DNumber::minus_inf, DNumber::plus_inf}); }
  const Entry& top() const { return entries.back(); }
  // The constraint of the current lower (upper) bound: the topmost entry
  // pushed for that side (−1: the base entry).
  int lower_reason() const;
  int upper_reason() const;
  // "{ <id,is_upper,lower,upper> ; ... } " from the top down.
  std::string to_str() const;

  std::vector<Entry> entries;
};

struct RangeConstraint {
  enum : std::uint8_t {
    LOWER = 1,
    EQUAL = 2,
    UPPER = 3,
    DISEQ = 4,
    KIND = 0x0f,
    INACTIVE = 0x10,
    INTERFACE_EQUALITY = 0x20,
    IMPLIED = 0x40
  };
  int var = 0;
  DNumber bound;
  std::uint8_t flags = 0;
  // Where it was last seen in the BoundIndex of its variable and kind, and
  // the order in which the constraints were told.
  std::uint32_t rank = 0;
  std::uint64_t told = 0;

  int kind() const { return flags & KIND; }
  bool has(std::uint8_t f) const { return (flags & f) != 0; }
  // Inactive, not implied and no interface equality: a push may imply it.
  bool is_open() const { return (flags & (INACTIVE | INTERFACE_EQUALITY | IMPLIED)) == INACTIVE; }
};

// The told constraints of one kind on one variable ordered by bound (ties in
// telling order), each with a flag that is clear only where the constraint
// is not open, so that a push finds the open constraints its bound implies
// by bisection and a walk over one range that looks up none of the closed
// ones. Whatever makes a constraint open again sets its flag (reopen); a
// walk clears the flags of the constraints it finds closed. Beside the
// flags, a prefix and a suffix of positions that hold closed constraints
// only: a walk skips them, and a walk that reaches one of them, whose
// constraints its caller closes, extends it; a reopened, told or removed
// constraint inside one shortens or shifts it.
class BoundIndex {
public:
  struct Item {
    RangeConstraint* r;
    int id;
    bool open;
  };
  void insert(RangeConstraint* r, int id);
  void erase(RangeConstraint& r);
  void reopen(RangeConstraint& r) {
    const std::size_t at = locate(r);
    items[at].open = true;
    if (at < prefix) prefix = at;
    if (at >= items.size() - suffix) suffix = items.size() - 1 - at;
  }
  std::size_t size() const { return items.size(); }
  // The first position whose bound exceeds b (strict) or is at least b,
  // brought into the window between the closed prefix and suffix (where
  // the two meet, the prefix's end): the ends of a walk, searched there
  // only.
  std::size_t bisect(const DNumber& b, bool strict) const;
  // bisect(b, false) and bisect(b, true) for the bound b of r, a constraint
  // of the index, found from r's position.
  std::pair<std::size_t, std::size_t> equal_range(RangeConstraint& r) const;
  // The open constraints at the positions [from, to), in the order of their
  // bounds, but for skip; the caller closes every one it is given before
  // it changes the index again.
  void collect_open(std::size_t from, std::size_t to, int skip, std::vector<Item>& out);
  // The lengths of the closed prefix and suffix.
  std::size_t closed_prefix() const { return prefix; }
  std::size_t closed_suffix() const { return suffix; }
  const std::vector<Item>& entries() const { return items; }

private:
  // The position of r: its rank when no insertion or removal before it has
  // moved it since, else found by bisection (and the rank updated).
  std::size_t locate(RangeConstraint& r) const {
    const std::size_t at = r.rank;
    return at < items.size() && items[at].r == &r ? at : relocate(r);
  }
  std::size_t relocate(RangeConstraint& r) const;
  // The first position in [from, to) whose bound exceeds b (strict) or is
  // at least b (to when there is none).
  std::size_t search(std::size_t from, std::size_t to, const DNumber& b, bool strict) const;

  std::vector<Item> items;
  std::size_t prefix = 0;
  std::size_t suffix = 0;
};

class Solver {
public:
  struct ImplicationRecord {
    int implied; // 0 once the implied constraint was retracted
    std::vector<int> reasons;
    std::size_t stack_height;
  };
  using ValueMap = VarMap<DNumber, true, false>;

  Solver(bool proof_logging, int trace_level);
  virtual ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  // Hooks for specialised simplexes; the defaults change nothing.
  virtual bool set_optimization(opt::OptSearch*, int) { return false; }
  virtual void unset_optimization() {}
  virtual void store_optimum() {}
  virtual void on_check_result(bool*) {}
  virtual bool on_disequality_result(bool, const ValueMap*, const std::vector<int>*) {
    return true;
  }
  virtual bool accept_conflict_bound(int, const ValueMap&, bool, bool) { return true; }
  virtual void adjust_model_delta(QNumber&) {}

  // --- told constraints ---
  bool initialize();
  void tell_lower_bound(int id, int var, const DNumber& b) { do_tell_bound(id, var, b, 1); }
  void tell_equal_bound(int id, int var, const DNumber& b) { do_tell_bound(id, var, b, 2); }
  void tell_upper_bound(int id, int var, const DNumber& b) { do_tell_bound(id, var, b, 3); }
  void tell_diseq_bound(int id, int var, const DNumber& b) { do_tell_bound(id, var, b, 4); }
  void tell_equation(int id, const Equation& e);
  void retract_equation(int id, int slack);
  // Takes a told bound back: the newest on its variable, or (when it is not
  // on the constraint stack) any other. A live record of its implication
  // then names no constraint: its pop and the implications reported after
  // it leave the id alone, which a later constraint may take.
  void retract_bound(int id);
  // Numbers [first, end) are handed out again to new terms: those in no row
  // and under no constraint start again from 0 rather than from the value
  // of the variable that last had the number (an integer term would else
  // inherit a fraction no integer check of its own ever looked at).
  void reset_free_values(int first, int end);
  bool knows(int id) const {
    return equations.find(id) != equations.end() || constraints.find(id) != constraints.end();
  }
  DNumber eval_equation(const Equation& e, const ValueMap& m, bool skip_basic) const;
  void set_nonbasic_value(int x, const DNumber& v, const DNumber& saved);
  void update(int x, const DNumber& w, ValueMap& m);

  // --- pushes ---
  bool push_constraint(int id);
  bool push_lower_bound(int id, const DNumber* bound, bool internal);
  bool push_upper_bound(int id, const DNumber* bound, bool internal);
  bool push_equal_bound(int id);
  bool push_bound(int id, const DNumber* bound, bool internal, bool upper);
  bool push_diseq_bound(int id);
  void try_trivial_implications(int id, RangeConstraint& active, bool upper);
  // The open constraints on x that the bounds lo and up of x may imply (see
  // try_range_implications), in telling order.
  void collect_range_candidates(int x, const DNumber& lo, const DNumber& up,
                                std::vector<BoundIndex::Item>& found);
  // Whether the bound index of x holds a constraint collect_range_candidates
  // may still find open (none when every one of its walks would be empty).
  bool may_have_range_candidates(int x) const;
  // A constraint that may have become open again (see BoundIndex).
  void reopen(RangeConstraint& r) {
    if (bound_index.empty()) return;
    bound_index[static_cast<std::size_t>(r.var)][static_cast<std::size_t>(r.kind() - 1)].reopen(r);
  }
  LaHyp* get_or_create_hyp_proof(int id, bool lower_half);

  // --- check ---
  bool check(bool approx);
  bool do_check(ValueMap& m);
  int select_leaving_variable(ValueMap& m, unsigned n);
  int select_entering_variable(ValueMap& m, int x, bool increase, unsigned n);
  void pivot_and_update(int x, int y, const DNumber& v, ValueMap& m);
  void build_conflict_set(int x, const DNumber& value, ValueMap& m);
  int pop_constraint();
  LaProof* get_conflict_proof();
  LaProof* get_implication_proof(int id);
  void clear_abstract_value_cache() { abstract_value_cache.clear(); }

  // --- optimisation ---
  // The greatest (increase) or least value t can take within the current
  // bounds, ±∞ when unbounded; the assignment is left as it was. False when
  // the state is not that of a satisfiable check or the search gives up.
  bool optimize(int t, bool increase, DNumber* out);

  // --- disequalities and range implications ---
  bool do_check_disequalities();
  bool try_range_implications(int x);
  void explain_row_bound(const Equation& row, int code, std::vector<int>& reasons, LaProof** proof);

  // --- models ---
  bool get_abstract_value(int var, DNumber* out);
  bool get_value(int var, QNumber* out) const;
  bool get_floor_value(int var, QNumber* out);
  bool are_equal(int a, int b);
  void adjust_model_for_disequalities();
  void build_model(const std::vector<Equation>& model_disequalities);
  class StackIterator {
  public:
    StackIterator(const std::vector<std::pair<int, int>>* s, std::size_t i)
        : stack_(s), index_(i) {}
    int operator*() const { return (*stack_)[index_].first; }
    StackIterator& operator++() {
      ++index_;
      return *this;
    }
    std::ptrdiff_t operator-(const StackIterator& o) const {
      return static_cast<std::ptrdiff_t>(index_) - static_cast<std::ptrdiff_t>(o.index_);
    }
    friend bool operator==(const StackIterator& a, const StackIterator& b) {
      return a.index_ == b.index_;
    }

  private:
    const std::vector<std::pair<int, int>>* stack_;
    std::size_t index_;
  };
  StackIterator constraint_stack_begin() const { return {&constraint_stack, 0}; }
  StackIterator constraint_stack_end() const {
    return {&constraint_stack, constraint_stack.size()};
  }

  // --- statistics and dump ---
  void get_stats(std::vector<std::pair<std::string, std::string>>& out) const;
  std::ostream& dump_debug_status(std::ostream& out);

  // Current bounds of a variable (the top of its stack).
  const DNumber& lower_bound(int x) { return ensure_var_bounds(x).top().lower; }
  const DNumber& upper_bound(int x) { return ensure_var_bounds(x).top().upper; }
  VariableBounds& ensure_var_bounds(int x);
  const RangeConstraint& constraint(int id) const { return constraints.find(id)->second; }
  std::vector<int>& constraints_on(int x);
  bool has_constraints_on(int x) const {
    const auto k = static_cast<std::size_t>(x);
    return k < var_constraints.size() && !var_constraints[k].empty();
  }

  int trace_level;
  std::vector<VariableBounds> bounds;
  ValueMap saved_values;
  ValueMap values;
  std::vector<int> changed_vars;
  bool values_integral = true;
  Tableau tableau;
  bool initialized = false;
  bool check_called = false;
  bool inconsistent = false;
  int deduction_level = 0;
  std::size_t pivoting_greedy_threshold = 0;
  std::size_t auto_greedy_threshold = 20;
  std::vector<int> conflict;
  hsh::HashSet<int> equations;
  hsh::HashMap<int, RangeConstraint> constraints;
  std::vector<std::pair<int, int>> constraint_stack;
  std::size_t num_pushed = 0;
  std::vector<int> disequalities;
  std::vector<std::vector<int>> var_constraints;
  // Beside each list of var_constraints, its constraints by kind (LOWER,
  // EQUAL, UPPER, DISEQ) and bound; a value of `constraints` stays in place
  // until it is erased. Built by the first push that derives implications
  // (empty before), so that a solver that derives none tells in constant
  // time.
  std::vector<std::array<BoundIndex, 4>> bound_index;
  std::uint64_t num_told_bounds = 0;
  std::vector<BoundIndex::Item> implied_scratch;
  std::vector<BoundIndex::Item> implied_merge;
  std::vector<char> var_constraints_present;
  std::size_t num_var_constraints = 0;
  std::vector<ImplicationRecord> implications;
  std::size_t num_reported_implications = 0;
  std::size_t num_implications = 0;
  VarSet row_scratch;
  VarSet touched_rows;
  hsh::HashMap<int, QNumber> model_values;
  unsigned num_pivots = 0;
  std::vector<int> violated_basics;
  QNumber pivot_coeff;
  bool remove_unconstrained = true;
  VarSet interface_vars;
  bool proof_logging;
  hsh::HashMap<int, LaHyp*> hyp_proofs;
  std::vector<std::pair<int, LaProof*>> implication_proofs;
  LaProof* conflict_proof = nullptr;
  hsh::HashMap<int, DNumber> abstract_value_cache;
  const TerminationTest* termination_test = nullptr;
  std::vector<int> next_violated;
  std::vector<int> model_bound_vars;

private:
  void do_tell_bound(int id, int var, const DNumber& b, int kind);
  void build_bound_index();
  void reevaluate_rows(const std::vector<int>& restored, const Equation& e);
  bool out_of_bounds(int x, const DNumber& v);
  void mark_violated(int x);
  void unmark_violated(int x);
  ImplicationRecord& new_implication(int id);
  void pop_bound_entry(int x);
  void separate_disequalities(const std::vector<Equation>& model_diseqs,
                              std::vector<int>& bound_vars);
  void choose_disequality_sides(std::vector<int>& bound_vars, const DNumber& eps);
  bool equation_holds_exactly(const Equation& e, ValueMap& m);
  void set_conflict_proof(LaProof* p);
};

} // namespace qrx::la
