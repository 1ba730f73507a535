// The master formula rewriter. It holds one rewriter walker per creator in
// the environment's list and drives a whole rewriting: the monitor
// rewriting (every subformula over inputs or NEXT beside a temporal
// operator becomes a monitor variable declared in the caller's layer and
// constrained in the caller's hierarchy) and the rewriting of LTL
// properties of fixed shapes into invariants.
#include "tessel/core/wff/rewriters/MasterWffRewriter.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Pair.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/wff/wff.h"

#include <cstdint>
#include <memory>

namespace {

// Shapes of LTL properties that become invariants.
enum Shape {
  SHAPE_PROPOSITIONAL = 0,   // propositional, NEXT allowed
  SHAPE_GLOBALLY = 1,        // G p, or a conjunction of such
  SHAPE_CONJUNCTION = 2,     // a conjunction with G parts and propositional parts
  SHAPE_PROP_IMPLIES_G = 3,  // p -> G q
  SHAPE_G_IMPLIES_G = 4,     // G r -> G q
  SHAPE_CONJ_IMPLIES_G = 5,  // (p & G r) -> G q
  SHAPE_NOT_RECOGNISED = 99, // anything else
};

// Classification modes: at the top, or below a G.
constexpr int MODE_TOP = 6;
constexpr int MODE_UNDER_G = 1;

[[noreturn]] void stop_with(TesselEnv_ptr env, const char* reason) {
  StreamMgr_print_output(TesselEnv_streams(env), "%s", reason);
  error_unreachable_code();
}

// The shape of an LTL property, written as given (CONTEXT nodes entered).
int classify(SymbTable_ptr st, node_ptr e, int mode, node_ptr context) {
  if (e == Nil) return SHAPE_NOT_RECOGNISED;
  if (node_get_type(e) == CONTEXT) return classify(st, cdr(e), mode, car(e));
  if (Wff_is_propositional(st, e, context, true)) return SHAPE_PROPOSITIONAL;

  switch (node_get_type(e)) {
  case IMPLIES: {
    if (mode != MODE_TOP) return SHAPE_NOT_RECOGNISED;
    const int a = classify(st, car(e), MODE_TOP, context);
    if (a > SHAPE_CONJUNCTION) return SHAPE_NOT_RECOGNISED;
    const int b = classify(st, cdr(e), MODE_TOP, context);
    if (a == SHAPE_PROPOSITIONAL && b == SHAPE_PROPOSITIONAL) return SHAPE_PROPOSITIONAL;
    if (a == SHAPE_PROPOSITIONAL && b == SHAPE_GLOBALLY) return SHAPE_PROP_IMPLIES_G;
    if (a == SHAPE_GLOBALLY && b == SHAPE_GLOBALLY) return SHAPE_G_IMPLIES_G;
    if (a == SHAPE_CONJUNCTION && b == SHAPE_GLOBALLY) return SHAPE_CONJ_IMPLIES_G;
    return SHAPE_NOT_RECOGNISED;
  }
  case OR: {
    if (mode != MODE_TOP) return SHAPE_NOT_RECOGNISED;
    node_ptr x = Nil;
    node_ptr other = Nil;
    if (car(e) != Nil && node_get_type(car(e)) == NOT) {
      x = car(car(e));
      other = cdr(e);
    } else if (cdr(e) != Nil && node_get_type(cdr(e)) == NOT) {
      x = car(cdr(e));
      other = car(e);
    } else {
      return SHAPE_NOT_RECOGNISED;
    }
    const int a = classify(st, x, MODE_TOP, context);
    if (a != SHAPE_PROPOSITIONAL && a != SHAPE_GLOBALLY) return SHAPE_NOT_RECOGNISED;
    const int b = classify(st, other, MODE_TOP, context);
    if (a == SHAPE_PROPOSITIONAL && b == SHAPE_PROPOSITIONAL) return SHAPE_PROPOSITIONAL;
    if (a == SHAPE_PROPOSITIONAL && b == SHAPE_GLOBALLY) return SHAPE_PROP_IMPLIES_G;
    if (a == SHAPE_GLOBALLY && b == SHAPE_GLOBALLY) return SHAPE_G_IMPLIES_G;
    return SHAPE_NOT_RECOGNISED;
  }
  case AND: {
    const int a = classify(st, car(e), mode, context);
    if (a > SHAPE_CONJUNCTION) return SHAPE_NOT_RECOGNISED;
    const int b = classify(st, cdr(e), mode, context);
    if (a == SHAPE_GLOBALLY && b == SHAPE_GLOBALLY) return SHAPE_GLOBALLY;
    if (mode == MODE_UNDER_G && a <= SHAPE_GLOBALLY && b <= SHAPE_GLOBALLY) return SHAPE_GLOBALLY;
    if (mode == MODE_TOP && b <= SHAPE_CONJUNCTION) return SHAPE_CONJUNCTION;
    return SHAPE_NOT_RECOGNISED;
  }
  case OP_GLOBAL: {
    const int a = classify(st, car(e), MODE_UNDER_G, context);
    return a <= SHAPE_GLOBALLY ? SHAPE_GLOBALLY : SHAPE_NOT_RECOGNISED;
  }
  default:
    return SHAPE_NOT_RECOGNISED;
  }
}

// Whether a conjunction has a G part.
bool has_globally(node_ptr f) {
  switch (node_get_type(f)) {
  case OP_GLOBAL:
    return true;
  case AND:
    return has_globally(car(f)) || has_globally(cdr(f));
  default:
    return false;
  }
}

// The invariant a flattened formula of shape 1 states: a conjunction of G
// formulas, each over a propositional part or again such a formula, holds
// exactly when the conjunction of its propositional parts holds globally.
// Propositional parts are kept as they are.
node_ptr invariant_of(ExprMgr_ptr em, node_ptr f) {
  if (node_get_type(f) == OP_GLOBAL) return invariant_of(em, car(f));
  if (node_get_type(f) == AND && has_globally(f))
    return ExprMgr_and(em, invariant_of(em, car(f)), invariant_of(em, cdr(f)));
  return f;
}

// Splits a flattened implication of shapes 3 to 5 into its antecedent and
// consequent (an OR with a negated operand reads as an implication).
void split_implication(node_ptr f, node_ptr& antecedent, node_ptr& consequent) {
  if (node_get_type(f) == IMPLIES) {
    antecedent = car(f);
    consequent = cdr(f);
  } else if (node_get_type(car(f)) == NOT) {
    antecedent = car(car(f));
    consequent = cdr(f);
  } else {
    antecedent = car(cdr(f));
    consequent = car(f);
  }
}

// Moves the members of an antecedent into the hierarchy: propositional
// parts outside G into INIT, inside G into INVAR (or TRANS when they speak
// of inputs or next states).
void master_wff_rewriter_init_invariant_process_members(TesselEnv_ptr env, FlatHierarchy_ptr fh,
                                                        node_ptr e, bool under_g) {
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  if (Wff_is_propositional(st, e, Nil, true)) {
    if (!under_g) {
      FlatHierarchy_add_init(fh, e);
      return;
    }
    Set_t deps = Formula_GetDependenciesByType(st, e, Nil, VFT_NEXT | VFT_INPUT, true);
    if (Set_IsEmpty(deps))
      FlatHierarchy_add_invar(fh, e);
    else
      FlatHierarchy_add_trans(fh, e);
    Set_ReleaseSet(deps);
    return;
  }
  switch (node_get_type(e)) {
  case IMPLIES:
  case OR:
  case AND:
    master_wff_rewriter_init_invariant_process_members(env, fh, car(e), under_g);
    master_wff_rewriter_init_invariant_process_members(env, fh, cdr(e), under_g);
    return;
  case OP_GLOBAL:
    master_wff_rewriter_init_invariant_process_members(env, fh, car(e), true);
    return;
  case CONTEXT:
    stop_with(env, "Expression expected to be already flattened");
  default:
    stop_with(env, "Unexpected expression structure");
  }
}

Pair_ptr make_result(node_ptr spec, short type) {
  return Pair_create(spec, reinterpret_cast<void*>(static_cast<std::intptr_t>(type)));
}

// The monitor rewriting of one spec: rewritten through the master, then
// each monitor declared in the layer and constrained in the hierarchy.
Pair_ptr master_wff_rewriter_fill_layer_and_hierarchy(MasterWffRewriter_ptr self, int method,
                                                      SymbLayer_ptr layer, FlatHierarchy_ptr fh,
                                                      node_ptr spec, short spec_type,
                                                      bool init_true) {
  TesselEnv_ptr env = self->environment;
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  ExprMgr_ptr em = TesselEnv_exprs(env);
  NodeMgr_ptr nm = TesselEnv_nodes(env);

  node_ptr f = Compile_FlattenSexpExpandDefine(st, spec, Nil);
  if (spec_type == INVARSPEC) f = Wff_make_globally(nm, f);

  NodeList_ptr subst = NodeList_create();
  const int res = master_wff_rewriter_rewrite(self, method, layer, fh, &f, spec_type, subst);
  if ((res & WFF_REWRITE_NEEDS_MONITOR) != 0)
    f = master_wff_rewriter_create_substitution(self, method, fh, f, spec_type, subst);
  if (spec_type == INVARSPEC) f = car(f);

  for (ListIter_ptr it = NodeList_get_first_iter(subst); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    auto* pair = reinterpret_cast<Pair_ptr>(NodeList_get_elem_at(subst, it));
    auto monitor = static_cast<node_ptr>(Pair_get_first(pair));
    auto sub = static_cast<node_ptr>(Pair_get_second(pair));
    SymbLayer_declare_state_var(layer, monitor, SymbType_create(env, SYMB_TYPE_BOOLEAN, Nil));
    FlatHierarchy_add_var(fh, monitor);
    if (method == WFF_REWRITE_METHOD_STANDARD) {
      FlatHierarchy_add_trans(fh, ExprMgr_iff(em, monitor, sub));
    } else if (method == WFF_REWRITE_METHOD_DEADLOCK_FREE) {
      FlatHierarchy_add_init(fh, init_true ? monitor : ExprMgr_not(em, monitor));
      FlatHierarchy_add_trans(fh, ExprMgr_iff(em, ExprMgr_next(em, monitor, st), sub));
    } else {
      error_unreachable_code();
    }
    Pair_destroy(pair);
  }
  NodeList_destroy(subst);
  return make_result(f, spec_type);
}

} // namespace

