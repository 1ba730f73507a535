// The typing rules of the timed node types, their violation messages and
// operator texts, the type-in-expression search over them, and the swap of
// the extended walkers for the timed ones.
#include "caldra/core/time/walker/TimedChecker.h"

#include "caldra/core/compile/CaldraTheory.h"

#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

// Types the timed nodes and words their violations, leaving other nodes to the extended walkers
// that the classes derive from. An expression check looks in the type checker's memo under the
// expression and its context, runs a rule on a miss and stores the result there. A rule sends each
// violation to the checker's handler, whose answer decides between the error type and a fallback
// type. The type search keeps its own memo, valid for one searched type at a time. Registration
// finds the extended walkers by name, so they must be registered before the init functions run if
// they are to be replaced.
constexpr int kExprFirst = TESSEL_EXPR_SYMBOL_FIRST;
constexpr int kLast = AT_LAST;

// Null counts as an error too, so a rule can test a child's result once and then query its type
// without a null test.
bool is_err(SymbType_ptr t) {
  return t == nullptr || SymbType_is_error(t);
}

// Domain 2 is the one the rules below treat as discrete. Domain 3 is timed as well, but does not
// restrict time bounds to integers.
bool is_timed_model(TesselEnv_ptr env) {
  const int d = Caldra_time_domain(env);
  return d == 2 || d == 3;
}

// These kinds are taken over in a timed model only. In an untimed one check_expression leaves them
// to the extended checker, and rule_bounded does not run.
bool is_bounded_temporal(int kind) {
  return kind == BOUNDED_SINCE || kind == BOUNDED_UNTIL || kind == OP_GLOBAL || kind == OP_FUTURE ||
         kind == OP_HISTORICAL || kind == OP_ONCE;
}

// Kinds whose operand violations TimedCheckerExpr::viol_handler words itself. MOD and the bounded
// temporal operators are absent, so their messages come from the extended checker although their
// rules are here.
bool is_timed_operand_kind(node_ptr e) {
  if (e == Nil) return false;
  switch (node_get_type(e)) {
  case CLOCK:
  case TIME:
  case TIME_UNTIL:
  case TIME_SINCE:
  case OP_TIMED_NEXT:
  case OP_TIMED_PREC:
    return true;
  default:
    return false;
  }
}

// The same expression can have different types in different contexts, so the context is part of
// the memo key. With a Nil context the expression is its own key, which is why the handlers accept
// both shapes and strip a CONTEXT node when they find one.
node_ptr key_of(TesselEnv_ptr env, node_ptr expr, node_ptr context) {
  return context == Nil ? expr : NodeMgr_find_node(TesselEnv_nodes(env), CONTEXT, context, expr);
}

// Chooses the code for a wrong operand type, so that the handler can treat a backward-compatible
// type differently from a plain mismatch.
TypeSystemViolation code_of(SymbType_ptr t) {
  return SymbType_is_back_comp(t) ? TC_VIOLATION_TYPE_BACK_COMP : TC_VIOLATION_TYPE_MANDATORY;
}

// What a timed rule needs.
struct Rule {
  // A Rule lives for one check_expression call and owns none of these pointers.
  CheckerBase_ptr self;
  TypeChecker_ptr tc;
  SymbType_ptr error;
  SymbType_ptr clock;

  explicit Rule(CheckerBase_ptr checker)
      : self(checker), tc(checker_base_get_type_checker(checker)),
        error(SymbTablePkg_error_type(checker->environment)),
        clock(SymbTablePkg_clock_type(checker->environment)) {}

  // A node this walker handles is checked directly, and any other goes through the type checker.
  // Nil takes the second way, so that NodeWalker_can_handle is not asked about it.
  SymbType_ptr child(node_ptr n, node_ptr context) const {
    if (n != Nil && NodeWalker_can_handle(self, n)) return self->check_expression(n, context);
    return type_checker_check_expression(tc, n, context);
  }
  // The fallback, or the error type when the handler calls it an error.
  SymbType_ptr violation(int v, node_ptr key, SymbType_ptr fallback) const {
    // When the handler returns false the violation is tolerated and the parent goes on with the
    // fallback. A tolerated operand of time_until, for example, still gives the clock type.
    return checker_base_manage_violation(self, static_cast<TypeSystemViolation>(v), key) ? error
                                                                                         : fallback;
  }
};

bool is_number_type(SymbType_ptr t) {
  return !is_err(t) &&
         (SymbType_is_integer(t) || SymbType_is_real(t) || SymbType_is_pure_int_enum(t));
}

