// The predicate extractor: for every non-Boolean sub-expression the set of
// conditional-free values it can take, for every Boolean one whether it is
// constantly true, constantly false or either, recording on the way the
// relations met as predicates; then the clusters of variables linked by
// shared predicates. Results are memoised per (context, expression) in the
// extractor's own memo and owned by it; a product of value sets above
// PREDICATES_OVERAPPROX_LIMIT is given up when the extractor over-approximates.
#include "tessel/core/compile/pne/PredicateExtractor.h"

#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/pne/pne.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/contexts.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/HeapCall.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/Slist.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/parser_lineno.h"
#include "tessel/core/compile/ExprMgr.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <unordered_set>
#include <vector>

namespace {

// The markers are told apart by pointer, not by content. A marker has no members to walk, so
// callers test for one before they hand a result to apply1, apply2 or record.
bool is_marker(Set_t s) {
  return s == PREDICATES_TRUE || s == PREDICATES_FALSE || s == PREDICATES_ARBITRARY;
}
bool gives_up(Set_t s) {
  return s == PREDICATES_OVERAPPROX;
}
// A set result (possibly empty), neither a marker nor given up.
bool is_set(Set_t s) {
  // A null pointer or an empty set also passes this test unless it equals one of the constants, so
  // code that releases sets checks for null separately.
  return !is_marker(s) && !gives_up(s);
}

// Silent when the environment has no options or no logger, and at verbosity 4 or lower; the text
// appears from level 5 on.
void pne_log(TesselEnv_ptr env, const char* text) {
  auto* opts = TesselEnv_options(env);
  auto* logger = TesselEnv_logger(env);
  if (opts == nullptr || logger == nullptr || !opt_verbose_level_gt(opts, 4)) return;
  Logger_log(logger, "%s", text);
}

bool is_connective(int op) {
  return op == IMPLIES || op == IFF || op == OR || op == XOR || op == XNOR || op == AND;
}

// A set of Booleans counts as Boolean here, so its expressions are answered with markers instead
// of value sets. A null type counts as non-Boolean.
bool is_boolean_type(SymbType_ptr t) {
  return t != nullptr && (SymbType_is_boolean(t) || SymbType_get_tag(t) == SYMB_TYPE_SET_BOOL);
}

// One computation: the walker, its support and the managers.
class Extraction {
public:
  // The short-lived state of one walk. What must outlive it (the memo, the predicates found, the
  // one-bit word constants) sits in the support, so a second Extraction started from inside a walk
  // through P finds the results of the first.
  Extraction(PredicateExtractorBase_ptr self, PredicateExtractorSupport_ptr support)
      : self(self), support(support), env(self->environment), nodes(TesselEnv_nodes(env)),
        exprs(TesselEnv_exprs(env)), st(support->st), reuse(support->st) {}

  // The walk's rules call one another on the heap (HeapCall), so DEFINE
  // chains and nestings of any depth cost no call stack.
  Set_t compute(node_ptr e, node_ptr context);
  std::optional<Set_t> boolean_assignment(node_ptr left, node_ptr rhs);

private:
  PredicateExtractorBase_ptr self;
  PredicateExtractorSupport_ptr support;
  // Declared ahead of nodes and exprs because their initialisers read it, and members are set up
  // in declaration order.
  TesselEnv_ptr env;
  NodeMgr_ptr nodes;
  ExprMgr_ptr exprs;
  SymbTable_ptr st;
  // The flattenings of one computation (the casts of a nesting each flatten
  // their operand) share what they flattened.
  FlattenReuseScope reuse;

  // Leaves this walk and goes back through the walker, which may be a derived one with its own
  // override or may pass the node on to the master. Unlike p, this is an ordinary nested call and
  // takes call stack.
  Set_t P(node_ptr e, node_ptr context) {
    return predicate_extractor_base_throw_compute_preds(self, support, e, context);
  }
  // Builds the node through the expression manager, which may simplify it. record relies on this:
  // a comparison of two constants can come back as plain true or false and then is no predicate.
  node_ptr resolve(int op, node_ptr a, node_ptr b) const {
    return ExprMgr_resolve(exprs, st, op, a, b);
  }
  // A Boolean variable, its next and initial values and its negation are
  // Boolean, and so is a connective of two of them: no type lookup for
  // them.
  bool boolean(node_ptr e, node_ptr context) const {
    // The shortcuts read the node type, so Nil must be kept away from them; Nil goes on to the
    // type checker.
    if (e != Nil && either_value(e, context)) return true;
    if (e != Nil && is_connective(node_get_type(e)) && car(e) != Nil && cdr(e) != Nil &&
        either_value(car(e), context) && either_value(cdr(e), context))
      return true;
    // The type checker is the slow path, reached when neither shortcut applies.
    return is_boolean_type(TypeChecker_get_expression_type(support->checker, e, context));
  }
  // Makes a new set. Once returned as a result it is memoised and belongs to the memo; a temporary
  // one must be released by the code that made it.
  Set_t single(node_ptr e) const { return Set_MakeSingleton(e); }
  // The three steps of one computation: p chooses between this walk and the walker, lookup answers
  // from the cheap cases or the memo, and computed applies the rules of by_type and stores the
  // result. Rules should call p for operands, since calling lookup directly would bypass a derived
  // walker's override.
  HeapCall<Set_t> p(node_ptr e, node_ptr context);
  HeapCall<Set_t> lookup(node_ptr e, node_ptr context);
  HeapCall<Set_t> computed(node_ptr e, node_ptr context, node_ptr key);

