// Module instantiation and the flatten_hierarchy step. Starting from "main",
// each module is instantiated in a context (the dotted path of instance
// names): its parameters, defines, variables and functions are declared in
// the layer under qualified names, its sections are collected unflattened in
// CONTEXT wrappers, and module-typed variables instantiate their modules in
// the extended context. The collected hierarchy is then processed: sections
// flattened, assignments indexed by target, process selector made, checks
// run.
#include "tessel/core/compile/compileFlatten.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compileCheck.h"
#include "tessel/core/compile/compile_util.h"
#include "tessel/core/compile/flattening/declarations.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/hrc/HrcNode.h"
#include "tessel/core/hrc/hrc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/contexts.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/model_parser.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/Olist.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/parser_lineno.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The integer is held in the pointer slot itself, not behind it, so there is nothing to allocate
// or free. Whether the key is present is asked separately, which lets the caller choose the value
// to use when nothing has been stored.
int int_value(TesselEnv_ptr env, const char* key, int absent) {
  if (!TesselEnv_has_value(env, key)) return absent;
  return static_cast<int>(reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, key)));
}
void set_int_value(TesselEnv_ptr env, const char* key, int value) {
  TesselEnv_set_or_replace_value(env, key,
                                 reinterpret_cast<void*>(static_cast<std::intptr_t>(value)));
}

// An environment with no time domain recorded reads as 1 and so counts as untimed. That makes
// URGENT and noncontinuous errors unless a different domain has been set first.
bool is_untimed(TesselEnv_ptr env) {
  return int_value(env, "env_time_domain_type", 1) == 1;
}

hash_ptr module_hash(TesselEnv_ptr env) {
  return static_cast<hash_ptr>(TesselEnv_get_value(env, ENV_MODULE_HASH));
}

// The qualified name of a local name in the context, and whether it resolved
// to a parameter.
node_ptr qualify(SymbTable_ptr st, node_ptr name, node_ptr context, bool* is_param) {
  // Resolving declares nothing, so this can be asked about a name that is still to be declared.
  // Callers that don't care about parameters pass null for is_param.
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, name, context);
  if (is_param != nullptr) *is_param = ResolveSymbol_is_parameter(rs);
  return ResolveSymbol_get_resolved_name(rs);
}

// The qualified name of a local variable or function of an instance, and
// its key in the table of instances; a name already declared (or shadowing a
// parameter) is an error.
node_ptr declarable_name(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr local, node_ptr context,
                         hash_ptr instances, node_ptr& key) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  ErrorMgr_ptr em = TesselEnv_errors(env);
  bool is_param = false;
  node_ptr name = qualify(st, local, context, &is_param);
  // The line is set before the checks below so that either error points at the declaration at hand
  // and not at whatever was read last.
  tessel_yylineno = node_get_lineno(local);
  // The key is a shared node built from the context and the local atom, so asking again for the
  // same pair gives the same pointer, which is what the table lookup depends on.
  key = NodeMgr_find_node(nm, MODTYPE, context, NodeMgr_find_atom(nm, local));
  // Two tests are needed because a module instance is entered in the instances table and not
  // declared in the layer as a variable. With "a : m(x); a : boolean;" the second a is caught by
  // the table.
  if (!SymbLayer_can_declare_var(layer, name) || find_assoc(instances, key) != Nil) {
    // Shadowing is tried first because it is the more precise report. The redefinition error
    // covers the remaining cases, and neither call is expected to come back here.
    if (is_param) ErrorMgr_error_shadowing(em, name);
    ErrorMgr_error_redefining(em, name);
  }
  return name;
}

// A specification formula wrapped in its context: a formula written with
// "IN" carries its own context, joined to the instance's.
node_ptr wrap_spec_formula(TesselEnv_ptr env, node_ptr context, node_ptr e, bool psl) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  // The two contexts are joined instead of nested, so the result has a single wrapper. In instance
  // a, a formula "p IN b" arrives as CONTEXT(b, p) and leaves as CONTEXT(a.b, p).
  if (e != Nil && node_get_type(e) == CONTEXT) {
    node_ptr ctx = CompileFlatten_concat_contexts(env, context, car(e));
    if (psl) return PslNode_new_context(nm, ctx, cdr(e));
    return NodeMgr_find_node(nm, CONTEXT, ctx, cdr(e));
  }
  // PSL formulas get their wrapper from PslNode and the other kinds from the node manager. The
  // caller picks with the psl flag, since the formula itself is not inspected for its kind.
  if (psl) return PslNode_new_context(nm, context, e);
  return NodeMgr_find_node(nm, CONTEXT, context, e);
}

// The qualified property name (or nil), recorded once in the hierarchy.
node_ptr property_name(TesselEnv_ptr env, FlatHierarchy_ptr fh, node_ptr context, node_ptr name) {
  // A nil name means the property was written without one. It is not recorded, so there can be
  // several unnamed properties in the same instance without a clash.
  if (name == Nil) return Nil;
  // The name is qualified before it is recorded, so a module that names a property P can be
  // instantiated twice: instances a and b give a.P and b.P, which differ.
  node_ptr qualified = CompileFlatten_concat_contexts(env, context, name);
  if (!FlatHierarchy_add_property_name(fh, qualified))
    ErrorMgr_error_redefining(TesselEnv_errors(env), qualified);
  return qualified;
}

// The formal/actual walk shared by parameter declaration and hierarchy
// recording: formals last first, actuals in the same order.
void check_param_counts(TesselEnv_ptr env, node_ptr context, bool actuals_exhausted) {
  // Called for a formal before its actual is read, with the flag telling that the actuals have run
  // out. A nil context stands for main, which gets its own message as it has no instance name to
  // print.
  if (!actuals_exhausted) return;
  ErrorMgr_ptr em = TesselEnv_errors(env);
  if (context == Nil) ErrorMgr_rpterr(em, "module 'main' cannot have formal parameters");
  StreamMgr_print_error(TesselEnv_streams(env), "While creating instance ");
  StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env), "%N", context);
  ErrorMgr_rpterr(em, "too few actual parameters");
}

void declare_params(TesselEnv_ptr env, SymbLayer_ptr layer, node_ptr context, node_ptr formals,
                    node_ptr actuals) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  for (node_ptr f = formals; f != Nil; f = cdr(f)) {
    // This check has to come before the two lines that take the actual apart, because they read
    // the head of a list that may be empty.
    check_param_counts(env, context, actuals == Nil);
    node_ptr formal = car(f);
    node_ptr actual = car(actuals);
    actuals = cdr(actuals);
    // Named as the instance's variables are (see qualify): the shared DOT
    // over the context, which costs no walk of a deep context.
    node_ptr name =
        formal != Nil && node_get_type(formal) == ATOM
            ? NodeMgr_find_node(nm, DOT, context, NodeMgr_find_atom(nm, formal))
            : CompileFlatten_concat_contexts(env, context, NodeMgr_find_node(nm, DOT, Nil, formal));
    if (!SymbLayer_can_declare_parameter(layer, name)) {
      tessel_yylineno = node_get_lineno(formal);
      ErrorMgr_error_redefining(TesselEnv_errors(env), name);
    }
    // An actual arrives as CONTEXT(where, expression) from wrap_actuals. The parameter is
    // therefore bound to the expression together with the instantiating module's context, not its
    // own. For "x : m(a + 1)" in main, x.p stands for a + 1 read in the nil context.
    SymbLayer_declare_parameter(layer, name, car(actual), cdr(actual));
  }
  // Actuals left over once the formals are used up are an error too, so past this point the two
  // lists had the same length.
  if (actuals != Nil) ErrorMgr_rpterr(TesselEnv_errors(env), "too many actual parameters");
}

