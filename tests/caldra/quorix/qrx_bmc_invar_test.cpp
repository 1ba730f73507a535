// SMT BMC of invariants: the seven algorithms on the generated infinite
// families against z3's Horn engine and on generated finite models against
// the framework's BDD invariant checker (shortest counterexamples within
// the bound are found, at their size); every counterexample executes on
// the "smt" executor and ends in a violating state; McMillan's invariant
// passes z3; the printed rows of each algorithm; the theory check.
#include "../ic3/ic3_families.h"
#include "qrx_model_fixture.h"
#include "qrx_z3.h"

#include "caldra/core/quorix/bmc/QrxBmcInvar.h"
#include "caldra/core/quorix/unroll/QrxBmcModel.h"

#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/exec/CompleteTraceExecutor.h"
#include "tessel/core/utils/OptsHandler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// One configuration of the checker, handed over field by field by check(). The tables below also
// build it in place with an empty name, since there the row has its own label.
struct Algo {
  // Used only to label failures; it has no influence on the run.
  const char* name;
  int code;
  // How many bounds one query covers. Plain falsification with step 2 looks at bounds 0 to 1, then
  // 2 to 3. The incremental form takes bound 0 alone first, so step 3 gives 0, then 1 to 3, then 4
  // onwards.
  int step;
  bool incremental;
  bool extra;
};

// Every algorithm, falsification plain and incremental with two steps,
// Een-Sorensson with and without the extra step.
const Algo kAlgos[] = {
    {"classic", QRX_BMC_INVAR_CLASSIC, 1, false, false},
    {"een-sorensson", QRX_BMC_INVAR_EEN_SORENSSON, 1, false, false},
    {"een-sorensson extra", QRX_BMC_INVAR_EEN_SORENSSON, 1, false, true},
    {"falsification", QRX_BMC_INVAR_FALSIFICATION, 1, false, false},
    {"falsification step 3", QRX_BMC_INVAR_FALSIFICATION, 3, false, false},
    {"incremental", QRX_BMC_INVAR_FALSIFICATION, 1, true, false},
    {"incremental step 3", QRX_BMC_INVAR_FALSIFICATION, 3, true, false},
    {"dual", QRX_BMC_INVAR_DUAL, 1, false, false},
    {"zigzag", QRX_BMC_INVAR_ZIGZAG, 1, false, false},
    {"interp_seq", QRX_BMC_INVAR_INTERP_SEQ, 1, false, false},
    {"interpolants", QRX_BMC_INVAR_INTERPOLANTS, 1, false, false},
};

// The algorithms that find every counterexample within the bound.
bool falsifies(const Algo& a) {
  // Classic is left out because a failing induction step leaves the property undecided, and
  // McMillan's algorithm because the tests let it miss a counterexample within the bound. For
  // every other code the tests demand a false verdict as soon as the bound reaches the shortest
  // counterexample, so a new code in kAlgos must meet that or be excluded here.
  return a.code != QRX_BMC_INVAR_CLASSIC && a.code != QRX_BMC_INVAR_INTERPOLANTS;
}

