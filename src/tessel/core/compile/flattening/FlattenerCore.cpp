// The core flattener walker: every node type of the model language turned
// into its flattened form over fully qualified names. Operator nodes that
// are rebuilt over their flattened operands (the operators of the node-type
// table without a rule of their own: the connectives, arithmetic, temporal
// operators, CONS and CASE spines) are walked with an explicit stack, so long sections and case
// chains cost no call depth; the other node types (names, assignments, casts, word constants,
// arrays, specifications) are handled one node at a time.
#include "tessel/core/compile/flattening/FlattenerCore.h"

#include "tessel/core/compile/flattening/FlattenerCore_private.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/IntegerConstant.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/contexts.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/range.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/WordNumber.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/compile/ExprMgr.h"

#include <climits>
#include <cstdint>
#include <unordered_map>
#include <vector>

// ---- FlattenCall ----------------------------------------------------------

TesselEnv_ptr FlattenCall::env() const {
  return self->environment;
}
NodeMgr_ptr FlattenCall::nodes() const {
  return TesselEnv_nodes(env());
}
ErrorMgr_ptr FlattenCall::errors() const {
  return TesselEnv_errors(env());
}
MasterCompileFlattener_ptr FlattenCall::master() const {
  return MASTER_COMPILE_FLATTENER(self->master);
}
node_ptr FlattenCall::flatten(node_ptr e, node_ptr context) const {
  return flattener_base_throw_flatten(self, st, def_hash, e, context, mode);
}
node_ptr FlattenCall::find(int type, node_ptr l, node_ptr r) const {
  return NodeMgr_find_node(nodes(), type, l, r);
}
node_ptr FlattenCall::fresh(int type, node_ptr l, node_ptr r) const {
  // Within a transient span (a monitor's heartbeat) the rebuilt operators
  // are shared, so that they are released with the span's other nodes
  // instead of staying for good.
  NodeMgr_ptr nm = nodes();
  return NodeMgr_in_transient_span(nm) ? NodeMgr_find_node(nm, type, l, r)
                                       : NodeMgr_new_node(nm, type, l, r);
}
SymbType_ptr FlattenCall::type_of(node_ptr e, node_ptr context) const {
  return TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, context);
}

