// Witnesses of CTL formulas as paths of states and inputs. The searches go
// forward layer by layer with sets (one image per layer) and pick concrete
// states and inputs only in one backward pass at the end, with the
// encoder's deterministic pickers. `explain` walks the formula: universal
// operators become their negated existential duals, negations are walked
// through, and each existential operator extends the path by its witness.
//
// Ownership: a function that returns a path returns the given cells as its
// tail (their BDDs may have been narrowed in place); one that returns Nil
// has released whatever it added.
#include "tessel/core/mc/mcEval.h"

#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/enc/bdd/BddEncPrint.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/mc/mc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/wff/wff.h"

#include <cstdlib>
#include <string>

namespace {

// What every witness search reads from the machine's environment.
class Ctx {
public:
  Ctx(BddFsm_ptr fsm, BddEnc_ptr enc)
      : fsm(fsm), enc(enc), dd(BddEnc_get_dd_manager(enc)),
        env(EnvObject_get_environment(ENV_OBJECT(enc))), nodes(TesselEnv_nodes(env)),
        opts(TesselEnv_options(env)), errors(TesselEnv_errors(env)) {}

  bool verbose(int above) const { return opt_verbose_level_gt(opts, above); }

  bdd_ptr at(node_ptr cell) const { return reinterpret_cast<bdd_ptr>(car(cell)); }
  // A new cell in front of the path, taking over the reference.
  node_ptr push(node_ptr path, bdd_ptr b) const {
    return NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(b), path);
  }
  // The cell holds b instead (taking over the reference).
  void replace(node_ptr cell, bdd_ptr b) const {
    bdd_free(dd, at(cell));
    setcar(cell, reinterpret_cast<node_ptr>(b));
  }
  // Releases the cells (and their BDDs) from p up to stop, exclusive.
  void release_until(node_ptr p, node_ptr stop) const {
    while (p != stop && p != Nil) {
      node_ptr next = cdr(p);
      bdd_free(dd, at(p));
      setcdr(p, Nil);
      free_list(nodes, p);
      p = next;
    }
  }

  // f, and the fair states while use_fair_states is on.
  bdd_ptr maybe_fair(bdd_ptr f) const {
    if (!opt_use_fair_states(opts)) return bdd_dup(f);
    BddHeld fair(dd, BddFsm_get_fair_states(fsm));
    return bdd_and(dd, f, fair);
  }

  void searching() const {
    if (verbose(1))
      Logger_nlog(TesselEnv_logger(env), TesselEnv_wff_printer(env),
                  "searching (counter)example for %N\n", ErrorMgr_get_the_node(errors));
  }
  void iteration(const char* fmt, int k, bdd_ptr b) const {
    if (verbose(1))
      Logger_log(TesselEnv_logger(env), fmt, k, BddEnc_count_states_of_bdd(enc, b),
                 bdd_size(dd, b));
  }

  // A picked state must be reachable (while reachable states are used).
  void check_state(bdd_ptr state, const char* routine) const {
    BddHeld x(dd, bdd_dup(state));
    if (opt_use_reachable_states(opts)) {
      BddHeld reach(dd, BddFsm_get_reachable_states(fsm));
      x.reset(bdd_and(dd, x, reach));
    }
    if (bdd_isnot_false(dd, x)) return;
    StreamMgr_ptr streams = TesselEnv_streams(env);
    StreamMgr_print_error(streams, "Error: The following state is not reachable:\n");
    SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
    SymbTableIter it;
    SymbTable_gen_iter(st, &it, STT_VAR);
    NodeList_ptr vars = SymbTable_iter_to_list(st, it);
    BddEnc_print_bdd_begin(enc, vars, false);
    BddEnc_print_bdd(enc, state, nullptr, StreamMgr_get_error_ostream(streams), nullptr);
    BddEnc_print_bdd_end(enc);
    NodeList_destroy(vars);
    ErrorMgr_internal_error(errors, "%s: state not reachable", routine);
  }

