// IC3 in RLive mode against an explicit-state computation on random
// circuits: from the initial states or from the successors of a reached
// state, through states outside the shoal union whose steps satisfy the
// constraint, is a fair state reachable that has a successor outside the
// union satisfying the constraint? A proof's invariant is checked by
// enumeration; shoals added to a running engine count as well.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tenic3/ic3/IC3.h"
#include "tenic3/ic3/RLiveData.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"

using tenic3::Verdict;

using tenic3::AigManager;
using tenic3::IC3;
using tenic3::Model;
using tenic3::Options;
using tenic3::Prover;
using tenic3::RLiveData;
using namespace tenic3_test;

namespace {

// The model's steps by enumeration of latch and input values.
class Steps {
public:
  Steps(Model& m, unsigned prop) : m_(m), prop_(prop) {
    nl_ = m.statevars().size();
    ni_ = m.inputs().size();
  }
  unsigned states() const { return 1u << nl_; }
  std::map<int, bool> vars(unsigned s, unsigned in) const {
    std::map<int, bool> v;
    for (unsigned k = 0; k < nl_; ++k)
      v[AigManager::aig_var_index(m_.statevars()[k])] = (s >> k) & 1u;
    for (unsigned k = 0; k < ni_; ++k)
      v[AigManager::aig_var_index(m_.inputs()[k])] = (in >> k) & 1u;
    return v;
  }
  bool holds(unsigned long f, unsigned s, unsigned in = 0) const {
    return eval_lit(f, vars(s, in));
  }
  // The successors under the constraint.
  std::vector<unsigned> next(unsigned s) const {
    std::vector<unsigned> out;
    for (unsigned in = 0; in < (1u << ni_); ++in) {
      const std::map<int, bool> v = vars(s, in);
      if (!eval_lit(m_.constraint(), v)) continue;
      unsigned t = 0;
      for (unsigned k = 0; k < nl_; ++k)
        t |= unsigned(eval_lit(m_.next_value(m_.statevars()[k]), v)) << k;
      out.push_back(t);
    }
    return out;
  }
  bool initial(unsigned s) const {
    for (unsigned k = 0; k < nl_; ++k) {
      const unsigned long init = m_.init_value(m_.statevars()[k]);
      if (init == m_.aig_mgr->aig_true() && !((s >> k) & 1u)) return false;
      if (init == m_.aig_mgr->aig_false() && ((s >> k) & 1u)) return false;
    }
    return true;
  }
  bool live(unsigned s) const { return !next(s).empty(); }
  // A fair state (the formula may read the inputs of the step) with a
  // successor outside the union that can go on.
  bool bad(unsigned s, unsigned long shoals) const {
    for (unsigned in = 0; in < (1u << ni_); ++in) {
      const std::map<int, bool> v = vars(s, in);
      if (eval_lit(m_.properties()[prop_].formula, v) || !eval_lit(m_.constraint(), v)) continue;
      unsigned t = 0;
      for (unsigned k = 0; k < nl_; ++k)
        t |= unsigned(eval_lit(m_.next_value(m_.statevars()[k]), v)) << k;
      if (!holds(shoals, t) && live(t)) return true;
    }
    return false;
  }
  // The start states: the initial ones, or the successors of `reached`
  // that can go on.
  std::vector<char> reach(int reached, unsigned long shoals) const {
    std::vector<char> in(states(), 0);
    std::vector<unsigned> work;
    for (unsigned s = 0; s < states(); ++s) {
      in[s] = reached < 0 ? initial(s) : 0;
      if (in[s]) work.push_back(s);
    }
    if (reached >= 0)
      for (unsigned t : next(static_cast<unsigned>(reached)))
        if (live(t) && !in[t]) {
          in[t] = 1;
          work.push_back(t);
        }
    while (!work.empty()) {
      const unsigned s = work.back();
      work.pop_back();
      if (holds(shoals, s)) continue;
      for (unsigned t : next(s))
        if (!in[t]) {
          in[t] = 1;
          work.push_back(t);
        }
    }
    return in;
  }
  std::vector<unsigned long> cube(unsigned s) const {
    std::vector<unsigned long> c;
    for (unsigned k = 0; k < nl_; ++k)
      c.push_back((s >> k) & 1u ? m_.statevars()[k] : AigManager::aig_not(m_.statevars()[k]));
    return c;
  }
  unsigned state_of(const std::vector<unsigned long>& step, bool* full) const {
    unsigned s = 0, seen = 0;
    for (unsigned long l : step)
      for (unsigned k = 0; k < nl_; ++k)
        if (AigManager::aig_positive(l) == m_.statevars()[k]) {
          seen |= 1u << k;
          if (!AigManager::aig_is_negated(l)) s |= 1u << k;
        }
    *full = seen == states() - 1;
    return s;
  }

private:
  Model& m_;
  unsigned prop_;
  unsigned nl_, ni_;
};

// A random shoal union: false, a cube (a conjunction of latch literals) or
// the disjunction of two cubes.
unsigned long random_shoals(std::mt19937& rng, Model& m) {
  AigManager& a = *m.aig_mgr;
  auto cube = [&] {
    unsigned long c = a.aig_true();
    for (unsigned long v : m.statevars())
      if (rng() % 3 == 0) c = a.aig_and(c, rng() % 2 ? v : AigManager::aig_not(v));
    return c;
  };
  switch (rng() % 3) {
  case 0:
    return a.aig_false();
  case 1:
    return cube();
  default:
    return AigManager::aig_not(a.aig_and(AigManager::aig_not(cube()), AigManager::aig_not(cube())));
  }
}

TEST(IC3RLiveModeTest, AgreesWithAnExplicitStateComputation) {
  std::mt19937 rng(32111);
  unsigned found = 0, proved = 0, extension = 0, invariants = 0, added = 0;
  const std::vector<std::vector<std::string>> settings = {
      {}, {"-ic3-single-trans-solver", "0"}, {"-ic3-indgen-mic", "1", "-ic3-relind", "0"}};
  for (int round = 0; round < 150; ++round) {
    std::string text;
    AigerPtr aig = random_justice_aig(rng, &text);
    ASSERT_TRUE(aig) << text;
    const std::vector<std::string>& args = settings[round % settings.size()];
    Options o;
    o.parse(args);
    o.ic3_unroll = 0;
    Model m(&o);
    ASSERT_TRUE(m.init_from_aiger(aig.get()));
    const unsigned prop = aig->num_bad;
    Steps steps(m, prop);
    if (steps.states() > 64) continue;
    RLiveData data(&o, m.aig_mgr);
    data.shoals = random_shoals(rng, m);
    const int reached = rng() % 2 ? static_cast<int>(rng() % steps.states()) : -1;
    if (reached >= 0) data.reached = steps.cube(static_cast<unsigned>(reached));
    auto expected = [&] {
      const std::vector<char> in = steps.reach(reached, data.shoals);
      for (unsigned s = 0; s < steps.states(); ++s)
        if (in[s] && steps.bad(s, data.shoals)) return Verdict::VIOLATED;
      return Verdict::HOLDS;
    };
    SCOPED_TRACE(text + "reached " + std::to_string(reached) + " shoals " +
                 m.aig_mgr->aig2str(data.shoals));
    IC3 ic3(o, &m, prop);
    ic3.set_rlive(data);
    Verdict result = ic3.prove();
    ASSERT_EQ(result, expected());
    if (reached >= 0) ++extension;
    if (result == Verdict::VIOLATED) {
      ++found;
      Prover::Trace trace;
      ASSERT_NE(ic3.get_counterexample_trace(&trace), -2);
      bool full = false;
      const unsigned last = steps.state_of(trace.back(), &full);
      if (full) {
        EXPECT_TRUE(steps.bad(last, data.shoals));
      }
      // One more shoal around the state found (part of its latch literals,
      // or that or a random union), as the engine would learn one: the
      // search resumes and agrees again.
      unsigned long g = m.aig_mgr->aig_true();
      for (unsigned long l : steps.cube(last))
        if (rng() % 2) g = m.aig_mgr->aig_and(g, l);
      if (rng() % 2)
        g = AigManager::aig_not(
            m.aig_mgr->aig_and(AigManager::aig_not(g), AigManager::aig_not(random_shoals(rng, m))));
      data.shoals = AigManager::aig_not(
          m.aig_mgr->aig_and(AigManager::aig_not(data.shoals), AigManager::aig_not(g)));
      ic3.add_rlive_shoal(g);
      ++added;
      result = ic3.prove();
      ASSERT_EQ(result, expected()) << "after adding " << m.aig_mgr->aig2str(g);
    }
    if (result == Verdict::HOLDS) {
      ++proved;
      Prover::Clauses inv;
      if (reached < 0 || !ic3.get_final_invariant(&inv)) continue;
      ++invariants;
      // Contains the start states, is kept by every step from outside the
      // union, and holds no bad state.
      auto inside = [&](unsigned s) {
        for (const auto& clause : inv) {
          bool sat = false;
          for (unsigned long l : clause)
            sat = sat || steps.holds(l, s);
          if (!sat) return false;
        }
        return true;
      };
      for (unsigned t : steps.next(static_cast<unsigned>(reached)))
        if (steps.live(t)) {
          EXPECT_TRUE(inside(t)) << "start state " << t;
        }
      for (unsigned s = 0; s < steps.states(); ++s) {
        if (!inside(s)) continue;
        EXPECT_FALSE(steps.bad(s, data.shoals)) << "bad state " << s;
        if (steps.holds(data.shoals, s)) continue;
        for (unsigned t : steps.next(s))
          EXPECT_TRUE(inside(t)) << s << " -> " << t;
      }
    }
  }
  EXPECT_GT(found, 10u);
  EXPECT_GT(proved, 10u);
  EXPECT_GT(extension, 10u);
  EXPECT_GT(invariants, 5u);
  EXPECT_GT(added, 5u);
}

} // namespace
