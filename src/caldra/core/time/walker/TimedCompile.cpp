// Flattening and predicate walking of the timed node types, and the
// start-ups that put the timed walkers in place of the extended ones.
#include "caldra/core/time/walker/TimedCompile.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/flattening/MasterCompileFlattener.h"
#include "tessel/core/compile/pne/pne.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/parser_lineno.h"

namespace {

// Carries the timed node kinds through flattening, predicate extraction and predicate
// normalisation. Each walker treats the timed kinds first and passes the rest to the extended
// walker it derives from. The in_core methods have to agree with those overrides, because a timed
// node accepted by the core would bypass its own treatment. The flattener is swapped inside the
// existing master walker, while the two predicate walkers are swapped as records in the
// environment's lists, from which they are created by name.
constexpr int kFirst = TESSEL_CORE_SYMBOL_FIRST;
// The range includes AT_LAST itself, hence the added one.
constexpr std::size_t kCount = AT_LAST - TESSEL_CORE_SYMBOL_FIRST + 1;

bool is_timed_unary(int kind) {
  return kind == TIME_UNTIL || kind == TIME_SINCE || kind == OP_TIMED_NEXT || kind == OP_TIMED_PREC;
}

bool is_time(node_ptr n) {
  return n != Nil && node_get_type(n) == TIME;
}

// The unary temporal operators that may carry a time bound on the right.
bool is_bounded_unary(int kind) {
  // The kind alone does not say that a bound is present. Callers also test the right child, which
  // is Nil for an operator without one.
  return kind == OP_GLOBAL || kind == OP_FUTURE || kind == OP_HISTORICAL || kind == OP_ONCE;
}

void log_instantiation(TesselEnv_ptr env, const char* text) {
  if (opt_verbose_level_gt(TesselEnv_options(env), 4))
    Logger_log(TesselEnv_logger(env), "%s", text);
}

} // namespace

// ---- Flattening ------------------------------------------------------------

TimedFlattener::TimedFlattener(TesselEnv_ptr env)
    : CaldraFlattener(env, TIMED_FLATTENER_NAME, kFirst, kCount) {}

node_ptr TimedFlattener::flatten(SymbTable_ptr st, hash_ptr def_hash, node_ptr expr,
                                 node_ptr context, int mode) {
  return timed_flattener_flatten(this, st, def_hash, expr, context, mode);
}

Object_ptr TimedFlattener::copy() const {
  // The copy starts as a new flattener of the same environment and then takes over the walker
  // state.
  auto* c = new TimedFlattener(environment);
  node_walker_copy_aux(this, c);
  return c;
}

// The node types timed_flattener_flatten rewrites itself.
bool TimedFlattener::flattens_in_core(node_ptr e) const {
  // The node must not be Nil. These tests mirror the branches of timed_flattener_flatten, so a
  // kind that gets a branch there must return false here as well.
  const int kind = node_get_type(e);
  if (is_timed_unary(kind) || kind == TWODOTS || kind == TIME) return false;
  // Only a bounded operator is kept from the core. G p without a bound may still be flattened
  // there.
  if (is_bounded_unary(kind) && cdr(e) != Nil) return false;
  return CaldraFlattener::flattens_in_core(e);
}

TimedFlattener_ptr TimedFlattener_create(TesselEnv_ptr env) {
  return new TimedFlattener(env);
}

void TimedFlattener_destroy(TimedFlattener_ptr self) {
  NodeWalker_destroy(self);
}

node_ptr timed_flattener_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr def_hash,
                                 node_ptr expr, node_ptr context, int mode) {
  if (expr == Nil) return Nil;
  // The expression's line is the current one until this function returns, so that messages raised
  // below it point to the right place.
  ParserLineScope line(node_get_lineno(expr));
  NodeMgr_ptr nodes = TesselEnv_nodes(self->environment);
  const int kind = node_get_type(expr);
  // Children go back through the general entry with the same context and mode, so that each
  // reaches the treatment for its own kind.
  auto sub = [&](node_ptr n) {
    return flattener_base_throw_flatten(self, st, def_hash, n, context, mode);
  };
  if (is_timed_unary(kind)) return NodeMgr_find_node(nodes, kind, sub(car(expr)), Nil);
  // Bounds may be expressions (defines, frozen variables): flattened as
  // any other expression.
  if (kind == TWODOTS) return NodeMgr_find_node(nodes, TWODOTS, sub(car(expr)), sub(cdr(expr)));
  // The bound is flattened as a child. For G [0, d] p, p is flattened first, then the TWODOTS node
  // comes back to the branch above, which flattens 0 and d separately.
  if (is_bounded_unary(kind) && cdr(expr) != Nil)
    return NodeMgr_find_node(nodes, kind, sub(car(expr)), sub(cdr(expr)));
  // time is a built-in symbol and not a variable of some module, so it is returned without its
  // context.
  if (kind == TIME) return NodeMgr_find_atom(nodes, expr);
  return caldra_flattener_flatten(self, st, def_hash, expr, context, mode);
}

