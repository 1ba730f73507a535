// Invariant checking with BDDs: the forward, backward and mixed searches,
// the cached reachable layers, the shortest counterexample built from the
// layers of both searches, the hand-over to bounded model checking and the
// printing of the verdict.
#include "tessel/core/mc/mcInvar.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/be/BeConv.h"
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/fsm/bdd/BddFsm.h"
#include "tessel/core/fsm/be/BeFsm.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop_Rewriter.h"
#include "tessel/core/rbc/be.h"
#include "tessel/core/trans/bdd/BddTrans.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/TraceUtils.h"
#include "tessel/core/trace/bdd/mcTrace.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/wff/rewriters/WffRewriterBase.h"
#include "tessel/core/wff/w2w.h"
#include "tessel/core/wff/wff.h"

#include <strings.h>
#include <vector>

namespace {

// The environment's slot of the hand-over to bounded model checking.
#define MC_INVAR_BMC_HOOKS "mc_invar_bmc_hooks"

constexpr const char* kBmcLength = "bmc_length";
constexpr const char* kBmcInvarAlg = "bmc_invar_alg";
constexpr const char* kTraceDesc = "AG alpha Counterexample";
constexpr const char* kNoBmc = "Bounded model checking is not available for the bdd-bmc strategy.";

// A BDD owned by a scope.
class Held {
public:
  // Takes over one reference to b, so a borrowed handle must go through bdd_dup first. A null b is
  // allowed and means that nothing is held yet, as for r and ff in check_invariant_fb.
  Held(DDMgr_ptr dd, bdd_ptr b) : dd_(dd), b_(b) {}
  ~Held() {
    if (b_ != nullptr) bdd_free(dd_, b_);
  }
  // A copy would free the same reference twice, so ownership moves through release and reset
  // instead.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  // Lends the handle to a BDD call. The reference stays here, so the result must be neither freed
  // nor used after the next reset.
  operator bdd_ptr() const { return b_; }
  bdd_ptr get() const { return b_; }
  // Takes over a new BDD, freeing the one held.
  void reset(bdd_ptr b) {
    // The old reference is dropped before the new one is stored, so b needs a reference of its own
    // even when it is the same handle as the one held.
    if (b_ != nullptr) bdd_free(dd_, b_);
    b_ = b;
  }
  // Passes the reference to the caller and leaves null behind, so that the destructor has nothing
  // to free.
  bdd_ptr release() {
    bdd_ptr b = b_;
    b_ = nullptr;
    return b;
  }

private:
  DDMgr_ptr dd_;
  bdd_ptr b_;
};

// BDDs owned by a scope, in order.
class HeldList {
public:
  explicit HeldList(DDMgr_ptr dd) : dd_(dd) {}
  ~HeldList() { clear(); }
  HeldList(const HeldList&) = delete;
  HeldList& operator=(const HeldList&) = delete;
  // Takes over the reference to b; clear or the destructor gives it back unless the vector is
  // swapped out before, as cache_layers does.
  void push(bdd_ptr b) { items.push_back(b); }
  void clear() {
    for (bdd_ptr b : items)
      bdd_free(dd_, b);
    items.clear();
  }
  // Vectors copied from this one, such as the reversed lists for the trace builder, borrow the
  // references and must not outlive the list.
  std::vector<bdd_ptr> items;

private:
  DDMgr_ptr dd_;
};

OptsHandler_ptr options(TesselEnv_ptr env) {
  return OptsHandler_get_instance(env);
}

bool verbose(TesselEnv_ptr env, int above) {
  return opt_verbose_level_gt(options(env), above);
}

// The default value serves texts without a conversion. An argument such as bdd_size is computed by
// the caller even when the verbosity suppresses the line.
void log_text(TesselEnv_ptr env, const char* fmt, int value = 0) {
  if (verbose(env, 1)) Logger_log(TesselEnv_logger(env), fmt, value);
}

PropPrintMethod print_method(TesselEnv_ptr env) {
  return static_cast<PropPrintMethod>(get_prop_print_method(options(env)));
}

// ---- Heuristics ----------------------------------------------------------------

// The search state a heuristic looks at.
struct Search {
  DDMgr_ptr dd;
  // Borrowed handles: ff and bf are the forward and backward frontiers, r and b the whole sets
  // grown so far. check_invariant_fb fills in a new Search for each turn, because a step frees the
  // handles it replaces.
  bdd_ptr bf, ff, r, b;
  // Steps done so far, forward and backward together; 0 at the first decision.
  int turn;
};

// Whether the turn is a backward step.
using Choose = bool (*)(TesselEnv_ptr env, const Search& s);
// Whether the BDD search goes on (false: hand over to BMC).
using Stop = bool (*)(TesselEnv_ptr env, const Search& s);

bool choose_forward(TesselEnv_ptr, const Search&) {
  return false;
}

bool choose_backward(TesselEnv_ptr, const Search&) {
  return true;
}

bool forward_backward_heuristic(TesselEnv_ptr env, const Search& s) {
  switch (opt_check_invar_fb_heuristic(options(env))) {
  case MC_INVAR_ZIGZAG:
    // Turn 0 goes forward, turn 1 backward, turn 2 forward again, so the two searches grow by one
    // layer in alternation.
    return s.turn % 2 == 1;
  case MC_INVAR_SMALLEST:
    return bdd_size(s.dd, s.r) <= bdd_size(s.dd, s.b);
  default:
    error_unreachable_code();
  }
}

bool never_stop(TesselEnv_ptr, const Search&) {
  return true;
}

bool stopping_heuristic(TesselEnv_ptr env, const Search& s) {
  const int threshold = opt_check_invar_bddbmc_heuristic_threshold(options(env));
  switch (opt_check_invar_bddbmc_heuristic(options(env))) {
  case MC_INVAR_STEPS:
    // The threshold is the number of turns left to the BDD search: with 10, turns 0 to 9 are BDD
    // steps and the hand-over comes at the start of turn 10. With 0 it comes before the first
    // step.
    return s.turn < threshold;
  case MC_INVAR_SIZE:
    // Compares the nodes of both whole sets, not of the frontiers. With 600 and 300 nodes and a
    // threshold of 1000 the search goes on; a sum of exactly 1000 hands over.
    return bdd_size(s.dd, s.r) + bdd_size(s.dd, s.b) < threshold;
  default:
    error_unreachable_code();
  }
}

// ---- Counterexamples -------------------------------------------------------------

// The cons list of the path (oldest first), for the trace builder.
node_ptr path_list(NodeMgr_ptr nm, const std::vector<bdd_ptr>& path) {
  // Cons puts an element in front, so the path is walked from its end to leave the oldest entry at
  // the head. The cells carry the handles without taking references, so the path's owner must keep
  // them alive while the list is in use.
  node_ptr l = Nil;
  for (auto it = path.rbegin(); it != path.rend(); ++it)
    l = NodeMgr_cons(nm, reinterpret_cast<node_ptr>(*it), l);
  return l;
}

// The path alternates state, input, state, and so starts and ends with a state. Its BDDs still
// belong to the caller afterwards; the list cells are given back here once the trace is built.
Trace_ptr trace_of_path(TesselEnv_ptr env, BddEnc_ptr enc, NodeList_ptr symbols,
                        const std::vector<bdd_ptr>& path) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  node_ptr l = path_list(nm, path);
  Trace_ptr t = Mc_create_trace_from_bdd_state_input_list(enc, symbols, kTraceDesc,
                                                          TRACE_TYPE_COUNTEREXAMPLE, l);
  free_list(nm, l);
  return t;
}

