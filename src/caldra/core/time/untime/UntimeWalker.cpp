// The untime expression walker and the two checks on timed invariants.
#include "caldra/core/time/untime/UntimeWalker.h"

#include "caldra/core/abstraction/utils/e2e/e2e.h"
#include "caldra/core/time/untime/TranslateUntime.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/dependency/FormulaDependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Node kinds of the language extensions the walker knows by number.
enum : int {
  // These values have to equal the kind numbers that nodes carry, because children_code compares
  // them directly with node_get_type. The two pattern values are the inclusive ends of a range:
  // 10001, 10007 and the kinds between them are treated alike.
  PRED_KIND = 123,
  PSYNTH_PROB_VALID_KIND = 3602,
  PSYNTH_PROB_SAT_KIND = 3603,
  MONONONE_KIND = 3604,
  MONOPOS_KIND = 3605,
  MONONEG_KIND = 3606,
  KLTL_AGENT_KIND = 3702,
  K_KIND = 3703,
  PATTERN_FIRST_KIND = 10001,
  PATTERN_LAST_KIND = 10007,
};

// The list has to agree with the kinds that post_visit sends to time_comparison. visit skips its
// operand checks for these kinds, so a kind added here alone would let `time` through without the
// test that the other side is constant in time.
bool is_comparison(int kind) {
  return kind == EQUAL || kind == NOTEQUAL || kind == LT || kind == GT || kind == LE || kind == GE;
}

// Besides plain `time`, this accepts `time @F~ p` and `time @O~ p`, whose value is a moment in
// time as well. The Nil tests come first because node_get_type reads the node it is given.
bool is_time_like(node_ptr n) {
  if (n == Nil) return false;
  const int k = node_get_type(n);
  return k == TIME ||
         ((k == AT_NEXT || k == AT_LAST) && car(n) != Nil && node_get_type(car(n)) == TIME);
}

bool is_timer(node_ptr n) {
  return n != Nil && (node_get_type(n) == TIME_UNTIL || node_get_type(n) == TIME_SINCE);
}

// The result is a bit set: 1 means car is an operand, 2 means cdr is, 3 both and 0 neither. The
// walk, the rebuilding in post_visit and the searches in find_in_expr all use these codes, so a
// kind is taken apart the same way in each of them.
int children_code(BaseNodeWalker* w, node_ptr n) {
  if (n == Nil) return 0;
  const int k = node_get_type(n);
  if (k == PRED_KIND || k == PSYNTH_PROB_VALID_KIND || k == PSYNTH_PROB_SAT_KIND ||
      k == KLTL_AGENT_KIND || k == K_KIND || (k >= PATTERN_FIRST_KIND && k <= PATTERN_LAST_KIND))
    return 3;
  // With code 0 these nodes count as leaves: post_visit ports them whole to the discrete
  // environment and find_in_expr does not look inside them.
  if (k == MONONONE_KIND || k == MONOPOS_KIND || k == MONONEG_KIND) return 0;
  return base_node_walker_get_children_code(w, n);
}

// Source nodes, their symbol table and the error manager belong to this environment, results to
// disc_env. A node made by one environment's node manager has to go through the walker or
// E2E_port_node before it is used in the other.
TesselEnv_ptr main_env(TranslateUntime_ptr t) {
  return t->environment;
}

SymbTable_ptr dst_table(TranslateUntime_ptr t) {
  return TesselEnv_symb_table(t->disc_env);
}

// Whether o (a source expression) is constant with respect to time: no
// clock part and no variable that may change in a timed step.
bool time_invariant(TranslateUntime_ptr t, node_ptr o) {
  // The clock test comes first because it also catches `time`, `time_until` and `time_since`,
  // which are operators and not variables that the dependency set would list.
  if (has_clock_subexpr(t, o)) return false;
  TesselEnv_ptr env = main_env(t);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  Set_t deps = FormulaDependency_get_dependencies(TesselEnv_dependency(env), st, o, Nil);
  bool ok = true;
  // The loop stops at the first offending variable by clearing ok instead of returning, so that
  // the set is still released below.
  for (Set_Iterator_t it = Set_GetFirstIter(deps); ok && !Set_IsEndIter(it);
       it = Set_GetNextIter(it))
    if (SymbTable_is_var_non_continuous(st, static_cast<node_ptr>(Set_GetMember(deps, it))))
      ok = false;
  Set_ReleaseSet(deps);
  return ok;
}

// Whether every infinite-precision variable of o is frozen.
bool infinite_vars_frozen(TranslateUntime_ptr t, node_ptr o) {
  TesselEnv_ptr env = main_env(t);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  Set_t deps = FormulaDependency_get_dependencies(TesselEnv_dependency(env), st, o, Nil);
  bool ok = true;
  for (Set_Iterator_t it = Set_GetFirstIter(deps); ok && !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(deps, it));
    // Dependencies that are not variables are skipped, since only a variable has a variable type
    // to ask for.
    if (!SymbTable_is_symbol_var(st, v)) continue;
    if (SymbType_is_infinite_precision(SymbTable_get_var_type(st, v)) &&
        !SymbTable_is_symbol_frozen_var(st, v))
      ok = false;
  }
  Set_ReleaseSet(deps);
  return ok;
}

// True for an expression such as 2 + 3, which mentions no symbol with a dependency.
// time_comparison asks this before it tries to fold the other side into a single constant.
bool depends_on_nothing(TranslateUntime_ptr t, node_ptr o) {
  TesselEnv_ptr env = main_env(t);
  Set_t deps = FormulaDependency_get_dependencies(TesselEnv_dependency(env),
                                                  TesselEnv_symb_table(env), o, Nil);
  const bool empty = Set_IsEmpty(deps);
  Set_ReleaseSet(deps);
  return empty;
}

