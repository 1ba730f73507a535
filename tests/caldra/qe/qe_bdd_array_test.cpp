// BDD arrays: conjuncts of expressions, early false and true, forced values,
// cofactors at a level, the threshold merge and the stack.
#include "caldra/core/qe/hybrid/BddArray.h"
#include "caldra/quorix/qrx_enc_fixture.h"

#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"

namespace {

class QeBddArrayTest : public QrxEncTest {
protected:
  void SetUp() override {
    QrxEncTest::SetUp();
    load("MODULE main\nVAR a : boolean; b : boolean; c : boolean; d : boolean;\n", true);
  }
  DDMgr_ptr dd() { return BddEnc_get_dd_manager(bdd()); }
  // The caller owns the BDD returned and has to give it back with bdd_free.
  bdd_ptr of(const char* text) { return BddEnc_expr_to_bdd(bdd(), expr(text), Nil); }
  BddArray_ptr array_of(const std::vector<const char*>& elements) {
    BddArray_ptr arr = BddArray_create(dd(), 1);
    for (const char* e : elements) {
      // The local reference is freed right after the insertion, while the element is read later,
      // so the array must hold a reference of its own.
      bdd_ptr f = of(e);
      BddArray_insert(arr, f);
      bdd_free(dd(), f);
    }
    return arr;
  }
};

} // namespace

TEST_F(QeBddArrayTest, ConjunctsZeroOneAndForcedValues) {
  struct Case {
    std::vector<const char*> elements; // inserted one by one
    const char* expression;            // or split from this conjunction
    int size;
    bool any_zero, all_one;
    // The values read as two bits: 1 when a can be true, 2 when it can be false. An element a
    // gives 1, !a gives 2, both together give 0, and an array that forces neither gives 3.
    int value_of_a;
  };
  // The pair a and !a counts as zero although neither element is FALSE by itself. A conjunct TRUE
  // still takes up one element, and the empty array counts as all one.
  const Case cases[] = {
      {{}, "TRUE", 1, false, true, 3},
      {{}, "a & (c | d) & FALSE", 3, true, false, 1},
      {{}, "a & (a -> b) & c", 3, false, false, 1},
      {{"a", "!a"}, nullptr, 2, true, false, 0},
      {{"!a", "!a | b"}, nullptr, 2, false, false, 2},
      {{"a | b", "c"}, nullptr, 2, false, false, 3},
      {{}, nullptr, 0, false, true, 3},
  };
  bdd_ptr a = of("a");
  for (const Case& c : cases) {
    BddArray_ptr arr = c.expression != nullptr
                           ? BddArray_create_from_expr(bdd(), expr(c.expression))
                           : array_of(c.elements);
    const std::string what = c.expression != nullptr ? c.expression : "inserted";
    EXPECT_EQ(BddArray_get_size(arr), c.size) << what;
    EXPECT_EQ(BddArray_any_zero(arr), c.any_zero) << what;
    EXPECT_EQ(BddArray_all_one(arr), c.all_one) << what;
    EXPECT_EQ(BddArray_get_value(arr, a), c.value_of_a) << what;
    bdd_ptr mono = BddArray_get_monolithicbdd(arr);
    // Rows without an expression have nothing to compare with; bdd_true only fills whole so that
    // both kinds of row free it alike.
    bdd_ptr whole = c.expression != nullptr ? of(c.expression) : bdd_true(dd());
    if (c.expression != nullptr) {
      // BDDs are canonical within one manager, so equal functions are equal pointers and no
      // further check is needed.
      EXPECT_EQ(mono, whole) << what;
    }
    bdd_free(dd(), whole);
    bdd_free(dd(), mono);
    BddArray_destroy(arr);
  }
  bdd_free(dd(), a);
}

TEST_F(QeBddArrayTest, CofactorsAtALevel) {
  struct Case {
    std::vector<const char*> elements;
    bool then_side;
    std::vector<const char*> expected; // the cofactor array, element by element
  };
  // Cofactors that become TRUE are dropped, but one stays when nothing else is left: a and a | b
  // with a true give a single TRUE. A FALSE cofactor replaces the whole array, so c disappears in
  // the second row.
  const Case cases[] = {
      {{"a", "a | b"}, true, {"TRUE"}},
      {{"a", "c"}, false, {"FALSE"}},
      {{"a -> b", "c", "!a | d"}, true, {"b", "c", "d"}},
      {{"c", "!a"}, false, {"c"}},
  };
  for (const Case& c : cases) {
    BddArray_ptr src = array_of(c.elements);
    BddArray_ptr dst = BddArray_create(dd(), 1);
    bdd_ptr a = of("a");
    const int level = bdd_readperm(dd(), a);
    bdd_free(dd(), a);
    // The level of an array is that of its topmost variable, wherever it occurs: in the last row a
    // comes from the second element. The check relies on a being above b, c and d in the order.
    EXPECT_EQ(BddArray_level(src), level);
    (c.then_side ? BddArray_then_at_level : BddArray_else_at_level)(src, dst, level);
    ASSERT_EQ(BddArray_get_size(dst), static_cast<int>(c.expected.size()));
    for (size_t i = 0; i < c.expected.size(); ++i) {
      bdd_ptr want = of(c.expected[i]);
      EXPECT_EQ(BddArray_get_element_at_index(dst, static_cast<int>(i)), want) << c.expected[i];
      bdd_free(dd(), want);
    }
    BddArray_destroy(dst);
    BddArray_destroy(src);
  }
}

TEST_F(QeBddArrayTest, ThresholdMergesSmallNeighbours) {
  BddArray_ptr arr = array_of({"a | b", "c", "b -> d", "a & d"});
  BddArray_ptr all = BddArray_apply_threshold(arr, 1000);
  EXPECT_EQ(BddArray_get_size(all), 1);
  // The source array is unchanged by the merge: its conjunction is still taken here, and the next
  // threshold finds all four elements.
  bdd_ptr mono = BddArray_get_monolithicbdd(arr);
  EXPECT_EQ(BddArray_get_element_at_index(all, 0), mono);
  bdd_free(dd(), mono);
  // A threshold below every element keeps each one apart.
  BddArray_ptr apart = BddArray_apply_threshold(arr, 0);
  EXPECT_EQ(BddArray_get_size(apart), 4);
  BddArray_destroy(apart);
  BddArray_destroy(all);
  BddArray_destroy(arr);
}

TEST_F(QeBddArrayTest, TheStackHandsOutAllButItsFirstArray) {
  BddArrayStack_ptr s = BddArrayStack_create(dd(), 3, 2);
  BddArrayStack_push(s);
  BddArray_ptr first = BddArrayStack_top(s);
  BddArrayStack_push(s);
  BddArray_ptr second = BddArrayStack_top(s);
  EXPECT_NE(first, second);
  EXPECT_EQ(BddArrayStack_pop(s), second);
  EXPECT_EQ(BddArrayStack_pop(s), first);
  BddArrayStack_push(s);
  BddArrayStack_push(s);
  BddArrayStack_push(s);
  // Of the three arrays only two can be on top. The third push returns normally, and the error
  // comes when its top is asked for.
  EXPECT_TRUE(fails([&] { BddArrayStack_top(s); }));
  BddArrayStack_destroy(s);
}
