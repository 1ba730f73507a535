// IC3's inductive generalisation checked against an explicit-state
// computation of small generated models: every generalised cube is a subset
// of the blocked cube, misses the initial states and is relatively
// inductive at the level returned, under the iterative generaliser and MIC
// with their switches; the iterative generaliser reaches a fixpoint, prime
// implicates of the initial states are minimal, the marks are cleared, and
// MIC without CTGs keeps the level.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/aiger_models.h"
#include "tenic3/ic3/ic3_test_access.h"
#include "tenic3/ic3/IC3.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"

using tenic3::Verdict;

using tenic3::AigManager;
using tenic3::Cube;
using tenic3::FrameCube;
using tenic3::IC3;
using tenic3::Model;
using tenic3::Options;
using namespace tenic3_test;

namespace {

typedef std::map<int, bool> Values;

// All states and transitions of a small model, computed by evaluating its AIG.
class Explicit {
public:
  explicit Explicit(Model& m) : m_(m) {
    const std::size_t nl = m.statevars().size(), ni = m.inputs().size();
    for (unsigned s = 0; s < (1u << nl); ++s) {
      Values state = assign(m.statevars(), s);
      bool init = true;
      for (unsigned long v : m.statevars())
        init = init && eval_lit(m.init_formula(v), state);
      if (init) init_.push_back(s);
      for (unsigned i = 0; i < (1u << ni); ++i) {
        Values all = state;
        const Values in = assign(m.inputs(), i);
        all.insert(in.begin(), in.end());
        if (!eval_lit(m.constraint(), all)) continue;
        unsigned next = 0;
        for (std::size_t k = 0; k < nl; ++k)
          if (eval_lit(m.next_value(m.statevars()[k]), all)) next |= 1u << k;
        edges_.emplace_back(s, next);
      }
    }
  }

  unsigned states() const { return 1u << m_.statevars().size(); }

  // The full cube of a state.
  Cube cube_of(unsigned s) const {
    Cube c;
    for (std::size_t k = 0; k < m_.statevars().size(); ++k) {
      const unsigned long v = m_.statevars()[k];
      c.push_back((s >> k) & 1u ? v : AigManager::aig_not(v));
    }
    return c;
  }

  bool in(const Cube& cube, unsigned s) const {
    const Values vals = assign(m_.statevars(), s);
    for (unsigned long l : cube)
      if (!eval_lit(l, vals)) return false;
    return true;
  }

  bool meets_init(const Cube& cube) const {
    for (unsigned s : init_)
      if (in(cube, s)) return true;
    return false;
  }

  // Whether F(level-1) & !cube & T & cube' is unsatisfiable, F(0) being the
  // initial states and F(k) the active lemmas of frames k and above.
  bool blocked(const IC3& ic3, const Cube& cube, int level) const {
    for (const auto& [s, t] : edges_) {
      if (in(cube, s) || !in(cube, t)) continue;
      if (in_frame(ic3, s, level - 1)) return false;
    }
    return true;
  }

private:
  static Values assign(const std::vector<unsigned long>& vars, unsigned bits) {
    Values v;
    for (std::size_t k = 0; k < vars.size(); ++k)
      v[AigManager::aig_var_index(vars[k])] = (bits >> k) & 1u;
    return v;
  }

  bool in_frame(const IC3& ic3, unsigned s, int k) const {
    if (k == 0 && std::find(init_.begin(), init_.end(), s) == init_.end()) return false;
    for (std::size_t f = static_cast<std::size_t>(k); f < tenic3::IC3TestAccess::frames(ic3).size();
         ++f)
      for (const FrameCube& fc : tenic3::IC3TestAccess::frames(ic3)[f])
        if (fc.active && in(fc.lits, s)) return false;
    return true;
  }

  Model& m_;
  std::vector<unsigned> init_;
  std::vector<std::pair<unsigned, unsigned>> edges_;
};

// An engine over a generated safe model, initialised, with empty frames up
// to depth 3.
struct Fixture {
  Options opts;
  test_support::GeneratedModel g;
  std::unique_ptr<Model> model;
  std::unique_ptr<IC3> ic3;
  std::unique_ptr<Explicit> exp;

