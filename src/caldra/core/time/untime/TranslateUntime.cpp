// The untiming translator: the discrete environment, the destination symbol
// table with its reserved symbols, and the constraints of the untimed model.
#include "caldra/core/time/untime/TranslateUntime.h"

#include "caldra/core/abstraction/utils/e2e/e2e.h"
#include "caldra/core/compile/CaldraCompile.h"
#include "caldra/core/compile/CaldraTheory.h"
#include "caldra/core/kltl/Kltl.h"
#include "caldra/core/node/CaldraNode.h"
#include "caldra/core/prob/patterns/patterns.h"
#include "caldra/core/psynth/Param.h"
#include "caldra/core/quorix/quorix.h"
#include "caldra/core/quorix/enc/QrxEnc.h"
#include "caldra/core/time/infinite_trace/eval/InfiniteTraceEval.h"
#include "caldra/core/time/infinite_trace/exec/InfiniteTraceExecutors.h"
#include "caldra/core/time/simulate/TimedTraceSimulate.h"
#include "caldra/core/time/trace/TimedTracePkg.h"
#include "caldra/core/time/untime/DivergingVars.h"
#include "caldra/core/time/untime/UntimeProperties.h"
#include "caldra/core/time/untime/UntimeTraces.h"
#include "caldra/core/time/untime/UntimeWalker.h"
#include "caldra/core/time/wff/rewrite/WffAtExprRewriter.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/build/compileBuild.h"
#include "tessel/core/compile/compile.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/compile/dependency/FormulaDependency.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/symb_table/symb_table.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/enc/enc.h"
#include "tessel/core/fsm/fsm.h"
#include "tessel/core/mc/mcCheck.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/opt/opt_table.h"
#include "tessel/core/parser/model_parser.h"
#include "tessel/core/prob/prob.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/trace/pkg_trace.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OptsHandler.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/wff/wff.h"

#include <algorithm>