  // The inputs of the steps from a state in `from` to one in `to`.
  bdd_ptr inputs(bdd_ptr from, bdd_ptr to) const {
    return BddFsm_states_to_states_get_inputs(fsm, from, to);
  }
  bdd_ptr one_input(bdd_ptr from, bdd_ptr to) const {
    BddHeld in(dd, inputs(from, to));
    return BddEnc_pick_one_input(enc, in);
  }

  // Whether the state constraints read no input variable. Then a layer's
  // cell of inputs need not be computed when it is pushed: the backward
  // pass finds a state's predecessors and the step's inputs from one
  // pre-image of pairs (see backward_pass), and a predecessor in the layer
  // below steps into the state only by inputs of the steps between the two
  // layers, so the constraint those inputs made changes nothing.
  bool pairs_suffice() const {
    if (pairs_suffice_ < 0) {
      BddHeld invar(dd, BddFsm_get_state_constraints(fsm));
      BddHeld support(dd, bdd_support(dd, invar));
      BddHeld inputs(dd, BddEnc_get_input_vars_cube(enc));
      BddHeld rest(dd, bdd_cube_diff(dd, support, inputs));
      pairs_suffice_ = rest.get() == support.get() ? 1 : 0;
    }
    return pairs_suffice_ == 1;
  }
  // The inputs of the steps from the layer `from` to the layer `to`, for a
  // new cell of inputs; a placeholder the backward pass replaces when the
  // pass does not read it.
  bdd_ptr layer_inputs(bdd_ptr from, bdd_ptr to) const {
    return pairs_suffice() ? bdd_true(dd) : inputs(from, to);
  }

  // Narrows the layers from the newest cell `top` down to `bottom` (the
  // head of the given path, narrowed last) to single states and inputs:
  // each predecessor is taken from the pre-image of the state within its
  // layer (under the step's inputs where the cell of inputs holds them),
  // and within inside(layer) when that is not null. `check` names the
  // routine whose states must be reachable, or is null.
  template <typename Inside>
  void backward_pass(node_ptr top, node_ptr bottom, const char* check, Inside inside) const {
    const bool pairs = pairs_suffice();
    BddHeld not_inputs(dd, pairs ? BddEnc_get_state_next_state_frozen_vars_cube(enc) : nullptr);
    node_ptr cell = top;
    while (cell != bottom) {
      if (check != nullptr) check_state(at(cell), check);
      node_ptr in_cell = cdr(cell);
      node_ptr prev = cdr(in_cell);
      // The source states and inputs stepping into the state, within INVAR:
      // what the inputs of a step from a picked source are read from.
      BddHeld into(dd, pairs ? BddFsm_get_weak_backward_image(fsm, at(cell)) : nullptr);
      BddHeld pre(dd, pairs ? BddFsm_states_inputs_to_states(fsm, into)
                            : BddFsm_get_constrained_backward_image(fsm, at(cell), at(in_cell)));
      pre.reset(bdd_and(dd, pre, at(prev)));
      if (bdd_ptr w = inside(prev)) pre.reset(bdd_and(dd, pre, w));
      bdd_ptr s = BddEnc_pick_one_state(enc, pre);
      if (pairs) {
        BddHeld from(dd, bdd_and(dd, into, s));
        BddHeld in(dd, bdd_forsome(dd, from, not_inputs));
        replace(in_cell, BddEnc_pick_one_input(enc, in));
      } else {
        replace(in_cell, one_input(s, at(cell)));
      }
      replace(prev, s);
      cell = prev;
    }
    if (check != nullptr) check_state(at(cell), check);
  }

  BddFsm_ptr fsm;
  BddEnc_ptr enc;
  DDMgr_ptr dd;
  TesselEnv_ptr env;
  NodeMgr_ptr nodes;
  OptsHandler_ptr opts;
  ErrorMgr_ptr errors;

private:
  mutable int pairs_suffice_ = -1;
};