  // Applies a unary operator to each value. Different values may resolve to the same node, so the
  // result can be smaller than s. The argument must be a set or the given-up constant, not a
  // marker.
  Set_t apply1(int op, Set_t s) const {
    if (gives_up(s)) return PREDICATES_OVERAPPROX;
    Set_t result = Set_MakeEmpty();
    for (Set_Iterator_t it = Set_GetFirstIter(s); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      result = Set_AddMember(result, resolve(op, Set_GetMember(s, it), Nil));
    return result;
  }

  // Applies a binary operator to every pair of values, so sets of 3 and 4 members give up to 12
  // results. An empty operand gives an empty result. Neither argument may be a marker, and both
  // stay with their owners.
  Set_t apply2(int op, Set_t s, Set_t t) const {
    if (gives_up(s) || gives_up(t)) return PREDICATES_OVERAPPROX;
    // The test comes before any node is made, so a product that is too large costs nothing. The
    // cast keeps the multiplication in 64 bits: 70000 times 70000 is 4900000000, beyond a 32-bit
    // int. A product exactly at the limit is still computed, and without use_approx there is no
    // bound.
    if (support->use_approx &&
        static_cast<std::int64_t>(Set_GiveCardinality(s)) * Set_GiveCardinality(t) >
            PREDICATES_OVERAPPROX_LIMIT)
      return PREDICATES_OVERAPPROX;
    Set_t result = Set_MakeEmpty();
    for (Set_Iterator_t i = Set_GetFirstIter(s); !Set_IsEndIter(i); i = Set_GetNextIter(i))
      for (Set_Iterator_t j = Set_GetFirstIter(t); !Set_IsEndIter(j); j = Set_GetNextIter(j))
        result = Set_AddMember(result, resolve(op, Set_GetMember(s, i), Set_GetMember(t, j)));
    return result;
  }

  // The possible values of a Boolean relation: predicates recorded.
  Set_t record(Set_t s) {
    // Turns giving up into "either value": a Boolean result needs no value set, so the expression
    // around it can go on. No predicate is recorded in this case.
    if (gives_up(s)) return PREDICATES_ARBITRARY;
    bool seen_true = false, seen_false = false, seen_other = false;
    for (Set_Iterator_t it = Set_GetFirstIter(s); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      node_ptr v = Set_GetMember(s, it);
      if (ExprMgr_is_true(exprs, v)) {
        seen_true = true;
      } else if (ExprMgr_is_false(exprs, v)) {
        seen_false = true;
      } else {
        seen_other = true;
        // all_preds also guards unclustered_preds: a predicate met again is not queued a second
        // time, even after update_clusters has emptied the queue.
        if (!Set_IsMember(support->all_preds, v)) {
          support->all_preds = Set_AddMember(support->all_preds, v);
          support->unclustered_preds = Set_AddMember(support->unclustered_preds, v);
        }
      }
    }
    // The set is consumed here, so callers must pass one they have just made and never a set held
    // by the memo.
    Set_ReleaseSet(s);
    // A constant is reported when every pair agreed on it. With x in {1, 2} and y in {2}, x < y
    // resolves to true for 1 and to false for 2, so the answer is arbitrary although no predicate
    // was recorded. An empty set also ends as arbitrary.
    if (seen_false && !seen_true && !seen_other) return PREDICATES_FALSE;
    if (seen_true && !seen_false && !seen_other) return PREDICATES_TRUE;
    return PREDICATES_ARBITRARY;
  }

  // The union of a copy of a with b (both memo-owned).
  Set_t unite(Set_t a, Set_t b) const { return Set_Union(Set_Copy(a), b); }

  // Whether a node of a spine may be computed inline: only when the walker
  // lets the core compute it (a derived walker's override must see the
  // nodes of its own kinds).
  bool inline_spine(node_ptr n) const {
    // Also false for Nil, so callers can use it as the null test before they read the node's type.
    // The node is asked about twice: the walker must handle its kind and must leave that kind to
    // the core.
    return n != Nil && NodeWalker_can_handle(self, n) && self->inlines_in_core(n);
  }
  // CONTEXT(context, e); in the empty context the expression itself unless
  // it is a CONTEXT node (which stands for its body in its own context):
  // the keys of a flat model then need no new node each.
  node_ptr memo_key(node_ptr e, node_ptr context) const {
    if (context == Nil && node_get_type(e) != CONTEXT) return e;
    return NodeMgr_find_node(nodes, CONTEXT, context, e);
  }
  void memoise(node_ptr e, node_ptr context, Set_t result) {
    memoise_at(memo_key(e, context), result);
  }
  // Once stored, a set belongs to the memo until the support is taken down. It must not be
  // released or changed in place by anyone who gets it as a result.
  void memoise_at(node_ptr key, Set_t result) {
    PredicateExtractorSupport_memo_insert(support, key, result);
  }

  bool boolean_variable(node_ptr e, node_ptr context) const;
  bool over_boolean_variable(node_ptr e, node_ptr context) const;
  // A Boolean variable, its next or initial value or its negation: either
  // value, and Boolean.
  bool either_value(node_ptr e, node_ptr context) const {
    // Reads the node type of e at once, so e must not be Nil.
    return boolean_variable(e, context) || over_boolean_variable(e, context);
  }
  HeapCall<Set_t> symbol(node_ptr e, node_ptr context);
  HeapCall<Set_t> connective(node_ptr e, node_ptr context);
  std::optional<Set_t> left_decides(node_ptr e, Set_t f) const;
  std::optional<Set_t> non_boolean_left(Set_t f) const;
  Set_t word_connective(node_ptr e, Set_t f, Set_t g) const;
  Set_t boolean_connective(node_ptr e, Set_t f, Set_t l) const;
  HeapCall<Set_t> cons(node_ptr e, node_ptr context);
  HeapCall<Set_t> relation(node_ptr e, node_ptr context);
  HeapCall<Set_t> conditional(node_ptr e, node_ptr context);
  HeapCall<Set_t> set_union(node_ptr e, node_ptr context);
  HeapCall<std::optional<Set_t>> word_operation(node_ptr e, node_ptr context);
  HeapCall<Set_t> by_type(node_ptr e, node_ptr context);
};

bool Extraction::boolean_variable(node_ptr e, node_ptr context) const {
  const int op = node_get_type(e);
  // The type test comes first so that symbol resolution is tried for names alone, not for every
  // expression that passes through lookup.
  if (op != ATOM && op != DOT && op != BIT) return false;
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, context);
  return ResolveSymbol_is_var(rs) &&
         SymbTable_is_symbol_bool_var(st, ResolveSymbol_get_resolved_name(rs));
}

// The next or initial value of a Boolean variable, or its negation, when
// the variable's own computation is the core's (which answers either value
// for it, as by_type then does for the operator).
bool Extraction::over_boolean_variable(node_ptr e, node_ptr context) const {
  const int op = node_get_type(e);
  if (op != NEXT && op != SMALLINIT && op != NOT) return false;
  node_ptr x = car(e);
  // The order matters: inline_spine rejects a Nil operand before boolean_variable reads its type.
  // If a derived walker keeps the operand's kind for itself, the shortcut is off and the operand
  // is computed in the normal way.
  return inline_spine(x) && boolean_variable(x, context);
}

HeapCall<Set_t> Extraction::symbol(node_ptr e, node_ptr context) {
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, context);
  node_ptr name = ResolveSymbol_get_resolved_name(rs);
  // An array element that is no symbol by itself, for instance because its index is an expression,
  // is flattened first. The flattened form already includes the context, hence Nil for the
  // computation.
  if (node_get_type(e) == ARRAY && ResolveSymbol_is_undefined(rs))
    co_return co_await p(Compile_FlattenSexp(st, e, context), Nil);
  if (ResolveSymbol_is_var(rs)) {
    SymbType_ptr t = SymbTable_get_var_type(st, name);
    // A Boolean variable is described by the marker; any other variable stands for itself as its
    // single value, under its resolved name so that all references to it give the same node.
    co_return t != nullptr&& SymbType_is_boolean(t) ? PREDICATES_ARBITRARY : single(name);
  }
  // A define is replaced by its body, computed in the context where it was defined and not in the
  // one where it is used. The body's result is memoised under its own key, so several uses share
  // it.
  if (ResolveSymbol_is_define(rs))
    co_return co_await p(SymbTable_get_define_body(st, name),
                         SymbTable_get_define_context(st, name));
  if (ResolveSymbol_is_array(rs) || ResolveSymbol_is_array_def(rs) ||
      ResolveSymbol_is_constant(rs) || ResolveSymbol_is_function(rs))
    co_return single(name);
  // A formal parameter is replaced by its actual one, which belongs to the caller's scope and so
  // is computed in the actual's own context.
  if (ResolveSymbol_is_parameter(rs))
    co_return co_await p(SymbTable_get_actual_parameter(st, name),
                         SymbTable_get_actual_parameter_context(st, name));
  char* text = sprint_node(TesselEnv_wff_printer(env), name != Nil ? name : e);
  ErrorMgr_internal_error(TesselEnv_errors(env), "Symbol is unexpectedly undefined: %s", text);
}