class QrxBmcInvarTest : public QrxModelTest {
protected:
  // Restarts the whole environment, so verdicts, traces and option values of an earlier run cannot
  // leak into the next one. Pointers taken before the call, such as properties or machines, belong
  // to the old environment and must be fetched again. The last call throws away the output of
  // loading, so that the next printed() shows only what the check itself wrote.
  void fresh(const std::string& text) {
    TearDown();
    SetUp();
    model(text);
    printed();
  }
  // Returns the result code of the run, 0 for a completed check and 1 for a refused one. The
  // verdict is not in it and has to be read from the status of the property. A null p stands for
  // property 0, because a default argument cannot call the member prop().
  int check(const Algo& a, int k, Prop_ptr p = nullptr) {
    return Quorix_bmc_check_invar(env, p != nullptr ? p : prop(0), k, a.step, a.code, a.incremental,
                                  false, a.extra, QRX_BMC_DUMP_NONE, nullptr);
  }
  // The property stores its trace number counted from 1, with zero or less meaning that it has
  // none, while the manager indexes from 0. Trace number 1 is therefore found at index 0. Callers
  // must expect null and do not destroy the result.
  Trace_ptr trace_of(Prop_ptr p) {
    return Prop_get_trace(p) > 0
               ? TraceMgr_get_trace_at_index(TesselEnv_traces(env), Prop_get_trace(p) - 1)
               : nullptr;
  }
  // The counterexample of the property has lo to hi transitions (any when
  // lo is negative), executes on the "smt" executor and its last state
  // violates the property.
  void check_counterexample(Prop_ptr p, int lo, int hi) {
    // The fatal assertions here leave only this helper, so a calling loop goes on with its next
    // case after a failure.
    Trace_ptr t = trace_of(p);
    ASSERT_NE(t, nullptr);
    if (lo >= 0) {
      EXPECT_GE(Trace_get_length(t), lo);
      EXPECT_LE(Trace_get_length(t), hi);
    }
    // The executor is looked up by name and narrowed to the kind that replays complete traces. A
    // missing executor or one of another kind gives null, which the assertion below catches before
    // the call.
    auto* exec = dynamic_cast<CompleteTraceExecutor_ptr>(
        TraceMgr_get_complete_trace_executor(TesselEnv_traces(env), "smt"));
    int steps = 0;
    ASSERT_NE(exec, nullptr);
    EXPECT_TRUE(CompleteTraceExecutor_execute(exec, t, &steps)) << printed();
    SymbTable_ptr symbols = st();
    // Builds the last state as a formula. True is the neutral start of the conjunction, and each
    // variable the iterator yields adds one equation, so a last state with x at 3 becomes true & x
    // = 3.
    node_ptr state = ExprMgr_true(em());
    TraceStepIter it;
    node_ptr var = Nil, value = Nil;
    for (Trace_step_iter(&it, t, Trace_last_iter(t), TRACE_ITER_SF_VARS);
         Trace_step_iter_fetch(&it, &var, &value);)
      state = ExprMgr_and(em(), state, ExprMgr_equal(em(), var, value, symbols));
    // The state is joined with the property itself, not with its negation. The conjunction is
    // unsatisfiable exactly when the property is false under the recorded values, so the expected
    // answer below is 0.
    node_ptr holds = ExprMgr_and(em(), state, Prop_get_flattened_expr(p, symbols));
    // The formula speaks of one state only, so it is placed at time 0 whatever the length of the
    // trace.
    qrx_term q = QrxEnc_expr_to_term(enc(), ExprMgr_attime(em(), holds, 0, symbols));
    std::string error;
    EXPECT_EQ(qrx_enc_test::z3_answer(QrxEnc_get_environment(enc()), q, &error), 0)
        << "the last state satisfies the property " << error;
  }
};

// Each family is built in a safe and an unsafe variant and run through every algorithm with bound
// 10. An undecided result is accepted for safe systems, but a verdict must never contradict z3.
TEST_F(QrxBmcInvarTest, AlgorithmsAgreeWithZ3OnInfiniteFamilies) {
  test_support::TempDir dir;
  for (const Ic3Family& family : ic3_families()) {
    for (bool safe : {true, false}) {
      const Ic3System sys = family.make(3, safe);
      // Computed once per system and compared with every algorithm. Here 1 goes with a proved
      // property and 0 with a violated one, while 2 settles nothing and switches the comparison
      // off.
      const int z3 = ic3_z3_horn(dir.path(), ic3_horn_script(sys));
      for (const Algo& a : kAlgos) {
        SCOPED_TRACE(std::string(family.name) + (safe ? " safe " : " unsafe ") + a.name + "\n" +
                     sys.model);
        fresh(sys.model);
        ASSERT_EQ(check(a, 10), 0) << printed();
        const Prop_Status status = Prop_get_status(prop(0));
        if (status == Prop_True && z3 != 2) {
          EXPECT_EQ(z3, 1);
        }
        if (status == Prop_False) {
          if (z3 != 2) {
            EXPECT_EQ(z3, 0);
          }
          // The depth of the violation is not known here, so the negative limits skip the length
          // check and leave the replay and the violated last state to be tested.
          check_counterexample(prop(0), -1, -1);
        }
        // This keeps the test from passing on undecided results alone. It relies on each unsafe
        // family having a counterexample of at most 10 transitions, so larger parameters for
        // make() may need a larger bound.
        if (!safe && falsifies(a)) {
          EXPECT_EQ(status, Prop_False) << printed();
        }
        // Classic reports false only when an initial state already violates the property, which
        // must not be the case in any of the families.
        if (a.code == QRX_BMC_INVAR_CLASSIC) {
          EXPECT_NE(status, Prop_False);
        }
      }
    }
  }
}