void declare_defines(TesselEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer, node_ptr body,
                     node_ptr context, HrcNode_ptr hrc) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  // The whole body is scanned for DEFINE sections before its other sections are queued, wherever
  // they stand in the module. This is why instantiate_section has nothing to do when it meets a
  // DEFINE.
  for (node_ptr s = body; s != Nil; s = cdr(s)) {
    node_ptr section = car(s);
    if (section == Nil || node_get_type(section) != DEFINE) continue;
    for (node_ptr l = car(section); l != Nil; l = cdr(l)) {
      node_ptr entry = car(l);
      node_ptr local = car(entry);
      node_ptr def = cdr(entry);
      node_ptr name = qualify(st, local, context, nullptr);
      tessel_yylineno = node_get_lineno(entry);
      if (!SymbLayer_can_declare_define(layer, name)) {
        // The line moves from the whole entry to the name being defined, so that the error shows
        // where the clashing name is written.
        tessel_yylineno = node_get_lineno(local);
        if (SymbTable_is_symbol_parameter(st, name))
          ErrorMgr_error_shadowing(TesselEnv_errors(env), name);
        ErrorMgr_error_redefining(TesselEnv_errors(env), name);
      }
      // An array define goes through its own declaration routine, and is likewise kept apart from
      // plain defines when it is added to the hierarchy node below.
      if (def != Nil && node_get_type(def) == ARRAY_DEF)
        compile_declare_array_define(st, layer, name, context, def);
      else
        SymbLayer_declare_define(layer, name, context, def);
    }
    // The parser keeps the entries last first; the hierarchy node holds them
    // as written.
    if (hrc == nullptr) continue;
    std::vector<node_ptr> entries;
    for (node_ptr l = car(section); l != Nil; l = cdr(l))
      entries.push_back(car(l));
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
      node_ptr def = cdr(*e);
      if (def != Nil && node_get_type(def) == ARRAY_DEF)
        HrcNode_add_array_define(hrc, NodeMgr_cons(nm, car(*e), def));
      else
        HrcNode_add_define(hrc, NodeMgr_cons(nm, car(*e), def));
    }
  }
}

// Wraps each actual as CONTEXT(context, actual), keeping the list's order.
node_ptr wrap_actuals(NodeMgr_ptr nm, node_ptr context, node_ptr actuals) {
  // Prepending builds the list backwards, and the final reverse restores the order that
  // declare_params needs to pair actuals with formals. The list cells are new and belong to the
  // caller, who frees them; the CONTEXT nodes are shared and stay with the node manager.
  node_ptr wrapped = Nil;
  for (node_ptr a = actuals; a != Nil; a = cdr(a))
    wrapped = NodeMgr_cons(nm, NodeMgr_find_node(nm, CONTEXT, context, car(a)), wrapped);
  return reverse(wrapped);
}

void compile_instantiate_fun(TesselEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                             node_ptr fun_list, node_ptr context, HrcNode_ptr hrc,
                             hash_ptr instances) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  ErrorMgr_ptr em = TesselEnv_errors(env);
  set_int_value(env, ENV_FUN_INSTANTIATE_MODE, 6);
  const int mode = 6;
  // A reversed copy is walked because the parsed list belongs to the module's record and is read
  // again for another instance of the same module. The copy's cells are freed at the end.
  node_ptr list = reverse_ns(nm, fun_list);
  for (node_ptr l = list; l != Nil; l = cdr(l)) {
    node_ptr local = car(car(l));
    node_ptr type = cdr(car(l));
    node_ptr key = Nil;
    node_ptr name = declarable_name(st, layer, local, context, instances, key);
    if (node_get_type(type) != NFUNCTION_TYPE)
      ErrorMgr_internal_error(em, "compile_instantiate_fun: type = %d", node_get_type(type));
    SymbType_ptr stype = Compile_InstantiateType(st, layer, name, type, context);
    // The declaration kind is counted from 5, as it is for variables, so mode 6 is passed on as 1.
    Compile_DeclareFunction(st, layer, name, stype, context, mode - 5);
    if (hrc != nullptr) HrcNode_add_frozen_function(hrc, NodeMgr_cons(nm, local, type));
  }
  free_list(nm, list);
}

// Puts the pair (context, assignments) at the front of the list. A process adds its pair when its
// module is done and the top module adds its pair last, so with processes p1 and p2 the list reads
// main, p2, p1. Compile_ProcessHierarchy relies on that first place.
void add_assign_pair(TesselEnv_ptr env, FlatHierarchy_ptr fh, node_ptr context, node_ptr acc) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  FlatHierarchy_set_assign(
      fh, NodeMgr_cons(nm, NodeMgr_cons(nm, context, acc), FlatHierarchy_get_assign(fh)));
}

// The instantiation of a hierarchy as a stack of steps, so that modules
// nested 10^4 deep cost no call depth. Where the instantiation of a module
// meets a nested instance, it declares that instance's parameters and
// defines at once and leaves the instance's sections, above what remains of
// its own, as steps: they run in the order of a depth-first instantiation.
class Steps {
public:
  // The step pushed last runs first. Work that has to happen after something else must therefore
  // be pushed before it, which is why the pushes in this file read backwards.
  void push(std::function<void()> step) { steps_.push_back(std::move(step)); }
  void run() {
    while (!steps_.empty()) {
      // The step is moved out and popped before it is called, because it may push further steps.
      // That can reallocate the vector and would otherwise pull the running function from under
      // itself.
      std::function<void()> step = std::move(steps_.back());
      steps_.pop_back();
      step();
    }
  }

private:
  // Steps not yet run when an error unwinds are destroyed without being called. The modules they
  // would have taken off the module stack then remain in the environment until
  // CompileFlatten_quit_flattener frees that list.
  std::vector<std::function<void()>> steps_;
};

// Declared ahead because the functions form a cycle: a module queues its sections, a section may
// instantiate variables or an ISA module, and a variable may instantiate a module again. The cycle
// is cut by the steps, not by returning from deep calls.
void instantiate_module(Steps& steps, TesselEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                        node_ptr module_name, node_ptr instance_name, node_ptr actuals,
                        node_ptr* assign, FlatHierarchy_ptr fh, HrcNode_ptr hrc_result,
                        hash_ptr instances);
void instantiate_vars(Steps& steps, TesselEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                      node_ptr var_list, node_ptr context, node_ptr* assign, FlatHierarchy_ptr fh,
                      HrcNode_ptr hrc_result, hash_ptr instances);