MasterWffRewriter::MasterWffRewriter(TesselEnv_ptr env) : MasterNodeWalker(env) {
  auto* creators = static_cast<Slist_ptr>(TesselEnv_get_value(env, ENV_WFF_REWRITER_LIST));
  if (creators == nullptr) return;
  for (Siter it = Slist_first(creators); !Siter_is_end(it); it = Siter_next(it)) {
    auto creator = reinterpret_cast<WffRewriterCreator>(Siter_element(it));
    // A walker refused by a collision (the error unwinds from here) is not
    // the master's yet: it is released on the way out.
    std::unique_ptr<NodeWalker> walker(creator(env));
    MasterNodeWalker_register_walker(this, walker.get());
    walker.release();
  }
}

Object_ptr MasterWffRewriter::copy() const {
  error_unreachable_code();
}

MasterWffRewriter_ptr MasterWffRewriter_create(TesselEnv_ptr env) {
  return new MasterWffRewriter(env);
}

void MasterWffRewriter_destroy(MasterWffRewriter_ptr self) {
  delete self;
}

bool MasterWffRewriter_is_rewriting_needed(MasterWffRewriter_ptr self, SymbTable_ptr st,
                                           int expected, node_ptr spec, node_ptr context) {
  if (expected == WFF_REWRITER_LTL_2_INVAR) return true;
  for (NodeWalker_ptr walker : self->walkers) {
    if (NodeWalker_can_handle(walker, spec))
      return WffRewriterBase_is_rewriting_needed(WFF_REWRITER_BASE(walker), st, expected, spec,
                                                 context);
  }
  return false;
}

