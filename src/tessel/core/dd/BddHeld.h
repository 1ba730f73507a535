// A BDD reference that is released when its scope ends, on every way out
// (an error or an interrupt that unwinds included).
//
//   BddHeld fair(dd, BddFsm_get_fair_states(fsm));
//   BddHeld x(dd, bdd_and(dd, g, fair));
//   x.reset(bdd_or(dd, x, y));          // releases the old reference
//   return x.release();                 // hands the reference on
#pragma once

#include "tessel/core/dd/ddOps.h"

class BddHeld {
public:
  BddHeld(DDMgr_ptr dd, bdd_ptr b) : dd_(dd), b_(b) {}
  ~BddHeld() {
    if (b_ != nullptr) bdd_free(dd_, b_);
  }
  BddHeld(const BddHeld&) = delete;
  BddHeld& operator=(const BddHeld&) = delete;

  operator bdd_ptr() const { return b_; }
  bdd_ptr get() const { return b_; }
  // Gives up the reference without releasing it.
  bdd_ptr release() {
    bdd_ptr b = b_;
    b_ = nullptr;
    return b;
  }
  // Releases the held reference and holds b instead.
  void reset(bdd_ptr b) {
    if (b_ != nullptr) bdd_free(dd_, b_);
    b_ = b;
  }

private:
  DDMgr_ptr dd_;
  bdd_ptr b_;
};