// The constant value of a destination expression, or the expression.
node_ptr constant_value(TranslateUntime_ptr t, node_ptr e) {
  if (e == Nil) return e;
  node_ptr v = CompileFlatten_resolve_number(dst_table(t), e, Nil);
  // An expression that does not resolve to a number is kept as it stands, so the caller gets a
  // usable node in both cases.
  return v != Nil ? v : e;
}

// A destination variable for an auxiliary name; declared (and its
// definition wanted) when new.
bool declare_aux(UntimeWalker* w, node_ptr var, SymbType_ptr type) {
  SymbTable_ptr st = dst_table(w->translator);
  if (SymbTable_is_symbol_declared(st, var)) return false;
  // With no layer nothing is declared here, but the answer is still true: the caller collects the
  // definition and the variable remains unknown to the symbol table. A later call for the same
  // name may then answer true again.
  if (w->layer != nullptr) SymbLayer_declare_state_var(w->layer, var, type);
  return true;
}

} // namespace

int untime_get_children_code(BaseNodeWalker_ptr walker, node_ptr n) {
  return children_code(walker, n);
}

// The caller sets points and share_operands after construction and has to do so before the first
// walk. Both shape the results, and the memo keeps each result for the walker's whole life, so a
// later change would not reach nodes already rewritten.
UntimeWalker::UntimeWalker(TranslateUntime_ptr t, SymbLayer_ptr l)
    : BaseNodeWalker(t->environment, "untime expression walker"), translator(t), layer(l),
      collected(std::make_shared<UntimeCollected>()) {}

// The clone points to the same collected object, so its memo entries, definitions and comparisons
// are at once visible to the source walker. time_bound is a plain member and is copied: what the
// clone adds to it stays in the clone.
UntimeWalker::UntimeWalker(const UntimeWalker* source)
    : BaseNodeWalker(source->translator->disc_env, "untime expression walker clone"),
      translator(source->translator), layer(source->layer), time_bound(source->time_bound),
      points(source->points), share_operands(source->share_operands), collected(source->collected) {
}

int UntimeWalker::get_children_code(node_ptr n) {
  return children_code(this, n);
}

// Nil stands both for a Nil node and for a node not yet rewritten. The lookup compares the pointer
// and does not follow it, which matters because post_visit also calls it with the car and cdr of
// leaves, which need not be expressions.
node_ptr UntimeWalker::untimed(node_ptr n) const {
  if (n == Nil) return Nil;
  auto it = collected->memo.find(n);
  return it == collected->memo.end() ? Nil : it->second;
}

// Phase 0 runs before the operands and checks where `time` and the timers stand. The other phase
// runs after them, when post_visit can read their untimed forms from the memo, and stores the
// result for n.
int UntimeWalker::visit(node_ptr n, int phase) {
  if (phase != 0) {
    collected->memo[n] = post_visit(n);
    return 0;
  }
  // A node that is already in the memo, from this walk or from a clone's, is not rewritten again.
  // This also keeps the name that shared_source may have put there in place of the full form.
  if (collected->memo.count(n) != 0) return 1;
  const int k = node_get_type(n);
  // Comparisons are the place where `time` and the timers are allowed, so the operand checks below
  // are skipped; time_comparison does its own check of the other side.
  if (is_comparison(k)) return 0;
  const int code = get_children_code(n);
  // An operand that the children code leaves out becomes Nil, which both is_time_like and is_timer
  // answer with false.
  node_ptr operands[2] = {(code & 1) ? car(n) : Nil, (code & 2) ? cdr(n) : Nil};
  ErrorMgr_ptr errors = TesselEnv_errors(translator->environment);
  if (k != TIME && k != AT_NEXT && k != AT_LAST)
    for (node_ptr o : operands)
      if (is_time_like(o))
        ErrorMgr_rpterr_node(errors, n,
                             "Error: usage of builtin `time` allowed only as operand of: `<`, "
                             "`>`, `<=`, `>=`, `=`, `!=` and as first operand of `@F~`, `@O~` "
                             "only in comparisons\n");
  if (k != TIME_UNTIL && k != TIME_SINCE)
    for (node_ptr o : operands)
      if (is_timer(o))
        ErrorMgr_rpterr_node(errors, n,
                             "Error: usage of LTL operator `%s` allowed only as operand of: `<`, "
                             "`>`, `<=`, `>=`, `=`, `!=`\n",
                             node_get_type(o) == TIME_UNTIL ? "time_until" : "time_since");
  return 0;
}

// An untimed operand to be written twice: itself when it is a leaf or when
// operands are not shared, else a new auxiliary variable g with the
// assumption g <-> a.
node_ptr UntimeWalker::shared_operand(node_ptr a) {
  if (!share_operands || layer == nullptr || a == Nil || node_get_type(a) == DOT ||
      node_get_type(a) == ATOM || node_get_type(a) == TRUEEXP || node_get_type(a) == FALSEEXP)
    return a;
  TesselEnv_ptr denv = translator->disc_env;
  NodeMgr_ptr dn = TesselEnv_nodes(denv);
  node_ptr g = Nil;
  // The counter lives in the shared collections, so clones draw from the same sequence. The loop
  // goes on until a name is new to the destination table: if __timed_operand_1__ is already
  // declared, __timed_operand_2__ is tried next.
  do {
    const std::string name = "__timed_operand_" + std::to_string(++collected->operands) + "__";
    g = NodeMgr_find_node(dn, DOT, Nil, sym_intern(denv, name.c_str()));
  } while (!declare_aux(this, g, SymbTablePkg_boolean_type(denv)));
  collected->definitions.emplace_back(g, ExprMgr_iff(TesselEnv_exprs(denv), g, a));
  return g;
}

