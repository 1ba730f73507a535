// An independent check of invariants of AIGER records: the record's
// transition as CNF in two copies, queried with the reference SAT binary.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "libs/aiger/aiger.h"
#include "support/dimacs.h"

namespace tenic3_test {

// Two copies (current and next state) of the record as CNF, with its
// constraints in the current copy; AIGER variable i of copy c is DIMACS
// variable c * (maxvar + 1) + i + 1, variable 0 being false.
class TransitionCnf {
public:
  explicit TransitionCnf(aiger* a) : a_(a), stride_(static_cast<int>(a->maxvar) + 1) {
    for (int c = 0; c < 2; ++c) {
      base_.clauses.push_back({-lit(0, c)});
      for (unsigned i = 0; i < a->num_ands; ++i) {
        const aiger_and& g = a->ands[i];
        const int x = lit(g.lhs, c), y = lit(g.rhs0, c), z = lit(g.rhs1, c);
        base_.clauses.push_back({-x, y});
        base_.clauses.push_back({-x, z});
        base_.clauses.push_back({x, -y, -z});
      }
    }
    for (unsigned i = 0; i < a->num_latches; ++i) {
      const int x = lit(a->latches[i].lit, 1), n = lit(a->latches[i].next, 0);
      base_.clauses.push_back({-x, n});
      base_.clauses.push_back({x, -n});
    }
    for (unsigned i = 0; i < a->num_constraints; ++i)
      base_.clauses.push_back({lit(a->constraints[i].lit, 0)});
    base_.vars = 2 * stride_;
  }

  int lit(unsigned aiger_lit, int copy) const {
    const int v = copy * stride_ + static_cast<int>(aiger_lit / 2) + 1;
    return (aiger_lit & 1u) ? -v : v;
  }

  // The answer of the reference solver (10 sat, 20 unsat) for the base
  // clauses, `extra`, and the invariant in copy `holds` (-1: none) and its
  // negation in copy `fails` (-1: none).
  int check(const std::vector<std::vector<unsigned>>& inv, int holds, int fails,
            std::vector<std::vector<int>> extra) const {
    test_support::Cnf cnf = base_;
    cnf.clauses.insert(cnf.clauses.end(), extra.begin(), extra.end());
    if (holds >= 0)
      for (const auto& clause : inv) {
        cnf.clauses.emplace_back();
        for (unsigned l : clause)
          cnf.clauses.back().push_back(lit(l, holds));
      }
    if (fails >= 0) {
      // One selector per clause, each forcing its clause false; one of them holds.
      std::vector<int> some;
      for (const auto& clause : inv) {
        const int t = ++cnf.vars;
        some.push_back(t);
        for (unsigned l : clause)
          cnf.clauses.push_back({-t, -lit(l, fails)});
      }
      cnf.clauses.push_back(some);
    }
    const std::string file = test_support::write_temp("ic3-inv.cnf", test_support::to_dimacs(cnf));
    const int answer = test_support::run_oracle("minisat -verb=0", file);
    std::remove(file.c_str());
    return answer;
  }

  std::vector<std::vector<int>> initial_states() const {
    std::vector<std::vector<int>> units;
    for (unsigned i = 0; i < a_->num_latches; ++i) {
      const unsigned reset = a_->latches[i].reset;
      if (reset == 0 || reset == 1)
        units.push_back({reset ? lit(a_->latches[i].lit, 0) : -lit(a_->latches[i].lit, 0)});
    }
    return units;
  }

private:
  aiger* a_;
  int stride_;
  test_support::Cnf base_;
};

} // namespace tenic3_test