// ---- Predicate extraction --------------------------------------------------

TimedPredicateExtractor::TimedPredicateExtractor(TesselEnv_ptr env, const char* name)
    : CaldraPredicateExtractor(env, name, kFirst, kCount, true) {}

Set_t TimedPredicateExtractor::compute_preds(PredicateExtractorSupport_ptr support, node_ptr expr,
                                             node_ptr context) {
  if (expr == Nil) return Set_MakeEmpty();
  if (!is_time(expr)) return CaldraPredicateExtractor::compute_preds(support, expr, context);
  // The key is a CONTEXT node even when the context is Nil, so lookup and insertion agree on its
  // form.
  node_ptr key = NodeMgr_find_node(TesselEnv_nodes(environment), CONTEXT, context, expr);
  if (Set_t hit = PredicateExtractorSupport_memo_find(support, key)) return hit;
  ParserLineScope line(-1);
  // time has no parts to combine, so its set holds one element, the resolved time node.
  Set_t result =
      Set_MakeSingleton(ExprMgr_resolve(TesselEnv_exprs(environment), support->st, TIME, Nil, Nil));
  PredicateExtractorSupport_memo_insert(support, key, result);
  return result;
}

// Without the first test the core could handle time inline, and compute_preds would not see it.
bool TimedPredicateExtractor::inlines_in_core(node_ptr n) const {
  return !is_time(n) && CaldraPredicateExtractor::inlines_in_core(n);
}

NodeWalker_ptr TimedPredicateExtractor_create(TesselEnv_ptr env, const char* name) {
  return new TimedPredicateExtractor(env, name);
}

void TimedPredicateExtractor_destroy(TimedPredicateExtractor_ptr self) {
  NodeWalker_destroy(self);
}

// ---- Predicate normalisation -----------------------------------------------

TimedPredicateNormaliser::TimedPredicateNormaliser(TesselEnv_ptr env, const char* name)
    : CaldraPredicateNormaliser(env, name, kFirst, kCount, true) {}

node_ptr TimedPredicateNormaliser::normalise_expr(PredicateNormaliserSupport_ptr support,
                                                  node_ptr expr, node_ptr context,
                                                  bool expand_defines) {
  if (expr == Nil) return Nil;
  ParserLineScope line(-1);
  // time is resolved with its own children. The context and expand_defines play no part, since it
  // is neither a scoped name nor a define.
  if (is_time(expr))
    return ExprMgr_resolve(TesselEnv_exprs(environment), support->st, TIME, car(expr), cdr(expr));
  return CaldraPredicateNormaliser::normalise_expr(support, expr, context, expand_defines);
}

node_ptr TimedPredicateNormaliser::normalise_specification(PredicateNormaliserSupport_ptr support,
                                                           node_ptr expr) {
  node_ptr result = Nil;
  // A Nil expression is not time either, so it takes the other branch and is left to the extended
  // normaliser.
  if (is_time(expr)) {
    result = ExprMgr_resolve(TesselEnv_exprs(environment), support->st, TIME, car(expr), cdr(expr));
  } else {
    ParserLineScope line(-1);
    // A specification is normalised from the Nil context with its defines expanded. The qualified
    // call skips this class's override for the top node, already known not to be time.
    result = CaldraPredicateNormaliser::normalise_expr(support, expr, Nil, true);
  }
  // The check takes a specification node, so the result is wrapped in SPEC for it. The caller
  // receives the expression without the wrapper.
  node_ptr spec = NodeMgr_find_node(TesselEnv_nodes(environment), SPEC, result, Nil);
  TypeChecker_is_specification_wellformed(support->checker, spec);
  return result;
}