namespace {

const char* const DST_LAYER = "model";

// Keeps the parser's process-wide parse tree of the main environment across
// the work in the discrete one, errors included.
class ParseTreeGuard {
public:
  ParseTreeGuard() : saved(parsed_tree) {}
  ~ParseTreeGuard() { parsed_tree = saved; }
  ParseTreeGuard(const ParseTreeGuard&) = delete;
  ParseTreeGuard& operator=(const ParseTreeGuard&) = delete;

private:
  node_ptr saved;
};

void log_phase(TranslateUntime_ptr self, const char* what) {
  TesselEnv_ptr env = self->environment;
  if (opt_verbose_level_ge(TesselEnv_options(env), 2))
    Logger_log(TesselEnv_logger(env), "%s: %s\n", "TranslateUntime", what);
}

// The packages of the discrete environment, which shares the main one's
// error manager, streams and logger, in start order.
void disc_env_start(TesselEnv_ptr main, TesselEnv_ptr disc) {
  // The three shared services go in before the package starts below, which take this environment
  // and may report through them. They are borrowed from the main environment, so disc_env_stop
  // only unhooks them.
  for (const char* key : {ENV_ERROR_MANAGER, ENV_STREAM_MANAGER, ENV_LOGGER})
    TesselEnv_set_value(disc, key, TesselEnv_get_value(main, key));
  init_string(disc);
  Opt_Pkg_init(disc);
  node_pkg_init(disc);
  set_pkg_init();
  WordNumber_init(disc);
  ProbPkg_init(disc);
  WffPkg_init(disc);
  Compile_init(disc);
  Dd_init(disc);
  Enc_init_encodings(disc);
  Fsm_init(disc);
  TracePkg_init(disc);
  McPkg_init(disc);
  CompileFlatten_init_flattener(disc);
  CaldraNodePkg_init(disc);
  CaldraCompilePkg_init(disc);
  Kltl_init(disc);
  PatternPkg_init(disc);
  Param_init(disc);
  WffAtExprRewriterPkg_init(disc);
  Quorix_init(disc);
  InfiniteTracePkg_init(disc);
  // The level is copied once, at start. A later change in the main environment does not reach this
  // one, and log_diverging_vars_map, called on the discrete environment, tests this copy.
  set_verbose_level(TesselEnv_options(disc), get_verbose_level(TesselEnv_options(main)));
}

void disc_env_stop(TesselEnv_ptr disc) {
  InfiniteTracePkg_quit(disc);
  Quorix_quit(disc);
  WffAtExprRewriterPkg_quit(disc);
  Param_quit(disc);
  PatternPkg_quit(disc);
  Kltl_quit(disc);
  CaldraCompilePkg_quit(disc);
  CaldraNodePkg_quit(disc);
  // The destination hierarchy is owned through this environment slot, and dst_model is a second
  // pointer to the same object that nobody frees. The slot is empty when the environment was
  // started but translation stopped before the hierarchy was stored, hence the null test.
  FlatHierarchy_ptr fh =
      static_cast<FlatHierarchy_ptr>(TesselEnv_remove_value(disc, ENV_FLAT_HIERARCHY));
  if (fh != nullptr) FlatHierarchy_destroy(fh);
  CompileFlatten_quit_flattener(disc);
  McPkg_quit(disc);
  TracePkg_quit(disc);
  ProbPkg_quit(disc);
  Fsm_quit(disc);
  Enc_quit_encodings(disc);
  WffPkg_quit(disc);
  Compile_quit(disc);
  Dd_quit(disc);
  WordNumber_quit(disc);
  set_pkg_quit();
  node_pkg_quit(disc);
  Opt_Pkg_deinit(disc);
  quit_string(disc);
  // Removes the borrowed entries without destroying them, because the main environment goes on
  // using the same objects.
  for (const char* key : {ENV_ERROR_MANAGER, ENV_STREAM_MANAGER, ENV_LOGGER})
    TesselEnv_remove_value(disc, key);
}

// The clock-free type that replaces a type, or null when it stays.
SymbType_ptr replace_clock_type(TranslateUntime_ptr self, SymbType_ptr type) {
  // Null means "keep the type as it is", so a null input gives the same answer. Arrays are rebuilt
  // from the inside out: an array 0..3 of clock becomes an array 0..3 of time_type, while an array
  // 0..3 of a clock-free type comes back null at both levels. time_type must be set before the
  // first call, which is why caldra_translate_untime_model computes it ahead of translate_vars.
  if (type == nullptr) return nullptr;
  if (SymbType_is_clock(type)) return self->time_type;
  if (SymbType_is_array(type)) {
    SymbType_ptr sub = replace_clock_type(self, SymbType_get_array_subtype(type));
    if (sub == nullptr) return nullptr;
    return SymbTablePkg_array_type(sub, SymbType_get_array_lower_bound(type),
                                   SymbType_get_array_upper_bound(type));
  }
  return nullptr;
}

// Compares node pointers, not structure, so both sides must come from the same environment. The
// lists filled by translate_vars hold ported nodes, and asking them about a source symbol finds
// nothing.
bool contains(const std::vector<node_ptr>& v, node_ptr x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

// Both lists hold symbols of the discrete environment. A timed symbol grows by delta in a timed
// step, a non-continuous one may change freely in it, and a state variable in neither list keeps
// its value. A symbol that lands in timed is not tested for being non-continuous.
struct VarLists {
  std::vector<node_ptr> timed;
  std::vector<node_ptr> non_continuous;
};

// Works in two passes. The loop mirrors the layers and declares by hand the variables whose type
// contains a clock, using the replaced type. E2E_copy_table then brings over the rest, with the
// hand-made ones passed as already handled so that they are not declared a second time with their
// clock type.
void translate_vars(TranslateUntime_ptr self, VarLists& lists) {
  TesselEnv_ptr env = self->environment;
  TesselEnv_ptr denv = self->disc_env;
  SymbTable_ptr src = TesselEnv_symb_table(env);
  SymbTable_ptr dst = TesselEnv_symb_table(denv);
  SymbTable_set_default_layers_class_name(dst, SymbTable_get_default_layers_class_name(src));
  Set_t handled = Set_MakeEmpty();
  // Released on every way out, a refused variable included.
  struct Release {
    // Held by reference because Set_AddMember returns a new handle that is assigned back to the
    // variable. A copy taken here would still name the first, empty set when the destructor runs.
    Set_t& set;
    ~Release() { Set_ReleaseSet(set); }
  } release{handled};
  NodeList_ptr layers = SymbTable_get_layers(src);
  for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    SymbLayer_ptr layer = reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it));
    const char* name = SymbLayer_get_name(layer);
    if (std::string(name) == E2E_PARAMETER_LAYER_NAME) continue;
    SymbLayer_ptr target = SymbTable_get_layer(dst, name);
    if (target == nullptr) {
      target = SymbTable_create_layer(dst, name, SymbLayer_get_insert_policy(layer));
      const char* layer_class = SymbTable_get_class_of_layer(src, name);
      if (layer_class != nullptr) SymbTable_layer_add_to_class(dst, name, layer_class);
    }
    SymbLayerIter sit;
    SYMB_LAYER_FOREACH(layer, sit, STT_VAR | STT_VARIABLE_ARRAY) {
      node_ptr v = SymbLayer_iter_get_symbol(layer, &sit);
      const bool array = SymbTable_is_symbol_variable_array(src, v);
      SymbType_ptr type =
          array ? SymbTable_get_variable_array_type(src, v) : SymbTable_get_var_type(src, v);
      SymbType_ptr replaced = replace_clock_type(self, type);
      node_ptr dv = E2E_port_node(env, denv, v);
      if (replaced != nullptr) {
        if (!array && SymbTable_is_symbol_frozen_var(src, v))
          ErrorMgr_rpterr_node(TesselEnv_errors(env), v,
                               "A frozen variable cannot have a clock type: ");
        if (array)
          SymbLayer_declare_variable_array(target, dv, replaced);
        else
          SymbLayer_declare_state_var(target, dv, replaced);
        lists.timed.push_back(dv);
        // The set takes the source symbol v, since it is matched against the source table during
        // the copy, while the lists take the ported symbol dv for use in destination formulas.
        handled = Set_AddMember(handled, v);
      } else if (!array && SymbTable_is_var_non_continuous(src, v)) {
        lists.non_continuous.push_back(dv);
      }
    }
  }
  Set_ReleaseSet(E2E_copy_table(src, dst, Set_MakeEmpty(), handled));
  // The marks have no role in the untimed model. What they said is already kept in
  // lists.non_continuous, which the frame condition reads.
  SymbTable_unmark_all_non_continuous_vars(dst);
}

