// The IC3 core through Boolean IC3 on small systems: initial violations,
// the frame bound, invariants after a violation, the statistics, progress
// lines, generalisation of one-literal cubes, repeated proofs, learnt
// clauses, determinism, the liveness entry point and the trace of an
// unrolling that is no path.
#include "qrx/ic3/sat/IC3Sat.h"

#include "qrx_ic3/sat/boolean_models.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::ic3::Cube;
using qrx::ic3::IC3Sat;
using qrx::ic3::OptionsManager;
using qrx::ic3::Prover;
using qrx_ic3_test::BoolSystem;
using qrx_ic3_test::Cubes;

// x stays what it is, y follows an input; x starts as init_x, y false.
// Property: not x, as an invariant or as a liveness property.
struct Latches : qrx_ic3_test::SimplifyingTerms {
  // init_x picks which answer a proof gives. With false, not x holds in the initial state and is
  // kept by each step, so it is proved; with true, the initial state already violates it.
  explicit Latches(bool init_x, qrx::ic3::Property::kind kind = qrx::ic3::Property::INVAR) {
    ts.add_state_var(x, xn);
    ts.add_state_var(y, yn);
    ts.set_init(land(init_x ? x : lnot(x), lnot(y)));
    // The next x is x and y, so a false x can never become true, while a true x lasts only through
    // steps taken from a state where y is true. The next y is the free input i, so y can take
    // either value after one step.
    ts.set_trans(land(tm.make_iff(xn, land(x, y)), tm.make_iff(yn, i)));
    ts.add_property(lnot(x), kind);
    // The model is set up from ts last, once variables, init, transition and property are all in
    // place.
    model.init(ts);
  }
  const Term_* x = bvar("x");
  const Term_* xn = bvar("x.next");
  const Term_* y = bvar("y");
  const Term_* yn = bvar("y.next");
  const Term_* i = bvar("i");
  // tm belongs to the base class, so it is constructed before the terms, ts and model that use it
  // and destroyed after them.
  qrx::ic3::TransitionSystem ts{&tm};
  qrx::ic3::ModelManager model{&tm};
};

// The message and code of the Prover::error that f throws.
std::pair<std::string, int> prover_error(const std::function<void()>& f) {
  // Only Prover::error is turned into a pair; an exception of another type leaves the helper and
  // fails the test by itself.
  try {
    f();
  } catch (const Prover::error& e) {
    return {e.get_message(), e.get_code()};
  }
  // A normal return gives a pair too, so a missing error shows up as an ordinary mismatch against
  // the expected message and code.
  return {"(no error)", 0};
}

// The prover is given pointers to the logger and options beside it. Both are declared before it,
// so they exist when it is constructed and outlive it. Tests change opts after construction, but
// before prove, and expect the proof to follow them.
struct Ic3Run {
  explicit Ic3Run(qrx::ic3::ModelManager* m) : prover(&logger, m, &opts) {}
  qrx::Logger logger;
  OptionsManager opts;
  IC3Sat prover;
};

TEST(IC3Core, InitialViolationGivesAOneStepTraceBeforeFrameOne) {
  Latches s(true);
  Ic3Run run(&s.model);
  EXPECT_EQ(run.prover.prove(0), qrx::ic3::Verdict::VIOLATED);
  // Only frame 0 exists: the violation is found in the initial states before a further frame is
  // opened.
  EXPECT_EQ(run.prover.core.state.frames.size(), 1u);
  Cubes trace;
  // -1 is the answer for a trace that was built but has no loop to go back to.
  EXPECT_EQ(run.prover.get_counterexample_trace(&trace), -1);
  ASSERT_EQ(trace.size(), 1u);
  // One full state, no inputs.
  EXPECT_EQ(trace[0], (Cube{TheoryLit(s.x, false), TheoryLit(s.y, true)}));
  // After a violation the invariant is refused and the vector left alone.
  Cubes inv{{TheoryLit(s.y, false)}};
  // inv already holds a marker literal, so clearing it or filling it would both be noticed by the
  // next comparison.
  EXPECT_FALSE(run.prover.get_final_invariant(&inv));
  EXPECT_EQ(inv, (Cubes{{TheoryLit(s.y, false)}}));
}

TEST(IC3Core, FrameBoundOneStopsRightAfterTheFirstPropagation) {
  test_support::GeneratedModel g = test_support::generate("shift", 4, true, false);
  BoolSystem sys(g.aig.get());
  Ic3Run run(&sys.model);
  run.opts.ic3core.max_frames = 1;
  EXPECT_EQ(run.prover.prove(0), qrx::ic3::Verdict::UNKNOWN);
  // Two frames are frame 0 and the one frame the bound allows. The unbounded run below needs more
  // than two, which shows that the bound is what ended this run with UNKNOWN.
  EXPECT_EQ(run.prover.core.state.frames.size(), 2u);
  // Without a bound the same system is proved.
  Ic3Run free(&sys.model);
  EXPECT_EQ(free.prover.prove(0), qrx::ic3::Verdict::HOLDS);
  EXPECT_GT(free.prover.core.state.frames.size(), 2u);
}

