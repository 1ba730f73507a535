// Tests of symbol types and function signatures: printed forms, enumeration
// classes, sizes, shared instances, node forms and the combination rules.
#include "../wff/expr_mgr_fixture.h"

#include "tessel/core/compile/symb_table/NFunction.h"
#include "tessel/core/opt/opt.h"

#include <gtest/gtest.h>

namespace {

// Checks how symbol types print, classify, compare, convert and combine, on top of the environment
// env and node manager nodemgr of the base fixture. The types come in two kinds: shared instances
// handed out by the symbol-table package, which are compared by address, and private ones built
// with SymbType_create or SymbType_create_nfunction, which a test destroys itself. Tables that
// expect a shared result therefore hold plain pointers, while private types are compared with
// SymbType_equals. The helper text gives the printed form, both as a tested value and in failure
// messages.
class SymbTypeTest : public ExprMgrTest {
protected:
  std::string text(SymbType_ptr t) {
    // The printed form is a heap string owned by the caller, so it is copied into r before it is
    // freed.
    char* s = SymbType_sprint(t, MASTER_PRINTER(TesselEnv_get_value(env, ENV_WFF_PRINTER)));
    std::string r = s;
    std::free(s);
    return r;
  }
  SymbType_ptr boolean() { return SymbTablePkg_boolean_type(env); }
  SymbType_ptr integer() { return SymbTablePkg_integer_type(env); }
  SymbType_ptr real() { return SymbTablePkg_real_type(env); }
  SymbType_ptr sym_enum() { return SymbTablePkg_pure_symbolic_enum_type(env); }
  SymbType_ptr int_sym_enum() { return SymbTablePkg_int_symbolic_enum_type(env); }
  SymbType_ptr int_enum() { return SymbTablePkg_pure_int_enum_type(env); }
  SymbType_ptr uword(int w) { return SymbTablePkg_unsigned_word_type(env, w); }