// Finite models: bounded ranges, words and enumerations, each with
// properties violated at different depths (or never).
struct Finite {
  const char* name;
  std::string model;
};

// The shortest counterexamples are 3, none and 5 transitions for the range, 3, 2 and none for the
// word, and 3, none and 2 for the enumeration. The word runs through 1, 3, 5, 7 and wraps back to
// 1, so it stays odd and never reaches 0. In the enumeration the order of the cases matters: c
// goes to d only when go is false, because the case with go is tried first. The range property of
// depth 5 lies beyond every bound used below.
std::vector<Finite> finite_models() {
  return {
      {"range", "MODULE main\nVAR x : 0..7; b : boolean;\n"
                "ASSIGN init(x) := 0; next(x) := b ? (x + 1) mod 6 : x;\n"
                "INVARSPEC x != 3;\nINVARSPEC x < 6;\nINVARSPEC x != 5 | b;\n"},
      {"word", "MODULE main\nVAR w : unsigned word[3]; i : boolean;\n"
               "ASSIGN init(w) := 0ud3_1; next(w) := i ? w + 0ud3_2 : w;\n"
               "INVARSPEC w != 0ud3_7;\nINVARSPEC w != 0ud3_5;\nINVARSPEC w != 0ud3_0;\n"},
      {"enum", "MODULE main\nVAR m : {a, b, c, d}; go : boolean;\n"
               "ASSIGN init(m) := a;\n"
               "  next(m) := case m = a & go : b; m = b : c; m = c & go : a; m = c : d;"
               " TRUE : m; esac;\n"
               "INVARSPEC m != d;\nINVARSPEC m in {a, b, c, d};\nINVARSPEC !(m = c & !go);\n"},
  };
}

TEST_F(QrxBmcInvarTest, CounterexamplesOnFiniteModelsAreTheShortestWithinTheBound) {
  for (const Finite& f : finite_models()) {
    // The BDD checker's verdicts and shortest counterexamples first.
    fresh(f.model);
    // This verdict is complete, so the results kept in shortest serve as the reference for all
    // bounds and algorithms. They are copied into plain integers because the next fresh() discards
    // the traces.
    ASSERT_EQ(Cmd_CommandExecute(env, "build_model; check_invar"), 0) << printed();
    std::vector<int> shortest; // -1 when the invariant holds
    for (int i = 0; i < PropDbAccessor_get_size(props()); ++i)
      shortest.push_back(
          Prop_get_status(prop(i)) == Prop_True ? -1 : Trace_get_length(trace_of(prop(i))));
    for (const Algo& a : kAlgos) {
      for (int k : {1, 2, 4}) {
        // One environment serves all properties of the model for a given algorithm and bound, so
        // the checks also run one after another on shared state.
        fresh(f.model);
        for (int i = 0; i < PropDbAccessor_get_size(props()); ++i) {
          SCOPED_TRACE(std::string(f.name) + " " + a.name + " k " + std::to_string(k) +
                       " property " + std::to_string(i));
          ASSERT_EQ(check(a, k, prop(i)), 0) << printed();
          const Prop_Status status = Prop_get_status(prop(i));
          if (status == Prop_True) {
            EXPECT_EQ(shortest[i], -1);
          }
          if (status == Prop_False) {
            EXPECT_GE(shortest[i], 0);
            // A window of several bounds may hold a longer counterexample
            // than the shortest; McMillan's may be longer too.
            const bool exact = a.step == 1 && a.code != QRX_BMC_INVAR_INTERPOLANTS;
            // An exact algorithm must hit the shortest length. The others may return up to k + 1
            // transitions, so with k at 4 a violation of depth 3 may come back with 3, 4 or 5.
            check_counterexample(prop(i), shortest[i], exact ? shortest[i] : k + 1);
          }
          if (falsifies(a) && shortest[i] >= 0) {
            // Tests both directions. A violation of depth 3 must be found with k at 4 and must
            // stay unfound with k at 2. The one of depth 5 must stay unfound with k at 4 even for
            // step 3, so a window has to end at k.
            EXPECT_EQ(status == Prop_False, shortest[i] <= k) << printed();
          }
        }
      }
    }
  }
}