// One section of an instantiated module's body.
void instantiate_section(Steps& steps, TesselEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                         node_ptr section, node_ptr context, node_ptr* assign, FlatHierarchy_ptr fh,
                         HrcNode_ptr* hrc, hash_ptr instances) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  ErrorMgr_ptr em = TesselEnv_errors(env);
  tessel_yylineno = node_get_lineno(section);
  node_ptr e = car(section);
  // The node is read once at the start of the section. It is null when no hierarchy is being
  // recorded or after an ISA section, and in that case the section still goes into the flat
  // hierarchy.
  HrcNode_ptr h = *hrc;
  // The flat hierarchy gets expressions wrapped in the instance's context, as sections from
  // different instances are mixed there. The hierarchy node gets them bare, since it already
  // stands for one instance.
  auto ctx = [&](node_ptr x) { return NodeMgr_find_node(nm, CONTEXT, context, x); };
  switch (node_get_type(section)) {
  case TRANS:
    FlatHierarchy_set_trans(fh, NodeMgr_find_node(nm, AND, FlatHierarchy_get_trans(fh), ctx(e)));
    if (h != nullptr) HrcNode_add_trans_expr(h, e);
    break;
  case INIT:
    FlatHierarchy_set_init(fh, NodeMgr_find_node(nm, AND, FlatHierarchy_get_init(fh), ctx(e)));
    if (h != nullptr) HrcNode_add_init_expr(h, e);
    break;
  case INVAR:
    FlatHierarchy_set_invar(fh, NodeMgr_find_node(nm, AND, FlatHierarchy_get_invar(fh), ctx(e)));
    if (h != nullptr) HrcNode_add_invar_expr(h, e);
    break;
  case ASSIGN:
    // Assignments go to the accumulator passed in and not to the flat hierarchy, because they must
    // stay grouped by process. An empty ASSIGN section adds nothing.
    if (e != Nil) *assign = NodeMgr_find_node(nm, AND, *assign, ctx(e));
    if (h != nullptr) compile_add_assign_hrc(nm, h, e);
    break;
  case JUSTICE:
    // Prepending leaves the list last first, and Compile_ProcessHierarchy reverses it once at the
    // end. The other sections kept as lists here follow the same rule.
    FlatHierarchy_set_justice(fh, NodeMgr_cons(nm, ctx(e), FlatHierarchy_get_justice(fh)));
    if (h != nullptr) HrcNode_add_justice_expr(h, e);
    break;
  case COMPASSION:
    // Both halves of the pair are wrapped separately, so that the pair itself stays a plain cons
    // and its two parts can be taken out without unwrapping.
    FlatHierarchy_set_compassion(fh, NodeMgr_cons(nm, NodeMgr_cons(nm, ctx(car(e)), ctx(cdr(e))),
                                                  FlatHierarchy_get_compassion(fh)));
    if (h != nullptr) HrcNode_add_compassion_expr(h, NodeMgr_cons(nm, car(e), cdr(e)));
    break;
  case SPEC:
  case LTLSPEC:
  case INVARSPEC:
  case COMPUTE:
  case DEFINE_PROPERTY:
  case PSLSPEC: {
    const int kind = node_get_type(section);
    // The wrapped formula and the qualified name are prepared alike for the six kinds. What
    // differs is the list they join and the record made in the hierarchy node, which keeps the
    // section as it was parsed.
    node_ptr wrapped = wrap_spec_formula(env, context, e, kind == PSLSPEC);
    node_ptr name = property_name(env, fh, context, cdr(section));
    node_ptr spec = NodeMgr_find_node(nm, kind, wrapped, name);
    switch (kind) {
    case SPEC:
      FlatHierarchy_set_spec(fh, NodeMgr_cons(nm, spec, FlatHierarchy_get_spec(fh)));
      if (h != nullptr) HrcNode_add_ctl_property_expr(h, section);
      break;
    case LTLSPEC:
      FlatHierarchy_set_ltlspec(fh, NodeMgr_cons(nm, spec, FlatHierarchy_get_ltlspec(fh)));
      if (h != nullptr) HrcNode_add_ltl_property_expr(h, section);
      break;
    case INVARSPEC:
      FlatHierarchy_set_invarspec(fh, NodeMgr_cons(nm, spec, FlatHierarchy_get_invarspec(fh)));
      if (h != nullptr) HrcNode_add_invar_property_expr(h, section);
      break;
    case COMPUTE:
      FlatHierarchy_set_compute(fh, NodeMgr_cons(nm, spec, FlatHierarchy_get_compute(fh)));
      if (h != nullptr) HrcNode_add_compute_property_expr(h, section);
      break;
    case PSLSPEC:
      FlatHierarchy_set_pslspec(fh, NodeMgr_cons(nm, spec, FlatHierarchy_get_pslspec(fh)));
      if (h != nullptr) HrcNode_add_psl_property_expr(h, section);
      break;
    // Of the six kinds that enter this block, DEFINE_PROPERTY is the one with no case of its own,
    // so it is what arrives here.
    default:
      FlatHierarchy_add_property_pattern(fh, spec);
      if (h != nullptr) HrcNode_add_property_pattern_expr(h, section);
      break;
    }
    break;
  }
  // Already handled: instantiate_module declares the defines of the whole body before the first
  // section runs.
  case DEFINE:
    break;
  case ISA: {
    // A non-null mark on the root says that the tree can't describe the model. It is tested after
    // the instantiation, where the warning is printed and the tree is dropped.
    if (h != nullptr) HrcNode_set_undef(HrcNode_get_root(h), reinterpret_cast<void*>(-1));
    *hrc = nullptr;
    // The module is instantiated in the same context and with the same assignment accumulator, so
    // its sections act as if written in this module. No actuals are passed, so a module with
    // formal parameters is refused here.
    instantiate_module(steps, env, st, layer, e, context, Nil, assign, fh, nullptr, instances);
    break;
  }
  case CONSTANTS: {
    // The parser keeps the list last first; both take it in written order.
    node_ptr written = reverse_ns(nm, e);
    compile_declare_constants(st, layer, written);
    if (h != nullptr) HrcNode_add_constants(h, written);
    free_list(nm, written);
    break;
  }
  case URGENT:
    if (is_untimed(env)) ErrorMgr_rpterr(em, "URGENT is not allowed in untimed models");
    // Urgent expressions are joined with OR, whereas the TRANS, INIT and INVAR constraints are
    // joined with AND.
    FlatHierarchy_set_urgent(fh, NodeMgr_find_node(nm, OR, FlatHierarchy_get_urgent(fh), ctx(e)));
    if (h != nullptr) HrcNode_add_urgent_expr(h, e);
    break;
  case PRED: {
    node_ptr name = property_name(env, fh, context, car(e));
    // The predicate is stored as its qualified name set equal to the wrapped expression. The name
    // is already complete at this point, so it is left outside the context wrapper.
    FlatHierarchy_add_pred(
        fh,
        NodeMgr_find_node(nm, PRED, NodeMgr_find_node(nm, EQDEF, name, ctx(cdr(e))), cdr(section)));
    if (h != nullptr) HrcNode_add_predicate(h, section);
    break;
  }
  case MIRROR:
    FlatHierarchy_add_mirror(fh, NodeMgr_find_node(nm, MIRROR, ctx(e), Nil));
    if (h != nullptr) HrcNode_add_mirror(h, section);
    break;
  case PSYNTH_PROB:
    FlatHierarchy_add_psynth_problem(
        fh, NodeMgr_find_node(nm, PSYNTH_PROB, wrap_spec_formula(env, context, e, false), Nil));
    if (h != nullptr) HrcNode_add_psynth_problem(h, section);
    break;
  case KLTL_PROB:
    // The problem is flattened at once, while the context is at hand, so the later processing
    // merely puts this list back in order.
    FlatHierarchy_add_kltl_problem(fh, Compile_FlattenSexp(st, section, context));
    if (h != nullptr) HrcNode_add_kltl_problem(h, section);
    break;
  case VAR:
    instantiate_vars(steps, env, st, layer, e, context, assign, fh, h, instances);
    break;
  case FROZENVAR:
  case IVAR:
    // The mode is passed through the environment, where instantiate_vars reads it as it starts. It
    // therefore has to be set before that call.
    set_int_value(env, ENV_VAR_INSTANTIATE_MODE, node_get_type(section) == FROZENVAR ? 6 : 7);
    // Pushed before instantiate_vars pushes its own steps, so the return to state variables (5)
    // happens after the whole list, including the modules it instantiates.
    steps.push([env] { set_int_value(env, ENV_VAR_INSTANTIATE_MODE, 5); });
    instantiate_vars(steps, env, st, layer, e, context, assign, fh, h, instances);
    break;
  case FUN:
    compile_instantiate_fun(env, st, layer, e, context, h, instances);
    break;
  default:
    error_unreachable_code();
  }
}

bool list_holds(node_ptr list, node_ptr element) {
  // Comparing pointers is enough because the names on the module stack are atoms obtained from the
  // node manager, which gives one node for one name.
  for (node_ptr l = list; l != Nil; l = cdr(l))
    if (car(l) == element) return true;
  return false;
}

