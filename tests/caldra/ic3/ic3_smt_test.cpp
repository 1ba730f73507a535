// The SMT IC3 invariant checks through the shell's SMT model: verdicts and
// traces as the IC3 commands print them, the option rows, skipped and
// converted properties, the theory check, the engine's model, and what a
// check leaves behind.
#include "ic3_fixture.h"

#include "tessel/core/enc/bool/BoolEnc.h"

namespace {

// An input in the property gives the rewriter a monitor layer.
const char kInputInvariant[] = "MODULE main\n"
                               "IVAR i : boolean;\n"
                               "VAR x : integer;\n"
                               "ASSIGN init(x) := 0; next(x) := i ? x + 1 : x;\n"
                               "INVARSPEC i -> x < 2;\n";

const char kBounds[] = "-- no proof or counterexample found with bound 0\n"
                       "-- no proof or counterexample found with bound 1\n";

TEST_F(Ic3Test, CounterInvariantsPrintTheirVerdictsWithOrWithoutTrace) {
  const std::string trace = "-- as demonstrated by the following execution sequence\n"
                            "Trace Description: IC3 smt counterexample \n"
                            "Trace Type: Counterexample \n"
                            "  -> State: 1.1 <-\n    x = 0\n"
                            "  -> State: 1.2 <-\n    x = 1\n"
                            "  -> State: 1.3 <-\n    x = 2\n"
                            "  -> State: 1.4 <-\n    x = 3\n";
  for (bool cex : {true, false}) {
    SCOPED_TRACE(cex);
    TearDown();
    SetUp();
    model(kCounter);
    opts.counter_examples = cex; // -d
    std::vector<Prop_ptr> ps = all_props();
    ASSERT_EQ(Ic3_smt_check_properties_as_invar(env, ps, &opts), 0) << printed();
    EXPECT_EQ(Prop_get_status(ps[0]), Prop_True);
    EXPECT_EQ(Prop_get_status(ps[1]), Prop_False);
    EXPECT_EQ(Prop_get_trace(ps[1]) > 0, cex);
    // Appended piece by piece: g++ 12 warns (wrongly) on one long sum of
    // string literals.
    std::string want = kBounds;
    want += kBounds;
    want += "-- invariant x >= 0  is true\n";
    want += "-- invariant x < 3  is false\n";
    want += cex ? trace : "-- (trace generation was suppressed)\n";
    EXPECT_EQ(verdicts(ps), want);
  }
}

TEST_F(Ic3Test, MaxFramesBoundsTheSearchAndLeavesTheVerdictUnknown) {
  model(kCounter);
  Prop_ptr p = prop(1);
  opts.max_frames = 1;
  ASSERT_EQ(Ic3_smt_check_invar_property(env, p, &opts, nullptr, nullptr), 0);
  EXPECT_EQ(printed(), "-- no proof or counterexample found with bound 0\n"
                       "Maximum bound reached\n");
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
  EXPECT_EQ(verdicts({p}), "-- invariant x < 3   is unknown\n");
}

TEST_F(Ic3Test, ListsSkipCheckedPropertiesAndPropertiesTheyCannotCheckAsInvariants) {
  model("MODULE main\n"
        "VAR x : integer;\n"
        "ASSIGN init(x) := 0; next(x) := x + 1;\n"
        "SPEC AG x >= 0\n"
        "LTLSPEC G x >= 0\n"
        "LTLSPEC F x > 5\n"
        "INVARSPEC x < 3;\n");
  std::vector<Prop_ptr> ps = all_props(); // CTL, LTL, LTL, invariant
  Prop_set_status(ps[3], Prop_True);      // already checked: skipped by both lists
  const int before = layers();
  ASSERT_EQ(Ic3_smt_check_invar_properties(env, {ps[3]}, &opts), 0);
  ASSERT_EQ(Ic3_smt_check_properties_as_invar(env, ps, &opts), 0);
  EXPECT_EQ(printed(), "The property \"AG x >= 0 \" is neither LTL nor INVARSPEC. Skipping it.\n" +
                           std::string(kBounds) +
                           "The property \" F x > 5 \" cannot be converted into INVARSPEC. "
                           "Skipping it.\n");
  EXPECT_EQ(Prop_get_status(ps[0]), Prop_Unchecked);
  EXPECT_EQ(Prop_get_status(ps[1]), Prop_True); // the invariant's verdict lands on the LTLSPEC
  EXPECT_EQ(Prop_get_status(ps[2]), Prop_Unchecked);
  EXPECT_EQ(Prop_get_trace(ps[3]), 0);
  EXPECT_EQ(layers(), before);
}

TEST_F(Ic3Test, WithoutAbstractionAnIntegerModelFailsTheTheoryCheck) {
  model(kCounter);
  opts.abstraction = false;
  EXPECT_EQ(Ic3_smt_check_invar_property(env, prop(0), &opts, nullptr, nullptr), 1);
  EXPECT_EQ(printed(), "FSM language is not compatible with expected types: found unexpected "
                       "Linear Integer Arithmetic (LIA)\n");
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_Unchecked);
  EXPECT_FALSE(Ic3_smt_check_theory_language(nullptr, st(), false));
  EXPECT_TRUE(Ic3_smt_check_theory_language(nullptr, st(), true));
}

