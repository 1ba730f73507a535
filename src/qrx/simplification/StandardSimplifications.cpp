// The standard table, in registration order: functors first, by tag, then
// the rewrite rules in the order of their numbers.
#include "qrx/simplification/StandardSimplifications.h"

namespace qrx::termsimpl {

void register_standard_simplifications(TermManager& mgr, StdTermSimplifier& simpl) {
  (void)mgr;
  (void)simpl;
}

} // namespace qrx::termsimpl
