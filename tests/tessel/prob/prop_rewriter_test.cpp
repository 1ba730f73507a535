// The property rewriter on a model with an input variable: which properties
// are rewritten, where the monitor layer goes and that it leaves the symbol
// table and the encoders again, the machines of the rewritten property, and
// the conversion of database properties into invariants.
#include "../compile/model_fixture.h"
#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop_Rewriter.h"
#include "tessel/core/wff/rewriters/WffRewriterBase.h"

#include <string>

namespace {

// Builds a small model with one input, rewrites properties over it, and checks what the rewriter
// adds to the symbol table and takes away again. A rewriter is created for a property, may be
// asked to make its monitor variables visible, rewrites, may copy the result back, and is
// destroyed before the original property. Tests take the layer count before creating the rewriter
// and compare it with later counts. The last test turns a list of properties into new entries of
// the property database.
const char* const kModel = "MODULE main\n"
                           "VAR x : 0..3; y : boolean;\n"
                           "IVAR i : boolean;\n"
                           "ASSIGN init(x) := 0;\n"
                           "  next(x) := case x < 3 : x + 1; TRUE : 0; esac;\n"
                           "  next(y) := i;\n";

class PropRewriterTest : public ModelTest {
protected:
  // The steps build on each other: the model is read, its variables encoded, the flat model
  // created and then the machines built. EXPECT is used because the fatal ASSERT macros return
  // from the function, which a constructor does not allow.
  PropRewriterTest() {
    EXPECT_TRUE(read_model(kModel));
    EXPECT_EQ(0, Compile_encode_variables(env, nullptr, false));
    EXPECT_EQ(0, Compile_create_flat_model(env));
    EXPECT_EQ(0, Compile_build_model(env, -1));
    dba = PROP_DB_ACCESSOR(TesselEnv_get_value(env, ENV_PROP_DBA));
  }

  // Counts every layer of the table, the model's own included, so only differences between two
  // counts say anything about a monitor.
  int layer_count() { return NodeList_get_length(SymbTable_get_layers(st)); }
  // Only the kind varies between tests. The deadlock-free method and the BDD machine are fixed,
  // which is why a rewritten property can be asked for its BDD machine.
  Prop_Rewriter_ptr rewriter(Prop_ptr p, int kind) {
    return Prop_Rewriter_create(env, p, WFF_REWRITE_METHOD_DEADLOCK_FREE, kind, FSM_TYPE_BDD,
                                TesselEnv_bdd_enc(env));
  }

