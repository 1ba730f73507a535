// Invariant checking against an explicit-state oracle: each model of the
// table is written twice, in the model language and as C++ functions over
// small integer states; the oracle enumerates the reachable states breadth
// first and gives the verdict and the length of a shortest counterexample.
// Every strategy and heuristic must agree with it, from a fresh machine and
// from the layers that earlier checks left in the machine's cache.
#include "../compile/model_fixture.h"
#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/enc/enc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/trace/bdd/mcTrace.h"
#include "tessel/core/mc/mcInvar.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using S = std::vector<int>; // values of the state (or input) variables

// Runs invariant checks on a table of small models and compares verdicts and counterexample
// lengths with a breadth-first search over integer vectors. build() turns a model's text into a
// new machine in the shared environment, check() runs one property on it, and expect_agrees() sets
// the outcome against oracle(). The heuristic is an option of the environment, so a test has to
// set it between build() and the check. The later tests look at the trace itself, at reachable
// states supplied from outside, at the silent check and at the hand-over to bounded model
// checking, where fake hooks reach the running test through a global pointer.
struct Property {
  const char* text;
  std::function<bool(const S& s, const S& i)> holds;
  bool over_inputs = false; // the verdict only: the monitor shifts the length
};

// The text and the functions must describe the same machine, since a difference between them shows
// up as a failed check.
struct Model {
  const char* name;
  const char* smv;
  // The position in this list is the index used in the functions: in the frozen switch s[0] is f
  // and s[1] is x.
  std::vector<int> state_sizes; // variable k ranges over 0..size-1
  std::vector<int> input_sizes;
  std::function<bool(const S&)> init;
  std::function<bool(const S&)> invar;
  // May return states that break invar; the oracle filters them. With INVAR x != 3 the successor 3
  // of state 2 is returned here and dropped there.
  std::function<std::vector<S>(const S&, const S&)> next;
  std::vector<Property> props;
};

std::vector<S> all_values(const std::vector<int>& sizes) {
  // Starts from one empty vector and extends it by one variable per round, so sizes {2, 2} give
  // 00, 01, 10 and 11. Without sizes the single empty vector remains, which lets the input loops
  // of the oracle run once for a model that has no inputs.
  std::vector<S> r{S{}};
  for (int size : sizes) {
    std::vector<S> grown;
    for (const S& prefix : r) {
      for (int v = 0; v < size; ++v) {
        S s = prefix;
        s.push_back(v);
        grown.push_back(s);
      }
    }
    r.swap(grown);
  }
  return r;
}

// -1 when the invariant holds, else the length of a shortest path from an
// initial state to a state violating it (for properties over inputs: to a
// state with a violating input that has a transition).
int oracle(const Model& m, const Property& p) {
  const std::vector<S> inputs = all_values(m.input_sizes);
  // Serves as the set of visited states; the search itself takes the length from d.
  std::map<S, int> dist;
  std::vector<S> layer;
  for (const S& s : all_values(m.state_sizes)) {
    if (m.init(s) && m.invar(s)) {
      dist[s] = 0;
      layer.push_back(s);
    }
  }
  // The property is tested on a whole layer before the next one is built, so the first violation
  // has the least distance. For the counter and x != 2 the layers are {0}, {1} and {2}, and the
  // answer is 2.
  for (int d = 0; !layer.empty(); ++d) {
    for (const S& s : layer) {
      for (const S& i : inputs) {
        // Whether this input leads to some successor allowed by invar. Only properties over inputs
        // ask for it; a plain state violation counts even in a state without successors.
        bool moves = false;
        for (const S& t : m.next(s, i))
          moves = moves || m.invar(t);
        if (!p.holds(s, i) && (!p.over_inputs || moves)) return d;
      }
    }
    std::vector<S> next;
    for (const S& s : layer) {
      for (const S& i : inputs) {
        for (const S& t : m.next(s, i)) {
          // emplace reports true only for a state not seen before. Each state therefore enters one
          // layer, which keeps its distance minimal and ends the search on a cycle.
          if (m.invar(t) && dist.emplace(t, d + 1).second) next.push_back(t);
        }
      }
    }
    layer.swap(next);
  }
  return -1;
}

