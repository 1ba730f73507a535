// Tests of the array, floating-point and conversion vocabularies: symbols
// with their names, types and recognisers, term makers with their checks,
// the free bound variables of subterms, and the lookup of terms by number.
#include "qrx/terms/TermManager.h"

#include "qrx/terms/term_fixture.h"

#include <gtest/gtest.h>

namespace {

using qrx::Symbol;
using qrx::Term_;
using qrx::TermManager;
using qrx::Type;
using qrx_test::TermManagerTest;

// These tests build symbols and terms through the fixture's `tm` and compare the results with
// expected names, types and printed forms. Many checks compare pointers, so they hold only because
// the manager hands back the same object when the same symbol, type or term is requested again.
// Recognisers are run on symbols of their own family, where they must report the parameters, and
// on symbols of other families, where they must refuse. Rejected calls are wrapped in lambdas for
// `error_of`, and the text it returns is matched exactly.
TEST_F(TermManagerTest, Arrays) {
  const Type* a_type = tm.get_array_type(Int, Real);
  const Term_* a = var("a", a_type);
  const Term_* i = var("i", Int);
  const Term_* r = var("r", Real);
  const Term_* read = tm.make_array_read(a, i);
  EXPECT_EQ(read->get_symbol()->get_name(), "`read_int_rat`");
  EXPECT_EQ(tm.type_of(read), Real);
  const Term_* write = tm.make_array_write(a, i, r);
  EXPECT_EQ(tm.type_of(write), a_type);
  // The constant array takes the whole array type, because `r` fixes only the element type and
  // says nothing about the index.
  const Term_* k = tm.make_array_const(a_type, r);
  EXPECT_EQ(tm.type_of(k), a_type);
  EXPECT_EQ(k->to_str(), "(`const_int_rat` r)");

  // The order here matches that of `recognisers`, so `op == rec` picks out the matching pairs: of
  // nine combinations three must succeed and six must fail. A new operation must go at the same
  // position in both arrays, and both loop bounds must grow with it.
  const Symbol* ops[] = {read->get_symbol(), write->get_symbol(), k->get_symbol()};
  bool (TermManager::*recognisers[])(const Symbol*, const Type**, const Type**) const = {
      &TermManager::is_array_read, &TermManager::is_array_write, &TermManager::is_array_const};
  for (int op = 0; op < 3; ++op)
    for (int rec = 0; rec < 3; ++rec) {
      // Both outputs start at null for each pair. Declared outside the loops, they would still
      // hold Int and Real from an earlier match, and the null checks after a refusal would fail.
      const Type* index = nullptr;
      const Type* element = nullptr;
      EXPECT_EQ((tm.*recognisers[rec])(ops[op], &index, &element), op == rec);
      EXPECT_EQ(index, op == rec ? Int : nullptr);
      EXPECT_EQ(element, op == rec ? Real : nullptr);
    }
  EXPECT_EQ(tm.make_array_read_symbol(Int, Real), ops[0]);
  EXPECT_NE(tm.make_array_read_symbol(Int, Int), ops[0]);

  // The expected name is composed from the type's own text, so this check follows the way a
  // bit-vector type prints instead of fixing it.
  const Type* bv = tm.get_bv_type(4);
  EXPECT_EQ(tm.make_array_read_symbol(bv, bv)->get_name(),
            "`read_" + bv->to_str() + "_" + bv->to_str() + "`");
  EXPECT_EQ(error_of([&] { tm.make_array_read(i, i); }), "type error. term i is not an array");
  EXPECT_EQ(error_of([&] { tm.make_array_write(r, i, r); }), "type error. term r is not an array");
  EXPECT_EQ(error_of([&] { tm.make_array_const(Int, r); }), "type error. type Int is not an array");
  // Here the array is fine and the index is wrong: a Real index is refused where Int is expected.
  // The opposite direction is accepted at the end of the test.
  EXPECT_EQ(error_of([&] { tm.make_array_read(a, r); }),
            "type error. term r has type Real, but Int was expected. (make_array_read)");
  EXPECT_EQ(error_of([&] { tm.make_array_read_symbol(Bool, Int); }),
            "Arrays with Bool as argument are not supported");
  // An Int index serves where the index type is Real.
  const Term_* b = var("b", tm.get_array_type(Real, Int));
  // The array maps Real to Int, so the Int result is the element type and not the type of the
  // index that was passed.
  EXPECT_EQ(tm.type_of(tm.make_array_read(b, i)), Int);
}

using FormatMaker = const Symbol* (TermManager::*)(unsigned long, unsigned long);
using FormatRecogniser = bool (TermManager::*)(const Symbol*, unsigned long*, unsigned long*) const;

TEST_F(TermManagerTest, FloatingPointSymbolsPerFormat) {
  const Type* f = tm.get_fp_type(11, 52);
  const Type* rm = tm.get_fprounding_type();
  // Each row ties a maker to its recogniser, the bare symbol name and the signature. The
  // backquotes around the name are added in the loop. The two ieeebv rows use a 64-bit vector
  // because a sign bit, 11 exponent bits and 52 mantissa bits make 64.
  const struct {
    FormatMaker make;
    FormatRecogniser is;
    const char* name;
    std::vector<const Type*> type; // arguments and result
  } families[] = {
      {&TermManager::make_fp_equal_symbol, &TermManager::is_fp_equal, "fpeq_11_52", {f, f, Bool}},
      {&TermManager::make_fp_lt_symbol, &TermManager::is_fp_lt, "fplt_11_52", {f, f, Bool}},
      {&TermManager::make_fp_le_symbol, &TermManager::is_fp_le, "fple_11_52", {f, f, Bool}},
      {&TermManager::make_fp_neg_symbol, &TermManager::is_fp_neg, "fpneg_11_52", {f, f}},
      {&TermManager::make_fp_add_symbol, &TermManager::is_fp_add, "fpadd_11_52", {rm, f, f, f}},
      {&TermManager::make_fp_sub_symbol, &TermManager::is_fp_sub, "fpsub_11_52", {rm, f, f, f}},
      {&TermManager::make_fp_mul_symbol, &TermManager::is_fp_mul, "fpmul_11_52", {rm, f, f, f}},
      {&TermManager::make_fp_div_symbol, &TermManager::is_fp_div, "fpdiv_11_52", {rm, f, f, f}},
      {&TermManager::make_fp_sqrt_symbol, &TermManager::is_fp_sqrt, "fpsqrt_11_52", {rm, f, f}},
      {&TermManager::make_fp_abs_symbol, &TermManager::is_fp_abs, "fpabs_11_52", {f, f}},
      {&TermManager::make_fp_min_symbol, &TermManager::is_fp_min, "fpmin_11_52", {f, f, f}},
      {&TermManager::make_fp_max_symbol, &TermManager::is_fp_max, "fpmax_11_52", {f, f, f}},
      {&TermManager::make_fp_round_to_int_symbol,
       &TermManager::is_fp_round_to_int,
       "fproundtoint_11_52",
       {rm, f, f}},
      {&TermManager::make_fp_isnan_symbol, &TermManager::is_fp_isnan, "fpisnan_11_52", {f, Bool}},
      {&TermManager::make_fp_isinf_symbol, &TermManager::is_fp_isinf, "fpisinf_11_52", {f, Bool}},
      {&TermManager::make_fp_iszero_symbol,
       &TermManager::is_fp_iszero,
       "fpiszero_11_52",
       {f, Bool}},
      {&TermManager::make_fp_issubnormal_symbol,
       &TermManager::is_fp_issubnormal,
       "fpissubnormal_11_52",
       {f, Bool}},
      {&TermManager::make_fp_isnormal_symbol,
       &TermManager::is_fp_isnormal,
       "fpisnormal_11_52",
       {f, Bool}},
      {&TermManager::make_fp_isneg_symbol, &TermManager::is_fp_isneg, "fpisneg_11_52", {f, Bool}},
      {&TermManager::make_fp_ispos_symbol, &TermManager::is_fp_ispos, "fpispos_11_52", {f, Bool}},
      {&TermManager::make_fp_as_ieeebv_symbol,
       &TermManager::is_fp_as_ieeebv,
       "fpasbv__11_52_64",
       {f, tm.get_bv_type(64)}},
      {&TermManager::make_fp_from_ieeebv_symbol,
       &TermManager::is_fp_from_ieeebv,
       "fpfromieeebv__64_11_52",
       {tm.get_bv_type(64), f}},
  };
  for (const auto& family : families) {
    const Symbol* s = (tm.*family.make)(11, 52);
    EXPECT_EQ((tm.*family.make)(11, 52), s);
    // The format is part of a symbol's identity: asking for 11, 52 twice gives one pointer, while
    // 8, 23 gives another symbol of the same family.
    EXPECT_NE((tm.*family.make)(8, 23), s);
    EXPECT_EQ(s->get_name(), std::string("`") + family.name + "`");
    // The component list of a function type starts with the universe's application type, followed
    // by the arguments and the result. For `fpadd_11_52` that makes five entries: the application
    // type, `rm`, `f`, `f`, `f`.
    std::vector<const Type*> type = {tm.get_universe()->get_application_type()};
    type.insert(type.end(), family.type.begin(), family.type.end());
    EXPECT_EQ(s->get_type()->get_components(), type) << family.name;
    unsigned long e = 0, m = 0;
    EXPECT_TRUE((tm.*family.is)(s, &e, &m)) << family.name;
    // One number checks both outputs and their order: 11 * 100 + 52 is 1152, while swapped widths
    // would give 5211.
    EXPECT_EQ(e * 100 + m, 1152u) << family.name;
    for (const auto& other : families) {
      // The family's own recogniser has to be left out, since it accepts `s` and would fail the
      // refusal check below.
      if (other.is == family.is) continue;
      // The 7 is a marker that must survive: a recogniser that refuses may not write to its
      // output. The null second pointer also shows that a refusal copes with an output the caller
      // does not want.
      unsigned long untouched = 7;
      EXPECT_FALSE((tm.*other.is)(s, &untouched, nullptr)) << family.name << " " << other.name;
      EXPECT_EQ(untouched, 7u);
    }
  }
  EXPECT_EQ(tm.get_tag(tm.make_fp_add_symbol(8, 23)), qrx::SymbolTag::FP_ADD);

  unsigned long a = 0, b = 0, c = 0, d = 0;
  // Parameters are listed source first, then target: 8, 23 is cast to 11, 52, and the output type
  // is therefore `f`. The conversions below follow the same order, so the bit width leads in
  // `fpfromsbv__32_8_23` and comes last in `fptosbv__8_23_32`.
  const Symbol* cast = tm.make_fp_cast_symbol(8, 23, 11, 52);
  EXPECT_EQ(cast->get_name(), "`fpcast__8_23_11_52`");
  EXPECT_TRUE(tm.is_fp_cast(cast, &a, &b, &c, &d));
  EXPECT_EQ(std::vector<unsigned long>({a, b, c, d}), std::vector<unsigned long>({8, 23, 11, 52}));
  EXPECT_EQ(cast->get_output_type(), f);
  const Symbol* from = tm.make_fp_from_sbv_symbol(32, 8, 23);
  EXPECT_EQ(from->get_name(), "`fpfromsbv__32_8_23`");
  EXPECT_TRUE(tm.is_fp_from_sbv(from, &a, &b, &c));
  EXPECT_EQ(std::vector<unsigned long>({a, b, c}), std::vector<unsigned long>({32, 8, 23}));
  // Signed and unsigned conversions are separate families, and the recogniser can be called
  // without any outputs when only the yes or no matters.
  EXPECT_FALSE(tm.is_fp_from_ubv(from));
  const Symbol* to = tm.make_fp_to_sbv_symbol(8, 23, 32);
  EXPECT_EQ(to->get_name(), "`fptosbv__8_23_32`");
  EXPECT_TRUE(tm.is_fp_to_sbv(to, &a, &b, &c));
  EXPECT_EQ(std::vector<unsigned long>({a, b, c}), std::vector<unsigned long>({8, 23, 32}));
  EXPECT_EQ(to->get_output_type(), tm.get_bv_type(32));
  EXPECT_EQ(tm.make_fp_to_ubv_symbol(8, 23, 16)->get_name(), "`fptoubv__8_23_16`");
  EXPECT_EQ(tm.make_fp_from_ubv_symbol(16, 8, 23)->get_name(), "`fpfromubv__16_8_23`");
  // One width below the minimum is enough for a refusal: the exponent width 1 is too small
  // although 23 is not.
  EXPECT_EQ(error_of([&] { tm.make_fp_add_symbol(1, 23); }),
            "too small exponent and/or mantissa width for FP numbers: 1, 23 (min is 2, 2)");
}

TEST_F(TermManagerTest, FloatingPointTerms) {
  const Term_* x = var("x", tm.get_fp_type(8, 23));
  const Term_* y = var("y", tm.get_fp_type(8, 23));
  const Term_* rm = tm.make_fprounding_even();
  // 32 is the exact width for format 8, 23 (1 + 8 + 23), so `b32` can be reinterpreted as such a
  // number, while `b31` is one bit short and serves the error case.
  const Term_* b32 = var("b32", tm.get_bv_type(32));
  const Term_* b31 = var("b31", tm.get_bv_type(31));
  EXPECT_EQ(tm.make_fp_add(rm, x, y)->to_str(), "(`fpadd_8_23` `fprounding_even` x y)");
  EXPECT_EQ(tm.make_fp_sqrt(rm, x)->to_str(), "(`fpsqrt_8_23` `fprounding_even` x)");
  EXPECT_EQ(tm.type_of(tm.make_fp_lt(x, y)), Bool);
  EXPECT_EQ(tm.type_of(tm.make_fp_isnan(x)), Bool);
  EXPECT_EQ(tm.type_of(tm.make_fp_as_ieeebv(x)), tm.get_bv_type(32));
  // A cast to the format the operand already has still yields a cast symbol. Only the target is
  // passed; the source 8, 23 is read from the type of `x`.
  EXPECT_EQ(tm.make_fp_cast(8, 23, rm, x)->get_symbol()->get_name(), "`fpcast__8_23_8_23`");
  EXPECT_EQ(tm.type_of(tm.make_fp_cast(11, 52, rm, x)), tm.get_fp_type(11, 52));
  EXPECT_EQ(tm.type_of(tm.make_fp_to_ubv(16, rm, x)), tm.get_bv_type(16));
  // A numeric conversion accepts a vector whose width does not match the target format, here 32
  // bits into 11, 52. Only the ieeebv conversion ties the width to the format.
  EXPECT_EQ(tm.type_of(tm.make_fp_from_sbv(11, 52, rm, b32)), tm.get_fp_type(11, 52));
  EXPECT_EQ(tm.make_fp_from_ieeebv(8, 23, b32)->to_str(), "(`fpfromieeebv__32_8_23` b32)");
  EXPECT_EQ(tm.make_fp_neg(x), tm.make_fp_neg(x));

  // The calls are stored unevaluated and run inside `error_of`. An operand that has to supply the
  // format, or a vector to be converted, gets a specific message such as "is not a FP". Once `x`
  // has fixed the format, the remaining arguments, rounding mode included, get the general
  // mismatch message naming the maker.
  const struct {
    std::function<void()> call;
    std::string message;
  } errors[] = {
      {[&] { tm.make_fp_add(rm, b32, y); }, "type error. term b32 is not a FP"},
      {[&] { tm.make_fp_isinf(b32); }, "type error. term b32 is not a FP"},
      {[&] { tm.make_fp_to_sbv(8, rm, b32); }, "type error. term b32 is not a FP"},
      {[&] { tm.make_fp_from_ubv(8, 23, rm, x); }, "type error. term x is not a BV"},
      {[&] { tm.make_fp_from_ieeebv(8, 23, b31); },
       "type error. term b31 is not of the correct BV type"},
      {[&] { tm.make_fp_from_ieeebv(8, 23, x); },
       "type error. term x is not of the correct BV type"},
      {[&] { tm.make_fp_add(rm, x, b32); }, "type error. term b32 has type " + type_text(b32) +
                                                ", but " + type_text(x) +
                                                " was expected. (make_fp_add)"},
      {[&] { tm.make_fp_add(x, x, y); }, "type error. term x has type " + type_text(x) +
                                             ", but FPRounding was expected. (make_fp_add)"},
  };
  for (const auto& e : errors)
    EXPECT_EQ(error_of(e.call), e.message);
  // This must follow the error loop, which needs the checks switched on. The same call with `b32`
  // that was refused there now builds a term, its format still taken from `x`.
  tm.set_typecheck(false);
  EXPECT_EQ(tm.make_fp_add(rm, x, b32)->to_str(), "(`fpadd_8_23` `fprounding_even` x b32)");
}

TEST_F(TermManagerTest, IntegerConversions) {
  const Term_* i = var("i", Int);
  const Term_* b = var("b", tm.get_bv_type(8));
  // The target width is passed because an Int has none; the opposite conversions read it from
  // their operand, giving `ubv2int_8` for the 8-bit `b`.
  const Term_* to_bv = tm.make_int_to_bv(8, i);
  EXPECT_EQ(tm.type_of(to_bv), tm.get_bv_type(8));
  EXPECT_EQ(to_bv->get_symbol()->get_name(), "`int2bv_8`");
  unsigned long w = 0;
  EXPECT_TRUE(tm.is_int_to_bv(to_bv->get_symbol(), &w));
  EXPECT_EQ(w, 8u);
  const Term_* signed_value = tm.make_int_from_sbv(b);
  EXPECT_EQ(tm.type_of(signed_value), Int);
  EXPECT_TRUE(tm.is_int_from_sbv(signed_value->get_symbol(), &w));
  EXPECT_FALSE(tm.is_int_from_ubv(signed_value->get_symbol()));
  EXPECT_EQ(tm.make_int_from_ubv(b)->to_str(), "(`ubv2int_8` b)");
  EXPECT_EQ(error_of([&] { tm.make_int_from_ubv(i); }), "type error. term i is not a bit vector");
  EXPECT_EQ(error_of([&] { tm.make_int_from_sbv(i); }), "type error. term i is not a bit vector");
  EXPECT_EQ(error_of([&] { tm.make_int_to_bv(8, b); }),
            "type error. term b has type " + type_text(b) +
                ", but Int was expected. (make_int_to_bv)");
  // Applying the symbol directly through `make_term` is checked as well, but the message then ends
  // with the symbol's name instead of a maker's.
  EXPECT_EQ(error_of([&] { tm.make_term(signed_value->get_symbol(), {i}); }),
            "type error. term i has type Int, but " + type_text(b) +
                " was expected. (`sbv2int_8`)");
}

TEST_F(TermManagerTest, FreeVariablesAndLookup) {
  const Term_* c = var("c", Int);
  // `c` comes from `var` and not from `make_named_variable`, so it does not count as a free
  // variable, and a term built only from it leaves the map empty.
  EXPECT_TRUE(tm.get_free_variable_set_map(tm.make_leq(c, c)).empty());
  const Term_* x = tm.make_named_variable("x", Int);
  const Term_* y = tm.make_named_variable("y", Int);
  const Term_* body = tm.make_and(tm.make_leq(x, y), tm.make_leq(y, c));
  const Term_* all = tm.make_forall(x, body);
  // `x` is bound in the left part but occurs free in the right one, so it must reappear for `top`:
  // {'y} from `all` joined with {'x, 'y} gives both names.
  const Term_* top = tm.make_or(all, tm.make_leq(y, x));
  auto sets = tm.get_free_variable_set_map(top);
  // A term without an entry yields an empty list, and sorting makes the comparison independent of
  // the order in which the set is walked.
  auto set_of = [&](const Term_* t) {
    std::vector<std::string> names;
    auto it = sets.find(t);
    if (it != sets.end())
      for (const Symbol* s : it->second)
        names.push_back(s->get_name());
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(set_of(body), (std::vector<std::string>{"'x", "'y"}));
  EXPECT_EQ(set_of(all), (std::vector<std::string>{"'y"}));
  EXPECT_EQ(set_of(top), (std::vector<std::string>{"'x", "'y"}));
  EXPECT_EQ(set_of(x), (std::vector<std::string>{"'x"}));
  // `count` is used because `set_of` could not tell a missing entry from an empty set.
  EXPECT_EQ(sets.count(c), 0u);
  // Building `y <= c` again returns the very term inside `body`, which is why it is found as a
  // key.
  EXPECT_EQ(sets.count(tm.make_leq(y, c)), 1u);
  // A quantifier whose body mentions only its own variable has no entry.
  EXPECT_EQ(tm.get_free_variable_set_map(tm.make_forall(x, tm.make_leq(x, c)))
                .count(tm.make_forall(x, tm.make_leq(x, c))),
            0u);
  auto lists = tm.get_free_variable_map(top);
  EXPECT_EQ(lists.size(), sets.size());
  // `y` occurs in both conjuncts of `body` but is listed once, so the size is 2 and not 3.
  EXPECT_EQ(lists.find(body)->second.size(), 2u);

  EXPECT_EQ(tm.debug_get_term(top->get_id()), top);
  EXPECT_EQ(tm.debug_get_term(1), tm.get_true_term());
  // A number that belongs to no term gives null instead of raising an error.
  EXPECT_EQ(tm.debug_get_term(1000000), nullptr);
}

} // namespace
