// Start and stop of the timed walkers, the set-up of the untiming
// translator and the writer of the untimed model. The checks live in
// TimePkgCheck.cpp.
#include "caldra/core/time/TimePkg.h"

#include "caldra/core/compile/CaldraTheory.h"
#include "caldra/core/time/dependency/TimedDependencyCore.h"
#include "caldra/core/time/hrc/dumpers/TimedHrcDumpers.h"
#include "caldra/core/time/printers/TimedPrinters.h"
#include "caldra/core/time/trace/TimedTracePkg.h"
#include "caldra/core/time/untime/TranslateUntime.h"
#include "caldra/core/time/untime/UntimeProperties.h"
#include "caldra/core/time/walker/TimedChecker.h"
#include "caldra/core/time/walker/TimedCompile.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/compile/cmp_struct.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/compile/compileWrite.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/parser.h"
#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cstdint>
#include <utility>

namespace {

// Keeps one untiming translator for the main hierarchy as a value in the environment, and every
// later step looks it up there. Start-up installs the timed walkers and shut-down removes them
// together with the translator. In between, the set-up runs the missing compile phases, builds the
// translator and registers the trace executors made from it, which must be unregistered before
// that translator is destroyed. The writer adds translated specifications to a temporary copy of
// the untimed hierarchy, prints the copy and then gives back what it made.
const char* const TIMED_ENABLED_OPTION = "timed_enabled";

FlatHierarchy_ptr main_hierarchy(TesselEnv_ptr env) {
  return static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
}

// The entry leaves the environment before the object is destroyed, so no later lookup can return a
// dangling pointer. Both callers unregister the executors first.
void destroy_translator(TesselEnv_ptr env) {
  auto* t = static_cast<TranslateUntime_ptr>(TesselEnv_remove_value(env, ENV_TRANSLATE_UNTIME));
  if (t != nullptr) TranslateUntime_destroy(t);
}

// The sections of the specifications, in the order they are written.
struct SpecSection {
  // Selects the properties to take from the database; kind is the node type that wraps each
  // translated expression in the written list.
  Prop_Type type;
  int kind;
  node_ptr (*get)(const FlatHierarchy*);
  void (*set)(FlatHierarchy_ptr, node_ptr);
};
constexpr SpecSection SPEC_SECTIONS[] = {
    {Prop_Ctl, SPEC, FlatHierarchy_get_spec, FlatHierarchy_set_spec},
    {Prop_Ltl, LTLSPEC, FlatHierarchy_get_ltlspec, FlatHierarchy_set_ltlspec},
    {Prop_Psl, PSLSPEC, FlatHierarchy_get_pslspec, FlatHierarchy_set_pslspec},
    {Prop_Invar, INVARSPEC, FlatHierarchy_get_invarspec, FlatHierarchy_set_invarspec},
    {Prop_Compute, COMPUTE, FlatHierarchy_get_compute, FlatHierarchy_set_compute},
};

// What the writer of the untimed model builds, given back on every way out:
// the copy of the untimed hierarchy, the nodes made for it and the layer of
// the translated specifications' monitor variables.
class UntimedCopy {
public:
  UntimedCopy(TranslateUntime_ptr t, FlatHierarchy_ptr dst)
      : nodes(TesselEnv_nodes(translate_untime_get_disc_env(t))), copy(FlatHierarchy_copy(dst)),
        st(FlatHierarchy_get_symb_table(copy)) {}
  // The symbol table is still used after the copy is destroyed, so it must outlive the copy.
  ~UntimedCopy() {
    for (node_ptr n : made)
      NodeMgr_free_node(nodes, n);
    FlatHierarchy_destroy(copy);
    if (layer != nullptr) {
      // make_layer stores the layer before adding it to the class, so an error between the two
      // steps leaves a layer that belongs to no class yet.
      if (SymbTable_is_layer_in_class(st, UNTIME_MONITORS_LAYER, layer_class))
        SymbTable_layer_remove_from_class(st, UNTIME_MONITORS_LAYER, layer_class);
      SymbTable_remove_layer(st, layer);
    }
  }
  UntimedCopy(const UntimedCopy&) = delete;
  UntimedCopy& operator=(const UntimedCopy&) = delete;

  node_ptr cons(node_ptr car, node_ptr cdr) { return keep(NodeMgr_cons(nodes, car, cdr)); }
  // Returns its argument so that calls can be nested. Record a node only once, because the
  // destructor frees each entry.
  node_ptr keep(node_ptr n) {
    made.push_back(n);
    return n;
  }
  // The cells a list gained in front of `old`.
  void keep_front(node_ptr list, node_ptr old) {
    // With old = (c) and list = (a b c), the cells of a and b are recorded and c is left alone. If
    // old is not met, the walk ends at Nil and has recorded the whole list.
    for (node_ptr l = list; l != old && l != Nil; l = cdr(l))
      made.push_back(l);
  }
  void make_layer() {
    layer_class = SymbTable_get_default_layers_class_name(st);
    layer = SymbTable_create_layer(st, UNTIME_MONITORS_LAYER, SYMB_LAYER_POS_DEFAULT);
    // Membership in the default class is what brings the monitor variables into the output: the
    // writer asks for the layer names of that class.
    SymbTable_layer_add_to_class(st, UNTIME_MONITORS_LAYER, layer_class);
  }

