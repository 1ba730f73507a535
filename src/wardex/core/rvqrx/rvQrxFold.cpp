// The fold of an SMT monitor's observations into a side's belief: forward
// images by quantifier elimination (variables an observation fixes are
// substituted, Boolean variables expanded where the solver cannot
// eliminate them, failed eliminations split on the choices of the formula,
// then approximated by the conjuncts over kept variables: more states, never
// fewer), and the formulas of the machines' transitions (frozen variables
// kept, past tableau variables false at the start).
#include "wardex/core/rvqrx/rvQrx_private.h"

using namespace rvqrx_internal;

namespace {

bool is_constant(node_ptr e) {
  if (e == Nil) return false;
  if (node_get_type(e) == UMINUS) e = car(e);
  return e != Nil && node_is_leaf(e);
}

// An integer constant (n or -n) as the real constant of the same value, so
// that a real variable fixed by an integer literal ("y = 1") is replaced
// by a value of its own type; any other constant unchanged.
node_ptr real_constant(TesselEnv_ptr env, node_ptr value) {
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  const bool negated = value != Nil && node_get_type(value) == UMINUS;
  node_ptr n = negated ? car(value) : value;
  if (!Node_is_integer_constant(n)) return value;
  const std::string text = Node_integer_text(n) + ".0";
  node_ptr real = NodeMgr_find_numeral(nodes, NUMBER_REAL, text.c_str());
  return negated ? NodeMgr_find_node(nodes, UMINUS, real, Nil) : real;
}

// The current-state variables of the list that a conjunct of the formula
// fixes to a constant (v = c, c = v, v, !v).
std::unordered_map<node_ptr, node_ptr> pinned_vars(ExprMgr_ptr em, node_ptr vars, node_ptr states,
                                                   SymbTable_ptr st = nullptr) {
  std::unordered_set<node_ptr> bound;
  for (node_ptr l = vars; l != Nil; l = cdr(l))
    bound.insert(car(l));
  std::unordered_map<node_ptr, node_ptr> pins;
  for (node_ptr c : Node_conjuncts(states)) {
    node_ptr v = Nil, value = Nil;
    if (node_get_type(c) == EQUAL && is_constant(cdr(c))) {
      v = car(c), value = cdr(c);
    } else if (node_get_type(c) == EQUAL && is_constant(car(c))) {
      v = cdr(c), value = car(c);
    } else if (node_get_type(c) == NOT) {
      v = car(c), value = ExprMgr_false(em);
    } else {
      v = c, value = ExprMgr_true(em);
    }
    if (bound.count(v) == 0) continue;
    if (st != nullptr && SymbTable_is_symbol_var(st, v)) {
      SymbType_ptr type = SymbTable_get_var_type(st, v);
      if (type != nullptr && SymbType_is_real(type))
        value = real_constant(SymbTable_get_environment(st), value);
    }
    pins.emplace(v, value);
  }
  return pins;
}

// The expression with the pinned variables replaced by their constants;
// next-state occurrences and initial assignments stay. Iterative, so long conjunctions are safe.
node_ptr substitute(ExprMgr_ptr em, NodeMgr_ptr nodes, node_ptr e,
                    const std::unordered_map<node_ptr, node_ptr>& pins) {
  std::unordered_map<node_ptr, node_ptr> done;
  auto result = [&](node_ptr n) -> node_ptr {
    if (n == Nil) return Nil;
    auto p = pins.find(n);
    if (p != pins.end()) return p->second;
    auto d = done.find(n);
    return d != done.end() ? d->second : n;
  };
  auto atomic = [&](node_ptr n) {
    return n == Nil || pins.count(n) != 0 || node_is_leaf(n) || Node_is_symbol(n) ||
           node_get_type(n) == NEXT || node_get_type(n) == SMALLINIT;
  };
  std::vector<std::pair<node_ptr, bool>> todo{{e, false}};
  while (!todo.empty()) {
    auto [n, expanded] = todo.back();
    todo.pop_back();
    if (atomic(n) || done.count(n) != 0) continue;
    if (!expanded) {
      todo.emplace_back(n, true);
      todo.emplace_back(car(n), false);
      todo.emplace_back(cdr(n), false);
      continue;
    }
    node_ptr a = result(car(n)), b = result(cdr(n));
    node_ptr r = Nil;
    switch (node_get_type(n)) {
    case AND:
      r = ExprMgr_and(em, a, b);
      break;
    case OR:
      r = ExprMgr_or(em, a, b);
      break;
    case NOT:
      r = ExprMgr_not(em, a);
      break;
    case EQDEF: {
      // v := e and init(v) := e with v fixed are the constraint c in e (e
      // may be a set of values).
      node_ptr lhs = car(n);
      auto p = pins.find(node_get_type(lhs) == SMALLINIT ? car(lhs) : lhs);
      r = p != pins.end() ? ExprMgr_setin(em, p->second, b, nullptr)
          : b == cdr(n)   ? n
                          : NodeMgr_find_node(nodes, EQDEF, lhs, b);
      break;
    }
    default:
      r = a == car(n) && b == cdr(n) ? n : NodeMgr_find_node(nodes, node_get_type(n), a, b);
    }
    done.emplace(n, r);
  }
  return result(e);
}

// ∃ vars. e by the solver's elimination. Quiet: Nil when the solver could
// not make it; else its failure is reported as an error.
node_ptr eliminate(QrxRV_monitor_ptr self, node_ptr vars, node_ptr e, bool quiet = true) {
  TesselEnv_ptr env = self->environment;
  node_ptr q = NodeMgr_find_node(TesselEnv_nodes(env), EXIST, vars, e);
  if (verbose_gt(env, 2)) print_out(env, "-- quantified init+trans: %N\n", q);
  QeQrxOpts opts = Qe_Qrx_get_opts(TesselEnv_options(env));
  opts.engine = QE_QRX_LW;
  if (!quiet) return Qe_Qrx_quantifier_elimination_extended(opts, env, self->enc, q);
  node_ptr r = Nil;
  // Below verbose level 3 the solver's reason for an elimination it could not
  // make is no message for the user (the fold recovers from it): the error
  // stream writes into a sink meanwhile.
  const RV_MutedStream silence(TesselEnv_streams(env), true, !verbose_gt(env, 2));
  const int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    r = Qe_Qrx_quantifier_elimination_extended(opts, env, self->enc, q);
  });
  return failed == 0 ? r : Nil;
}