bool always(const S&) {
  return true;
}

// Built on the first call and shared by the tests. Several of them take models()[0] for the
// counter, and one takes its first property for x != 2, so those entries must keep their places.
const std::vector<Model>& models() {
  static const std::vector<Model> table = {
      {"counter",
       "MODULE main\nVAR x : 0..3;\n"
       "ASSIGN init(x) := 0; next(x) := case x < 3 : x + 1; TRUE : 0; esac;\n",
       {4},
       {},
       [](const S& s) { return s[0] == 0; },
       always,
       [](const S& s, const S&) { return std::vector<S>{{s[0] < 3 ? s[0] + 1 : 0}}; },
       {{"x != 2", [](const S& s, const S&) { return s[0] != 2; }},
        {"x != 0", [](const S& s, const S&) { return s[0] != 0; }},
        {"x < 4", [](const S& s, const S&) { return s[0] < 4; }},
        {"x != 3", [](const S& s, const S&) { return s[0] != 3; }},
        {"x != 1", [](const S& s, const S&) { return s[0] != 1; }}}},
      {"counter with reset input",
       "MODULE main\nVAR x : 0..7;\nIVAR r : boolean;\n"
       "ASSIGN init(x) := 0; next(x) := case r : 0; x < 7 : x + 1; TRUE : 0; esac;\n",
       {8},
       {2},
       [](const S& s) { return s[0] == 0; },
       always,
       [](const S& s, const S& i) { return std::vector<S>{{i[0] ? 0 : (s[0] + 1) % 8}}; },
       {{"x != 5", [](const S& s, const S&) { return s[0] != 5; }},
        {"x != 7 | x = 7", [](const S&, const S&) { return true; }},
        {"x = 5 -> !r", [](const S& s, const S& i) { return !(s[0] == 5 && i[0] == 1); }, true},
        {"r -> x < 8", [](const S&, const S&) { return true; }, true}}},
      {"jumps of one or two",
       "MODULE main\nVAR x : 0..5;\n"
       "ASSIGN init(x) := 0; next(x) := case x < 4 : {x + 1, x + 2}; TRUE : 0; esac;\n",
       {6},
       {},
       [](const S& s) { return s[0] == 0; },
       always,
       [](const S& s, const S&) {
         // The inner braces make two states of one variable each. From 0 the value 4 takes two
         // steps (2, 4) and 5 takes three (2, 3, 5).
         return s[0] < 4 ? std::vector<S>{{s[0] + 1}, {s[0] + 2}} : std::vector<S>{{0}};
       },
       {{"x != 4", [](const S& s, const S&) { return s[0] != 4; }},
        {"x != 5", [](const S& s, const S&) { return s[0] != 5; }},
        {"x <= 5", [](const S&, const S&) { return true; }}}},
      {"two bits",
       "MODULE main\nVAR a : boolean; b : boolean;\n"
       "ASSIGN init(a) := FALSE; init(b) := FALSE; next(a) := !a; next(b) := a ? !b : b;\n",
       {2, 2},
       {},
       [](const S& s) { return s[0] == 0 && s[1] == 0; },
       always,
       [](const S& s, const S&) {
         // Both values come from the old state, so b flips when a was 1: 00, 10, 01, 11. Thus !(a
         // & b) fails after three steps and a | !b after two.
         return std::vector<S>{{1 - s[0], s[0] ? 1 - s[1] : s[1]}};
       },
       {{"!(a & b)", [](const S& s, const S&) { return !(s[0] && s[1]); }},
        {"a | !b", [](const S& s, const S&) { return s[0] || !s[1]; }},
        {"a | b | !a", [](const S&, const S&) { return true; }}}},
      {"state constraint cuts the cycle",
       "MODULE main\nVAR x : 0..7;\nINVAR x != 3\n"
       "ASSIGN init(x) := 0; next(x) := case x < 7 : x + 1; TRUE : 0; esac;\n",
       {8},
       {},
       [](const S& s) { return s[0] == 0; },
       [](const S& s) { return s[0] != 3; },
       [](const S& s, const S&) { return std::vector<S>{{(s[0] + 1) % 8}}; },
       {{"x != 5", [](const S& s, const S&) { return s[0] != 5; }},
        {"x != 2", [](const S& s, const S&) { return s[0] != 2; }}}},
      {"two initial states counting down",
       "MODULE main\nVAR x : 0..7;\n"
       "ASSIGN init(x) := {2, 5}; next(x) := case x > 0 : x - 1; TRUE : 0; esac;\n",
       {8},
       {},
       [](const S& s) { return s[0] == 2 || s[0] == 5; },
       always,
       [](const S& s, const S&) { return std::vector<S>{{s[0] > 0 ? s[0] - 1 : 0}}; },
       {{"x != 0", [](const S& s, const S&) { return s[0] != 0; }},
        {"x != 7", [](const S& s, const S&) { return s[0] != 7; }},
        {"x != 4", [](const S& s, const S&) { return s[0] != 4; }}}},
      {"two counters, the second driven by the first",
       "MODULE main\nVAR a : 0..15; b : 0..3;\n"
       "ASSIGN init(a) := 0; init(b) := 0;\n"
       "next(a) := (a + 3) mod 16; next(b) := a = 0 ? (b + 1) mod 4 : b;\n",
       {16, 4},
       {},
       [](const S& s) { return s[0] == 0 && s[1] == 0; },
       always,
       [](const S& s, const S&) {
         // a is 3n mod 16 after n steps, and b grows on each step that leaves a = 0, at steps 1,
         // 17 and 33. So b = 2 first holds after 17 steps, a = 1 with b = 1 after 11, and a = 15
         // with b = 3 after 37, which makes these the longest counterexamples of the table.
         return std::vector<S>{{(s[0] + 3) % 16, s[0] == 0 ? (s[1] + 1) % 4 : s[1]}};
       },
       {{"b != 2", [](const S& s, const S&) { return s[1] != 2; }},
        {"!(a = 1 & b = 1)", [](const S& s, const S&) { return !(s[0] == 1 && s[1] == 1); }},
        {"a != 16 - 1 | b != 3", [](const S& s, const S&) { return s[0] != 15 || s[1] != 3; }}}},
      {"free input chooses the step",
       "MODULE main\nVAR x : 0..6;\nIVAR up : boolean;\n"
       "ASSIGN init(x) := 3;\n"
       "next(x) := case up & x < 6 : x + 1; !up & x > 0 : x - 1; TRUE : x; esac;\n",
       {7},
       {2},
       [](const S& s) { return s[0] == 3; },
       always,
       [](const S& s, const S& i) {
         const int x = s[0];
         // At 0 and 6 x stays put when the input pushes outward, so each input has a transition in
         // every state. That matters for x = 6 -> !up, whose violating input must be able to move.
         return std::vector<S>{{i[0] && x < 6 ? x + 1 : (!i[0] && x > 0 ? x - 1 : x)}};
       },
       {{"x != 0", [](const S& s, const S&) { return s[0] != 0; }},
        {"x != 6 & x != 0", [](const S& s, const S&) { return s[0] != 6 && s[0] != 0; }},
        {"x = 6 -> !up", [](const S& s, const S& i) { return !(s[0] == 6 && i[0]); }, true}}},
      {"frozen switch",
       "MODULE main\nFROZENVAR f : boolean;\nVAR x : 0..3;\n"
       "ASSIGN init(x) := 0; next(x) := case f & x < 3 : x + 1; f : 0; TRUE : x; esac;\n",
       {2, 4},
       {},
       [](const S& s) { return s[1] == 0; },
       always,
       [](const S& s, const S&) {
         const int x = s[1];
         // f is copied unchanged, and init leaves it free, so there are two initial states. With f
         // = 0 x remains 0 for good, which is why !(x = 1 & !f) holds.
         return std::vector<S>{{s[0], s[0] ? (x < 3 ? x + 1 : 0) : x}};
       },
       {{"x != 3", [](const S& s, const S&) { return s[1] != 3; }},
        {"!(x = 1 & !f)", [](const S& s, const S&) { return !(s[1] == 1 && !s[0]); }},
        {"f | x = 0", [](const S& s, const S&) { return s[0] || s[1] == 0; }}}},
      {"token passed or kept, with a flag of the last holder",
       "MODULE main\nVAR t : 0..2; g : boolean;\n"
       "ASSIGN init(t) := 0; init(g) := FALSE;\n"
       "next(t) := {t, (t + 1) mod 3}; next(g) := t = 2;\n",
       {3, 2},
       {},
       [](const S& s) { return s[0] == 0 && s[1] == 0; },
       always,
       [](const S& s, const S&) {
         // The flag tells whether t was 2 one step earlier. From 2 the token stays or goes to 0,
         // so g with t = 1 cannot occur, while g with t = 0 is first met after three steps.
         const int g = s[0] == 2 ? 1 : 0;
         return std::vector<S>{{s[0], g}, {(s[0] + 1) % 3, g}};
       },
       {{"!(g & t = 0)", [](const S& s, const S&) { return !(s[1] && s[0] == 0); }},
        {"!(g & t = 1)", [](const S& s, const S&) { return !(s[1] && s[0] == 1); }},
        {"!(g & t = 2)", [](const S& s, const S&) { return !(s[1] && s[0] == 2); }}}},
  };
  return table;
}