void TimedPredicateNormaliser::get_predicates_only(PredicateNormaliserSupport_ptr support,
                                                   Set_t* preds, node_ptr expr) {
  // time adds no predicate of its own, and the set is left as it was.
  if (is_time(expr)) return;
  CaldraPredicateNormaliser::get_predicates_only(support, preds, expr);
}

bool TimedPredicateNormaliser::inlines_in_core(node_ptr n) const {
  // Must exclude the same node that normalise_expr treats itself.
  return !is_time(n) && CaldraPredicateNormaliser::inlines_in_core(n);
}

NodeWalker_ptr TimedPredicateNormaliser_create(TesselEnv_ptr env, const char* name) {
  return new TimedPredicateNormaliser(env, name);
}

void TimedPredicateNormaliser_destroy(TimedPredicateNormaliser_ptr self) {
  NodeWalker_destroy(self);
}

// ---- Packages --------------------------------------------------------------

void TimedFlatteningPkg_init(TesselEnv_ptr env) {
  MasterNodeWalker_ptr master = MASTER_NODE_WALKER(TesselEnv_flattener(env));
  NodeWalker_ptr timed = TimedFlattener_create(env);
  // The extended flattener leaves before the timed one enters, since both cover the same kinds.
  // Unregistering returns ownership, hence the destroy.
  NodeWalker_ptr old = MasterNodeWalker_unregister_walker(master, CALDRA_FLATTENER_NAME);
  if (old != nullptr) NodeWalker_destroy(old);
  MasterNodeWalker_register_walker(master, timed);
}

void TimedFlatteningPkg_quit(TesselEnv_ptr env) {
  MasterNodeWalker_ptr master = MASTER_NODE_WALKER(TesselEnv_flattener(env));
  // At shutdown the flattener may already be gone, and its walkers with it.
  if (master == nullptr) return;
  NodeWalker_ptr timed = MasterNodeWalker_unregister_walker(master, TIMED_FLATTENER_NAME);
  if (timed != nullptr) NodeWalker_destroy(timed);
}

void TimedPredicateExtractorPkg_init(TesselEnv_ptr env) {
  log_instantiation(
      env,
      "Instantiating the Predicate Extractor Caldra instance within the given environment...\n");
  // The list must exist before a record is taken out of it or added.
  PnePkg_init_predicate_extractor_walkers_list(env);
  // Removing the extended record keeps it from being instantiated beside the timed one for the
  // same nodes.
  caldra_pne_remove_record(env, ENV_PREDICATE_EXTRACTOR_WALKERS, CALDRA_PREDICATE_EXTRACTOR_NAME);
  PnePkg_register_predicate_extractor_walker(
      env,
      PnePkg_walker_entry_create(TIMED_PREDICATE_EXTRACTOR_NAME, TimedPredicateExtractor_create));
}

void TimedPredicateExtractorPkg_quit(TesselEnv_ptr env) {
  // Only the timed record is taken out, and the extended one is not restored.
  caldra_pne_remove_record(env, ENV_PREDICATE_EXTRACTOR_WALKERS, TIMED_PREDICATE_EXTRACTOR_NAME);
}

void TimedPredicateNormaliserPkg_init(TesselEnv_ptr env) {
  log_instantiation(
      env,
      "Instantiating the Timed Predicate Normaliser instance within the given environment...\n");
  // The same order as for the extractor: list, removal, registration. What is registered is a name
  // with a creation function, so no normaliser is built at this point.
  PnePkg_init_predicate_normaliser_walkers_list(env);
  caldra_pne_remove_record(env, ENV_PREDICATE_NORMALISER_WALKERS, CALDRA_PREDICATE_NORMALISER_NAME);
  PnePkg_register_predicate_normaliser_walker(
      env,
      PnePkg_walker_entry_create(TIMED_PREDICATE_NORMALISER_NAME, TimedPredicateNormaliser_create));
}

void TimedPredicateNormaliserPkg_quit(TesselEnv_ptr env) {
  caldra_pne_remove_record(env, ENV_PREDICATE_NORMALISER_WALKERS, TIMED_PREDICATE_NORMALISER_NAME);
}
