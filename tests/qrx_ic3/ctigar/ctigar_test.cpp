// CTIGAR against z3's Horn engine on the generated linear families over the
// integers and the rationals, safe and unsafe, with the defaults (failure
// threshold 3, one refinement step per counterexample) and with each
// switch of the refinement and the lifting (among them every lifting and
// blocked check asked of the solver). Every invariant (clauses over predicates) passes z3
// and the witness checker on the concrete system; every trace is concrete
// and z3 replays it.
#include "qrx/ic3/ctigar/CTIGAR.h"

#include "qrx_ic3/ic3_push_witnesses.h"
#include "qrx_ic3/ic3_z3.h"
#include "qrx_ic3/smt/lin_families.h"
#include "qrx_ic3/smt/lin_horn_cases.h"
#include "qrx/ic3/unroll/Unroller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using qrx::Term_;
using qrx::ic3::CTIGAR;
using qrx::ic3::OptionsManager;
using qrx_ic3_test::LinSystem;
using qrx_ic3_test::Switch;

const std::vector<Switch>& switches() {
  static const std::vector<Switch> all = {
      {"defaults", [](OptionsManager&) {}},
      {"refine_caf_threshold 0", [](OptionsManager& o) { o.ctigar.refine_caf_threshold = 0; }},
      {"refine_max_steps 0", [](OptionsManager& o) { o.ctigar.refine_max_steps = 0; }},
      {"use_lifting off", [](OptionsManager& o) { o.ctigar.use_lifting = false; }},
      {"lift_by_evaluation, keep_liftings, witness_blocked_checks and reuse_predecessors off",
       [](OptionsManager& o) {
         o.ctigar.lift_by_evaluation = false;
         o.ctigar.keep_liftings = false;
         o.ctigar.witness_blocked_checks = false;
         o.ctigar.reuse_predecessors = false;
       }},
      {"refine_add_extra_preds off",
       [](OptionsManager& o) { o.ctigar.refine_add_extra_preds = false; }},
  };
  return all;
}

// The cases of a switch. Refining at every drop of the failure count on
// "random int 4b" gives the main solver a query over congruence predicates
// on which the integer solver's branch and bound does not come back; that
// case is left out of that switch.
std::vector<qrx_ic3_test::Instance> cases(const Switch& sw) {
  std::vector<qrx_ic3_test::Instance> out;
  for (const qrx_ic3_test::Instance& in : qrx_ic3_test::instances())
    if (std::string(sw.name) != "refine_max_steps 0" || in.name != "random int 4b")
      out.push_back(in);
  return out;
}

// The conjunction of the cube's literals.
const Term_* conjunction(qrx::TermManager& tm, const qrx::ic3::Cube& c) {
  const Term_* f = tm.get_true_term();
  for (qrx::TheoryLit l : c)
    f = tm.make_and(f, l.negated() ? tm.make_not(l.atom()) : l.atom());
  return f;
}

// f and the clauses of the frames from level on.
const Term_* with_frames(qrx::TermManager& tm, const Term_* f,
                         const std::vector<std::vector<qrx::ic3::FrameCube>>& frames,
                         std::size_t level) {
  for (std::size_t i = level; i < frames.size(); ++i)
    for (const qrx::ic3::FrameCube& c : frames[i])
      f = tm.make_and(f, tm.make_not(conjunction(tm, c.cube)));
  return f;
}

// check on the cube of each entry of kept at each level from 1 below
// levels, until it has answered true 30 times; how many times it did.
template <class Map>
int for_each_level(const Map& kept, std::size_t levels,
                   const std::function<bool(const qrx::ic3::Cube&, std::size_t)>& check) {
  int n = 0;
  for (const auto& entry : kept)
    for (std::size_t level = 1; level < levels && n < 30; ++level)
      n += check(entry.first, level) ? 1 : 0;
  return n;
}