// Unlike is_number_type this leaves reals out, as needed for the ends of a discrete bound and for
// the integer operand of MOD.
bool is_integer_type(SymbType_ptr t) {
  return !is_err(t) && (SymbType_is_integer(t) || SymbType_is_pure_int_enum(t));
}

// One end of a time bound: a number type that depends on no state, next or
// input variable (frozen variables and constants are allowed).
bool valid_end(const Rule& r, node_ptr end, node_ptr ctx, bool discrete) {
  if (end == Nil) return false;
  // Infinity is accepted before it is typed, so even the discrete domain allows it, although it
  // would have to pass the integer test otherwise.
  if (node_get_type(end) == PLUS_INFINITY) return true;
  SymbType_ptr t = r.child(end, ctx);
  if (!is_number_type(t)) return false;
  // An end of 0.5 is refused in domain 2 and passes in domain 3, while 3 passes in both.
  if (discrete && !is_integer_type(t)) return false;
  SymbTable_ptr st = TypeChecker_get_symb_table(r.tc);
  // Dependencies are asked for only once the end is known to have a number type. The set is
  // released here, so its emptiness has to be read first.
  Set_t deps =
      Formula_GetDependenciesByType(st, end, ctx, VFT_CURRENT | VFT_NEXT | VFT_INPUT, false);
  const bool free = Set_IsEmpty(deps);
  Set_ReleaseSet(deps);
  return free;
}

// The operand's type is also the type of the whole expression. It is computed before the bound is
// looked at, so an ill-typed operand returns the error type with no report about the range.
SymbType_ptr rule_bounded(const Rule& r, node_ptr expr, node_ptr ctx, node_ptr key) {
  SymbType_ptr p = r.child(car(expr), ctx);
  if (is_err(p)) return r.error;
  node_ptr bound = cdr(expr);
  // A temporal operator written without a bound has Nil here and skips the range test.
  if (bound != Nil && node_get_type(bound) == TWODOTS) {
    const bool discrete = Caldra_time_domain(r.self->environment) == 2;
    // The test stops at the first bad end, so a bound with two bad ends gives one violation. If
    // the handler tolerates it, control goes on to the operand test below, which can report a
    // second violation for the same key.
    if (!valid_end(r, car(bound), ctx, discrete) || !valid_end(r, cdr(bound), ctx, discrete)) {
      if (checker_base_manage_violation(r.self, TC_VIOLATION_INVALID_RANGE, key)) return r.error;
    }
  }
  if (!SymbType_is_boolean(p)) return r.violation(code_of(p), key, p);
  return p;
}

SymbType_ptr rule_mod(const Rule& r, node_ptr expr, node_ptr ctx, node_ptr key) {
  SymbType_ptr p = r.child(car(expr), ctx);
  SymbType_ptr q = r.child(cdr(expr), ctx);
  if (is_err(p) || is_err(q)) return r.error;
  const bool discrete = Caldra_time_domain(r.self->environment) == 2;
  // The clock may stand on either side. In domain 2 a clock modulo 4 is an integer, while in
  // domain 3 the same expression falls through to the violation.
  if (discrete && ((SymbType_is_clock(p) && is_integer_type(q)) ||
                   (SymbType_is_clock(q) && is_integer_type(p))))
    return SymbTablePkg_integer_type(r.self->environment);
  // The backward-compatibility code needs both operands to be of that sort. One such operand
  // beside an ordinary type is a mandatory violation.
  const bool both_back = SymbType_is_back_comp(p) && SymbType_is_back_comp(q);
  // The fallback is the error type itself, so the result is an error whatever the handler answers.
  return r.violation(both_back ? TC_VIOLATION_TYPE_BACK_COMP : TC_VIOLATION_TYPE_MANDATORY, key,
                     r.error);
}

SymbType_ptr rule_time_distance(const Rule& r, node_ptr expr, node_ptr ctx, node_ptr key) {
  SymbType_ptr p = r.child(car(expr), ctx);
  if (is_err(p)) return r.error;
  // The model is tested before the operand's type, so time_until over an integer in an untimed
  // model reports the model and not the operand.
  if (!is_timed_model(r.self->environment))
    return r.violation(TIMED_VIOLATION_UNTIMED_MODEL, key, r.clock);
  if (SymbType_is_boolean(p)) return r.clock;
  return r.violation(code_of(p), key, r.clock);
}