// The layer may already exist, because translate_vars creates a destination layer for a source
// layer of the same name. Reusing it puts the reserved symbols beside the user's own, so the
// can_declare tests see a clash with a user symbol.
SymbLayer_ptr model_layer(TranslateUntime_ptr self) {
  SymbTable_ptr dst = TesselEnv_symb_table(self->disc_env);
  SymbLayer_ptr l = SymbTable_get_layer(dst, DST_LAYER);
  return l != nullptr ? l : SymbTable_create_layer(dst, DST_LAYER, SYMB_LAYER_POS_DEFAULT);
}

node_ptr reserved_name(TranslateUntime_ptr self, const char* name) {
  TesselEnv_ptr denv = self->disc_env;
  return NodeMgr_find_node(TesselEnv_nodes(denv), DOT, Nil, sym_intern(denv, name));
}

// Does not return. The name is printed with the discrete environment's printer because the node
// belongs to that environment, while the error itself is raised through the main one. With a jump
// target armed control goes straight there, and otherwise the reporting call raises a short
// message of its own.
[[noreturn]] void reserved_clash(TranslateUntime_ptr self, node_ptr name) {
  TesselEnv_ptr env = self->environment;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  StreamMgr_print_error(streams, "Invalid usage of reserved word: ");
  StreamMgr_nprint_error(streams, TesselEnv_wff_printer(self->disc_env), "%N", name);
  StreamMgr_print_error(streams, "\n");
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  if (ErrorMgr_long_jmp_armed(errors)) ErrorMgr_long_jmp(errors);
  ErrorMgr_rpterr(errors, "Invalid usage of reserved word\n");
}

// The conjuncts of an AND tree, left to right, each with the source line it
// was read from (its own, else the nearest enclosing conjunction's; 0 when
// none is known).
std::vector<std::pair<node_ptr, int>> conjuncts(node_ptr e) {
  std::vector<std::pair<node_ptr, int>> out, stack{{e, 0}};
  while (!stack.empty()) {
    // The pair is copied out, not referenced, since pop_back destroys the element on the next
    // line.
    auto [n, line] = stack.back();
    stack.pop_back();
    if (n == Nil) continue;
    if (node_get_lineno(n) > 0) line = node_get_lineno(n);
    if (node_get_type(n) == AND) {
      // The right child is pushed first so that the left one is popped first, which keeps the
      // result in source order. The explicit stack also keeps a long chain of conjunctions from
      // using up call depth.
      stack.emplace_back(cdr(n), line);
      stack.emplace_back(car(n), line);
    } else {
      out.emplace_back(n, line);
    }
  }
  return out;
}

// Makes the conjunct's line the one an error message names.
void at_line(int line) {
  // With no known line the previous value stays, so a message may then name the line of the
  // conjunct handled before.
  if (line > 0) tessel_yylineno = line;
}

// Accepts only "condition -> convex bound", where the condition has no clock and no non-continuous
// variable. Such a condition cannot change during a timed step, and a convex bound that holds at
// both ends of the step holds all the way through. For example, x <= 5 true at 1 and at 4 is true
// at 2, but "x <= 1 or x >= 4" is true at both ends and false at 2.
void check_timed_invariant(TranslateUntime_ptr self, node_ptr inv) {
  TesselEnv_ptr env = self->environment;
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  if (node_get_type(inv) != IMPLIES)
    ErrorMgr_rpterr_node(errors, inv,
                         "The timed invariant must have an implication as root operator\n");
  if (has_clock_subexpr(self, car(inv)))
    ErrorMgr_rpterr_node(errors, inv,
                         "The timed invariant condition can not contain `clock` type on the left "
                         "side of the implication\n");
  if (!is_convex(self, cdr(inv)))
    ErrorMgr_rpterr_node(errors, inv,
                         "The timed invariant condition on the right side of the implication is "
                         "not a convex formula.\n");
  SymbTable_ptr st = TesselEnv_symb_table(env);
  Set_t deps = FormulaDependency_get_dependencies(TesselEnv_dependency(env), st, car(inv), Nil);
  // The verdict is kept in a flag so that the dependency set can be released before the error is
  // raised, as control does not come back from the report.
  bool ok = true;
  for (Set_Iterator_t it = Set_GetFirstIter(deps); ok && !Set_IsEndIter(it);
       it = Set_GetNextIter(it))
    ok = !SymbTable_is_var_non_continuous(st, static_cast<node_ptr>(Set_GetMember(deps, it)));
  Set_ReleaseSet(deps);
  if (!ok)
    ErrorMgr_rpterr_node(errors, inv,
                         "The timed invariant condition can not contain `nondiverging` symbols on "
                         "the left side of the implication\n");
}