// The counterexample through p (end of the forward part) and q (start of
// the backward part); the layer lists are newest first. The middle trace,
// when given, is consumed.
Trace_ptr invariant_trace_from_layers(TesselEnv_ptr env, BddFsm_ptr fsm, bdd_ptr p, bdd_ptr q,
                                      const std::vector<bdd_ptr>* f_list,
                                      const std::vector<bdd_ptr>* b_list, NodeList_ptr symbols,
                                      Trace_ptr middle) {
  // Either list may be null, which leaves that part out; with both null the result is the middle
  // trace, or null without one. Entry 0 of a list is the layer of p or q itself, so both walks
  // start at entry 1.
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  Trace_ptr backward = nullptr;
  Trace_ptr forward = nullptr;

  if (b_list != nullptr) {
    HeldList path(dd);
    path.push(bdd_dup(q));
    // Walks from q towards the bad states, one layer a step. With three layers the path becomes q,
    // input, state, input, state, the last state lying in the oldest layer, which is the set of
    // bad states.
    for (std::size_t k = 1; k < b_list->size(); ++k) {
      bdd_ptr layer = (*b_list)[k];
      if (layer == nullptr) ErrorMgr_internal_error(errors, "b_list == Nil");
      // The last entry is a state here, since the input is pushed before the state in each round.
      Held image(dd, BddFsm_get_forward_image(fsm, path.items.back()));
      Held next(dd, bdd_and(dd, image, layer));
      // A state of one layer has to have a successor in the next older one. An empty set means
      // that the layers and the start state do not belong together, and no path can be built from
      // them.
      if (bdd_is_false(dd, next)) ErrorMgr_internal_error(errors, "Intersection == emptyset");
      // One concrete state is fixed before the input is chosen, so that the input really labels
      // the step between the two neighbouring states of the path.
      Held t(dd, BddEnc_pick_one_state(enc, next));
      Held inputs(dd, BddFsm_states_to_states_get_inputs(fsm, path.items.back(), t));
      path.push(BddEnc_pick_one_input(enc, inputs));
      path.push(t.release());
    }
    backward = trace_of_path(env, enc, symbols, path.items);
  }
  if (f_list != nullptr) {
    // Built newest first, then turned around.
    HeldList path(dd);
    path.push(bdd_dup(p));
    // The mirror image of the walk above: from p through backward images to the initial states.
    // With k layers it takes k - 1 steps, so a list of one layer gives a trace of the single state
    // p.
    for (std::size_t k = 1; k < f_list->size(); ++k) {
      bdd_ptr layer = (*f_list)[k];
      if (layer == nullptr) ErrorMgr_internal_error(errors, "f_list == Nil");
      Held image(dd, BddFsm_get_backward_image(fsm, path.items.back()));
      Held prev(dd, bdd_and(dd, image, layer));
      if (bdd_is_false(dd, prev)) ErrorMgr_internal_error(errors, "Intersection == emptyset");
      Held s(dd, BddEnc_pick_one_state(enc, prev));
      Held inputs(dd, BddFsm_states_to_states_get_inputs(fsm, s, path.items.back()));
      path.push(BddEnc_pick_one_input(enc, inputs));
      path.push(s.release());
    }
    // Borrows the handles in reverse order; path still owns them and frees them after the trace is
    // built.
    std::vector<bdd_ptr> oldest_first(path.items.rbegin(), path.items.rend());
    forward = trace_of_path(env, enc, symbols, oldest_first);
  }

  // The parts are joined in time order: forward, middle, backward. A missing part is skipped, and
  // the first one present becomes the trace that the later ones are appended to.
  Trace_ptr result = forward;
  if (result != nullptr && middle != nullptr) {
    result = Trace_concat(result, &middle);
  } else if (result == nullptr) {
    result = middle;
  }
  if (result != nullptr && backward != nullptr) {
    result = Trace_concat(result, &backward);
  } else if (result == nullptr) {
    result = backward;
  }
  return result;
}