// Connectives nested in either operand are computed with an explicit stack
// instead of the call stack, each memoised as its own computation would be.
HeapCall<Set_t> Extraction::connective(node_ptr root, node_ptr context) {
  struct Frame {
    node_ptr e;
    node_ptr key; // its memo key (the root is not memoised here)
    bool boolean;
    int stage; // 0: the left operand next; 1: the right one; 2: the result
    Set_t f;   // the left operand's result
    Set_t g;   // the right operand's result
  };
  // Trace for (a AND b) AND c: the root's frame finds a connective on its left and opens a second
  // frame; that one computes a and b, stores its result in done and is popped; the root then takes
  // done as f, goes to stage 1 and computes c. Stack depth follows the nesting, while the call
  // stack does not grow.
  std::vector<Frame> stack;
  stack.push_back({root, Nil, boolean(root, context), 0, nullptr, nullptr});
  // A nested connective's memoised result in out (Known), or a frame opened
  // for it (Opened: its result then comes back in done); any other operand
  // is computed by the caller (Other).
  enum Operand { Known, Opened, Other };
  // Opening a frame pushes onto the vector and may move its contents, so no reference to a frame
  // may be used after this call. That is why the loop goes through stack[at] again each time.
  auto operand = [&](node_ptr x, Set_t& out) {
    if (x != Nil && is_connective(node_get_type(x)) && inline_spine(x)) {
      node_ptr key = memo_key(x, context);
      if (Set_t hit = PredicateExtractorSupport_memo_find(support, key)) {
        out = hit;
        return Known;
      }
      stack.push_back({x, key, boolean(x, context), 0, nullptr, nullptr});
      return Opened;
    }
    return Other;
  };
  Set_t done = nullptr;
  bool returned = false; // the top frame's pending operand is in done
  while (!stack.empty()) {
    const std::size_t at = stack.size() - 1;
    if (returned) {
      Frame& fr = stack[at];
      (fr.stage == 0 ? fr.f : fr.g) = done;
      ++fr.stage;
      returned = false;
    }
    if (stack[at].stage == 0) {
      Set_t f = nullptr;
      const Operand how = operand(car(stack[at].e), f);
      // The new top frame must finish first. This frame keeps its stage, which tells where to put
      // the result when control comes back.
      if (how == Opened) continue;
      if (how == Other) f = co_await p(car(stack[at].e), context);
      stack[at].f = f;
      stack[at].stage = 1;
    }
    std::optional<Set_t> result;
    if (stack[at].stage == 1) {
      const Frame& fr = stack[at];
      // Tried before the right operand is looked at. When the left one decides, the right one is
      // not computed and its relations are not recorded as predicates by this connective.
      result = fr.boolean ? left_decides(fr.e, fr.f) : non_boolean_left(fr.f);
      if (!result) {
        Set_t g = nullptr;
        const Operand how = operand(cdr(stack[at].e), g);
        if (how == Opened) continue;
        if (how == Other) g = co_await p(cdr(stack[at].e), context);
        stack[at].g = g;
        stack[at].stage = 2;
      }
    }
    // A copy, because the frame is popped below.
    const Frame fr = stack[at];
    if (!result)
      result =
          fr.boolean ? boolean_connective(fr.e, fr.f, fr.g) : word_connective(fr.e, fr.f, fr.g);
    // The root is left out because computed stores it under its key after by_type returns; its
    // frame has no key.
    if (at > 0) memoise_at(fr.key, *result);
    done = *result;
    stack.pop_back();
    returned = true;
  }
  co_return done;
}

// The result of a Boolean connective known from its left operand's result
// alone (the right operand is then not computed).
std::optional<Set_t> Extraction::left_decides(node_ptr e, Set_t f) const {
  const int op = node_get_type(e);
  // Giving up is passed on even where the right operand could settle the result, such as a false
  // right side of AND.
  if (gives_up(f)) return f;
  // A false left side settles AND, a true one settles OR, and a false one makes IMPLIES true. XOR,
  // XNOR and IFF always need both sides.
  if (op == AND && f == PREDICATES_FALSE) return PREDICATES_FALSE;
  if (op == OR && f == PREDICATES_TRUE) return PREDICATES_TRUE;
  if (op == IMPLIES && f == PREDICATES_FALSE) return PREDICATES_TRUE;
  return std::nullopt;
}

// The result of a connective over words known from its left operand's
// result alone.
std::optional<Set_t> Extraction::non_boolean_left(Set_t f) const {
  // A marker on the left does not end the computation: word_connective still needs the right
  // operand to choose between giving up and keeping the connective whole.
  if (gives_up(f)) return f;
  return std::nullopt;
}

// A connective over words of the operands' results f and g.
Set_t Extraction::word_connective(node_ptr e, Set_t f, Set_t g) const {
  // With a marker on either side there are no values to combine, so the connective itself becomes
  // the single value. The order of the tests lets a right operand that gave up win over a marker
  // on the left.
  if (g == PREDICATES_FALSE || g == PREDICATES_ARBITRARY) return single(e);
  if (gives_up(g)) return g;
  if (is_marker(f) || g == PREDICATES_TRUE) return single(e);
  return apply2(node_get_type(e), f, g);
}

// A Boolean connective of the operands' results f and l.
Set_t Extraction::boolean_connective(node_ptr e, Set_t f, Set_t l) const {
  const int op = node_get_type(e);
  if (gives_up(l)) return l;
  const bool f_known = f == PREDICATES_TRUE || f == PREDICATES_FALSE;
  const bool l_known = l == PREDICATES_TRUE || l == PREDICATES_FALSE;
  switch (op) {
  case IMPLIES:
    // One side may be enough: an arbitrary left operand with a true right one still gives true.
    // The cases decided by the left side alone were already taken by left_decides, but are not
    // relied on here.
    if (l == PREDICATES_TRUE) return PREDICATES_TRUE;
    if (f == PREDICATES_TRUE && l == PREDICATES_FALSE) return PREDICATES_FALSE;
    return PREDICATES_ARBITRARY;
  case OR:
    if (l == PREDICATES_TRUE) return PREDICATES_TRUE;
    if (f == PREDICATES_FALSE && l == PREDICATES_FALSE) return PREDICATES_FALSE;
    return PREDICATES_ARBITRARY;
  case AND:
    if (l == PREDICATES_FALSE) return PREDICATES_FALSE;
    if (f == PREDICATES_TRUE && l == PREDICATES_TRUE) return PREDICATES_TRUE;
    return PREDICATES_ARBITRARY;
  case XOR:
    // Parity needs both values, so one arbitrary operand makes the result arbitrary. Markers are
    // compared as pointers, which works because each truth value has one constant.
    if (!f_known || !l_known) return PREDICATES_ARBITRARY;
    return f == l ? PREDICATES_FALSE : PREDICATES_TRUE;
  default: // IFF, XNOR
    if (!f_known || !l_known) return PREDICATES_ARBITRARY;
    return f == l ? PREDICATES_TRUE : PREDICATES_FALSE;
  }
}

// A CONS list, walked along its spine: every element is computed in turn
// until one gives up; the list gives up only when its first element does.
HeapCall<Set_t> Extraction::cons(node_ptr e, node_ptr context) {
  // The list cells whose results are still to be stored, from the head on. In the list a, b, c
  // with b giving up, the spine holds the cells starting at a and at b; the cell at b is memoised
  // as given up and the whole list is arbitrary.
  std::vector<node_ptr> spine;
  Set_t last = PREDICATES_ARBITRARY;
  for (node_ptr list = e;;) {
    spine.push_back(list);
    Set_t f = co_await p(car(list), context);
    if (gives_up(f)) {
      last = f;
      break;
    }
    node_ptr rest = cdr(list);
    if (rest == Nil || node_get_type(rest) != CONS || !inline_spine(rest)) {
      // The tail is computed for the predicates it records; its result is not used.
      co_await p(rest, context);
      break;
    }
    // A tail already in the memo has had its predicates recorded, so the walk can stop there.
    if (PredicateExtractorSupport_memo_find(support, memo_key(rest, context)) != nullptr) break;
    list = rest;
  }
  // Runs from the last cell back and leaves out index 0, the list itself, which computed stores.
  // Just the last cell can carry the given-up result, as the walk ends at the first element that
  // gives up.
  for (std::size_t i = spine.size(); i-- > 1;)
    memoise(spine[i], context, i + 1 == spine.size() ? last : PREDICATES_ARBITRARY);
  co_return spine.size() == 1 ? last : PREDICATES_ARBITRARY;
}