// The cells a search puts in front of `base` (up to `top`, which follows
// the search) are released when the search is left without keep(): by an
// error or an interrupt unwinding through it, or by a return of Nil.
class Added {
public:
  Added(const Ctx& c, node_ptr& top, node_ptr base) : c_(c), top_(top), base_(base) {}
  ~Added() {
    if (armed_) c_.release_until(top_, base_);
  }
  Added(const Added&) = delete;
  Added& operator=(const Added&) = delete;
  // The search succeeded: its cells stay.
  node_ptr keep() {
    armed_ = false;
    return top_;
  }

private:
  const Ctx& c_;
  node_ptr& top_;
  node_ptr base_;
  bool armed_ = true;
};

// Whether b is empty.
bool none(const Ctx& c, bdd_ptr b) {
  return bdd_is_false(c.dd, b);
}

// The same list with the copy cell `copy` (the last cell q added in front
// of the shared tail) replaced by `keep`, which holds the same state.
node_ptr splice(const Ctx& c, node_ptr q, node_ptr copy, node_ptr keep) {
  if (q == copy) {
    c.release_until(copy, cdr(copy));
    return keep;
  }
  node_ptr cell = q;
  while (cdr(cell) != copy)
    cell = cdr(cell);
  setcdr(cell, keep);
  c.replace(keep, bdd_dup(c.at(copy)));
  c.release_until(copy, cdr(copy));
  return q;
}

// Pushes `layers` layers in front of *p, each the image of the one before
// taken from its states in `before` and kept within `after` (either null:
// no restriction); at a fixpoint the layer repeats until all are in place.
// False when a layer is empty. *k numbers the logged iterations.
bool push_layers(const Ctx& c, node_ptr* p, int layers, bdd_ptr before, bdd_ptr after,
                 const char* fmt, int* k) {
  DDMgr_ptr dd = c.dd;
  for (int done = 0; done < layers;) {
    ErrorMgr_poll(c.errors);
    bdd_ptr z = c.at(*p);
    c.iteration(fmt, (*k)++, z);
    BddHeld from(dd, before != nullptr ? bdd_and(dd, z, before) : bdd_dup(z));
    BddHeld next(dd, BddFsm_get_forward_image(c.fsm, from));
    if (after != nullptr) next.reset(bdd_and(dd, next, after));
    if (none(c, next)) return false;
    const bool fixpoint = next.get() == z;
    bdd_ptr inputs = c.layer_inputs(z, next);
    *p = c.push(c.push(*p, inputs), next.release());
    for (++done; fixpoint && done < layers; ++done) {
      bdd_ptr same = c.at(*p);
      *p = c.push(c.push(*p, c.layer_inputs(same, same)), bdd_dup(same));
    }
  }
  return true;
}

// The states of within that the states of from reach (forward) or that
// reach them (backward) without leaving within, those of from included.
bdd_ptr closure_in(const Ctx& c, bdd_ptr from, bdd_ptr within, bool forward) {
  DDMgr_ptr dd = c.dd;
  BddHeld all(dd, bdd_and(dd, from, within));
  BddHeld frontier(dd, bdd_dup(all));
  while (!none(c, frontier)) {
    ErrorMgr_poll(c.errors);
    BddHeld img(dd, forward ? BddFsm_get_forward_image(c.fsm, frontier)
                            : BddFsm_get_backward_image(c.fsm, frontier));
    img.reset(bdd_and(dd, img, within));
    BddHeld not_all(dd, bdd_not(dd, all));
    frontier.reset(bdd_and(dd, img, not_all));
    all.reset(bdd_or(dd, all, frontier));
  }
  return all.release();
}