TEST(IC3Core, StatisticsInTheirOrderCtgOnlyWithCtg) {
  // The order matters, since the whole list is compared as a vector. Of these 20 names,
  // num_added_ctgs and ctg_time contain "ctg" and are expected only when use_ctg is set, which
  // leaves 18 without it.
  const std::vector<std::string> names = {"num_solve_calls",
                                          "num_solve_sat_calls",
                                          "num_solve_unsat_calls",
                                          "num_added_cubes",
                                          "num_subsumed_cubes",
                                          "num_added_ctgs",
                                          "num_gc_frame",
                                          "num_reset_main",
                                          "num_try_blocking",
                                          "rec_block_cube_time",
                                          "propagate_forward_time",
                                          "generalize_model_time",
                                          "generalize_and_push_time",
                                          "ctg_time",
                                          "try_blocking_time",
                                          "gc_frame_time",
                                          "solve_time",
                                          "solve_sat_time",
                                          "solve_unsat_time",
                                          "prove_time"};
  for (bool ctg : {false, true}) {
    Latches s(false);
    Ic3Run run(&s.model);
    run.opts.ic3core.use_ctg = ctg;
    EXPECT_EQ(run.prover.prove(0), qrx::ic3::Verdict::HOLDS);
    std::vector<std::string> got;
    for (const auto& [name, value] : run.prover.get_stats()) {
      got.push_back(name);
      if (name.find("_time") != std::string::npos) {
        // Times are written with three decimals: in "0.012" the length is 5 and the point is at 5
        // - 4 = 1.
        EXPECT_EQ(value.find('.'), value.size() - 4) << name << " = " << value;
      } else {
        EXPECT_EQ(value.find_first_not_of("0123456789"), std::string::npos) << name;
      }
    }
    std::vector<std::string> want;
    for (const std::string& n : names)
      if (ctg || n.find("ctg") == std::string::npos) want.push_back(n);
    EXPECT_EQ(got, want);
  }
}

