// The interpolating refiner against z3 on random abstract traces of small
// linear systems: a trace reported real has a concrete trace that z3
// replays; a trace refined is infeasible for z3, and after the refinement
// the abstract path along it (abstract transitions linked through the
// predicates) is infeasible too, so the prover cannot find it again.
#include "support/temp_dir.h"
#include "qrx/ic3/abs/SmtItpAbsRefiner.h"

#include "qrx_ic3/ic3_z3.h"
#include "qrx_ic3/smt/random_lin_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::ic3::Prover;
using qrx::ic3::SmtAbstractor;
using qrx::ic3::SmtItpAbsRefiner;
using qrx_ic3_test::LinAtom;
using qrx_ic3_test::LinPoint;
using qrx_ic3_test::RandomLinSystem;
using Trace = SmtItpAbsRefiner::Trace;

int z3_answer(qrx::TermManager& tm, const Term_* f) {
  static qrx_ic3_test::Z3Session session;
  std::string error;
  const int r = session.solve(tm, f, nullptr, &error);
  EXPECT_NE(r, -1) << error;
  return r;
}

struct Oracle {
  explicit Oracle(RandomLinSystem& s) : s(s), tm(s.tm), un(&s.m) {}
  const Term_* at(TheoryLit l, int t) {
    const Term_* a = un.at_time(l.atom(), t);
    return l.negated() ? tm.make_not(a) : a;
  }
  const Term_* cubes(const Trace& trace, bool all) {
    const Term_* f = tm.get_true_term();
    for (std::size_t i = 0; i < trace.size(); ++i)
      if (all || i + 1 == trace.size())
        for (TheoryLit l : trace[i])
          f = tm.make_and(f, at(l, int(i)));
    return f;
  }
  // Init and n - 1 transitions (abstract ones linked through preds when
  // given an abstractor).
  const Term_* path(int n, SmtAbstractor* a, const std::vector<const Term_*>& preds) {
    const Term_* f = un.at_time(s.m.get_init(), 0);
    for (int t = 0; t + 1 < n; ++t) {
      if (a == nullptr) {
        f = tm.make_and(f, un.at_time(s.m.get_trans(), t));
        continue;
      }
      f = tm.make_and(f, un.at_time(a->abstract(s.m.get_trans()), t));
      for (const Term_* p : preds)
        f = tm.make_and(f, un.at_time(a->next_state_link(p), t));
    }
    return f;
  }
  RandomLinSystem& s;
  qrx::TermManager& tm;
  qrx::ic3::Unroller un;
};

// Steps of a random run from the initial point, with each cube made of
// random atoms: their values on the run (a feasible trace), or on the last
// step an atom's negation now and then (often an infeasible one). The first
// cube holds the initial predicates, as a prover's traces do.
Trace random_trace(RandomLinSystem& s, std::mt19937& rng, int n,
                   const std::vector<const Term_*>& init_preds) {
  Trace trace;
  LinPoint p;
  for (int i = 0; i < n; ++i) {
    trace.emplace_back();
    if (i == 0)
      for (const Term_* q : init_preds)
        trace.back().emplace_back(q, q == s.b); // x = 0, y = 0 and not b
    for (int k = 0; k < 2; ++k) {
      const LinAtom a = RandomLinSystem::random_atom(rng);
      TheoryLit l = s.literal_at(a, p);
      if (i == n - 1 && rng() % 2 == 0) l = ~l;
      if (std::find(trace.back().begin(), trace.back().end(), ~l) == trace.back().end())
        trace.back().push_back(l);
    }
    p = s.step(p, long(rng() % 4), rng() % 2 == 0);
  }
  return trace;
}

struct Setting {
  int mode;
  bool consider_trace;
  bool minimize;
};

struct Counts {
  int real = 0, refined = 0, failures = 0;
};