// The result has the operand's type, not the clock type as in rule_time_distance. That type is
// also the fallback for both violations, so a tolerated one leaves the parent with what the
// operand really is.
SymbType_ptr rule_timed_step(const Rule& r, node_ptr expr, node_ptr ctx, node_ptr key) {
  SymbType_ptr p = r.child(car(expr), ctx);
  if (is_err(p)) return r.error;
  if (!is_timed_model(r.self->environment))
    return r.violation(TIMED_VIOLATION_UNTIMED_MODEL, key, p);
  if (!SymbType_is_boolean(p)) return r.violation(code_of(p), key, p);
  return p;
}

// The header and the text of violations 19 and 20, always errors.
bool report_timed_violation(CheckerBase_ptr self, int violation, node_ptr expr) {
  // The key may be a CONTEXT pair, and the message shows the bare expression.
  node_ptr e = expr != Nil && node_get_type(expr) == CONTEXT ? cdr(expr) : expr;
  TesselEnv_ptr env = self->environment;
  TypeChecker_ptr tc = checker_base_get_type_checker(self);
  // This path does not call checker_base_violation_start, so a violation cannot be passed over or
  // turned into a warning there.
  type_checker_print_error_message(tc, e, true);
  type_checker_message(tc, "%s",
                       violation == TIMED_VIOLATION_UNTIMED_MODEL
                           ? "illegal expression in untimed model: '"
                           : "invalid usage of `time_until`, `time_since` in '");
  print_node(TesselEnv_wff_printer(env), type_checker_message_file(tc), e);
  type_checker_message(tc, "%s", "'\n");
  return true;
}

bool is_operand_violation(int v) {
  return v == TC_VIOLATION_TYPE_MANDATORY || v == TC_VIOLATION_TYPE_BACK_COMP ||
         v == TC_VIOLATION_TYPE_WARNING;
}

void replace_walker(MasterNodeWalker_ptr master, const char* old_name, NodeWalker_ptr walker) {
  // Unregistering hands the walker back to the caller, which must destroy it. It comes before the
  // registration so that the two walkers never claim the same node kinds together. If the name is
  // not found, the new walker is simply added.
  NodeWalker_ptr old = MasterNodeWalker_unregister_walker(master, old_name);
  if (old != nullptr) NodeWalker_destroy(old);
  MasterNodeWalker_register_walker(master, walker);
}

void remove_walker(MasterNodeWalker_ptr master, const char* name) {
  // A name that is not registered is no error, so a quit that runs twice changes nothing the
  // second time.
  NodeWalker_ptr old = MasterNodeWalker_unregister_walker(master, name);
  if (old != nullptr) NodeWalker_destroy(old);
}

} // namespace

bool TimedTypeSystemViolation_is_valid(int code) {
  return code >= TC_VIOLATION_UNDEF_IDENTIFIER && code <= TIMED_VIOLATION_TIME_UNTIL;
}

// ---- Expression checker ----------------------------------------------------

TimedCheckerExpr::TimedCheckerExpr(TesselEnv_ptr env)
    : CaldraCheckerExpr(env, TIMED_CHECKER_EXPR_NAME, kExprFirst, kLast - kExprFirst + 1) {}

Object_ptr TimedCheckerExpr::copy() const {
  auto* c = new TimedCheckerExpr(this);
  // The constructor that takes the source leaves the checker's state to this call. The caller owns
  // the copy.
  checker_base_copy_aux(this, c);
  return c;
}

