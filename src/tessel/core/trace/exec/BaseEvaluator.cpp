// The base evaluator of defines on trace steps.
#include "tessel/core/trace/exec/BaseEvaluator.h"

#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/HeapCall.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/compile/ExprMgr.h"

#include <cstdlib>
#include <string>

// Computes the value of an expression from a map of symbol values, working from the operands up.
// Symbols are looked up in the map, and other operators are mostly rebuilt over their operands'
// values and handed to the evaluator's resolve step. Results go into a cache shared by successive
// evaluations, until a new context replaces it. A context must be set before evaluating, since the
// symbol table, the values and the cache all come from it. Errors travel as FAILURE nodes, which
// callers have to test for.
void BaseEvaluator::finalize(void*) {
  base_evaluator_deinit(this);
  delete this;
}

// Handles a single operator whose operands have already been reduced; it does not descend into
// them itself.
node_ptr BaseEvaluator::resolve(node_ptr expr) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  return ExprMgr_resolve(TesselEnv_exprs(env), st, node_get_type(expr), car(expr), cdr(expr));
}

BaseEvaluator_ptr BaseEvaluator_create() {
  auto* self = new BaseEvaluator();
  base_evaluator_init(self);
  return self;
}

// The evaluator is not usable yet after this: there is no cache until a context is set.
void base_evaluator_init(BaseEvaluator_ptr self) {
  self->st = nullptr;
  self->values = nullptr;
  self->cache = nullptr;
}

// Only the cache is owned. The symbol table and the values belong to whoever set the context and
// are left alone.
void base_evaluator_deinit(BaseEvaluator_ptr self) {
  if (self->cache != nullptr) free_assoc(self->cache);
  self->cache = nullptr;
}