// A proof of CTIGAR (at most 40 frames, the options set by set when given)
// on every family and seed of the differential tests and on the deep
// counters, handed to check.
void for_each_proof(const std::function<void(OptionsManager&)>& set,
                    const std::function<void(LinSystem&, CTIGAR&, qrx::ic3::Verdict)>& check) {
  std::vector<qrx_ic3_test::Instance> cases = qrx_ic3_test::instances();
  for (const qrx_ic3_test::Family& f : qrx_ic3_test::families())
    if (std::string(f.name) == "counter" || std::string(f.name) == "twocounter")
      cases.push_back({std::string(f.name) + " int 30 unsafe", &f, false, 30, false});
  for (const qrx_ic3_test::Instance& in : cases) {
    SCOPED_TRACE(in.name);
    LinSystem s(in.reals);
    in.family->make(s, in.size, in.safe);
    OptionsManager opts;
    opts.ic3core.max_frames = 40;
    if (set) set(opts);
    qrx::Logger logger;
    CTIGAR prover(&logger, &s.model, &opts);
    check(s, prover, prover.prove(0));
  }
}

void for_each_proof(const std::function<void(LinSystem&, CTIGAR&, qrx::ic3::Verdict)>& check) {
  for_each_proof(nullptr, check);
}

// The searches of the proofs that go down to level 0 after each refinement.
void no_kept_paths(OptionsManager& o) {
  o.ctigar.reuse_reached_paths = false;
}

// A prover outside any proof, with the state of a proof of property 0 for
// its modules.
struct Unstarted {
  Unstarted(LinSystem& s, OptionsManager* opts) : prover(&logger, &s.model, opts) {
    st.model = &s.model;
    st.opts = opts;
    st.prop_idx = 0;
  }
  qrx::Logger logger;
  CTIGAR prover;
  qrx::ic3::IC3State st;
};

class CTIGARHorn : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CTIGARHorn, AgreesWithZ3AndItsWitnessesHold) {
  const Switch& sw = switches()[GetParam()];
  qrx_ic3_test::run_against_z3<CTIGAR>(cases(sw), sw, 5);
}

INSTANTIATE_TEST_SUITE_P(Switches, CTIGARHorn, ::testing::Range<std::size_t>(0, switches().size()));

// The lifting by evaluation against z3, from random states and inputs of
// every family and seed of the differential tests (the model made
// functional, as CTIGAR makes it): the lifted cube with the inputs implies
// the target at the successor (a few next-state predicates, each of random
// polarity) and, with no target, the violation of the property; where the
// evaluation gives up, the whole state does not imply them.
TEST(CTIGAR, EvaluatedLiftingsHoldForZ3) {
  using qrx::TheoryLit;
  using qrx::ic3::Cube;
  qrx_ic3_test::Z3Session z3;
  std::mt19937 rng(11);
  int lifted = 0, shrunk = 0, refused = 0;
  for (const qrx_ic3_test::Instance& in : qrx_ic3_test::instances()) {
    SCOPED_TRACE(in.name);
    LinSystem s(in.reals);
    in.family->make(s, in.size, in.safe);
    OptionsManager opts;
    Unstarted u(s, &opts);
    CTIGAR& prover = u.prover;
    prover.initializer.init(&u.st);
    qrx::ic3::CTIGARStepLifter lifter;
    lifter.init(&s.model);
    qrx::TermManager& tm = s.tm;
    const qrx::ic3::ModelManager& m = s.model;
    const Term_* prop = m.properties()[0].term;
    std::vector<const Term_*> nexts;
    for (const Term_* p : prover.initializer.order)
      if (s.model.next(p) != p) nexts.push_back(s.model.next(p));
    ASSERT_FALSE(nexts.empty());
    auto value_of = [&](const Term_* v) {
      if (qrx::TermManager::type_of(v) == tm.get_bool_type()) return TheoryLit(v, rng() % 2 == 0);
      // Around the families' small constants; halves over the rationals.
      qrx::QNumber n(static_cast<long>(rng() % (in.reals ? 20 : 10)) - (in.reals ? 6 : 3));
      if (qrx::TermManager::type_of(v) == tm.get_real_type()) n /= 2;
      return qrx::ic3::literal_of(tm, tm.make_equal(v, tm.make_number(n)));
    };
    auto conj = [&](const Cube& c) { return conjunction(tm, c); };
    for (int trial = 0; trial < 24; ++trial) {
      Cube cube, inputs, target, out;
      for (const Term_* v : m.statevars())
        cube.push_back(value_of(v));
      for (const Term_* v : m.inputs())
        inputs.push_back(value_of(v));
      for (std::size_t k = 1 + rng() % 3; k > 0; --k)
        target.emplace_back(nexts[rng() % nexts.size()], rng() % 2 == 0);
      const Term_* step = tm.make_and(conj(inputs), m.get_trans());
      const Term_* miss = tm.make_not(conj(target));
      if (lifter.lift(cube, inputs, &target, nullptr, &out)) {
        ++lifted;
        if (out.size() < cube.size()) ++shrunk;
        EXPECT_NE(z3.solve(tm, tm.make_and(tm.make_and(conj(out), step), miss)), 1);
      } else {
        ++refused;
        EXPECT_NE(z3.solve(tm, tm.make_and(tm.make_and(conj(cube), step), miss)), 0);
      }
      const Term_* holds = tm.make_and(conj(inputs), prop);
      if (lifter.lift(cube, inputs, nullptr, prop, &out))
        EXPECT_NE(z3.solve(tm, tm.make_and(conj(out), holds)), 1);
      else
        EXPECT_NE(z3.solve(tm, tm.make_and(conj(cube), holds)), 0);
    }
  }
  EXPECT_GT(lifted, 200);
  EXPECT_GT(shrunk, 100);
  EXPECT_GT(refused, 100);
}

