// The BDD encoder over small models read and flattened as the tool does:
// placement of state, input and frozen bits, reuse of freed indices, the
// reshuffle, evaluation of expressions into BDDs and back, the deferred and
// reported errors of evaluation, and the cubes, masks, counts and picks.
#include "../compile/model_fixture.h"
#include "enc_fixture.h"

#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bdd/OrdGroups.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/utils/UStringMgr.h"

#include <algorithm>
#include <utility>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The state variables take 1 + 1 + 2 + 3 + 4 + 4 = 15 bits. The five values of e leave three of
// its eight codes redundant, while x uses all four of its codes.
const char* const MODEL = "MODULE main\n"
                          "VAR b : boolean; c : boolean; x : 0..3;\n"
                          "    e : {a1, a2, a3, a4, a5};\n"
                          "    w : unsigned word[4]; s : signed word[4];\n"
                          "IVAR i : boolean;\n"
                          "FROZENVAR f : boolean;\n"
                          "DEFINE d := x + 1; big := x = 3 & w > 0ud4_7;\n";

// A test calls load before it touches enc or benc. The Boolean encoder comes first in each commit
// and last in each removal, since the BDD encoder is built on top of it.
class BddEncTest : public ModelTest {
protected:
  BddEncTest() {
    // mkdtemp writes the chosen name into its argument, so this has to be a writable array and not
    // a string literal.
    char templ[] = "/tmp/bdd_enc_testXXXXXX";
    dir = mkdtemp(templ);
    st = TesselEnv_symb_table(env);
  }
  ~BddEncTest() override {
    // The BDD encoder was created over the Boolean one and goes first. Both pointers are null in a
    // test that ends before load has created them.
    if (enc != nullptr) BddEnc_destroy(enc);
    if (benc != nullptr) BoolEnc_destroy(benc);
    std::system(("rm -rf '" + dir + "'").c_str());
  }

  // Reads and flattens the model into the layer "model", then commits it
  // to a Boolean and a BDD encoder (with the ordering file's groups when an
  // order is given).
  void load(const char* text = MODEL, const char* order = nullptr) {
    std::string path = dir + "/m.smv";
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before the parser opens the file.
    std::ofstream(path) << text;
    // protect turns an error raised by the parser or the flattener into a nonzero status, which is
    // then shown together with the collected messages.
    ASSERT_EQ(0, protect([&] {
                ASSERT_EQ(0, Parser_ReadSMVFromFile(env, path.c_str()));
                ASSERT_EQ(0, CompileFlatten_flatten_smv(env, true));
              }))
        << errors_text();
    benc = BoolEnc_create(st);
    // Committing here first creates the bits of x, e, w and s in a layer of their own. The
    // ordering file, which names bits such as x.0, is parsed after that.
    BaseEnc_commit_layer(BASE_ENC(benc), "model");
    OrdGroups_ptr groups = nullptr;
    if (order != nullptr) {
      std::string order_path = dir + "/m.ord";
      std::ofstream(order_path) << order;
      groups = enc_utils_parse_ordering_file(env, order_path.c_str(), benc);
    }
    enc = BddEnc_create(st, benc, TesselEnv_dd_vars(env), groups);
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
  }

  // Nodes are shared: asking again for the same kind and children yields the same pointer. The
  // tests rely on this when they compare names with EXPECT_EQ.
  node_ptr bit(node_ptr v, int i) { return NodeMgr_find_node(nodes, BIT, v, NODE_FROM_INT(i)); }

  // The caller owns the returned diagram and frees it with bdd_free.
  bdd_ptr to_bdd(node_ptr e) { return BddEnc_expr_to_bdd(enc, e, Nil); }
  int index_of(node_ptr n) { return BddEnc_get_var_index_from_name(enc, n); }
  // The index identifies a variable for good, while the level is its present place in the order
  // and changes with a reshuffle or a reordering.
  int level_of(node_ptr n) { return dd_get_level_at_index(dd, index_of(n)); }
  node_ptr next(node_ptr n) { return NodeMgr_find_node(nodes, NEXT, n, Nil); }
  // A new layer with Boolean variables of one kind, committed to both encoders.
  void add_layer(const char* lname, const std::vector<const char*>& vars, bool input) {
    SymbLayer_ptr l = SymbTable_create_layer(st, lname, SYMB_LAYER_POS_BOTTOM);
    for (const char* v : vars) {
      SymbType_ptr t = SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil);
      if (input) {
        SymbLayer_declare_input_var(l, name(v), t);
      } else {
        SymbLayer_declare_state_var(l, name(v), t);
      }
    }
    BaseEnc_commit_layer(BASE_ENC(benc), lname);
    BaseEnc_commit_layer(BASE_ENC(enc), lname);
  }
  void drop_layer(const char* lname) {
    // The reverse of add_layer: the BDD encoder lets go before the Boolean one, and the symbols
    // leave the table when neither encoder uses them any more.
    BaseEnc_remove_layer(BASE_ENC(enc), lname);
    BaseEnc_remove_layer(BASE_ENC(benc), lname);
    SymbTable_remove_layer(st, SymbTable_get_layer(st, lname));
  }

  std::string dir;
  BoolEnc_ptr benc = nullptr;
  BddEnc_ptr enc = nullptr;
};

