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
#include "tenic3/model/Model.h"
#include "tenic3/options/Options.h"

#include <memory>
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

  // Whether the bad state is reachable (with `live`: visited infinitely
  // often on some lasso) with the parameters fixed to the valuation (bit i:
  // parameter i true), by explicit-state search.
  std::vector<char> bad_points(bool live = false) const {
    std::vector<char> bad(1u << num_params(), 0);
    for (unsigned a = 0; a < bad.size(); ++a) {
      for (unsigned i = 0; i < num_params(); ++i)
        aig->latches[param_latches[i]].reset = (a >> i) & 1u;
      const ExplicitGraph g(aig.get());
      bad[a] = live ? g.fair_lasso(0) : g.reaches_bad(0);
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

// With `liveness` the model also has the justice property "bad infinitely
// often" (the counter wraps around, so a target recurs).
inline ParamFamily make_param_family_with(unsigned np, const std::vector<ParamCondition>& conds,
                                          bool liveness = false) {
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
  f.aig = b.finish(bad, liveness);
  for (unsigned i = 0; i < np; ++i)
    f.params_list += (i ? " " : "") + std::to_string(f.param_var(i));
  return f;
}

// `targets` random conditions of one to three literals (false parameters
// only when monotone) at counter values 2 to 6; with `always_bad` the first
// has no literal (a violation no valuation avoids).
inline ParamFamily make_param_family(std::mt19937& rng, unsigned np, bool monotone,
                                     bool always_bad = false, unsigned targets = 3,
                                     bool liveness = false) {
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
  return make_param_family_with(np, conds, liveness);
}

// Whether valuation a satisfies a literal, cube or clause list of model
// literals over the parameters, and its number of false parameters.
inline bool lit_holds(const ParamFamily& f, unsigned a, unsigned long lit) {
  const bool v = f.param_value(a, static_cast<unsigned>(tenic3::AigManager::aig_var_index(lit)));
  return v != tenic3::AigManager::aig_is_negated(lit);
}

inline bool cube_holds(const ParamFamily& f, unsigned a, const std::vector<unsigned long>& cube) {
  for (unsigned long l : cube)
    if (!lit_holds(f, a, l)) return false;
  return true;
}

inline bool clauses_hold(const ParamFamily& f, unsigned a,
                         const std::vector<std::vector<unsigned long>>& clauses) {
  for (const auto& c : clauses) {
    bool sat = false;
    for (unsigned long l : c)
      sat = sat || lit_holds(f, a, l);
    if (!sat) return false;
  }
  return true;
}

inline unsigned num_false(const ParamFamily& f, unsigned a) {
  unsigned n = 0;
  for (unsigned i = 0; i < f.num_params(); ++i)
    n += ((a >> i) & 1u) ? 0 : 1;
  return n;
}

// Records the regions and layers an engine reports; refuses the region
// that makes `stop_after` of them.
class Recorder : public tenic3::Prover::ParamRegionCallback {
public:
  bool on_region(const std::vector<unsigned long>& cube) override {
    regions.push_back(cube);
    return regions.size() < stop_after;
  }
  bool on_layer(std::uint32_t layer) override {
    layers.push_back(layer);
    return true;
  }
  std::vector<std::vector<unsigned long>> regions;
  std::vector<std::uint32_t> layers;
  std::size_t stop_after = static_cast<std::size_t>(-1);
};

// Every region holds only bad valuations; the clauses keep every good one
// and exclude every bad one with at most `bound` false parameters (all with
// -1). Returns whether some bad valuation lies within the bound.
inline bool expect_synthesis(const ParamFamily& f, const std::vector<char>& bad,
                             const std::vector<std::vector<unsigned long>>& regions,
                             const std::vector<std::vector<unsigned long>>& clauses, int bound) {
  bool any_bad = false;
  for (unsigned a = 0; a < bad.size(); ++a) {
    for (const auto& r : regions)
      EXPECT_TRUE(!cube_holds(f, a, r) || bad[a]) << "region holds a good valuation " << a;
    const bool kept = clauses_hold(f, a, clauses);
    EXPECT_TRUE(bad[a] || kept) << "good valuation " << a << " excluded";
    const bool within = bound < 0 || num_false(f, a) <= unsigned(bound);
    any_bad = any_bad || (bad[a] && within);
    EXPECT_FALSE(bad[a] && within && kept) << "bad valuation " << a << " left in the safe space";
  }
  return any_bad;
}

// An engine of the factory on a fresh model of the family, the parameters
// listed, with further options as name/value pairs.
struct ParamRun {
  std::unique_ptr<tenic3::Options> o;
  std::unique_ptr<tenic3::Model> m;
  std::unique_ptr<tenic3::Prover> e;
};
inline ParamRun make_param_run(const std::string& algorithm, const ParamFamily& f,
                               std::uint64_t prop, const std::vector<std::string>& options) {
  ParamRun r;
  r.o = std::make_unique<tenic3::Options>();
  r.o->set("-paramic3-params-list", f.params_list);
  for (std::size_t i = 0; i + 1 < options.size(); i += 2)
    r.o->set(options[i], options[i + 1]);
  r.m = std::make_unique<tenic3::Model>(r.o.get());
  EXPECT_TRUE(r.m->init_from_aiger(f.aig.get()));
  r.e.reset(tenic3::Prover::get(algorithm, *r.o, r.m.get(), prop));
  EXPECT_NE(r.e, nullptr) << algorithm;
  return r;
}

} // namespace tenic3_test
