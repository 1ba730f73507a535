// A printing scope of the BDD encoder (BddEnc_print_bdd_begin .. _end) that
// is closed on every way out, an unwinding error included: the simulation
// prints states and inputs inside such scopes.
//
//   SimulatePrintScope scope(enc, symbols, true);   // changes only
//   BddEnc_print_bdd(enc, state, nullptr, out, nullptr);
#pragma once

#include "tessel/core/enc/bdd/BddEncPrint.h"

class SimulatePrintScope {
public:
  SimulatePrintScope(BddEnc_ptr enc, NodeList_ptr symbols, bool changes_only) : enc_(enc) {
    BddEnc_print_bdd_begin(enc, symbols, changes_only);
  }
  ~SimulatePrintScope() { BddEnc_print_bdd_end(enc_); }
  SimulatePrintScope(const SimulatePrintScope&) = delete;
  SimulatePrintScope& operator=(const SimulatePrintScope&) = delete;

private:
  BddEnc_ptr enc_;
};
