// The evaluation of infinite traces: on generated lassos whose diverging
// symbol changes by constants, frozen values, inputs and state values, the
// iterator's values along the stem and the first pass, and the symbolic
// loop's values with the loop index set to p = 0..20, equal an explicit
// iteration of the lasso computed here in integers. Loop values of other
// shapes are reported and refuse the symbolic loop.
#include "timed_trace_fixture.h"

#include "caldra/core/quorix/enc/QrxEnc.h"
#include "caldra/core/time/infinite_trace/eval/InfiniteTraceEval.h"

#include "tessel/core/enc/bdd/BddEnc.h"

#include <random>

namespace {

// Drives the infinite-trace evaluator through its two iterators and compares their results with
// integers computed by hand. The fixture reads this model, builds the encoding and an evaluator
// over it, and offers a builder for lassos and a way to read a symbolic value at one pass. The
// tests walk a concrete iterator along the stem and, where there is a loop, turn it into a
// symbolic loop iterator at the first loop step. Values of d in the loop are then expressions over
// idx, which become numbers once idx is fixed.
const char kModel[] = "MODULE main\n"
                      "VAR d : integer; x : 0..3;\n"
                      "IVAR u : 0..2;\n"
                      "FROZENVAR k : 0..4; idx : integer;\n";

class InfiniteTraceEvaluation : public TimedTraceTest {
public:
  void SetUp() override {
    TimedTraceTest::SetUp();
    ASSERT_EQ(read(kModel, "flatten_hierarchy; encode_variables"), 0) << printed();
    enc = QrxEnc_create(static_cast<BddEnc_ptr>(TesselEnv_get_value(env, ENV_BDD_ENCODER)), true);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    eval = InfiniteTraceEval_create(enc);
    printed();
  }
  void TearDown() override {
    // The evaluator was created over the encoding, so it goes first; the encoding uses the
    // environment's BDD encoder and goes before the base teardown.
    InfiniteTraceEval_destroy(eval);
    QrxEnc_destroy(enc);
    TimedTraceTest::TearDown();
  }
  // The value with the loop index set to p, as a number's text.
  std::string at_pass(node_ptr value, int p) {
    // The context maps only idx, so a symbolic value reduces to a number only if nothing but idx
    // is left open in it.
    hash_ptr context = new_assoc();
    insert_assoc(context, e("idx"), ExprMgr_number(TesselEnv_exprs(env), p));
    BaseEvaluator_set_context(eval, st(), context);
    node_ptr v = BaseEvaluator_evaluate(eval, value);
    free_assoc(context);
    return v == nullptr ? "null" : wff(v);
  }
  // A lasso over d, x, u, k with d's stored texts, x's and u's values
  // (u from step 2), the loopback at `loop`.
  InfiniteTrace_ptr lasso(const std::vector<std::string>& d, const std::vector<int>& x,
                          const std::vector<int>& u, int k, int loop) {
    // Trace steps count from 1 and the vectors from 0, so entry j lands in step j + 1. The frozen
    // k is written once, in step 1, and u[0] is never stored. A loop of 0 leaves the trace without
    // a loopback. The symbol idx is not among the trace's symbols.
    InfiniteTrace_ptr t =
        InfiniteTrace_create(st(), "l", TRACE_TYPE_COUNTEREXAMPLE, symbols({"d", "x", "u", "k"}),
                             symbols({"d"}), false, false);
    put(TRACE(t), 1, "k", std::to_string(k));
    for (std::size_t j = 0; j < d.size(); ++j) {
      if (j > 0) {
        Trace_append_step(TRACE(t));
        put(TRACE(t), static_cast<int>(j) + 1, "u", std::to_string(u[j]));
      }
      put(TRACE(t), static_cast<int>(j) + 1, "d", d[j]);
      put(TRACE(t), static_cast<int>(j) + 1, "x", std::to_string(x[j]));
    }
    if (loop != 0) Trace_step_force_loopback(TRACE(t), step(TRACE(t), loop));
    return t;
  }