namespace {

// Restores the scanner's line counter when a node's flattening returns.
class LineGuard {
public:
  explicit LineGuard(node_ptr e) : saved_(tessel_yylineno) { tessel_yylineno = node_get_lineno(e); }
  ~LineGuard() { tessel_yylineno = saved_; }
  LineGuard(const LineGuard&) = delete;
  LineGuard& operator=(const LineGuard&) = delete;

private:
  int saved_;
};

// The bounded CTL operators (a range on the right).
bool is_bounded_ctl(int type) {
  return type == EBU || type == ABU || type == EBF || type == EBG || type == ABF || type == ABG;
}

// Node types that have operands in the node-type table but that the
// flattener rewrites by a rule of its own.
bool has_own_rule(int type) {
  if (is_bounded_ctl(type)) return true;
  switch (type) {
  case ATTIME:
  case EQUAL:
  case NOTEQUAL:
  case EQDEF:
  case EXTEND:
  case WRESIZE:
  case WSIZEOF:
  case CAST_BOOL:
  case CAST_TOINT:
  case COUNT:
  case FLOOR:
  case NFUNCTION:
  case TYPEOF:
  case WAREAD:
  case WAWRITE:
  case CONST_ARRAY:
    return true;
  default:
    return false;
  }
}

// How an operator without a rule of its own is rebuilt as a fresh node.
enum class Rebuild {
  none, // not such an operator
  left, // over its flattened left child; the right (null, or a constant
        // bound) kept as it is
  both, // over both flattened children (pairs and lists below are operator
        // nodes themselves: COLON, CONS)
};

Rebuild rebuild_of(int type) {
  if (has_own_rule(type)) return Rebuild::none;
  switch (NodeType_operand_shape(type)) {
  case NodeShape::Unary:
  case NodeShape::Bounded:
    return Rebuild::left;
  case NodeShape::Binary:
  case NodeShape::Conditional:
  case NodeShape::Select:
  case NodeShape::List:
    return Rebuild::both;
  default:
    return Rebuild::none;
  }
}

bool is_shared_leaf(int type) {
  switch (type) {
  case FAILURE:
  case FALSEEXP:
  case TRUEEXP:
  case NUMBER:
  case NUMBER_BIG:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
    return true;
  default:
    return false;
  }
}

// The operands a node's rule flattens before anything else, in the order
// the rule flattens them, all in one context: the node's own, or for
// CONTEXT the one it names. Such nodes are walked with an explicit stack,
// their rule applied to the flat operands; a node of no such operands
// (count == 0) flattens what it needs itself.
struct Operands {
  int count = 0;
  node_ptr at[3] = {Nil, Nil, Nil};
  bool own_context = false; // CONTEXT: the operand is in the context car(e)
};

Operands walked_operands(node_ptr e) {
  const int type = node_get_type(e);
  if (is_bounded_ctl(type)) return {1, {car(e)}};
  switch (type) {
  case CAST_BOOL:
  case CAST_TOINT:
  case FLOOR:
  case TYPEOF:
  case MIRROR:
  case WSIZEOF:
    return {1, {car(e)}};
  case NFUNCTION:
    return {1, {cdr(e)}};
  case CONTEXT:
    return {1, {cdr(e)}, true};
  case EQUAL:
  case NOTEQUAL:
  case EXTEND:
  case WRESIZE:
  case UWCONST:
  case SWCONST:
  case ATTIME:
  case WAREAD:
  case CONST_ARRAY:
    return {2, {car(e), cdr(e)}};
  case WAWRITE:
    return {3, {car(e), car(cdr(e)), cdr(cdr(e))}};
  default:
    switch (rebuild_of(type)) {
    case Rebuild::left:
      return {1, {car(e)}};
    case Rebuild::both:
      return {2, {car(e), cdr(e)}};
    default:
      return {};
    }
  }
}

node_ptr cast_bool(const FlattenCall& c, node_ptr e);
node_ptr cast_toint(const FlattenCall& c, node_ptr e);
node_ptr word_constant(const FlattenCall& c, int type, node_ptr v, node_ptr w);

// The rule of a walked node over its flat operands.
node_ptr apply_rule(const FlattenCall& c, node_ptr e, const node_ptr* op, node_ptr context) {
  ErrorMgr_ptr em = c.errors();
  const int type = node_get_type(e);
  if (is_bounded_ctl(type)) {
    if (!Utils_check_subrange_not_negative(cdr(e))) ErrorMgr_error_invalid_subrange(em, cdr(e));
    return c.fresh(type, op[0], cdr(e));
  }
  switch (type) {
  case CONTEXT:
    return op[0];
  case CAST_BOOL:
    return cast_bool(c, op[0]);
  case CAST_TOINT:
    return cast_toint(c, op[0]);
  case FLOOR: {
    SymbType_ptr t = c.type_of(op[0]);
    if (t != nullptr && (SymbType_is_integer(t) || SymbType_is_pure_int_enum(t))) return op[0];
    return c.fresh(FLOOR, op[0], Nil);
  }
  case TYPEOF:
  case MIRROR:
    return c.fresh(type, op[0], Nil);
  case WSIZEOF: {
    SymbType_ptr t = c.type_of(op[0]);
    if (t == nullptr || SymbType_is_error(t) || !SymbType_is_word(t))
      ErrorMgr_error_not_word_wsizeof(em, car(e));
    return c.find(NUMBER, NODE_FROM_INT(SymbType_get_word_width(t)), Nil);
  }
  case NFUNCTION: {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c.st, car(e), context);
    if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, c.env());
    node_ptr f = ResolveSymbol_get_resolved_name(rs);
    if (ResolveSymbol_is_parameter(rs)) {
      node_ptr actual = c.flatten(SymbTable_get_flatten_actual_parameter(c.st, f), context);
      f = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(c.st, actual, Nil));
    }
    return c.fresh(NFUNCTION, f, op[0]);
  }
  case EQUAL:
  case NOTEQUAL:
    return flatten_array_comparison(c, type, op[0], op[1], context);
  case EXTEND:
  case WRESIZE: {
    node_ptr n = CompileFlatten_resolve_number(c.st, op[1], Nil);
    if (n == Nil || node_get_type(n) != NUMBER) {
      if (type == EXTEND) ErrorMgr_error_not_constant_extend_width(em, cdr(e));
      ErrorMgr_error_not_constant_resize_width(em, cdr(e));
    }
    return c.fresh(type, op[0], op[1]);
  }
  case UWCONST:
  case SWCONST:
    return word_constant(c, type, op[0], op[1]);
  case ATTIME:
    return c.find(ATTIME, op[0], op[1]);
  case WAREAD:
    return flatten_waread(c, op[0], op[1], context);
  case WAWRITE:
    return flatten_wawrite(c, op[0], op[1], op[2], context);
  case CONST_ARRAY:
    return flatten_const_array(c, op[0], op[1]);
  default: // an operator rebuilt over its operands
    if (rebuild_of(type) == Rebuild::both) return c.fresh(type, op[0], op[1]);
    return c.fresh(type, op[0], NodeType_operand_shape(type) == NodeShape::Bounded ? cdr(e) : Nil);
  }
}

