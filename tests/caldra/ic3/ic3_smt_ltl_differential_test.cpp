// SMT IC3 LTL checks against oracles on generated Boolean models. Infinite
// traces: verdicts agree with the framework's BDD LTL checker (justice
// constraints included); every counterexample is a lasso that the "smt"
// complete executor accepts with its loop-back and that violates the
// formula under the lasso evaluator. Finite traces: every counterexample
// violates the formula under the finite-trace evaluator, and a "true"
// verdict agrees with an explicit search of all paths up to depth 8.
#include "ic3_fixture.h"
#include "ltl_semantics.h"

#include "caldra/core/ic3/ic3.h"
#include "caldra/core/ic3/ic3_smt.h"
#include "caldra/core/quorix/exec/SMTTraceExecutors.h"

#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/exec/CompleteTraceExecutor.h"

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using ltltest::Atom;
using ltltest::Formula;
using ltltest::State;

const char* const kVars[] = {"a", "b", "c"};

// A next-state expression and its successor value (-1: either, from the
// input i).
struct Next {
  const char* text;
  int (*value)(const State&);
};
const Next kNexts[] = {
    {"!a", [](const State& s) { return 1 - s[0]; }},
    {"b", [](const State& s) { return s[1]; }},
    {"a & c", [](const State& s) { return s[0] & s[2]; }},
    {"a | !b", [](const State& s) { return s[0] | (1 - s[1]); }},
    {"b xor c", [](const State& s) { return s[1] ^ s[2]; }},
    {"i", [](const State&) { return -1; }},
    {"!c", [](const State& s) { return 1 - s[2]; }},
};

// A random model over a, b, c with its explicit semantics.
struct Model {
  int init[3];         // 0, 1, or 2 for any value
  int next[3];         // index into kNexts
  std::string justice; // the JUSTICE sections
  std::string text() const {
    std::string m =
        "MODULE main\nVAR a : boolean; b : boolean; c : boolean;\nIVAR i : boolean;\nASSIGN\n";
    for (int v = 0; v < 3; ++v) {
      if (init[v] < 2)
        m += std::string("init(") + kVars[v] + ") := " + (init[v] ? "TRUE" : "FALSE") + ";\n";
      m += std::string("next(") + kVars[v] + ") := " + kNexts[next[v]].text + ";\n";
    }
    m += justice;
    return m;
  }
  std::vector<State> initial() const {
    std::vector<State> out;
    for (int s = 0; s < 8; ++s) {
      State st{s & 1, (s >> 1) & 1, (s >> 2) & 1};
      bool ok = true;
      for (int v = 0; v < 3; ++v)
        ok = ok && (init[v] == 2 || init[v] == st[v]);
      if (ok) out.push_back(st);
    }
    return out;
  }
  std::vector<State> successors(const State& s) const {
    std::vector<State> out{State(3)};
    for (int v = 0; v < 3; ++v) {
      const int x = kNexts[next[v]].value(s);
      std::vector<State> grown;
      for (State t : out)
        for (int val : {0, 1})
          if (x < 0 || x == val) {
            t[v] = val;
            grown.push_back(t);
          }
      out = grown;
    }
    return out;
  }
};

Model random_model(std::mt19937& rng, bool justice) {
  Model m{};
  for (int v = 0; v < 3; ++v) {
    m.init[v] = static_cast<int>(rng() % 3);
    m.next[v] = static_cast<int>(rng() % (sizeof kNexts / sizeof kNexts[0]));
  }
  const char* const conditions[] = {"a", "b | c", "!c"};
  for (int j = justice ? static_cast<int>(rng() % 3) : 0; j > 0; --j)
    m.justice += std::string("JUSTICE ") + conditions[rng() % 3] + "\n";
  return m;
}

std::vector<Atom> atoms() {
  return {{"a", [](const State& s) { return s[0] == 1; }},
          {"b", [](const State& s) { return s[1] == 1; }},
          {"c", [](const State& s) { return s[2] == 1; }}};
}

class Ic3LtlDifferentialTest : public Ic3Test, public testing::WithParamInterface<int> {
protected:
  std::string text(node_ptr n) {
    char* s = sprint_node(TesselEnv_wff_printer(env), n);
    std::string r = s == nullptr ? "" : s;
    std::free(s);
    return r;
  }
  node_ptr var(int v) {
    return NodeMgr_find_node(TesselEnv_nodes(env), DOT, Nil, sym_intern(env, kVars[v]));
  }
  // The model's states of the trace, frame by frame.
  std::vector<State> states(Trace_ptr t) {
    std::vector<State> out;
    for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s)) {
      State st(3);
      for (int v = 0; v < 3; ++v)
        st[v] = text(Trace_step_get_value(t, s, var(v))) == "TRUE" ? 1 : 0;
      out.push_back(st);
    }
    return out;
  }
  int loopback(Trace_ptr t) {
    int i = 0;
    for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s), ++i)
      if (Trace_step_is_loopback(t, s)) return i;
    return -1;
  }
  // The trace over the model's variables, with its loop-back.
  Trace_ptr model_copy(Trace_ptr t, int loop) {
    NodeList_ptr vars = NodeList_create();
    for (int v = 0; v < 3; ++v)
      NodeList_append(vars, var(v));
    Trace_ptr copy = Trace_create(st(), "lasso", TRACE_TYPE_COUNTEREXAMPLE, vars, false);
    NodeList_destroy(vars);
    int i = 0;
    TraceIter loop_step = nullptr;
    for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s), ++i) {
      TraceIter to = i == 0 ? Trace_first_iter(copy) : Trace_append_step(copy);
      for (int v = 0; v < 3; ++v)
        Trace_step_put_value(copy, to, var(v), Trace_step_get_value(t, s, var(v)));
      if (i == loop) loop_step = to;
    }
    Trace_freeze(copy);
    if (loop_step != nullptr) Trace_step_force_loopback(copy, loop_step);
    return copy;
  }
};