// The pushes CTIGAR skips fail: at the end of each proof every kept push
// witness is a state of its level and its push still fails, the clauses
// over predicates added after the witness (decided by the values of its
// state) included. The systems: every family and seed of the differential
// tests and the deep counters.
TEST(CTIGAR, SkippedPushesStillFail) {
  int skipped = 0, valued = 0;
  for_each_proof([&](LinSystem&, CTIGAR& prover, qrx::ic3::Verdict r) {
    if (r == qrx::ic3::Verdict::UNKNOWN) return;
    skipped += qrx_ic3_test::expect_kept_pushes_fail(prover.core);
    for (const auto& frame : prover.core.state.frames)
      for (const qrx::ic3::FrameCube& f : frame)
        if (f.active && f.push_failed != 0 && !f.push_witness_values.empty()) ++valued;
  });
  EXPECT_GT(skipped, 20);
  EXPECT_GT(valued, 20);
}

// The liftings kept for later obligations hold for z3: the state meets its
// abstract cube, and the abstract cube with the inputs implies the target
// at the successor. On the deep counters most liftings come back after a
// refinement (the kept paths off, which would answer most of those
// obligations without a search).
TEST(CTIGAR, KeptLiftingsHoldForZ3) {
  qrx_ic3_test::Z3Session z3;
  int checked = 0, reused = 0;
  for_each_proof(no_kept_paths, [&](LinSystem& s, CTIGAR& prover, qrx::ic3::Verdict) {
    reused += prover.model_generalizer.kept_liftings;
    qrx::TermManager& tm = s.tm;
    const std::vector<qrx::ic3::CTIGARModelGeneralizer::KeptLifting> kept =
        prover.model_generalizer.kept();
    for (std::size_t i = 0; i < kept.size() && i < 30; ++i, ++checked) {
      const auto& k = kept[i];
      EXPECT_NE(z3.solve(tm, tm.make_and(conjunction(tm, k.cube),
                                         tm.make_not(conjunction(tm, k.abstract)))),
                1);
      const Term_* step = tm.make_and(conjunction(tm, k.inputs), s.model.get_trans());
      EXPECT_NE(z3.solve(tm, tm.make_and(tm.make_and(conjunction(tm, k.abstract), step),
                                         tm.make_not(conjunction(tm, k.target)))),
                1);
    }
  });
  EXPECT_GT(checked, 300);
  EXPECT_GT(reused, 500);
}