struct NodeInContext {
  node_ptr e;
  node_ptr context;
  bool operator==(const NodeInContext& o) const { return e == o.e && context == o.context; }
};
struct NodeInContextHash {
  std::size_t operator()(const NodeInContext& k) const {
    const std::hash<const void*> h;
    return h(k.e) * 31 + h(k.context);
  }
};

// What the flattenings under a FlattenReuseScope share: the flat form of
// each walked node met, by node and context, walker and mode.
struct ReuseKey {
  node_ptr e;
  node_ptr context;
  const void* walker;
  int mode;
  bool operator==(const ReuseKey& o) const {
    return e == o.e && context == o.context && walker == o.walker && mode == o.mode;
  }
};
struct ReuseKeyHash {
  std::size_t operator()(const ReuseKey& k) const {
    const std::hash<const void*> h;
    return ((h(k.e) * 31 + h(k.context)) * 31 + h(k.walker)) * 31 +
           static_cast<std::size_t>(k.mode);
  }
};
struct ReuseTable {
  SymbTable_ptr st;
  std::unordered_map<ReuseKey, node_ptr, ReuseKeyHash> flat;
};
// The environment's key of the innermost live reuse table.
const char* const reuse_key = "flattener_reuse";

ReuseTable* reuse_table_of(TesselEnv_ptr env) {
  return TesselEnv_has_value(env, reuse_key)
             ? static_cast<ReuseTable*>(TesselEnv_get_value(env, reuse_key))
             : nullptr;
}

} // namespace

FlattenReuseScope::FlattenReuseScope(SymbTable_ptr st)
    : previous_(reuse_table_of(SymbTable_get_environment(st))), own_(new ReuseTable{st, {}}) {
  TesselEnv_set_or_replace_value(SymbTable_get_environment(st), reuse_key, own_);
}
FlattenReuseScope::~FlattenReuseScope() {
  auto* own = static_cast<ReuseTable*>(own_);
  TesselEnv_ptr env = SymbTable_get_environment(own->st);
  if (previous_ != nullptr)
    TesselEnv_set_or_replace_value(env, reuse_key, previous_);
  else
    TesselEnv_remove_value(env, reuse_key);
  delete own;
}

namespace {

// A walked node and those of its operands, flattened bottom-up over an
// explicit stack (each rule applied once its operands are flat); operands
// of other kinds, or of node types another walker handles, are flattened
// through the walker.
node_ptr flatten_walk(const FlattenCall& c, node_ptr expr, node_ptr context) {
  struct Frame {
    node_ptr e;
    node_ptr context;
    Operands ops;
    int done; // operands flat so far
    node_ptr flat[3];
  };
  auto* walker = FLATTENER_CORE(c.self);
  auto walked = [&](node_ptr x) {
    return x != Nil && NodeWalker_can_handle(c.self, x) && walker->flattens_in_core(x) &&
           walked_operands(x).count > 0;
  };
  // A shared operand (the expression is a DAG) is flattened once: a walk of
  // its tree would be exponential in the depth of the sharing.
  std::unordered_map<NodeInContext, node_ptr, NodeInContextHash> done;
  // Under a reuse scope over this table, what earlier flattenings made.
  ReuseTable* reuse = reuse_table_of(c.env());
  if (reuse != nullptr && reuse->st != c.st) reuse = nullptr;
  auto known = [&](node_ptr x, node_ptr ctx, node_ptr* flat) {
    auto hit = done.find({x, ctx});
    if (hit != done.end()) {
      *flat = hit->second;
      return true;
    }
    if (reuse == nullptr) return false;
    auto old = reuse->flat.find({x, ctx, c.self, c.mode});
    if (old == reuse->flat.end()) return false;
    *flat = old->second;
    return true;
  };
  std::vector<Frame> stack;
  ParserLineScope line;
  auto push = [&](node_ptr e, node_ptr ctx) {
    stack.push_back({e, ctx, walked_operands(e), 0, {Nil, Nil, Nil}});
  };
  push(expr, context);
  node_ptr result = Nil;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.done < f.ops.count) {
      node_ptr x = f.ops.at[f.done];
      node_ptr ctx = f.ops.own_context ? car(f.e) : f.context;
      if (walked(x)) {
        node_ptr flat = Nil;
        if (!known(x, ctx, &flat)) {
          push(x, ctx); // f is not to be used past this point
          continue;
        }
        f.flat[f.done++] = flat;
      } else {
        tessel_yylineno = node_get_lineno(f.e);
        f.flat[f.done++] = c.flatten(x, ctx);
      }
      continue;
    }
    tessel_yylineno = node_get_lineno(f.e);
    result = apply_rule(c, f.e, f.flat, f.context);
    done[{f.e, f.context}] = result;
    if (reuse != nullptr) reuse->flat[{f.e, f.context, c.self, c.mode}] = result;
    stack.pop_back();
    if (!stack.empty()) {
      Frame& owner = stack.back();
      owner.flat[owner.done++] = result;
    }
  }
  return result;
}

