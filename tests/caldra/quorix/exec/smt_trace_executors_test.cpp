// The SMT trace executors against the BDD executors on generated finite
// models: complete traces, valid or with one value changed, get the BDD
// executor's verdict; partial traces are completed exactly when the BDD
// partial executor completes them, and the BDD executor accepts every
// completion. On integer and real models every completed trace is
// accepted by the complete executor and satisfies the unrolling in z3.
// Then the messages of the edge cases and the evaluator.
#include "../qrx_enc_fixture.h"
#include "../qrx_z3.h"

#include "caldra/core/compile/CaldraCompile.h"
#include "caldra/core/quorix/exec/QrxEvaluator.h"
#include "caldra/core/quorix/exec/SMTTraceExecutors.h"
#include "caldra/core/quorix/models/QrxModels.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/trace/exec/BDDCompleteTraceExecutor.h"
#include "tessel/core/trace/exec/BDDPartialTraceExecutor.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// A random finite model over a Boolean, a range and an enumeration, with a
// Boolean input and a range input (three values in two bits).
std::string random_finite_model(std::mt19937& rng) {
  // Each draw advances the shared generator, so adding, removing or reordering picks changes the
  // model and all the traces that a given seed produces.
  auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
  std::string m = "MODULE main\nVAR b : boolean; r : 0..2; e : {ea, eb, ec};\n"
                  "IVAR i : boolean; j : 0..2;\nASSIGN\n";
  // An empty pick leaves the section out, so that variable starts with any value of its type
  // instead of a fixed one.
  m += pick({"", "init(b) := FALSE;\n"});
  m += pick({"", "init(r) := 0;\n", "init(r) := {0, 2};\n"});
  m += pick({"", "init(e) := ea;\n"});
  m += "next(b) := " + pick({"!b", "b xor i", "r = 2", "i", "{TRUE, FALSE}", "e = ec | j = 1"}) +
       ";\n";
  // Each alternative keeps r within 0..2: the modulo wraps 2 to 0, and the guard r < 2 lets r + 1
  // reach at most 2.
  m += "next(r) := " +
       pick({"(r + 1) mod 3", "case i : r; TRUE : j; esac",
             "case r < 2 & i : r + 1; TRUE : 0; esac", "{0, r}", "j"}) +
       ";\n";
  m += "next(e) := " +
       pick({"case e = ea : eb; e = eb : ec; TRUE : ea; esac", "case i : e; TRUE : ea; esac",
             "{ea, ec}", "case j = 2 : ec; TRUE : e; esac"}) +
       ";\n";
  // An invariant can forbid a state that the assignments alone would produce: with the first one,
  // b may not be TRUE while r is 2. The executors therefore have to apply INVAR as well as the
  // next-state assignments.
  m += pick({"", "INVAR r != 2 | !b\n", "INVAR e != eb | r != 1\n"});
  return m;
}

// The values of a variable's finite type.
std::vector<node_ptr> type_values(QrxEncTest& t, node_ptr var) {
  // Booleans are answered from parsed constants, and the other types from their list of declared
  // values. The position in the returned vector matters to the mutation below, which rotates
  // through it to find a different value.
  SymbType_ptr type = SymbTable_get_var_type(t.st(), var);
  if (SymbType_is_boolean(type)) return {t.expr("FALSE"), t.expr("TRUE")};
  std::vector<node_ptr> values;
  for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil; l = cdr(l))
    values.push_back(car(l));
  return values;
}