// The blocked checks that a witness state answers agree with z3: at the
// end of each proof, every lifted cube at every level where its state meets
// the frames has a state in them.
TEST(CTIGAR, WitnessedBlockedChecksHoldForZ3) {
  qrx_ic3_test::Z3Session z3;
  int checked = 0, during = 0;
  for_each_proof([&](LinSystem& s, CTIGAR& prover, qrx::ic3::Verdict) {
    during += prover.cube_blocker.witnessed;
    qrx::TermManager& tm = s.tm;
    const auto& frames = prover.core.state.frames;
    checked += for_each_level(prover.cube_blocker.witnesses, frames.size(),
                              [&](const qrx::ic3::Cube& cube, std::size_t level) {
                                const int before = prover.cube_blocker.witnessed;
                                prover.cube_blocker(cube, static_cast<int>(level));
                                if (prover.cube_blocker.witnessed == before) return false;
                                const Term_* f = conjunction(tm, cube);
                                EXPECT_NE(z3.solve(tm, with_frames(tm, f, frames, level)), 0);
                                return true;
                              });
  });
  EXPECT_GT(during, 1000);
  EXPECT_GT(checked, 300);
}

// The blocking queries that a kept predecessor answers agree with z3: at
// the end of each proof, every kept step that answers its cube at a level
// is a step from the frames below it (from an initial state at level 1),
// outside the cube, into the cube (the kept paths off, as above).
TEST(CTIGAR, ReusedPredecessorsHoldForZ3) {
  qrx_ic3_test::Z3Session z3;
  int checked = 0, during = 0;
  for_each_proof(no_kept_paths, [&](LinSystem& s, CTIGAR& prover, qrx::ic3::Verdict) {
    during += prover.witness_values.reused;
    qrx::TermManager& tm = s.tm;
    const auto& frames = prover.core.state.frames;
    checked += for_each_level(
        prover.witness_values.steps, frames.size(),
        [&](const qrx::ic3::Cube& cube, std::size_t level) {
          qrx::ic3::Cube pred, inputs, next;
          if (!prover.witness_values.find_with_inputs(cube, static_cast<int>(level), true, &pred,
                                                      &inputs))
            return false;
          for (qrx::TheoryLit l : cube)
            next.emplace_back(s.model.next(l.atom()), l.negated());
          const Term_* f = tm.make_and(conjunction(tm, pred), conjunction(tm, inputs));
          f = tm.make_and(f, tm.make_and(s.model.get_trans(), conjunction(tm, next)));
          f = tm.make_and(f, tm.make_not(conjunction(tm, cube)));
          if (level == 1) f = tm.make_and(f, s.model.get_init());
          EXPECT_NE(z3.solve(tm, with_frames(tm, f, frames, level - 1)), 0);
          return true;
        });
  });
  EXPECT_GT(during, 1000);
  EXPECT_GT(checked, 100);
}

// The paths kept from refined counterexamples are paths: at the end of each
// proof, z3 finds a run from an initial state through the cubes of each
// kept path into a state of its cube. On the deep counters later
// obligations are taken from them.
TEST(CTIGAR, KeptPathsReachTheirCubesForZ3) {
  qrx_ic3_test::Z3Session z3;
  int checked = 0, during = 0;
  for_each_proof([&](LinSystem& s, CTIGAR& prover, qrx::ic3::Verdict) {
    during += prover.cex_handler.reached;
    qrx::TermManager& tm = s.tm;
    qrx::ic3::Unroller un(&s.model);
    int n = 0;
    for (const auto& [cube, path] : prover.cex_handler.paths) {
      if (n++ == 30) break;
      const Term_* f = un.at_time(s.model.get_init(), 0);
      for (std::size_t i = 0; i < path.size(); ++i) {
        f = tm.make_and(f, un.at_time(conjunction(tm, path[i]), static_cast<int>(i)));
        f = tm.make_and(f, un.at_time(s.model.get_trans(), static_cast<int>(i)));
      }
      f = tm.make_and(f, un.at_time(conjunction(tm, cube), static_cast<int>(path.size())));
      EXPECT_NE(z3.solve(tm, f), 0) << "no run along a path of " << path.size() << " cubes";
      ++checked;
    }
  });
  EXPECT_GT(during, 20);
  EXPECT_GT(checked, 50);
}

