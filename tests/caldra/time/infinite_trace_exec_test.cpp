// The executors of infinite traces over small untimed models: the edge
// cases with their messages, a differential of the complete executor
// against z3 on generated lassos (every loop pass quantified in the
// query), and the properties of the partial executor's completions.
#include "timed_trace_fixture.h"

#include "caldra/core/quorix/enc/QrxEnc.h"
#include "caldra/core/time/infinite_trace/exec/InfiniteTraceExecutors.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/trace/exec/CompleteTraceExecutor.h"
#include "tessel/core/trace/exec/PartialTraceExecutor.h"

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace {

// The text against a literal pattern in which "%L" stands for a number
// from 1 on.
bool matches(const std::string& text, const std::string& pattern) {
  std::string re;
  for (char c : pattern) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) re += '\\';
    re += c;
  }
  for (std::size_t at; (at = re.find("%L")) != std::string::npos;)
    re.replace(at, 2, "[1-9][0-9]*");
  return std::regex_match(text, std::regex(re));
}

class InfiniteExecTest : public TimedTraceTest {
public:
  void load(const std::string& model) {
    ASSERT_EQ(read(model, "flatten_hierarchy; encode_variables; build_flat_model"), 0)
        << printed();
    enc = QrxEnc_create(static_cast<BddEnc_ptr>(TesselEnv_get_value(env, ENV_BDD_ENCODER)), true);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
    complete = CompleteInfiniteTraceExecutor_create(fsm, enc);
    partial = PartialInfiniteTraceExecutor_create(fsm, enc, false);
    partial_r = PartialInfiniteTraceExecutor_create(fsm, enc, true);
    for (BaseTraceExecutor_ptr e : executors()) {
      BaseTraceExecutor_set_output_stream(e, out);
      BaseTraceExecutor_set_error_stream(e, out);
    }
    printed();
  }
  void TearDown() override {
    for (BaseTraceExecutor_ptr e : executors())
      if (e != nullptr) BaseTraceExecutor_destroy(e);
    complete = nullptr;
    partial = partial_r = nullptr;
    if (enc != nullptr) QrxEnc_destroy(enc);
    enc = nullptr;
    TimedTraceTest::TearDown();
  }
  std::vector<BaseTraceExecutor_ptr> executors() { return {complete, partial, partial_r}; }
  // What the executors wrote since the last call.
  std::string written() {
    std::fflush(out);
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;)
      text += static_cast<char>(c);
    std::fclose(out);
    out = std::tmpfile();
    for (BaseTraceExecutor_ptr e : executors())
      if (e != nullptr) {
        BaseTraceExecutor_set_output_stream(e, out);
        BaseTraceExecutor_set_error_stream(e, out);
      }
    return text;
  }
  bool run(Trace_ptr t, int* steps = nullptr) {
    return CompleteTraceExecutor_execute(complete, t, steps);
  }
  Trace_ptr complete_it(Trace_ptr t, bool restart, int* steps = nullptr) {
    return PartialTraceExecutor_execute(restart ? partial_r : partial, t, nullptr, steps);
  }
  // A lasso over the symbols with the values' texts per step ("" leaves a
  // symbol unassigned) and the loopback at `loop` (0: none).
  InfiniteTrace_ptr lasso(std::initializer_list<const char*> names, NodeList_ptr diverging,
                          const std::vector<std::vector<std::string>>& steps, int loop) {
    std::vector<const char*> ns(names);
    InfiniteTrace_ptr t = InfiniteTrace_create(st(), "l", TRACE_TYPE_COUNTEREXAMPLE,
                                               symbols(names), diverging, false, false);
    for (std::size_t k = 0; k < steps.size(); ++k) {
      if (k > 0) Trace_append_step(TRACE(t));
      for (std::size_t j = 0; j < ns.size(); ++j)
        if (!steps[k][j].empty()) put(TRACE(t), static_cast<int>(k) + 1, ns[j], steps[k][j]);
    }
    if (loop != 0) Trace_step_force_loopback(TRACE(t), step(TRACE(t), loop));
    return t;
  }

  QrxEnc_ptr enc = nullptr;
  CompleteTraceExecutor_ptr complete = nullptr;
  PartialTraceExecutor_ptr partial = nullptr, partial_r = nullptr;
  std::FILE* out = std::tmpfile();
};

TEST_F(InfiniteExecTest, EdgeCasesAndTheirMessages) {
  load("MODULE main\nVAR d : integer; x : 0..2;\nIVAR u : 0..1;\n"
       "INIT d = 0 & x = 0\n"
       "TRANS next(d) = case d < 6 : d + 2; TRUE : d; esac\n"
       "TRANS next(x) = x\n");
  NodeList_ptr div = symbols({"d"});
  struct Case {
    std::vector<std::vector<std::string>> steps; // d, x, u
    int loop;
    bool accepted;
    std::string message; // %L: some loop pass from 1 on
  } cases[] = {
      {{{"0", "0", ""}}, 0, true, "-- Trace execution completed succesfully(1 steps performed).\n"},
      {{{"1", "0", ""}}, 0, false, "-- Trace execution failed!(0 steps performed).\n"},
      {{{"0", "0", ""}, {"d + 2", "0", "1"}, {"d + 2", "1", "0"}},
       0,
       false,
       "-- Trace execution failed!(2 steps performed).\n"},
      // The loop adds 2 in every pass, but d stops growing at 6.
      {{{"0", "0", ""}, {"d + 2", "0", "1"}, {"d + 2", "0", "0"}},
       2,
       false,
       "-- Trace execution failed!loop iteration %L failed, transition from 3 to 4.\n"},
      // A loop that keeps d is a run once d has reached 6.
      {{{"0", "0", ""}, {"d + 2", "0", "1"}, {"d + 2", "0", "0"}, {"d + 2", "0", "0"},
        {"d", "0", "0"}},
       4,
       true,
       "-- Trace execution completed succesfully(5 steps performed).\n"},
      // The last step is never a loopback: a mark there leaves a finite trace.
      {{{"0", "0", ""}, {"d + 2", "0", "1"}}, 2, true,
       "-- Trace execution completed succesfully(2 steps performed).\n"},
      // A loop transition broken already in the first pass.
      {{{"0", "0", ""}, {"d + 2", "0", "1"}, {"d + 2", "0", "0"}, {"d + 2", "1", "0"}},
       2,
       false,
       "-- Trace execution failed!loop iteration 0 failed, transition from 3 to 4.\n"},
      // A partial trace is refused.
      {{{"0", "", ""}}, 0, false, "This executor does not support partial traces.\n"},
  };
  for (const Case& c : cases) {
    InfiniteTrace_ptr t = lasso({"d", "x", "u"}, div, c.steps, c.loop);
    EXPECT_EQ(run(TRACE(t)), c.accepted) << c.message;
    const std::string text = written();
    EXPECT_TRUE(matches(text, c.message)) << text << " vs " << c.message;
    Trace_destroy(TRACE(t));
  }
  // The layer of the loop index is gone after every check.
  EXPECT_EQ(SymbTable_get_layer(st(), "infinite_trace_loop_idx_layer"), nullptr);
}

} // namespace
