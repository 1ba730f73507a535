// Traces from BDD paths of states and inputs: the steps and their values
// (scalars, signed and 1-bit words), the loopback a repeated state makes,
// variables the path leaves free, and the degenerate paths.
#include "../fsm/bdd_model_fixture.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/bdd/mcTrace.h"
#include "tessel/core/utils/WordNumberMgr.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace {

const char* const kModel = "MODULE main\n"
                           "VAR b : boolean; c : 0..3; w : signed word[8]; u : unsigned word[1];\n"
                           "    free : boolean;\n"
                           "IVAR i : boolean;\n"
                           "ASSIGN next(c) := (c + 1) mod 4;\n";

class BddTraceTest : public BddModelTest {
protected:
  void SetUp() override {
    m = machine(kModel);
    ASSERT_NE(m, nullptr);
    symbols = NodeList_create();
    for (const char* id : {"b", "c", "w", "u", "free", "i"})
      NodeList_append(symbols, name(id));
  }
  void TearDown() override {
    for (bdd_ptr b : held)
      bdd_free(m->dd, b);
    NodeList_destroy(symbols);
  }
  // A CONS path of the BDDs of the expressions, oldest first.
  node_ptr path(std::initializer_list<const char*> texts) {
    std::vector<bdd_ptr> bdds;
    for (const char* t : texts) {
      bdds.push_back(m->eval(expr(t)));
      held.push_back(bdds.back());
    }
    node_ptr l = Nil;
    for (auto b = bdds.rbegin(); b != bdds.rend(); ++b)
      l = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(*b), l);
    return l;
  }
  node_ptr word(int type, std::uint64_t v, int width) {
    return op(type, reinterpret_cast<node_ptr>(
                        WordNumberMgr_integer_to_word_number(TesselEnv_words(env), v, width)));
  }
  node_ptr value(Trace_ptr t, int step, const char* id) {
    return Trace_step_get_value(t, Trace_ith_iter(t, step), name(id));
  }

  std::unique_ptr<test_support::ModelMachine> m;
  NodeList_ptr symbols = nullptr;
  std::vector<bdd_ptr> held;
};

TEST_F(BddTraceTest, PathBecomesStepsWithItsValuesAndLoopback) {
  const char* s0 = "!b & c = 0 & w = -0sd8_1 & u = 0ud1_1";
  node_ptr p = path({s0, "i", "b & c = 1 & w = 0sd8_5 & u = 0ud1_0", "!i", s0});
  Trace_ptr t = Mc_create_trace_from_bdd_state_input_list(m->enc, symbols, "witness",
                                                          TRACE_TYPE_COUNTEREXAMPLE, p);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(Trace_get_desc(t), "witness");
  EXPECT_FALSE(Trace_is_registered(t));
  ASSERT_EQ(Trace_get_length(t), 2);

  struct Row {
    int step;
    const char* id;
    node_ptr expected; // Nil: no value
  };
  const Row rows[] = {
      {1, "b", F()},
      {1, "c", num(0)},
      {1, "w", word(NUMBER_SIGNED_WORD, 255, 8)},
      {1, "u", word(NUMBER_UNSIGNED_WORD, 1, 1)},
      {1, "i", Nil},
      {1, "free", Nil},
      {2, "i", T()},
      {2, "b", T()},
      {2, "c", num(1)},
      {2, "w", word(NUMBER_SIGNED_WORD, 5, 8)},
      {2, "u", word(NUMBER_UNSIGNED_WORD, 0, 1)},
      {3, "i", F()},
      {3, "c", num(0)},
  };
  for (const Row& r : rows)
    EXPECT_EQ(value(t, r.step, r.id), r.expected) << "step " << r.step << " " << r.id;
  // The last state repeats the first: a loopback at position 0 alone.
  EXPECT_TRUE(Trace_step_is_loopback(t, Trace_first_iter(t)));
  EXPECT_EQ(Trace_get_loopback_count(t), 1);
  Trace_destroy(t);
}

TEST_F(BddTraceTest, DegeneratePathsAndFreeVariables) {
  EXPECT_EQ(Mc_create_trace_from_bdd_state_input_list(m->enc, symbols, nullptr,
                                                      TRACE_TYPE_SIMULATION, Nil),
            nullptr);

  // One state: one step without inputs; a set of states gives one of them.
  Trace_ptr one = Mc_create_trace_from_bdd_state_input_list(
      m->enc, symbols, nullptr, TRACE_TYPE_SIMULATION, path({"c < 2 & u = 0ud1_0"}));
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(Trace_get_length(one), 0);
  node_ptr c = value(one, 1, "c");
  EXPECT_TRUE(c == num(0) || c == num(1)) << print(c);
  EXPECT_EQ(value(one, 1, "i"), Nil);
  EXPECT_EQ(value(one, 1, "b"), Nil);
  Trace_destroy(one);

  // Kept all the same when asked: a free bit reads as 0.
  set_keep_single_value_vars(opts);
  Trace_ptr kept = Mc_create_trace_from_bdd_state_input_list(
      m->enc, symbols, nullptr, TRACE_TYPE_SIMULATION, path({"c = 2"}));
  EXPECT_EQ(value(kept, 1, "free"), F());
  EXPECT_EQ(value(kept, 1, "u"), word(NUMBER_UNSIGNED_WORD, 0, 1));
  EXPECT_EQ(value(kept, 1, "c"), num(2));
  Trace_destroy(kept);
}

} // namespace