// The conditions of the choices (case, if-then-else) in the expression that
// are no constants, each once; none when there are more than `most`.
std::vector<node_ptr> choice_conditions(node_ptr e, std::size_t most) {
  std::vector<node_ptr> conditions;
  std::unordered_set<node_ptr> seen;
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || node_is_leaf(n) || Node_is_symbol(n) || !seen.insert(n).second) continue;
    const int t = node_get_type(n);
    if ((t == CASE || t == IFTHENELSE) && car(n) != Nil && node_get_type(car(n)) == COLON) {
      node_ptr c = car(car(n));
      if (c != Nil && !node_is_leaf(c) &&
          std::find(conditions.begin(), conditions.end(), c) == conditions.end()) {
        if (conditions.size() == most) return {};
        conditions.push_back(c);
      }
    }
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  return conditions;
}

// The choices whose conditions an image splits on when the elimination
// fails: 2^kSplitChoices eliminations at most.
constexpr std::size_t kSplitChoices = 4;

// ∃ vars. e split on the conditions of its choices: the disjunction over
// every assignment a of the conditions of ∃ vars. (e[a] ∧ a), which is
// the same set. A choice between numbers under a condition over eliminated
// variables gives the solver a hidden integer tied to the kept reals, which
// it cannot eliminate; each case has none. Nil when a case fails too.
node_ptr eliminate_by_cases(QrxRV_monitor_ptr self, node_ptr vars, node_ptr e) {
  ExprMgr_ptr em = exprs_of(self);
  NodeMgr_ptr nodes = TesselEnv_nodes(self->environment);
  const std::vector<node_ptr> conditions = choice_conditions(e, kSplitChoices);
  if (conditions.empty()) return Nil;
  node_ptr all = ExprMgr_false(em);
  for (std::uint64_t mask = 0; mask < (std::uint64_t{1} << conditions.size()); ++mask) {
    std::unordered_map<node_ptr, node_ptr> values;
    node_ptr guard = ExprMgr_true(em);
    for (std::size_t i = 0; i < conditions.size(); ++i) {
      const bool holds = ((mask >> i) & 1) != 0;
      values.emplace(conditions[i], holds ? ExprMgr_true(em) : ExprMgr_false(em));
      guard = ExprMgr_and(em, guard, holds ? conditions[i] : ExprMgr_not(em, conditions[i]));
    }
    node_ptr one = eliminate(self, vars, ExprMgr_and(em, substitute(em, nodes, e, values), guard));
    if (one == Nil) return Nil;
    all = ExprMgr_or(em, all, one);
  }
  return all;
}

