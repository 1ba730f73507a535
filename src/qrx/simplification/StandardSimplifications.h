// The standard simplification table: which functor serves which symbol tag
// and which rewrite rules the standard normaliser holds, in which order.
// Called once by the StdTermSimplifier constructor.
#pragma once

#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/terms/TermManager.h"

namespace qrx::termsimpl {

// Files one new functor per tag that has one, then the standard rules.
void register_standard_simplifications(TermManager& mgr, StdTermSimplifier& simpl);

} // namespace qrx::termsimpl
