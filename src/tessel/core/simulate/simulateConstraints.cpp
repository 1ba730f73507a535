// Constraint texts to BDDs: parsed as next-expressions, type checked, their
// variables checked against what the caller allows, then evaluated by the
// BDD encoder.
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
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

// Whether the shared constraint expression is well formed, after the type
// checker's message when not; one that is not Boolean ends the command.
bool boolean_expression(TesselEnv_ptr env, BddEnc_ptr enc, node_ptr expr) {
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  TypeChecker_ptr tc = BaseEnc_get_type_checker(BASE_ENC(enc));
  bool wellformed = false;
  if (ErrorMgr_protect(
          errors, [&] { wellformed = TypeChecker_is_expression_wellformed(tc, expr, Nil); }) != 0)
    wellformed = false;
  if (!wellformed) return false;
  // Only a Boolean expression constrains states.
  SymbType_ptr type = TypeChecker_get_expression_type(tc, expr, Nil);
  if (type == nullptr || !SymbType_is_boolean(type)) {
    StreamMgr_print_error(TesselEnv_streams(env), "%s", kSimpleExpressions);
    ErrorMgr_error_type_system_violation(errors);
  }
  return true;
}

// The BDDs of the shared parts of one constraint, each checked as the whole
// constraint is: first every part's types, then every part's input
// variables, then every part's next states, so that a combination read part
// by part gets the message of the whole. Empty after the message.
std::vector<std::unique_ptr<BddHeld>> constraint_bdds(TesselEnv_ptr env, BddEnc_ptr enc,
                                                      const std::vector<node_ptr>& parts,
                                                      bool allow_nexts, bool allow_inputs) {
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  StreamMgr_ptr streams = TesselEnv_streams(env);
  for (node_ptr part : parts)
    if (!boolean_expression(env, enc, part)) return {};

  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  std::vector<std::unique_ptr<DepsHeld>> deps;
  for (node_ptr part : parts)
    deps.push_back(
        std::make_unique<DepsHeld>(Formula_GetDependenciesByType(st, part, Nil, VFT_CNIF, true)));
  if (!allow_inputs)
    for (const auto& d : deps)
      if (SymbTable_list_contains_input_var(st, Set_Set2List(d->get()))) {
        StreamMgr_print_error(streams,
                              "Parsing error: constraints cannot contain input variables.\n");
        return {};
      }
  if (!allow_nexts)
    for (const auto& d : deps)
      if (has_next(d->get())) {
        StreamMgr_print_error(streams, "%s", kSimpleExpressions);
        return {};
      }

  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  std::vector<std::unique_ptr<BddHeld>> values;
  for (node_ptr part : parts) {
    bdd_ptr result = nullptr;
    if (ErrorMgr_protect(errors, [&] { result = BddEnc_expr_to_bdd(enc, part, Nil); }) != 0) {
      StreamMgr_print_error(streams, "%s", kSimpleExpressions);
      ErrorMgr_error_type_system_violation(errors);
    }
    if (result == nullptr) return {};
    values.push_back(std::make_unique<BddHeld>(dd, result));
  }
  return values;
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

  // A Boolean combination of comparisons and Boolean variables is read
  // part by part (the same BDD and the same messages), so that its
  // connectives are never shared. Whether a name is a Boolean variable is
  // the symbol table's answer.
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  const auto boolean_variable = [st](node_ptr name, node_ptr context) {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, name, context);
    return ResolveSymbol_is_var(rs) &&
           SymbTable_is_symbol_bool_var(st, ResolveSymbol_get_resolved_name(rs));
  };
  const std::vector<ParserBooleanStep> steps =
      Parser_share_comparisons_and_release(env, parsed, boolean_variable);
  std::vector<node_ptr> parts;
  for (const ParserBooleanStep& step : steps)
    if (step.op == 0) parts.push_back(step.atom);
  std::vector<std::unique_ptr<BddHeld>> atoms =
      constraint_bdds(env, enc, parts, allow_nexts, allow_inputs);
  if (atoms.empty()) return nullptr;

  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  std::vector<std::unique_ptr<BddHeld>> values;
  std::size_t next_atom = 0;
  for (const ParserBooleanStep& step : steps) {
    if (step.op == 0) {
      values.push_back(std::move(atoms[next_atom++]));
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