// A copy of the trace in which each value is kept, replaced or dropped (a
// null result of `change`).
Trace_ptr rebuild(Trace_ptr trace,
                  const std::function<node_ptr(int step, node_ptr var, node_ptr value)>& change) {
  // The copy has the same symbols as the source. A value missing from the source stays missing.
  NodeList_ptr language = Trace_get_symbols(trace);
  Trace_ptr copy =
      Trace_create(Trace_get_symb_table(trace), "copy", TRACE_TYPE_SIMULATION, language, false);
  int index = 0;
  for (TraceIter s = Trace_first_iter(trace); !TraceIter_is_end(s);
       s = TraceIter_get_next(s), ++index) {
    // A new trace already has its first step, so steps are appended from the second one on;
    // appending for index 0 too would leave an empty state in front.
    TraceIter to = index == 0 ? Trace_first_iter(copy) : Trace_append_step(copy);
    for (ListIter_ptr l = NodeList_get_first_iter(language); !ListIter_is_end(l);
         l = ListIter_get_next(l)) {
      node_ptr v = NodeList_get_elem_at(language, l);
      node_ptr value = Trace_step_get_value(trace, s, v);
      // Missing values are skipped before `change` is called, so a callback that counts its calls
      // counts only the values present.
      if (value == Nil) continue;
      node_ptr c = change(index, v, value);
      if (c != Nil) Trace_step_put_value(copy, to, v, c);
    }
  }
  return copy;
}

// The parameter is the seed number of one generated model. All SMT executors of a test work on one
// encoder, so an assertion stays in force only until the next execution resets it.
class SmtExecTest : public QrxEncTest, public testing::WithParamInterface<int> {
public:
  SexpFsm_ptr fsm() { return TesselEnv_sexp_fsm(env); }

  // A trace of k transitions of the model from the solver, steered by
  // random preferences for values (each kept only when still satisfiable).
  // The executors share the encoder: each execution resets its assertions.
  Trace_ptr random_trace(QrxEnc_ptr enc, std::mt19937& rng, NodeList_ptr vars, int k) {
    QrxEnc_reset_assertions(enc);
    SymbTable_ptr table = st();
    SexpFsm_ptr m = fsm();
    ExprMgr_ptr e = em();
    QrxEnc_assert_expr(enc, ExprMgr_attime(e, SexpFsm_get_init(m), 0, table));
    // k transitions join k + 1 states, so the invariant is asserted at times 0 to k but the
    // transition relation only at 0 to k - 1. With k = 2 that gives three invariants and two
    // transitions.
    for (int t = 0; t <= k; ++t) {
      if (SexpFsm_get_invar(m) != Nil)
        QrxEnc_assert_expr(enc, ExprMgr_attime(e, SexpFsm_get_invar(m), t, table));
      if (t < k) QrxEnc_assert_expr(enc, ExprMgr_attime(e, SexpFsm_get_trans(m), t, table));
    }
    for (ListIter_ptr l = NodeList_get_first_iter(vars); !ListIter_is_end(l);
         l = ListIter_get_next(l)) {
      node_ptr v = NodeList_get_elem_at(vars, l);
      const std::vector<node_ptr> values = type_values(*this, v);
      for (int t = 0; t <= k; ++t) {
        node_ptr want = values[rng() % values.size()];
        // The mask limits the variable's bits to patterns that stand for a value, since three
        // values in two bits leave one pattern over. It is asserted before the backtrack point so
        // that dropping a preference does not drop the mask too.
        QrxEnc_assert_expr(enc,
                           ExprMgr_attime(e, BoolEnc_get_var_mask(enc->bool_enc, v), t, table));
        QrxEnc_push_backtrack_point(enc);
        QrxEnc_assert_expr(enc, ExprMgr_attime(e, ExprMgr_equal(e, v, want, table), t, table));
        // A satisfiable preference keeps its backtrack point open and so limits later choices; an
        // unsatisfiable one is undone. The path therefore stays satisfiable throughout, and
        // preferences tried earlier win over later ones.
        if (QrxEnc_solve(enc) == 0) QrxEnc_pop_backtrack_point(enc);
      }
    }
    // The last preference may have been refused, in which case the latest solver answer was
    // "unsatisfiable" and there is no model to read. Solving once more gives a model of what was
    // kept.
    EXPECT_EQ(QrxEnc_solve(enc), 1);
    return Qrx_create_trace_from_qrx_model(enc, vars, TRACE_TYPE_SIMULATION, "random", k);
  }
};