// ATOM and DOT: the resolved name, the parameter's actual (followed
// through parameters passed on from instance to instance), or the
// definition in the current mode.
node_ptr flatten_name(const FlattenCall& c, node_ptr e, node_ptr context, bool constant_shortcut) {
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c.st, e, context);
  if (ResolveSymbol_is_error(rs)) ResolveSymbol_throw_error(rs, c.env());
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  if (constant_shortcut && ResolveSymbol_is_constant(rs)) return name;
  if (ResolveSymbol_is_parameter(rs)) {
    node_ptr actual = ResolveSymbol_follow_parameter(c.st, name, context);
    return c.flatten(actual, context);
  }
  return MasterCompileFlattener_get_definition(c.master(), c.st, name, c.mode);
}

// uwconst(v, w) and swconst(v, w).
node_ptr word_constant(const FlattenCall& c, int type, node_ptr value, node_ptr width) {
  ErrorMgr_ptr em = c.errors();
  node_ptr v = CompileFlatten_resolve_integer(c.st, value, Nil);
  node_ptr w = CompileFlatten_resolve_number(c.st, width, Nil);
  if (w == Nil)
    ErrorMgr_rpterr(em, "width specifier of swconst/uwconst operator is not a constant");
  std::int64_t wd;
  if (node_get_type(w) == NUMBER) {
    wd = node_get_int(w);
  } else {
    auto* wn = static_cast<WordNumber_ptr>(w->left.wntype);
    if (node_get_type(w) == NUMBER_SIGNED_WORD) {
      wd = WordNumber_get_signed_value(wn);
    } else {
      const std::uint64_t u = WordNumber_get_unsigned_value(wn);
      wd = u > static_cast<std::uint64_t>(INT_MAX) ? std::int64_t{INT_MAX} + 1
                                                   : static_cast<std::int64_t>(u);
    }
    if (wd < INT_MIN || wd > INT_MAX)
      ErrorMgr_rpterr(em,
                      "width specifier of swconst/uwconst operator is not representable as int");
  }
  if (wd < 1 || wd > WordNumber_max_width())
    ErrorMgr_rpterr(em, "width specifier is out of range [0, %i]", WordNumber_max_width());
  if (!Node_is_integer_constant(v))
    ErrorMgr_rpterr(em, "value specifier of swconst/uwconst operator is not an integer constant");
  WordNumber_ptr wn =
      ExprMgr_word_number_of_integer(TesselEnv_exprs(c.env()), type, v, static_cast<int>(wd));
  if (wn == nullptr)
    ErrorMgr_rpterr(
        em, "value specifier of swconst/uwconst operator is not representable with provided width");
  return c.find(type == UWCONST ? NUMBER_UNSIGNED_WORD : NUMBER_SIGNED_WORD, NODE_PTR(wn), Nil);
}

bool is_integer_like(SymbType_ptr t) {
  return t != nullptr && (SymbType_is_infinite_precision(t) || SymbType_is_pure_int_enum(t));
}

node_ptr word1_constant(const FlattenCall& c, std::uint64_t value) {
  auto* words = TesselEnv_words(c.env());
  return c.find(NUMBER_UNSIGNED_WORD,
                NODE_PTR(WordNumberMgr_integer_to_word_number(words, value, 1)), Nil);
}