TEST_F(BddEncTest, StateBitsTakeAdjacentLevelsAndRenameIntoNextOnes) {
  load();
  // The count includes the next-state bits, hence 2 * 15 = 30. Input and frozen bits have no next
  // copy and count once.
  EXPECT_EQ(2 * (2 + 2 + 3 + 4 + 4), enc->state_bits_num); // b c x e w s
  EXPECT_EQ(1, enc->input_bits_num);
  EXPECT_EQ(1, enc->frozen_bits_num);
  // The arrays hold current bits without their next ones: 15 state bits, 16 with f, and 17 with f
  // and i.
  EXPECT_EQ(enc->state_bits_num / 2, static_cast<int>(enc->state_vars.size()));
  EXPECT_EQ(enc->state_bits_num / 2 + 1, static_cast<int>(enc->state_frozen_vars.size()));
  EXPECT_EQ(enc->state_bits_num / 2 + 2, static_cast<int>(enc->all_vars.size()));
  SymbLayer_ptr bool_layer = SymbTable_get_layer(st, "model_bool");
  // b and c are Booleans and stand for their own bits, so they are not in the layer of generated
  // bits and are put in by hand.
  std::vector<node_ptr> state = {name("b"), name("c")};
  SymbLayerIter it;
  SYMB_LAYER_FOREACH(bool_layer, it, STT_STATE_VAR) {
    state.push_back(SymbLayer_iter_get_symbol(bool_layer, &it));
  }
  std::vector<bool> used(static_cast<std::size_t>(dd_get_size(dd)), false);
  for (node_ptr v : state) {
    SCOPED_TRACE(print(v));
    // A next bit sits directly below its current bit. This keeps the renaming between the two a
    // local change in the diagram.
    EXPECT_EQ(level_of(v) + 1, level_of(next(v)));
    EXPECT_GT(level_of(v), 0);
    EXPECT_EQ(v, BddEnc_get_var_name_from_index(enc, index_of(v)));
    EXPECT_EQ(next(v), BddEnc_get_var_name_from_index(enc, index_of(next(v))));
    bdd_ptr cur = to_bdd(v);
    bdd_ptr nxt = to_bdd(next(v));
    bdd_ptr renamed = BddEnc_state_var_to_next_state_var(enc, cur);
    bdd_ptr back = BddEnc_next_state_var_to_state_var(enc, nxt);
    // Diagrams are canonical, so the renamed one must be the same pointer as the one built from
    // next(v), and likewise on the way back.
    EXPECT_EQ(nxt, renamed);
    EXPECT_EQ(cur, back);
    for (bdd_ptr b : {cur, nxt, renamed, back})
      bdd_free(dd, b);
  }
  for (node_ptr v : {name("i"), name("f")}) {
    bdd_ptr b = to_bdd(v);
    // Input and frozen variables have no next counterpart, so renaming leaves their diagrams as
    // they are. The result still carries a reference of its own and is freed separately.
    bdd_ptr r = BddEnc_state_var_to_next_state_var(enc, b);
    EXPECT_EQ(b, r) << print(v);
    bdd_free(dd, b);
    bdd_free(dd, r);
  }
}

TEST_F(BddEncTest, FreedIndicesAreReusedAndNamesCleared) {
  load();
  add_layer("extra", {"p", "q", "r"}, true);
  // The indices are read before the layer goes, because afterwards its names no longer lead to
  // them.
  std::vector<int> freed = {index_of(name("p")), index_of(name("q")), index_of(name("r"))};
  const int size = dd_get_size(dd);
  drop_layer("extra");
  for (int index : freed) {
    EXPECT_EQ(Nil, BddEnc_get_var_name_from_index(enc, index));
    // The variable stays in the store after its layer is gone; it has merely lost its name and
    // waits to be used again.
    EXPECT_TRUE(BddEnc_has_var_at_index(enc, index));
  }
  EXPECT_EQ(1, enc->input_bits_num);
  add_layer("again", {"u", "v", "t"}, true);
  std::vector<int> reused = {index_of(name("u")), index_of(name("v")), index_of(name("t"))};
  // Reuse may hand the indices out in another order, so the two lists are compared as sets. Three
  // inputs need exactly the three freed indices, which leaves the store's size unchanged and no
  // gap behind.
  std::sort(freed.begin(), freed.end());
  std::sort(reused.begin(), reused.end());
  EXPECT_EQ(freed, reused);
  EXPECT_EQ(size, dd_get_size(dd));
  EXPECT_TRUE(enc->index_gaps.empty());
}

