// The support graph of guided reachability and the counterexamples rebuilt
// through it.
#include "caldra/core/gr/GRDag.h"

#include "caldra/core/gr/GRDisjunct.h"
#include "caldra/core/gr/GREnv.h"
#include "caldra/core/gr/grUtils.h"

#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/bdd/mcTrace.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

// Takes its own reference to states, so the caller keeps and frees its own. GRDag_destroy releases
// the node's copy.
GRDag_ptr GRDag_create_simple(bdd_ptr states, node_ptr sere) {
  auto* n = new GRDag();
  n->data = bdd_dup(states);
  n->sere = sere;
  return n;
}

// An aggregation only groups other nodes: it has no sere, and GRDag_add_inbound does not count it
// as a step.
GRDag_ptr GRDag_create_aggregation(bdd_ptr states) {
  GRDag_ptr n = GRDag_create_simple(states, Nil);
  n->is_simple = false;
  return n;
}

// Links both directions once; a repeated call adds no second link. The distance only grows: with
// from at 2, a simple node at 0 becomes 3 and an aggregation becomes 2, while a node already at 5
// stays there. A later rise of from's distance is not passed on, so link a node's predecessors
// before linking it to its successors.
void GRDag_add_inbound(GRDag_ptr self, GRDag_ptr from) {
  if (std::find(self->inbounds.begin(), self->inbounds.end(), from) == self->inbounds.end()) {
    self->inbounds.push_back(from);
    from->outbounds.push_back(self);
  }
  if (from->distance >= self->distance) self->distance = from->distance + (self->is_simple ? 1 : 0);
}

void GRDag_add_inbounds(GRDag_ptr self, const std::vector<GRDag_ptr>& from) {
  for (GRDag_ptr f : from)
    GRDag_add_inbound(self, f);
}

// Frees the whole connected graph, whichever node is given, so every other pointer into it becomes
// invalid. All nodes are collected before the first delete because the links are read from the
// nodes themselves.
void GRDag_destroy(GRDag_ptr root, DDMgr_ptr dd) {
  if (root == nullptr) return;
  std::unordered_set<GRDag_ptr> seen{root};
  std::vector<GRDag_ptr> todo{root};
  while (!todo.empty()) {
    GRDag_ptr n = todo.back();
    todo.pop_back();
    for (const auto* links : {&n->inbounds, &n->outbounds})
      for (GRDag_ptr m : *links)
        if (seen.insert(m).second) todo.push_back(m);
  }
  for (GRDag_ptr n : seen) {
    bdd_free(dd, n->data);
    delete n;
  }
}

namespace {

// Depth-first walk with an explicit stack, numbering nodes from 1 as they are discovered. A node
// is printed after its neighbours have been visited, so each link already has a number. For a root
// with a single inbound node, node 2 is printed before node 1.
void print_links(GRDag_ptr root, bool numbered, StreamMgr_ptr streams, bool inbounds) {
  if (root == nullptr) return;
  std::unordered_map<GRDag_ptr, int> number{{root, 1}};
  // (node, index of the next neighbour to visit), neighbours being the
  // inbound then the outbound nodes.
  std::vector<std::pair<GRDag_ptr, size_t>> stack{{root, 0}};
  while (!stack.empty()) {
    auto& [n, next] = stack.back();
    const size_t all = n->inbounds.size() + n->outbounds.size();
    if (next < all) {
      GRDag_ptr m =
          next < n->inbounds.size() ? n->inbounds[next] : n->outbounds[next - n->inbounds.size()];
      ++next;
      // The push may reallocate the stack and invalidate n and next, so next is advanced
      // beforehand and the loop restarts at once.
      if (number.emplace(m, static_cast<int>(number.size()) + 1).second) stack.push_back({m, 0});
      continue;
    }
    const char* kind = inbounds ? "inbounds" : "outbounds";
    const auto& links = inbounds ? n->inbounds : n->outbounds;
    if (numbered) {
      StreamMgr_print_output(streams, "[GR] printing %s for node %i\n\t", kind, number[n]);
      for (GRDag_ptr m : links)
        StreamMgr_print_output(streams, "%i ", number[m]);
    } else {
      StreamMgr_print_output(streams, "[GR] printing %s for node %p\n\t", kind,
                             static_cast<void*>(n));
      for (GRDag_ptr m : links)
        StreamMgr_print_output(streams, "%p ", static_cast<void*>(m));
    }
    StreamMgr_print_output(streams, "\n");
    stack.pop_back();
  }
}

} // namespace