TEST_F(QrxBmcInvarTest, McMillansInvariantIsInductiveAndImpliesTheProperty) {
  int proved = 0;
  for (const Ic3Family& family : ic3_families()) {
    SCOPED_TRACE(family.name);
    fresh(family.make(3, true).model);
    // This encoder belongs to the test, which has to destroy it on the undecided path as well as
    // at the end of the loop body.
    QrxEnc_ptr e = qrx_bmc_new_encoder_ext(bdd(), true, nullptr);
    node_ptr inv = Nil;
    ASSERT_EQ(QrxBmc_SolveInvar_interpolants_proof(env, e, prop(0), 6, &inv, true), 0) << printed();
    // Only a proof yields an invariant to examine; a family left undecided within bound 6 is
    // passed over and not counted.
    if (Prop_get_status(prop(0)) != Prop_True) {
      QrxEnc_destroy(e);
      continue;
    }
    ASSERT_NE(inv, Nil);
    ++proved;
    SexpFsm_ptr fsm = Prop_compute_ground_sexp_fsm(env, prop(0));
    // The queries go through the fixture's own encoder, apart from the one that produced the
    // invariant.
    BoolEncClient_ptr c = BOOL_ENC_CLIENT(enc());
    node_ptr P = Prop_get_flattened_expr(prop(0), st());
    // The invariant and the property carry no time, so each use has to be placed at a step before
    // it can be joined with the timed machine.
    auto at = [&](node_ptr x, int t) { return QrxBmc_untimed_expr_to_time(em(), x, t); };
    // Each implication is checked by asking for a counterexample to it, the premise joined with
    // the negated conclusion. The three together are an induction proof: the invariant holds at
    // the start, survives one transition from time 0 to time 1, and excludes every violating
    // state.
    const struct {
      const char* what;
      node_ptr query; // unsatisfiable when the invariant does its job
    } checks[] = {
        {"Init -> I",
         ExprMgr_and(em(), QrxBmc_Model_GetInit0(c, fsm), ExprMgr_not(em(), at(inv, 0)))},
        {"I & T -> I'",
         ExprMgr_and(em(), ExprMgr_and(em(), at(inv, 0), QrxBmc_Model_GetPathNoInit(c, fsm, 1)),
                     ExprMgr_not(em(), at(inv, 1)))},
        {"I -> P", ExprMgr_and(em(), at(inv, 0), ExprMgr_not(em(), at(P, 0)))},
    };
    for (const auto& chk : checks) {
      std::string error;
      EXPECT_EQ(qrx_enc_test::z3_answer(QrxEnc_get_environment(enc()),
                                        QrxEnc_expr_to_term(enc(), chk.query), &error),
                0)
          << chk.what << " " << error;
    }
    QrxEnc_destroy(e);
  }
  // Without this lower limit the test would pass even if every family were left undecided.
  EXPECT_GE(proved, 6);
}

