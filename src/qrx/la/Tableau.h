// The rows of the simplex in solved form: each basic variable has one row
// over non-basic variables, and each non-basic variable in some row has a
// column, the set of basic variables whose rows contain it. The tableau
// owns a copy of every equation it is given, builds the rows lazily (all
// at once on the first check, one by one afterwards), pivots, and can take
// variables out of the rows (elimination) and bring them back on demand.
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/la/Equation.h"
#include "qrx/la/VarSet.h"

#include <list>
#include <string>
#include <utility>
#include <vector>

namespace qrx::la {

class Tableau {
public:
  explicit Tableau(int trace_level) : trace_level(trace_level) {}
  Tableau(const Tableau&) = delete;
  Tableau& operator=(const Tableau&) = delete;

  // Stores a copy; with build_now, makes it a row at once (variables that
  // come back from elimination are appended to `restored`).
  void add_equation(const Equation& e, bool build_now, std::vector<int>* restored = nullptr);
  void do_add_equation(Equation* e, std::vector<int>* restored);
  // Builds every stored row once; always true.
  bool check();
  Equation* remove_row(int basic);
  void substitute_var(int v, const Equation& row);
  void pivot(int leaving, int entering);
  void eliminate_variables(const VarSet& vars);
  void uneliminate(int v, std::vector<int>* restored);
  const Equation& get_eliminated_equation(int v) const;
  bool is_eliminated(int v) const { return elim_index.find(v) != elim_index.end(); }
  // Takes v and its row out for good; the former basic variable of the row
  // v was pivoted into, or −1.
  int remove_variable(int v);
  std::vector<int> get_all_variables() const;
  std::size_t get_num_variables() const;
  VarSet::const_iterator column_begin(int v) const { return column(v).begin(); }
  VarSet::const_iterator column_end(int v) const { return column(v).end(); }
  const VarSet& column(int v) const;
  bool is_basic(int v) const { return rows.contains(v); }
  const Equation& row(int v) const { return *rows.get(v); }
  std::string to_str() const;

  int trace_level;
  VarMap<Equation*, true, true> rows;
  hsh::HashMap<int, VarSet> cols;
  std::vector<std::pair<int, Equation*>> eliminated;
  hsh::HashMap<int, std::size_t> elim_index;
  bool eliminated_integral = true;

private:
  VarSet& get_column(int v) { return cols[v]; }
  void erase_from_column(int col, int basic);
  int shortest_row_of_column(int v) const;
  // The most row entries the elimination of one variable may rewrite.
  static constexpr std::size_t kMaxEliminationRewrite = 256;
  void note_eliminated(int v, Equation* row);

  std::list<Equation> equations;
  hsh::HashMap<const Equation*, std::list<Equation>::iterator> equation_nodes;
  bool built = false;
  std::vector<int> cancelled_scratch;
  std::vector<Equation::VarCoeff> coeff_scratch;
  std::vector<int> to_substitute;
  std::vector<int> to_restore;
  VarSet empty_column;
};

} // namespace qrx::la