// The fair lasso of EG f under compassion: into the fair core of EG f, down
// to a bottom strongly connected component of the core (which meets every
// justice condition and holds q of each compassion pair whose p it holds),
// through each justice condition and each such q there, and back to the
// state where the component was entered.
node_ptr eg_explain_compassion(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f,
                               bdd_ptr eg_set) {
  Ctx c(fsm, enc);
  DDMgr_ptr dd = c.dd;
  BddHeld within(dd, BddFsm_get_fair_states_inputs(fsm));
  within.reset(bdd_and(dd, within, f));
  BddHeld core_si(dd, BddFsm_get_fair_core_in(fsm, within));
  BddHeld core(dd, BddFsm_states_inputs_to_states(fsm, core_si));
  node_ptr p = path;
  Added added(c, p, path);
  auto go = [&](bdd_ptr inside, bdd_ptr target) {
    node_ptr q = eu_explain(fsm, enc, p, inside, target);
    if (q == Nil) ErrorMgr_internal_error(c.errors, "eg_explain: witness_path == Nil");
    p = q;
  };
  go(eg_set, core);
  BddHeld component(dd, nullptr);
  for (;;) {
    BddHeld after(dd, closure_in(c, c.at(p), core, true));
    BddHeld before(dd, closure_in(c, c.at(p), core, false));
    BddHeld not_before(dd, bdd_not(dd, before));
    BddHeld lower(dd, bdd_and(dd, after, not_before));
    if (none(c, lower)) {
      component.reset(bdd_and(dd, after, before));
      break;
    }
    go(core, lower);
  }
  BddHeld start(dd, bdd_dup(c.at(p)));
  JusticeList_ptr justice = BddFsm_get_justice(fsm);
  for (FairnessListIterator_ptr it = FairnessList_begin(justice); !FairnessListIterator_is_end(it);
       it = FairnessListIterator_next(it)) {
    BddHeld j(dd, JusticeList_get_p(justice, it));
    BddHeld target(dd, bdd_and(dd, component, j));
    go(component, target);
  }
  CompassionList_ptr compassion = BddFsm_get_compassion(fsm);
  for (FairnessListIterator_ptr it = FairnessList_begin(compassion);
       !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it)) {
    BddHeld q(dd, CompassionList_get_q(compassion, it));
    BddHeld target(dd, bdd_and(dd, component, q));
    if (!none(c, target)) go(component, target);
  }
  // Close the loop with one step at least.
  node_ptr step = ex_explain(fsm, enc, p, component);
  if (step == Nil) ErrorMgr_internal_error(c.errors, "eg_explain: witness_path == Nil");
  p = step;
  go(component, start);
  return added.keep();
}

} // namespace

node_ptr ex_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f) {
  Ctx c(fsm, enc);
  bdd_ptr s = c.at(path);
  BddHeld a(c.dd, c.maybe_fair(f));
  BddHeld post(c.dd, BddFsm_get_forward_image(fsm, s));
  a.reset(bdd_and(c.dd, a, post));
  if (none(c, a)) return Nil;
  bdd_ptr t = BddEnc_pick_one_state(enc, a);
  bdd_ptr i = c.one_input(s, t);
  return c.push(c.push(path, i), t);
}

node_ptr eu_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f, bdd_ptr g) {
  Ctx c(fsm, enc);
  DDMgr_ptr dd = c.dd;
  BddHeld y(dd, bdd_and(dd, c.at(path), f));
  BddHeld target(dd, c.maybe_fair(g));
  c.searching();
  {
    BddHeld here(dd, bdd_and(dd, c.at(path), target));
    if (!none(c, here)) {
      c.replace(path, BddEnc_pick_one_state(enc, here));
      return path;
    }
  }
  BddHeld fresh(dd, bdd_dup(y));
  if (none(c, fresh)) return Nil;
  node_ptr p = path;
  Added added(c, p, path);
  for (int k = 0;; ++k) {
    ErrorMgr_poll(c.errors);
    c.iteration("eu_explain: iteration %d: states = %g, BDD nodes = %d\n", k, y);
    fresh.reset(BddFsm_get_forward_image(fsm, fresh));
    BddHeld hit(dd, bdd_and(dd, fresh, target));
    if (!none(c, hit)) {
      bdd_ptr t = BddEnc_pick_one_state(enc, hit);
      p = c.push(c.push(p, c.layer_inputs(c.at(p), t)), t);
      // The first step leaves the given head from a state of f.
      c.backward_pass(p, path, "eu_explain",
                      [&](node_ptr prev) -> bdd_ptr { return prev == path ? f : nullptr; });
      return added.keep();
    }
    fresh.reset(bdd_and(dd, fresh, f));
    BddHeld not_y(dd, bdd_not(dd, y));
    fresh.reset(bdd_and(dd, fresh, not_y));
    y.reset(bdd_or(dd, y, fresh));
    if (none(c, fresh)) return Nil;
    p = c.push(c.push(p, c.layer_inputs(c.at(p), fresh)), bdd_dup(fresh));
  }
}

