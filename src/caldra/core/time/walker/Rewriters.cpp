// The monitor declarations of BaseRewriter, the next rewriting and the
// at-time rewriting.
#include "caldra/core/time/walker/Rewriters.h"

#include "caldra/core/simp/range_red/VarDomain.h"
#include "caldra/core/simp/range_red/range.h"
#include "caldra/core/simp/range_red/simpVarRanges.h"

#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compile_util.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Pair.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/wff/rewriters/MasterWffRewriter.h"
#include "tessel/core/wff/wff.h"

namespace {

// Replaces next() and the two at-time operators by new state variables, the monitors, and gives
// back a CONS of the rewritten expression and the constraint that ties the monitors to their
// values, Nil if there is none. BaseRewriter holds the hierarchy, layer and variable ranges and
// declares the monitors; the two rewriters built on it fill a memo in the post-visits, children
// first. AtExprRewriter runs the next rewriting on the same object in the middle of its own walk,
// with as_next directing the visits. Hierarchy and layer must be set before a monitor is declared,
// which both rewrite functions do.
void drop_ranges(BaseRewriter_ptr self) {
  if (self->ranges != nullptr) Simp_RangeRed_free_var_ranges(self->ranges);
  self->ranges = nullptr;
}

void compute_ranges(BaseRewriter_ptr self) {
  // A layer set before any hierarchy ends here with the ranges still null. The state machine below
  // lives only for the extraction.
  if (self->hierarchy == nullptr) return;
  SexpFsm_ptr fsm = SexpFsm_create(self->hierarchy, FlatHierarchy_get_vars(self->hierarchy));
  self->ranges = Simp_RangeRed_extract_var_ranges(self->environment, fsm, 1);
  SexpFsm_destroy(fsm);
}

// A conjunction whose absent (Nil) parts are left out.
node_ptr and_opt(NodeMgr_ptr nm, node_ptr a, node_ptr b) {
  if (a == Nil) return b;
  if (b == Nil) return a;
  return NodeMgr_find_node(nm, AND, a, b);
}

// The node rebuilt over the replacements of the children its code names.
template <class Replace> node_ptr rebuild(BaseNodeWalker_ptr self, node_ptr n, Replace&& replace) {
  const int code = self->get_children_code(n);
  // The left child is handled before the right, which fixes the order of the side effects of
  // replace. A child outside the code is kept unchanged.
  node_ptr l = (code & 1) != 0 && car(n) != Nil ? replace(car(n)) : car(n);
  node_ptr r = (code & 2) != 0 && cdr(n) != Nil ? replace(cdr(n)) : cdr(n);
  // With unchanged children n itself comes back, so a pointer comparison shows whether anything
  // was rewritten.
  if (l == car(n) && r == cdr(n)) return n;
  return NodeMgr_find_node(TesselEnv_nodes(self->environment), node_get_type(n), l, r);
}

[[noreturn]] void monitor_type_error(BaseRewriter_ptr self, node_ptr expr) {
  TesselEnv_ptr env = self->environment;
  StreamMgr_ptr streams = TesselEnv_streams(env);
  StreamMgr_print_error(streams, "%s", "ERROR: failed to compute monitor type for: `");
  print_node(TesselEnv_wff_printer(env), StreamMgr_get_error_stream(streams), expr);
  StreamMgr_print_error(streams, "%s",
                        "`\ncannot declare infinite state variable in finite state system.\n");
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

} // namespace

// ---- BaseRewriter ----------------------------------------------------------

BaseRewriter::BaseRewriter(TesselEnv_ptr env, const char* name) : BaseNodeWalker(env, name) {}

BaseRewriter::~BaseRewriter() {
  // Only the ranges are freed; the hierarchy and the layer are borrowed.
  drop_ranges(this);
}

int BaseRewriter::visit(node_ptr, int) {
  // A subclass must override this: a walk of a plain BaseRewriter ends here at its first node.
  ErrorMgr_internal_error(TesselEnv_errors(environment), "pure virtual method");
}

BaseRewriter_ptr BaseRewriter_create(TesselEnv_ptr env, const char* name) {
  return new BaseRewriter(env, name);
}

void BaseRewriter_destroy(BaseRewriter_ptr self) {
  delete self;
}

void base_rewriter_set_flat_hierarchy(BaseRewriter_ptr self, FlatHierarchy_ptr hierarchy) {
  // The same hierarchy keeps the ranges, including those recorded for monitors declared since the
  // extraction.
  if (self->hierarchy == hierarchy) return;
  drop_ranges(self);
  self->hierarchy = hierarchy;
  compute_ranges(self);
}

FlatHierarchy_ptr base_rewriter_get_flat_hierarchy(BaseRewriter_ptr self) {
  return self->hierarchy;
}

SymbTable_ptr base_rewriter_get_symb_table(BaseRewriter_ptr self) {
  return self->hierarchy == nullptr ? nullptr : FlatHierarchy_get_symb_table(self->hierarchy);
}

void base_rewriter_set_symb_layer(BaseRewriter_ptr self, SymbLayer_ptr layer) {
  if (self->layer == layer) return;
  drop_ranges(self);
  self->layer = layer;
  compute_ranges(self);
}

SymbLayer_ptr base_rewriter_get_symb_layer(BaseRewriter_ptr self) {
  return self->layer;
}

node_ptr base_rewriter_monitor_name(BaseRewriter_ptr self, node_ptr expr) {
  TesselEnv_ptr env = self->environment;
  // The name is made from the expression and fixed affixes, so a repeated expression leads to the
  // same variable, which the declaration then finds in the symbol table.
  node_ptr atom = Compile_Util_symbol_from_expr(env, expr, "\"__", "__\"");
  return NodeMgr_find_node(TesselEnv_nodes(env), DOT, Nil, atom);
}

bool base_rewriter_declare_state_var_monitor_for_expr(BaseRewriter_ptr self, node_ptr var,
                                                      node_ptr expr) {
  TesselEnv_ptr env = self->environment;
  SymbTable_ptr st = base_rewriter_get_symb_table(self);
  node_ptr e = MasterNormalizer_normalize_node(TesselEnv_normalizer(env), expr);
  // Type and range are taken from the flattened form with the defines expanded; the original expr
  // is kept for the error message.
  e = Compile_FlattenSexpExpandDefine(st, e, Nil);
  if (self->ranges == nullptr) self->ranges = new_assoc();
  SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, Nil);
  SymbType_ptr monitor = type;
  const bool error_type = type == nullptr || SymbType_is_error(type);
  // A real or Boolean monitor takes the expression's type: its value
  // domain is of no use then and is not computed.
  const bool by_domain = !error_type && !SymbType_is_real(type) && !SymbType_is_boolean(type);
  VarDomain_ptr domain = by_domain ? Simp_range_compute_range(env, st, self->ranges, e) : nullptr;
  if (by_domain) {
    // An undefined domain leaves the type of the expression in place, except for an enum without
    // values, which counts as having no usable type.
    if (!VarDomain_is_undef(domain)) {
      monitor = VarDomain_get_symb_type(domain);
      VDIter it;
      for (VarDomain_first(domain, &it); VDIter_is_valid_interval(&it); VDIter_next_interval(&it)) {
        RRInterval_ptr interval = nullptr;
        node_ptr value = Nil;
        VDIter_interval(&it, &interval, &value);
        node_ptr high = interval != nullptr ? RRInterval_get_high_bound(interval) : Nil;
        if (high != Nil && (node_get_type(high) == TRUEEXP || node_get_type(high) == FALSEEXP))
          monitor = nullptr;
      }
    } else if (SymbType_is_enum(type) && SymbType_get_enum_type_values(type) == Nil) {
      monitor = nullptr;
    }
  }
  // An infinite-precision monitor passes only when the symbol table already contains such
  // variables.
  const bool bad = monitor == nullptr || SymbType_is_error(monitor) ||
                   (SymbType_is_infinite_precision(monitor) &&
                    !SymbTable_contains_infinite_precision_variables(st));
  // A bad type ends the program even when var exists already; with a good type an existing var
  // just gives false. Either way the domain was not handed on, so it is freed here.
  if (bad || SymbTable_is_symbol_declared(st, var)) {
    if (domain != nullptr) VarDomain_destroy(domain);
    if (bad) monitor_type_error(self, expr);
    return false;
  }
  SymbLayer_declare_state_var(self->layer, var, SymbType_copy(monitor));
  FlatHierarchy_add_var(self->hierarchy, var);
  // On this path the domain is not destroyed: it goes into the ranges, which the range
  // computations for later monitors receive.
  if (domain != nullptr) Simp_range_set_var_range(self->ranges, var, domain);
  return true;
}