  PropDbAccessor_ptr dba = nullptr;
};

TEST_F(PropRewriterTest, PropertiesWithoutInputsOrNextValuesAreCopied) {
  // None of these texts mentions the input i. The temporal operators EX and X do not count as next
  // values here, and a CTL property is copied even under the kind that turns LTL into invariants.
  const struct {
    const char* text;
    Prop_Type type;
    int kind;
  } cases[] = {
      {"AG (x < 3 -> EX y)", Prop_Ctl, WFF_REWRITER_REWRITE_INPUT_NEXT},
      {"AG (x < 3 -> EX y)", Prop_Ctl, WFF_REWRITER_LTL_2_INVAR},
      {"G (x < 3 -> X y)", Prop_Ltl, WFF_REWRITER_REWRITE_INPUT_NEXT},
      {"x != 2", Prop_Invar, WFF_REWRITER_REWRITE_INPUT_NEXT},
  };
  for (const auto& c : cases) {
    Prop_ptr p = Prop_create_from_string(env, c.text, c.type);
    ASSERT_NE(nullptr, p) << c.text;
    const int layers = layer_count();
    Prop_Rewriter_ptr rw = rewriter(p, c.kind);
    Prop_ptr r = Prop_Rewriter_rewrite(rw);
    // The copy is a separate object with index -1, but it holds the very same expression as the
    // original.
    EXPECT_NE(p, r);
    EXPECT_EQ(-1, Prop_get_index(r));
    EXPECT_EQ(Prop_get_expr(p), Prop_get_expr(r)) << c.text;
    EXPECT_EQ(layers, layer_count()) << c.text;
    EXPECT_EQ(nullptr, Prop_Rewriter_get_flat_hierarchy(rw));
    Prop_set_status(r, Prop_True);
    // A status set on the copy reaches the original only through this call, so it must come before
    // the rewriter is destroyed.
    Prop_Rewriter_update_original_property(rw);
    EXPECT_EQ(Prop_True, Prop_get_status(p));
    Prop_Rewriter_destroy(rw);
    Prop_destroy(p);
  }
}

TEST_F(PropRewriterTest, MonitorLayerLivesUntilTheRewriterIsDestroyed) {
  for (bool visible : {false, true}) {
    // The input i in the text is what makes this invariant need a monitor, where plain x != 2 is
    // merely copied.
    Prop_ptr p = Prop_create_from_string(env, "i -> x != 2", Prop_Invar);
    ASSERT_NE(nullptr, p);
    const int layers = layer_count();
    Prop_Rewriter_ptr rw = rewriter(p, WFF_REWRITER_REWRITE_INPUT_NEXT);
    // Must precede the rewrite, which creates the layer: the request decides whether it lands in
    // the model class or the artifacts class.
    if (visible) Prop_Rewriter_make_monitor_vars_visible(rw);
    Prop_ptr r = Prop_Rewriter_rewrite(rw);
    EXPECT_EQ(Prop_Invar, Prop_get_type(r));
    EXPECT_LT(layers, layer_count()); // with the encoder's <layer>_bool
    ASSERT_NE(nullptr, rw->layer);
    // Kept as a string of its own because the name is still looked up after the rewriter, and the
    // layer with it, is gone.
    const std::string name = SymbLayer_get_name(rw->layer);
    EXPECT_STREQ(visible ? MODEL_LAYERS_CLASS : ARTIFACTS_LAYERS_CLASS,
                 SymbTable_get_class_of_layer(st, name.c_str()));
    BddEnc_ptr enc = TesselEnv_bdd_enc(env);
    // The layer has to be known both to the BDD encoder and to the boolean encoder beneath it.
    EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(enc), name.c_str()));
    EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc))),
                                     name.c_str()));
    ASSERT_NE(nullptr, Prop_get_bdd_fsm(r));
    // The result no longer needs rewriting itself, so it can be checked as it stands.
    EXPECT_FALSE(Prop_needs_rewriting(st, r));

    Prop_set_status(r, Prop_False);
    Prop_set_trace(r, 7);
    Prop_Rewriter_update_original_property(rw);
    EXPECT_EQ(Prop_False, Prop_get_status(p));
    EXPECT_EQ(7, Prop_get_trace(p));
    Prop_Rewriter_destroy(rw);
    EXPECT_EQ(layers, layer_count());
    EXPECT_FALSE(SymbTable_has_layer(st, name.c_str()));
    EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(enc), name.c_str()));
    Prop_destroy(p);
  }
}

// A check ended by an error destroys its rewriter without copying back:
// the original keeps its status and trace, and the monitor layer goes.
TEST_F(PropRewriterTest, DestroyWithoutCopyBackLeavesTheOriginalAlone) {
  const struct {
    const char* text;
    Prop_Type type;
    int kind;
  } cases[] = {
      {"i -> x != 2", Prop_Invar, WFF_REWRITER_REWRITE_INPUT_NEXT}, // a monitor layer
      {"G x != 2", Prop_Ltl, WFF_REWRITER_LTL_2_INVAR},             // a flat hierarchy
      {"x != 2", Prop_Invar, WFF_REWRITER_REWRITE_INPUT_NEXT},      // a copy
  };
  for (const auto& c : cases) {
    // Each case is destroyed once straight after creation and once after a rewrite, so cleanup
    // must also cope with a rewriter that never built anything.
    for (bool rewritten : {false, true}) {
      Prop_ptr p = Prop_create_from_string(env, c.text, c.type);
      ASSERT_NE(nullptr, p) << c.text;
      // The starting values are read rather than assumed. The False and 7 set on the result below
      // would show up in the original if destroying copied them back.
      const Prop_Status status = Prop_get_status(p);
      const int trace = Prop_get_trace(p);
      const int layers = layer_count();
      Prop_Rewriter_ptr rw = rewriter(p, c.kind);
      if (rewritten) {
        Prop_ptr r = Prop_Rewriter_rewrite(rw);
        Prop_set_status(r, Prop_False);
        Prop_set_trace(r, 7);
      }
      Prop_Rewriter_destroy(rw);
      EXPECT_EQ(status, Prop_get_status(p)) << c.text;
      EXPECT_EQ(trace, Prop_get_trace(p)) << c.text;
      EXPECT_EQ(layers, layer_count()) << c.text;
      Prop_destroy(p);
    }
  }
}