HeapCall<Set_t> Extraction::relation(node_ptr e, node_ptr context) {
  const int op = node_get_type(e);
  // Both types are settled before the operands are computed. They select the rule: two Boolean
  // operands are compared through their markers and record no predicate, while the rest is
  // compared value by value.
  const bool lb = boolean(car(e), context);
  const bool rb = boolean(cdr(e), context);
  Set_t f = co_await p(car(e), context);
  if (gives_up(f)) co_return f;
  Set_t g = co_await p(cdr(e), context);
  if (gives_up(g)) co_return g;
  if (lb && rb) {
    const bool known = (f == PREDICATES_TRUE || f == PREDICATES_FALSE) &&
                       (g == PREDICATES_TRUE || g == PREDICATES_FALSE);
    // Order on Booleans with false below true. Nothing is below false and true is below nothing,
    // so one known side may settle it: with r false the answer is false whatever l is. GT uses the
    // same function with its operands swapped.
    auto lt = [](Set_t l, Set_t r) {
      if (r == PREDICATES_FALSE || l == PREDICATES_TRUE) return PREDICATES_FALSE;
      if (l == PREDICATES_FALSE && r == PREDICATES_TRUE) return PREDICATES_TRUE;
      return PREDICATES_ARBITRARY;
    };
    // The mirror of lt: false is at most anything and anything is at most true. With l false and r
    // arbitrary, LE is true. GE swaps the operands.
    auto le = [](Set_t l, Set_t r) {
      if (r == PREDICATES_TRUE || l == PREDICATES_FALSE) return PREDICATES_TRUE;
      if (l == PREDICATES_TRUE && r == PREDICATES_FALSE) return PREDICATES_FALSE;
      return PREDICATES_ARBITRARY;
    };
    switch (op) {
    case NOTEQUAL:
      if (!known) co_return PREDICATES_ARBITRARY;
      co_return f == g ? PREDICATES_FALSE : PREDICATES_TRUE;
    case LT:
      co_return lt(f, g);
    case GT:
      co_return lt(g, f);
    case LE:
      co_return le(f, g);
    case GE:
      co_return le(g, f);
    default: // EQDEF, EQUAL, SETIN
      if (!known) co_return PREDICATES_ARBITRARY;
      co_return f == g ? PREDICATES_TRUE : PREDICATES_FALSE;
    }
  }
  // An operand with a marker has no values to pair up, so the whole relation is recorded as one
  // predicate.
  if (is_marker(f) || is_marker(g)) co_return record(single(e));
  // One relation per pair of values: x in {a, b} compared with 3 gives the two candidates a = 3
  // and b = 3, each recorded unless it resolves to a constant.
  co_return record(apply2(op, f, g));
}

HeapCall<Set_t> Extraction::conditional(node_ptr e, node_ptr context) {
  // The node holds condition and then-part in its car and the remaining branches in its cdr. The
  // condition is flattened and simplified first, so that a constant one is recognised; the
  // flattened form needs no context any more.
  node_ptr cond = ExprMgr_simplify(exprs, st, Compile_FlattenSexp(st, car(car(e)), context));
  Set_t h = co_await p(cond, Nil);
  node_ptr then_part = cdr(car(e));
  node_ptr rest = cdr(e);
  // With a constant condition just one branch is computed, so predicates that occur in the dead
  // branch alone are not recorded from here.
  if (h == PREDICATES_TRUE) co_return co_await p(then_part, context);
  if (gives_up(h)) co_return h;
  // A rest that is FAILURE marks the end of the cases and has no value of its own, so the result
  // is that of the then-part. This comes before the test for a false condition, so the FAILURE
  // node is never computed here.
  if (rest != Nil && node_get_type(rest) == FAILURE) co_return co_await p(then_part, context);
  if (h == PREDICATES_FALSE) co_return co_await p(rest, context);
  Set_t a = co_await p(then_part, context);
  if (gives_up(a)) co_return a;
  Set_t b = co_await p(rest, context);
  if (gives_up(b)) co_return b;
  // Two Boolean branches with the same marker keep it; true in one and false in the other gives
  // arbitrary.
  if (boolean(e, context)) co_return a == b ? a : PREDICATES_ARBITRARY;
  if (is_marker(a)) co_return b;
  if (is_marker(b)) co_return a;
  // For branches {1, 2} and {2, 3} the result is {1, 2, 3}. It is built on a copy because both
  // sets belong to the memo and Set_Union changes its first argument.
  co_return unite(a, b);
}

// The arithmetic, word and word-array operators, the casts and ATTIME;
// nullopt for the other node types.
HeapCall<std::optional<Set_t>> Extraction::word_operation(node_ptr e, node_ptr context) {
  const int op = node_get_type(e);
  switch (op) {
  case WAREAD:
    // An array read with a Boolean result has no value set to offer, so it gives up before its
    // operands are computed.
    if (boolean(e, context)) co_return PREDICATES_OVERAPPROX;
    [[fallthrough]];
  case MOD:
  case PLUS:
  case MINUS:
  case TIMES:
  case DIVIDE:
  case LSHIFT:
  case RSHIFT:
  case EXTEND:
  case WRESIZE:
  case CONST_ARRAY: {
    Set_t f = co_await p(car(e), context);
    if (gives_up(f)) co_return f;
    Set_t g = co_await p(cdr(e), context);
    // There is no separate test for g giving up: apply2 passes that on. If f is a marker, though,
    // the expression itself is the result even when g gave up.
    if (is_marker(f) || is_marker(g)) co_return single(e);
    co_return apply2(op, f, g);
  }
  case CONCATENATION:
  case CAST_TO_UNSIGNED_WORD: {
    Set_t f = co_await p(car(e), context);
    if (gives_up(f)) co_return f;
    Set_t g = co_await p(cdr(e), context);
    if (g == PREDICATES_FALSE || g == PREDICATES_ARBITRARY) co_return single(e);
    if (gives_up(g)) co_return g;
    if (is_marker(f) || g == PREDICATES_TRUE) co_return single(e);
    co_return apply2(op, f, g);
  }
  case WAWRITE: {
    // The node is WAWRITE(array, (index, value)). Index and value are combined first, under the
    // same operator, and each pair is then joined with each array: 2 arrays, 3 indices and 2
    // values give up to 6 pairs and 12 results.
    Set_t f = co_await p(car(e), context);
    // The array must have a value set: a marker or an array that gave up ends the computation
    // here.
    if (!is_set(f)) co_return PREDICATES_OVERAPPROX;
    Set_t c = co_await p(car(cdr(e)), context);
    if (gives_up(c)) co_return c;
    Set_t g = co_await p(cdr(cdr(e)), context);
    if (g == PREDICATES_FALSE || g == PREDICATES_ARBITRARY) co_return single(e);
    if (gives_up(g)) co_return g;
    if (is_marker(c) || g == PREDICATES_TRUE) co_return single(e);
    Set_t inner = apply2(WAWRITE, c, g);
    Set_t result = apply2(WAWRITE, f, inner);
    // The pairs were needed for the second product alone and are not memoised, so they are
    // released here. The test skips the given-up constant, which is no set.
    if (is_set(inner)) Set_ReleaseSet(inner);
    co_return result;
  }
  case BIT_SELECTION: {
    Set_t g = co_await p(car(e), context);
    if (gives_up(g)) co_return g;
    if (is_marker(g)) co_return single(e);
    // The two bounds are made into one COLON node and a one-member set, so that apply2 can select
    // the same bits from each value. They are not computed as expressions and add no values, so
    // the result has at most as many members as g.
    Set_t bounds = single(NodeMgr_find_node(nodes, COLON, NodeMgr_find_atom(nodes, car(cdr(e))),
                                            NodeMgr_find_atom(nodes, cdr(cdr(e)))));
    Set_t result = apply2(BIT_SELECTION, g, bounds);
    Set_ReleaseSet(bounds);
    co_return result;
  }
  case CAST_SIGNED:
  case CAST_UNSIGNED: {
    Set_t g = co_await p(car(e), context);
    if (gives_up(g)) co_return g;
    if (is_marker(g)) co_return single(e);
    co_return apply1(op, g);
  }
  case CAST_BOOL: {
    Set_t g = co_await p(car(e), context);
    // A word is true when it equals the one-bit word 1, so the cast is handled as that comparison
    // and its relations are recorded. A value that is that very word can resolve to true. Without
    // a value set the result is arbitrary, since record maps giving up to that.
    if (is_set(g)) co_return record(apply2(EQUAL, g, support->special_word_1));
    co_return record(PREDICATES_OVERAPPROX);
  }
  case CAST_WORD1: {
    Set_t g = co_await p(car(e), context);
    if (gives_up(g)) co_return g;
    // A known Boolean gives one word and an unknown one gives both, 0 and 1. Copies are returned
    // because results pass to the memo, while the support releases its own three sets separately.
    if (g == PREDICATES_FALSE) co_return Set_Copy(support->special_word_0);
    if (g == PREDICATES_TRUE) co_return Set_Copy(support->special_word_1);
    co_return Set_Copy(support->special_word_01);
  }
  case CAST_TOINT: {
    Set_t g = co_await p(car(e), context);
    if (gives_up(g)) co_return g;
    // Without a value set the flattened cast stands as its own single value.
    if (is_marker(g)) co_return single(Compile_FlattenSexp(st, e, context));
    co_return apply1(op, g);
  }
  case WSIZEOF: {
    // Needs the operand's type and not its values, so the operand is not computed and records no
    // predicates here. An unknown type counts as width 0.
    SymbType_ptr t = TypeChecker_get_expression_type(support->checker, car(e), context);
    co_return single(ExprMgr_number(exprs, t != nullptr ? SymbType_get_word_width(t) : 0));
  }
  case ATTIME: {
    Set_t g = co_await p(car(e), context);
    if (gives_up(g)) co_return g;
    if (is_marker(g)) co_return single(e);
    // The time is taken as an atom and attached to each value; it is not computed as an
    // expression.
    Set_t time = single(NodeMgr_find_atom(nodes, cdr(e)));
    Set_t result = apply2(ATTIME, g, time);
    Set_ReleaseSet(time);
    co_return result;
  }
  default:
    // Tells by_type that the node type is not handled here, which differs from an empty value set.
    co_return std::nullopt;
  }
}