  QrxEnc_ptr enc = nullptr;
  InfiniteTraceEval_ptr eval = nullptr;
};

TEST_F(InfiniteTraceEvaluation, SymbolicLoopEqualsExplicitIteration) {
  // The shapes of a step's value of d, and what they add to d's value at
  // the step before (x there, u of the step, the frozen k).
  struct Shape {
    const char* text;
    std::function<int(int x_before, int u, int k)> adds;
  };
  const Shape shapes[] = {
      {"d", [](int, int, int) { return 0; }},       {"d + 2", [](int, int, int) { return 2; }},
      {"3 + d", [](int, int, int) { return 3; }},   {"d - 1", [](int, int, int) { return -1; }},
      {"d + u", [](int, int u, int) { return u; }}, {"d - x", [](int x, int, int) { return -x; }},
      {"d + k", [](int, int, int k) { return k; }}, {"x + d", [](int x, int, int) { return x; }}};
  // The fixed seed gives the same 60 lassos on every run.
  std::mt19937 rng(46115);
  int checked = 0;
  for (int n = 0; n < 60; ++n) {
    const int steps = 2 + static_cast<int>(rng() % 6);
    // The loopback step lies in 1..steps - 1, never at the last step, so the loop has at least one
    // step to check.
    const int loop = 1 + static_cast<int>(rng() % (steps - 1));
    const int k = static_cast<int>(rng() % 5);
    std::vector<std::string> d(steps);
    std::vector<int> x(steps), u(steps), value(steps);
    for (int j = 0; j < steps; ++j) {
      // The last state must repeat x of the loopback step. A first loop step such as "d - x" reads
      // x at the step before it, which is the loopback step on the first pass and the last step on
      // later ones; with different values the passes would not add the same amount.
      x[j] = j == steps - 1 ? x[loop - 1] : static_cast<int>(rng() % 4);
      u[j] = static_cast<int>(rng() % 3);
      if (j == 0) {
        value[0] = static_cast<int>(rng() % 10);
        d[0] = std::to_string(value[0]);
        continue;
      }
      const Shape& s = shapes[rng() % std::size(shapes)];
      d[j] = s.text;
      value[j] = value[j - 1] + s.adds(x[j - 1], u[j], k);
    }
    // The sum equals the last value minus the value at the loopback step. With loop 1 and d stored
    // as 4, "d + 2", "d - 1", the values are 4, 6, 5 and the increment is 1, so step 2 has the
    // value 6 + p at pass p.
    int increment = 0; // one pass of the loop
    for (int j = loop; j < steps; ++j)
      increment += value[j] - value[j - 1];

    InfiniteTrace_ptr t = lasso(d, x, u, k, loop);
    InfiniteTraceIter_ptr it = InfiniteTraceEval_first_iter(eval, t);
    // Checks steps 1 to loop and stops at step loop + 1; the bound on j keeps a missed loop start
    // from reading past value.
    for (int j = 0; !InfiniteTraceIter_is_first_loop_step(it); ++j) {
      ASSERT_LT(j, steps);
      EXPECT_EQ(wff(InfiniteTraceIter_get_val(it, e("d"))), std::to_string(value[j])) << j;
      InfiniteTraceIter_next(it, eval);
    }
    ASSERT_EQ(InfiniteTraceIter_get_step_idx(it), loop + 1);
    // The move consumes the concrete iterator and nulls the pointer, so only the symbolic iterator
    // is destroyed afterwards.
    InfiniteTraceSymbLoopIter_ptr s = InfiniteTraceIter_move_to_symb_loop_iter(eval, &it, e("idx"));
    EXPECT_EQ(it, nullptr);
    ASSERT_FALSE(InfiniteTraceSymbLoopIter_is_refused(s));
    for (int j = loop; j < steps; ++j) {
      ASSERT_FALSE(InfiniteTraceSymbLoopIter_is_end(s));
      EXPECT_EQ(InfiniteTraceSymbLoopIter_get_step_idx(s), j + 1);
      node_ptr symbolic = InfiniteTraceSymbLoopIter_get_val(s, e("d"));
      for (int p = 0; p <= 20; ++p, ++checked)
        EXPECT_EQ(at_pass(symbolic, p), std::to_string(value[j] + p * increment))
            << "step " << j + 1 << " pass " << p << ": " << wff(symbolic);
      InfiniteTraceSymbLoopIter_next(s, eval);
    }
    EXPECT_TRUE(InfiniteTraceSymbLoopIter_is_end(s));
    InfiniteTraceSymbLoopIter_destroy(s);
    InfiniteTrace_destroy(t);
  }
  // Each lasso has at least one loop step checked at 21 passes, so a full run counts at least 60 *
  // 21 = 1260.
  EXPECT_GT(checked, 1000);
}

TEST_F(InfiniteTraceEvaluation, OtherLoopShapesRefuseTheSymbolicLoop) {
  // The shape decides, not the value: "d - 1" is accepted in the test above, while "1 - d" is
  // refused.
  const std::pair<const char*, std::string> cases[] = {
      {"x + 1", "unhandled operator in recurrence relation: 210"},
      {"1 - d", "unhandled operator in recurrence relation: 211"},
      {"2 * d", "unhandled operator in recurrence relation: 212"},
      {"k", "unhandled variable in recurrence relation: 217"},
      {"3", "unhandled operator in recurrence relation: " + std::to_string(NUMBER)},
  };
  for (const auto& [text, message] : cases) {
    // The loop is steps 3 and 4, with the tested text in step 3. Step 4 holds a plain number,
    // itself a refused shape, yet one message is expected, the one for step 3.
    InfiniteTrace_ptr t = lasso({"0", "1", text, "2"}, {0, 1, 2, 1}, {0, 1, 1, 2}, 3, 2);
    InfiniteTraceIter_ptr it = InfiniteTraceEval_first_iter(eval, t);
    while (!InfiniteTraceIter_is_first_loop_step(it))
      InfiniteTraceIter_next(it, eval);
    // Drops earlier output, since the next comparison is with the exact message.
    printed();
    // A refusal still returns an iterator: it is at its end from the start, gives null values and
    // must be destroyed.
    InfiniteTraceSymbLoopIter_ptr s = InfiniteTraceIter_move_to_symb_loop_iter(eval, &it, e("idx"));
    EXPECT_EQ(printed(), message) << text;
    EXPECT_TRUE(InfiniteTraceSymbLoopIter_is_refused(s)) << text;
    EXPECT_TRUE(InfiniteTraceSymbLoopIter_is_end(s)) << text;
    EXPECT_EQ(InfiniteTraceSymbLoopIter_get_val(s, e("d")), nullptr) << text;
    EXPECT_EQ(InfiniteTraceSymbLoopIter_get_sexp(s, TRACE_ITER_SF_SYMBOLS), nullptr) << text;
    InfiniteTraceSymbLoopIter_destroy(s);
    InfiniteTrace_destroy(t);
  }
}

TEST_F(InfiniteTraceEvaluation, StepExpressionsTakeDivergingValuesFromTheTable) {
  InfiniteTrace_ptr t = lasso({"4", "d + 2", "d + u"}, {0, 1, 0}, {0, 2, 1}, 3, 0);
  InfiniteTraceIter_ptr it = InfiniteTraceEval_first_iter(eval, t);
  InfiniteTraceIter_next(it, eval);
  // The expression shows d as the computed 4 + 2 = 6, not as the stored "d + 2", which refers to
  // the step before.
  EXPECT_EQ(wff(InfiniteTraceIter_get_sexp(it, TRACE_ITER_SF_VARS)), "((k = 3 & d = 6) & x = 1)");
  // The copy keeps its own position and table value: the original moves on to 6 + 1 = 7 while the
  // copy still gives 6.
  InfiniteTraceIter_ptr copy = InfiniteTraceIter_copy(it);
  InfiniteTraceIter_next(it, eval);
  EXPECT_EQ(wff(InfiniteTraceIter_get_val(it, e("d"))), "7");
  EXPECT_EQ(wff(InfiniteTraceIter_get_val(copy, e("d"))), "6");
  InfiniteTraceIter_next(it, eval);
  EXPECT_TRUE(InfiniteTraceIter_is_end(it));
  InfiniteTraceIter_destroy(copy);
  InfiniteTraceIter_destroy(it);
  InfiniteTrace_destroy(t);
}

} // namespace
