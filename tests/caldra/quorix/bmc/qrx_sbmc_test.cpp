// Incremental SMT SBMC against independent answers: on generated finite
// models and LTL formulas with past operators, the framework's SAT SBMC at
// the same bound (verdict, the bound of each line, the counterexample's
// length), with and without virtual unrolling and the completeness check,
// and the BDD LTL checker for every proof; on generated integer models,
// every counterexample is run by the "smt" executor, closes its loop and
// satisfies the negated formula under a lasso evaluator, and z3 finds the
// model's path with the trace's values; on generated finite models with a
// dead end, the BDD LTL checker's verdicts, with lassos as counterexamples.
#include "qrx_ltl_fixture.h"
#include "../qrx_z3.h"
#include "tessel/bmc/random_models.h"

#include "caldra/core/quorix/bmc/sbmc/QrxSbmc.h"
#include "caldra/core/quorix/exec/SMTTraceExecutors.h"

#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/trace/exec/CompleteTraceExecutor.h"

namespace {

class QrxSbmcRound : public QrxBmcLtlTest, public testing::WithParamInterface<int> {
public:
  bool replay_by_z3 = false;
  // A new environment for the next pair.
  void fresh() {
    TearDown();
    encoders.clear();
    SetUp();
  }
  // The report lines that carry a bound.
  static std::vector<std::string> bound_lines(const std::string& out) {
    std::vector<std::string> r;
    for (const char* key : {"with bound", "  is "})
      for (const std::string& l : lines_with(out, key))
        r.push_back(l);
    return r;
  }
  // The loop start of a counterexample (-1 for none), after checking that
  // the last state repeats it.
  int loop_of(Trace_ptr t, int n) {
    int loop = -1;
    for (int i = 0; Trace_is_frozen(t) && i + 1 < n; ++i)
      if (Trace_step_is_loopback(t, Trace_ith_iter(t, static_cast<unsigned>(i + 1)))) loop = i;
    if (loop >= 0)
      for (const std::string& v : trace_vars)
        if (SymbTable_is_symbol_state_var(st(), var(v.c_str()))) {
          EXPECT_EQ(Trace_step_get_value(t, Trace_ith_iter(t, loop + 1), var(v.c_str())),
                    Trace_step_get_value(t, Trace_ith_iter(t, n), var(v.c_str())))
              << v;
        }
    return loop;
  }
  // z3 finds the model's path of n states with the trace's values (an
  // input's at the time it is read) satisfiable.
  void z3_replays(Trace_ptr t, int n) {
    QrxEnc_ptr enc = bmc_enc();
    node_ptr f = QrxBmc_Model_GetPathWithInit(BOOL_ENC_CLIENT(enc), fsm(), n - 1);
    NodeList_ptr vars = model_vars();
    for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      node_ptr v = NodeList_get_elem_at(vars, it);
      const int shift = SymbTable_is_symbol_input_var(st(), v) ? 1 : 0;
      for (int time = 0; time + shift < n; ++time) {
        node_ptr value =
            Trace_step_get_value(t, Trace_ith_iter(t, static_cast<unsigned>(time + shift + 1)), v);
        if (value != Nil) f = ExprMgr_and(em(), f, at(ExprMgr_equal(em(), v, value, st()), time));
      }
    }
    NodeList_destroy(vars);
    std::string error;
    EXPECT_EQ(
        qrx_enc_test::z3_answer(QrxEnc_get_environment(enc), QrxEnc_expr_to_term(enc, f), &error),
        1)
        << error;
  }
  // The counterexample of the property runs on the model and, as a lasso
  // or a finite path, satisfies the negated formula.
  void check_counterexample(Prop_ptr p, const std::string& f) {
    Trace_ptr t = trace_of(p);
    ASSERT_NE(t, nullptr);
    SMTCompleteTraceExecutor_ptr exec = SMTCompleteTraceExecutor_create(fsm(), make());
    EXPECT_TRUE(CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(exec), t, nullptr))
        << printed();
    SMTCompleteTraceExecutor_destroy(exec);
    const int n = Trace_get_length(t) + 1;
    const int loop = loop_of(t, n);
    if (replay_by_z3) z3_replays(t, n);
    node_ptr neg = qrx_bmc_make_nnf(st(), ExprMgr_not(em(), Prop_get_flattened_expr(p, st())));
    EXPECT_TRUE(lasso_holds(t, neg, loop >= 0 ? n - 1 : n, loop, 5)) << f << " loop " << loop;
  }
};

