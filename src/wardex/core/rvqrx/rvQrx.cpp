// The SMT monitor: its record, the tableau machines built from a property,
// the two sides over incremental SMT IC3 engines, heartbeat, fold and
// resets.
#include "wardex/core/rvqrx/rvQrx.h"

#include "tessel/core/compile/build/compileFromString.h"

#include "caldra/core/ic3/ic3_smt.h"
#include "caldra/core/qe/qe.h"
#include "caldra/core/qe/qrx/qrx.h"
#include "caldra/core/quorix/unroll/QrxBmcModel.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/dependency/FormulaDependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/conjuncts.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/prob/prop/Prop_Rewriter.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "wardex-lite/core/rvsynth/rvGuarded.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "wardex/core/rvqrx/rvQrxBelief.h"
#include "tessel/core/trace/TraceUtils.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

bool verbose_gt(TesselEnv_ptr env, int level) {
  return opt_verbose_level_gt(TesselEnv_options(env), level);
}

ExprMgr_ptr exprs_of(QrxRV_monitor_ptr self) {
  return TesselEnv_exprs(self->environment);
}

void print_out(TesselEnv_ptr env, const char* fmt, node_ptr n) {
  StreamMgr_nprint_output(TesselEnv_streams(env), TesselEnv_wff_printer(env), fmt, n);
}

void commit_once(BaseEnc_ptr enc, const char* layer) {
  if (!BaseEnc_layer_occurs(enc, layer)) BaseEnc_commit_layer(enc, layer);
}

// The names of the layers committed in the encoder, copied: they outlive
// it.
std::vector<std::string> committed_layers(QrxEnc_ptr enc) {
  std::vector<std::string> names;
  for (const char* name : BaseEnc_get_committed_layer_names(BASE_ENC(enc)))
    names.emplace_back(name);
  return names;
}

// Commits the layers in the encoder under a recovery point; false when one
// could not be committed (its message printed).
bool commit_layers(TesselEnv_ptr env, QrxEnc_ptr enc, const std::vector<std::string>& names) {
  return ErrorMgr_protect(TesselEnv_errors(env), [&] {
           for (const std::string& name : names)
             commit_once(BASE_ENC(enc), name.c_str());
         }) == 0;
}

void destroy_list(NodeList_ptr& l) {
  if (l != nullptr) NodeList_destroy(l);
  l = nullptr;
}

// The AND tree without its init(v) := e assignments (Nil when none is
// left).
node_ptr drop_init_assigns(NodeMgr_ptr nodes, node_ptr tree) {
  if (tree == Nil) return Nil;
  if (node_get_type(tree) == AND) {
    node_ptr l = drop_init_assigns(nodes, car(tree));
    node_ptr r = drop_init_assigns(nodes, cdr(tree));
    if (l == Nil) return r;
    if (r == Nil) return l;
    return NodeMgr_new_node(nodes, AND, l, r);
  }
  if (node_get_type(tree) == EQDEF && car(tree) != Nil && node_get_type(car(tree)) == SMALLINIT)
    return Nil;
  return tree;
}

// The side's hierarchy starts where its belief says: the initial
// assignments are part of the belief, so they leave the assignments (the
// list is made at the side's first set-up and kept), and the per-variable
// constraints are computed again.
void set_side_init(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side, node_ptr belief) {
  FlatHierarchy_ptr fh = side->hierarchy;
  if (!side->assigns_made) {
    NodeMgr_ptr nodes = TesselEnv_nodes(env);
    node_ptr assigns = Nil;
    for (node_ptr l = FlatHierarchy_get_assign(fh); l != Nil; l = cdr(l)) {
      node_ptr proc = car(l);
      assigns = NodeMgr_cons(
          nodes, NodeMgr_cons(nodes, car(proc), drop_init_assigns(nodes, cdr(proc))), assigns);
    }
    node_ptr ordered = Nil;
    for (node_ptr l = assigns; l != Nil; l = cdr(l))
      ordered = NodeMgr_cons(nodes, car(l), ordered);
    free_list(nodes, assigns);
    side->assigns = ordered;
    side->assigns_made = true;
  }
  FlatHierarchy_set_assign(fh, side->assigns);
  FlatHierarchy_set_init(fh, belief);
  FlatHierarchy_clear_var_expr_associations(fh);
}

// A new LTL property FALSE over a machine made from the hierarchy and the
// machine's variables, its ground machine computed.
Prop_ptr side_property(TesselEnv_ptr env, FlatHierarchy_ptr hierarchy, SexpFsm_ptr fsm) {
  Prop_ptr p = Prop_create_partial(env, ExprMgr_false(TesselEnv_exprs(env)), Prop_Ltl);
  SexpFsm_ptr machine = SexpFsm_create(hierarchy, SexpFsm_get_vars(fsm));
  Prop_set_scalar_sexp_fsm(p, machine);
  SexpFsm_destroy(machine);
  Prop_compute_ground_sexp_fsm(env, p);
  return p;
}

void bound_report(int bound, void* data, const char* sign) {
  auto env = static_cast<TesselEnv_ptr>(data);
  if (!verbose_gt(env, 1)) return;
  StreamMgr_print_output(TesselEnv_streams(env),
                         "-- [%s] no proof or counterexample found with bound %d\n", sign, bound);
  StreamMgr_flush_streams(TesselEnv_streams(env));
}
void bound_report_pos(int bound, void* data) {
  bound_report(bound, data, "+");
}
void bound_report_neg(int bound, void* data) {
  bound_report(bound, data, "-");
}

struct CallbackData {
  TesselEnv_ptr env;
  qrx_ic3_search_bound_callback report;
};

int set_incremental_bmc_options(qrx_ic3* engine, QrxEnc_ptr, int, void* data) {
  auto cb = static_cast<CallbackData*>(data);
  qrx_ic3_set_search_bound_callback(*engine, cb->report, cb->env);
  qrx_ic3_setopt(*engine, "bmc.incremental", "true");
  qrx_ic3_setopt(*engine, "bmc.use_kliveness", "false");
  return 0;
}

// The environment's replacement of the engine set-up, when a test put one
// in.
constexpr const char* ENGINE_SETUP_KEY = "qrxrv_engine_setup";
struct EngineSetupChoice {
  QrxRV_engine_setup_fn fn;
};

QrxRV_engine_setup_fn engine_setup(TesselEnv_ptr env) {
  if (!TesselEnv_has_value(env, ENGINE_SETUP_KEY)) return Ic3_smt_check_ltl_property_setup;
  return static_cast<EngineSetupChoice*>(TesselEnv_get_value(env, ENGINE_SETUP_KEY))->fn;
}

// The set-up of an engine over the side's encoder and live-signal hierarchy.
Ic3SmtLtlSetupArgs reuse_args(QrxRV_nonemptiness_ptr side, Ic3SmtSetupCallback callback,
                              void* data) {
  Ic3SmtLtlSetupArgs args;
  args.setup = callback;
  args.setup_data = data;
  args.reuse = true;
  args.enc = side->enc;
  args.fh = side->live_hierarchy;
  return args;
}

// Releases the side's engine and property (the encoder and the live-signal
// hierarchy stay for the next set-up).
void release_engine(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side) {
  Ic3_smt_check_ltl_property_done(env, side->property, &side->run);
  if (side->property != nullptr) Prop_destroy(side->property);
  side->property = nullptr;
}

// Releases the side's engine and forgets the observations it held.
void drop_observations(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side) {
  release_engine(env, side);
  if (side->count == 0) return;
  destroy_list(side->observations);
  side->observations = NodeList_create();
  side->count = 0;
  side->prefix_belief = Nil;
}

// Sets the engine up from the belief; with a callback the incremental BMC
// options and the bound report are installed. 0 on success; an error on
// the way (a machine that does not compile, an engine that cannot be
// made) is reported by its message and answered 2, leaving no engine.
int setup_engine(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm,
                 Ic3SmtSetupCallback callback, void* data) {
  int r = 2;
  const int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    set_side_init(env, side, side->belief);
    side->property = side_property(env, side->hierarchy, fsm);
    r = engine_setup(env)(env, side->property, &side->options, reuse_args(side, callback, data),
                          &side->run);
  });
  if (failed != 0) r = 2;
  if (r != 0 && side->run.engine != nullptr) release_engine(env, side);
  side->broken = false;
  return r;
}