node_ptr UntimeWalker::post_visit(node_ptr n) {
  TranslateUntime_ptr t = translator;
  TesselEnv_ptr denv = t->disc_env;
  ExprMgr_ptr de = TesselEnv_exprs(denv);
  NodeMgr_ptr dn = TesselEnv_nodes(denv);
  // iota is true in a state that is a single point and false in one that lies inside a delay; rho
  // is true when the step leaving the state is a delay. The guards below are built from these two.
  node_ptr iota = t->iota_var;
  node_ptr rho = t->is_timed_var;
  node_ptr a = untimed(car(n));
  node_ptr b = untimed(cdr(n));
  const int k = node_get_type(n);
  switch (k) {
  case CLOCK:
    return SymbType_to_node(t->time_type, dn);
  case AND:
    return ExprMgr_and_nil(de, a, b);
  case OR:
    return ExprMgr_or_nil(de, a, b);
  case UNTIL:
  case SINCE: {
    // b counts at a point, or inside a delay where a holds too. Over
    // points, a point's values last through the delay after it: a SINCE
    // from b's point needs a unless no delay follows that point.
    if (points && k == UNTIL) return NodeMgr_find_node(dn, UNTIL, a, b);
    node_ptr ends = ExprMgr_or(de, a, points ? ExprMgr_not(de, rho) : iota);
    // The first disjunct accepts b in the current state without any condition. As an example for
    // SINCE over points: b holds at point 1 where a is false, and a holds from point 2 on. If a
    // delay lies between them, a fails during it and the result at point 2 is false; if the step
    // is discrete, rho is false at point 1 and the result is true.
    return ExprMgr_or(de, b, NodeMgr_find_node(dn, k, a, ExprMgr_and(de, b, ends)));
  }
  case OP_NEXT:
    // The plain next is true only across a discrete step, so a delay leaving this state makes it
    // false whatever a is afterwards.
    return ExprMgr_and(de, NodeMgr_find_node(dn, OP_NEXT, a, Nil), ExprMgr_not(de, rho));
  case OP_PREC:
  case OP_NOTPRECNOT:
    // rho describes the step that leaves a state, so for a past operator the guard belongs inside:
    // it has to be read in the previous state, whose leaving step led here.
    return NodeMgr_find_node(dn, k, ExprMgr_and(de, a, ExprMgr_not(de, rho)), Nil);
  case OP_TIMED_NEXT:
  case OP_TIMED_PREC: {
    // Over points: a holds in the delay that follows this point, or that
    // followed the previous one.
    if (points) {
      node_ptr e = ExprMgr_and(de, rho, a);
      return k == OP_TIMED_NEXT ? e : NodeMgr_find_node(dn, OP_PREC, e, Nil);
    }
    // The operand ends up in both disjuncts: either this state already lies inside a delay where a
    // holds, or the neighbouring state does. Naming it through shared_operand keeps a nested chain
    // of these operators from doubling at each level.
    node_ptr e = ExprMgr_and(de, ExprMgr_not(de, iota), shared_operand(a));
    return ExprMgr_or(de, e, NodeMgr_find_node(dn, k == OP_TIMED_NEXT ? OP_NEXT : OP_PREC, e, Nil));
  }
  case TIME:
    return t->time_var;
  case TIME_UNTIL:
  case TIME_SINCE:
    return untime_time_until_since(this, n);
  case AT_NEXT:
  case AT_LAST: {
    node_ptr e = ExprMgr_and(de, ExprMgr_not(de, iota), b);
    node_ptr m = NodeMgr_find_node(dn, k == AT_NEXT ? OP_NEXT : OP_PREC, e, Nil);
    // Over points the trigger is a delay in which b holds: the one after
    // this point for @F~, the one before it for @O~.
    if (points) {
      e = ExprMgr_false(de);
      m = ExprMgr_and(de, rho, b);
      if (k == AT_LAST) m = NodeMgr_find_node(dn, OP_PREC, m, Nil);
    }
    node_ptr g = translate_util_symbol_from_expr(denv, cdr(n), "\"__at_trigger_", "__\"",
                                                 TesselEnv_wff_printer(t->environment));
    if (declare_aux(this, g, SymbTablePkg_boolean_type(denv)))
      collected->definitions.emplace_back(g, ExprMgr_iff(de, g, ExprMgr_or(de, e, m)));
    // If the trigger holds already, the value is the current value of a. Otherwise the discrete
    // operator looks for the next or last state where b holds, or where m announces b inside the
    // neighbouring delay.
    return ExprMgr_ite(de, g, a, NodeMgr_find_node(dn, k, a, ExprMgr_or(de, b, m)), dst_table(t));
  }
  case EQUAL:
  case NOTEQUAL:
  case LT:
  case GT:
  case LE:
  case GE:
    return time_comparison(n, a, b);
  case OP_GLOBAL:
  case OP_FUTURE:
  case OP_HISTORICAL:
  case OP_ONCE:
  case BOUNDED_UNTIL:
  case BOUNDED_SINCE:
    return bounded(n);
  default:
    break;
  }
  const int code = get_children_code(n);
  // A leaf is carried over as a whole; any other kind without a case above keeps its kind and gets
  // its rewritten operands.
  if (code == 0) return E2E_port_node(t->environment, denv, n);
  return NodeMgr_find_node(dn, k, (code & 1) ? a : Nil, (code & 2) ? b : Nil);
}

