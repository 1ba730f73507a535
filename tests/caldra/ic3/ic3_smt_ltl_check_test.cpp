// The SMT IC3 LTL checks: the three phases repeated in reuse mode on one
// encoding and one tableau, set-ups that fail handing back nulls and
// leaving no layer, the one-call and list forms, and the finite-trace
// verdict landing on the LTL property.
#include "ic3_fixture.h"

#include "caldra/core/ic3/ic3.h"
#include "caldra/core/ic3/ic3_smt.h"
#include "caldra/core/ic3/ic3_smt_int.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/prob/prop/Prop.h"

#include <string>
#include <vector>

namespace {

const char* const kModel = "MODULE main\n"
                           "VAR a : boolean; b : boolean;\n"
                           "ASSIGN init(a) := FALSE; next(a) := !a; init(b) := FALSE;\n"
                           "  next(b) := b | a;\n"
                           "LTLSPEC G F a\n"
                           "LTLSPEC F G !b\n"
                           "LTLSPEC G !b\n";

class Ic3LtlCheckTest : public Ic3Test {
protected:
  void model(const std::string& text) {
    Ic3Test::model(text);
    Ic3_qrxic3_opts_init_ltl(&opts, env);
    opts.ltl_infinite_traces = true;
  }
};

TEST_F(Ic3LtlCheckTest, ThreePhasesRepeatInReuseModeLeavingNoLayer) {
  model(kModel);
  const int before = layers();
  Prop_ptr p = prop(0);
  Prop_compute_ground_sexp_fsm(env, p);
  QrxEnc_ptr enc = Ic3_smt_create_mencoder_extended(env, nullptr);
  FlatHierarchy_ptr fh = nullptr;
  SymbLayer_ptr layer = nullptr;
  Ic3_smt_ltl2livesignal(enc, p, &fh, &layer);
  ASSERT_NE(fh, nullptr);
  // The encoding's determinisation layer comes with the first run and stays
  // with the encoding; no run adds another.
  int after_first = -1;
  for (int run = 0; run < 50; ++run) {
    Prop_set_status(p, Prop_Unchecked);
    Ic3SmtLtlSetupArgs args;
    args.reuse = true;
    args.enc = enc;
    args.fh = fh;
    Ic3SmtLtlEngine engine;
    ASSERT_EQ(Ic3_smt_check_ltl_property_setup(env, p, &opts, args, &engine), 0) << printed();
    EXPECT_EQ(engine.enc, enc);
    ASSERT_EQ(Ic3_smt_check_ltl_property_do(env, p, &opts, nullptr, engine), 0) << printed();
    EXPECT_EQ(Prop_get_status(p), Prop_True) << run;
    Ic3_smt_check_ltl_property_done(env, p, &engine);
    if (run == 0) after_first = layers();
    EXPECT_EQ(layers(), after_first) << run;
  }
  FlatHierarchy_destroy(fh);
  ic3_smt_remove_ltl_layer(enc, p, layer);
  QrxEnc_destroy(enc);
  EXPECT_EQ(layers(), before);
}

TEST_F(Ic3LtlCheckTest, FailedSetUpHandsBackNullsAndLeavesNoLayer) {
  struct Case {
    const char* model;
    bool ctl_inside; // an LTL property holding a CTL operator
    int result;
  } cases[] = {
      {"MODULE main VAR x : integer; ASSIGN init(x) := 0; next(x) := x + 1;\n"
       "LTLSPEC G F x > 2\n",
       false, 1},
      {kModel, true, 2},
  };
  for (const Case& c : cases) {
    model(c.model);
    opts.abstraction = false;
    const int before = layers();
    Prop_ptr p = prop(0);
    Prop_ptr ctl = nullptr;
    if (c.ctl_inside) {
      ctl = Prop_create_partial(
          env, NodeMgr_find_node(TesselEnv_nodes(env), EX, Prop_get_expr_core(p), Nil), Prop_Ltl);
      p = ctl;
    }
    Ic3SmtLtlEngine run;
    run.live = reinterpret_cast<Prop_ptr>(1);
    run.enc = reinterpret_cast<QrxEnc_ptr>(1);
    run.engine = reinterpret_cast<qrx_ic3>(1);
    run.layer = reinterpret_cast<SymbLayer_ptr>(1);
    EXPECT_EQ(Ic3_smt_check_ltl_property_setup(env, p, &opts, Ic3SmtLtlSetupArgs{}, &run), c.result)
        << printed();
    EXPECT_EQ(run.live, nullptr);
    EXPECT_EQ(run.enc, nullptr);
    EXPECT_EQ(run.engine, nullptr);
    EXPECT_EQ(run.layer, nullptr);
    EXPECT_EQ(run.prop_index, -1);
    Ic3_smt_check_ltl_property_done(env, p, &run);
    EXPECT_EQ(layers(), before);
    EXPECT_EQ(Ic3_smt_check_ltl_property(env, p, &opts, nullptr, nullptr), c.result);
    EXPECT_EQ(layers(), before);
    if (ctl != nullptr) Prop_destroy(ctl);
    printed();
    TearDown();
    SetUp();
  }
}

TEST_F(Ic3LtlCheckTest, ListVerdictsOnInfiniteAndFiniteTraces) {
  // G F a holds; F G !b fails (b becomes true for ever); G !b fails at once.
  const Prop_Status want[] = {Prop_True, Prop_False, Prop_False};
  for (bool infinite : {true, false}) {
    model(kModel);
    opts.ltl_infinite_traces = infinite;
    const int before = layers();
    std::vector<Prop_ptr> ps;
    for (int i = 0; i < 3; ++i)
      ps.push_back(prop(i));
    ASSERT_EQ(Ic3_smt_check_ltl_properties(env, ps, &opts), 0) << printed();
    for (int i = 0; i < 3; ++i) {
      // On finite traces G F a fails too: a path may end where a is false.
      const Prop_Status expected = !infinite && i == 0 ? Prop_False : want[i];
      EXPECT_EQ(Prop_get_status(ps[i]), expected) << infinite << " " << i;
      EXPECT_EQ(Prop_get_trace(ps[i]) > 0, expected == Prop_False) << infinite << " " << i;
    }
    EXPECT_EQ(layers(), before);
    // The verdicts are the LTL properties', their traces printable after
    // the tableau layer has gone.
    const std::string shown = verdicts(ps);
    EXPECT_NE(shown.find("-- LTL specification  G !b  is false\n"
                         "-- as demonstrated by the following execution sequence\n"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("-- LTL specification  G ( F a)  is true\n") != std::string::npos,
              infinite)
        << shown;
    // Checked properties are skipped.
    Prop_set_status(ps[0], Prop_False);
    ASSERT_EQ(Ic3_smt_check_ltl_properties(env, ps, &opts), 0);
    EXPECT_EQ(Prop_get_status(ps[0]), Prop_False);
    printed();
    TearDown();
    SetUp();
  }
}

// The options select the engine's algorithm: use_bmc runs bounded model
// checking (mode 4, even with abstraction), which cannot prove the
// property within bmc.max_k; k-liveness ("live.mode" "2") needs more than
// one step of klive_max_k here, liveness-to-safety (l2s, "1") does not.
TEST_F(Ic3LtlCheckTest, OptionsSelectTheLivenessAlgorithm) {
  struct Case {
    bool use_bmc, abstraction, l2s;
    int klive_max_k;
    Prop_Status status;
  } cases[] = {
      {false, false, false, 0, Prop_True},      {true, false, false, 0, Prop_Unchecked},
      {true, true, false, 0, Prop_Unchecked},   {false, false, true, 1, Prop_True},
      {false, false, false, 1, Prop_Unchecked},
  };
  for (const Case& c : cases) {
    model("MODULE main VAR n : 0..5;\n"
          "ASSIGN init(n) := 0; next(n) := case n < 5 : n + 1; TRUE : 5; esac;\n"
          "LTLSPEC F G n >= 4\n");
    opts.use_bmc = c.use_bmc;
    opts.abstraction = c.abstraction;
    opts.l2s = c.l2s;
    opts.klive_max_k = c.klive_max_k;
    opts.bmc_max_k = 3;
    ASSERT_EQ(Ic3_smt_check_ltl_property(env, prop(0), &opts, nullptr, nullptr), 0) << printed();
    EXPECT_EQ(Prop_get_status(prop(0)), c.status) << c.use_bmc << c.abstraction << c.l2s;
    const std::string out = printed();
    EXPECT_EQ(out.find("Maximum bound reached\n") != std::string::npos, c.status == Prop_Unchecked);
    // The K of k-liveness is a bound of the engine's own, which names
    // itself; the depth of BMC is the plain search bound, which does not.
    EXPECT_EQ(out.find("The algorithm message is: \"exceeded maximum K for K-liveness: \"\n") !=
                  std::string::npos,
              c.status == Prop_Unchecked && !c.use_bmc)
        << out;
    TearDown();
    SetUp();
  }
}

// Marks the named variables as diverging (with the predicate TRUE) for
// the engine's lasso search.
int mark_diverging(qrx_ic3* engine, QrxEnc_ptr enc, int, void* data) {
  auto* vars = static_cast<std::vector<node_ptr>*>(data);
  qrx_term pred = QrxEnc_expr_to_term(enc, ExprMgr_true(TesselEnv_exprs(enc->environment)));
  for (node_ptr v : *vars)
    qrx_ic3_add_diverging_var(*engine, QrxEnc_term_from_timed_var(enc, v, 0), 1, &pred);
  return 0;
}

// Only a lasso on which x and y keep growing violates F G b: the variables
// the engine reports as diverging land in the list, each once however often
// the check runs.
TEST_F(Ic3LtlCheckTest, DivergingVariablesAreListedOnce) {
  model("MODULE main VAR x : real; y : real; b : boolean;\n"
        "ASSIGN init(x) := 0; next(x) := x + 1; init(y) := 0; next(y) := y + 2;\n"
        "  init(b) := FALSE; next(b) := !b;\n"
        "LTLSPEC F G b\n");
  opts.use_bmc = true;
  opts.bmc_max_k = 6;
  std::vector<node_ptr> vars{flat("x"), flat("y")};
  NodeList_ptr diverging = NodeList_create();
  for (int run = 0; run < 2; ++run) {
    Prop_set_status(prop(0), Prop_Unchecked);
    ASSERT_EQ(Ic3_smt_check_ltl_property_diverging_vars(env, prop(0), &opts, mark_diverging, &vars,
                                                        diverging),
              0)
        << printed();
    EXPECT_EQ(Prop_get_status(prop(0)), Prop_False) << printed();
    ASSERT_EQ(NodeList_get_length(diverging), 2);
    EXPECT_EQ(NodeList_get_elem_at(diverging, NodeList_get_first_iter(diverging)), vars[0]);
  }
  NodeList_destroy(diverging);
}

} // namespace
