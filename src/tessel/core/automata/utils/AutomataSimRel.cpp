// Simulation relations with representatives, by location id.
#include "tessel/core/automata/utils/AutomataSimRel.h"

#include "tessel/core/automata/AutomataLoc.h"

#include <vector>

namespace {

// Stores the relation as one hash table per location and the representatives in a parallel array,
// both indexed by id minus 1. Pairs come in singly through insert, which merges representatives
// once both directions are present, or as a whole class through insert_bisimilar_list. For single
// pairs the reflexive ones must come first, because the merge reads the ids of both current
// representatives.
node_ptr as_node(AutomataLoc_ptr loc) {
  return reinterpret_cast<node_ptr>(loc);
}

hash_ptr row(AutomataSimRel_ptr self, AutomataLoc_ptr loc) {
  return self->relation[AutomataLoc_get_id(loc) - 1];
}

} // namespace

AutomataSimRel_ptr AutomataSimRel_create(int count) {
  const int n = count > 0 ? count : 0;
  // Representatives start null. A negative count allocates empty arrays and is stored as given,
  // which makes the loops over count do nothing.
  AutomataSimRel_ptr self = new AutomataSimRel{new hash_ptr[n](), new AutomataLoc_ptr[n](), count};
  for (int i = 0; i < n; ++i)
    self->relation[i] = new_assoc();
  return self;
}

void AutomataSimRel_destroy(AutomataSimRel_ptr self) {
  for (int i = 0; i < self->count; ++i)
    free_assoc(self->relation[i]);
  delete[] self->relation;
  delete[] self->representatives;
  delete self;
}

void AutomataSimRel_insert(AutomataSimRel_ptr self, AutomataLoc_ptr q, AutomataLoc_ptr r) {
  // The 1 is just a mark that differs from Nil, the answer for an absent pair.
  insert_assoc(row(self, q), as_node(r), NODE_FROM_INT(1));
  if (q == r) {
    self->representatives[AutomataLoc_get_id(q) - 1] = q;
  } else if (find_assoc(row(self, r), as_node(q)) != Nil) {
    // With (2, 2), (5, 5) and (2, 5) entered, inserting (5, 2) finds 5 in row 2, compares
    // representatives 5 and 2, and gives both locations 2. Only the entries of q and r change.
    AutomataLoc_ptr a = AutomataSimRel_get_representative(self, q);
    AutomataLoc_ptr b = AutomataSimRel_get_representative(self, r);
    AutomataLoc_ptr rep = AutomataLoc_get_id(b) < AutomataLoc_get_id(a) ? b : a;
    self->representatives[AutomataLoc_get_id(q) - 1] = rep;
    self->representatives[AutomataLoc_get_id(r) - 1] = rep;
  }
}

bool AutomataSimRel_has_key(AutomataSimRel_ptr self, AutomataLoc_ptr q, AutomataLoc_ptr r) {
  // The test has a direction: (q, r) may be present without (r, q).
  return find_assoc(row(self, q), as_node(r)) != Nil;
}

AutomataLoc_ptr AutomataSimRel_get_representative(AutomataSimRel_ptr self, AutomataLoc_ptr loc) {
  return self->representatives[AutomataLoc_get_id(loc) - 1];
}

Set_t AutomataSimRel_get_all_rep(AutomataSimRel_ptr self) {
  // Shared representatives collapse in the Set: entries 1, 1, 3 give the members 1 and 3.
  Set_t reps = Set_MakeEmpty();
  for (int i = 0; i < self->count; ++i)
    reps = Set_AddMember(reps, as_node(self->representatives[i]));
  return reps;
}

void AutomataSimRel_insert_bisimilar_list(AutomataSimRel_ptr self, Slist_ptr locations,
                                          AutomataLoc_ptr representative) {
  for (Siter i = Slist_first(locations); !Siter_is_end(i); i = Siter_next(i)) {
    auto q = static_cast<AutomataLoc_ptr>(Siter_element(i));
    // Replaces any earlier representative without comparing ids, so the choice is the caller's.
    self->representatives[AutomataLoc_get_id(q) - 1] = representative;
    // The inner pass restarts at the front for each q, so a list of three locations enters nine
    // pairs, both directions and the reflexive ones included.
    for (Siter j = Slist_first(locations); !Siter_is_end(j); j = Siter_next(j))
      insert_assoc(row(self, q), as_node(static_cast<AutomataLoc_ptr>(Siter_element(j))),
                   NODE_FROM_INT(1));
  }
}

void AutomataSimRel_print(AutomataSimRel_ptr self, FILE* file) {
  std::fprintf(file, "Simulation relation:\n");
  bool first = true;
  for (int i = 0; i < self->count; ++i) {
    // The callback only collects the row's keys, and printing follows in the order assoc_foreach
    // visited them.
    std::vector<AutomataLoc_ptr> related;
    assoc_foreach(
        self->relation[i],
        [](void* key, void*, void* arg) -> st_retval {
          static_cast<std::vector<AutomataLoc_ptr>*>(arg)->push_back(
              static_cast<AutomataLoc_ptr>(key));
          return ST_CONTINUE;
        },
        &related);
    for (AutomataLoc_ptr r : related) {
      // The flag spans all rows, so empty rows leave no stray separator. The first id printed is
      // the row index plus 1.
      std::fprintf(file, "%s(%d, %d)", first ? "" : ", ", i + 1, AutomataLoc_get_id(r));
      first = false;
    }
  }
  std::fprintf(file, "\n");
}

void AutomataSimRel_check_consistency(AutomataSimRel_ptr self) {
  for (int i = 0; i < self->count; ++i) {
    AutomataLoc_ptr rep = self->representatives[i];
    if (rep != nullptr) (void)AutomataLoc_get_id(rep);
  }
}