node_ptr UntimeWalker::time_comparison(node_ptr n, node_ptr l2, node_ptr r2) {
  TranslateUntime_ptr t = translator;
  ExprMgr_ptr de = TesselEnv_exprs(t->disc_env);
  NodeMgr_ptr dn = TesselEnv_nodes(t->disc_env);
  ErrorMgr_ptr errors = TesselEnv_errors(t->environment);
  node_ptr l = car(n);
  node_ptr r = cdr(n);
  const int k = node_get_type(n);
  // The test on the rewritten operand catches sources that are not written as `time` but turn into
  // the time variable. If both sides are time, the left one is taken as such and the right one
  // then fails time_invariant, so `time = time` is reported.
  const bool time_left = l2 == t->time_var || is_time_like(l);
  const bool time_right = r2 == t->time_var || is_time_like(r);
  if (time_left || time_right) {
    node_ptr o = time_left ? r : l;
    // This is a reference on purpose: folding o2 to a constant below also changes the operand of
    // the node that the function returns.
    node_ptr& o2 = time_left ? r2 : l2;
    if (!time_invariant(t, o))
      ErrorMgr_rpterr_node(errors, n,
                           "Error: `time` can be compared only to expressions that are constant "
                           "with respect to time\n");
    if (depends_on_nothing(t, o)) o2 = constant_value(t, o2);
    // The pair holds the time variable even when the source side is `time @F~ p`. For `time <= 5`
    // the pair is (time, 5), and time_bound gains the conjunct time > 5.
    collected->comparisons.emplace_back(t->time_var, o2);
    // A bound that uses an infinite-precision variable which is not frozen can change during the
    // run, so it is kept out of time_bound and appears only in comparisons.
    if (infinite_vars_frozen(t, o))
      time_bound = ExprMgr_and_nil(de, time_bound, ExprMgr_gt(de, t->time_var, o2));
  } else if (is_timer(l) || is_timer(r)) {
    const bool left = is_timer(l);
    node_ptr timer = left ? l : r;
    node_ptr o = left ? r : l;
    node_ptr first = left ? l2 : r2;
    node_ptr second = left ? r2 : l2;
    // The rewritten `time_until` is the negated auxiliary variable, so both sides are negated to
    // state the pair in terms of the variable itself. `time_until(p)` compared with 3 gives a pair
    // whose values are the variable and -3. Only the pair is affected: the returned comparison
    // still uses l2 and r2.
    if (node_get_type(timer) == TIME_UNTIL) {
      first = ExprMgr_unary_minus(de, first);
      second = ExprMgr_unary_minus(de, second);
    }
    if (first != Nil) {
      if (!time_invariant(t, o))
        ErrorMgr_rpterr_node(errors, n,
                             "Error: `time_until` and `time_since` can be compared only to "
                             "expressions that are constant with respect to time\n");
      if (depends_on_nothing(t, o)) second = constant_value(t, second);
      collected->comparisons.emplace_back(first, second);
    }
  }
  return NodeMgr_find_node(dn, k, l2, r2);
}

namespace {

bool has_timed_operator(BaseNodeWalker* codes, node_ptr expr);

// The length of a source expression's printed form.
std::size_t printed_length(TesselEnv_ptr env, node_ptr expr) {
  char* printed = sprint_node(TesselEnv_wff_printer(env), expr);
  const std::size_t length = std::strlen(printed);
  std::free(printed);
  return length;
}

// The untimed value of a main-environment formula, walked by a clone.
node_ptr untime_with_clone(UntimeWalker* w, node_ptr formula) {
  // The clone lets a new formula be walked while this walker is in the middle of its own walk.
  // Operands already rewritten are found in the shared memo.
  UntimeWalker clone(w);
  return untime_walker_walk(&clone, formula);
}

} // namespace

// The untimed form of a source operand that a bounded operator's expansion
// writes several times. An operand with timed operators of its own is named
// by an auxiliary variable (see shared_operand), which the memo then answers
// for the operand, and the time until or since it is named after that
// variable: the untimed form then grows linearly with the nesting.
node_ptr UntimeWalker::shared_source(node_ptr s) {
  node_ptr u = untimed(s) != Nil ? untimed(s) : untime_with_clone(this, s);
  if (!has_timed_operator(this, s)) return u;
  // A second call for the same operand finds the name in the memo. That is a leaf, which
  // shared_operand returns unchanged, so g equals u and no second variable is made.
  node_ptr g = shared_operand(u);
  if (g != u) collected->names.insert(g);
  collected->memo[s] = g;
  return g;
}

