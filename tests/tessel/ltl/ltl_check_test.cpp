// The LTL checker against an explicit-state oracle: random small models
// (a state variable over a few values, an input on some edges, justice or
// compassion conditions) and random formulas with future and past
// operators. The oracle enumerates the lasso paths of the model from its
// initial states up to a length and evaluates the formula on each. A
// violating lasso the oracle finds means the property must be false; a
// property found false must come with a counterexample that is a fair
// lasso of the model (its transitions, its loopback, its fairness) on
// which the formula is false. Some models run with the single-justice
// tableau, the forward algorithm (verdict only) or the cone of influence.
#include "../compile/model_fixture.h"
#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/ltl/ltl.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"

#include "ltl_oracle.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace ltl_oracle;

// ---- The checks ---------------------------------------------------------------

class LtlCheckTest : public ModelTest, public ::testing::WithParamInterface<int> {
protected:
  // The model read and its BDD machine built as the pipeline builds it.
  bool build(const Model& m) {
    if (!read_model(m.smv())) return false;
    dba = TesselEnv_prop_db(env);
    return Compile_encode_variables(env, nullptr, false) == 0 &&
           Compile_create_flat_model(env) == 0 && Compile_build_model(env, -1) == 0;
  }

  // The counterexample of the property read back as a lasso over s, with
  // the input values of its transitions (-1 when there is no input).
  Lasso counterexample(Prop_ptr prop, std::vector<int>* inputs) {
    Lasso run{{}, -1};
    const int id = Prop_get_trace(prop);
    EXPECT_GT(id, 0);
    if (id <= 0) return run;
    Trace_ptr trace = TraceMgr_get_trace_at_index(TesselEnv_traces(env), id - 1);
    node_ptr s = name("s");
    node_ptr i = name("i");
    int pos = 0;
    for (TraceIter step = Trace_first_iter(trace); !TraceIter_is_end(step);
         step = TraceIter_get_next(step), ++pos) {
      node_ptr v = Trace_step_get_value(trace, step, s);
      EXPECT_NE(nullptr, v);
      run.states.push_back(v == nullptr ? 0 : node_get_int(v));
      if (pos > 0) {
        node_ptr iv =
            Trace_symbol_in_language(trace, i) ? Trace_step_get_value(trace, step, i) : nullptr;
        inputs->push_back(iv == nullptr ? -1 : (ExprMgr_is_true(exprs, iv) ? 1 : 0));
      }
      if (Trace_step_is_loopback(trace, step) && run.loop < 0) run.loop = pos;
    }
    // The last state repeats the loop's first: the run proper ends before.
    if (run.loop >= 0 && !run.states.empty()) {
      EXPECT_EQ(run.states[run.loop], run.states.back());
      run.states.pop_back();
    }
    return run;
  }

  PropDbAccessor_ptr dba = nullptr;
};

TEST_P(LtlCheckTest, VerdictsAgreeWithLassoOracle) {
  std::mt19937 rng(1000 + GetParam());
  const Model m = random_model(rng);
  ASSERT_TRUE(build(m)) << m.smv();
  const int variant = GetParam() % 4;
  if (variant == 1) set_ltl2smv_single_justice(opts);
  if (variant == 2) set_oreg_justice_emptiness_bdd_algorithm(opts, 1);
  if (variant == 3) set_cone_of_influence(opts);
  // Without compassion the forward algorithm gives the verdict only.
  const bool expect_trace = variant != 2 || !m.compassion.empty();

  const int layers = NodeList_get_length(SymbTable_get_layers(st));
  for (int k = 0; k < 8; ++k) {
    const FormulaPtr f = random_formula(rng, 3);
    SCOPED_TRACE(m.smv() + "LTLSPEC " + text(f));
    const int index = PropDbAccessor_prop_parse_and_add(dba, st, text(f).c_str(), Prop_Ltl, Nil);
    ASSERT_GE(index, 0) << errors_text();
    Prop_ptr prop = PropDbAccessor_get_prop_at_index(dba, index);
    ASSERT_EQ(0, protect([&] { Prop_verify(prop); })) << errors_text();
    const std::string out = output();
    Lasso violation;
    const bool oracle_false = find_violation(m, f, 7, &violation);
    if (oracle_false) {
      EXPECT_EQ(Prop_False, Prop_get_status(prop))
          << "violated on a lasso of " << violation.states.size() << " states looping to "
          << violation.loop;
    }
    if (Prop_get_status(prop) == Prop_True) {
      EXPECT_NE(std::string::npos, out.find("is true\n")) << out;
      continue;
    }
    ASSERT_EQ(Prop_False, Prop_get_status(prop));
    EXPECT_NE(std::string::npos, out.find("is false\n")) << out;
    if (!expect_trace) {
      EXPECT_EQ(0, Prop_get_trace(prop));
      continue;
    }
    std::vector<int> inputs;
    const Lasso run = counterexample(prop, &inputs);
    ASSERT_GE(run.loop, 0) << "no loopback";
    ASSERT_LT(run.loop, static_cast<int>(run.states.size()));
    EXPECT_TRUE(m.init[run.states[0]]);
    for (std::size_t t = 0; t + 1 < run.states.size(); ++t)
      EXPECT_TRUE(m.step(run.states[t], run.states[t + 1], inputs[t])) << "step " << t;
    EXPECT_TRUE(m.step(run.states.back(), run.states[run.loop], inputs.back())) << "loop";
    EXPECT_TRUE(fair(m, run));
    EXPECT_FALSE(holds(m, f, run));
  }
  // Every tableau layer has gone again.
  EXPECT_EQ(layers, NodeList_get_length(SymbTable_get_layers(st)));
}