// Each round compares verdicts in two stages. A solver-made trace and a copy with one value
// changed go through both complete executors; then values are dropped from each of the two, and
// the BDD partial executor's answer is the reference for both SMT partial executors.
TEST_P(SmtExecTest, VerdictsAgreeWithTheBddExecutors) {
  // Seed 0 gives 13 and seed 3 gives 23770. The model, the traces, the mutations and the dropped
  // values all come from this one generator, so a failure repeats from the parameter alone.
  std::mt19937 rng(static_cast<unsigned>(GetParam()) * 7919u + 13u);
  load(random_finite_model(rng), true);
  QrxEnc_ptr global = make();
  // The last argument of the partial executors is the restart flag; both modes are held to the
  // same reference.
  SMTCompleteTraceExecutor_ptr smt = SMTCompleteTraceExecutor_create(fsm(), global);
  SMTPartialTraceExecutor_ptr smt_p = SMTPartialTraceExecutor_create(fsm(), global, false);
  SMTPartialTraceExecutor_ptr smt_r = SMTPartialTraceExecutor_create(fsm(), global, true);
  BDDCompleteTraceExecutor_ptr bdd_c =
      BDDCompleteTraceExecutor_create(TesselEnv_bdd_fsm(env), bdd());
  BDDPartialTraceExecutor_ptr bdd_p = BDDPartialTraceExecutor_create(TesselEnv_bdd_fsm(env), bdd());
  NodeList_ptr vars = model_vars();
  int rejected = 0, incomplete = 0;
  for (int round = 0; round < 6; ++round) {
    // k is 1 to 4. It is never 0, because on a single state without a value the two partial modes
    // give different answers, as the edge cases further down show.
    const int k = 1 + static_cast<int>(rng() % 4);
    Trace_ptr valid = random_trace(global, rng, vars, k);
    ASSERT_NE(valid, nullptr);
    // One value changed to another of its type.
    const int at = static_cast<int>(rng() % static_cast<unsigned>(k + 1));
    // `which` selects one of the five model variables by its position among the values present at
    // the chosen step.
    const int which = static_cast<int>(rng() % static_cast<unsigned>(NodeList_get_length(vars)));
    int seen = 0;
    Trace_ptr mutated = rebuild(valid, [&](int step, node_ptr v, node_ptr value) {
      // The short-circuit makes `seen` count only values of the chosen step. Step 0 has just the
      // three state variables, as inputs are first recorded at step 1, hence the smaller modulus:
      // which = 4 at step 0 selects position 4 % 3 = 1.
      if (step != at || seen++ != which % (step == 0 ? 3 : 5)) return value;
      std::vector<node_ptr> values = type_values(*this, v);
      node_ptr other = values[rng() % values.size()];
      // If the draw hits the old value, an offset of 1 to size - 1 from its index is taken, which
      // cannot lead back to it. With three values, the old one at index 2 and a draw of 1, the
      // index is (1 + 1 + 2) % 3 = 1. This needs a type with at least two values.
      return other == value
                 ? values[(rng() % (values.size() - 1) + 1 +
                           (std::find(values.begin(), values.end(), value) - values.begin())) %
                          values.size()]
                 : other;
    });
    for (Trace_ptr t : {valid, mutated}) {
      int bdd_steps = -2, smt_steps = -2;
      const bool want = CompleteTraceExecutor_execute(bdd_c, t, &bdd_steps);
      EXPECT_EQ(CompleteTraceExecutor_execute(smt, t, &smt_steps), want) << printed();
      // Only the solver's trace must be accepted. The changed one may still be a run, for example
      // when the model lets the variable move freely, so its verdict is merely compared.
      if (t == valid) {
        EXPECT_TRUE(want) << printed();
      }
      rejected += want ? 0 : 1;
      // The BDD executor stops at the first state outside the image; so does
      // "smt", except that it reports a bad start as -1.
      EXPECT_EQ(smt_steps, bdd_steps) << printed();
    }
    // Values dropped at random from the valid or the changed trace.
    for (Trace_ptr base : {valid, mutated}) {
      // Each value is dropped with probability 2/5. If the changed value is among those dropped, a
      // trace that was rejected may become completable again.
      Trace_ptr partial =
          rebuild(base, [&](int, node_ptr, node_ptr value) { return rng() % 5 < 2 ? Nil : value; });
      Trace_ptr by_bdd = PartialTraceExecutor_execute(bdd_p, partial, vars, nullptr);
      incomplete += by_bdd == nullptr ? 1 : 0;
      for (SMTPartialTraceExecutor_ptr p : {smt_p, smt_r}) {
        int steps = -2;
        Trace_ptr done = PartialTraceExecutor_execute(p, partial, vars, &steps);
        // Only the existence of a completion is compared, because several completions can fit and
        // the executors need not choose the same one.
        EXPECT_EQ(done != nullptr, by_bdd != nullptr) << (p->restart ? "smt_r" : "smt") << "\n"
                                                      << printed();
        if (done != nullptr) {
          EXPECT_EQ(steps, k);
          EXPECT_EQ(Trace_get_type(done), TRACE_TYPE_EXECUTION);
          EXPECT_STREQ(Trace_get_desc(done), "SMT Execution");
          EXPECT_TRUE(CompleteTraceExecutor_execute(bdd_c, done, nullptr)) << printed();
          Trace_destroy(done);
        }
      }
      if (by_bdd != nullptr) Trace_destroy(by_bdd);
      Trace_destroy(partial);
    }
    Trace_destroy(valid);
    Trace_destroy(mutated);
  }
  // The counts go into the test report without being asserted; they show how often a seed
  // exercised the rejecting and the incomplete side.
  RecordProperty("rejected", rejected);
  RecordProperty("incomplete", incomplete);
  NodeList_destroy(vars);
  // The executors have different pointer types, so the list names the base type explicitly; a bare
  // braced list would not deduce one.
  for (BaseTraceExecutor_ptr x :
       std::initializer_list<BaseTraceExecutor_ptr>{smt, smt_p, smt_r, bdd_c, bdd_p})
    BaseTraceExecutor_destroy(x);
}