node_ptr UntimeWalker::bounded(node_ptr n) {
  TranslateUntime_ptr t = translator;
  TesselEnv_ptr env = t->environment;
  NodeMgr_ptr sn = TesselEnv_nodes(env);
  ExprMgr_ptr se = TesselEnv_exprs(env);
  ExprMgr_ptr de = TesselEnv_exprs(t->disc_env);
  NodeMgr_ptr dn = TesselEnv_nodes(t->disc_env);
  SymbTable_ptr dst = dst_table(t);
  const int k = node_get_type(n);
  const bool pair_kind = k == BOUNDED_UNTIL || k == BOUNDED_SINCE;
  node_ptr range = cdr(n);
  if (range == Nil) {
    // Without a range the operator is the ordinary one. For the two-operand kinds car(n) is the
    // UNTIL or SINCE node itself, so its rewritten form is already the answer.
    if (pair_kind) return untimed(car(n));
    return NodeMgr_find_node(dn, k, untimed(car(n)), Nil);
  }
  node_ptr lo = car(range);
  node_ptr hi = cdr(range);
  const bool infinite = hi != Nil && node_get_type(hi) == PLUS_INFINITY;
  // Only the literal 0 counts as zero here; a name defined as 0 does not.
  const bool lo_zero = lo != Nil && node_get_type(lo) == NUMBER && node_get_int(lo) == 0;
  // Ranges have to start at 0 or have no upper end: [0, 5] and [2, +oo) pass, [2, 5] is reported.
  // The range [0, +oo) passes as well and is handled by the unbounded part.
  if (!lo_zero && !infinite)
    ErrorMgr_rpterr_node(TesselEnv_errors(env), n, "Unsupported bounded operator: ");
  if (k == OP_GLOBAL || k == OP_HISTORICAL) {
    // G over a range is rewritten as not F of not p, and H as not O of not p, so only F, O and the
    // two-operand kinds need an expansion of their own.
    node_ptr dual =
        NodeMgr_find_node(sn, NOT,
                          NodeMgr_find_node(sn, k == OP_GLOBAL ? OP_FUTURE : OP_ONCE,
                                            NodeMgr_find_node(sn, NOT, car(n), Nil), range),
                          Nil);
    return untime_with_clone(this, dual);
  }
  const bool future = k == OP_FUTURE || k == BOUNDED_UNTIL;
  node_ptr psi = pair_kind ? cdr(car(n)) : car(n);
  node_ptr phi = pair_kind ? car(car(n)) : ExprMgr_true(se);
  // Both operands have to go through shared_source before the formulas below are built. Those
  // formulas mention psi and phi several times and take their untimed forms from the memo, where
  // shared_source has just put the names; for phi only this effect is wanted.
  node_ptr psi2 = shared_source(psi);
  if (pair_kind) shared_source(phi);
  if (!infinite) {
    // A negative upper end is treated as 0, which leaves the present time as the whole range.
    node_ptr bound =
        ExprMgr_max(de, ExprMgr_number(de, 0), E2E_port_node(env, t->disc_env, hi), dst);
    node_ptr v = untime_time_until_since(
        this, NodeMgr_find_node(sn, future ? TIME_UNTIL : TIME_SINCE, psi, Nil));
    const int op = future ? UNTIL : SINCE;
    const int tilde = future ? OP_TIMED_NEXT : OP_TIMED_PREC;
    node_ptr phi_not_psi = NodeMgr_find_node(sn, AND, phi, NodeMgr_find_node(sn, NOT, psi, Nil));
    // w1 covers a psi that is reached at a definite first moment, w2 a psi that starts only just
    // after a moment, inside a delay, and so has no first moment.
    node_ptr w1 = untime_with_clone(this, NodeMgr_find_node(sn, op, phi_not_psi, psi));
    node_ptr w2 = untime_with_clone(
        this, NodeMgr_find_node(
                  sn, op, phi_not_psi,
                  NodeMgr_find_node(
                      sn, AND, phi,
                      NodeMgr_find_node(sn, tilde, NodeMgr_find_node(sn, AND, phi, psi), Nil))));
    // This is why one comparison is weak and the other strict. Take F[0, 3] p with v equal to 3:
    // if p holds exactly 3 units from now, w1 and 3 <= 3 accept it; if p starts only after that
    // moment, w2 needs 3 < 3 and the formula is false.
    node_ptr r = ExprMgr_or(de, psi2,
                            ExprMgr_or(de, ExprMgr_and(de, w1, ExprMgr_le(de, v, bound, dst)),
                                       ExprMgr_and(de, w2, ExprMgr_lt(de, v, bound))));
    // As in time_comparison, the pair is stated for the auxiliary variable, which is the negation
    // of v for a future operator.
    if (future)
      collected->comparisons.emplace_back(ExprMgr_unary_minus(de, v),
                                          ExprMgr_unary_minus(de, bound));
    else
      collected->comparisons.emplace_back(v, bound);
    return r;
  }
  // Unbounded above: lo time units must pass first.
  node_ptr bound = E2E_port_node(env, t->disc_env, lo);
  const bool phi_true = ExprMgr_is_true(se, phi);
  // Read over points, the first moment at or after lo is a point only when
  // every delay is one unit: else it may fall inside the delay after the
  // last point before it, where the same-time look-back of K would read
  // the value of earlier points at that point's time.
  if (points && future) collected->unit_delays = true;
  node_ptr zero = ExprMgr_number(se, 0);
  // The formulas below contain bounded operators again, but with the ranges [0, 0] and [0, lo].
  // The walk sends those to the part with an upper end, which builds only operators without a
  // range, so the expansion comes to an end.
  node_ptr r00 = NodeMgr_find_node(sn, TWODOTS, zero, zero);
  node_ptr r0lo = NodeMgr_find_node(sn, TWODOTS, zero, lo);
  node_ptr not_phi = NodeMgr_find_node(sn, NOT, phi, Nil);
  const int eventually = future ? OP_FUTURE : OP_ONCE;
  const int back = future ? OP_ONCE : OP_FUTURE;
  const int step = future ? OP_PREC : OP_NEXT;
  const int tilde = future ? OP_TIMED_PREC : OP_TIMED_NEXT;
  node_ptr f1 = phi_true ? NodeMgr_find_node(sn, eventually, psi, Nil)
                         : NodeMgr_find_node(sn, future ? UNTIL : SINCE, phi, psi);
  // Over points, G0 (phi held up to the same-time point reached) is left
  // out: no later point of the window is reached that way, and for the
  // first point of the window it would look at the points before it.
  node_ptr g0 = ExprMgr_true(se);
  if (!phi_true && !points) {
    // For a future operator this looks back over the moments with the same time as the current
    // one, reached through either a discrete step or a delay. The negation in g0 then says that
    // phi did not fail at any of them. For a past operator the directions are swapped.
    node_ptr back_not_phi = NodeMgr_find_node(sn, back, not_phi, r00);
    g0 = NodeMgr_find_node(sn, NOT,
                           NodeMgr_find_node(sn, OR, NodeMgr_find_node(sn, step, back_not_phi, Nil),
                                             NodeMgr_find_node(sn, tilde, back_not_phi, Nil)),
                           Nil);
  }
  // At every moment of the first lo units psi must still lie ahead. For F[2, +oo) p with p true
  // only at time 1, the check at time 2 finds no p and fails. Several points can share the time
  // lo, and psi may be met at an early one of them; the later ones then succeed by looking back
  // within the same time.
  node_ptr kk =
      NodeMgr_find_node(sn, future ? OP_GLOBAL : OP_HISTORICAL,
                        NodeMgr_find_node(sn, back, NodeMgr_find_node(sn, AND, g0, f1), r00), r0lo);
  node_ptr l = ExprMgr_true(se);
  // phi also has to hold throughout the first lo units: either it never fails in that direction,
  // or it holds now and its first failure is at least lo away. When phi is true this adds nothing,
  // so l stays true.
  if (!phi_true)
    l = NodeMgr_find_node(
        sn, OR, NodeMgr_find_node(sn, future ? OP_GLOBAL : OP_HISTORICAL, phi, Nil),
        NodeMgr_find_node(
            sn, AND, phi,
            NodeMgr_find_node(sn, GE,
                              NodeMgr_find_node(sn, future ? TIME_UNTIL : TIME_SINCE, not_phi, Nil),
                              lo)));
  node_ptr w = untime_with_clone(this, NodeMgr_find_node(sn, AND, l, kk));
  node_ptr plain = pair_kind ? untimed(car(n)) : NodeMgr_find_node(dn, eventually, psi2, Nil);
  // The memo may hold no result for the inner UNTIL or SINCE, in which case it is rewritten now;
  // plain has to be a real node for the implication below.
  if (plain == Nil) plain = untime_with_clone(this, car(n));
  // lo may be an expression whose sign is not known here, so both cases are written and the
  // formula picks one. With lo at 0 or below the lower end excludes nothing and the plain operator
  // is right; w cannot serve there, as its same-time look could reach psi on the wrong side of the
  // current point.
  node_ptr positive = ExprMgr_gt(de, bound, ExprMgr_number(de, 0));
  node_ptr not_positive = ExprMgr_le(de, bound, ExprMgr_number(de, 0), dst);
  if (future)
    return ExprMgr_and(de, ExprMgr_implies(de, positive, w),
                       ExprMgr_implies(de, not_positive, plain));
  // Near the start the historical operator in w has only the short past there is to check and
  // could hold too early. The comparison with `time` demands that lo units have been reached: O[5,
  // +oo) p is false at time 3.
  node_ptr after = ExprMgr_and(de, ExprMgr_ge(de, t->time_var, bound, dst), w);
  collected->comparisons.emplace_back(t->time_var, bound);
  time_bound = ExprMgr_and_nil(de, time_bound, ExprMgr_gt(de, t->time_var, bound));
  return ExprMgr_and(de, ExprMgr_implies(de, positive, after),
                     ExprMgr_implies(de, not_positive, plain));
}

