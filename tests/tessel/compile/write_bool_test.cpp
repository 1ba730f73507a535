// The Boolean model writer keeps the symbol table and the caller's layer
// list as they were when a specification fails while it is booleanised:
// the temporary layer of determinisation variables goes away with the error.
#include "model_fixture.h"
#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/compile/build/compileWriteBool.h"
#include "tessel/core/compile/build/compileWriteBoolUdg.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include "support/tests_dir.h"

namespace {

// Drives the writers of the booleanised model over small models and checks what they leave behind
// as well as what they write. Both tests prepare in a fixed order: read the model, encode its
// variables, build the flat model, build the Boolean model, and then take the Boolean machine from
// the environment. Writer calls run inside protect, which turns an error of the framework into a
// nonzero result. Output goes to temporary files; for the drawings, contents reads the text back
// and udg_check hands a copy of it to a Python checker.
class WriteBoolTest : public ModelTest {};

TEST_F(WriteBoolTest, AFailedWriteRemovesTheDeterminisationLayer) {
  ASSERT_TRUE(read_model("MODULE main\nVAR x : 0..3;\nASSIGN next(x) := x;\nINVARSPEC x < 3\n"));
  ASSERT_EQ(0, Compile_encode_variables(env, nullptr, false));
  ASSERT_EQ(0, Compile_create_flat_model(env));
  ASSERT_EQ(0, Compile_create_boolean_model(env));
  BoolSexpFsm_ptr fsm = TesselEnv_bool_fsm(env);
  FlatHierarchy_ptr bool_fh = SexpFsm_get_hierarchy(SEXP_FSM(fsm));
  // The hierarchy belongs to the machine held by the environment, so the invalid invariant is
  // swapped in for the one write and the saved list put back at the end.
  const node_ptr saved = FlatHierarchy_get_invarspec(bool_fh);
  // An invariant over a name the model does not declare.
  FlatHierarchy_set_invarspec(bool_fh,
                              op(CONS, op(INVARSPEC, op(CONTEXT, Nil, name("nowhere")), Nil), Nil));

  // One layer goes in, so a length of 1 is expected afterwards; a temporary layer appended and
  // left behind would make it 2.
  NodeList_ptr layers = NodeList_create();
  NodeList_append(layers, reinterpret_cast<node_ptr>(SymbTable_get_layer(st, "model")));
  // Counted after encoding and booleanising, so the layers those steps add are already in the
  // baseline.
  const int before = NodeList_get_length(SymbTable_get_layers(st));
  FILE* out = std::tmpfile();
  // The file and the layer list are made outside the body, so they can still be released after the
  // error has left it.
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

namespace {

// The rewind comes first because a stream open for update needs a repositioning between writing
// and reading. It also lets the same file be read several times. The character is held in an int
// so that EOF stays distinct from a byte of value 255.
std::string contents(FILE* f) {
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;)
    text += static_cast<char>(c);
  return text;
}

// Runs the term-file checker of the end-to-end tests on a written file.
std::string udg_check(FILE* f) {
  const std::string path =
      std::string(WARDEX_TESTS_DIR) + "/cli/compile/write_models/files/udg_check.py";
  // The checker takes a path, which a tmpfile stream does not offer. mkstemp replaces the six X in
  // place, hence a writable array that holds the real name afterwards.
  char name[] = "/tmp/wardex-udg-XXXXXX";
  const int fd = mkstemp(name);
  const std::string text = contents(f);
  // write may store fewer bytes than asked, so its count is compared with the whole size; the
  // checker must not judge a cut-off copy.
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return "";
  close(fd);
  std::string result;
  // The verdict is what the script prints on its standard output; its exit status is not looked
  // at.
  FILE* p = popen(("python3 " + path + " " + name).c_str(), "r");
  for (int c; p != nullptr && (c = std::fgetc(p)) != EOF;)
    result += static_cast<char>(c);
  if (p != nullptr) pclose(p);
  unlink(name);
  return result;
}

// One model feeds three writers in turn: the whole model, the machine alone and the specifications
// alone. The first two share one list of two layers.
TEST_F(WriteBoolTest, BooleanUdgDrawingsAreWellFormedTermLists) {
  ASSERT_TRUE(read_model("MODULE main\nVAR x : 0..3; b : boolean;\n"
                         "ASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\n"
                         "TRANS (b & x = 2) | (b & x = 2) | (b & x = 2) | next(b)\n"
                         "INVAR x != 3 | b\nJUSTICE b\n"
                         "LTLSPEC NAME live := G F x = 2\nINVARSPEC x in {1, 2}\n"));
  ASSERT_EQ(0, Compile_encode_variables(env, nullptr, false));
  ASSERT_EQ(0, Compile_create_flat_model(env));
  ASSERT_EQ(0, Compile_create_boolean_model(env));
  BoolSexpFsm_ptr fsm = TesselEnv_bool_fsm(env);
  NodeList_ptr layers = NodeList_create();
  // The model's layer and its layer of bits, as the Boolean writers take them.
  for (const char* name :
       {"model", BoolEnc_scalar_layer_to_bool_layer(TesselEnv_bool_enc(env), "model")})
    NodeList_append(layers, reinterpret_cast<node_ptr>(SymbTable_get_layer(st, name)));
  // Compared after the first writer and again after the last, so the second comparison also covers
  // the machine writer in between.
  const int before = NodeList_get_length(SymbTable_get_layers(st));

  FILE* model = std::tmpfile();
  ASSERT_EQ(0, protect([&] {
              Compile_WriteBoolModel_udg(env, model, TesselEnv_bdd_enc(env), layers, "MODULE main",
                                         fsm);
            }));
  const std::string text = contents(model);
  // Searching backwards from position 0 can match at the very start alone, so this is a
  // starts-with test.
  EXPECT_EQ(udg_check(model).rfind("udg: well formed", 0), 0u) << text;
  // The scalar variable is a definition of its bits, the named property a
  // definition of its name, the repeated conjunct drawn once.
  EXPECT_NE(text.find("a(\"OBJECT\",\"live\")"), std::string::npos) << text;
  EXPECT_NE(text.find("__expr"), std::string::npos) << text;
  EXPECT_NE(text.find("a(\"OBJECT\",\"x\")"), std::string::npos) << text;
  EXPECT_NE(text.find("a(\"INFO\",\"boolean\"), a(\"OBJECT\",\"x.0\")"), std::string::npos) << text;
  std::fclose(model);
  EXPECT_EQ(NodeList_get_length(SymbTable_get_layers(st)), before);
  EXPECT_EQ(NodeList_get_length(layers), 2);

  FILE* machine = std::tmpfile();
  ASSERT_EQ(
      0, protect([&] { Compile_WriteBoolFsm_udg(env, machine, st, layers, "MODULE main", fsm); }));
  EXPECT_EQ(udg_check(machine).rfind("udg: well formed", 0), 0u) << contents(machine);
  // The same search succeeds on the whole model above and must find nothing in the machine alone.
  EXPECT_EQ(contents(machine).find("__expr"), std::string::npos);
  std::fclose(machine);

  FILE* specs = std::tmpfile();
  ASSERT_EQ(0, protect([&] {
              Compile_WriteBoolSpecs_udg(env, specs, TesselEnv_bdd_enc(env),
                                         SexpFsm_get_hierarchy(SEXP_FSM(fsm)));
            }));
  EXPECT_EQ(udg_check(specs).rfind("udg: well formed", 0), 0u) << contents(specs);
  std::fclose(specs);
  EXPECT_EQ(NodeList_get_length(SymbTable_get_layers(st)), before);
  NodeList_destroy(layers);
}

} // namespace