// The Boolean variables an image expands rather than leave to the solver:
// each doubles the formula at most.
constexpr std::size_t kExpandBooleans = 8;

// ∃ vars. e with its Boolean variables expanded (∃ p. e is e[p := TRUE] |
// e[p := FALSE], whatever theory the rest of e is over) and the others, if
// any, eliminated by the solver. The solver eliminates over linear
// arithmetic and Booleans only: a machine over words whose tableau leaves
// Boolean variables to eliminate once the observation fixed the words has
// its exact image this way. Nil when there is no Boolean variable, more
// than kExpandBooleans, or the solver fails on the others.
node_ptr eliminate_booleans_first(QrxRV_monitor_ptr self, node_ptr vars, node_ptr e) {
  ExprMgr_ptr em = exprs_of(self);
  NodeMgr_ptr nodes = TesselEnv_nodes(self->environment);
  std::vector<node_ptr> booleans;
  node_ptr others = Nil;
  for (node_ptr l = vars; l != Nil; l = cdr(l)) {
    SymbType_ptr type = SymbTable_get_var_type(self->symb_table, car(l));
    if (type != nullptr && SymbType_is_boolean(type))
      booleans.push_back(car(l));
    else
      others = NodeMgr_find_node(nodes, CONS, car(l), others);
  }
  if (booleans.empty() || booleans.size() > kExpandBooleans) return Nil;
  for (node_ptr p : booleans)
    e = ExprMgr_or(em, substitute(em, nodes, e, {{p, ExprMgr_true(em)}}),
                   substitute(em, nodes, e, {{p, ExprMgr_false(em)}}));
  return others == Nil ? e : eliminate(self, others, e);
}

// Whether the expression names one of the variables (next-state
// occurrences are other terms).
bool names_any(node_ptr e, const std::unordered_set<node_ptr>& vars) {
  std::unordered_set<node_ptr> seen;
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil || node_is_leaf(n) || node_get_type(n) == NEXT || !seen.insert(n).second) continue;
    if (vars.count(n) != 0) return true;
    if (Node_is_symbol(n)) continue;
    todo.push_back(car(n));
    todo.push_back(cdr(n));
  }
  return false;
}

// What an image does when the solver cannot eliminate the variables, even
// split on the choices: report the solver's reason as an error, unwind to
// the caller's recovery point without a message, or approximate.
enum class Inexact { report, unwind, approximate };