// Sets the side's engine up from its belief. A side whose set-up failed is
// marked: its next step tries again with every pending observation.
int nonemptiness_setup(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm) {
  CallbackData data{env, side->positive ? bound_report_pos : bound_report_neg};
  const int r = setup_engine(env, side, fsm, set_incremental_bmc_options, &data);
  if (r != 0) side->broken = true;
  return r;
}

// Adds the observation at the step with the side's encoder.
void add_observation(QrxRV_monitor_ptr self, QrxRV_nonemptiness_ptr side, node_ptr obs,
                     std::uint64_t step) {
  node_ptr flat = qrx_rv_flat(self, obs);
  node_ptr timed = QrxBmc_untimed_expr_to_time(exprs_of(self), flat, 0);
  qrx_ic3_add_step_constraint(side->run.engine, QrxEnc_expr_to_term(side->enc, timed),
                              static_cast<int>(step));
}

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
  if (n == Nil || node_get_type(n) != NUMBER) return value;
  const std::string text = std::to_string(node_get_int(n)) + ".0";
  node_ptr real = NodeMgr_find_node(
      nodes, NUMBER_REAL,
      reinterpret_cast<node_ptr>(UStringMgr_find_string(TesselEnv_strings(env), text.c_str())),
      Nil);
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
  // image of the states before it.
  bool first = true;
  for (ListIter_ptr it = NodeList_get_first_iter(side->observations); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr obs = NodeList_get_elem_at(side->observations, it);
    QrxEnc_reset_assertions(self->enc);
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
    QrxEnc_reset_assertions(self->enc);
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

// The observations a side without a maximum depth keeps in its engine
// before they are folded into its belief: each one adds a time frame to the
// incremental problem, and every lasso search asks again where the loop
// may close along the whole unrolling, so that a search's cost grows with
// the observations kept (on 30 integer variables a search with 64 kept
// observations cost ten times and more one with 8). An exact fold of a few
// observations is cheaper than the searches it saves.
constexpr std::uint64_t kCompactAfter = 8;

// Whether the side restarts after a decided step: past twice a non-zero
// maximum depth, or, without one, past kCompactAfter observations. A fold
// that leaves a variable no observation fixed eliminates it, which over
// integers may keep states that no run reaches: the belief then holds more
// states than the observations leave. Only a proof that no run exists
// empties a side, and a proof from more states holds for fewer, so that
// every verdict stays sound, while the engine never holds more than a few
// time frames and the cost of a heartbeat stays flat.
bool restart_due(QrxRV_monitor_ptr self, QrxRV_nonemptiness_ptr side) {
  if (self->max_depth != 0) return side->count > 2 * static_cast<std::uint64_t>(self->max_depth);
  return side->count >= kCompactAfter;
}

// The restarts after which a side's encoder is made anew.
constexpr std::uint64_t kRenewAfter = 64;

// Within a heartbeat, the shared nodes made while the object lives are not
// transient: what the side's live signal and first set-up make lasts as
// long as the side.
class LastingNodes {
public:
  explicit LastingNodes(TesselEnv_ptr env)
      : nodes_(TesselEnv_nodes(env)), paused_(NodeMgr_in_transient_span(nodes_)) {
    if (paused_) NodeMgr_end_transient(nodes_);
  }
  ~LastingNodes() {
    if (paused_) NodeMgr_start_transient(nodes_);
  }
  LastingNodes(const LastingNodes&) = delete;
  LastingNodes& operator=(const LastingNodes&) = delete;

private:
  NodeMgr_ptr nodes_;
  bool paused_;
};

// Makes the side's SMT encoder and live signal, then its engine from the
// belief: 2 when the live signal could not be made, else the set-up's
// result.
int make_encoder(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm) {
  const LastingNodes lasting(env);
  set_side_init(env, side, side->belief);
  Prop_ptr p = nullptr;
  const int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    p = side_property(env, side->hierarchy, fsm);
    side->enc = Ic3_smt_create_mencoder_extended(env, side->bdd_enc);
    Ic3_smt_ltl2livesignal(side->enc, p, &side->live_hierarchy, &side->live_layer);
  });
  side->signal_property = p;
  return failed == 0 ? nonemptiness_setup(env, side, fsm) : 2;
}

// Releases the side's engine, its SMT encoder and its live signal.
void drop_encoder(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side) {
  release_engine(env, side);
  if (side->live_hierarchy != nullptr) FlatHierarchy_destroy(side->live_hierarchy);
  side->live_hierarchy = nullptr;
  if (side->enc != nullptr) {
    if (side->live_layer != nullptr)
      ic3_smt_remove_ltl_layer(side->enc, side->signal_property, side->live_layer);
    QrxEnc_destroy(side->enc);
  }
  side->enc = nullptr;
  side->live_layer = nullptr;
  if (side->signal_property != nullptr) Prop_destroy(side->signal_property);
  side->signal_property = nullptr;
}

// Makes the side's SMT encoder anew, with the layers of the old one, and
// its engine from the belief; the live signal stays (its layer is one of
// them): making it again would add its tableau's names and expressions to
// the node manager at every renewal.
void renew_encoder(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm) {
  release_engine(env, side);
  if (side->enc == nullptr || side->live_layer == nullptr || side->live_hierarchy == nullptr) {
    drop_encoder(env, side);
    if (make_encoder(env, side, fsm) != 0) side->broken = true;
    return;
  }
  const std::vector<std::string> layers = committed_layers(side->enc);
  QrxEnc_destroy(side->enc);
  side->enc = QrxEnc_create(side->bdd_enc, false);
  if (!commit_layers(env, side->enc, layers) || nonemptiness_setup(env, side, fsm) != 0)
    side->broken = true;
}

// The bound a side's search starts at. The engine reads a bound of 0 as
// none: a side whose observations leave a path but no fair run would never
// get an answer. Every search starts at a bound the short lassos of the
// side's machine fit in, one depth more per heartbeat as every bound does,
// and an undecided search goes to the IC3-IPA run, after which the side
// starts afresh from that bound. A non-zero depth starts at the depth,
// never below the shortest lasso (one model state looping on itself takes
// three steps of the product with the tableau and the live signal); depth
// 0 at the shortest lasso that first leaves the last observed state by one
// transition. A smaller one would leave such a side undecided after every
// fresh start, so that every heartbeat ran IC3-IPA.
int lasso_bound(QrxRV_monitor_ptr self) {
  return self->max_depth > 0 ? std::max(self->max_depth, QRXRV_MIN_LASSO_BOUND)
                             : QRXRV_MIN_LASSO_BOUND + 1;
}

QrxRV_nonemptiness_ptr nonemptiness_create(QrxRV_monitor_ptr self, SexpFsm_ptr fsm, bool positive,
                                           int* setup_result) {
  TesselEnv_ptr env = self->environment;
  auto side = new QrxRV_nonemptiness();
  side->positive = positive;
  Ic3_qrxic3_opts_init_ltl(&side->options, env);
  side->options.counter_examples = false;
  side->options.use_bmc = true;
  side->options.bmc_max_k = lasso_bound(self);
  if (opt_verbose_level_ge(TesselEnv_options(env), 2)) side->options.verbosity = 3;
  side->observations = NodeList_create();
  side->belief = qrx_rv_negate_past_vars(self, FlatHierarchy_get_init(SexpFsm_get_hierarchy(fsm)));
  // The side's layers (the live signal, the encoder's own) go into a copy
  // of the symbol table and encodings, so the two sides never share them.
  side->bdd_enc = BddEnc_copy(self->bdd_enc);
  side->hierarchy = FlatHierarchy_copy(SexpFsm_get_hierarchy(fsm));
  FlatHierarchy_set_symb_table(side->hierarchy, BaseEnc_get_symb_table(BASE_ENC(side->bdd_enc)));
  *setup_result = make_encoder(env, side, fsm);
  return side;
}