SymbType_ptr TimedCheckerExpr::check_expression(node_ptr expr, node_ptr context) {
  if (expr == Nil) return CaldraCheckerExpr::check_expression(expr, context);
  const int kind = node_get_type(expr);
  // The time domain decides who types a bounded operator, whereas the kinds listed below belong to
  // this walker in each domain.
  const bool bounded = is_bounded_temporal(kind) && is_timed_model(environment);
  const bool own = bounded || kind == CLOCK || kind == TIME || kind == TIME_UNTIL ||
                   kind == TIME_SINCE || kind == OP_TIMED_NEXT || kind == OP_TIMED_PREC ||
                   kind == MOD;
  if (!own) return CaldraCheckerExpr::check_expression(expr, context);
  TypeChecker_ptr tc = checker_base_get_type_checker(this);
  node_ptr key = key_of(environment, expr, context);
  SymbType_ptr memo = tc_lookup_expr_type(tc, key);
  // A hit returns without running the rule, so its violation is not reported a second time.
  if (memo != nullptr) return memo;
  Rule r(this);
  if (kind == MOD) {
    // Only a clock operand makes MOD a timed rule.
    SymbType_ptr p = r.child(car(expr), context);
    // Both operands are typed before the choice is made. A MOD without a clock, or with an
    // ill-typed operand, goes to the extended checker, and nothing has been stored under the key
    // by then.
    SymbType_ptr q = r.child(cdr(expr), context);
    if (is_err(p) || is_err(q) || (!SymbType_is_clock(p) && !SymbType_is_clock(q)))
      return CaldraCheckerExpr::check_expression(expr, context);
  }
  SymbType_ptr result = nullptr;
  switch (kind) {
  // Neither node has an operand to check, and the time domain is not consulted.
  case CLOCK:
  case TIME:
    result = r.clock;
    break;
  case MOD:
    result = rule_mod(r, expr, context, key);
    break;
  case TIME_UNTIL:
  case TIME_SINCE:
    result = rule_time_distance(r, expr, context, key);
    break;
  case OP_TIMED_NEXT:
  case OP_TIMED_PREC:
    result = rule_timed_step(r, expr, context, key);
    break;
  // Only the bounded temporal kinds get here, since the cases above cover the other kinds that
  // pass the ownership test.
  default:
    result = rule_bounded(r, expr, context, key);
    break;
  }
  // The error type is stored like any other result, so an ill-typed node shared by several parents
  // is reported once.
  tc_set_expression_type(tc, key, result);
  return result;
}

bool TimedCheckerExpr::viol_handler(TypeSystemViolation violation, node_ptr expr) {
  // These two codes lie outside the framework's own range, so they are caught before the extended
  // handler can see them.
  if (violation == TIMED_VIOLATION_UNTIMED_MODEL || violation == TIMED_VIOLATION_TIME_UNTIL)
    return report_timed_violation(this, violation, expr);
  node_ptr inner = expr != Nil && node_get_type(expr) == CONTEXT ? cdr(expr) : expr;
  if (!is_operand_violation(violation) || !is_timed_operand_kind(inner))
    return CaldraCheckerExpr::viol_handler(violation, expr);
  CheckerViolation v;
  // False means that this violation is to be passed over: nothing is printed and the rule
  // continues with its fallback.
  if (!checker_base_violation_start(this, violation, expr, &v)) return false;
  TypeChecker_ptr tc = checker_base_get_type_checker(this);
  FILE* err = type_checker_message_file(tc);
  type_checker_message(tc, "%s", v.is_error ? "illegal " : "potentially incorrect ");
  // CLOCK and TIME have no operand, so the node itself is printed. The other kinds print their
  // operator and the type of their single operand, looked up in the context of the violation.
  switch (node_get_type(v.expr)) {
  case CLOCK:
  case TIME:
    print_node(TesselEnv_sexp_printer(environment), err, v.expr);
    type_checker_message(tc, "%s", "\n");
    break;
  default:
    type_checker_message(tc, "%s",
                         node_get_type(v.expr) == TIME_UNTIL || node_get_type(v.expr) == TIME_SINCE
                             ? "operand type of \""
                             : "operand types of \"");
    checker_base_print_operator(this, err, v.expr);
    type_checker_message(tc, "%s", "\" : ");
    checker_base_print_type(this, err, car(v.expr), v.context);
    type_checker_message(tc, "%s", "\n");
    break;
  }
  // Rule::violation reads this value: a warning returns false, and the expression keeps a usable
  // type.
  return v.is_error;
}

void TimedCheckerExpr::print_operator(FILE* file, node_ptr expr) {
  const char* text = nullptr;
  // Nil has no type to read, so it is given 0 and goes to the extended printer.
  switch (expr == Nil ? 0 : node_get_type(expr)) {
  case CLOCK:
    text = "(CLOCK)";
    break;
  case TIME:
    text = "(TIME)";
    break;
  case TIME_UNTIL:
    text = "time_until";
    break;
  case TIME_SINCE:
    text = "time_since";
    break;
  case OP_TIMED_NEXT:
    text = "X~";
    break;
  case OP_TIMED_PREC:
    text = "Y~";
    break;
  default:
    CaldraCheckerExpr::print_operator(file, expr);
    return;
  }
  std::fputs(text, file);
}

TimedCheckerExpr_ptr TimedCheckerExpr_create(TesselEnv_ptr env) {
  return new TimedCheckerExpr(env);
}