// Ten models with six rounds each give 120 complete traces and 120 partial ones, the latter tried
// in both restart modes.
INSTANTIATE_TEST_SUITE_P(Models, SmtExecTest, testing::Range(0, 10));

} // namespace

namespace {

// Halving makes x fractional: from n = 0, x = 0 with d = 1 the next state is n = 1, x = 0, b =
// FALSE, and the one after has x = 1/2 and b = TRUE. The initial b is free.
const char* const INFINITE =
    "MODULE main\nVAR n : integer; x : real; b : boolean;\nIVAR d : integer;\n"
    "INIT n = 0 & x = 0\n"
    "TRANS next(n) = n + d & d >= -1 & d <= 2 & 2 * next(x) = x + n &\n"
    "  next(b) = (x < n)\n";

// The unrolling over k transitions with every value of the trace at its
// time (inputs at the time of the transition they label).
node_ptr unrolling_with_values(QrxEncTest& t, Trace_ptr trace, int k) {
  // The formula is built from the model's sections and not through an executor, which makes it an
  // independent check. Only INIT and TRANS are included, so it describes the full model just for
  // models without an INVAR.
  ExprMgr_ptr e = t.em();
  SymbTable_ptr table = t.st();
  SexpFsm_ptr m = TesselEnv_sexp_fsm(t.env);
  FlatHierarchy_ptr fh = FLAT_HIERARCHY(TesselEnv_get_value(t.env, ENV_FLAT_HIERARCHY));
  // When the environment has no machine, the sections are read from the flat hierarchy instead.
  node_ptr init = m != nullptr ? SexpFsm_get_init(m) : FlatHierarchy_get_init(fh);
  node_ptr trans = m != nullptr ? SexpFsm_get_trans(m) : FlatHierarchy_get_trans(fh);
  node_ptr f = ExprMgr_attime(e, init, 0, table);
  for (int i = 0; i < k; ++i)
    f = ExprMgr_and(e, f, ExprMgr_attime(e, trans, i, table));
  NodeList_ptr language = Trace_get_symbols(trace);
  int step = 0;
  for (TraceIter s = Trace_first_iter(trace); !TraceIter_is_end(s);
       s = TraceIter_get_next(s), ++step)
    for (ListIter_ptr l = NodeList_get_first_iter(language); !ListIter_is_end(l);
         l = ListIter_get_next(l)) {
      node_ptr v = NodeList_get_elem_at(language, l);
      node_ptr value = Trace_step_get_value(trace, s, v);
      if (value == Nil) continue;
      // A value of d recorded at step 1 labels the transition from 0 to 1 and is read at time 0.
      // An input value at step 0 would land at time -1, so a trace passed here must not carry one.
      const int time = SymbTable_is_symbol_input_var(table, v) ? step - 1 : step;
      f = ExprMgr_and(e, f, ExprMgr_attime(e, ExprMgr_equal(e, v, value, table), time, table));
    }
  return f;
}

// A full trace is taken from the solver and about half its values are removed, so a completion is
// known to exist. Both partial modes must find one, which is then checked by the complete executor
// and by z3.
TEST_F(QrxEncTest, CompletionsOfInfiniteTracesAreAcceptedAndSatisfyTheUnrollingInZ3) {
  CaldraCompilePkg_init(env); // the extended type checker admits real constants
  load(INFINITE);
  // The complete and partial executors read the model's sections from a
  // machine over the flat hierarchy.
  FlatHierarchy_ptr fh = FLAT_HIERARCHY(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  Set_t vars_set = Set_MakeEmpty();
  NodeList_ptr vars = model_vars();
  for (ListIter_ptr l = NodeList_get_first_iter(vars); !ListIter_is_end(l);
       l = ListIter_get_next(l))
    vars_set = Set_AddMember(vars_set, NodeList_get_elem_at(vars, l));
  SexpFsm_ptr fsm = SexpFsm_create(fh, vars_set);
  QrxEnc_ptr enc = make();
  SMTCompleteTraceExecutor_ptr smt = SMTCompleteTraceExecutor_create(fsm, enc);
  std::mt19937 rng(5);
  for (int round = 0; round < 6; ++round) {
    const int k = 1 + round % 4;
    // The executors of the previous round left their assertions in the shared encoder; without the
    // reset they would constrain this round's path.
    QrxEnc_reset_assertions(enc);
    Trace_ptr empty = Trace_create(st(), "", TRACE_TYPE_SIMULATION, vars, false);
    // A trace without values adds no equalities, so the formula is the plain unrolling over k
    // transitions.
    QrxEnc_assert_expr(enc, unrolling_with_values(*this, empty, k));
    Trace_destroy(empty);
    ASSERT_EQ(QrxEnc_solve(enc), 1);
    Trace_ptr full = Qrx_create_trace_from_qrx_model(enc, vars, TRACE_TYPE_SIMULATION, "full", k);
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(CompleteTraceExecutor_execute(smt, full, nullptr)) << printed();
    Trace_ptr partial =
        rebuild(full, [&](int, node_ptr, node_ptr value) { return rng() % 2 ? Nil : value; });
    for (bool restart : {false, true}) {
      SMTPartialTraceExecutor_ptr p = SMTPartialTraceExecutor_create(fsm, enc, restart);
      Trace_ptr done = PartialTraceExecutor_execute(p, partial, vars, nullptr);
      ASSERT_NE(done, nullptr) << printed();
      EXPECT_TRUE(CompleteTraceExecutor_execute(smt, done, nullptr)) << printed();
      // z3 is given the term of the completed trace's unrolling directly; an answer of 1 means
      // satisfiable, and `why` holds the text shown on failure.
      QrxEnc_reset_assertions(enc);
      std::string why;
      EXPECT_EQ(qrx_enc_test::z3_answer(
                    QrxEnc_get_environment(enc),
                    QrxEnc_expr_to_term(enc, unrolling_with_values(*this, done, k)), &why),
                1)
          << why;
      Trace_destroy(done);
      BaseTraceExecutor_destroy(p);
    }
    Trace_destroy(partial);
    Trace_destroy(full);
  }
  // The executor was created over this machine, so it is destroyed before the machine, and the
  // variable set after both.
  BaseTraceExecutor_destroy(smt);
  SexpFsm_destroy(fsm);
  Set_ReleaseSet(vars_set);
  NodeList_destroy(vars);
}

// The counter stops at 3 and holds its value when up is FALSE, so c never drops and rises by at
// most 1 per step. The expected results below rest on this.
const char* const COUNTER = "MODULE main\nVAR c : 0..3;\nIVAR up : boolean;\n"
                            "ASSIGN init(c) := 0;\n"
                            "  next(c) := case up & c < 3 : c + 1; TRUE : c; esac;\n";

// A trace of the counter from its values and inputs ("-" leaves a value
// out).
Trace_ptr counter_trace(QrxEncTest& t, const std::vector<const char*>& cs,
                        const std::vector<const char*>& ups) {
  // ups[i - 1] labels the transition into state i and is stored at that step, so `ups` needs one
  // entry fewer than `cs`. The lengths are not checked.
  NodeList_ptr vars = t.model_vars();
  Trace_ptr trace = Trace_create(t.st(), "counter", TRACE_TYPE_SIMULATION, vars, false);
  NodeList_destroy(vars);
  for (std::size_t i = 0; i < cs.size(); ++i) {
    TraceIter s = i == 0 ? Trace_first_iter(trace) : Trace_append_step(trace);
    if (std::string(cs[i]) != "-") Trace_step_put_value(trace, s, t.var("c"), t.expr(cs[i]));
    if (i > 0 && std::string(ups[i - 1]) != "-")
      Trace_step_put_value(trace, s, t.var("up"), t.expr(ups[i - 1]));
  }
  return trace;
}

TEST_F(QrxEncTest, ExecutorsReportTheirEdgeCases) {
  load(COUNTER, true);
  QrxEnc_ptr enc = make();
  SexpFsm_ptr fsm = TesselEnv_sexp_fsm(env);
  SMTCompleteTraceExecutor_ptr smt = SMTCompleteTraceExecutor_create(fsm, enc);
  SMTPartialTraceExecutor_ptr plain = SMTPartialTraceExecutor_create(fsm, enc, false);
  SMTPartialTraceExecutor_ptr restarts = SMTPartialTraceExecutor_create(fsm, enc, true);
  // Only the complete executor gets verbosity 1, which is why its expected texts contain
  // "executing step" lines and those of the partial executors do not.
  BaseTraceExecutor_set_verbosity(smt, 1);
  NodeList_ptr vars = model_vars();
  // Reading the captured output here discards what loading and creation printed, so that it does
  // not mix with the first case.
  printed();
  // `steps` counts the transitions that succeeded, with -1 for a bad start. In the trace 0, 1, 2,
  // 0 the third transition fails, since c would have to go from 2 to 3, leaving 2. The texts are
  // compared verbatim, including their spelling.
  struct Case {
    std::vector<const char*> cs, ups;
    bool accepted;
    int steps;
    const char* text;
  } complete[] = {
      {{"0"},
       {},
       true,
       0,
       "Warning: trace has no transitions.\n"
       "-- Trace execution completed succesfully(0 steps performed).\n"},
      {{"1"},
       {},
       false,
       -1,
       "Error: starting state is not initial state\n"
       "-- Trace execution failed!(-1 steps performed).\n"},
      {{"0", "1", "2", "0"},
       {"TRUE", "TRUE", "TRUE"},
       false,
       2,
       "-- executing step 1 ... ok\n-- executing step 2 ... ok\n-- executing step 3 ... failed!\n"
       "-- Trace execution failed!(2 steps performed).\n"},
      // A partial trace is the user's mistake: refused, and no internal error.
      {{"0", "-"}, {"TRUE"}, false, 0, "This executor does not support partial traces.\n"},
  };
  for (const Case& c : complete) {
    Trace_ptr t = counter_trace(*this, c.cs, c.ups);
    // No case expects -2, so an executor that leaves the counter unwritten fails the comparison.
    int steps = -2;
    EXPECT_EQ(CompleteTraceExecutor_execute(smt, t, &steps), c.accepted);
    EXPECT_EQ(steps, c.steps);
    // The encoder's own warnings on first translating the machine come first.
    const std::string text = printed();
    // Only the tail as long as the expected text is compared. The minimum keeps the start offset
    // from wrapping below zero when less was printed.
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), std::strlen(c.text))), c.text);
    Trace_destroy(t);
  }
  // For 0, -, 2 the gap has to be 1 with up TRUE twice. For 0, -, 3 the first step succeeds but 3
  // is out of reach in the second, so one step is reported. A lone unknown state is completed by
  // the plain executor but not by the restarting one.
  struct PartialCase {
    std::vector<const char*> cs, ups;
    bool restart, completed;
    int steps;
    const char* text;
  } partial[] = {
      {{"-"},
       {},
       false,
       true,
       0,
       "Warning: trace has no transitions.\n-- Trace was successfully completed.\n"},
      {{"-"},
       {},
       true,
       false,
       0,
       "Warning: trace has no transitions.\n-- Trace could not be completed.\n"},
      {{"0", "-", "2"}, {"-", "-"}, false, true, 2, "-- Trace was successfully completed.\n"},
      {{"0", "1", "2"}, {"-", "-"}, true, true, 2, "-- Trace was succesfully completed.\n"},
      {{"0", "-", "3"}, {"-", "-"}, true, false, 1, "-- Trace could not be completed.\n"},
      {{"2"},
       {},
       false,
       false,
       -1,
       "Error: starting state is not initial state\n-- Trace could not be completed.\n"},
  };
  for (const PartialCase& c : partial) {
    Trace_ptr t = counter_trace(*this, c.cs, c.ups);
    int steps = -2;
    Trace_ptr done = PartialTraceExecutor_execute(c.restart ? restarts : plain, t, vars, &steps);
    EXPECT_EQ(done != nullptr, c.completed) << c.text;
    EXPECT_EQ(steps, c.steps) << c.text;
    // The whole output is compared here, unlike above. This relies on the complete cases having
    // run first, as they already used up the encoder's warnings about translating the machine.
    EXPECT_EQ(printed(), c.text);
    if (done != nullptr) {
      EXPECT_EQ(Trace_get_length(done), c.steps);
      // Steps are numbered from 1 and the first has no input, so the input of transition i is at
      // step i + 2. Each must be filled in although the trace left it out.
      for (int i = 0; i < static_cast<int>(c.ups.size()); ++i)
        EXPECT_NE(Trace_step_get_value(done, Trace_ith_iter(done, i + 2), var("up")), Nil);
      Trace_destroy(done);
    }
    Trace_destroy(t);
  }
  NodeList_destroy(vars);
  for (BaseTraceExecutor_ptr x : std::initializer_list<BaseTraceExecutor_ptr>{smt, plain, restarts})
    BaseTraceExecutor_destroy(x);
}

TEST_F(QrxEncTest, EvaluatorKeepsConstantsAndNormalisesTheRest) {
  load("MODULE main\nVAR n : integer; x : real;\n");
  QrxEnc_ptr enc = make();
  QrxEvaluator_ptr ev = QrxEvaluator_create(enc);
  // None of the cases mentions n or x, so an empty table of values is enough as context.
  BaseEvaluator_set_context(BASE_EVALUATOR(ev), st(), new_assoc());
  // The word case keeps its width of 4 bits: 3 + 5 = 8 is below 16 and does not wrap.
  const std::pair<const char*, const char*> cases[] = {{"3 + 4", "7"},
                                                       {"2 * 5 - 12", "-2"},
                                                       {"0ud4_3 + 0ud4_5", "0ud4_8"},
                                                       {"3 < 4", "TRUE"},
                                                       {"7 mod 3", "1"}};
  for (const auto& [text, want] : cases)
    EXPECT_EQ(print(BaseEvaluator_evaluate(BASE_EVALUATOR(ev), expr(text))), want) << text;
  // The test made this table and frees it itself, through the evaluator's field, so this has to
  // come before the evaluator is destroyed.
  free_assoc(ev->values);
  QrxEvaluator_destroy(ev);
}

} // namespace