// ---- The check -------------------------------------------------------------------

struct Check {
  TesselEnv_ptr env;
  Prop_ptr prop; // the rewritten property
  BddFsm_ptr fsm;
  BeFsm_ptr be_fsm; // with the "bdd-bmc" strategy
  BoolSexpFsm_ptr bool_fsm;
  NodeList_ptr symbols;
  Trace_ptr* out; // null: register the trace
  // This and enc start as null and are filled in by check_invariant once the rewritten machine is
  // known, since both are read from it.
  DDMgr_ptr dd;
  BddEnc_ptr enc;
};

// Stores a counterexample: handed back, or registered in the property.
void store_trace(const Check& c, Trace_ptr trace) {
  // Takes over the trace in all cases. A null trace is ignored, and with counterexamples switched
  // off the trace is destroyed here, so callers need not test the option to avoid a leak.
  if (trace == nullptr) return;
  if (!opt_counter_examples(options(c.env))) {
    Trace_destroy(trace);
    return;
  }
  if (c.out != nullptr) {
    *c.out = trace;
    return;
  }
  // The property keeps the registered index plus one, so that a number below 1 can mean that there
  // is no trace: index 0 is stored as 1, and Mc_print_invariant_result subtracts the one again.
  const int index = TraceMgr_register_trace(TesselEnv_traces(c.env), trace);
  Prop_set_trace(c.prop, index + 1);
}

// One state of the set, as the one-state layer of a trace.
Trace_ptr trace_at_one_state(const Check& c, bdd_ptr set, const std::vector<bdd_ptr>* f_list,
                             const std::vector<bdd_ptr>* b_list) {
  // The same state serves as the end of the forward part and the start of the backward part, which
  // is what makes the two halves meet. The set must not be empty.
  Held s(c.dd, BddEnc_pick_one_state(c.enc, set));
  return invariant_trace_from_layers(c.env, c.fsm, s, s, f_list, b_list, c.symbols, nullptr);
}

// Hands the forward layers (oldest first) over to the machine's cache.
void cache_layers(const Check& c, HeldList& f_list, bool complete) {
  // The swap leaves f_list empty, so its destructor does not free references that went to the
  // cache. Whatever still needs the layers, above all the building of a trace, has to run before
  // this call.
  std::vector<bdd_ptr> layers;
  layers.swap(f_list.items);
  BddFsm_update_cached_reachable_states(c.fsm, std::move(layers), complete);
}

