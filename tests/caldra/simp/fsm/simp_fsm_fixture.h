// A started framework with a model read and built, and the text of a model
// written by one of the simplifiers.
#pragma once

#include "../../compile/caldra_env_fixture.h"

#include "caldra/core/simp/fsm/ModelSimplifierAssign.h"
#include "caldra/core/simp/fsm/ModelSimplifierExpr.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"

#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/Logger.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

class SimpFsmTest : public CaldraEnvTest {
public:
  // Reads and builds the model ("go").
  void build(const std::string& model) { ASSERT_EQ(run(model, "go"), 0) << printed(); }
  SexpFsm_ptr fsm() { return TesselEnv_sexp_fsm(env); }

  // Reads the model afresh and checks its properties; name -> verdict.
  std::map<std::string, std::string> verdicts(const std::string& model, std::string* error) {
    Cmd_CommandExecute(env, "reset");
    if (run(model, "go") != 0) {
      *error = printed();
      return {};
    }
    Cmd_CommandExecute(env, "check_ctlspec; check_ltlspec; check_invar");
    printed();
    std::map<std::string, std::string> r;
    PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
    for (int i = 0; i < PropDbAccessor_get_size(dba); ++i) {
      Prop_ptr p = PropDbAccessor_get_prop_at_index(dba, i);
      if (Prop_get_name(p) == Nil) continue;
      r[wff(Prop_get_name(p))] = Prop_get_status_as_string(p);
    }
    return r;
  }
  // The names of the symbol table's layers, in order.
  std::vector<std::string> layers() {
    std::vector<std::string> names;
    NodeList_ptr l = SymbTable_get_layers(st());
    for (ListIter_ptr i = NodeList_get_first_iter(l); !ListIter_is_end(i); i = ListIter_get_next(i))
      names.push_back(
          SymbLayer_get_name(reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(l, i))));
    return names;
  }
  // What the writer puts in a file.
  static std::string written(const std::function<void(FILE*)>& write) {
    FILE* f = std::tmpfile();
    write(f);
    std::rewind(f);
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;)
      s += static_cast<char>(c);
    std::fclose(f);
    return s;
  }
  struct ExprOptions {
    bool defines = true;
    bool inlining = true;
    bool rewriting = false;
  };
  // What the environment's logger writes while fn runs.
  std::string logged(const std::function<void()>& fn) {
    char* buf = nullptr;
    std::size_t len = 0;
    FILE* sink = open_memstream(&buf, &len);
    Logger_ptr mine = Logger_create(sink);
    void* theirs = TesselEnv_set_or_replace_value(env, ENV_LOGGER, mine);
    fn();
    TesselEnv_set_or_replace_value(env, ENV_LOGGER, theirs);
    Logger_destroy(mine);
    std::string text(buf, len);
    std::free(buf);
    return text;
  }

  // The model written by the assignment-based simplifier.
  std::string simplify_assign(bool first_state, bool simplify) {
    return written([&](FILE* f) {
      EXPECT_EQ(ModelSimplifierAssign_SimplifyAndWriteModel(env, fsm(), f, first_state, simplify),
                0);
    });
  }

  // The new language and sections, one per line: "VAR x", "FROZENVAR f",
  // "IVAR i", "DEFINE x := e", "CONSTANT c", then "INIT: e", "TRANS: e",
  // "INVAR: e" and each property as "KIND name: e", in list order.
  std::string describe(SymbTable_ptr table, FlatHierarchy_ptr h) {
    std::string r;
    SymbLayer_ptr layer = SymbTable_get_layer(table, "model");
    SymbLayerIter it;
    for (SymbLayer_gen_iter(layer, &it, STT_ALL); !SymbLayer_iter_is_end(layer, &it);
         SymbLayer_iter_next(layer, &it)) {
      node_ptr n = SymbLayer_iter_get_symbol(layer, &it);
      if (SymbTable_is_symbol_frozen_var(table, n)) {
        r += "FROZENVAR " + wff(n);
      } else if (SymbTable_is_symbol_input_var(table, n)) {
        r += "IVAR " + wff(n);
      } else if (SymbTable_is_symbol_var(table, n)) {
        r += "VAR " + wff(n);
      } else if (SymbTable_is_symbol_define(table, n)) {
        r += "DEFINE " + wff(n) + " := " + wff(SymbTable_get_define_body(table, n));
      } else if (SymbTable_is_symbol_constant(table, n)) {
        r += "CONSTANT " + wff(n);
      } else {
        r += "OTHER " + wff(n);
      }
      r += "\n";
    }
    const struct {
      const char* name;
      node_ptr e;
    } sections[] = {{"INIT", FlatHierarchy_get_init(h)},
                    {"TRANS", FlatHierarchy_get_trans(h)},
                    {"INVAR", FlatHierarchy_get_invar(h)}};
    for (const auto& s : sections)
      r += std::string(s.name) + ": " + wff(s.e) + "\n";
    const struct {
      const char* name;
      node_ptr list;
    } lists[] = {{"SPEC", FlatHierarchy_get_spec(h)},
                 {"LTLSPEC", FlatHierarchy_get_ltlspec(h)},
                 {"INVARSPEC", FlatHierarchy_get_invarspec(h)},
                 {"PSLSPEC", FlatHierarchy_get_pslspec(h)}};
    for (const auto& l : lists) {
      for (node_ptr c = l.list; c != Nil; c = cdr(c)) {
        node_ptr body = car(car(c));
        if (node_get_type(body) == CONTEXT) body = cdr(body);
        r += std::string(l.name) + " " + (cdr(car(c)) == Nil ? "-" : wff(cdr(car(c)))) + ": " +
             wff(body) + "\n";
      }
    }
    return r;
  }

  // The model simplified by the expression-based simplifier and written; the
  // description of the result in *description.
  std::string simplify_expr(const ExprOptions& o, std::string* description = nullptr) {
    ModelSimplifierExpr_ptr ms = ModelSimplifierExpr_create(fsm());
    if (!o.defines) ModelSimplifierExpr_disable_defines(ms);
    if (!o.inlining) ModelSimplifierExpr_disable_defines_inlining(ms);
    if (o.rewriting) ModelSimplifierExpr_enable_property_rewriting(ms);
    ModelSimplifierExpr_prepare(ms);
    ModelSimplifierExpr_simplify_model(ms);
    if (description != nullptr) {
      *description = describe(ModelSimplifierExpr_get_simplified_symbol_table(ms),
                              ModelSimplifierExpr_get_simplified_hierarchy(ms));
    }
    std::string text =
        written([&](FILE* f) { EXPECT_EQ(ModelSimplifierExpr_write_simplified_model(ms, f), 0); });
    ModelSimplifierExpr_clean(ms);
    ModelSimplifierExpr_destroy(ms);
    return text;
  }
};