// 4 pairs a round, 80 rounds.
TEST_P(QrxSbmcRound, FiniteModelsAgreeWithSatSbmcAndTheBddChecker) {
  const int round = GetParam();
  std::mt19937 rng(4049u + static_cast<unsigned>(round));
  for (int j = 0; j < 4; ++j) {
    const std::string f = random_ltl(rng, 3, true);
    const std::string text = random_model(
        rng, "LTLSPEC " + f + "\nLTLSPEC " + f + "\nLTLSPEC " + f + "\n", rng() % 4 == 0);
    const bool vu = (round + j) % 2 == 0, complete = (round + j) / 2 % 2 == 0;
    SCOPED_TRACE(text + (vu ? "" : " -N") + (complete ? " -c" : ""));
    fresh();
    finite_model(text);
    printed();
    const std::string cmd = std::string("check_ltlspec_sbmc_inc -k 5 -n 0") + (vu ? "" : " -N") +
                            (complete ? " -c" : "");
    ASSERT_EQ(Cmd_CommandExecute(env, cmd.c_str()), 0) << printed();
    const std::string sat = printed();
    ASSERT_EQ(Quorix_sbmc_check_zigzag_inc(env, prop(1), 5, vu, complete), 0) << printed();
    const std::string smt = printed();
    EXPECT_EQ(bound_lines(smt), bound_lines(sat)) << sat << "----\n" << smt;
    ASSERT_EQ(Prop_get_status(prop(1)), Prop_get_status(prop(0))) << sat << "----\n" << smt;
    if (Prop_get_status(prop(1)) == Prop_True) {
      ASSERT_EQ(Cmd_CommandExecute(env, "check_ltlspec -n 2"), 0) << printed();
      EXPECT_EQ(Prop_get_status(prop(2)), Prop_True) << printed();
    }
    if (Prop_get_status(prop(1)) != Prop_False) continue;
    EXPECT_EQ(Trace_get_length(trace_of(prop(1))), Trace_get_length(trace_of(prop(0))));
    check_counterexample(prop(1), f);
  }
}

INSTANTIATE_TEST_SUITE_P(Rounds, QrxSbmcRound, testing::Range(0, 80));

// On machines with a dead end a finite path into it is no run: SMT SBMC's
// verdicts (with the completeness check, so every one is decided) are the
// BDD LTL checker's, and every counterexample is a lasso when a dead end
// is reachable.
class QrxSbmcDeadEnds : public QrxSbmcRound {};

TEST_P(QrxSbmcDeadEnds, VerdictsAreTheBddCheckersOnMachinesWithDeadEnds) {
  const std::vector<const char*> ltl = {"G !p",         "G (p -> X q)", "F G q",     "G F p",
                                        "p U q",        "G (q -> Y p)", "F (p & q)", "X X !q",
                                        "G (r -> F p)", "F (q & O p)"};
  std::mt19937 rng(0xdead1u + static_cast<unsigned>(GetParam()));
  const std::string text = bmc_models::random_model(rng, ltl, {}, true);
  SCOPED_TRACE(text);
  finite_model(text);
  printed();
  for (int i = 0; i < static_cast<int>(ltl.size()); ++i) {
    SCOPED_TRACE(ltl[i]);
    ASSERT_EQ(Cmd_CommandExecute(env, ("check_ltlspec -n " + std::to_string(i)).c_str()), 0)
        << printed();
    const Prop_Status expected = Prop_get_status(prop(i));
    ASSERT_TRUE(expected == Prop_True || expected == Prop_False) << printed();
    Prop_set_status(prop(i), Prop_Unchecked);
    ASSERT_EQ(Quorix_sbmc_check_zigzag_inc(env, prop(i), 40, true, true), 0) << printed();
    EXPECT_EQ(Prop_get_status(prop(i)), expected) << printed();
    if (Prop_get_status(prop(i)) != Prop_False) continue;
    Trace_ptr t = trace_of(prop(i));
    ASSERT_NE(t, nullptr);
    bool lasso = false;
    for (int step = 1; Trace_is_frozen(t) && step <= Trace_get_length(t) + 1; ++step)
      lasso = lasso || Trace_step_is_loopback(t, Trace_ith_iter(t, static_cast<unsigned>(step)));
    // A finite one only when no reachable state is a dead end.
    if (!BddFsm_is_deadlock_free(TesselEnv_bdd_fsm(env))) {
      EXPECT_TRUE(lasso) << "a finite counterexample";
    }
    SMTCompleteTraceExecutor_ptr exec = SMTCompleteTraceExecutor_create(fsm(), make());
    EXPECT_TRUE(CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(exec), t, nullptr))
        << printed();
    SMTCompleteTraceExecutor_destroy(exec);
  }
}