node_ptr cast_bool(const FlattenCall& c, node_ptr e) {
  SymbType_ptr t = c.type_of(e);
  if (t != nullptr && SymbType_is_boolean(t)) return e;
  node_ptr zero;
  if (is_integer_like(t)) {
    zero = c.find(NUMBER, NODE_FROM_INT(0), Nil);
  } else {
    if (t == nullptr || !SymbType_is_word_1(t)) ErrorMgr_error_invalid_bool_cast(c.errors(), e);
    zero = word1_constant(c, 0);
  }
  auto* em = TesselEnv_exprs(c.env());
  node_ptr f = em != nullptr ? ExprMgr_false(em) : c.find(FALSEEXP, Nil, Nil);
  node_ptr tr = em != nullptr ? ExprMgr_true(em) : c.find(TRUEEXP, Nil, Nil);
  return c.fresh(CASE, c.fresh(COLON, c.fresh(EQUAL, e, zero), f), tr);
}

node_ptr cast_toint(const FlattenCall& c, node_ptr e) {
  SymbType_ptr t = c.type_of(e);
  if (is_integer_like(t)) return e;
  if (t != nullptr && SymbType_is_boolean(t))
    return c.fresh(IFTHENELSE, c.fresh(COLON, e, c.find(NUMBER, NODE_FROM_INT(1), Nil)),
                   c.find(NUMBER, NODE_FROM_INT(0), Nil));
  if (t != nullptr && SymbType_is_word(t)) return c.fresh(CAST_TOINT, e, Nil);
  ErrorMgr_error_invalid_toint_cast(c.errors(), e);
}

node_ptr count_operator(const FlattenCall& c, node_ptr list, node_ptr context) {
  node_ptr sum = Nil;
  for (node_ptr l = list; l != Nil; l = cdr(l)) {
    node_ptr e = car(l);
    SymbType_ptr t = c.type_of(e, context);
    if (t == nullptr || !SymbType_is_boolean(t))
      ErrorMgr_error_invalid_count_operator(c.errors(), e);
    node_ptr term = c.flatten(c.fresh(CAST_TOINT, e, Nil), context);
    sum = sum == Nil ? term : c.fresh(PLUS, term, sum);
  }
  return sum;
}

node_ptr flatten_assignment(const FlattenCall& c, node_ptr e, node_ptr context) {
  node_ptr target = car(e);
  node_ptr x;
  node_ptr flat_target;
  const int wrap = node_get_type(target);
  if (wrap == NEXT || wrap == SMALLINIT) {
    x = c.flatten(car(target), context);
    flat_target = c.fresh(wrap, x, Nil);
  } else {
    x = c.flatten(target, context);
    flat_target = x;
  }
  node_ptr value = c.flatten(cdr(e), context);
  if (x != Nil && (node_get_type(x) == CASE || node_get_type(x) == IFTHENELSE))
    ErrorMgr_rpterr(c.errors(),
                    "Expressions not allowed in array subscripts on left hand side of assignments");
  node_ptr name = x;
  if (x != Nil && node_get_type(x) != BIT_SELECTION) {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(c.st, x, Nil);
    if (ResolveSymbol_is_array(rs) || ResolveSymbol_is_var(rs))
      name = ResolveSymbol_get_resolved_name(rs);
  }
  if (name != Nil && SymbTable_is_symbol_variable_array(c.st, name)) {
    node_ptr t = (wrap == NEXT || wrap == SMALLINIT) ? c.find(wrap, name, Nil) : name;
    return expand_array_relation(c, t, EQDEF, value, context);
  }
  if (name != Nil && node_get_type(name) == BIT_SELECTION)
    error_bit_selection_assignment_not_supported(c.env(), name);
  if (name != Nil && SymbTable_is_symbol_var(c.st, name)) {
    node_ptr t = (wrap == NEXT || wrap == SMALLINIT) ? c.fresh(wrap, name, Nil) : name;
    (void)flat_target;
    return c.fresh(EQDEF, t, value);
  }
  ErrorMgr_error_assign_expected_var(c.errors(), e);
}