node_ptr eu_si_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f, bdd_ptr g_si,
                       bdd_ptr constraint) {
  Ctx c(fsm, enc);
  DDMgr_ptr dd = c.dd;
  BddHeld g(dd, BddFsm_states_inputs_to_states(fsm, g_si));
  node_ptr p = eu_explain(fsm, enc, path, f, g);
  if (p == Nil || g_si == g.get()) return p;
  bdd_ptr s = c.at(p);
  BddHeld pairs(dd, bdd_and(dd, s, g_si));
  if (pairs.get() == s) return p;
  BddHeld ins(dd, BddFsm_states_inputs_to_inputs(fsm, pairs));
  bdd_ptr i = BddEnc_pick_one_input(enc, ins);
  BddHeld next(dd, BddFsm_get_constrained_forward_image(fsm, s, i));
  next.reset(bdd_and(dd, next, constraint));
  bdd_ptr t = BddEnc_pick_one_state(enc, next);
  return c.push(c.push(p, i), t);
}

node_ptr eg_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f) {
  Ctx c(fsm, enc);
  DDMgr_ptr dd = c.dd;
  if (!FairnessList_is_empty(BddFsm_get_compassion(fsm))) {
    BddHeld eg_set(dd, eg(fsm, f));
    if (!bdd_entailed(dd, c.at(path), eg_set)) return Nil;
    return eg_explain_compassion(fsm, enc, path, f, eg_set);
  }
  BddHeld eg_si_set(dd, eg_si(fsm, f));
  BddHeld eg_set(dd, eg(fsm, f));
  if (!bdd_entailed(dd, c.at(path), eg_set)) return Nil;
  BddHeld fair_si(dd, BddFsm_get_fair_states_inputs(fsm));
  BddHeld eg_states(dd, BddFsm_states_inputs_to_states(fsm, eg_si_set));
  JusticeList_ptr justice = BddFsm_get_justice(fsm);
  node_ptr p = path;
  Added added(c, p, path);
  for (;;) {
    ErrorMgr_poll(c.errors);
    BddHeld start(dd, bdd_dup(c.at(p)));
    for (FairnessListIterator_ptr it = FairnessList_begin(justice);
         !FairnessListIterator_is_end(it); it = FairnessListIterator_next(it)) {
      BddHeld j(dd, JusticeList_get_p(justice, it));
      BddHeld target(dd, bdd_and(dd, eg_si_set, j));
      target.reset(bdd_and(dd, target, fair_si));
      node_ptr q = eu_si_explain(fsm, enc, p, eg_states, target, eg_states);
      if (q == Nil) ErrorMgr_internal_error(c.errors, "eg_explain: witness_path == Nil");
      p = q;
    }
    // Back to the start of this round, closing the loop.
    BddHeld pre_start(dd, ex(fsm, start));
    BddHeld back(dd, bdd_and(dd, eg_set, pre_start));
    node_ptr to_back = eu_explain(fsm, enc, p, eg_set, back);
    if (to_back != Nil) {
      node_ptr closed = ex_explain(fsm, enc, to_back, start);
      if (closed != Nil) {
        p = closed;
        return added.keep();
      }
      c.release_until(to_back, p);
    }
    node_ptr step = ex_explain(fsm, enc, p, eg_set);
    if (step == Nil) ErrorMgr_internal_error(c.errors, "eg_explain: witness_path == Nil");
    p = step;
  }
}

