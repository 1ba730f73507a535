// The runtime monitor against an explicit-state oracle. Random small models
// and LTL formulas, and random observation sequences with hard and soft
// resets, observations of variables the monitor does not observe and
// observations the model cannot produce. After each heartbeat the verdict
// must say whether a fair run of the model that starts where the current
// segment starts (the initial states, or after a soft reset the successors
// of the states the previous observations allowed), agrees with the
// observations so far and satisfies (violates) the formula exists; the
// oracle looks for such runs among the lassos of the model up to a length.
// Also: rebuilding a monitor many times leaves the decision diagrams as
// they were.
#include "../../tessel/ltl/ltl_oracle.h"
#include "wardex-lite/core/rvsynth/rvFsm_private.h"
#include "rv_fixture.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/utils/WordNumberMgr.h"

#include "libs/dd/cudd/cudd.h"

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using ltl_oracle::FormulaPtr;
using ltl_oracle::Lasso;
using ltl_oracle::Model;

enum Reset { NONE, SOFT, HARD };

struct Step {
  Reset reset;
  std::vector<bool> observed; // the states of s the observation allows
};

// What the runs of one segment of observations show.
struct Segment {
  bool satisfied = false;
  bool violated = false;
  std::set<int> last; // states at the last observed position of consistent fair runs
};

// Every fair lasso of at most observed + extra states that starts in start
// and whose first states agree with the observations.
Segment explore(const Model& m, const FormulaPtr& f, const std::vector<bool>& start,
                const std::vector<std::vector<bool>>& observed, int extra) {
  Segment seg;
  const int k = static_cast<int>(observed.size());
  const int max_len = k + extra;
  std::vector<int> path;
  std::function<void()> extend = [&]() {
    const int n = static_cast<int>(path.size());
    if (n >= k) {
      for (int loop = 0; loop < n; ++loop) {
        if (!m.step(path.back(), path[loop], -1)) continue;
        Lasso run{path, loop};
        if (!ltl_oracle::fair(m, run)) continue;
        seg.last.insert(path[k - 1]);
        if (ltl_oracle::holds(m, f, run))
          seg.satisfied = true;
        else
          seg.violated = true;
      }
    }
    if (n == max_len) return;
    std::set<int> succ;
    for (const ltl_oracle::Edge& e : m.edges[path.back()])
      succ.insert(e.to);
    for (int t : succ) {
      if (n < k && !observed[n][t]) continue;
      path.push_back(t);
      extend();
      path.pop_back();
    }
  };
  for (int s = 0; s < m.n; ++s) {
    if (!start[s] || !observed[0][s]) continue;
    path = {s};
    extend();
  }
  return seg;
}

// The oracle's verdict after each step of the sequence.
std::vector<RV_Verdict> expected_verdicts(const Model& m, const FormulaPtr& f,
                                          const std::vector<Step>& steps) {
  const int extra = 2 * m.n + 2;
  std::vector<RV_Verdict> verdicts;
  std::vector<bool> start = m.init;
  std::vector<std::vector<bool>> observed;
  std::set<int> last;
  for (const Step& step : steps) {
    if (step.reset == HARD || (step.reset == SOFT && verdicts.empty())) {
      start = m.init;
      observed.clear();
    } else if (step.reset == SOFT) {
      start.assign(m.n, false);
      for (int s : last)
        for (const ltl_oracle::Edge& e : m.edges[s])
          start[e.to] = true;
      observed.clear();
    }
    observed.push_back(step.observed);
    const Segment seg = explore(m, f, start, observed, extra);
    last = seg.last;
    verdicts.push_back(RV_verdict_of(seg.satisfied, seg.violated));
  }
  return verdicts;
}

std::string observation_text(const std::vector<bool>& states) {
  return Model::set_text(states);
}

class RvMonitorTest : public RvModelTest, public ::testing::WithParamInterface<int> {};

// A random sequence that follows a walk of the model: each observation
// allows the walk's state, sometimes with another state or all of them;
// now and then one allows a state at random, which the model may not be able
// to reach (an observation outside the model). A hard reset starts the walk
// again from an initial state.
std::vector<Step> random_steps(std::mt19937& rng, const Model& m, bool soft_allowed) {
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  auto initial = [&] {
    std::vector<int> init;
    for (int s = 0; s < m.n; ++s)
      if (m.init[s]) init.push_back(s);
    return init[pick(static_cast<int>(init.size()))];
  };
  const int length = std::uniform_int_distribution<int>(3, 8)(rng);
  std::vector<Step> steps;
  int state = initial();
  for (int i = 0; i < length; ++i) {
    Step step{NONE, std::vector<bool>(m.n, false)};
    const int reset = pick(8);
    if (i > 0 && reset == 0) {
      step.reset = HARD;
      state = initial();
    } else if (i > 0 && reset == 1 && soft_allowed) {
      step.reset = SOFT;
    }
    const int shape = pick(12);
    if (shape < 3) {
      step.observed.assign(m.n, true);
    } else if (shape == 3) {
      step.observed[pick(m.n)] = true;
    } else {
      step.observed[state] = true;
      if (shape < 8) step.observed[pick(m.n)] = true;
    }
    steps.push_back(step);
    const auto& edges = m.edges[state];
    state = edges[pick(static_cast<int>(edges.size()))].to;
  }
  return steps;
}