void instantiate_module(Steps& steps, TesselEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                        node_ptr module_name, node_ptr instance_name, node_ptr actuals,
                        node_ptr* assign, FlatHierarchy_ptr fh, HrcNode_ptr hrc_result,
                        hash_ptr instances) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  ErrorMgr_ptr em = TesselEnv_errors(env);
  node_ptr name = NodeMgr_find_atom(nm, module_name);
  node_ptr record = lookup_module_hash(env, name);
  if (record == Nil) {
    tessel_yylineno = node_get_lineno(module_name);
    ErrorMgr_error_undefined(em, module_name);
  }
  auto stack = static_cast<node_ptr>(TesselEnv_get_value(env, ENV_MODULE_STACK));
  // A module found among those still being instantiated contains itself and would expand without
  // end. Sibling instances are fine: with "a : m; b : m;" the steps of a, down to the one that
  // takes m off the stack, run before b is reached.
  if (list_holds(stack, name)) {
    StreamMgr_ptr streams = TesselEnv_streams(env);
    (void)streams;
    ErrorMgr_start_parsing_err(em);
    StreamMgr_nprint_error(TesselEnv_streams(env), TesselEnv_wff_printer(env),
                           "module \"%N\" is recursively defined", name);
    ErrorMgr_finish_parsing_err(em);
  }
  TesselEnv_set_or_replace_value(env, ENV_MODULE_STACK, NodeMgr_cons(nm, name, stack));

  // Parameters are declared before the defines and the sections, so that names in the body can
  // resolve to them, and so that shadowing a parameter can be told from other redefinitions.
  declare_params(env, layer, instance_name, car(record), actuals);

  // Last, the module leaves the stack of modules being instantiated.
  steps.push([env, nm] {
    // This step lies below the sections' steps, so it runs after them. Nested modules have removed
    // their own entries by then, which leaves this module's cell on top.
    node_ptr top = static_cast<node_ptr>(TesselEnv_get_value(env, ENV_MODULE_STACK));
    node_ptr rest = cdr(top);
    NodeMgr_free_node(nm, top);
    TesselEnv_set_or_replace_value(env, ENV_MODULE_STACK, rest);
  });
  node_ptr body = cdr(record);
  // A module with an empty body is finished here, but its step above is still queued, so it leaves
  // the stack as any other module does.
  if (body == Nil) return;
  declare_defines(env, st, layer, body, instance_name, hrc_result);
  // The sections in order, sharing the instance's hierarchy node (which an
  // ISA section drops for the sections after it).
  auto hrc = std::make_shared<HrcNode_ptr>(hrc_result);
  std::vector<node_ptr> sections;
  for (node_ptr s = body; s != Nil; s = cdr(s))
    sections.push_back(car(s));
  // Pushed from last to first, which leaves the first section on top and makes them run in source
  // order. Sections s1, s2, s3 are pushed as s3, s2, s1.
  for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
    node_ptr section = *it;
    // The captures are copies, because this function returns before the step runs. The stack of
    // steps itself is held by reference: it lives in the caller that runs it, and so outlasts the
    // steps.
    steps.push([=, &steps] {
      instantiate_section(steps, env, st, layer, section, instance_name, assign, fh, hrc.get(),
                          instances);
    });
  }
}

// The variables of a section from l on, in the kind `mode` (5 state, 6
// frozen, 7 input) read when the section began. A module-typed variable
// instantiates its module and leaves the rest of the list as a step.
void instantiate_vars_from(Steps& steps, TesselEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                           node_ptr l, int mode, node_ptr context, node_ptr* assign,
                           FlatHierarchy_ptr fh, HrcNode_ptr hrc_result, hash_ptr instances) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  ErrorMgr_ptr em = TesselEnv_errors(env);
  // The lambda sees l by reference, so the tail it stores is the one after the variable being
  // handled when it is called, not the tail at the start of the list.
  auto rest_later = [&] {
    steps.push([=, &steps, rest = cdr(l)] {
      instantiate_vars_from(steps, env, st, layer, rest, mode, context, assign, fh, hrc_result,
                            instances);
    });
  };
  for (; l != Nil; l = cdr(l)) {
    node_ptr local = car(car(l));
    node_ptr type = cdr(car(l));
    node_ptr key = Nil;
    node_ptr name = declarable_name(st, layer, local, context, instances, key);

    switch (node_get_type(type)) {
    case PROCESS: {
      // Processes have no place in the hierarchy tree, so the root is marked unusable and the
      // process's module is instantiated below with a null node.
      if (hrc_result != nullptr)
        HrcNode_set_undef(HrcNode_get_root(hrc_result), reinterpret_cast<void*>(-1));
      node_ptr modtype = car(type);
      node_ptr wrapped = wrap_actuals(nm, context, cdr(modtype));
      // A process collects its assignments in an accumulator of its own. It must outlive this
      // call, as the module's ASSIGN steps write through the raw pointer. The closing step holds
      // the shared pointer and runs after them, which keeps it alive long enough.
      auto acc = std::make_shared<node_ptr>(Nil);
      // The three parts are queued in reverse of the order they run in. The module's steps end up
      // on top, then the step that records the process's pair, then the rest of this variable
      // list.
      rest_later();
      steps.push([=] {
        add_assign_pair(env, fh, name, *acc);
        free_list(nm, wrapped);
      });
      instantiate_module(steps, env, st, layer, car(modtype), name, wrapped, acc.get(), fh, nullptr,
                         instances);
      return;
    }
    case MODTYPE: {
      node_ptr wrapped = wrap_actuals(nm, context, cdr(type));
      // The stored value serves as a mark and is never followed. It has to differ from Nil, since
      // declarable_name takes Nil to mean that there is no such instance.
      insert_assoc(instances, key, reinterpret_cast<node_ptr>(1));
      HrcNode_ptr child = nullptr;
      if (hrc_result != nullptr) {
        node_ptr mod_atom = NodeMgr_find_atom(nm, car(type));
        node_ptr record = lookup_module_hash(env, mod_atom);
        // Looked up here as well, before the child is created, because the line number and the
        // formals from the record are needed to fill the child in.
        if (record == Nil) ErrorMgr_error_undefined(em, mod_atom);
        child = HrcNode_create(env);
        HrcNode_set_symbol_table(child, st);
        HrcNode_set_name(child, car(type));
        HrcNode_set_lineno(child, node_get_lineno(record));
        HrcNode_set_instance_name(child, local);
        HrcNode_set_parent(child, hrc_result);
        HrcNode_add_child_hrc_node(hrc_result, child);
        // The child records the actuals as written, while the parameters themselves are declared
        // from the wrapped list, where the context is part of the value.
        compile_make_params_hrc(env, name, cdr(type), car(record), child);
      }
      rest_later();
      steps.push([=] { free_list(nm, wrapped); });
      instantiate_module(steps, env, st, layer, car(type), name, wrapped, assign, fh, child,
                         instances);
      // The loop ends here even though variables may remain. They are handled by the step queued
      // above, after the nested instance is complete, so names are declared in depth-first order.
      return;
    }
    case NON_CONTINUOUS:
      // The timed-model test and the clock test come before the variable is marked, so a refused
      // declaration leaves no mark in the symbol table.
      if (is_untimed(env))
        ErrorMgr_rpterr(em, "`noncontinuous` can be used only in timed models: see option -time "
                            "and annotation @TIME_DOMAIN");
      if (car(type) != Nil && node_get_type(car(type)) == CLOCK)
        ErrorMgr_rpterr(em, "clock can not be `noncontinuous`");
      SymbTable_mark_var_as_non_continuous(st, name);
      [[fallthrough]];
    case CLOCK:
      if (mode == 6) ErrorMgr_rpterr(em, "clock can not be declared as FROZENVAR");
      [[fallthrough]];
    case BOOLEAN:
    case SCALAR:
    case TWODOTS:
    case UNSIGNED_WORD:
    case SIGNED_WORD:
    case INTEGER:
    case REAL:
    case WORDARRAY_TYPE:
    case INTARRAY_TYPE:
    case ARRAY_TYPE: {
      SymbType_ptr stype = Compile_InstantiateType(st, layer, name, type, context);
      // The kinds 5, 6 and 7 are passed on as 0, 1 and 2 for state, frozen and input. The result
      // tells whether the name became a variable; when it is false, the name is kept out of the
      // flat hierarchy's variables.
      if (Compile_DeclareVariable(st, layer, name, stype, context, mode - 5)) {
        // For an array it is the elements that are entered as variables of the hierarchy, worked
        // out from the instantiated type.
        if (node_get_type(type) == ARRAY_TYPE)
          compile_add_array_element_vars(name, stype, fh);
        else
          FlatHierarchy_add_var(fh, name);
      } else {
        // The name may have been declared as a define in place of a variable, and the node then
        // records it as a define too. A body that isn't a number, such as a symbol idle, is also
        // added to the constants; for a body of 3 no constant is added.
        if (hrc_result != nullptr && SymbTable_is_symbol_define(st, name)) {
          node_ptr body = SymbTable_get_define_body(st, name);
          if (body == Nil || node_get_type(body) != NUMBER)
            HrcNode_add_constants(hrc_result, NodeMgr_cons(nm, body, Nil));
          HrcNode_add_define(hrc_result, NodeMgr_cons(nm, local, body));
        }
        // Skips the recording below, which would list the name as a variable of the module.
        continue;
      }
      break;
    }
    default:
      ErrorMgr_internal_error(em, "compile_instantiate_var: type = %d", node_get_type(type));
    }

    if (hrc_result != nullptr) {
      // The entry holds the local name and the type as written, not the instantiated type, because
      // the hierarchy node describes the module's text.
      node_ptr entry = NodeMgr_cons(nm, local, type);
      switch (mode) {
      case 5:
        HrcNode_add_state_variable(hrc_result, entry);
        break;
      case 6:
        HrcNode_add_frozen_variable(hrc_result, entry);
        break;
      case 7:
        HrcNode_add_input_variable(hrc_result, entry);
        break;
      default:
        ErrorMgr_internal_error(em, "compile_instantiate_var: impossible mode");
      }
    }
  }
}

