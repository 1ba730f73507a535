// The typing rules of the extended kinds, their violation messages and
// operator texts, the type-in-expression search over them, and the swap of
// the framework's core walkers for the extended ones.
#include "caldra/core/compile/CaldraChecker.h"

#include "caldra/core/compile/CaldraNesting.h"

#include "tessel/core/compile/symb_table/NFunction.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

// First and last node kinds of the extended checker's range, both inclusive, which is why the
// counts computed from kLast add 1.
constexpr int kExprFirst = TESSEL_EXPR_SYMBOL_FIRST;
constexpr int kLast = AT_LAST;

bool is_err(SymbType_ptr t) {
  return t == nullptr || SymbType_is_error(t);
}

bool is_sampling(node_ptr e) {
  return e != Nil && (node_get_type(e) == AT_NEXT || node_get_type(e) == AT_LAST);
}

// Memo and violation key of an expression. The same node can have different types in different
// contexts, so a non-Nil context is wrapped around it as CONTEXT(context, expr); the violation
// handler unwraps it again with cdr.
node_ptr key_of(TesselEnv_ptr env, node_ptr expr, node_ptr context) {
  return context == Nil ? expr : NodeMgr_find_node(TesselEnv_nodes(env), CONTEXT, context, expr);
}

// What a rule of the extended kinds needs.
struct Rule {
  // The checker whose rules are running. It may be a derived one, so operands and violations go
  // through it and not through a fixed class.
  CheckerBase_ptr self;
  TypeChecker_ptr tc;
  SymbType_ptr error;

  explicit Rule(CheckerBase_ptr checker)
      : self(checker), tc(checker_base_get_type_checker(checker)),
        error(SymbTablePkg_error_type(checker->environment)) {}

  // An operand: by this checker when it lies in its range (derived checkers
  // see their own rules), else by the type checker.
  SymbType_ptr child(node_ptr n, node_ptr context) const {
    // check_expression is virtual, so a nested operand comes back to the most derived checker
    // instead of being typed by the rules of this class alone.
    if (NodeWalker_can_handle(self, n)) return self->check_expression(n, context);
    return type_checker_check_expression(tc, n, context);
  }
  // Reports a violation and picks the type to go on with: the error type when the handler says it
  // is an error, else the fallback, so that a mere warning does not spoil the enclosing
  // expression.
  SymbType_ptr violation(TypeSystemViolation v, node_ptr key, SymbType_ptr fallback) const {
    return checker_base_manage_violation(self, v, key) ? error : fallback;
  }
};

// Picks the violation code from the offending type: a backward-compatibility type gets its own
// code, so the handler can grade it apart from a mandatory violation.
TypeSystemViolation code_of(SymbType_ptr t) {
  return SymbType_is_back_comp(t) ? TC_VIOLATION_TYPE_BACK_COMP : TC_VIOLATION_TYPE_MANDATORY;
}

// Types FLOOR as integer when its operand has infinite precision. With a boolean operand a
// violation is raised, and if that is not an error the result is the operand's own type, not
// integer.
SymbType_ptr rule_floor(const Rule& r, node_ptr expr, node_ptr ctx, node_ptr key) {
  SymbType_ptr t = r.child(car(expr), ctx);
  // The operand's failure is passed up without a further violation, so one mistake does not yield
  // a message at each enclosing level.
  if (is_err(t)) return r.error;
  if (!SymbType_is_infinite_precision(t)) return r.violation(code_of(t), key, t);
  return SymbTablePkg_integer_type(r.self->environment);
}

// Types AT_NEXT and AT_LAST: car is the sampled expression and cdr the condition. The result has
// the type of the sampled expression, and only the condition has to be boolean.
SymbType_ptr rule_sampling(const Rule& r, node_ptr expr, node_ptr ctx, node_ptr key) {
  SymbType_ptr sampled = r.child(car(expr), ctx);
  // Both operands are checked before either result is tested, so errors in the condition are found
  // even when the sampled expression is already wrong.
  SymbType_ptr cond = r.child(cdr(expr), ctx);
  if (is_err(sampled) || is_err(cond)) return r.error;
  if (!SymbType_is_boolean(cond)) return r.violation(code_of(cond), key, sampled);
  return sampled;
}

