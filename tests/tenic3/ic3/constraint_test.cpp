// Invariant constraints in IC3 and the other AIG engines, pinned on three
// pipeline designs whose constraint keeps the bad state unreachable (the
// default IC3 once answered "violated" on them with traces that broke the
// constraint one step before the property failed, because lifting a bad
// cube through the look-ahead kept states that fail the property early
// where the constraint does not hold), and on random circuits whose
// constraints decide the answer, against berkeley-abc's pdr and an
// explicit-state search.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "libs/aiger/aiger.h"
#include "support/aiger_models.h"
#include "support/subprocess.h"
#include "support/tests_dir.h"
#include "tenic3/ic3/ic3_test_access.h"
#include "tenic3/api/tenic3.h"
#include "tenic3/ic3/IC3.h"
#include "tenic3/ic3/constrained_models.h"
#include "tenic3/ic3/explicit_state.h"
#include "tenic3/ic3/transition_cnf.h"
#include "tenic3/model/Model.h"
#include "tenic3/model/abc_oracle.h"
#include "tenic3/model/model_fixture.h"
#include "tenic3/options/Options.h"
#include "tenic3/sat/SatSolver.h"

using tenic3::AigManager;
using tenic3::Cube;
using tenic3::SatLit;
using namespace tenic3_test;

