// A polling object through which a client stops a long computation: the
// computation calls it now and then; it returns normally to let the work go
// on, or raises an exception (usually `terminated`) to stop it.
#pragma once

#include "qrx/infrastructure/Exception.h"

namespace qrx {

class TerminationTest {
public:
  // Raised by tests that stop a computation at the user's request.
  class terminated : public Exception {
  public:
    terminated() : Exception("user-requested termination", true) {}
  };

  virtual ~TerminationTest() = default;
  // Returns normally, or raises to stop the computation.
  virtual void operator()() const = 0;
};

} // namespace qrx
