// The extended dependency, flattening and predicate walkers, and the
// packages that put them in place of the framework's core walkers.
#include "caldra/core/compile/CaldraCompile.h"

#include "caldra/core/compile/CaldraChecker.h"
#include "caldra/core/compile/CaldraNames.h"
#include "caldra/core/compile/CaldraNesting.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/dependency/FormulaDependency.h"
#include "tessel/core/compile/flattening/MasterCompileFlattener.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/pne/pne.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/parser_lineno.h"

#include <string_view>

namespace {

// Extends four framework tree walkers (dependencies, flattening, predicate extraction and
// normalisation) to the sampling operators and "+oo", and the dependency walker also to real
// literals, function applications and floor. The class methods mostly forward to free functions,
// which treat their own kinds and pass other nodes to the core function of the same role. Operands
// go back through the framework's throw functions, so an operand may be of a kind not treated
// here. Dependency, extraction and normalisation results are stored in a memo that the caller
// supplies. The package functions at the end put the walkers into their masters or registry lists.
constexpr int kFirst = TESSEL_CORE_SYMBOL_FIRST;
// The range is inclusive at both ends, hence the + 1: kinds 100 to 274 make 175 entries.
constexpr std::size_t kCount = AT_LAST - TESSEL_CORE_SYMBOL_FIRST + 1;

bool is_sampling(int kind) {
  return kind == AT_NEXT || kind == AT_LAST;
}

// The kinds the extended predicate walkers handle themselves.
bool is_own_kind(node_ptr n) {
  // The flattener, extractor and normaliser each negate this to tell the core what it may treat
  // itself. It has to name the same kinds as the tests in their free functions, so a kind added
  // there belongs here too. Nil is tested before its type is read and counts as the core's.
  return n != Nil && (node_get_type(n) == PLUS_INFINITY || is_sampling(node_get_type(n)));
}

// Markers are recognised by address, not by content. They stand for an outcome instead of listing
// predicates, so code that adds members to a set has to rule them out first.
bool is_marker(Set_t s) {
  return s == PREDICATES_TRUE || s == PREDICATES_FALSE || s == PREDICATES_ARBITRARY ||
         s == PREDICATES_OVERAPPROX;
}

} // namespace

// ---- Dependencies ----------------------------------------------------------

CaldraDependencyCore::CaldraDependencyCore(TesselEnv_ptr env, const char* name, int first_type,
                                           std::size_t count)
    : DependencyCore(env, name, first_type, count) {}

Set_t CaldraDependencyCore::get_dependencies(SymbTable_ptr st, node_ptr formula, node_ptr context,
                                             int filter, bool preserve_time, int time,
                                             hash_ptr memo) {
  return caldra_dependency_core_get_dependencies(this, st, formula, context, filter, preserve_time,
                                                 time, memo);
}

CaldraDependencyCore_ptr CaldraDependencyCore_create(TesselEnv_ptr env, const char* name) {
  return new CaldraDependencyCore(env, name, kFirst, kCount);
}