// The set of frame clauses that propagation moves up without a query
// implies itself: at the end of each proof, z3 finds no step from a state
// of all its clauses to a state outside one of them. On the deep counters
// most pushes come from it.
TEST(CTIGAR, InductiveSetsImplyThemselvesForZ3) {
  qrx_ic3_test::Z3Session z3;
  int checked = 0;
  std::uint64_t pushes = 0;
  for_each_proof([&](LinSystem& s, CTIGAR& prover, qrx::ic3::Verdict) {
    pushes += prover.core.num_set_pushes;
    qrx::TermManager& tm = s.tm;
    const Term_* now = tm.get_true_term();
    const Term_* later = tm.get_true_term();
    for (const auto& frame : prover.core.state.frames)
      for (const qrx::ic3::FrameCube& f : frame)
        if (f.active && f.inductive_set == prover.core.current_inductive_set()) {
          const Term_* clause = tm.make_not(conjunction(tm, f.cube));
          now = tm.make_and(now, clause);
          later = tm.make_and(later, s.model.next(clause));
        }
    if (now == tm.get_true_term()) return;
    ++checked;
    EXPECT_NE(z3.solve(tm, tm.make_and(tm.make_and(now, s.model.get_trans()), tm.make_not(later))),
              1);
  });
  EXPECT_GT(checked, 1);
  EXPECT_GT(pushes, 500u);
}

// A clause outside the inductive set that makes one of its clauses
// inactive ends the set: the set without that clause need not imply itself.
// After a proof on the deep two counters, one clause of the set is blocked
// again at its level by a cube outside the set.
TEST(CTIGAR, AClauseOutsideTheInductiveSetThatReplacesOneOfItsOwnEndsIt) {
  const qrx_ic3_test::Family* twocounter = nullptr;
  for (const qrx_ic3_test::Family& f : qrx_ic3_test::families())
    if (std::string(f.name) == "twocounter") twocounter = &f;
  ASSERT_NE(twocounter, nullptr);
  LinSystem s(false);
  twocounter->make(s, 30, false);
  OptionsManager opts;
  qrx::Logger logger;
  CTIGAR prover(&logger, &s.model, &opts);
  ASSERT_EQ(prover.prove(0), qrx::ic3::Verdict::VIOLATED);
  qrx::ic3::IC3Core& core = prover.core;
  const std::uint64_t set = core.current_inductive_set();
  auto members = [&](std::uint64_t n) {
    std::vector<std::pair<qrx::ic3::Cube, int>> out;
    for (std::size_t level = 0; level < core.state.frames.size(); ++level)
      for (const qrx::ic3::FrameCube& f : core.state.frames[level])
        if (f.active && f.inductive_set == n) out.emplace_back(f.cube, static_cast<int>(level));
    return out;
  };
  const auto before = members(set);
  ASSERT_GT(before.size(), 8u);
  core.add_blocked_cube(before.front().first, before.front().second);
  EXPECT_NE(core.current_inductive_set(), set);
  EXPECT_TRUE(members(core.current_inductive_set()).empty());
}