// The printed rows of the algorithms: what must and must not appear.
TEST_F(QrxBmcInvarTest, ProgressAndVerdictLines) {
  const std::string counter = ic3_families()[0].make(3, false).model; // fails at 3
  const std::string lia2 = ic3_families()[1].make(3, true).model;     // 1-inductive
  // Violated at depth 0, since x starts at 5. This is the one case where bound 0 is enough and
  // where classic can answer false.
  const std::string init_bad =
      "MODULE main\nVAR x : integer;\nASSIGN init(x) := 5; next(x) := x;\nINVARSPEC x < 5;\n";
  // One run together with its expected status and output.
  const struct Row {
    const char* what;
    // Points to one of the strings above, which live until the end of the test.
    const std::string* model;
    Algo algo;
    int k;
    // False switches off the option for showing traces. This also changes the text of the progress
    // lines, for example "found up to 0" in place of "found for" with the property.
    bool show;
    Prop_Status status;
    // Both lists are matched as plain substrings of the whole output. A short absent text
    // therefore forbids every longer line that contains it: "up to" rules out a progress line for
    // any bound.
    std::vector<std::string> present, absent;
  } rows[] = {
      {"interp_seq at bound 0 checks the initial states",
       &init_bad,
       {"", QRX_BMC_INVAR_INTERP_SEQ, 1, false, false},
       0,
       true,
       Prop_False,
       {"is false, a counter-example of size 0 exists\n"},
       {"up to"}},
      {"interp_seq at bound 0 decides nothing else",
       &lia2,
       {"", QRX_BMC_INVAR_INTERP_SEQ, 1, false, false},
       0,
       true,
       Prop_Unchecked,
       {},
       {"up to"}},
      {"interp_seq proves at bound 2 at the earliest (1)",
       &lia2,
       {"", QRX_BMC_INVAR_INTERP_SEQ, 1, false, false},
       1,
       true,
       Prop_Unchecked,
       {"-- no counterexample or proof found for ", "up to 1\n"},
       {"is true"}},
      {"interp_seq proves at bound 2 at the earliest (2)",
       &lia2,
       {"", QRX_BMC_INVAR_INTERP_SEQ, 1, false, false},
       2,
       true,
       Prop_True,
       {"is true.\n"},
       {}},
      {"McMillan makes one run for k = 0",
       &counter,
       {"", QRX_BMC_INVAR_INTERPOLANTS, 1, false, false},
       0,
       true,
       Prop_Unchecked,
       {"-- no counterexample or proof found for "},
       {"up to 1"}},
      {"McMillan makes one run for k = 1",
       &counter,
       {"", QRX_BMC_INVAR_INTERPOLANTS, 1, false, false},
       1,
       false,
       Prop_Unchecked,
       {"-- no counterexample or proof found up to 0\n"},
       {"up to 1", "found for"}},
      {"falsification windows of 2",
       &counter,
       {"", QRX_BMC_INVAR_FALSIFICATION, 2, false, false},
       5,
       true,
       Prop_False,
       {"bound between 0 and 1\n", "is false, a counter-example of size 3 exists\n"},
       {"between 2 and 3"}},
      {"falsification without show prints nothing",
       &counter,
       {"", QRX_BMC_INVAR_FALSIFICATION, 1, false, false},
       5,
       false,
       Prop_False,
       {},
       {"is false"}},
      {"incremental windows of 3",
       &counter,
       {"", QRX_BMC_INVAR_FALSIFICATION, 3, true, false},
       4,
       true,
       Prop_False,
       {"-- no counterexample found for ", "up to 0\n",
        "is false, a counter-example of size 3 exists\n"},
       {"up to 3"}},
      {"incremental without show",
       &lia2,
       {"", QRX_BMC_INVAR_FALSIFICATION, 3, true, false},
       4,
       false,
       Prop_Unchecked,
       {"-- no counterexample up to 0\n", "-- no counterexample up to 3\n"},
       {"found for"}},
      {"dual",
       &counter,
       {"", QRX_BMC_INVAR_DUAL, 1, false, false},
       10,
       false,
       Prop_False,
       {"-- no proof or counter-example found with bound 2\n",
        "is false, a counter-example of size 3 exists\n"},
       {"as demonstrated"}},
      {"zigzag proves",
       &lia2,
       {"", QRX_BMC_INVAR_ZIGZAG, 1, false, false},
       10,
       true,
       Prop_True,
       {"is true\n"},
       {}},
      {"classic leaves a failing step undecided",
       &counter,
       {"", QRX_BMC_INVAR_CLASSIC, 1, false, false},
       1,
       true,
       Prop_Unchecked,
       {"-- cannot prove the ", " is true or false : the induction failed\n"},
       {}},
      {"classic on a failing initial state is false",
       &init_bad,
       {"", QRX_BMC_INVAR_CLASSIC, 1, false, false},
       1,
       true,
       Prop_False,
       {" is false\n", "-- as demonstrated by the following execution sequence\n"},
       {"induction"}},
      {"een-sorensson step lines carry the bound",
       &counter,
       {"", QRX_BMC_INVAR_EEN_SORENSSON, 1, false, false},
       10,
       true,
       Prop_False,
       {"-- no proof or counterexample found with bound 0\n",
        "-- no proof or counterexample found with bound 2\n", " is false\n"},
       {"bound 3"}},
      {"een-sorensson extra prints a second line",
       &counter,
       {"", QRX_BMC_INVAR_EEN_SORENSSON, 1, false, true},
       1,
       true,
       Prop_Unchecked,
       {"-- no proof or counterexample found with bound 1\n"
        "-- no proof or counterexample found with bound 1\n"},
       {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    fresh(*r.model);
    // Has to come after fresh(), which builds a new environment, so the changed option lasts for
    // this row only. The other rows run with the option untouched.
    if (!r.show) {
      OptsHandler_register_bool_option(TesselEnv_options(env), QRX_BMC_SHOW_TRACE_OPTION, true,
                                       false);
      OptsHandler_set_bool_option_value(TesselEnv_options(env), QRX_BMC_SHOW_TRACE_OPTION, false);
    }
    printed();
    ASSERT_EQ(check(r.algo, r.k), 0) << printed();
    // Read once and kept, because the status check and both loops need the same text.
    const std::string out = printed();
    EXPECT_EQ(Prop_get_status(prop(0)), r.status) << out;
    for (const std::string& s : r.present)
      EXPECT_NE(out.find(s), std::string::npos) << s << "\n---\n" << out;
    for (const std::string& s : r.absent)
      EXPECT_EQ(out.find(s), std::string::npos) << s << "\n---\n" << out;
  }
}

TEST_F(QrxBmcInvarTest, DualTraceNameAndTheIncrementalStep) {
  const std::string counter = ic3_families()[0].make(3, false).model;
  fresh(counter);
  Trace_ptr trace = nullptr;
  // Called directly, this entry point returns the verdict and hands the trace back through the
  // pointer, so neither is read from the property.
  EXPECT_EQ(QrxBmc_SolveInvar(env, prop(0), bdd(), 10, &trace), Prop_False);
  ASSERT_NE(trace, nullptr);
  EXPECT_STREQ(Trace_get_desc(trace), "QRX BMC counterxample");
  EXPECT_EQ(Trace_get_length(trace), 3);

  fresh(counter);
  // One encoder is carried through all the steps, which are taken in rising order from bound 0.
  // The counter first fails at 3, so the three earlier steps must return null.
  QrxEnc_ptr e = qrx_bmc_new_encoder(bdd());
  for (int t = 0; t <= 3; ++t) {
    Trace_ptr step = QrxBmc_SolveInvar_falsification_incremental_step(env, e, prop(0), t);
    EXPECT_EQ(step != nullptr, t == 3) << t;
    if (step != nullptr) {
      EXPECT_EQ(Trace_get_length(step), 3);
      // A trace returned by a single step is owned by the caller.
      Trace_destroy(step);
    }
  }
  QrxEnc_destroy(e);
}

// The property holds in this model, so the refusal comes from the mixture of sorts alone. Both
// algorithms run in the same environment: the first refusal must leave the property unchecked, and
// reading the output clears it, so the second message is really the second one.
TEST_F(QrxBmcInvarTest, InterpolationRefusesModelsMixingIntegersAndReals) {
  fresh("MODULE main\nVAR x : integer; y : real;\n"
        "ASSIGN init(x) := 0; init(y) := 0; next(x) := x + 1; next(y) := y + 1;\n"
        "INVARSPEC x >= 0 & y >= 0;\n");
  for (int code : {QRX_BMC_INVAR_INTERP_SEQ, QRX_BMC_INVAR_INTERPOLANTS}) {
    EXPECT_EQ(check({"", code, 1, false, false}, 3), 1);
    EXPECT_NE(printed().find("mixed Linear Integer Arithmetic (LIA) and Linear Real Arithmetic "
                             "(LRA)"),
              std::string::npos);
    EXPECT_EQ(Prop_get_status(prop(0)), Prop_Unchecked);
  }
}

} // namespace

namespace {

// Incremental falsification checks an LTL property through its invariant
// tableau, and the verdict reaches the LTL property.
TEST_F(QrxBmcInvarTest, IncrementalFalsificationChecksLtlThroughItsInvariant) {
  const std::string base = "MODULE main\nVAR x : integer;\n"
                           "ASSIGN init(x) := 0; next(x) := x < 3 ? x + 1 : 0;\n";
  // x runs through 0, 1, 2, 3 and back to 0, so x < 3 first fails after three transitions. The
  // bound x <= 3 is never broken, but falsification only searches for violations and cannot prove,
  // so that property stays unchecked.
  const struct {
    const char* spec;
    Prop_Status status;
  } rows[] = {{"LTLSPEC G x < 3;\n", Prop_False}, {"LTLSPEC G x <= 3;\n", Prop_Unchecked}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.spec);
    fresh(base + r.spec);
    ASSERT_EQ(check({"", QRX_BMC_INVAR_FALSIFICATION, 2, true, false}, 6), 0) << printed();
    EXPECT_EQ(Prop_get_status(prop(0)), r.status) << printed();
    if (r.status == Prop_False) {
      ASSERT_NE(trace_of(prop(0)), nullptr);
      EXPECT_EQ(Trace_get_length(trace_of(prop(0))), 3);
    }
  }
}

} // namespace

