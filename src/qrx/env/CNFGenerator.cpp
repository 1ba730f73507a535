// The abstract CNF generator: only its destructor lives out of line, so that
// its virtual table has one home.
#include "qrx/env/CNFGenerator.h"

namespace qrx {

CNFGenerator::~CNFGenerator() = default;

} // namespace qrx