TEST_P(RvMonitorTest, VerdictsAgreeWithExplicitRuns) {
  std::mt19937 rng(7000 + GetParam());
  // The machines' fair states follow the justice conditions only, so the
  // models here have no compassion; and each has some fair run.
  Model m = ltl_oracle::random_model(rng);
  const std::vector<Step> anything = {{NONE, std::vector<bool>(4, true)}};
  while (!m.compassion.empty() ||
         expected_verdicts(m, ltl_oracle::mk(ltl_oracle::P), anything)[0] == RV_Verdict::Error)
    m = ltl_oracle::random_model(rng);
  // Soft resets restart the property from the present; with past operators
  // the history would leak through, which the oracle does not model. Every
  // formula looks into the future.
  const bool soft_allowed = GetParam() % 2 == 0;
  FormulaPtr f = ltl_oracle::random_formula(rng, 3);
  while ((soft_allowed && ltl_oracle::past_depth(f) > 0) ||
         ltl_oracle::text(f).find_first_of("XFGU") == std::string::npos)
    f = ltl_oracle::random_formula(rng, 3);
  const std::vector<Step> steps = random_steps(rng, m, soft_allowed);
  ASSERT_TRUE(build(m.smv())) << m.smv();
  // Some monitors observe only the input: every observation then names a
  // variable that is not observable.
  std::vector<std::string> observables;
  if (m.has_input && GetParam() % 3 == 0) observables.push_back("i");
  if (GetParam() % 3 == 1) observables.push_back("s");
  RV_monitor_ptr mon = monitor(add_property(ltl_oracle::text(f)), observables);
  ASSERT_NE(nullptr, mon);

  const std::vector<RV_Verdict> expected = expected_verdicts(m, f, steps);
  std::string trail;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].reset != NONE) mon->reset(steps[i].reset == HARD);
    const std::string obs = observation_text(steps[i].observed);
    trail += std::string(steps[i].reset == HARD   ? "-R "
                         : steps[i].reset == SOFT ? "-r "
                                                  : "") +
             obs + "\n";
    ASSERT_EQ(expected[i], heartbeat(mon, obs)) << "formula " << ltl_oracle::text(f) << "\nmodel\n"
                                                << m.smv() << "observations\n"
                                                << trail;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RvMonitorTest, ::testing::Range(0, 40));

// The cases the monitor's description names, on the toggling model.
class RvToggleTest : public RvModelTest {
protected:
  // Builds the toggling model with the property, and the property's monitor.
  RV_monitor_ptr toggle_monitor(const std::string& property) {
    if (!build("MODULE main\nVAR x : boolean; y : 0..3;\n"
               "ASSIGN init(x) := FALSE; next(x) := !x;\nLTLSPEC " +
               property + "\n"))
      return nullptr;
    return monitor(PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), 0), {});
  }
};

TEST_F(RvToggleTest, RebuildingLeavesDecisionDiagramsAsTheyWere) {
  ASSERT_TRUE(read_model("MODULE main\nVAR x : boolean; y : 0..3;\n"
                         "ASSIGN init(x) := FALSE; next(x) := !x;\n"
                         "LTLSPEC G (x -> X (!x U y = 2)) & F (Y x)\n"));
  ASSERT_EQ(0, Compile_encode_variables(env, nullptr, false));
  ASSERT_EQ(0, Compile_create_flat_model(env));
  ASSERT_EQ(0, Compile_build_model(env, -1));
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), 0);
  DdManager* raw = DDMgr_get_dd_manager(dd);
  auto rebuild = [&] {
    RV_monitor_ptr m = RV_build_monitor_from_props(env, {prop}, false, nullptr, nullptr);
    ASSERT_NE(nullptr, m);
    bdd_ptr obs = BddEnc_expr_to_bdd(TesselEnv_bdd_enc(env), ExprMgr_true(exprs), Nil);
    m->heartbeat({.bdd = obs});
    m->heartbeat({.bdd = obs});
    bdd_free(dd, obs);
  };
  rebuild();
  rebuild();
  Cudd_CheckZeroRef(raw);
  const int vars = Cudd_ReadSize(raw);
  const long live = Cudd_ReadNodeCount(raw);
  for (int i = 0; i < 300; ++i)
    rebuild();
  Cudd_CheckZeroRef(raw);
  EXPECT_EQ(vars, Cudd_ReadSize(raw));
  EXPECT_EQ(live, Cudd_ReadNodeCount(raw));
}