void instantiate_vars(Steps& steps, TesselEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                      node_ptr var_list, node_ptr context, node_ptr* assign, FlatHierarchy_ptr fh,
                      HrcNode_ptr hrc_result, hash_ptr instances) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  node_ptr list = reverse_ns(nm, var_list);
  // Queued first so that it runs last. Steps that hold a tail of this copied list may still be
  // waiting until then, and they would otherwise read freed cells.
  steps.push([nm, list] { free_list(nm, list); });
  // The mode is read once and handed along. With "FROZENVAR a : m; b : boolean;", an IVAR section
  // inside m sets the environment's mode back to 5 when it ends, yet b is still declared as frozen
  // because its mode travels with the list.
  instantiate_vars_from(steps, env, st, layer, list, int_value(env, ENV_VAR_INSTANTIATE_MODE, 5),
                        context, assign, fh, hrc_result, instances);
}

// The hooks of the flatten_hierarchy step, by kind, in a table the
// environment frees (package-private slot).
#define ENV_FLATTEN_HOOKS "compile_flatten_hooks"
// The values serve as keys in the hook table, so they must stay distinct.
enum FlattenHookKind {
  FLATTEN_HOOK_FILL_PROPERTIES = 1,
  FLATTEN_HOOK_DISCARD_PROPERTIES = 2,
  FLATTEN_HOOK_MODEL_LAYER = 3,
  FLATTEN_HOOK_FAILURE = 4,
};

// The hook is a function pointer stored as a node pointer. The table doesn't keep its type, so it
// must be fetched by flatten_hook with the same type it was registered with for that kind.
template <typename Fn> void set_flatten_hook(TesselEnv_ptr env, FlattenHookKind kind, Fn hook) {
  insert_assoc(TesselEnv_get_handled_hash_ptr(env, ENV_FLATTEN_HOOKS), NODE_FROM_INT(kind),
               reinterpret_cast<node_ptr>(hook));
}

// A kind with nothing registered gives a null function pointer, which callers must test before
// calling.
template <typename Fn> Fn flatten_hook(TesselEnv_ptr env, FlattenHookKind kind) {
  return reinterpret_cast<Fn>(
      find_assoc(TesselEnv_get_handled_hash_ptr(env, ENV_FLATTEN_HOOKS), NODE_FROM_INT(kind)));
}

// Runs a hook of the environment's kind, if one is registered.
void run_flatten_hook(TesselEnv_ptr env, FlattenHookKind kind) {
  if (auto hook = flatten_hook<CompileFlatten_hook>(env, kind)) hook(env);
}

} // namespace

// ---- The flattener's module table -------------------------------------------

void CompileFlatten_init_flattener(TesselEnv_ptr env) {
  if (opt_verbose_level_gt(OptsHandler_get_instance(env), 2))
    Logger_log(TesselEnv_logger(env), "Initializing the flattener...\n");
  TesselEnv_set_or_replace_value(env, ENV_MODULE_HASH, new_assoc());
  // Flagged before the modules are hashed: a redefined module stops the loop,
  // and the quit must still find and free the table.
  TesselEnv_set_flag(env, ENV_FLATTENER_INITIALIZED, true);
  // The parser keeps modules last first; hashed in source order, a module
  // defined twice is reported at its second definition.
  std::vector<node_ptr> modules;
  // Entries of the parsed tree that are nil or not modules are passed over, so the table holds
  // module definitions alone.
  for (node_ptr l = parsed_tree; l != Nil; l = cdr(l))
    if (car(l) != Nil && node_get_type(car(l)) == MODULE) modules.push_back(car(l));
  for (auto m = modules.rbegin(); m != modules.rend(); ++m)
    CompileFlatten_hash_module(env, *m);
}

void CompileFlatten_quit_flattener(TesselEnv_ptr env) {
  // Makes the call harmless when the flattener was never started or has already been shut down, so
  // failure paths can call it without keeping track.
  if (!TesselEnv_get_flag(env, ENV_FLATTENER_INITIALIZED)) return;
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  if (opt_verbose_level_gt(OptsHandler_get_instance(env), 3))
    Logger_log(TesselEnv_logger(env), "Clearing the flattener...\n");
  if (TesselEnv_has_value(env, ENV_MODULE_HASH))
    free_assoc(static_cast<hash_ptr>(TesselEnv_remove_value(env, ENV_MODULE_HASH)));
  // The stack is non-empty here when an error stopped an instantiation before the modules in
  // progress could leave it.
  if (TesselEnv_has_value(env, ENV_MODULE_STACK))
    free_list(nm, static_cast<node_ptr>(TesselEnv_remove_value(env, ENV_MODULE_STACK)));
  if (TesselEnv_has_value(env, ENV_PROC_SELECTOR_VNAME)) {
    // The selector's name is hash-consed: the node stays with the manager.
    TesselEnv_remove_value(env, ENV_PROC_SELECTOR_VNAME);
  }
  // An error in the middle of a FROZENVAR or IVAR section leaves its mode behind. Resetting both
  // modes keeps it from changing the kind of the variables in the next model.
  set_int_value(env, ENV_VAR_INSTANTIATE_MODE, 5);
  set_int_value(env, ENV_FUN_INSTANTIATE_MODE, 6);
  TesselEnv_remove_flag(env, ENV_FLATTENER_INITIALIZED);
}

void CompileFlatten_hash_module(TesselEnv_ptr env, node_ptr module) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  node_ptr modtype = car(module);
  node_ptr name = NodeMgr_find_atom(nm, car(modtype));
  // Tested before the sections are reversed, so a module refused as a duplicate keeps its parsed
  // form.
  if (lookup_module_hash(env, name) != Nil) {
    tessel_yylineno = node_get_lineno(module);
    ErrorMgr_error_redefining(TesselEnv_errors(env), name);
  }
  node_ptr sections = reverse(cdr(module));
  // Reversing gives the list a new head, so the module node must be pointed at it. Afterwards the
  // parsed tree and the record share one list in source order.
  setcdr(module, sections);
  // The record has the formals on the left and the sections on the right, which is how
  // instantiate_module takes it apart. It also carries the module's line, used later for the
  // hierarchy nodes.
  node_ptr record =
      NodeMgr_new_lined_node(nm, LAMBDA, cdr(modtype), sections, node_get_lineno(module));
  insert_module_hash(env, name, record);
}

void insert_module_hash(TesselEnv_ptr env, node_ptr name, node_ptr module) {
  insert_assoc(module_hash(env), name, module);
}

node_ptr lookup_module_hash(TesselEnv_ptr env, node_ptr name) {
  hash_ptr h = module_hash(env);
  // Without a table, as before the flattener starts or after it is shut down, no module is known
  // and the answer is Nil, the same as for an unknown name.
  return h == nullptr ? Nil : find_assoc(h, name);
}

// ---- The flatten_hierarchy step ---------------------------------------------

void CompileFlatten_set_properties_hooks(TesselEnv_ptr env, CompileFlatten_properties_filler fill,
                                         CompileFlatten_hook discard) {
  // Both hooks are set together because they belong to one another: the second is run to undo what
  // the first may have left behind when it fails.
  set_flatten_hook(env, FLATTEN_HOOK_FILL_PROPERTIES, fill);
  set_flatten_hook(env, FLATTEN_HOOK_DISCARD_PROPERTIES, discard);
}