// The BMC search from the forward frontier into the backward frontier.
void switch_to_bmc(const Check& c, HeldList& f_list, HeldList& b_list, bdd_ptr ff, bdd_ptr bf,
                   int diameter, int bug_diameter) {
  TesselEnv_ptr env = c.env;
  OptsHandler_ptr opts = options(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  // The bound goes to the een-sorensson hook alone; the classic induction is called without it.
  const int k = OptsHandler_get_int_option_value(opts, kBmcLength);
  // Not tested for null here: check_invariant has already refused the bdd-bmc strategy without
  // hooks, and that is the one strategy whose stopping heuristic leads to this function.
  const auto* hooks =
      static_cast<const McInvarBmcHooks*>(TesselEnv_get_value(env, MC_INVAR_BMC_HOOKS));

  BeEnc_ptr be_enc = BeFsm_get_be_encoding(c.be_fsm);
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  // The forward set as it was before the newest layer. With layers L0, L1, L2 and a diameter of 2
  // this is L1. Below 2 it is FALSE, so that its negation excludes no state.
  Held old_r(c.dd,
             diameter >= 2 ? bdd_dup(f_list.items[f_list.items.size() - 2]) : bdd_false(c.dd));
  Held old_b(c.dd,
             bug_diameter >= 2 ? bdd_dup(b_list.items[b_list.items.size() - 2]) : bdd_false(c.dd));
  be_ptr be_old_r = Bmc_Conv_Bexp2Be(be_enc, BddEnc_bdd_to_expr(c.enc, old_r));
  be_ptr be_old_b = Bmc_Conv_Bexp2Be(be_enc, BddEnc_bdd_to_expr(c.enc, old_b));
  be_ptr be_ff = Bmc_Conv_Bexp2Be(be_enc, BddEnc_bdd_to_expr(c.enc, ff));
  // States both searches have already been through are cut out of the machine. A path from the
  // forward frontier to a bad state can be chosen to avoid the old forward states, and it enters
  // the backward set through its newest frontier, so no counterexample is lost.
  be_ptr invar =
      Be_And(be, Be_And(be, Be_Not(be, be_old_r), Be_Not(be, be_old_b)), BeFsm_get_invar(c.be_fsm));
  // The narrowed machine starts in the forward frontier instead of the initial states; the
  // transition relation and the fairness list are those of the full machine.
  BeFsm_ptr fsm = BeFsm_create(be_enc, Be_And(be, invar, be_ff), invar, BeFsm_get_trans(c.be_fsm),
                               BeFsm_get_fairness_list(c.be_fsm));
  // Destroys the narrowed machine on the way out, also when an error unwinds from a hook or from
  // the cases below.
  struct FsmHold {
    BeFsm_ptr f;
    ~FsmHold() { BeFsm_destroy(f); }
  } hold{fsm};
  // The SAT side checks that the backward frontier is never entered. Since a bad state can be
  // reached from there, entering it already violates the invariant.
  Held not_bf(c.dd, bdd_not(c.dd, bf));
  node_ptr property = Wff2Nnf(env, BddEnc_bdd_to_expr(c.enc, not_bf));

  Trace_ptr trace = nullptr;
  int result = -1;
  char* alg = OptsHandler_get_string_option_value(opts, kBmcInvarAlg);
  if (strcasecmp(alg, "classic") == 0) {
    result = hooks->induction(env, fsm, property, &trace, c.symbols);
  } else if (strcasecmp(alg, "een-sorensson") == 0) {
    result = hooks->een_sorensson(env, fsm, c.bool_fsm, property, k, false, &trace);
  } else {
    StreamMgr_ptr streams = TesselEnv_streams(env);
    StreamMgr_print_error(streams, "'%s' is an invalid algorithm for BDD-BMC approach.\n", alg);
    StreamMgr_print_error(streams, "Valid names are '%s' and '%s'.\n", "classic", "een-sorensson");
    // Ends in the error case below, so an unknown name raises an error after the two messages.
    result = -1;
  }

  switch (result) {
  case 0:
    Prop_set_status(c.prop, Prop_True);
    break;
  case 1: {
    Prop_set_status(c.prop, Prop_False);
    if (opt_counter_examples(opts) && trace != nullptr) {
      // The SAT trace covers just the stretch between the frontiers. Its first state lies in the
      // forward frontier and its last in the backward one, so the layers of both lists extend it
      // to an initial state and to a bad state.
      Held p(c.dd,
             TraceUtils_fetch_as_bdd(trace, Trace_first_iter(trace), TRACE_ITER_SF_VARS, c.enc));
      Held q(c.dd,
             TraceUtils_fetch_as_bdd(trace, Trace_last_iter(trace), TRACE_ITER_SF_VARS, c.enc));
      std::vector<bdd_ptr> f(f_list.items.rbegin(), f_list.items.rend());
      std::vector<bdd_ptr> bl(b_list.items.rbegin(), b_list.items.rend());
      // The SAT trace is passed as the middle part and used up there, so it is not destroyed here.
      store_trace(c, invariant_trace_from_layers(env, c.fsm, p, q, &f, &bl, c.symbols, trace));
    } else if (trace != nullptr) {
      Trace_destroy(trace);
    }
    break;
  }
  case 2:
    // Neither proved nor refuted. Mc_print_invariant_result recognises this outcome by the
    // unchecked status together with a trace number of at least 1.
    Prop_set_status(c.prop, Prop_Unchecked);
    if (trace != nullptr) store_trace(c, trace);
    break;
  case -1:
    // Both error cases rely on the error call unwinding instead of returning: control must not run
    // on from here into the default case.
    if (trace != nullptr) Trace_destroy(trace);
    ErrorMgr_rpterr(errors, "Error in BMC check!");
  default:
    if (trace != nullptr) Trace_destroy(trace);
    ErrorMgr_rpterr(errors, "Unexpected result in BMC check!");
  }
}

// One step of a search: the set grows by the image of its frontier, the
// frontier becomes what is new, and the grown set joins the layers.
void grow(DDMgr_ptr dd, bdd_ptr image, Held& set, Held& frontier, HeldList& layers) {
  Held next(dd, bdd_or(dd, set, image));
  // Taken from the set before it grows; afterwards the new frontier would always be empty. For a
  // set {0, 1} and an image {1, 2} the set becomes {0, 1, 2} and the frontier {2}.
  Held outside(dd, bdd_not(dd, set));
  frontier.reset(bdd_and(dd, next, outside));
  set.reset(next.release());
  // A layer is the whole set so far, not just its new states, so the layers of a search grow and
  // each contains the one before. The binary search over cached layers depends on this.
  layers.push(bdd_dup(set));
}

// The forward-backward search on the rewritten property's machine.
void check_invariant_fb(Check& c, Choose choose, Stop stop, int cached_n, bool cache_complete,
                        bdd_ptr* cached) {
  TesselEnv_ptr env = c.env;
  DDMgr_ptr dd = c.dd;
  const bool cex = opt_counter_examples(options(env));
  BddFsm_ptr fsm = c.fsm;

  Held invar(dd, BddFsm_get_state_constraints(fsm));
  Held init(dd, BddFsm_get_init(fsm));
  HeldList f_list(dd); // oldest first, as the cache keeps them
  Held r(dd, nullptr);
  Held ff(dd, nullptr);
  int diameter = 0;
  // cached holds the forward layers oldest first, lent by the caller. A count below 1 is treated
  // as no cache.
  int n = cached_n < 1 ? 0 : cached_n;
  if (n == 0) {
    r.reset(bdd_and(dd, init, invar));
    ff.reset(bdd_dup(r));
    f_list.push(bdd_dup(r));
    log_text(env, "No cached information found.\n");
    log_text(env, "Size of initial forward frontier states: %d bdd nodes\n", bdd_size(dd, ff));
  } else {
    for (int i = 0; i < n; ++i)
      f_list.push(bdd_dup(cached[i]));
    r.reset(bdd_dup(cached[n - 1]));
    if (n < 2) {
      ff.reset(bdd_dup(r));
    } else {
      // The frontier is not cached, so it is rebuilt as the difference of the last two layers.
      // With three layers it is L2 without L1, and the search resumes at diameter 2. A single
      // layer is its own frontier.
      Held before(dd, bdd_not(dd, cached[n - 2]));
      ff.reset(bdd_and(dd, r, before));
    }
    diameter = n - 1;
    log_text(env, "Cached information found\n");
    log_text(env, "Size of current forward frontier states: %d bdd nodes\n", bdd_size(dd, ff));
    log_text(env, "Cached diameter: %d\n", n);
  }

  Held p(dd, BddEnc_expr_to_bdd(c.enc, Prop_get_expr(c.prop), Nil));
  Held not_p(dd, bdd_not(dd, p));
  // Violating states outside the state constraints are not states of the machine and are dropped.
  Held b(dd, bdd_and(dd, not_p, invar));
  HeldList b_list(dd);
  b_list.push(bdd_dup(b));
  log_text(env, "Size of bad states: %d bdd nodes\n", bdd_size(dd, b));
  Held bf(dd, bdd_dup(b));
  // Non-empty when a bad state already lies in the layers known so far. From here on found is the
  // meeting of the two sets, and the search runs while it is empty.
  Held found(dd, bdd_and(dd, b, r));

  // The lists newest first, as the trace builder reads them.
  auto newest_first = [](const HeldList& l) {
    return std::vector<bdd_ptr>(l.items.rbegin(), l.items.rend());
  };

  if (bdd_isnot_false(dd, found)) {
    log_text(env, "Bug found in initial state or in cached states\n");
    Held init_states(dd, bdd_and(dd, init, invar));
    Held bad_init(dd, bdd_and(dd, init_states, b));
    if (bdd_isnot_false(dd, bad_init)) {
      log_text(env, "Bug found in initial state, terminating analysis.\n");
      if (cex) {
        // A list with one layer makes the trace builder take no steps, so the trace is just the
        // bad initial state.
        std::vector<bdd_ptr> one{init_states.get()};
        store_trace(c, trace_at_one_state(c, bad_init, &one, nullptr));
      }
      Prop_set_status(c.prop, Prop_False);
      if (n == 0) {
        f_list.clear();
        // Keeps the initial layer for later checks. It is marked incomplete because no image was
        // taken to show that nothing follows.
        f_list.push(bdd_dup(init_states));
        cache_layers(c, f_list, false);
      }
    } else {
      log_text(env, "The bug is not in the initial state.\n");
      if (cex) {
        log_text(env, "Starting the binary search to fin the shortest counterexample.\n");
        // Looks for the first cached layer that meets the bad states, which gives the fewest
        // steps. Since layers grow, all layers from the first hit on meet them too. hi is a layer
        // that does: the last one, as found is not empty.
        int lo = 0;
        int hi = n - 1;
        int k = hi;
        for (;;) {
          // With 8 layers and the first hit at 7, k runs 7/2 = 3, 5, 6 and then 7. At lo 6 and hi
          // 7 the midpoint would be 6 for ever, so a gap below 2 takes hi directly.
          k = hi - lo < 2 ? hi : (lo + hi) / 2;
          const bool meets = bdd_intersected(dd, cached[k], b);
          if (!meets) {
            lo = k;
          } else {
            hi = k;
            // The layer before is tested as well, so the search can stop as soon as it stands on
            // the first hit; k - 1 is not read when k is 0.
            if (k == 0 || !bdd_intersected(dd, cached[k - 1], b)) break;
          }
        }
        if (verbose(env, 1)) {
          Logger_log(TesselEnv_logger(env), "Found that state %d is safe and state %d is buggy.\n",
                     k - 1, k);
        }
        // Layers 0 to k, borrowed from the caller's copies. The later ones are left out, as they
        // would lengthen the trace.
        std::vector<bdd_ptr> layers(cached, cached + k + 1);
        std::vector<bdd_ptr> f(layers.rbegin(), layers.rend());
        Held meet(dd, bdd_and(dd, cached[k], b));
        store_trace(c, trace_at_one_state(c, meet, &f, nullptr));
      }
      Prop_set_status(c.prop, Prop_False);
    }
    return;
  }
  // The layers hold all reachable states and none is bad, so no search is needed.
  if (cache_complete) {
    log_text(env, "Cached analysis is complete, and there is no intersection with buggy states.\n");
    Prop_set_status(c.prop, Prop_True);
    return;
  }

  log_text(env, "Starting forward-backward reachability analysis.\n");
  int bug_diameter = 0;
  // Without bad states the loop is skipped, found stays empty and the invariant holds.
  if (bdd_isnot_false(dd, b)) {
    int turn = 0;
    // An empty forward frontier means that no new state can be reached, which proves the invariant
    // as long as the two sets have not met.
    while (bdd_isnot_false(dd, ff) && bdd_is_false(dd, found)) {
      ErrorMgr_poll(TesselEnv_errors(env));
      log_text(env, "Begin of turn %d.\n", turn);
      const Search s{dd, bf, ff, r, b, turn};
      if (!stop(env, s)) {
        // Runs before the layers go to the cache, since it reads both lists and cache_layers
        // empties the forward one.
        switch_to_bmc(c, f_list, b_list, ff, bf, diameter, bug_diameter);
        if (diameter > n) {
          cache_layers(c, f_list, false);
        }
        return;
      }
      if (choose(env, s)) {
        Held pre(dd, BddFsm_get_backward_image(fsm, bf));
        grow(dd, pre, b, bf, b_list);
        // The sets were disjoint before this step, so a common state is new in b. It also lies in
        // the newest forward layer: were it in an older one, its successor in the old b would have
        // been met already. So both layer lists lead on from it.
        found.reset(bdd_and(dd, b, r));
        ++bug_diameter;
        log_text(env, "Performed backward step.\n");
        log_text(env, "New bug diameter: %d.\n", bug_diameter);
        log_text(env, "New bug frontier size: %d.\n", bdd_size(dd, bf));
      } else {
        Held post(dd, BddFsm_get_forward_image(fsm, ff));
        grow(dd, post, r, ff, f_list);
        // The old forward set was disjoint from b, so testing the new frontier is enough.
        found.reset(bdd_and(dd, b, ff));
        ++diameter;
        log_text(env, "Performed forward step.\n");
        log_text(env, "New diameter: %d.\n", diameter);
        log_text(env, "New frontier size: %d.\n", bdd_size(dd, ff));
      }
      ++turn;
      // The backward set has stopped growing without touching the forward one, so no initial state
      // leads to a bad state and further forward steps could not change the verdict.
      if (bdd_is_false(dd, bf)) break;
    }
  }

  if (bdd_isnot_false(dd, found)) {
    Prop_set_status(c.prop, Prop_False);
    if (cex) {
      std::vector<bdd_ptr> f = newest_first(f_list);
      std::vector<bdd_ptr> bl = newest_first(b_list);
      // The chosen state lies in the newest layer of both searches. After 3 forward and 2 backward
      // steps, for instance, the trace has 3 steps up to it and 2 from it to a bad state.
      store_trace(c, trace_at_one_state(c, found, &f, &bl));
    }
  } else {
    Prop_set_status(c.prop, Prop_True);
  }
  if (diameter > n) cache_layers(c, f_list, bdd_is_false(dd, ff));
}

// Forward, backward and mixed search differ just in these two callbacks; check_invariant_fb itself
// does not know the strategy. A value outside the enumeration ends in the error below.
void strategy_callbacks(McInvarCheckStrategy strategy, Choose* choose, Stop* stop) {
  switch (strategy) {
  case MC_INVAR_FORWARD:
    *choose = choose_forward;
    *stop = never_stop;
    return;
  case MC_INVAR_BACKWARD:
    *choose = choose_backward;
    *stop = never_stop;
    return;
  case MC_INVAR_FORWARD_BACKWARD:
    *choose = forward_backward_heuristic;
    *stop = never_stop;
    return;
  case MC_INVAR_BDD_BMC:
    *choose = forward_backward_heuristic;
    *stop = stopping_heuristic;
    return;
  }
  error_unreachable_code();
}

// Rewrites the property and runs the search on the rewritten one.
void check_invariant(TesselEnv_ptr env, Prop_ptr prop, McInvarCheckStrategy strategy,
                     NodeList_ptr symbols, Trace_ptr* out) {
  Choose choose = nullptr;
  Stop stop = nullptr;
  strategy_callbacks(strategy, &choose, &stop);
  int fsm_types = FSM_TYPE_BDD;
  if (strategy == MC_INVAR_BDD_BMC) {
    // Tested before any work is done, so that a search does not run up to its threshold and then
    // find no SAT procedure to call.
    const auto* hooks =
        static_cast<const McInvarBmcHooks*>(TesselEnv_get_value(env, MC_INVAR_BMC_HOOKS));
    if (hooks == nullptr || hooks->induction == nullptr || hooks->een_sorensson == nullptr)
      ErrorMgr_rpterr(TesselEnv_errors(env), "%s", kNoBmc);
    // Reached without the command's check (all properties, batch): the SAT
    // side needs the BE machine of the BMC set-up.
    if (Prop_compute_ground_be_fsm(env, prop) == nullptr)
      ErrorMgr_rpterr(TesselEnv_errors(env),
                      "Bmc must be setup before. Use the command \"bmc_setup\".");
    // The rewritten property needs the BE machine too, since switch_to_bmc builds its narrowed
    // machine from it.
    fsm_types |= FSM_TYPE_BE;
  }
  BddFsm_ptr ground = Prop_get_bdd_fsm(prop);
  Prop_Rewriter_ptr rw = Prop_Rewriter_create(env, prop, WFF_REWRITE_METHOD_DEADLOCK_FREE,
                                              WFF_REWRITER_REWRITE_INPUT_NEXT, fsm_types,
                                              BddFsm_get_bdd_encoding(ground));
  // The rewriter is given back on every way out, an unwinding error included.
  Prop_RewriterGiveBack hold{rw};
  Prop_ptr rewritten = Prop_Rewriter_rewrite(rw);
  // The search works on the machine of the rewritten property, and its status and trace are set on
  // that property as well.
  Check c{env,
          rewritten,
          Prop_get_bdd_fsm(rewritten),
          Prop_get_be_fsm(rewritten),
          Prop_get_bool_sexp_fsm(rewritten),
          symbols,
          out,
          nullptr,
          nullptr};
  c.enc = BddFsm_get_bdd_encoding(c.fsm);
  c.dd = BddEnc_get_dd_manager(c.enc);
  bdd_ptr* layers = nullptr;
  int count = 0;
  const bool complete = BddFsm_get_cached_reachable_states(c.fsm, &layers, &count);
  // The cache may grow while the layers are read: work on copies.
  HeldList cached(c.dd);
  for (int i = 0; i < count; ++i)
    cached.push(bdd_dup(layers[i]));
  // An empty list passes a count of 0, in which case the pointer is not read.
  check_invariant_fb(c, choose, stop, count, complete, cached.items.data());
  // The copies are freed before the rewriter is given back. Unwinding keeps the same order, as
  // cached is declared after hold.
  cached.clear();
  hold.give_back();
}

void invar_checker(TesselEnv_ptr env, Prop_ptr prop) {
  Mc_CheckInvar(env, prop);
}

} // namespace

