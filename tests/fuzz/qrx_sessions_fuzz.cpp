// Fuzz target of the solver's incremental sessions through the C interface:
// the input's bytes are the choices of one random session of
// tests/qrx/api/capi_sessions.h (the logic, the settings, then each call
// and its formulas), judged by z3 as in the differential test. A wrong
// answer, a model z3 rejects, a core that is satisfiable, a wrong
// interpolant or a call that fails where it must not is a finding (the
// session's calls are printed first). As in the differential test, the
// parts whose faults are worked on elsewhere are left out unless
// QRX_SESSIONS_ALL=1.
#include "qrx/api/capi_sessions.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qrx_sessions::ByteChoices choices(data, size);
  qrx_sessions::Tally tally;
  static const qrx_sessions::Features features = [] {
    const char* all = std::getenv("QRX_SESSIONS_ALL");
    return all != nullptr && *all == '1' ? qrx_sessions::Features{}
                                         : qrx_sessions::Features::settled();
  }();
  qrx_sessions::run_session(choices, features, tally);
  if (!tally.faults.empty()) {
    std::fprintf(stderr, "%s\n", tally.faults.front().c_str());
    std::abort();
  }
  return 0;
}