// Builds each constraint in the destination from its source counterpart: U ports and untimes an
// expression, and collect feeds the result to the diverging-variables walker. The reserved
// variables must exist by now, since the INIT and TRANS formulas refer to them. Source expressions
// are combined with the source expression manager before U, and translated ones with the
// destination manager after it.
void translate_constraints(TranslateUntime_ptr self, FlatHierarchy_ptr dfh, const VarLists& lists) {
  TesselEnv_ptr env = self->environment;
  TesselEnv_ptr denv = self->disc_env;
  ExprMgr_ptr de = TesselEnv_exprs(denv);
  NodeMgr_ptr dn = TesselEnv_nodes(denv);
  SymbTable_ptr dst = TesselEnv_symb_table(denv);
  SymbTable_ptr src = TesselEnv_symb_table(env);
  FlatHierarchy_ptr sfh = self->src_model;
  self->diverging_vars.clear();
  // Each timed variable, the time variable included, starts with an empty list, which makes it a
  // candidate. The collect calls below add conditions or drop the entry.
  for (node_ptr v : lists.timed)
    self->diverging_vars.list_of(v);
  UntimeWalker walker(self, model_layer(self));
  auto U = [&](node_ptr e) { return untime_walker_walk(&walker, e); };
  DivergingVarsWalker diverging(denv);
  // Hands its argument back so that it can wrap a formula on its way into the hierarchy. The map
  // is shared by all the calls, so a variable dropped by one constraint is gone from the map for
  // the ones that follow.
  auto collect = [&](node_ptr e) {
    collect_diverging_vars(&diverging, &self->diverging_vars, e);
    return e;
  };
  node_ptr t = self->time_var, delta = self->delta_var, iota = self->iota_var,
           rho = self->is_timed_var;
  node_ptr zero = ExprMgr_number(de, 0);
  auto X = [&](node_ptr e) { return ExprMgr_next(de, e, dst); };

  log_phase(self, "translate INIT constraints\n");
  // The initial state has time = 0 and iota true, on top of the translated source constraint,
  // which may be Nil.
  FlatHierarchy_set_init(
      dfh, collect(ExprMgr_and_nil(de, U(FlatHierarchy_get_init(sfh)),
                                   ExprMgr_and(de, ExprMgr_equal(de, t, zero, dst), iota))));

  log_phase(self, "translate TRANS constraints\n");
  node_ptr urgent = U(FlatHierarchy_get_urgent(sfh));
  node_ptr r = U(FlatHierarchy_get_trans(sfh));
  // An urgent state forces delta = 0. Since a timed step needs delta > 0, only a discrete step can
  // leave such a state. Without an urgent constraint the term is simply true.
  node_ptr a = urgent != Nil ? ExprMgr_implies(de, urgent, ExprMgr_equal(de, delta, zero, dst))
                             : ExprMgr_true(de);
  node_ptr frame = ExprMgr_true(de);
  NodeList_ptr layers = SymbTable_get_layers(dst);
  for (ListIter_ptr it = NodeList_get_first_iter(layers); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    SymbLayer_ptr layer = reinterpret_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it));
    SymbLayerIter sit;
    SYMB_LAYER_FOREACH(layer, sit, STT_STATE_VAR) {
      node_ptr v = SymbLayer_iter_get_symbol(layer, &sit);
      // iota is left out of the frame so that it can take either value at the end of a timed step.
      // Non-continuous variables are left out because they may change while time passes.
      if (v == iota || contains(lists.non_continuous, v)) continue;
      // With delta = 2, a clock at 3 moves to 5 and the time variable at 10 moves to 12, while an
      // untimed variable keeps its value. The time variable takes part because the caller added it
      // to the timed list.
      node_ptr next_value = contains(lists.timed, v) ? ExprMgr_plus(de, v, delta) : v;
      frame = ExprMgr_and(de, frame, ExprMgr_equal(de, X(v), next_value, dst));
    }
  }
  // rho stands for "time differs from next time". When it holds, delta must be positive and the
  // frame fixes the next state, so the source transition relation plays no part in the step.
  node_ptr timed_step =
      ExprMgr_implies(de, rho, ExprMgr_and(de, ExprMgr_gt(de, delta, zero), frame));
  // When rho is false, time stands still, the source transition relation applies, delta is 0, and
  // iota holds both before and after. The relation r may be Nil, which is why it is joined with
  // the Nil-tolerant form.
  node_ptr discrete_step =
      ExprMgr_implies(de, ExprMgr_not(de, rho),
                      ExprMgr_and(de, ExprMgr_and_nil(de, r, ExprMgr_equal(de, delta, zero, dst)),
                                  ExprMgr_and(de, iota, X(iota))));
  // If iota is false at either end, the step must be a timed one. This is the contrapositive of
  // the iota part of discrete_step, so a change to one has to be carried over to the other.
  node_ptr iota_rule =
      ExprMgr_implies(de, ExprMgr_or(de, ExprMgr_not(de, iota), ExprMgr_not(de, X(iota))), rho);
  FlatHierarchy_set_trans(
      dfh, collect(ExprMgr_and(de, ExprMgr_and(de, a, ExprMgr_and(de, timed_step, discrete_step)),
                               iota_rule)));

  log_phase(self, "translate INVAR constraints\n");
  std::vector<std::pair<node_ptr, int>> timed_invs, plain_invs;
  for (const auto& [c, line] : conjuncts(FlatHierarchy_get_invar(sfh))) {
    at_line(line);
    // Only an implication that mentions a clock counts as a timed invariant. A bare clock
    // comparison such as x <= 5 goes to the plain list and is refused there. Inserting at the
    // front reverses the order, so conjuncts c1, c2, c3 are checked and joined as c3, c2, c1.
    if (node_get_type(c) == IMPLIES && has_clock_subexpr(self, c))
      timed_invs.insert(timed_invs.begin(), {c, line});
    else
      plain_invs.insert(plain_invs.begin(), {c, line});
  }
  node_ptr timed_conj = Nil, plain_conj = Nil;
  ExprMgr_ptr se = TesselEnv_exprs(env);
  for (const auto& [c, line] : timed_invs) {
    at_line(line);
    check_timed_invariant(self, c);
    timed_conj = ExprMgr_and_nil(se, timed_conj, c);
  }
  for (const auto& [c, line] : plain_invs) {
    at_line(line);
    if (has_clock_subexpr(self, c))
      ErrorMgr_rpterr_node(TesselEnv_errors(env), c,
                           "The invariant can not contain `Clock`, syntax allows: `INVAR "
                           "no_clock_simple_expr` or`INVAR no_clock_simple_expr -> "
                           "convex_clock_simple_expr`\n");
    plain_conj = ExprMgr_and_nil(se, plain_conj, c);
  }
  node_ptr plain_u = U(plain_conj), timed_u = U(timed_conj);
  // Nothing is added when both parts are Nil, so a model without invariants gets no INVAR
  // constraint.
  node_ptr invar = plain_u == Nil && timed_u == Nil ? Nil : ExprMgr_and_nil(de, plain_u, timed_u);
  if (invar != Nil) FlatHierarchy_add_invar(dfh, collect(invar));

  log_phase(self, "translate ASSIGN constraints\n");
  TypeChecker_ptr tc = SymbTable_get_type_checker(src);
  NodeMgr_ptr sn = TesselEnv_nodes(env);
  array_t* names =
      SymbTable_get_class_layer_names(src, SymbTable_get_default_layers_class_name(src));
  for (int i = 0; names != nullptr && i < array_n(names); ++i) {
    SymbLayer_ptr layer = SymbTable_get_layer(src, array_fetch(const char*, names, i));
    if (layer == nullptr) continue;
    SymbLayerIter sit;
    SYMB_LAYER_FOREACH(layer, sit, STT_VAR) {
      node_ptr v = SymbLayer_iter_get_symbol(layer, &sit);
      node_ptr dv = E2E_port_node(env, denv, v);
      node_ptr e = FlatHierarchy_lookup_assign(sfh, NodeMgr_find_node(sn, SMALLINIT, v, Nil));
      if (e != Nil) FlatHierarchy_add_init(dfh, collect(ExprMgr_equal(de, dv, U(e), dst)));
      e = FlatHierarchy_lookup_assign(sfh, v);
      if (e != Nil) {
        // The equation is built only for the walker, which needs to see how dv is used. The
        // hierarchy stores the assignment itself as a pair of symbol and value.
        collect(ExprMgr_equal(de, dv, U(e), dst));
        FlatHierarchy_insert_assign(dfh, dv, U(e));
      }
      e = FlatHierarchy_lookup_assign(sfh, NodeMgr_find_node(sn, NEXT, v, Nil));
      // A set-valued right side means that the next value is picked from the set, so membership is
      // used in place of equality. Either way the constraint is guarded by "not rho", because in a
      // timed step the frame decides the next value. The walker is given the bare constraint,
      // without that guard.
      if (e != Nil) {
        SymbType_ptr type = TypeChecker_get_expression_type(tc, e, Nil);
        node_ptr n = type != nullptr && SymbType_is_set(type) ? ExprMgr_setin(de, X(dv), U(e), dst)
                                                              : ExprMgr_equal(de, X(dv), U(e), dst);
        FlatHierarchy_add_trans(dfh, ExprMgr_implies(de, ExprMgr_not(de, rho), collect(n)));
      }
    }
  }
  FlatHierarchy_set_mirror(dfh, U(FlatHierarchy_get_mirrors(sfh)));
  FlatHierarchy_set_pred(dfh, U(FlatHierarchy_get_preds(sfh)));
  FlatHierarchy_set_compassion(dfh, U(FlatHierarchy_get_compassion(sfh)));
  FlatHierarchy_set_justice(dfh, U(FlatHierarchy_get_justice(sfh)));
  // The walker is local to this function, so the bounds are copied out here, after the last
  // expression has gone through U.
  self->time_bounds = walker.time_bound;
  (void)dn;
}

} // namespace

