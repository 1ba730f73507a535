// Which preprocessing rules a setting of preprocessor.simplification puts
// into a normaliser, under which tags and in which order.
#include "qrx/simplification/ArithNormalization.h"
#include "qrx/simplification/ArrayNormalization.h"
#include "qrx/simplification/GeneratedRewriteRules.h"
#include "qrx/simplification/PreprocessingNormalizations.h"
#include "qrx/simplification/simplifier_env.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

using qrx::SymbolTag;
namespace norm = qrx::norm;

// Array rules write to the stack long after filled has returned, so the stack is a fixture member
// and outlives the normaliser that a test holds as a local.
struct PreprocessingTest : qrx_test::TermManagerTest {
  // The normaliser filled for setting, with a rewrite stack.
  std::unique_ptr<qrx::TermNormalizer> filled(int setting) {
    qrx::Configuration config;
    config.preprocessor.simplification = setting;
    auto n = std::make_unique<qrx::TermNormalizer>(tm);
    qrx::register_preprocessing_normalizations(config, *n, &stack);
    return n;
  }
  // The class names of the rules under tag, in order.
  static std::vector<std::string> names(const qrx::TermNormalizer& n, SymbolTag::tag tag) {
    std::vector<std::string> out;
    // Dereferencing r makes typeid give the class of the rule object and not that of the base. The
    // text of name() depends on the compiler, so it is compared with other typeid names, not with
    // literals.
    for (const auto* r : n.rules_of(tag))
      out.push_back(typeid(*r).name());
    return out;
  }
  template <class... R> static std::vector<std::string> expected() { return {typeid(R).name()...}; }
  // The class name of the generated rule of that number.
  static std::string generated(int number) {
    // Held in a unique_ptr because this rule is not registered and so has no normaliser to delete
    // it.
    std::unique_ptr<qrx::TermNormalizer::norm_fun> r(qrx::make_generated_rewrite_rule(number));
    return typeid(*r).name();
  }
  qrx::RewriteStack stack;
};

TEST_F(PreprocessingTest, GroupsRegisteredBySetting) {
  struct Row {
    int setting;
    std::size_t tags, globals, sessions, times_rules, leq_rules;
  };
  // The setting is a sum of bits that switch on groups: 55 is 1+2+4+16+32, and 63 adds 8. A tag
  // used by several groups counts once, so the 16+4+10+1 = 31 tags of the single groups shrink to
  // 24 in row 55. LEQ is such a shared tag, with one rule from 16 and one from 32. Bit 8 brings
  // two global rules and no tag.
  const Row rows[] = {
      {0, 0, 0, 0, 0, 0}, {2, 16, 0, 0, 0, 0},  {1, 0, 0, 0, 0, 0},
      {8, 0, 2, 0, 0, 0}, {16, 10, 0, 1, 1, 1}, {32, 1, 0, 0, 0, 1},
      {4, 4, 0, 0, 0, 0}, {55, 24, 0, 1, 1, 2}, {63, 24, 2, 1, 1, 2},
  };
  for (const Row& row : rows) {
    auto n = filled(row.setting);
    EXPECT_EQ(n->rule_list_count(), row.tags) << "setting " << row.setting;
    EXPECT_EQ(n->global_rule_count(), row.globals) << "setting " << row.setting;
    EXPECT_EQ(n->session_handler_count(), row.sessions) << "setting " << row.setting;
    EXPECT_EQ(n->rule_count(SymbolTag::TIMES), row.times_rules) << "setting " << row.setting;
    EXPECT_EQ(n->rule_count(SymbolTag::LEQ), row.leq_rules) << "setting " << row.setting;
  }
}

TEST_F(PreprocessingTest, OrderWithinATag) {
  auto n = filled(63);
  // Order matters because the first rule that changes a term ends the step. The extra parentheses
  // keep the comma between the template arguments from splitting the arguments of the macro.
  EXPECT_EQ(names(*n, SymbolTag::ARRAY_READ),
            (expected<norm::RewriteRule_array_read, norm::RewriteRule_mult_chain_ARRAY_READ>()));
  EXPECT_EQ(names(*n, SymbolTag::UNKNOWN),
            (expected<norm::RewriteRule_array_write_uf, norm::RewriteRule_mult_chain_UNKNOWN>()));
  std::vector<std::string> ite{generated(35), generated(36)};
  for (const std::string& name :
       expected<norm::RewriteRule_array_write_ite, norm::RewriteRule_mult_chain_ITE>())
    ite.push_back(name);
  EXPECT_EQ(names(*n, SymbolTag::ITE), ite);
  EXPECT_EQ(names(*n, SymbolTag::EQ).front(), generated(34)) << "the bit-vector group first";
  EXPECT_EQ(names(*n, SymbolTag::LEQ),
            (expected<norm::RewriteRule_mult_chain_LEQ, norm::RewriteRule_pb_ite_sum>()));
  EXPECT_EQ(n->equality_rule_count(1), 1U);
  EXPECT_EQ(n->equality_rule_count(3), 1U);
}

