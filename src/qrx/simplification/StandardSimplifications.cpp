// The standard table, in registration order: functors first, by tag, then
// the rewrite rules in the order of their numbers.
#include "qrx/simplification/StandardSimplifications.h"

#include "qrx/simplification/ArraySimplifications.h"
#include "qrx/simplification/BVSimplifications.h"
#include "qrx/simplification/BoolArithSimplifications.h"
#include "qrx/simplification/EqualitySimplifications.h"
#include "qrx/simplification/FPSimplifications.h"
#include "qrx/simplification/GeneratedRewriteRules.h"

namespace qrx::termsimpl {

// Ownership of each functor passes to simpl, which throws on a tag that is already filed, so a tag
// may occur only once across this list and the two group calls in it. The order of the functors
// does not affect lookup, as they are found by tag; the order of the rules does.
void register_standard_simplifications(TermManager& mgr, StdTermSimplifier& simpl) {
  simpl.register_simplification(SymbolTag::AND, new AndSimpl);
  simpl.register_simplification(SymbolTag::OR, new OrSimpl);
  simpl.register_simplification(SymbolTag::NOT, new NotSimpl);
  simpl.register_simplification(SymbolTag::IFF, new IffSimpl);
  simpl.register_simplification(SymbolTag::ITE, new TermIteSimpl);
  // EQ and LEQ each get their own EqLeqSimpl, because the simplifier's destructor deletes every
  // table entry separately; one shared object would be deleted twice.
  simpl.register_simplification(SymbolTag::EQ, new EqLeqSimpl(mgr));
  simpl.register_simplification(SymbolTag::PLUS, new PlusSimpl);
  simpl.register_simplification(SymbolTag::TIMES, new TimesSimpl);
  simpl.register_simplification(SymbolTag::DIVIDE, new DivideSimpl);
  simpl.register_simplification(SymbolTag::FLOOR, new FloorSimpl);
  simpl.register_simplification(SymbolTag::LEQ, new EqLeqSimpl(mgr));
  simpl.register_simplification(SymbolTag::INT_MOD_CONGR, new IntModCongrSimpl);
  simpl.register_simplification(SymbolTag::ARRAY_WRITE, new ArrayWriteSimpl(mgr));
  // UNKNOWN is the tag of uninterpreted function applications, not a fallback: a tag without a
  // functor gets the plain term.
  simpl.register_simplification(SymbolTag::UNKNOWN, new UfArgArithSimpl(mgr));
  simpl.register_simplification(SymbolTag::ARRAY_READ, new ArrayReadSimpl(mgr));
  register_bv_simplifications(simpl);
  register_fp_simplifications(simpl);
  simpl.register_simplification(SymbolTag::INT_TO_BV, new IntToBvSimpl);
  simpl.register_simplification(SymbolTag::INT_FROM_SBV, new IntFromSBvSimpl);
  simpl.register_simplification(SymbolTag::INT_FROM_UBV, new IntFromUBvSimpl);
  simpl.register_simplification(SymbolTag::POW, new PowSimpl);
  // The standard rules of the generated family, strictly by number; the
  // lower numbers are preprocessing rules and stay out.
  constexpr int first_standard_rule = 37;
  constexpr int last_standard_rule = 216;
  // The loop keeps the order of the number list, and the normaliser tries rules of one tag in
  // registration order, so a lower number wins when two rules match. Both bounds are inclusive,
  // and numbers outside them are passed over silently.
  for (int n : generated_rewrite_rule_numbers())
    if (n >= first_standard_rule && n <= last_standard_rule)
      simpl.register_normalization(make_generated_rewrite_rule(n));
}

} // namespace qrx::termsimpl