int master_wff_rewriter_rewrite(MasterWffRewriter_ptr self, int method, SymbLayer_ptr layer,
                                FlatHierarchy_ptr hierarchy, node_ptr* expr, short spec_type,
                                NodeList_ptr subst) {
  for (NodeWalker_ptr walker : self->walkers) {
    if (NodeWalker_can_handle(walker, *expr))
      return WffRewriterBase_rewrite_formula(WFF_REWRITER_BASE(walker), method, layer, hierarchy,
                                             expr, spec_type, subst);
  }
  TesselEnv_ptr env = self->environment;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  StreamMgr_print_error(streams, "Error: no compatible wff rewriter found for expression:\n");
  StreamMgr_nprint_error(streams, TesselEnv_wff_printer(env), "%N\n", *expr);
  StreamMgr_nprint_error(streams, TesselEnv_sexp_printer(env), "%N", *expr);
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

node_ptr master_wff_rewriter_create_substitution(MasterWffRewriter_ptr self, int method,
                                                 FlatHierarchy_ptr hierarchy, node_ptr expr,
                                                 short spec_type, NodeList_ptr subst) {
  node_ptr name =
      SymbTable_get_fresh_symbol_name(FlatHierarchy_get_symb_table(hierarchy), WFF_MONITOR_PREFIX);
  NodeList_append(subst, reinterpret_cast<node_ptr>(Pair_create(name, expr)));
  if (method == WFF_REWRITE_METHOD_DEADLOCK_FREE && spec_type != INVARSPEC)
    return Wff_make_opnext(TesselEnv_nodes(self->environment), name);
  if (method == WFF_REWRITE_METHOD_STANDARD || method == WFF_REWRITE_METHOD_DEADLOCK_FREE)
    return name;
  error_unreachable_code();
}

Pair_ptr MasterWffRewriter_rewrite_formula(MasterWffRewriter_ptr self, int method, int expected,
                                           SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy,
                                           node_ptr spec, short spec_type, bool init_monitor_true,
                                           bool negate_invariant) {
  TesselEnv_ptr env = self->environment;
  if (spec_type < SPEC || spec_type > COMPUTE) stop_with(env, "Unrecognized specification type");
  if (spec == Nil) return nullptr;

  SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
  if (!MasterWffRewriter_is_rewriting_needed(self, st, expected, spec, Nil))
    return make_result(spec, spec_type);

  if (expected == WFF_REWRITER_REWRITE_INPUT_NEXT)
    return master_wff_rewriter_fill_layer_and_hierarchy(self, method, layer, hierarchy, spec,
                                                        spec_type, init_monitor_true);
  if (expected != WFF_REWRITER_LTL_2_INVAR)
    stop_with(env, "Unrecognized rewriting of expected input property");

  if (spec_type == INVARSPEC)
    return master_wff_rewriter_fill_layer_and_hierarchy(self, method, layer, hierarchy, spec,
                                                        INVARSPEC, init_monitor_true);

  ExprMgr_ptr em = TesselEnv_exprs(env);
  const int shape = classify(st, spec, MODE_TOP, Nil);
  const bool needs_monitors =
      MasterWffRewriter_is_rewriting_needed(self, st, WFF_REWRITER_REWRITE_INPUT_NEXT, spec, Nil);

  if (shape == SHAPE_GLOBALLY) {
    node_ptr p = invariant_of(em, Compile_FlattenSexpExpandDefine(st, spec, Nil));
    if (negate_invariant) p = ExprMgr_not(em, p);
    return master_wff_rewriter_fill_layer_and_hierarchy(self, method, layer, hierarchy, p,
                                                        INVARSPEC, init_monitor_true);
  }

  if (shape >= SHAPE_PROP_IMPLIES_G && shape <= SHAPE_CONJ_IMPLIES_G) {
    node_ptr antecedent = Nil;
    node_ptr consequent = Nil;
    split_implication(Compile_FlattenSexpExpandDefine(st, spec, Nil), antecedent, consequent);
    FlatHierarchy_ptr assumptions = FlatHierarchy_create(st);
    master_wff_rewriter_init_invariant_process_members(env, assumptions, antecedent, false);
    node_ptr q = invariant_of(em, consequent);
    if (negate_invariant) q = ExprMgr_not(em, q);
    Pair_ptr res =
        MasterWffRewriter_is_rewriting_needed(self, st, WFF_REWRITER_REWRITE_INPUT_NEXT, q, Nil)
            ? master_wff_rewriter_fill_layer_and_hierarchy(self, method, layer, hierarchy, q,
                                                           INVARSPEC, init_monitor_true)
            : make_result(q, INVARSPEC);
    FlatHierarchy_mergeinto(hierarchy, assumptions);
    FlatHierarchy_destroy(assumptions);
    return res;
  }

  // Propositional, a top-level conjunction (which has no invariant of its
  // own) or not recognised: only inputs and NEXT are rewritten.
  if (needs_monitors)
    return master_wff_rewriter_fill_layer_and_hierarchy(self, method, layer, hierarchy, spec,
                                                        spec_type, init_monitor_true);
  return make_result(
      NodeMgr_find_node(TesselEnv_nodes(env), node_get_type(spec), car(spec), cdr(spec)),
      spec_type);
}
