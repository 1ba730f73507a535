// The SMT property rewriter: which properties it rewrites, the kind of the
// rewritten property, the monitor layer committed to every encoding, and
// the layer gone from all of them after destruction.
#include "qrx_model_fixture.h"

#include "caldra/core/quorix/checkers/QrxPropRewriter.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/NodeList.h"

namespace {

class QrxPropRewriterTest : public QrxModelTest {};

const char kModel[] = "MODULE main\n"
                      "IVAR i : boolean;\n"
                      "VAR x : integer;\n"
                      "ASSIGN init(x) := 0; next(x) := i ? x + 1 : x;\n"
                      "SPEC AG x >= 0\n"
                      "INVARSPEC x >= 0\n"
                      "INVARSPEC i -> x >= 0\n"
                      "LTLSPEC G x >= 0\n"
                      "LTLSPEC F x > 3\n";

TEST_F(QrxPropRewriterTest, RewritesWhatNeedsItAndRemovesItsLayerEverywhere) {
  const struct {
    int index, kind;
    bool layer;
    Prop_Type result;
  } rows[] = {
      // The database holds CTL, then LTL, then invariants.
      {0, 1, false, Prop_Ctl},   // CTL is never rewritten
      {3, 0, false, Prop_Invar}, // nothing to rewrite
      {4, 0, true, Prop_Invar},  // an input in the invariant
      {1, 0, false, Prop_Ltl},   // LTL needing nothing, standard rewriting
      {1, 1, true, Prop_Invar},  // G p becomes an invariant
      {2, 1, true, Prop_Ltl},    // F p stays LTL
  };
  model(kModel);
  QrxEnc_ptr second = QrxEnc_create(bdd(), true);
  BaseEnc_commit_layer(BASE_ENC(second), "model");
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.index) + " kind " + std::to_string(row.kind));
    Prop_ptr original = prop(row.index);
    const int layers = NodeList_get_length(SymbTable_get_layers(st()));
    QrxPropRewriter_ptr rw = QrxPropRewriter_create(env, original, 1, row.kind, enc(), second);
    Prop_ptr p = Prop_Rewriter_rewrite(rw);
    ASSERT_NE(p, nullptr) << printed();
    EXPECT_EQ(Prop_get_type(p), row.result);
    EXPECT_EQ(rw->layer != nullptr, row.layer);
    std::string name;
    if (rw->layer != nullptr) {
      name = SymbLayer_get_name(rw->layer);
      BaseEnc_ptr all[] = {BASE_ENC(enc()), BASE_ENC(second), BASE_ENC(bdd()),
                           BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(bdd())))};
      for (BaseEnc_ptr e : all)
        EXPECT_TRUE(BaseEnc_layer_occurs(e, name.c_str()));
      EXPECT_NE(Prop_get_scalar_sexp_fsm(p), nullptr);
    } else {
      EXPECT_EQ(Prop_get_index(p), -1);
    }
    Prop_set_status(p, Prop_True);
    Prop_Rewriter_update_original_property(rw);
    EXPECT_EQ(Prop_get_status(original), Prop_True);
    Prop_set_status(original, Prop_Unchecked);
    QrxPropRewriter_destroy(rw);
    EXPECT_EQ(NodeList_get_length(SymbTable_get_layers(st())), layers);
    if (!name.empty()) {
      EXPECT_FALSE(SymbTable_has_layer(st(), name.c_str()));
      BaseEnc_ptr all[] = {BASE_ENC(enc()), BASE_ENC(second), BASE_ENC(bdd())};
      for (BaseEnc_ptr e : all)
        EXPECT_FALSE(BaseEnc_layer_occurs(e, name.c_str()));
    }
  }
  QrxEnc_destroy(second);
}

} // namespace
