// Placing the variables of layers committed after the model: the encoder
// places a commit of variables outside every ordering group from what it
// keeps of the committed ones; the same session placed by walking every
// committed variable at each commit must end with the same variable order
// after every step, over every order kind, models with Booleans before or
// after scalars, with and without the static order's groups, and layers
// committed at the top, the bottom or in between, removed and committed
// again, and layers committed one after another as monitors add them; and
// beside copies of the encoder that share its manager, every index of the
// encoder keeps one name.
#include "tessel/core/cinit/TesselCore.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/enc/enc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Case {
  int order;
  const char* model;
  bool heuristics;
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << Enc_vars_ord_to_string(c.order) << ", "
            << (std::string(c.model).find("VAR a") != std::string::npos ? "Booleans first"
                                                                        : "scalars first")
            << (c.heuristics ? ", static groups" : "");
}

// One session of the tool's encoders: the model read, flattened and
// committed, then rounds of layers committed and removed; the order after
// each step, one line per step.
class Session {
public:
  Session(const Case& c, bool whole_walk) {
    TesselCore_init_data();
    env = TesselEnv_create();
    TesselCore_init(env, nullptr, 0);
    OptsHandler_ptr opts = TesselEnv_options(env);
    set_vars_order_type(opts, c.order);
    set_bdd_static_order_heuristics(opts, c.heuristics ? BDD_STATIC_ORDER_HEURISTICS_BASIC
                                                       : BDD_STATIC_ORDER_HEURISTICS_NONE);
    char path[] = "/tmp/wardex_placementXXXXXX";
    const int fd = mkstemp(path);
    const std::string text = c.model;
    ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    ok = ok && ErrorMgr_protect(TesselEnv_errors(env), [&] {
                 ok = Parser_ReadSMVFromFile(env, path) == 0 &&
                      CompileFlatten_flatten_smv(env, false) == 0;
               }) == 0;
    unlink(path);
    if (!ok) return;
    st = TesselEnv_symb_table(env);
    Enc_init_bool_encoding(env);
    benc = TesselEnv_bool_enc(env);
    BaseEnc_commit_layer(BASE_ENC(benc), "model");
    Enc_init_bdd_encoding(env, nullptr);
    enc = TesselEnv_bdd_enc(env);
    enc->whole_walk_only = whole_walk;
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    record("model");
  }
  ~Session() {
    TesselCore_quit(env);
    TesselEnv_destroy(env);
    TesselCore_free_data();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Rounds of a layer each (commit_round), at the top, the bottom or the
  // default place; the layer of two rounds before is removed after each.
  void rounds() {
    const LayerInsertPolicy places[] = {SYMB_LAYER_POS_DEFAULT, SYMB_LAYER_POS_BOTTOM,
                                        SYMB_LAYER_POS_TOP, SYMB_LAYER_POS_DEFAULT};
    for (int r = 0; r < 8; ++r) {
      commit_round(r, places[r % 4]);
      if (r >= 2) {
        const std::string old = "round" + std::to_string(r - 2);
        BaseEnc_remove_layer(BASE_ENC(enc), old.c_str());
        BaseEnc_remove_layer(BASE_ENC(benc), old.c_str());
        SymbTable_remove_layer(st, SymbTable_get_layer(st, old.c_str()));
        record("remove " + old);
      }
    }
  }

  // Rounds of layers, as monitors add them, none removed: each commit after
  // the first reshuffle is placed from what the encoder kept of the one
  // before.
  void chain() {
    for (int r = 0; r < 10; ++r)
      commit_round(r, SYMB_LAYER_POS_DEFAULT);
  }

  // Copies of the encoder (as the SMT monitor's sides are made) commit
  // layers of their own in their tables, then the encoder commits rounds;
  // each round ends with a line naming the variables of the encoder whose
  // index it gives another name (none when every index has one name).
  void copies_then_rounds() {
    std::vector<BddEnc_ptr> copies;
    for (int k = 0; k < 2; ++k) {
      BddEnc_ptr copy = BddEnc_copy(enc);
      SymbTable_ptr cst = BaseEnc_get_symb_table(BASE_ENC(copy));
      const std::string lname = "side" + std::to_string(k);
      SymbLayer_ptr l = SymbTable_create_layer(cst, lname.c_str(), SYMB_LAYER_POS_TOP);
      for (int v = 0; v < 3; ++v)
        SymbLayer_declare_state_var(l, name(lname + "_" + std::to_string(v)),
                                    SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
      BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(copy))),
                           lname.c_str());
      BaseEnc_commit_layer(BASE_ENC(copy), lname.c_str());
      copies.push_back(copy);
    }
    for (int r = 0; r < 4; ++r) {
      commit_round(r, SYMB_LAYER_POS_DEFAULT);
      steps.push_back("shared indices:" + shared_indices());
    }
    for (BddEnc_ptr copy : copies) {
      SymbTable_ptr cst = BaseEnc_get_symb_table(BASE_ENC(copy));
      BoolEnc_ptr cbenc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(copy));
      BddEnc_destroy(copy);
      BoolEnc_destroy(cbenc);
      SymbTable_destroy(cst);
    }
  }

  TesselEnv_ptr env = nullptr;
  SymbTable_ptr st = nullptr;
  BoolEnc_ptr benc = nullptr;
  BddEnc_ptr enc = nullptr;
  bool ok = false;
  std::vector<std::string> steps;

