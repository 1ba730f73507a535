// The strategy tree of guided reachability, its evaluation, the completion,
// the invariant checks and the two drivers.
#include "caldra/core/gr/gr.h"

#include "caldra/core/gr/GRDag.h"
#include "caldra/core/gr/GRDisjunct.h"
#include "caldra/core/gr/GREnv.h"
#include "caldra/core/gr/grUtils.h"
#include "caldra/core/simp/fsm/ModelSimplifierExpr.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/utils.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <ctime>

namespace {

// std::clock measures processor time used by the process, so the figures leave out time spent
// waiting.
long cpu_ms() {
  return static_cast<long>(std::clock() * 1000.0 / CLOCKS_PER_SEC);
}

bool verbose(TesselEnv_ptr env, int above) {
  return opt_verbose_level_gt(TesselEnv_options(env), above);
}

// Replaces *slot by b (taken over).
void assign(DDMgr_ptr dd, bdd_ptr* slot, bdd_ptr b) {
  // The old reference is freed before b is stored, so b must be a reference of its own. A value
  // computed from *slot is fine, as the argument is evaluated before the call.
  bdd_free(dd, *slot);
  *slot = b;
}

// A missing count gives 0, which the star evaluation reads as no limit. A positive count is the
// largest number of rounds; a negative or non-numeric one is reported as an error.
int star_bound(TesselEnv_ptr env, node_ptr count) {
  if (count == Nil) return 0;
  if (node_get_type(count) == NUMBER) {
    const int n = node_get_int(count);
    if (n >= 0) return n;
  }
  ErrorMgr_rpterr(TesselEnv_errors(env), "Given fixpoint is invalid\n");
}

// Turns the strategy expression into a tree: propositional parts become leaves, and the rest
// sequences, unions or stars. The caller owns the tree, while the leaf machines belong to the
// cache in genv.
GRNode_ptr build(GREnv_ptr genv, SexpFsm_ptr fsm, node_ptr e, int depth) {
  TesselEnv_ptr env = genv->env;
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  // Peels off wrappers that hold a single element and are not themselves propositional, so nested
  // brackets add no tree nodes. This is a loop and does not count towards the depth.
  while (e != Nil && node_get_type(e) == PSL_SERE && cdr(e) == Nil &&
         !gr_utils_sere_is_propositional(env, e))
    e = car(e);
  // The tree is built and later evaluated by recursion, so the nesting is bounded here, before the
  // call stack can run out.
  if (depth > 4000) ErrorMgr_rpterr(errors, "PSL strategy expression is nested too deeply.");
  if (gr_utils_sere_is_propositional(env, e)) {
    MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
    StreamMgr_ptr streams = TesselEnv_streams(env);
    if (verbose(env, 0))
      StreamMgr_nprint_error(streams, wff, "\n[GR] computing leaf for sere %N ...\n", e);
    // The result is not needed here. The call builds the guard's machines now, so a bad guard is
    // reported before the search starts and evaluation finds them in the cache. It precedes the
    // allocation of the node, so an error leaves no node behind.
    GRDisjunctMgr_find_disjunct(genv->disjunct_mgr, e);
    if (verbose(env, 0))
      StreamMgr_nprint_error(streams, wff, "[GR] computing leaf for sere %N: done\n", e);
    auto* n = new GRNode();
    n->sere = e;
    n->kind = GR_LEAF;
    return n;
  }
  const int t = e == Nil ? 0 : node_get_type(e);
  auto* n = new GRNode();
  n->sere = e;
  try {
    if (t == PSL_SERE_CONCAT) {
      n->kind = GR_SEQUENCE;
      n->left = build(genv, fsm, car(e), depth + 1);
      n->right = build(genv, fsm, cdr(e), depth + 1);
    } else if (t == PSL_SERE_COMPOUND) {
      node_ptr op = car(e);
      if (op == Nil || node_get_type(op) != OR) {
        ErrorMgr_rpterr(errors,
                        "%s: Unexpected type (%d).\nOnly the '|' operator allowed in the PSL part "
                        "of the expression\n",
                        "GRNode_create", op == Nil ? 0 : node_get_type(op));
      }
      n->kind = GR_UNION;
      n->left = build(genv, fsm, car(op), depth + 1);
      n->right = build(genv, fsm, cdr(op), depth + 1);
    } else if (t == PSL_SERE_REPEATED) {
      n->kind = GR_STAR;
      n->bound = star_bound(env, cdr(e));
      n->left = build(genv, fsm, car(car(e)), depth + 1);
    } else {
      ErrorMgr_rpterr(errors, "%s: Unexpected type (%d)\n", "GRNode_create", t);
    }
  } catch (...) {
    // Frees this node and a left child that was already built when the right one failed. Each
    // level on the way out does the same for its own part.
    GRNode_destroy(n);
    throw;
  }
  return n;
}

struct Run {
  GREnv_ptr genv;
  TesselEnv_ptr env;
  DDMgr_ptr dd;
  BddEnc_ptr enc;
};

// "name: <states>; name_size: <nodes>; " of one set, for the diagnostic lines.
std::string describe(const Run& r, const char* name, bdd_ptr b) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%s: %.0f; %s_size: %d; ", name,
                gr_utils_get_reachable_count(r.enc, b), name, bdd_size(r.dd, b));
  return buf;
}

PropPrintMethod print_method(TesselEnv_ptr env) {
  return static_cast<PropPrintMethod>(get_prop_print_method(TesselEnv_options(env)));
}