// The function type of the applied name, or null after a violation (the
// error type then stands for the application).
SymbType_ptr applied_type(const Rule& r, node_ptr name, node_ptr ctx, node_ptr key,
                          bool* reported) {
  SymbTable_ptr st = TypeChecker_get_symb_table(r.tc);
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, name, ctx);
  node_ptr resolved = ResolveSymbol_get_resolved_name(rs);
  SymbType_ptr t = nullptr;
  // A formal parameter is replaced by its actual, which is then typed in the context held in
  // actual_ctx after the call; ctx itself stays as the context of the application.
  if (!ResolveSymbol_is_error(rs) && ResolveSymbol_is_parameter(rs)) {
    node_ptr actual_ctx = ctx;
    node_ptr actual = ResolveSymbol_follow_parameter(st, resolved, actual_ctx);
    t = r.child(actual, actual_ctx);
  } else if (!ResolveSymbol_is_error(rs) && ResolveSymbol_is_define(rs)) {
    // A define is typed through its body in the context of the define, since names in the body
    // belong there and not where the application stands.
    t = r.child(SymbTable_get_define_body(st, resolved),
                SymbTable_get_define_context(st, resolved));
  } else {
    t = r.child(name, ctx);
    // Returns with no violation of its own for a plain name that failed its check. A parameter or
    // define that failed goes on to the next test and is reported as a mandatory violation on the
    // application.
    if (is_err(t)) return nullptr;
  }
  if (is_err(t) || !SymbType_is_function(t)) {
    *reported = true;
    (void)checker_base_manage_violation(r.self, TC_VIOLATION_TYPE_MANDATORY, key);
    return nullptr;
  }
  return t;
}

// Types an application by walking its arguments in step with the declared argument types. A wrong
// count or an argument that cannot be converted gives the error type, whatever the handler
// answers; otherwise the result is the declared return type.
SymbType_ptr rule_application(const Rule& r, node_ptr expr, node_ptr ctx, node_ptr key) {
  bool reported = false;
  SymbType_ptr ftype = applied_type(r, car(expr), ctx, key, &reported);
  if (ftype == nullptr) return r.error;
  NFunction_ptr fun = SymbType_get_nfunction_type(ftype);
  const int arity = NFunction_get_args_number(fun);
  NodeList_ptr declared = NFunction_get_args(fun);
  ListIter_ptr it = declared != nullptr ? NodeList_get_first_iter(declared) : nullptr;
  int count = 0;
  for (node_ptr args = cdr(expr); args != Nil; args = cdr(args)) {
    // Tested before the argument is typed, so a surplus argument is never checked. With arity 2,
    // the third argument arrives with count equal to 2 and is reported as a wrong number of
    // parameters.
    if (count >= arity || arity <= 0 || it == nullptr || ListIter_is_end(it)) {
      (void)checker_base_manage_violation(r.self, TC_VIOLATION_PARAMS_NUM_ERROR, key);
      return r.error;
    }
    // The argument list may end in Nil or directly in its last argument: CONS(a, CONS(b, Nil)) and
    // CONS(a, b) both give a and b. The break below ends the loop after a bare last argument,
    // before cdr would descend into that argument.
    node_ptr arg = node_get_type(args) == CONS ? car(args) : args;
    SymbType_ptr t = r.child(arg, ctx);
    if (is_err(t)) return r.error;
    // The declared types are stored in a node list, hence the cast back from the list's element
    // type.
    auto* want = reinterpret_cast<SymbType_ptr>(NodeList_get_elem_at(declared, it));
    // The conversion serves only as a test: null means the argument's type does not fit the
    // declared one, and any other result is dropped.
    if (SymbType_convert_right_to_left(SymbType_make_memory_shared(want), t) == nullptr) {
      (void)checker_base_manage_violation(r.self, TC_VIOLATION_PARAMS_TYPE_ERROR, key);
      return r.error;
    }
    ++count;
    it = ListIter_get_next(it);
    if (node_get_type(args) != CONS) break;
  }
  // Catches too few arguments, which the loop cannot see: one argument for arity 2 leaves count at
  // 1. Too many were already rejected inside the loop.
  if (count != arity) {
    (void)checker_base_manage_violation(r.self, TC_VIOLATION_PARAMS_NUM_ERROR, key);
    return r.error;
  }
  return SymbType_make_memory_shared(NFunction_get_return_type(fun));
}