void GRDag_print_inbounds(GRDag_ptr root, bool numbered, StreamMgr_ptr streams) {
  print_links(root, numbered, streams, true);
}

void GRDag_print_outbounds(GRDag_ptr root, bool numbered, StreamMgr_ptr streams) {
  print_links(root, numbered, streams, false);
}

bool GRDag_has_inbounds(const GRDag* self) {
  return !self->inbounds.empty();
}

// On equal distances the node linked first wins; without inbounds the result is null.
GRDag_ptr GRDag_get_shortest_inbound(const GRDag* self) {
  GRDag_ptr best = nullptr;
  for (GRDag_ptr n : self->inbounds)
    if (best == nullptr || n->distance < best->distance) best = n;
  return best;
}

// Sorts a copy, leaving the node's own link order alone; the stable sort keeps that order among
// equal distances.
std::vector<GRDag_ptr> GRDag_get_ordered_inbounds(const GRDag* self) {
  std::vector<GRDag_ptr> r = self->inbounds;
  std::stable_sort(r.begin(), r.end(),
                   [](GRDag_ptr a, GRDag_ptr b) { return a->distance < b->distance; });
  return r;
}

// Goes back to the nearest simple node, passing through aggregations with the same states. With
// several inbounds it takes the closest one whose data meets states; a single inbound is taken
// without that test. The result is null when there is no candidate.
GRDag_ptr GRDag_get_first_simple_valid_inbound(GRDag_ptr self, bdd_ptr states, DDMgr_ptr dd) {
  GRDag_ptr n = self;
  while (true) {
    GRDag_ptr p = nullptr;
    if (n->inbounds.size() < 2) {
      p = GRDag_get_shortest_inbound(n);
    } else {
      for (GRDag_ptr c : GRDag_get_ordered_inbounds(n)) {
        if (bdd_isnot_false(dd, c->data) && bdd_intersected(dd, c->data, states)) {
          p = c;
          break;
        }
      }
    }
    if (p == nullptr || p->is_simple) return p;
    n = p;
  }
}

namespace {

// Returns a new reference in both cases, so callers free the result the same way with or without
// an assumption.
bdd_ptr and_if(DDMgr_ptr dd, bdd_ptr a, bdd_ptr b) {
  return b == nullptr ? bdd_dup(a) : bdd_and(dd, a, b);
}

} // namespace

