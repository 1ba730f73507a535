// The bit-blaster that "theory.bv.bit_blast_mode" selects: 0 the direct
// CNF word clausifier, any other value the AIG word clausifier (without
// its if-then-else hook), which converts by Tseitin (1) or by cut-based
// synthesis (2).
#pragma once

#include "qrx/bv/WordClausifierInterface.h"
#include "qrx/infrastructure/Configuration.h"

#include <memory>

namespace qrx {
class TermManager;

namespace bv {

std::unique_ptr<WordClausifierInterface>
make_word_clausifier(TermManager* tm, const Configuration::Theory::Bv* config);

} // namespace bv
} // namespace qrx