struct Strategy {
  const char* name;
  McInvarCheckStrategy strategy;
  const char* heuristic; // of the mixed strategies
};

// The last two entries differ in the heuristic alone. The hand-over to bounded model checking is
// not listed, because it needs the hooks that InvarBmcTest installs.
const Strategy kStrategies[] = {
    {"forward", MC_INVAR_FORWARD, "zigzag"},
    {"backward", MC_INVAR_BACKWARD, "zigzag"},
    {"forward-backward zigzag", MC_INVAR_FORWARD_BACKWARD, "zigzag"},
    {"forward-backward smallest", MC_INVAR_FORWARD_BACKWARD, "smallest"},
};

class InvarTest : public ModelTest {
protected:
  // Throws away the model and all computed from it (reset), then reads,
  // encodes and builds the model.
  bool build(const Model& m) {
    TesselCore_reset(env);
    // Fetched again after the reset, so that the steps below do not work with pointers from before
    // it.
    nodes = TesselEnv_nodes(env);
    exprs = TesselEnv_exprs(env);
    dd = DDMgr_get_instance(env);
    if (!read_model(m.smv)) return false;
    // The steps depend on each other in this order, and && stops at the first that returns
    // nonzero.
    return Compile_encode_variables(env, nullptr, false) == 0 &&
           Compile_create_flat_model(env) == 0 && Compile_build_model(env, -1) == 0;
  }
  // Checks the invariant; the verdict and the counterexample's length (-1
  // when it holds).
  int check(const Property& p, McInvarCheckStrategy strategy, bool* ok) {
    Prop_ptr prop = Prop_create_from_string(env, p.text, Prop_Invar);
    *ok = prop != nullptr;
    if (prop == nullptr) return -2;
    Trace_ptr trace = nullptr;
    // Stays -2 unless the status becomes true or false, so an undecided property never has the
    // length of a counterexample.
    int length = -2;
    *ok = protect([&] { Mc_CheckInvar_With_Strategy(env, prop, strategy, &trace, true); }) == 0;
    if (*ok && Prop_get_status(prop) == Prop_True) length = -1;
    // A violated property has to come with a trace, otherwise the check counts as failed.
    if (*ok && Prop_get_status(prop) == Prop_False) {
      *ok = trace != nullptr;
      if (trace != nullptr) length = Trace_get_length(trace);
    }
    // The caller owns the trace and the property, and both are released here, after the length has
    // been read.
    if (trace != nullptr) Trace_destroy(trace);
    Prop_destroy(prop);
    return length;
  }
  // Does not set s.heuristic itself; the caller must have done so. ASSERT_TRUE leaves only this
  // function, so the calling loop goes on with its next check.
  void expect_agrees(const Model& m, const Property& p, const Strategy& s) {
    bool ok = false;
    const int got = check(p, s.strategy, &ok);
    ASSERT_TRUE(ok) << m.name << ": " << p.text << " (" << s.name << ")" << errors_text();
    const int expected = oracle(m, p);
    // The sign alone is compared here. For x = 5 -> !r the oracle says 5, and any length that is
    // not negative agrees.
    if (p.over_inputs) {
      EXPECT_EQ(expected < 0, got < 0) << m.name << ": " << p.text << " (" << s.name << ")";
    } else {
      EXPECT_EQ(expected, got) << m.name << ": " << p.text << " (" << s.name << ")";
    }
  }
};