// Tests the unchecked properties against the reached set. False means only that the search should
// stop; when all properties are to be checked, the result is true even after a violation. With
// final set, the reached set is complete and a property that holds is settled as true.
bool check_invariants(const Run& r, bdd_ptr reached, GRDag_ptr node, bool final) {
  TesselEnv_ptr env = r.env;
  OStream_ptr out = StreamMgr_get_output_ostream(TesselEnv_streams(env));
  for (GRProp_ptr gp : r.genv->properties) {
    if (Prop_get_status(gp->property) != Prop_Unchecked) continue;
    // A rewritten property is the set of bad states, so it holds when the reached set misses it. A
    // plain one holds when the reached set lies inside it. With reached {0, 1}, bad states {2}
    // pass and good states {0} fail.
    const bool holds = GRProp_is_property_rewritten(gp)
                           ? !bdd_intersected(r.dd, reached, gp->bdd_property_rewritten)
                           : bdd_entailed(r.dd, reached, gp->bdd_property);
    if (holds) {
      // An intermediate set proves nothing about states still to come, so the status stays
      // unchecked and the property is tested again after later images.
      if (!final && !verbose(env, 2)) continue;
      OStream_printf(out, "[GR] -- invariant ");
      Prop_print(gp->property, out, print_method(env));
      OStream_printf(out, final ? "is true\n" : "still holds\n");
      if (final) Prop_set_status(gp->property, Prop_True);
      continue;
    }
    OStream_printf(out, "[GR] -- invariant ");
    Prop_print(gp->property, out, print_method(env));
    OStream_printf(out, "is false\n");
    // From here on the status test at the top of the loop skips this property, so it is reported
    // once and gets one trace.
    Prop_set_status(gp->property, Prop_False);
    // Without a graph node, as when counterexamples are switched off, the violation is reported
    // without a trace.
    if (node != nullptr) {
      Trace_ptr trace = GRDag_build_counter_example(node, gp, r.genv);
      OStream_printf(out, "[GR] -- as demonstrated by the following execution sequence\n");
      OStream_flush(out);
      TraceMgr_ptr traces = TesselEnv_traces(env);
      const int index = TraceMgr_register_trace(traces, trace);
      TraceMgr_execute_plugin(traces, nullptr, -1, index);
      // Trace numbers on the property start at 1, while the manager's index starts at 0: index 0
      // is stored as 1.
      Prop_set_trace(gp->property, index + 1);
    }
    if (!r.genv->check_all_properties) return false;
  }
  return true;
}

GRDag_ptr aggregation_over(bdd_ptr states, const std::vector<GRDag_ptr>& in) {
  GRDag_ptr a = GRDag_create_aggregation(states);
  GRDag_add_inbounds(a, in);
  return a;
}