// ---- Settings --------------------------------------------------------------------

void McCheckInvarOpts_init(McCheckInvarOpts* opts, TesselEnv_ptr env) {
  OptsHandler_ptr o = options(env);
  opts->strategy = opt_check_invar_strategy(o);
  opts->fb_heuristic = opt_check_invar_fb_heuristic(o);
  opts->bddbmc_heuristic = opt_check_invar_bddbmc_heuristic(o);
  opts->threshold = opt_check_invar_bddbmc_heuristic_threshold(o);
  opts->bmc_k = OptsHandler_get_int_option_value(o, kBmcLength);
}

void McCheckInvarOpts_init_invalid(McCheckInvarOpts* opts) {
  // -1 marks a setting that was not given; a caller can fill in the fields and test the result
  // with McCheckInvarOpts_is_valid.
  opts->strategy = -1;
  opts->fb_heuristic = -1;
  opts->bddbmc_heuristic = -1;
  opts->threshold = -1;
  opts->bmc_k = -1;
}

bool McCheckInvarOpts_is_valid(const McCheckInvarOpts* opts) {
  // Tells whether all settings are filled in. It does not check that the values are in range or
  // belong to an enumeration.
  return opts->strategy != -1 && opts->fb_heuristic != -1 && opts->bddbmc_heuristic != -1 &&
         opts->threshold != -1 && opts->bmc_k != -1;
}