// One refinement of the trace, its answer checked by z3.
void check_refinement(RandomLinSystem& s, SmtItpAbsRefiner& r, SmtAbstractor& a,
                      const std::vector<const Term_*>& init_preds, const Trace& trace,
                      bool consider_trace, Counts& counts) {
  const int n = int(trace.size());
  Oracle z3(s);
  const Term_* query = s.tm.make_and(z3.path(n, nullptr, {}), z3.cubes(trace, consider_trace));
  const std::size_t known = r.get_all_predicates().size();
  bool spurious;
  try {
    spurious = r.refine(trace);
  } catch (const Prover::error& e) {
    // No new atom: the predicates known already exclude the abstract path
    // (a trace of one step has no interpolant at all).
    EXPECT_EQ(e.get_code(), -5);
    EXPECT_EQ(e.get_message(), "refinement failure (no new predicate found)");
    EXPECT_EQ(z3_answer(s.tm, query), 0);
    if (n > 1) {
      EXPECT_EQ(z3_answer(s.tm, s.tm.make_and(z3.path(n, &a, r.get_all_predicates()),
                                              z3.cubes(trace, true))),
                0);
    }
    ++counts.failures;
    return;
  }
  if (!spurious) {
    ++counts.real;
    Trace cex;
    ASSERT_EQ(r.get_counterexample_trace(&cex), -1);
    ASSERT_EQ(cex.size(), trace.size());
    for (const auto& step : cex)
      EXPECT_EQ(step.size(), s.m.statevars().size() + s.m.inputs().size());
    EXPECT_EQ(z3_answer(s.tm, s.tm.make_and(query, z3.cubes(cex, true))), 1)
        << "z3 refuses the concrete trace";
    return;
  }
  ++counts.refined;
  EXPECT_EQ(z3_answer(s.tm, query), 0) << "refined a feasible trace";
  const auto& preds = r.get_new_predicates();
  EXPECT_FALSE(preds.empty());
  EXPECT_TRUE(std::is_sorted(preds.begin(), preds.end(), qrx::ic3::term_lt()));
  EXPECT_EQ(r.get_all_predicates().size(), std::max(known, init_preds.size()) + preds.size());
  const Term_* abstract_path =
      s.tm.make_and(z3.path(n, &a, r.get_all_predicates()), z3.cubes(trace, true));
  EXPECT_EQ(z3_answer(s.tm, abstract_path), 0) << "the abstract path survives";
}

TEST(SmtItpAbsRefinerZ3, RefinesSpuriousTracesAndReportsRealOnes) {
  const std::vector<Setting> settings{{0, true, true},  {1, true, true},  {2, true, true},
                                      {0, false, true}, {1, true, false}, {2, false, false}};
  Counts counts;
  std::mt19937 rng(7);
  for (int round = 0; round < 40 && !::testing::Test::HasFailure(); ++round) {
    for (const Setting& set : settings) {
      SCOPED_TRACE("round " + std::to_string(round) + " mode " + std::to_string(set.mode));
      RandomLinSystem s(round % 2 == 1, rng);
      qrx::ic3::OptionsManager options;
      options.ic3ipa.refiner.refinement_mode = set.mode;
      options.ic3ipa.refiner.refine_consider_trace = set.consider_trace;
      options.ic3ipa.refiner.refine_minimize_preds = set.minimize;
      SmtAbstractor a(&s.m, true);
      SmtItpAbsRefiner r(&a, &options);
      r.initialize(s.tm.get_true_term());
      const std::vector<const Term_*> init_preds = r.get_initial_predicates();
      const int n = 1 + int(rng() % 4);
      const Trace trace = random_trace(s, rng, n, init_preds);
      check_refinement(s, r, a, init_preds, trace, set.consider_trace, counts);
    }
  }
  EXPECT_GT(counts.real, 20);
  EXPECT_GT(counts.refined, 20);
  EXPECT_GT(counts.failures, 0);
}

// One refiner of a random system over the traces of a proof.
struct RefinerSession {
  RefinerSession(bool reals, std::mt19937& rng, bool consider_trace)
      : s(reals, rng), consider_trace(consider_trace) {
    options.ic3ipa.refiner.refine_consider_trace = consider_trace;
    r.initialize(s.tm.get_true_term());
    init_preds = r.get_initial_predicates();
  }
  void refine(const Trace& trace, Counts& counts) {
    check_refinement(s, r, a, init_preds, trace, consider_trace, counts);
  }
  RandomLinSystem s;
  bool consider_trace;
  qrx::ic3::OptionsManager options;
  SmtAbstractor a{&s.m, true};
  SmtItpAbsRefiner r{&a, &options};
  std::vector<const Term_*> init_preds;
};

// One refiner over many traces of a system, as a proof asks it: the
// unrolling it keeps from one refinement to the next (longer traces extend
// it, a shorter one starts afresh, a real one ends it) gives every answer
// z3 gives, with the new predicates of each refinement excluding its path.
TEST(SmtItpAbsRefinerZ3, AKeptUnrollingAnswersEveryTraceOfAProof) {
  Counts counts;
  std::mt19937 rng(11);
  for (int round = 0; round < 24 && !::testing::Test::HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    RefinerSession session(round % 2 == 1, rng, round % 3 != 2);
    int n = 2;
    for (int j = 0; j < 8 && !::testing::Test::HasFailure(); ++j) {
      // Mostly longer by a step, now and then shorter.
      n = rng() % 4 == 0 ? 2 + int(rng() % 3) : n + 1;
      session.refine(random_trace(session.s, rng, n, session.init_preds), counts);
    }
  }
  EXPECT_GT(counts.real, 10);
  EXPECT_GT(counts.refined, 20);
}