void CompileFlatten_set_model_layer_hook(TesselEnv_ptr env, CompileFlatten_hook hook) {
  set_flatten_hook(env, FLATTEN_HOOK_MODEL_LAYER, hook);
}

void CompileFlatten_set_failure_hook(TesselEnv_ptr env, CompileFlatten_hook hook) {
  set_flatten_hook(env, FLATTEN_HOOK_FAILURE, hook);
}

// Returns 0 on success and 1 on failure. A failure before the hierarchy is finished is cleaned up
// by the failure hook, while a failure in filling the properties is undone here step by step.
int CompileFlatten_flatten_smv(TesselEnv_ptr env, bool calc_vars_constr) {
  ErrorMgr_ptr em = TesselEnv_errors(env);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  // A module defined twice fails here; like every failure of the step it
  // throws the model away (the module table rewrites the parsed sections).
  if (ErrorMgr_protect(em, [&] { CompileFlatten_init_flattener(env); }) != 0) {
    run_flatten_hook(env, FLATTEN_HOOK_FAILURE);
    return 1;
  }

  auto* root = TesselEnv_hierarchy(env);
  SymbTable_ptr st = TesselEnv_symb_table(env);
  SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
  SymbTable_layer_add_to_class(st, "model", "Model Class");
  SymbTable_set_default_layers_class_name(st, "Model Class");

  FlatHierarchy_ptr fh = nullptr;
  // Errors in the instantiation unwind to this point. Compile_FlattenHierarchy destroys its
  // partial hierarchy on the way, so fh is still null and there is nothing to free.
  if (ErrorMgr_protect(em, [&] {
        fh = Compile_FlattenHierarchy(env, st, layer, sym_intern(env, "main"), Nil, Nil, true,
                                      calc_vars_constr, root);
      }) != 0) {
    run_flatten_hook(env, FLATTEN_HOOK_FAILURE);
    return 1;
  }

  // A process or an ISA was met, so the tree is incomplete. Its entry is removed from the
  // environment as well, otherwise later lookups would find a destroyed tree.
  if (root != nullptr && HrcNode_get_undef(root) != nullptr) {
    HrcNode_destroy_recur(root);
    TesselEnv_remove_value(env, ENV_HRC_HIERARCHY);
  }

  auto fill = flatten_hook<CompileFlatten_properties_filler>(env, FLATTEN_HOOK_FILL_PROPERTIES);
  int filled = 0;
  // The filler can fail in two ways, by raising an error or by returning a non-zero value. With no
  // filler registered, the step goes on without properties.
  if (fill != nullptr &&
      (ErrorMgr_protect(em, [&] { filled = fill(env, st, fh); }) != 0 || filled != 0)) {
    // The hierarchy isn't stored in the environment yet, so it has to be destroyed here. The
    // layer, the properties, the flattener's tables and the mark that a model was read go with it.
    FlatHierarchy_destroy(fh);
    SymbTable_remove_layer(st, layer);
    run_flatten_hook(env, FLATTEN_HOOK_DISCARD_PROPERTIES);
    CompileFlatten_quit_flattener(env);
    cmp_struct_unset_read_model(Compile_phases(env));
    return 1;
  }

  // From here on the hierarchy is reached through the environment. The model layer hook comes
  // after this, so it can look the hierarchy up.
  TesselEnv_set_value(env, ENV_FLAT_HIERARCHY, fh);
  run_flatten_hook(env, FLATTEN_HOOK_MODEL_LAYER);

  if (Parser_get_syntax_errors_list(env) != Nil) {
    StreamMgr_ptr streams = TesselEnv_streams(env);
    StreamMgr_print_error(streams,
                          "\nWarning! Syntax errors have been found, no flattening is possible.\n");
    StreamMgr_print_error(streams,
                          "However, as option '%s' is set, a partial construction\nof the HRC "
                          "was done.\n",
                          "parser_is_lax");
    StreamMgr_print_error(streams, "This allows you to dump the HRC.\n");
    // With syntax errors the hierarchy is marked as built but not as flattened, and the call still
    // counts as a success. Steps that depend on the flattened mark must not treat the 0 returned
    // here as enough.
    cmp_struct_set_hrc_built(Compile_phases(env));
    return 0;
  }
  cmp_struct_set_hrc_built(Compile_phases(env));
  cmp_struct_set_flatten_hrc(Compile_phases(env));
  if (opt_verbose_level_gt(opts, 0)) Logger_log(TesselEnv_logger(env), "...done\n");
  return 0;
}

// ---- Instantiation -------------------------------------------------------------

FlatHierarchy_ptr Compile_FlattenHierarchy(TesselEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                                           node_ptr module_name, node_ptr context, node_ptr actuals,
                                           bool create_process_variables, bool calc_vars_constr,
                                           HrcNode_ptr hrc_result) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  // Frees what the instantiation built when an error unwinds through it.
  struct Built {
    FlatHierarchy_ptr fh;
    hash_ptr instances;
    bool done = false;
    // The instances table is needed just during the instantiation and is freed on either way out.
    // The hierarchy is destroyed unless the function reached its end.
    ~Built() {
      free_assoc(instances);
      if (!done) FlatHierarchy_destroy(fh);
    }
  } built{FlatHierarchy_create(st), new_assoc()};
  FlatHierarchy_ptr fh = built.fh;
  hash_ptr instances = built.instances;
  if (hrc_result != nullptr) {
    // The root's record is looked up before instantiation because its line is stored in the node,
    // so an undefined top module is reported here when a hierarchy is being recorded.
    node_ptr record = lookup_module_hash(env, NodeMgr_find_atom(nm, module_name));
    if (record == Nil) ErrorMgr_error_undefined(TesselEnv_errors(env), module_name);
    HrcNode_set_symbol_table(hrc_result, st);
    HrcNode_set_lineno(hrc_result, node_get_lineno(record));
    HrcNode_set_name(hrc_result, module_name);
    HrcNode_set_instance_name(hrc_result, context);
  }
  node_ptr assign = Nil;
  compile_instantiate(env, st, layer, module_name, context, actuals, &assign, fh, hrc_result,
                      instances);
  // Must come after the instantiation, in which the processes add their pairs. This places the top
  // module's pair at the front of the list.
  add_assign_pair(env, fh, context, assign);
  Compile_ProcessHierarchy(env, st, layer, fh, context, create_process_variables, calc_vars_constr);

  StreamMgr_ptr streams = TesselEnv_streams(env);
  if (FlatHierarchy_get_compassion(fh) != Nil) {
    StreamMgr_print_output(streams,
                           "WARNING *** The model contains COMPASSION declarations.        ***\n"
                           "WARNING *** Full fairness is not yet fully supported in Tessel. ***\n"
                           "WARNING *** Currently, COMPASSION declarations are only        ***\n"
                           "WARNING *** supported for BDD-based LTL Model Checking.        ***\n"
                           "WARNING *** Results of CTL Model Checking and of Bounded       ***\n"
                           "WARNING *** Model Checking may be wrong.                       ***\n");
  }
  if (hrc_result != nullptr && HrcNode_get_undef(hrc_result) != nullptr) {
    StreamMgr_print_output(streams, "WARNING *** The model contains PROCESSes or ISAs. ***\n"
                                    "WARNING *** The HRC hierarchy will not be usable. ***\n");
  }
  // Set as the last act before returning, so that an error anywhere above still destroys the
  // hierarchy. After it, the hierarchy is the caller's.
  built.done = true;
  return fh;
}

void Compile_ConstructHierarchy(TesselEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                                node_ptr module_name, node_ptr context, node_ptr actuals,
                                FlatHierarchy_ptr fh, HrcNode_ptr hrc_result, hash_ptr instances) {
  // Adds an instantiated module to a hierarchy and a table of instances that the caller owns.
  // Nothing is flattened or checked here, and the lists stay in their last-first order until
  // Compile_ProcessHierarchy is run.
  node_ptr assign = Nil;
  compile_instantiate(env, st, layer, module_name, context, actuals, &assign, fh, hrc_result,
                      instances);
  add_assign_pair(env, fh, context, assign);
}

