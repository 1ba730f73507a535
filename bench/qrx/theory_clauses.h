// Clauses over theory literals, shared by the benchmarks that run a theory
// through the CDCL engine: their SMT-LIB assertions for the peer, and the
// same clauses given to the engine.
#pragma once

#include "qrx/dpll/DpllSolver.h"
#include "qrx/terms/TheoryLit.h"

#include <functional>
#include <string>
#include <vector>

namespace bench_support {

using TheoryClauses = std::vector<std::vector<qrx::TheoryLit>>;

// One "(assert (or ...))" line per clause; print_atom appends an atom's
// SMT-LIB text.
inline void
append_smt_assertions(std::string& s, const TheoryClauses& clauses,
                      const std::function<void(const qrx::Term_*, std::string&)>& print_atom) {
  for (const auto& c : clauses) {
    s += "(assert (or";
    for (qrx::TheoryLit l : c) {
      s += l.negated() ? " (not " : " ";
      print_atom(l.atom(), s);
      if (l.negated()) s += ')';
    }
    s += "))\n";
  }
}

// Each atom becomes an engine variable, each clause a problem clause.
inline void load_clauses(qrx::DpllSolver& engine, const TheoryClauses& clauses) {
  for (const auto& c : clauses) {
    std::vector<qrx::dpll::Lit> lits;
    for (qrx::TheoryLit l : c) {
      int v = -1;
      engine.make_proxy(l.atom(), &v);
      lits.push_back(qrx::dpll::mk_lit(v, l.negated()));
    }
    engine.add_clause_inplace(lits, false, false);
  }
}

} // namespace bench_support
