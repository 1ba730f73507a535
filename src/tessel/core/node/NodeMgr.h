// The node manager: allocates expression nodes from large chunks and
// hash-conses them, so structurally equal expressions built bottom-up are one
// pointer and can be compared, hashed and memoised by address. It also offers
// the cons lists (chains of unshared CONS nodes, the empty list being null).
//
//   NodeMgr_ptr nm = TesselEnv_nodes(env);
//   node_ptr x = NodeMgr_find_node(nm, ATOM, (node_ptr)str, Nil);
//   node_ptr e = NodeMgr_find_node(nm, AND, x, x);       // shared
//   node_ptr l = NodeMgr_cons(nm, e, NodeMgr_cons(nm, x, Nil)); // unshared
//   free_list(nm, l);                                      // frees the cells
//
// Shared nodes live as long as their manager and must never be changed in
// place; unshared nodes (new_node, new_lined_node, cons) may be changed and
// returned with NodeMgr_free_node. Every node dies with the manager, but
// for the transient ones below.
//
// Transient nodes: the shared nodes made between NodeMgr_start_transient
// and NodeMgr_end_transient (the compilation of one observation of a
// monitor) are noted, so that NodeMgr_release_transient can take them out
// of the table once every memo that may hold them has been emptied. A
// transient node found again by a lookup outside such a span, held by a
// node made outside one, or kept with NodeMgr_keep_transient, becomes a
// node like any other, and so do the transient nodes it holds:
//
//   NodeMgr_start_transient(nm);
//   ... compile the observation, step the monitor ...
//   NodeMgr_end_transient(nm);
//   if (NodeMgr_transient_count(nm) > bound) {
//     ... empty every memo that may hold them ...
//     NodeMgr_release_transient(nm);
//   }
#pragma once

#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/node.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/object.h"

#include <chrono>
#include <cstdint>
#include <vector>

class NodeMgr;
typedef NodeMgr* NodeMgr_ptr;
class Olist;
typedef Olist* Olist_ptr;
#define NODE_MGR(x) (static_cast<NodeMgr_ptr>(x))
#define NODE_MGR_CHECK_INSTANCE(x) ((void)(x))

NodeMgr_ptr NodeMgr_create(TesselEnv_ptr env);
// Frees every chunk (every node, shared or not), the buckets and the manager.
void NodeMgr_destroy(NodeMgr_ptr self);
// The environment the manager belongs to.
TesselEnv_ptr NodeMgr_get_environment(const NodeMgr* self);

// The one shared node with that type (truncated to 16 bits), left and right,
// created when absent with the parser's current line (tessel_yylineno). The
// line takes no part in the match: a shared node keeps its first line.
node_ptr NodeMgr_find_node(NodeMgr_ptr self, int type, node_ptr left, node_ptr right);
// Starts loading the bucket NodeMgr_find_node(type, left, right) would read,
// and changes nothing: a caller about to look up many nodes whose operands it
// knows asks a few lookups ahead, so that their memory waits overlap.
void NodeMgr_prefetch(const NodeMgr* self, int type, node_ptr left, node_ptr right);
// Starts loading the first node of that bucket's chain (reading the bucket,
// which an earlier NodeMgr_prefetch has loaded), and changes nothing.
void NodeMgr_prefetch_chain(const NodeMgr* self, int type, node_ptr left, node_ptr right);
// Grows the table of shared nodes at once to the size it would reach with
// `nodes` more shared nodes than it holds, for a caller about to make many:
// one move of the nodes instead of one per growth step. Never shrinks it.
void NodeMgr_reserve(NodeMgr_ptr self, std::uint64_t nodes);
// The shared node equal to the given node (same type, left, right); null for
// null. A shared node of this manager is its own answer, found without a
// lookup (each shared node carries its manager's tag).
node_ptr NodeMgr_find_atom(NodeMgr_ptr self, node_ptr node);
// New unshared nodes: with the parser's current line, or the given line.
node_ptr NodeMgr_new_node(NodeMgr_ptr self, int type, node_ptr left, node_ptr right);
node_ptr NodeMgr_new_lined_node(NodeMgr_ptr self, int type, node_ptr left, node_ptr right,
                                int lineno);
