// The support graph of a guided-reachability check: simple nodes record the
// states first reached by one leaf image and the guard of that leaf,
// aggregation nodes join the results of unions, fixpoints and the
// completion. Counterexamples are rebuilt backwards through it.
#pragma once

#include "tessel/core/dd/ddOps.h"
#include "tessel/core/node/node.h"
#include "tessel/core/utils/StreamMgr.h"

#include <vector>

struct GREnv;
typedef GREnv* GREnv_ptr;
struct GRProp;
typedef GRProp* GRProp_ptr;
class Trace;
typedef Trace* Trace_ptr;

struct GRDag {
  std::vector<GRDag*> inbounds;  // towards the initial states
  std::vector<GRDag*> outbounds; // computed from this node
  bdd_ptr data = nullptr;        // owned
  node_ptr sere = Nil;           // the guard of a simple node
  bool is_simple = true;
  int distance = 0;
};
typedef GRDag* GRDag_ptr;

GRDag_ptr GRDag_create_simple(bdd_ptr states, node_ptr sere);
GRDag_ptr GRDag_create_aggregation(bdd_ptr states);
void GRDag_add_inbound(GRDag_ptr self, GRDag_ptr from);
void GRDag_add_inbounds(GRDag_ptr self, const std::vector<GRDag_ptr>& from);
// Releases every node reachable from root through either kind of link.
void GRDag_destroy(GRDag_ptr root, DDMgr_ptr dd);
bool GRDag_has_inbounds(const GRDag* self);
// The inbound node with the smallest distance, the first on a tie.
GRDag_ptr GRDag_get_shortest_inbound(const GRDag* self);
// The inbound nodes by ascending distance (ties in link order).
std::vector<GRDag_ptr> GRDag_get_ordered_inbounds(const GRDag* self);
// A simple node from which the states P may have been reached.
GRDag_ptr GRDag_get_first_simple_valid_inbound(GRDag_ptr self, bdd_ptr states, DDMgr_ptr dd);
// A new trace from an initial state to a state of the node violating gprop.
// Debugging listings on the output stream: a depth-first walk over both
// kinds of link visits every node once (numbered 1, 2, ... in visiting order
// when numbered, else printed as pointers); after a node's neighbours, the
// line "[GR] printing inbounds for node N" (outbounds) and the neighbours.
void GRDag_print_inbounds(GRDag_ptr root, bool numbered, StreamMgr_ptr streams);
void GRDag_print_outbounds(GRDag_ptr root, bool numbered, StreamMgr_ptr streams);
Trace_ptr GRDag_build_counter_example(GRDag_ptr self, GRProp_ptr gprop, GREnv_ptr genv);
