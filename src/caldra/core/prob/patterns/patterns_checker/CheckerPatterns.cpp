// The type checker of the pattern kinds and its violation messages.
#include "caldra/core/prob/patterns/patterns_checker/CheckerPatterns.h"

#include "caldra/core/compile/CaldraNesting.h"
#include "caldra/core/compile/CaldraWalkers.h"
#include "caldra/core/prob/patterns/patterns.h"

#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <vector>

namespace {

// Types a pattern by typing its operands and comparing them with the rule for its kind, giving
// Boolean or the error type. The same operand list drives both the check and the violation
// message, so the message shows the types in the order in which they were tested. A broken rule is
// reported through the base class, which works with viol_handler to print the text.
bool is_bool(SymbType_ptr t) {
  return SymbType_is_boolean(t);
}
// An enumeration made only of integers counts as an integer, so such a variable is accepted as a
// bound or a delay.
bool is_int(SymbType_ptr t) {
  return SymbType_is_integer(t) || SymbType_is_pure_int_enum(t);
}
// Valid delayed events are typed Boolean, so they pass as bounds through the first test.
bool is_bound(SymbType_ptr t) {
  return is_bool(t) || is_int(t);
}

// The operands of a pattern in message order (P, S, start, end; P, L, U;
// event, delay) and the words printed between them.
struct Operands {
  std::vector<node_ptr> nodes;
  // One entry fewer than nodes: separators[i - 1] is printed before operand i.
  std::vector<const char*> separators;
};

Operands operands_of(node_ptr e) {
  switch (node_get_type(e)) {
  case INITIALLY_HOLDS:
  case INITIALLY_OCCURS:
    return {{car(e), car(cdr(e)), cdr(cdr(e))}, {" , ", " and "}};
  case DELAY_EVENT:
    return {{car(e), cdr(e)}, {" and "}};
  default:
    // The AFTER templates, with a pair in each child. Any other node type would be taken apart the
    // same way, so callers test Pattern_keyword first.
    return {{car(car(e)), cdr(car(e)), car(cdr(e)), cdr(cdr(e))}, {" , ", " , ", " and "}};
  }
}

} // namespace

CheckerPatterns::CheckerPatterns(TesselEnv_ptr env)
    : CheckerBase(env, PATTERNS_CHECKER_NAME, PATTERNS_FIRST, PATTERNS_COUNT) {}

Object_ptr CheckerPatterns::copy() const {
  return caldra_walker_copy(this, new CheckerPatterns(this));
}

SymbType_ptr CheckerPatterns::check_expression(node_ptr expr, node_ptr context) {
  CaldraTyping typing(this, expr, context);
  // A type already recorded for this expression is returned at once, without visiting the operands
  // again.
  if (SymbType_ptr memo = typing.memo()) return memo;
  node_ptr key = typing.key();
  const int kind = node_get_type(expr);
  if (Pattern_keyword(kind) == nullptr)
    ErrorMgr_internal_error(TesselEnv_errors(environment),
                            "checker_patterns_check_expr: not supported type");
  CaldraNestingGuard guard(environment, expr);
  const Operands ops = operands_of(expr);
  std::vector<SymbType_ptr> types;
  // Every operand is typed before any rule is tested, so an error in one does not keep the others
  // from being checked.
  for (node_ptr n : ops.nodes)
    types.push_back(typing.operand(n));
  SymbType_ptr error = SymbTablePkg_error_type(environment);
  SymbType_ptr result = SymbTablePkg_boolean_type(environment);
  bool any_error = false;
  for (SymbType_ptr t : types)
    any_error = any_error || t == nullptr || SymbType_is_error(t);
  // An operand that is already wrong makes the whole pattern wrong without a further violation for
  // the pattern itself.
  if (any_error) {
    result = error;
  } else {
    bool ok = true;
    if (kind == DELAY_EVENT) {
      ok = is_bool(types[0]) && is_int(types[1]);
    } else if (kind == INITIALLY_HOLDS || kind == INITIALLY_OCCURS) {
      ok = is_bool(types[0]) && is_bound(types[1]) && is_bound(types[2]);
    } else {
      // Each bound is tested alone, so a number with an event passes here;
      // PropPattern_is_compilable decides which pairs can be compiled. ALWAYS_HOLDS_AFTER(p, 3, 0,
      // 2) fails on its second operand, as S must be Boolean.
      ok = is_bool(types[0]) && is_bool(types[1]) && is_bound(types[2]) && is_bound(types[3]);
    }
    if (!ok) {
      (void)checker_base_manage_violation(this, TC_VIOLATION_TYPE_MANDATORY, key);
      result = error;
    }
  }
  return typing.done(result);
}

bool CheckerPatterns::viol_handler(TypeSystemViolation violation, node_ptr expr) {
  if (violation < TC_VIOLATION_TYPE_MANDATORY || violation > TC_VIOLATION_TYPE_WARNING)
    error_unreachable_code();
  CheckerViolation v;
  // When the base class declines the violation, nothing is printed and it does not count as an
  // error.
  if (!checker_base_violation_start(this, violation, expr, &v)) return false;
  if (Pattern_keyword(node_get_type(v.expr)) == nullptr) error_unreachable_code();
  TypeChecker_ptr tc = checker_base_get_type_checker(this);
  FILE* err = type_checker_message_file(tc);
  type_checker_message(tc, "%s", v.is_error ? "illegal " : "potentially incorrect ");
  type_checker_message(tc, "%s", "operand types of: ");
  print_operator(err, v.expr);
  type_checker_message(tc, "%s", "\" : ");
  const Operands ops = operands_of(v.expr);
  for (std::size_t i = 0; i < ops.nodes.size(); ++i) {
    if (i > 0) type_checker_message(tc, "%s", ops.separators[i - 1]);
    checker_base_print_type(this, err, ops.nodes[i], v.context);
  }
  type_checker_message(tc, "%s", "\n");
  // True for an error, false when the message was only a warning.
  return v.is_error;
}

void CheckerPatterns::print_operator(FILE* file, node_ptr expr) {
  const char* keyword = Pattern_keyword(node_get_type(expr));
  std::fputs(keyword != nullptr ? keyword : "", file);
}

CheckerBase_ptr CheckerPatterns_create(TesselEnv_ptr env) {
  return new CheckerPatterns(env);
}