  NodeMgr_ptr nodes;
  // Must stay declared before st, whose initialiser reads it.
  FlatHierarchy_ptr copy;
  SymbTable_ptr st;
  SymbLayer_ptr layer = nullptr;
  const char* layer_class = nullptr;
  std::vector<node_ptr> made; // unshared nodes of ours in the copy
};

// The translated specifications, problems and patterns of the model.
void add_specifications(TesselEnv_ptr env, TranslateUntime_ptr t, UntimedCopy& c) {
  // Comes first because each translation below receives this layer for its monitor variables.
  c.make_layer();
  PropDbAccessor_ptr dba = TesselEnv_prop_db(env);
  NodeMgr_ptr nm = c.nodes;
  for (const SpecSection& s : SPEC_SECTIONS) {
    std::vector<node_ptr> specs;
    // The specifications already in the copy are collected first, so the translated ones follow
    // them in the output.
    for (node_ptr l = s.get(c.copy); l != Nil; l = cdr(l))
      specs.push_back(car(l));
    for (Prop_ptr p : PropDbAccessor_get_props_of_type(dba, s.type)) {
      Prop_ptr d = TranslateBase_trans_property(TRANSLATE_BASE(t), p, c.layer);
      // Only the expression is used further, under a new node of the section's kind; the
      // translated property itself is destroyed at once.
      node_ptr expr = Prop_get_expr(d);
      Prop_destroy(d);
      specs.push_back(c.keep(NodeMgr_new_node(nm, s.kind, expr, Nil)));
    }
    node_ptr list = Nil;
    // Consing from the back keeps the order: for a, b, d the cells are made for d, then b, then a,
    // giving (a b d).
    for (auto it = specs.rbegin(); it != specs.rend(); ++it)
      list = c.cons(*it, list);
    s.set(c.copy, list);
  }
  FlatHierarchy_ptr src = TranslateBase_get_src_model(TRANSLATE_BASE(t));
  std::vector<node_ptr> problems;
  for (node_ptr l = FlatHierarchy_get_kltl_problems(src); l != Nil; l = cdr(l))
    problems.push_back(car(l));
  // Remembers the old head, which marks where the cells added below end.
  node_ptr old = FlatHierarchy_get_kltl_problems(c.copy);
  // Each add puts its problem in front, so going backwards restores the source order: p2 then p1
  // gives (p1 p2 ...).
  for (auto it = problems.rbegin(); it != problems.rend(); ++it)
    FlatHierarchy_add_kltl_problem(c.copy, TranslateUntime_trans_kltlproblem(t, *it, c.layer));
  c.keep_front(FlatHierarchy_get_kltl_problems(c.copy), old);
  problems.clear();
  for (node_ptr l = FlatHierarchy_get_psynth_problems(src); l != Nil; l = cdr(l))
    problems.push_back(car(l));
  old = FlatHierarchy_get_psynth_problems(c.copy);
  for (auto it = problems.rbegin(); it != problems.rend(); ++it)
    FlatHierarchy_add_psynth_problem(c.copy, TranslateUntime_trans_psynth(t, *it, c.layer));
  c.keep_front(FlatHierarchy_get_psynth_problems(c.copy), old);
  node_ptr patterns = TranslateUntime_trans_prop_pattern(
      t, FlatHierarchy_get_property_patterns(src), c.layer, TesselEnv_streams(env));
  // When nothing was translated, the copy keeps the patterns it already had.
  if (patterns != Nil) FlatHierarchy_set_property_patterns(c.copy, patterns);
}

} // namespace

void TimePkg_init(TesselEnv_ptr env) {
  // Catches a second start-up without a TimePkg_quit in between.
  if (TesselEnv_has_value(env, ENV_TIME_DOMAIN_TYPE))
    ErrorMgr_internal_error(TesselEnv_errors(env), "%s already set", ENV_TIME_DOMAIN_TYPE);
  // The value is the integer 1 carried in a pointer, so it must not be dereferenced or freed.
  TesselEnv_set_value(env, ENV_TIME_DOMAIN_TYPE, reinterpret_cast<void*>(std::intptr_t{1}));
  OptsHandler_ptr opts = TesselEnv_options(env);
  if (!OptsHandler_is_option_registered(opts, TIMED_ENABLED_OPTION))
    OptsHandler_register_bool_option(opts, TIMED_ENABLED_OPTION, false, false);
  TimedFlatteningPkg_init(env);
  TimedHrcPkg_init(env);
  TimedTypeCheckingPkg_init(env);
  TimedDependencyPkg_init(env);
  TimedPredicateNormaliserPkg_init(env);
  TimedPredicateExtractorPkg_init(env);
  TimedPrinterPkg_init(env);
  TimedTracePkg_init(env);
}

