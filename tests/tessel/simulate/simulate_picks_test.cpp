// Choices of states and inputs and runs of several steps on small machines,
// checked against the machines enumerated state by state: every picked
// state is initial or a successor, every input leads there, deterministic
// picks repeat and seeded random picks repeat.
#include "../fsm/bdd_model_fixture.h"
#include "../fsm/explicit_machine.h"
#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/simulate/SimulateState.h"
#include "tessel/core/simulate/simulate.h"
#include "tessel/core/trace/TraceLabel.h"

#include <set>
#include <vector>

namespace {

// Several initial states, several successors per state, chosen by an input.
const char* const kModel = "MODULE main\n"
                           "VAR x : 0..7; b : boolean;\n"
                           "IVAR i : 0..2;\n"
                           "INIT x < 3\n"
                           "TRANS next(x) = (x + i) mod 8 & next(b) = (i = 0)\n";

class SimulatePicksTest : public BddModelTest {
protected:
  void SetUp() override {
    m = machine(kModel);
    ASSERT_NE(m, nullptr);
    x = std::make_unique<test_support::Explicit>(*m);
  }
  void TearDown() override { x.reset(); }

  // The initial states (within INVAR) as a BDD.
  bdd_ptr initial() {
    std::vector<bool> set(x->states());
    for (unsigned s = 0; s < x->states(); ++s)
      set[s] = x->init(s);
    return x->to_bdd(set);
  }
  // Whether the relation of the sections allows s --i--> t.
  bool step_allowed(bdd_ptr s, bdd_ptr i, bdd_ptr t) {
    BddHeld next(m->dd, BddEnc_state_var_to_next_state_var(m->enc, t));
    BddHeld r(m->dd, bdd_and(m->dd, s, i));
    r.reset(bdd_and(m->dd, r, next));
    r.reset(bdd_and(m->dd, r, m->trans));
    r.reset(bdd_and(m->dd, r, m->input));
    return !bdd_is_false(m->dd, r);
  }
  bool is_successor(unsigned s, unsigned t) {
    for (unsigned u : x->successors(s))
      if (u == t) return true;
    return false;
  }
  // The states of a path, each checked to be one state, and its inputs.
  void split(node_ptr path, std::vector<bdd_ptr>* states, std::vector<bdd_ptr>* inputs) {
    int k = 0;
    for (node_ptr l = path; l != Nil; l = cdr(l), ++k)
      (k % 2 == 0 ? states : inputs)->push_back(reinterpret_cast<bdd_ptr>(car(l)));
  }
  void free_path(node_ptr path) {
    walk_dd(m->dd, bdd_free, path);
    free_list(nodes, path);
  }

