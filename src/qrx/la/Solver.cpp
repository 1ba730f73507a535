// The simplex's data: told equations and bounds, their retraction, and the
// values kept in step with the rows.
#include "qrx/la/Solver.h"

#include "qrx/la/RetractionOrder.h"

#include <algorithm>
#include <sstream>

namespace qrx::la {

// Every entry carries both bounds, but its constraint explains only the side it was pushed for.
// The newest entry of the lower kind is therefore the reason; -1 means no lower bound was pushed.
int VariableBounds::lower_reason() const {
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (!it->is_upper) return it->constraint;
  return -1;
}

int VariableBounds::upper_reason() const {
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    if (it->is_upper) return it->constraint;
  return -1;
}

// Lists the newest entry first, each as constraint, 1 for an upper or 0 for a lower bound, then
// both bounds in force at that point.
std::string VariableBounds::to_str() const {
  std::ostringstream s;
  s << "{ ";
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    s << "<" << it->constraint << "," << (it->is_upper ? 1 : 0) << "," << it->lower << ","
      << it->upper << "> ; ";
  std::string t = s.str();
  t.resize(t.size() - 2);
  return t + "} ";
}

Solver::Solver(bool logging, int level)
    : trace_level(level), tableau(level), proof_logging(logging) {}

// Without proof logging there are no references to give back. With it, the solver holds one on the
// conflict, on each hypothesis and on each implication proof.
Solver::~Solver() {
  if (!proof_logging) return;
  proof::release(conflict_proof);
  for (auto& h : hyp_proofs)
    proof::release(h.second);
  for (auto& p : implication_proofs)
    proof::release(p.second);
}

// Growth may move the storage, so the reference should not be kept across another call for a
// larger variable.
VariableBounds& Solver::ensure_var_bounds(int x) {
  const auto k = static_cast<std::size_t>(x);
  if (k >= bounds.size()) bounds.resize(std::max(k + 1, 2 * bounds.size()));
  return bounds[k];
}

// Asking for the list already marks the variable as constrained and counts it, even while the list
// is empty. retract_bound takes the mark back when the last constraint goes.
std::vector<int>& Solver::constraints_on(int x) {
  const auto k = static_cast<std::size_t>(x);
  if (k >= var_constraints.size()) {
    const std::size_t n = std::max(k + 1, 2 * var_constraints.size());
    var_constraints.resize(n);
    // An empty bound_index means the index is not in use; once used, it has to grow along with the
    // lists.
    if (!bound_index.empty()) bound_index.resize(n);
    var_constraints_present.resize(n, 0);
  }
  if (var_constraints_present[k] == 0) {
    var_constraints_present[k] = 1;
    ++num_var_constraints;
  }
  return var_constraints[k];
}

bool Solver::initialize() {
  // The flag is set before the work, so later calls change nothing; variables and equations that
  // come later are fitted in by the tell functions.
  if (initialized) return true;
  initialized = true;
  tableau.check();
  const std::vector<int> vars = tableau.get_all_variables();
  // Room for the largest variable (the variables need not be numbered
  // densely); existing stacks are kept.
  int top = 0;
  for (int v : vars)
    top = std::max(top, v);
  const std::size_t n = static_cast<std::size_t>(top) + 1;
  if (bounds.size() < n) bounds.resize(n);
  if (values.size() < n) values.resize(n);
  if (saved_values.size() < n) saved_values.resize(n);
  VarSet unconstrained;
  // Variables that no told constraint mentions need not take part in the search. Their rows are
  // set aside and come back when a bound is told on them.
  if (remove_unconstrained) {
    for (int v : vars) {
      const auto k = static_cast<std::size_t>(v);
      if (k >= var_constraints.size() || var_constraints[k].empty()) unconstrained.insert(v);
    }
  }
  const std::size_t e = vars.size() - unconstrained.size();
  // The threshold is the number of remaining variables, but at least 20: 5 give 20, and 35 give
  // 35.
  auto_greedy_threshold = e >= 21 ? e : 20;
  tableau.eliminate_variables(unconstrained);
  return true;
}

// Records the bound as inactive; telling it does not yet restrict the variable. The kind starts at
// 1, since kind - 1 selects the half of the index.
void Solver::do_tell_bound(int id, int var, const DNumber& b, int kind) {
  RangeConstraint& r = constraints[id];
  r.var = var;
  r.bound = b;
  r.flags = static_cast<std::uint8_t>(kind | RangeConstraint::INACTIVE);
  r.told = num_told_bounds++;
  constraints_on(var).push_back(id);
  if (!bound_index.empty())
    bound_index[static_cast<std::size_t>(var)][static_cast<std::size_t>(kind - 1)].insert(&r, id);
  // An eliminated variable has to return to the tableau before a bound on it can matter, and its
  // values are stale until its row is evaluated again.
  if (tableau.is_eliminated(var)) {
    std::vector<int> restored;
    tableau.uneliminate(var, &restored);
    reevaluate_rows(restored, tableau.row(var));
  }
}

// Recomputes the current and the saved assignment separately, each from its own map, so that both
// satisfy the returned rows.
void Solver::reevaluate_rows(const std::vector<int>& restored, const Equation& e) {
  for (int r : restored) {
    values[r] = eval_equation(tableau.row(r), values, true);
    saved_values[r] = eval_equation(tableau.row(r), saved_values, true);
    changed_vars.push_back(r);
  }
  const int b = e.get_basic_var();
  if (b > 0) {
    values[b] = eval_equation(e, values, true);
    saved_values[b] = eval_equation(e, saved_values, true);
    changed_vars.push_back(b);
  }
  auto_greedy_threshold = std::max(auto_greedy_threshold, tableau.get_num_variables());
}

// An equation told during a conflict is dropped without recording its id, and a repeated id is
// ignored. Values are computed only once the solver is initialized.
void Solver::tell_equation(int id, const Equation& e) {
  if (inconsistent) return;
  if (!equations.insert(id).second) return;
  std::vector<int> restored;
  tableau.add_equation(e, initialized, &restored);
  if (initialized) reevaluate_rows(restored, tableau.row(e.get_basic_var()));
}

// With skip_basic the sum of the other terms is the value of the basic variable: for b = 2x + 3y
// with x = 1 and y = 2 it is 8. A variable beyond the map counts as zero.
DNumber Solver::eval_equation(const Equation& e, const ValueMap& m, bool skip_basic) const {
  DNumber sum;
  const int basic = skip_basic ? e.get_basic_var() : -1;
  for (const Equation::VarCoeff& c : e.monomials()) {
    if (c.var == basic) continue;
    if (static_cast<std::size_t>(c.var) >= m.size()) continue;
    sum += m.get(c.var) * c.coeff;
  }
  return sum;
}

// A value equal to its bound is still inside.
bool Solver::out_of_bounds(int x, const DNumber& v) {
  const VariableBounds::Entry& t = ensure_var_bounds(x).top();
  return DNumber::compare(v, t.lower) < 0 || DNumber::compare(v, t.upper) > 0;
}

// A sorted list without duplicates, so marking twice is harmless and the smallest violated
// variable stands first.
void Solver::mark_violated(int x) {
  auto it = std::lower_bound(violated_basics.begin(), violated_basics.end(), x);
  if (it == violated_basics.end() || *it != x) violated_basics.insert(it, x);
}

void Solver::unmark_violated(int x) {
  auto it = std::lower_bound(violated_basics.begin(), violated_basics.end(), x);
  if (it != violated_basics.end() && *it == x) violated_basics.erase(it);
}

// Sets both assignments of x, which must not be basic, and evaluates the rows containing it in
// full, since basic values are defined by their rows.
void Solver::set_nonbasic_value(int x, const DNumber& v, const DNumber& saved) {
  values[x] = v;
  saved_values[x] = saved;
  for (int r : tableau.column(x)) {
    const Equation& row = tableau.row(r);
    values[r] = eval_equation(row, values, true);
    saved_values[r] = eval_equation(row, saved_values, true);
    const DNumber& sv = saved_values.get(r);
    // A single fractional value or one with a delta part settles the flag, which is only ever
    // cleared here.
    if (values_integral && (!sv.delta().is_zero() || !sv.rational().is_integer()))
      values_integral = false;
    if (out_of_bounds(r, values.get(r))) mark_violated(r);
  }
}

void Solver::update(int x, const DNumber& w, ValueMap& m) {
  // The difference must be taken before m[x] is overwritten. Each row moves by it times its
  // coefficient: raising x from 1 to 4 with coefficient 2 adds 6, which spares a full evaluation.
  const DNumber d = w - m[x];
  for (int r : tableau.column(x)) {
    const QNumber& a = tableau.row(r).get_coeff(x);
    m[r] += d * a;
    changed_vars.push_back(r);
    if (out_of_bounds(r, m.get(r)))
      mark_violated(r);
    else
      unmark_violated(r);
  }
  m[x] = w;
  changed_vars.push_back(x);
}

void Solver::retract_equation(int id, int slack) {
  // Eliminated variables whose saved rows mention the slack come back
  // first: those rows would otherwise keep a variable whose definition is
  // gone, and the models computed from them would break the constraints.
  std::vector<int> back;
  for (std::size_t i = 0; i < tableau.eliminated.size(); ++i) {
    const auto& [v, row] = tableau.eliminated[i];
    // A variable can have outdated entries in the list; only the one its index points to counts.
    // The variables are collected first because restoring them changes the list being scanned.
    auto cur = tableau.elim_index.find(v);
    if (v != slack && cur != tableau.elim_index.end() && cur->second == i &&
        !row->get_coeff(slack).is_zero())
      back.push_back(v);
  }
  for (int v : back) {
    // Restoring one variable may already have brought back another of the collected ones.
    if (!tableau.is_eliminated(v)) continue;
    std::vector<int> restored;
    tableau.uneliminate(v, &restored);
    reevaluate_rows(restored, tableau.row(v));
  }
  const int b = tableau.remove_variable(slack);
  unmark_violated(slack);
  // A positive b is a variable that left the basis with the slack. A nonbasic value has to lie
  // within its bounds, so both assignments are clamped: 7 under an upper bound of 5 becomes 5.
  if (b > 0) {
    unmark_violated(b);
    const DNumber& l = lower_bound(b);
    const DNumber& u = upper_bound(b);
    DNumber v = values[b];
    DNumber sv = saved_values[b];
    bool changed = false;
    for (DNumber* p : {&v, &sv}) {
      if (DNumber::compare(*p, l) < 0) {
        *p = l;
        changed = true;
      } else if (DNumber::compare(*p, u) > 0) {
        *p = u;
        changed = true;
      }
    }
    // Moving b changes the rows that contain it, so they are evaluated again.
    if (changed) set_nonbasic_value(b, v, sv);
  }
  equations.erase(id);
  // The slack's number may be used again, and its next owner must not inherit old values.
  saved_values[slack] = DNumber();
  values[slack] = DNumber();
}

// Zeroes the values from first up to, but not including, end. Basic, eliminated and constrained
// variables and those in some row are passed over, because changing them alone would break a row
// or a bound.
void Solver::reset_free_values(int first, int end) {
  const int top = static_cast<int>(std::min(values.size(), saved_values.size()));
  for (int x = std::max(first, 1); x < std::min(end, top); ++x) {
    if (tableau.is_basic(x) || tableau.is_eliminated(x) || has_constraints_on(x) ||
        !tableau.column(x).empty())
      continue;
    values[x] = DNumber();
    saved_values[x] = DNumber();
  }
}

void Solver::retract_bound(int id) {
  RangeConstraint& r = constraints.find(id)->second;
  const int x = r.var;
  // An implied constraint has exactly one live record: the flag goes with
  // the record's pop.
  if (r.has(RangeConstraint::IMPLIED))
    for (std::size_t i = num_implications; i-- > 0;)
      if (implications[i].implied == id) {
        // The record is blanked rather than erased, since implication_proofs is addressed by the
        // same position.
        implications[i].implied = 0;
        if (proof_logging && i < implication_proofs.size()) implication_proofs[i].first = 0;
        break;
      }
  std::vector<int>& list = constraints_on(x);
  // The index entry is removed through the record itself, so this has to happen before the record
  // is erased below.
  if (!bound_index.empty())
    bound_index[static_cast<std::size_t>(x)][static_cast<std::size_t>(r.kind() - 1)].erase(r);
  // The newest told constraint on x as a rule; an older one (a constraint
  // the integer layer no longer needs) is looked for.
  if (list.back() == id) {
    list.pop_back();
  } else {
    // Only a constraint off the stack may leave from below the newest on
    // its variable (the integer layer's superseded ones, in any order): a
    // pop would find a pushed one gone.
    if (std::any_of(constraint_stack.begin(), constraint_stack.end(),
                    [id](const std::pair<int, int>& e) { return e.first == id; }))
      retraction_out_of_order("la::Solver::retract_bound", id);
    list.erase(std::find(list.begin(), list.end(), id));
  }
  // Without constraints x has no bound left to respect. A nonbasic x goes back to zero, and its
  // rows follow.
  if (list.empty()) {
    std::vector<int>().swap(list);
    var_constraints_present[static_cast<std::size_t>(x)] = 0;
    --num_var_constraints;
    if (!tableau.is_basic(x)) set_nonbasic_value(x, DNumber(), DNumber());
  }
  constraints.erase(id);
  if (proof_logging) {
    auto it = hyp_proofs.find(id);
    if (it != hyp_proofs.end()) {
      LaHyp* h = it->second;
      // The map entry goes before the reference is released, so the table never holds a pointer to
      // a deleted node.
      hyp_proofs.erase(id);
      proof::release(h);
    }
  }
}

} // namespace qrx::la