// A finite-state monitor has neither a budget nor a depth: setting one is
// refused, and its verdicts are as they were.
TEST_F(RvToggleTest, AFiniteStateMonitorRefusesSettingsItDoesNotHave) {
  RV_monitor_ptr m = toggle_monitor("G (x -> X !x)");
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(-1, m->settings().observation_budget_ms);
  EXPECT_EQ(-1, m->settings().search_depth);
  EXPECT_FALSE(m->configure({.observation_budget_ms = 100, .search_depth = -1}));
  EXPECT_FALSE(m->configure({.observation_budget_ms = -1, .search_depth = 3}));
  EXPECT_TRUE(m->configure({}));
  RV_Observation o;
  o.text = "x = FALSE";
  EXPECT_EQ(RV_Verdict::True, m->heartbeat(o).verdict);
  EXPECT_EQ(RV_Verdict::Error, m->heartbeat(o).verdict);
}

TEST_F(RvToggleTest, ObservationTextsLeaveNothingBehind) {
  RV_monitor_ptr m = toggle_monitor("G (x -> X !x)");
  ASSERT_NE(nullptr, m);
  // The heartbeat's reader and the constraint's, each over a few texts.
  // A lone name among them: the parser wraps what it reads in a shared
  // context.
  const char* texts[] = {"x = FALSE & y = 1", "x = TRUE & (y = 2 | y = 3)", "!x", "x"};
  auto beat = [&](int i) {
    const char* text = texts[i % 4];
    bdd_ptr b =
        Simulate_get_constraints_from_string(env, text, TesselEnv_bdd_enc(env), false, true);
    ASSERT_NE(nullptr, b) << text << errors_text();
    m->heartbeat({.bdd = b});
    bdd_free(dd, b);
    ASSERT_NE(Nil, Compile_compile_simpwff_from_string(env, st, text)) << text;
  };
  for (int i = 0; i < 30; ++i)
    beat(i);
  const auto nodes = NodeMgr_get_memory_in_use(TesselEnv_nodes(env));
  for (int i = 0; i < 30000; ++i)
    beat(i);
  EXPECT_EQ(nodes, NodeMgr_get_memory_in_use(TesselEnv_nodes(env)));
}

// A word observed with a value never seen before at every heartbeat: what
// the encoder keeps of the observations (their evaluations and the diagrams
// it searched for failure leaves) stays bounded, and so do the diagrams and
// the word numbers.
TEST_F(RvModelTest, NewWordValuesLeaveNoDiagramBehind) {
  ASSERT_TRUE(build("MODULE main\nVAR n : unsigned word[16];\n"
                    "LTLSPEC G (n != 0ud16_60000)\n"));
  RV_monitor_ptr m = monitor(PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), 0), {});
  ASSERT_NE(nullptr, m);
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  DdManager* raw = DDMgr_get_dd_manager(dd);
  auto beat = [&](int i) {
    const std::string text = "n = 0ud16_" + std::to_string(i);
    RV_Observation o;
    o.text = text.c_str();
    const RV_Step step = m->heartbeat(o);
    ASSERT_EQ(RV_StepStatus::Ok, step.status) << text << errors_text();
    ASSERT_EQ(RV_Verdict::Unknown, step.verdict) << text;
  };
  // Past the observations the memos keep, then as many again.
  const int settled = RV_OBSERVATION_MEMO + RV_OBSERVATION_MEMO / 4;
  for (int i = 0; i < settled; ++i)
    beat(i);
  Cudd_GarbageCollect(raw);
  const long live = Cudd_ReadNodeCount(raw);
  const std::size_t numbers = WordNumberMgr_count(TesselEnv_words(env));
  for (int i = settled; i < 2 * settled; ++i)
    beat(i);
  Cudd_GarbageCollect(raw);
  EXPECT_LE(enc->failure_checked.size(), std::size_t{RV_OBSERVATION_MEMO} + 64);
  EXPECT_LE(Cudd_ReadNodeCount(raw), live + 1000);
  EXPECT_LE(WordNumberMgr_count(TesselEnv_words(env)), numbers + 64);
}