// Each parameter is one model with three formulas, each given twice: the
// first copy for the BDD checker, the second for the SMT IC3 check.
TEST_P(Ic3LtlDifferentialTest, InfiniteTracesAgreeWithTheBddChecker) {
  std::mt19937 rng(1000 + GetParam());
  const Model m = random_model(rng, true);
  const std::vector<Atom> as = atoms();
  std::vector<Formula> fs;
  std::string text_ = m.text();
  for (int k = 0; k < 3; ++k) {
    fs.push_back(ltltest::random_formula(rng, 3, 3));
    const std::string f = fs.back().text(as);
    text_ += "LTLSPEC " + f + "\nLTLSPEC " + f + "\n";
  }
  model(text_);
  Ic3_qrxic3_opts_init_ltl(&opts, env);
  opts.ltl_infinite_traces = true;
  opts.counter_examples = true;
  opts.l2s = GetParam() % 2 == 1; // liveness-to-safety, else k-liveness
  SMTCompleteTraceExecutor_ptr exec =
      SMTCompleteTraceExecutor_create(TesselEnv_sexp_fsm(env), enc());
  for (int k = 0; k < 3; ++k) {
    const std::string what = text_ + "\nformula " + std::to_string(k);
    Prop_ptr p = prop(2 * k + 1);
    ASSERT_EQ(Ic3_smt_check_ltl_property_diverging_vars(env, p, &opts, nullptr, nullptr, nullptr),
              0)
        << what << printed();
    if (Prop_get_status(p) != Prop_False) continue;
    Trace_ptr t = trace_of(p);
    ASSERT_NE(t, nullptr) << what;
    const int loop = loopback(t);
    ASSERT_GE(loop, 0) << what;
    std::vector<State> lasso = states(t);
    ASSERT_EQ(lasso[loop], lasso.back()) << what;
    lasso.pop_back(); // the last frame repeats the loop-back frame
    EXPECT_FALSE(ltltest::holds_on_lasso(fs[k], as, lasso, loop)) << what;
    Trace_ptr copy = model_copy(t, loop);
    int steps = 0;
    EXPECT_TRUE(CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(exec), copy, &steps))
        << what << printed();
    Trace_destroy(copy);
  }
  // The BDD machine comes after the SMT checks: its determinisation
  // variables are not for the SMT encodings.
  ASSERT_EQ(Cmd_CommandExecute(env, "build_model"), 0) << printed();
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(Cmd_CommandExecute(env, ("check_ltlspec -n " + std::to_string(2 * k)).c_str()), 0)
        << printed();
    EXPECT_EQ(Prop_get_status(prop(2 * k + 1)), Prop_get_status(prop(2 * k)))
        << text_ << "\nformula " << k << printed();
  }
  CompleteTraceExecutor_destroy(COMPLETE_TRACE_EXECUTOR(exec));
  printed();
}

// Whether some path of 1 to 9 states violates the formula on finite words.
bool violated_up_to_depth_8(const Model& m, const Formula& f, const std::vector<Atom>& as) {
  std::vector<std::vector<State>> paths;
  for (const State& s : m.initial())
    paths.push_back({s});
  while (!paths.empty()) {
    std::vector<State> path = paths.back();
    paths.pop_back();
    if (!ltltest::holds_on_word(f, as, path)) return true;
    if (path.size() == 9) continue;
    for (const State& t : m.successors(path.back())) {
      path.push_back(t);
      paths.push_back(path);
      path.pop_back();
    }
  }
  return false;
}

TEST_P(Ic3LtlDifferentialTest, FiniteTracesAgreeWithAnExplicitSearch) {
  std::mt19937 rng(5000 + GetParam());
  const Model m = random_model(rng, false);
  const std::vector<Atom> as = atoms();
  std::vector<Formula> fs;
  std::string text_ = m.text();
  for (int k = 0; k < 3; ++k) {
    fs.push_back(ltltest::random_formula(rng, 3, 3));
    text_ += "LTLSPEC " + fs.back().text(as) + "\n";
  }
  model(text_);
  Ic3_qrxic3_opts_init_ltl(&opts, env);
  opts.ltl_infinite_traces = false;
  opts.counter_examples = true;
  for (int k = 0; k < 3; ++k) {
    const std::string what = text_ + "\nformula " + std::to_string(k);
    Prop_ptr p = prop(k);
    ASSERT_EQ(Ic3_smt_check_finite_ltl_property(env, p, &opts, nullptr, nullptr, nullptr, nullptr),
              0)
        << what << printed();
    const bool violated = violated_up_to_depth_8(m, fs[k], as);
    if (Prop_get_status(p) == Prop_True) {
      EXPECT_FALSE(violated) << what;
    } else {
      ASSERT_EQ(Prop_get_status(p), Prop_False) << what << printed();
      Trace_ptr t = trace_of(p);
      ASSERT_NE(t, nullptr) << what;
      EXPECT_FALSE(ltltest::holds_on_word(fs[k], as, states(t))) << what;
    }
  }
  printed();
}

INSTANTIATE_TEST_SUITE_P(Models, Ic3LtlDifferentialTest, testing::Range(0, 40));

} // namespace