// Joins the dependencies of the operands, or gives the empty set for literals and "+oo". Results
// for the kinds treated here go into the memo under the full set of arguments; kinds handed to the
// core return before that step.
Set_t caldra_dependency_core_get_dependencies(DependencyBase_ptr self, SymbTable_ptr st, node_ptr e,
                                              node_ptr context, int filter, bool preserve_time,
                                              int time, hash_ptr memo) {
  // A zero filter selects no symbols, so the answer is empty whatever the formula. Both tests come
  // before the node's type is read, and neither case touches the memo.
  if (e == Nil || filter == 0) return Set_MakeEmpty();
  const int kind = node_get_type(e);
  // This list and the switch below must agree. A kind with a case but missing here goes to the
  // core and its case is not reached; a kind listed here without a case falls to the default.
  const bool own = kind == PLUS_INFINITY || kind == NUMBER_FRAC || kind == NUMBER_REAL ||
                   kind == NUMBER_EXP || kind == NFUNCTION || kind == FLOOR || is_sampling(kind);
  if (!own)
    return dependency_core_get_dependencies(self, st, e, context, filter, preserve_time, time,
                                            memo);
  // Stays in scope until the function returns, so it spans the recursion into the operands.
  // Creating it after the switch would leave the nested calls outside it.
  CaldraNestingGuard guard(self->environment, e);
  // Filter, context and time are passed on unchanged. In particular, a sampling operator does not
  // shift the time at which its operands are examined.
  auto deps = [&](node_ptr sub) {
    return dependency_base_throw_get_dependencies(self, st, sub, context, filter, preserve_time,
                                                  time, memo);
  };
  // Separate statements fix the order of the two walks; as arguments of one union call, their
  // order would be left to the compiler.
  auto both = [&](node_ptr first, node_ptr second) {
    Set_t a = deps(first);
    Set_t b = deps(second);
    Set_t u = Set_Union(a, b);
    Set_ReleaseSet(b);
    return u;
  };
  Set_t result = nullptr;
  switch (kind) {
  case PLUS_INFINITY:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
    result = Set_MakeEmpty();
    break;
  case NFUNCTION:
    result = both(car(e), cdr(e));
    break;
  case FLOOR:
    result = deps(car(e));
    break;
  case AT_NEXT:
  case AT_LAST:
    // The condition (cdr) is walked before the sampled expression (car). For "a @F~ b" with
    // variables that both pass the filter, {b} and {a} are joined into {a, b}.
    result = both(cdr(e), car(e));
    break;
  default:
    return dependency_core_get_dependencies(self, st, e, context, filter, preserve_time, time,
                                            memo);
  }
  Tuple5 key;
  // The key holds everything the result depends on besides the symbol table. Without the filter,
  // for example, a set collected for one class of symbols would be returned for another.
  formula_dependency_mk_hash_key(e, context, filter, preserve_time, time, &key);
  formula_dependency_insert_hash(memo, &key, result);
  return result;
}

// ---- Flattening ------------------------------------------------------------

CaldraFlattener::CaldraFlattener(TesselEnv_ptr env, const char* name, int low, std::size_t num)
    : FlattenerCore(env, name, low, num) {}

node_ptr CaldraFlattener::flatten(SymbTable_ptr st, hash_ptr def_hash, node_ptr expr,
                                  node_ptr context, int mode) {
  return caldra_flattener_flatten(this, st, def_hash, expr, context, mode);
}

// Builds exactly this class, so a derived flattener has to override it or its copies lose the
// derived behaviour.
Object_ptr CaldraFlattener::copy() const {
  auto* c = new CaldraFlattener(environment, name, low, num);
  node_walker_copy_aux(this, c);
  return c;
}

bool CaldraFlattener::flattens_in_core(node_ptr e) const {
  return !is_own_kind(e);
}

CaldraFlattener_ptr CaldraFlattener_create(TesselEnv_ptr env) {
  return new CaldraFlattener(env, CALDRA_FLATTENER_NAME, kFirst, kCount);
}

void CaldraFlattener_destroy(CaldraFlattener_ptr self) {
  NodeWalker_destroy(self);
}

// Flattens both operands of a sampling operator in the same context and mode, then rebuilds the
// operator over the results. In context m, "a @F~ b" over variables a and b becomes "m.a @F~ m.b".
node_ptr caldra_flattener_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr def_hash,
                                  node_ptr expr, node_ptr context, int mode) {
  if (expr == Nil) return Nil;
  // Comes after the Nil test because the line number is read from the node.
  ParserLineScope line(node_get_lineno(expr));
  const int kind = node_get_type(expr);
  NodeMgr_ptr nodes = TesselEnv_nodes(self->environment);
  if (is_sampling(kind)) {
    CaldraNestingGuard guard(self->environment, expr);
    node_ptr l = flattener_base_throw_flatten(self, st, def_hash, car(expr), context, mode);
    node_ptr r = flattener_base_throw_flatten(self, st, def_hash, cdr(expr), context, mode);
    // The node is looked up in the node manager, so equal operands of the same kind yield the same
    // shared node and later stages can compare by pointer.
    return NodeMgr_find_node(nodes, kind, l, r);
  }
  // "+oo" names no symbol, so the context plays no part and the shared atom is the flattened form.
  if (kind == PLUS_INFINITY) return NodeMgr_find_atom(nodes, expr);
  return flattener_core_flatten(self, st, def_hash, expr, context, mode);
}