// A text stepped again answers as its fresh compilation does, and stops
// compiling once a symbol it names is removed.
TEST_F(RvToggleTest, RepeatedObservationTextsAnswerAsCompiledAnew) {
  RV_monitor_ptr stepped = toggle_monitor("G (x -> X (!x U y = 2))");
  RV_monitor_ptr fresh = monitor(add_property("G (x -> X (!x U y = 2))"), {});
  ASSERT_NE(nullptr, stepped);
  ASSERT_NE(nullptr, fresh);
  SymbLayer_ptr extra = SymbTable_create_layer(st, "extra", SYMB_LAYER_POS_DEFAULT);
  SymbLayer_declare_define(extra, name("d"), Nil, op(NOT, name("x")));
  BaseEnc_ptr encoders[] = {BASE_ENC(TesselEnv_bool_enc(env)), BASE_ENC(TesselEnv_bdd_enc(env))};
  for (BaseEnc_ptr e : encoders)
    BaseEnc_commit_layer(e, "extra");
  const char* texts[] = {"x = FALSE", "x = FALSE",  "d & y = 1", "d & y = 1", "x",
                         "x",         "!x & y = 2", "x = FALSE", "x = FALSE"};
  for (const char* text : texts) {
    RV_Observation o;
    o.text = text;
    const RV_Step step = stepped->heartbeat(o);
    ASSERT_EQ(RV_StepStatus::Ok, step.status) << text << errors_text();
    EXPECT_EQ(heartbeat(fresh, text), step.verdict) << text;
  }
  RV_Observation d;
  d.text = "d & y = 1";
  ASSERT_EQ(RV_StepStatus::Ok, stepped->heartbeat(d).status);
  for (BaseEnc_ptr e : {encoders[1], encoders[0]})
    BaseEnc_remove_layer(e, "extra");
  SymbTable_remove_layer(st, extra);
  EXPECT_EQ(RV_StepStatus::BadObservation, stepped->heartbeat(d).status);
}

TEST_F(RvToggleTest, RebuildReplacesAndNumbersTableaux) {
  ASSERT_TRUE(read_model("MODULE main\nVAR x : boolean;\n"
                         "ASSIGN init(x) := FALSE; next(x) := !x;\n"
                         "LTLSPEC G (x -> X !x)\nLTLSPEC TRUE\n"));
  ASSERT_EQ(0, Compile_encode_variables(env, nullptr, false));
  ASSERT_EQ(0, Compile_create_flat_model(env));
  ASSERT_EQ(0, Compile_build_model(env, -1));
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(dba, 0);
  RV_monitor_ptr first = RV_build_monitor_from_props(env, {prop}, false, nullptr, nullptr);
  const std::string first_layer = SymbLayer_get_name(RV_fsm_of(first)->prop_layer);
  RV_monitor_ptr second = RV_build_monitor_from_props(env, {prop}, false, nullptr, nullptr);
  EXPECT_EQ(second, RV_find_monitor(env, prop));
  EXPECT_NE(first_layer, SymbLayer_get_name(RV_fsm_of(second)->prop_layer));
  EXPECT_EQ(nullptr, SymbTable_get_layer(st, first_layer.c_str()));
  // Two tableaux so far: the next is number 2, stored plus 2.
  EXPECT_EQ(4, reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, RV_LTL_SPEC_COUNTER_KEY)));

  // A constant formula has no tableau variables: every consistent step is
  // "true" for TRUE.
  RV_monitor_ptr constant = RV_build_monitor_from_props(
      env, {PropDbAccessor_get_prop_at_index(dba, 1)}, false, nullptr, nullptr);
  EXPECT_EQ(0, NodeList_get_length(RV_fsm_of(constant)->past_vars) +
                   NodeList_get_length(RV_fsm_of(constant)->future_vars));
  EXPECT_TRUE(bdd_is_true(dd, RV_fsm_of(constant)->past_init));
  bdd_ptr x = BddEnc_expr_to_bdd(TesselEnv_bdd_enc(env), name("x"), Nil);
  bdd_ptr not_x = bdd_not(dd, x);
  constant->heartbeat({.bdd = not_x});
  EXPECT_EQ(RV_Verdict::True, constant->current_verdict());
  constant->heartbeat({.bdd = not_x});
  EXPECT_EQ(RV_Verdict::Error, constant->current_verdict());
  constant->reset(true);
  EXPECT_EQ(RV_Verdict::True, constant->current_verdict());
  bdd_free(dd, not_x);
  bdd_free(dd, x);

  // A list of several properties has no one formula to watch.
  EXPECT_EQ(nullptr, RV_build_monitor_from_props(env, {prop, prop}, false, nullptr, nullptr));
  EXPECT_NE(std::string::npos, errors_text().find("exactly one property"));
}

} // namespace