// ---- NextRewriter ----------------------------------------------------------

NextRewriter::NextRewriter(TesselEnv_ptr env, const char* name) : BaseRewriter(env, name) {}

int NextRewriter::visit(node_ptr n, int phase) {
  if (phase == 0) return next_memo.count(n) != 0 ? 1 : 0;
  if (phase != 1) ErrorMgr_internal_error(TesselEnv_errors(environment), "unknown visit type");
  NodeMgr_ptr nm = TesselEnv_nodes(environment);
  if (node_get_type(n) == NEXT) {
    // The definition equates the monitor with n as it stands, not with a rewritten child: next(x)
    // + 1 becomes v + 1 with the definition v = next(x). The answer of the declaration is ignored,
    // because an existing monitor of that name is reused.
    node_ptr v = base_rewriter_monitor_name(this, n);
    (void)base_rewriter_declare_state_var_monitor_for_expr(this, v, n);
    definitions = NodeMgr_find_node(nm, CONS, NodeMgr_find_node(nm, EQUAL, v, n), definitions);
    next_memo[n] = v;
    return 0;
  }
  next_memo[n] = rebuild(this, n, [&](node_ptr c) { return next_memo.at(c); });
  return 0;
}

NextRewriter_ptr NextRewriter_create(TesselEnv_ptr env, const char* name) {
  return new NextRewriter(env, name);
}