// Gates the switch in caldra_checker_expr_check_expr, so the two must change together: a kind
// added here without a case there falls into the default and is typed as real.
bool is_extended_kind(int type) {
  switch (type) {
  case INTEGER:
  case REAL:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
  case FLOOR:
  case AT_NEXT:
  case AT_LAST:
  case NFUNCTION:
    return true;
  default:
    return false;
  }
}

} // namespace

// ---- Expression checker ----------------------------------------------------

CaldraCheckerExpr::CaldraCheckerExpr(TesselEnv_ptr env, const char* name, int low, std::size_t num)
    : CheckerCore(env, name, low, num) {}

Object_ptr CaldraCheckerExpr::copy() const {
  auto* c = new CaldraCheckerExpr(this);
  checker_base_copy_aux(this, c);
  return c;
}

// The virtual methods forward to free functions that take a CheckerBase_ptr, so the same rules can
// be run on behalf of another checker.
bool CaldraCheckerExpr::viol_handler(TypeSystemViolation violation, node_ptr expr) {
  return caldra_checker_expr_viol_handler(this, violation, expr);
}

SymbType_ptr CaldraCheckerExpr::check_expression(node_ptr expr, node_ptr context) {
  return caldra_checker_expr_check_expr(this, expr, context);
}

void CaldraCheckerExpr::print_operator(FILE* file, node_ptr expr) {
  caldra_checker_expr_print_operator(this, file, expr);
}

CaldraCheckerExpr_ptr CaldraCheckerExpr_create(TesselEnv_ptr env) {
  return new CaldraCheckerExpr(env, CALDRA_CHECKER_EXPR_NAME, kExprFirst, kLast - kExprFirst + 1);
}

void CaldraCheckerExpr_destroy(CaldraCheckerExpr_ptr self) {
  NodeWalker_destroy(self);
}

// Types the extended kinds and leaves the others to the core checker. Results are kept in the type
// checker under the context key, error types included, so an expression met again in the same
// context is answered from there without repeating its violations.
SymbType_ptr caldra_checker_expr_check_expr(CheckerBase_ptr self, node_ptr expr, node_ptr context) {
  const int type = expr != Nil ? node_get_type(expr) : 0;
  // Nil has no node to read a kind from, so 0 stands in for it.
  if (!is_extended_kind(type)) return checker_core_check_expr(self, expr, context);
  TypeChecker_ptr tc = checker_base_get_type_checker(self);
  node_ptr key = key_of(self->environment, expr, context);
  SymbType_ptr memo = tc_lookup_expr_type(tc, key);
  if (memo != nullptr) return memo;
  // Lives until the function returns, so it spans the recursive operand checks made by the rules.
  // It comes after the memo lookup, since a hit does not recurse.
  CaldraNestingGuard guard(self->environment, expr);
  Rule r(self);
  SymbType_ptr result = nullptr;
  switch (type) {
  case INTEGER:
    result = SymbTablePkg_integer_type(self->environment);
    break;
  case FLOOR:
    result = rule_floor(r, expr, context, key);
    break;
  case AT_NEXT:
  case AT_LAST:
    result = rule_sampling(r, expr, context, key);
    break;
  case NFUNCTION:
    result = rule_application(r, expr, context, key);
    break;
  default: // REAL and the real literals
    result = SymbTablePkg_real_type(self->environment);
    break;
  }
  tc_set_expression_type(tc, key, result);
  return result;
}