TEST_F(PreprocessingTest, ArrayReadsRecordedOnTheGivenStack) {
  auto n = filled(4);
  const qrx::Type* arr = tm.get_array_type(Int, Int);
  const qrx::Term_* a = var("a", arr);
  const qrx::Term_* k = var("k", Int);
  const qrx::Symbol* write = tm.make_array_write_symbol(Int, Int);
  // Built with do_make_term, the read of k over a write of 7 at index 1 is still there for the
  // rule. Whether the variable k equals 1 is open, so the test asks just for some change and one
  // stack entry.
  const qrx::Term_* read =
      tm.do_make_term(tm.make_array_read_symbol(Int, Int),
                      {tm.do_make_term(write, {a, tm.make_number(1), tm.make_number(7)}), k});
  EXPECT_NE((*n)(read), read);
  EXPECT_EQ(stack.size(), 1U);
  qrx::Configuration config;
  config.preprocessor.simplification = 16;
  qrx::TermNormalizer arithmetic_only(tm);
  // The stack may be null here because setting 16 leaves out the array group, which is what
  // records on it.
  qrx::register_preprocessing_normalizations(config, arithmetic_only, nullptr);
  EXPECT_EQ(arithmetic_only(read), read) << "no array rule without the array group";
}

} // namespace

namespace {

// The bit-vector group: one rewriting step at the root of plain 8-bit
// terms, under both semantics of division by zero.
struct BvPreprocessingTest : qrx_test::SimplifiedTermTest {
  const qrx::Term_* t = var("t", tm.get_bv_type(8));
  const qrx::Term_* u = var("u", tm.get_bv_type(8));
  const qrx::Term_* p = var("p", Bool);
  const qrx::Term_* q = var("q", Bool);
  const qrx::Term_* hi = var("hi", tm.get_bv_type(5));
  const qrx::Term_* lo = var("lo", tm.get_bv_type(3));
  const qrx::Term_* bv(int v) { return tm.make_bv_number(v, 8); }

