// Define values of trace steps computed from their variables, the evaluator
// behind them, and the conversions of a step into expressions and BDDs.
#include "trace_fixture.h"

#include "../../support/bdd_fsm_model.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/trace/TraceEval.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceUtils.h"
#include "tessel/core/trace/exec/BaseEvaluator.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/assoc.h"

#include <string>
#include <vector>

namespace {

// The tests share one three-step trace in which x is FALSE, TRUE, TRUE and y is 0, 1, 2. They
// compute its defines, compare stored ones with computed ones, and turn its steps into expressions
// and BDDs.
class TraceEvalTest : public TraceModelTest {
protected:
  // Steps (x, y) with f = TRUE at the first step and the inputs i of the
  // transitions entering steps 2 and 3.
  Trace_ptr three_steps() {
    Trace_ptr t = trace_of({{false, 0}, {true, 1}, {true, 2}});
    Trace_step_put_value(t, Trace_first_iter(t), name("f"), T());
    // An input is stored at the step its transition enters, so step 1 has none.
    Trace_step_put_value(t, Trace_ith_iter(t, 2), name("i"), T());
    Trace_step_put_value(t, Trace_ith_iter(t, 3), name("i"), T());
    return t;
  }
  std::string value(Trace_ptr t, int step, const char* sym) {
    node_ptr v = Trace_step_get_value(t, Trace_ith_iter(t, step), name(sym));
    return v == Nil ? "-" : print(v);
  }
  std::string failure_text(node_ptr f) {
    return ErrorMgr_failure_get_msg(TesselEnv_errors(env), f);
  }
};

TEST_F(TraceEvalTest, DefinesOfEveryStepMatchHandComputation) {
  Trace_ptr t = three_steps();
  Trace_Eval_evaluate_defines(t);
  // d := y = 1 at its own step; di := !i, dsi := x & i and dn := next(x) are
  // computed on the transition leaving a step and stored at its successor.
  struct Case {
    const char* sym;
    // No transition enters step 1, hence its dashes. For dsi at step 2, x is FALSE at step 1 and i
    // is TRUE, giving FALSE; for step 3, x is TRUE at step 2, giving TRUE.
    std::vector<std::string> per_step;
  } cases[] = {
      {"d", {"FALSE", "TRUE", "FALSE"}},
      {"di", {"-", "FALSE", "FALSE"}},
      {"dsi", {"-", "FALSE", "TRUE"}},
      {"dn", {"-", "TRUE", "TRUE"}},
  };
  for (const Case& c : cases)
    for (int k = 1; k <= 3; ++k)
      EXPECT_EQ(c.per_step[k - 1], value(t, k, c.sym)) << c.sym << " at step " << k;
  Trace_destroy(t);
}

TEST_F(TraceEvalTest, StoredValuesAreKeptAndMismatchesReported) {
  Trace_ptr t = three_steps();
  TraceIter s2 = Trace_ith_iter(t, 2);
  Trace_step_put_value(t, s2, name("d"), F());  // computed: TRUE
  Trace_step_put_value(t, s2, name("dn"), T()); // computed: TRUE, agrees
  trace_step_evaluate_define_list(t, Trace_first_iter(t), names({"dn"}));
  trace_step_evaluate_defines(t, s2);
  EXPECT_EQ("FALSE", value(t, 2, "d"));
  EXPECT_EQ("-", value(t, 2, "di")); // not in the list given for step 1
  // Evaluating step 2 fills step 3 as well: i is TRUE there, so !i is FALSE.
  EXPECT_EQ("FALSE", value(t, 3, "di"));

  NodeList_ptr fails = NodeList_create();
  EXPECT_TRUE(trace_step_check_defines(t, Trace_first_iter(t), fails));
  EXPECT_FALSE(trace_step_check_defines(t, s2, fails));
  // di still has no value at step 2, and that is no mismatch. The one failure is d, stored as
  // FALSE where y = 1 makes it TRUE.
  ASSERT_EQ(1, NodeList_get_length(fails));
  node_ptr f = NodeList_get_elem_at(fails, NodeList_get_first_iter(fails));
  EXPECT_EQ("Value mismatch for symbol d (state define) calculated: TRUE, expected: FALSE",
            failure_text(f));
  NodeList_destroy(fails);
  Trace_destroy(t);
}

TEST_F(TraceEvalTest, EvaluatorComputesFromContextAndReportsUnknownSymbols) {
  BaseEvaluator_ptr ev = TraceMgr_get_evaluator(TesselEnv_traces(env));
  hash_ptr values = new_assoc();
  insert_assoc(values, name("x"), T());
  insert_assoc(values, name("y"), num(2));
  // The next value has a key of its own, the NEXT node, apart from the current value of y. f gets
  // no value, which the failure case below relies on.
  insert_assoc(values, op(NEXT, name("y")), num(3));
  BaseEvaluator_set_context(ev, st, values);
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"next(y) + y", "5"},
      {"y = 2 & x", "TRUE"},
      {"case y = 1 : 7; TRUE : y * 3; esac", "6"},
      {"y in {1, 2}", "TRUE"},
      {"next(y) mod 2 = 0", "FALSE"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, print(BaseEvaluator_evaluate(ev, expr(c.text)))) << c.text;