void BaseEvaluator_destroy(BaseEvaluator_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

// Cached results hold for one set of values, so they are dropped here. Changing entries of the
// same map without calling this again would leave stale results in use.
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

// Nil is tested first because it has no node type to read.
bool is_failure(node_ptr n) {
  return n != Nil && node_get_type(n) == FAILURE;
}

// One evaluation run. Its coroutines use the members through this object, so it must stay alive
// until the outermost call has finished.
class Evaluation {
public:
  explicit Evaluation(BaseEvaluator_ptr ev)
      : ev(ev), env(SymbTable_get_environment(ev->st)), nodes(TesselEnv_nodes(env)),
        exprs(TesselEnv_exprs(env)) {}

  // The value of e at the step (of its next value with in_next), cached.
  // The rules below call one another on the heap (HeapCall), so a define
  // nested 10^5 deep costs no call stack.
  HeapCall<node_ptr> eval(node_ptr e, bool in_next) {
    // Trivial and cached cases are answered directly, without starting a coroutine. A failure
    // passed in comes back unchanged.
    if (e == Nil || is_failure(e)) return HeapCall<node_ptr>::ready(e);
    if (SymbTable_is_symbol_constant(ev->st, e) || node_is_leaf(e))
      return HeapCall<node_ptr>::ready(e);
    // Current and next values need separate entries: if x is 3 now and 4 next, 3 is stored under x
    // and 4 under NEXT(x).
    node_ptr key = in_next ? NodeMgr_find_node(nodes, NEXT, e, Nil) : e;
    node_ptr cached = find_assoc(ev->cache, key);
    if (cached != Nil) return HeapCall<node_ptr>::ready(cached);
    return computed(e, key, in_next);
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
    // Expressions with equal operand values meet in one node: with a and b both 2, a + 1 and b + 1
    // both become 2 + 1.
    node_ptr n = NodeMgr_find_node(nodes, type, l, r);
    node_ptr cached = find_assoc(ev->cache, n);
    return cached != Nil ? cached : ev->resolve(n);
  }

  HeapCall<node_ptr> computed(node_ptr e, node_ptr key, bool in_next) {
    node_ptr r = co_await compute(e, key, in_next);
    // Nil means absent in the cache, so a Nil result is not stored. Failures are stored, and a
    // later request gets the same failure node.
    if (r != Nil) insert_assoc(ev->cache, key, r);
    co_return r;
  }

  HeapCall<node_ptr> compute(node_ptr e, node_ptr key, bool in_next) {
    int type = node_get_type(e);
    switch (type) {
    case ATOM:
    case DOT:
    case ARRAY:
    case WORDARRAY:
    case INTARRAY: {
      // The lookup uses the key, so for a next value the map must hold an entry under the NEXT
      // node of the symbol.
      node_ptr v = find_assoc(ev->values, key);
      co_return v != Nil ? v : failure("Uknown symbol: '", key, "'");
    }
    case CASE:
    case IFTHENELSE: {
      // Only the chosen branch is evaluated, so an unknown symbol in the other one does no harm. A
      // condition that is not the true constant, even an unreduced one, selects the else part.
      node_ptr cond = co_await eval(car(car(e)), in_next);
      if (is_failure(cond)) co_return cond;
      if (ExprMgr_is_true(exprs, cond)) co_return co_await eval(cdr(car(e)), in_next);
      co_return co_await eval(cdr(e), in_next);
    }
    case NEXT: {
      node_ptr inner = car(e);
      if (SymbTable_is_symbol_constant(ev->st, inner) || node_is_leaf(inner)) co_return inner;
      // The operand's key in next mode is NEXT(inner), so this form and a symbol met inside a
      // larger NEXT share one cache entry.
      co_return co_await eval(inner, true);
    }
    case SETIN: {
      node_ptr l = co_await eval(car(e), in_next);
      if (is_failure(l)) co_return l;
      node_ptr r = co_await eval(cdr(e), in_next);
      if (is_failure(r)) co_return r;
      Set_t ls = Set_MakeFromUnion(nodes, l);
      Set_t rs = Set_MakeFromUnion(nodes, r);
      // The left side may itself be a set: {1, 2} is in {1, 2, 3}, while {1, 4} is not.
      bool in = Set_Contains(rs, ls);
      Set_ReleaseSet(ls);
      Set_ReleaseSet(rs);
      co_return in ? ExprMgr_true(exprs) : ExprMgr_false(exprs);
    }
    case WAREAD: {
      node_ptr index = co_await eval(cdr(e), in_next);
      if (is_failure(index)) co_return index;
      node_ptr a = co_await eval(car(e), in_next);
      if (is_failure(a)) co_return a;
      // Writes are searched from the outermost, so the latest one to an index wins. Reading index
      // 2 after writing 5 and then 7 there gives 7; an index never written falls through to the
      // constant array's default.
      while (node_get_type(a) == WAWRITE) {
        if (ExprMgr_is_true(exprs, ExprMgr_equal(exprs, car(cdr(a)), index, ev->st)))
          co_return cdr(cdr(a));
        a = car(a);
      }
      if (node_get_type(a) == CONST_ARRAY) co_return car(a);
      co_return failure("Uknown expression: '", a, "'");
    }
    case NFUNCTION: {
      // The arguments in order, over hash-consed cells.
      node_ptr args = co_await rebuild_list(cdr(e), in_next);
      if (is_failure(args)) co_return args;
      // The application is looked up over argument values: with x equal to 2, f(x) becomes f(2).
      // The function name in car(e) is kept as it is, not evaluated.
      node_ptr app = NodeMgr_find_node(nodes, NFUNCTION, car(e), args);
      node_ptr cached = find_assoc(ev->cache, app);
      if (cached != Nil) co_return cached;
      node_ptr rigid = find_assoc(ev->values, app);
      co_return rigid != Nil ? rigid : ev->resolve(app);
    }
    default: {
      // The right pair of a selection (a bit range, an index and a value)
      // is no expression of its own: its children are evaluated and the
      // pair rebuilt over them, unresolved.
      if (NodeType_operand_shape(type) == NodeShape::Select && cdr(e) != Nil) {
        node_ptr l = co_await eval(car(e), in_next);
        if (is_failure(l)) co_return l;
        node_ptr pair = cdr(e);
        node_ptr x = co_await eval(car(pair), in_next);
        if (is_failure(x)) co_return x;
        node_ptr y = co_await eval(cdr(pair), in_next);
        if (is_failure(y)) co_return y;
        co_return build(type, l, NodeMgr_find_node(nodes, node_get_type(pair), x, y));
      }
      // An absent operand stays Nil, which covers unary operators. A failure on the left returns
      // before the right is evaluated, so the leftmost failure is the one reported.
      node_ptr l = Nil;
      if (car(e) != Nil) l = co_await eval(car(e), in_next);
      if (is_failure(l)) co_return l;
      node_ptr r = Nil;
      if (cdr(e) != Nil) r = co_await eval(cdr(e), in_next);
      if (is_failure(r)) co_return r;
      co_return build(type, l, r);
    }
    }
  }

  HeapCall<node_ptr> rebuild_list(node_ptr l, bool in_next) {
    if (l == Nil) co_return Nil;
    node_ptr v = co_await eval(car(l), in_next);
    // A failing element replaces the whole list, so the caller must test the result before using
    // it as arguments.
    if (is_failure(v)) co_return v;
    node_ptr rest = co_await rebuild_list(cdr(l), in_next);
    if (is_failure(rest)) co_return rest;
    co_return NodeMgr_find_node(nodes, CONS, v, rest);
  }

  BaseEvaluator_ptr ev;
  TesselEnv_ptr env;
  NodeMgr_ptr nodes;
  ExprMgr_ptr exprs;
};

} // namespace

node_ptr BaseEvaluator_evaluate(BaseEvaluator_ptr self, node_ptr expr) {
  if (expr == Nil) return Nil;
  // The temporary Evaluation lives until the end of this statement, and so outlasts the heap calls
  // that refer to it.
  return HeapCall_run(Evaluation(self).eval(expr, false));
}