// The image of the states through the machine: ∃ vars. states ∧ trans,
// over current-state variables. Variables the formula fixes to a constant
// (a full observation fixes them all) are substituted instead of
// eliminated. An elimination the solver cannot make is made again split
// on the choices of the formula; when that fails too, an approximate image
// keeps the conjuncts that name no eliminated variable (∃ v. a ∧ b implies
// a when a does not name v: the image holds more states, never fewer).
node_ptr image(QrxRV_monitor_ptr self, SexpFsm_ptr fsm, node_ptr vars, node_ptr states,
               Inexact inexact = Inexact::report) {
  TesselEnv_ptr env = self->environment;
  ExprMgr_ptr em = exprs_of(self);
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  node_ptr r = ExprMgr_and(em, states, qrx_rv_transition_formula(fsm));
  if (verbose_gt(env, 2)) print_out(env, "-- init + trans relation: %N\n", r);
  r = qrx_rv_flat(self, r);
  if (verbose_gt(env, 2)) print_out(env, "--   expanded init+trans: %N\n", r);
  r = ExprMgr_move_next_to_leaves(em, self->symb_table, r);
  // A frozen variable is neither eliminated nor replaced by a value, so the
  // image keeps what the states said of it.
  node_ptr moving = qrx_rv_moving_vars(self, vars);
  const std::unordered_map<node_ptr, node_ptr> pins = pinned_vars(em, moving, r, self->symb_table);
  node_ptr rest = moving;
  if (!pins.empty()) {
    r = substitute(em, nodes, r, pins);
    rest = Nil;
    for (node_ptr l = moving; l != Nil; l = cdr(l))
      if (pins.count(car(l)) == 0) rest = NodeMgr_find_node(nodes, CONS, car(l), rest);
  }
  node_ptr next = r;
  if (rest != Nil) {
    next = eliminate(self, rest, r);
    if (next == Nil) next = eliminate_booleans_first(self, rest, r);
    if (next == Nil) next = eliminate_by_cases(self, rest, r);
    if (next == Nil && inexact == Inexact::report) next = eliminate(self, rest, r, false);
    if (next == Nil && inexact == Inexact::unwind) ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
    if (next == Nil) {
      std::unordered_set<node_ptr> eliminated;
      for (node_ptr l = rest; l != Nil; l = cdr(l))
        eliminated.insert(car(l));
      next = ExprMgr_true(em);
      for (node_ptr c : Node_conjuncts(r))
        if (!names_any(c, eliminated)) next = ExprMgr_and(em, next, c);
      if (verbose_gt(env, 1))
        StreamMgr_print_output(
            TesselEnv_streams(env),
            "-- the image is approximated by the conjuncts over kept variables\n");
    }
  }
  if (verbose_gt(env, 2)) print_out(env, "-- forward image (next): %N\n", next);
  node_ptr curr = ExprMgr_remove_next(em, self->symb_table, next);
  if (verbose_gt(env, 2)) print_out(env, "-- forward image (curr): %N\n", curr);
  return curr;
}

// Folds the pending observations into the belief, each image made as
// inexact says. The new belief is computed first and committed only when
// every image was made: an error leaves the side as it was and unwinds to
// the caller's recovery point.
void accumulate_belief_states(QrxRV_monitor_ptr self, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm,
                              node_ptr vars, Inexact inexact) {
  TesselEnv_ptr env = self->environment;
  if (verbose_gt(env, 1))
    StreamMgr_print_output(TesselEnv_streams(env), "-- compute %d accumulated belief states\n",
                           static_cast<int>(side->count));
  ExprMgr_ptr em = exprs_of(self);
  node_ptr belief = side->belief;
  // The first observation constrains the belief itself; each later one the
  // image of the states before it. An image asks the monitor's solver
  // nothing (the elimination works on the encoder's terms alone), so the
  // solver is kept as it is across the images: each of its users starts
  // from a reset of its own.
  bool first = true;
  for (ListIter_ptr it = NodeList_get_first_iter(side->observations); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr obs = NodeList_get_elem_at(side->observations, it);
    if (!first) belief = image(self, fsm, vars, belief, inexact);
    first = false;
    if (verbose_gt(env, 2)) print_out(env, "-- processing new observation: %N\n", obs);
    belief = ExprMgr_and(em, belief, qrx_rv_flat(self, obs));
    if (verbose_gt(env, 2)) print_out(env, "-- new belief states: %N\n", belief);
  }
  // The last observed state: the image steps past it, so the engine's
  // next step 0 is the state after it.
  node_ptr observed = side->observed;
  if (side->count > 0) {
    observed = belief;
    belief = image(self, fsm, vars, belief, inexact);
  }
  side->belief = belief;
  side->prefix_belief = Nil;
  side->observed = observed;
  set_side_init(env, side, belief);
  drop_observations(env, side);
}

// The observations a side whose exact fold fails keeps, all in its engine,
// before its fold approximates the images: its answers stay those of the
// observations for a short run, and its memory and the cost of its
// heartbeats stay bounded over a long one.
constexpr std::uint64_t kKeepUnfolded = 16;

} // namespace

