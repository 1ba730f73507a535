// Parameter-synthesis problems: the values of designated frozen variables
// (the parameters) under which a property holds on every run (VALID) or on
// some run (SAT). The answer, the region, is an expression over the
// parameters, set once by the resolution.
//
//   PSynthProblem_ptr p = PSynthCompile_create_from_ast(env, flat_entry);
//   if (p != nullptr && PSynthProblem_check_semantics(p, tc)) ... add it ...
//   PSynthOptions o;
//   PSynth_init_options(&o);                 // engine 0, bounded search allowed
//
// Problems added to the database belong to it; a refused one is destroyed
// by the caller with PSynthProblem_destroy.
#pragma once

#include "tessel/core/node/node.h"
#include "tessel/core/prob/ProblemDb.h"
#include "tessel/core/prob/prop/Prop.h"

#include <cstdio>
#include <vector>

class TypeChecker;
typedef TypeChecker* TypeChecker_ptr;
class Trace;
typedef Trace* Trace_ptr;

// Values of opt_kind and monotonicity.
constexpr int PSYNTH_OPT_MIN = 0;
constexpr int PSYNTH_OPT_MAX = 1;
constexpr int PSYNTH_OPT_NONE = 2;
constexpr int PSYNTH_MONO_NONE = 0;
constexpr int PSYNTH_MONO_POS = 1;
constexpr int PSYNTH_MONO_NEG = 2;

class PSynthProblem : public Problem {
public:
  PSynthProblem(TesselEnv_ptr env, node_ptr name, node_ptr context, std::vector<node_ptr> params,
                int quantifier, int monotonicity, Prop_ptr property, int opt_kind,
                node_ptr opt_function, Trace_ptr trace);
  ~PSynthProblem() override;
  // "SYNTH name := { params | VALID prop[, MAX(f)][, MONOPOS] }, region: r[ IN ctx]".
  void print(FILE* out) override;

  node_ptr name;                // flattened in its context; unique in the database
  node_ptr context;             // the module context, Nil at top level
  std::vector<node_ptr> params; // as written, in order
  int quantifier;               // 0 universal (VALID), 1 existential (SAT)
  Prop_ptr property;            // LTL property of the body
  bool owns_property = false;   // the property goes with the problem (a compiled problem's)
  int opt_kind;                 // PSYNTH_OPT_*
  node_ptr opt_function;        // the optimisation function, or Nil
  int monotonicity;             // PSYNTH_MONO_*
  Trace_ptr trace;              // the partial trace of the trace variant, or null
  node_ptr region;              // Nil while unsolved
};
typedef PSynthProblem* PSynthProblem_ptr;

PSynthProblem_ptr PSynthProblem_create(TesselEnv_ptr env, node_ptr name, node_ptr context,
                                       const std::vector<node_ptr>& params, int quantifier,
                                       int monotonicity, Prop_ptr property, int opt_kind,
                                       node_ptr opt_function);
PSynthProblem_ptr PSynthPTraceProblem_create(TesselEnv_ptr env, node_ptr name, node_ptr context,
                                             const std::vector<node_ptr>& params, int quantifier,
                                             int monotonicity, Prop_ptr property, int opt_kind,
                                             node_ptr opt_function, Trace_ptr trace);
void PSynthProblem_destroy(PSynthProblem_ptr self);
node_ptr PSynthProblem_get_name(const PSynthProblem* self);
node_ptr PSynthProblem_get_context(const PSynthProblem* self);
const std::vector<node_ptr>& PSynthProblem_get_params(const PSynthProblem* self);
int PSynthProblem_get_monotonicity(const PSynthProblem* self);
Prop_ptr PSynthProblem_get_property(const PSynthProblem* self);
Trace_ptr PSynthProblem_get_trace(const PSynthProblem* self);
node_ptr PSynthProblem_get_region(const PSynthProblem* self);
void PSynthProblem_set_region(PSynthProblem_ptr self, node_ptr region);
bool PSynthProblem_is_quantifier_universal(const PSynthProblem* self);
bool PSynthProblem_is_quantifier_existential(const PSynthProblem* self);
// Stores into each out pointer that is not null.
void PSynthProblem_get_opt_function(const PSynthProblem* self, node_ptr* function, int* kind);
// False after the first error, printed on the error stream: a parameter
// that is not a frozen variable, an ill-typed property, a non-numeric
// optimisation function.
bool PSynthProblem_check_semantics(PSynthProblem_ptr self, TypeChecker_ptr type_checker);

// The problem of one flattened PSYNTH_PROB entry. A second optimisation or
// monotonicity item is a user error: "ERROR: In param synth problem '%N' at
// line %d: Optimization already set\n" on the error stream, and null.
PSynthProblem_ptr PSynthCompile_create_from_ast(TesselEnv_ptr env, node_ptr flattened_problem);
// Compiles, checks and adds every problem of the flat hierarchy, in order;
// 0, or 1 at the first that fails (those added before it stay).
int PSynthCompile_AndUpdateDatabase(TesselEnv_ptr env);

// ---- Options of one resolution ---------------------------------------------

struct PSynthOptions {
  int engine;               // 0..5, see PSynthRegion.h
  bool bmc_enabled;         // required by the bounded engines 2 to 5
  int at_most;              // monotonic at-most bound, -1 for none
  bool complete_each_layer; // completeness check after every layer
  bool layering;            // monotonic problems layer by layer
  bool rewrite_property;    // rewrite first; lets the property's form force the engine
  bool simplify_region;     // simplify finite-domain regions through a BDD
};
typedef PSynthOptions* PSynthOptions_ptr;

void PSynth_init_options(PSynthOptions_ptr options);
int PSynthOptions_get_engine(const PSynthOptions* options);
