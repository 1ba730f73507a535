// The hierarchy flattener against the flattening of the parse tree: on a
// table of models (modules with parameters, arrays, words, defines, every
// section kind) the module hierarchy that flatten_hierarchy builds,
// flattened again by HrcFlattener into a fresh symbol table, gives the same
// flat model; and the model-language dump of the hierarchy, read back,
// flattens to the same flat model too. Also: properties named twice, and
// populating a symbol table twice.
#include "../compile/model_fixture.h"

#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/hrc/flattener/HrcFlattener.h"
#include "tessel/core/hrc/hrc.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct ModelCase {
  const char* name;
  const char* text;
};

const ModelCase MODELS[] = {
    {"modules with parameters",
     "MODULE counter(limit, enable)\n"
     "VAR c : 0..3;\n"
     "ASSIGN init(c) := 0;\n"
     "  next(c) := enable ? (c + 1) mod (limit + 1) : c;\n"
     "DEFINE at_top := c = limit;\n"
     "MODULE main\n"
     "VAR a : counter(3, TRUE); b : counter(2, a.at_top); run : boolean;\n"
     "ASSIGN init(run) := FALSE;\n"
     "CTLSPEC NAME top := AG (b.c <= 2)\n"
     "LTLSPEC G F a.at_top\n"},
    {"arrays, words and defines",
     "MODULE main\n"
     "VAR w : unsigned word[4]; s : signed word[3];\n"
     "  arr : array 0..2 of boolean; mat : array 0..1 of array 0..1 of 0..2;\n"
     "DEFINE bits := [TRUE, FALSE]; nested := [[1, 2], [3, 4]]; sum := w + 0ud4_1;\n"
     "ASSIGN init(w) := 0ud4_0; next(w) := sum; init(arr[0]) := TRUE;\n"
     "  next(mat[1][0]) := mat[0][1];\n"
     "INVAR s != 0sd3_3\n"
     "INVARSPEC w < 0ud4_15\n"},
    {"every section kind",
     "MODULE main\n"
     "VAR x : {idle, busy, done}; y : boolean; one : {only};\n"
     "IVAR go : boolean;\n"
     "FROZENVAR k : 1..3;\n"
     "CONSTANTS extra1, extra2;\n"
     "INIT x = idle\n"
     "INIT y\n"
     "INVAR k >= 1\n"
     "TRANS next(y) = (!y | go)\n"
     "ASSIGN next(x) := case x = idle & go : busy; x = busy : done; TRUE : x; esac;\n"
     "JUSTICE x = done\n"
     "COMPASSION (x = busy, x = done)\n"
     "CTLSPEC AG (x = done -> AX x = done)\n"
     "LTLSPEC NAME fin := F x = done\n"
     "INVARSPEC k <= 3\n"
     "COMPUTE MIN [x = idle, x = done]\n"
     "PSLSPEC always (y -> next !y);\n"},
    {"one module instantiated twice, nested",
     "MODULE cell(left)\n"
     "VAR v : boolean;\n"
     "ASSIGN next(v) := left;\n"
     "LTLSPEC NAME stable := G (v -> F v)\n"
     "MODULE pair(a)\n"
     "VAR first : cell(a); second : cell(first.v);\n"
     "MODULE main\n"
     "VAR src : boolean; p : pair(src); q : pair(!src);\n"},
};

class HrcFlattenerTest : public ModelTest {
protected:
  std::string printed(node_ptr n) { return print(n); }