node_ptr untime_walker_walk(UntimeWalker* walker, node_ptr node) {
  if (node == Nil) return Nil;
  // The result is read from the memo, where visit stored it, and not from what the walk returns.
  BaseNodeWalker_walk(walker, node);
  auto it = walker->collected->memo.find(node);
  return it == walker->collected->memo.end() ? Nil : it->second;
}

node_ptr untime_time_until_since(UntimeWalker* w, node_ptr n) {
  // bounded calls this function directly with nodes it has just built, so the result may or may
  // not be in the memo. When it is not, the name made from the expression leads back to the same
  // variable, and the definition is added only if declare_aux finds the variable new.
  auto found = w->collected->memo.find(n);
  if (found != w->collected->memo.end()) return found->second;
  TranslateUntime_ptr t = w->translator;
  TesselEnv_ptr denv = t->disc_env;
  ExprMgr_ptr de = TesselEnv_exprs(denv);
  NodeMgr_ptr dn = TesselEnv_nodes(denv);
  SymbTable_ptr dst = dst_table(t);
  node_ptr a =
      w->collected->memo.count(car(n)) ? w->collected->memo[car(n)] : untime_with_clone(w, car(n));
  node_ptr v = translate_util_symbol_from_expr(denv, n, "\"__time_at_", "__\"",
                                               TesselEnv_wff_printer(t->environment));
  // A long operand that is named is written by its name: the names of
  // nested times would otherwise grow with the nesting.
  if (w->collected->names.count(a) != 0 && printed_length(t->environment, car(n)) > 80)
    v = translate_util_symbol_from_expr(denv, NodeMgr_find_node(dn, node_get_type(n), a, Nil),
                                        "\"__time_at_", "__\"", TesselEnv_wff_printer(denv));
  if (declare_aux(w, v, t->time_type)) {
    if (w->layer != nullptr) translate_untime_add_reserved(t, v);
    node_ptr iota = t->iota_var;
    node_ptr delta = t->delta_var;
    node_ptr not_iota = ExprMgr_not(de, iota);
    node_ptr not_a = ExprMgr_not(de, a);
    auto X = [&](node_ptr e) { return NodeMgr_find_node(dn, OP_NEXT, e, Nil); };
    // Shared by both kinds: as time passes, the variable rises by the length of the step. For
    // `time_until` it rises from a negative value towards 0, for `time_since` upwards from the
    // last occurrence.
    node_ptr grows = ExprMgr_equal(de, ExprMgr_next(de, v, dst), ExprMgr_plus(de, v, delta), dst);
    // a holds inside the current delay or inside the one that comes next, so the distance to a is
    // 0 with no moment between.
    node_ptr now = ExprMgr_or(de, ExprMgr_and(de, not_iota, a), ExprMgr_and(de, X(not_iota), X(a)));
    node_ptr c;
    if (w->points) {
      // Over points: time_until is 0 where a holds in the delay after the
      // point, else the delay to the next point where a holds; time_since
      // is 0 after a point where a held (through the delay after it).
      node_ptr zero = ExprMgr_number(de, 0);
      // With a false at points 0 and 1 and true at point 2, and delays of 2 and 3 between them,
      // the variable is -3 at point 1 and, since it has to grow by 2 to get there, -5 at point 0.
      // The time until a is therefore 3 and 5.
      if (node_get_type(n) == TIME_UNTIL) {
        node_ptr after = ExprMgr_and(de, a, t->is_timed_var);
        node_ptr later = ExprMgr_not(de, after);
        c = ExprMgr_and(
            de, ExprMgr_implies(de, after, ExprMgr_equal(de, v, zero, dst)),
            ExprMgr_and(de,
                        ExprMgr_implies(de, ExprMgr_and(de, later, X(a)),
                                        ExprMgr_equal(de, v, ExprMgr_unary_minus(de, delta), dst)),
                        ExprMgr_implies(de, ExprMgr_and(de, later, X(not_a)), grows)));
      } else {
        // With a true only at point 0 and delays of 4 and then 3, the variable is 0 at point 1,
        // because a lasted through the first delay, and 3 at point 2.
        c = ExprMgr_and(
            de, ExprMgr_implies(de, a, ExprMgr_equal(de, ExprMgr_next(de, v, dst), zero, dst)),
            ExprMgr_implies(de, not_a, grows));
      }
    } else if (node_get_type(n) == TIME_UNTIL) {
      // iota is part of this condition because an a at the current point does not count: the time
      // is measured to an occurrence after it. The three implications cover every combination: a
      // false next, a true next at a point, or a true inside a delay. None of them demands a value
      // that conflicts with another.
      node_ptr before = ExprMgr_or(de, iota, not_a);
      c = ExprMgr_and(
          de, ExprMgr_implies(de, ExprMgr_and(de, before, X(not_a)), grows),
          ExprMgr_and(de,
                      ExprMgr_implies(de, ExprMgr_and(de, before, ExprMgr_and(de, X(iota), X(a))),
                                      ExprMgr_equal(de, v, ExprMgr_unary_minus(de, delta), dst)),
                      ExprMgr_implies(de, now, ExprMgr_equal(de, v, ExprMgr_number(de, 0), dst))));
    } else {
      // keep is the exact opposite of a holding inside the next delay. Each part fixes the
      // variable in the next state: it grows if a is false now, restarts at the length of this
      // step if a holds at the current point, and is 0 if a holds inside a delay.
      node_ptr keep = ExprMgr_or(de, X(iota), X(not_a));
      c = ExprMgr_and(
          de, ExprMgr_implies(de, ExprMgr_and(de, not_a, keep), grows),
          ExprMgr_and(de,
                      ExprMgr_implies(de, ExprMgr_and(de, ExprMgr_and(de, iota, a), keep),
                                      ExprMgr_equal(de, ExprMgr_next(de, v, dst), delta, dst)),
                      ExprMgr_implies(de, now,
                                      ExprMgr_equal(de, ExprMgr_next(de, v, dst),
                                                    ExprMgr_number(de, 0), dst))));
    }
    w->collected->definitions.emplace_back(v, c);
  }
  // The variable for `time_until` is 0 or negative, so its negation is the distance that the
  // source expression means.
  return node_get_type(n) == TIME_UNTIL ? ExprMgr_unary_minus(de, v) : v;
}

