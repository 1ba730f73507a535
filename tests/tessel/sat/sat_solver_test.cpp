// The SAT interface over MiniSat on small CNFs: clause groups, forcing,
// assumptions with their conflicts, models, decisions (preferred variables
// and polarity), interrupts and the oracles on random 3-SAT.
#include "sat_test_support.h"

#include "../enc/enc_fixture.h"

#include "support/cnf_families.h"
#include "support/dimacs.h"
#include "tessel/core/rbc/be.h"
#include "tessel/core/sat/solvers/SatMinisat.h"
#include "tessel/core/sat/solvers/satMiniSatIfc.h"
#include "tessel/core/utils/ErrorMgr.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

using sat_test::SatTest;

TEST_F(SatTest, GroupsChooseWhichClausesBind) {
  const SatSolverGroup perm = SatSolver_get_permanent_group(base());
  EXPECT_EQ(perm, -1);
  add({{1}}, perm);
  const SatSolverGroup g = SatIncSolver_create_group(s);
  add({{-1, 2}, {-2}}, g); // with x1: unsatisfiable
  EXPECT_EQ(SatSolver_solve_all_groups(base()), SAT_RESULT_UNSAT);
  EXPECT_EQ(solve_groups({}), SAT_RESULT_SAT);
  EXPECT_EQ(solve_groups({g}), SAT_RESULT_UNSAT);
  Olist_ptr without = Olist_create();
  Olist_append(without, SatSolverGroup_to_ptr(g));
  EXPECT_EQ(SatIncSolver_solve_without_groups(s, without), SAT_RESULT_SAT);
  Olist_destroy(without);
  // Assumption solves take the permanent group alone.
  EXPECT_EQ(solve_assume({}), SAT_RESULT_SAT);

  // Destroying the group removes its clauses for good.
  SatIncSolver_destroy_group(s, g);
  EXPECT_EQ(SatSolver_solve_all_groups(base()), SAT_RESULT_SAT);
  EXPECT_EQ(Olist_get_size(base()->existingGroups), 1);

  // Moving a group to the permanent one makes its clauses bind everywhere.
  const SatSolverGroup h = SatIncSolver_create_group(s);
  add({{-1, 3}}, h);
  EXPECT_EQ(solve_assume({-3}), SAT_RESULT_SAT);
  SatIncSolver_move_to_permanent_and_destroy_group(s, h);
  EXPECT_EQ(solve_assume({-3}), SAT_RESULT_UNSAT);
  EXPECT_EQ(SatSolver_solve_all_groups(base()), SAT_RESULT_SAT);
  EXPECT_TRUE(model().count(1) && model().count(3));
}