// ---- The diverging-variables map ------------------------------------------------

NodeList_ptr DivergingVarsMap::list_of(node_ptr symbol) {
  // Finds the symbol's list or creates an empty one. An empty list means "tracked, no conditions
  // yet", whereas a null from find means "not tracked", so testing for a symbol must go through
  // find. The map owns the lists.
  NodeList_ptr l = find(symbol);
  if (l != nullptr) return l;
  l = NodeList_create();
  entries.emplace_back(symbol, l);
  return l;
}

NodeList_ptr DivergingVarsMap::find(node_ptr symbol) const {
  for (const auto& [s, l] : entries)
    if (s == symbol) return l;
  return nullptr;
}

void DivergingVarsMap::clear() {
  for (auto& [s, l] : entries)
    NodeList_destroy(l);
  entries.clear();
}

// ---- TranslateBase ----------------------------------------------------------------

TranslateBase::TranslateBase(TesselEnv_ptr env, FlatHierarchy_ptr src)
    : EnvObject(env), src_model(src) {}

// The object deletes itself, so it must have been made with new, as the create functions do, and
// no pointer to it may be used after this call.
void TranslateBase::finalize(void*) {
  caldra_translate_base_deinit(this);
  delete this;
}

// The base class has no translation of its own, so this and the two methods below raise an
// internal error unless a subclass overrides them. On a plain base object get_dst_model ends here
// as well.
void TranslateBase::translate() {
  ErrorMgr_internal_error(TesselEnv_errors(environment),
                          "TranslateBase: Pure virtual method not implemented\n");
}

