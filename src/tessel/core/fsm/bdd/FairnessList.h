// The fairness constraints of a BDD machine: justice (a set of states to be
// visited infinitely often) and compassion (pairs p, q: if p infinitely
// often then q infinitely often).
//
//   JusticeList_ptr j = JusticeList_create(dd);
//   JusticeList_append_p(j, p);                       // keeps its own reference
//   for (FairnessListIterator_ptr it = FairnessList_begin(FAIRNESS_LIST(j));
//        !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it)) {
//     bdd_ptr b = JusticeList_get_p(j, it);           // the caller's
//     bdd_free(dd, b);
//   }
//   Object_destroy(OBJECT(j), nullptr);
//
// Appending puts the new element in front, so the iteration yields the
// elements newest first.
#pragma once

#include "tessel/core/dd/ddOps.h"
#include "tessel/core/utils/object.h"

// One element: p alone for justice, p and q for compassion.
struct FairnessCell {
  bdd_ptr p;
  bdd_ptr q; // null for justice
  FairnessCell* next;
};

class FairnessList : public Object {
public:
  explicit FairnessList(DDMgr_ptr dd) : dd(dd) {}
  FairnessList(const FairnessList& other);
  FairnessList& operator=(const FairnessList&) = delete;
  ~FairnessList() override;

  void finalize(void* arg) override;
  Object_ptr copy() const override;

  DDMgr_ptr dd;                  // borrowed
  FairnessCell* first = nullptr; // newest first, owned with the references
};
typedef FairnessList* FairnessList_ptr;
typedef FairnessList JusticeList;
typedef FairnessList* JusticeList_ptr;
typedef FairnessList CompassionList;
typedef FairnessList* CompassionList_ptr;

#define FAIRNESS_LIST(x) (static_cast<FairnessList_ptr>(x))
#define JUSTICE_LIST(x) (static_cast<JusticeList_ptr>(x))
#define COMPASSION_LIST(x) (static_cast<CompassionList_ptr>(x))

// A position in a list: a cell, null at the end.
typedef const FairnessCell* FairnessListIterator_ptr;

FairnessList_ptr FairnessList_create(DDMgr_ptr dd);
JusticeList_ptr JusticeList_create(DDMgr_ptr dd);
CompassionList_ptr CompassionList_create(DDMgr_ptr dd);

FairnessListIterator_ptr FairnessList_begin(const FairnessList* self);
bool FairnessList_is_empty(const FairnessList* self);
int FairnessList_length(const FairnessList* self);
bool FairnessListIterator_is_end(FairnessListIterator_ptr self);
FairnessListIterator_ptr FairnessListIterator_next(FairnessListIterator_ptr self);

// New references.
bdd_ptr JusticeList_get_p(const JusticeList* self, FairnessListIterator_ptr iter);
bdd_ptr CompassionList_get_p(const CompassionList* self, FairnessListIterator_ptr iter);
bdd_ptr CompassionList_get_q(const CompassionList* self, FairnessListIterator_ptr iter);

void JusticeList_append_p(JusticeList_ptr self, bdd_ptr p);
void CompassionList_append_p_q(CompassionList_ptr self, bdd_ptr p, bdd_ptr q);
// Puts new references to the elements of other, taken in other's order, in
// front of self's elements.
void JusticeList_apply_synchronous_product(JusticeList_ptr self, const JusticeList* other);
void CompassionList_apply_synchronous_product(CompassionList_ptr self, const CompassionList* other);
