// The base evaluator of defines on trace steps.
#include "tessel/core/trace/exec/BaseEvaluator.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/ExprMgr.h"

#include <cstdlib>
#include <string>

void BaseEvaluator::finalize(void*) {
  base_evaluator_deinit(this);
  delete this;
}

node_ptr BaseEvaluator::resolve(node_ptr expr) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  return ExprMgr_resolve(TesselEnv_exprs(env), st, node_get_type(expr), car(expr), cdr(expr));
}

BaseEvaluator_ptr BaseEvaluator_create() {
  auto* self = new BaseEvaluator();
  base_evaluator_init(self);
  return self;
}

void base_evaluator_init(BaseEvaluator_ptr self) {
  self->st = nullptr;
  self->values = nullptr;
  self->cache = nullptr;
}

void base_evaluator_deinit(BaseEvaluator_ptr self) {
  if (self->cache != nullptr) free_assoc(self->cache);
  self->cache = nullptr;
}

void BaseEvaluator_destroy(BaseEvaluator_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

void BaseEvaluator_set_context(BaseEvaluator_ptr self, SymbTable_ptr st, hash_ptr values) {
  if (self->cache != nullptr) free_assoc(self->cache);
  self->cache = new_assoc();
  self->st = st;
  self->values = values;
}

node_ptr base_evaluator_resolve(BaseEvaluator_ptr self, node_ptr expr) {
  return self->resolve(expr);
}

namespace {

bool is_failure(node_ptr n) {
  return n != Nil && node_get_type(n) == FAILURE;
}

class Evaluation {
public:
  explicit Evaluation(BaseEvaluator_ptr ev)
      : ev(ev), env(SymbTable_get_environment(ev->st)), nodes(TesselEnv_nodes(env)),
        exprs(TesselEnv_exprs(env)) {}

  node_ptr eval(node_ptr e, bool in_next) {
    if (e == Nil || is_failure(e)) return e;
    if (SymbTable_is_symbol_constant(ev->st, e) || node_is_leaf(e)) return e;
    node_ptr key = in_next ? NodeMgr_find_node(nodes, NEXT, e, Nil) : e;
    node_ptr cached = find_assoc(ev->cache, key);
    if (cached != Nil) return cached;
    node_ptr r = compute(e, key, in_next);
    if (r != Nil) insert_assoc(ev->cache, key, r);
    return r;
  }

private:
  node_ptr failure(const std::string& fmt_head, node_ptr shown, const std::string& tail) {
    char* s = sprint_node(TesselEnv_wff_printer(env), shown);
    std::string msg = fmt_head + s + tail;
    std::free(s);
    return ErrorMgr_failure_make(TesselEnv_errors(env), msg.c_str(), FAILURE_UNSPECIFIED, -1);
  }

  // The hash-consed node over the computed operands: its cached value, else
  // the resolved one.
  node_ptr build(int type, node_ptr l, node_ptr r) {
    node_ptr n = NodeMgr_find_node(nodes, type, l, r);
    node_ptr cached = find_assoc(ev->cache, n);
    return cached != Nil ? cached : ev->resolve(n);
  }

  node_ptr compute(node_ptr e, node_ptr key, bool in_next) {
    int type = node_get_type(e);
    switch (type) {
    case ATOM:
    case DOT:
    case ARRAY:
    case WORDARRAY:
    case INTARRAY: {
      node_ptr v = find_assoc(ev->values, key);
      return v != Nil ? v : failure("Uknown symbol: '", key, "'");
    }
    case CASE:
    case IFTHENELSE: {
      node_ptr cond = eval(car(car(e)), in_next);
      if (is_failure(cond)) return cond;
      if (ExprMgr_is_true(exprs, cond)) return eval(cdr(car(e)), in_next);
      return eval(cdr(e), in_next);
    }
    case NEXT: {
      node_ptr inner = car(e);
      if (SymbTable_is_symbol_constant(ev->st, inner) || node_is_leaf(inner)) return inner;
      return eval(inner, true);
    }
    case SETIN: {
      node_ptr l = eval(car(e), in_next);
      if (is_failure(l)) return l;
      node_ptr r = eval(cdr(e), in_next);
      if (is_failure(r)) return r;
      Set_t ls = Set_MakeFromUnion(nodes, l);
      Set_t rs = Set_MakeFromUnion(nodes, r);
      bool in = Set_Contains(rs, ls);
      Set_ReleaseSet(ls);
      Set_ReleaseSet(rs);
      return in ? ExprMgr_true(exprs) : ExprMgr_false(exprs);
    }
    case WAREAD: {
      node_ptr index = eval(cdr(e), in_next);
      if (is_failure(index)) return index;
      node_ptr a = eval(car(e), in_next);
      if (is_failure(a)) return a;
      while (node_get_type(a) == WAWRITE) {
        if (ExprMgr_is_true(exprs, ExprMgr_equal(exprs, car(cdr(a)), index, ev->st)))
          return cdr(cdr(a));
        a = car(a);
      }
      if (node_get_type(a) == CONST_ARRAY) return car(a);
      return failure("Uknown expression: '", a, "'");
    }
    case NFUNCTION: {
      // The arguments in order, over hash-consed cells.
      node_ptr args = rebuild_list(cdr(e), in_next);
      if (is_failure(args)) return args;
      node_ptr app = NodeMgr_find_node(nodes, NFUNCTION, car(e), args);
      node_ptr cached = find_assoc(ev->cache, app);
      if (cached != Nil) return cached;
      node_ptr rigid = find_assoc(ev->values, app);
      return rigid != Nil ? rigid : ev->resolve(app);
    }
    default: {
      // The right pair of a selection (a bit range, an index and a value)
      // is no expression of its own: its children are evaluated and the
      // pair rebuilt over them, unresolved.
      if (NodeType_operand_shape(type) == NodeShape::Select && cdr(e) != Nil) {
        node_ptr l = eval(car(e), in_next);
        if (is_failure(l)) return l;
        node_ptr pair = cdr(e);
        node_ptr x = eval(car(pair), in_next);
        if (is_failure(x)) return x;
        node_ptr y = eval(cdr(pair), in_next);
        if (is_failure(y)) return y;
        return build(type, l, NodeMgr_find_node(nodes, node_get_type(pair), x, y));
      }
      node_ptr l = car(e) != Nil ? eval(car(e), in_next) : Nil;
      if (is_failure(l)) return l;
      node_ptr r = cdr(e) != Nil ? eval(cdr(e), in_next) : Nil;
      if (is_failure(r)) return r;
      return build(type, l, r);
    }
    }
  }

  node_ptr rebuild_list(node_ptr l, bool in_next) {
    if (l == Nil) return Nil;
    node_ptr v = eval(car(l), in_next);
    if (is_failure(v)) return v;
    node_ptr rest = rebuild_list(cdr(l), in_next);
    if (is_failure(rest)) return rest;
    return NodeMgr_find_node(nodes, CONS, v, rest);
  }

  BaseEvaluator_ptr ev;
  TesselEnv_ptr env;
  NodeMgr_ptr nodes;
  ExprMgr_ptr exprs;
};

} // namespace

node_ptr BaseEvaluator_evaluate(BaseEvaluator_ptr self, node_ptr expr) {
  if (expr == Nil) return Nil;
  return Evaluation(self).eval(expr, false);
}
