// The typing rules of timed models: one table of models, option settings
// and the status and messages their flattening gives.
#include "timed_env_fixture.h"

#include "caldra/core/time/walker/TimedChecker.h"

#include "tessel/core/compile/symb_table/symb_table.h"

#include <vector>

namespace {

// With a null domain both the @TIME_DOMAIN line and the clock c are left out, so such a body must
// not mention c.
std::string model(const char* domain, const std::string& body) {
  // An untimed model has no clock.
  std::string m = domain == nullptr ? "" : std::string("@TIME_DOMAIN ") + domain + "\n";
  // n and f are both integer ranges, but only f is frozen. The bound cases rest on that: F [0, n]
  // x is rejected and F [0, f] x is accepted.
  return m + "MODULE main\nVAR x : boolean; n : 0..3;" + (domain == nullptr ? "" : " c : clock;") +
         "\nFROZENVAR f : 0..5;\n" + body;
}

TEST_F(TimedEnvTest, TypingRulesAndMessages) {
  struct Case {
    std::string model;
    int status;
    std::vector<std::string> messages; // each must appear, in this order
    // The two flags matter together: X~ n gives status 1 while back_comp is false, whatever
    // warnings says. With back_comp true it gives status 0, and the message is printed only if
    // warnings is true too.
    bool back_comp = false;
    bool warnings = false;
  } cases[] = {
      {model("discrete", "LTLSPEC G time_until(x) >= 0\n"), 0, {}},
      {model(nullptr, "LTLSPEC G time_until(x) >= 0\n"),
       1,
       {"illegal expression in untimed model: 'time_until(x)'\n"}},
      {model(nullptr, "LTLSPEC X~ x\n"), 1, {"illegal expression in untimed model: ' X~ x'\n"}},
      {model("continuous", "LTLSPEC G time_until(f) >= 0\n"),
       1,
       {"illegal operand type of \"time_until\" : integer\n"}},
      {model("discrete", "URGENT n + 1;\n"), 1, {"illegal type of URGENT expression : integer\n"}},
      {model("discrete", "URGENT x;\n"), 0, {}},
      // Bounds: reals only in continuous time; no state variable in them.
      {model("discrete", "LTLSPEC G [1.5, 3] x\n"), 1, {}},
      {model("continuous", "LTLSPEC G [1.5, 3] x\n"), 0, {}},
      {model("continuous", "LTLSPEC F [0, n] x\n"), 1, {}},
      {model("continuous", "LTLSPEC F [0, f] x\n"), 0, {}},
      {model("discrete", "LTLSPEC O [f, +oo) x\n"), 0, {}},
      // A clock modulo an integer: an integer in discrete time only.
      {model("discrete", "INVAR (c mod 5) = 1;\n"), 0, {}},
      {model("continuous", "INVAR (c mod 5) = 1;\n"), 1, {"illegal operand types of \"mod\""}},
      // A backward-compatible operand of X~ under the option pairs.
      {model("discrete", "LTLSPEC X~ n\n"), 1, {"illegal operand types of \"X~\" : integer\n"}},
      {model("discrete", "LTLSPEC X~ n\n"),
       1,
       {"illegal operand types of \"X~\" : integer\n"},
       false,
       true},
      {model("discrete", "LTLSPEC X~ n\n"),
       0,
       {"potentially incorrect operand types of \"X~\" : integer\n"},
       true,
       true},
      {model("discrete", "LTLSPEC X~ n\n"), 0, {}, true, false},
  };
  for (const Case& c : cases) {
    // Both options are set before the read and in every case, so no case depends on the values the
    // one before it used.
    OptsHandler_set_bool_option_value(TesselEnv_options(env), "backward_compatibility",
                                      c.back_comp);
    OptsHandler_set_bool_option_value(TesselEnv_options(env), "type_checking_warning_on",
                                      c.warnings);
    const int status = read(c.model);
    const std::string out = printed();
    EXPECT_EQ(status, c.status) << c.model << out;
    // The position of the last match is where the next search starts, so a message found only
    // earlier in the output counts as missing.
    std::size_t at = 0;
    for (const std::string& m : c.messages) {
      at = out.find(m, at);
      EXPECT_NE(at, std::string::npos) << c.model << "\nwanted: " << m << "\ngot: " << out;
      if (at == std::string::npos) break;
    }
    // Silence is asked only of accepted models that list no message. A rejected case with an empty
    // list, such as G [1.5, 3] x in discrete time, checks the status alone.
    if (c.messages.empty() && c.status == 0) {
      EXPECT_EQ(out, "") << c.model;
    }
    // A failed reset ends the whole table, as later cases would read into a used environment.
    ASSERT_EQ(Cmd_CommandExecute(env, "reset"), 0) << printed();
  }
}

TEST_F(TimedEnvTest, TypeInExpressionFindsTimedSubexpressions) {
  // The empty body still declares x, which the expressions below need.
  ASSERT_EQ(read(model("discrete", "")), 0) << printed();
  node_ptr e = flat("time_until(x) + 1");
  SymbType_ptr clock = SymbTablePkg_clock_type(env);
  (void)TypeChecker_get_expression_type(tc(), e, Nil);
  // The sum itself is not the answer: the search goes down to its left operand, time_until(x), and
  // returns that very node.
  EXPECT_EQ(TypeChecker_find_type_in_expr(tc(), e, Nil, clock), car(e));
  // The nodes are compared as pointers, so this also needs a second flat("x") to give the same
  // shared node.
  EXPECT_EQ(TypeChecker_find_type_in_expr(tc(), car(e), Nil, SymbTablePkg_boolean_type(env)),
            flat("x"));
  EXPECT_TRUE(TimedTypeSystemViolation_is_valid(TIMED_VIOLATION_TIME_UNTIL));
  // A new violation kind numbered 21 would make this line fail.
  EXPECT_FALSE(TimedTypeSystemViolation_is_valid(21));
}

} // namespace
