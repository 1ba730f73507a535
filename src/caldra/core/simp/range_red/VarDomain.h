// Value domains of variables and expressions: a set of disjoint,
// non-adjacent intervals of integer or word constants, a set of other
// constant values (literals), and an undef flag meaning "every value of the
// type". All bounds of one domain share one kind and width.
//
//   VarDomain_ptr d = VarDomain_create(env);
//   VarDomain_add_interval(d, lo, hi);      // true when d changed
//   VDIter it;
//   for (VarDomain_first(d, &it); VDIter_is_valid_interval(&it);
//        VDIter_next_interval(&it)) { RRInterval_ptr i; node_ptr v;
//     VDIter_interval(&it, &i, &v); ... }
//   VarDomain_destroy(d);
#pragma once

#include "caldra/core/simp/range_red/RRInterval.h"

#include "tessel/core/set/Set.h"

#include <cstdint>
#include <cstdio>
#include <map>

class SymbType;
typedef SymbType* SymbType_ptr;

// Orders bound nodes by value (RRInterval_compare).
struct VarDomainBoundLess {
  bool operator()(node_ptr a, node_ptr b) const { return RRInterval_compare(a, b) < 0; }
};
// The intervals keyed by their low bounds.
typedef std::map<node_ptr, RRInterval_ptr, VarDomainBoundLess> VarDomainIntervals;

class VarDomain : public EnvObject {
public:
  explicit VarDomain(TesselEnv_ptr env) : EnvObject(env), literals(Set_MakeEmpty()) {}
  VarDomainIntervals intervals;
  Set_t literals;
  bool undef = false;
};
typedef VarDomain* VarDomain_ptr;

// A walk over a domain, kept by value by the caller.
struct VDIter {
  int phase = 0; // 0: intervals, 1: literals
  VarDomainIntervals::iterator interval;
  std::int64_t value_index = 0;
  Set_t literals = nullptr;
  Set_Iterator_t literal = nullptr;
  VarDomain_ptr domain = nullptr;
};

VarDomain_ptr VarDomain_create(TesselEnv_ptr env);
void VarDomain_destroy(VarDomain_ptr self);
VarDomain_ptr VarDomain_copy(VarDomain_ptr self);

bool VarDomain_is_empty(VarDomain_ptr self);
bool VarDomain_is_singleton(VarDomain_ptr self);
bool VarDomain_is_undef(VarDomain_ptr self);
// False when the domain was undef already.
bool VarDomain_set_undef(VarDomain_ptr self);
// Bits to encode the values: -1 undef (or too many values, which makes the
// domain undef), 0 empty, else ceil(log2 n) with at least 1.
int VarDomain_compute_width(VarDomain_ptr self);

// A TWODOTS a..b adds the interval a..b; any other node v adds v..v.
bool VarDomain_add_value(VarDomain_ptr self, node_ptr value);
bool VarDomain_add_values(VarDomain_ptr self, Set_t values);
// Word intervals with low above high wrap around the width; a low bound that
// is not a bound constant is a literal (high ignored).
bool VarDomain_add_interval(VarDomain_ptr self, node_ptr low, node_ptr high);
// a := a | b; true when a changed.
bool VarDomain_union(VarDomain_ptr a, VarDomain_ptr b);
// a := a & b.
void VarDomain_intersection(VarDomain_ptr a, VarDomain_ptr b);
// Whether b is a subset of a.
bool VarDomain_contains(VarDomain_ptr a, VarDomain_ptr b);

void VarDomain_print(VarDomain_ptr self, FILE* out);
// An enumeration of the values; null for an undef domain or one holding
// word intervals.
SymbType_ptr VarDomain_get_symb_type(VarDomain_ptr self);

void VarDomain_first(VarDomain_ptr self, VDIter* it);

bool VDIter_is_valid_interval(VDIter* it);
void VDIter_interval(VDIter* it, RRInterval_ptr* interval, node_ptr* value);
void VDIter_next_interval(VDIter* it);
std::uint64_t VDIter_interval_size(VDIter* it);
void VDIter_restart_value(VDIter* it);
bool VDIter_is_valid_value(VDIter* it);
node_ptr VDIter_interval_value(VDIter* it);
void VDIter_next_value(VDIter* it);
