// The solver's callback interfaces implemented over C functions and the
// caller's user data.
#pragma once

#include "qrx/infrastructure/TerminationTest.h"

namespace qrx {

// The termination test of a C caller: a nonzero answer of its function
// stops the computation with TerminationTest::terminated; without a
// function nothing is ever stopped.
class CTerminationTest : public TerminationTest {
public:
  using Function = int (*)(void* user_data);

  void set(Function func, void* user_data) {
    func_ = func;
    user_data_ = user_data;
  }
  void operator()() const override {
    if (func_ != nullptr && func_(user_data_) != 0) throw terminated();
  }

private:
  Function func_ = nullptr;
  void* user_data_ = nullptr;
};

} // namespace qrx