HeapCall<Set_t> Extraction::by_type(node_ptr e, node_ptr context) {
  const int op = node_get_type(e);
  // A temporal operator over one operand: the predicates of the operand, its
  // bound kept out.
  if (NodeType_is_unary_temporal(op)) {
    // Computed for the predicates it records; even an operand that gives up leaves the result
    // arbitrary.
    co_await p(car(e), context);
    co_return PREDICATES_ARBITRARY;
  }
  switch (op) {
  case TRUEEXP:
    co_return PREDICATES_TRUE;
  case FALSEEXP:
    co_return PREDICATES_FALSE;
  case NUMBER:
  case NUMBER_BIG:
  case TWODOTS:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
  case UWCONST:
  case SWCONST:
    // Rebuilt through the manager instead of using e itself, so a constant has the form that
    // resolved expressions have.
    co_return single(resolve(op, car(e), cdr(e)));
  case CONTEXT:
    // The body is computed in the given context extended by the node's own. The same result is
    // then stored for the body and for the CONTEXT node.
    co_return co_await p(cdr(e), CompileFlatten_concat_contexts(env, context, car(e)));
  case ARRAY:
  case ATOM:
  case DOT:
  case BIT:
    co_return co_await symbol(e, context);
  case CONS:
    co_return co_await cons(e, context);
  case EU:
  case AU:
  case SINCE:
  case UNTIL: {
    Set_t f = co_await p(car(e), context);
    if (gives_up(f)) co_return f;
    // The right side is computed to record its predicates; its result is dropped, even when it
    // gives up. A left side that gives up ends the computation earlier.
    co_await p(cdr(e), context);
    co_return PREDICATES_ARBITRARY;
  }
  case IMPLIES:
  case IFF:
  case OR:
  case XOR:
  case XNOR:
  case AND:
    co_return co_await connective(e, context);
  case EQDEF:
  case EQUAL:
  case NOTEQUAL:
  case LT:
  case GT:
  case LE:
  case GE:
  case SETIN:
    co_return co_await relation(e, context);
  case NOT: {
    Set_t f = co_await p(car(e), context);
    if (gives_up(f)) co_return f;
    if (boolean(e, context)) {
      if (f == PREDICATES_TRUE) co_return PREDICATES_FALSE;
      if (f == PREDICATES_FALSE) co_return PREDICATES_TRUE;
      co_return PREDICATES_ARBITRARY;
    }
    // Over words, a marker offers no values to negate and no value is made up for it, so the
    // expression gives up.
    if (is_marker(f)) co_return PREDICATES_OVERAPPROX;
    co_return apply1(NOT, f);
  }
  case UMINUS:
  case FLOOR:
  case TYPEOF: {
    Set_t f = co_await p(car(e), context);
    // Stricter than NEXT and SMALLINIT below: a marker becomes giving up here, while there it is
    // passed through unchanged.
    if (!is_set(f)) co_return PREDICATES_OVERAPPROX;
    co_return apply1(op, f);
  }
  case NEXT:
  case SMALLINIT: {
    Set_t f = co_await p(car(e), context);
    // The next or initial value of something known to be true, false or either is described by the
    // same marker, so it is passed on as it is.
    if (!is_set(f)) co_return f;
    co_return apply1(op, f);
  }
  case CASE:
  case IFTHENELSE:
    co_return co_await conditional(e, context);
  case UNION:
    co_return co_await set_union(e, context);
  case NFUNCTION:
  case COUNT: {
    // A function keeps its arguments in the cdr, after the name, and COUNT keeps them in the car.
    // They are computed for their predicates and to see whether one gives up; the result is the
    // flattened call as a whole and not a product over argument values.
    for (node_ptr it = op == NFUNCTION ? cdr(e) : car(e); it != Nil; it = cdr(it)) {
      const Set_t arg = co_await p(car(it), context);
      if (gives_up(arg)) co_return PREDICATES_OVERAPPROX;
    }
    if (op == NFUNCTION && boolean(e, context)) co_return PREDICATES_ARBITRARY;
    co_return single(Compile_FlattenSexp(st, e, context));
  }
  case ITYPE:
    co_return PREDICATES_OVERAPPROX;
  default: {
    // The last try before the fatal error. A node type without a rule ends the program, so a new
    // core node type needs a case in one of the two switches or in a derived walker.
    if (std::optional<Set_t> r = co_await word_operation(e, context)) co_return *r;
    auto* streams = TesselEnv_streams(env);
    FILE* err = StreamMgr_get_error_stream(streams);
    print_node(TesselEnv_wff_printer(env), err, e);
    std::fprintf(err, "\nunknown token = %d\n", op);
    ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
  }
  }
}

Set_t Extraction::compute(node_ptr e, node_ptr context) {
  // Drives the chain of heap calls to its end. It starts at lookup and not at p, because p could
  // send the node back to the walker that has just called here.
  return HeapCall_run(lookup(e, context));
}