// Evaluates one strategy node. On entry *f is the set to start from, on exit the states it
// contributed; *reached grows, and *c turns false when the search must stop. Both slots own their
// BDDs, which are replaced in place. A null parent switches the support graph off, and the result
// is then null; otherwise it is the node to continue from.
GRDag_ptr apply(const Run& r, GRNode_ptr node, bdd_ptr* f, bdd_ptr* reached, bool* c,
                GRDag_ptr parent) {
  // After a stop no further image is taken, and the sets stay as they were when the violation was
  // found.
  if (!*c) return parent;
  GREnv_ptr genv = r.genv;
  DDMgr_ptr dd = r.dd;
  const bool keep = parent != nullptr;
  const bool v3 = verbose(r.env, 2);
  StreamMgr_ptr streams = TesselEnv_streams(r.env);
  switch (node->kind) {
  case GR_LEAF: {
    const bool v2 = verbose(r.env, 1);
    const long t0 = v2 ? cpu_ms() : 0;
    GRDisjunct_ptr d = GRDisjunctMgr_find_disjunct(genv->disjunct_mgr, node->sere);
    const bool ifc = genv->use_ifc_leaf && d->bdd_fsm_ifc != nullptr;
    BddFsm_ptr m = ifc ? d->bdd_fsm_ifc : d->bdd_fsm_efc;
    if (v3) {
      const std::string line =
          "[GR] leaf_img_in: " + describe(r, "states", *reached) + describe(r, "frontier", *f);
      StreamMgr_nprint_error(streams, TesselEnv_wff_printer(r.env), "%ssere: %N\n", line.c_str(),
                             node->sere);
    }
    bdd_ptr image = BddFsm_get_forward_image(m, *f);
    // Puts back the state equalities that the leaf simplification took out of the machine. Without
    // them the image could contain states the guarded model does not have.
    if (d->state_assumptions != nullptr) bdd_and_accumulate(dd, &image, d->state_assumptions);
    const long t1 = v2 ? cpu_ms() : 0;
    // The complement must be taken before the image is added to *reached. Taken afterwards, it
    // would exclude the whole image and the frontier would come out empty.
    BddHeld not_reached(dd, bdd_not(dd, *reached));
    bdd_or_accumulate(dd, reached, image);
    // The new states are taken from the image: counting the nodes of the
    // image and of the reached set to pick the smaller operand costs more,
    // on long runs, than the conjunction it would save.
    assign(dd, f, bdd_and(dd, image, not_reached));
    const long t2 = v2 ? cpu_ms() : 0;
    GRDag_ptr s = nullptr;
    if (keep) {
      // The node is made even for an empty frontier, so that the next step has a parent to link
      // to. Only nodes with states are registered, as only those can explain how a state was
      // reached.
      s = GRDag_create_simple(*f, node->sere);
      GRDag_add_inbound(s, parent);
      if (bdd_isnot_false(dd, *f)) GREnv_add_simple_dag_node(genv, s);
    }
    const long t3 = v2 ? cpu_ms() : 0;
    // With earlier sets already checked, a new violation lies in the states this leaf just added,
    // so the leaf's own node is the right starting point for the trace.
    if (GREnv_has_properties(genv)) *c = check_invariants(r, *reached, s, false);
    const long t4 = v2 ? cpu_ms() : 0;
    if (v3) {
      const std::string line = "[GR] leaf_img_out: " + describe(r, "image", image) +
                               describe(r, "states", *reached) + describe(r, "frontier", *f);
      StreamMgr_nprint_error(streams, TesselEnv_wff_printer(r.env), "%ssere: %N\n", line.c_str(),
                             node->sere);
    }
    if (v2) {
      StreamMgr_nprint_error(streams, TesselEnv_wff_printer(r.env),
                             "[GR] leaf_img_time: all: %ld; img_efc: %ld; img_ifc: %ld; "
                             "frontier: %ld; dag: %ld; checking: %ld; sere: %N\n",
                             t4 - t0, ifc ? 0L : t1 - t0, ifc ? t1 - t0 : 0L, t2 - t1, t3 - t2,
                             t4 - t3, node->sere);
    }
    bdd_free(dd, image);
    return s;
  }
  case GR_SEQUENCE: {
    // The children work on f1, so *f keeps its entry value until the result is known. If the left
    // child stops the search, *f is left unchanged.
    bdd_ptr f1 = bdd_dup(*f);
    if (v3) StreamMgr_print_error(streams, "[GR] Descending on left child of a sequence node\n");
    GRDag_ptr d1 = apply(r, node->left, &f1, reached, c, parent);
    if (!*c) {
      bdd_free(dd, f1);
      return d1;
    }
    if (v3) StreamMgr_print_error(streams, "[GR] Descending on right child of a sequence node\n");
    if (!genv->sequence_is_union) {
      // The plain reading: the right child starts from what the left one newly reached, and its
      // frontier alone is the result. The assignment below takes over f1, so there is nothing to
      // free.
      GRDag_ptr d2 = apply(r, node->right, &f1, reached, c, d1);
      assign(dd, f, f1);
      return d2;
    }
    // The union reading: the right child starts from everything reached so far, not just from the
    // left child's new states. Its start set therefore spans many earlier leaves, and its graph
    // parent has to join all the registered simple nodes.
    bdd_ptr f2 = bdd_dup(*reached);
    GRDag_ptr a2 = keep ? aggregation_over(f2, genv->simple_dag_nodes) : nullptr;
    GRDag_ptr d2 = apply(r, node->right, &f2, reached, c, a2);
    // Both frontiers are kept, so a following step can continue from either child's new states.
    assign(dd, f, bdd_or(dd, f1, f2));
    bdd_free(dd, f1);
    bdd_free(dd, f2);
    if (!keep) return nullptr;
    GRDag_ptr a = GRDag_create_aggregation(*f);
    if (d1 != nullptr) GRDag_add_inbound(a, d1);
    if (d2 != nullptr) GRDag_add_inbound(a, d2);
    return a;
  }
  case GR_UNION: {
    // Each branch gets its own copy of the incoming frontier, since a child overwrites the slot it
    // is given.
    bdd_ptr f1 = bdd_dup(*f);
    bdd_ptr f2 = bdd_dup(*f);
    if (v3) StreamMgr_print_error(streams, "[GR] Descending on left child of an OR node\n");
    GRDag_ptr d1 = apply(r, node->left, &f1, reached, c, parent);
    if (!*c) {
      bdd_free(dd, f1);
      bdd_free(dd, f2);
      return d1;
    }
    if (v3) StreamMgr_print_error(streams, "[GR] Descending on right child of an OR node\n");
    // Both branches share *reached, so the right frontier leaves out what the left one found. From
    // s0, if the left reaches s1 and the right s1 and s2, f1 is {s1} and f2 is {s2}; their union
    // {s1, s2} loses nothing.
    GRDag_ptr d2 = apply(r, node->right, &f2, reached, c, parent);
    assign(dd, f, bdd_or(dd, f1, f2));
    bdd_free(dd, f1);
    bdd_free(dd, f2);
    if (!keep) return nullptr;
    GRDag_ptr a = GRDag_create_aggregation(*f);
    if (d1 != nullptr) GRDag_add_inbound(a, d1);
    if (d2 != nullptr) GRDag_add_inbound(a, d2);
    return a;
  }
  case GR_STAR: {
    if (v3) StreamMgr_print_error(streams, "[GR] Applying fixpoint on a STAR node\n");
    // The loop grows a private copy of the reached set. *reached must keep its entry value until
    // the end, as the new frontier is the difference between the two.
    bdd_ptr rl = bdd_dup(*reached);
    bdd_ptr fl = bdd_dup(*f);
    bdd_ptr p = bdd_false(dd);
    int k = node->bound;
    GRDag_ptr last = parent;
    GRDag_ptr d = nullptr;
    std::vector<GRDag_ptr> results;
    bool limit = false;
    while (true) {
      // BDDs are canonical within a manager, so equal pointers mean equal sets: the last round
      // added nothing. As p starts as the empty set, the first round runs whenever a state has
      // been reached.
      if (p == rl) break;
      // Tested after the fixpoint, so reaching both at once counts as convergence. With bound 2, k
      // goes 2, 1, 0 and at most two rounds run; with bound 0, k is never consulted.
      if (node->bound > 0 && k == 0) {
        limit = true;
        break;
      }
      assign(dd, &p, bdd_dup(rl));
      d = apply(r, node->left, &fl, &rl, c, last);
      if (keep) {
        if (d != nullptr) results.push_back(d);
        // Each round hangs below the one before it in the graph, because it starts from that
        // round's frontier.
        last = d;
      }
      if (node->bound > 0) --k;
      if (!*c) break;
    }
    if (v3) {
      if (limit && p != rl) {
        StreamMgr_print_error(streams, "[GR] Reached fixpoint limit %d\n", node->bound);
      } else {
        StreamMgr_print_error(streams, "[GR] Fixpoint done\n");
      }
    }
    BddHeld not_before(dd, bdd_not(dd, *reached));
    // The frontier becomes everything the loop added, over all its rounds, which is why the
    // resulting graph node joins the node of each round. It must be computed before *reached is
    // replaced on the next line.
    assign(dd, f, bdd_and(dd, rl, not_before));
    assign(dd, reached, rl);
    bdd_free(dd, fl);
    bdd_free(dd, p);
    if (!keep) return d;
    return aggregation_over(*f, results);
  }
  default:
    ErrorMgr_internal_error(TesselEnv_errors(r.env), "%s: Unexpected type (%d)\n",
                            "gr_node_apply_strategy_recur", node->kind);
  }
}