void NextRewriter_destroy(NextRewriter_ptr self) {
  delete self;
}

node_ptr NextRewriter_rewrite(NextRewriter_ptr self, node_ptr expr, FlatHierarchy_ptr hierarchy,
                              SymbLayer_ptr layer) {
  TesselEnv_ptr env = self->environment;
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  base_rewriter_set_flat_hierarchy(self, hierarchy);
  base_rewriter_set_symb_layer(self, layer);
  // Results and definitions of an earlier call are dropped, so that the constraint covers this
  // expression alone.
  self->next_memo.clear();
  self->definitions = Nil;
  node_ptr e = MasterNormalizer_normalize_node(TesselEnv_normalizer(env), expr);
  BaseNodeWalker_walk(self, e);
  node_ptr defs = Nil;
  for (node_ptr l = self->definitions; l != Nil; l = cdr(l))
    defs = and_opt(nm, defs, car(l));
  node_ptr rewritten = e == Nil ? Nil : self->next_memo.at(e);
  return NodeMgr_find_node(nm, CONS, rewritten, defs == Nil ? Nil : Wff_make_globally(nm, defs));
}

// ---- AtExprRewriter --------------------------------------------------------

AtExprRewriter::AtExprRewriter(TesselEnv_ptr env) : NextRewriter(env, "AtExprRewriter") {}

