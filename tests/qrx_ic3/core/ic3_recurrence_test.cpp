// The IC3 core in recurrence mode, through Boolean IC3 on random circuits:
// a query without a source state is an invariant check of its target; with
// a source state and shoals (one given with the query, one added between
// two proofs on the same core) the answers match an explicit-state search
// of the question: can a state outside the target whose successor leaves
// the shoals be reached from the source? Every trace is such a path, and a
// second proof does not run the initial check again.
#include "qrx/ic3/core/RLiveQuery.h"
#include "qrx/ic3/sat/IC3Sat.h"

#include "qrx_ic3/sat/boolean_models.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::ic3::Cube;
using qrx::ic3::IC3Sat;
using qrx::ic3::OptionsManager;
using qrx::ic3::RLiveQuery;
using qrx_ic3_test::BoolSystem;
using qrx_ic3_test::Cubes;
using qrx_ic3_test::ExplicitAig;

// A set of states: the latches of mask equal those of value.
struct Region {
  std::uint32_t mask = 0;
  std::uint32_t value = 0;
  bool holds(std::uint32_t s) const { return (s & mask) == value; }
};

// The same questions over the explicit states of the circuit.
struct Oracle {
  explicit Oracle(const aiger* aig) : e(aig) {}

  bool in_shoals(std::uint32_t s) const {
    for (const Region& r : shoals)
      if (r.holds(s)) return true;
    return false;
  }
  std::vector<std::uint32_t> successors(std::uint32_t s) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t in = 0; in < e.num_inputs(); ++in) {
      e.eval(s, in);
      out.push_back(e.next_state());
    }
    return out;
  }
  // Outside the target, with a successor outside the shoals.
  bool bad(std::uint32_t s) {
    e.eval(s, 0);
    if (!e.bad()) return false;
    for (std::uint32_t n : successors(s))
      if (!in_shoals(n)) return true;
    return false;
  }
  std::vector<std::uint32_t> level0(const std::uint32_t* source) {
    return source != nullptr ? successors(*source) : e.initial_states();
  }
  // A bad state of level 0, or one reached from level 0 through states
  // outside the shoals.
  bool reachable(const std::uint32_t* source) {
    std::vector<char> seen(e.num_states(), 0);
    std::deque<std::uint32_t> queue;
    for (std::uint32_t s : level0(source)) {
      if (bad(s)) return true;
      if (!in_shoals(s) && !seen[s]) {
        seen[s] = 1;
        queue.push_back(s);
      }
    }
    while (!queue.empty()) {
      const std::uint32_t s = queue.front();
      queue.pop_front();
      if (bad(s)) return true;
      for (std::uint32_t n : successors(s))
        if (!in_shoals(n) && !seen[n]) {
          seen[n] = 1;
          queue.push_back(n);
        }
    }
    return false;
  }
  // Whether the trace (cubes over the latches) is such a path.
  bool is_path(BoolSystem& sys, const Cubes& trace, const std::uint32_t* source) {
    auto consistent = [&](const Cube& c, std::uint32_t s) {
      for (TheoryLit l : c) {
        const auto it = std::find(sys.latches.begin(), sys.latches.end(), l.atom());
        if (it == sys.latches.end()) continue; // an input of the step
        const bool v = (s >> (it - sys.latches.begin())) & 1;
        if (v == l.negated()) return false;
      }
      return true;
    };
    const bool longer = trace.size() > 1;
    std::vector<char> now(e.num_states(), 0);
    for (std::uint32_t s : level0(source))
      if (consistent(trace[0], s) && !(longer && in_shoals(s))) now[s] = 1;
    for (std::size_t i = 1; i < trace.size(); ++i) {
      std::vector<char> next(e.num_states(), 0);
      for (std::uint32_t s = 0; s < e.num_states(); ++s)
        if (now[s])
          for (std::uint32_t n : successors(s))
            if (consistent(trace[i], n) && !in_shoals(n)) next[n] = 1;
      now.swap(next);
    }
    for (std::uint32_t s = 0; s < e.num_states(); ++s)
      if (now[s] && bad(s)) return true;
    return false;
  }

  ExplicitAig e;
  std::vector<Region> shoals;
};

