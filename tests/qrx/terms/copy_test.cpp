// Tests of copying between term managers (terms, symbols and types, with a
// substitution, in the destination's own makers) and of the term
// manipulators of log and message text.
#include "qrx/terms/TermCopier.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermOutput.h"

#include "qrx/terms/term_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using qrx::QNumber;
using qrx::Symbol;
using qrx::Term_;
using qrx::TermManager;
using qrx::Type;
using qrx_test::TermManagerTest;

// A source manager (the fixture's) and a destination.
struct CopyTest : TermManagerTest {
  // Has its own symbols, types and terms, so its objects are compared with what its own makers
  // return, or by text, and not with pointers from `tm`.
  TermManager dest;
  // Counts by walking the signature. Taken before and after a copy, it shows whether the copy
  // added symbols.
  long dest_symbols() const {
    return std::distance(dest.get_signature()->begin(), dest.get_signature()->end());
  }
};

// Copies one table of terms into `dest`, checks text and symbol parameters there, copies it again
// to see that nothing is added, and then copies the result back to compare it with the original
// pointers.
TEST_F(CopyTest, ATableOfTermsThereAndBack) {
  const Type* bv8 = tm.get_bv_type(8);
  const Type* fp = tm.get_fp_type(8, 24);
  const Type* color = tm.get_enum_type("Color", {"red", "green"});
  const Type* arr = tm.get_array_type(Int, bv8);
  const Symbol* f = tm.make_symbol("f", tm.get_function_type({Int, Real}, Int));
  const Term_* x = var("x", Int);
  const Term_* r = var("r", Real);
  const Term_* b = var("b", bv8);
  const Term_* a = var("a", arr);
  const Term_* d = var("d", fp);
  const Term_* c = var("c", color);
  const Term_* p = var("p", Bool);
  const Term_* v = tm.make_named_variable("v", Int);
  // The name is generated by `tm`, so this checks that a bound variable without a user-chosen name
  // also survives both directions.
  const Term_* fresh = tm.make_fresh_variable(Real);
  const Term_* rm = tm.make_fprounding_zero();
  // Later checks pick rows by position: 2 is the bit-vector sum, 7 the NaN test and 14 the
  // quantifier over `v`. New rows belong at the end, or those indices must move too.
  const std::vector<const Term_*> table = {
      tm.make_and(p, tm.make_not(p)),
      tm.make_leq(tm.make_uninterpreted_function(f, {x, r}), tm.make_number(QNumber(7) / 2)),
      tm.make_equal(b, tm.make_bv_add(b, tm.make_bv_number(200, 8))),
      tm.make_bv_extract(3, 0, tm.make_bv_concat(b, tm.make_bv_rotate_left(3, b))),
      tm.make_bv_zero_extend(8, tm.make_bv_sign_extend(1, b)),
      tm.make_array_read(tm.make_array_write(a, x, b), x),
      tm.make_array_const(arr, b),
      tm.make_fp_isnan(tm.make_fp_add(rm, d, tm.make_fp_nan(8, 24))),
      tm.make_fp_lt(tm.make_fp_cast(8, 24, rm, tm.make_fp_cast(11, 53, rm, d)), d),
      tm.make_fp_from_ieeebv(8, 24, tm.make_fp_as_ieeebv(d)),
      tm.make_fp_from_sbv(8, 24, rm, tm.make_fp_to_ubv(8, rm, d)),
      tm.make_int_from_ubv(tm.make_int_to_bv(8, tm.make_int_from_sbv(b))),
      tm.make_term_ite(p, x, r),
      tm.make_equal(c, tm.make_constant(tm.get_signature()->get_symbol("green"))),
      tm.make_forall(v, tm.make_int_modular_congruence(3, v, x)),
      tm.make_exists(v, tm.make_leq(v, tm.make_floor(tm.make_pow(tm.make_pi(), r)))),
      tm.make_forall(fresh, tm.make_equal(fresh, r)),
  };
  std::vector<const Term_*> there;
  dest.copy_terms(&tm, table, there);
  ASSERT_EQ(there.size(), table.size());
  // The same texts, but for the identifiers of compound types in names.
  auto shape = [](const Term_* t) {
    // Type identifiers are handed out by each manager, so a name containing T(17) in one may
    // contain T(9) in the other. Both become T(n) before the comparison.
    std::string text = t->to_str();
    // The search resumes two characters on, past the "T(" just handled; starting at the same
    // position would find the replacement again and loop forever.
    for (std::size_t at = text.find("T("); at != std::string::npos; at = text.find("T(", at + 2)) {
      const std::size_t close = text.find(')', at);
      text.replace(at, close - at + 1, "T(n)");
    }
    return text;
  };
  for (std::size_t i = 0; i < table.size(); ++i)
    EXPECT_EQ(shape(there[i]), shape(table[i])) << i;
  // The same symbols in the destination: operators keep their parameters.
  unsigned long e = 0, m = 0;
  const Term_* isnan = there[7];
  EXPECT_TRUE(dest.is_fp_isnan(isnan->get_symbol(), &e, &m));
  // Checks both widths in one comparison: exponent 8 and mantissa 24 give 8 * 100 + 24 = 824.
  EXPECT_EQ(e * 100 + m, 824u);
  QNumber value;
  // Row 2 is b = b + 200, so the second child of the equality is the sum, and the second child of
  // the sum is the numeral.
  const Term_* numeral = there[2]->get_child(1)->get_child(1);
  EXPECT_TRUE(dest.is_number(numeral->get_symbol(), &value));
  EXPECT_EQ(dest.type_of(numeral), dest.get_bv_type(8));
  // An enumeration value has to arrive as a value of its type; a plain constant named green would
  // print the same and pass the text check.
  EXPECT_TRUE(dest.is_enum_value(dest.get_signature()->get_symbol("green")));
  EXPECT_TRUE(dest.is_forall(there[14]->get_symbol()));

  // A second copy makes nothing new; the way back gives the same terms.
  const long symbols = dest_symbols();
  std::vector<const Term_*> again;
  dest.copy_terms(&tm, table, again, false);
  // The vectors hold pointers, so this demands the very same terms and not just equal texts.
  EXPECT_EQ(again, there);
  EXPECT_EQ(dest_symbols(), symbols);
  std::vector<const Term_*> back;
  tm.copy_terms(&dest, there, back);
  // Bound variables, the fresh one included, must come back as the originals; new variables in
  // their place would break this equality.
  EXPECT_EQ(back, table);
  // Copying nothing leaves the output vector as it was: it still holds the terms from the call
  // before.
  dest.copy_terms(&tm, {}, back);
  EXPECT_EQ(back.size(), table.size());
}