// Sets the side up again from its folded belief. Every engine leaves its
// terms and symbols in the side's encoder, which would grow with every
// restart of a long run: every kRenewAfter restarts the encoder and its
// live signal are made anew, which asks the engine the same question.
void restart_side(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm) {
  side->restarts += 1;
  if (side->restarts % kRenewAfter != 0) {
    nonemptiness_setup(env, side, fsm);
    return;
  }
  renew_encoder(env, side, fsm);
}

// What a side's step found: no fair run agrees with the observations, one
// does, the side's engine could not be set up to ask, or the heartbeat's
// budget ran out before an answer.
enum class SideAnswer { empty, nonempty, unanswered, undecided };

// Runs an engine run of the side under a recovery point, then cleanup.
// The side is marked to be set up again until the run ends normally; a
// run an interrupt (or an error) unwound out of marks the side
// interrupted. False in that case.
template <typename Run, typename Cleanup>
bool side_run(TesselEnv_ptr env, QrxRV_nonemptiness_ptr side, Run&& run, Cleanup&& cleanup) {
  side->broken = true;
  const bool ended = ErrorMgr_protect(TesselEnv_errors(env), run) == 0;
  cleanup();
  if (!ended) {
    side->interrupted = true;
    return false;
  }
  side->broken = false;
  return true;
}

// What the side's safety check found: some path of the machine agrees
// with the observations so far, none does, or the solver gave no answer in
// time.
enum class PrefixAnswer { feasible, infeasible, undecided };

// Whether a finite path of the side's machine starts in its belief, agrees
// with each pending observation at its step and takes one transition past
// the last one (every run is infinite), fairness left out. Incremental over
// the steps; the assertions start again from the belief when it changed (a
// fold or a reset), and the encoder is made anew every kRenewAfter starts
// so that a long run's memory stays flat.
PrefixAnswer prefix_check(QrxRV_monitor_ptr self, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm,
                          std::chrono::steady_clock::time_point deadline) {
  TesselEnv_ptr env = self->environment;
  ExprMgr_ptr em = exprs_of(self);
  int result = -1;
  const int failed = ErrorMgr_protect(TesselEnv_errors(env), [&] {
    if (side->prefix == nullptr || side->prefix_belief != side->belief ||
        side->prefix_steps > side->count) {
      if (side->prefix != nullptr && ++side->prefix_rebuilds % kRenewAfter == 0) {
        QrxEnc_destroy(side->prefix);
        side->prefix = nullptr;
      }
      if (side->prefix == nullptr) {
        side->prefix = QrxEnc_create(self->bdd_enc, false);
        for (const std::string& name : committed_layers(self->enc))
          commit_once(BASE_ENC(side->prefix), name.c_str());
      } else {
        QrxEnc_reset_assertions(side->prefix);
      }
      side->prefix_belief = side->belief;
      side->prefix_steps = 0;
      BoolEncClient_ptr client = BOOL_ENC_CLIENT(side->prefix);
      QrxEnc_assert_expr(
          side->prefix,
          ExprMgr_and(em, QrxBmc_untimed_expr_to_time(em, qrx_rv_flat(self, side->belief), 0),
                      QrxBmc_Model_GetInvarAtTime(client, fsm, 0)));
    }
    BoolEncClient_ptr client = BOOL_ENC_CLIENT(side->prefix);
    // The frozen variables keep their values along the path, as in the
    // engine's transition relation and the fold's images.
    node_ptr frozen = qrx_rv_frozen_formula(fsm);
    std::uint64_t t = 0;
    for (ListIter_ptr it = NodeList_get_first_iter(side->observations); !ListIter_is_end(it);
         it = ListIter_get_next(it), ++t) {
      if (t < side->prefix_steps) continue;
      node_ptr obs = qrx_rv_flat(self, NodeList_get_elem_at(side->observations, it));
      const int step = static_cast<int>(t);
      QrxEnc_assert_expr(side->prefix,
                         ExprMgr_and(em,
                                     ExprMgr_and(em, QrxBmc_untimed_expr_to_time(em, obs, step),
                                                 QrxBmc_untimed_expr_to_time(em, frozen, step)),
                                     QrxBmc_Model_GetUnrolling(client, fsm, step, step + 1)));
    }
    side->prefix_steps = side->count;
    struct Clear {
      QrxEnc_ptr enc;
      ~Clear() { QrxEnc_clear_deadline(enc); }
    } clear{side->prefix};
    QrxEnc_set_deadline(side->prefix, deadline);
    result = qrx_solve(QrxEnc_get_environment(side->prefix));
  });
  if (failed != 0) {
    // The check could not be made (an expression the solver refuses): it
    // is asked again from the belief at the next step.
    side->prefix_belief = Nil;
    return PrefixAnswer::undecided;
  }
  if (result == QRX_UNSAT) return PrefixAnswer::infeasible;
  return result == QRX_SAT ? PrefixAnswer::feasible : PrefixAnswer::undecided;
}

// The frames of an IC3 run that tries to prove that no fair run exists:
// its effort is bounded by the search itself, not only by the time slice,
// so that whether it finds a proof does not depend on the machine's speed.
constexpr int kProofFrames = 16;

// The undecided steps in a row at each of which a side tries to prove that
// no fair run exists, before it tries at exponentially spaced steps only.
constexpr std::uint64_t kEagerProofs = 4;