// ---- Entry points ------------------------------------------------------------------

void Mc_print_invariant_result(TesselEnv_ptr env, Prop_ptr prop) {
  StreamMgr_ptr streams = TesselEnv_streams(env);
  OStream_ptr out = StreamMgr_get_output_ostream(streams);
  const bool cex = opt_counter_examples(options(env));
  OStream_printf(out, "-- ");
  print_invar(out, prop, print_method(env));
  auto print_trace = [&] {
    OStream_printf(out, "-- as demonstrated by the following execution sequence\n");
    OStream_flush(out);
    // Turns the number kept by the property back into the registry index: 1 stands for trace 0.
    TraceMgr_execute_plugin(TesselEnv_traces(env), nullptr, -1, Prop_get_trace(prop) - 1);
  };
  switch (Prop_get_status(prop)) {
  case Prop_False:
    OStream_printf(out, " is false\n");
    if (cex) {
      // A false verdict may come without a trace, for example when it was read off the reachable
      // states directly.
      if (Prop_get_trace(prop) < 1) {
        OStream_printf(out,
                       "-- Cannot build counter-example. Layers informations are not available\n");
      } else {
        print_trace();
      }
    }
    break;
  case Prop_True:
    OStream_printf(out, " is true\n");
    break;
  default:
    if (Prop_get_status(prop) == Prop_Unchecked && Prop_get_trace(prop) >= 1) {
      OStream_printf(out, "-- cannot prove the ");
      print_invar(out, prop, print_method(env));
      OStream_printf(out, " is true or false : the induction fails\n");
      if (cex) print_trace();
      break;
    }
    // Brings out the property text already printed before the error leaves the function.
    OStream_flush(out);
    ErrorMgr_rpterr(TesselEnv_errors(env), "Unknown property state!");
  }
  OStream_flush(out);
}