node_ptr ebu_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f, bdd_ptr g, int m,
                     int n) {
  Ctx c(fsm, enc);
  c.searching();
  node_ptr p = path;
  Added added(c, p, path);
  int k = 0;
  if (!push_layers(c, &p, m, f, nullptr, "ebu: iteration %d: states = %g, BDD nodes = %d\n", &k))
    return Nil;
  node_ptr phase1 = p;
  node_ptr e = eu_explain(fsm, enc, phase1, f, g);
  if (e == Nil) return Nil;
  p = e;
  int steps = 0;
  node_ptr cell = e;
  for (; cell != phase1 && cell != Nil && cdr(cell) != Nil; cell = cdr(cdr(cell)))
    ++steps;
  if (cell != phase1)
    ErrorMgr_internal_error(c.errors, "ebu_explain: cannot get back to witness_path");
  if (steps > n - m) return Nil;
  // Back through the first phase: every predecessor satisfies f.
  c.replace(phase1, BddEnc_pick_one_state(enc, c.at(phase1)));
  c.backward_pass(phase1, path, "ebu_explain", [&](node_ptr) { return f; });
  return added.keep();
}

node_ptr ebg_explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, bdd_ptr f, int m, int n) {
  Ctx c(fsm, enc);
  DDMgr_ptr dd = c.dd;
  c.searching();
  BddHeld inside(dd, c.maybe_fair(f));
  const char* fmt = "ebg: iteration %d: states = %g, BDD nodes = %d\n";
  node_ptr p = path;
  Added added(c, p, path);
  int k = 0;
  bool found = push_layers(c, &p, m, nullptr, nullptr, fmt, &k);
  node_ptr phase1 = p;
  found = found && push_layers(c, &p, n - m, inside, inside, fmt, &k);
  BddHeld last(dd, found ? bdd_and(dd, c.at(p), inside) : bdd_false(dd));
  if (none(c, last)) return Nil;
  c.replace(p, BddEnc_pick_one_state(enc, last));
  // The predecessors of the second phase's states stay in f.
  bool second = p != phase1;
  c.backward_pass(p, path, nullptr, [&](node_ptr prev) -> bdd_ptr {
    bdd_ptr w = second ? inside.get() : nullptr;
    if (prev == phase1) second = false;
    return w;
  });
  return added.keep();
}

node_ptr explain_eval(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr formula,
                      node_ptr context) {
  Ctx c(fsm, enc);
  BddHeld holds(c.dd, eval_ctl_spec(fsm, enc, formula, context));
  BddHeld x(c.dd, bdd_and(c.dd, c.at(path), holds));
  if (none(c, x)) return Nil;
  c.replace(path, x.release());
  return path;
}