// Steps the side with the observation.
SideAnswer nonemptiness_step(QrxRV_monitor_ptr self, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm,
                             node_ptr vars, node_ptr obs,
                             std::chrono::steady_clock::time_point prefix_deadline) {
  TesselEnv_ptr env = self->environment;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  if (side->broken || side->run.engine == nullptr) {
    // An engine that was interrupted or could not be set up is set up
    // afresh and gets back every pending observation at its own step.
    release_engine(env, side);
    if (nonemptiness_setup(env, side, fsm) != 0) {
      NodeList_append(side->observations, obs);
      side->count += 1;
      return SideAnswer::unanswered;
    }
    std::uint64_t step = 0;
    for (ListIter_ptr it = NodeList_get_first_iter(side->observations); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      add_observation(self, side, NodeList_get_elem_at(side->observations, it), step++);
  }
  if (verbose_gt(env, 1)) {
    StreamMgr_nprint_output(streams, TesselEnv_wff_printer(env),
                            "-- adding new observation into BMC solver: %N (at time %d)\n", obs,
                            static_cast<int>(side->count));
  }
  add_observation(self, side, obs, side->count);
  NodeList_append(side->observations, obs);
  side->count += 1;
  // No path of the machine agrees with the observations: no run does. This
  // gives the first observation that violates a safety property, or that
  // no run of the model agrees with, whether or not the runs ever loop.
  if (prefix_check(self, side, fsm, prefix_deadline) == PrefixAnswer::infeasible) {
    if (verbose_gt(env, 1))
      StreamMgr_print_output(streams, "-- no path agrees with the observations\n");
    release_engine(env, side);
    return SideAnswer::empty;
  }
  if (verbose_gt(env, 1)) StreamMgr_print_output(streams, "-- calling BMC solver incrementally.\n");
  Prop_set_status(side->property, Prop_Unchecked);
  int code = 0;
  const bool ended = side_run(
      env, side,
      [&] {
        QrxRV_quiet_engine_output quiet(env);
        code =
            Ic3_smt_check_ltl_property_do(env, side->property, &side->options, nullptr, side->run);
      },
      [] {});
  if (!ended) return SideAnswer::undecided;
  const Prop_Status status = Prop_get_status(side->property);
  if (code != 0 && status == Prop_Unchecked) {
    // The run ended without an answer (the budget ran out, or an engine
    // error): the side stays alive and is set up again at its next step.
    side->broken = true;
    return QrxEnc_deadline_passed(side->enc) ? SideAnswer::undecided : SideAnswer::nonempty;
  }
  if (status == Prop_False || status == Prop_True) {
    const SideAnswer answer = status == Prop_False ? SideAnswer::nonempty : SideAnswer::empty;
    side->undecided = 0;
    side->next_proof = 1;
    if (restart_due(self, side)) {
      if (verbose_gt(env, 1) && self->max_depth != 0)
        StreamMgr_print_output(streams, "-- forcely re-creating BMC solver (%d, %d)\n",
                               static_cast<int>(side->count), self->max_depth);
      // A side whose fold failed keeps its engine with every observation.
      if (fold(self, side, fsm, vars)) restart_side(env, side, fsm);
    }
    return answer;
  }
  // Undecided within the bound: fold, one IC3-IPA run from the belief. A
  // side whose fold failed keeps its belief from before the observations
  // and every observation: its run starts from that belief, which has at
  // least the states the observations leave, so that only its proof that
  // no fair run exists counts, and the side's next step sets its engine up
  // again with all the observations. That run, from the same belief, is
  // made once: its answer stands for the later ones.
  const bool folded = fold(self, side, fsm, vars);
  if (!folded) {
    release_engine(env, side);
    if (side->belief == side->unproved) {
      side->broken = true;
      return side->unproved_in_time ? SideAnswer::nonempty : SideAnswer::undecided;
    }
  }
  // A side whose runs never loop stays undecided at every step: its proofs
  // are tried at each of its first kEagerProofs undecided steps in a row,
  // then at the 8th, 16th, 32nd, ...
  side->undecided += 1;
  if (side->undecided < side->next_proof) {
    if (folded) {
      restart_side(env, side, fsm);
    } else {
      side->broken = true;
    }
    return SideAnswer::undecided;
  }
  side->next_proof = side->undecided < kEagerProofs ? side->undecided + 1 : 2 * side->undecided;
  if (QrxEnc_deadline_passed(side->enc)) {
    // No time is left for the run: the next step starts from the belief.
    side->broken = true;
    return SideAnswer::undecided;
  }
  if (verbose_gt(env, 1)) StreamMgr_print_output(streams, "-- calling full IC3-IPA solver\n");
  Ic3Qrxic3Opts ipa;
  Ic3_qrxic3_opts_init_ltl(&ipa, env);
  ipa.counter_examples = false;
  ipa.max_frames = kProofFrames;
  Prop_ptr p = side_property(env, side->hierarchy, fsm);
  Ic3SmtLtlEngine run;
  bool set_up = false;
  Prop_Status ipa_status = Prop_Unchecked;
  const bool ipa_ended = side_run(
      env, side,
      [&] {
        QrxRV_quiet_engine_output quiet(env);
        set_up = engine_setup(env)(env, p, &ipa, reuse_args(side, nullptr, nullptr), &run) == 0;
        if (set_up) Ic3_smt_check_ltl_property_do(env, p, &ipa, nullptr, run);
      },
      [&] {
        if (set_up) Ic3_smt_check_ltl_property_done(env, p, &run);
        set_up = false;
        ipa_status = Prop_get_status(p);
        Prop_destroy(p);
      });
  if (verbose_gt(env, 1)) StreamMgr_print_output(streams, "-- done calling full IC3-IPA solver\n");
  // Only a proof that no fair run exists empties the side; an undecided,
  // failed or impossible run keeps it alive, and one the budget stopped
  // leaves the heartbeat undecided.
  if (!ipa_ended) return SideAnswer::undecided;
  const bool out_of_time = ipa_status != Prop_True && QrxEnc_deadline_passed(side->enc);
  if (folded) {
    restart_side(env, side, fsm);
  } else {
    side->broken = true;
    side->unproved = ipa_status != Prop_True ? side->belief : Nil;
    side->unproved_in_time = !out_of_time;
  }
  if (out_of_time) return SideAnswer::undecided;
  return ipa_status != Prop_True ? SideAnswer::nonempty : SideAnswer::empty;
}

// Commits in the encoder the layers of the global SMT encoding (when there
// is one) and the monitor's property layer.
void commit_monitor_layers(QrxRV_monitor_ptr self, QrxEnc_ptr global, QrxEnc_ptr enc) {
  if (global != nullptr)
    for (const std::string& name : committed_layers(global))
      commit_once(BASE_ENC(enc), name.c_str());
  commit_once(BASE_ENC(enc), SymbLayer_get_name(self->prop_layer));
}

// Whether the SMT encoder takes the monitor's machines: their initial
// states, invariants, one transition and justice constraints are encoded in
// a scratch encoder (the negative machine differs only by the negated
// tableau formula). False after the encoder's message on the error stream.
bool machine_encodable(QrxRV_monitor_ptr self, QrxEnc_ptr global) {
  TesselEnv_ptr env = self->environment;
  ExprMgr_ptr em = exprs_of(self);
  // The folds eliminate variables by expressions the SMT solver cannot
  // hold functions in.
  SymbTableIter functions;
  SYMB_TABLE_FOREACH(self->symb_table, functions, STT_FUNCTION) {
    StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env),
                           "The SMT monitors take no functions: \"%N\" is one.\n",
                           SymbTable_iter_get_symbol(self->symb_table, &functions));
    return false;
  }
  QrxEnc_ptr scratch = QrxEnc_create(self->bdd_enc, false);
  const bool encoded =
      ErrorMgr_protect(TesselEnv_errors(env), [&] {
        commit_monitor_layers(self, global, scratch);
        BoolEncClient_ptr client = BOOL_ENC_CLIENT(scratch);
        SexpFsm_ptr fsm = self->fsm_pos_sexp;
        node_ptr step = ExprMgr_and(em, QrxBmc_Model_GetInit0(client, fsm),
                                    QrxBmc_Model_GetUnrolling(client, fsm, 0, 1));
        QrxEnc_expr_to_term(scratch,
                            ExprMgr_and(em, step, QrxBmc_Model_GetFairness(client, fsm, 1, 0)));
      }) == 0;
  QrxEnc_destroy(scratch);
  return encoded;
}