// Traces as a proof's refinements meet them: each one the cubes of the last
// over a prefix of the same run (the trace one step longer, or shorter, its
// last cube now and then negated), and now and then another run. The
// positions the traces share stay in the kept unrolling, each in its own
// backtrack point; z3 judges every answer.
TEST(SmtItpAbsRefinerZ3, KeptPositionsOfSharedPrefixesAnswerEveryTrace) {
  Counts counts;
  std::mt19937 rng(23);
  constexpr int kLongest = 9;
  for (int round = 0; round < 16 && !::testing::Test::HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    RefinerSession session(round % 2 == 1, rng, round % 4 != 3);
    Trace run = random_trace(session.s, rng, kLongest, session.init_preds);
    int n = 2;
    for (int j = 0; j < 10 && !::testing::Test::HasFailure(); ++j) {
      if (rng() % 5 == 0) run = random_trace(session.s, rng, kLongest, session.init_preds);
      n = rng() % 5 == 0 ? std::max(2, n - 1 - int(rng() % 2)) : std::min(kLongest, n + 1);
      Trace trace(run.begin(), run.begin() + n);
      if (rng() % 3 == 0) trace.back().back() = ~trace.back().back();
      session.refine(trace, counts);
    }
  }
  EXPECT_GT(counts.real, 5);
  EXPECT_GT(counts.refined, 10);
}

// Traces that run ahead of the kept unrolling, as the long traces a suffix
// refutes leave it behind: each a prefix of one run a step or two longer
// than the last, or several steps (past what the kept solver extends in
// backtrack points, so that a fresh solver checks the path), now and then
// shorter; lengths up to twice the shortest trace refined from a suffix.
// z3 judges every answer.
TEST(SmtItpAbsRefinerZ3, PathsFarPastTheKeptUnrollingAnswerEveryTrace) {
  Counts counts;
  std::mt19937 rng(31);
  constexpr int kLongest = 32;
  for (int round = 0; round < 12 && !::testing::Test::HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    RefinerSession session(round % 2 == 1, rng, true);
    Trace run = random_trace(session.s, rng, kLongest, session.init_preds);
    int n = 2;
    for (int j = 0; j < 10 && !::testing::Test::HasFailure(); ++j) {
      const int jump = rng() % 3 == 0 ? 5 + int(rng() % 6) : 1 + int(rng() % 2);
      n = rng() % 6 == 0 ? std::max(2, n - 3) : std::min(kLongest, n + jump);
      Trace trace(run.begin(), run.begin() + n);
      if (rng() % 2 == 0) trace.back().back() = ~trace.back().back();
      session.refine(trace, counts);
    }
  }
  EXPECT_GT(counts.real, 5);
  EXPECT_GT(counts.refined, 10);
}

// x' = x + u, 0 <= u <= 3 from x = 0.
struct Counter : qrx_ic3_test::SimplifyingTerms {
  Counter() {
    ts.add_state_var(x, xn);
    ts.set_init(eq(x, num(0)));
    ts.set_trans(land(eq(xn, plus(x, u)), land(leq(num(0), u), leq(u, num(3)))));
    m.init(ts);
  }
  const Term_* x = ivar("x");
  const Term_* xn = ivar("x.next");
  const Term_* u = ivar("u");
  qrx::ic3::TransitionSystem ts{&tm};
  qrx::ic3::ModelManager m{&tm};
};

// A refiner of the counter's system, initialised for a property of no atoms.
struct CounterRefiner {
  CounterRefiner() { r.initialize(c.tm.get_true_term()); }
  Counter c;
  qrx::ic3::OptionsManager options;
  SmtAbstractor a{&c.m, true};
  SmtItpAbsRefiner r{&a, &options};
};

// The refiner's atom collection as a refinement runs it on an interpolant.
struct AtomTaker : SmtItpAbsRefiner {
  using SmtItpAbsRefiner::SmtItpAbsRefiner;
  std::vector<const Term_*> take(const Term_* f) {
    atoms.clear();
    new_preds.clear();
    collect_atoms(f);
    take_new_atoms();
    return new_preds;
  }
};

TEST(SmtItpAbsRefiner, AtomsOverInputsAreNoPredicates) {
  Counter c;
  qrx::ic3::OptionsManager options;
  SmtAbstractor a{&c.m, true};
  AtomTaker r{&a, &options};
  r.initialize(c.tm.get_true_term());
  const Term_* state = c.leq(c.x, c.num(2));
  const Term_* input = c.leq(c.u, c.num(1));
  const Term_* mixed = c.leq(c.u, c.x);
  EXPECT_EQ(r.take(c.land(state, c.land(input, mixed))), std::vector<const Term_*>{state});
  EXPECT_TRUE(r.take(c.land(input, mixed)).empty());
}

