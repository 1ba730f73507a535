// Shared by the rewrite-rule tests: a rule applied to an input, and the
// term expected or null when the rule must not apply (then it must leave
// its result untouched).
#pragma once

#include "qrx/simplification/TermNormalizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace qrx_test {

struct RuleCase {
  const char* what;
  const qrx::TermNormalizer::norm_fun& rule;
  const qrx::Term_* in;
  const qrx::Term_* expected; // null: the rule does not apply
};

// Runs the cases in order.
inline void expect_rule_cases(qrx::TermManager& tm, const std::vector<RuleCase>& cases) {
  for (const RuleCase& c : cases) {
    const qrx::Term_* out = nullptr;
    const bool applied = c.rule(tm, c.in, out);
    EXPECT_EQ(applied, c.expected != nullptr) << c.what;
    if (!applied) {
      EXPECT_EQ(out, nullptr) << c.what << ": result touched";
    }
    if (applied && c.expected != nullptr) {
      EXPECT_EQ(out, c.expected) << c.what << ": got " << out->to_str() << ", expected "
                                 << c.expected->to_str();
    }
  }
}

} // namespace qrx_test