// Layers removed in any order, and freed indices taken again by a later
// layer: each minterm array keeps exactly its other entries, in the order
// they were registered.
TEST_F(BddEncTest, LayerRemovalsInAnyOrderKeepTheOtherMintermEntriesInOrder) {
  load();
  struct Layer {
    const char* name;
    std::vector<const char*> vars;
    bool input;
  };
  const std::vector<Layer> layers = {
      {"l0", {"a0", "a1"}, false},       {"l1", {"b0"}, true},
      {"l2", {"c0", "c1", "c2"}, false}, {"l3", {"d0", "d1"}, true},
      {"l4", {"e0", "e1"}, false},       {"l5", {"g0"}, false},
      {"l6", {"h0", "h1"}, false},       {"l7", {"k0", "k1", "k2"}, true}};
  auto arrays = [this]() {
    return std::vector<std::vector<bdd_ptr>*>{&enc->input_vars,        &enc->state_vars,
                                              &enc->next_vars,         &enc->frozen_vars,
                                              &enc->state_frozen_vars, &enc->all_vars};
  };
  // The entries are compared by variable index, which stays meaningful when a removal shifts
  // positions in the arrays.
  auto indices = [this](const std::vector<bdd_ptr>& a) {
    std::vector<int> r;
    for (bdd_ptr b : a)
      r.push_back(bdd_index(dd, b));
    return r;
  };
  auto drop = [&](const Layer& l) {
    std::vector<int> gone;
    for (const char* v : l.vars) {
      // Collected before the removal clears the names. A state variable owns two indices, its
      // current and its next one; an input owns one.
      gone.push_back(index_of(name(v)));
      if (!l.input) gone.push_back(index_of(next(name(v))));
    }
    // The expected arrays are the present ones with the dropped indices filtered out, so any swap
    // of an entry into a hole would show up as a wrong order.
    std::vector<std::vector<int>> expected;
    for (std::vector<bdd_ptr>* a : arrays()) {
      expected.push_back({});
      for (int index : indices(*a))
        if (std::find(gone.begin(), gone.end(), index) == gone.end())
          expected.back().push_back(index);
    }
    drop_layer(l.name);
    for (std::size_t k = 0; k < expected.size(); ++k)
      EXPECT_EQ(expected[k], indices(*arrays()[k])) << "array " << k << " after " << l.name;
  };
  for (const Layer& l : layers)
    add_layer(l.name, l.vars, l.input);
  // These four free 2 + 4 + 4 + 6 = 16 indices. The two layers added next need 8 + 2 = 10, so they
  // can be placed in the holes, and index order need not match the order of registration from then
  // on.
  for (int k : {3, 0, 6, 2})
    drop(layers[static_cast<std::size_t>(k)]);
  add_layer("again", {"m0", "m1", "m2", "m3"}, false);
  add_layer("inputs", {"n0", "n1"}, true);
  for (int k : {7, 1, 5, 4})
    drop(layers[static_cast<std::size_t>(k)]);
  drop({"again", {"m0", "m1", "m2", "m3"}, false});
  drop({"inputs", {"n0", "n1"}, true});
}

// Layers committed and removed in turn, each with another function of its
// variables evaluated (the model's part the same each time): the encoder
// lets go of the diagrams made over a layer with the layer, so the store's
// live nodes do not grow with the number of layers (the first one leaves
// what every later one does, once the dead nodes are collected), and the
// model's own expressions are evaluated as before.
TEST_F(BddEncTest, LayersComingAndGoingLeaveNoDiagramsBehind) {
  load();
  DdManager* raw = DDMgr_get_dd_manager(dd);
  node_ptr model_expr = expr("b & x = 2");
  // The model's expression is evaluated before the first round so that what the encoder keeps for
  // it is already part of the first measurement.
  bdd_free(dd, to_bdd(model_expr));
  long after_first = 0;
  for (int round = 0; round < 16; ++round) {
    const std::string layer = "extra" + std::to_string(round);
    add_layer(layer.c_str(), {"p", "q", "u", "v"}, false);
    // The bits of round choose the signs, so the sixteen rounds give sixteen different functions.
    // Round 5, binary 0101, gives (p & !q) | (u & !v & b).
    auto literal = [&](const char* v, int bit) {
      return std::string((round >> bit) & 1 ? "" : "!") + v;
    };
    const std::string text = "(" + literal("p", 0) + " & " + literal("q", 1) + ") | (" +
                             literal("u", 2) + " & " + literal("v", 3) + " & b)";
    // The test drops its own reference at once, so whatever stays alive after this is held by the
    // encoder.
    bdd_free(dd, to_bdd(expr(text.c_str())));
    drop_layer(layer.c_str());
    Cudd_GarbageCollect(raw); // nodes held by dead ones only go too
    if (round == 0) after_first = Cudd_ReadNodeCount(raw);
  }
  // An encoder that kept one diagram per layer would show a higher count after sixteen rounds than
  // after the first.
  EXPECT_EQ(Cudd_ReadNodeCount(raw), after_first);
  bdd_ptr again = to_bdd(model_expr);
  bdd_ptr b = to_bdd(expr("b")), x2 = to_bdd(expr("x = 2"));
  bdd_ptr want = bdd_and(dd, b, x2);
  EXPECT_EQ(again, want);
  for (bdd_ptr f : {want, again, b, x2})
    bdd_free(dd, f);
}