node_ptr explain_and(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr formula,
                     node_ptr context) {
  Ctx c(fsm, enc);
  node_ptr p = explain_eval(fsm, enc, path, formula, context);
  if (p == Nil) return Nil;
  // Each side is explained on its own copy of the head cell.
  node_ptr c1 = c.push(cdr(p), bdd_dup(c.at(p)));
  node_ptr top1 = c1;
  Added side1(c, top1, cdr(p));
  node_ptr c2 = c.push(cdr(p), bdd_dup(c.at(p)));
  node_ptr top2 = c2;
  Added side2(c, top2, cdr(p));
  node_ptr q1 = explain(fsm, enc, c1, car(formula), context);
  if (q1 != Nil) top1 = q1;
  node_ptr q2 = explain(fsm, enc, c2, cdr(formula), context);
  if (q2 != Nil) top2 = q2;
  // From here on the sides are released or kept below.
  side1.keep();
  side2.keep();
  // Releases a side's result (or its copy when it gave nothing).
  auto drop = [&](node_ptr q, node_ptr copy) { c.release_until(q != Nil ? q : copy, cdr(p)); };
  if (q1 == c1 && q2 == c2) {
    drop(q1, c1);
    drop(q2, c2);
    return p;
  }
  if (q1 == c1 && q2 != Nil) {
    drop(q1, c1);
    return splice(c, q2, c2, p);
  }
  if (q2 == c2 && q1 != Nil) {
    drop(q2, c2);
    return splice(c, q1, c1, p);
  }
  if (c.verbose(2))
    Logger_nlog(TesselEnv_logger(c.env), TesselEnv_wff_printer(c.env),
                "Warning: Witness generation terminated at branch point.\nWarning: Branch due to "
                "a conjunction.\nWarning: %N\n(Considering only extension of the right "
                "conjunct)\n",
                formula);
  drop(q1, c1);
  if (q2 == Nil) {
    drop(q2, c2);
    return Nil;
  }
  return splice(c, q2, c2, p);
}

