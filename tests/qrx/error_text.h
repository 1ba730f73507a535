// Shared by the infrastructure tests: the message of the solver exception a
// call throws, as data to compare.
#pragma once

#include "qrx/infrastructure/Exception.h"

#include <functional>
#include <string>

namespace qrx_test {

// The message of the qrx::Exception that f throws, or "(no error)".
inline std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const qrx::Exception& e) {
    return e.get_message();
  }
  return "(no error)";
}

} // namespace qrx_test