TEST_F(InvarTest, EveryStrategyFromAFreshMachineAgreesWithTheOracle) {
  for (const Model& m : models()) {
    for (const Property& p : m.props) {
      for (const Strategy& s : kStrategies) {
        // A fresh start for each check: nothing cached.
        ASSERT_TRUE(build(m)) << m.name;
        OptsHandler_set_enum_option_value(opts, "check_invar_forward_backward_heuristic",
                                          s.heuristic);
        expect_agrees(m, p, s);
      }
    }
  }
}

TEST_F(InvarTest, ChecksAfterEarlierOnesReuseTheCachedLayers) {
  // In order, on one machine: each check starts from what the earlier ones
  // left in the cache (partial layers, complete layers, a binary search).
  for (const Strategy& s : kStrategies) {
    // One build serves all properties of a model, so their order is part of the test: in the
    // counter x < 4, which holds, comes between properties that fail.
    for (const Model& m : models()) {
      ASSERT_TRUE(build(m)) << m.name;
      OptsHandler_set_enum_option_value(opts, "check_invar_forward_backward_heuristic",
                                        s.heuristic);
      for (const Property& p : m.props)
        expect_agrees(m, p, s);
    }
  }
}

TEST_F(InvarTest, CounterexampleRunsFromAnInitialStateToTheViolation) {
  for (const Strategy& s : kStrategies) {
    ASSERT_TRUE(build(models()[0]));
    Prop_ptr prop = Prop_create_from_string(env, "x != 2", Prop_Invar);
    Trace_ptr trace = nullptr;
    Mc_CheckInvar_With_Strategy(env, prop, s.strategy, &trace, true);
    // Stops the test here, since the lines below would use a null trace.
    ASSERT_NE(nullptr, trace) << s.name;
    EXPECT_STREQ("AG alpha Counterexample", Trace_get_desc(trace));
    ASSERT_EQ(2, Trace_get_length(trace)) << s.name;
    // Steps count from 1 and a trace of length 2 has three states, so step k shows x = k - 1.
    for (int step = 1; step <= 3; ++step) {
      EXPECT_EQ(std::to_string(step - 1),
                print(Trace_step_get_value(trace, Trace_ith_iter(trace, step), name("x"))))
          << s.name << " step " << step;
    }
    Trace_destroy(trace);
    Prop_destroy(prop);
  }
}

