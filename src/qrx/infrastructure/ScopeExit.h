// Runs a function when the scope that holds it is left, also through an
// exception: the way passes restore the switches and marks they changed.
//
//   const bool was = tm.get_simplification();
//   tm.set_simplification(false);
//   qrx::ScopeExit restore([&] { tm.set_simplification(was); });
#pragma once

#include <utility>

namespace qrx {

template <class F> class ScopeExit {
public:
  explicit ScopeExit(F f) : f_(std::move(f)) {}
  ~ScopeExit() { f_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

private:
  F f_;
};

} // namespace qrx