node_ptr explain(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr path, node_ptr formula,
                 node_ptr context) {
  Ctx c(fsm, enc);
  DDMgr_ptr dd = c.dd;
  ExprMgr_ptr exprs = TesselEnv_exprs(c.env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  auto node = [&](int type, node_ptr l, node_ptr r) {
    return NodeMgr_find_node(c.nodes, type, l, r);
  };
  auto eval = [&](node_ptr f) { return eval_ctl_spec(fsm, enc, f, context); };
  // Continues with what a found path leaves to explain of g.
  auto then_explain = [&](node_ptr p, node_ptr g) {
    if (p == Nil) return Nil;
    node_ptr top = p;
    Added added(c, top, path);
    node_ptr q = explain(fsm, enc, p, g, context);
    if (q != Nil) top = q;
    return added.keep();
  };
  for (;;) {
    if (formula == Nil) return Nil;
    tessel_yylineno = node_get_lineno(formula);
    const int type = node_get_type(formula);
    // Nothing existential to show below a propositional formula.
    if (type != CONTEXT && type != ATOM && type != DOT && type != ARRAY &&
        Wff_is_propositional(st, formula, context, false))
      return Nil;
    switch (type) {
    case CONTEXT:
      context = car(formula);
      formula = cdr(formula);
      continue;
    case EU: {
      BddHeld f(dd, eval(car(formula)));
      BddHeld g(dd, eval(cdr(formula)));
      ErrorMgr_set_the_node(c.errors, formula);
      return then_explain(eu_explain(fsm, enc, path, f, g), cdr(formula));
    }
    case AU: {
      node_ptr nf = ExprMgr_not(exprs, car(formula));
      node_ptr ng = ExprMgr_not(exprs, cdr(formula));
      formula = ExprMgr_not(
          exprs, ExprMgr_or(exprs, node(EU, ng, ExprMgr_and(exprs, nf, ng)), node(EG, ng, Nil)));
      continue;
    }
    case EBU: {
      node_ptr until = car(formula);
      BddHeld f(dd, eval(car(until)));
      BddHeld g(dd, eval(cdr(until)));
      const int m = BddEnc_eval_num(enc, car(cdr(formula)), context);
      const int n = BddEnc_eval_num(enc, cdr(cdr(formula)), context);
      ErrorMgr_set_the_node(c.errors, formula);
      return then_explain(ebu_explain(fsm, enc, path, f, g, m, n), cdr(until));
    }
    case ABU: {
      node_ptr until = car(formula);
      node_ptr m = car(cdr(formula));
      node_ptr n = cdr(cdr(formula));
      node_ptr nf = ExprMgr_not(exprs, car(until));
      node_ptr ng = ExprMgr_not(exprs, cdr(until));
      node_ptr zero = ExprMgr_number(exprs, 0);
      node_ptr width = ExprMgr_minus(exprs, n, m);
      node_ptr before =
          node(EBF, nf, node(TWODOTS, zero, ExprMgr_minus(exprs, m, ExprMgr_number(exprs, 1))));
      node_ptr within = ExprMgr_or(
          exprs, node(EBG, ng, node(TWODOTS, zero, width)),
          node(EBU, node(EU, ng, ExprMgr_and(exprs, nf, ng)), node(TWODOTS, zero, width)));
      formula =
          ExprMgr_not(exprs, ExprMgr_or(exprs, before, node(EBG, within, node(TWODOTS, m, m))));
      continue;
    }
    case ATOM:
    case DOT:
    case ARRAY: {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, formula, context);
      node_ptr name = ResolveSymbol_get_resolved_name(rs);
      if (ResolveSymbol_is_ambiguous(rs)) {
        char* msg = ResolveSymbol_get_error_message(rs, TesselEnv_wff_printer(c.env));
        std::string text = msg != nullptr ? msg : "";
        std::free(msg);
        ErrorMgr_rpterr(c.errors, "%s", text.c_str());
      }
      if (ResolveSymbol_is_parameter(rs)) {
        formula = ResolveSymbol_follow_parameter(st, name, context);
        continue;
      }
      if (ResolveSymbol_is_define(rs)) {
        context = SymbTable_get_define_context(st, name);
        formula = SymbTable_get_define_body(st, name);
        continue;
      }
      if (ResolveSymbol_is_constant(rs) || ResolveSymbol_is_var(rs)) return Nil;
      if (type != ARRAY) ErrorMgr_error_undefined(c.errors, formula);
      node_ptr flat = Compile_FlattenSexp(st, formula, context);
      if (flat == formula && context == Nil) ErrorMgr_error_undefined(c.errors, formula);
      formula = flat;
      context = Nil;
      continue;
    }
    case OR:
    case IMPLIES:
    case IFF:
    case NOT: {
      node_ptr p = explain(fsm, enc, path, car(formula), context);
      if (p != Nil) return p;
      formula = cdr(formula);
      continue;
    }
    case AND:
      return explain_and(fsm, enc, path, formula, context);
    case EX: {
      BddHeld f(dd, eval(car(formula)));
      ErrorMgr_set_the_node(c.errors, formula);
      return then_explain(ex_explain(fsm, enc, path, f), car(formula));
    }
    case AX:
      formula = ExprMgr_not(exprs, node(EX, ExprMgr_not(exprs, car(formula)), Nil));
      continue;
    case EF:
      formula = node(EU, ExprMgr_true(exprs), car(formula));
      continue;
    case AF:
      formula = ExprMgr_not(exprs, node(EG, ExprMgr_not(exprs, car(formula)), Nil));
      continue;
    case EG: {
      BddHeld f(dd, eval(car(formula)));
      ErrorMgr_set_the_node(c.errors, formula);
      return eg_explain(fsm, enc, path, f);
    }
    case AG:
      formula = ExprMgr_not(exprs, node(EU, ExprMgr_true(exprs), ExprMgr_not(exprs, car(formula))));
      continue;
    case EBF:
      formula = node(EBU, node(EU, ExprMgr_true(exprs), car(formula)), cdr(formula));
      continue;
    case EBG: {
      BddHeld f(dd, eval(car(formula)));
      const int m = BddEnc_eval_num(enc, car(cdr(formula)), context);
      const int n = BddEnc_eval_num(enc, cdr(cdr(formula)), context);
      ErrorMgr_set_the_node(c.errors, formula);
      return ebg_explain(fsm, enc, path, f, m, n);
    }
    case ABF:
      formula = ExprMgr_not(exprs, node(EBG, ExprMgr_not(exprs, car(formula)), cdr(formula)));
      continue;
    case ABG:
      formula = ExprMgr_not(exprs, node(EBF, ExprMgr_not(exprs, car(formula)), cdr(formula)));
      continue;
    default:
      return Nil;
    }
  }
}
