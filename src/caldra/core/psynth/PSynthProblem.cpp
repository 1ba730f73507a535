// Parameter-synthesis problems: the record and its print, the semantic
// check, the compilation of flattened PARSYNTH entries and the options of
// one resolution.
#include "caldra/core/psynth/PSynthProblem.h"

#include "caldra/core/psynth/PSynthProbDbAccessor.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdlib>
#include <utility>

// Holds parameter-synthesis problems and takes them from flattened syntax trees to checked
// database entries. For each entry of the flat hierarchy the path is flatten, compile, set the
// module context, check semantics, add; the first failure ends the pass. Compilation unpacks the
// nested body node, restores the written order of its lists and builds the LTL property, which the
// problem then owns. The region starts as Nil and is filled in later by the resolution, which
// takes a non-Nil region to mean solved.
PSynthProblem::PSynthProblem(TesselEnv_ptr env, node_ptr name, node_ptr context,
                             std::vector<node_ptr> params, int quantifier, int monotonicity,
                             Prop_ptr property, int opt_kind, node_ptr opt_function,
                             Trace_ptr trace)
    : Problem(env), name(name), context(context), params(std::move(params)), quantifier(quantifier),
      property(property), opt_kind(opt_kind), opt_function(opt_function),
      monotonicity(monotonicity), trace(trace), region(Nil) {}

PSynthProblem::~PSynthProblem() {
  // Problems made directly through the create functions keep owns_property false, so the caller's
  // property outlives them; compile_problem sets the flag because it creates the property itself.
  if (owns_property && property != nullptr) Prop_destroy(property);
}

void PSynthProblem::print(FILE* out) {
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  OStream_ptr s = OStream_create(out);
  // An unsolved top-level problem p over a and b with property G x, maximising f, prints as "SYNTH
  // p := { a, b | VALID G x, MAX(f) }, region: [N/A]".
  OStream_nprintf(s, wff, "SYNTH %N := { ", name);
  for (std::size_t i = 0; i < params.size(); ++i)
    OStream_nprintf(s, wff, i == 0 ? "%N" : ", %N", params[i]);
  OStream_printf(s, quantifier == 0 ? " | VALID " : " | SAT ");
  OStream_nprintf(s, wff, "%N", Prop_get_expr(property));
  if (opt_kind != PSYNTH_OPT_NONE)
    OStream_nprintf(s, wff, ", %s(%N)", opt_kind == PSYNTH_OPT_MAX ? "MAX" : "MIN", opt_function);
  if (monotonicity != PSYNTH_MONO_NONE)
    OStream_printf(s, ", %s", monotonicity == PSYNTH_MONO_POS ? "MONOPOS" : "MONONEG");
  OStream_printf(s, " }");
  if (region != Nil)
    OStream_nprintf(s, wff, ", region: %N", region);
  else
    OStream_printf(s, ", region: [N/A]");
  if (context != Nil) OStream_nprintf(s, wff, " IN %N", context);
  OStream_destroy_safe(s);
}

PSynthProblem_ptr PSynthProblem_create(TesselEnv_ptr env, node_ptr name, node_ptr context,
                                       const std::vector<node_ptr>& params, int quantifier,
                                       int monotonicity, Prop_ptr property, int opt_kind,
                                       node_ptr opt_function) {
  // A plain problem is a trace problem with a null trace, so both kinds are built in one place.
  return PSynthPTraceProblem_create(env, name, context, params, quantifier, monotonicity, property,
                                    opt_kind, opt_function, nullptr);
}

PSynthProblem_ptr PSynthPTraceProblem_create(TesselEnv_ptr env, node_ptr name, node_ptr context,
                                             const std::vector<node_ptr>& params, int quantifier,
                                             int monotonicity, Prop_ptr property, int opt_kind,
                                             node_ptr opt_function, Trace_ptr trace) {
  return new PSynthProblem(env, name, context, params, quantifier, monotonicity, property, opt_kind,
                           opt_function, trace);
}

void PSynthProblem_destroy(PSynthProblem_ptr self) {
  Problem_destroy(self);
}
node_ptr PSynthProblem_get_name(const PSynthProblem* self) {
  return self->name;
}
node_ptr PSynthProblem_get_context(const PSynthProblem* self) {
  return self->context;
}
const std::vector<node_ptr>& PSynthProblem_get_params(const PSynthProblem* self) {
  return self->params;
}
int PSynthProblem_get_monotonicity(const PSynthProblem* self) {
  return self->monotonicity;
}
Prop_ptr PSynthProblem_get_property(const PSynthProblem* self) {
  return self->property;
}
Trace_ptr PSynthProblem_get_trace(const PSynthProblem* self) {
  return self->trace;
}
node_ptr PSynthProblem_get_region(const PSynthProblem* self) {
  return self->region;
}
void PSynthProblem_set_region(PSynthProblem_ptr self, node_ptr region) {
  // Overwrites without a check. Putting Nil back makes the problem unsolved again, and the next
  // resolution will compute it anew.
  self->region = region;
}
bool PSynthProblem_is_quantifier_universal(const PSynthProblem* self) {
  return self->quantifier == 0;
}
bool PSynthProblem_is_quantifier_existential(const PSynthProblem* self) {
  return self->quantifier == 1;
}
void PSynthProblem_get_opt_function(const PSynthProblem* self, node_ptr* function, int* kind) {
  if (function != nullptr) *function = self->opt_function;
  if (kind != nullptr) *kind = self->opt_kind;
}

