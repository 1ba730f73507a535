// Constraint texts to BDDs: parsed as next-expressions, type checked, their
// variables checked against what the caller allows, then evaluated by the
// BDD encoder.
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/simulate/simulate.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <memory>
#include <vector>

namespace {

const char* const kSimpleExpressions =
    "Parsing error: constraints must be \"simple expressions\".\n";

// The dependency set of the constraint, released on every way out.
class DepsHeld {
public:
  explicit DepsHeld(Set_t s) : s_(s) {}
  ~DepsHeld() { Set_ReleaseSet(s_); }
  DepsHeld(const DepsHeld&) = delete;
  DepsHeld& operator=(const DepsHeld&) = delete;
  Set_t get() const { return s_; }

private:
  Set_t s_;
};

bool has_next(Set_t deps) {
  for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(deps, it));
    if (v != Nil && node_get_type(v) == NEXT) return true;
  }
  return false;
}

// The BDD of one shared constraint expression, or null after its message.
bdd_ptr constraint_bdd(TesselEnv_ptr env, BddEnc_ptr enc, node_ptr expr, bool allow_nexts,
                       bool allow_inputs) {
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  TypeChecker_ptr tc = BaseEnc_get_type_checker(BASE_ENC(enc));
  bool wellformed = false;
  if (ErrorMgr_protect(
          errors, [&] { wellformed = TypeChecker_is_expression_wellformed(tc, expr, Nil); }) != 0)
    wellformed = false;
  if (!wellformed) return nullptr;
  // Only a Boolean expression constrains states.
  SymbType_ptr type = TypeChecker_get_expression_type(tc, expr, Nil);
  if (type == nullptr || !SymbType_is_boolean(type)) {
    StreamMgr_print_error(streams, "%s", kSimpleExpressions);
    ErrorMgr_error_type_system_violation(errors);
  }

  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  DepsHeld deps(Formula_GetDependenciesByType(st, expr, Nil, VFT_CNIF, true));
  if (!allow_inputs && SymbTable_list_contains_input_var(st, Set_Set2List(deps.get()))) {
    StreamMgr_print_error(streams, "Parsing error: constraints cannot contain input variables.\n");
    return nullptr;
  }
  if (!allow_nexts && has_next(deps.get())) {
    StreamMgr_print_error(streams, "%s", kSimpleExpressions);
    return nullptr;
  }

  bdd_ptr result = nullptr;
  if (ErrorMgr_protect(errors, [&] { result = BddEnc_expr_to_bdd(enc, expr, Nil); }) != 0) {
    StreamMgr_print_error(streams, "%s", kSimpleExpressions);
    ErrorMgr_error_type_system_violation(errors);
  }
  return result;
}

// The connective of the two values as a new reference.
bdd_ptr combined(DDMgr_ptr dd, int op, bdd_ptr a, bdd_ptr b) {
  switch (op) {
  case AND:
    return bdd_and(dd, a, b);
  case OR:
    return bdd_or(dd, a, b);
  case XOR:
    return bdd_xor(dd, a, b);
  case IMPLIES:
    return bdd_imply(dd, a, b);
  default: // XNOR, IFF
    return bdd_iff(dd, a, b);
  }
}

} // namespace

bdd_ptr simulate_get_constraints_from_string(TesselEnv_ptr env, const char* constr_str,
                                             BddEnc_ptr enc, bool allow_nexts, bool allow_inputs) {
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);

  // The parser names "<command-line>" in its messages and restores the
  // option input_file on every way out.
  node_ptr parsed = Nil;
  int read = 1;
  if (ErrorMgr_protect(
          errors, [&] { read = Parser_ReadNextExprFromString(env, constr_str, &parsed); }) != 0)
    read = 1;
  if (read != 0 || parsed == Nil || node_get_type(parsed) != NEXTWFF) {
    StreamMgr_print_error(streams, "%s", kSimpleExpressions);
    return nullptr;
  }

  // A Boolean combination of comparisons is read comparison by comparison
  // (the same BDD and the same messages), so that its connectives are
  // never shared.
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  std::vector<std::unique_ptr<BddHeld>> values;
  for (const ParserBooleanStep& step : Parser_share_comparisons_and_release(env, parsed)) {
    if (step.op == 0) {
      bdd_ptr atom = constraint_bdd(env, enc, step.atom, allow_nexts, allow_inputs);
      if (atom == nullptr) return nullptr;
      values.push_back(std::make_unique<BddHeld>(dd, atom));
      continue;
    }
    if (step.op == NOT) {
      values.back()->reset(bdd_not(dd, *values.back()));
      continue;
    }
    const std::unique_ptr<BddHeld> b = std::move(values.back());
    values.pop_back();
    BddHeld& a = *values.back();
    a.reset(combined(dd, step.op, a, *b));
  }
  return values.size() == 1 ? values.back()->release() : nullptr;
}
