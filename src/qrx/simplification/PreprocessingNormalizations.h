// Fills a preprocessing normaliser with the rule groups that the setting
// preprocessor.simplification asks for (a bit set: 2 bit-vector, 4 array,
// 16 arithmetic, 32 pseudo-Boolean, 8 global rules; 1 is not read here).
// The groups are registered in the order 2, 4, 16, 32, 8, which decides
// which rule wins where several rewrite the same kind of term.
//
//   qrx::TermNormalizer norm(tm);
//   qrx::register_preprocessing_normalizations(config, norm, &rewrite_stack);
//   const qrx::Term_* g = norm(f);
//
// The normaliser owns every rule made; later changes of the setting do not
// change an already filled normaliser.
#pragma once

#include "qrx/infrastructure/Configuration.h"
#include "qrx/preprocessing/RewriteStack.h"
#include "qrx/simplification/TermNormalizer.h"

namespace qrx {

// stack (may be null) receives the array-read rewrites for model reconstruction.
void register_preprocessing_normalizations(const Configuration& config, TermNormalizer& norm,
                                           RewriteStack* stack);

} // namespace qrx
