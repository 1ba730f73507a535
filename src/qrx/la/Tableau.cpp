/*
 * Keeps linear equations in solved form, where a basic variable occurs in its own row and in no
 * other. Stored equations become rows on the first check(); later ones are first rewritten over
 * the non-basic variables. Elimination and removal rest on pivot(): a non-basic variable is made
 * basic in its shortest row, and that row is then taken out. rows and cols mirror each other, so a
 * change to a row must also update the columns of its variables. The row pointers refer to nodes
 * of the equations list, which owns them.
 */
#include "qrx/la/Tableau.h"

#include <algorithm>

namespace qrx::la {

void Tableau::add_equation(const Equation& e, bool build_now, std::vector<int>* restored) {
  equations.push_back(e);
  auto pos = std::prev(equations.end());
  // List nodes do not move, so the address of the copy can serve as the row pointer and as the key
  // by which remove_variable() finds the node again.
  equation_nodes[&*pos] = pos;
  if (build_now) do_add_equation(&*pos, restored);
}

// p must not occur in the present rows, since nothing here substitutes it there. While check() is
// building, rows go in unchanged, so the stored equations must not name one another's basic
// variables.
void Tableau::do_add_equation(Equation* e, std::vector<int>* restored) {
  const int p = e->get_basic_var();
  if (built) {
    std::vector<int> substitute;
    std::vector<int> restore;
    for (const Equation::VarCoeff& m : e->monomials()) {
      if (p > 0 && m.var == p) continue;
      if (is_basic(m.var)) {
        substitute.push_back(m.var);
      } else if (is_eliminated(m.var)) {
        substitute.push_back(m.var);
        restore.push_back(m.var);
      }
    }
    // Newest elimination first: a saved row can name variables eliminated after its own, but not
    // before. In the other order the recursive call would restore the newer variable itself, and
    // this loop would then look up an index already erased.
    std::sort(restore.begin(), restore.end(), [&](int a, int b) {
      return elim_index.find(a)->second > elim_index.find(b)->second;
    });
    if (restored != nullptr) restored->insert(restored->end(), restore.begin(), restore.end());
    for (int v : restore) {
      do_add_equation(eliminated[elim_index.find(v)->second].second, restored);
      // The entry in eliminated stays, so the positions held by elim_index remain right.
      elim_index.erase(v);
    }
    for (int r : substitute)
      e->substitute_var(r, *rows.get(r), nullptr);
  }
  rows[p] = e;
  for (const Equation::VarCoeff& m : e->monomials())
    if (m.var >= 1 && m.var != p) get_column(m.var).insert(p);
}

bool Tableau::check() {
  if (built) return true;
  int top = 0;
  for (const Equation& e : equations)
    top = std::max(top, e.get_basic_var());
  rows.reserve(static_cast<std::size_t>(top) + 1);
  for (Equation& e : equations)
    do_add_equation(&e, nullptr);
  built = true;
  return true;
}

void Tableau::erase_from_column(int col, int basic) {
  auto it = cols.find(col);
  if (it == cols.end()) return;
  it->second.erase(basic);
  // Variables that have left the rows must not linger in cols, because get_all_variables() and
  // get_num_variables() count its keys.
  if (it->second.empty()) cols.erase(col);
}

Equation* Tableau::remove_row(int basic) {
  Equation* row = rows.get(basic);
  for (const Equation::VarCoeff& m : row->monomials())
    if (m.var > 0 && m.var != basic) erase_from_column(m.var, basic);
  rows.remove(basic);
  return row;
}

void Tableau::substitute_var(int v, const Equation& row) {
  auto it = cols.find(v);
  if (it == cols.end()) return;
  // The rows of v are about to take on the variables of row, so v's column is merged into theirs
  // first and cancellations are undone below. With v in rows 4 and 7, a column {7, 9} of variable
  // 2 becomes {4, 7, 9}, then {4, 9} if 2 cancels in row 7.
  for (const Equation::VarCoeff& m : row.monomials()) {
    if (m.var > 0 && m.var != v) {
      VarSet& target = get_column(m.var);
      // The table may have grown: look the column of v up again.
      target.merge(cols.find(v)->second);
    }
  }
  const VarSet members = cols.find(v)->second;
  for (int r : members) {
    cancelled_scratch.clear();
    coeff_scratch.clear();
    rows.get(r)->substitute_var(v, row, &cancelled_scratch, coeff_scratch);
    for (int c : cancelled_scratch)
      erase_from_column(c, r);
  }
  cols.erase(v);
}

void Tableau::pivot(int leaving, int entering) {
  // Taken out before the substitution, so that the column of entering no longer names this row and
  // it is not substituted into itself.
  Equation* row = remove_row(leaving);
  row->change_basic_var(entering);
  substitute_var(entering, *row);
  rows[entering] = row;
  for (const Equation::VarCoeff& m : row->monomials())
    if (m.var > 0 && m.var != entering) get_column(m.var).insert(entering);
}

int Tableau::shortest_row_of_column(int v) const {
  int best = -1;
  std::size_t best_len = 0;
  for (int r : column(v)) {
    const std::size_t len = rows.get(r)->size();
    if (best < 0 || len < best_len) {
      best = r;
      best_len = len;
    }
  }
  return best;
}

void Tableau::note_eliminated(int v, Equation* row) {
  elim_index[v] = eliminated.size();
  eliminated.emplace_back(v, row);
  if (eliminated_integral) {
    for (const Equation::VarCoeff& m : row->monomials()) {
      if (!m.coeff.is_integer()) {
        eliminated_integral = false;
        break;
      }
    }
  }
}

void Tableau::eliminate_variables(const VarSet& vars) {
  eliminated.reserve(eliminated.size() + vars.size());
  for (int a : vars) {
    if (is_basic(a)) {
      note_eliminated(a, remove_row(a));
      continue;
    }
    if (column(a).empty()) continue;
    const int c = shortest_row_of_column(a);
    if (c < 1) continue;
    // Pivoting a out rewrites every other row of its column: a variable
    // whose rows are already long stays (a free variable), so that a chain
    // of such variables does not grow and rewrite ever longer rows (which
    // made the elimination quadratic in the chain's length).
    std::size_t touched = 0;
    // With rows of 60, 100 and 150 entries, the first is pivoted and 250 entries count as touched,
    // which is within the limit.
    for (int r : column(a))
      if (r != c) touched += rows.get(r)->size();
    if (touched > kMaxEliminationRewrite) continue;
    pivot(c, a);
    note_eliminated(a, remove_row(a));
  }
}

void Tableau::uneliminate(int v, std::vector<int>* restored) {
  do_add_equation(eliminated[elim_index.find(v)->second].second, restored);
  elim_index.erase(v);
}

// The row as it was when v was eliminated; it can name variables that were eliminated or became
// basic since.
const Equation& Tableau::get_eliminated_equation(int v) const {
  return *eliminated[elim_index.find(v)->second].second;
}

int Tableau::remove_variable(int v) {
  int result = -1;
  if (!built) {
    // Only stored so far: the equation of v goes, so that a later variable
    // with the same number does not meet it when the rows are built.
    for (auto it = equations.begin(); it != equations.end(); ++it) {
      if (it->get_basic_var() != v) continue;
      equation_nodes.erase(&*it);
      equations.erase(it);
      break;
    }
    return -1;
  }
  if (is_eliminated(v)) {
    // Its saved row goes with it, so that a later variable with the same
    // number never brings it back.
    elim_index.erase(v);
    return -1;
  }
  if (!is_basic(v)) {
    if (column(v).empty()) return -1;
    const int r = shortest_row_of_column(v);
    if (r <= 0) return -1;
    // v takes over row r, and r becomes non-basic; the caller learns of this through the result.
    pivot(r, v);
    result = r;
  }
  Equation* row = remove_row(v);
  auto node = equation_nodes.find(row);
  if (node != equation_nodes.end()) {
    equations.erase(node->second);
    equation_nodes.erase(row);
  }
  return result;
}

// Basic variables come in increasing order, then the others in the order of the hash table. Solved
// form keeps the two groups disjoint, so none appears twice.
std::vector<int> Tableau::get_all_variables() const {
  std::vector<int> out;
  out.reserve(rows.num_present() + cols.size());
  for (std::size_t v = 0; v < rows.size(); ++v)
    if (rows.contains(static_cast<int>(v))) out.push_back(static_cast<int>(v));
  for (const auto& c : cols)
    out.push_back(c.first);
  return out;
}

std::size_t Tableau::get_num_variables() const {
  return rows.num_present() + cols.size();
}

const VarSet& Tableau::column(int v) const {
  auto it = cols.find(v);
  return it == cols.end() ? empty_column : it->second;
}

std::string Tableau::to_str() const {
  std::string s = "ROWS:\n";
  for (std::size_t v = 0; v < rows.size(); ++v) {
    if (!rows.contains(static_cast<int>(v))) continue;
    const Equation* row = rows.get(static_cast<int>(v));
    s += "s: " + std::to_string(v) + " <--> " + (row != nullptr ? row->to_str(false) : " NULL! ") +
         "\n";
  }
  return s + "\nCOLS:\n";
}

} // namespace qrx::la
