// Test-only helpers for bit-blasting: a clause sink over the CDCL engine
// and a checker that reads a term's value from the engine's model.
#pragma once

#include "qrx/bv/BvLit.h"
#include "qrx/bv/WordClausifierInterface.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/infrastructure/Configuration.h"
#include "qrx/terms/TermManager.h"

#include <cstdint>
#include <map>
#include <vector>

namespace qrx_test {

using qrx::bv::BvLit;

// Feeds the engine; counts the clauses it was handed and, when asked,
// answers proxies of atoms with variables of its own.
class EngineSink : public qrx::bv::ClauseSink {
public:
  explicit EngineSink(qrx::DpllSolver& engine) : engine_(engine) {}
  BvLit new_atom() override { return engine_.new_var() + 2; }
  bool get_proxy(const qrx::Term_* atom, BvLit* out) override {
    if (!proxies) return false;
    auto it = proxy_.find(atom);
    if (it == proxy_.end()) it = proxy_.emplace(atom, new_atom()).first;
    *out = it->second;
    return true;
  }
  void add_clause() override {
    ++clauses;
    sizes.push_back(int(clause.size()));
    std::vector<int> lits;
    bool satisfied = false;
    for (BvLit l : clause) {
      if (l == 1) satisfied = true;
      if (l != 1 && l != -1) lits.push_back(qrx::bv::bvlit_to_dpll(l));
    }
    clause.clear();
    if (!satisfied) engine_.add_clause_inplace(lits, false, false);
  }

  bool proxies = false;
  int clauses = 0;
  std::vector<int> sizes; // literals of each clause handed in

private:
  qrx::DpllSolver& engine_;
  std::map<const qrx::Term_*, BvLit> proxy_;
};

// The engine literal that makes bit literal l take the value v.
inline int assume(BvLit l, bool v) {
  return qrx::bv::bvlit_to_dpll(v ? l : -l);
}

// The value of bits under the engine's model (constants read directly).
inline std::uint64_t model_value(const qrx::DpllSolver& engine, const std::vector<BvLit>& bits) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < bits.size(); ++i) {
    const BvLit l = bits[i];
    bool b;
    if (l == 1 || l == -1)
      b = l == 1;
    else {
      const int var = (l < 0 ? -l : l) - 2;
      b = (engine.get_model_value(var) == qrx::l_True) == (l > 0);
    }
    if (b) v |= std::uint64_t(1) << i;
  }
  return v;
}

// Solves for the bit literal root to hold (a constant root decided at
// once); whether it can.
inline bool solve_for(qrx::DpllSolver& engine, BvLit root) {
  if (root == 1 || root == -1) return root == 1 && engine.solve();
  return engine.solve(std::vector<int>{assume(root, true)});
}

// One bit-blasting context: configuration, terms, engine, sink.
struct BlastRig {
  qrx::Configuration config;
  qrx::TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  EngineSink sink{engine};

  const qrx::Term_* bv_var(const std::string& name, unsigned long w) {
    return tm.make_constant(tm.make_symbol(name, tm.get_bv_type(w)));
  }
  const qrx::Term_* bool_var(const std::string& name) {
    return tm.make_constant(tm.make_symbol(name, tm.get_bool_type()));
  }
};

} // namespace qrx_test