// ---- Predicate extraction --------------------------------------------------

CaldraPredicateExtractor::CaldraPredicateExtractor(TesselEnv_ptr env, const char* name, int low,
                                                   std::size_t num, bool handle_null)
    : PredicateExtractorCore(env, name, low, num, handle_null) {}

Set_t CaldraPredicateExtractor::compute_preds(PredicateExtractorSupport_ptr support, node_ptr expr,
                                              node_ptr context) {
  return caldra_predicate_extractor_compute_preds(this, support, expr, context);
}

bool CaldraPredicateExtractor::inlines_in_core(node_ptr n) const {
  return !is_own_kind(n);
}

// The final true makes the walker accept Nil as well, which compute_preds answers with an empty
// set.
NodeWalker_ptr CaldraPredicateExtractor_create(TesselEnv_ptr env, const char* name) {
  return new CaldraPredicateExtractor(env, name, kFirst, kCount, true);
}

void CaldraPredicateExtractor_destroy(CaldraPredicateExtractor_ptr self) {
  NodeWalker_destroy(self);
}

// Returns either a set of predicates or one of the PREDICATES_ markers, so callers have to test
// for markers before treating the result as a plain set.
Set_t caldra_predicate_extractor_compute_preds(PredicateExtractorBase_ptr self,
                                               PredicateExtractorSupport_ptr support, node_ptr expr,
                                               node_ptr context) {
  if (expr == Nil) return Set_MakeEmpty();
  const int kind = node_get_type(expr);
  if (kind != PLUS_INFINITY && !is_sampling(kind))
    return predicate_extractor_core_compute_preds(self, support, expr, context);

  ParserLineScope line(-1);
  TesselEnv_ptr env = self->environment;
  // The context is part of the key because the same expression means different things in different
  // instances: x is a.x in context a and b.x in context b.
  node_ptr key = NodeMgr_find_node(TesselEnv_nodes(env), CONTEXT, context, expr);
  if (Set_t hit = PredicateExtractorSupport_memo_find(support, key)) return hit;

  Set_t result = nullptr;
  if (kind == PLUS_INFINITY) {
    // "+oo" stands for itself, so the set holds its resolved node alone. The normaliser's
    // get_predicates_only differs here and adds nothing for it.
    result = Set_MakeSingleton(
        ExprMgr_resolve(TesselEnv_exprs(env), support->st, PLUS_INFINITY, Nil, Nil));
  } else {
    CaldraNestingGuard guard(env, expr);
    // Of the condition's set, the result uses just whether it is the over-approximation marker.
    // The call is still needed for that test, and it runs the extraction over the condition with
    // the same support.
    Set_t cond = predicate_extractor_base_throw_compute_preds(self, support, cdr(expr), context);
    Set_t sampled = predicate_extractor_base_throw_compute_preds(self, support, car(expr), context);
    // The type is that of the whole sampling expression, so the support's checker has to know the
    // sampling operators. A null type is accepted and treated below like a non-boolean one.
    SymbType_ptr type = TypeChecker_get_expression_type(support->checker, expr, context);
    // Tested before the type, so an over-approximated condition makes the whole result
    // over-approximated even when the sampled operand has an exact set.
    if (cond == PREDICATES_OVERAPPROX || sampled == PREDICATES_OVERAPPROX) {
      result = PREDICATES_OVERAPPROX;
    } else if (type != nullptr && SymbType_is_boolean(type)) {
      // A boolean sample is described by the predicates of its operand. An empty set would say
      // nothing about its truth value, so it is turned into the arbitrary marker.
      result = Set_IsEmpty(sampled) ? PREDICATES_ARBITRARY : sampled;
    } else if (is_marker(sampled)) {
      // A marker cannot take the extra member added in the next branch. The over-approximation
      // marker was dealt with above, so this catches the true, false and arbitrary ones.
      result = PREDICATES_OVERAPPROX;
    } else {
      // The sampling expression joins the values of its operand: in context m, a sampled set {m.x}
      // for "x @F~ p" becomes {m.x, m.x @F~ m.p}. The copy keeps the operand's own set, which may
      // also be held by the memo, from gaining that member.
      result = Set_AddMember(Set_Copy(sampled), Compile_FlattenSexp(support->st, expr, context));
    }
  }
  PredicateExtractorSupport_memo_insert(support, key, result);
  return result;
}

