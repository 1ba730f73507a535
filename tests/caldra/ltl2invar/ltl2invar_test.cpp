// The LTL-to-invariant converter: which formulas the safety pre-check lets
// through, which translator builds the tableau, the copy of the verdict
// back, and that the tableau layer leaves every encoder, the artifacts class
// and the symbol table with the converter.
#include "../quorix/qrx_bmc_fixture.h"

#include "caldra/core/ltl2invar/Ltl2Invar.h"

#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/object.h"

#include <cstdio>
#include <unistd.h>

namespace {

const char* const kModel = "MODULE main\n"
                           "VAR x : boolean; y : boolean; n : 0..3;\n"
                           "ASSIGN init(x) := FALSE; next(x) := !x;\n"
                           "  init(n) := 0; next(n) := (n + 1) mod 4;\n";

class Ltl2InvarTest : public QrxBmcTest {
public:
  void SetUp() override {
    QrxBmcTest::SetUp();
    model(kModel);
    if (!SymbTable_layer_class_exists(st(), ARTIFACTS_LAYERS_CLASS))
      SymbTable_create_layer_class(st(), ARTIFACTS_LAYERS_CLASS);
  }
  void TearDown() override {
    for (Prop_ptr p : props)
      Prop_destroy(p);
    QrxBmcTest::TearDown();
  }
  Prop_ptr ltl(const char* text) {
    Prop_ptr p = Prop_create_from_string(env, text, Prop_Ltl);
    EXPECT_NE(p, nullptr) << printed();
    Prop_set_scalar_sexp_fsm(p, fsm());
    props.push_back(p);
    return p;
  }
  // Where the tableau layer is: symbol table, class, Boolean, BDD and SMT.
  std::string layer_places(QrxEnc_ptr enc) {
    const char* name = LTL2INVAR_TABLEAU_LAYER_NAME;
    std::string out;
    if (SymbTable_has_layer(st(), name)) out += "st ";
    if (SymbTable_is_layer_in_class(st(), name, ARTIFACTS_LAYERS_CLASS)) out += "class ";
    BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd())));
    if (BaseEnc_layer_occurs(bool_enc, name)) out += "bool ";
    if (BaseEnc_layer_occurs(BASE_ENC(bdd()), name)) out += "bdd ";
    if (enc != nullptr && BaseEnc_layer_occurs(BASE_ENC(enc), name)) out += "smt ";
    return out;
  }
  std::vector<Prop_ptr> props;
};

TEST_F(Ltl2InvarTest, SafetyPreCheckLetsOnlySafetyFormulasThrough) {
  struct Case {
    const char* formula;
    unsigned char safety;
    bool converted;
  } cases[] = {
      {"G x", 1, true},       {"G (x -> X y)", 1, true}, {"F x", 1, false},
      {"x U y", 1, false},    {"!(G x)", 1, false},      {"G F x", 1, false},
      {"!(F x)", 1, true},    {"F x", 0, true},          {"x U y", 0, true},
      {"G (n < 3)", 1, true}, {"X X (n = 2)", 1, true},
  };
  QrxEnc_ptr enc = make();
  for (const Case& c : cases) {
    Prop_ptr p = ltl(c.formula);
    Ltl2Invar_ptr conv = Ltl2Invar_create(env, enc, p, c.safety, 1);
    Prop_ptr r = Ltl2Invar_ltl2invar(conv);
    EXPECT_EQ(r != p, c.converted) << c.formula;
    if (c.converted) {
      EXPECT_EQ(Prop_get_type(r), Prop_Invar) << c.formula;
      EXPECT_NE(Prop_get_scalar_sexp_fsm(r), nullptr) << c.formula;
      EXPECT_EQ(layer_places(enc), "st class bool bdd smt ") << c.formula;
    } else {
      EXPECT_EQ(layer_places(enc), "") << c.formula;
    }
    Ltl2Invar_destroy(conv);
    EXPECT_EQ(layer_places(enc), "") << c.formula;
  }
}

// Both translators end in a final-step condition; the finite-trace one
// (safety 0) and the safety one define it differently for the same formula.
TEST_F(Ltl2InvarTest, SafetyZeroUsesTheFiniteTraceTranslator) {
  QrxEnc_ptr enc = make();
  Prop_ptr p = ltl("G x");
  std::string finals[2];
  for (unsigned char safety : {0, 1}) {
    Ltl2Invar_ptr conv = Ltl2Invar_create(env, enc, p, safety, 1);
    Prop_ptr r = Ltl2Invar_ltl2invar(conv);
    ASSERT_NE(r, p);
    node_ptr inv = Prop_get_flattened_expr(r, st());
    ASSERT_EQ(node_get_type(inv), NOT) << print(inv);
    finals[safety] = print(SymbTable_get_define_body(st(), car(inv)));
    Ltl2Invar_destroy(conv);
  }
  EXPECT_NE(finals[0], finals[1]);
}