namespace {

// A file that cannot be opened gives an empty string, which the caller treats as a missing dump.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// z3 on the SMT-LIB 2 dump of each bound gives the answer the solver gave.
TEST_F(QrxBmcInvarTest, DumpsOfEachBoundGetTheSolversAnswerFromZ3) {
  test_support::TempDir dir;
  const std::string counter = ic3_families()[0].make(3, false).model; // fails at 3
  const struct {
    int code;
    const char* suffix;
    // 1 means satisfiable and 0 unsatisfiable. A base query becomes satisfiable at the depth of
    // the violation, here 3. The step queries are satisfiable at every bound listed, so induction
    // does not succeed before the counterexample is found. The length of the list also sets how
    // many files are read.
    std::vector<int> sat; // the answers at bounds 0, 1, ...
  } rows[] = {
      {QRX_BMC_INVAR_FALSIFICATION, "_bmc_falsification", {0, 0, 0, 1}},
      {QRX_BMC_INVAR_EEN_SORENSSON, "_bmc_base_", {0, 0, 0, 1}},
      {QRX_BMC_INVAR_EEN_SORENSSON, "_bmc_step_", {1, 1, 1, 1}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.suffix);
    fresh(counter);
    // The bound replaces @k, and the algorithm's suffix and the extension are added behind it, so
    // the base query of bound 2 lands in b2_bmc_base_.smtlib2.
    const std::string tmpl = dir.path() + "/b@k";
    // Calls the checker directly because check() always runs without dumps.
    ASSERT_EQ(Quorix_bmc_check_invar(env, prop(0), 6, 1, r.code, false, false, false,
                                     QRX_BMC_DUMP_SMTLIB2, tmpl.c_str()),
              0)
        << printed();
    EXPECT_EQ(Prop_get_status(prop(0)), Prop_False);
    for (size_t b = 0; b < r.sat.size(); ++b) {
      const std::string file = dir.path() + "/b" + std::to_string(b) + r.suffix + ".smtlib2";
      const std::string text = read_file(file);
      ASSERT_FALSE(text.empty()) << file;
      std::string error;
      EXPECT_EQ(qrx_enc_test::z3_answer(text, &error), r.sat[b]) << file << " " << error;
    }
  }
}

} // namespace