// ---- Predicate normalisation -----------------------------------------------

CaldraPredicateNormaliser::CaldraPredicateNormaliser(TesselEnv_ptr env, const char* name, int low,
                                                     std::size_t num, bool handle_null)
    : PredicateNormaliserCore(env, name, low, num, handle_null) {}

node_ptr CaldraPredicateNormaliser::normalise_expr(PredicateNormaliserSupport_ptr support,
                                                   node_ptr expr, node_ptr context,
                                                   bool expand_defines) {
  return caldra_predicate_normaliser_normalise_expr(this, support, expr, context, expand_defines);
}

node_ptr CaldraPredicateNormaliser::normalise_specification(PredicateNormaliserSupport_ptr support,
                                                            node_ptr expr) {
  return caldra_predicate_normaliser_normalise_specification(this, support, expr);
}

void CaldraPredicateNormaliser::get_predicates_only(PredicateNormaliserSupport_ptr support,
                                                    Set_t* preds, node_ptr expr) {
  caldra_predicate_normaliser_get_predicates_only(this, support, preds, expr);
}

bool CaldraPredicateNormaliser::inlines_in_core(node_ptr n) const {
  return !is_own_kind(n);
}

NodeWalker_ptr CaldraPredicateNormaliser_create(TesselEnv_ptr env, const char* name) {
  return new CaldraPredicateNormaliser(env, name, kFirst, kCount, true);
}

void CaldraPredicateNormaliser_destroy(CaldraPredicateNormaliser_ptr self) {
  NodeWalker_destroy(self);
}

// The flag is encoded in the node type so that a define kept by name and the same define expanded
// get separate memo entries. The context is the left child and the expression the right, the
// reverse of the parameter order.
node_ptr caldra_predicate_normaliser_key(TesselEnv_ptr env, node_ptr expr, node_ptr context,
                                         bool expand_defines) {
  return NodeMgr_find_node(TesselEnv_nodes(env), expand_defines ? CONTEXT + 1 : CONTEXT, context,
                           expr);
}