TEST_F(SatTest, ForcingFormulasAndConstants) {
  Be_Manager_ptr be = Be_RbcManager_Create(up.env, 4);
  be_ptr a = Be_Index2Var(be, 0), b = Be_Index2Var(be, 1);
  Be_Cnf_ptr f = Be_ConvertToCnf(be, Be_And(be, a, Be_Not(be, b)), 0, RBC_TSEITIN_CONVERSION);
  const int la = Be_BeLiteral2CnfLiteral(be, 1), lb = Be_BeLiteral2CnfLiteral(be, 2);

  // The clauses alone only define the formula literal.
  const SatSolverGroup g = SatIncSolver_create_group(s);
  SatSolver_add(base(), f, g);
  EXPECT_EQ(solve_assume({}), SAT_RESULT_SAT);
  SatSolver_set_polarity(base(), f, 1, g);
  ASSERT_EQ(SatSolver_solve_all_groups(base()), SAT_RESULT_SAT);
  EXPECT_TRUE(model().count(la) && model().count(-lb));
  // Forcing its negation in another group clashes.
  const SatSolverGroup n = SatIncSolver_create_group(s);
  SatSolver_set_polarity(base(), f, -1, n);
  EXPECT_EQ(SatSolver_solve_all_groups(base()), SAT_RESULT_UNSAT);
  EXPECT_EQ(solve_groups({n}), SAT_RESULT_SAT);
  EXPECT_FALSE(model().count(la) && model().count(-lb));

  // Constants never reach the back end: true forced true adds nothing;
  // false forced true marks the group, and every solve of all groups is
  // unsatisfiable until the group goes.
  Be_Cnf_ptr t = Be_ConvertToCnf(be, Be_Truth(be), 1, RBC_TSEITIN_CONVERSION);
  Be_Cnf_ptr fa = Be_ConvertToCnf(be, Be_Falsity(be), 1, RBC_TSEITIN_CONVERSION);
  ASSERT_EQ(Be_Cnf_GetFormulaLiteral(t), INT_MAX);
  SatIncSolver_destroy_group(s, n);
  const int clauses = MiniSat_Nof_Clauses(SAT_MINISAT(s)->minisatInstance);
  SatSolver_add(base(), fa, g);
  SatSolver_set_polarity(base(), t, 1, g);
  SatSolver_set_polarity(base(), fa, -1, g);
  EXPECT_EQ(MiniSat_Nof_Clauses(SAT_MINISAT(s)->minisatInstance), clauses);
  EXPECT_EQ(SatSolver_solve_all_groups(base()), SAT_RESULT_SAT);
  const SatSolverGroup u = SatIncSolver_create_group(s);
  SatSolver_set_polarity(base(), fa, 1, u);
  EXPECT_EQ(SatSolver_solve_all_groups(base()), SAT_RESULT_UNSAT);
  EXPECT_EQ(solve_groups({g}), SAT_RESULT_SAT);
  SatIncSolver_destroy_group(s, u);
  EXPECT_EQ(SatSolver_solve_all_groups(base()), SAT_RESULT_SAT);
  // Made permanent, a false group makes everything unsatisfiable.
  const SatSolverGroup w = SatIncSolver_create_group(s);
  SatSolver_set_polarity(base(), fa, 1, w);
  SatIncSolver_move_to_permanent_and_destroy_group(s, w);
  EXPECT_EQ(solve_assume({}), SAT_RESULT_UNSAT);
  EXPECT_EQ(solve_groups({}), SAT_RESULT_UNSAT);

  for (Be_Cnf_ptr c : {f, t, fa})
    Be_Cnf_Delete(c);
  Be_RbcManager_Delete(be);
}

TEST_F(SatTest, AssumptionsGiveTheirConflict) {
  add({{-1, -2}, {3}}, SatSolver_get_permanent_group(base()));
  // A group's clauses rest during assumption solves.
  add({{-4}}, SatIncSolver_create_group(s));
  ASSERT_EQ(solve_assume({4, 1}), SAT_RESULT_SAT);
  Slist_ptr m1 = SatSolver_get_model(base());
  EXPECT_EQ(SatSolver_get_model(base()), m1);
  EXPECT_TRUE(model().count(4) && model().count(-2));

  ASSERT_EQ(solve_assume({4, 1, 3, 2}), SAT_RESULT_UNSAT);
  Slist_ptr c1 = SatSolver_get_conflicts(base());
  EXPECT_EQ(SatSolver_get_conflicts(base()), c1);
  std::vector<int> conflict = sat_test::ints(c1);
  EXPECT_EQ((std::set<int>(conflict.begin(), conflict.end())), (std::set<int>{1, 2}));

  ASSERT_EQ(solve_assume({-3}), SAT_RESULT_UNSAT);
  EXPECT_EQ(sat_test::ints(SatSolver_get_conflicts(base())), std::vector<int>{-3});
  EXPECT_GE(SatSolver_get_last_solving_time(base()), 0);
}

// CNF variables past the wrapper's table of small ones (kept in its map)
// and below it, side by side: models and conflicts name them alike.
TEST_F(SatTest, LargeCnfVariablesMapLikeSmallOnes) {
  const int big = SatMinisat::kDenseCnfVars;
  add({{-3, -(big + 5)}, {big, big - 1}, {-(big - 1), 1 << 24}},
      SatSolver_get_permanent_group(base()));
  ASSERT_EQ(solve_assume({3, -big}), SAT_RESULT_SAT);
  for (int lit : {3, -(big + 5), -big, big - 1, 1 << 24})
    EXPECT_TRUE(model().count(lit)) << lit;
  ASSERT_EQ(solve_assume({big + 5, -(1 << 24), 3}), SAT_RESULT_UNSAT);
  std::vector<int> conflict = sat_test::ints(SatSolver_get_conflicts(base()));
  EXPECT_EQ((std::set<int>(conflict.begin(), conflict.end())), (std::set<int>{big + 5, 3}));
}