// Builds the tableau of the monitor's property and the two machines.
void build_tableau_fsms(QrxRV_monitor_ptr self) {
  TesselEnv_ptr env = self->environment;
  ExprMgr_ptr em = exprs_of(self);
  SexpFsm_ptr ground = Prop_compute_ground_sexp_fsm(env, self->property);
  SymbTable_ptr st = SexpFsm_get_symb_table(ground);
  self->rewriter =
      Prop_Rewriter_create_extended(env, self->property, 0, 0, 1, self->bdd_enc, self->prop_layer);
  self->property = Prop_Rewriter_rewrite(self->rewriter);
  node_ptr spec = Prop_get_expr_core(self->property);
  node_ptr context = Nil;
  if (spec != Nil && node_get_type(spec) == CONTEXT) {
    context = car(spec);
    spec = cdr(spec);
  }
  if (verbose_gt(env, 0))
    print_out(env, "-- confirm LTL spec: %N\n",
              Compile_FlattenSexpExpandDefine(self->symb_table, spec, context));
  Prop_Rewriter_update_original_property(self->rewriter);
  // The rewritten property stands on the model with its monitor variables:
  // each one is tied by a transition constraint to the subformula over the
  // model's inputs it replaced, so that the property reads at step k the
  // inputs of the transition from step k, as the observations do.
  if (SexpFsm_ptr rewritten = Prop_get_scalar_sexp_fsm(self->property)) ground = rewritten;

  FlatHierarchy_ptr tableau = FlatHierarchy_create(st);
  unsigned uid = 0;
  if (TesselEnv_has_value(env, RV_LTL_SPEC_COUNTER_KEY))
    uid = static_cast<unsigned>(
        reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, RV_LTL_SPEC_COUNTER_KEY)) - 2);
  struct Holder {
    FlatHierarchy_ptr fh;
    ~Holder() { FlatHierarchy_destroy(fh); }
  } hold{tableau};
  RV_ltl_spec_to_hierarchy(env, spec, context, self->prop_layer, tableau, uid, &self->future_vars,
                           &self->past_vars);
  TesselEnv_set_or_replace_value(env, RV_LTL_SPEC_COUNTER_KEY,
                                 reinterpret_cast<void*>(static_cast<std::intptr_t>(uid) + 3));
  if (verbose_gt(env, 1)) {
    for (NodeList_ptr l : {self->future_vars, self->past_vars}) {
      const char* what =
          l == self->future_vars ? "found future-var: %N\n" : "\nfound past-var: %N\n";
      for (ListIter_ptr it = NodeList_get_first_iter(l); !ListIter_is_end(it);
           it = ListIter_get_next(it))
        print_out(env, what, NodeList_get_elem_at(l, it));
    }
  }
  const char* layer = SymbLayer_get_name(self->prop_layer);
  BaseEnc_ptr bool_enc = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->bdd_enc)));
  // The rewriter of a property over inputs committed the layer with its
  // monitor variables before the tableau declared its own there: the layer
  // is committed again, so that the encoders have every variable of it.
  for (BaseEnc_ptr enc : {BASE_ENC(self->bdd_enc), bool_enc})
    if (BaseEnc_layer_occurs(enc, layer)) BaseEnc_remove_layer(enc, layer);
  BaseEnc_commit_layer(bool_enc, layer);
  BaseEnc_commit_layer(BASE_ENC(self->bdd_enc), layer);
  qe_commit_language(env, bool_enc);
  qe_commit_language(env, BASE_ENC(self->bdd_enc));

  node_ptr init = FlatHierarchy_get_init(tableau);
  if (init == Nil) init = ExprMgr_true(em);
  self->tableau_formula = init;
  if (verbose_gt(env, 0)) print_out(env, "-- confirm elementary LTL: %N\n", init);

  FlatHierarchy_ptr negative = FlatHierarchy_create(st);
  struct Holder hold_neg {
    negative
  };
  FlatHierarchy_set_init(negative, ExprMgr_not(em, init));
  FlatHierarchy_set_invar(negative, FlatHierarchy_get_invar(tableau));
  FlatHierarchy_set_trans(negative, FlatHierarchy_get_trans(tableau));
  FlatHierarchy_set_justice(negative, FlatHierarchy_get_justice(tableau));
  Set_t tableau_vars = FlatHierarchy_get_vars(tableau);
  for (Set_Iterator_t it = Set_GetFirstIter(tableau_vars); !Set_IsEndIter(it);
       it = Set_GetNextIter(it))
    FlatHierarchy_add_var(negative, Set_GetMember(tableau_vars, it));

  Set_t vars = Set_Union(Set_Union(Set_MakeEmpty(), SexpFsm_get_vars(ground)), tableau_vars);
  self->fsm_pos_sexp = SexpFsm_create(tableau, vars);
  self->fsm_neg_sexp = SexpFsm_create(negative, vars);
  SexpFsm_apply_synchronous_product(self->fsm_pos_sexp, ground);
  SexpFsm_apply_synchronous_product(self->fsm_neg_sexp, ground);
  if (verbose_gt(env, 1)) {
    for (SexpFsm_ptr f : {self->fsm_pos_sexp, self->fsm_neg_sexp}) {
      FlatHierarchy_ptr fh = SexpFsm_get_hierarchy(f);
      node_ptr i = FlatHierarchy_get_init(fh), v = FlatHierarchy_get_invar(fh);
      node_ptr both =
          ExprMgr_and(em, i == Nil ? ExprMgr_true(em) : i, v == Nil ? ExprMgr_true(em) : v);
      print_out(env, f == self->fsm_pos_sexp ? "-- pos init: %N\n" : "-- neg init: %N\n", both);
    }
  }
  NodeMgr_ptr nodes = TesselEnv_nodes(env);
  node_ptr list = Nil;
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    list = NodeMgr_cons(nodes, Set_GetMember(vars, it), list);
  self->vars_pos = self->vars_neg = list;
  Set_ReleaseSet(vars);
  self->first_step = true;
}

} // namespace

// ---- The record --------------------------------------------------------------

QrxRV_monitor::QrxRV_monitor(TesselEnv_ptr env, Prop_ptr property, std::vector<Prop_ptr> properties)
    : RV_monitor(env, property, std::move(properties)) {}

void QrxRV_monitor::finalize(void*) {
  QrxRV_monitor_deinit(this);
  delete this;
}

QrxRV_monitor_ptr QrxRV_monitor_create(TesselEnv_ptr env, Prop_ptr property,
                                       std::vector<Prop_ptr> properties) {
  return new QrxRV_monitor(env, property, std::move(properties));
}

void QrxRV_monitor_destroy(QrxRV_monitor_ptr self) {
  RV_monitor_destroy(self);
}

void QrxRV_destroy_nonemptiness(QrxRV_monitor_ptr self, QrxRV_nonemptiness_ptr side) {
  if (side == nullptr) return;
  if (self->side_pos == side) self->side_pos = nullptr;
  if (self->side_neg == side) self->side_neg = nullptr;
  TesselEnv_ptr env = self->environment;
  destroy_list(side->observations);
  drop_encoder(env, side);
  if (side->prefix != nullptr) QrxEnc_destroy(side->prefix);
  side->prefix = nullptr;
  if (side->hierarchy != nullptr) FlatHierarchy_destroy(side->hierarchy);
  if (side->bdd_enc != nullptr) {
    // The model's layers stay with the monitor's encodings.
    BaseEnc_ptr copy = BASE_ENC(side->bdd_enc);
    std::vector<const char*> names(BaseEnc_get_committed_layer_names(BASE_ENC(self->bdd_enc)));
    for (const char* name : names)
      if (BaseEnc_layer_occurs(copy, name)) BaseEnc_remove_layer(copy, name);
    BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(side->bdd_enc));
    SymbTable_ptr st = BaseEnc_get_symb_table(copy);
    BddEnc_destroy(side->bdd_enc);
    BoolEnc_destroy(bool_enc);
    SymbTable_destroy(st);
  }
  delete side;
}

void QrxRV_monitor_deinit(QrxRV_monitor_ptr self) {
  if (self->enc != nullptr && self->prop_layer != nullptr) {
    const char* layer = SymbLayer_get_name(self->prop_layer);
    if (BaseEnc_layer_occurs(BASE_ENC(self->enc), layer))
      BaseEnc_remove_layer(BASE_ENC(self->enc), layer);
  }
  QrxRV_destroy_nonemptiness(self, self->side_pos);
  QrxRV_destroy_nonemptiness(self, self->side_neg);
  self->side_pos = self->side_neg = nullptr;
  if (self->enc != nullptr) QrxEnc_destroy(self->enc);
  self->enc = nullptr;
  if (self->fsm_pos_sexp != nullptr) SexpFsm_destroy(self->fsm_pos_sexp);
  if (self->fsm_neg_sexp != nullptr) SexpFsm_destroy(self->fsm_neg_sexp);
  self->fsm_pos_sexp = self->fsm_neg_sexp = nullptr;
  // The rewriter declared its monitor variables in the monitor's property
  // layer, so its teardown (with the rewritten property, which is the
  // monitor's property now) is the monitor's, before that layer goes.
  if (self->rewriter != nullptr && self->rewriter->layer_given) {
    delete self->rewriter;
    self->rewriter = nullptr;
  }
  RV_monitor_deinit(self);
}

