// A named location standing for a set of model states held as a BDD (owned
// reference, or null) of a BDD encoder: the locations of the monitor
// automata. Its labels are BDD labels.
//
//   AutomataBddLoc_ptr l = AutomataBddLoc_create_from_manager(manager);
//   AutomataBddLoc_set_states(l, states);        // holds its own reference
//   bdd_ptr s = AutomataBddLoc_get_states(l);    // a new reference, or null
#pragma once

#include "tessel/core/automata/AutomataNamedLoc.h"
#include "tessel/core/dd/ddOps.h"

class AutomataBddLoc : public AutomataNamedLoc {
public:
  AutomataBddLoc() = default;

  void finalize(void* arg) override;

  BddEnc_ptr bdd_enc = nullptr; // not owned
  bdd_ptr states = nullptr;     // owned reference
};
typedef AutomataBddLoc* AutomataBddLoc_ptr;

#define AUTOMATA_BDD_LOC(x) (static_cast<AutomataBddLoc_ptr>(x))

AutomataBddLoc_ptr AutomataBddLoc_create(bool keep_support_set, BddEnc_ptr enc);
void automata_bdd_loc_init(AutomataBddLoc_ptr self, int label_type, bool keep_support_set,
                           BddEnc_ptr enc);
// Keep-support flag and BDD encoder of the manager.
AutomataBddLoc_ptr AutomataBddLoc_create_from_manager(AutomataManager_ptr manager);
void AutomataBddLoc_destroy(AutomataBddLoc_ptr self);
void automata_bdd_loc_deinit(AutomataBddLoc_ptr self);

void AutomataBddLoc_set_states(AutomataBddLoc_ptr self, bdd_ptr states);
bdd_ptr AutomataBddLoc_get_states(AutomataBddLoc_ptr self);