// A new unshared CONS node with the parser's current line.
node_ptr NodeMgr_cons(NodeMgr_ptr self, node_ptr car, node_ptr cdr);
// Returns an unshared node to the free list; a shared node is left alone.
void NodeMgr_free_node(NodeMgr_ptr self, node_ptr node);
// Whether the node is a shared one (lives, unchanged, as long as the manager).
bool NodeMgr_is_shared(const NodeMgr* self, node_ptr node);
// Takes a shared node out of the table and returns it to the free list: only
// for a node nobody else can hold, such as a shared node the parser made over
// fresh nodes of a tree being given back. An unshared node is left alone.
void NodeMgr_unshare_node(NodeMgr_ptr self, node_ptr node);
// The shared numeral leaf (NUMBER_REAL, NUMBER_FRAC, NUMBER_EXP or
// NUMBER_BIG) of the text. Within a transient span a text the string table
// did not hold is a transient string: the release of transient nodes frees it with the last
// numeral leaf that holds it, and keeping the leaf keeps it.
node_ptr NodeMgr_find_numeral(NodeMgr_ptr self, int type, const char* text);
// The text of a numeral leaf, interned as NodeMgr_find_numeral interns it
// (for a reader that makes the leaf itself).
string_ptr NodeMgr_numeral_text(NodeMgr_ptr self, const char* text);
// The text of an identifier leaf the reader makes: within a transient span
// a text the string table did not hold is transient, as a numeral's is
// (an observation naming an unknown identifier leaves nothing behind once
// released), and a lasting identifier leaf keeps it.
string_ptr NodeMgr_identifier_text(NodeMgr_ptr self, const char* text);
// Notes every unshared node made from now on and not freed since, until
// NodeMgr_end_unshared_capture (no nesting: false when a capture runs): a
// reading whose tree is dropped can give back what it left behind.
bool NodeMgr_start_unshared_capture(NodeMgr_ptr self);
// The noted nodes still alive, and the noting ends.
std::vector<node_ptr> NodeMgr_end_unshared_capture(NodeMgr_ptr self);
// Begins and ends a span whose new shared nodes are transient (no nesting).
void NodeMgr_start_transient(NodeMgr_ptr self);
void NodeMgr_end_transient(NodeMgr_ptr self);
// Whether new shared nodes are transient now.
bool NodeMgr_in_transient_span(const NodeMgr* self);
// The transient nodes in the table.
std::size_t NodeMgr_transient_count(const NodeMgr* self);
// The transient nodes and the transient leaf texts: what a release frees.
std::size_t NodeMgr_transient_size(const NodeMgr* self);
// The node, when transient, and the transient nodes it holds (at any
// depth) become nodes like any other: for a transient node a lasting
// structure keeps.
void NodeMgr_keep_transient(NodeMgr_ptr self, node_ptr node);
// Takes every transient node out of the table and returns it to the free
// list: only when nothing holds any of them any more.
void NodeMgr_release_transient(NodeMgr_ptr self);
// Takes out of the table every transient node that none of the roots holds
// (at any depth, through transient nodes and unshared lists); the held ones
// stay transient, to be released once nothing holds them.
void NodeMgr_release_transient_except(NodeMgr_ptr self, const std::vector<node_ptr>& roots);
// A deadline of the work that makes nodes (the compilation of a client's
// observation, say): past it, a node creation (the clock is read every few
// hundred of them) unwinds to the innermost recovery point, as a pending
// interrupt does, and the deadline is spent. Without an armed point the
// work goes on. NodeMgr_deadline_passed tells such an unwind from an
// error until the next set or clear.
void NodeMgr_set_deadline(NodeMgr_ptr self, std::chrono::steady_clock::time_point deadline);
void NodeMgr_clear_deadline(NodeMgr_ptr self);
bool NodeMgr_deadline_passed(const NodeMgr* self);
// The node's creation serial: the same in every run of the same work, and
// increasing with creation among nodes whose records were never reused.
// Orders values stably where address order would change from run to run.
std::uint64_t NodeMgr_node_serial(const NodeMgr* self, node_ptr node);
// Checks the table of shared nodes: each one lies in the bucket its hash
// names, no two share type and children, and the buckets hold exactly the
// count of shared nodes. A fault is an internal error naming it.
void NodeMgr_self_check(NodeMgr_ptr self);

