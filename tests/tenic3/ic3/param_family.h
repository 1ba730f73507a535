// Generated parametric models for the parameter-synthesis engines, and the
// brute-force oracle they are checked against.
//
// A model of the family has one enable input, a counter that counts the
// enabled steps, and parameter latches whose next state is themselves
// (uninitialised, so every run picks one valuation). It is bad when the
// counter reaches one of a few targets while a condition over the
// parameters holds: each target has its own condition, so regions are found
// at different depths. Monotone models take as conditions conjunctions of
// false parameters (cut sets), so that setting more parameters false never
// removes a violation; others take arbitrary random cubes.
//
//   ParamFamily f = make_param_family(rng, 4, true);
//   f.bad_points()   // per valuation (bit i: parameter i true): bad or not
#pragma once

#include "tenic3/ic3/explicit_state.h"
#include "support/aiger_models.h"

#include <random>
#include <string>
#include <vector>

namespace tenic3_test {

struct ParamFamily {
  test_support::Aiger aig;
  std::vector<unsigned> param_latches; // positions in aig->latches
  std::string params_list;             // the variable indices, for -paramic3-params-list

  unsigned num_params() const { return static_cast<unsigned>(param_latches.size()); }

  // The variable index of parameter i.
  unsigned param_var(unsigned i) const { return aig->latches[param_latches[i]].lit / 2; }

  // Whether the bad state is reachable with the parameters fixed to the
  // valuation (bit i: parameter i true), by explicit-state search.
  std::vector<char> bad_points() const {
    std::vector<char> bad(1u << num_params(), 0);
    for (unsigned a = 0; a < bad.size(); ++a) {
      for (unsigned i = 0; i < num_params(); ++i)
        aig->latches[param_latches[i]].reset = (a >> i) & 1u;
      bad[a] = ExplicitGraph(aig.get()).reaches_bad(0);
    }
    for (unsigned i = 0; i < num_params(); ++i)
      aig->latches[param_latches[i]].reset = aig->latches[param_latches[i]].lit;
    return bad;
  }

  // The value of the parameter with that variable index in the valuation.
  bool param_value(unsigned a, unsigned var) const {
    for (unsigned i = 0; i < num_params(); ++i)
      if (param_var(i) == var) return (a >> i) & 1u;
    ADD_FAILURE() << "variable " << var << " is not a parameter";
    return false;
  }
};

// A condition: literals over the parameters, i + 1 for parameter i true,
// -(i + 1) for it false; empty means always. The model is bad when the
// counter reaches the condition's target while the condition holds.
struct ParamCondition {
  unsigned target;
  std::vector<int> lits;
};

inline ParamFamily make_param_family_with(unsigned np, const std::vector<ParamCondition>& conds) {
  const unsigned w = 3;
  test_support::AigerBuilder b(1, w + np);
  const unsigned en = b.input(0);
  std::vector<unsigned> count;
  for (unsigned i = 0; i < w; ++i)
    count.push_back(b.latch(i));
  std::vector<unsigned> next = b.increment(count, en);
  for (unsigned i = 0; i < w; ++i)
    b.set_next(i, next[i]);
  ParamFamily f;
  for (unsigned i = 0; i < np; ++i) {
    const unsigned p = b.latch(w + i);
    b.set_next(w + i, p);
    b.set_reset(w + i, p);
    f.param_latches.push_back(w + i);
  }
  unsigned bad = 0;
  for (const ParamCondition& c : conds) {
    unsigned cond = 1;
    for (int l : c.lits) {
      const unsigned p = b.latch(w + static_cast<unsigned>(l < 0 ? -l : l) - 1);
      cond = b.and2(cond, l < 0 ? aiger_not(p) : p);
    }
    bad = b.or2(bad, b.and2(b.equals(count, c.target), cond));
  }
  f.aig = b.finish(bad, false);
  for (unsigned i = 0; i < np; ++i)
    f.params_list += (i ? " " : "") + std::to_string(f.param_var(i));
  return f;
}

// `targets` random conditions of one to three literals (false parameters
// only when monotone) at counter values 2 to 6; with `always_bad` the first
// has no literal (a violation no valuation avoids).
inline ParamFamily make_param_family(std::mt19937& rng, unsigned np, bool monotone,
                                     bool always_bad = false, unsigned targets = 3) {
  std::vector<ParamCondition> conds;
  for (unsigned t = 0; t < targets; ++t) {
    ParamCondition c{0, {}};
    if (!(always_bad && t == 0)) {
      const unsigned size = 1 + rng() % (np < 3 ? np : 3);
      for (unsigned k = 0; k < size; ++k) {
        const int p = static_cast<int>(rng() % np) + 1;
        c.lits.push_back(monotone || (rng() & 1) ? -p : p);
      }
    }
    c.target = 2 + rng() % 5;
    conds.push_back(c);
  }
  return make_param_family_with(np, conds);
}

} // namespace tenic3_test