TEST_F(CopyTest, SubstitutionAndOrder) {
  const Symbol* f = tm.make_symbol("f", tm.get_function_type({Int, Int}, Int));
  const Term_* a = var("a", Int);
  const Term_* b = var("b", Int);
  // The constant `hidden` occurs only inside this term, so finding it in a destination later would
  // show that the copier went below a replaced term.
  const Term_* inner = tm.make_plus(var("hidden", Int), a);
  const Term_* fab = tm.make_uninterpreted_function(f, {a, b});
  // Children are made last argument first, then the application.
  const Term_* copy = dest.copy_term(&tm, fab);
  // Identifiers grow as terms are made, so they reveal the order: `b` first, then `a`, then the
  // application.
  EXPECT_LT(copy->get_child(1)->get_id(), copy->get_child(0)->get_id());
  EXPECT_LT(copy->get_child(0)->get_id(), copy->get_id());

  TermManager::TermMap subst;
  const Term_* image = dest.make_number(42);
  // Keys are terms of the source and images are terms of the destination. The image goes into the
  // result as it is.
  subst[fab] = image;
  EXPECT_EQ(dest.copy_term_with_subst(&tm, fab, subst), image);
  // A new manager gives a clean count, since `dest` already holds symbols from the copies above.
  TermManager other;
  const long before = std::distance(other.get_signature()->begin(), other.get_signature()->end());
  TermManager::TermMap subst_other;
  subst_other[inner] = other.make_number(1);
  const Term_* t = tm.make_times(inner, inner);
  // Both arguments are the same mapped term, so both become 1, while the product around them is
  // copied normally.
  EXPECT_EQ(other.copy_term_with_subst(&tm, t, subst_other)->to_str(), "(`*_int` 1 1)");
  // The substitution is consulted before a term's children are visited, so nothing beneath a
  // mapped term reaches the destination.
  EXPECT_EQ(other.get_signature()->get_symbol("hidden"), nullptr);
  EXPECT_EQ(std::distance(other.get_signature()->begin(), other.get_signature()->end()),
            before + 1); // the number 1 only
}