QrxRV_monitor_ptr QrxRV_build_monitor_from_prop(Prop_ptr property, unsigned max_depth, bool,
                                                NodeList_ptr observables) {
  TesselEnv_ptr env = property->env;
  RV_monitor_ptr stored = RV_find_monitor(env, property);
  if (stored != nullptr && stored->is_smt()) return static_cast<QrxRV_monitor_ptr>(stored);
  QrxEnc_ptr global = Qrx_get_qrx_encoding(env);

  QrxRV_monitor_ptr self = QrxRV_monitor_create(env, property, {});
  NodeList_ptr prepared = RV_monitor_prepare(self, observables, false);
  RV_monitor_reset_observables_stage1(self, prepared, false);
  NodeList_destroy(prepared);

  if (verbose_gt(env, 0)) {
    Logger_ptr logger = TesselEnv_logger(env);
    Logger_log(logger, "Monitoring ");
    Prop_print(property, Logger_get_ostream(logger),
               static_cast<PropPrintMethod>(get_prop_print_method(TesselEnv_options(env))));
    Logger_log(logger, "\n");
  }
  if (ErrorMgr_protect(TesselEnv_errors(env), [&] { build_tableau_fsms(self); }) != 0) {
    // Nothing of the half-built monitor stays: a corrected property builds.
    QrxRV_monitor_destroy(self);
    StreamMgr_print_error(TesselEnv_streams(env),
                          "An error occured during tableau construction.\n");
    ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
  }
  if (!machine_encodable(self, global)) {
    // A monitor whose steps could never be made is not built: the user
    // learns it now, not from every heartbeat.
    QrxRV_monitor_destroy(self);
    StreamMgr_print_error(TesselEnv_streams(env),
                          "The SMT monitor cannot be built: the model or the property uses "
                          "what it does not take.\n");
    ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
  }
  // The monitor it replaces goes first, with its layers; those the global
  // SMT encoding took in (the rewriter's monitor variables are the model's)
  // leave it before their symbols go.
  if (stored != nullptr && global != nullptr) {
    for (SymbLayer_ptr layer : {stored->prop_layer, stored->obs_layer,
                                stored->rewriter != nullptr ? stored->rewriter->layer : nullptr})
      if (layer != nullptr && BaseEnc_layer_occurs(BASE_ENC(global), SymbLayer_get_name(layer)))
        BaseEnc_remove_layer(BASE_ENC(global), SymbLayer_get_name(layer));
  }
  RV_register_monitor(env, property, self);

  self->enc = QrxEnc_create(self->bdd_enc, false);
  commit_monitor_layers(self, global, self->enc);
  QrxRV_set_max_depth(self, max_depth);
  return self;
}

// ---- Heartbeat -----------------------------------------------------------------

node_ptr qrx_rv_flat(QrxRV_monitor_ptr self, node_ptr e) {
  if (e == Nil) return Nil;
  TesselEnv_ptr env = self->environment;
  // Only a shared expression is a key: an unshared one could be freed and
  // its record reused by another expression.
  const bool key = NodeMgr_is_shared(TesselEnv_nodes(env), e);
  if (key) {
    auto hit = self->flat_memo.find(e);
    if (hit != self->flat_memo.end()) return hit->second;
  }
  node_ptr flat = MasterNormalizer_normalize_node(
      TesselEnv_normalizer(env), Compile_FlattenSexpExpandDefine(self->symb_table, e, Nil));
  if (key) {
    if (self->flat_memo.size() >= QRXRV_FLAT_MEMO) self->flat_memo.clear();
    self->flat_memo.emplace(e, flat);
  }
  return flat;
}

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

namespace {

// Creates the missing sides; false when a set-up failed (both sides are
// then gone and the verdict is error).
bool create_sides(QrxRV_monitor_ptr self) {
  int r_pos = 0, r_neg = 0;
  if (self->side_pos == nullptr) {
    self->side_pos = nonemptiness_create(self, self->fsm_pos_sexp, true, &r_pos);
    self->side_pos_alive = true;
  }
  if (self->side_neg == nullptr) {
    self->side_neg = nonemptiness_create(self, self->fsm_neg_sexp, false, &r_neg);
    self->side_neg_alive = true;
  }
  if (r_pos == 0 && r_neg == 0) return true;
  StreamMgr_print_error(TesselEnv_streams(self->environment),
                        "The sides of the SMT monitor could not be built.\n");
  QrxRV_destroy_nonemptiness(self, self->side_pos);
  QrxRV_destroy_nonemptiness(self, self->side_neg);
  self->side_pos = self->side_neg = nullptr;
  return false;
}

} // namespace

QrxRV_quiet_engine_output::QrxRV_quiet_engine_output(TesselEnv_ptr env)
    : muted_(TesselEnv_streams(env), false, !verbose_gt(env, 1)) {}

QrxRV_monitor_ptr QrxRV_lookup_monitor(TesselEnv_ptr env, int prop_index) {
  RV_monitor_ptr m = RV_lookup_monitor(env, prop_index);
  if (m == nullptr) return nullptr;
  if (!m->is_smt()) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "The monitor of this property is not an SMT monitor.\n");
    return nullptr;
  }
  return static_cast<QrxRV_monitor_ptr>(m);
}

void QrxRV_set_budget_cap(TesselEnv_ptr env, int ms) {
  if (TesselEnv_has_value(env, QRXRV_BUDGET_CAP_KEY))
    TesselEnv_remove_value(env, QRXRV_BUDGET_CAP_KEY);
  if (ms > 0)
    TesselEnv_set_value(env, QRXRV_BUDGET_CAP_KEY,
                        reinterpret_cast<void*>(static_cast<std::intptr_t>(ms)));
}

void QrxRV_set_max_depth(QrxRV_monitor_ptr self, unsigned max_depth) {
  self->max_depth = static_cast<int>(max_depth);
  for (QrxRV_nonemptiness_ptr side : {self->side_pos, self->side_neg})
    if (side != nullptr) side->options.bmc_max_k = lasso_bound(self);
}

int QrxRV_effective_budget(QrxRV_monitor_ptr self) {
  TesselEnv_ptr env = self->environment;
  int ms = self->budget_ms > 0 ? self->budget_ms : QRXRV_DEFAULT_BUDGET_MS;
  if (TesselEnv_has_value(env, QRXRV_BUDGET_CAP_KEY)) {
    const int cap = static_cast<int>(
        reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, QRXRV_BUDGET_CAP_KEY)));
    if (cap < ms) ms = cap;
  }
  return ms;
}

namespace {

// The side's step: its safety check may use the heartbeat's whole budget
// (until the deadline), its engine runs (the search for a fair run, the
// proof that none exists) a slice of it from now on. The engine's deadline
// is cleared however the step ends.
SideAnswer timed_step(QrxRV_monitor_ptr self, QrxRV_nonemptiness_ptr side, SexpFsm_ptr fsm,
                      node_ptr vars, node_ptr obs, std::chrono::steady_clock::time_point deadline,
                      std::chrono::milliseconds slice) {
  struct Clear {
    QrxRV_nonemptiness_ptr side;
    ~Clear() {
      if (side->enc != nullptr) QrxEnc_clear_deadline(side->enc);
    }
  } clear{side};
  QrxEnc_set_deadline(side->enc, std::min(deadline, std::chrono::steady_clock::now() + slice));
  side->interrupted = false;
  return nonemptiness_step(self, side, fsm, vars, obs, deadline);
}

// The part of a heartbeat's budget each side's engine may spend on the
// questions that may have no answer: the search for a fair run and the
// proof that none exists. The safety check, which gives every verdict an
// observation decides, may use the whole budget.
constexpr int kSliceDivisor = 10;
constexpr std::chrono::milliseconds kMinSlice{20};

// The heartbeats after which the monitor's own encoder, in which every fold
// eliminates its quantifiers and which keeps every term made in it, is
// made anew with the same layers.
constexpr std::uint64_t kRenewMonitorEncoderAfter = 256;

void renew_monitor_encoder(QrxRV_monitor_ptr self) {
  QrxEnc_ptr fresh = QrxEnc_create(self->bdd_enc, false);
  if (!commit_layers(self->environment, fresh, committed_layers(self->enc))) {
    QrxEnc_destroy(fresh);
    return;
  }
  QrxEnc_destroy(self->enc);
  self->enc = fresh;
}

} // namespace