const Term_* region_term(BoolSystem& sys, const Region& r) {
  const Term_* t = sys.tm.get_true_term();
  for (std::size_t i = 0; i < sys.latches.size(); ++i)
    if ((r.mask >> i) & 1)
      t = sys.land(t, (r.value >> i) & 1 ? sys.latches[i] : sys.lnot(sys.latches[i]));
  return t;
}

Cube state_cube(BoolSystem& sys, std::uint32_t s) {
  Cube c;
  for (std::size_t i = 0; i < sys.latches.size(); ++i)
    c.emplace_back(sys.latches[i], ((s >> i) & 1) == 0);
  std::sort(c.begin(), c.end(), qrx::ic3::cube_lt);
  return c;
}

Region random_region(unsigned n, std::mt19937& rng) {
  Region r;
  const unsigned width = 1 + rng() % 2;
  for (unsigned k = 0; k < width; ++k) {
    const unsigned i = rng() % n;
    r.mask |= 1u << i;
    if (rng() % 2) r.value |= 1u << i;
  }
  r.value &= r.mask;
  return r;
}

TEST(IC3Recurrence, AQueryWithoutSourceIsAnInvariantCheck) {
  std::mt19937 rng(5);
  qrx_ic3_test::Z3Session z3;
  int safe_count = 0;
  for (unsigned k = 0; k < 24; ++k) {
    test_support::GeneratedModel g = qrx_ic3_test::random_circuit(3 + k % 10, 1 + k % 3, rng);
    SCOPED_TRACE("random " + std::to_string(k));
    BoolSystem sys(g.aig.get());
    OptionsManager opts;
    qrx::Logger logger;
    IC3Sat prover(&logger, &sys.model, &opts);
    RLiveQuery q(&sys.model, 0);
    prover.set_rlive_query(&q);
    const bool safe = qrx_ic3_test::explicit_bad_depth(g.aig.get()) < 0;
    safe_count += safe;
    ASSERT_EQ(prover.prove(0), safe ? qrx::ic3::Verdict::HOLDS : qrx::ic3::Verdict::VIOLATED);
    Cubes w;
    if (safe) {
      ASSERT_TRUE(prover.get_final_invariant(&w));
      qrx_ic3_test::check_invariant(sys, w, z3);
    } else {
      ASSERT_EQ(prover.get_counterexample_trace(&w), -1);
      qrx_ic3_test::check_trace(sys, w, z3);
    }
  }
  EXPECT_GT(safe_count, 4);
  EXPECT_LT(safe_count, 20);
}

TEST(IC3Recurrence, SourcesAndShoalsAgreeWithTheExplicitSearch) {
  std::mt19937 rng(17);
  int answers[2] = {0, 0};
  for (unsigned k = 0; k < 40; ++k) {
    const unsigned n = 3 + k % 10;
    test_support::GeneratedModel g = qrx_ic3_test::random_circuit(n, 1 + k % 3, rng);
    SCOPED_TRACE("random " + std::to_string(k));
    BoolSystem sys(g.aig.get());
    Oracle oracle(g.aig.get());
    const std::uint32_t source = rng() % oracle.e.num_states();
    const std::uint32_t* src = k % 4 == 0 ? nullptr : &source;
    OptionsManager opts;
    qrx::Logger logger;
    IC3Sat prover(&logger, &sys.model, &opts);
    RLiveQuery q(&sys.model, 0);
    if (src != nullptr) q.set_source_state(state_cube(sys, source));
    oracle.shoals.push_back(random_region(n, rng));
    q.add_shoal(region_term(sys, oracle.shoals[0]));
    prover.set_rlive_query(&q);
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "one shoal" : "a shoal added");
      if (round == 1) {
        oracle.shoals.push_back(random_region(n, rng));
        const Term_* t = region_term(sys, oracle.shoals[1]);
        q.add_shoal(t);
        prover.add_rlive_shoal(t);
      }
      const bool reachable = oracle.reachable(src);
      ++answers[reachable];
      ASSERT_EQ(prover.prove(0),
                reachable ? qrx::ic3::Verdict::VIOLATED : qrx::ic3::Verdict::HOLDS);
      Cubes trace;
      if (reachable) {
        ASSERT_EQ(prover.get_counterexample_trace(&trace), -1);
        EXPECT_TRUE(oracle.is_path(sys, trace, src)) << trace.size() << " steps";
      } else {
        EXPECT_EQ(prover.get_counterexample_trace(&trace), -2);
      }
    }
  }
  EXPECT_GT(answers[0], 10);
  EXPECT_GT(answers[1], 10);
}