node_ptr translate_util_symbol_from_expr(TesselEnv_ptr env, node_ptr expr, const char* prefix,
                                         const char* suffix, MasterPrinter_ptr printer) {
  // The printed buffer belongs to the caller and is copied before it is freed.
  char* printed = sprint_node(printer, expr);
  std::string text = printed;
  std::free(printed);
  std::string p = prefix, s = suffix;
  if ((!p.empty() || !s.empty()) && !text.empty() && text[0] == '"' && text.size() >= 2)
    text = text.substr(1, text.size() - 2);
  node_ptr name = sym_intern(env, (p + text + s).c_str());
  return NodeMgr_find_node(TesselEnv_nodes(env), DOT, Nil, name);
}

namespace {

// Whether a node of expr, met depth-first and left first over the operands
// the walker's children code selects, makes `found` answer 1; an answer of
// -1 skips the node's operands.
template <typename Found> bool find_in_expr(BaseNodeWalker* codes, node_ptr expr, Found found) {
  // An explicit stack is used, so deep expressions do not deepen the call stack. There is no
  // record of visited nodes: a subexpression that occurs twice is examined twice.
  std::vector<node_ptr> stack{expr};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == Nil) continue;
    const int answer = found(n);
    if (answer > 0) return true;
    if (answer < 0) continue;
    const int code = children_code(codes, n);
    // The second operand is pushed first so that the first one is popped, and examined with all
    // its operands, before it.
    if (code & 2) stack.push_back(cdr(n));
    if (code & 1) stack.push_back(car(n));
  }
  return false;
}

