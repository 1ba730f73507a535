// Proof graphs of compositional reasoning: each node is a property (its
// flattened name, hash-consed, so ids compare by pointer); an arc leads from
// a proof objective to a property it may assume, with zero delay (at the
// same instant) or unit delay (only at earlier instants); a node marked as
// an assumption gets no proof obligation. Two well-formedness checks come
// before any obligation: no loop of zero-delay arcs only, and unit-delay
// arcs only inside loops, at most one per loop.
//
//   ProofGraph_ptr g = ProofGraph_create();
//   ProofGraph_add_assert(g, p); ProofGraph_add_assert(g, q);
//   ProofGraph_add_ud_arc(g, p, q);                  // p assumes q one step late
//   ProofGraph_loop_list loop;
//   if (ProofGraph_check_no_zero_delay_loops(g, &loop)) ...   // loop: t .. s t
//   ProofGraph_destroy(g);
//
// Nodes are listed most recently added first; an arc list most recently
// added first. Additions return false instead of reporting; the caller
// reports.
#pragma once

#include <cstdio>
#include <vector>

struct node;
typedef node* node_ptr;
class MasterPrinter;
typedef MasterPrinter* MasterPrinter_ptr;

class ProofNode {
public:
  explicit ProofNode(node_ptr id_) : id(id_) {}
  node_ptr id;             // the property's flattened name
  bool assumption = false; // taken for granted
};
typedef ProofNode* ProofNode_ptr;

class ProofArc {
public:
  ProofArc(node_ptr id_, bool zero_delay_) : id(id_), zero_delay(zero_delay_) {}
  node_ptr id;     // the target (the assumed property)
  bool zero_delay; // false: unit delay
};
typedef ProofArc* ProofArc_ptr;

class ProofGraph;
typedef ProofGraph* ProofGraph_ptr;
// Ids in order, as the checks report them.
typedef std::vector<node_ptr> ProofGraph_loop_list;

ProofNode_ptr ProofNode_create(node_ptr id);
void ProofNode_destroy(ProofNode_ptr node); // null accepted
node_ptr ProofNode_get_id(const ProofNode* node);
void ProofNode_set_assumption(ProofNode_ptr node);
bool ProofNode_is_assumption(const ProofNode* node);

ProofArc_ptr ProofArc_create(node_ptr id, bool zero_delay);
void ProofArc_destroy(ProofArc_ptr arc); // null accepted
node_ptr ProofArc_get_id(const ProofArc* arc);
bool ProofArc_get_zero_delay(const ProofArc* arc);
bool ProofArc_is_zero_delay(const ProofArc* arc);
bool ProofArc_is_unit_delay(const ProofArc* arc);

ProofGraph_ptr ProofGraph_create();
void ProofGraph_destroy(ProofGraph_ptr graph);
bool ProofGraph_is_valid_id(const ProofGraph* graph, node_ptr id);
// For nodes of the graph only.
bool ProofGraph_is_assumption(const ProofGraph* graph, node_ptr id);
bool ProofGraph_is_assert(const ProofGraph* graph, node_ptr id);
// False (nothing changes) when the id is already a node.
bool ProofGraph_add_assert(ProofGraph_ptr graph, node_ptr id);
// False when the id is not a node.
bool ProofGraph_set_assume(ProofGraph_ptr graph, node_ptr id);
// False when an id is not a node or the from-node already has an arc of the
// other kind to the to-node.
bool ProofGraph_add_arc(ProofGraph_ptr graph, node_ptr from, node_ptr to, bool zero_delay);
bool ProofGraph_add_zd_arc(ProofGraph_ptr graph, node_ptr from, node_ptr to);
bool ProofGraph_add_ud_arc(ProofGraph_ptr graph, node_ptr from, node_ptr to);
// The nodes, most recently added first (not a copy).
const std::vector<ProofNode_ptr>& ProofGraph_get_nodes(const ProofGraph* graph);
// The node's arcs, most recently added first (not a copy); null for an id
// that is not a node.
const std::vector<ProofArc_ptr>* ProofGraph_get_arcs(const ProofGraph* graph, node_ptr id);
// True when a loop of zero-delay arcs exists; *loop then holds it as t, the
// nodes from t's successor to s, and t again (each step an arc). *loop is
// not written otherwise.
bool ProofGraph_check_no_zero_delay_loops(const ProofGraph* graph, ProofGraph_loop_list* loop);
// True when the unit-delay condition fails: *loop holds the last closed
// loop (empty when none closed) and *units the unit-delay nodes found.
// Both are emptied when the condition holds.
bool ProofGraph_check_unit_delay_arcs(const ProofGraph* graph, ProofGraph_loop_list* loop,
                                      ProofGraph_loop_list* units);
// Whether b can be reached from a by arcs of either kind (true for a = b).
bool ProofGraph_is_node_in_loop(const ProofGraph* graph, node_ptr a, node_ptr b);
// The nodes, the arcs ("(x)" for a unit-delay target) and the assumptions,
// each element followed by one space.
void ProofGraph_print(const ProofGraph* graph, MasterPrinter_ptr printer, FILE* file);