TEST_F(BddEncTest, AnOrderingFilePlacesVariablesInItsOrder) {
  load("MODULE main\nVAR a : boolean; b : boolean; c : boolean; x : 0..3;\nIVAR i : boolean;\n",
       "c\nx.0\ni\na\nx.1\nb\n");
  const std::vector<node_ptr> order = {name("c"), bit(name("x"), 0), name("i"),
                                       name("a"), bit(name("x"), 1), name("b")};
  // The levels need not be consecutive, as next bits lie in between: c is at level 1 and next(c)
  // at level 2, so x.0 comes at level 3 at the earliest.
  for (std::size_t k = 1; k < order.size(); ++k)
    EXPECT_LT(level_of(order[k - 1]), level_of(order[k])) << print(order[k]);
  EXPECT_EQ(1, level_of(name("c")));
}

TEST_F(BddEncTest, NoReshuffleAfterDynamicReorderingOnlyAWarning) {
  load();
  std::string log;
  {
    CapturedLog captured(env);
    OptsHandler_set_int_option_value(opts, "verbose_level", 1);
    // The reordering count is not reset after this, so the commit that follows finds that the
    // order was changed and leaves it alone. The test with forced sifting resets the count and
    // does get its reshuffle.
    dd_reorder(dd, REORDER_SIFT, 0);
    add_layer("extra", {"z"}, false);
    OptsHandler_set_int_option_value(opts, "verbose_level", 0);
    log = captured.text();
  }
  EXPECT_NE(std::string::npos,
            log.find("BddEnc: Warning:\nSkipping reshuffle as dynamic reordering occurred.\n"))
      << log;
  // The new variable stays where it was created: below the model's.
  EXPECT_GT(level_of(name("z")), level_of(bit(name("x"), 1)));
}

TEST_F(BddEncTest, LayersOfConstantsAreCountedPerCommit) {
  load();
  SymbLayer_ptr k = SymbTable_create_layer(st, "consts", SYMB_LAYER_POS_BOTTOM);
  // a2 is also a value of e, so two layers now declare the same constant.
  SymbLayer_declare_constant(k, atom("a2"));
  const int size = dd_get_size(dd);
  BaseEnc_commit_layer(BASE_ENC(benc), "consts");
  BaseEnc_commit_layer(BASE_ENC(enc), "consts");
  // A constant needs a leaf but no variable, so the store does not grow.
  EXPECT_EQ(size, dd_get_size(dd));
  drop_layer("consts");
  // Still declared by the model's layer: its leaf is kept.
  add_ptr leaf = BddEnc_constant_to_add(enc, atom("a2"));
  ASSERT_NE(nullptr, leaf);
  add_free(dd, leaf);
  // Removing the model's layer compacts the minterm arrays and frees its leaf.
  add_layer("extra", {"p"}, true);
  // The model's layer is taken out of the encoders alone and stays in the symbol table, which is
  // why drop_layer is not used. What remains encoded is the single input p.
  BaseEnc_remove_layer(BASE_ENC(enc), "model");
  BaseEnc_remove_layer(BASE_ENC(benc), "model");
  EXPECT_EQ(nullptr, BddEncCache_lookup_constant(enc->cache, atom("a2")));
  EXPECT_EQ(1u, enc->all_vars.size());
  EXPECT_EQ(1u, enc->input_vars.size());
  EXPECT_TRUE(enc->state_vars.empty());
  EXPECT_EQ(0, enc->state_bits_num);
}

TEST_F(BddEncTest, ReorderingLockIsCountedAndRestoredOnEveryWayOut) {
  load();
  // A method is chosen explicitly so that the test can tell whether the lock restores the method
  // as well as the on/off state.
  dd_autodyn_enable(dd, REORDER_WINDOW2);
  auto status = [&] {
    int method = 0;
    const int on = dd_reordering_status(dd, &method);
    return std::make_pair(on, method);
  };
  {
    BddEncReorderingLock outer(enc);
    {
      BddEncReorderingLock inner(enc);
      EXPECT_EQ(0, status().first);
    }
    EXPECT_EQ(0, status().first); // the outer lock still holds
  }
  EXPECT_EQ(std::make_pair(1, static_cast<int>(REORDER_WINDOW2)), status());
  // The error leaves the block without reaching its end. The lock must be undone on that way out
  // too, or reordering would stay off for good.
  EXPECT_EQ(2, protect([&] {
              BddEncReorderingLock lock(enc);
              ErrorMgr_rpterr(errors, "stop");
            }));
  EXPECT_EQ(std::make_pair(1, static_cast<int>(REORDER_WINDOW2)), status());
  EXPECT_EQ(0, enc->reorder_lock_count);
  dd_autodyn_disable(dd);
}