void compile_instantiate(TesselEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                         node_ptr module_name, node_ptr instance_name, node_ptr actuals,
                         node_ptr* assign, FlatHierarchy_ptr fh, HrcNode_ptr hrc_result,
                         hash_ptr instances) {
  Steps steps;
  // This call declares the parameters and defines of the top module and queues the rest. The
  // sections are not looked at until the steps are run.
  instantiate_module(steps, env, st, layer, module_name, instance_name, actuals, assign, fh,
                     hrc_result, instances);
  steps.run();
}

void compile_instantiate_var(TesselEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                             node_ptr var_list, node_ptr context, node_ptr* assign,
                             FlatHierarchy_ptr fh, HrcNode_ptr hrc_result, hash_ptr instances) {
  Steps steps;
  instantiate_vars(steps, env, st, layer, var_list, context, assign, fh, hrc_result, instances);
  steps.run();
}

void compile_make_params_hrc(TesselEnv_ptr env, node_ptr instance_name, node_ptr actuals,
                             node_ptr formals, HrcNode_ptr hrc_result) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  // The counts are checked before anything is made: their errors unwind.
  node_ptr a = actuals;
  for (node_ptr f = formals; f != Nil; f = cdr(f)) {
    // For a nested instance this runs before declare_params, so with a hierarchy node present a
    // wrong number of actuals is reported from here.
    check_param_counts(env, instance_name, a == Nil);
    a = cdr(a);
  }
  if (a != Nil) ErrorMgr_rpterr(TesselEnv_errors(env), "too many actual parameters");
  Olist_ptr formal_list = Olist_create();
  Olist_ptr actual_list = Olist_create();
  a = actuals;
  // Formals and actuals come last first: prepend to get written order.
  for (node_ptr f = formals; f != Nil; f = cdr(f)) {
    Olist_prepend(formal_list, NodeMgr_cons(nm, car(f), Nil));
    Olist_prepend(actual_list, NodeMgr_cons(nm, car(a), Nil));
    a = cdr(a);
  }
  HrcNode_replace_formal_parameters(hrc_result, formal_list);
  HrcNode_replace_actual_parameters(hrc_result, actual_list);
}

void compile_add_assign_hrc(NodeMgr_ptr nodemgr, HrcNode_ptr hrc_result, node_ptr assign) {
  // AND(AND(... AND(nil, a1) ...), an): collect the right children from the
  // end, then record them in written order.
  node_ptr items = Nil;
  // Going down the left side meets the last assignment first, and prepending turns that round.
  // From AND(AND(nil, a1), a2) the list grows from (a2) to (a1, a2), and the nil at the bottom
  // ends the loop.
  for (node_ptr a = assign; a != Nil; a = car(a)) {
    // A chain that doesn't end in nil has its first assignment at the bottom, which is taken as it
    // is.
    if (node_get_type(a) != AND) {
      items = NodeMgr_cons(nodemgr, a, items);
      break;
    }
    items = NodeMgr_cons(nodemgr, cdr(a), items);
  }
  for (node_ptr l = items; l != Nil; l = cdr(l)) {
    node_ptr eq = car(l);
    if (eq == Nil || node_get_type(eq) != EQDEF) continue;
    node_ptr target = car(eq);
    node_ptr value = cdr(eq);
    // The target decides the list: next(x) and init(x) are recorded under plain x in the lists for
    // next and initial values, and a bare x goes to the invariant assignments.
    switch (node_get_type(target)) {
    case NEXT:
      HrcNode_add_next_assign_expr(hrc_result,
                                   NodeMgr_new_node(nodemgr, ASSIGN, car(target), value));
      break;
    case SMALLINIT:
      HrcNode_add_init_assign_expr(hrc_result,
                                   NodeMgr_new_node(nodemgr, ASSIGN, car(target), value));
      break;
    default:
      HrcNode_add_invar_assign_expr(hrc_result, NodeMgr_new_node(nodemgr, ASSIGN, target, value));
      break;
    }
  }
  free_list(nodemgr, items);
}

// ---- Processing an instantiated hierarchy --------------------------------------