// What the result callback sees of the engine: every state and frozen
// variable with its next copy (a frozen variable in the initial formula or
// the property may not be its own next copy for the engine).
struct EngineModel {
  std::vector<std::pair<std::string, std::string>> vars;
  QrxEnc_ptr enc = nullptr;
  int result = -9;
};

int record_model(qrx_ic3* engine, QrxEnc_ptr enc, int result, void* data) {
  auto* m = static_cast<EngineModel*>(data);
  m->enc = enc;
  m->result = result;
  for (int i = 0; i < qrx_ic3_num_state_vars(*engine); ++i) {
    qrx_term var = nullptr, next = nullptr;
    qrx_ic3_get_state_var(*engine, i, &var, &next);
    char* a = qrx_term_repr(var);
    char* b = qrx_term_repr(next);
    m->vars.emplace_back(a, b);
    qrx_free(a);
    qrx_free(b);
  }
  return 0;
}

TEST_F(Ic3Test, FrozenVariablesKeepTheirValueAndInputsAreNoStateVariables) {
  model("MODULE main\n"
        "IVAR i : boolean;\n"
        "FROZENVAR k : integer;\n"
        "VAR x : integer;\n"
        "ASSIGN init(x) := k; next(x) := i ? x + 1 : x;\n"
        "INVARSPEC x >= k;\n");
  EngineModel m;
  ASSERT_EQ(Ic3_smt_check_invar_property_extended(env, prop(0), &opts, nullptr, nullptr,
                                                  record_model, &m),
            0)
      << printed();
  EXPECT_EQ(m.vars, (std::vector<std::pair<std::string, std::string>>{{"k__AT0", "k__AT1"},
                                                                      {"x__AT0", "x__AT1"}}));
  EXPECT_NE(m.enc, enc()); // the run's own encoding
  EXPECT_EQ(m.result, 0);  // x >= k holds: k keeps its value
}

int answer_seven(qrx_ic3*, QrxEnc_ptr, int result, void* data) {
  *static_cast<int*>(data) = result;
  return 7;
}

TEST_F(Ic3Test, AResultCallbackDecidesTheResultAndTheStatusStays) {
  model(kCounter);
  int seen = -9;
  EXPECT_EQ(Ic3_smt_check_invar_property_extended(env, prop(1), &opts, nullptr, nullptr,
                                                  answer_seven, &seen),
            7);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_Unchecked);
}

TEST_F(Ic3Test, AViolatedPropertyWithoutWitnessFailsAndLeavesNoLayer) {
  model(kInputInvariant);
  const int before = layers();
  const size_t committed = BaseEnc_get_committed_layer_names(BASE_ENC(enc())).size();
  Prop_ptr p = prop(0);
  Prop_compute_ground_sexp_fsm(env, p);
  Ic3SmtEncodingOwner run(Ic3_smt_create_mencoder_extended(env, nullptr));
  int index = -1;
  // An engine that never proved anything has no witness to give.
  Ic3SmtEngineOwner engine(
      ic3_smt_build_engine(env, run.get(), p, QRX_IC3_INVARIANT, em(), &index));
  EXPECT_EQ(ic3_smt_report_invar_result(env, run.get(), engine.get(), p, QRX_IC3_VIOLATED, &opts,
                                        nullptr, nullptr),
            1);
  EXPECT_EQ(printed(), "ic3_smt: Property is unsafe.\n"
                       "ic3_smt: There was a failure in computing counterexample\n");
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  EXPECT_EQ(Prop_get_trace(p), 0);
  // A whole check of the same property: the verdict and trace come back
  // and the monitor layer is gone from the table and the encodings.
  Prop_set_status(p, Prop_Unchecked);
  ASSERT_EQ(Ic3_smt_check_invar_property(env, p, &opts, nullptr, nullptr), 0) << printed();
  printed();
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  EXPECT_GT(Prop_get_trace(p), 0);
  EXPECT_EQ(layers(), before);
  EXPECT_EQ(BaseEnc_get_committed_layer_names(BASE_ENC(enc())).size(), committed);
}

int raise_in_setup(qrx_ic3*, QrxEnc_ptr enc, int, void*) {
  ErrorMgr_rpterr(TesselEnv_errors(enc->environment), "setup refused");
}

int raise_in_result(qrx_ic3*, QrxEnc_ptr enc, int, void*) {
  ErrorMgr_rpterr(TesselEnv_errors(enc->environment), "result refused");
}