void Mc_CheckInvar(TesselEnv_ptr env, Prop_ptr prop) {
  Mc_CheckInvar_With_Strategy(
      env, prop, static_cast<McInvarCheckStrategy>(opt_check_invar_strategy(options(env))), nullptr,
      false);
}

void Mc_CheckInvar_With_Strategy(TesselEnv_ptr env, Prop_ptr prop, McInvarCheckStrategy strategy,
                                 Trace_ptr* trace, bool silent) {
  SexpFsm_ptr scalar = nullptr;
  if (opt_cone_of_influence(options(env))) {
    // Must come before the scalar machine is read: with cone of influence the symbols of the trace
    // come from the property's own machine, which this call provides.
    Prop_compute_ground_bdd_fsm(env, prop);
    scalar = Prop_get_scalar_sexp_fsm(prop);
  } else {
    scalar = Prop_get_scalar_sexp_fsm(prop);
    // Without a machine of its own the property is shown with the symbols of the whole model.
    if (scalar == nullptr) scalar = TesselEnv_sexp_fsm(env);
  }
  Mc_CheckInvar_With_Strategy_And_Symbols(env, prop, strategy, trace, silent,
                                          SexpFsm_get_symbols_list(scalar));
}

void Mc_CheckInvarSilently(TesselEnv_ptr env, Prop_ptr prop, Trace_ptr* trace) {
  const auto strategy = static_cast<McInvarCheckStrategy>(opt_check_invar_strategy(options(env)));
  if (trace != nullptr) {
    Mc_CheckInvar_With_Strategy(env, prop, strategy, trace, true);
    return;
  }
  OptsHandler_ptr opts = options(env);
  const bool was_on = opt_counter_examples(opts);
  // With nowhere to put a trace, counterexamples are switched off for the check, so that none is
  // built or registered.
  unset_counter_examples(opts);
  struct Restore {
    OptsHandler_ptr opts;
    bool on;
    // Also runs when an error unwinds, and switches the option back on just if it was on before.
    ~Restore() {
      if (on) set_counter_examples(opts);
    }
  } restore{opts, was_on};
  Mc_CheckInvar_With_Strategy(env, prop, strategy, nullptr, true);
}