// Breadth-first search with the unguarded top machine, starting from all that the strategy
// reached, until no new state appears. Needs genv->bdd_fsm_top. Sets *c to false when a violation
// ends the search, and otherwise to true.
void complete(const Run& r, bdd_ptr* reached, bool* c, GRDag_ptr parent) {
  GREnv_ptr genv = r.genv;
  DDMgr_ptr dd = r.dd;
  StreamMgr_ptr streams = TesselEnv_streams(r.env);
  BddFsm_ptr m = genv->bdd_fsm_top;
  bdd_ptr rc = bdd_dup(*reached);
  // The first frontier is the whole reached set, not the strategy's last frontier: guarded leaves
  // may have skipped successors of any earlier state.
  bdd_ptr fc = bdd_dup(*reached);
  // Since that start set spans all earlier leaves, the graph gets a node that joins them, and the
  // completion's own chain of steps grows from there.
  GRDag_ptr a = parent != nullptr ? aggregation_over(rc, genv->simple_dag_nodes) : nullptr;
  if (a != nullptr) GRDag_add_inbound(a, parent);
  if (verbose(r.env, 0))
    StreamMgr_print_error(streams, "[GR] Completing reachability analysis...\n");
  node_ptr top = ExprMgr_true(TesselEnv_exprs(r.env));
  const bool v2 = verbose(r.env, 1);
  const bool v3 = verbose(r.env, 2);
  int step = 0;
  while (true) {
    // For the chain 0 to 1 to 2 with a loop on 2, starting from {0}, the images are {1}, {2} and
    // {2}. The third adds nothing, so the loop ends here with step = 3.
    if (bdd_is_false(dd, fc)) {
      *c = true;
      // Without initial states no image runs: the last (empty) image still
      // settles every unchecked invariant.
      if (step == 0 && GREnv_has_properties(genv)) *c = check_invariants(r, rc, a, true);
      break;
    }
    const long t0 = v2 ? cpu_ms() : 0;
    if (v3) {
      StreamMgr_print_error(streams, "[GR] completion_img_in: %s%sstep: %d\n",
                            describe(r, "states", rc).c_str(), describe(r, "frontier", fc).c_str(),
                            step);
    }
    // Keeps the set from before the image is added, so that the new states can be told from the
    // old ones.
    BddHeld old(dd, bdd_dup(rc));
    bdd_ptr image = BddFsm_get_forward_image(m, fc);
    const long t1 = v2 ? cpu_ms() : 0;
    bdd_or_accumulate(dd, &rc, image);
    BddHeld not_old(dd, bdd_not(dd, old));
    assign(dd, &fc, bdd_and(dd, image, not_old));
    const long t2 = v2 ? cpu_ms() : 0;
    // An empty last image adds no node, so a violation found in the final check is traced from the
    // last step that did reach something.
    if (a != nullptr && bdd_isnot_false(dd, fc)) {
      GRDag_ptr s = GRDag_create_simple(fc, top);
      GRDag_add_inbound(s, a);
      a = s;
    }
    const long t3 = v2 ? cpu_ms() : 0;
    bool k = true;
    // The check is final exactly when this image brought nothing new: the reached set is then
    // closed, and invariants that hold can be marked true.
    if (GREnv_has_properties(genv)) k = check_invariants(r, rc, a, bdd_is_false(dd, fc));
    const long t4 = v2 ? cpu_ms() : 0;
    if (v3) {
      StreamMgr_print_error(streams, "[GR] completion_img_out: %s%s%sstep: %d\n",
                            describe(r, "img", image).c_str(), describe(r, "states", rc).c_str(),
                            describe(r, "frontier", fc).c_str(), step);
    }
    if (v2) {
      StreamMgr_print_error(streams,
                            "[GR] completion_img_time: all: %ld; img: %ld; frontier: %ld; dag: "
                            "%ld; checking: %ld; step: %d\n",
                            t4 - t0, t1 - t0, t2 - t1, t3 - t2, t4 - t3, step);
    }
    bdd_free(dd, image);
    ++step;
    if (!k) {
      *c = false;
      break;
    }
  }
  if (verbose(r.env, 0))
    StreamMgr_print_error(streams, "[GR] Completing reachability analysis: done\n");
  if (genv->profile)
    StreamMgr_print_error(streams, "[GR] Completing reachability analysis took %d iterations\n",
                          step);
  bdd_free(dd, fc);
  assign(dd, reached, rc);
}

// Initial states must also satisfy the state invariant. The result is a new reference for the
// caller to free.
bdd_ptr initial_states(const Run& r) {
  SexpFsm_ptr m = r.genv->sexp_fsm_top;
  bdd_ptr i = BddEnc_expr_to_bdd(r.enc, SexpFsm_get_init(m), Nil);
  bdd_ptr v = BddEnc_expr_to_bdd(r.enc, SexpFsm_get_invar(m), Nil);
  bdd_and_accumulate(r.dd, &i, v);
  bdd_free(r.dd, v);
  return i;
}

