// Justice and compassion lists of the BDD machines.
#include "tessel/core/fsm/bdd/FairnessList.h"

namespace {

// Takes its own references to p and q, so the caller still owns and must free the ones it passed.
// A null q is stored as null, which later tells the destructor and the copy that there is nothing
// to release or duplicate.
void push_front(FairnessList_ptr self, bdd_ptr p, bdd_ptr q) {
  self->first = new FairnessCell{bdd_dup(p), q != nullptr ? bdd_dup(q) : nullptr, self->first};
}

} // namespace

FairnessList::FairnessList(const FairnessList& other) : Object(other), dd(other.dd) {
  // tail is the link to fill next: the list head at first, then the next field of the newest cell.
  // Appending this way keeps the source order, which push_front would reverse.
  FairnessCell** tail = &first;
  for (const FairnessCell* c = other.first; c != nullptr; c = c->next) {
    *tail = new FairnessCell{bdd_dup(c->p), c->q != nullptr ? bdd_dup(c->q) : nullptr, nullptr};
    tail = &(*tail)->next;
  }
}

FairnessList::~FairnessList() {
  while (first != nullptr) {
    FairnessCell* c = first;
    // The successor is read before the cell is deleted, since c->next is gone afterwards.
    first = c->next;
    bdd_free(dd, c->p);
    if (c->q != nullptr) bdd_free(dd, c->q);
    delete c;
  }
}

void FairnessList::finalize(void*) {
  // Requires an object made with new, as the create functions and copy() do.
  delete this;
}
Object_ptr FairnessList::copy() const {
  return new FairnessList(*this);
}

FairnessList_ptr FairnessList_create(DDMgr_ptr dd) {
  return new FairnessList(dd);
}
JusticeList_ptr JusticeList_create(DDMgr_ptr dd) {
  return FairnessList_create(dd);
}
CompassionList_ptr CompassionList_create(DDMgr_ptr dd) {
  return FairnessList_create(dd);
}

FairnessListIterator_ptr FairnessList_begin(const FairnessList* self) {
  return self->first;
}
bool FairnessList_is_empty(const FairnessList* self) {
  return self->first == nullptr;
}
int FairnessList_length(const FairnessList* self) {
  int n = 0;
  for (const FairnessCell* c = self->first; c != nullptr; c = c->next)
    ++n;
  return n;
}
bool FairnessListIterator_is_end(FairnessListIterator_ptr self) {
  return self == nullptr;
}
FairnessListIterator_ptr FairnessListIterator_next(FairnessListIterator_ptr self) {
  // Reads through the position, so the end must be tested for first.
  return self->next;
}

bdd_ptr JusticeList_get_p(const JusticeList*, FairnessListIterator_ptr iter) {
  return bdd_dup(iter->p);
}
bdd_ptr CompassionList_get_p(const CompassionList*, FairnessListIterator_ptr iter) {
  return bdd_dup(iter->p);
}
bdd_ptr CompassionList_get_q(const CompassionList*, FairnessListIterator_ptr iter) {
  return bdd_dup(iter->q);
}

void JusticeList_append_p(JusticeList_ptr self, bdd_ptr p) {
  push_front(self, p, nullptr);
}
void CompassionList_append_p_q(CompassionList_ptr self, bdd_ptr p, bdd_ptr q) {
  push_front(self, p, q);
}

void JusticeList_apply_synchronous_product(JusticeList_ptr self, const JusticeList* other) {
  // Each element goes in front in turn, so a, b added to x gives b, a, x. New cells never come
  // after c, so the walk ends even when other is self.
  for (const FairnessCell* c = other->first; c != nullptr; c = c->next)
    push_front(self, c->p, nullptr);
}
void CompassionList_apply_synchronous_product(CompassionList_ptr self,
                                              const CompassionList* other) {
  for (const FairnessCell* c = other->first; c != nullptr; c = c->next)
    push_front(self, c->p, c->q);
}