void TimedCheckerExpr_destroy(TimedCheckerExpr_ptr self) {
  NodeWalker_destroy(self);
}

// ---- Statement checker -----------------------------------------------------

TimedCheckerStatement::TimedCheckerStatement(TesselEnv_ptr env)
    : CaldraCheckerStatement(env, TIMED_CHECKER_STATEMENT_NAME, TESSEL_CORE_SYMBOL_FIRST,
                             TESSEL_STATEMENTS_SYMBOL_LAST - TESSEL_CORE_SYMBOL_FIRST) {}

Object_ptr TimedCheckerStatement::copy() const {
  auto* c = new TimedCheckerStatement(this);
  checker_base_copy_aux(this, c);
  // This flag is copied in addition to what the shared helper brings over, so that a copy taken in
  // the middle of a check keeps its position.
  c->inside_attime = inside_attime;
  return c;
}

SymbType_ptr TimedCheckerStatement::check_expression(node_ptr expr, node_ptr context) {
  // The type of TIME is fixed, so it is answered without the memo.
  if (expr != Nil && node_get_type(expr) == TIME) return SymbTablePkg_clock_type(environment);
  if (expr == Nil || node_get_type(expr) != URGENT)
    return CaldraCheckerStatement::check_expression(expr, context);
  TypeChecker_ptr tc = checker_base_get_type_checker(this);
  node_ptr key = key_of(environment, expr, context);
  SymbType_ptr memo = tc_lookup_expr_type(tc, key);
  if (memo != nullptr) return memo;
  Rule r(this);
  // URGENT takes a boolean or a statement and has the type of its operand. Another type is a
  // violation, with that type as the fallback.
  SymbType_ptr t = r.child(car(expr), context);
  SymbType_ptr result = t;
  if (is_err(t))
    result = r.error;
  else if (!SymbType_is_boolean(t) && !SymbType_is_statement(t))
    result = r.violation(code_of(t), key, t);
  tc_set_expression_type(tc, key, result);
  return result;
}

bool TimedCheckerStatement::viol_handler(TypeSystemViolation violation, node_ptr expr) {
  node_ptr inner = expr != Nil && node_get_type(expr) == CONTEXT ? cdr(expr) : expr;
  if (!is_operand_violation(violation) || inner == Nil || node_get_type(inner) != URGENT)
    return CaldraCheckerStatement::viol_handler(violation, expr);
  CheckerViolation v;
  if (!checker_base_violation_start(this, violation, expr, &v)) return false;
  TypeChecker_ptr tc = checker_base_get_type_checker(this);
  FILE* err = type_checker_message_file(tc);
  type_checker_message(tc, "%s", v.is_error ? "illegal " : "potentially incorrect ");
  type_checker_message(tc, "%s", "type of ");
  // An integer operand gives "illegal type of URGENT expression : " followed by the printed type.
  print_operator(err, v.expr);
  type_checker_message(tc, "%s", " expression : ");
  checker_base_print_type(this, err, car(v.expr), v.context);
  type_checker_message(tc, "%s", "\n");
  return v.is_error;
}

void TimedCheckerStatement::print_operator(FILE* file, node_ptr expr) {
  if (expr != Nil && node_get_type(expr) == URGENT) {
    std::fputs("URGENT", file);
    return;
  }
  CaldraCheckerStatement::print_operator(file, expr);
}

TimedCheckerStatement_ptr TimedCheckerStatement_create(TesselEnv_ptr env) {
  return new TimedCheckerStatement(env);
}

void TimedCheckerStatement_destroy(TimedCheckerStatement_ptr self) {
  NodeWalker_destroy(self);
}

// ---- Type-in-expression walker ---------------------------------------------

TimedTypeInExpr::TimedTypeInExpr(TypeChecker_ptr type_checker)
    : CaldraTypeInExpr(type_checker->environment, type_checker, TIMED_TYPE_IN_EXPR_NAME,
                       TESSEL_CORE_SYMBOL_FIRST, kLast - TESSEL_CORE_SYMBOL_FIRST + 1, true) {}

Object_ptr TimedTypeInExpr::copy() const {
  auto* c = new TimedTypeInExpr(this);
  caldra_type_in_expr_copy_aux(this, c);
  return c;
}