// P computed in this walk when the core may compute it inline, through the
// walker otherwise.
// A union and the unions nested on its left (a set literal, a chain
// a union b union ...) level by level as each level's own computation
// would go, into one set changed in place: a copy per level would be
// quadratic in the length of the chain. The inner levels are not memoised.
HeapCall<Set_t> Extraction::set_union(node_ptr e, node_ptr context) {
  // A Boolean union is computed level by level through p: equal markers are kept, different ones
  // give arbitrary.
  if (boolean(e, context)) {
    Set_t f = co_await p(car(e), context);
    if (gives_up(f)) co_return f;
    Set_t g = co_await p(cdr(e), context);
    if (gives_up(g)) co_return g;
    co_return f == g ? f : PREDICATES_ARBITRARY;
  }
  // The union nodes from the outermost inwards. For (a union b) union c it holds the outer and the
  // inner node; a is computed first, then b and c are added. The descent also stops at a level
  // with a memoised result, which then serves as the starting set.
  std::vector<node_ptr> spine{e};
  for (node_ptr l = car(e);
       l != Nil && node_get_type(l) == UNION && inline_spine(l) &&
       PredicateExtractorSupport_memo_find(support, memo_key(l, context)) == nullptr &&
       !boolean(l, context);
       l = car(l))
    spine.push_back(l);
  Set_t acc = co_await p(car(spine.back()), context); // the memo's until owned
  // Tells whether acc was made here or belongs to the memo. Releasing or extending a memo's set
  // would damage the results of other expressions.
  bool owned = false;
  auto drop = [&]() {
    if (owned) Set_ReleaseSet(acc);
    owned = false;
  };
  for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
    if (gives_up(acc)) break;
    Set_t g = co_await p(cdr(*it), context);
    // Once one level gives up, the set built so far is released and the next turn of the loop
    // stops, so the right operands of the outer levels are not computed.
    if (gives_up(g)) {
      drop();
      acc = g;
    } else if (g == PREDICATES_FALSE || g == PREDICATES_ARBITRARY || is_marker(acc) ||
               g == PREDICATES_TRUE) {
      drop();
      // A marker on either side leaves nothing to unite, so this level's union node becomes the
      // single value; outer levels go on adding to it.
      acc = single(*it);
      owned = true;
    } else {
      // The copy is made once, at the first level that extends the set. Later levels add to the
      // same one.
      if (!owned) acc = Set_Copy(acc);
      owned = true;
      acc = Set_Union(acc, g);
    }
  }
  co_return acc;
}

HeapCall<Set_t> Extraction::p(node_ptr e, node_ptr context) {
  // Nil goes this way too. The nested call is complete when ready wraps its result, so nothing is
  // left to run later.
  if (!inline_spine(e)) return HeapCall<Set_t>::ready(P(e, context));
  return lookup(e, context);
}

HeapCall<Set_t> Extraction::lookup(node_ptr e, node_ptr context) {
  // An absent operand has no values. It is answered before the tests below, which read the node
  // type.
  if (e == Nil) return HeapCall<Set_t>::ready(Set_MakeEmpty());
  // A Boolean variable takes either value, and so do its next and initial
  // values and its negation: cheaper to see again than to look up, and no
  // memo entry.
  if (either_value(e, context)) return HeapCall<Set_t>::ready(PREDICATES_ARBITRARY);
  ParserLineScope lineno(-1);
  node_ptr key = memo_key(e, context);
  // A null answer from the memo counts as no entry. Being no coroutine itself, this function
  // answers a hit without a coroutine frame.
  if (Set_t hit = PredicateExtractorSupport_memo_find(support, key))
    return HeapCall<Set_t>::ready(hit);
  return computed(e, context, key);
}

HeapCall<Set_t> Extraction::computed(node_ptr e, node_ptr context, node_ptr key) {
  ParserLineScope lineno(-1);
  Set_t result = co_await by_type(e, context);
  // Markers and the given-up constant are stored as well as sets, so an expression that gave up is
  // not tried again.
  memoise_at(key, result);
  co_return result;
}

// The result of the assignment EQDEF(left, rhs) in the empty context when
// left is a Boolean variable, its initial or its next value and rhs is
// Boolean, without making the EQDEF node or its memo entry: the relation of
// two Boolean operands records no predicate and its result comes from the
// operands' markers alone. The operands are computed as the relation would
// compute them; nullopt (nothing computed but rhs's type) for any other
// assignment.
std::optional<Set_t> Extraction::boolean_assignment(node_ptr left, node_ptr rhs) {
  ParserLineScope lineno(-1);
  // The left test comes first, as it is the cheaper one and needs no type lookup. left must not be
  // Nil.
  if (!either_value(left, Nil) || !boolean(rhs, Nil)) return std::nullopt;
  Set_t f = HeapCall_run(p(left, Nil));
  if (gives_up(f)) return f;
  Set_t g = HeapCall_run(p(rhs, Nil));
  if (gives_up(g)) return g;
  const bool known = (f == PREDICATES_TRUE || f == PREDICATES_FALSE) &&
                     (g == PREDICATES_TRUE || g == PREDICATES_FALSE);
  // Equality of two Booleans is known just when both sides are known; a variable on the left that
  // may take either value thus gives arbitrary whatever rhs is. The right side has been computed
  // by then, so its predicates are recorded.
  if (!known) return PREDICATES_ARBITRARY;
  return f == g ? PREDICATES_TRUE : PREDICATES_FALSE;
}

// Places every unclustered predicate in the cluster of its variables,
// merging clusters that a predicate links.
void update_clusters(PredicateExtractorSupport_ptr support) {
  // Run on demand by the queries about clusters. It handles what record has queued since the last
  // run, so a repeated call with nothing new does no work on predicates.
  if (support->unclustered_preds == nullptr) return;
  Set_t preds = support->unclustered_preds;
  for (Set_Iterator_t it = Set_GetFirstIter(preds); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr pred = Set_GetMember(preds, it);
    Set_t deps = Formula_GetDependencies(support->st, pred, Nil);
    Set_Iterator_t dep = Set_GetFirstIter(deps);
    // A predicate without variables belongs to no cluster; it can still be found in all_preds.
    if (Set_IsEndIter(dep)) continue;
    node_ptr first = Set_GetMember(deps, dep);
    // The pointer of a cluster is its identity: it is the value in var2cluster, the key in
    // cluster2preds and the member of all_clusters. These maps have to change together.
    auto* cluster = reinterpret_cast<Set_t>(find_assoc(support->var2cluster, first));
    if (cluster != nullptr) {
      auto* cp = reinterpret_cast<Set_t>(find_assoc(support->cluster2preds, NODE_PTR(cluster)));
      insert_assoc(support->cluster2preds, NODE_PTR(cluster), NODE_PTR(Set_AddMember(cp, pred)));
    } else {
      cluster = Set_MakeSingleton(first);
      insert_assoc(support->var2cluster, first, NODE_PTR(cluster));
      support->all_clusters = Set_AddMember(support->all_clusters, NODE_PTR(cluster));
      insert_assoc(support->cluster2preds, NODE_PTR(cluster), NODE_PTR(Set_MakeSingleton(pred)));
    }
    for (dep = Set_GetNextIter(dep); !Set_IsEndIter(dep); dep = Set_GetNextIter(dep)) {
      node_ptr var = Set_GetMember(deps, dep);
      auto* other = reinterpret_cast<Set_t>(find_assoc(support->var2cluster, var));
      if (other == nullptr) {
        // The new variable is entered in var2cluster alone. The entries of the older members and
        // the key in cluster2preds are not rewritten, so this relies on Set_AddMember keeping the
        // pointer of the cluster.
        cluster = Set_AddMember(cluster, var);
        insert_assoc(support->var2cluster, var, NODE_PTR(cluster));
      } else if (other != cluster) {
        // The predicate links two clusters. With {x, y} and {z}, a predicate over x and z moves x
        // and y into the cluster of z, points both at it, joins the predicate sets and drops the
        // old cluster. The loop walks the old set while the other one grows, so the iteration is
        // not disturbed.
        for (Set_Iterator_t v = Set_GetFirstIter(cluster); !Set_IsEndIter(v);
             v = Set_GetNextIter(v)) {
          other = Set_AddMember(other, Set_GetMember(cluster, v));
          insert_assoc(support->var2cluster, Set_GetMember(cluster, v), NODE_PTR(other));
        }
        auto* from =
            reinterpret_cast<Set_t>(remove_assoc(support->cluster2preds, NODE_PTR(cluster)));
        auto* into = reinterpret_cast<Set_t>(find_assoc(support->cluster2preds, NODE_PTR(other)));
        insert_assoc(support->cluster2preds, NODE_PTR(other), NODE_PTR(Set_Union(into, from)));
        Set_ReleaseSet(from);
        // Taken out of all_clusters before it is released, so that no freed pointer stays there.
        support->all_clusters = Set_RemoveMember(support->all_clusters, NODE_PTR(cluster));
        Set_ReleaseSet(cluster);
        // The merged cluster takes over, so the predicate's remaining variables are joined to it.
        cluster = other;
      }
    }
    Set_ReleaseSet(deps);
  }
  Set_ReleaseSet(support->unclustered_preds);
  support->unclustered_preds = Set_MakeEmpty();
}