// Which obligations the kept paths answer: a path is kept for each cube
// from a refined level-0 obligation up to the lowest failure on its path,
// the shortest when a cube comes back; it answers an obligation of the
// cube only when the cube lifted on its own (every state of it steps on),
// not one with a concrete cube (only that cube's states do); nothing is
// kept from a level-0 obligation with a concrete cube, which may meet the
// initial states outside it, and nothing is answered with the option off.
TEST(CTIGAR, KeptPathsAnswerOnlyCubesWhoseStatesAllStepOn) {
  LinSystem s(false);
  const Term_* x = s.state("x");
  s.finish(s.eq(x, s.num(0)), s.eq(s.nx(x), s.plus(x, s.num(1))), s.leq(x, s.num(5)));
  OptionsManager opts;
  Unstarted u(s, &opts);
  qrx::ic3::CTIGARCexHandler& h = u.prover.cex_handler;
  h.init(&u.st);
  const qrx::TermManager& tm = s.tm;
  auto cube = [&](int v) { return qrx::ic3::Cube{qrx::ic3::literal_of(tm, s.leq(x, s.num(v)))}; };
  const qrx::ic3::Cube a = cube(0), b = cube(1), c = cube(2), d = cube(3);
  const qrx::ic3::Cube some = {qrx::ic3::literal_of(tm, s.eq(x, s.num(1)))};
  using PO = qrx::ic3::CTIGARProofObligation;
  // An obligation takes (empties) the concrete cube it is given.
  auto obligation = [&](const qrx::ic3::Cube* c, int level, bool concrete, int caf) {
    qrx::ic3::Cube conc = concrete ? some : qrx::ic3::Cube();
    return std::make_unique<PO>(c, level, 0, conc, caf);
  };
  // root d (level 3, no failure) <- c (level 2, failure below it) <- b <- a.
  auto root = obligation(&d, 3, false, 0), oc = obligation(&c, 2, false, 0),
       ob = obligation(&b, 1, true, 1), oa = obligation(&a, 0, false, 1);
  oc->next = root.get();
  ob->next = oc.get();
  oa->next = ob.get();
  h.keep_paths(oa.get());
  using Path = std::vector<qrx::ic3::Cube>;
  ASSERT_EQ(h.paths.size(), 2u);
  EXPECT_EQ(h.paths[a], Path{});
  EXPECT_EQ(h.paths[b], Path{a});
  struct Case {
    const char* name;
    const qrx::ic3::Cube* cube;
    bool concrete;
    const Path* expected; // null: no path
  };
  const Path to_b = {a};
  const Case cases[] = {
      {"a cube that lifted on its own", &b, false, &to_b},
      {"the same cube with a concrete cube", &b, true, nullptr},
      {"a cube above the lowest failure", &c, false, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Path* got = h.known_path(obligation(k.cube, 4, k.concrete, 0).get());
    if (k.expected == nullptr)
      EXPECT_EQ(got, nullptr);
    else if (got == nullptr)
      ADD_FAILURE() << "no path";
    else
      EXPECT_EQ(*got, *k.expected);
  }
  // From an obligation that a path answers: the cubes above it extend that
  // path, and a cube already kept keeps its shorter path.
  auto ob2 = obligation(&b, 2, false, 1), oa2 = obligation(&a, 1, false, 1);
  ob2->next = root.get();
  oa2->next = ob2.get();
  h.paths.erase(b);
  h.paths[a] = Path{d};
  h.keep_paths(oa2.get());
  EXPECT_EQ(h.paths[a], Path{d});
  EXPECT_EQ(h.paths[b], (Path{d, a}));
  EXPECT_EQ(h.paths.count(d), 0u);
  // A level-0 obligation with a concrete cube keeps nothing.
  h.paths.clear();
  auto oa3 = obligation(&a, 0, true, 1);
  oa3->next = ob.get();
  h.keep_paths(oa3.get());
  EXPECT_TRUE(h.paths.empty());
  // With the option off no path answers.
  h.paths[b] = Path{a};
  auto o = obligation(&b, 4, false, 0);
  EXPECT_NE(h.known_path(o.get()), nullptr);
  opts.ctigar.reuse_reached_paths = false;
  EXPECT_EQ(h.known_path(o.get()), nullptr);
}

// A liveness property is refused with code -1 before any search.
TEST(CTIGAR, RefusesLivenessProperties) {
  LinSystem s(false);
  const Term_* x = s.state("x");
  s.ts.add_property(s.leq(x, s.num(3)), qrx::ic3::Property::LIVENESS);
  s.finish(s.eq(x, s.num(0)), s.eq(s.nx(x), s.plus(x, s.num(1))), s.leq(s.num(0), x));
  OptionsManager opts;
  qrx::Logger logger;
  CTIGAR prover(&logger, &s.model, &opts);
  try {
    prover.prove(0);
    FAIL() << "no error";
  } catch (const qrx::ic3::Prover::error& e) {
    EXPECT_EQ(e.get_message(), "liveness not yet supported by CTIGAR");
    EXPECT_EQ(e.get_code(), -1);
  }
}

// An abstract cube is wider than the state it was taken from and may hold
// initial states; one that has no predecessor is still not blocked (its
// clause would cut off initial states), it is a counterexample candidate.
// On Fischer's protocol with 4 processes (unsafe), with the frames below a
// query's level left free or switched off, such cubes came up and the
// prover answered "holds".
TEST(CTIGAR, AnAbstractCubeMeetingTheInitialStatesIsNotBlocked) {
  const qrx_ic3_test::Family* fischer = nullptr;
  for (const qrx_ic3_test::Family& f : qrx_ic3_test::families())
    if (std::string(f.name) == "fischer") fischer = &f;
  ASSERT_NE(fischer, nullptr);
  qrx_ic3_test::Z3Session z3;
  for (int size : {3, 4})
    for (bool free_labels : {false, true}) {
      SCOPED_TRACE(std::to_string(size) + (free_labels ? " free labels" : " labels off"));
      LinSystem s(true);
      fischer->make(s, size, false);
      OptionsManager opts;
      opts.ic3core.max_frames = 100;
      qrx::Logger logger;
      CTIGAR prover(&logger, &s.model, &opts);
      prover.core.state.lower_labels_free = free_labels;
      const qrx::ic3::Verdict r = prover.prove(0);
      if (r == qrx::ic3::Verdict::UNKNOWN) continue;
      ASSERT_NO_FATAL_FAILURE(qrx_ic3_test::check_answer(prover, r, 0, s, z3));
    }
}

// The abstraction of a concrete state follows the predicate set: the
// predicates added after the state was first abstracted take their values
// at its next abstraction, and a new proof starts from its own predicates.
TEST(CTIGAR, AbstractCubesFollowTheGrowingPredicateSet) {
  LinSystem s(false);
  const Term_* x = s.state("x");
  s.finish(s.eq(x, s.num(0)), s.eq(s.nx(x), s.plus(x, s.num(1))), s.leq(x, s.num(5)));
  OptionsManager opts;
  opts.ctigar.refine_add_extra_preds = false;
  Unstarted u(s, &opts);
  CTIGAR& prover = u.prover;
  qrx::ic3::IC3State& st = u.st;
  auto start = [&] {
    prover.initializer.init(&st);
    prover.model_generalizer.init(&st);
  };
  const qrx::TermManager& tm = s.tm;
  const qrx::ic3::Cube concrete = {qrx::ic3::literal_of(tm, s.eq(x, s.num(2)))};
  auto abstraction = [&] {
    qrx::ic3::Cube out;
    prover.model_generalizer.extract_abstract_cube(concrete, &out);
    return out;
  };
  auto with = [](qrx::ic3::Cube c, std::vector<qrx::TheoryLit> more) {
    c.insert(c.end(), more.begin(), more.end());
    std::sort(c.begin(), c.end(), qrx::ic3::cube_lt);
    return c;
  };
  start();
  const qrx::ic3::Cube first = abstraction();
  const qrx::TheoryLit low = qrx::ic3::literal_of(tm, s.leq(x, s.num(1)));
  const qrx::TheoryLit high = qrx::ic3::literal_of(tm, s.leq(x, s.num(3)));
  const qrx::TheoryLit other = qrx::ic3::literal_of(tm, s.leq(s.nx(x), s.num(3)));
  prover.initializer.add_predicates({low.atom()});
  EXPECT_EQ(abstraction(), with(first, {~low}));
  prover.initializer.add_predicates({high.atom(), other.atom()});
  EXPECT_EQ(abstraction(), with(first, {~low, high}));
  EXPECT_EQ(abstraction(), with(first, {~low, high}));
  start();
  EXPECT_EQ(abstraction(), first);
}

} // namespace