Prop_ptr TranslateBase::trans_property(Prop_ptr, SymbLayer_ptr) {
  ErrorMgr_internal_error(TesselEnv_errors(environment),
                          "TranslateBase: Pure virtual method not implemented\n");
}

Trace_ptr TranslateBase::trans_trace(Trace_ptr) {
  ErrorMgr_internal_error(TesselEnv_errors(environment),
                          "TranslateBase: Pure virtual method not implemented\n");
}

FlatHierarchy_ptr TranslateBase::get_dst_model() {
  TranslateBase_translate(this);
  return dst_model;
}

FlatHierarchy_ptr TranslateBase::get_src_model() {
  return src_model;
}

TranslateBase_ptr TranslateBase_create(TesselEnv_ptr env, FlatHierarchy_ptr src_model) {
  return new TranslateBase(env, src_model);
}

void caldra_translate_base_init(TranslateBase_ptr self, TesselEnv_ptr env,
                                FlatHierarchy_ptr src_model) {
  self->environment = env;
  self->src_model = src_model;
  self->translated = false;
  self->dst_model = nullptr;
}

void caldra_translate_base_deinit(TranslateBase_ptr self) {
  self->dst_model = nullptr;
}

void TranslateBase_destroy(TranslateBase_ptr self) {
  self->finalize(nullptr);
}

// Runs the translation at most once to completion. The flag is set only after translate() returns,
// so a translation that ends in an error is not recorded as done.
void TranslateBase_translate(TranslateBase_ptr self) {
  if (self->translated) return;
  self->translate();
  self->translated = true;
}

Prop_ptr TranslateBase_trans_property(TranslateBase_ptr self, Prop_ptr prop, SymbLayer_ptr layer) {
  return self->trans_property(prop, layer);
}

Trace_ptr TranslateBase_trans_trace(TranslateBase_ptr self, Trace_ptr trace) {
  return self->trans_trace(trace);
}

FlatHierarchy_ptr TranslateBase_get_dst_model(TranslateBase_ptr self) {
  return self->get_dst_model();
}

FlatHierarchy_ptr TranslateBase_get_src_model(TranslateBase_ptr self) {
  return self->get_src_model();
}

// ---- TranslateUntime ----------------------------------------------------------------

TranslateUntime::TranslateUntime(TesselEnv_ptr env, FlatHierarchy_ptr src)
    : TranslateBase(env, src), disc_env(TesselEnv_create()) {}