private:
  // The variables of the encoder whose index it gives another name.
  std::string shared_indices() {
    std::vector<std::string> names;
    BddEncCache_for_each_boolean_var(enc->cache, [&](node_ptr n, int index) {
      if (BddEnc_get_var_name_from_index(enc, index) == n) return;
      char* text = sprint_node(TesselEnv_wff_printer(env), n);
      names.push_back(std::string(" ") + text);
      std::free(text);
    });
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names)
      out += n;
    return out;
  }
  // Commits round r's layer: Booleans of each kind, a scalar and a word, by
  // turns.
  void commit_round(int r, LayerInsertPolicy place) {
    const std::string lname = "round" + std::to_string(r);
    SymbLayer_ptr l = SymbTable_create_layer(st, lname.c_str(), place);
    const std::string p = "r" + std::to_string(r) + "_";
    SymbLayer_declare_state_var(l, name(p + "a"), SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
    if (r % 2 == 0) {
      SymbLayer_declare_input_var(l, name(p + "i"), SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
      SymbLayer_declare_state_var(l, name(p + "b"), SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
    }
    if (r % 3 != 2) {
      node_ptr values = Nil;
      NodeMgr_ptr nm = TesselEnv_nodes(env);
      for (int v = 5; v >= 0; --v)
        values = NodeMgr_find_node(nm, CONS, NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(v), Nil),
                                   values);
      SymbLayer_declare_state_var(l, name(p + "e"), SymbType_create(env, SYMB_TYPE_ENUM, values));
    }
    if (r % 4 == 1) {
      SymbLayer_declare_state_var(
          l, name(p + "w"),
          SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD,
                          NodeMgr_find_node(TesselEnv_nodes(env), NUMBER, NODE_FROM_INT(3), Nil)));
    }
    BaseEnc_commit_layer(BASE_ENC(benc), lname.c_str());
    BaseEnc_commit_layer(BASE_ENC(enc), lname.c_str());
    record("commit " + lname);
  }
  node_ptr name(const std::string& s) {
    NodeMgr_ptr nm = TesselEnv_nodes(env);
    return NodeMgr_find_node(
        nm, DOT, Nil,
        NodeMgr_find_node(
            nm, ATOM, NODE_PTR(UStringMgr_find_string(TesselEnv_strings(env), s.c_str())), Nil));
  }
  // The names at the levels of the manager, with their indices.
  void record(const std::string& step) {
    DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
    std::string line = step + ":";
    for (int level = 0; level < dd_get_size(dd); ++level) {
      const int index = dd_get_index_at_level(dd, level);
      node_ptr n = BddEnc_get_var_name_from_index(enc, index);
      line += " " + std::to_string(index) + "=";
      if (n != Nil) {
        char* s = sprint_node(TesselEnv_wff_printer(env), n);
        line += s;
        std::free(s);
      }
    }
    steps.push_back(line);
  }
};

class BddEncPlacementTest : public ::testing::TestWithParam<Case> {};

// The steps of the session placed by the whole walk and placed by default.
void expect_same_steps(const Case& c, void (Session::*steps)()) {
  std::vector<std::string> expected, actual;
  {
    Session s(c, true);
    ASSERT_TRUE(s.ok);
    (s.*steps)();
    expected = s.steps;
  }
  {
    Session s(c, false);
    ASSERT_TRUE(s.ok);
    (s.*steps)();
    actual = s.steps;
  }
  ASSERT_EQ(expected.size(), actual.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i], actual[i]);
  }
}

TEST_P(BddEncPlacementTest, CommitsPlaceAsTheWholeWalkDoes) {
  expect_same_steps(GetParam(), &Session::rounds);
}

TEST_P(BddEncPlacementTest, ChainedCommitsPlaceAsTheWholeWalkDoes) {
  expect_same_steps(GetParam(), &Session::chain);
}

// Copies share the manager and reshuffle it: the encoder's later commits
// never put a new variable on an index it already names.
TEST_P(BddEncPlacementTest, CommitsBesideCopiesGiveEveryIndexOneName) {
  Session s(GetParam(), false);
  ASSERT_TRUE(s.ok);
  s.copies_then_rounds();
  for (const std::string& step : s.steps)
    if (step.rfind("shared indices:", 0) == 0) {
      EXPECT_EQ("shared indices:", step);
    }
}

const char* const kBooleansFirst = "MODULE main\n"
                                   "VAR a : boolean; b : boolean; x : 0..5; y : {p, q, r};\n"
                                   "    w : unsigned word[3];\n"
                                   "IVAR i : boolean; j : 0..2;\n"
                                   "FROZENVAR f : boolean;\n"
                                   "TRANS next(x) = (x + 1) mod 6 & (a -> next(b) = i)\n";
const char* const kScalarsFirst = "MODULE main\n"
                                  "VAR x : 0..5; y : {p, q, r}; a : boolean; b : boolean;\n"
                                  "IVAR j : 0..2; i : boolean;\n"
                                  "TRANS next(x) = (x + 1) mod 6\n";

std::vector<Case> cases() {
  std::vector<Case> r;
  for (int order = VARS_ORD_INPUTS_BEFORE; order <= VARS_ORD_TOPOLOGICAL_BI; ++order)
    for (const char* model : {kBooleansFirst, kScalarsFirst})
      for (bool heuristics : {false, true})
        r.push_back({order, model, heuristics});
  return r;
}

INSTANTIATE_TEST_SUITE_P(OrdersModelsAndGroups, BddEncPlacementTest, ::testing::ValuesIn(cases()));

} // namespace
