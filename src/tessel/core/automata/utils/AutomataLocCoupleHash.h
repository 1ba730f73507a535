// A map keyed by a pair of locations, used by product constructions. A key
// is the hash-consed node CONS(NUMBER(id1), NUMBER(id2)) of the two
// locations' ids, so it must only be used with locations of one pair of
// automata (equal ids of other automata collide). Values are untyped (a
// location or a transition, as the caller decides) and never owned.
//
//   AutomataLocCoupleHash_ptr p = AutomataLocCoupleHash_create(env);
//   AutomataLocCoupleHash_insert(p, a, b, r);
//   AutomataLoc_ptr r2 = (AutomataLoc_ptr)AutomataLocCoupleHash_find(p, a, b);
//   AutomataLocCoupleHash_destroy(p);
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/object.h"

class AutomataLoc;
typedef AutomataLoc* AutomataLoc_ptr;

class AutomataLocCoupleHash : public EnvObject {
public:
  explicit AutomataLocCoupleHash(TesselEnv_ptr env) : EnvObject(env) {}
  AutomataLocCoupleHash(const AutomataLocCoupleHash&) = delete;
  AutomataLocCoupleHash& operator=(const AutomataLocCoupleHash&) = delete;

  void finalize(void* arg) override;

  hash_ptr table = nullptr; // owned
};
typedef AutomataLocCoupleHash* AutomataLocCoupleHash_ptr;

AutomataLocCoupleHash_ptr AutomataLocCoupleHash_create(TesselEnv_ptr env);
void AutomataLocCoupleHash_destroy(AutomataLocCoupleHash_ptr self);
// Inserts or replaces the value of the pair (loc1, loc2).
void AutomataLocCoupleHash_insert(AutomataLocCoupleHash_ptr self, AutomataLoc_ptr loc1,
                                  AutomataLoc_ptr loc2, void* value);
void* AutomataLocCoupleHash_find(AutomataLocCoupleHash_ptr self, AutomataLoc_ptr loc1,
                                 AutomataLoc_ptr loc2);
bool AutomataLocCoupleHash_has_key(AutomataLocCoupleHash_ptr self, AutomataLoc_ptr loc1,
                                   AutomataLoc_ptr loc2);
// The key nodes as a new cons list (the table's key listing).
node_ptr AutomataLocCoupleHash_get_keys(AutomataLocCoupleHash_ptr self);