TEST(IC3Recurrence, AFailedInitialCheckWithASourceIsCheckedAgain) {
  // x keeps its value, y follows an input; the target is (not y).
  qrx_ic3_test::SimplifyingTerms t;
  const Term_* x = t.bvar("x");
  const Term_* y = t.bvar("y");
  qrx::ic3::TransitionSystem ts(&t.tm);
  ts.add_state_var(x, t.bvar("x.next"));
  ts.add_state_var(y, t.bvar("y.next"));
  ts.set_init(t.land(t.lnot(x), t.lnot(y)));
  ts.set_trans(
      t.land(t.tm.make_iff(t.bvar("x.next"), x), t.tm.make_iff(t.bvar("y.next"), t.bvar("i"))));
  ts.add_property(t.lnot(y), qrx::ic3::Property::INVAR);
  qrx::ic3::ModelManager model(&t.tm);
  model.init(ts);
  OptionsManager opts;
  qrx::Logger logger;
  IC3Sat prover(&logger, &model, &opts);
  RLiveQuery q(&model, 0);
  q.set_source_state({TheoryLit(x, true), TheoryLit(y, true)});
  prover.set_rlive_query(&q);
  // A successor of the source has y: bad at once.
  EXPECT_EQ(prover.prove(0), qrx::ic3::Verdict::VIOLATED);
  Cubes trace;
  EXPECT_EQ(prover.get_counterexample_trace(&trace), -1);
  EXPECT_EQ(trace.size(), 1u);
  // With the states without x as a shoal, a bad state needs x, which the
  // source never reaches; the states with x and y elsewhere do not count.
  q.add_shoal(t.lnot(x));
  prover.add_rlive_shoal(t.lnot(x));
  EXPECT_EQ(prover.prove(0), qrx::ic3::Verdict::HOLDS);
}

// Counts the initialisations and the initial checks with a source state.
struct CountingInitializer : qrx::ic3::IC3SatInitializer {
  CountingInitializer() : IC3SatInitializer(qrx::ic3::IC3SolverFactory::get("quorix"), false) {}
  void operator()() override {
    ++inits;
    IC3SatInitializer::operator()();
  }
  bool rlive_check_init() override {
    ++checks;
    return IC3SatInitializer::rlive_check_init();
  }
  int inits = 0;
  int checks = 0;
};

TEST(IC3Recurrence, ASecondProveDoesNotRunTheInitialCheckAgain) {
  test_support::GeneratedModel g = test_support::generate("fifo", 3, true, false);
  for (bool with_source : {false, true}) {
    BoolSystem sys(g.aig.get());
    OptionsManager opts;
    qrx::Logger logger;
    CountingInitializer init;
    qrx::ic3::IC3SatModelExtractor extract;
    qrx::ic3::IC3SatModelGeneralizer genmodel;
    qrx::ic3::IC3SatCubeGeneralizer gencube;
    qrx::ic3::IC3SatCexHandler cex(init.factory);
    qrx::ic3::IC3SatCubeBlocker blocker;
    const qrx::ic3::IC3Modules modules{.initializer = &init,
                                       .model_extractor = &extract,
                                       .model_generalizer = &genmodel,
                                       .cube_generalizer = &gencube,
                                       .cex_handler = &cex,
                                       .cube_blocker = &blocker};
    qrx::ic3::IC3Core core(&logger, &sys.model, &opts, modules);
    RLiveQuery q(&sys.model, 0);
    if (with_source) q.set_source_state(state_cube(sys, 0));
    core.set_rlive_query(&q);
    EXPECT_EQ(core.prove(0), qrx::ic3::Verdict::HOLDS);
    const std::size_t frames = core.state.frames.size();
    const int solves = core.state.num_solve_calls;
    EXPECT_EQ(core.prove(0), qrx::ic3::Verdict::HOLDS);
    EXPECT_EQ(init.inits, 1);
    EXPECT_EQ(init.checks, with_source ? 1 : 0);
    EXPECT_GE(core.state.frames.size(), frames);
    EXPECT_GT(core.state.num_solve_calls, solves);
  }
}

} // namespace