  // x is TRUE, so the conjunction depends on f; the evaluator hands back a FAILURE node in place
  // of a value.
  node_ptr unknown = BaseEvaluator_evaluate(ev, expr("x & f"));
  ASSERT_EQ(FAILURE, node_get_type(unknown));
  EXPECT_EQ("Uknown symbol: 'f'", failure_text(unknown));
  EXPECT_EQ(Nil, BaseEvaluator_evaluate(ev, Nil));
  // The evaluator belongs to the trace manager and outlives this table, so its context is cleared
  // before the table is freed.
  BaseEvaluator_set_context(ev, st, nullptr);
  free_assoc(values);
}

TEST_F(TraceEvalTest, StepsBecomeExpressionsAndBdds) {
  Trace_ptr t = three_steps();
  TraceIter s1 = Trace_first_iter(t);
  EXPECT_EQ("(y = 0 & (x = FALSE & f = TRUE))",
            print(TraceUtils_fetch_as_big_and(t, s1, TRACE_ITER_SF_VARS)));
  // Without inputs at step 1 the first form gives Nil and the second TRUE, so the two are not
  // interchangeable for an empty step.
  EXPECT_EQ(Nil, TraceUtils_fetch_as_big_and(t, s1, TRACE_ITER_I_VARS));
  EXPECT_EQ(T(), TraceUtils_fetch_as_sexp(t, s1, TRACE_ITER_I_VARS));
  EXPECT_EQ("(y = 0 & (!x & f))", print(TraceUtils_fetch_as_sexp(t, s1, TRACE_ITER_SF_VARS)));
  EXPECT_EQ(expr("f"), Trace_get_initial_frozenvars_formula(env, t));

  test_support::ModelMachine m(env, TRANS_TYPE_MONOLITHIC);
  bdd_ptr inputs = TraceUtils_fetch_as_bdd(t, s1, TRACE_ITER_I_VARS, m.enc);
  EXPECT_TRUE(bdd_is_true(m.dd, inputs));
  // f was put at step 1 alone, yet step 2 includes it: a frozen variable has one value for the
  // whole trace.
  bdd_ptr state = TraceUtils_fetch_as_bdd(t, Trace_ith_iter(t, 2), TRACE_ITER_SF_VARS, m.enc);
  bdd_ptr expected = BddEnc_expr_to_bdd(m.enc, expr("x & y = 1 & f"), Nil);
  // Equal functions share one node within a BDD manager, so comparing pointers compares the sets.
  // Each result still has its own reference, hence the separate frees below.
  EXPECT_EQ(expected, state);
  for (bdd_ptr b : {inputs, state, expected})
    bdd_free(m.dd, b);
  Trace_destroy(t);
}

} // namespace
