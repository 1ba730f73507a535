// K-zeno LTL checks on hand-written models: verdicts on the non-Zeno paths
// against the plain LTL check, the bound constraint built from the model's
// constants, and the temporary layer gone after every check.
#include "vidori_fixture.h"

#include "caldra/core/ic3/ic3_smt.h"

#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/symbols.h"

#include <string>

namespace {

// The same formula goes through both checks on one loaded model, so the differing verdicts for G F
// moved come from how each check treats paths on which time stops, not from the model.
TEST_F(VidoriTest, NonZenoPathsOnlyDecideTheVerdict) {
  model(kStutter);
  // Staying forever violates G F moved, but such a path is Zeno.
  Prop_ptr plain = make("G F moved", Prop_Ltl);
  Ic3_qrxic3_opts_init_ltl(&opts, env);
  ASSERT_EQ(Ic3_smt_check_ltl_property(env, plain, &opts, nullptr, nullptr), 0) << printed();
  EXPECT_EQ(Prop_get_status(plain), Prop_False);

  // On a path where time keeps advancing, moved is true again and again, which proves the first
  // row and refutes F G !moved. G !moved already fails after a single step from time 0 to 1. The
  // row on time >= 0 holds on Zeno paths too, since time starts at 0 and never decreases.
  const struct {
    const char* formula;
    Prop_Status status;
  } cases[] = {
      {"G F moved", Prop_True},
      {"F G !moved", Prop_False},
      {"G (time >= 0)", Prop_True},
      {"G !moved", Prop_False},
  };
  for (const auto& c : cases) {
    Prop_ptr p = make(c.formula, Prop_Ltl);
    ASSERT_EQ(vidori_check_ltl_property_kzeno(env, p, nullptr, zopts), 0) << c.formula << printed();
    EXPECT_EQ(Prop_get_status(p), c.status) << c.formula << printed();
    // model() switches compute_cex on, so a false verdict has to come with a registered trace.
    if (c.status == Prop_False) {
      EXPECT_GT(Prop_get_trace(p), 0) << c.formula;
    }
    EXPECT_FALSE(has_layer("_kzeno_layer_")) << c.formula;
  }
  printed();
}

TEST_F(VidoriTest, BoundIsTheLargestConstantAndOne) {
  // The expected bound is the largest numeric constant found in the model and the formula
  // together. In the last row the model offers 0 and 3 and the formula 7.5, so 7.5 wins and prints
  // as the exact fraction f'15/2.
  const struct {
    const char* model;
    const char* formula;
    const char* bound;
  } cases[] = {
      // Numbers inside word constants do not count.
      {"MODULE main\nVAR time : real; w : unsigned word[8];\nINIT time = 2\n"
       "TRANS next(time) >= time & next(w) = w\nINVAR w != uwconst(9, 8)\n",
       "G (time >= 2)", "2"},
      // No numeric constant: 1 = factor.
      {"MODULE main\nVAR time : real; b : boolean;\nINIT time = time\n"
       "TRANS next(time) >= time\n",
       "G F b", "1"},
      {"MODULE main\nVAR time : real; x : real;\nINIT time = 0 & x = 3\n"
       "TRANS next(time) >= time & next(x) = x\n",
       "G (x < 7.5)", "f'15/2"},
  };
  for (const auto& c : cases) {
    // Loading a model also refills zopts, so time_var refers to this row's own time variable; it
    // has to come before make() and the check.
    model(c.model);
    Prop_ptr p = make(c.formula, Prop_Ltl);
    node_ptr bound = Nil;
    ASSERT_EQ(vidori_check_ltl_property_kzeno(env, p, &bound, zopts), 0) << c.model << printed();
    EXPECT_EQ(wff(bound), c.bound) << c.model;
    EXPECT_FALSE(has_layer("_kzeno_layer_"));
    // The bound is compared before this point, because the reset drops the property and the model
    // it was computed from.
    exec_reset();
  }
}

// A frozen parameter joins the constants in the diverging-variables form
// only, which makes the bound symbolic.
TEST_F(VidoriTest, FrozenParameterMakesTheBoundSymbolic) {
  model("MODULE main\nVAR time : real;\nFROZENVAR p : real;\nINIT time = 0 & p >= 3\n"
        "TRANS next(time) >= time + 1\n");
  node_ptr plain = Nil, diverging = Nil;
  Prop_ptr a = make("G (time >= 0)", Prop_Ltl);
  ASSERT_EQ(vidori_check_ltl_property_kzeno(env, a, &plain, zopts), 0) << printed();
  // The model's constants are 0, 3 and 1, so without the parameter the bound is the plain number
  // 3.
  EXPECT_EQ(wff(plain), "3");
  EXPECT_EQ(Prop_get_status(a), Prop_True);
  Prop_ptr b = make("G (time >= 0)", Prop_Ltl);
  NodeList_ptr trace_vars = NodeList_create();
  ASSERT_EQ(vidori_check_ltl_property_kzeno_diverging_vars(env, b, &diverging, nullptr, trace_vars,
                                                           zopts),
            0)
      << printed();
  // Only the presence of p in the printed bound is required; the exact shape of the expression is
  // left open.
  EXPECT_NE(wff(diverging).find('p'), std::string::npos) << wff(diverging);
  EXPECT_EQ(Prop_get_status(b), Prop_True);
  NodeList_destroy(trace_vars);
  EXPECT_FALSE(has_layer("_kzeno_layer_"));
  printed();
}

// A clock that grows without bound has no lasso of its own; declared
// diverging past its threshold, it lets the engine close one, and the
// counterexample reports it.
TEST_F(VidoriTest, DivergingVariablesLetCounterexamplesLoop) {
  model("MODULE main\nVAR time : integer; x : integer;\nINIT time = 0 & x = 0\n"
        "TRANS next(time) = time + 1 & next(x) = x + 1\n");
  // G F (x < 1) is false, since x < 1 holds only in the first state, so no k can prove it. Both
  // variables grow at each step, so no state repeats and no plain loop exists either. These limits
  // are where the first check gives up and leaves the property unchecked.
  zopts.k_zeno_max_k = 3;
  zopts.bmc_max_k = 8;
  Prop_ptr plain = make("G F (x < 1)", Prop_Ltl);
  ASSERT_EQ(vidori_check_ltl_property_kzeno(env, plain, nullptr, zopts), 0) << printed();
  EXPECT_EQ(Prop_get_status(plain), Prop_Unchecked);

  NodeList_ptr preds = NodeList_create();
  // The predicate is the exact opposite of x < 1 and, once true, stays true because x only grows.
  NodeList_append(preds, flat("x >= 1"));
  // The table holds the pointer to preds rather than a copy of the list, so preds is destroyed
  // only after the check has returned.
  const VidoriDivergingVars table{{flat("x"), preds}};
  NodeList_ptr trace_vars = NodeList_create();
  Prop_ptr p = make("G F (x < 1)", Prop_Ltl);
  ASSERT_EQ(
      vidori_check_ltl_property_kzeno_diverging_vars(env, p, nullptr, &table, trace_vars, zopts), 0)
      << printed();
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  EXPECT_TRUE(NodeList_belongs_to(trace_vars, flat("x")));
  NodeList_destroy(trace_vars);
  NodeList_destroy(preds);
  EXPECT_FALSE(has_layer("_kzeno_layer_"));
  printed();
}

// A time variable the engine cannot take fails the check, leaves the
// property unchecked and the layer gone; the next check runs as usual.
TEST_F(VidoriTest, RefusedTimeVariableFailsTheCheckAndCleansUp) {
  model(kStutter);
  // Only a copy loses its time variable; zopts stays intact for the second check on the same
  // property.
  VidoriZenoOpts bad = zopts;
  bad.time_var = Nil;
  Prop_ptr p = make("F G !moved", Prop_Ltl);
  EXPECT_NE(vidori_check_ltl_property_kzeno(env, p, nullptr, bad), 0) << printed();
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
  EXPECT_FALSE(has_layer("_kzeno_layer_"));
  ASSERT_EQ(vidori_check_ltl_property_kzeno(env, p, nullptr, zopts), 0) << printed();
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  EXPECT_FALSE(has_layer("_kzeno_layer_"));
  printed();
}

TEST_F(VidoriTest, OptionsPrintEveryField) {
  model(kStutter);
  VidoriZenoOpts o;
  VidoriZenoOpts_init(&o, env);
  EXPECT_EQ(o.time_var, Nil);
  EXPECT_EQ(o.bmc_max_k, -1);
  EXPECT_EQ(o.k_zeno_max_k, -1);
  EXPECT_FALSE(o.compute_cex || o.use_bmc || o.bmc_lockstep);
  // Setting two fields makes the printout show a real variable name and number next to the fields
  // left at their defaults.
  o.time_var = flat("time");
  o.verbosity = 2;
  char* text = nullptr;
  std::size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  VidoriZenoOpts_print(f, env, &o);
  // The stream's buffer pointer and size are only reliable after a flush or close, so text is read
  // after this call. The buffer is heap memory that the test must free itself.
  std::fclose(f);
  EXPECT_STREQ(text, "VidoriZenoOpts instance:\ncompute_cex: false\nverbosity: 2\nbmc_max_k: -1\n"
                     "\nVidoriZenoCallbackParam:\ntime_var: time\nk_zeno_factor_var: NULL\n"
                     "kzeno_bound: NULL\nbmc_lockstep: false\nk_zeno_max_k: -1\n");
  std::free(text);
}

TEST_F(VidoriTest, TimeVariableNamesAreParsedAndValidated) {
  model("MODULE main\nVAR time : integer;\nIVAR i : boolean;\nINIT time = 0\n"
        "TRANS next(time) >= time\n");
  EXPECT_EQ(wff(VidoriCmd_parse_time_var(env, "time")), "time");
  EXPECT_EQ(VidoriCmd_parse_time_var(env, "time +"), Nil);
  // Reading the output here also empties it, which the first row below relies on when it expects
  // no message at all.
  EXPECT_NE(printed().find("Error parsing the time variable name time +\n"), std::string::npos);
  const struct {
    const char* name;
    bool ok;
    const char* message;
  } cases[] = {
      {"time", true, ""},
      {"nosuch", false, "Error: time variable nosuch is not declared.\n"},
      {"i", false, "Error: time variable i is not a state variable.\n"},
  };
  for (const auto& c : cases) {
    // The name node is built directly instead of being parsed, so an undeclared name reaches the
    // validation. The input variable i is declared but still refused, which separates the two
    // error messages.
    node_ptr v = NodeMgr_find_node(nm(), DOT, Nil, sym_intern(env, c.name));
    EXPECT_EQ(vidori_check_time_var(env, st(), v), c.ok) << c.name;
    EXPECT_EQ(printed(), c.message) << c.name;
  }
}

} // namespace
