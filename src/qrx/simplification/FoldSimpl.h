// A stateless simplification functor that hands every application to a
// folding routine chosen at compile time, with the operator kind it serves:
//
//   template <BVFold op> using BVFoldSimpl = FoldSimpl<BVFold, op, fold_bv>;
#pragma once

#include "qrx/simplification/StdTermSimplifier.h"

namespace qrx::termsimpl {

template <typename Kind, Kind kind,
          const Term_* (*fold)(Kind, TermManager&, const Symbol*, std::vector<const Term_*>&)>
class FoldSimpl : public StdTermSimplifier::simpl_fun {
public:
  const Term_* operator()(TermManager& mgr, const Symbol* s,
                          std::vector<const Term_*>& args) override {
    return fold(kind, mgr, s, args);
  }
};

} // namespace qrx::termsimpl