// Words the messages for sampling operators with bad operand types and for applying something that
// is not a function; the rest goes to the core handler. The returned flag decides in
// Rule::violation between the error type and the fallback.
bool caldra_checker_expr_viol_handler(CheckerBase_ptr self, TypeSystemViolation violation,
                                      node_ptr expr) {
  // The key may be wrapped in CONTEXT, so it is unwrapped to look at the operator. The unmodified
  // expr is what is passed on, because the context is still needed there.
  node_ptr inner = expr != Nil && node_get_type(expr) == CONTEXT ? cdr(expr) : expr;
  const bool operand_types = violation == TC_VIOLATION_TYPE_MANDATORY ||
                             violation == TC_VIOLATION_TYPE_BACK_COMP ||
                             violation == TC_VIOLATION_TYPE_WARNING;
  const bool sampling = operand_types && is_sampling(inner);
  // Only the mandatory code means "not a function" here. Wrong parameter counts or types on an
  // NFUNCTION node have their own codes and go to the core handler.
  const bool not_a_function =
      violation == TC_VIOLATION_TYPE_MANDATORY && inner != Nil && node_get_type(inner) == NFUNCTION;
  if (!sampling && !not_a_function) return checker_core_viol_handler(self, violation, expr);

  CheckerViolation v;
  // A false result ends the handling with nothing printed, and the violation does not count as an
  // error. Otherwise v holds the expression, its context and the severity used below.
  if (!checker_base_violation_start(self, violation, expr, &v)) return false;
  TesselEnv_ptr env = self->environment;
  TypeChecker_ptr tc = checker_base_get_type_checker(self);
  FILE* err = type_checker_message_file(tc);
  if (not_a_function) {
    type_checker_message(tc, "%s", "illegal application of '");
    print_node(TesselEnv_wff_printer(env), err, car(v.expr));
    type_checker_message(tc, "%s", "': not a function\n");
    return v.is_error;
  }
  type_checker_message(tc, "%s", v.is_error ? "illegal " : "potentially incorrect ");
  type_checker_message(tc, "%s", "operand types of \"");
  checker_base_print_operator(self, err, v.expr);
  type_checker_message(tc, "%s", "\" : ");
  checker_base_print_type(self, err, car(v.expr), v.context);
  if (cdr(v.expr) != Nil) {
    type_checker_message(tc, "%s", " and ");
    checker_base_print_type(self, err, cdr(v.expr), v.context);
  }
  type_checker_message(tc, "%s", "\n");
  return v.is_error;
}

void caldra_checker_expr_print_operator(CheckerBase_ptr self, FILE* file, node_ptr expr) {
  if (is_sampling(expr)) {
    // is_sampling has admitted just two kinds, so whatever is not AT_NEXT is AT_LAST.
    std::fputs(node_get_type(expr) == AT_NEXT ? "@F~" : "@O~", file);
    return;
  }
  checker_core_print_operator(self, file, expr);
}

// ---- Statement checker -----------------------------------------------------

CaldraCheckerStatement::CaldraCheckerStatement(TesselEnv_ptr env, const char* name, int low,
                                               std::size_t num)
    : CheckerStatement(env, name, low, num) {}

Object_ptr CaldraCheckerStatement::copy() const {
  auto* c = new CaldraCheckerStatement(this);
  checker_base_copy_aux(this, c);
  // Set by hand after the base copy, so a copy made while the flag is set keeps it.
  c->inside_attime = inside_attime;
  return c;
}

CaldraCheckerStatement_ptr CaldraCheckerStatement_create(TesselEnv_ptr env) {
  return new CaldraCheckerStatement(env, CALDRA_CHECKER_STATEMENT_NAME, TESSEL_CORE_SYMBOL_FIRST,
                                    TESSEL_STATEMENTS_SYMBOL_LAST - TESSEL_CORE_SYMBOL_FIRST);
}

void CaldraCheckerStatement_destroy(CaldraCheckerStatement_ptr self) {
  NodeWalker_destroy(self);
}

SymbType_ptr caldra_checker_statement_check_expr(CheckerBase_ptr self, node_ptr expr,
                                                 node_ptr context) {
  // Adds no rule of its own; the statement checker of the framework does the work, with self
  // passed along.
  return checker_statement_check_expr(self, expr, context);
}