TEST_F(SatTest, ModelsListCnfVariablesNewestFirstWithoutGroups) {
  add({{5, 7}}, SatIncSolver_create_group(s));
  add({{-9}}, SatSolver_get_permanent_group(base()));
  ASSERT_EQ(SatSolver_solve_all_groups(base()), SAT_RESULT_SAT);
  std::vector<int> m = sat_test::ints(SatSolver_get_model(base()));
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0], -9);
  EXPECT_EQ(std::abs(m[1]), 7);
  EXPECT_EQ(std::abs(m[2]), 5);
  MiniSat_ptr ms = SAT_MINISAT(s)->minisatInstance;
  EXPECT_EQ(MiniSat_Get_Value(ms, MiniSat_Nof_Variables(ms) + 1), -1);
  // A solve in between gives a fresh model.
  ASSERT_EQ(solve_assume({5}), SAT_RESULT_SAT);
  EXPECT_TRUE(model().count(5));
}

// The first decision of a fresh problem: (not x1 or not x2) with one
// variable preferred, under each polarity mode.
TEST_F(SatTest, PreferredVariablesAndPolarityDecideFirst) {
  EXPECT_EQ(SatSolver_get_polarity_mode(base()), SAT_POLARITY_FALSE_FIRST);
  struct Case {
    SatPolarityMode mode;
    int preferred;
    std::set<int> model;
  };
  const Case cases[] = {
      {SAT_POLARITY_TRUE_FIRST, 1, {1, -2, 3}},
      {SAT_POLARITY_TRUE_FIRST, 2, {-1, 2, 3}},
      {SAT_POLARITY_FALSE_FIRST, 1, {-1, -2, -3}},
  };
  for (const Case& c : cases) {
    SatIncSolver_ptr fresh = Sat_CreateIncSolver(up.env, "MiniSat");
    Be_Cnf_ptr cnf = sat_test::make_be_cnf({{-1, -2}, {1, 2, 3, -3}}, 0);
    SatSolver_add(SAT_SOLVER(fresh), cnf, -1);
    Be_Cnf_Delete(cnf);
    SatSolver_set_polarity_mode(SAT_SOLVER(fresh), c.mode);
    EXPECT_EQ(SatSolver_get_polarity_mode(SAT_SOLVER(fresh)), c.mode);
    Slist_ptr pref = Slist_create();
    Slist_push(pref, sat_test::ptr_of(c.preferred));
    Slist_push(pref, sat_test::ptr_of(99)); // unknown: skipped
    SatSolver_set_preferred_variables(SAT_SOLVER(fresh), pref);
    Slist_destroy(pref);
    ASSERT_EQ(SatSolver_solve_all_groups(SAT_SOLVER(fresh)), SAT_RESULT_SAT);
    std::vector<int> m = sat_test::ints(SatSolver_get_model(SAT_SOLVER(fresh)));
    EXPECT_EQ((std::set<int>(m.begin(), m.end())), c.model)
        << "mode " << c.mode << " preferring x" << c.preferred;
    SatIncSolver_destroy(fresh);
  }
  SatSolver_set_random_mode(base(), 7.0);
  EXPECT_EQ(SatSolver_get_polarity_mode(base()), SAT_POLARITY_RANDOM);
  SatSolver_set_random_mode(base(), 0.0);
  EXPECT_EQ(SatSolver_get_polarity_mode(base()), SAT_POLARITY_SAVED_PHASE);
}

TEST_F(SatTest, UnknownSolverNamesMakeNoSolver) {
  EXPECT_EQ(Sat_CreateIncSolver(up.env, "zchaff"), nullptr);
  EXPECT_EQ(Sat_CreateNonIncSolver(up.env, "zchaff"), nullptr);
  SatSolver_ptr p = Sat_CreateNonIncProofSolver(up.env, "MINISAT");
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(SatSolver_get_name(p), "MiniSat");
  SatSolver_destroy(p);
}