// Statistics of the unique table (for tests and benchmarks).
std::uint64_t NodeMgr_get_shared_count(const NodeMgr* self);
// The nodes in use, shared or not: made and not yet given back.
std::uint64_t NodeMgr_get_node_count(const NodeMgr* self);
std::uint32_t NodeMgr_get_bucket_count(const NodeMgr* self);
std::uint64_t NodeMgr_get_memory_in_use(const NodeMgr* self);

// The manager under ENV_NODE_MGR.
void node_init(TesselEnv_ptr env);
void node_quit(TesselEnv_ptr env);
// The node package: the manager, then the three master printers and the
// master normaliser with their walkers; the quit removes and destroys them
// and the manager last.
void node_pkg_init(TesselEnv_ptr env);
// The error manager's "in definition of" trail, printed with the wff printer
// (node_pkg_init hands it to the error manager).
void ErrorMgr_print_definition_trail(ErrorMgr_ptr self);
void node_pkg_quit(TesselEnv_ptr env);

// Cons lists. Every new cell is an unshared CONS node made by the manager.
node_ptr new_list();
bool is_list_empty(node_ptr list);
int llength(node_ptr list);
// Whether some cell holds the element (pointer comparison).
bool in_list(node_ptr element, node_ptr list);
// The element of the last cell; the list must not be empty.
node_ptr last(node_ptr list);
node_ptr copy_list(NodeMgr_ptr nodemgr, node_ptr list);
// Reverses in place and returns the new first cell.
node_ptr reverse(node_ptr list);
// A reversed copy.
node_ptr reverse_ns(NodeMgr_ptr nodemgr, node_ptr list);
// Links list2 behind the last cell of list1 and returns list1 (list2 when
// list1 is empty).
node_ptr append(node_ptr list1, node_ptr list2);
// New cells holding list1's elements then list2's.
node_ptr append_ns(NodeMgr_ptr nodemgr, node_ptr list1, node_ptr list2);
// Frees every cell; the elements are not touched.
void free_list(NodeMgr_ptr nodemgr, node_ptr list);
// A new cell holding the element in front of the list.
node_ptr Node_conslist_add(NodeMgr_ptr nodemgr, node_ptr list, node_ptr element);
// New cells holding the elements of the list not in the set list, in order.
node_ptr node_subtract(NodeMgr_ptr nodemgr, node_ptr set, node_ptr list);
// New cells holding the list's elements other than the element; the cells of
// the given list are freed.
node_ptr Node_conslist_remove(NodeMgr_ptr nodemgr, node_ptr list, node_ptr element);
// Null, or a chain of CONS nodes through right ending in null.
bool Node_is_conslist(node_ptr node);
// A cons list of the keys of the table, each key put in front of the list as
// the table is visited; with ignore_nils, keys whose value is null are left
// out.
node_ptr assoc_get_keys(hash_ptr hash, NodeMgr_ptr nodemgr, bool ignore_nils);
// A cons list of new unshared cells holding the list's elements in order
// (null for an empty list).
node_ptr Utils_olist_to_nodelist(NodeMgr_ptr nodemgr, Olist_ptr list);
// A new Olist of the cons list's non-null elements in order.
Olist_ptr Utils_nodelist_to_olist(node_ptr list);

typedef node_ptr (*NPFN)(node_ptr);
typedef node_ptr (*NPFNN)(node_ptr, node_ptr);
typedef node_ptr (*NPFNV)(node_ptr, void*);
typedef void (*VPFN)(node_ptr);

// New cells holding f(element), f(element, arg), f(element1, element2); map2
// stops at the end of list1 (list2 must be at least as long).
node_ptr map(NodeMgr_ptr nodemgr, NPFN fun, node_ptr list);
node_ptr map_param(NodeMgr_ptr nodemgr, NPFNV fun, node_ptr list, void* arg);
node_ptr map2(NodeMgr_ptr nodemgr, NPFNN fun, node_ptr list1, node_ptr list2);
// New cells with the first, third, ... (odd) or second, fourth, ... (even)
// elements.
node_ptr odd_elements(NodeMgr_ptr nodemgr, node_ptr list);
node_ptr even_elements(NodeMgr_ptr nodemgr, node_ptr list);
// Calls f on each element in order.
void walk(VPFN fun, node_ptr list);
void swap_nodes(node_ptr* n1, node_ptr* n2);