void Compile_ProcessHierarchy(TesselEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                              FlatHierarchy_ptr fh, node_ptr context, bool create_process_variables,
                              bool calc_vars_constr) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  ErrorMgr_ptr em = TesselEnv_errors(env);
  OptsHandler_ptr opts = OptsHandler_get_instance(env);

  if (create_process_variables) {
    node_ptr names = Nil;
    for (node_ptr l = FlatHierarchy_get_assign(fh); l != Nil; l = cdr(l))
      names = NodeMgr_cons(nm, car(car(l)), names);
    names = reverse(names);
    // The top module has a pair of its own, so one name means a model without processes. Main with
    // a single process p already gives two.
    if (llength(names) > 1) {
      ErrorMgr_warning_processes_deprecated(em);
      node_ptr selector = NodeMgr_find_node(nm, DOT, Nil, sym_intern(env, "_process_selector_"));
      TesselEnv_set_or_replace_value(env, ENV_PROC_SELECTOR_VNAME, selector);
      for (node_ptr l = names; l != Nil; l = cdr(l)) {
        if (car(l) == Nil) {
          // The top module's context is nil, which can't serve as a value of the selector, so the
          // atom main takes its place.
          setcar(l, sym_intern(env, "main"));
          break;
        }
      }
      // A name the processes need that the model declares itself is refused.
      // That declaration has no line here: the refusal names the file and the
      // symbol, not the line last read.
      auto refuse_if_declared = [&](node_ptr sym) {
        if (!SymbTable_is_symbol_declared(st, sym)) return;
        ParserLineScope no_line(0);
        ErrorMgr_error_redefining_operational_symbol(em, sym);
      };
      refuse_if_declared(selector);
      compile_declare_constants(st, layer, names);
      // The selector is an input with one value per process, and main is one of those values.
      SymbLayer_declare_input_var(layer, selector, SymbType_create(env, SYMB_TYPE_ENUM, names));
      node_ptr running_atom = sym_intern(env, "running");
      node_ptr main_atom = sym_intern(env, "main");
      for (node_ptr l = names; l != Nil; l = cdr(l)) {
        node_ptr p = car(l);
        // The atom main is turned back into the nil context here, so main's define is called
        // running and that of process p is p.running. The latter is defined as _process_selector_
        // = p.
        node_ptr running = qualify(st, running_atom, p == main_atom ? Nil : p, nullptr);
        refuse_if_declared(running);
        SymbLayer_declare_define(layer, running, Nil, NodeMgr_find_node(nm, EQUAL, selector, p));
      }
    } else {
      free_list(nm, names);
    }
  }

  // The context wrappers put on during instantiation are resolved here, after the processes'
  // symbols have been declared, so that an expression using running finds it.
  FlatHierarchy_set_init(fh, Compile_FlattenSexp(st, FlatHierarchy_get_init(fh), context));
  FlatHierarchy_set_trans(fh, Compile_FlattenSexp(st, FlatHierarchy_get_trans(fh), context));
  FlatHierarchy_set_invar(fh, Compile_FlattenSexp(st, FlatHierarchy_get_invar(fh), context));
  FlatHierarchy_set_urgent(fh, Compile_FlattenSexp(st, FlatHierarchy_get_urgent(fh), context));
  FlatHierarchy_set_justice(
      fh, Compile_FlattenSexp(st, reverse(FlatHierarchy_get_justice(fh)), context));
  FlatHierarchy_set_compassion(
      fh, Compile_FlattenSexp(st, reverse(FlatHierarchy_get_compassion(fh)), context));
  FlatHierarchy_set_pred(fh,
                         Compile_FlattenSexp(st, reverse(FlatHierarchy_get_preds(fh)), context));
  FlatHierarchy_set_mirror(
      fh, Compile_FlattenSexp(st, reverse(FlatHierarchy_get_mirrors(fh)), context));

  // The properties are put back in source order but not flattened; their context wrappers stay on.
  FlatHierarchy_set_spec(fh, reverse(FlatHierarchy_get_spec(fh)));
  FlatHierarchy_set_ltlspec(fh, reverse(FlatHierarchy_get_ltlspec(fh)));
  FlatHierarchy_set_invarspec(fh, reverse(FlatHierarchy_get_invarspec(fh)));
  FlatHierarchy_set_pslspec(fh, reverse(FlatHierarchy_get_pslspec(fh)));
  FlatHierarchy_set_compute(fh, reverse(FlatHierarchy_get_compute(fh)));
  FlatHierarchy_set_property_patterns(fh, reverse(FlatHierarchy_get_property_patterns(fh)));
  FlatHierarchy_set_psynth_problems(fh, reverse(FlatHierarchy_get_psynth_problems(fh)));
  FlatHierarchy_set_kltl_problems(fh, reverse(FlatHierarchy_get_kltl_problems(fh)));

  // The main pair (pushed last, so first) goes first, then the others in
  // the order they were pushed.
  node_ptr pairs = FlatHierarchy_get_assign(fh);
  node_ptr ordered = Nil;
  // Turns main, p2, p1 into main, p1, p2. The order matters for next assignments, since a later
  // process wraps the case expression made by the earlier ones.
  if (pairs != Nil) ordered = NodeMgr_cons(nm, car(pairs), reverse_ns(nm, cdr(pairs)));
  node_ptr running_atom = sym_intern(env, "running");
  node_ptr result = Nil;
  for (node_ptr l = ordered; l != Nil; l = cdr(l)) {
    node_ptr proc = car(car(l));
    // The nil context is right for processes too, because their assignments carry the full context
    // of the instance they come from.
    node_ptr flat = Compile_FlattenSexp(st, cdr(car(l)), Nil);
    node_ptr running = qualify(st, running_atom, proc, nullptr);
    result = NodeMgr_cons(nm, NodeMgr_cons(nm, proc, flat), result);
    // Indexing by target needs the flattened form and this process's running symbol, which becomes
    // the guard of its next assignments.
    compileFlattenProcessRecur(env, st, flat, Nil, running, fh);
  }
  free_list(nm, ordered);
  FlatHierarchy_set_assign(fh, result);

  if (calc_vars_constr) FlatHierarchy_calculate_vars_constraints(fh);

  // With the checks disabled the function ends here, so type checking and the checks on inputs and
  // assignments below are skipped along with the checks on next.
  if (opt_syntactic_checks_disabled(opts)) {
    StreamMgr_print_output(TesselEnv_streams(env),
                           "WARNING *** Input model well-formance check skipped ***\n");
    return;
  }

  Compile_check_next(st, FlatHierarchy_get_init(fh), Nil, false);
  Compile_check_next(st, FlatHierarchy_get_invar(fh), Nil, false);
  Compile_check_next(st, FlatHierarchy_get_trans(fh), Nil, true);
  Compile_check_next(st, FlatHierarchy_get_urgent(fh), Nil, true);
  Compile_check_next(st, FlatHierarchy_get_justice(fh), Nil, false);
  Compile_check_next(st, FlatHierarchy_get_compassion(fh), Nil, false);
  Compile_check_next(st, FlatHierarchy_get_compute(fh), Nil, false);
  Compile_check_next(st, FlatHierarchy_get_spec(fh), Nil, false);
  Compile_check_next(st, FlatHierarchy_get_invarspec(fh), Nil, true);
  Compile_check_next(st, FlatHierarchy_get_ltlspec(fh), Nil, true);
  Compile_check_next(st, FlatHierarchy_get_pslspec(fh), Nil, false);
  Compile_check_table_defines(st);

  TypeChecker_ptr tc = SymbTable_get_type_checker(st);
  node_ptr assign_exprs = Nil;
  // The assignments of the processes are joined into one expression, so the type checker sees them
  // in a single pass.
  for (node_ptr l = FlatHierarchy_get_assign(fh); l != Nil; l = cdr(l))
    assign_exprs = NodeMgr_find_node(nm, AND, cdr(car(l)), assign_exprs);
  // The layer's declarations come first, and the constraints are looked at only if those pass,
  // since they are typed by means of the declared symbols.
  bool ok = TypeChecker_check_layer(tc, layer) &&
            TypeChecker_check_constraints(
                tc, FlatHierarchy_get_init(fh), FlatHierarchy_get_trans(fh),
                FlatHierarchy_get_invar(fh), assign_exprs, FlatHierarchy_get_urgent(fh),
                FlatHierarchy_get_justice(fh), FlatHierarchy_get_compassion(fh));
  if (!ok) {
    // The violation concerns the model as a whole, so the line is cleared to keep the message from
    // naming the line last read.
    tessel_yylineno = 0;
    ErrorMgr_error_type_system_violation(em);
  }
  if (create_process_variables) {
    compileCheckForInputVars(st, fh);
    Compile_CheckAssigns(st, FlatHierarchy_get_assign(fh));
  }
}

void compileFlattenProcessRecur(TesselEnv_ptr env, SymbTable_ptr st, node_ptr assign,
                                node_ptr context, node_ptr running, FlatHierarchy_ptr fh) {
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  ErrorMgr_ptr em = TesselEnv_errors(env);
  // An explicit stack instead of recursion: sections are long left spines
  // AND(AND(..., a1), a2); the left child is handled before the right one.
  std::vector<std::pair<node_ptr, node_ptr>> todo{{assign, context}};
  while (!todo.empty()) {
    // The pair is copied out before the pop, because the cases below push to the same vector.
    auto [expr, ctx] = todo.back();
    todo.pop_back();
    if (expr == Nil) continue;
    tessel_yylineno = node_get_lineno(expr);
    switch (node_get_type(expr)) {
    case CONTEXT:
      // The wrapper's context replaces the current one instead of being joined to it, as wrappers
      // hold the full path of the instance.
      todo.emplace_back(cdr(expr), car(expr));
      break;
    case AND:
    case CONS:
      // Pushed before the left child so that the left one is taken first. Assignments are then met
      // in written order, and a reassignment is reported at the later one.
      todo.emplace_back(cdr(expr), ctx);
      todo.emplace_back(car(expr), ctx);
      break;
    case EQDEF: {
      node_ptr target = car(expr);
      node_ptr value = cdr(expr);
      node_ptr key = Nil;
      node_ptr stored = value;
      if (node_get_type(target) == NEXT) {
        node_ptr q = qualify(st, car(target), ctx, nullptr);
        // The wrapper is part of the key, so init(x), next(x) and x are three separate entries and
        // don't count as reassignments of one another here.
        key = NodeMgr_find_node(nm, NEXT, q, Nil);
        node_ptr previous = FlatHierarchy_lookup_assign(fh, key);
        if (TesselEnv_has_value(env, ENV_PROC_SELECTOR_VNAME)) {
          // With processes, the value holds while this process runs, and otherwise what was stored
          // before, or x itself, applies. If p1 sets next(x) to 1 and then p2 sets it to 2, the
          // result is: if p2.running then 2, else if p1.running then 1, else x.
          stored = NodeMgr_new_node(nm, CASE, NodeMgr_new_node(nm, COLON, running, value),
                                    previous != Nil ? previous : q);
        } else if (previous != Nil) {
          // Without processes there is no guard to tell two next assignments apart, so the second
          // one for the same variable is an error.
          ErrorMgr_error_reassigning(em, q);
        }
      } else if (node_get_type(target) == SMALLINIT) {
        node_ptr q = qualify(st, car(target), ctx, nullptr);
        key = NodeMgr_find_node(nm, SMALLINIT, q, Nil);
        // Initial values aren't guarded by a running process, so a second init for the same
        // variable is refused even when it comes from another process.
        if (FlatHierarchy_lookup_assign(fh, key) != Nil) ErrorMgr_error_reassigning(em, q);
      } else {
        key = qualify(st, target, ctx, nullptr);
        if (FlatHierarchy_lookup_assign(fh, key) != Nil) ErrorMgr_error_reassigning(em, key);
      }
      // For a next assignment in a model with processes this replaces the earlier entry, which
      // lives on inside the new case expression.
      FlatHierarchy_insert_assign(fh, key, stored);
      break;
    }
    default:
      ErrorMgr_internal_error(em, "compileFlattenProcessRecur: type = %d", node_get_type(expr));
    }
  }
}