// The inner block limits the guard's life, so the main parse tree is put back before the object
// goes away. The environment itself is made in the constructor and is destroyed in every case, but
// its packages are stopped only if they were started, which does not happen when no translation
// was run.
void TranslateUntime::finalize(void*) {
  {
    ParseTreeGuard keep;
    if (disc_started) disc_env_stop(disc_env);
    disc_started = false;
  }
  diverging_vars.clear();
  if (trace_simulator != nullptr) TimedTraceSimulate_destroy(trace_simulator);
  TesselEnv_destroy(disc_env);
  caldra_translate_base_deinit(this);
  delete this;
}

void TranslateUntime::translate() {
  caldra_translate_untime_model(this);
}

Prop_ptr TranslateUntime::trans_property(Prop_ptr prop, SymbLayer_ptr layer) {
  ParseTreeGuard keep;
  return caldra_translate_untime_property(this, prop, layer);
}

Trace_ptr TranslateUntime::trans_trace(Trace_ptr trace) {
  return TRACE(caldra_translate_untime_trace(this, trace));
}

TranslateUntime_ptr TranslateUntime_create(TesselEnv_ptr env, FlatHierarchy_ptr src_model) {
  return new TranslateUntime(env, src_model);
}

void caldra_translate_untime_init(TranslateUntime_ptr self, TesselEnv_ptr env,
                                  FlatHierarchy_ptr src_model) {
  caldra_translate_base_init(self, env, src_model);
}

void TranslateUntime_destroy(TranslateUntime_ptr self) {
  TranslateBase_destroy(self);
}

node_ptr caldra_translate_untime_get_time_var(TranslateUntime_ptr self) {
  return self->time_var;
}
node_ptr caldra_translate_untime_get_delta_var(TranslateUntime_ptr self) {
  return self->delta_var;
}
node_ptr caldra_translate_untime_get_iota_var(TranslateUntime_ptr self) {
  return self->iota_var;
}
node_ptr caldra_translate_untime_get_is_timed_var(TranslateUntime_ptr self) {
  return self->is_timed_var;
}
TesselEnv_ptr translate_untime_get_disc_env(TranslateUntime_ptr self) {
  return self->disc_env;
}

bool translate_untime_is_reserved(TranslateUntime_ptr self, node_ptr symbol) {
  return contains(self->reserved_vars, symbol);
}

// Adding a symbol twice has no effect, so the list stays free of duplicates.
void translate_untime_add_reserved(TranslateUntime_ptr self, node_ptr symbol) {
  if (!translate_untime_is_reserved(self, symbol)) self->reserved_vars.push_back(symbol);
}

// Returns Nil and leaves delta_var alone when the name is taken, and the caller reports the clash.
// The variable is an input: it belongs to a step and not to a state, so it gets no frame
// condition.
node_ptr caldra_translate_untime_create_delta_var(TranslateUntime_ptr self, SymbTable_ptr) {
  SymbLayer_ptr l = model_layer(self);
  node_ptr v = reserved_name(self, "__delta");
  if (!SymbLayer_can_declare_var(l, v)) return Nil;
  SymbLayer_declare_input_var(l, v, self->time_type);
  return self->delta_var = v;
}

// Declares no variable but a define whose body is "time != next(time)". The body reads time_var,
// so the time variable has to be created first.
node_ptr caldra_translate_untime_create_is_timed_var(TranslateUntime_ptr self,
                                                     SymbTable_ptr dst_st) {
  SymbLayer_ptr l = model_layer(self);
  node_ptr v = reserved_name(self, "__is_timed_trans");
  if (!SymbLayer_can_declare_define(l, v)) return Nil;
  ExprMgr_ptr de = TesselEnv_exprs(self->disc_env);
  SymbLayer_declare_define(
      l, v, Nil,
      ExprMgr_notequal(de, self->time_var, ExprMgr_next(de, self->time_var, dst_st), dst_st));
  return self->is_timed_var = v;
}

// Unlike the two functions above, this one raises the clash itself and never returns Nil.
node_ptr caldra_translate_untime_create_time_var(TranslateUntime_ptr self, SymbTable_ptr,
                                                 SymbType_ptr type) {
  SymbLayer_ptr l = model_layer(self);
  node_ptr v = reserved_name(self, "time");
  if (!SymbLayer_can_declare_var(l, v)) reserved_clash(self, v);
  SymbLayer_declare_state_var(l, v, type);
  return self->time_var = v;
}