INSTANTIATE_TEST_SUITE_P(Rounds, QrxSbmcDeadEnds, testing::Range(0, 24));

std::string random_int_model(std::mt19937& rng, const std::string& specs) {
  auto pick = [&](std::initializer_list<const char*> xs) {
    return std::string(*(xs.begin() + rng() % xs.size()));
  };
  std::string m = "MODULE main\nVAR x : integer; y : integer; b : boolean;\nIVAR i : integer;\n"
                  "ASSIGN\n  init(x) := 0;\n";
  m += "  init(y) := " + pick({"0", "2", "x + 1"}) + ";\n";
  m += "  init(b) := " + pick({"FALSE", "TRUE"}) + ";\n";
  m += "  next(x) := " +
       pick({"case x >= 3 : 0; TRUE : x + 1; esac", "case b : x + 1; TRUE : x - 1; esac",
             "case i > 0 & x < 4 : x + 1; TRUE : 0; esac"}) +
       ";\n";
  m += "  next(y) := " + pick({"y + x", "case i > y : i; TRUE : y; esac", "x"}) + ";\n";
  m += "  next(b) := " + pick({"!b", "i > 0", "x = y"}) + ";\n";
  return m + specs;
}

std::string random_int_ltl(std::mt19937& rng, int depth) {
  static const char* const atoms[] = {"b", "x > 2", "x = y", "y < 3", "x != 1"};
  if (depth == 0 || rng() % 4 == 0) return atoms[rng() % 5];
  const std::string l = random_int_ltl(rng, depth - 1);
  static const char* const unary[] = {"X ", "G ", "F ", "!", "Y ", "Z ", "H ", "O "};
  static const char* const binary[] = {" U ", " V ", " & ", " | ", " S ", " T "};
  if (rng() % 2 == 0) return std::string(unary[rng() % 8]) + "(" + l + ")";
  return "(" + l + binary[rng() % 6] + random_int_ltl(rng, depth - 1) + ")";
}

class QrxSbmcIntRound : public QrxSbmcRound {};

// 2 pairs a round, 30 rounds.
TEST_P(QrxSbmcIntRound, IntegerCounterexamplesRunOnTheModelAndViolateTheFormula) {
  std::mt19937 rng(911u + static_cast<unsigned>(GetParam()));
  trace_vars = {"x", "y", "b"};
  replay_by_z3 = true;
  for (int j = 0; j < 2; ++j) {
    const std::string f = random_int_ltl(rng, 3);
    const std::string text = random_int_model(rng, "LTLSPEC " + f + "\n");
    SCOPED_TRACE(text);
    fresh();
    model(text);
    ASSERT_EQ(Quorix_sbmc_check_zigzag_inc(env, prop(0), 6, j == 0, false), 0) << printed();
    if (Prop_get_status(prop(0)) == Prop_False) check_counterexample(prop(0), f);
  }
}

INSTANTIATE_TEST_SUITE_P(Rounds, QrxSbmcIntRound, testing::Range(0, 30));

} // namespace
