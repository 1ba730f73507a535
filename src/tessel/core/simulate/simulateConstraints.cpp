// Constraint texts to BDDs: parsed as next-expressions, type checked, their
// variables checked against what the caller allows, then evaluated by the
// BDD encoder; printing their messages, or giving them back as data
// (simulate_get_constraints_diagnosed).
#include "tessel/core/compile/build/compileFromString.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/dd/BddHeld.h"
#include "tessel/core/enc/AddArray.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/simulate/simulate.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdio>
#include <memory>
#include <unordered_set>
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

// What the caller does not allow in the parts, checked as in the whole
// constraint: every part's input variables first, then every part's next
// states.
enum class Refused { none, inputs, nexts };
Refused refused_variables(SymbTable_ptr st, const std::vector<node_ptr>& parts, bool allow_nexts,
                          bool allow_inputs) {
  std::vector<std::unique_ptr<DepsHeld>> deps;
  for (node_ptr part : parts)
    deps.push_back(
        std::make_unique<DepsHeld>(Formula_GetDependenciesByType(st, part, Nil, VFT_CNIF, true)));
  if (!allow_inputs)
    for (const auto& d : deps)
      if (SymbTable_list_contains_input_var(st, Set_Set2List(d->get()))) return Refused::inputs;
  if (!allow_nexts)
    for (const auto& d : deps)
      if (has_next(d->get())) return Refused::nexts;
  return Refused::none;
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

  switch (
      refused_variables(BaseEnc_get_symb_table(BASE_ENC(enc)), parts, allow_nexts, allow_inputs)) {
  case Refused::inputs:
    StreamMgr_print_error(streams, "Parsing error: constraints cannot contain input variables.\n");
    return {};
  case Refused::nexts:
    StreamMgr_print_error(streams, "%s", kSimpleExpressions);
    return {};
  case Refused::none:
    break;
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

// The parsed constraint shared as a Boolean combination (the same BDD and
// the same messages as the whole), so that its connectives are never
// shared. Whether a name is a Boolean variable is the symbol table's
// answer.
std::vector<ParserBooleanStep> shared_steps(TesselEnv_ptr env, BddEnc_ptr enc, node_ptr parsed) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  const auto boolean_variable = [st](node_ptr name, node_ptr context) {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, name, context);
    return ResolveSymbol_is_var(rs) &&
           SymbTable_is_symbol_bool_var(st, ResolveSymbol_get_resolved_name(rs));
  };
  return Parser_share_comparisons_and_release(env, parsed, boolean_variable);
}

std::vector<node_ptr> atoms_of(const std::vector<ParserBooleanStep>& steps) {
  std::vector<node_ptr> parts;
  for (const ParserBooleanStep& step : steps)
    if (step.op == 0) parts.push_back(step.atom);
  return parts;
}

