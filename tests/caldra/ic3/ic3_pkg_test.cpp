// The IC3 package: the portfolio option at start-up and shut-down, the
// defaults of both option records, the verdict printer's refusal of other
// property kinds, and the portfolio path refusing until it exists.
#include "ic3_fixture.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/OptsHandler.h"

#include <tuple>

namespace {

TEST_F(Ic3Test, ThePortfolioOptionLivesWithThePackage) {
  OptsHandler_ptr o = OptsHandler_get_instance(env);
  EXPECT_STREQ(OptsHandler_get_string_option_value(o, "ic3.portfolio_exe"), "");
  Ic3_quit(env);
  // The raw value is read here, not the string form, because OPTS_VALUE_ERROR tells an option that
  // is gone from one that is registered but empty.
  EXPECT_EQ(OptsHandler_get_option_value(o, "ic3.portfolio_exe"), OPTS_VALUE_ERROR);
  // The package starts again in the same environment, so registering the option has to work a
  // second time after a quit.
  Ic3_init(env);
  EXPECT_NE(OptsHandler_get_option_value(o, "ic3.portfolio_exe"), OPTS_VALUE_ERROR);
}

TEST_F(Ic3Test, OptionRecordsStartFromTheirDefaults) {
  OptsHandler_ptr o = OptsHandler_get_instance(env);
  // Both settings are tried, since a record that fixed counter_examples to one value would still
  // pass with the other.
  for (bool cex : {true, false}) {
    SCOPED_TRACE(cex);
    cex ? set_counter_examples(o) : unset_counter_examples(o);
    Ic3Tenic3Opts ti, tl;
    Ic3Qrxic3Opts qi, ql;
    // The init functions take counter_examples from the handler at the time of the call, so the
    // option has to be set before them.
    Ic3_tenic3_opts_init_invar(&ti, env);
    Ic3_tenic3_opts_init_ltl(&tl, env);
    Ic3_qrxic3_opts_init_invar(&qi, env);
    Ic3_qrxic3_opts_init_ltl(&ql, env);
    for (bool c :
         {ti.counter_examples, tl.counter_examples, qi.counter_examples, ql.counter_examples})
      EXPECT_EQ(c, cex);
    // The fields where the invariant and LTL defaults part.
    EXPECT_EQ(std::make_tuple(ti.preprocessing, ti.ltl, ti.klive_use_bmc, ti.live_constraints,
                              ti.live_candidates),
              std::make_tuple(2, false, false, false, -1));
    EXPECT_EQ(std::make_tuple(tl.preprocessing, tl.ltl, tl.klive_use_bmc, tl.live_constraints,
                              tl.live_candidates),
              std::make_tuple(1, true, true, true, 3000));
    // The cast makes the last element a const char*, so the tuples compare pointers and a null
    // algorithm is never read as text.
    EXPECT_EQ(std::make_tuple(ti.max_solvers, ti.unroll, ti.live_algorithm, ti.algorithm),
              std::make_tuple(1, 4, 1, static_cast<const char*>(nullptr)));
    // Of these seven fields, only ltl_infinite_traces and klive_use_bmc differ between the
    // invariant record and the LTL one below.
    EXPECT_EQ(std::make_tuple(qi.max_frames, qi.abstraction, qi.ltl_infinite_traces,
                              qi.klive_use_bmc, qi.make_simple_property, qi.l2s, qi.use_bmc),
              std::make_tuple(0, true, false, false, true, false, false));
    EXPECT_EQ(std::make_tuple(ql.max_frames, ql.abstraction, ql.ltl_infinite_traces,
                              ql.klive_use_bmc, ql.make_simple_property, ql.l2s, ql.use_bmc),
              std::make_tuple(0, true, true, true, true, false, false));
  }
}

TEST_F(Ic3Test, OtherPropertyKindsAndAMissingPortfolioAreRefused) {
  // prop(0) is the CTL property and prop(1) the invariant, which holds because x starts at 0 and
  // only grows.
  model("MODULE main\nVAR x : integer;\nASSIGN init(x) := 0; next(x) := x + 1;\n"
        "SPEC AG x >= 0\nINVARSPEC x >= 0;\n");
  EXPECT_EQ(Ic3_print_verification_result(env, prop(0)), 1);
  EXPECT_EQ(printed(), "-- Unsupported property type in Ic3_print_verification_result\n");
  // The portfolio needs an executable program at "ic3.portfolio_exe".
  opts.portfolio = true;
  EXPECT_TRUE(fails([&] { Ic3_smt_check_invar_properties(env, {prop(1)}, &opts); }));
  EXPECT_NE(printed().find("qrx_ic3 portfolio executable not set\n"), std::string::npos);
  // A path that is set but names no file gets past the "not set" refusal and reaches the "not
  // found" one.
  OptsHandler_set_option_value(OptsHandler_get_instance(env), "ic3.portfolio_exe",
                               "/nonexistent/portfolio");
  EXPECT_TRUE(fails([&] { Ic3_smt_check_property_portfolio(env, prop(1), &opts); }));
  EXPECT_NE(printed().find("qrx_ic3 portfolio executable '/nonexistent/portfolio' not found\n"),
            std::string::npos);
  // A finished check would have proved x >= 0, so Prop_Unchecked shows that both refusals came
  // before any verdict.
  EXPECT_EQ(Prop_get_status(prop(1)), Prop_Unchecked);
}

} // namespace