// A timed operator: a timed next or yesterday, a bounded operator with a
// range, a time until or since, or a time at.
bool is_timed_operator(node_ptr n) {
  const int k = node_get_type(n);
  const bool ranged = k == OP_GLOBAL || k == OP_FUTURE || k == OP_HISTORICAL || k == OP_ONCE ||
                      k == BOUNDED_UNTIL || k == BOUNDED_SINCE;
  const bool timed = k == OP_TIMED_NEXT || k == OP_TIMED_PREC || k == TIME_UNTIL ||
                     k == TIME_SINCE || k == AT_NEXT || k == AT_LAST;
  // A bounded kind counts only with a range: F p is not timed, F[0, 3] p is.
  return timed || (ranged && cdr(n) != Nil);
}

// Whether a source formula has a timed operator.
bool has_timed_operator(BaseNodeWalker* codes, node_ptr expr) {
  return find_in_expr(codes, expr, [&](node_ptr n) { return is_timed_operator(n) ? 1 : 0; });
}

} // namespace

bool untime_nests_timed_operators(BaseNodeWalker_ptr codes, node_ptr expr) {
  // The inner search starts at the operands, so the outer operator does not count as nested in
  // itself. F[0, 3] X~ p answers true, F[0, 3] p & F[0, 2] q answers false because neither
  // operator contains the other.
  return find_in_expr(codes, expr, [&](node_ptr n) {
    if (!is_timed_operator(n)) return 0;
    const int code = children_code(codes, n);
    const int k = node_get_type(n);
    // a range is no operand
    const bool ranged = k == OP_GLOBAL || k == OP_FUTURE || k == OP_HISTORICAL || k == OP_ONCE ||
                        k == BOUNDED_UNTIL || k == BOUNDED_SINCE;
    node_ptr first = (code & 1) ? car(n) : Nil;
    node_ptr second = (code & 2) && !ranged ? cdr(n) : Nil;
    return has_timed_operator(codes, first) || has_timed_operator(codes, second) ? 1 : 0;
  });
}

bool has_clock_subexpr(TranslateUntime_ptr translator, node_ptr expr) {
  TesselEnv_ptr env = translator->environment;
  TypeChecker_ptr tc = SymbTable_get_type_checker(TesselEnv_symb_table(env));
  SymbType_ptr clock = SymbTablePkg_clock_type(env);
  BaseNodeWalker codes(env, "has_clock_subexpr");
  return find_in_expr(&codes, expr, [&](node_ptr n) {
    const int k = node_get_type(n);
    if (k == TIME_UNTIL || k == TIME_SINCE || k == TIME) return 1;
    const bool leaf = k == DOT || k == ATOM || k == ARRAY || children_code(&codes, n) == 0;
    // Leaves are judged by the type checker and not entered, so a dotted name or an array access
    // is typed as one unit instead of piece by piece. Numbers are settled without asking.
    if (k == K_KIND || leaf)
      return k != NUMBER && TypeChecker_find_type_in_expr(tc, n, Nil, clock) != Nil ? 1 : -1;
    return 0;
  });
}

bool is_numeric_constant(TesselEnv_ptr env, node_ptr expr) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  // Two attempts are made: first to evaluate the expression to a number, then to follow a chain of
  // definitions and look at the kind of node it ends in. An expression that resolves to nothing is
  // no constant.
  if (CompileFlatten_resolve_number(st, expr, Nil) != Nil) return true;
  node_ptr r = CompileFlatten_resolve_define_chains(st, expr, Nil);
  if (r == Nil) return false;
  const int k = node_get_type(r);
  return k == NUMBER || k == NUMBER_UNSIGNED_WORD || k == NUMBER_SIGNED_WORD || k == NUMBER_FRAC ||
         k == NUMBER_REAL || k == NUMBER_EXP;
}

bool is_convex(TranslateUntime_ptr translator, node_ptr expr) {
  TesselEnv_ptr env = translator->environment;
  BaseNodeWalker codes(env, "is_convex");
  // A node that is no part of a conjunction of linear comparisons.
  return !find_in_expr(&codes, expr, [&](node_ptr n) {
    switch (node_get_type(n)) {
    case ARRAY:
    case DOT:
    case ATOM:
    case FALSEEXP:
    case TRUEEXP:
    case NUMBER:
    case NUMBER_BIG:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case TIME:
      return -1;
    case AND:
    // NOTEQUAL is left to the default case: x != 3 cuts the line into two separate pieces, which
    // is not a convex set.
    case EQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case PLUS:
    case MINUS:
      return 0;
    case TIMES:
      // A product is rejected only if neither factor is constant and a clock is involved. With a
      // clock c and a variable d, 2 * c <= 5 is accepted and c * d <= 5 is not.
      return !is_numeric_constant(env, car(n)) && !is_numeric_constant(env, cdr(n)) &&
                     has_clock_subexpr(translator, n)
                 ? 1
                 : 0;
    default:
      return 1;
    }
  });
}