  // The conjuncts of an AND tree, printed and sorted.
  std::vector<std::string> conjuncts(node_ptr e) {
    std::vector<std::string> out;
    std::vector<node_ptr> todo{e};
    while (!todo.empty()) {
      node_ptr n = todo.back();
      todo.pop_back();
      if (n == Nil || node_get_type(n) == TRUEEXP) continue;
      if (node_get_type(n) == AND) {
        todo.push_back(car(n));
        todo.push_back(cdr(n));
        continue;
      }
      out.push_back(printed(n));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // A list entry: an expression, a pair (COMPASSION), or a property
  // kind(CONTEXT(context, body), name).
  std::string entry(node_ptr e) {
    if (e == Nil) return "";
    switch (node_get_type(e)) {
    case CONS:
    case SPEC:
    case LTLSPEC:
    case INVARSPEC:
    case PSLSPEC:
    case COMPUTE:
      return "(" + entry(car(e)) + ", " + entry(cdr(e)) + ")";
    case CONTEXT:
      return printed(car(e)) + " :: " + printed(cdr(e));
    default:
      return printed(e);
    }
  }
  std::vector<std::string> items(node_ptr list) {
    std::vector<std::string> out;
    for (; list != Nil; list = cdr(list))
      out.push_back(entry(car(list)));
    return out;
  }

  // The flat model as text: what two flat hierarchies must agree on.
  std::string summary(FlatHierarchy_ptr h) {
    SymbTable_ptr table = FlatHierarchy_get_symb_table(h);
    MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
    std::vector<std::string> lines;
    Set_t vars = FlatHierarchy_get_vars(h);
    for (Set_Iterator_t i = Set_GetFirstIter(vars); !Set_IsEndIter(i); i = Set_GetNextIter(i)) {
      node_ptr v = Set_GetMember(vars, i);
      char* type = SymbType_sprint(SymbTable_get_var_type(table, v), wff);
      lines.push_back("VAR " + printed(v) + " : " + type);
      std::free(type);
      const int kinds[] = {SMALLINIT, NEXT, 0};
      for (int k : kinds) {
        node_ptr key = k == 0 ? v : NodeMgr_find_node(TesselEnv_nodes(env), k, v, Nil);
        node_ptr a = FlatHierarchy_lookup_assign(h, key);
        if (a != Nil) lines.push_back("ASSIGN " + printed(key) + " := " + printed(a));
      }
    }
    SymbTableIter it;
    SYMB_TABLE_FOREACH(table, it, STT_DEFINE) {
      node_ptr d = SymbTable_iter_get_symbol(table, &it);
      lines.push_back("DEFINE " + printed(d) +
                      " := " + printed(SymbTable_get_define_flatten_body(table, d)));
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const auto& l : lines)
      text += l + "\n";
    const struct {
      const char* name;
      node_ptr section;
    } sections[] = {{"INIT", FlatHierarchy_get_init(h)},
                    {"INVAR", FlatHierarchy_get_invar(h)},
                    {"TRANS", FlatHierarchy_get_trans(h)}};
    for (const auto& s : sections)
      for (const auto& c : conjuncts(s.section))
        text += std::string(s.name) + " " + c + "\n";
    const struct {
      const char* name;
      node_ptr list;
    } lists[] = {{"JUSTICE", FlatHierarchy_get_justice(h)},
                 {"COMPASSION", FlatHierarchy_get_compassion(h)},
                 {"CTL", FlatHierarchy_get_spec(h)},
                 {"LTL", FlatHierarchy_get_ltlspec(h)},
                 {"INVARSPEC", FlatHierarchy_get_invarspec(h)},
                 {"PSL", FlatHierarchy_get_pslspec(h)},
                 {"COMPUTE", FlatHierarchy_get_compute(h)}};
    for (const auto& l : lists)
      for (const auto& i : items(l.list))
        text += std::string(l.name) + " " + i + "\n";
    return text;
  }

  // The hierarchy flattened again into a fresh symbol table.
  std::string reflattened(SymbTable_ptr& fresh) {
    fresh = SymbTable_create(env);
    FlatHierarchy_ptr again = nullptr;
    EXPECT_EQ(0, protect([&] {
                again = HrcToFlatHierarchy(env, TesselEnv_hierarchy(env), fresh, nullptr);
              }))
        << errors_text();
    if (again == nullptr) return "";
    std::string text = summary(again);
    FlatHierarchy_destroy(again);
    return text;
  }

  std::string dump(int format) {
    char* buf = nullptr;
    std::size_t len = 0;
    FILE* mem = open_memstream(&buf, &len);
    EXPECT_EQ(0, Hrc_dump_model(env, format, mem, false, true)) << errors_text();
    std::string text(buf, len); // the dump closed the stream
    std::free(buf);
    return text;
  }
};

TEST_F(HrcFlattenerTest, HierarchyFlattensAsTheParseTreeDoes) {
  for (const auto& m : MODELS) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(read_model(m.text));
    const std::string expected = summary(fh);
    ASSERT_NE(expected, "");
    SymbTable_ptr fresh = nullptr;
    EXPECT_EQ(reflattened(fresh), expected);
    SymbTable_destroy(fresh);
    TesselCore_reset(env);
  }
}

TEST_F(HrcFlattenerTest, ModelLanguageDumpReadBackFlattensTheSame) {
  for (const auto& m : MODELS) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(read_model(m.text));
    const std::string expected = summary(fh);
    const std::string text = dump(HRC_DUMP_FORMAT_SMV);
    TesselCore_reset(env);
    ASSERT_TRUE(read_model(text)) << text;
    EXPECT_EQ(summary(fh), expected) << text;
    // Dumping the model read back writes the same text.
    EXPECT_EQ(dump(HRC_DUMP_FORMAT_SMV), text);
    TesselCore_reset(env);
  }
}