  Fixture(const std::string& family, unsigned n, const std::vector<std::string>& args)
      : g(test_support::generate(family, n, true, false)) {
    opts.parse(args);
    model = std::make_unique<Model>(&opts);
    EXPECT_TRUE(model->init_from_aiger(g.aig.get()));
    ic3 = std::make_unique<IC3>(opts, model.get(), 0);
    ic3->initialize();
    for (int i = 0; i < 3; ++i)
      ic3->new_frame();
    exp = std::make_unique<Explicit>(*model);
  }
};

bool subset(const Cube& small, const Cube& big) {
  for (unsigned long l : small)
    if (std::find(big.begin(), big.end(), l) == big.end()) return false;
  return true;
}

bool marks_clear(const IC3& ic3) {
  for (std::uint8_t m : tenic3::IC3TestAccess::required_marks(ic3))
    if (m != 0) return false;
  return true;
}

// Calls `each` with the core-reduced cube and level of every full state
// cube that is blocked at `level` (at most `limit` of them).
template <class F> void for_blocked_states(Fixture& s, int level, int limit, F each) {
  int seen = 0;
  for (unsigned st = 0; st < s.exp->states() && seen < limit; ++st) {
    const Cube full = s.exp->cube_of(st);
    if (s.exp->meets_init(full)) continue;
    Cube cube;
    int out_level = level;
    if (!s.ic3->try_blocking(full, level, &cube, &out_level, false, nullptr, false)) continue;
    ++seen;
    each(full, cube, out_level);
  }
  // Without the temporary clause a state with any predecessor outside the
  // initial states is not blocked above level 1.
  if (s.opts.ic3_relind || level == 1) {
    EXPECT_GT(seen, 0) << "no blocked state at level " << level;
  }
}

const std::vector<std::pair<std::string, unsigned>>& models() {
  static const std::vector<std::pair<std::string, unsigned>> m = {
      {"shift", 3}, {"counter", 5}, {"arbiter", 3}, {"fifo", 3}};
  return m;
}

TEST(IC3GeneralizeTest, GeneralisedCubesStayBlockedAndMissTheInitialStates) {
  const std::vector<std::vector<std::string>> settings = {
      {},
      {"-ic3-indgen-iter-single", "1"},
      {"-ic3-indgen-order", "0", "-ic3-indgen-mic-up", "0"},
      {"-ic3-indgen-order", "2", "-ic3-indgen-core", "0"},
      {"-ic3-indgen-mic", "1"},
      {"-ic3-indgen-mic", "1", "-ic3-indgen-mic-ctg", "0", "-ic3-indgen-mic-down", "0"},
      {"-ic3-indgen-mic", "1", "-ic3-indgen-mic-up", "1", "-ic3-indgen-order", "2"},
      {"-ic3-indgen-mic", "1", "-ic3-indgen-mic-up", "0", "-ic3-indgen-mic-cubegen", "1"},
      {"-ic3-indgen-mic", "1", "-ic3-indgen-mic-up", "2", "-ic3-indgen-core", "0"},
      {"-ic3-indgen-mic", "1", "-ic3-relind", "0", "-ic3-single-trans-solver", "0"},
  };
  for (const auto& [family, n] : models())
    for (const auto& args : settings)
      for (int level : {1, 2}) {
        SCOPED_TRACE(family + std::to_string(n) + " level " + std::to_string(level) + " " +
                     testing::PrintToString(args));
        Fixture s(family, n, args);
        const bool mic = s.opts.ic3_indgen_mic;
        for_blocked_states(s, level, 40, [&](const Cube& full, Cube cube, int lvl) {
          const Cube before = cube;
          const int before_level = lvl;
          if (mic)
            s.ic3->generalize_mic(cube, lvl, 0);
          else
            s.ic3->generalize_iter(cube, lvl);
          ASSERT_TRUE(subset(cube, before)) << s.ic3->cube2str(full);
          EXPECT_FALSE(s.exp->meets_init(cube)) << s.ic3->cube2str(cube);
          EXPECT_GE(lvl, before_level);
          EXPECT_LE(lvl, tenic3::IC3TestAccess::depth(*s.ic3));
          EXPECT_TRUE(s.exp->blocked(*s.ic3, cube, lvl)) << s.ic3->cube2str(cube) << " at " << lvl;
          EXPECT_TRUE(marks_clear(*s.ic3));
          if (mic && !s.opts.ic3_indgen_mic_ctg) {
            EXPECT_EQ(lvl, before_level);
          }
          if (!mic && !s.opts.ic3_indgen_iter_single && s.opts.ic3_indgen_mic_up < 0) {
            // A fixpoint: no single literal can be dropped any more.
            for (unsigned long l : cube) {
              if (cube.size() < 2) break;
              Cube cand;
              for (unsigned long x : cube)
                if (x != l) cand.push_back(x);
              EXPECT_TRUE(s.exp->meets_init(cand) || !s.exp->blocked(*s.ic3, cand, lvl))
                  << s.ic3->cube2str(cube) << " without " << s.ic3->cube2str({l});
            }
          }
        });
      }
}

// The generalisers leave a cube of one literal alone and find the one
// literal of a cube that separates it from the initial states.
TEST(IC3GeneralizeTest, SingleLiteralCubes) {
  for (const char* mic : {"0", "1"}) {
    SCOPED_TRACE(std::string("mic ") + mic);
    Fixture s("shift", 3, {"-ic3-indgen-mic", mic});
    for_blocked_states(s, 2, 1000, [&](const Cube&, Cube cube, int lvl) {
      if (cube.size() != 1) return;
      const Cube before = cube;
      if (s.opts.ic3_indgen_mic)
        s.ic3->generalize_mic(cube, lvl, 0);
      else
        s.ic3->generalize_iter(cube, lvl);
      EXPECT_EQ(cube, before);
    });
  }
}

// An implicate of the initial states inside a cube: sorted, a subset,
// disjoint from the initial states, and without cores prime (every literal
// of it is needed).
TEST(IC3GeneralizeTest, InitImplicatesArePrime) {
  for (const auto& [family, n] : models())
    for (const char* core : {"0", "1"}) {
      SCOPED_TRACE(family + " core " + core);
      Fixture s(family, n, {"-ic3-indgen-core", core});
      for (unsigned st = 0; st < s.exp->states(); ++st) {
        const Cube full = s.exp->cube_of(st);
        if (s.exp->meets_init(full)) continue;
        Cube imp;
        s.ic3->init_implicate(full, imp);
        EXPECT_TRUE(std::is_sorted(imp.begin(), imp.end(), IC3::cube_lt));
        EXPECT_TRUE(subset(imp, full));
        EXPECT_FALSE(s.exp->meets_init(imp)) << s.ic3->cube2str(imp);
        // Without cores the halves are searched against the whole rest, so
        // no literal of the result can go; with cores only the subset is sure.
        if (std::string(core) == "1") continue;
        for (std::size_t i = 0; i < imp.size(); ++i) {
          Cube fewer = imp;
          fewer.erase(fewer.begin() + static_cast<long>(i));
          EXPECT_TRUE(s.exp->meets_init(fewer)) << s.ic3->cube2str(imp) << " is not prime";
        }
      }
    }
}

// The down step rejects a candidate that meets the initial states before
// any transition query, and one whose join with its predecessor would drop
// a literal marked at its depth right after the query that found the
// predecessor, unchanged; unmarked, the same candidate is shrunk by the join.
TEST(IC3GeneralizeTest, DownStepRejections) {
  Fixture s("counter", 5, {});
  IC3& ic3 = *s.ic3;
  const Cube initial = s.exp->cube_of(0);
  Cube cand = initial;
  int level = 2;
  unsigned before = tenic3::IC3TestAccess::num_try_blocking(ic3);
  EXPECT_FALSE(ic3.do_ctg_down(cand, level, 0, 3, 0));
  EXPECT_EQ(tenic3::IC3TestAccess::num_try_blocking(ic3), before);

  // Count 1 follows the initial count 0, so it is not blocked at level 1.
  const Cube one = s.exp->cube_of(1);
  ASSERT_FALSE(s.exp->meets_init(one));
  ASSERT_FALSE(s.exp->blocked(ic3, one, 1));
  for (unsigned long l : one)
    ic3.required_mark(l) |= 1;
  cand = one;
  level = 1;
  before = tenic3::IC3TestAccess::num_try_blocking(ic3);
  EXPECT_FALSE(ic3.do_ctg_down(cand, level, 0, 0, 0));
  EXPECT_EQ(tenic3::IC3TestAccess::num_try_blocking(ic3), before + 1);
  EXPECT_EQ(cand, one);
  for (unsigned long l : one)
    ic3.required_mark(l) = 0;
  EXPECT_FALSE(ic3.do_ctg_down(cand, level, 0, 0, 0));
  EXPECT_TRUE(subset(cand, one));
  EXPECT_LT(cand.size(), one.size());
}

// The statistics of a proof of the model under the options, by name.
std::map<std::string, std::string> proof_stats(aiger* aig, const std::vector<std::string>& args) {
  Options opts;
  opts.parse(args);
  Model model(&opts);
  EXPECT_TRUE(model.init_from_aiger(aig));
  IC3 ic3(opts, &model, 0);
  EXPECT_EQ(ic3.prove(), Verdict::HOLDS);
  std::map<std::string, std::string> stats;
  for (const auto& [name, value] : ic3.get_stats())
    stats[name] = value;
  return stats;
}

// MIC's statistics count its work: down steps, CTGs and up steps.
TEST(IC3GeneralizeTest, MicStatisticsCount) {
  test_support::GeneratedModel g = test_support::generate("fifo", 5, true, false);
  std::map<std::string, std::string> stats = proof_stats(
      g.aig.get(), {"-ic3-indgen-mic", "1", "-ic3-indgen-mic-up", "2", "-ic3-unroll", "0"});
  for (const char* name :
       {"num_mic_down_calls", "num_mic_down_good", "num_mic_up_calls", "num_added_ctgs"}) {
    ASSERT_TRUE(stats.count(name)) << name;
    EXPECT_NE(stats[name], "0") << name;
  }
  EXPECT_LE(std::stoul(stats["num_mic_down_good"]), std::stoul(stats["num_mic_down_calls"]));
  EXPECT_LE(std::stoul(stats["num_mic_up_good"]), std::stoul(stats["num_mic_up_calls"]));
  EXPECT_TRUE(stats.count("num_mic_abort"));
  EXPECT_TRUE(stats.count("ctg_time"));
  EXPECT_TRUE(stats.count("mic_up_time"));

  // A limit of one failure stops MIC runs; without a limit there is no
  // such entry, and without CTGs and up steps neither are theirs.
  for (const std::string down : {"1", "0"}) {
    SCOPED_TRACE("down " + down);
    std::map<std::string, std::string> st = proof_stats(
        g.aig.get(), {"-ic3-indgen-mic", "1", "-ic3-indgen-mic-down", down, "-ic3-indgen-mic-ctg",
                      "0", "-ic3-indgen-mic-up", "0", "-ic3-unroll", "0"});
    EXPECT_EQ(st.count("num_mic_abort"), down == "1" ? 1u : 0u);
    if (down == "1") {
      EXPECT_NE(st["num_mic_abort"], "0");
    }
    for (const char* absent : {"num_added_ctgs", "ctg_time", "num_mic_up_calls", "mic_up_time"})
      EXPECT_EQ(st.count(absent), 0u) << absent;
  }
}

} // namespace