  // A private function type over the arguments.
  SymbType_ptr function(std::vector<SymbType_ptr> args, SymbType_ptr ret) {
    // The result is private, so the calling test must destroy it. The argument array belongs to
    // the by-value vector and lives only for this call.
    return SymbType_create_nfunction(
        env, NFunction_create_uninterpreted(static_cast<int>(args.size()), args.data(), ret));
  }
};

TEST_F(SymbTypeTest, PrintedForms) {
  SymbType_ptr f = function({boolean(), integer()}, boolean());
  SymbType_ptr e = SymbType_create(env, SYMB_TYPE_ENUM, list({atom("a"), num(1)}));
  struct Case {
    SymbType_ptr type;
    const char* text;
  } cases[] = {
      {f, "boolean * integer -> boolean"},
      {e, "{a, 1}"},
      {SymbTablePkg_signed_word_type(env, 8), "signed word[8]"},
      {uword(3), "unsigned word[3]"},
      {SymbTablePkg_wordarray_type(env, 4, uword(2)), "array word[4] of unsigned word[2]"},
      {SymbTablePkg_array_type(boolean(), 1, 3), "array 1..3 of boolean"},
      {SymbTablePkg_intarray_type(env, integer()), "array integer of integer"},
      {sym_enum(), "symbolic-enum"},
      {int_sym_enum(), "integer-and-symbolic-enum"},
      {int_enum(), "integer-enum"},
      {SymbTablePkg_integer_symbolic_set_type(env), "integer-symbolic-set"},
      {SymbTablePkg_error_type(env), "error-type"},
      {SymbTablePkg_no_type(env), "no-type"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text(c.type), c.text);
  // Only f and e are private. They are destroyed after the loop has printed them, and the shared
  // types of the other rows are left alone.
  SymbType_destroy(f);
  SymbType_destroy(e);
}

TEST_F(SymbTypeTest, EnumerationClassesAndSizes) {
  // The sizes match the bits needed to tell the values apart, with a minimum of 1: one value or
  // none gives 1, three or four values give 2, and five give 3. An empty list counts as pure
  // symbolic.
  struct Case {
    std::vector<node_ptr> values;
    bool pure_int, pure_symbolic, int_symbolic;
    int size;
  } cases[] = {
      {{num(1), num(2)}, true, false, false, 1},
      {{atom("a"), atom("b")}, false, true, false, 1},
      {{atom("a"), num(1)}, false, false, true, 1},
      {{}, false, true, false, 1},
      {{num(1)}, true, false, false, 1},
      {{num(1), num(2), num(3)}, true, false, false, 2},
      {{num(1), num(2), num(3), num(4)}, true, false, false, 2},
      {{num(1), num(2), num(3), num(4), num(5)}, true, false, false, 3},
  };
  for (const Case& c : cases) {
    node_ptr l = Nil;
    // Cons adds at the front, so walking backwards keeps the table's order: 1, 2, 3 stays 1, 2, 3.
    // An empty row leaves l as Nil.
    for (auto it = c.values.rbegin(); it != c.values.rend(); ++it)
      l = NodeMgr_cons(nodemgr, *it, l);
    SymbType_ptr t = SymbType_create(env, SYMB_TYPE_ENUM, l);
    EXPECT_EQ(SymbType_is_pure_int_enum(t), c.pure_int);
    EXPECT_EQ(SymbType_is_pure_symbolic_enum(t), c.pure_symbolic);
    EXPECT_EQ(SymbType_is_int_symbolic_enum(t), c.int_symbolic);
    EXPECT_EQ(SymbType_calculate_type_size(t), c.size);
    SymbType_destroy(t);
  }
}

TEST_F(SymbTypeTest, SharedInstancesAreUniqueAndSurviveDestroy) {
  // Addresses are compared here: the same request must return the same instance, and equal widths
  // of different signedness must not share one.
  EXPECT_NE(SymbTablePkg_signed_word_type(env, 8), uword(8));
  EXPECT_EQ(uword(8), uword(8));
  EXPECT_EQ(SymbTablePkg_signed_word_type(env, 8), SymbTablePkg_signed_word_type(env, 8));
  EXPECT_EQ(SymbTablePkg_array_type(boolean(), 0, 4), SymbTablePkg_array_type(boolean(), 0, 4));
  // Width alone is not enough, since a signed word of width 1 does not count as word-1.
  EXPECT_FALSE(SymbType_is_word_1(SymbTablePkg_signed_word_type(env, 1)));
  EXPECT_TRUE(SymbType_is_word_1(uword(1)));

  // Destroying a shared instance must leave it usable, because other holders still point to it.
  SymbType_destroy(boolean());
  EXPECT_TRUE(SymbType_is_boolean(boolean()));
  EXPECT_EQ(text(boolean()), "boolean");
}

TEST_F(SymbTypeTest, MinimalCommonType) {
  SymbType_ptr none = nullptr;
  // The expected types are shared instances, so a result is checked by address, and none stands
  // for no common type. Arrays combine through their elements only if the bounds agree: integer
  // and real over 0..3 give real over 0..3, but 0..3 with 0..4 gives none.
  struct Case {
    SymbType_ptr a, b, expected;
  } cases[] = {
      {integer(), int_enum(), none},
      {integer(), sym_enum(), int_sym_enum()},
      {SymbTablePkg_boolean_set_type(env), boolean(), SymbTablePkg_integer_symbolic_set_type(env)},
      {integer(), real(), real()},
      {SymbTablePkg_continuous_type(env), integer(), SymbTablePkg_continuous_type(env)},
      {SymbTablePkg_real_set_type(env), SymbTablePkg_integer_set_type(env),
       SymbTablePkg_real_set_type(env)},
      {SymbTablePkg_real_set_type(env), boolean(), none},
      {SymbTablePkg_array_type(integer(), 0, 3), SymbTablePkg_array_type(real(), 0, 3),
       SymbTablePkg_array_type(real(), 0, 3)},
      {SymbTablePkg_array_type(integer(), 0, 3), SymbTablePkg_array_type(real(), 0, 4), none},
      {boolean(), integer(), none},
      {uword(4), uword(4), uword(4)},
  };
  // Both orders are tried, since the common type must not depend on which operand comes first.
  for (const Case& c : cases) {
    EXPECT_EQ(SymbType_get_minimal_common(c.a, c.b), c.expected) << text(c.a) << " / " << text(c.b);
    EXPECT_EQ(SymbType_get_minimal_common(c.b, c.a), c.expected) << text(c.b) << " / " << text(c.a);
  }
  // Conversion, unlike the common type, has a direction: an integer on the right fits a real on
  // the left, but not the reverse, which yields null.
  EXPECT_EQ(SymbType_convert_right_to_left(real(), integer()), real());
  EXPECT_EQ(SymbType_convert_right_to_left(integer(), real()), nullptr);
  EXPECT_EQ(SymbType_get_greater(integer(), real()), real());
}

TEST_F(SymbTypeTest, NodeFormsRoundTrip) {
  // Each type in the list is a shared instance, so reading its node back must give the very same
  // pointer, not merely an equal type.
  for (SymbType_ptr t :
       {boolean(), integer(), real(), uword(5), SymbTablePkg_signed_word_type(env, 3),
        SymbTablePkg_array_type(uword(2), -1, 2), SymbTablePkg_intarray_type(env, boolean()),
        SymbTablePkg_wordarray_type(env, 3, boolean())}) {
    // This local n hides the fixture's builder n inside the loop; the builder is used again after
    // it.
    node_ptr n = SymbType_to_node(t, nodemgr);
    EXPECT_EQ(SymbType_from_node(env, n), t) << text(t);
  }
  // A negative bound written as unary minus.
  node_ptr arr = n(ARRAY_TYPE, n(TWODOTS, n(UMINUS, num(2)), num(2)), n(BOOLEAN));
  EXPECT_EQ(SymbType_from_node(env, arr), SymbTablePkg_array_type(boolean(), -2, 2));
}

TEST_F(SymbTypeTest, WordArrayExpansionLimit) {
  // The option has to be set before the node is read, because the conversion to a plain array
  // takes place in SymbType_from_node.
  set_expand_wordarrays(OptsHandler_get_instance(env));
  SymbType_ptr t = SymbType_from_node(env, n(WORDARRAY_TYPE, num(31), n(BOOLEAN)));
  ASSERT_TRUE(SymbType_is_array(t));
  EXPECT_EQ(SymbType_get_array_lower_bound(t), 0);
  // An address of 31 bits covers 0 to 2^31 - 1, the largest 32-bit signed value. With 32 bits the
  // upper bound would be 4294967295, which such an int cannot hold, hence the error below.
  EXPECT_EQ(SymbType_get_array_upper_bound(t), 2147483647);

  std::string err;
  EXPECT_EQ(guarded(err, [&] { SymbType_from_node(env, n(WORDARRAY_TYPE, num(32), n(BOOLEAN))); }),
            2);
  EXPECT_NE(err.find("Size of wordarray too large: 32 bits\nMaximum allowed value for expansion "
                     "is 31 bits (0-2^31)"),
            std::string::npos)
      << err;
}

TEST_F(SymbTypeTest, AllWordValuesInIncreasingOrder) {
  node_ptr values = SymbType_generate_all_word_values(uword(2));
  std::vector<node_ptr> v = elements(values);
  // This must be an ASSERT, as the loop below indexes v[0] to v[3]. A 2-bit word has 2^2 = 4
  // values, and v[i] must hold i.
  ASSERT_EQ(v.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(node_get_type(v[i]), NUMBER_UNSIGNED_WORD);
    EXPECT_EQ(WordNumber_get_unsigned_value(static_cast<WordNumber_ptr>(v[i]->left.wntype)),
              static_cast<std::uint64_t>(i));
  }
  // The list is released by the test, after its elements have been read.
  free_list(nodemgr, values);
}

TEST_F(SymbTypeTest, FunctionMainTypeAndEquality) {
  // Argument order matters: boolean then word gives the word, but word then boolean gives boolean.
  // A lone symbolic enumeration, or no argument, gives null.
  struct Case {
    std::vector<SymbType_ptr> args;
    SymbType_ptr main;
  } cases[] = {
      {{boolean(), uword(4)}, uword(4)},
      {{uword(4), boolean()}, boolean()},
      {{integer(), boolean()}, integer()},
      {{sym_enum()}, nullptr},
      {{}, nullptr},
  };
  for (const Case& c : cases) {
    NFunction_ptr f = NFunction_create_uninterpreted(
        static_cast<int>(c.args.size()), const_cast<SymbType_ptr*>(c.args.data()), boolean());
    SymbType_ptr m = NFunction_get_main_type(f);
    if (c.main == nullptr) {
      EXPECT_EQ(m, nullptr);
    } else {
      ASSERT_NE(m, nullptr);
      EXPECT_NE(m, c.main); // a private copy
      EXPECT_TRUE(SymbType_equals(m, c.main)) << text(m);
    }
    // m is examined before f goes away and is not destroyed separately by the test.
    NFunction_destroy(f);
  }
  SymbType_ptr ab = function({boolean(), integer()}, boolean());
  SymbType_ptr ba = function({integer(), boolean()}, boolean());
  // A copy equals its source by content, whereas swapping the arguments makes a different
  // signature even with the same return type.
  SymbType_ptr ab2 = SymbType_copy(ab);
  EXPECT_FALSE(SymbType_equals(ab, ba));
  EXPECT_TRUE(SymbType_equals(ab, ab2));
  for (SymbType_ptr t : {ab, ba, ab2})
    SymbType_destroy(t);
}

} // namespace