TEST(SmtItpAbsRefiner, IntermediateCubesAreIgnoredWithoutTheTrace) {
  // x = 5 at step 2 is reachable, but not through x = 0 at step 1.
  for (bool consider : {true, false}) {
    CounterRefiner cr;
    Counter& c = cr.c;
    SmtItpAbsRefiner& r = cr.r;
    const TheoryLit at0(c.leq(c.x, c.num(0)), false), at5(c.leq(c.num(5), c.x), false);
    const Trace trace{{at0}, {at0}, {at5}};
    cr.options.ic3ipa.refiner.refine_consider_trace = consider;
    EXPECT_EQ(r.refine(trace), consider);
    Trace cex{{}};
    EXPECT_EQ(r.get_counterexample_trace(&cex), consider ? -2 : -1);
    EXPECT_EQ(cex.size(), consider ? 1u : 4u);
  }
}

TEST(SmtItpAbsRefiner, ChecksAbstractTracesThroughThePredicates) {
  CounterRefiner cr;
  Counter& c = cr.c;
  SmtItpAbsRefiner& r = cr.r;
  const TheoryLit le0(c.leq(c.x, c.num(0)), false), ge0(c.leq(c.num(0), c.x), false);
  const TheoryLit at5(c.leq(c.num(5), c.x), false);
  const Trace jump{{le0, ge0}, {le0}, {at5}};
  EXPECT_TRUE(r.debug_check_abstraction(jump));            // no predicate links the steps
  EXPECT_FALSE(r.debug_check_abstraction({{le0}, {at5}})); // x <= 0 leaves x = 0
  r.add_predicates({le0.atom(), at5.atom()});
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(r.debug_check_abstraction(jump));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), ".pred.1.1\n");
  EXPECT_TRUE(r.debug_check_abstraction({{le0, ge0}, {le0}}));
}

// Long traces of the counter, refined from their last positions where
// those refute them alone and from the whole path where only the initial
// state does; a trace that reaches its last cube is real over every step.
TEST(SmtItpAbsRefiner, LongTracesAreRefinedFromTheStepsThatRefuteThem) {
  constexpr int kSteps = 39;
  struct Case {
    const char* name;
    int low_at;    // the position whose cube is x <= 0 (-1: none)
    int last_from; // the last cube: x >= last_from
    bool spurious;
  };
  const Case cases[] = {
      {"refuted by the last steps", kSteps - 3, 10, true},
      {"refuted by the initial state", -1, 3 * kSteps + 1, true},
      {"real", -1, 3 * kSteps, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CounterRefiner cr;
    Counter& c = cr.c;
    SmtItpAbsRefiner& r = cr.r;
    Trace trace(kSteps + 1);
    // The first cube holds the initial predicates (x = 0), as a prover's
    // traces do.
    for (const Term_* p : r.get_initial_predicates())
      trace[0].emplace_back(p, false);
    if (k.low_at >= 0) trace[std::size_t(k.low_at)] = {TheoryLit(c.leq(c.x, c.num(0)), false)};
    trace.back() = {TheoryLit(c.leq(c.num(k.last_from), c.x), false)};
    ASSERT_EQ(r.refine(trace), k.spurious);
    if (k.spurious) {
      EXPECT_FALSE(r.get_new_predicates().empty());
      ::testing::internal::CaptureStdout();
      EXPECT_FALSE(r.debug_check_abstraction(trace)) << "the abstract path survives";
      ::testing::internal::GetCapturedStdout();
      continue;
    }
    Trace cex;
    ASSERT_EQ(r.get_counterexample_trace(&cex), -1);
    EXPECT_EQ(cex.size(), trace.size());
  }
}

TEST(SmtItpAbsRefiner, DumpsTheRefinementQueryOnlyToANamedFile) {
  CounterRefiner cr;
  Counter& c = cr.c;
  SmtItpAbsRefiner& r = cr.r;
  const Trace trace{{}, {TheoryLit(c.leq(c.x, c.num(-1)), false)}};
  const std::string file = test_support::process_temp_dir() + "itp_refiner_dump.smt2";
  std::remove(file.c_str());
  r.debug_dump_interpolation(trace, nullptr);
  r.debug_dump_interpolation(trace, "");
  r.debug_dump_interpolation(trace, file.c_str());
  std::stringstream text;
  text << std::ifstream(file).rdbuf();
  EXPECT_NE(text.str().find("(check-sat)"), std::string::npos) << text.str();
  std::remove(file.c_str());
}

} // namespace