namespace rvqrx_internal {

// Folds the side's observations into its belief as
// accumulate_belief_states does, without a restart. False when an exact
// elimination failed (a non-linear machine whose hidden variables the
// observations leave free gives one; its reason printed at verbose level
// 3 and above) and the side keeps fewer than kKeepUnfolded observations:
// the side is then as before the fold, with its belief, its engine and
// every observation. With more the images are approximated: the belief
// holds more states than the observations leave, and a proof from more
// states holds for fewer, so that every verdict stays sound.
bool fold(QrxRV_monitor_ptr self, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm, node_ptr vars) {
  ErrorMgr_ptr errors = TesselEnv_errors(self->environment);
  const auto fold_with = [&](Inexact inexact) {
    return ErrorMgr_protect(errors,
                            [&] { accumulate_belief_states(self, side, fsm, vars, inexact); }) == 0;
  };
  return fold_with(Inexact::unwind) ||
         (side->count >= kKeepUnfolded && fold_with(Inexact::approximate));
}

} // namespace rvqrx_internal

node_ptr qrx_rv_moving_vars(QrxRV_monitor_ptr self, node_ptr vars) {
  NodeMgr_ptr nodes = TesselEnv_nodes(self->environment);
  node_ptr moving = Nil;
  for (node_ptr l = vars; l != Nil; l = cdr(l))
    if (!SymbTable_is_symbol_frozen_var(self->symb_table, car(l)))
      moving = NodeMgr_find_node(nodes, CONS, car(l), moving);
  return moving;
}

node_ptr qrx_rv_frozen_formula(SexpFsm_ptr fsm) {
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  ExprMgr_ptr em = TesselEnv_exprs(SymbTable_get_environment(st));
  node_ptr kept = ExprMgr_true(em);
  Set_t vars = SexpFsm_get_vars(fsm);
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = Set_GetMember(vars, it);
    if (SymbTable_is_symbol_frozen_var(st, v))
      kept = ExprMgr_and(em, kept, ExprMgr_equal(em, ExprMgr_next(em, v, st), v, st));
  }
  return kept;
}

node_ptr qrx_rv_transition_formula(SexpFsm_ptr fsm) {
  FlatHierarchy_ptr fh = SexpFsm_get_hierarchy(fsm);
  ExprMgr_ptr em = TesselEnv_exprs(SymbTable_get_environment(SexpFsm_get_symb_table(fsm)));
  node_ptr invar = FlatHierarchy_get_invar(fh);
  node_ptr trans = FlatHierarchy_get_trans(fh);
  if (invar == Nil) invar = ExprMgr_true(em);
  if (trans == Nil) trans = ExprMgr_true(em);
  return ExprMgr_and(em, ExprMgr_and(em, ExprMgr_and(em, invar, trans), qrx_rv_frozen_formula(fsm)),
                     ExprMgr_next(em, invar, SexpFsm_get_symb_table(fsm)));
}

node_ptr qrx_rv_negate_past_vars(QrxRV_monitor_ptr self, node_ptr formula) {
  TesselEnv_ptr env = self->environment;
  ExprMgr_ptr em = exprs_of(self);
  if (formula == Nil) formula = ExprMgr_true(em);
  if (verbose_gt(env, 2)) print_out(env, "before past-var: %N\n", formula);
  if (self->past_vars != nullptr) {
    for (ListIter_ptr it = NodeList_get_first_iter(self->past_vars); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      node_ptr v = NodeList_get_elem_at(self->past_vars, it);
      if (verbose_gt(env, 2)) print_out(env, "processing past-var: %N\n", v);
      formula = ExprMgr_and(em, formula, ExprMgr_not(em, v));
    }
  }
  if (verbose_gt(env, 2)) print_out(env, "after past-var: %N\n", formula);
  return formula;
}

node_ptr qrx_rv_forward_image(QrxRV_monitor_ptr self, SexpFsm_ptr fsm, node_ptr vars,
                              node_ptr side_constraint, node_ptr states) {
  QrxEnc_reset_assertions(self->enc);
  QrxEnc_assert_expr(self->enc, side_constraint);
  return image(self, fsm, vars, states);
}