TEST_F(CopyTest, SymbolsTypesAndClashes) {
  const Type* color = tm.get_enum_type("Color", {"red", "green"});
  const Type* pair = tm.get_compound_type({tm.get_simple_type("S"), tm.get_bv_type(3)});
  std::vector<const Type*> types;
  dest.copy_types(&tm, {color, pair, tm.get_fp_type(3, 4), Bool}, types);
  ASSERT_EQ(types.size(), 4u);
  EXPECT_TRUE(dest.is_enum_type(types[0]));
  EXPECT_EQ(types[1]->get_component(1), dest.get_bv_type(3));
  // With `true` the lookup doesn't create a missing type but gives null, so a match shows that the
  // copy had already made S as a component.
  EXPECT_EQ(types[1]->get_component(0), dest.get_simple_type("S", true));
  EXPECT_EQ(types[2], dest.get_fp_type(3, 4));
  EXPECT_EQ(types[3], dest.get_bool_type());
  std::vector<const Type*> again;
  dest.copy_types(&tm, {color}, again);
  // Copying the enumeration a second time must find the type made earlier, rather than clash with
  // its name and values.
  EXPECT_EQ(again[0], types[0]);

  std::vector<const Symbol*> symbols;
  const Symbol* ite = tm.make_term_ite_symbol(tm.get_bv_type(3));
  // These symbols belong to families with a type or a width as parameter. The destination must
  // recognise each copy as its own member of the family, which the predicates below check by
  // reading the parameter back.
  dest.copy_symbols(&tm, {ite, tm.make_bv_add_symbol(8), tm.make_equality_symbol(color)}, symbols);
  const Type* branch = nullptr;
  EXPECT_TRUE(dest.is_term_ite(symbols[0], &branch));
  EXPECT_EQ(branch, dest.get_bv_type(3));
  EXPECT_EQ(symbols[1], dest.make_bv_add_symbol(8));
  EXPECT_TRUE(dest.is_equal(symbols[2], &branch));
  EXPECT_EQ(branch, types[0]);

  // A user constant found by name with another type: the parent fails.
  dest.make_symbol("x", dest.get_bool_type());
  const Term_* x = var("x", Int);
  // A lone constant has no arguments to check, so the Bool symbol of that name is accepted; the
  // mismatch shows only once a parent expects an Int.
  EXPECT_EQ(dest.copy_term(&tm, x)->to_str(), "x");
  EXPECT_EQ(error_of([&] { dest.copy_term(&tm, tm.make_plus(x, x)); }),
            "type error. term x has type Bool, but Int was expected. (`+_int`)");
  // Without type checking the same copy goes through and leaves an ill-typed sum in `dest`.
  dest.set_typecheck(false);
  EXPECT_EQ(dest.copy_term(&tm, tm.make_plus(x, x))->to_str(), "(`+_int` x x)");
}

TEST_F(TermManagerTest, TermManipulators) {
  const Term_* a = var("a", Int);
  const Term_* b = var("b", Int);
  const Term_* sum = tm.make_plus(a, b);
  // Generic because each manipulator has its own type; all that is needed is that it can be
  // written to a stream.
  auto text = [](const auto& manipulator) {
    std::ostringstream out;
    out << manipulator;
    return out.str();
  };
  EXPECT_EQ(text(qrx::outterm(tm, sum)), "(`+_int` a b)");
  EXPECT_EQ(text(qrx::outshallowterm(tm, sum)), "(`+_int` a b)");
  // A null term is printed as a marker, so logging code can pass one without testing it first,
  // also inside a list.
  EXPECT_EQ(text(qrx::outterm(tm, nullptr)), "<NULL>");
  EXPECT_EQ(text(qrx::outtermlist(tm, {a, nullptr, sum})), "[ a <NULL> (`+_int` a b) ]");
  EXPECT_EQ(text(qrx::outtermlist(tm, {})), "[ ]");
  qrx::hsh::HashSet<const Term_*> set;
  EXPECT_EQ(text(qrx::outtermset(tm, set)), "{ }");
  // Inserted in the opposite order to creation: `a` was made first and has the smaller identifier,
  // so the expected text depends on neither insertion nor hash order.
  set.insert(b);
  set.insert(a);
  EXPECT_EQ(text(qrx::outtermset(tm, set)), "{ a b }"); // by identifier
  TermManager::TermMap map;
  EXPECT_EQ(text(qrx::outtermmap(tm, map)), "{ }");
  map[a] = sum;
  EXPECT_EQ(text(qrx::outtermmap(tm, map)), "{ (a, (`+_int` a b)) }");
}

} // namespace