bool PSynthProblem_check_semantics(PSynthProblem_ptr self, TypeChecker_ptr type_checker) {
  // The checks run in the order parameters, property, optimisation function, and stop at the first
  // error. The problem is only read, so after a refusal the caller still has to destroy it.
  TesselEnv_ptr env = self->env;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  SymbTable_ptr st = TypeChecker_get_symb_table(type_checker);
  // The parameters were flattened with the problem, so they resolve at top
  // level.
  for (node_ptr param : self->params) {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, param, Nil);
    if (ResolveSymbol_is_error(rs)) {
      // The resolver's error is raised inside the protection, so it is reported in the usual way
      // and comes back here as a non-zero result instead of leaving the function.
      if (ErrorMgr_protect(TesselEnv_errors(env), [&] { ResolveSymbol_throw_error(rs, env); }) != 0)
        return false;
    }
    node_ptr resolved = ResolveSymbol_get_resolved_name(rs);
    if (!SymbTable_is_symbol_frozen_var(st, resolved)) {
      StreamMgr_nprint_error(
          streams, wff,
          "ERROR: In param synth problem '%N': symbol '%N' does not refer a frozen variable\n",
          self->name, resolved);
      return false;
    }
  }
  // The type checker judges whole specifications, so the bare property expression is wrapped in an
  // LTLSPEC node first.
  node_ptr spec =
      NodeMgr_find_node(TesselEnv_nodes(env), LTLSPEC, Prop_get_expr(self->property), Nil);
  bool typed = false;
  // An error raised while typing counts as ill-typed, so the message naming the problem and its
  // property is printed in that case too.
  if (ErrorMgr_protect(TesselEnv_errors(env), [&] {
        typed = TypeChecker_is_specification_wellformed(type_checker, spec);
      }) != 0)
    typed = false;
  if (!typed) {
    StreamMgr_nprint_error(streams, wff, "ERROR: In param synth problem '%N': property \"",
                           self->name);
    OStream_ptr err = OStream_create(StreamMgr_get_error_stream(streams));
    Prop_print(self->property, err,
               static_cast<PropPrintMethod>(get_prop_print_method(TesselEnv_options(env))));
    OStream_destroy_safe(err);
    // The leading backspace moves a terminal's cursor back over the last character Prop_print
    // wrote, so the closing quote takes its place.
    StreamMgr_print_error(streams, "\b\" is not correct or not well typed.\n");
    return false;
  }
  if (self->opt_kind != PSYNTH_OPT_NONE) {
    SymbType_ptr type = nullptr;
    if (ErrorMgr_protect(TesselEnv_errors(env), [&] {
          // Defines are expanded first, in the problem's context, so the type is that of the
          // underlying expression. The context must therefore be set before this check runs.
          node_ptr f = Compile_FlattenSexpExpandDefine(st, self->opt_function, self->context);
          type = TypeChecker_get_expression_type(type_checker, f, Nil);
        }) != 0)
      return false;
    // A null type is refused here as well; the message then ends after "not " because there is no
    // type to name.
    if (type == nullptr || !(SymbType_is_infinite_precision(type) || SymbType_is_word(type) ||
                             SymbType_is_pure_int_enum(type))) {
      StreamMgr_nprint_error(streams, wff,
                             "ERROR: In param synth problem '%N': optimization function must be "
                             "numerical, not ",
                             self->name);
      if (type != nullptr) {
        // The text is a heap string that this function must free.
        char* text = SymbType_sprint(type, wff);
        StreamMgr_print_error(streams, "%s", text);
        std::free(text);
      }
      StreamMgr_print_error(streams, "\n");
      return false;
    }
  }
  return true;
}

