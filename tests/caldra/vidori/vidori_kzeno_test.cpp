// K-zeno LTL checks on hand-written models: verdicts on the non-Zeno paths
// against the plain LTL check, the bound constraint built from the model's
// constants, and the temporary layer gone after every check.
#include "vidori_fixture.h"

#include "caldra/core/ic3/ic3_smt.h"

#include "tessel/core/node/NodeList.h"

#include <string>

namespace {

TEST_F(VidoriTest, NonZenoPathsOnlyDecideTheVerdict) {
  model(kStutter);
  // Staying forever violates G F moved, but such a path is Zeno.
  Prop_ptr plain = make("G F moved", Prop_Ltl);
  Ic3_qrxic3_opts_init_ltl(&opts, env);
  ASSERT_EQ(Ic3_smt_check_ltl_property(env, plain, &opts, nullptr, nullptr), 0) << printed();
  EXPECT_EQ(Prop_get_status(plain), Prop_False);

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
    if (c.status == Prop_False) {
      EXPECT_GT(Prop_get_trace(p), 0) << c.formula;
    }
    EXPECT_FALSE(has_layer("_kzeno_layer_")) << c.formula;
  }
  printed();
}

TEST_F(VidoriTest, BoundIsTheLargestConstantAndOne) {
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
    model(c.model);
    Prop_ptr p = make(c.formula, Prop_Ltl);
    node_ptr bound = Nil;
    ASSERT_EQ(vidori_check_ltl_property_kzeno(env, p, &bound, zopts), 0) << c.model << printed();
    EXPECT_EQ(wff(bound), c.bound) << c.model;
    EXPECT_FALSE(has_layer("_kzeno_layer_"));
    exec_reset();
  }
}

} // namespace