void Mc_CheckInvar_With_Strategy_And_Symbols(TesselEnv_ptr env, Prop_ptr prop,
                                             McInvarCheckStrategy strategy, Trace_ptr* trace,
                                             bool silent, NodeList_ptr symbols) {
  // The trace pointer is written only when a counterexample is stored, so a caller should set it
  // to null beforehand. Printing is left out with silent, but the verdict is set on the property
  // either way.
  if (verbose(env, 0)) {
    Logger_ptr logger = TesselEnv_logger(env);
    Logger_log(logger, "evaluating ");
    print_invar(Logger_get_ostream(logger), prop, print_method(env));
    Logger_log(logger, "\n");
  }
  BddFsm_ptr fsm = Prop_compute_ground_bdd_fsm(env, prop);
  if (BddFsm_has_cached_reachable_states(fsm) && !BddFsm_reachable_states_computed(fsm)) {
    BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
    DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
    Held reachable(dd, BddFsm_get_reachable_states(fsm));
    Held p(dd, BddEnc_expr_to_bdd(enc, Prop_get_expr(prop), Nil));
    Held not_p(dd, bdd_not(dd, p));
    bool holds = false;
    if (Prop_needs_rewriting(Prop_get_symb_table(prop), prop)) {
      Held pre(dd, BddTrans_get_backward_image_state(BddFsm_get_trans(fsm), not_p));
      holds = !bdd_intersected(dd, reachable, pre);
    } else {
      // The invariant holds when the reachable states are a subset of p: {0, 1} within {0, 1, 2}
      // passes, {0, 3} does not.
      holds = bdd_entailed(dd, reachable, p);
    }
    // This path sets the status alone; no trace is built and the out pointer is left as it was.
    Prop_set_status(prop, holds ? Prop_True : Prop_False);
  } else {
    check_invariant(env, prop, strategy, symbols, trace);
  }
  if (!silent) Mc_print_invariant_result(env, prop);
}

int Mc_check_invar(TesselEnv_ptr env, Prop_ptr prop, const McCheckInvarOpts* opts) {
  OptsHandler_ptr o = options(env);
  McCheckInvarOpts saved;
  // Taken before the new settings are applied, as it reads the same options that apply overwrites.
  McCheckInvarOpts_init(&saved, env);
  // The settings travel through the options because Mc_CheckInvar and the heuristics read them
  // from there. All five are written, so opts must be filled in completely.
  auto apply = [&](const McCheckInvarOpts* s) {
    set_check_invar_strategy(o, s->strategy);
    set_check_invar_fb_heuristic(o, s->fb_heuristic);
    set_check_invar_bddbmc_heuristic(o, s->bddbmc_heuristic);
    set_check_invar_bddbmc_heuristic_threshold(o, s->threshold);
    OptsHandler_set_int_option_value(o, kBmcLength, s->bmc_k);
  };
  apply(opts);
  // Errors are caught here, so the saved settings are put back after a failed check too. A null
  // prop stands for all invariants of the database.
  const int result = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    if (prop != nullptr) {
      Prop_verify(prop);
      return;
    }
    PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
    if (opt_use_coi_size_sorting(o)) {
      PropDbAccessor_ordered_verify_all_type(
          dba, FLAT_HIERARCHY(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY)), Prop_Invar);
    } else {
      PropDbAccessor_verify_all_type(dba, Prop_Invar);
    }
  });
  apply(&saved);
  return result != 0 ? 1 : 0;
}

void print_invar(OStream_ptr out, Prop_ptr prop, PropPrintMethod method) {
  OStream_printf(out, "invariant ");
  Prop_print(prop, out, method);
}

void Mc_set_invar_bmc_hooks(TesselEnv_ptr env, const McInvarBmcHooks* hooks) {
  // The environment owns a copy of the hooks. The old copy is deleted before a new one is stored,
  // and a null argument just removes it, after which the bdd-bmc strategy is refused.
  if (TesselEnv_has_value(env, MC_INVAR_BMC_HOOKS))
    delete static_cast<McInvarBmcHooks*>(TesselEnv_remove_value(env, MC_INVAR_BMC_HOOKS));
  if (hooks != nullptr) TesselEnv_set_value(env, MC_INVAR_BMC_HOOKS, new McInvarBmcHooks(*hooks));
}

void Mc_invar_init(TesselEnv_ptr env) {
  // Lets the property layer reach this check without knowing it; invar_checker then takes the
  // strategy from the options.
  Prop_register_checker(env, PROP_CHECKER_INVAR, invar_checker);
}

void Mc_invar_quit(TesselEnv_ptr env) {
  // Deletes the stored hooks, if there are any, so the environment does not leak them.
  Mc_set_invar_bmc_hooks(env, nullptr);
}