// The negation of FALSE is TRUE, whose tableau is empty: every path ends
// in a state that violates FALSE, so the invariant fails at once.
TEST_F(Ltl2InvarTest, ATrueTableauGivesAFalseInvariant) {
  QrxEnc_ptr enc = make();
  for (unsigned char safety : {0, 1}) {
    Prop_ptr p = ltl("FALSE");
    Ltl2Invar_ptr conv = Ltl2Invar_create(env, enc, p, safety, 1);
    Prop_ptr r = Ltl2Invar_ltl2invar(conv);
    ASSERT_NE(r, p);
    EXPECT_EQ(print(Prop_get_flattened_expr(r, st())), "FALSE");
    Ltl2Invar_destroy(conv);
    EXPECT_EQ(layer_places(enc), "");
  }
}

TEST_F(Ltl2InvarTest, ASecondConversionReplacesTheLayer) {
  QrxEnc_ptr enc = make();
  Prop_ptr p = ltl("G x");
  Ltl2Invar_ptr conv = Ltl2Invar_create(env, enc, p, 1, 1);
  ASSERT_NE(Ltl2Invar_ltl2invar(conv), p);
  ASSERT_NE(Ltl2Invar_ltl2invar(conv), p);
  EXPECT_EQ(layer_places(enc), "st class bool bdd smt ");
  Ltl2Invar_destroy(conv);
  EXPECT_EQ(layer_places(enc), "");
  // The borrowed encoder is still alive and usable.
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(enc), "model"));
}

TEST_F(Ltl2InvarTest, UpdateCopiesStatusAndTrace) {
  QrxEnc_ptr enc = make();
  for (Prop_Status s : {Prop_True, Prop_False, Prop_Unchecked}) {
    Prop_ptr p = ltl("G x");
    Prop_set_status(p, Prop_Unchecked);
    Ltl2Invar_ptr conv = Ltl2Invar_create(env, enc, p, 1, 1);
    Prop_ptr r = Ltl2Invar_ltl2invar(conv);
    Prop_set_status(r, s);
    Prop_set_trace(r, 7);
    Ltl2Invar_update_original_property(conv);
    EXPECT_EQ(Prop_get_status(p), s);
    EXPECT_EQ(Prop_get_trace(p), 7);
    Ltl2Invar_destroy(conv);
  }
}

TEST_F(Ltl2InvarTest, BooleanMachineOnlyWhenThePropertyHasOne) {
  QrxEnc_ptr enc = make();
  ASSERT_EQ(Cmd_CommandExecute(env, "build_boolean_model"), 0) << printed();
  for (bool with_bool : {false, true}) {
    Prop_ptr p = ltl("G (n < 3)");
    if (with_bool) Prop_set_bool_sexp_fsm(p, TesselEnv_bool_fsm(env));
    Ltl2Invar_ptr conv = Ltl2Invar_create(env, enc, p, 1, 1);
    Prop_ptr r = Ltl2Invar_ltl2invar(conv);
    ASSERT_NE(r, p);
    EXPECT_EQ(Prop_get_bool_sexp_fsm(r) != nullptr, with_bool);
    Ltl2Invar_destroy(conv);
  }
}

TEST_F(Ltl2InvarTest, DestroyWithoutConversionTouchesNothing) {
  QrxEnc_ptr enc = make();
  Prop_ptr p = ltl("G x");
  const std::string before = layer_places(enc);
  Ltl2Invar_destroy(Ltl2Invar_create(env, enc, p, 1, 1));
  EXPECT_EQ(layer_places(enc), before);
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(enc), "model"));
}

// The inner encoder goes with the converter: the layers committed to it
// are released, which the layers log at verbosity 5.
TEST_F(Ltl2InvarTest, InnerEncoderIsDestroyedWithTheConverter) {
  Prop_ptr p = ltl("G x");
  Ltl2Invar_ptr conv = Ltl2Invar_create(env, nullptr, p, 1, 1);
  Ltl2Invar_generate_inner_menc(conv, bdd());
  ASSERT_NE(conv->enc, nullptr);
  BaseEnc_commit_layer(BASE_ENC(conv->enc), "model");
  ASSERT_NE(Ltl2Invar_ltl2invar(conv), p);
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(conv->enc), LTL2INVAR_TABLEAU_LAYER_NAME));
  // The logger writes to its own stream: its descriptor goes to a file.
  FILE* stream = Logger_get_stream(TesselEnv_logger(env));
  FILE* log = std::tmpfile();
  std::fflush(stream);
  const int saved = dup(fileno(stream));
  dup2(fileno(log), fileno(stream));
  ASSERT_EQ(Cmd_CommandExecute(env, "set verbose_level 5"), 0);
  Ltl2Invar_destroy(conv);
  ASSERT_EQ(Cmd_CommandExecute(env, "set verbose_level 0"), 0);
  std::fflush(stream);
  dup2(saved, fileno(stream));
  close(saved);
  std::string text;
  std::rewind(log);
  for (int c; (c = std::fgetc(log)) != EOF;)
    text += static_cast<char>(c);
  std::fclose(log);
  EXPECT_NE(text.find("SymbLayer 'model': removed from encoding"), std::string::npos);
  EXPECT_EQ(layer_places(nullptr), "");
}

} // namespace
