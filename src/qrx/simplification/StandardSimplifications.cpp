// The standard table, in registration order: functors first, by tag, then
// the rewrite rules in the order of their numbers.
#include "qrx/simplification/StandardSimplifications.h"

#include "qrx/simplification/BVSimplifications.h"
#include "qrx/simplification/FPSimplifications.h"
#include "qrx/simplification/GeneratedRewriteRules.h"

namespace qrx::termsimpl {

void register_standard_simplifications(TermManager& mgr, StdTermSimplifier& simpl) {
  (void)mgr;
  register_bv_simplifications(simpl);
  register_fp_simplifications(simpl);
  // The standard rules of the generated family, strictly by number; the
  // lower numbers are preprocessing rules and stay out.
  constexpr int first_standard_rule = 37;
  constexpr int last_standard_rule = 216;
  for (int n : generated_rewrite_rule_numbers())
    if (n >= first_standard_rule && n <= last_standard_rule)
      simpl.register_normalization(make_generated_rewrite_rule(n));
}

} // namespace qrx::termsimpl
