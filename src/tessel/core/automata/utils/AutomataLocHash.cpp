// The pointer-keyed map from locations to locations.
#include "tessel/core/automata/utils/AutomataLocHash.h"

#include "tessel/core/automata/AutomataLoc.h"

AutomataLocHash_ptr AutomataLocHash_create() {
  return new AutomataLocHash{new_assoc()};
}

void AutomataLocHash_destroy(AutomataLocHash_ptr self) {
  free_assoc(self->table);
  delete self;
}

void AutomataLocHash_insert(AutomataLocHash_ptr self, AutomataLoc_ptr key, AutomataLoc_ptr value) {
  insert_assoc(self->table, reinterpret_cast<node_ptr>(key), reinterpret_cast<node_ptr>(value));
}

AutomataLoc_ptr AutomataLocHash_find(AutomataLocHash_ptr self, AutomataLoc_ptr key) {
  return reinterpret_cast<AutomataLoc_ptr>(
      find_assoc(self->table, reinterpret_cast<node_ptr>(key)));
}

bool AutomataLocHash_has_key(AutomataLocHash_ptr self, AutomataLoc_ptr key) {
  return AutomataLocHash_find(self, key) != nullptr;
}