// At verbose level 1 the solvers announce what they do on the logger.
TEST_F(SatTest, VerboseSolversLogTheirSteps) {
  set_verbose_level(OptsHandler_get_instance(up.env), 1);
  CapturedLog log(up.env);
  EXPECT_EQ(Sat_CreateIncSolver(up.env, "zchaff"), nullptr);
  SatSolver_ptr one = Sat_CreateNonIncSolver(up.env, "minisat");
  Be_Cnf_ptr f = sat_test::make_be_cnf({{}}, INT_MAX);
  SatSolver_set_polarity(one, f, 1, SatSolver_get_permanent_group(one));
  SatSolver_set_polarity(one, f, -1, SatSolver_get_permanent_group(one));
  Be_Cnf_Delete(f);
  EXPECT_EQ(SatSolver_solve_all_groups(one), SAT_RESULT_UNSAT);
  SatSolver_destroy(one);
  set_verbose_level(OptsHandler_get_instance(up.env), 0);
  const std::string text = log.text();
  const char* lines[] = {
      "Creating an incremental SAT solver instance 'zchaff'...\nFailed: 'zchaff' is not "
      "available\n",
      "Creating a SAT solver instance 'minisat' ...\nCreated an SAT solver instance 'minisat'\n",
      "The false constant has been added to a solver\nThe true constant has been added to a "
      "solver\n",
      "Invoking solver 'MiniSat'...\nSolver 'MiniSat' returned after ",
      "Destroying a SAT solver instance 'MiniSat'\nDone\n",
  };
  for (const char* l : lines)
    EXPECT_NE(text.find(l), std::string::npos) << l << "\nin:\n" << text;
}

// A pending interrupt ends a solve undetermined at its first poll, without
// leaving the solver; once the interrupt is gone the solver answers.
TEST_F(SatTest, PendingInterruptEndsTheSolveUndetermined) {
  test_support::Cnf php = test_support::pigeonhole(7, 6);
  add(php.clauses, SatSolver_get_permanent_group(base()));
  ErrorMgr_interrupt_handler(SIGINT);
  EXPECT_EQ(SatSolver_solve_all_groups(base()), SAT_RESULT_TIMEOUT);
  EXPECT_TRUE(ErrorMgr_interrupt_pending());
  ErrorMgr_clear_interrupt();
  EXPECT_EQ(SatSolver_solve_all_groups(base()), SAT_RESULT_UNSAT);
}

// MiniSat running out of memory becomes the memory-out answer; nothing is
// thrown into the caller.
TEST_F(SatTest, OutOfMemoryIsTheMemoutAnswer) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address limits do not apply under the address sanitizer";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        rlimit lim{};
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
          if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
          std::fclose(f);
        }
        lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(pages) * 4096 + (96u << 20);
        setrlimit(RLIMIT_AS, &lim);
        MiniSat_ptr ms = SAT_MINISAT(s)->minisatInstance;
        while (MiniSat_New_Variable(ms) != 0) {
        }
        add({{1, 2}}, SatSolver_get_permanent_group(base()));
        const bool memout = MiniSat_Out_Of_Memory(ms) &&
                            SatSolver_solve_all_groups(base()) == SAT_RESULT_MEMOUT &&
                            solve_assume({1}) == SAT_RESULT_MEMOUT;
        // The solver still goes away cleanly.
        SatIncSolver_destroy(s);
        std::exit(memout ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Random 3-SAT near the threshold: the answers agree with the reference
// binaries and every model satisfies the clauses.
TEST_F(SatTest, AgreesWithOraclesOnRandom3Sat) {
  int sat = 0, unsat = 0;
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    const int vars = 60 + static_cast<int>(seed % 4) * 20;
    test_support::Cnf cnf =
        test_support::random_ksat(vars, static_cast<int>(vars * 4.26), 3, 1000 + seed);
    SatSolver_ptr one = Sat_CreateNonIncSolver(up.env, "MiniSat");
    Be_Cnf_ptr c = sat_test::make_be_cnf(cnf.clauses, 0);
    SatSolver_add(one, c, SatSolver_get_permanent_group(one));
    Be_Cnf_Delete(c);
    const SatSolverResult r = SatSolver_solve_all_groups(one);
    ASSERT_TRUE(r == SAT_RESULT_SAT || r == SAT_RESULT_UNSAT);
    const std::string file = test_support::write_temp("sat-oracle-" + std::to_string(seed) + ".cnf",
                                                      test_support::to_dimacs(cnf));
    const int want = r == SAT_RESULT_SAT ? 10 : 20;
    EXPECT_EQ(test_support::run_oracle("minisat -verb=0", file), want) << "seed " << seed;
    EXPECT_EQ(test_support::run_oracle("cadical -q", file), want) << "seed " << seed;
    std::remove(file.c_str());
    if (r == SAT_RESULT_SAT) {
      ++sat;
      std::vector<int> m = sat_test::ints(SatSolver_get_model(one));
      std::set<int> lits(m.begin(), m.end());
      for (const auto& clause : cnf.clauses) {
        bool satisfied = false;
        for (int d : clause)
          satisfied = satisfied || lits.count(d) > 0;
        EXPECT_TRUE(satisfied) << "seed " << seed;
      }
    } else {
      ++unsat;
    }
    SatSolver_destroy(one);
  }
  EXPECT_GT(sat, 0);
  EXPECT_GT(unsat, 0);
}

} // namespace