namespace {

std::string fixture(const std::string& design) {
  return std::string(WARDEX_TESTS_DIR) + "/tenic3/fixtures/lookahead_lifting_breaks_constraint_" +
         design + ".aig";
}

test_support::Aiger read_fixture(const std::string& design) {
  test_support::Aiger a = test_support::make_aiger();
  const char* err = aiger_open_and_read_from_file(a.get(), fixture(design).c_str());
  EXPECT_EQ(err, nullptr) << design << ": " << (err ? err : "");
  return a;
}

// Steps 0 to k of the record as CNF in a fresh solver: AIGER variable v of
// step s is solver variable s * (maxvar + 1) + v + 1, variable 0 false.
class Unrolled {
public:
  Unrolled(aiger* a, int k)
      : a_(a), stride_(static_cast<int>(a->maxvar) + 1),
        solver_(tenic3::SatSolverFactory::get("minisat")->new_satsolver(false)) {
    for (int v = 0; v < (k + 1) * stride_; ++v)
      solver_->new_var();
    for (int s = 0; s <= k; ++s) {
      solver_->add_clause({-lit(0, s)});
      for (unsigned i = 0; i < a->num_ands; ++i) {
        const aiger_and& g = a->ands[i];
        const SatLit x = lit(g.lhs, s), y = lit(g.rhs0, s), z = lit(g.rhs1, s);
        solver_->add_clause({-x, y});
        solver_->add_clause({-x, z});
        solver_->add_clause({x, -y, -z});
      }
      if (s == 0) continue;
      for (unsigned i = 0; i < a->num_latches; ++i) {
        const SatLit x = lit(a->latches[i].lit, s), n = lit(a->latches[i].next, s - 1);
        solver_->add_clause({-x, n});
        solver_->add_clause({x, -n});
      }
    }
  }
  SatLit lit(unsigned aiger_lit, int step) const {
    const SatLit v = step * stride_ + static_cast<SatLit>(aiger_lit / 2) + 1;
    return (aiger_lit & 1u) ? -v : v;
  }
  tenic3::SatSolver& solver() { return *solver_; }

private:
  aiger* a_;
  int stride_;
  std::unique_ptr<tenic3::SatSolver> solver_;
};

// The AIGER literal of a model literal of a latch or an input.
unsigned aiger_lit(unsigned long l) {
  return 2u * static_cast<unsigned>(AigManager::aig_var_index(l)) +
         (AigManager::aig_is_negated(l) ? 1u : 0u);
}

// "" when every state of the bad cube, under the inputs IC3 recorded for
// the K look-ahead steps, satisfies the constraint at steps 0 to K and
// reaches the bad state at step K (on a design without constraints, at
// some step up to K: the look-ahead asserts the property on the way only
// under the constraint's label); else the fault.
std::string bad_cube_fault(tenic3::IC3& ic3, aiger* a, const Cube& cube) {
  const int k = ic3.unroll_depth();
  std::unordered_map<unsigned long, std::pair<unsigned long, int>> step_of;
  for (int i = 0; i <= k; ++i)
    for (unsigned long v : tenic3::IC3TestAccess::model(ic3)->inputs())
      step_of.emplace(tenic3::IC3TestAccess::unroll(ic3).unroll(v, i), std::make_pair(v, i));
  Unrolled u(a, k);
  std::vector<SatLit> assumptions;
  for (unsigned long l : cube)
    assumptions.push_back(u.lit(aiger_lit(l), 0));
  for (unsigned long l : tenic3::IC3TestAccess::bad_inputs(ic3)) {
    auto it = step_of.find(AigManager::aig_positive(l));
    if (it == step_of.end()) return "an input of no look-ahead step";
    const unsigned long v = it->second.first;
    assumptions.push_back(u.lit(
        aiger_lit(AigManager::aig_is_negated(l) ? AigManager::aig_not(v) : v), it->second.second));
  }
  // Some state of the cube breaks the constraint at a step or misses the
  // bad state at step K (without constraints: at every step).
  if (a->num_constraints == 0)
    for (int i = 0; i < k; ++i)
      u.solver().add_clause({-u.lit(a->bad[0].lit, i)});
  std::vector<SatLit> escape{-u.lit(a->bad[0].lit, k)};
  for (int i = 0; i <= k; ++i)
    for (unsigned c = 0; c < a->num_constraints; ++c)
      escape.push_back(-u.lit(a->constraints[c].lit, i));
  u.solver().add_clause(escape);
  return u.solver().solve(assumptions) ? "a state of the bad cube escapes it" : "";
}

// The fault: with the look-ahead, the lifted bad cube kept states that fail
// the property early where the constraint does not hold, and blocking them
// ended in a trace that broke the constraint. Every bad cube of the first
// frames must be exact, and none of them reaches back to the initial states.
TEST(IC3ConstraintTest, LookaheadLiftingBrokeTheConstraint) {
  // The designs with the number of bad cubes checked on each (the first
  // wrong one came within the first seven on every seed tried).
  const std::vector<std::pair<const char*, int>> designs = {
      {"mac_stall", 10}, {"pipe3_set", 8}, {"pipe3_nand", 4}};
  for (const auto& [design, cubes] : designs)
    for (const char* seed : {"0", "1", "3"}) {
      SCOPED_TRACE(std::string(design) + " seed " + seed);
      test_support::Aiger aig = read_fixture(design);
      tenic3::Options opts;
      opts.parse({"-seed", seed});
      tenic3::Model model(&opts);
      ASSERT_TRUE(model.init_from_aiger(aig.get()));
      tenic3::IC3 ic3(opts, &model, 0);
      ASSERT_TRUE(ic3.initialize());
      ASSERT_TRUE(ic3.check_init());
      ic3.new_frame();
      int checked = 0;
      Cube cube;
      while (checked < cubes && ic3.get_bad_cube(&cube)) {
        const std::string fault = bad_cube_fault(ic3, aig.get(), cube);
        EXPECT_EQ(fault, "") << "bad cube " << checked;
        const bool blocked = ic3.rec_block_cube(cube, tenic3::IC3TestAccess::depth(ic3));
        EXPECT_TRUE(blocked) << "bad cube " << checked;
        if (!fault.empty() || !blocked) break;
        ++checked;
      }
      EXPECT_GT(checked, 0);
    }
}

// Bad cubes are lifted in a context of their own (the look-ahead without
// the top frame's lemmas), rebuilt once its garbage reaches the reset
// threshold: every bad cube stays exact, with and without a constraint,
// across rebuilds (a threshold of 2 rebuilds it every other lifting) and
// across many retries of a lifting.
TEST(IC3ConstraintTest, BadCubesStayExactInTheirOwnLiftingContext) {
  struct Case {
    const char* name;
    std::function<test_support::Aiger()> design;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"pipe3_set, reset 2", [] { return read_fixture("pipe3_set"); }, {"-ic3-sat-reset", "2"}},
      {"mac_stall, unroll 2", [] { return read_fixture("mac_stall"); }, {"-ic3-unroll", "2"}},
      // Each lifting retried until eight rounds keep every literal.
      {"pipe3_nand, eight retries",
       [] { return read_fixture("pipe3_nand"); },
       {"-ic3-cubegen-maxfail", "8"}},
      {"arbiter8", [] { return test_support::make_arbiter(8, true, false).aig; }, {}},
      {"fifo8, reset 2",
       [] { return test_support::make_fifo(8, true, false).aig; },
       {"-ic3-sat-reset", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::Aiger aig = c.design();
    tenic3::Options opts;
    opts.parse(c.args);
    tenic3::Model model(&opts);
    ASSERT_TRUE(model.init_from_aiger(aig.get()));
    tenic3::IC3 ic3(opts, &model, 0);
    ASSERT_TRUE(ic3.initialize());
    ASSERT_TRUE(ic3.check_init());
    int checked = 0;
    for (int frame = 1; frame <= 3 && checked < 12; ++frame) {
      ic3.new_frame();
      Cube cube;
      for (int n = 0; n < 6 && ic3.get_bad_cube(&cube); ++n, ++checked) {
        ASSERT_EQ(bad_cube_fault(ic3, aig.get(), cube), "") << "bad cube " << checked;
        ASSERT_TRUE(ic3.rec_block_cube(cube, tenic3::IC3TestAccess::depth(ic3)));
      }
    }
    EXPECT_GT(checked, 0);
  }
}

// The fault: without cube generation a bad cube kept every latch, those
// that can reach neither the property nor the constraint within the
// look-ahead too, and the search had to block each of their valuations
// (a slow search on the pipeline designs). A bad cube keeps only the cone
// of the property K steps ahead and of the constraint on the way, and is
// still exact.
TEST(IC3ConstraintTest, BadCubeWithoutCubeGenerationKeptEveryLatch) {
  for (const char* unroll : {"0", "2", "4"}) {
    SCOPED_TRACE(std::string("-ic3-unroll ") + unroll);
    test_support::Aiger aig = read_fixture("pipe3_set");
    tenic3::Options opts;
    opts.parse({"-ic3-cubegen", "0", "-ic3-unroll", unroll});
    tenic3::Model model(&opts);
    ASSERT_TRUE(model.init_from_aiger(aig.get()));
    tenic3::IC3 ic3(opts, &model, 0);
    ASSERT_TRUE(ic3.initialize());
    ASSERT_TRUE(ic3.check_init());
    ic3.new_frame();
    Cube cube;
    for (int checked = 0; checked < 4 && ic3.get_bad_cube(&cube); ++checked) {
      EXPECT_EQ(bad_cube_fault(ic3, aig.get(), cube), "") << "bad cube " << checked;
      EXPECT_LT(cube.size(), model.statevars().size()) << "bad cube " << checked;
      ASSERT_TRUE(ic3.rec_block_cube(cube, tenic3::IC3TestAccess::depth(ic3)));
    }
  }
}

} // namespace

// One prove through the C interface: the answer, the witness rows (AIGER
// literals), tenic3_check_witness after a proof, and the error text.
struct CProof {
  int result = -1;
  std::vector<std::vector<unsigned>> rows;
  int checked = -1;
  std::string error;
};

CProof c_prove(aiger* aig, const std::vector<std::pair<std::string, std::string>>& settings) {
  CProof out;
  tenic3_t* h = tenic3_new();
  EXPECT_EQ(tenic3_init(h, aig), 0);
  for (const auto& [name, value] : settings)
    EXPECT_EQ(tenic3_setopt(h, name.c_str(), value.c_str()), 0) << name;
  out.result = tenic3_prove(h, 0);
  out.error = tenic3_last_error_message(h);
  if (out.result == 0 || out.result == 1) {
    // k-induction proves without an invariant: no witness then.
    int* w = tenic3_witness(h);
    if (!w) out.error = tenic3_last_error_message(h);
    for (std::size_t i = 0; w && w[i] != 0; ++i) {
      out.rows.emplace_back();
      for (; w[i] != 0; ++i)
        out.rows.back().push_back(static_cast<unsigned>(w[i]));
    }
    tenic3_free(w);
    if (out.result == 0) out.checked = tenic3_check_witness(h);
  }
  tenic3_delete(h);
  return out;
}

std::string describe(const std::vector<std::pair<std::string, std::string>>& settings) {
  std::string s;
  for (const auto& [name, value] : settings)
    s += " " + name + " " + value;
  return s;
}

// A proof's invariant passes the library's check and, by the reference
// SAT binary, initiation, consecution under the constraint and the property
// (after sequential simplification the invariant needs the simplifier's
// equivalences, which only the library's check knows: `alone` false).
void expect_checked_invariant(aiger* aig, const CProof& p, bool alone = true) {
  EXPECT_EQ(p.checked, 1);
  if (!alone || test_support::find_program({"minisat"}).empty()) return;
  TransitionCnf cnf(aig);
  EXPECT_EQ(cnf.check(p.rows, -1, 0, cnf.initial_states()), 20) << "initiation";
  EXPECT_EQ(cnf.check(p.rows, 0, 1, {}), 20) << "consecution";
  EXPECT_EQ(cnf.check(p.rows, 0, -1, {{cnf.lit(aig->bad[0].lit, 0)}}), 20) << "property";
}

// The fixed engine proves the designs under its main switches and seeds;
// the full matrix (-ic3-indgen-mic, -ic3-unroll 0 and 4, -ic3-cubegen 0
// and 1, -simpl 0 to 3, -cnf-algo 0 and 1, ten seeds) is too slow for a
// test, so each switch is varied alone from the defaults here.
TEST(IC3ConstraintTest, LookaheadLiftingFixturesHoldUnderTheMainSwitches) {
  typedef std::vector<std::pair<std::string, std::string>> Settings;
  std::vector<std::pair<std::string, Settings>> runs;
  for (int seed = 0; seed < 10; ++seed)
    runs.push_back({"mac_stall", {{"-seed", std::to_string(seed)}}});
  for (const Settings& s :
       std::vector<Settings>{{{"-ic3-indgen-mic", "1"}},
                             {{"-ic3-unroll", "0"}},
                             {{"-ic3-cubegen", "0"}},
                             {{"-ic3-cubegen-maxiter", "1"}},
                             {{"-ic3-relind", "0"}},
                             {{"-simpl", "1"}},
                             {{"-simpl", "2"}},
                             {{"-simpl", "3"}},
                             {{"-cnf-algo", "1"}},
                             {{"-ic3-indgen-mic", "1"}, {"-ic3-unroll", "0"}, {"-cnf-algo", "1"}}})
    for (const char* seed : {"1", "3"}) {
      Settings with_seed = s;
      with_seed.push_back({"-seed", seed});
      runs.push_back({"mac_stall", with_seed});
    }
  runs.push_back({"pipe3_set", {{"-seed", "0"}}});
  std::map<std::string, test_support::Aiger> designs;
  for (const auto& [design, settings] : runs) {
    SCOPED_TRACE(design + describe(settings));
    if (!designs.count(design)) designs[design] = read_fixture(design);
    aiger* aig = designs[design].get();
    const CProof p = c_prove(aig, settings);
    ASSERT_EQ(p.result, 0) << p.error;
    expect_checked_invariant(aig, p, settings[0].first != "-simpl");
  }
}

// Every engine that answers on the designs says the property holds; bounded
// engines find no counterexample, and the liveness, rarity and parametric
// engines that do not apply leave it undecided.
TEST(IC3ConstraintTest, EveryEngineAgreesOnTheLookaheadLiftingFixtures) {
  typedef std::vector<std::pair<std::string, std::string>> Settings;
  const std::vector<std::pair<std::string, Settings>> runs = {
      {"mac_stall", {{"-a", "ic3"}}},
      {"mac_stall", {{"-a", "aic3"}}},
      {"mac_stall", {{"-a", "bmc"}, {"-maxdepth", "30"}}},
      {"mac_stall", {{"-a", "ind"}}},
      {"mac_stall", {{"-a", "paramic3"}}},
      {"mac_stall", {{"-a", "l2s-ic3"}}},
      {"mac_stall", {{"-a", "l2s-ind"}}},
      {"mac_stall", {{"-a", "l2s-aic3"}}},
      {"mac_stall", {{"-a", "rlive"}}},
      {"mac_stall", {{"-a", "rarity"}}},
      {"pipe3_set", {{"-a", "bmc"}, {"-maxdepth", "8"}}},
      {"pipe3_set", {{"-a", "ind"}, {"-maxdepth", "4"}}},
      {"pipe3_set", {{"-a", "rarity"}}},
      {"pipe3_nand", {{"-a", "bmc"}, {"-maxdepth", "3"}}},
      {"pipe3_nand", {{"-a", "rarity"}}},
  };
  std::map<std::string, test_support::Aiger> designs;
  int proofs = 0;
  for (const auto& [design, settings] : runs) {
    SCOPED_TRACE(design + describe(settings));
    if (!designs.count(design)) designs[design] = read_fixture(design);
    aiger* aig = designs[design].get();
    const CProof p = c_prove(aig, settings);
    ASSERT_TRUE(p.result == 0 || p.result == 2) << p.result << " " << p.error;
    if (p.result != 0) continue;
    ++proofs;
    const std::string engine = settings[0].second;
    if (engine == "ic3" || engine == "aic3") expect_checked_invariant(aig, p);
  }
  EXPECT_GE(proofs, 4);
}

// Random circuits whose constraints decide the answer (constrained_models.h),
// up to 200 latches: every engine's answer agrees with berkeley-abc's pdr on
// the folded model and, where the states can be enumerated, with the
// explicit-state search; every counterexample replays on the record with
// the constraint checked at every step, and every invariant checks.
TEST(IC3ConstraintTest, RandomConstrainedModelsAgreeWithPdrAndAnExplicitSearch) {
  typedef std::vector<std::pair<std::string, std::string>> Settings;
  const std::vector<Settings> engines = {
      {{"-a", "ic3"}},
      {{"-a", "ic3"}, {"-seed", "3"}},
      {{"-a", "ic3"}, {"-ic3-unroll", "0"}},
      {{"-a", "ic3"}, {"-ic3-cubegen", "0"}},
      {{"-a", "ic3"}, {"-ic3-indgen-mic", "1"}, {"-seed", "5"}},
      {{"-a", "ic3"}, {"-ic3-relind", "0"}, {"-cnf-algo", "1"}},
      {{"-a", "aic3"}},
      {{"-a", "bmc"}, {"-maxdepth", "12"}},
      {{"-a", "ind"}, {"-maxdepth", "12"}},
  };
  const std::string abc = test_support::find_program({"berkeley-abc"});
  test_support::TempDir dir;
  const std::string file = dir.path() + "/constrained.aig";
  std::mt19937 rng(2026);
  int compared = 0, violated = 0, held = 0;
  for (unsigned latches : {8u, 8u, 9u, 10u, 24u, 60u, 120u, 200u})
    for (bool safe : {true, false}) {
      ConstrainedModel m = make_constrained(rng, latches, safe);
      aiger* aig = m.aig.get();
      SCOPED_TRACE(std::to_string(aig->num_latches) + " latches, dropped " + m.dropped);
      int expected = -1; // 0 holds, 1 violated, as tenic3_prove answers
      if (aig->num_latches + aig->num_inputs <= 16)
        expected = ExplicitGraph(aig).reaches_bad(0) ? 1 : 0;
      if (!abc.empty()) {
        ASSERT_TRUE(aiger_open_and_write_to_file(aig, file.c_str()));
        const int pdr = abc_engine(abc, file, "fold; pdr");
        ASSERT_NE(pdr, -1) << "unreadable answer of berkeley-abc";
        if (expected != -1) {
          EXPECT_EQ(expected, pdr == 1 ? 0 : 1) << "pdr disagrees with the explicit search";
        }
        expected = pdr == 1 ? 0 : 1;
      }
      if (expected == -1) continue;
      (expected == 1 ? violated : held)++;
      for (const Settings& settings : engines) {
        SCOPED_TRACE(describe(settings));
        const CProof p = c_prove(aig, settings);
        ASSERT_NE(p.result, -1) << p.error;
        if (p.result == 2) continue;
        ++compared;
        ASSERT_EQ(p.result, expected);
        if (p.result == 1) {
          TraceValues trace;
          for (const std::vector<unsigned>& row : p.rows) {
            trace.emplace_back();
            for (unsigned l : row)
              if (l > 1) trace.back()[l / 2] = (l & 1u) == 0;
          }
          EXPECT_EQ(replay_safety(aig, aig->bad[0].lit, trace), "");
        } else if (settings[0].second != "ind") {
          expect_checked_invariant(aig, p);
        }
      }
    }
  EXPECT_GT(violated, 2);
  EXPECT_GT(held, 2);
  EXPECT_GT(compared, 60);
}

// Constant properties and constraints (input x, latch l := x): the
// property context asserts the constraint and the failure at step K, which
// then contradict each other or themselves at once; the answers are still
// the plain ones, with a checked invariant or a trace that replays, with
// and without the look-ahead.
TEST(IC3ConstraintTest, ConstantPropertiesAndConstraintsKeepTheirAnswers) {
  struct Case {
    const char* name;
    const char* aag;
    int expected; // 0 holds, 1 violated
  };
  const Case cases[] = {
      {"bad never", "aag 2 1 1 0 0 1\n2\n4 2\n0\n", 0},
      {"bad always", "aag 2 1 1 0 0 1\n2\n4 2\n1\n", 1},
      {"constraint never", "aag 2 1 1 0 0 1 1\n2\n4 2\n4\n0\n", 0},
      {"constraint always, bad l", "aag 2 1 1 0 0 1 1\n2\n4 2\n4\n1\n", 1},
      {"constraint !x, bad l", "aag 2 1 1 0 0 1 1\n2\n4 2\n4\n3\n", 0},
  };
  for (const Case& c : cases)
    for (const char* unroll : {"0", "1", "4"}) {
      SCOPED_TRACE(std::string(c.name) + ", -ic3-unroll " + unroll);
      AigerPtr aig = read_aiger_text(c.aag);
      const CProof p = c_prove(aig.get(), {{"-a", "ic3"}, {"-ic3-unroll", unroll}});
      ASSERT_EQ(p.result, c.expected) << p.error;
      if (p.result == 0) {
        expect_checked_invariant(aig.get(), p);
        continue;
      }
      TraceValues trace;
      for (const std::vector<unsigned>& row : p.rows) {
        trace.emplace_back();
        for (unsigned l : row)
          if (l > 1) trace.back()[l / 2] = (l & 1u) == 0;
      }
      EXPECT_EQ(replay_safety(aig.get(), aig->bad[0].lit, trace), "");
    }
}
