// The arbiter of blocks of BDD levels that encoders share. Each encoder (and
// each layer of an encoder) reserves the consecutive levels of its
// variables; the handler keeps a forest of groups of levels, makes a fixed
// package group (a physical block that reordering moves as a whole) only
// where a request does not fall inside an existing group, nests compatible
// requests inside existing groups as logical groups, counts the users of
// each group and dissolves blocks when their last user leaves.
//
//   VarsHandler_ptr vh = VarsHandler_get_instance(env);   // made by Dd_init
//   int first = -1;
//   VarsReservation_ptr r = VarsHandler_reserve_group(vh, -1, 4, 0, true, &first);
//   ...                                 // variables at levels first..first+3
//   VarsHandler_update_levels(vh);      // after the package reordered
//   VarsHandler_release_group(vh, r);   // r is freed
//
// Groups are shared only between requests with equal chunks. Recorded levels
// are right until the package reorders; VarsHandler_update_levels re-reads
// them (dissolution does so itself).
#pragma once

#include "tessel/core/dd/DDMgr.h"

#include <cstdint>
#include <cstdio>

class VarsHandler;
typedef VarsHandler* VarsHandler_ptr;

// The handle of one reservation, owned by the caller until it is released or
// dissolved. Both levels become -1 when the group behind it is destroyed by a
// dissolution or by the handler's destruction: the reservation is invalid.
struct VarsReservation {
  std::uint64_t id; // unique per handler
  int low;          // first level reserved
  int high;         // last level reserved
};
typedef VarsReservation* VarsReservation_ptr;

VarsHandler_ptr VarsHandler_create(DDMgr_ptr dd);
// Destroys every group (blocks dissolved, reservations invalidated). Must go
// before its manager.
void VarsHandler_destroy(VarsHandler_ptr self);
DDMgr_ptr VarsHandler_get_dd_manager(VarsHandler_ptr self);
// The handler under "+3_dd_vars_hand", or null.
VarsHandler_ptr VarsHandler_get_instance(TesselEnv_ptr env);

// Whether a shared request for `size` levels from `level` with this chunk is
// compatible with the existing groups: it equals a group with the same chunk,
// nests inside one, or meets none.
bool VarsHandler_can_group(VarsHandler_ptr self, int level, int size, int chunk);

// Reserves `size` consecutive levels, wished to start at `level` (negative:
// new variables at the bottom of the order). With `shared`, the request may
// join an equal group or nest inside an enclosing one with the same chunk;
// otherwise a physical block is made at the first free place from `level`,
// or over new variables. The first level obtained is written to *first.
// More variables than the package can hold is the "too many variables"
// error.
VarsReservation_ptr VarsHandler_reserve_group(VarsHandler_ptr self, int level, int size, int chunk,
                                              bool shared, int* first);

// Gives a reservation back (the record is freed): the group that serves it
// loses a user and, with none left, is removed (its block dissolved, its
// sub-groups promoted into its place). True when a group was removed; false
// for an invalid reservation.
bool VarsHandler_release_group(VarsHandler_ptr self, VarsReservation_ptr reservation);

// Removes the group serving the reservation with all its sub-groups,
// invalidating their reservations; the record is freed.
void VarsHandler_dissolve_group(VarsHandler_ptr self, VarsReservation_ptr reservation);
// The same for each of count reservations in turn, with the levels brought
// up to date once for all of them.
void VarsHandler_dissolve_groups(VarsHandler_ptr self, VarsReservation_ptr const* reservations,
                                 int count);

// Re-reads every group's levels from the package after a reordering, moving
// each group and its valid reservations by the shift of its anchor variable.
void VarsHandler_update_levels(VarsHandler_ptr self);

// Debugging dump of the forest.
void VarsHandler_print(VarsHandler_ptr self, FILE* file);