int AtExprRewriter::visit(node_ptr n, int phase) {
  // The walk started by NextRewriter_rewrite also arrives here through the virtual call. It
  // records in next_memo instead of memo, so the results of the outer walk stay intact.
  if (as_next) return NextRewriter::visit(n, phase);
  const int type = node_get_type(n);
  auto hit = memo.find(n);
  if (phase == 0) {
    if (hit != memo.end()) {
      if (!check_mode) return 1;
      needed = car(hit->second) != n;
      return 2;
    }
    // The first at-time node settles the question, so the check stops the walk.
    if (check_mode && (type == AT_NEXT || type == AT_LAST)) {
      needed = true;
      return 2;
    }
    return 0;
  }
  if (phase != 1) ErrorMgr_internal_error(TesselEnv_errors(environment), "unknown visit type");
  if (check_mode) return 0;
  NodeMgr_ptr nm = TesselEnv_nodes(environment);
  if (type != AT_NEXT && type != AT_LAST) {
    node_ptr constraint = Nil;
    node_ptr rebuilt = rebuild(this, n, [&](node_ptr c) {
      // An entry is a CONS of the rewritten node and its constraint. The constraints are collected
      // while rebuild runs, so the conjunction is complete only after that call: entries (a, K)
      // and (b, Nil) give K.
      node_ptr entry = memo.at(c);
      constraint = and_opt(nm, constraint, cdr(entry));
      return car(entry);
    });
    memo[n] = NodeMgr_find_node(nm, CONS, rebuilt, constraint);
    return 0;
  }
  node_ptr e1 = car(memo.at(car(n))), k_e = cdr(memo.at(car(n)));
  node_ptr c1 = car(memo.at(cdr(n))), k_c = cdr(memo.at(cdr(n)));
  // 1. The monitor of the node, of the type of the sampled expression.
  node_ptr v = base_rewriter_monitor_name(this, n);
  (void)base_rewriter_declare_state_var_monitor_for_expr(this, v, e1);
  // 2. next() in the sampled expression becomes monitors of its own.
  as_next = true;
  // The inner rewrite walks with a stack of its own and gets the hierarchy and layer already set,
  // so the ranges are not computed anew. The flag must be false again before the outer walk goes
  // on.
  node_ptr next = NextRewriter_rewrite(this, e1, hierarchy, layer);
  as_next = false;
  node_ptr e2 = car(next);
  node_ptr k1 = and_opt(nm, k_e, cdr(next));
  // 3. The condition as an LTL formula.
  MasterWffRewriter_ptr mwr = MasterWffRewriter_create(environment);
  Pair_ptr res = MasterWffRewriter_rewrite_formula(mwr, WFF_REWRITE_METHOD_STANDARD,
                                                   WFF_REWRITER_REWRITE_INPUT_NEXT, layer,
                                                   hierarchy, c1, LTLSPEC, false, false);
  node_ptr c2 = static_cast<node_ptr>(Pair_get_first(res));
  Pair_destroy(res);
  MasterWffRewriter_destroy(mwr);
  // 4.
  memo[e2] = NodeMgr_find_node(nm, CONS, e2, k1);
  // Should e2 or c2 turn up later in this walk, the pre-visit finds them done and does not rewrite
  // them again.
  memo[c2] = NodeMgr_find_node(nm, CONS, c2, k_c);
  // 5. The monitor changes only where the condition holds (in the next
  // state for @F~, in the current one for @O~), and then takes the value.
  node_ptr changes = NodeMgr_find_node(nm, NOTEQUAL, v, Wff_make_next(nm, v));
  // With c true only in state 2 and e being 9 there, @F~ gives v = 9 in state 1 and, as v may not
  // change without the condition, also in state 0. With c true only in state 0 and e being 5
  // there, @O~ gives v = 5 from state 1 on.
  node_ptr when = type == AT_NEXT ? Wff_make_opnext(nm, c2) : c2;
  node_ptr takes = type == AT_NEXT ? NodeMgr_find_node(nm, EQUAL, v, Wff_make_next(nm, e2))
                                   : NodeMgr_find_node(nm, EQUAL, Wff_make_next(nm, v), e2);
  node_ptr body = NodeMgr_find_node(nm, AND, NodeMgr_find_node(nm, IMPLIES, when, takes),
                                    NodeMgr_find_node(nm, IMPLIES, changes, when));
  // The conjunction k1 already contains k_e, so the constraints of both children and the inner
  // next definitions end up under one globally operator, and the parent picks them up from memo.
  body = and_opt(nm, and_opt(nm, body, k1), k_c);
  // 6.
  memo[n] = NodeMgr_find_node(nm, CONS, v, Wff_make_globally(nm, body));
  return 0;
}

AtExprRewriter_ptr AtExprRewriter_create(TesselEnv_ptr env) {
  return new AtExprRewriter(env);
}

void AtExprRewriter_destroy(AtExprRewriter_ptr self) {
  delete self;
}

node_ptr AtExprRewriter_rewrite(AtExprRewriter_ptr self, node_ptr expr, FlatHierarchy_ptr hierarchy,
                                SymbLayer_ptr layer) {
  base_rewriter_set_flat_hierarchy(self, hierarchy);
  base_rewriter_set_symb_layer(self, layer);
  self->memo.clear();
  self->check_mode = false;
  self->needed = false;
  node_ptr e = MasterNormalizer_normalize_node(TesselEnv_normalizer(self->environment), expr);
  // A null expression is not walked and would have no memo entry to return.
  if (e == Nil) return NodeMgr_find_node(TesselEnv_nodes(self->environment), CONS, Nil, Nil);
  BaseNodeWalker_walk(self, e);
  return self->memo.at(e);
}

bool AtExprRewriter_is_rewriting_needed(AtExprRewriter_ptr self, node_ptr expr) {
  // The old mode is put back so that a check does not change how later visits behave. A null
  // expression gives false, and no monitor is declared on the way.
  const bool saved = self->check_mode;
  self->check_mode = true;
  self->needed = false;
  BaseNodeWalker_walk(self, expr);
  self->check_mode = saved;
  return self->needed;
}