// The environment's machine receives the restricted set, because its model still has the
// equalities that the top simplification removed. A separate machine built for this run receives
// the set as computed.
void store_reachable(const Run& r, bdd_ptr s, bdd_ptr reached) {
  BddFsm_ptr global = static_cast<BddFsm_ptr>(TesselEnv_get_value(r.env, ENV_BDD_FSM));
  if (global != nullptr) BddFsm_set_reachable_states(global, s);
  if (r.genv->bdd_fsm_top != nullptr && r.genv->bdd_fsm_top != global)
    BddFsm_set_reachable_states(r.genv->bdd_fsm_top, reached);
}

// Returns a new reference in both cases, so callers can free it without asking whether there were
// assumptions.
bdd_ptr restricted(const Run& r, bdd_ptr reached) {
  return r.genv->top_state_assumptions == nullptr
             ? bdd_dup(reached)
             : bdd_and(r.dd, reached, r.genv->top_state_assumptions);
}

} // namespace

GRNode_ptr GRNode_create(GREnv_ptr genv, SexpFsm_ptr sexp_fsm, node_ptr sere) {
  return build(genv, sexp_fsm, sere, 0);
}

// Uses an explicit stack instead of recursion, so deep trees do not load the call stack. Null
// children and a null root are skipped when popped.
void GRNode_destroy(GRNode_ptr root) {
  std::vector<GRNode_ptr> todo{root};
  while (!todo.empty()) {
    GRNode_ptr n = todo.back();
    todo.pop_back();
    if (n == nullptr) continue;
    todo.push_back(n->left);
    todo.push_back(n->right);
    delete n;
  }
}

// Checks the invariants on the initial states, then along the strategy, then during the
// completion. The outcome of each property is kept in its status; the returned flag only tells
// whether the search ran without being stopped.
bool GRNode_check_invar(GRNode_ptr root, GREnv_ptr genv) {
  Run r{genv, genv->env, GREnv_get_dd(genv), GREnv_get_bdd_enc(genv)};
  StreamMgr_ptr streams = TesselEnv_streams(r.env);
  bdd_ptr reached = initial_states(r);
  bdd_ptr f = bdd_dup(reached);
  GRDag_ptr root_node = nullptr;
  // The root graph node is what turns the graph on: when it stays null, the strategy and the
  // completion run without recording anything.
  if (opt_counter_examples(TesselEnv_options(r.env))) {
    root_node = GRDag_create_simple(f, ExprMgr_true(TesselEnv_exprs(r.env)));
    GREnv_add_simple_dag_node(genv, root_node);
  }
  StreamMgr_print_error(streams, "[GR] The GR invariant checking has been started...\n");
  // A violation in the initial states must be caught before the first image, because a leaf's
  // trace starts from the states that leaf added. The check is not final, since more states may
  // follow.
  bool c = check_invariants(r, reached, root_node, false);
  if (c) {
    // Without initial states no image is taken; the completion settles the
    // invariants at once.
    GRDag_ptr d =
        bdd_is_false(r.dd, reached) ? root_node : apply(r, root, &f, &reached, &c, root_node);
    if (genv->complete && c) complete(r, &reached, &c, d);
  }
  bdd_ptr s = restricted(r, reached);
  StreamMgr_print_error(streams, "[GR] The GR invariant checking has been completed.\n");
  // Only a finished search may be stored as the model's reachable set. After an early stop or
  // without the completion, the set can be too small, and warnings are printed instead.
  if (genv->complete && c) {
    store_reachable(r, s, reached);
  } else {
    StreamMgr_print_error(streams, "[GR] WARNING: The set of computed states might be incomplete \n"
                                   "         because either complete reachability is disabled or \n"
                                   "         an invariant violation is found when the option \n"
                                   "         stop_on_first_false is specified.\n");
    StreamMgr_print_error(streams,
                          "[GR] WARNING: If no log message is reported for some property, \n"
                          "         it might be TRUE, but we cannot be sure about it. \n");
    StreamMgr_print_error(streams,
                          "[GR] WARNING: Re-enable complete reachability analysis and \n"
                          "         disable stop_on_first_false option in order to compute \n"
                          "         all states with guided invariant checking command.\n");
  }
  bdd_free(r.dd, s);
  bdd_free(r.dd, reached);
  bdd_free(r.dd, f);
  // Nodes are linked both ways, so releasing from the root reaches the whole graph. The registered
  // list would then hold dangling pointers and is cleared right after.
  GRDag_destroy(root_node, r.dd);
  genv->simple_dag_nodes.clear();
  return c;
}

