// The DAG form of expressions: which shared sub-expressions become
// introduced definitions (by count, by depth, never above a temporal
// operator), that expanding the definitions gives back the expression, and
// how the definitions are written.
#include "model_fixture.h"
#include "tessel/core/compile/compileDag.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/utils/assoc.h"

#include <cstdlib>
#include <map>
#include <string>

namespace {

class CompileDagTest : public ModelTest {
protected:
  CompileDagTest() {
    EXPECT_TRUE(read_model("MODULE main\nVAR a : boolean; b : boolean; c : boolean; "
                           "d : boolean;\n"));
  }

  // The expression of the text as the conversion sees it (hash-consed);
  // null text: AG (a & b | c) & (AG (a & b | c) | AG (a & b | c)).
  node_ptr normalised(const char* text) {
    if (text == nullptr) {
      node_ptr g = op(AG, normalised("a & b | c"));
      return op(AND, g, op(OR, g, g));
    }
    return MasterNormalizer_normalize_node(TesselEnv_normalizer(env), expr(text));
  }

  // The definitions of the table by identifier.
  std::map<node_ptr, node_ptr> bodies(hash_ptr defines) {
    std::map<node_ptr, node_ptr> r;
    assoc_foreach(
        defines,
        [](void*, void* value, void* arg) {
          node_ptr def = car(static_cast<node_ptr>(value));
          (*static_cast<std::map<node_ptr, node_ptr>*>(arg))[car(def)] = cdr(def);
          return ST_CONTINUE;
        },
        &r);
    return r;
  }
  node_ptr expand(node_ptr e, const std::map<node_ptr, node_ptr>& defs) {
    if (e == Nil) return e;
    auto hit = defs.find(e);
    if (hit != defs.end()) return expand(hit->second, defs);
    if (node_get_type(e) == DOT || node_get_type(e) == TRUEEXP || node_get_type(e) == FALSEEXP)
      return e;
    return op(node_get_type(e), expand(car(e), defs), expand(cdr(e), defs));
  }
};

TEST_F(CompileDagTest, SharedPartsBecomeDefinitionsThatExpandBack) {
  const struct {
    const char* text;
    int introduced;
    const char* shown;
  } cases[] = {
      // Three occurrences of a & b | c.
      {"(a & b | c) & ((a & b | c) -> d) & ((a & b | c) = d)", 1, "__expr"},
      // Two occurrences, deep enough.
      {"(a & b | c) & ((a & b | c) -> d)", 1, "__expr"},
      // Two occurrences of depth 1: kept.
      {"(a & b) & ((a & b) -> d)", 0, "a & b"},
      // Under a temporal operator the operand is shared, never the operator.
      {nullptr, 1, "AG __expr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "AG (a & b | c) & (AG (a & b | c) | AG (a & b | c))");
    node_ptr e = normalised(c.text);
    hash_ptr occurrences = new_assoc();
    hash_ptr defines = new_assoc();
    Compile_make_dag_info(env, e, occurrences);
    node_ptr d = Compile_convert_to_dag(env, st, e, occurrences, defines);
    const std::map<node_ptr, node_ptr> defs = bodies(defines);
    EXPECT_EQ(static_cast<int>(defs.size()), c.introduced);
    EXPECT_EQ(expand(d, defs), e);
    EXPECT_NE(print(d).find(c.shown), std::string::npos) << print(d);

    char* buf = nullptr;
    std::size_t len = 0;
    FILE* out = open_memstream(&buf, &len);
    Compile_write_dag_defines(env, out, defines);
    std::fclose(out);
    const std::string text(buf, len);
    std::free(buf);
    if (c.introduced == 0) {
      EXPECT_EQ(text, "");
    } else {
      const node_ptr id = defs.begin()->first;
      EXPECT_EQ(text, "-- Symbols introduced by the dumper:\nDEFINE " + print(id) +
                          " := " + print(defs.begin()->second) + " ;\n\n");
    }
    Compile_destroy_dag_info(env, occurrences, defines);
    free_assoc(occurrences);
    free_assoc(defines);
  }
}

// Later conversions of a replaced sub-expression are hits that reuse its
// identifier; declaring the definitions makes the identifiers defines of
// the layer with the converted bodies.
TEST_F(CompileDagTest, HitsAreCountedAndDefinitionsDeclared) {
  node_ptr e = normalised("(a & b | c) & ((a & b | c) -> d) & ((a & b | c) = d)");
  node_ptr part = normalised("a & b | c");
  hash_ptr occurrences = new_assoc();
  hash_ptr defines = new_assoc();
  Compile_make_dag_info(env, e, occurrences);
  Compile_reset_dag_hits(env);
  node_ptr d = Compile_convert_to_dag(env, st, e, occurrences, defines);
  EXPECT_EQ(Compile_get_dag_hits(env), 2u);
  const std::map<node_ptr, node_ptr> defs = bodies(defines);
  ASSERT_EQ(defs.size(), 1u);
  const node_ptr id = defs.begin()->first;
  EXPECT_EQ(Compile_convert_to_dag(env, st, part, occurrences, defines), id);
  EXPECT_EQ(Compile_get_dag_hits(env), 3u);
  Compile_reset_dag_hits(env);
  EXPECT_EQ(Compile_get_dag_hits(env), 0u);

  SymbLayer_ptr layer = SymbTable_create_layer(st, "dag", SYMB_LAYER_POS_BOTTOM);
  Compile_declare_dag_defines_in_layer(layer, defines);
  EXPECT_TRUE(SymbTable_is_symbol_define(st, id));
  EXPECT_EQ(SymbTable_get_define_body(st, id), defs.begin()->second);
  EXPECT_EQ(expand(d, defs), e);
  Compile_destroy_dag_info(env, occurrences, defines);
  free_assoc(occurrences);
  free_assoc(defines);
}

} // namespace