enum st_retval release_set(void*, void* value, void*) {
  // Callback for assoc_foreach. The entry stays in the table with a released set, so the table
  // must be freed right after the walk.
  Set_ReleaseSet(static_cast<Set_t>(value));
  return ST_CONTINUE;
}

} // namespace

// ---- Walkers ----------------------------------------------------------------

PredicateExtractorBase::PredicateExtractorBase(TesselEnv_ptr env, const char* name, int low,
                                               std::size_t num, bool handle_null)
    : NodeWalker(env, name, low, num, handle_null) {}

// Stands in for a derived class that brings no rule of its own. There is no return value, so the
// error call must not come back.
Set_t PredicateExtractorBase::compute_preds(PredicateExtractorSupport_ptr, node_ptr, node_ptr) {
  ErrorMgr_internal_error(
      TesselEnv_errors(environment),
      "PredicateExtractorBase: Pure virtual method compute preds not implemented\n");
}

PredicateExtractorCore::PredicateExtractorCore(TesselEnv_ptr env, const char* name, int low,
                                               std::size_t num, bool handle_null)
    : PredicateExtractorBase(env, name, low, num, handle_null) {}

Set_t PredicateExtractorCore::compute_preds(PredicateExtractorSupport_ptr support, node_ptr expr,
                                            node_ptr context) {
  // Each entry through the walker starts a new Extraction; the memo in the support connects it
  // with the walks already under way.
  return predicate_extractor_core_compute_preds(this, support, expr, context);
}

PredicateExtractorBase_ptr PredicateExtractorBase_create(TesselEnv_ptr env, const char* name,
                                                         int low, std::size_t num,
                                                         bool handle_null) {
  return new PredicateExtractorBase(env, name, low, num, handle_null);
}

void PredicateExtractorBase_destroy(PredicateExtractorBase_ptr self) {
  NodeWalker_destroy(self);
}

NodeWalker_ptr PredicateExtractorCore_create(TesselEnv_ptr env, const char* name) {
  // Covers the core range of node types and also accepts Nil, which lets absent operands reach the
  // empty-set case in lookup.
  return new PredicateExtractorCore(env, name, TESSEL_CORE_SYMBOL_FIRST,
                                    TESSEL_CORE_SYMBOL_LAST - TESSEL_CORE_SYMBOL_FIRST, true);
}

void PredicateExtractorCore_destroy(PredicateExtractorCore_ptr self) {
  NodeWalker_destroy(self);
}

Set_t PredicateExtractorBase_compute_preds(PredicateExtractorBase_ptr self,
                                           PredicateExtractorSupport_ptr support, node_ptr expr,
                                           node_ptr context) {
  return self->compute_preds(support, expr, context);
}

Set_t predicate_extractor_base_throw_compute_preds(PredicateExtractorBase_ptr self,
                                                   PredicateExtractorSupport_ptr support,
                                                   node_ptr expr, node_ptr context) {
  // The walker that is running gets the node first; the master looks for another one when this
  // walker does not handle the node's kind.
  if (NodeWalker_can_handle(self, expr))
    return PredicateExtractorBase_compute_preds(self, support, expr, context);
  return MasterCompilePredicateExtractor_compute_preds(
      MASTER_COMPILE_PREDICATE_EXTRACTOR(self->master), expr);
}

Set_t predicate_extractor_core_compute_preds(PredicateExtractorBase_ptr self,
                                             PredicateExtractorSupport_ptr support, node_ptr expr,
                                             node_ptr context) {
  return Extraction(self, support).compute(expr, context);
}

// ---- Master -------------------------------------------------------------------

MasterCompilePredicateExtractor::~MasterCompilePredicateExtractor() {
  if (support != nullptr) MasterCompilePredicateExtractor_support_deinit(this);
}

// The copy gets a support of its own, with the same symbol table and approximation setting but an
// empty memo and no predicates. Walkers are not added here.
MasterNodeWalker_ptr MasterCompilePredicateExtractor::make_empty() const {
  auto* copy = new MasterCompilePredicateExtractor(environment);
  if (support != nullptr)
    MasterCompilePredicateExtractor_support_init(copy, support->st, support->use_approx);
  return copy;
}

MasterCompilePredicateExtractor_ptr MasterCompilePredicateExtractor_create(SymbTable_ptr st,
                                                                           bool use_approx) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  auto* self = new MasterCompilePredicateExtractor(env);
  pne_log(env, "Initializing all the predicate extractor within the given environment...\n");
  // The walkers come from the entries registered in the environment and are added in list order.
  // Without such a list the master has no walkers, and computing any expression ends in the error
  // exit.
  if (TesselEnv_has_value(env, ENV_PREDICATE_EXTRACTOR_WALKERS)) {
    auto* list = static_cast<Slist_ptr>(TesselEnv_get_value(env, ENV_PREDICATE_EXTRACTOR_WALKERS));
    for (Siter it = Slist_first(list); !Siter_is_end(it); it = Siter_next(it)) {
      auto* entry = static_cast<PnePkgWalkerEntry_ptr>(Siter_element(it));
      MasterNodeWalker_register_walker(self, entry->create(env, entry->name));
    }
  }
  MasterCompilePredicateExtractor_support_init(self, st, use_approx);
  return self;
}

void MasterCompilePredicateExtractor_destroy(MasterCompilePredicateExtractor_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

void MasterCompilePredicateExtractor_support_init(MasterCompilePredicateExtractor_ptr self,
                                                  SymbTable_ptr st, bool use_approx) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  auto* nodes = TesselEnv_nodes(env);
  auto* words = TesselEnv_words(env);
  // The one-bit words 0 and 1, used by the casts between Booleans and words.
  node_ptr w0 = NodeMgr_find_node(nodes, NUMBER_UNSIGNED_WORD,
                                  NODE_PTR(WordNumberMgr_integer_to_word_number(words, 0, 1)), Nil);
  node_ptr w1 = NodeMgr_find_node(nodes, NUMBER_UNSIGNED_WORD,
                                  NODE_PTR(WordNumberMgr_integer_to_word_number(words, 1, 1)), Nil);
  // A second call starts afresh: the memo, predicates and clusters of the old support are
  // released, and sets obtained from it are no longer valid.
  if (self->support != nullptr) MasterCompilePredicateExtractor_support_deinit(self);
  // Values are given by position and must follow the field order of PredicateExtractorSupport.
  // Neighbouring fields share a type, so a swap would compile without complaint.
  self->support = new PredicateExtractorSupport{Set_MakeEmpty(),
                                                Set_MakeEmpty(),
                                                Set_MakeEmpty(),
                                                new_assoc(),
                                                new_assoc(),
                                                new PredicateMemo(),
                                                Set_MakeSingleton(w0),
                                                Set_MakeSingleton(w1),
                                                Set_AddMember(Set_MakeSingleton(w0), w1),
                                                SymbTable_get_type_checker(st),
                                                st,
                                                use_approx};
}