TEST(IC3Core, ProgressLineEvery201BlockingIterations) {
  Latches s(false);
  Ic3Run run(&s.model);
  ASSERT_EQ(run.prover.prove(0), qrx::ic3::Verdict::HOLDS);
  // The stream is attached after the proof, so out receives only what the direct calls of
  // rec_block_cube below write.
  std::ostringstream out;
  run.logger.out = &out;
  run.logger.verbosity = 3;
  qrx::ic3::IC3Core& core = run.prover.core;
  // x is the literal that violates the property. The proof has shown it unreachable, so blocking
  // it at the last frame must succeed.
  const Cube x{TheoryLit(s.x, false)};
  run.logger.enable_all_sections(true);
  // x is blocked in one iteration: the iteration that finds the counter at
  // 200 writes the line and starts the count again.
  core.state.blocking_iterations = 199;
  EXPECT_TRUE(core.rec_block_cube(x, int(core.state.frames.size()) - 1));
  // The counter was 199, so this iteration only raises it. Counting from 0, 200 iterations bring
  // it to 200 and the next one writes the line, hence one line in 201.
  EXPECT_EQ(core.state.blocking_iterations, 200u);
  EXPECT_EQ(out.str(), "");
  EXPECT_TRUE(core.rec_block_cube(x, int(core.state.frames.size()) - 1));
  EXPECT_EQ(core.state.blocking_iterations, 0u);
  const std::string text = out.str();
  // rfind with start position 0 can match only at the beginning, so this is a prefix test.
  EXPECT_EQ(text.rfind(" ... :", 0), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST(IC3Core, ProgressLinesNameTheNewFrame) {
  test_support::GeneratedModel g = test_support::generate("counter", 4, false, false);
  BoolSystem sys(g.aig.get());
  Ic3Run run(&sys.model);
  std::ostringstream out;
  run.logger.out = &out;
  run.logger.verbosity = 3;
  run.logger.enable_all_sections(true);
  EXPECT_EQ(run.prover.prove(0), qrx::ic3::Verdict::VIOLATED);
  // One line per new frame: "   1 : 0", "   2 : n 0", ...
  std::istringstream lines(out.str());
  std::string line;
  int k = 0;
  while (std::getline(lines, line)) {
    ++k;
    // Three spaces, a one-digit k and " :" make exactly six characters, so the comparison fits
    // frames 1 to 9.
    EXPECT_EQ(line.substr(0, 6), std::string(3, ' ') + std::to_string(k) + " :") << line;
    // There are three leading spaces, one before the colon and one before each of the k entries.
    // For "   2 : n 0" that is 3 + 1 + 2 = 6, which is 4 + k.
    EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 4 + k) << line;
  }
  // Without this the loop could pass on empty output, having checked nothing.
  EXPECT_GE(k, 3);
}

TEST(IC3Core, ACubeOfOneLiteralIsNeverGeneralisedFurther) {
  Latches s(false);
  for (bool ctg : {false, true}) {
    Ic3Run run(&s.model);
    run.opts.ic3core.use_ctg = ctg;
    ASSERT_EQ(run.prover.prove(0), qrx::ic3::Verdict::HOLDS);
    qrx::ic3::IC3Core& core = run.prover.core;
    Cube c{TheoryLit(s.x, false)};
    int k = 1;
    // The count is taken after the proof, whose own queries are in it; an unchanged value
    // afterwards means generalisation returned without asking the solver.
    const int calls = core.state.num_solve_calls;
    if (ctg)
      core.generalize_ctg(c, k, 1);
    else
      core.generalize(c, k);
    EXPECT_EQ(c, (Cube{TheoryLit(s.x, false)}));
    EXPECT_EQ(k, 1);
    EXPECT_EQ(core.state.num_solve_calls, calls);
  }
}

// Literals refer to terms by pointer, so results from separately built systems are compared as
// text.
std::vector<std::string> texts(qrx::ic3::ModelManager* m, const Cubes& cubes) {
  std::vector<std::string> out;
  for (const Cube& c : cubes)
    out.push_back(qrx::ic3::cube2str(m, c));
  return out;
}

// The answer, the trace or invariant as text, and (with counters) the
// counters.
std::vector<std::string> outcome(IC3Sat& p, qrx::ic3::ModelManager* m, qrx::ic3::Verdict r,
                                 bool counters = true) {
  // w stays empty when the prover has no witness to give, and the verdict appended below still
  // tells such outcomes apart.
  Cubes w;
  if (r == qrx::ic3::Verdict::HOLDS)
    p.get_final_invariant(&w);
  else
    p.get_counterexample_trace(&w);
  std::vector<std::string> out = texts(m, w);
  out.push_back(std::to_string(int(r)));
  // Times differ from run to run and are dropped; the remaining counters must repeat exactly.
  if (counters)
    for (const auto& [name, value] : p.get_stats())
      if (name.find("_time") == std::string::npos) out.push_back(name + "=" + value);
  return out;
}

TEST(IC3Core, SecondProveAnswersAsAFreshCore) {
  for (bool safe : {true, false})
    for (bool learnt : {false, true}) {
      test_support::GeneratedModel g = test_support::generate("fifo", 3, safe, false);
      BoolSystem sys(g.aig.get());
      // With learnt, the clauses of an earlier prover seed frame 1 of both
      // starts.
      Ic3Run earlier(&sys.model);
      earlier.prover.prove(0);
      // The learnt info is handed out as a raw pointer that the caller owns, so it goes straight
      // into a unique_ptr.
      std::unique_ptr<Prover::LearntInfo> info(earlier.prover.get_learnt_info());
      Ic3Run run(&sys.model);
      // Handing the info over empties it, so this is done once, before the loop, and the clauses
      // have to serve both proofs.
      if (learnt) run.prover.set_learnt_info(info.get());
      std::vector<std::string> seen[2];
      std::size_t frames[2];
      for (int k = 0; k < 2; ++k) {
        // prove runs while the arguments are evaluated, so it has finished when outcome reads the
        // witness. Counters are left out of this comparison.
        seen[k] = outcome(run.prover, &sys.model, run.prover.prove(0), false);
        frames[k] = run.prover.core.state.frames.size();
      }
      EXPECT_EQ(frames[1], frames[0]) << safe << learnt;
      EXPECT_EQ(seen[1], seen[0]) << safe << learnt;
    }
}

TEST(IC3Core, TwoRunsOnEqualModelsGiveEqualResults) {
  for (const char* family : {"fifo", "arbiter"})
    for (bool safe : {true, false})
      for (bool ctg : {false, true}) {
        std::vector<std::string> seen[2];
        // The generated model, the system and the prover are all rebuilt for each run, so equal
        // results cannot come from state kept between them. With the counters included, the two
        // searches must match and not just their answers.
        for (auto& s : seen) {
          test_support::GeneratedModel g = test_support::generate(family, 4, safe, false);
          BoolSystem sys(g.aig.get());
          Ic3Run run(&sys.model);
          run.opts.ic3core.use_ctg = ctg;
          s = outcome(run.prover, &sys.model, run.prover.prove(0));
        }
        EXPECT_EQ(seen[0], seen[1]) << family << safe << ctg;
      }
}

TEST(IC3Core, LearntClausesCarryOverToASecondProver) {
  for (bool safe : {true, false}) {
    test_support::GeneratedModel g = test_support::generate("fifo", 4, safe, false);
    BoolSystem sys(g.aig.get());
    Ic3Run first(&sys.model);
    const qrx::ic3::Verdict r = first.prover.prove(0);
    std::unique_ptr<Prover::LearntInfo> info(first.prover.get_learnt_info());
    auto* clauses = dynamic_cast<qrx::ic3::IC3SatLearntInfo*>(info.get());
    ASSERT_NE(clauses, nullptr);
    // Clauses are demanded only after a proof; after a violation the list may be empty.
    if (safe) {
      EXPECT_FALSE(clauses->clauses.empty());
    }
    // clone is independent of its original.
    std::unique_ptr<Prover::LearntInfo> copy(info->clone());
    const std::size_t n = clauses->clauses.size();
    dynamic_cast<qrx::ic3::IC3SatLearntInfo*>(copy.get())->clauses.clear();
    EXPECT_EQ(clauses->clauses.size(), n);

    Ic3Run second(&sys.model);
    second.prover.set_learnt_info(info.get());
    // set_learnt_info takes the clauses out of the caller's object, which info still owns and
    // frees.
    EXPECT_TRUE(clauses->clauses.empty());
    EXPECT_EQ(second.prover.prove(0), r);
    Cubes w;
    if (r == qrx::ic3::Verdict::HOLDS) {
      // An equal verdict would not reveal a bad invariant built on the seeded clauses, so z3
      // checks the invariant itself.
      ASSERT_TRUE(second.prover.get_final_invariant(&w));
      qrx_ic3_test::Z3Session z3;
      qrx_ic3_test::check_invariant(sys, w, z3);
    }
  }
}

TEST(IC3Core, TraceFromAnUnsatisfiableUnrollingAnswersMinusTwo) {
  Latches s(false);
  // The term is replaced after model.init but before the prover is created. y starts false and
  // becomes true when i is true, so the trace has two states.
  s.model.properties()[0].term = s.lnot(s.y); // y follows the input: violated in one step
  Ic3Run run(&s.model);
  ASSERT_EQ(run.prover.prove(0), qrx::ic3::Verdict::VIOLATED);
  Cubes good;
  EXPECT_EQ(run.prover.get_counterexample_trace(&good), -1);
  EXPECT_EQ(good.size(), 2u);
  // A chain of cubes that is no path: x never becomes true.
  run.prover.core.state.cex_trace = {{TheoryLit(s.x, true)}, {TheoryLit(s.x, false)}};
  // The marker literal shows that a failed reconstruction leaves the caller's vector as it was.
  Cubes out{{TheoryLit(s.y, false)}};
  EXPECT_EQ(run.prover.get_counterexample_trace(&out), -2);
  EXPECT_EQ(out, (Cubes{{TheoryLit(s.y, false)}}));
  // Nothing to build from after a proof either.
  Latches safe(false);
  Ic3Run proved(&safe.model);
  ASSERT_EQ(proved.prover.prove(0), qrx::ic3::Verdict::HOLDS);
  // out still holds the marker here; with no counterexample the answer is again -2.
  EXPECT_EQ(proved.prover.get_counterexample_trace(&out), -2);
}

TEST(IC3Core, LivenessModeZeroChecksThePropertyAsAnInvariant) {
  // Mode 0 sets nothing up: the property's term is checked as an invariant,
  // and a counterexample of it is a failed refinement.
  Latches holds(false, qrx::ic3::Property::LIVENESS);
  Ic3Run run0(&holds.model);
  // The mode has to be set before prove, which picks the liveness procedure by it.
  run0.opts.live.mode = 0;
  EXPECT_EQ(run0.prover.prove(0), qrx::ic3::Verdict::HOLDS);
  Latches fails(true, qrx::ic3::Property::LIVENESS);
  Ic3Run run1(&fails.model);
  run1.opts.live.mode = 0;
  // x is true initially, so the invariant check fails at once and prove ends by throwing instead
  // of returning VIOLATED.
  EXPECT_EQ(prover_error([&] { run1.prover.prove(0); }),
            std::make_pair(std::string("live refinement failure"), -5));
  Cubes trace;
  // The exception leaves no counterexample behind, so asking for a trace gives -2.
  EXPECT_EQ(run1.prover.get_counterexample_trace(&trace), -2);
}

} // namespace
