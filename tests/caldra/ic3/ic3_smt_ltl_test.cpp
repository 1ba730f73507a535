// The tableau side of SMT IC3 LTL checks: justice constraints folded into
// the formula in order, the live signal over the tableau's justice, the
// layer released from every encoder, and a tableau error leaving through
// the error manager with the layer in the caller's hands.
#include "../quorix/qrx_bmc_fixture.h"

#include "caldra/core/ic3/ic3_smt.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/prob/prop/Prop.h"

namespace {

const char* const kModel = "MODULE main\n"
                           "VAR x : boolean; y : boolean;\n"
                           "ASSIGN init(x) := FALSE; next(x) := !x;\n"
                           "JUSTICE x\n"
                           "JUSTICE y\n";

class Ic3SmtLtlTest : public QrxBmcTest {
public:
  void SetUp() override {
    QrxBmcTest::SetUp();
    model(kModel);
    enc = make();
  }
  void TearDown() override {
    for (Prop_ptr p : props)
      Prop_destroy(p);
    QrxBmcTest::TearDown();
  }
  Prop_ptr keep(Prop_ptr p) {
    Prop_set_scalar_sexp_fsm(p, fsm());
    props.push_back(p);
    return p;
  }
  Prop_ptr ltl(const char* text) { return keep(Prop_create_from_string(env, text, Prop_Ltl)); }
  // Where the layer is: symbol table, class, Boolean, BDD and SMT.
  std::string places(const std::string& name) {
    std::string out;
    if (SymbTable_has_layer(st(), name.c_str())) out += "st ";
    if (SymbTable_is_layer_in_class(st(), name.c_str(), ARTIFACTS_LAYERS_CLASS)) out += "class ";
    BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd())));
    if (BaseEnc_layer_occurs(bool_enc, name.c_str())) out += "bool ";
    if (BaseEnc_layer_occurs(BASE_ENC(bdd()), name.c_str())) out += "bdd ";
    if (BaseEnc_layer_occurs(BASE_ENC(enc), name.c_str())) out += "smt ";
    return out;
  }
  QrxEnc_ptr enc = nullptr;
  std::vector<Prop_ptr> props;
};

TEST_F(Ic3SmtLtlTest, JusticeFoldsInOrderAndTheLayerLeavesEverything) {
  Prop_ptr p = ltl("G (x -> F y)");
  ASSERT_EQ(Cmd_CommandExecute(env, "set verbose_level 1"), 0);
  printed();
  FlatHierarchy_ptr fh = nullptr;
  SymbLayer_ptr layer = nullptr;
  Ic3_smt_ltl2livesignal(enc, p, &fh, &layer);
  ASSERT_NE(fh, nullptr);
  ASSERT_NE(layer, nullptr);
  const std::string name = SymbLayer_get_name(layer);
  EXPECT_EQ(places(name), "st class bool bdd smt ");
  Prop_ptr live = ic3_smt_make_live_property(enc, fsm(), fh);
  ASSERT_EQ(Cmd_CommandExecute(env, "set verbose_level 0"), 0);
  const std::string text = printed();
  EXPECT_NE(text.find("The new LTL formula is:\n( G ( F y) -> ( G ( F x) ->  G (x ->  F y)))\n"),
            std::string::npos)
      << text;
  // The live signal is the negation of the tableau's one justice condition.
  ASSERT_NE(FlatHierarchy_get_justice(fh), Nil);
  const std::string justice = print(car(FlatHierarchy_get_justice(fh)));
  EXPECT_NE(text.find("The live signal is:\n!" + justice + "\n"), std::string::npos) << text;
  EXPECT_EQ(Prop_get_type(live), Prop_Invar);
  EXPECT_NE(Prop_get_scalar_sexp_fsm(live), nullptr);
  Prop_destroy(live);
  FlatHierarchy_destroy(fh);
  ic3_smt_remove_ltl_layer(enc, p, layer);
  EXPECT_EQ(places(name), "");
}

TEST_F(Ic3SmtLtlTest, TableauErrorExitsWithTheLayerHandedOut) {
  // A CTL operator inside an LTL property: the translator refuses it.
  Prop_ptr p = keep(Prop_create_partial(env, NodeMgr_find_node(nm(), EX, var("x"), Nil), Prop_Ltl));
  FlatHierarchy_ptr fh = nullptr;
  SymbLayer_ptr layer = nullptr;
  EXPECT_TRUE(fails([&] { Ic3_smt_ltl2livesignal(enc, p, &fh, &layer); }));
  EXPECT_EQ(fh, nullptr);
  ASSERT_NE(layer, nullptr);
  const std::string name = SymbLayer_get_name(layer);
  EXPECT_EQ(places(name), "st class ");
  ic3_smt_remove_ltl_layer(enc, p, layer);
  EXPECT_EQ(places(name), "");
}

} // namespace
