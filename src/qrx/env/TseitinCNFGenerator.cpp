// The generator over the sinks of the packages below the environment: the
// engine's own clause sink and the interpolation classifier's sink. The
// environment's classifier sink gets its instance where it is defined.
#include "qrx/env/TseitinCNFGenerator.h"

#include "qrx/dpll/DpllClauseSink.h"
#include "qrx/itp/AtomClassifierSink.h"

namespace qrx {

template class TseitinCNFGenerator<DpllClauseSink>;
template class TseitinCNFGenerator<itp::AtomClassifierSink>;

} // namespace qrx