namespace {

// Random 3-SAT split over the permanent group and three others: each choice
// of groups answers as the oracles do on the clauses of those groups, also
// after a group is destroyed and another made permanent.
TEST_F(SatTest, GroupChoicesAgreeWithOracles) {
  using Clauses = std::vector<std::vector<int>>;
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    test_support::Cnf cnf = test_support::random_ksat(50, 215, 3, 7000 + seed);
    SatIncSolver_ptr inc = Sat_CreateIncSolver(up.env, "MiniSat");
    SatSolver_ptr one = SAT_SOLVER(inc);
    std::vector<SatSolverGroup> groups = {SatSolver_get_permanent_group(one)};
    for (int g = 0; g < 3; ++g)
      groups.push_back(SatIncSolver_create_group(inc));
    std::vector<Clauses> parts(4);
    for (std::size_t c = 0; c < cnf.clauses.size(); ++c)
      parts[c % 4].push_back(cnf.clauses[c]);
    for (std::size_t g = 0; g < 4; ++g) {
      Be_Cnf_ptr part = sat_test::make_be_cnf(parts[g], 0);
      SatSolver_add(one, part, groups[g]);
      Be_Cnf_Delete(part);
    }
    // Which of the three groups take part, as a bit mask.
    auto check = [&](unsigned mask, const char* when) {
      Olist_ptr chosen = Olist_create();
      test_support::Cnf sub;
      sub.vars = cnf.vars;
      sub.clauses = parts[0];
      for (int g = 1; g <= 3; ++g)
        if (mask & (1u << (g - 1))) {
          Olist_append(chosen, SatSolverGroup_to_ptr(groups[static_cast<std::size_t>(g)]));
          sub.clauses.insert(sub.clauses.end(), parts[static_cast<std::size_t>(g)].begin(),
                             parts[static_cast<std::size_t>(g)].end());
        }
      const SatSolverResult r = SatIncSolver_solve_groups(inc, chosen);
      Olist_destroy(chosen);
      const std::string file =
          test_support::write_temp("sat-groups.cnf", test_support::to_dimacs(sub));
      EXPECT_EQ(test_support::run_oracle("cadical -q", file), r == SAT_RESULT_SAT ? 10 : 20)
          << "seed " << seed << " mask " << mask << " " << when;
      std::remove(file.c_str());
    };
    for (unsigned mask : {0u, 1u, 6u, 7u})
      check(mask, "as built");
    // Group 1 goes, group 2 joins the permanent clauses.
    SatIncSolver_destroy_group(inc, groups[1]);
    parts[1].clear();
    SatIncSolver_move_to_permanent_and_destroy_group(inc, groups[2]);
    parts[0].insert(parts[0].end(), parts[2].begin(), parts[2].end());
    parts[2].clear();
    for (unsigned mask : {0u, 4u})
      check(mask, "after destroying and moving");
    SatIncSolver_destroy(inc);
  }
}

} // namespace

