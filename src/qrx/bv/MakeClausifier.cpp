/*
 * Dereferences config to choose between the two bit-blasters, so config must not be null; the
 * caller owns the result.
 */
#include "qrx/bv/MakeClausifier.h"

#include "qrx/bv/AigWordClausifier.h"
#include "qrx/bv/WordClausifier.h"

namespace qrx::bv {

std::unique_ptr<WordClausifierInterface>
make_word_clausifier(TermManager* tm, const Configuration::Theory::Bv* config) {
  if (config->bit_blast_mode == 0) return std::make_unique<WordClausifier>(tm, config);
  return std::make_unique<AigWordClausifier>(tm, config, false);
}

} // namespace qrx::bv