bool caldra_checker_statement_viol_handler(CheckerBase_ptr self, TypeSystemViolation violation,
                                           node_ptr expr) {
  return checker_statement_viol_handler(self, violation, expr);
}

void caldra_checker_statement_print_operator(CheckerBase_ptr self, FILE* file, node_ptr expr) {
  checker_statement_print_operator(self, file, expr);
}

// ---- Type-in-expression walker ---------------------------------------------

CaldraTypeInExpr::CaldraTypeInExpr(TesselEnv_ptr env, TypeChecker_ptr type_checker,
                                   const char* name, int low, std::size_t num, bool handle_null)
    : TypeInExprCore(env, type_checker, name, low, num, handle_null) {}

Object_ptr CaldraTypeInExpr::copy() const {
  auto* c = new CaldraTypeInExpr(this);
  caldra_type_in_expr_copy_aux(this, c);
  return c;
}

node_ptr CaldraTypeInExpr::find_type_in_expr(node_ptr expr, node_ptr context, SymbType_ptr type) {
  return caldra_type_in_expr_find_type_in_expr(this, expr, context, type);
}

CaldraTypeInExpr_ptr CaldraTypeInExpr_create(TypeChecker_ptr type_checker) {
  // The range starts at the core symbols, lower than that of the expression checker, because this
  // one walker replaces the whole core search.
  return new CaldraTypeInExpr(type_checker->environment, type_checker, CALDRA_TYPE_IN_EXPR_NAME,
                              TESSEL_CORE_SYMBOL_FIRST, kLast - TESSEL_CORE_SYMBOL_FIRST + 1, true);
}

void CaldraTypeInExpr_destroy(CaldraTypeInExpr_ptr self) {
  NodeWalker_destroy(self);
}

void caldra_type_in_expr_copy_aux(const CaldraTypeInExpr* self, CaldraTypeInExpr_ptr copy) {
  type_in_expr_core_copy_aux(self, copy);
}

// Returns the outermost subexpression whose type equals the given one, or Nil. For FLOOR of a real
// x and the type real, the whole is integer and does not match, so the search goes into the
// operand and returns x.
node_ptr caldra_type_in_expr_find_type_in_expr(CaldraTypeInExpr_ptr self, node_ptr expr,
                                               node_ptr context, SymbType_ptr type) {
  if (expr == Nil) return Nil;
  const int kind = node_get_type(expr);
  // Other kinds go to the core search by a qualified call; a plain virtual call would come
  // straight back here and never end.
  if (kind != PLUS_INFINITY && kind != NFUNCTION && kind != FLOOR && kind != AT_NEXT &&
      kind != AT_LAST)
    return self->TypeInExprCore::find_type_in_expr(expr, context, type);

  // The memo holds answers for one type at a time, as its keys do not include the type. It is
  // emptied when the type changes or either one is null; nested searches for the same non-null
  // type keep it.
  if (self->last_type == nullptr || type == nullptr || !SymbType_equals(type, self->last_type)) {
    clear_assoc(self->memo);
    self->last_type = type;
  }
  node_ptr key = key_of(self->environment, expr, context);
  node_ptr hit = find_assoc(self->memo, key);
  // The marker records a search that found nothing. Nil cannot do so, because it is also what an
  // absent entry gives.
  if (hit != Nil) return type_in_expr_core_is_marker(self, hit) ? Nil : hit;
  CaldraNestingGuard guard(self->environment, expr);

  // Searches an operand through this walker when it can handle the kind, so that derived walkers
  // apply, else through the type checker.
  auto search = [&](node_ptr sub) -> node_ptr {
    if (sub == Nil) return Nil;
    if (NodeWalker_can_handle(self, sub)) return self->find_type_in_expr(sub, context, type);
    return TypeChecker_find_type_in_expr(self->type_checker, sub, context, type);
  };
  node_ptr found = Nil;
  // PLUS_INFINITY is not given to the type checker. With no type of its own and no operands
  // searched, it ends as not found.
  SymbType_ptr own = kind == PLUS_INFINITY
                         ? nullptr
                         : type_checker_check_expression(self->type_checker, expr, context);
  if (own != nullptr && type != nullptr && SymbType_equals(own, type)) {
    found = expr;
  } else if (kind == NFUNCTION) {
    // Only the arguments are searched; the applied name in car is left out.
    found = search(cdr(expr));
  } else if (kind == FLOOR) {
    found = search(car(expr));
  } else if (kind != PLUS_INFINITY) {
    // The sampled expression has precedence, and the condition is searched only when nothing was
    // found there.
    found = search(car(expr));
    if (found == Nil) found = search(cdr(expr));
  }
  insert_assoc(self->memo, key, found != Nil ? found : self->marker);
  return found;
}