TEST(BddEncGapsTest, FreedIndicesJoinRunsThatEndBelowThem) {
  // Each entry is a first index and a length: {3, 2} stands for 3 and 4. The runs are sorted by
  // first index.
  BddEncGaps gaps = {{3, 2}, {9, 1}};
  // 7 touches neither run, since the first ends at 4 and the other starts at 9, so it becomes a
  // run of its own between them.
  BddEncGaps_add(gaps, 7);
  EXPECT_EQ((BddEncGaps{{3, 2}, {7, 1}, {9, 1}}), gaps);
  BddEncGaps_add(gaps, 8); // neighbouring runs are not merged
  EXPECT_EQ((BddEncGaps{{3, 2}, {7, 2}, {9, 1}}), gaps);
  // 2 lies directly before the run starting at 3, which therefore grows downwards to cover 2, 3
  // and 4.
  BddEncGaps_add(gaps, 2);
  EXPECT_EQ((BddEncGaps{{2, 3}, {7, 2}, {9, 1}}), gaps);
  EXPECT_TRUE(BddEncGaps_take(gaps, 3, 1)); // splits the run
  EXPECT_EQ((BddEncGaps{{2, 1}, {4, 1}, {7, 2}, {9, 1}}), gaps);
  // Taking the last index of {7, 2} shortens it to {7, 1}, and taking 9 removes its run of one
  // altogether.
  EXPECT_TRUE(BddEncGaps_take(gaps, 8, 1));
  EXPECT_TRUE(BddEncGaps_take(gaps, 9, 1));
  EXPECT_EQ((BddEncGaps{{2, 1}, {4, 1}, {7, 1}}), gaps);
  // 5 is in no run, so there is nothing to take and the call says so.
  EXPECT_FALSE(BddEncGaps_take(gaps, 5, 1));
}

TEST_F(BddEncTest, ReshuffleAfterForcedSiftingPreservesEveryFunction) {
  load();
  const char* texts[] = {"b & !c", "x = 2 | e = a3", "w + s[3:0] = 0ud4_5", "big", "i xor f"};
  std::vector<std::pair<node_ptr, bdd_ptr>> kept;
  // The diagrams are built before the reordering and held until the end, so they live through both
  // the sifting and the reshuffle.
  for (const char* t : texts)
    kept.push_back({expr(t), to_bdd(expr(t))});
  dd_reorder(dd, REORDER_SIFT, 0);
  EXPECT_GT(BddEnc_get_reordering_count(enc), 0);
  // With the count back at zero the next commit may reshuffle; otherwise it would skip it with a
  // warning.
  BddEnc_reset_reordering_count(enc);
  EXPECT_EQ(0, BddEnc_get_reordering_count(enc));
  // A Boolean is listed before every bit: the new variable must precede old
  // ones, which reshuffles the whole order.
  add_layer("extra", {"z"}, false);
  EXPECT_LT(level_of(name("z")), level_of(bit(name("x"), 1)));
  EXPECT_EQ(level_of(name("z")) + 1, level_of(next(name("z"))));
  // Without this the evaluation below could return the cached diagrams, and the comparison would
  // say nothing about the new order.
  BddEnc_clean_evaluation_cache(enc);
  for (auto& [e, b] : kept) {
    bdd_ptr again = to_bdd(e);
    EXPECT_EQ(b, again) << print(e);
    bdd_free(dd, again);
    bdd_free(dd, b);
  }
}

TEST_F(BddEncTest, ExpressionsRoundTripThroughBdds) {
  load();
  // Word arithmetic wraps at the width: w + 3 = 1 over four bits holds for w = 14, as 17 mod 16 =
  // 1. The signed shift keeps the sign, so (s >> 1) = -1 holds for s = -1 and s = -2.
  const char* texts[] = {
      "b",
      "!b & c",
      "b -> c",
      "b <-> (c xor b)",
      "x = 2",
      "x < 2 | x >= 3",
      "d = 3",
      "x + 1 = 2",
      "x in {0, 3}",
      "e = a4",
      "e != a1 & e != a5",
      "w = 0ud4_9",
      "w + 0ud4_3 = 0ud4_1",
      "w * 0ud4_3 < 0ud4_4",
      "(w << 1) = 0ud4_12",
      "(w >> 2) = 0ud4_1",
      "s < 0sd4_0",
      "(s >> 1) = -0sd4_1",
      "w[3:2] = 0ud2_2",
      "w / 0ud4_3 = 0ud4_2",
      "w mod 0ud4_3 = 0ud4_1",
      "case b : x = 1; c : e = a2; TRUE : w = 0ud4_0; esac",
      "(b ? x : 3) = 3",
      "next(b) = c",
      "next(x) = x + 1",
      "i & f",
      "TRUE",
      "FALSE",
  };
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    node_ptr e = expr(t);
    bdd_ptr b = nullptr;
    ASSERT_EQ(0, protect([&] { b = to_bdd(e); })) << errors_text();
    // The expression read back may look quite different from e, so it is evaluated again and the
    // diagrams are compared.
    node_ptr back = BddEnc_bdd_to_expr(enc, b);
    ASSERT_NE(Nil, back);
    bdd_ptr again = to_bdd(back);
    EXPECT_EQ(b, again) << print(back);
    bdd_free(dd, b);
    bdd_free(dd, again);
  }
}