INSTANTIATE_TEST_SUITE_P(RandomModels, LtlCheckTest, ::testing::Range(0, 40));

// A PSL property of the LTL subset reads an input as its LTL twin does: its
// value at a step is that of the transition leaving the step, under next
// too. s is false, then true forever; i is forced true on the first
// transition only, so r (= i) holds at step 0 and is free from step 1.
// Each pair gets the verdict worked out by hand; a false PSL property comes
// with its counterexample.
class PslInputTest : public ModelTest {};

TEST_F(PslInputTest, PslAndLtlReadInputsAlike) {
  ASSERT_TRUE(read_model("MODULE main\n"
                         "VAR s : boolean;\n"
                         "IVAR i : boolean;\n"
                         "DEFINE r := i; p := !s; q := s;\n"
                         "ASSIGN init(s) := FALSE; next(s) := TRUE;\n"
                         "TRANS !s -> i\n"));
  ASSERT_EQ(0, Compile_encode_variables(env, nullptr, false));
  ASSERT_EQ(0, Compile_create_flat_model(env));
  ASSERT_EQ(0, Compile_build_model(env, -1));
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  const struct {
    const char* psl;
    const char* ltl;
    bool holds;
  } cases[] = {
      {"p -> next r", "p -> X r", false}, // r is free at step 1
      {"p -> r", "p -> r", true},         // and forced at step 0
      {"always (p -> r)", "G (p -> r)", true},
      {"always (q -> next r)", "G (q -> X r)", false},
      {"next! (r | q)", "X (r | q)", true},
      {"q before r", "(!r U (q & !r)) | G !r", false}, // r at step 0, q not yet
      {"eventually! (q & next !r)", "F (q & X !r)", false},
  };
  for (const auto& c : cases) {
    for (Prop_Type type : {Prop_Psl, Prop_Ltl}) {
      const char* text = type == Prop_Psl ? c.psl : c.ltl;
      SCOPED_TRACE(text);
      const int index = PropDbAccessor_prop_parse_and_add(dba, st, text, type, Nil);
      ASSERT_GE(index, 0) << errors_text();
      Prop_ptr prop = PropDbAccessor_get_prop_at_index(dba, index);
      ASSERT_EQ(0, protect([&] { Prop_verify(prop); })) << errors_text();
      EXPECT_EQ(c.holds ? Prop_True : Prop_False, Prop_get_status(prop));
      if (!c.holds) {
        EXPECT_GT(Prop_get_trace(prop), 0);
      }
    }
  }
}

// The oracle itself on runs whose values are known.
TEST(LtlLassoOracle, PastAndFutureOnKnownRuns) {
  Model m;
  m.n = 3;
  m.p = {true, false, false};
  m.q = {false, true, false};
  // 0 1 (2 1)^w
  const Lasso run{{0, 1, 2}, 1};
  EXPECT_TRUE(holds(m, mk(P), run));
  EXPECT_TRUE(holds(m, mk(X, mk(Q)), run));
  EXPECT_TRUE(holds(m, mk(G, mk(F, mk(Q))), run));
  EXPECT_FALSE(holds(m, mk(F, mk(G, mk(Q))), run));
  EXPECT_TRUE(holds(m, mk(G, mk(O, mk(P))), run));         // p once, at 0
  EXPECT_TRUE(holds(m, mk(F, mk(H, mk(P))), run));         // at 0
  EXPECT_FALSE(holds(m, mk(G, mk(F, mk(H, mk(P)))), run)); // never again from 1
  EXPECT_TRUE(holds(m, mk(G, mk(ltl_oracle::OR, mk(P), mk(Y, mk(O, mk(P))))), run));
  EXPECT_FALSE(holds(m, mk(G, mk(ltl_oracle::OR, mk(P), mk(Y, mk(ltl_oracle::NOT, mk(P))))), run));
  EXPECT_TRUE(holds(m, mk(Z, mk(Q)), run)); // no previous state
  EXPECT_FALSE(holds(m, mk(Y, mk(Q)), run));
  EXPECT_TRUE(holds(m, mk(U, mk(ltl_oracle::NOT, mk(Q)), mk(Q)), run));
  EXPECT_TRUE(holds(m,
                    mk(G, mk(ltl_oracle::OR, mk(ltl_oracle::NOT, mk(Q)),
                             mk(S, mk(ltl_oracle::NOT, mk(P)), mk(P)))),
                    run));
  EXPECT_TRUE(holds(m, mk(F, mk(ltl_oracle::AND, mk(Q), mk(Y, mk(Y, mk(Q))))), run));
}

} // namespace
