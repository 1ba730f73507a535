// The Boolean model writer keeps the symbol table and the caller's layer
// list as they were when a specification fails while it is booleanised:
// the temporary layer of determinisation variables goes away with the error.
#include "model_fixture.h"
#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/compile/build/compileWriteBool.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdio>

namespace {

class WriteBoolTest : public ModelTest {};

TEST_F(WriteBoolTest, AFailedWriteRemovesTheDeterminisationLayer) {
  ASSERT_TRUE(read_model("MODULE main\nVAR x : 0..3;\nASSIGN next(x) := x;\nINVARSPEC x < 3\n"));
  ASSERT_EQ(0, Compile_encode_variables(env, nullptr, false));
  ASSERT_EQ(0, Compile_create_flat_model(env));
  ASSERT_EQ(0, Compile_create_boolean_model(env));
  BoolSexpFsm_ptr fsm = TesselEnv_bool_fsm(env);
  FlatHierarchy_ptr bool_fh = SexpFsm_get_hierarchy(SEXP_FSM(fsm));
  const node_ptr saved = FlatHierarchy_get_invarspec(bool_fh);
  // An invariant over a name the model does not declare.
  FlatHierarchy_set_invarspec(bool_fh,
                              op(CONS, op(INVARSPEC, op(CONTEXT, Nil, name("nowhere")), Nil), Nil));

  NodeList_ptr layers = NodeList_create();
  NodeList_append(layers, reinterpret_cast<node_ptr>(SymbTable_get_layer(st, "model")));
  const int before = NodeList_get_length(SymbTable_get_layers(st));
  FILE* out = std::tmpfile();
  EXPECT_NE(0, protect([&] {
              Compile_WriteBoolModel(env, out, TesselEnv_bdd_enc(env), layers, "MODULE main", fsm,
                                     true);
            }));
  std::fclose(out);
  EXPECT_EQ(NodeList_get_length(SymbTable_get_layers(st)), before);
  EXPECT_EQ(NodeList_get_length(layers), 1);
  NodeList_destroy(layers);
  FlatHierarchy_set_invarspec(bool_fh, saved);
}

} // namespace