TEST_F(InvarTest, ReachableStatesGivenWithoutLayersDecideWithoutATrace) {
  ASSERT_TRUE(build(models()[0]));
  // The states 0 and 1 only, as another engine might leave them.
  BddFsm_ptr fsm = TesselEnv_bdd_fsm(env);
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  bdd_ptr some = BddEnc_expr_to_bdd(enc, expr("x < 2"), Nil);
  BddFsm_set_reachable_states(fsm, some);
  bdd_free(dd, some);
  // The counter does reach 2, yet x != 2 must be true: the verdict rests on the given set {0, 1},
  // not on a new search. x != 1 fails within that set and still must yield no trace.
  for (const auto& [text, status] :
       {std::pair{"x != 1", Prop_False}, {"x != 2", Prop_True}, {"x < 2", Prop_True}}) {
    Prop_ptr prop = Prop_create_from_string(env, text, Prop_Invar);
    Trace_ptr trace = nullptr;
    Mc_CheckInvar_With_Strategy(env, prop, MC_INVAR_FORWARD, &trace, true);
    EXPECT_EQ(status, Prop_get_status(prop)) << text;
    EXPECT_EQ(nullptr, trace);
    Prop_destroy(prop);
  }
}

TEST_F(InvarTest, SilentCheckLeavesCounterExamplesAsItFoundThem) {
  ASSERT_TRUE(build(models()[0]));
  // Both settings are tried, so a check that simply left the option on, or simply left it off,
  // would fail one round.
  for (bool on : {true, false}) {
    if (on) {
      set_counter_examples(opts);
    } else {
      unset_counter_examples(opts);
    }
    Prop_ptr prop = Prop_create_from_string(env, "x != 2", Prop_Invar);
    Mc_CheckInvarSilently(env, prop, nullptr);
    EXPECT_EQ(Prop_False, Prop_get_status(prop));
    // The violation is found, but no trace may be recorded with the property.
    EXPECT_EQ(0, Prop_get_trace(prop));
    EXPECT_EQ(on, opt_counter_examples(opts));
    Prop_destroy(prop);
  }
}