TEST_F(Ic3Test, AnErrorUnwindingThroughACheckLeavesNoLayerBehind) {
  model(kInputInvariant);
  const int before = layers();
  const size_t committed = BaseEnc_get_committed_layer_names(BASE_ENC(enc())).size();
  // An error in the setup callback ends the check with 1; one in the result
  // callback unwinds to the caller's recovery point.
  EXPECT_EQ(Ic3_smt_check_invar_property(env, prop(0), &opts, raise_in_setup, nullptr), 1);
  int r = 0;
  EXPECT_TRUE(fails([&] {
    r = Ic3_smt_check_invar_property_extended(env, prop(0), &opts, nullptr, nullptr,
                                              raise_in_result, nullptr);
  }));
  printed();
  EXPECT_EQ(layers(), before);
  EXPECT_EQ(BaseEnc_get_committed_layer_names(BASE_ENC(enc())).size(), committed);
  EXPECT_EQ(Prop_get_status(prop(0)), Prop_Unchecked);
}

TEST_F(Ic3Test, EachEngineResultCodeGivesItsStatusMessageAndResult) {
  model(kCounter);
  Prop_ptr p = prop(1);
  Prop_compute_ground_sexp_fsm(env, p);
  Ic3SmtEncodingOwner run(Ic3_smt_create_mencoder_extended(env, nullptr));
  int index = -1;
  Ic3SmtEngineOwner engine(
      ic3_smt_build_engine(env, run.get(), p, QRX_IC3_INVARIANT, em(), &index));
  const std::string message = qrx_ic3_last_error_message(engine.get());
  const struct {
    int code;
    Prop_Status status;
    int result;
    std::string output;
  } rows[] = {
      {0, Prop_True, 0, ""},
      {-5, Prop_Unchecked, 0, "Failure in abstraction refinement\n"},
      {-4, Prop_Unchecked, 0, "Maximum bound reached\n"},
      {-3, Prop_False, 1, "Invalid ic3 state (solver not initialized)\n"},
      {-2, Prop_False, 1, "Invalid property index\n"},
      {-1, Prop_False, 1,
       "The algorithm replied issuing a generic error\nThe algorithm message is: \"" + message +
           "\"\n"},
      {7, Prop_False, 0, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    Prop_set_status(p, Prop_False); // what the codes that set nothing leave
    EXPECT_EQ(ic3_smt_report_invar_result(env, run.get(), engine.get(), p, row.code, &opts, nullptr,
                                          nullptr),
              row.result);
    EXPECT_EQ(Prop_get_status(p), row.status);
    EXPECT_EQ(printed(), row.output);
  }
}

} // namespace

// A nondeterministic assignment gets a determinisation variable that only the
// run's SMT encoding knows; the engine's state variables are built from it.
TEST_F(Ic3Test, NondeterministicAssignmentsAreCheckedLikeInputs) {
  model("MODULE main\n"
        "VAR c : boolean; x : integer; m : {a, b, d};\n"
        "ASSIGN init(x) := 0; next(x) := c ? x + 1 : x;\n"
        "  next(c) := {TRUE, FALSE}; next(m) := {a, b};\n"
        "INVARSPEC x >= 0;\nINVARSPEC x < 2;\nINVARSPEC m != d | x = 0;\n"
        "LTLSPEC G (x >= 0);\nLTLSPEC F G c;\n");
  std::vector<Prop_ptr> invars, ltls;
  for (Prop_ptr p : all_props())
    (Prop_get_type(p) == Prop_Invar ? invars : ltls).push_back(p);
  ASSERT_EQ(invars.size(), 3u);
  ASSERT_EQ(Ic3_smt_check_properties_as_invar(env, invars, &opts), 0) << printed();
  EXPECT_EQ(Prop_get_status(invars[0]), Prop_True);
  EXPECT_EQ(Prop_get_status(invars[1]), Prop_False);
  EXPECT_EQ(Prop_get_status(invars[2]), Prop_True);
  Ic3_qrxic3_opts_init_ltl(&opts, env);
  ASSERT_EQ(Ic3_smt_check_ltl_properties(env, ltls, &opts), 0) << printed();
  EXPECT_EQ(Prop_get_status(ltls[0]), Prop_True);
  EXPECT_EQ(Prop_get_status(ltls[1]), Prop_False);
}

// Each nondeterministic choice of the model is a choice of its own, even
// where two of them are written alike.
TEST_F(Ic3Test, EqualChoicesAreIndependent) {
  model("MODULE main\n"
        "VAR a : boolean; b : boolean; n : 0..3; m : 0..3;\n"
        "ASSIGN init(a) := FALSE; init(b) := FALSE; next(a) := {TRUE, FALSE};\n"
        "  next(b) := {TRUE, FALSE};\n"
        "  init(n) := 0; init(m) := 0; next(n) := {1, 2}; next(m) := {1, 2};\n"
        "INVARSPEC a = b;\nINVARSPEC n = m;\n");
  std::vector<Prop_ptr> ps = all_props();
  ASSERT_EQ(Ic3_smt_check_properties_as_invar(env, ps, &opts), 0) << printed();
  EXPECT_EQ(Prop_get_status(ps[0]), Prop_False);
  EXPECT_EQ(Prop_get_status(ps[1]), Prop_False);
}