// ---- Packages --------------------------------------------------------------

namespace {

// Swaps a walker under its registered name. The old one is detached before it is destroyed, so the
// master does not keep a pointer to a freed walker. If none is returned for the name, the new
// walker is simply added.
void replace_walker(MasterNodeWalker_ptr master, const char* old_name, NodeWalker_ptr walker) {
  NodeWalker_ptr old = MasterNodeWalker_unregister_walker(master, old_name);
  if (old != nullptr) NodeWalker_destroy(old);
  MasterNodeWalker_register_walker(master, walker);
}

} // namespace

void CaldraCheckerPkg_register_walkers(TypeChecker_ptr type_checker) {
  TesselEnv_ptr env = type_checker->environment;
  // The names must match those under which the framework registered its walkers, or the old ones
  // are not found and not removed.
  replace_walker(MASTER_NODE_WALKER(type_checker), "Core SMV Type Checker",
                 NODE_WALKER(CaldraCheckerExpr_create(env)));
  replace_walker(MASTER_NODE_WALKER(type_checker), "Statements SMV Type Checker",
                 NODE_WALKER(CaldraCheckerStatement_create(env)));
}

// Works on the environment's own symbol table, which must therefore exist before this runs.
void CaldraCheckerPkg_init(TesselEnv_ptr env) {
  CaldraCheckerPkg_register_walkers(SymbTable_get_type_checker(TesselEnv_symb_table(env)));
}

// Does not undo the swap: the extended walkers stay registered in the type checker.
void CaldraCheckerPkg_quit(TesselEnv_ptr) {}

void CaldraTypeInExprWalkerPkg_register_walkers(TypeChecker_ptr type_checker) {
  // The type-in-expression walkers sit in a master of their own inside the type checker, separate
  // from the checkers replaced above.
  replace_walker(type_checker_get_type_in_expr_walkers(type_checker), "Type In Expr Core",
                 NODE_WALKER(CaldraTypeInExpr_create(type_checker)));
}

void CaldraTypeInExprWalkerPkg_init(TesselEnv_ptr env) {
  CaldraTypeInExprWalkerPkg_register_walkers(SymbTable_get_type_checker(TesselEnv_symb_table(env)));
}

void CaldraTypeInExprWalkerPkg_quit() {}

void CaldraTypeCheckingPkg_init(TesselEnv_ptr env) {
  CaldraCheckerPkg_init(env);
  CaldraTypeInExprWalkerPkg_init(env);
}

void CaldraTypeCheckingPkg_quit(TesselEnv_ptr env) {
  CaldraTypeInExprWalkerPkg_quit();
  CaldraCheckerPkg_quit(env);
}

// The package start changes only the type checker of the environment's table. A further table
// brings its own type checker, so both swaps are repeated here; without them it would type with
// the core walkers. The caller destroys the table.
SymbTable_ptr CaldraSymbTable_create(TesselEnv_ptr env) {
  SymbTable_ptr st = SymbTable_create(env);
  TypeChecker_ptr tc = SymbTable_get_type_checker(st);
  CaldraCheckerPkg_register_walkers(tc);
  CaldraTypeInExprWalkerPkg_register_walkers(tc);
  return st;
}

void CaldraSymbTable_destroy(SymbTable_ptr self) {
  SymbTable_destroy(self);
}