// Computes the reachable states alone: a null parent is passed down, so no support graph is
// recorded, and without properties in genv nothing stops the search early.
bool GRNode_compute_reachable(GRNode_ptr root, GREnv_ptr genv, bdd_ptr* out) {
  Run r{genv, genv->env, GREnv_get_dd(genv), GREnv_get_bdd_enc(genv)};
  StreamMgr_ptr streams = TesselEnv_streams(r.env);
  bdd_ptr reached = initial_states(r);
  bdd_ptr f = bdd_dup(reached);
  bool c = true;
  StreamMgr_print_error(streams, "\n[GR] The GR analysis has been started...\n");
  const long t0 = cpu_ms();
  if (bdd_isnot_false(r.dd, reached)) apply(r, root, &f, &reached, &c, nullptr);
  const long t1 = cpu_ms();
  if (genv->complete) complete(r, &reached, &c, nullptr);
  const long t2 = cpu_ms();
  bdd_ptr s = restricted(r, reached);
  StreamMgr_print_error(streams, "[GR] The GR analysis has been completed.\n");
  if (verbose(r.env, 0)) {
    const double n = gr_utils_get_reachable_count(r.enc, s);
    StreamMgr_print_error(streams, "[GR] GR reachable states: %g (2^%g)\n", n,
                          std::log(n) / 0.6931471805599453);
  }
  if (genv->profile)
    StreamMgr_print_error(streams, "[GR] GR analysis took %ld ms (%ld ms for strategy)\n", t2 - t0,
                          t1 - t0);
  if (genv->complete) {
    store_reachable(r, s, reached);
  } else {
    StreamMgr_print_error(streams,
                          "[GR] WARNING: The set of computed states might be incomplete.\n");
    StreamMgr_print_error(
        streams,
        "[GR] WARNING: Re-enable complete reachability analysis in order to compute all states.\n");
  }
  bdd_free(r.dd, s);
  // Hands the caller the unrestricted set as an owned reference; the version cut down by the top
  // assumptions is used only for the count and the store. Without an out pointer the set is freed
  // here.
  if (out != nullptr) {
    *out = reached;
  } else {
    bdd_free(r.dd, reached);
  }
  bdd_free(r.dd, f);
  return c;
}

// ---- Drivers ------------------------------------------------------------------

namespace {

// The machines a driver works on and what it must release.
struct Prepared {
  // The machine currently worked on. It starts as the full model and moves on to each reduced
  // machine in turn, without owning any of them; ownership is tracked in the list below.
  SexpFsm_ptr top = nullptr;
  std::vector<SexpFsm_ptr> owned_sexp;
  BddFsm_ptr bdd = nullptr;
  // Tells a machine built for this run from the environment's own, which release must leave alone.
  bool owns_bdd = false;
  // Stays alive after the model has been simplified, because the properties are simplified with it
  // later.
  ModelSimplifierExpr_ptr simplifier = nullptr;
  bdd_ptr state_assumptions = nullptr;
  bdd_ptr input_assumptions = nullptr;
  bdd_ptr spurious_state = nullptr;
  bdd_ptr spurious_input = nullptr;
};

// Replaces p.top by a simplified machine and keeps the removed variable equalities as BDDs, split
// by whether the variable is an input. Runs on whatever p.top is at that moment, so a cone
// reduction done before it is kept.
void simplify_top(TesselEnv_ptr env, Prepared& p) {
  if (verbose(env, 0)) Logger_log(TesselEnv_logger(env), "[GR] Applying model simplification... ");
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  p.simplifier = ModelSimplifierExpr_create(p.top);
  ModelSimplifierExpr_prepare(p.simplifier);
  ModelSimplifierExpr_simplify_model(p.simplifier);
  SexpFsm_ptr m = ModelSimplifierExpr_build_simplified_fsm(p.simplifier);
  // Recorded for release straight away, so an error in one of the steps below still frees the
  // machine.
  p.owned_sexp.push_back(m);
  node_ptr sa = Nil;
  node_ptr ia = Nil;
  hash_ptr inv = ModelSimplifierExpr_get_invariants(p.simplifier);
  // Walks the recorded list of variables and uses the table only for lookups, so the conjunctions
  // follow that list. A variable without an entry adds no equality.
  for (node_ptr v : p.simplifier->invariant_order) {
    node_ptr body = find_assoc(inv, v);
    if (body == Nil) continue;
    node_ptr eq = ExprMgr_equal(exprs, v, body, st);
    if (SymbTable_is_symbol_input_var(st, v)) {
      ia = ExprMgr_and_nil(exprs, ia, eq);
    } else {
      sa = ExprMgr_and_nil(exprs, sa, eq);
    }
  }
  if (sa != Nil) p.state_assumptions = BddEnc_expr_to_bdd(enc, sa, Nil);
  if (ia != Nil) p.input_assumptions = BddEnc_expr_to_bdd(enc, ia, Nil);
  p.top = m;
  if (verbose(env, 0)) Logger_log(TesselEnv_logger(env), "[GR] model simplification done.\n");
}

// Compares the full model with the machine in use and builds cubes of the variables that
// disappeared. If m0 has x, y and the input i, and only x is left, y goes into the state cube and
// i into the input cube. An empty group keeps a null cube.
void spurious_cubes(TesselEnv_ptr env, SexpFsm_ptr m0, Prepared& p) {
  if (p.top == m0) return;
  SymbTable_ptr st = TesselEnv_symb_table(env);
  Set_t kept = SexpFsm_get_vars(p.top);
  Set_t all = SexpFsm_get_vars(m0);
  Set_t gone_state = Set_MakeEmpty();
  Set_t gone_input = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(all); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(all, it);
    if (Set_IsMember(kept, v)) continue;
    if (SymbTable_is_symbol_input_var(st, v)) {
      gone_input = Set_AddMember(gone_input, v);
    } else {
      gone_state = Set_AddMember(gone_state, v);
    }
  }
  BddEnc_ptr enc = TesselEnv_bdd_enc(env);
  if (!Set_IsEmpty(gone_state)) p.spurious_state = BddEnc_get_vars_cube(enc, gone_state, VFT_CNIF);
  if (!Set_IsEmpty(gone_input)) p.spurious_input = BddEnc_get_vars_cube(enc, gone_input, VFT_CNIF);
  Set_ReleaseSet(gone_state);
  Set_ReleaseSet(gone_input);
}