TEST_F(BddEncTest, EvaluationErrorsAreReportedOrDeferred) {
  load();
  // The last three cases hold an undefined name whose value cannot matter, on either side of the
  // operator. The failure is carried along as a value and vanishes when the other operand decides
  // the result.
  struct Case {
    const char* text;
    const char* message; // of the reported error; null: no error
  } cases[] = {
      {"w / 0ud4_0 = w", "Division by zero"},
      {"x + 1", "cannot convert non-propositional expression"},
      {"case b : x = 1; esac", "case conditions are not exhaustive"},
      {"FALSE & undefined_y", nullptr},
      {"undefined_y & FALSE", nullptr},
      {"undefined_y | TRUE", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    node_ptr r = Nil;
    ASSERT_EQ(0, Parser_ReadSimpExprFromString(env, c.text, &r));
    node_ptr e = cdr(car(r)); // not flattened: undefined names stay
    // Empties the error text so that the messages found below belong to this case.
    errors_text();
    bdd_ptr b = nullptr;
    const int status = protect([&] { b = BddEnc_expr_to_bdd(enc, e, Nil); });
    if (c.message == nullptr) {
      EXPECT_EQ(0, status) << errors_text();
      if (b != nullptr) bdd_free(dd, b);
    } else {
      EXPECT_EQ(2, status);
      EXPECT_NE(std::string::npos, errors_text().find(c.message));
    }
  }
  // The array of a division by zero holds the failure as leaves.
  AddArray_ptr a = BddEnc_expr_to_addarray(enc, expr("w / 0ud4_0"), Nil);
  EXPECT_EQ(4, AddArray_get_size(a));
  // This entry point returns the failure inside the diagram, whereas the conversion to a BDD above
  // reports the same division as an error.
  EXPECT_EQ(FAILURE, node_get_type(add_value(dd, AddArray_get_n(a, 0))));
  AddArray_destroy(dd, a);
  // Ranges.
  add_ptr one = BddEnc_expr_to_add(enc, NodeMgr_find_node(nodes, TWODOTS, num(1), num(1)), Nil);
  EXPECT_EQ(NodeMgr_find_node(nodes, CONS, num(1), Nil), add_get_leaf(dd, one));
  add_free(dd, one);
  EXPECT_EQ(2, protect([&] {
              BddEnc_expr_to_add(enc, NodeMgr_find_node(nodes, TWODOTS, num(3), num(1)), Nil);
            }));
  EXPECT_NE(std::string::npos, errors_text().find("empty range: 3..1"));
  // eval_num of a variable (not evaluated before): constant required, and
  // the flag is back.
  BddEnc_clean_evaluation_cache(enc);
  EXPECT_EQ(2, protect([&] { BddEnc_eval_num(enc, name("x"), Nil); }));
  std::string text = errors_text();
  EXPECT_NE(std::string::npos, text.find("constant required")) << text;
  EXPECT_NE(std::string::npos, text.find("BddEnc_eval_num: an error occurred during evaluation."))
      << text;
  // The evaluation was left through an error, so the flag has to be cleared on that path as well;
  // if it stayed set, later evaluations of plain variables would fail.
  EXPECT_FALSE(enc->constant_required);
  EXPECT_EQ(7, BddEnc_eval_num(enc, expr("3 + 4"), Nil));
}

TEST_F(BddEncTest, FailedDefineReportsItsOwnErrorEveryTime) {
  load();
  node_ptr bad = name("bad");
  // The define is put straight into the table with the body b & nowhere, where nowhere is declared
  // by no layer, so the fault shows up at evaluation.
  SymbLayer_declare_define(SymbTable_get_layer(st, "model"), bad, Nil,
                           NodeMgr_find_node(nodes, AND, name("b"), atom("nowhere")));
  // The second round is the real check: a mark that bad is being evaluated, left over from the
  // first failure, would make it look like a recursive definition.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(2, protect([&] { BddEnc_expr_to_add(enc, bad, Nil); }));
    std::string text = errors_text();
    EXPECT_NE(std::string::npos, text.find("undefined")) << text;
    EXPECT_EQ(std::string::npos, text.find("recursively defined")) << text;
  }
}

TEST_F(BddEncTest, LongSpinesAndCaseChainsUseNoCallStack) {
  load();
  const int n = 100000;
  node_ptr bv = name("b");
  node_ptr cv = name("c");
  // The conjunction nests to the left 100000 deep with c and b in turn, so one recursive call per
  // level would risk exhausting the stack. Its value is simply b & c.
  node_ptr spine = bv;
  for (int k = 0; k < n; ++k)
    spine = NodeMgr_find_node(nodes, AND, spine, k % 2 == 0 ? cv : bv);
  bdd_ptr s = to_bdd(spine);
  bdd_ptr expect = to_bdd(NodeMgr_find_node(nodes, AND, bv, cv));
  EXPECT_EQ(expect, s);
  bdd_free(dd, s);
  // case x = 0 : 0; x = 1 : 1; ... ; TRUE : 2; esac = x, over n conditions
  node_ptr chain = num(2);
  // Built from the last condition to the first, so the condition for k = 0 ends up outermost.
  for (int k = n - 1; k >= 0; --k) {
    node_ptr cond = NodeMgr_find_node(nodes, EQUAL, name("x"), num(k % 2));
    chain =
        NodeMgr_find_node(nodes, CASE, NodeMgr_find_node(nodes, COLON, cond, num(k % 2)), chain);
  }
  // x = 0 yields 0, x = 1 yields 1, and x = 2 or 3 falls through all the conditions to 2. Each
  // result lies in 0..2, so the membership test is the constant true.
  bdd_ptr c = to_bdd(
      NodeMgr_find_node(nodes, SETIN, chain, NodeMgr_find_node(nodes, TWODOTS, num(0), num(2))));
  bdd_ptr t = bdd_true(dd);
  EXPECT_EQ(t, c);
  for (bdd_ptr b : {c, t, expect})
    bdd_free(dd, b);
}