// The order is not the exact reverse of start-up: flattening goes before dependency and type
// checking.
void TimePkg_quit(TesselEnv_ptr env) {
  TimedTracePkg_quit(env);
  TimedPrinterPkg_quit(env);
  TimedPredicateExtractorPkg_quit(env);
  TimedPredicateNormaliserPkg_quit(env);
  TimedHrcPkg_quit(env);
  TimedFlatteningPkg_quit(env);
  TimedDependencyPkg_quit(env);
  TimedTypeCheckingPkg_quit(env);
  // The executors were created from the translator, so they go before it.
  time_pkg_unregister_executors(env);
  destroy_translator(env);
  OptsHandler_ptr opts = TesselEnv_options(env);
  if (OptsHandler_is_option_registered(opts, TIMED_ENABLED_OPTION))
    OptsHandler_unregister_option(opts, TIMED_ENABLED_OPTION);
  if (TesselEnv_has_value(env, ENV_TIME_DOMAIN_TYPE))
    (void)TesselEnv_remove_value(env, ENV_TIME_DOMAIN_TYPE);
}

int TimePkg_setup_time(TesselEnv_ptr env) {
  TranslateUntime_ptr t = TranslateUntime_create(env, main_hierarchy(env));
  auto* old = static_cast<TranslateUntime_ptr>(
      TesselEnv_set_or_replace_value(env, ENV_TRANSLATE_UNTIME, t));
  // The executors of the old translator go before it does.
  time_pkg_unregister_executors(env);
  if (old != nullptr) TranslateUntime_destroy(old);
  FlatHierarchy_ptr dst = nullptr;
  // If the translation raises an error, dst stays null and r is non-zero; either one counts as
  // failure below.
  const int r = ErrorMgr_protect(TesselEnv_errors(env),
                                 [&] { dst = TranslateBase_get_dst_model(TRANSLATE_BASE(t)); });
  if (r != 0 || dst == nullptr) {
    destroy_translator(env);
    return 1;
  }
  // Reached only with a built model, so a failed set-up leaves no timed executors registered.
  time_pkg_register_executors(env, t);
  return 0;
}

int TimePkg_go(TesselEnv_ptr env) {
  cmp_struct_ptr phases = Compile_phases(env);
  // Each phase is skipped when already done, so a call after a failure resumes at the first
  // missing phase.
  if (!cmp_struct_get_read_model(phases)) {
    const int r = Parser_read_model(env, get_input_file(TesselEnv_options(env)));
    if (r != 0) return r;
  }
  if (!cmp_struct_get_flatten_hrc(phases)) {
    const int r = CompileFlatten_flatten_smv(env, false);
    if (r != 0) return r;
  }
  if (!cmp_struct_get_build_flat_model(phases)) {
    const int r = Compile_create_flat_model(env);
    if (r != 0) return r;
  }
  // Not guarded by a phase flag: a repeated call builds a fresh translator and replaces the
  // earlier one.
  return TimePkg_setup_time(env);
}

bool TimePkg_is_ready(TesselEnv_ptr env) {
  cmp_struct_ptr phases = Compile_phases(env);
  // Encoding the variables in the main environment ends readiness, even though the translator is
  // still stored.
  return cmp_struct_get_read_model(phases) && cmp_struct_get_flatten_hrc(phases) &&
         cmp_struct_get_build_flat_model(phases) && !cmp_struct_get_encode_variables(phases) &&
         TesselEnv_has_value(env, ENV_TRANSLATE_UNTIME);
}

TranslateUntime_ptr TimePkg_get_translator(TesselEnv_ptr env) {
  return TesselEnv_has_value(env, ENV_TRANSLATE_UNTIME)
             ? static_cast<TranslateUntime_ptr>(TesselEnv_get_value(env, ENV_TRANSLATE_UNTIME))
             : nullptr;
}

int TimePkg_write_untimed_model(TesselEnv_ptr env, FILE* out, bool with_specs) {
  TranslateUntime_ptr t = TimePkg_get_translator(env);
  if (t == nullptr) return 1;
  return ErrorMgr_protect(TesselEnv_errors(env),
                          [&] {
                            FlatHierarchy_ptr dst = TranslateBase_get_dst_model(TRANSLATE_BASE(t));
                            // Lives inside the protected call, so its clean-up is over before the
                            // result is returned. The translator's own hierarchy does not receive
                            // the added lists.
                            UntimedCopy c(t, dst);
                            if (with_specs) add_specifications(env, t, c);
                            TesselEnv_ptr denv = translate_untime_get_disc_env(t);
                            // The layer names are fetched after the specifications are added, so
                            // they include the monitor layer.
                            Compile_WriteFlattenModel(
                                denv, out, c.st,
                                SymbTable_get_class_layer_names(
                                    c.st, SymbTable_get_default_layers_class_name(c.st)),
                                "MODULE main", c.copy, true);
                          }) != 0
             ? 1
             : 0;
}
