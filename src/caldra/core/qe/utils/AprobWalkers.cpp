// The walkers of the quantifier-elimination node kinds: each follows the
// operands of EXIST, MARK and BDD_LEAF itself and hands every other operand
// to its master.
#include "caldra/core/qe/utils/AprobWalkers.h"

#include "caldra/core/compile/CaldraWalkers.h"

#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/dd/DDMgr.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/PrintRun.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <cstdio>

namespace {

// The priority of the comparisons in the model printer: a body printed with
// it parenthesises every looser operator.
constexpr int kComparisonPriority = 9;

} // namespace

// ---- Type checker ----------------------------------------------------------

CheckerAprob::CheckerAprob(TesselEnv_ptr env, const char* name)
    : CheckerBase(env, name, APROB_FIRST, APROB_COUNT) {}

Object_ptr CheckerAprob::copy() const {
  return caldra_walker_copy(this, new CheckerAprob(this));
}

// A type already recorded for the expression in this context is answered at once. Otherwise the
// switch picks a type and typing.done receives it on the single way out, so a new case has to set
// result and break, not return.
SymbType_ptr CheckerAprob::check_expression(node_ptr expr, node_ptr context) {
  CaldraTyping typing(this, expr, context);
  if (SymbType_ptr memo = typing.memo()) return memo;
  node_ptr key = typing.key();
  auto sub = [&](node_ptr e) { return typing.operand(e); };
  SymbType_ptr result = nullptr;
  switch (node_get_type(expr)) {
  case MARK:
    // The mark is transparent: it takes the type of the expression it surrounds, whatever that is.
    result = sub(car(expr));
    break;
  case EXIST: {
    SymbType_ptr body = sub(cdr(expr));
    // A body that did not type makes the whole quantification an error without raising a second
    // violation here, so nested quantifiers do not each add a message for the same body.
    if (body == nullptr || SymbType_is_error(body)) {
      result = SymbTablePkg_error_type(environment);
    } else if (SymbType_is_boolean(body)) {
      result = SymbTablePkg_boolean_type(environment);
    } else {
      // A body of another type, say an integer, is a violation. The answer decides how it ends:
      // true gives the error type, which an enclosing quantification passes on through the test
      // above; false lets the expression count as Boolean and checking goes on.
      result = checker_base_manage_violation(this, TC_VIOLATION_TYPE_MANDATORY, key)
                   ? SymbTablePkg_error_type(environment)
                   : SymbTablePkg_boolean_type(environment);
    }
    break;
  }
  default:
    // BDD_LEAF lies in the range the constructor registers but has no case, so type checking one
    // ends here.
    ErrorMgr_internal_error(TesselEnv_errors(environment),
                            "checker_aprob_check_expr: not supported type");
  }
  return typing.done(result);
}

bool CheckerAprob::viol_handler(TypeSystemViolation violation, node_ptr expr) {
  // The test relies on the order of the enumeration: this handler takes the violations from
  // MANDATORY to WARNING, both included.
  if (violation < TC_VIOLATION_TYPE_MANDATORY || violation > TC_VIOLATION_TYPE_WARNING)
    error_unreachable_code();
  CheckerViolation v;
  // When the start helper answers false, nothing is printed and the violation is answered as no
  // error.
  if (!checker_base_violation_start(this, violation, expr, &v)) return false;
  if (node_get_type(v.expr) != EXIST) error_unreachable_code();
  TypeChecker_ptr tc = checker_base_get_type_checker(this);
  FILE* err = type_checker_message_file(tc);
  type_checker_message(tc, "%s", v.is_error ? "illegal " : "potentially incorrect ");
  type_checker_message(tc, "%s", "operand types of: ");
  print_operator(err, v.expr);
  type_checker_message(tc, "%s", "\" : ");
  // Only the type of the body is printed, as the bound variables take no part in the typing rule.
  checker_base_print_type(this, err, cdr(v.expr), v.context);
  type_checker_message(tc, "%s", "\n");
  return v.is_error;
}

void CheckerAprob::print_operator(FILE* file, node_ptr expr) {
  if (node_get_type(expr) != EXIST) error_unreachable_code();
  std::fputs("exists", file);
}

CheckerBase_ptr CheckerAprob_create(TesselEnv_ptr env, const char* name) {
  return new CheckerAprob(env, name);
}

// ---- Flattener -------------------------------------------------------------

FlattenerAprob::FlattenerAprob(TesselEnv_ptr env, const char* name)
    : FlattenerBase(env, name, APROB_FIRST, APROB_COUNT, false) {}