void MasterCompilePredicateExtractor_support_deinit(MasterCompilePredicateExtractor_ptr self) {
  PredicateExtractorSupport_ptr s = self->support;
  if (s == nullptr) return;
  Set_ReleaseSet(s->special_word_0);
  Set_ReleaseSet(s->special_word_1);
  Set_ReleaseSet(s->special_word_01);
  // A result may be memoised under several keys: each set is released once.
  std::unordered_set<Set_t> results;
  s->memo->for_each([&](const void*, Set_t r) {
    // Markers and the given-up constant are no sets and must not be released.
    if (is_set(r) && r != nullptr) results.insert(r);
  });
  for (Set_t r : results)
    Set_ReleaseSet(r);
  delete s->memo;
  assoc_foreach(s->cluster2preds, release_set, nullptr);
  free_assoc(s->cluster2preds);
  // Its values are the clusters themselves, shared by all their variables, so just the table is
  // freed here. The clusters are released once each through all_clusters below.
  free_assoc(s->var2cluster);
  for (Set_Iterator_t it = Set_GetFirstIter(s->all_clusters); !Set_IsEndIter(it);
       it = Set_GetNextIter(it))
    Set_ReleaseSet(reinterpret_cast<Set_t>(Set_GetMember(s->all_clusters, it)));
  Set_ReleaseSet(s->all_clusters);
  Set_ReleaseSet(s->unclustered_preds);
  Set_ReleaseSet(s->all_preds);
  delete s;
  self->support = nullptr;
}

Set_t MasterCompilePredicateExtractor_compute_preds(MasterCompilePredicateExtractor_ptr self,
                                                    node_ptr expr) {
  // The first registered walker that handles the node is used, so registration order decides
  // between overlapping ones. The computation starts in the empty context.
  for (NodeWalker_ptr w : self->walkers)
    if (NodeWalker_can_handle(w, expr))
      return PredicateExtractorBase_compute_preds(PREDICATE_EXTRACTOR_BASE(w), self->support, expr,
                                                  Nil);
  TesselEnv_ptr env = self->environment;
  auto* streams = TesselEnv_streams(env);
  FILE* err = StreamMgr_get_error_stream(streams);
  std::fprintf(err, "Error: no compatible predicate extractor found for expression:\n");
  print_node(TesselEnv_wff_printer(env), err, expr);
  std::fprintf(err, "\n");
  print_node(TesselEnv_sexp_printer(env), err, expr);
  ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
}

void MasterCompilePredicateExtractor_compute_assignment_preds(
    MasterCompilePredicateExtractor_ptr self, node_ptr left, node_ptr rhs) {
  // The walker the relation goes to, asked about a node of its kind that is
  // not made (only its type is read); the core computes it for that walker
  // unless the walker keeps the kind for itself.
  node relation{};
  relation.type = EQDEF;
  relation.left.nodetype = left;
  relation.right.nodetype = rhs;
  for (NodeWalker_ptr w : self->walkers) {
    if (!NodeWalker_can_handle(w, &relation)) continue;
    PredicateExtractorBase_ptr walker = PREDICATE_EXTRACTOR_BASE(w);
    // The optional is tested for holding a result and not for its truth: an assignment found
    // constantly false is also done. If it is empty, the real EQDEF node is made below.
    if (walker->inlines_in_core(&relation) &&
        Extraction(walker, self->support).boolean_assignment(left, rhs))
      return;
    // Just the first walker that handles the relation counts, as in the normal computation; later
    // ones are not asked.
    break;
  }
  MasterCompilePredicateExtractor_compute_preds(
      self, NodeMgr_find_node(TesselEnv_nodes(self->environment), EQDEF, left, rhs));
}

Set_t MasterCompilePredicateExtractor_get_all_preds(MasterCompilePredicateExtractor_ptr self) {
  // The set stays with the extractor and is replaced as further predicates are recorded, so
  // callers must not release it and should fetch it again after more computing.
  return self->support->all_preds;
}

Set_t MasterCompilePredicateExtractor_get_all_clusters(MasterCompilePredicateExtractor_ptr self) {
  // Brings the clusters up to date first. This may merge and release older ones, so cluster
  // pointers kept from before new predicates were computed may no longer be valid.
  update_clusters(self->support);
  return self->support->all_clusters;
}

Set_t MasterCompilePredicateExtractor_get_var_cluster(MasterCompilePredicateExtractor_ptr self,
                                                      node_ptr var) {
  update_clusters(self->support);
  // Null for a variable that occurs in no recorded predicate.
  return reinterpret_cast<Set_t>(find_assoc(self->support->var2cluster, var));
}

Set_t MasterCompilePredicateExtractor_get_preds_of_a_cluster(
    MasterCompilePredicateExtractor_ptr self, Set_t cluster) {
  // Looked up by pointer, so the argument must be a cluster obtained from this extractor and not
  // an equal set built elsewhere. No update happens here: predicates recorded since the last
  // cluster query are not yet included.
  return reinterpret_cast<Set_t>(find_assoc(self->support->cluster2preds, NODE_PTR(cluster)));
}

void MasterCompilePredicateExtractor_print(MasterCompilePredicateExtractor_ptr self, FILE* out,
                                           bool print_predicates, bool print_clusters) {
  TesselEnv_ptr env = self->environment;
  if (!print_predicates && !print_clusters)
    ErrorMgr_rpterr(TesselEnv_errors(env),
                    "Function MasterCompilePredicateExtractor_print needs at least "
                    "one  of printPredicates and printClusters to be true.");
  auto* printer = TesselEnv_wff_printer(env);
  // Without clusters the flat list is printed, which also shows predicates that have no variables;
  // the listing by cluster leaves those out.
  if (!print_clusters) {
    std::fprintf(out, "\nPredicates are :\n-------------------------------\n");
    Set_t preds = self->support->all_preds;
    for (Set_Iterator_t it = Set_GetFirstIter(preds); !Set_IsEndIter(it);
         it = Set_GetNextIter(it)) {
      std::fprintf(out, "\n   ");
      print_node(printer, out, Set_GetMember(preds, it));
    }
    std::fprintf(out, "\n------------------------------------\n");
    return;
  }
  // Fetching the clusters also sorts in the pending predicates, so the per-cluster lookups below
  // find complete sets.
  Set_t clusters = MasterCompilePredicateExtractor_get_all_clusters(self);
  int number = 0;
  for (Set_Iterator_t it = Set_GetFirstIter(clusters); !Set_IsEndIter(it);
       it = Set_GetNextIter(it), ++number) {
    auto* cluster = reinterpret_cast<Set_t>(Set_GetMember(clusters, it));
    std::fprintf(out,
                 "\n--------------------------------------------------\n---- Cluster %d \n \t [\n",
                 number);
    for (Set_Iterator_t v = Set_GetFirstIter(cluster); !Set_IsEndIter(v); v = Set_GetNextIter(v)) {
      node_ptr var = Set_GetMember(cluster, v);
      std::fprintf(out, " \t   ");
      print_node(printer, out, var);
      std::fprintf(out, " : ");
      SymbType_print(SymbTable_get_var_type(self->support->st, var), printer, out);
      std::fprintf(out, "\n");
    }
    std::fprintf(out, " \t ]\n");
    if (print_predicates) {
      std::fprintf(out, " \t Predicates for Cluster %d\n \t (\n", number);
      Set_t preds = MasterCompilePredicateExtractor_get_preds_of_a_cluster(self, cluster);
      for (Set_Iterator_t p = Set_GetFirstIter(preds); !Set_IsEndIter(p); p = Set_GetNextIter(p)) {
        std::fprintf(out, " \t   ");
        print_node(printer, out, Set_GetMember(preds, p));
        std::fprintf(out, "\n");
      }
      std::fprintf(out, " \t )\n\n");
    }
  }
}