int QrxRV_heartbeat_internal(QrxRV_monitor_ptr self, node_ptr observation) {
  if (++self->heartbeats % kRenewMonitorEncoderAfter == 0) renew_monitor_encoder(self);
  if (self->missed_observation) {
    StreamMgr_print_error(TesselEnv_streams(self->environment),
                          "The SMT monitor missed an earlier observation: reset it to go on.\n");
    return 1;
  }
  if (!create_sides(self)) {
    // The observation is in no side: a later one taken as the first would
    // give verdicts about runs that start there.
    self->verdict = RV_UNKNOWN;
    self->missed_observation = true;
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  const std::chrono::milliseconds budget(QrxRV_effective_budget(self));
  const std::chrono::milliseconds slice =
      std::min(budget / 2, std::max(kMinSlice, budget / kSliceDivisor));
  const SideAnswer p = self->side_pos_alive
                           ? timed_step(self, self->side_pos, self->fsm_pos_sexp, self->vars_pos,
                                        observation, start + budget, slice)
                           : SideAnswer::empty;
  // After an interrupt the other side only takes the observation.
  const bool interrupted = self->side_pos_alive && self->side_pos->interrupted;
  const SideAnswer n = self->side_neg_alive
                           ? timed_step(self, self->side_neg, self->fsm_neg_sexp, self->vars_neg,
                                        observation, interrupted ? start : start + budget, slice)
                           : SideAnswer::empty;
  // Only a proof empties a side: one whose engine found no answer in time
  // stays alive, and the verdict is what the proofs so far give.
  const bool pos = p != SideAnswer::empty, neg = n != SideAnswer::empty;
  self->side_pos_alive = pos;
  self->side_neg_alive = neg;
  if (p == SideAnswer::unanswered || n == SideAnswer::unanswered) {
    // No verdict can be given; the side that could not ask stays alive and
    // tries again at the next heartbeat.
    StreamMgr_print_error(TesselEnv_streams(self->environment),
                          "The engine of a side of the SMT monitor could not be set up.\n");
    self->verdict = RV_UNKNOWN;
    return 1;
  }
  self->verdict = pos && neg ? RV_UNKNOWN : pos ? RV_TRUE : neg ? RV_FALSE : RV_ERROR;
  return 0;
}

int QrxRV_heartbeat(TesselEnv_ptr env, int prop_index, node_ptr observation) {
  QrxRV_monitor_ptr self = QrxRV_lookup_monitor(env, prop_index);
  if (self == nullptr) return 1;
  if (QrxRV_heartbeat_internal(self, observation) != 0) return 1;
  self->step = 0;
  RV_output_helper(self, nullptr);
  return 0;
}

// ---- Reset ---------------------------------------------------------------------

int QrxRV_reset_internal(QrxRV_monitor_ptr self, bool hard) {
  self->missed_observation = false;
  self->side_pos_alive = true;
  self->side_neg_alive = true;
  if (self->side_pos == nullptr && self->side_neg == nullptr) return 0;
  if (hard || self->side_pos == nullptr || self->side_neg == nullptr) {
    QrxRV_destroy_nonemptiness(self, self->side_pos);
    QrxRV_destroy_nonemptiness(self, self->side_neg);
    self->side_pos = self->side_neg = nullptr;
    return 0;
  }
  TesselEnv_ptr env = self->environment;
  ExprMgr_ptr em = exprs_of(self);
  // The images past the last observation are the new beliefs: fold both
  // sides (each already steps one transition past its last observation
  // when it had any), join them, and restart the tableau there. The
  // tableau variables keep the values the transitions give them: the past
  // ones carry the run's history into the restarted property, and the
  // future ones, which on a fair run hold the truth of their subformulas,
  // agree with the restarted tableau formula. A side found empty adds only
  // states without a fair run.
  //
  // When a side's fold fails (a non-linear machine), those states are not
  // known: the restart is made from every state, which holds them. A side
  // found empty from more states is empty from those, so that a verdict
  // true, false or error still holds; only one that would be error may be
  // given as true or false, as a side no proof emptied is kept alive.
  const bool folded = fold(self, self->side_pos, self->fsm_pos_sexp, self->vars_pos) &&
                      fold(self, self->side_neg, self->fsm_neg_sexp, self->vars_neg);
  node_ptr u = ExprMgr_true(em);
  if (folded) {
    u = ExprMgr_or(em, self->side_pos->belief, self->side_neg->belief);
  } else {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "The states after the last observation could not be computed: the "
                          "SMT monitor restarts from every state.\n");
    for (QrxRV_nonemptiness_ptr side : {self->side_pos, self->side_neg})
      drop_observations(env, side);
  }
  self->side_pos->belief = ExprMgr_and(em, u, self->tableau_formula);
  self->side_neg->belief = ExprMgr_and(em, u, ExprMgr_not(em, self->tableau_formula));
  self->side_pos->prefix_belief = self->side_neg->prefix_belief = Nil;
  self->side_pos->observed = self->side_neg->observed = Nil;
  const int r_pos = nonemptiness_setup(env, self->side_pos, self->fsm_pos_sexp);
  const int r_neg = nonemptiness_setup(env, self->side_neg, self->fsm_neg_sexp);
  return r_pos != 0 && r_neg != 0 ? 1 : 0;
}

int QrxRV_reset(TesselEnv_ptr env, int prop_index, bool hard) {
  QrxRV_monitor_ptr self = QrxRV_lookup_monitor(env, prop_index);
  if (self == nullptr) return 1;
  return QrxRV_reset_internal(self, hard);
}

namespace {

// Whether an integer variable is said equal to a number that is not an
// integer (v = 1.5): no state has such a value, so the observation is a
// mistake of the caller's, not an observation no run agrees with.
bool fractional_value_of_integer(SymbTable_ptr st, node_ptr e, std::string* what) {
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    if (n == Nil) continue;
    const int type = node_get_type(n);
    if (type == EQUAL) {
      for (int side = 0; side < 2; ++side) {
        node_ptr v = side == 0 ? car(n) : cdr(n);
        node_ptr c = side == 0 ? cdr(n) : car(n);
        if (c != Nil && node_get_type(c) == UMINUS) c = car(c);
        if (v == Nil || c == Nil || !SymbTable_is_symbol_var(st, v)) continue;
        SymbType_ptr t = SymbTable_get_var_type(st, v);
        if (t == nullptr || !(SymbType_is_integer(t) || SymbType_is_pure_int_enum(t))) continue;
        if (node_get_type(c) != NUMBER_REAL) continue;
        const std::string text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(c)));
        const std::size_t dot = text.find('.');
        if (dot == std::string::npos || text.find_first_not_of('0', dot + 1) == std::string::npos)
          continue;
        *what = text;
        return true;
      }
      continue;
    }
    // Only the Boolean connectives (and the wrappers of a compiled
    // expression) are looked through.
    if (type == CONTEXT) {
      todo.push_back(cdr(n));
    } else if (type == SIMPWFF) {
      todo.push_back(car(n));
    } else if (type == AND || type == OR || type == NOT || type == IMPLIES || type == IFF ||
               type == XOR || type == XNOR) {
      todo.push_back(car(n));
      if (type != NOT) todo.push_back(cdr(n));
    }
  }
  return false;
}

} // namespace

node_ptr QrxRV_compile_observation(QrxRV_monitor_ptr self, const char* text, unsigned number) {
  TesselEnv_ptr env = self->environment;
  SymbTable_ptr st = TesselEnv_symb_table(env);
  node_ptr observation = Nil;
  node_ptr flat = Nil;
  std::string fraction;
  Compile_Diagnostics reasons;
  const bool compiled = RV_guarded(env, [&] {
    observation = RV_check_observation_text(env, st, text, &reasons);
    if (observation != Nil) flat = qrx_rv_flat(self, observation);
  });
  if (!compiled || observation == Nil) {
    if (reasons.empty()) reasons.push_back("the observation does not compile");
  } else if (fractional_value_of_integer(st, flat, &fraction)) {
    reasons.push_back(fraction + " is not a value of an integer variable");
  } else {
    return observation;
  }
  RV_refuse_observation(self, number, reasons);
  return Nil;
}