node_ptr TimedTypeInExpr::find_type_in_expr(node_ptr expr, node_ptr context, SymbType_ptr type) {
  if (expr == Nil) return Nil;
  const int kind = node_get_type(expr);
  if (kind != CLOCK && kind != TIME && kind != TIME_UNTIL && kind != TIME_SINCE)
    return CaldraTypeInExpr::find_type_in_expr(expr, context, type);
  // The memo's keys do not include the searched type, so answers for another type must be dropped
  // first. Searching for a null type clears it at each call.
  if (last_type == nullptr || type == nullptr || !SymbType_equals(type, last_type)) {
    clear_assoc(memo);
    last_type = type;
  }
  node_ptr key = key_of(environment, expr, context);
  // Nil means that the key has not been searched yet. A search that found nothing is stored as the
  // marker, which is turned back into Nil here.
  node_ptr hit = find_assoc(memo, key);
  if (hit != Nil) return type_in_expr_core_is_marker(this, hit) ? Nil : hit;
  SymbType_ptr own = type_checker_check_expression(type_checker, expr, context);
  node_ptr found = Nil;
  // The outermost match wins: the operand is searched only if the expression itself does not have
  // the type.
  if (!is_err(own) && type != nullptr && SymbType_equals(own, type)) {
    found = expr;
  } else if (kind == TIME_UNTIL || kind == TIME_SINCE) {
    // The operand is searched in the same context, by this walker if it can handle the node and
    // through the type checker otherwise.
    node_ptr sub = car(expr);
    if (sub != Nil && NodeWalker_can_handle(this, sub))
      found = find_type_in_expr(sub, context, type);
    else if (sub != Nil)
      found = TypeChecker_find_type_in_expr(type_checker, sub, context, type);
  }
  insert_assoc(memo, key, found != Nil ? found : marker);
  return found;
}

TimedTypeInExpr_ptr TimedTypeInExpr_create(TypeChecker_ptr type_checker) {
  return new TimedTypeInExpr(type_checker);
}

void TimedTypeInExpr_destroy(TimedTypeInExpr_ptr self) {
  NodeWalker_destroy(self);
}

// ---- Packages --------------------------------------------------------------

void TimedCheckerPkg_register_walkers(TypeChecker_ptr type_checker) {
  TesselEnv_ptr env = type_checker->environment;
  replace_walker(MASTER_NODE_WALKER(type_checker), CALDRA_CHECKER_EXPR_NAME,
                 NODE_WALKER(TimedCheckerExpr_create(env)));
  replace_walker(MASTER_NODE_WALKER(type_checker), CALDRA_CHECKER_STATEMENT_NAME,
                 NODE_WALKER(TimedCheckerStatement_create(env)));
}

void TimedCheckerPkg_init(TesselEnv_ptr env) {
  TimedCheckerPkg_register_walkers(SymbTable_get_type_checker(TesselEnv_symb_table(env)));
}

void TimedCheckerPkg_quit(TesselEnv_ptr env) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  // The walkers live inside the symbol table's type checker, so without a table there is nothing
  // to remove. The extended walkers are not put back.
  if (st == nullptr) return;
  remove_walker(MASTER_NODE_WALKER(SymbTable_get_type_checker(st)), TIMED_CHECKER_EXPR_NAME);
  remove_walker(MASTER_NODE_WALKER(SymbTable_get_type_checker(st)), TIMED_CHECKER_STATEMENT_NAME);
}

void TimedTypeInExprWalkerPkg_register_walkers(TypeChecker_ptr type_checker) {
  replace_walker(type_checker_get_type_in_expr_walkers(type_checker), CALDRA_TYPE_IN_EXPR_NAME,
                 NODE_WALKER(TimedTypeInExpr_create(type_checker)));
}

void TimedTypeInExprWalkerPkg_init(TesselEnv_ptr env) {
  TimedTypeInExprWalkerPkg_register_walkers(SymbTable_get_type_checker(TesselEnv_symb_table(env)));
}

void TimedTypeInExprWalkerPkg_quit(TesselEnv_ptr env) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  if (st == nullptr) return;
  remove_walker(type_checker_get_type_in_expr_walkers(SymbTable_get_type_checker(st)),
                TIMED_TYPE_IN_EXPR_NAME);
}

void TimedTypeCheckingPkg_init(TesselEnv_ptr env) {
  TimedCheckerPkg_init(env);
  TimedTypeInExprWalkerPkg_init(env);
}

void TimedTypeCheckingPkg_quit(TesselEnv_ptr env) {
  // Undoes the two starts in reverse order.
  TimedTypeInExprWalkerPkg_quit(env);
  TimedCheckerPkg_quit(env);
}
