// Tableau and pivot statistics, and the full dump of the simplex state.
#include "qrx/la/Solver.h"

#include <ostream>
#include <sstream>

namespace qrx::la {

namespace {

// Formats with the stream's defaults, so a double keeps six significant digits: 10.0 / 3 becomes
// "3.33333".
template <class T> std::string text(const T& v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

} // namespace

void Solver::get_stats(std::vector<std::pair<std::string, std::string>>& out) const {
  const std::vector<int> vars = tableau.get_all_variables();
  std::size_t rows = 0, total = 0, longest = 0;
  // Runs over the slots of rows, not over the rows themselves: size() counts absent indices too,
  // so contains() has to filter them.
  for (std::size_t v = 0; v < tableau.rows.size(); ++v) {
    if (!tableau.rows.contains(static_cast<int>(v))) continue;
    const std::size_t len = tableau.row(static_cast<int>(v)).size();
    ++rows;
    total += len;
    longest = std::max(longest, len);
  }
  out.emplace_back("num tableau rows", text(rows));
  out.emplace_back("num tableau variables", text(vars.size()));
  // Without rows the average would divide by zero, so an empty tableau reports just the two counts
  // above. Otherwise, rows of 3 and 5 entries give an average of 4 and a maximum of 5.
  if (rows == 0) return;
  out.emplace_back("avg tableau row length",
                   text(static_cast<double>(total) / static_cast<double>(rows)));
  out.emplace_back("max tableau row length", text(longest));
  out.emplace_back("num pivot operations", text(num_pivots));
}

std::ostream& Solver::dump_debug_status(std::ostream& out) {
  const std::vector<int> vars = tableau.get_all_variables();
  std::vector<int> basics, params;
  for (std::size_t v = 0; v < tableau.rows.size(); ++v)
    if (tableau.rows.contains(static_cast<int>(v))) basics.push_back(static_cast<int>(v));
  // The list holds basic variables too; what passes the test has a column but no row, so basics
  // and params share no variable.
  for (int v : vars)
    if (!tableau.is_basic(v)) params.push_back(v);
  out << "\n\nLA SOLVER, BEGIN DEBUG STATUS\n";
  out << "TABLEAU:\n" << tableau.to_str() << "\n";
  auto value_lines = [&](const std::vector<int>& vs) {
    for (int v : vs)
      out << "x" << v << ": " << values[v] << ", saved: " << saved_values[v] << "\n";
  };
  auto bound_lines = [&](const std::vector<int>& vs) {
    for (int v : vs)
      out << "x" << v << ": " << ensure_var_bounds(v).to_str() << "\n";
  };
  out << "\nVAR VALUES:\nBASIC:\n";
  value_lines(basics);
  out << "\nPARAMETRIC:\n";
  value_lines(params);
  out << "\nVAR BOUNDS:\nBASIC:\n";
  bound_lines(basics);
  out << "\nPARAMETRIC:\n";
  bound_lines(params);
  out << "\nCONSTRAINTS ON STACK:\n";
  // Walked from the back, so the entry pushed last is printed first.
  for (auto it = constraint_stack.rbegin(); it != constraint_stack.rend(); ++it)
    out << it->first << ", " << it->second << "\n";
  out << "\nLA SOLVER, END DEBUG STATUS\n" << std::endl;
  return out;
}

} // namespace qrx::la