  std::unique_ptr<test_support::ModelMachine> m;
  std::unique_ptr<test_support::Explicit> x;
};

TEST_F(SimulatePicksTest, PicksAreInitialStatesAndRealSteps) {
  BddHeld init(m->dd, initial());
  for (Simulation_Mode mode : {Deterministic, Random}) {
    SCOPED_TRACE(mode);
    BddHeld s(m->dd, Simulate_ChooseOneState(env, m->fsm, init, mode, false));
    ASSERT_NE(s.get(), nullptr);
    const unsigned si = x->only_state(s);
    ASSERT_LT(si, x->states());
    EXPECT_TRUE(x->init(si));
    EXPECT_EQ(BddEnc_count_states_of_bdd(m->enc, s), 1);

    BddHeld image(m->dd, BddFsm_get_forward_image(m->fsm, s));
    bdd_ptr input = nullptr, state = nullptr;
    Simulate_ChooseOneStateInput(env, m->fsm, s, image, mode, false, &input, &state);
    ASSERT_NE(state, nullptr);
    ASSERT_NE(input, nullptr);
    BddHeld t(m->dd, state), i(m->dd, input);
    EXPECT_TRUE(is_successor(si, x->only_state(t)));
    EXPECT_EQ(BddEnc_count_inputs_of_bdd(m->enc, i), 1);
    EXPECT_TRUE(step_allowed(s, i, t));
  }
}

TEST_F(SimulatePicksTest, DeterministicRepeatsAndSeededRandomRepeats) {
  BddHeld init(m->dd, initial());
  auto run = [&](Simulation_Mode mode) {
    std::vector<unsigned> picked;
    BddHeld s(m->dd, Simulate_ChooseOneState(env, m->fsm, init, mode, false));
    picked.push_back(x->only_state(s));
    for (int k = 0; k < 6; ++k) {
      BddHeld image(m->dd, BddFsm_get_forward_image(m->fsm, s));
      bdd_ptr input = nullptr, state = nullptr;
      Simulate_ChooseOneStateInput(env, m->fsm, s, image, mode, false, &input, &state);
      bdd_free(m->dd, input);
      s.reset(state);
      picked.push_back(x->only_state(s));
    }
    return picked;
  };
  EXPECT_EQ(run(Deterministic), run(Deterministic));
  Cudd_Srandom(7);
  const std::vector<unsigned> first = run(Random);
  Cudd_Srandom(7);
  EXPECT_EQ(first, run(Random));
  // Random picks do not stay on one choice.
  std::set<unsigned> seen;
  for (int k = 0; k < 8; ++k) {
    const std::vector<unsigned> r = run(Random);
    seen.insert(r.begin(), r.end());
  }
  EXPECT_GT(seen.size(), 3u);
}

TEST_F(SimulatePicksTest, MultipleStepsFollowTheMachineUnderConstraints) {
  ASSERT_EQ(TesselEnv_dd(env), m->dd);
  BddHeld init(m->dd, initial());
  BddHeld s0(m->dd, Simulate_ChooseOneState(env, m->fsm, init, Deterministic, false));
  SimulateState_set_in_env(env, s0, TraceLabel_create(nodes, 0, 0));

  // A constraint on the source state and input ("i = 1" at every step).
  BddHeld c(m->dd, m->eval(expr("i = 1")));
  node_ptr path = Simulate_MultipleSteps(env, m->fsm, c, false, Random, 5, false);
  std::vector<bdd_ptr> states, inputs;
  split(path, &states, &inputs);
  ASSERT_EQ(states.size(), 6u);
  ASSERT_EQ(inputs.size(), 5u);
  EXPECT_EQ(states[0], s0.get());
  BddHeld one(m->dd, m->eval(expr("i = 1")));
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    EXPECT_TRUE(step_allowed(states[k], inputs[k], states[k + 1])) << k;
    EXPECT_TRUE(bdd_entailed(m->dd, inputs[k], one)) << k;
  }
  free_path(path);

  // A constraint on the next state, moved there at each step.
  BddHeld b(m->dd, m->eval(expr("b")));
  path = Simulate_MultipleSteps(env, m->fsm, b, true, Deterministic, 3, false);
  states.clear();
  inputs.clear();
  split(path, &states, &inputs);
  ASSERT_EQ(states.size(), 4u);
  for (std::size_t k = 1; k < states.size(); ++k)
    EXPECT_TRUE(bdd_entailed(m->dd, states[k], b)) << k;
  free_path(path);

  // Zero steps: the current state alone.
  path = Simulate_MultipleSteps(env, m->fsm, c, false, Deterministic, 0, false);
  ASSERT_NE(path, Nil);
  EXPECT_EQ(cdr(path), Nil);
  free_path(path);
}

TEST_F(SimulatePicksTest, RunStopsWhenNoStateFollows) {
  BddHeld init(m->dd, initial());
  BddHeld s0(m->dd, Simulate_ChooseOneState(env, m->fsm, init, Deterministic, false));
  SimulateState_set_in_env(env, s0, TraceLabel_create(nodes, 0, 0));
  errors_text();
  // No successor satisfies the constraint: nothing is built.
  BddHeld never(m->dd, m->eval(expr("x = 8 - 1 & x = 0")));
  node_ptr path = Simulate_MultipleSteps(env, m->fsm, never, true, Deterministic, 3, false);
  ASSERT_NE(path, Nil);
  EXPECT_EQ(cdr(path), Nil);
  EXPECT_EQ(errors_text(), "No future state exists: trace not "
                           "built.\nSimulation stopped at step 1.\n");
  free_path(path);
}

} // namespace