// Runs the whole translation in a fixed order: start the discrete environment, derive the time
// type, port the variables, add the reserved symbols, translate the constraints, and build the
// encodings and trace executors. Each stage reads what the earlier ones left in self or in the
// discrete environment.
void caldra_translate_untime_model(TranslateUntime_ptr self) {
  TesselEnv_ptr env = self->environment;
  // Leaves before anything is set up, so the discrete environment is not started and dst_model
  // keeps its value.
  if (Caldra_time_domain(env) == 1) return;
  ParseTreeGuard keep;
  TesselEnv_ptr denv = self->disc_env;
  if (!self->disc_started) {
    disc_env_start(env, denv);
    self->disc_started = true;
  }
  SymbType_ptr ported = E2E_port_type(env, denv, SymbTablePkg_clock_inner_type(env));
  // Only the memory-shared type is kept, since time_type is used for many declarations and in
  // later calls. The ported one is a temporary and is freed at once.
  self->time_type = SymbType_make_memory_shared(ported);
  SymbType_destroy(ported);
  log_phase(self, "start untiming\n");
  log_phase(self, "populate destination symbol table\n");
  VarLists lists;
  translate_vars(self, lists);
  SymbTable_ptr dst = TesselEnv_symb_table(denv);
  caldra_translate_untime_create_time_var(self, dst, self->time_type);
  // Must come before translate_constraints: membership in this list is what gives time the frame
  // equation next(time) = time + delta.
  lists.timed.push_back(self->time_var);
  if (caldra_translate_untime_create_delta_var(self, dst) == Nil)
    reserved_clash(self, reserved_name(self, "__delta"));
  if (caldra_translate_untime_create_is_timed_var(self, dst) == Nil)
    reserved_clash(self, reserved_name(self, "__is_timed_trans"));
  node_ptr iota = reserved_name(self, "__iota");
  SymbLayer_ptr l = model_layer(self);
  if (!SymbLayer_can_declare_var(l, iota)) reserved_clash(self, iota);
  SymbLayer_declare_state_var(l, iota, SymbTablePkg_boolean_type(denv));
  self->iota_var = iota;
  for (node_ptr v : {self->time_var, self->delta_var, self->is_timed_var, self->iota_var})
    translate_untime_add_reserved(self, v);
  FlatHierarchy_ptr dfh = FlatHierarchy_create(dst);
  // Stored before the constraints are translated, so that disc_env_stop can find and free the
  // hierarchy even if translation fails halfway.
  TesselEnv_set_value(denv, ENV_FLAT_HIERARCHY, dfh);
  self->dst_model = dfh;
  log_phase(self, "translate source into destination constraints\n");
  translate_constraints(self, dfh, lists);
  // The three steps run in this order and the first failure skips the rest. The encoding and the
  // state machine fetched below depend on them.
  if (Compile_create_flat_model(denv) != 0 || Compile_encode_variables(denv, nullptr, true) != 0 ||
      Quorix_compile_encode_variables(denv) != 0)
    ErrorMgr_internal_error(TesselEnv_errors(env),
                            "failed to create encodings for discretized model");
  TraceMgr_ptr tm = TesselEnv_traces(denv);
  QrxEnc_ptr enc = Qrx_get_qrx_encoding(denv);
  SexpFsm_ptr fsm = TesselEnv_sexp_fsm(denv);
  TraceMgr_register_evaluator(tm, InfiniteTraceEval_create(enc));
  TraceMgr_register_complete_trace_executor(tm, "smt", "SMT complete infinite trace execution",
                                            CompleteInfiniteTraceExecutor_create(fsm, enc));
  TraceMgr_register_partial_trace_executor(tm, "smt",
                                           "SMT partial infinite trace execution (no restart)",
                                           PartialInfiniteTraceExecutor_create(fsm, enc, false));
  TraceMgr_register_partial_trace_executor(tm, "smt_r",
                                           "SMT partial infinite trace execution (restart)",
                                           PartialInfiniteTraceExecutor_create(fsm, enc, true));
  log_diverging_vars_map(denv, &self->diverging_vars, 4);
}

// Created on first use and then cached, with finalize destroying it. Call it only after
// translation: it captures the state machine and the reserved variables as they are at that
// moment, and a later call does not refresh them.
TimedTraceSimulate_ptr TranslateUntime_get_trace_simulator(TranslateUntime_ptr self) {
  if (self->trace_simulator == nullptr)
    self->trace_simulator =
        TimedTraceSimulate_create(self->environment, TesselEnv_sexp_fsm(self->disc_env),
                                  self->time_var, self->iota_var, self->delta_var);
  return self->trace_simulator;
}

void log_diverging_vars_map(TesselEnv_ptr env, const DivergingVarsMap* map, int level) {
  if (!opt_verbose_level_ge(TesselEnv_options(env), level)) return;
  Logger_ptr logger = TesselEnv_logger(env);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  Logger_log(logger, "diverging symbols map:\n");
  if (map == nullptr) {
    Logger_log(logger, "\tNULL");
    return;
  }
  for (const auto& [symbol, conditions] : map->entries) {
    Logger_nlog(logger, wff, "\t%N :", symbol);
    for (ListIter_ptr it = NodeList_get_first_iter(conditions); !ListIter_is_end(it);
         it = ListIter_get_next(it))
      Logger_nlog(logger, wff, "%N, ", NodeList_get_elem_at(conditions, it));
    Logger_log(logger, "\n");
  }
}