// Rebuilds a run backwards, from a bad state in self to a node without inbounds, picking one
// concrete state and input per step. Disjuncts are looked up by sere, so self has to be a simple
// node. The caller owns the returned trace.
Trace_ptr GRDag_build_counter_example(GRDag_ptr self, GRProp_ptr gprop, GREnv_ptr genv) {
  DDMgr_ptr dd = GREnv_get_dd(genv);
  BddEnc_ptr enc = GREnv_get_bdd_enc(genv);
  GRDag_ptr n = self;
  GRDisjunct_ptr q = GRDisjunctMgr_find_disjunct(genv->disjunct_mgr, n->sere);
  std::vector<bdd_ptr> path; // newest first

  bdd_ptr bad = GRProp_is_property_rewritten(gprop) ? bdd_dup(gprop->bdd_property_rewritten)
                                                    : bdd_not(dd, gprop->bdd_property);
  bdd_ptr b = bdd_and(dd, n->data, bad);
  bdd_free(dd, bad);
  bdd_ptr b2 = and_if(dd, b, genv->top_state_assumptions);
  bdd_free(dd, b);
  bdd_ptr s = BddEnc_pick_one_state(enc, b2);
  bdd_free(dd, b2);

  if (GRProp_is_property_rewritten(gprop)) {
    // The violating transition after s: a successor and an input with which
    // the step breaks the invariant.
    BddFsm_ptr m = gprop->bdd_fsm_rw;
    bdd_ptr t = BddFsm_get_monolithic_trans_bdd(m);
    bdd_ptr in = BddFsm_get_input_constraints(m);
    bdd_ptr inv = BddFsm_get_state_constraints(m);
    bdd_ptr inv_next = BddEnc_state_var_to_next_state_var(enc, inv);
    bdd_ptr notp = bdd_not(dd, gprop->bdd_property);
    bdd_ptr pairs = bdd_and(dd, t, s);
    for (bdd_ptr c : {in, inv_next, notp})
      bdd_and_accumulate(dd, &pairs, c);
    bdd_ptr cur_in = BddEnc_get_state_frozen_vars_cube(enc);
    bdd_ptr ic = BddEnc_get_input_vars_cube(enc);
    bdd_and_accumulate(dd, &cur_in, ic);
    // Quantifying out the current state and input leaves the possible successors. One is picked
    // first, and the input is then chosen from the pairs leading to exactly that successor, so the
    // two belong together.
    bdd_ptr next_only = bdd_forsome(dd, pairs, cur_in);
    bdd_ptr succ = BddEnc_next_state_var_to_state_var(enc, next_only);
    bdd_ptr tstate = BddEnc_pick_one_state(enc, succ);
    bdd_ptr tnext = BddEnc_state_var_to_next_state_var(enc, tstate);
    bdd_ptr with_t = bdd_and(dd, pairs, tnext);
    bdd_ptr all_states = BddEnc_get_state_next_state_frozen_vars_cube(enc);
    bdd_ptr inputs = bdd_forsome(dd, with_t, all_states);
    bdd_ptr i = BddEnc_pick_one_input(enc, inputs);
    for (bdd_ptr x : {t, in, inv, inv_next, notp, pairs, cur_in, ic, next_only, succ, tnext, with_t,
                      all_states, inputs})
      bdd_free(dd, x);
    // These two references now belong to path, which is why the cleanup above leaves them out.
    path.push_back(tstate);
    path.push_back(i);
  }
  path.push_back(bdd_dup(s));
  // path keeps the full state s, while x, the version without the spurious variables of the top
  // level and of this disjunct, is what the backward image starts from.
  bdd_ptr x =
      gr_utils_remove_spurious_vars(dd, s, genv->top_spurious_state_cube, q->spurious_state_cube);
  bdd_free(dd, s);

  bdd_ptr all_states = BddEnc_get_state_next_state_frozen_vars_cube(enc);
  while (GRDag_has_inbounds(n)) {
    // q still belongs to the node being left, since the step into x is a transition of that node's
    // machine. It is replaced by q2 only at the end of the round.
    bdd_ptr pre = BddFsm_get_backward_image(q->bdd_fsm_efc, x);
    bdd_ptr p = and_if(dd, pre, q->state_assumptions);
    bdd_free(dd, pre);
    n = GRDag_get_first_simple_valid_inbound(n, p, dd);
    GRDisjunct_ptr q2 = GRDisjunctMgr_find_disjunct(genv->disjunct_mgr, n->sere);
    // The inbound was chosen with the predecessors alone; now they are narrowed to the states
    // recorded in that node, so the picked state lies in it.
    bdd_and_accumulate(dd, &p, n->data);
    if (genv->top_state_assumptions != nullptr)
      bdd_and_accumulate(dd, &p, genv->top_state_assumptions);
    bdd_ptr y = BddEnc_pick_one_state(enc, p);
    bdd_free(dd, p);
    bdd_ptr y2 = gr_utils_remove_spurious_vars(dd, y, genv->top_spurious_state_cube,
                                               q2->spurious_state_cube);
    bdd_ptr j = BddFsm_states_to_states_get_inputs(q->bdd_fsm_efc, y2, x);
    // The source state must satisfy its own disjunct's assumptions (q2), while the input obeys
    // those of the disjunct that makes the step (q).
    for (bdd_ptr c : {q->input_assumptions, genv->top_input_assumptions, q2->state_assumptions,
                      genv->top_state_assumptions})
      if (c != nullptr) bdd_and_accumulate(dd, &j, c);
    // The assumptions may bring state variables back in, so these are removed before an input is
    // picked.
    bdd_ptr jq = bdd_forsome(dd, j, all_states);
    bdd_free(dd, j);
    bdd_ptr i = BddEnc_pick_one_input(enc, jq);
    bdd_free(dd, jq);
    path.push_back(i);
    path.push_back(y);
    bdd_free(dd, x);
    x = y2;
    q = q2;
  }
  bdd_free(dd, x);
  bdd_free(dd, all_states);

  NodeMgr_ptr nm = TesselEnv_nodes(genv->env);
  node_ptr l = Nil;
  // Consing reverses the newest-first path into the order of the run, for example state, input,
  // state. The cells carry BDD pointers cast to nodes, so free_list releases just the list and the
  // BDDs are freed separately, after the trace has been created.
  for (bdd_ptr b3 : path)
    l = NodeMgr_cons(nm, reinterpret_cast<node_ptr>(b3), l);
  Trace_ptr trace = Mc_create_trace_from_bdd_state_input_list(
      enc, SexpFsm_get_symbols_list(Prop_get_scalar_sexp_fsm(gprop->property)),
      "Guided Reachability", TRACE_TYPE_COUNTEREXAMPLE, l);
  free_list(nm, l);
  for (bdd_ptr b3 : path)
    bdd_free(dd, b3);
  return trace;
}