namespace {

// Clauses come in chunks, each in the permanent group (solved under
// assumptions) or a group dropped after its solve, as an incremental engine
// adds them: a
// solver without simplification (turned off before the first clause or
// after some) answers as the simplifying one at every solve, and its models
// satisfy the clauses that bind.
TEST_F(SatTest, SolvesWithoutSimplificationAnswerAsWithIt) {
  using Clauses = std::vector<std::vector<int>>;
  int sat = 0, unsat = 0;
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    test_support::Cnf cnf = test_support::random_ksat(40, 320, 3, 9000 + seed);
    SatIncSolver_ptr with = Sat_CreateIncSolver(up.env, "MiniSat");
    SatIncSolver_ptr without = Sat_CreateIncSolver(up.env, "MiniSat");
    const std::size_t off_at = seed % 2 == 0 ? 0 : 60; // clauses added before turning it off
    Clauses permanent;
    for (std::size_t first = 0; first < cnf.clauses.size(); first += 20) {
      if (first == off_at) SatSolver_turn_off_simplification(SAT_SOLVER(without));
      const Clauses chunk(cnf.clauses.begin() + static_cast<std::ptrdiff_t>(first),
                          cnf.clauses.begin() + static_cast<std::ptrdiff_t>(first + 20));
      // every third chunk binds for one solve only
      const bool volatile_chunk = (first / 20) % 3 == 2;
      SatSolverGroup groups[2];
      SatIncSolver_ptr solvers[2] = {with, without};
      SatSolverResult answers[2];
      // a chunk that binds for good is solved under two assumptions, one
      // that binds for one solve under its group
      const int c = static_cast<int>(first / 20);
      std::vector<int> assumed;
      if (!volatile_chunk) assumed = {c + 1, -(c + 20)};
      for (int i = 0; i < 2; ++i) {
        SatSolver_ptr one = SAT_SOLVER(solvers[i]);
        groups[i] = volatile_chunk ? SatIncSolver_create_group(solvers[i])
                                   : SatSolver_get_permanent_group(one);
        Be_Cnf_ptr c = sat_test::make_be_cnf(chunk, 0);
        SatSolver_add(one, c, groups[i]);
        Be_Cnf_Delete(c);
        if (volatile_chunk) {
          answers[i] = SatSolver_solve_all_groups(one);
        } else {
          Slist_ptr l = Slist_create();
          for (int lit : assumed)
            Slist_push(l, sat_test::ptr_of(lit));
          answers[i] = SatSolver_solve_all_groups_assume(one, l);
          Slist_destroy(l);
        }
        ASSERT_TRUE(answers[i] == SAT_RESULT_SAT || answers[i] == SAT_RESULT_UNSAT);
      }
      EXPECT_EQ(answers[0], answers[1]) << "seed " << seed << " chunk " << first / 20;
      if (answers[1] == SAT_RESULT_SAT) {
        ++sat;
        const std::vector<int> m = sat_test::ints(SatSolver_get_model(SAT_SOLVER(without)));
        const std::set<int> lits(m.begin(), m.end());
        Clauses binding = permanent;
        binding.insert(binding.end(), chunk.begin(), chunk.end());
        for (int lit : assumed)
          binding.push_back({lit});
        for (const auto& clause : binding) {
          bool satisfied = false;
          for (int d : clause)
            satisfied = satisfied || lits.count(d) > 0;
          EXPECT_TRUE(satisfied) << "seed " << seed << " chunk " << first / 20;
        }
      } else {
        ++unsat;
      }
      if (volatile_chunk)
        for (int i = 0; i < 2; ++i)
          SatIncSolver_destroy_group(solvers[i], groups[i]);
      else
        permanent.insert(permanent.end(), chunk.begin(), chunk.end());
    }
    SatIncSolver_destroy(without);
    SatIncSolver_destroy(with);
  }
  EXPECT_GT(sat, 0);
  EXPECT_GT(unsat, 0);
}

} // namespace