// A reduced top machine needs its own BDD machine, which release then destroys. When nothing was
// reduced, the environment's machine is borrowed.
void build_bdd(TesselEnv_ptr env, SexpFsm_ptr m0, Prepared& p) {
  if (p.top != m0) {
    p.bdd = gr_utils_build_bdd_fsm(env, p.top);
    p.owns_bdd = true;
    return;
  }
  // The command has the model built first when a machine is needed.
  p.bdd = TesselEnv_bdd_fsm(env);
}

// Frees what the preparation holds. The run environment must be gone by then, as it points to the
// top machines without owning them.
void release(TesselEnv_ptr env, Prepared& p) {
  DDMgr_ptr dd = TesselEnv_dd(env);
  for (bdd_ptr b : {p.state_assumptions, p.input_assumptions, p.spurious_state, p.spurious_input})
    if (b != nullptr) bdd_free(dd, b);
  if (p.simplifier != nullptr) {
    ModelSimplifierExpr_clean(p.simplifier);
    ModelSimplifierExpr_destroy(p.simplifier);
  }
  if (p.owns_bdd) BddFsm_destroy(p.bdd);
  // Last built, first destroyed: the simplified machine may have been derived from the cone
  // machine and goes before it.
  for (auto it = p.owned_sexp.rbegin(); it != p.owned_sexp.rend(); ++it)
    SexpFsm_destroy(*it);
}

void configure(GREnv_ptr genv, OptsHandler_ptr opts, const Prepared& p, bool cr) {
  genv->complete = cr;
  genv->sequence_is_union = OptsHandler_get_bool_option_value(opts, "seq_is_union");
  genv->use_simp_top = OptsHandler_get_bool_option_value(opts, "top_simplification");
  genv->use_simp_leaf = OptsHandler_get_bool_option_value(opts, "leaf_simplification");
  genv->use_ifc_leaf = OptsHandler_get_bool_option_value(opts, "leaf_ifc");
  // The setters take duplicates, so the preparation still owns its BDDs and frees them itself.
  GREnv_set_top_state_assumptions(genv, p.state_assumptions);
  GREnv_set_top_input_assumptions(genv, p.input_assumptions);
  GREnv_set_top_spurious_state_cube(genv, p.spurious_state);
  GREnv_set_top_spurious_input_cube(genv, p.spurious_input);
}

// Needs the leaf flags set by configure, because the leaf machines are built during this call. The
// reported time therefore covers them as well as the tree.
GRNode_ptr build_tree(TesselEnv_ptr env, GREnv_ptr genv, node_ptr strategy) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  if (verbose(env, 0))
    StreamMgr_print_error(streams, "\n[GR] Computing the GR Support Structure...\n");
  const long t0 = cpu_ms();
  GRNode_ptr root = GRNode_create(genv, genv->sexp_fsm_top, strategy);
  if (verbose(env, 0))
    StreamMgr_print_error(streams, "\n[GR] Computing the GR Support Structure: done\n");
  if (verbose(env, 1))
    StreamMgr_print_error(streams, "[GR] Support_Structure_Building_Time: %ld\n", cpu_ms() - t0);
  return root;
}

// Runs body with the environment, the tree and the preparation released
// however it ends.
template <typename Body>
void guarded(TesselEnv_ptr env, Prepared& p, GREnv_ptr* genv, GRNode_ptr* tree, Body&& body) {
  // The environment and the tree come in as pointers to variables that are still null here and are
  // filled in by the body. Whatever was created before an error or an early return is therefore
  // seen by the cleanup.
  try {
    body();
  } catch (...) {
    if (*tree != nullptr) GRNode_destroy(*tree);
    GREnv_destroy(*genv);
    release(env, p);
    throw;
  }
  // The tree and the environment go before the preparation, whose machines the environment refers
  // to. GREnv_destroy accepts null, which covers a body that returned before creating one.
  if (*tree != nullptr) GRNode_destroy(*tree);
  GREnv_destroy(*genv);
  release(env, p);
}

} // namespace