TEST_F(PropRewriterTest, LtlToInvariantKindRewritesEvenWithoutInputs) {
  // The same shape of property without inputs is only copied under the other kind. Here it gains a
  // monitor layer and a flat hierarchy and comes back as an invariant.
  Prop_ptr p = Prop_create_from_string(env, "G x != 2", Prop_Ltl);
  ASSERT_NE(nullptr, p);
  const int layers = layer_count();
  Prop_Rewriter_ptr rw = rewriter(p, WFF_REWRITER_LTL_2_INVAR);
  Prop_ptr r = Prop_Rewriter_rewrite(rw);
  EXPECT_EQ(Prop_Invar, Prop_get_type(r));
  EXPECT_LT(layers, layer_count()); // with the encoder's <layer>_bool
  EXPECT_NE(nullptr, Prop_Rewriter_get_flat_hierarchy(rw));
  Prop_Rewriter_update_original_property(rw);
  Prop_Rewriter_destroy(rw);
  EXPECT_EQ(layers, layer_count());
  Prop_destroy(p);
}

TEST_F(PropRewriterTest, ConvertingPropertiesToInvariants) {
  // Taken first so that the expected indices are relative to whatever the model already put in the
  // database.
  const int size = PropDbAccessor_get_size(dba);
  Prop_ptr g = Prop_create_from_string(env, "G x != 2", Prop_Ltl);
  Prop_ptr f = Prop_create_from_string(env, "F x = 2", Prop_Ltl);
  Prop_ptr ag = Prop_create_from_string(env, "AG y", Prop_Ctl);
  NodeList_ptr props = NodeList_create();
  // The list holds bare node pointers, so the properties are cast on the way in. Destroying the
  // list does not destroy them, and they are released one by one at the end.
  for (Prop_ptr p : {g, f, ag})
    NodeList_append(props, reinterpret_cast<node_ptr>(p));
  NodeList_ptr indices = Prop_convert_props_to_invar(dba, props);
  // G x != 2 and AG y become invariants. F x = 2 is passed over and leaves no index, so three
  // properties give two entries.
  ASSERT_EQ(2, NodeList_get_length(indices));
  ASSERT_EQ(size + 2, PropDbAccessor_get_size(dba));
  // Runs alongside the iterator: new entries are numbered from the old size, in list order, and
  // expected - size picks the text, 0 for "x != 2" and 1 for "y".
  int expected = size;
  const char* texts[] = {"x != 2", "y"};
  for (ListIter_ptr it = NodeList_get_first_iter(indices); !ListIter_is_end(it);
       it = ListIter_get_next(it), ++expected) {
    const int index = NODE_TO_INT(NodeList_get_elem_at(indices, it));
    EXPECT_EQ(expected, index);
    Prop_ptr inv = PropDbAccessor_get_prop_at_index(dba, index);
    EXPECT_EQ(Prop_Invar, Prop_get_type(inv));
    // The text is allocated for the caller, who frees it.
    char* text = Prop_get_text(inv);
    EXPECT_STREQ(texts[expected - size], text);
    std::free(text);
  }
  NodeList_destroy(indices);
  NodeList_destroy(props);
  for (Prop_ptr p : {g, f, ag})
    Prop_destroy(p);
}

} // namespace
