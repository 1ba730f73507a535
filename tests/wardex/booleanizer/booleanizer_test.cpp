// The monitor booleanizer over models built by go_qrx: shared fresh
// variables, heartbeat translation both ways, the refusals, and the
// environment restored whole when the enumeration fails.
#include "wardex/rvqrx/rvqrx_fixture.h"

#include "wardex/core/booleanizer/MonitorBooleanizer.h"

#include "caldra/core/quorix/enc/QrxEnc.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "wardex-lite/core/rvsynth/rv.h"

#include <gtest/gtest.h>

namespace {

const char* const MODEL = "MODULE main\n"
                          "VAR x : integer; b : boolean; y : real;\n"
                          "INVAR x > 2 | b\n"
                          "INVAR y < 1 | !b\n"
                          "LTLSPEC G (x > 2 | b)\n";

class BooleanizerTest : public RvQrxTest {
protected:
  void TearDown() override {
    MonitorBooleanizer_set_enumeration(env, nullptr);
    MonitorBooleanizer_quit(env);
    RvQrxTest::TearDown();
  }
  // Booleanizes under a recovery point: the status of the call (2 when it
  // left through the error manager).
  int booleanize() {
    int r = 2;
    ErrorMgr_protect(TesselEnv_errors(env), [&] { r = Booleanize_Monitor(env); });
    return r;
  }
  MonitorBooleanizer_ptr b() { return MonitorBooleanizer_get(env); }
  std::string wff(node_ptr e) { return e == Nil ? "<nil>" : print(TesselEnv_wff_printer(env), e); }
  std::string var_of(const std::string& atom) {
    return wff(MonitorBooleanizer_get_mapped_var(
        b(),
        MasterNormalizer_normalize_node(
            TesselEnv_normalizer(env),
            Compile_FlattenSexp(MonitorBooleanizer_get_old_symb_table(b()), parse(atom), Nil))));
  }
};

TEST_F(BooleanizerTest, AtomsNormalisedAlikeShareOneFreshVariable) {
  model(MODEL);
  ASSERT_EQ(booleanize(), 0) << printed();
  ASSERT_NE(b(), nullptr);
  const std::vector<node_ptr> fresh = MonitorBooleanizer_get_fresh_vars(b());
  ASSERT_EQ(fresh.size(), 2u); // x > 2 (INVAR and LTLSPEC) and y < 1
  const std::string vx = var_of("x > 2"), vy = var_of("y < 1");
  EXPECT_NE(vx, vy);
  EXPECT_EQ(vx.rfind("bool_fsm_var", 0), 0u);
  node_ptr atom = MonitorBooleanizer_get_mapped_expr(b(), fresh[0]);
  EXPECT_EQ(wff(atom), wff(fresh[0]) == vx ? "x > 2" : "y < 1");
  const MonitorBooleanizer_IpVars* ips = MonitorBooleanizer_get_ip_var(b(), atom);
  ASSERT_NE(ips, nullptr);
  ASSERT_EQ(ips->size(), 1u);
  EXPECT_EQ(wff(ips->front().first), wff(fresh[0]) == vx ? "x" : "y");
  // The environment now holds the Boolean model: x and y are gone, the
  // property speaks of the fresh variable.
  EXPECT_TRUE(SymbTable_is_symbol_var(st(), fresh[0]));
  EXPECT_FALSE(SymbTable_is_symbol_var(st(), ips->front().first));
  EXPECT_EQ(wff(Prop_get_expr(prop(0))), " G (" + vx + " | b)");
  // A second call finds the booleanizer and does nothing.
  MonitorBooleanizer_ptr first = b();
  EXPECT_EQ(booleanize(), 0);
  EXPECT_EQ(b(), first);
}

TEST_F(BooleanizerTest, HeartbeatsAreTranslatedIntoAndOutOfTheBooleanModel) {
  model(MODEL);
  ASSERT_EQ(booleanize(), 0) << printed();
  printed();
  const std::string vx = var_of("x > 2"), vy = var_of("y < 1");
  // The fresh variables are conjoined in creation order.
  const bool x_first = wff(MonitorBooleanizer_get_fresh_vars(b())[0]) == vx;
  auto beat = [&](const std::string& prefix, const char* x_value, const char* y_value) {
    const std::string ex = vx + " = " + x_value, ey = vy + " = " + y_value;
    return prefix + (x_first ? ex + " & " + ey : ey + " & " + ex);
  };
  struct Case {
    const char* beat;
    std::string expected;
  } cases[] = {
      // The assignments of x and y become TRUE; each atom's variable gets the atom's value.
      {"x = 3 & b = TRUE & y = 0", beat("TRUE & b = TRUE & TRUE & ", "TRUE", "TRUE")},
      {"x = 2 & y = 5 & b = FALSE", beat("TRUE & TRUE & b = FALSE & ", "FALSE", "FALSE")},
  };
  auto flat_text = [](std::string t) {
    std::string r;
    for (char ch : t)
      if (ch != '(' && ch != ')') r += ch;
    return r;
  };
  for (const Case& c : cases) {
    node_ptr r = Booleanize_Heartbeat(env, c.beat);
    EXPECT_EQ(flat_text(wff(r)), c.expected) << c.beat << "\n" << printed();
  }
  // x or y left unassigned: refused.
  for (const char* beat : {"x = 3 & b = TRUE", "b = TRUE"}) {
    EXPECT_EQ(Booleanize_Heartbeat(env, beat), Nil) << beat;
    EXPECT_EQ(printed(), "Input expression does not contain assignment for all observables.\n");
  }
  const std::string back = vx + " = TRUE & b = FALSE";
  EXPECT_EQ(flat_text(wff(Debooleanize_Heartbeat(env, back.c_str()))), "x > 2 & !b") << printed();
}

// Pointers of everything booleanization replaces.
struct Snapshot {
  void* values[7];
  explicit Snapshot(TesselEnv_ptr env) {
    const char* keys[] = {ENV_SYMB_TABLE,   ENV_FLAT_HIERARCHY, ENV_SEXP_FSM,  ENV_BDD_ENCODER,
                          ENV_BOOL_ENCODER, ENV_QRX_ENCODER,    ENV_BE_ENCODER};
    for (int i = 0; i < 7; ++i)
      values[i] = TesselEnv_has_value(env, keys[i]) ? TesselEnv_get_value(env, keys[i]) : nullptr;
  }
  bool operator==(const Snapshot& o) const {
    for (int i = 0; i < 7; ++i)
      if (values[i] != o.values[i]) return false;
    return true;
  }
};

TesselEnv_ptr failing_env = nullptr;
node_ptr failing_enumeration(QrxEnc_ptr, Set_t) {
  ErrorMgr_rpterr(TesselEnv_errors(failing_env), "enumeration failed\n");
}

TEST_F(BooleanizerTest, RefusalsAndFailuresLeaveTheEnvironmentAsItWas) {
  model("MODULE main\nVAR x : integer;\nTRANS next(x) = x + 1\nLTLSPEC G x > 0\n");
  const Snapshot before(env);
  EXPECT_EQ(booleanize(), 1);
  EXPECT_EQ(printed(), "Error: next expression detected (SMV model must not contain the next "
                       "operator if user wants to booleanize).\n");
  EXPECT_TRUE(Snapshot(env) == before);
  EXPECT_EQ(b(), nullptr);
}

TEST_F(BooleanizerTest, AFailedEnumerationRestoresTheModel) {
  model(MODEL);
  const Snapshot before(env);
  node_ptr formula = Prop_get_expr(prop(0));
  failing_env = env;
  MonitorBooleanizer_set_enumeration(env, failing_enumeration);
  EXPECT_EQ(booleanize(), 2);
  EXPECT_TRUE(Snapshot(env) == before);
  EXPECT_EQ(b(), nullptr);
  EXPECT_EQ(Prop_get_expr(prop(0)), formula);
  printed();
  // The restored model still booleanizes.
  MonitorBooleanizer_set_enumeration(env, nullptr);
  ASSERT_EQ(booleanize(), 0) << printed();
  EXPECT_EQ(MonitorBooleanizer_get_fresh_vars(b()).size(), 2u);
}

// The replacement is the environment's: one put into another environment
// of the process leaves this one's booleanization as it was.
TEST_F(BooleanizerTest, AnEnumerationOfAnotherEnvironmentIsNotUsed) {
  model(MODEL);
  TesselEnv_ptr other = TesselEnv_create();
  failing_env = other;
  MonitorBooleanizer_set_enumeration(other, failing_enumeration);
  EXPECT_EQ(booleanize(), 0) << printed();
  EXPECT_EQ(MonitorBooleanizer_get_fresh_vars(b()).size(), 2u);
  MonitorBooleanizer_set_enumeration(other, nullptr);
  TesselEnv_destroy(other);
}

TEST_F(BooleanizerTest, AModelWithoutInfinitePrecisionKeepsItsExpressions) {
  model("MODULE main\nVAR b : boolean; c : 0..3;\nINVAR c > 1 | b\nLTLSPEC G b\n");
  const std::string formula = wff(Prop_get_expr(prop(0)));
  ASSERT_EQ(booleanize(), 0) << printed();
  EXPECT_TRUE(MonitorBooleanizer_get_fresh_vars(b()).empty());
  EXPECT_EQ(wff(Prop_get_expr(prop(0))), formula);
}

} // namespace