namespace {

// The problem of a flattened entry; line locates the user's mistakes.
PSynthProblem_ptr compile_problem(TesselEnv_ptr env, node_ptr flattened_problem, int line) {
  // The entry is PSYNTH_PROB(CONTEXT(context, body), ...). The body pairs (quantifier node,
  // options) on its left with the name on its right, and the quantifier node holds the parameter
  // list on its left and the property on its right. FlattenerPSynth::flatten rebuilds this same
  // shape, so a change to one must be made in both.
  node_ptr ctx_node = car(flattened_problem);
  node_ptr context = car(ctx_node);
  node_ptr body = cdr(ctx_node);
  node_ptr name = cdr(body);
  node_ptr quant = car(car(body));
  node_ptr options = cdr(car(body));
  std::vector<node_ptr> params;
  // For "{ a, b | ... }" this walk meets b and then a; the reversed copy gives a, b, the order
  // that is stored and printed.
  for (node_ptr l = car(quant); l != Nil; l = cdr(l))
    params.push_back(car(l));
  // The parser builds the list last item first.
  std::vector<node_ptr> reversed(params.rbegin(), params.rend());
  int quantifier = 0;
  if (node_get_type(quant) == PSYNTH_PROB_VALID)
    quantifier = 0;
  else if (node_get_type(quant) == PSYNTH_PROB_SAT)
    quantifier = 1;
  else
    ErrorMgr_internal_error(TesselEnv_errors(env), "Invalid quantifier value: node %d",
                            node_get_type(quant));
  int opt_kind = PSYNTH_OPT_NONE;
  node_ptr opt_function = Nil;
  int monotonicity = PSYNTH_MONO_NONE;
  std::vector<node_ptr> items;
  // Collected first because the list can be walked one way only; the loop below then goes through
  // the items backwards, which is the order they were written in.
  for (node_ptr o = options; o != Nil; o = cdr(o))
    items.push_back(car(o));
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    node_ptr o = *it;
    const int t = node_get_type(o);
    const bool opt = t == MINU || t == MAXU;
    const bool mono = t == MONOPOS || t == MONONEG;
    // The NONE values double as "not seen yet", so one item of each sort is accepted. "MAX(f),
    // MONOPOS" passes, while "MAX(f), MIN(g)" stops at MIN(g) because opt_kind is already
    // PSYNTH_OPT_MAX. A MONONONE item matches neither sort and leaves the monotonicity at
    // PSYNTH_MONO_NONE.
    if ((opt && opt_kind != PSYNTH_OPT_NONE) || (mono && monotonicity != PSYNTH_MONO_NONE)) {
      StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env),
                             "ERROR: In param synth problem '%N' at line %d: Optimization "
                             "already set\n",
                             name, line);
      // The property has not been created yet, so there is nothing to release on this path.
      return nullptr;
    }
    if (opt) {
      opt_kind = t == MAXU ? PSYNTH_OPT_MAX : PSYNTH_OPT_MIN;
      opt_function = car(o);
    } else if (mono) {
      monotonicity = t == MONOPOS ? PSYNTH_MONO_POS : PSYNTH_MONO_NEG;
    }
  }
  PSynthProblem_ptr problem =
      PSynthProblem_create(env, name, context, reversed, quantifier, monotonicity,
                           Prop_create_partial(env, cdr(quant), Prop_Ltl), opt_kind, opt_function);
  // The property was created in the call above and no one else holds it; without the flag the
  // destructor would leave it behind.
  problem->owns_property = true;
  return problem;
}

} // namespace

PSynthProblem_ptr PSynthCompile_create_from_ast(TesselEnv_ptr env, node_ptr flattened_problem) {
  return compile_problem(env, flattened_problem, node_get_lineno(flattened_problem));
}

int PSynthCompile_AndUpdateDatabase(TesselEnv_ptr env) {
  auto* fh = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  // No flat hierarchy means there are no entries to compile, which counts as success; a missing
  // accessor on the next test is a failure, since the entries would have nowhere to go.
  if (fh == nullptr) return 0;
  auto* dba = static_cast<PSynthProbDbAccessor_ptr>(TesselEnv_get_value(env, PSYNTH_PROBLEM_DBA));
  if (dba == nullptr) return 1;
  SymbTable_ptr st = TesselEnv_symb_table(env);
  TypeChecker_ptr tc = SymbTable_get_type_checker(st);
  for (node_ptr l = FlatHierarchy_get_psynth_problems(fh); l != Nil; l = cdr(l)) {
    node_ptr entry = car(l);
    PSynthProblem_ptr p = nullptr;
    if (ErrorMgr_protect(TesselEnv_errors(env),
                         [&] {
                           p = PSynthCompile_create_from_ast(env,
                                                             Compile_FlattenSexp(st, entry, Nil));
                         }) != 0 ||
        p == nullptr)
      return 1;
    // The flattened node keeps no module context: the entry has it.
    if (node_get_type(car(entry)) == CONTEXT) p->context = car(car(entry));
    // Runs after the context has been copied from the entry, because the check flattens the
    // optimisation function in p->context.
    if (!PSynthProblem_check_semantics(p, tc)) {
      PSynthProblem_destroy(p);
      return 1;
    }
    // The database takes the problem only when an index is returned, so the -1 branch still owns p
    // and destroys it after the message has used its name.
    if (PSynthProbDbAccessor_add(dba, p) == -1) {
      StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env),
                             "ERROR: In param synth problem '%N' at line %d: name must be unique\n",
                             p->name, node_get_lineno(entry));
      PSynthProblem_destroy(p);
      return 1;
    }
  }
  return 0;
}

void PSynth_init_options(PSynthOptions_ptr options) {
  // With these defaults both forms of property can be handled: one that rewrites to an invariant
  // stays on engine 0, any other is moved to engine 3, which needs the bounded search enabled on
  // the next line.
  options->engine = 0;
  options->bmc_enabled = true;
  options->at_most = -1;
  options->complete_each_layer = false;
  options->layering = true;
  options->rewrite_property = true;
  options->simplify_region = false;
}

int PSynthOptions_get_engine(const PSynthOptions* options) {
  return options->engine;
}