// The hand-over to bounded model checking, with hooks that stand for it:
// they record the search they are given and answer as told.
struct FakeBmc {
  // As the cases below expect, 0 makes the property true, 1 makes it false and 2 leaves it
  // unchecked.
  int result = 0;
  Trace_ptr trace = nullptr; // handed back, then owned by the checker
  int calls = 0;
  bool een_sorensson = false;
};
// The hook signatures have no parameter for a test's own data, so the fakes find it here. It is
// set only while an InvarBmcTest exists.
FakeBmc* g_bmc = nullptr;

int fake_induction(TesselEnv_ptr, BeFsm_ptr, node_ptr, Trace_ptr* trace, NodeList_ptr) {
  ++g_bmc->calls;
  *trace = g_bmc->trace;
  return g_bmc->result;
}

int fake_een_sorensson(TesselEnv_ptr env, BeFsm_ptr fsm, BoolSexpFsm_ptr, node_ptr prop, int, bool,
                       Trace_ptr* trace) {
  g_bmc->een_sorensson = true;
  // Passes on to the other fake, so calls counts both algorithms and the flag alone tells them
  // apart.
  return fake_induction(env, fsm, prop, trace, nullptr);
}

class InvarBmcTest : public InvarTest {
protected:
  InvarBmcTest() {
    g_bmc = &bmc;
    McInvarBmcHooks hooks;
    hooks.induction = fake_induction;
    hooks.een_sorensson = fake_een_sorensson;
    Mc_set_invar_bmc_hooks(env, &hooks);
  }
  ~InvarBmcTest() override {
    // The base fixture is destroyed after this body, so the environment still exists and can give
    // up the machine.
    drop_be_fsm();
    g_bmc = nullptr;
  }
  // The counter with the BE machine that setting up BMC makes.
  void build_with_be() {
    // Must come before build(), which resets the environment that holds the BE machine of the
    // previous case.
    drop_be_fsm();
    ASSERT_TRUE(build(models()[0]));
    // The BE machine is made from the boolean model and the BE encoding, so both are set up first,
    // and the layer is committed before the machine is created.
    ASSERT_EQ(0, Compile_create_boolean_model(env));
    Enc_init_be_encoding(env);
    BaseEnc_commit_layer(BASE_ENC(TesselEnv_be_enc(env)), "model");
    TesselEnv_set_value(env, ENV_BE_FSM,
                        BeFsm_create_from_sexp_fsm(TesselEnv_be_enc(env), TesselEnv_bool_fsm(env)));
  }
  void drop_be_fsm() {
    // The test for a value lets this run when no machine was made. Removing the entry along with
    // destroying the machine leaves no stale pointer in the environment.
    if (TesselEnv_has_value(env, ENV_BE_FSM))
      BeFsm_destroy(static_cast<BeFsm_ptr>(TesselEnv_remove_value(env, ENV_BE_FSM)));
  }
  // The path x = 0, 1, 2 as BMC would find it from the initial states.
  Trace_ptr bmc_path() {
    BddEnc_ptr enc = TesselEnv_bdd_enc(env);
    std::vector<bdd_ptr> held;
    node_ptr path = Nil;
    // Runs from the last state to the first because cons adds at the front. The finished list
    // reads x = 0, TRUE, x = 1, TRUE, x = 2, with states and inputs taking turns.
    for (const char* s : {"x = 2", "TRUE", "x = 1", "TRUE", "x = 0"}) {
      held.push_back(BddEnc_expr_to_bdd(enc, expr(s), Nil));
      path = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(held.back()), path);
    }
    Trace_ptr t = Mc_create_trace_from_bdd_state_input_list(
        enc, SexpFsm_get_symbols_list(TesselEnv_sexp_fsm(env)), "BMC Counterexample",
        TRACE_TYPE_COUNTEREXAMPLE, path);
    free_list(nodes, path);
    // The list carried bare pointers, so the BDDs are released only after the trace has been made
    // from it.
    for (bdd_ptr b : held)
      bdd_free(dd, b);
    return t;
  }

  FakeBmc bmc;
};

