// Switches a term manager's simplification off for one scope, and back to
// what it was when the scope ends (also by an exception).
//
//   { qrx::NoSimplification plain(&tm); t = tm.make_term(f, args); }
#pragma once

#include "qrx/terms/TermManager.h"

namespace qrx {

class NoSimplification {
public:
  explicit NoSimplification(TermManager* tm) : tm_(tm), saved_(tm->get_simplification()) {
    tm->set_simplification(false);
  }
  ~NoSimplification() { tm_->set_simplification(saved_); }
  NoSimplification(const NoSimplification&) = delete;
  NoSimplification& operator=(const NoSimplification&) = delete;

private:
  TermManager* tm_;
  bool saved_;
};

} // namespace qrx