namespace {

// The symbol tables and BDD encoders whose memos a heartbeat fills: the
// model's and each side's copy.
std::vector<BddEnc_ptr> monitor_encodings(QrxRV_monitor_ptr self) {
  std::vector<BddEnc_ptr> encs{self->bdd_enc};
  for (QrxRV_nonemptiness_ptr side : {self->side_pos, self->side_neg})
    if (side != nullptr && side->bdd_enc != nullptr) encs.push_back(side->bdd_enc);
  return encs;
}

TypeChecker_ptr checker_of(BddEnc_ptr enc) {
  return SymbTable_get_type_checker(BaseEnc_get_symb_table(BASE_ENC(enc)));
}

// One heartbeat of a monitor whose sides are built: every shared node it
// makes is transient (NodeMgr.h), and so are the entries it adds to the
// encoders' evaluation caches and the type checkers' memos, of which the
// most recent RV_OBSERVATION_MEMO stay. Once more than QrxRV_release_nodes
// transient nodes are in the node manager, RV_release_transient frees the
// ones no monitor holds: the memory of a long run is bounded by the model
// and the sides' beliefs, however many new values the observations bring.
class HeartbeatSpan {
public:
  explicit HeartbeatSpan(QrxRV_monitor_ptr self)
      : self_(self), active_(self->side_pos != nullptr && self->side_neg != nullptr &&
                             !NodeMgr_in_transient_span(TesselEnv_nodes(self->environment))) {
    if (!active_) return;
    for (BddEnc_ptr enc : monitor_encodings(self_)) {
      BddEnc_start_transient_evaluation(enc);
      TypeChecker_start_transient(checker_of(enc));
    }
    NodeMgr_start_transient(TesselEnv_nodes(self_->environment));
  }
  ~HeartbeatSpan() {
    if (!active_) return;
    TesselEnv_ptr env = self_->environment;
    NodeMgr_ptr nodes = TesselEnv_nodes(env);
    NodeMgr_end_transient(nodes);
    for (BddEnc_ptr enc : monitor_encodings(self_)) {
      BddEnc_end_transient_evaluation(enc, RV_OBSERVATION_MEMO);
      TypeChecker_end_transient(checker_of(enc), RV_OBSERVATION_MEMO);
      if (TesselEnv_has_value(env, ENV_DEPENDENCY))
        FormulaDependency_bound_memo(TesselEnv_dependency(env),
                                     BaseEnc_get_symb_table(BASE_ENC(enc)),
                                     4 * RV_OBSERVATION_MEMO);
    }
    if (NodeMgr_transient_count(nodes) > QrxRV_release_nodes(env))
      RV_release_transient(env, self_->bdd_enc);
  }
  HeartbeatSpan(const HeartbeatSpan&) = delete;
  HeartbeatSpan& operator=(const HeartbeatSpan&) = delete;

private:
  QrxRV_monitor_ptr self_;
  bool active_;
};

} // namespace

void QrxRV_monitor::before_transient_release(std::vector<node_ptr>* held) {
  TesselEnv_ptr env = environment;
  // Every encoder lets go of its memos and every engine of its problem;
  // each side is set up again from its belief at its next step, with its
  // pending observations.
  for (QrxRV_nonemptiness_ptr side : {side_pos, side_neg}) {
    if (side == nullptr) continue;
    release_engine(env, side);
    if (side->enc != nullptr) {
      side->released_layers = committed_layers(side->enc);
      QrxEnc_destroy(side->enc);
      side->enc = nullptr;
    }
    if (side->prefix != nullptr) QrxEnc_destroy(side->prefix);
    side->prefix = nullptr;
    side->prefix_belief = Nil;
    side->prefix_steps = 0;
    side->broken = true;
    FlatHierarchy_clear_var_expr_associations(side->hierarchy);
    BddEnc_end_transient_evaluation(side->bdd_enc, 0);
    TypeChecker_end_transient(checker_of(side->bdd_enc), 0);
    SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(side->bdd_enc));
    if (TesselEnv_has_value(env, ENV_DEPENDENCY))
      FormulaDependency_bound_memo(TesselEnv_dependency(env), st, 0);
    SymbTable_clear_memos(st);
    for (node_ptr n : {side->belief, side->observed, side->unproved, side->assigns})
      held->push_back(n);
    for (ListIter_ptr it = NodeList_get_first_iter(side->observations); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      held->push_back(NodeList_get_elem_at(side->observations, it));
  }
  if (enc != nullptr) {
    released_layers = committed_layers(enc);
    QrxEnc_destroy(enc);
    enc = nullptr;
  }
  flat_memo.clear();
  for (SexpFsm_ptr fsm : {fsm_pos_sexp, fsm_neg_sexp})
    if (fsm != nullptr) FlatHierarchy_clear_var_expr_associations(SexpFsm_get_hierarchy(fsm));
  for (node_ptr n : {tableau_formula, vars_pos, vars_neg})
    held->push_back(n);
}

void QrxRV_monitor::after_transient_release() {
  TesselEnv_ptr env = environment;
  if (enc == nullptr) {
    enc = QrxEnc_create(bdd_enc, false);
    commit_layers(env, enc, released_layers);
  }
  for (QrxRV_nonemptiness_ptr side : {side_pos, side_neg}) {
    if (side == nullptr || side->enc != nullptr) continue;
    if (side->live_layer == nullptr || side->live_hierarchy == nullptr) {
      // No live signal to keep: the side makes its encoder and signal anew.
      drop_encoder(env, side);
      if (make_encoder(env, side, side->positive ? fsm_pos_sexp : fsm_neg_sexp) != 0)
        side->broken = true;
      continue;
    }
    side->enc = QrxEnc_create(side->bdd_enc, false);
    commit_layers(env, side->enc, side->released_layers);
  }
}

std::size_t QrxRV_release_nodes(TesselEnv_ptr env) {
  if (!TesselEnv_has_value(env, QRXRV_RELEASE_NODES_KEY)) return QRXRV_RELEASE_NODES;
  return static_cast<std::size_t>(
      reinterpret_cast<std::uintptr_t>(TesselEnv_get_value(env, QRXRV_RELEASE_NODES_KEY)) - 1);
}

void QrxRV_set_release_nodes(TesselEnv_ptr env, std::size_t nodes) {
  if (TesselEnv_has_value(env, QRXRV_RELEASE_NODES_KEY))
    TesselEnv_remove_value(env, QRXRV_RELEASE_NODES_KEY);
  TesselEnv_set_value(env, QRXRV_RELEASE_NODES_KEY, reinterpret_cast<void*>(nodes + 1));
}

RV_Step QrxRV_monitor::heartbeat(const RV_Observation& o) {
  TesselEnv_ptr env = environment;
  const HeartbeatSpan span(this);
  diagnostic.clear();
  node_ptr observation = o.expr;
  if (observation == Nil && o.trace != nullptr)
    RV_guarded(env, [&] { observation = RV_trace_observation_expr(env, o.trace, o.step); });
  else if (observation == Nil && o.text != nullptr)
    observation = QrxRV_compile_observation(this, o.text, observations_taken + 1);
  if (observation == Nil) return {RV_StepStatus::BadObservation, RV_Verdict::Error};
  int failed = 0;
  if (!RV_guarded(env, [&] { failed = QrxRV_heartbeat_internal(this, observation); }) ||
      failed != 0)
    return {RV_StepStatus::Failed, RV_Verdict::Error};
  ++observations_taken;
  return {RV_StepStatus::Ok, current_verdict()};
}

RV_Step QrxRV_monitor::reset(bool hard) {
  if (!RV_guarded(environment, [&] { QrxRV_reset_internal(this, hard); }))
    return {RV_StepStatus::Failed, RV_Verdict::Error};
  observations_taken = 0;
  return {RV_StepStatus::Ok, current_verdict()};
}

int QrxRV_monitor::print_unobservable_states(int) {
  TesselEnv_ptr env = environment;
  NodeList_ptr states = nullptr;
  if (!RV_guarded(env, [&] { states = QrxRV_get_unobservable_belief_states(this); }) ||
      states == nullptr)
    return 1;
  for (ListIter_ptr it = NodeList_get_first_iter(states); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    char* text = sprint_node(TesselEnv_wff_printer(env), NodeList_get_elem_at(states, it));
    StreamMgr_print_output(TesselEnv_streams(env), "%s\n", text);
    std::free(text);
  }
  NodeList_destroy(states);
  return 0;
}

bool QrxRV_monitor::constraint_possible(node_ptr constraint) {
  return QrxRV_is_constraint_consistent_with_belief_states(this, constraint);
}

void QrxRV_set_engine_setup(TesselEnv_ptr env, QrxRV_engine_setup_fn fn) {
  if (TesselEnv_has_value(env, ENGINE_SETUP_KEY))
    delete static_cast<EngineSetupChoice*>(TesselEnv_remove_value(env, ENGINE_SETUP_KEY));
  if (fn != nullptr) TesselEnv_set_value(env, ENGINE_SETUP_KEY, new EngineSetupChoice{fn});
}
