// Text dumps of the trail and of the per-variable arrays, for debugging.
#include "qrx/dpll/DpllSolver.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermOutput.h"

#include <fstream>
#include <iostream>

namespace qrx {

namespace {
// Any byte other than 0 and 1 counts as undefined, so 3 prints l_Undef as well.
const char* lbool_text(lbool b) {
  return b == l_True ? "l_True" : b == l_False ? "l_False" : "l_Undef";
}
} // namespace

// Prints the trail level by level. The index i runs on across the levels: level d ends where
// trail_lim_[d] starts the next, and the last one at the end of the trail. With limits 2 and 5 and
// eight literals, level 0 has positions 0-1, level 1 has 2-4 and level 2 has 5-7.
std::ostream& DpllSolver::dump_trail(std::ostream& out, bool with_terms_only) {
  std::size_t i = 0;
  for (int d = 0; d <= decision_level(); ++d) {
    out << "----- " << d << " -----\n";
    const std::size_t end = d < decision_level()
                                ? static_cast<std::size_t>(trail_lim_[static_cast<std::size_t>(d)])
                                : trail_.size();
    for (; i < end; ++i) {
      const Lit l = trail_[i];
      const int v = dpll::var(l);
      const Term_* t = var_term(v);
      if (with_terms_only && t == nullptr) continue;
      out << (dpll::sign(l) ? "~" : " ") << v << ": ";
      if (t != nullptr && tm_ != nullptr)
        out << outshallowterm(*tm_, t);
      else
        out << "<NULL>";
      // Literals without a reason, such as decisions, get no arrow.
      if (reason_[v] != nullptr) out << " <- " << *reason_[v];
      out << "\n";
    }
  }
  out << "\n";
  out.flush();
  return out;
}

std::ostream& DpllSolver::dump_trail(bool with_terms_only) {
  return dump_trail(std::cout, with_terms_only);
}

// Prints one block per variable, assigned or not. A 0 as reason or term stands for a null pointer.
std::ostream& DpllSolver::debug_dump(std::ostream& out) {
  out << "BEGIN DPLL DUMP\n  BEGIN VARS\n";
  for (int x = 0; x < next_var(); ++x) {
    const Term_* t = var_term(x);
    out << "  --- " << x << " ---\n"
        << "  reason: " << (reason_[x] != nullptr ? reason_[x]->id() : 0) << "\n"
        << "  assigns: " << lbool_text(assigns_[x]) << "\n"
        << "  level: " << level_[x] << "\n"
        << "  term: " << (t != nullptr ? t->get_id() : 0) << "\n"
        << "  activity: " << activity_[x] << "\n"
        << "  trail_pos: " << trail_pos_[x] << "\n"
        << "  polarity: " << lbool_text(polarity_[x]) << "\n";
  }
  out << "  END VARS\nEND DPLL DUMP\n";
  out.flush();
  return out;
}

std::ostream& DpllSolver::debug_dump() {
  return debug_dump(std::cout);
}

// Replaces the content of an existing file; when the file cannot be opened, nothing is written and
// no error is raised.
void DpllSolver::debug_dump(const char* file_name) {
  std::ofstream f(file_name, std::ios::out | std::ios::trunc);
  if (f) debug_dump(f);
}

} // namespace qrx