node_ptr caldra_predicate_normaliser_normalise_expr(PredicateNormaliserBase_ptr self,
                                                    PredicateNormaliserSupport_ptr support,
                                                    node_ptr expr, node_ptr context,
                                                    bool expand_defines) {
  if (expr == Nil) return Nil;
  const int kind = node_get_type(expr);
  if (kind != PLUS_INFINITY && !is_sampling(kind))
    return predicate_normaliser_core_normalise_expr(self, support, expr, context, expand_defines);

  ParserLineScope line(-1);
  TesselEnv_ptr env = self->environment;
  node_ptr key = caldra_predicate_normaliser_key(env, expr, context, expand_defines);
  // Nil means "not found", so a Nil result could not be told from a missing entry and would be
  // computed again.
  node_ptr hit = find_assoc(support->memo, key);
  if (hit != Nil) return hit;
  ExprMgr_ptr exprs = TesselEnv_exprs(env);
  node_ptr result = Nil;
  if (kind == PLUS_INFINITY) {
    result = ExprMgr_resolve(exprs, support->st, PLUS_INFINITY, Nil, Nil);
  } else {
    CaldraNestingGuard guard(env, expr);
    // Both operands get the same expand_defines value; the memo key relies on one setting holding
    // for the whole subtree.
    node_ptr l = predicate_normaliser_base_throw_normalise_expr(self, support, car(expr), context,
                                                                expand_defines);
    node_ptr r = predicate_normaliser_base_throw_normalise_expr(self, support, cdr(expr), context,
                                                                expand_defines);
    // No symbol table is passed: the node is built from operands that have already been normalised
    // in their context.
    result = ExprMgr_resolve(exprs, nullptr, kind, l, r);
  }
  insert_assoc(support->memo, key, result);
  return result;
}

// The class-qualified call bypasses virtual dispatch. A plain call would land in the override,
// which calls this function again, and recurse without end. The cast is unchecked, so self must
// derive from PredicateNormaliserCore.
node_ptr caldra_predicate_normaliser_normalise_specification(PredicateNormaliserBase_ptr self,
                                                             PredicateNormaliserSupport_ptr support,
                                                             node_ptr expr) {
  // The core's check of the specification, its operands through this walker.
  return static_cast<PredicateNormaliserCore_ptr>(self)
      ->PredicateNormaliserCore::normalise_specification(support, expr);
}

// Adds what it finds to *preds and returns nothing. A sampling operator contributes no entry of
// its own: "a @F~ b" yields what a yields, then what b yields. Unlike normalise_expr, this
// function keeps no memo entry.
void caldra_predicate_normaliser_get_predicates_only(PredicateNormaliserBase_ptr self,
                                                     PredicateNormaliserSupport_ptr support,
                                                     Set_t* preds, node_ptr expr) {
  if (expr == Nil) return;
  const int kind = node_get_type(expr);
  // "+oo" bounds an interval; it carries no predicate.
  if (kind == PLUS_INFINITY) return;
  if (!is_sampling(kind)) {
    predicate_normaliser_core_get_predicates_only(self, support, preds, expr);
    return;
  }
  CaldraNestingGuard guard(self->environment, expr);
  predicate_normaliser_base_throw_get_predicates_only(self, support, preds, car(expr));
  predicate_normaliser_base_throw_get_predicates_only(self, support, preds, cdr(expr));
}

// ---- Packages --------------------------------------------------------------

void caldra_pne_remove_record(TesselEnv_ptr env, const char* list_key, const char* name) {
  // A null list means the registry was not set up in this environment, so there is nothing to
  // remove.
  auto* list = static_cast<Slist_ptr>(TesselEnv_get_value(env, list_key));
  if (list == nullptr) return;
  // Stops at the first match, so the iterator is not advanced past a removed element. Of two
  // records with the same name, one call takes out one.
  for (Siter it = Slist_first(list); !Siter_is_end(it); it = Siter_next(it)) {
    auto* entry = static_cast<PnePkgWalkerEntry_ptr>(Siter_element(it));
    if (entry->name != nullptr && std::string_view(entry->name) == name) {
      // The entry is freed only once the list reports it removed, so the list is not left pointing
      // at freed memory.
      if (Slist_remove(list, entry)) PnePkg_walker_entry_destroy(entry);
      return;
    }
  }
}

namespace {

// The old walker leaves the master before the new one enters, because both claim overlapping
// kinds. If no walker has the old name, the new one is registered all the same. The master must
// not be null, unlike in remove_from_master.
void replace_in_master(MasterNodeWalker_ptr master, const char* old_name, NodeWalker_ptr walker) {
  NodeWalker_ptr old = MasterNodeWalker_unregister_walker(master, old_name);
  if (old != nullptr) NodeWalker_destroy(old);
  MasterNodeWalker_register_walker(master, walker);
}

void remove_from_master(MasterNodeWalker_ptr master, const char* name) {
  if (master == nullptr) return;
  NodeWalker_ptr old = MasterNodeWalker_unregister_walker(master, name);
  if (old != nullptr) NodeWalker_destroy(old);
}

} // namespace