TEST_F(BddEncTest, SetsOfValuesBecomeUnionsOrDeterminizationVariables) {
  load();
  // A leaf that is a list stands for a choice among its values, here 1 or 2.
  add_ptr set = add_leaf(dd, NodeMgr_cons(nodes, num(1), NodeMgr_cons(nodes, num(2), Nil)));
  EXPECT_EQ(NodeMgr_find_node(nodes, UNION, num(2), num(1)), BddEnc_add_to_expr(enc, set, nullptr));
  SymbLayer_ptr det = SymbTable_create_layer(st, "det", SYMB_LAYER_POS_BOTTOM);
  // Given a layer, the choice is made by a new variable declared there instead of a union. Two
  // values need just one such variable.
  node_ptr choice = BddEnc_add_to_expr(enc, set, det);
  EXPECT_NE(Nil, choice);
  EXPECT_EQ(1, SymbLayer_get_vars_num(det));
  add_free(dd, set);
}

TEST_F(BddEncTest, CopyEncodesTheSameLayersOverItsOwnTables) {
  load();
  BddEnc_ptr copy = BddEnc_copy(enc);
  SymbTable_ptr copied_st = BaseEnc_get_symb_table(BASE_ENC(copy));
  // Fetched while the copy exists, because its Boolean encoder and symbol table outlive it and are
  // destroyed separately below.
  BoolEnc_ptr copied_benc = BoolEncClient_get_bool_enc(copy);
  EXPECT_NE(st, copied_st);
  EXPECT_EQ(dd, BddEnc_get_dd_manager(copy));
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(copy), "model"));
  EXPECT_EQ(enc->state_bits_num, copy->state_bits_num);
  node_ptr e = expr("x = 2 & e = a3 & w > 0ud4_4");
  bdd_ptr mine = to_bdd(e);
  bdd_ptr theirs = BddEnc_expr_to_bdd(copy, e, Nil);
  // The two diagrams are compared by their number of states and not by pointer, so the test does
  // not depend on both encoders using the same variables.
  EXPECT_EQ(BddEnc_count_states_of_bdd(enc, mine), BddEnc_count_states_of_bdd(copy, theirs));
  bdd_free(dd, theirs);
  // Destroyed from the top down: the encoder, then the Boolean encoder under it, then the table
  // that both refer to.
  BddEnc_destroy(copy);
  BoolEnc_destroy(copied_benc);
  SymbTable_destroy(copied_st);
  // The source's tables are untouched by the copy and its destruction.
  BddEnc_clean_evaluation_cache(enc);
  bdd_ptr again = to_bdd(e);
  EXPECT_EQ(mine, again);
  EXPECT_EQ(bit(name("x"), 1), BddEnc_get_var_name_from_index(enc, index_of(bit(name("x"), 1))));
  bdd_free(dd, again);
  bdd_free(dd, mine);
}

// The state and next-state cubes, kept while layers of one to many state
// variables come and go (a few new ones are conjoined into the kept cubes),
// are the cubes of the variables there are.
TEST_F(BddEncTest, KeptCubesFollowTheVariablesOfLayersComingAndGoing) {
  load();
  // Compares each kept cube with one built afresh from the variables now in the table. Inputs are
  // in that set as well, and the filter is expected to leave them out.
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    Set_t vars = Set_MakeEmpty();
    SymbTableIter it;
    SYMB_TABLE_FOREACH(st, it, STT_VAR)
    vars = Set_AddMember(vars, SymbTable_iter_get_symbol(st, &it));
    for (int filter : {BDD_ENC_CURRENT, BDD_ENC_NEXT}) {
      bdd_ptr kept = filter == BDD_ENC_CURRENT ? BddEnc_get_state_vars_cube(enc)
                                               : BddEnc_get_next_state_vars_cube(enc);
      bdd_ptr made = BddEnc_get_vars_cube(enc, vars, filter);
      EXPECT_EQ(kept, made);
      bdd_free(dd, kept);
      bdd_free(dd, made);
    }
    Set_ReleaseSet(vars);
  };
  check("the model");
  add_layer("one", {"k0"}, false);
  check("one new variable");
  add_layer("few", {"k1", "k2", "k3"}, false);
  add_layer("inputs", {"k4"}, true);
  check("three more and an input");
  add_layer("many", {"m1", "m2", "m3", "m4", "m5", "m6"}, false);
  check("six more");
  drop_layer("few");
  check("three dropped");
  // k1 was dropped with the layer few and returns under another layer, so a cube that still held
  // its old bits, or missed the new ones, would differ here.
  add_layer("again", {"k1"}, false);
  drop_layer("one");
  check("one dropped, one added");
}

