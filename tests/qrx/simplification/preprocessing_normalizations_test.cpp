// Which preprocessing rules a setting of preprocessor.simplification puts
// into a normaliser, under which tags and in which order.
#include "qrx/simplification/ArithNormalization.h"
#include "qrx/simplification/ArrayNormalization.h"
#include "qrx/simplification/PreprocessingNormalizations.h"
#include "qrx/terms/term_fixture.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

using qrx::SymbolTag;
namespace norm = qrx::norm;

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
    for (const auto* r : n.rules_of(tag))
      out.push_back(typeid(*r).name());
    return out;
  }
  template <class... R> static std::vector<std::string> expected() { return {typeid(R).name()...}; }
  qrx::RewriteStack stack;
};

TEST_F(PreprocessingTest, GroupsRegisteredBySetting) {
  struct Row {
    int setting;
    std::size_t tags, globals, sessions, times_rules, leq_rules;
  };
  const Row rows[] = {
      {0, 0, 0, 0, 0, 0},  {1, 0, 0, 0, 0, 0}, {8, 0, 2, 0, 0, 0},   {16, 10, 0, 1, 1, 1},
      {32, 1, 0, 0, 0, 1}, {4, 4, 0, 0, 0, 0}, {55, 10, 0, 1, 1, 2}, {63, 10, 2, 1, 1, 2},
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
  EXPECT_EQ(names(*n, SymbolTag::ARRAY_READ),
            (expected<norm::RewriteRule_array_read, norm::RewriteRule_mult_chain_ARRAY_READ>()));
  EXPECT_EQ(names(*n, SymbolTag::UNKNOWN),
            (expected<norm::RewriteRule_array_write_uf, norm::RewriteRule_mult_chain_UNKNOWN>()));
  EXPECT_EQ(names(*n, SymbolTag::ITE),
            (expected<norm::RewriteRule_array_write_ite, norm::RewriteRule_mult_chain_ITE>()));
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
  const qrx::Term_* read =
      tm.do_make_term(tm.make_array_read_symbol(Int, Int),
                      {tm.do_make_term(write, {a, tm.make_number(1), tm.make_number(7)}), k});
  EXPECT_NE((*n)(read), read);
  EXPECT_EQ(stack.size(), 1U);
  qrx::Configuration config;
  config.preprocessor.simplification = 16;
  qrx::TermNormalizer arithmetic_only(tm);
  qrx::register_preprocessing_normalizations(config, arithmetic_only, nullptr);
  EXPECT_EQ(arithmetic_only(read), read) << "no array rule without the array group";
}

} // namespace