// Expects the dependency master to exist already. Calling it a second time would find no core
// walker to take out and register another extended one.
void CaldraDependencyPkg_init(TesselEnv_ptr env) {
  replace_in_master(MASTER_NODE_WALKER(TesselEnv_dependency(env)), "Dependency core",
                    CaldraDependencyCore_create(env, CALDRA_DEPENDENCY_NAME));
}

// The extended walker stays in its master after this call.
void CaldraDependencyPkg_quit(TesselEnv_ptr) {}

void CaldraFlatteningPkg_init(TesselEnv_ptr env) {
  replace_in_master(MASTER_NODE_WALKER(TesselEnv_flattener(env)), "Flattener core",
                    CaldraFlattener_create(env));
}

void CaldraFlatteningPkg_quit(TesselEnv_ptr env) {
  remove_from_master(MASTER_NODE_WALKER(TesselEnv_flattener(env)), CALDRA_FLATTENER_NAME);
}

// The list has to exist before a record can be taken out or added. What is registered is a name
// with a create function; no walker is built here.
void CaldraPredicateNormaliserPkg_init(TesselEnv_ptr env) {
  PnePkg_init_predicate_normaliser_walkers_list(env);
  caldra_pne_remove_record(env, ENV_PREDICATE_NORMALISER_WALKERS, PREDICATE_NORMALISER_CORE_NAME);
  PnePkg_register_predicate_normaliser_walker(
      env, PnePkg_walker_entry_create(CALDRA_PREDICATE_NORMALISER_NAME,
                                      CaldraPredicateNormaliser_create));
}

void CaldraPredicateNormaliserPkg_quit(TesselEnv_ptr env) {
  caldra_pne_remove_record(env, ENV_PREDICATE_NORMALISER_WALKERS, CALDRA_PREDICATE_NORMALISER_NAME);
}

void CaldraPredicateExtractorPkg_init(TesselEnv_ptr env) {
  PnePkg_init_predicate_extractor_walkers_list(env);
  caldra_pne_remove_record(env, ENV_PREDICATE_EXTRACTOR_WALKERS, PREDICATE_EXTRACTOR_CORE_NAME);
  PnePkg_register_predicate_extractor_walker(
      env,
      PnePkg_walker_entry_create(CALDRA_PREDICATE_EXTRACTOR_NAME, CaldraPredicateExtractor_create));
}

void CaldraPredicateExtractorPkg_quit(TesselEnv_ptr env) {
  caldra_pne_remove_record(env, ENV_PREDICATE_EXTRACTOR_WALKERS, CALDRA_PREDICATE_EXTRACTOR_NAME);
}

// The type checking package is a real dependency of the others: the extractor asks the checker for
// the type of sampling expressions when it runs.
void CaldraCompilePkg_init(TesselEnv_ptr env) {
  CaldraTypeCheckingPkg_init(env);
  CaldraDependencyPkg_init(env);
  CaldraFlatteningPkg_init(env);
  CaldraPredicateNormaliserPkg_init(env);
  CaldraPredicateExtractorPkg_init(env);
}

void CaldraCompilePkg_quit(TesselEnv_ptr env) {
  CaldraPredicateNormaliserPkg_quit(env);
  CaldraPredicateExtractorPkg_quit(env);
  CaldraFlatteningPkg_quit(env);
  CaldraDependencyPkg_quit(env);
  CaldraTypeCheckingPkg_quit(env);
  // Has no matching call in CaldraCompilePkg_init, and runs after the packages have quit.
  CaldraNames_quit(env);
}