node_ptr FlattenerAprob::flatten(SymbTable_ptr st, hash_ptr def_hash, node_ptr expr,
                                 node_ptr context, int mode) {
  // Nil is the answer for every kind but EXIST, marks and BDD leaves included.
  if (expr == Nil || node_get_type(expr) != EXIST) return Nil;
  CaldraFlattening operands(this, st, def_hash, context, mode);
  // The first operand is a list of variables and the second a single expression, hence the two
  // different helpers.
  return NodeMgr_find_node(TesselEnv_nodes(environment), EXIST, operands.list(car(expr)),
                           operands.operand(cdr(expr)));
}

// Building from the environment and the name is enough, since the class adds no field of its own.
Object_ptr FlattenerAprob::copy() const {
  return caldra_walker_copy(this, new FlattenerAprob(environment, name));
}

FlattenerBase_ptr FlattenerAprob_create(TesselEnv_ptr env, const char* name) {
  return new FlattenerAprob(env, name);
}

// ---- Normaliser ------------------------------------------------------------

NormalizerAprob::NormalizerAprob(TesselEnv_ptr env, const char* name)
    : NormalizerBase(env, name, APROB_FIRST, APROB_COUNT, true) {}

node_ptr NormalizerAprob::normalize_node(node_ptr n) {
  if (n == Nil) return Nil;
  // Nil has passed through above; a mark or a BDD leaf that reaches this point is a program error.
  if (node_get_type(n) != EXIST) error_unreachable_code();
  return NodeMgr_find_node(TesselEnv_nodes(environment), EXIST,
                           normalizer_base_throw_normalize_node(this, car(n)),
                           normalizer_base_throw_normalize_node(this, cdr(n)));
}

Object_ptr NormalizerAprob::copy() const {
  return caldra_walker_copy(this, new NormalizerAprob(environment, name));
}

NormalizerBase_ptr NormalizerAprob_create(TesselEnv_ptr env, const char* name) {
  return new NormalizerAprob(env, name);
}

// ---- Printer ---------------------------------------------------------------

PrinterAprob::PrinterAprob(TesselEnv_ptr env, DDMgr_ptr manager, const char* name)
    : PrinterBase(env, name, APROB_FIRST, APROB_COUNT, false), dd(manager) {}

int PrinterAprob::print_node(node_ptr n, int priority) {
  PrintRun run(this);
  return run.run(n, priority, [&](node_ptr m, int prio) {
    const int kind = node_get_type(m);
    switch (kind) {
    case EXIST:
      // Inside an operator the quantifier is parenthesised: it would take
      // the rest of the operator's text as its body.
      if (prio > 0) run.text("(");
      run.text("exists ");
      // The comma depends on the next cell, so none follows the last variable: x and y inside an
      // operator come out as "(exists x, y : " and the closing parenthesis follows the body.
      for (node_ptr v = car(m); v != Nil; v = cdr(v)) {
        run.node(car(v), 0);
        if (cdr(v) != Nil) run.text(", ");
      }
      run.text(" : ");
      run.node(cdr(m), kComparisonPriority);
      if (prio > 0) run.text(")");
      return 1;
    case MARK:
      // The mark leaves no trace in the text. Handing on the surrounding priority parenthesises
      // its content just as if it stood there alone.
      run.node(car(m), prio);
      return 1;
    case BDD_LEAF: {
      // The left operand of a leaf is a BDD pointer stored in a node field, so it must never be
      // walked or printed as a node.
      bdd_ptr b = reinterpret_cast<bdd_ptr>(car(m));
      // Room for the longest form with a 64-bit pointer: "_BDDZERO(" takes 9 characters, "0x" and
      // 16 digits 18, the comma 1, an int up to 11 and the parenthesis 1, which makes 40 plus the
      // terminator. A longer form needs a larger buffer.
      char buf[41];
      const char* form = bdd_is_false(dd, b)  ? "_BDDZERO(%p,%d)"
                         : bdd_is_true(dd, b) ? "_BDDONE(%p,%d)"
                                              : "_BDD(%p,%d)";
      const int c = std::snprintf(buf, sizeof buf, form, static_cast<void*>(b), bdd_size(dd, b));
      // snprintf answers the length it needed, so 41 or more means the text was cut, and a
      // negative value means it failed.
      if (c < 0 || c >= static_cast<int>(sizeof buf)) error_unreachable_code();
      run.text(buf);
      return 1;
    }
    default:
      ErrorMgr_internal_error(TesselEnv_errors(environment),
                              "printer_Aprob_print_node: not supported type = %d", kind);
    }
  });
}

// The copy goes through the source constructor because it has to carry the BDD manager along: the
// leaves are tested and measured with it.
Object_ptr PrinterAprob::copy() const {
  return caldra_walker_copy(this, new PrinterAprob(this));
}

PrinterBase_ptr PrinterAprob_create(DDMgr_ptr dd, const char* name) {
  return new PrinterAprob(dd->environment, dd, name);
}