  // f's term made with the simplifier off.
  template <class F> const qrx::Term_* raw(F f) {
    // Simplification is switched on at the end whatever it was before, so a nested raw would turn
    // it on for the rest of the outer f. Arguments made before the call, such as bv(0), are not
    // covered by the switch.
    tm.set_simplification(false);
    const qrx::Term_* r = f();
    tm.set_simplification(true);
    return r;
  }
  struct Case {
    const char* what;
    const qrx::Term_* in;
    const qrx::Term_* expected; // null: not rewritten
  };
  void expect(int mode, const std::vector<Case>& cases) {
    qrx::Configuration config;
    config.preprocessor.simplification = 2;
    config.theory.bv.div_by_zero_mode = mode;
    // A fresh normaliser for each call keeps the two modes from sharing rules or cached results.
    qrx::TermNormalizer n(tm);
    qrx::register_preprocessing_normalizations(config, n, nullptr);
    for (const Case& c : cases) {
      const qrx::Term_* got = n.normalize(c.in);
      const qrx::Term_* want = c.expected == nullptr ? c.in : c.expected;
      EXPECT_EQ(got, want) << "mode " << mode << ", " << c.what << ": got " << got->to_str();
    }
  }
};

TEST_F(BvPreprocessingTest, DivisionByZeroFollowsTheSetting) {
  const auto udiv = [&](auto a, auto b) { return raw([&] { return tm.make_bv_udiv(a, b); }); };
  const auto sdiv = [&](auto a, auto b) { return raw([&] { return tm.make_bv_sdiv(a, b); }); };
  const auto urem = [&](auto a, auto b) { return raw([&] { return tm.make_bv_urem(a, b); }); };
  const auto srem = [&](auto a, auto b) { return raw([&] { return tm.make_bv_srem(a, b); }); };
  // Mode 0 gives division by zero a fixed value: udiv yields all ones, 255 in 8 bits, and a
  // remainder yields its dividend. Hence urem(0, t) and urem(t, t) are 0 even for t = 0. sdiv(t,
  // 0) stays, as its SMT-LIB value depends on the sign of t.
  expect(0, {
                {"udiv(t, 0)", udiv(t, bv(0)), bv(255)},
                {"urem(t, 0)", urem(t, bv(0)), t},
                {"srem(t, 0)", srem(t, bv(0)), t},
                {"urem(0, t)", urem(bv(0), t), bv(0)},
                {"srem(0, t)", srem(bv(0), t), bv(0)},
                {"urem(t, t)", urem(t, t), bv(0)},
                {"srem(t, t)", srem(t, t), bv(0)},
                {"sdiv(t, 0)", sdiv(t, bv(0)), nullptr},
            });
  // In mode 1 a rewrite needs a divisor known to be nonzero, here the numeral 5. urem(t, t) and
  // udiv(0, t) stay because t may be 0.
  expect(1, {
                {"udiv(t, 0)", udiv(t, bv(0)), nullptr},
                {"urem(t, 0)", urem(t, bv(0)), nullptr},
                {"srem(0, t)", srem(bv(0), t), nullptr},
                {"urem(t, t)", urem(t, t), nullptr},
                {"udiv(0, 5)", udiv(bv(0), bv(5)), bv(0)},
                {"sdiv(0, 5)", sdiv(bv(0), bv(5)), bv(0)},
                {"urem(0, 5)", urem(bv(0), bv(5)), bv(0)},
                {"srem(0, 5)", srem(bv(0), bv(5)), bv(0)},
                {"sdiv(5, 5)", sdiv(bv(5), bv(5)), bv(1)},
                {"urem(5, 5)", urem(bv(5), bv(5)), bv(0)},
                {"srem(5, 5)", srem(bv(5), bv(5)), bv(0)},
                {"udiv(0, t)", udiv(bv(0), t), nullptr},
                {"sdiv(t, t)", sdiv(t, t), nullptr},
                {"sdiv(t, 0)", sdiv(t, bv(0)), nullptr},
            });
}

TEST_F(BvPreprocessingTest, OperatorsDistributedOverIfThenElse) {
  const auto ite = [&](auto c, auto a, auto b) { return tm.make_term_ite(c, a, b); };
  const qrx::Term_* ite_nums = ite(p, bv(2), bv(3));
  const qrx::Term_* ite_vars = ite(p, t, u);
  const qrx::Term_* ite_q = ite(q, bv(4), bv(5));
  // 0xA5 is 10100101 in binary: bits 7 to 3 give 10100, or 20, for hi, and bits 2 to 0 give 101,
  // or 5, for lo.
  const qrx::Term_* c8 = bv(0xA5);
  // Adding 1 to ite(p, 2, 3) folds to 3 and 4, while with t and u in the branches nothing folds
  // and the sum stays. Negation and extraction move inside even then. In the product the first ite
  // is split and ite_q goes whole into both branches. The last two pairs are one-sided: a
  // concatenation on the right, or a sum in the else branch, is left alone.
  expect(
      0,
      {
          {"bvadd(1, ite(p, 2, 3))", raw([&] { return tm.make_bv_add(bv(1), ite_nums); }),
           ite(p, bv(3), bv(4))},
          {"bvadd(1, ite(p, t, u))", raw([&] { return tm.make_bv_add(bv(1), ite_vars); }), nullptr},
          {"bvneg(ite(p, t, u))", raw([&] { return tm.make_bv_neg(ite_vars); }),
           ite(p, tm.make_bv_neg(t), tm.make_bv_neg(u))},
          {"extract(3, 1, ite(p, t, u))", raw([&] { return tm.make_bv_extract(3, 1, ite_vars); }),
           ite(p, tm.make_bv_extract(3, 1, t), tm.make_bv_extract(3, 1, u))},
          {"bvmul(ite(p, 2, 3), ite(q, 4, 5))",
           raw([&] { return tm.make_bv_mul(ite_nums, ite_q); }),
           ite(p, tm.make_bv_mul(bv(2), ite_q), tm.make_bv_mul(bv(3), ite_q))},
          {"concat(hi, lo) == c", raw([&] { return tm.make_equal(tm.make_bv_concat(hi, lo), c8); }),
           tm.make_and(tm.make_equal(hi, tm.make_bv_extract(7, 3, c8)),
                       tm.make_equal(lo, tm.make_bv_extract(2, 0, c8)))},
          {"c == concat(hi, lo)", raw([&] { return tm.make_equal(c8, tm.make_bv_concat(hi, lo)); }),
           nullptr},
          {"ite(q, bvadd(1, ite(p, 2, t)), u)",
           raw([&] { return ite(q, tm.make_bv_add(bv(1), ite(p, bv(2), t)), u); }),
           ite(q, ite(p, bv(3), tm.make_bv_add(bv(1), t)), u)},
          {"ite(q, u, bvadd(1, ite(p, 2, t)))",
           raw([&] { return ite(q, u, tm.make_bv_add(bv(1), ite(p, bv(2), t))); }), nullptr},
      });
}

} // namespace