node_ptr flatten_spec(const FlattenCall& c, node_ptr e) {
  node_ptr f = car(e);
  node_ptr flat =
      (f != Nil && node_get_type(f) == CONTEXT) ? c.flatten(cdr(f), car(f)) : c.flatten(f, Nil);
  node_ptr r = cdr(e);
  if (node_get_type(e) != DEFINE_PROPERTY) r = r == Nil ? Nil : cdr(r);
  return c.fresh(node_get_type(e), flat, r);
}

} // namespace

FlattenerCore::FlattenerCore(TesselEnv_ptr env, const char* name, int low, std::size_t num)
    : FlattenerBase(env, name, low, num, true) {}

node_ptr FlattenerCore::flatten(SymbTable_ptr st, hash_ptr def_hash, node_ptr expr,
                                node_ptr context, int mode) {
  return flattener_core_flatten(this, st, def_hash, expr, context, mode);
}

Object_ptr FlattenerCore::copy() const {
  return new FlattenerCore(environment, name, low, static_cast<std::size_t>(num));
}

bool FlattenerCore::flattens_in_core(node_ptr) const {
  return true;
}

FlattenerCore_ptr FlattenerCore_create(TesselEnv_ptr env, const char* name) {
  return new FlattenerCore(env, name, TESSEL_CORE_SYMBOL_FIRST,
                           TESSEL_CORE_SYMBOL_LAST - TESSEL_CORE_SYMBOL_FIRST);
}

node_ptr flattener_core_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr def_hash,
                                node_ptr e, node_ptr context, int mode) {
  if (e == Nil) return Nil;
  const FlattenCall c{self, st, def_hash, mode};
  ParserLineScope line(node_get_lineno(e));
  const int type = node_get_type(e);
  if (is_shared_leaf(type)) return NodeMgr_find_atom(c.nodes(), e);
  if (walked_operands(e).count > 0) return flatten_walk(c, e, context);
  ErrorMgr_ptr em = c.errors();
  switch (type) {
  case TWODOTS:
  case BIT:
  case INTERNAL_ARRAY_STRUCT:
    return e;
  case ATOM:
    return flatten_name(c, e, context, true);
  case DOT:
    return flatten_name(c, e, context, false);
  case ARRAY:
    return flatten_array_selection(c, e, context);
  case EQDEF:
    return flatten_assignment(c, e, context);
  case COUNT:
    return count_operator(c, car(e), context);
  case ITYPE:
    return c.fresh(ITYPE, car(e), cdr(e));
  case SPEC:
  case LTLSPEC:
  case PSLSPEC:
  case INVARSPEC:
  case COMPUTE:
  case DEFINE_PROPERTY:
    return flatten_spec(c, e);
  case PRED: {
    node_ptr def = car(e);
    node_ptr body = c.flatten(cdr(def), context);
    node_ptr eqdef = NodeMgr_new_lined_node(c.nodes(), EQDEF, car(def), body, node_get_lineno(def));
    return c.fresh(PRED, eqdef, c.flatten(cdr(e), context));
  }
  case PSYNTH_PROB: {
    node_ptr p = car(e);
    node_ptr flat =
        (p != Nil && node_get_type(p) == CONTEXT)
            ? c.flatten(cdr(p), CompileFlatten_concat_contexts(c.env(), context, car(p)))
            : c.flatten(p, context);
    return c.find(PSYNTH_PROB, c.find(CONTEXT, Nil, flat), Nil);
  }
  case KLTL_PROB: {
    node_ptr p = car(e);
    node_ptr ctx = context;
    if (p != Nil && node_get_type(p) == CONTEXT) {
      ctx = CompileFlatten_concat_contexts(c.env(), context, car(p));
      p = cdr(p);
    }
    node_ptr name = CompileFlatten_concat_contexts(c.env(), ctx, car(p));
    node_ptr body = c.flatten(cdr(p), ctx);
    return c.find(KLTL_PROB, c.find(CONTEXT, Nil, c.find(EQDEF, name, body)), Nil);
  }
  case SELF: {
    auto* streams = TesselEnv_streams(c.env());
    StreamMgr_print_error(streams,
                          "flattener_core_flatten: invalid usage of identifier \"self\"\n");
    ErrorMgr_tessel_exit(em, 1);
  }
  default: {
    auto* streams = TesselEnv_streams(c.env());
    StreamMgr_nprint_error(streams, TesselEnv_wff_printer(c.env()),
                           "flattener_core_flatten: unhandled node %N (of type %d)\n", e, type);
    ErrorMgr_tessel_exit(em, 1);
  }
  }
}