TEST_F(InvarBmcTest, OutcomesOfBoundedModelChecking) {
  set_check_invar_bddbmc_heuristic_threshold(opts, 0); // before the first step
  // The last two rows share result 2 and differ in the trace: one handed back by the hook must
  // reach the caller even though the property stays unchecked.
  const struct {
    const char* alg;
    int result;
    bool with_trace;
    Prop_Status status;
    int length; // of the counterexample handed back, -1 for none
  } cases[] = {
      {"classic", 0, false, Prop_True, -1},      {"classic", 1, true, Prop_False, 2},
      {"een-sorensson", 1, true, Prop_False, 2}, {"Een-Sorensson", 2, true, Prop_Unchecked, 2},
      {"classic", 2, false, Prop_Unchecked, -1},
  };
  for (const auto& c : cases) {
    build_with_be();
    ASSERT_TRUE(OptsHandler_set_option_value(opts, "bmc_invar_alg", c.alg));
    // Assigning the whole struct clears the call count and the flag while g_bmc keeps pointing at
    // the same member. bmc_path() needs the encoding of the model just built, so it cannot run
    // before build_with_be().
    bmc = FakeBmc{c.result, c.with_trace ? bmc_path() : nullptr};
    Prop_ptr prop = Prop_create_from_string(env, "x != 2", Prop_Invar);
    Trace_ptr trace = nullptr;
    ASSERT_EQ(
        0, protect([&] { Mc_CheckInvar_With_Strategy(env, prop, MC_INVAR_BDD_BMC, &trace, true); }))
        << c.alg << errors_text();
    EXPECT_EQ(1, bmc.calls) << c.alg;
    // The option is accepted in either spelling, so the first letter is compared in both cases.
    EXPECT_EQ(c.alg[0] == 'e' || c.alg[0] == 'E', bmc.een_sorensson) << c.alg;
    EXPECT_EQ(c.status, Prop_get_status(prop)) << c.alg;
    EXPECT_EQ(c.length, trace != nullptr ? Trace_get_length(trace) : -1) << c.alg;
    if (trace != nullptr) Trace_destroy(trace);
    Prop_destroy(prop);
  }
}

TEST_F(InvarBmcTest, AnIncrementalAlgorithmCannotBeChosenForTheHandOver) {
  build_with_be();
  // The option refuses it, so the hand-over always gets a classic or an
  // Een-Sorensson run.
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "bmc_invar_alg", "zigzag"));
  EXPECT_NE(std::string::npos,
            errors_text().find("The available INVAR solving (non-incremental) algorithms are:"));
  EXPECT_EQ(0, bmc.calls);
}

TEST_F(InvarTest, HandOverToBmcWithoutBmcIsAnError) {
  ASSERT_TRUE(build(models()[0]));
  set_check_invar_bddbmc_heuristic_threshold(opts, 0);
  // Starts as true, so the expectation below shows that check() itself reported the failure.
  bool ok = true;
  // This fixture installs no hooks, and with threshold 0 the hand-over is due before the first
  // step, so the check has to end in an error.
  check(models()[0].props[0], MC_INVAR_BDD_BMC, &ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(std::string::npos, errors_text().find("not available"));
}

} // namespace