TEST_F(BddEncTest, MasksCubesCountsAndPicks) {
  load("MODULE main\nVAR e : {a1, a2, a3, a4, a5};\nIVAR i : boolean;\n");
  bdd_ptr mask = BddEnc_get_state_frozen_vars_mask_bdd(enc);
  bdd_ptr t = bdd_true(dd);
  EXPECT_EQ(5, BddEnc_count_states_of_bdd(enc, mask));
  // The constant true counts all 2^3 = 8 codes of e, against the five legal ones in the mask. With
  // the single input this makes 8 * 2 = 16 minterms; next bits are not counted.
  EXPECT_EQ(8, BddEnc_count_states_of_bdd(enc, t));
  EXPECT_EQ(2, BddEnc_count_inputs_of_bdd(enc, t));
  EXPECT_EQ(16, BddEnc_get_minterms_of_bdd(enc, t));
  bdd_ptr im = BddEnc_get_input_vars_mask_bdd(enc);
  // A Boolean input has no redundant code, so its mask excludes nothing.
  EXPECT_EQ(t, im);
  // Every state of the mask, picked one by one, is a legal value of e.
  const int count = static_cast<int>(BddEnc_count_states_of_bdd(enc, mask));
  std::vector<bdd_ptr> states(static_cast<std::size_t>(count));
  // The array must have room for exactly the number of states asked for. False means success, and
  // each state picked is then owned by the test.
  EXPECT_FALSE(BddEnc_pick_all_terms_states(enc, mask, states.data(), count));
  std::vector<std::string> values;
  for (bdd_ptr s : states) {
    node_ptr v = BddEnc_bdd_to_expr(enc, s);
    values.push_back(print(v));
    bdd_free(dd, s);
  }
  EXPECT_EQ(5u, values.size());
  bdd_ptr one = BddEnc_pick_one_state(enc, mask);
  EXPECT_TRUE(bdd_entailed(dd, one, mask));
  bdd_free(dd, one);
  // Cubes: the state cube holds the three current bits, the next cube the next ones.
  bdd_ptr sc = BddEnc_get_state_vars_cube(enc);
  bdd_ptr nc = BddEnc_get_next_state_vars_cube(enc);
  bdd_ptr ic = BddEnc_get_input_vars_cube(enc);
  // bdd_size also counts the constant node, so a cube of three variables has size 4.
  EXPECT_EQ(3, bdd_size(dd, sc) - 1);
  EXPECT_EQ(3, bdd_size(dd, nc) - 1);
  EXPECT_EQ(1, bdd_size(dd, ic) - 1);
  // The set names next(e) itself, so the unfiltered cube takes the next bits of e and not its
  // current ones, together with the bit of i.
  Set_t vars = Set_MakeSingleton(next(name("e")));
  vars = Set_AddMember(vars, name("i"));
  bdd_ptr unf = BddEnc_get_unfiltered_vars_cube(enc, vars);
  bdd_ptr expect = bdd_and(dd, nc, ic);
  EXPECT_EQ(expect, unf);
  Set_ReleaseSet(vars);
  // Filters of a set's cube: next bits only, or current and next ones.
  Set_t just_e = Set_MakeSingleton(name("e"));
  // Here the set holds plain e, and the filter decides which of its bits are taken: the next ones,
  // or both kinds when the flags are combined.
  bdd_ptr next_only = BddEnc_get_vars_cube(enc, just_e, BDD_ENC_NEXT);
  bdd_ptr both = BddEnc_get_vars_cube(enc, just_e, BDD_ENC_CURRENT | BDD_ENC_NEXT);
  bdd_ptr both_expected = bdd_and(dd, sc, nc);
  EXPECT_EQ(nc, next_only);
  EXPECT_EQ(both_expected, both);
  Set_ReleaseSet(just_e);
  for (bdd_ptr b : {next_only, both, both_expected})
    bdd_free(dd, b);
  add_ptr ic_add = bdd_to_add(dd, ic);
  EXPECT_TRUE(BddEnc_is_var_in_cube(enc, name("i"), ic_add));
  EXPECT_FALSE(BddEnc_is_var_in_cube(enc, name("e"), ic_add));
  add_free(dd, ic_add);
  for (bdd_ptr b : {mask, t, im, sc, nc, ic, unf, expect})
    bdd_free(dd, b);
  // A committed layer of inputs drops the input mask built before it.
  SymbLayer_ptr more = SymbTable_create_layer(st, "more", SYMB_LAYER_POS_BOTTOM);
  // Three values take two bits, so j has one redundant code. This makes the new input mask differ
  // from true, as the old one did not.
  node_ptr j_values = NodeMgr_find_node(
      nodes, CONS, atom("a1"),
      NodeMgr_find_node(nodes, CONS, atom("a2"), NodeMgr_find_node(nodes, CONS, atom("a3"), Nil)));
  SymbLayer_declare_input_var(more, name("j"), SymbType_create(env, SYMB_TYPE_ENUM, j_values));
  BaseEnc_commit_layer(BASE_ENC(benc), "more");
  BaseEnc_commit_layer(BASE_ENC(enc), "more");
  bdd_ptr im2 = BddEnc_get_input_vars_mask_bdd(enc);
  bdd_ptr all = bdd_true(dd);
  // i has two values and j three legal ones out of four codes, so the mask holds 6 inputs and the
  // constant true 8. A stale mask would give 8 in both cases.
  EXPECT_EQ(2 * 3, BddEnc_count_inputs_of_bdd(enc, im2));
  EXPECT_EQ(2 * 4, BddEnc_count_inputs_of_bdd(enc, all));
  bdd_free(dd, im2);
  bdd_free(dd, all);
}

} // namespace
