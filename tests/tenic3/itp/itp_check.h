// Independent checks of the interpolation tests: AIG formulas decided by a
// plain MiniSat solve, supports by variable index, and the three conditions
// of an interpolant (A implies I, I and B unsatisfiable, I over shared
// variables only).
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tenic3/aig/AigManager.h"
#include "tenic3/cnf/CnfConv.h"
#include "tenic3/sat/SatSolver.h"

namespace tenic3_test {

// True when the formula of m is satisfiable (a fresh "minisat" solver).
inline bool aig_satisfiable(tenic3::AigManager& m, unsigned long f) {
  std::unique_ptr<tenic3::SatSolver> s(
      tenic3::SatSolverFactory::get("minisat")->new_satsolver(false));
  tenic3::CnfConv conv(&m, s.get(), true, false, false);
  return s->solve({conv.clausify(f)});
}

// The variable indices of the leaves in the cone of f (the constant left out).
inline std::set<int> aig_support(unsigned long f) {
  using tenic3::AigManager;
  std::set<int> vars;
  std::set<unsigned long> seen;
  std::vector<unsigned long> stack{AigManager::aig_positive(f)};
  while (!stack.empty()) {
    const unsigned long n = stack.back();
    stack.pop_back();
    if (!seen.insert(n).second) continue;
    if (AigManager::aig_is_leaf(n)) {
      if (AigManager::aig_var_index(n) != 0) vars.insert(AigManager::aig_var_index(n));
      continue;
    }
    stack.push_back(AigManager::aig_positive(AigManager::aig_node(n)->left));
    stack.push_back(AigManager::aig_positive(AigManager::aig_node(n)->right));
  }
  return vars;
}

inline bool aig_equivalent(tenic3::AigManager& m, unsigned long x, unsigned long y) {
  using tenic3::AigManager;
  return !aig_satisfiable(m, m.aig_and(x, AigManager::aig_not(y))) &&
         !aig_satisfiable(m, m.aig_and(AigManager::aig_not(x), y));
}

// "" when itp is an interpolant of a against b in m over the variables
// `shared`, else which condition fails.
inline std::string interpolant_fault(tenic3::AigManager& m, unsigned long a, unsigned long b,
                                     unsigned long itp, const std::set<int>& shared) {
  using tenic3::AigManager;
  if (aig_satisfiable(m, m.aig_and(a, AigManager::aig_not(itp)))) return "A does not imply I";
  if (aig_satisfiable(m, m.aig_and(itp, b))) return "I and B are satisfiable";
  for (int v : aig_support(itp))
    if (!shared.count(v)) return "I mentions unshared v" + std::to_string(v);
  return "";
}

} // namespace tenic3_test
