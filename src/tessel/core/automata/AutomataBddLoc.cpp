// Named locations standing for a BDD of states.
#include "tessel/core/automata/AutomataBddLoc.h"

#include "tessel/core/automata/AutomataManager.h"
#include "tessel/core/automata/automata.h"
#include "tessel/core/enc/bdd/BddEnc.h"

// Ties the lifetime of a BDD of states to a location. Creation runs the named-location init and
// then stores the encoder with no states; the setter takes its own reference and the getter hands
// out a further one, which the caller has to free. References are dropped through the encoder's DD
// manager, so the encoder must outlive the location.
void AutomataBddLoc::finalize(void*) {
  automata_bdd_loc_deinit(this);
  delete this;
}

AutomataBddLoc_ptr AutomataBddLoc_create(bool keep_support_set, BddEnc_ptr enc) {
  AutomataBddLoc_ptr self = new AutomataBddLoc();
  automata_bdd_loc_init(self, AUTOMATA_LABEL_BDD, keep_support_set, enc);
  return self;
}

void automata_bdd_loc_init(AutomataBddLoc_ptr self, int label_type, bool keep_support_set,
                           BddEnc_ptr enc) {
  automata_named_loc_init(self, label_type, keep_support_set);
  self->bdd_enc = enc;
  self->states = nullptr;
}

AutomataBddLoc_ptr AutomataBddLoc_create_from_manager(AutomataManager_ptr manager) {
  return AutomataBddLoc_create(AutomataManager_is_keep_support_set_in_location(manager),
                               AutomataManager_get_bdd_enc(manager));
}

void AutomataBddLoc_destroy(AutomataBddLoc_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

// The states are freed before bdd_enc is cleared, because the DD manager is reached through it.
// The named part goes last, the reverse of init.
void automata_bdd_loc_deinit(AutomataBddLoc_ptr self) {
  if (self->states != nullptr) bdd_free(BddEnc_get_dd_manager(self->bdd_enc), self->states);
  self->states = nullptr;
  self->bdd_enc = nullptr;
  automata_named_loc_deinit(self);
}

void AutomataBddLoc_set_states(AutomataBddLoc_ptr self, bdd_ptr states) {
  if (self->states != nullptr) bdd_free(BddEnc_get_dd_manager(self->bdd_enc), self->states);
  self->states = states != nullptr ? bdd_dup(states) : nullptr;
}

bdd_ptr AutomataBddLoc_get_states(AutomataBddLoc_ptr self) {
  return self->states != nullptr ? bdd_dup(self->states) : nullptr;
}