// Prepares a machine for the selected properties, translates them and runs the guided check.
// Results are left in the properties' statuses and traces; the return value is 0 whatever the
// verdicts are, and an error leaves as an exception.
int GR_check_invar(TesselEnv_ptr env, node_ptr strategy, OptsHandler_ptr opts,
                   const std::vector<int>& indices) {
  const bool ts = OptsHandler_get_bool_option_value(opts, "top_simplification");
  const bool cr = OptsHandler_get_bool_option_value(opts, "complete_reachability");
  const bool force = !cr && OptsHandler_get_bool_option_value(opts, "force_bdd_fsm_building");
  const bool stop_on_first = OptsHandler_get_bool_option_value(opts, "stop_on_first");
  if (indices.empty()) return 0;
  SexpFsm_ptr m0 = TesselEnv_sexp_fsm(env);
  PropDbAccessor_ptr dba = static_cast<PropDbAccessor_ptr>(TesselEnv_get_value(env, ENV_PROP_DBA));
  Prepared p;
  p.top = m0;
  // A machine that exists already is picked up even when the completion is off, since invariants
  // that need rewriting cannot be translated without one.
  if (Compile_check_if_model_was_built(env, nullptr, false) == 0) p.bdd = TesselEnv_bdd_fsm(env);
  std::vector<GRProp_ptr> records;
  GREnv_ptr genv = nullptr;
  GRNode_ptr tree = nullptr;
  DDMgr_ptr dd = TesselEnv_dd(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  auto body = [&] {
    if (opt_cone_of_influence(TesselEnv_options(env))) {
      FlatHierarchy_ptr fh =
          static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
      // One cone is collected for all selected properties, so a single reduced machine serves
      // every one of them.
      Set_t cone = Set_MakeEmpty();
      for (int i : indices) {
        Set_t c = Prop_compute_cone(PropDbAccessor_get_prop_at_index(dba, i), fh,
                                    SexpFsm_get_symb_table(m0));
        for (Set_Iterator_t it = Set_GetFirstIter(c); !Set_IsEndIter(it); it = Set_GetNextIter(it))
          cone = Set_AddMember(cone, Set_GetMember(c, it));
        Set_ReleaseSet(c);
      }
      SexpFsm_ptr m1 = FsmBuilder_create_scalar_sexp_fsm(TesselEnv_fsm_builder(env), fh, cone);
      Set_ReleaseSet(cone);
      p.owned_sexp.push_back(m1);
      p.top = m1;
    }
    // Follows the cone reduction so that only the remaining variables are simplified. The cubes on
    // the next line compare against the original model and so cover what both steps removed.
    if (ts) simplify_top(env, p);
    spurious_cubes(env, m0, p);
    // Has to precede the property loop, which passes p.bdd on to each record.
    if (cr || force) build_bdd(env, m0, p);
    for (int i : indices) {
      Prop_ptr prop = PropDbAccessor_get_prop_at_index(dba, i);
      // The property is tied to the full model, not to p.top: a reduced machine is destroyed at
      // the end of this call, while the property lives on.
      Prop_set_scalar_sexp_fsm(prop, m0);
      if (verbose(env, 0))
        Logger_log(TesselEnv_logger(env), "[GR] Computing denotation for property %d \n", i);
      GRProp_ptr gp = GRProp_create_from_prop(env, TesselEnv_bdd_enc(env), prop, p.bdd,
                                              ts ? p.simplifier : nullptr);
      // The property is skipped with a message and keeps its status; the remaining ones are still
      // checked.
      if (gp == nullptr) {
        OStream_ptr err = StreamMgr_get_error_ostream(streams);
        OStream_printf(err, "Property \"");
        Prop_print(prop, err, print_method(env));
        OStream_printf(err, "\" will not be verified unless a BDD FSM is provided  either "
                            "specifying the -f option or removing the -d option.\n");
        continue;
      }
      records.push_back(gp);
    }
    // With no usable property left there is nothing to search. The environment and tree are still
    // null here, which the cleanup allows for.
    if (records.empty()) return;
    genv = GREnv_create(env, p.top, p.bdd);
    genv->check_all_properties = !stop_on_first;
    configure(genv, opts, p, cr);
    genv->properties = records;
    tree = build_tree(env, genv, strategy);
    if (verbose(env, 0))
      Logger_log(TesselEnv_logger(env),
                 "[GR] Performing Guided Reachability checking invariants...\n");
    // The flag turns false only when the search may stop at the first violation, so it is read
    // only in that mode. Otherwise the verdicts have already been printed one by one.
    const bool c = GRNode_check_invar(tree, genv);
    if (stop_on_first) {
      if (!c) {
        StreamMgr_print_output(
            streams, "Guided Reachability found that at least a property does not hold\n");
      } else if (!cr) {
        StreamMgr_print_output(
            streams, "Guided Reachability was not able to find any bug. \nHowever, it might be the "
                     "guidance is not complete to guarantee\nthe whole set of reachable states has "
                     "been computed.\n");
      }
    }
    if (verbose(env, 0))
      Logger_log(TesselEnv_logger(env),
                 "[GR] Performing Guided Reachability checking invariants: done\n");
  };
  // The environment holds the records without owning them, so they are dropped here, after guarded
  // has destroyed it, on the normal path as well as on the error path.
  auto drop_records = [&] {
    for (GRProp_ptr gp : records)
      GRProp_destroy(gp, dd);
  };
  try {
    guarded(env, p, &genv, &tree, body);
  } catch (...) {
    drop_records();
    throw;
  }
  drop_records();
  return 0;
}

// Runs the strategy without properties and stores the reachable states when the completion is on.
// There is no cone reduction, as no property limits which variables matter.
int GR_compute_reachable(TesselEnv_ptr env, node_ptr strategy, OptsHandler_ptr opts) {
  const bool ts = OptsHandler_get_bool_option_value(opts, "top_simplification");
  const bool cr = OptsHandler_get_bool_option_value(opts, "complete_reachability");
  SexpFsm_ptr m0 = TesselEnv_sexp_fsm(env);
  Prepared p;
  p.top = m0;
  if (Compile_check_if_model_was_built(env, nullptr, false) == 0) p.bdd = TesselEnv_bdd_fsm(env);
  GREnv_ptr genv = nullptr;
  GRNode_ptr tree = nullptr;
  guarded(env, p, &genv, &tree, [&] {
    if (ts) {
      simplify_top(env, p);
      // Only the state equalities restrict the result.
      if (p.input_assumptions != nullptr) {
        bdd_free(TesselEnv_dd(env), p.input_assumptions);
        // Cleared because release frees each non-null BDD of the preparation and would otherwise
        // free this one again.
        p.input_assumptions = nullptr;
      }
    }
    if (cr) build_bdd(env, m0, p);
    genv = GREnv_create(env, p.top, p.bdd);
    configure(genv, opts, p, cr);
    genv->profile = OptsHandler_get_bool_option_value(opts, "profile_mode");
    tree = build_tree(env, genv, strategy);
    // No out pointer is passed, so the computed set is freed inside the call; when the completion
    // ran, it has been stored in the machines first.
    GRNode_compute_reachable(tree, genv);
  });
  return 0;
}

void GR_init(TesselEnv_ptr env) {
  if (verbose(env, 0)) Logger_log(TesselEnv_logger(env), "Initializing the GR package... \n");
}

void GR_quit(TesselEnv_ptr env) {
  if (verbose(env, 0)) Logger_log(TesselEnv_logger(env), "Quitting the GR package... \n");
}
