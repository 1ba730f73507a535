// Closed intervals of integer or word constants, the parts of a variable
// domain. A bound is a hash-consed constant node (NUMBER,
// NUMBER_UNSIGNED_WORD or NUMBER_SIGNED_WORD); both bounds of an interval
// have the same kind and width, the low one not above the high one.
//
//   RRInterval_ptr i = RRInterval_create(env, lo, hi);
//   RRInterval_is_mergeable(j, i);            // low(j) <= high(i) + 1
//   node_ptr n = RRInterval_compute_width(i); // number of values, as a node
//   RRInterval_destroy(i);
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/utils/object.h"

#include <cstdint>

class RRInterval : public EnvObject {
public:
  RRInterval(TesselEnv_ptr env, node_ptr lo, node_ptr hi) : EnvObject(env), low(lo), high(hi) {}
  node_ptr low;
  node_ptr high;
};
typedef RRInterval* RRInterval_ptr;

RRInterval_ptr RRInterval_create(TesselEnv_ptr env, node_ptr low, node_ptr high);
RRInterval_ptr RRInterval_copy(RRInterval_ptr self);
void RRInterval_destroy(RRInterval_ptr self);

node_ptr RRInterval_get_low_bound(RRInterval_ptr self);
node_ptr RRInterval_get_high_bound(RRInterval_ptr self);
void RRInterval_set_low_bound(RRInterval_ptr self, node_ptr low);
void RRInterval_set_high_bound(RRInterval_ptr self, node_ptr high);
void RRInterval_set_values(RRInterval_ptr self, node_ptr low, node_ptr high);

// -1, 0 or 1 as a is below, equal to or above b in the order of a's kind
// (integers, unsigned or two's-complement words).
int RRInterval_compare(node_ptr a, node_ptr b);

bool RRInterval_is_point(RRInterval_ptr self);
bool RRInterval_is_taking_place_before(RRInterval_ptr a, RRInterval_ptr b);
bool RRInterval_is_low_bound_le(RRInterval_ptr a, RRInterval_ptr b);
bool RRInterval_is_low_bound_lt(RRInterval_ptr a, RRInterval_ptr b);
bool RRInterval_is_low_bound_le_high_bound(RRInterval_ptr a, RRInterval_ptr b);
bool RRInterval_is_high_bound_le(RRInterval_ptr a, RRInterval_ptr b);
bool RRInterval_is_high_bound_lt(RRInterval_ptr a, RRInterval_ptr b);
bool RRInterval_is_during(RRInterval_ptr a, RRInterval_ptr b);
bool RRInterval_is_equal_to(RRInterval_ptr a, RRInterval_ptr b);
// low(a) <= high(b) + 1, on exact values (no wrap-around).
bool RRInterval_is_mergeable(RRInterval_ptr a, RRInterval_ptr b);

// bound + 2 in the bound's kind (words wrap in their width).
node_ptr RRInterval_increment_bound_by_2(TesselEnv_ptr env, node_ptr bound);
// The number of values: a NUMBER for integers; for unsigned words of width
// w a word of width w, or 2^w in width w + 1 for the full range; for signed
// words a signed word of width w + 2 (width w for a point).
node_ptr RRInterval_compute_width(RRInterval_ptr self);

// Helpers of the domain: the canonical node of a bound, the bound one above
// (null when the bound is the largest of its kind), and a size node as an
// unsigned count (2^64 - 1 when too large).
node_ptr rr_interval_canonical(TesselEnv_ptr env, node_ptr bound);
node_ptr rr_interval_successor(TesselEnv_ptr env, node_ptr bound);
std::uint64_t var_domain_node_to_ull(node_ptr size);