TEST_F(HrcFlattenerTest, APropertyNamedTwiceInOneInstanceIsRefused) {
  ASSERT_TRUE(read_model("MODULE main\nVAR x : boolean;\nLTLSPEC NAME p := G x\n"));
  HrcNode_ptr root = TesselEnv_hierarchy(env);
  Oiter first = HrcNode_get_ltl_properties_iter(root);
  node_ptr twin = NodeMgr_new_node(nodes, LTLSPEC, car(static_cast<node_ptr>(Oiter_element(first))),
                                   cdr(static_cast<node_ptr>(Oiter_element(first))));
  HrcNode_add_ltl_property_expr(root, twin);
  SymbTable_ptr fresh = SymbTable_create(env);
  EXPECT_NE(0, protect([&] { HrcToFlatHierarchy(env, root, fresh, nullptr); }));
  EXPECT_NE(errors_text().find("Property named p already declared"), std::string::npos);
  SymbTable_destroy(fresh);
  NodeMgr_free_node(nodes, twin);
}

TEST_F(HrcFlattenerTest, PopulatingDeclaresSymbolsOnlyAndAgainWithUpdatesAllowed) {
  ASSERT_TRUE(read_model(MODELS[0].text));
  SymbTable_ptr fresh = SymbTable_create(env);
  HrcFlattener_ptr f = HrcFlattener_create(env, TesselEnv_hierarchy(env), fresh, nullptr);
  EXPECT_EQ(0, protect([&] { HrcFlattener_populate_symbol_table(f); })) << errors_text();
  EXPECT_EQ(HrcFlattener_get_flat_hierarchy(f), nullptr);
  SymbLayer_ptr layer = HrcFlattener_get_symbol_layer(f);
  EXPECT_STREQ(SymbLayer_get_name(layer), "model");
  const int symbols = SymbLayer_get_symbols_num(layer);
  EXPECT_GT(symbols, 0);
  EXPECT_TRUE(SymbTable_is_symbol_define(fresh, expr("a.at_top")));

  // Again: without updates every symbol is a redefinition; with them
  // nothing new is declared.
  EXPECT_NE(0, protect([&] { HrcFlattener_populate_symbol_table(f); }));
  EXPECT_NE(errors_text().find("multiple declaration"), std::string::npos);
  HrcFlattener_allow_symb_table_update(f);
  EXPECT_EQ(0, protect([&] { HrcFlattener_populate_symbol_table(f); })) << errors_text();
  EXPECT_EQ(SymbLayer_get_symbols_num(layer), symbols);
  HrcFlattener_destroy(f);
  SymbTable_destroy(fresh);
}

} // namespace

// The machine part of a summary, with the right sides of assignments left
// out (properties keep their instance context only in the hierarchy).
static std::string assigned_only(const std::string& summary) {
  std::string out, line;
  for (char ch : summary) {
    if (ch != '\n') {
      line += ch;
      continue;
    }
    if (line.rfind("ASSIGN ", 0) == 0) line = line.substr(0, line.find(" := "));
    for (const char* kind : {"VAR ", "DEFINE ", "ASSIGN ", "INIT ", "INVAR ", "TRANS "})
      if (line.rfind(kind, 0) == 0) out += line + "\n";
    line.clear();
  }
  return out;
}

TEST_F(HrcFlattenerTest, WrittenFlatModelReadsBackAsTheSameFlatModel) {
  for (const auto& m : MODELS) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(read_model(m.text));
    SymbTable_ptr fresh = SymbTable_create(env);
    HrcFlattener_ptr f = HrcFlattener_create(env, TesselEnv_hierarchy(env), fresh, nullptr);
    char* buf = nullptr;
    std::size_t len = 0;
    FILE* mem = open_memstream(&buf, &len);
    EXPECT_EQ(0, protect([&] {
                HrcFlattener_flatten_hierarchy(f);
                HrcFlattener_write_flatten_model(f, mem);
              }))
        << errors_text();
    std::fclose(mem);
    const std::string text(buf, len);
    std::free(buf);
    const std::string expected = summary(HrcFlattener_get_flat_hierarchy(f));
    FlatHierarchy_destroy(HrcFlattener_get_flat_hierarchy(f));
    HrcFlattener_destroy(f);
    SymbTable_destroy(fresh);
    TesselCore_reset(env);
    ASSERT_TRUE(read_model(text)) << text;
    // The writer expands defines in assignments: assignments are compared
    // by what they assign.
    EXPECT_EQ(assigned_only(summary(fh)), assigned_only(expected)) << text;
    TesselCore_reset(env);
  }
}