// The combination's value from its atoms' (taken), or null when the steps
// do not make one value.
bdd_ptr combination(DDMgr_ptr dd, const std::vector<ParserBooleanStep>& steps,
                    std::vector<std::unique_ptr<BddHeld>>& atoms) {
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

// The first failure leaf (a division by zero) of an ADD, or Nil.
struct FailureLeaf {
  node_ptr leaf;
};
void stop_at_failure(DDMgr_ptr, node_ptr leaf) {
  if (leaf != Nil && node_get_type(leaf) == FAILURE) throw FailureLeaf{leaf};
}
node_ptr first_failure(DDMgr_ptr dd, add_ptr value) {
  try {
    add_walkleaves(dd, stop_at_failure, value);
  } catch (const FailureLeaf& f) {
    return f.leaf;
  }
  return Nil;
}

// While the object lives, the error stream writes into a sink: the BDD
// encoder prints its refusals (a function it has no encoding for, an empty
// range) before it unwinds and has no way to give them as data, so a
// diagnosed evaluation mutes them and says so in its own words.
class MutedErrors {
public:
  explicit MutedErrors(StreamMgr_ptr streams) : streams_(streams) {
    sink_ = std::fopen("/dev/null", "w");
    if (sink_ == nullptr) return;
    StreamMgr_flush_streams(streams_);
    saved_ = StreamMgr_reset_error_stream(streams_);
    StreamMgr_set_error_stream(streams_, sink_);
  }
  ~MutedErrors() {
    if (sink_ == nullptr) return;
    StreamMgr_reset_error_stream(streams_);
    std::fclose(sink_);
    StreamMgr_set_error_stream(streams_, saved_);
  }
  MutedErrors(const MutedErrors&) = delete;
  MutedErrors& operator=(const MutedErrors&) = delete;

private:
  StreamMgr_ptr streams_;
  FILE* saved_ = nullptr;
  FILE* sink_ = nullptr;
};

// The BDD of a well-typed Boolean atom of a constraint, or null with why:
// the message of a failure its value meets ("Division by zero"), or "the
// expression cannot be evaluated" when the encoder refuses it.
bdd_ptr evaluated(TesselEnv_ptr env, BddEnc_ptr enc, node_ptr part, Compile_Diagnostics* why) {
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  AddArray_ptr array = nullptr;
  {
    const MutedErrors quiet(TesselEnv_streams(env));
    if (ErrorMgr_protect(errors, [&] { array = BddEnc_expr_to_addarray(enc, part, Nil); }) != 0 ||
        array == nullptr) {
      why->push_back("the expression cannot be evaluated");
      return nullptr;
    }
  }
  const BddHeld value(dd, add_dup(AddArray_get_add(array)));
  AddArray_destroy(dd, array);
  if (node_ptr failure = first_failure(dd, value); failure != Nil) {
    why->push_back(ErrorMgr_failure_get_msg(errors, failure));
    return nullptr;
  }
  bdd_ptr result = nullptr;
  if (ErrorMgr_protect(errors, [&] { result = add_to_bdd(dd, value); }) != 0 || result == nullptr) {
    why->push_back("the expression cannot be evaluated");
    return nullptr;
  }
  return result;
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
  // connectives are never shared.
  const std::vector<ParserBooleanStep> steps = shared_steps(env, enc, parsed);
  std::vector<std::unique_ptr<BddHeld>> atoms =
      constraint_bdds(env, enc, atoms_of(steps), allow_nexts, allow_inputs);
  if (atoms.empty()) return nullptr;
  return combination(BddEnc_get_dd_manager(enc), steps, atoms);
}

Simulate_Constraint simulate_get_constraints_diagnosed(TesselEnv_ptr env, const char* constr_str,
                                                       BddEnc_ptr enc, bool allow_nexts,
                                                       bool allow_inputs) {
  Simulate_Constraint result;
  Compile_Diagnostics& why = result.diagnostics;
  node_ptr parsed = Compile_read_expr_diagnosed(env, constr_str, allow_nexts, &why);
  if (parsed == Nil) return result;
  const std::vector<ParserBooleanStep> steps = shared_steps(env, enc, parsed);
  const std::vector<node_ptr> parts = atoms_of(steps);

  // Every atom's type errors, each atom once: the whole's messages, in its
  // order (a connective over ill-typed operands adds none).
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  std::unordered_set<node_ptr> checked;
  bool typed = true;
  for (node_ptr part : parts)
    if (checked.insert(part).second) typed = Compile_check_expr_diagnosed(st, part, &why) && typed;
  if (!typed) return result;
  TypeChecker_ptr tc = BaseEnc_get_type_checker(BASE_ENC(enc));
  for (node_ptr part : parts) {
    SymbType_ptr type = TypeChecker_get_expression_type(tc, part, Nil);
    if (type == nullptr || !SymbType_is_boolean(type)) {
      why.push_back("not a Boolean expression");
      return result;
    }
  }
  switch (refused_variables(st, parts, allow_nexts, allow_inputs)) {
  case Refused::inputs:
    why.push_back("constraints cannot contain input variables");
    return result;
  case Refused::nexts:
    why.push_back("not a simple expression");
    return result;
  case Refused::none:
    break;
  }

  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  std::vector<std::unique_ptr<BddHeld>> atoms;
  for (node_ptr part : parts) {
    bdd_ptr value = evaluated(env, enc, part, &why);
    if (value == nullptr) return result;
    atoms.push_back(std::make_unique<BddHeld>(dd, value));
  }
  result.bdd = combination(dd, steps, atoms);
  if (result.bdd == nullptr) why.push_back("not a simple expression");
  return result;
}
