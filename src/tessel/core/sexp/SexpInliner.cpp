// The s-expression inliner. An expression is first normalised so that time
// sits on the leaves (next(x) and x@t on the variables, defines expanded);
// then each pass learns equalities variable = value from the conjunctive
// positions of the expression (replacing them by TRUE or FALSE), orders the
// candidates by the number of variables of their values, removes
// substitution loops and substitutes the survivors into the expression.
// Equalities that cannot be substituted are conjoined back. Every walk runs
// on an explicit stack, so long conjunction chains do not exhaust the call
// stack.
#include "tessel/core/sexp/SexpInliner.h"

#include "tessel/core/compile/dependency/dependency.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/compile/type_checking/TypeChecker.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/PostOrderWalk.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/compile/ExprMgr.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Replaces variables by values that the expression itself or the caller fixes. SexpInliner_inline
// normalises with time_to_leaves, then repeats learn and reintroduce_and_substitute until the node
// stops changing or the pass limit is reached. Each walk is a struct whose leaf, children and
// combine are driven by PostOrderWalk, with results memoised in the inliner's hash tables. Forced
// facts stay in var2expr and var2invar, learned ones go into tables built for each pass. An
// InlineRes then carries the inlined expression together with the equalities and invariants taken
// out of it.
constexpr int TIME_CURRENT = -2;
// The context of the learning walk: a POSITIVE node is asserted to be true, a NEGATIVE one to be
// false. In a & !b, a is POSITIVE and b is NEGATIVE.
constexpr int POSITIVE = 1;
constexpr int NEGATIVE = 0;

bool verbose_above(TesselEnv_ptr env, int level) {
  return opt_verbose_level_gt(TesselEnv_options(env), level);
}

bool is_identifier(int type) {
  return type == ARRAY || type == ATOM || type == DOT || type == BIT;
}

// The operators with a bound: the first child is walked, the bound kept.
bool is_bounded_op(int type) {
  return NodeType_operand_shape(type) == NodeShape::Bounded;
}

// Dependencies on variables of every kind, with their time wrappers.
Set_t timed_deps(SymbTable_ptr st, node_ptr e) {
  return Formula_GetDependenciesByType(st, e, Nil, VFT_CNIF, true);
}

// The variable must be given with its time wrapper, since x and next(x) are different members of
// the dependency set.
bool depends_on(SymbTable_ptr st, node_ptr e, node_ptr var) {
  Set_t deps = timed_deps(st, e);
  const bool r = Set_IsMember(deps, var);
  Set_ReleaseSet(deps);
  return r;
}

// ---- Moving time to the leaves ----------------------------------------------

node_ptr time_to_leaves(SexpInliner_ptr self, node_ptr expr, int time);

// The context of this walk is a time: TIME_CURRENT for the present state, -1 for the next one, 0
// and up for an absolute step. Wrappers met on the way down change the time, and identifier puts
// it back on the variables at the bottom.
struct TimeWalk {
  SexpInliner_ptr self;
  ExprMgr_ptr em;
  NodeMgr_ptr nm;

  // The time is part of the key because one node gives different results at different times: x
  // stays x in the present but becomes next(x) at -1.
  node_ptr key(node_ptr e, int time) {
    return NodeMgr_find_node(nm, COLON, e, NODE_FROM_INT(time));
  }
  bool leaf(node_ptr e, int time, node_ptr& out) {
    if (e == Nil) {
      out = Nil;
      return true;
    }
    const int type = node_get_type(e);
    // A constant has the same value at every time, so it needs neither a wrapper nor a memo entry.
    if (NodeType_is_constant(type)) {
      out = e;
      return true;
    }
    if (type == CONTEXT)
      ErrorMgr_internal_error(TesselEnv_errors(self->environment),
                              "SexpInliner::mode_time_to_leaves: CONTEXT in expression assumed "
                              "to be already flattened");
    node_ptr hit = find_assoc(self->hash_timed2leaves, key(e, time));
    if (hit != Nil) {
      out = hit;
      return true;
    }
    if (is_identifier(type)) {
      out = identifier(e, time);
      insert_assoc(self->hash_timed2leaves, key(e, time), out);
      return true;
    }
    return false;
  }
  // Defines and parameters are replaced by their bodies at the same time, so with d := x & y,
  // next(d) becomes next(x) & next(y). The replacement runs as a walk of its own, nested in the
  // current one, so the call stack grows with the depth of nested defines and not with the size of
  // the expression.
  node_ptr identifier(node_ptr e, int time) {
    SymbTable_ptr st = self->st;
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, Nil);
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    if (name == Nil) name = e;
    if (ResolveSymbol_is_define(rs))
      return time_to_leaves(self, SymbTable_get_define_flatten_body(st, name), time);
    if (ResolveSymbol_is_parameter(rs))
      return time_to_leaves(self, SymbTable_get_flatten_actual_parameter(st, name), time);
    // Constants are left bare at any time, and in the present a variable needs no wrapper.
    if (ResolveSymbol_is_constant(rs) || time == TIME_CURRENT) return name;
    if (time == -1) return ExprMgr_next(em, name, st);
    return ExprMgr_attime(em, name, time, st);
  }
  void children(node_ptr e, int time, node_ptr kids[2], int kctx[2]) {
    switch (node_get_type(e)) {
    case ATTIME:
      kids[0] = car(e);
      // An absolute time replaces whatever time surrounds it.
      kctx[0] = ExprMgr_attime_get_time(em, e);
      break;
    case NEXT:
      kids[0] = car(e);
      // The next of the present is -2 + 1 = -1, the value identifier turns into next(x); inside
      // x@3 it gives step 4.
      kctx[0] = time + 1;
      break;
    default:
      kids[0] = car(e);
      if (!is_bounded_op(node_get_type(e))) kids[1] = cdr(e);
    }
  }
  node_ptr combine(node_ptr e, int time, node_ptr left, node_ptr right) {
    const int type = node_get_type(e);
    node_ptr r;
    // The wrapper disappears here because the operand below already carries the time on its
    // leaves.
    if (type == ATTIME || type == NEXT)
      r = left;
    else if (is_bounded_op(type))
      r = ExprMgr_resolve(em, self->st, type, left, cdr(e));
    else
      r = ExprMgr_resolve(em, self->st, type, left, right);
    insert_assoc(self->hash_timed2leaves, key(e, time), r);
    return r;
  }
};

// Also entered from within other walks, by identifier for define bodies and by SubstWalk for the
// next of an invariant's value. These calls share hash_timed2leaves, so a body used many times at
// one time is expanded once.
node_ptr time_to_leaves(SexpInliner_ptr self, node_ptr expr, int time) {
  TimeWalk w{self, TesselEnv_exprs(self->environment), TesselEnv_nodes(self->environment)};
  return PostOrderWalk<node_ptr, TimeWalk>(w).run(expr, time);
}

// ---- Acceptability: one value, not a set --------------------------------------

struct AcceptWalk {
  SexpInliner_ptr self;

  // Answers false as soon as a UNION or TWODOTS is met, and combine carries that up, so one of
  // them at any depth makes the whole value unacceptable. A variable equated with such a value
  // could take several values and must not be replaced by it.
  bool leaf(node_ptr e, int, bool& out) {
    if (e == Nil) {
      out = true;
      return true;
    }
    const int type = node_get_type(e);
    if (type == TWODOTS || type == UNION) {
      out = false;
      return true;
    }
    if (NodeType_is_constant(type) || is_identifier(type)) {
      out = true;
      return true;
    }
    // The memo holds 1 for acceptable and 2 for not, because a missing entry reads as 0 and has to
    // stay distinct from both.
    const int memo = NODE_TO_INT(find_assoc(self->hash_is_expr_deterministic, e));
    if (memo != 0) {
      out = memo == 1;
      return true;
    }
    return false;
  }
  void children(node_ptr e, int, node_ptr kids[2], int[2]) {
    kids[0] = car(e);
    kids[1] = cdr(e);
  }
  bool combine(node_ptr e, int, bool left, bool right) {
    const bool r = left && right;
    insert_assoc(self->hash_is_expr_deterministic, e, NODE_FROM_INT(r ? 1 : 2));
    return r;
  }
};

bool is_acceptable(SexpInliner_ptr self, node_ptr e) {
  AcceptWalk w{self};
  return PostOrderWalk<bool, AcceptWalk>(w).run(e, 0);
}

// A fact given by the caller wins: a variable that has one is not learned again from the
// expression. The lookup is by exact node, so a fact about x does not cover next(x).
bool has_forced(SexpInliner_ptr self, node_ptr var) {
  return find_assoc(self->var2expr, var) != Nil || find_assoc(self->var2invar, var) != Nil;
}

// ---- Learning ----------------------------------------------------------------------

// What one SexpInliner_inline call has learned.
struct Learned {
  Set_t equals = nullptr;
  Set_t invars = nullptr;
  Set_t vars = nullptr;
  ~Learned() {
    Set_ReleaseSet(equals);
    Set_ReleaseSet(invars);
    Set_ReleaseSet(vars);
  }
};

// The variable of an equality side: the side itself (with its NEXT or ATTIME
// wrapper, without a SMALLINIT one) when it wraps a variable of the table.
node_ptr variable_side(SymbTable_ptr st, node_ptr side) {
  if (side == Nil) return Nil;
  node_ptr inner = side;
  const int type = node_get_type(side);
  if (type == NEXT || type == SMALLINIT || type == ATTIME) inner = car(side);
  if (inner == Nil || !is_identifier(node_get_type(inner)) || !SymbTable_is_symbol_var(st, inner))
    return Nil;
  return type == SMALLINIT ? inner : side;
}

// Types and the blacklist are looked up for the plain variable, so the wrapper is taken off here.
node_ptr untimed(node_ptr var) {
  const int type = node_get_type(var);
  return (type == NEXT || type == ATTIME) ? car(var) : var;
}

bool is_int_like(SymbType_ptr t) {
  return t != nullptr && (SymbType_is_integer(t) || SymbType_is_pure_int_enum(t));
}
bool is_real_like(SymbType_ptr t) {
  return t != nullptr && (SymbType_is_real(t) || SymbType_is_continuous(t));
}

// Tries to learn op(l, r) found in the given polarity: answers the node that
// replaces it (TRUE/FALSE when learned, the node itself otherwise).
node_ptr learn_equality(SexpInliner_ptr self, Learned& learned, node_ptr node, int op, node_ptr l,
                        node_ptr r, int polarity) {
  SymbTable_ptr st = self->st;
  ExprMgr_ptr em = TesselEnv_exprs(self->environment);
  node_ptr lv = variable_side(st, l);
  node_ptr rv = variable_side(st, r);
  node_ptr var;
  node_ptr value;
  const bool two = lv != Nil && rv != Nil;
  if (two) {
    // An equality of a variable with itself gives no value to substitute.
    if (lv == rv) return node;
    // Between two variables the left one is replaced by the right one, unless the types below ask
    // for the reverse.
    var = lv;
    value = r;
  } else if (lv != Nil) {
    var = lv;
    value = r;
  } else if (rv != Nil) {
    var = rv;
    value = l;
  } else {
    return node;
  }

  SymbType_ptr var_type = SymbTable_get_var_type(st, untimed(var));
  SymbType_ptr value_type =
      TypeChecker_get_expression_type(SymbTable_get_type_checker(st), value, Nil);
  // An integer variable is not replaced by a real value. With two variables the roles are swapped
  // instead: for i = r with i integer and r real, r is replaced by i. With a single variable the
  // equality stays in the expression.
  if (is_int_like(var_type) && is_real_like(value_type)) {
    if (!two) return node;
    var = rv;
    value = l;
  }

  // Both forms are tested, so blacklisting x also keeps next(x) and x@2 from being learned, while
  // blacklisting next(x) leaves x free.
  if (Set_IsMember(self->blacklist, untimed(var)) || Set_IsMember(self->blacklist, var) ||
      !is_acceptable(self, value) || has_forced(self, var))
    return node;

  learned.vars = Set_AddMember(learned.vars, var);
  // A NOTEQUAL gets here only in NEGATIVE position, where its being false means that the sides are
  // equal.
  if (op == NOTEQUAL) op = EQUAL;
  // The variable goes on the left whichever side it came from; the later steps read car as the
  // variable and cdr as its value.
  node_ptr eq = NodeMgr_find_node(TesselEnv_nodes(self->environment), op, var, value);
  learned.equals = Set_AddMember(learned.equals, eq);
  if (verbose_above(self->environment, 6))
    Logger_nlog(TesselEnv_logger(self->environment), TesselEnv_wff_printer(self->environment),
                "SexpInliner: acquiring equality '%N'\n", eq);
  // The replacement is the truth value the node has once the equality is assumed. For !(x != 3)
  // the inner node becomes FALSE, and the NOT above it turns that into TRUE.
  return polarity == POSITIVE ? ExprMgr_true(em) : ExprMgr_false(em);
}

struct LearnWalk {
  SexpInliner_ptr self;
  Learned& learned;
  ExprMgr_ptr em;
  NodeMgr_ptr nm;

  node_ptr key(node_ptr e, int polarity) {
    return polarity == POSITIVE ? e : NodeMgr_find_node(nm, NOT, e, Nil);
  }
  // Tells through which operators an assertion reaches both operands. A true AND makes both sides
  // true, a false OR makes both false, and a false a -> b makes a true and b false. A true OR
  // fixes neither side, so nothing below it is learned.
  static bool is_connective(node_ptr e, int polarity) {
    switch (node_get_type(e)) {
    case AND:
      return polarity == POSITIVE;
    case OR:
    case IMPLIES:
      return polarity == NEGATIVE;
    case NOT:
      return true;
    default:
      return false;
    }
  }
  bool leaf(node_ptr e, int polarity, node_ptr& out) {
    if (e == Nil) {
      out = Nil;
      return true;
    }
    if (node_get_type(e) == CONTEXT)
      ErrorMgr_internal_error(TesselEnv_errors(self->environment),
                              "SexpInliner::auto_learn_equals: CONTEXT in expression  assumed to "
                              "be already flattened");
    node_ptr hit = find_assoc(self->hash_extract_equals_invars, key(e, polarity));
    if (hit != Nil) {
      out = hit;
      return true;
    }
    if (is_connective(e, polarity)) return false;
    out = rewrite(e, polarity);
    // Memoised so that a shared equality is replaced by the same constant at each place it occurs,
    // while the learned sets hold it once.
    insert_assoc(self->hash_extract_equals_invars, key(e, polarity), out);
    return true;
  }
  // A node that is not a connective of its polarity.
  node_ptr rewrite(node_ptr e, int polarity) {
    SymbTable_ptr st = self->st;
    const int type = node_get_type(e);
    node_ptr var = variable_side(st, e);
    // A bare boolean variable is itself an equality: b asserted true is learned as b <-> TRUE, and
    // under a NOT as b <-> FALSE. A SMALLINIT form is left out, as it speaks of the initial state
    // only.
    if (var != Nil && type != SMALLINIT && SymbTable_is_symbol_bool_var(st, untimed(var)))
      return learn_equality(self, learned, e, IFF, e,
                            polarity == POSITIVE ? ExprMgr_true(em) : ExprMgr_false(em), polarity);
    // Only the polarity that makes the sides equal counts; x = 3 asserted false says just that x
    // is something else.
    if (((type == EQUAL || type == IFF) && polarity == POSITIVE) ||
        (type == NOTEQUAL && polarity == NEGATIVE))
      return learn_equality(self, learned, e, type, car(e), cdr(e), polarity);
    if (type == EQDEF && polarity == POSITIVE) {
      node_ptr lhs = car(e);
      const int lt = lhs == Nil ? 0 : node_get_type(lhs);
      if (lt == NEXT || lt == SMALLINIT)
        return learn_equality(self, learned, e, EQDEF, lhs, cdr(e), polarity);
      // An assignment to the plain variable holds at every step, so it is kept as an invariant,
      // apart from the equalities, and SubstWalk can use it for next(x) as well.
      if (lhs != Nil && is_identifier(lt) && SymbTable_is_symbol_var(st, lhs)) {
        // An assignment that cannot be substituted stays in the expression as a membership: x :=
        // {1, 2} becomes x in {1, 2}.
        if (has_forced(self, lhs) || !is_acceptable(self, cdr(e)))
          return ExprMgr_setin(em, lhs, cdr(e), st);
        learned.invars = Set_AddMember(learned.invars, e);
        if (verbose_above(self->environment, 6))
          Logger_nlog(TesselEnv_logger(self->environment), TesselEnv_wff_printer(self->environment),
                      "SexpInliner: acquiring invar '%N'\n", e);
        return ExprMgr_true(em);
      }
    }
    if (NodeType_is_constant(type) || is_identifier(type)) return e;
    // Rebuilt from its own operands, without learning inside them, so that the resolver can still
    // simplify it.
    return ExprMgr_resolve(em, st, type, car(e), cdr(e));
  }
  void children(node_ptr e, int polarity, node_ptr kids[2], int kctx[2]) {
    kids[0] = car(e);
    switch (node_get_type(e)) {
    case NOT:
      kctx[0] = polarity == POSITIVE ? NEGATIVE : POSITIVE;
      break;
    case IMPLIES:
      kids[1] = cdr(e);
      // Reached in NEGATIVE position only: when a -> b is false, a holds and b does not.
      kctx[0] = POSITIVE;
      kctx[1] = NEGATIVE;
      break;
    default:
      kids[1] = cdr(e);
    }
  }
  // Rebuilds the connective around the learned constants. With x = 3 & p, where p is left as it
  // was, the left side is now TRUE, so the conjunction reduces to p.
  node_ptr combine(node_ptr e, int polarity, node_ptr left, node_ptr right) {
    node_ptr r;
    switch (node_get_type(e)) {
    case AND:
      r = ExprMgr_and(em, left, right);
      break;
    case OR:
      r = ExprMgr_or(em, left, right);
      break;
    case IMPLIES:
      r = ExprMgr_implies(em, left, right);
      break;
    default:
      r = ExprMgr_not(em, left);
    }
    insert_assoc(self->hash_extract_equals_invars, key(e, polarity), r);
    return r;
  }
};

node_ptr learn(SexpInliner_ptr self, Learned& learned, node_ptr e) {
  LearnWalk w{self, learned, TesselEnv_exprs(self->environment),
              TesselEnv_nodes(self->environment)};
  return PostOrderWalk<node_ptr, LearnWalk>(w).run(e, POSITIVE);
}

// ---- Substitution ------------------------------------------------------------------

struct SubstWalk {
  SexpInliner_ptr self;
  hash_ptr m;   // learned equivalences of the pass, or null
  hash_ptr inv; // learned invariants of the pass, or null
  bool& changed;
  ExprMgr_ptr em;
  NodeMgr_ptr nm;

  // The tables of the pass are optional: the inlining without learning passes null for both and
  // sees the forced facts only.
  node_ptr lookup(hash_ptr h, node_ptr k) { return h == nullptr ? Nil : find_assoc(h, k); }
  bool leaf(node_ptr e, int, node_ptr& out) {
    if (e == Nil) {
      out = Nil;
      return true;
    }
    const int type = node_get_type(e);
    if (NodeType_is_constant(type)) {
      out = e;
      return true;
    }
    if (type == CONTEXT)
      ErrorMgr_internal_error(TesselEnv_errors(self->environment),
                              "SexpInliner::substitute: CONTEXT in expression assumed to be "
                              "already flattened");
    node_ptr hit = find_assoc(self->hash_subst, e);
    if (hit != Nil) {
      // A memoised change is substituted again (redirect), in this walk.
      if (car(hit) != e) return false;
      out = e;
      return true;
    }
    if (is_identifier(type)) {
      // Learned equalities come first, then forced equivalences, then learned and forced
      // invariants; the first hit decides.
      node_ptr r = lookup(m, e);
      if (r == Nil) r = find_assoc(self->var2expr, e);
      if (r == Nil) r = lookup(inv, e);
      if (r == Nil) r = find_assoc(self->var2invar, e);
      if (r != Nil) changed = true;
      out = r != Nil ? r : e;
      return true;
    }
    // A timed variable is looked up as a whole, so an equality for x does not apply to x@2. A
    // variable with an invariant is not expected under a fixed time, and meeting one is treated as
    // unreachable.
    if (type == ATTIME) {
      node_ptr r = lookup(m, e);
      if (r == Nil) r = find_assoc(self->var2expr, e);
      if (r != Nil) {
        changed = true;
        out = r;
        return true;
      }
      if (lookup(inv, car(e)) != Nil || find_assoc(self->var2invar, car(e)) != Nil)
        error_unreachable_code();
      out = e;
      return true;
    }
    if (type == NEXT) {
      // Looked up in the form ExprMgr_next builds, since the tables are keyed by node identity.
      node_ptr rebuilt = ExprMgr_next(em, car(e), self->st);
      node_ptr r = lookup(m, rebuilt);
      if (r == Nil) r = find_assoc(self->var2expr, rebuilt);
      if (r == Nil) {
        node_ptr invar = lookup(inv, car(e));
        if (invar == Nil) invar = find_assoc(self->var2invar, car(e));
        // An invariant holds in the next state too, so its value is moved there: with x := y & z,
        // next(x) becomes next(y) & next(z). Without pushing the time down, the result would hold
        // a next around a compound expression, which the later lookups do not match.
        if (invar != Nil) r = time_to_leaves(self, ExprMgr_next(em, invar, self->st), TIME_CURRENT);
      }
      if (r != Nil) changed = true;
      out = r != Nil ? r : rebuilt;
      return true;
    }
    return false;
  }
  // The memoised result of an earlier substitution may hold what the pass
  // has learned since: it is walked in place of the node.
  bool redirect(node_ptr e, int, node_ptr& target) {
    node_ptr hit = find_assoc(self->hash_subst, e);
    if (hit == Nil || car(hit) == e) return false;
    target = car(hit);
    return true;
  }
  node_ptr redirected(node_ptr e, int, node_ptr res) {
    // Overwrites the older entry with the end of the chain: if e gave r1 and r1 now gives r2, the
    // next walk goes from e straight to r2.
    insert_assoc(self->hash_subst, e,
                 NodeMgr_find_node(nm, COLON, res, NODE_FROM_INT(res != e ? 1 : 0)));
    changed = changed || res != e;
    return res;
  }
  void children(node_ptr e, int, node_ptr kids[2], int[2]) {
    const int type = node_get_type(e);
    // The left side of an assignment names the variable being defined and is not walked; replacing
    // it would turn x := e into an assignment to a value. combine takes it unchanged from car(e).
    if (type == EQDEF) {
      kids[1] = cdr(e);
    } else if (is_bounded_op(type)) {
      kids[0] = car(e);
    } else {
      kids[0] = car(e);
      kids[1] = cdr(e);
    }
  }
  node_ptr combine(node_ptr e, int, node_ptr left, node_ptr right) {
    const int type = node_get_type(e);
    node_ptr r;
    if (type == EQDEF)
      r = ExprMgr_resolve(em, self->st, type, car(e), right);
    else if (type == AND)
      r = ExprMgr_and(em, left, right);
    else if (is_bounded_op(type))
      r = ExprMgr_resolve(em, self->st, type, left, cdr(e));
    else
      r = ExprMgr_resolve(em, self->st, type, left, right);
    // An entry whose result is the node itself means that nothing below it was replaced, and leaf
    // then stops at that node. This is why the memo has to be cleared whenever the forced facts
    // change.
    insert_assoc(self->hash_subst, e,
                 NodeMgr_find_node(nm, COLON, r, NODE_FROM_INT(r != e ? 1 : 0)));
    return r;
  }
};

node_ptr substitute(SexpInliner_ptr self, node_ptr e, hash_ptr m, hash_ptr inv, bool& changed) {
  SubstWalk w{self,
              m,
              inv,
              changed,
              TesselEnv_exprs(self->environment),
              TesselEnv_nodes(self->environment)};
  return PostOrderWalk<node_ptr, SubstWalk>(w).run(e, 0);
}

// ---- Candidates and loop removal ---------------------------------------------------

struct Candidate {
  node_ptr eq; // op(variable, value); null once dropped
  node_ptr var;
  int count; // number of dependencies of the value
};

void dump_candidates(SexpInliner_ptr self, const std::vector<Candidate>& cands) {
  auto streams = TesselEnv_streams(self->environment);
  FILE* err = StreamMgr_get_error_stream(streams);
  std::fprintf(err, "The ordered equalities array is:\n");
  std::fprintf(err, "pos:deps:equality\n");
  for (std::size_t i = 0; i < cands.size(); ++i) {
    if (cands[i].eq == Nil) {
      std::fprintf(err, "%d: : REMOVED\n", static_cast<int>(i));
    } else {
      std::fprintf(err, "%d:%d:", static_cast<int>(i), cands[i].count);
      print_node(TesselEnv_wff_printer(self->environment), err, cands[i].eq);
      std::fprintf(err, "\n");
    }
  }
  std::fprintf(err, "\n");
}

// What substituting a candidate's value would do from now on, given the
// substitutions of the pass so far.
enum class Outlook {
  Fixed,   // gives the value back whatever is added, and touches no memo
  Waiting, // gives it back until its own node becomes a key of the pass
  Open,    // may change it at any substitution
};

// The outlook of a value: a compound node memoised as unchanged is a hit at
// the root of every later walk, and a variable (or its next or timed form)
// that nothing substitutes yet changes only when the pass learns it.
Outlook outlook(SexpInliner_ptr self, node_ptr v, hash_ptr m, hash_ptr inv) {
  if (v == Nil) return Outlook::Fixed;
  const int type = node_get_type(v);
  if (NodeType_is_constant(type)) return Outlook::Fixed;
  if (type == CONTEXT) return Outlook::Open;
  node_ptr key = v;
  node_ptr base = v;
  if (type == NEXT) {
    key = ExprMgr_next(TesselEnv_exprs(self->environment), car(v), self->st);
    // When rebuilding gives another node, a substitution would change the value even with no entry
    // for it, so it has to be walked.
    if (key != v) return Outlook::Open;
    base = car(v);
  } else if (type == ATTIME) {
    base = car(v);
  } else if (!is_identifier(type)) {
    node_ptr hit = find_assoc(self->hash_subst, v);
    return hit != Nil && car(hit) == v ? Outlook::Fixed : Outlook::Open;
  }
  // An entry that is already there will replace the value at the next walk. Invariants are keyed
  // by the plain variable, hence base, while equalities are keyed by the timed form, hence key.
  if (find_assoc(m, key) != Nil || find_assoc(self->var2expr, key) != Nil ||
      find_assoc(inv, base) != Nil || find_assoc(self->var2invar, base) != Nil)
    return Outlook::Open;
  return Outlook::Waiting;
}

// Substitutes each candidate into the later ones, in order, and drops (into
// reintro) those that come to depend on their own variable; m ends with the
// variables of all the candidates. A candidate whose substitution would give
// its value back is not walked: it keeps its value, and it cannot depend on
// its own variable (it did not when it was learned or last changed). So each
// candidate is walked only while something can still change it, not once per
// earlier candidate.
void remove_loops(SexpInliner_ptr self, std::vector<Candidate>& cands, hash_ptr m, hash_ptr inv,
                  std::vector<node_ptr>& reintro) {
  SymbTable_ptr st = self->st;
  NodeMgr_ptr nm = TesselEnv_nodes(self->environment);
  // Every candidate starts open, as none has been walked yet. After its walk it stays open, moves
  // to waiting, or is left alone for good.
  std::vector<std::size_t> open;
  for (std::size_t k = 0; k < cands.size(); ++k)
    open.push_back(k);
  std::unordered_map<node_ptr, std::vector<std::size_t>> waiting; // key -> candidates
  std::vector<std::size_t> todo;
  std::vector<std::size_t> still_open;
  for (std::size_t i = 0; i < cands.size(); ++i) {
    if (cands[i].eq == Nil) continue;
    // Entered before the later candidates are walked, so that this step replaces the variable in
    // all of them that can contain it.
    insert_assoc(m, cands[i].var, cdr(cands[i].eq));
    todo.clear();
    for (std::size_t k : open)
      if (k > i) todo.push_back(k);
    // The candidates whose whole value is this variable can change only now. With x = 3 at
    // position i, a waiting y = x wakes and becomes y = 3.
    auto woken = waiting.find(cands[i].var);
    if (woken != waiting.end()) {
      const std::size_t mid = todo.size();
      for (std::size_t k : woken->second)
        if (k > i) todo.push_back(k);
      waiting.erase(woken);
      // The open positions are already ascending, while the woken ones were queued at different
      // steps and need sorting first. Walking in ascending order matters because the walks share a
      // memo and the order of drops is the order of reintro.
      std::sort(todo.begin() + static_cast<std::ptrdiff_t>(mid), todo.end());
      std::inplace_merge(todo.begin(), todo.begin() + static_cast<std::ptrdiff_t>(mid), todo.end());
    }
    still_open.clear();
    for (std::size_t k : todo) {
      node_ptr old = cdr(cands[k].eq);
      bool dummy = false;
      node_ptr v = substitute(self, old, m, inv, dummy);
      // Only a changed value can have picked up its own variable. For x = y + 1 and y = x - 1, the
      // second becomes y = (y + 1) - 1 and is dropped.
      if (v != old) {
        if (depends_on(st, v, cands[k].var)) {
          // The equality is saved as it was before this substitution; the final walk replaces
          // variables in it along with the rest of the expression.
          reintro.push_back(cands[k].eq);
          cands[k].eq = Nil;
          continue;
        }
        cands[k].eq = NodeMgr_find_node(nm, node_get_type(cands[k].eq), cands[k].var, v);
      }
      switch (outlook(self, v, m, inv)) {
      case Outlook::Fixed:
        break;
      case Outlook::Waiting:
        waiting[v].push_back(k);
        break;
      case Outlook::Open:
        still_open.push_back(k);
        break;
      }
    }
    open.swap(still_open);
  }
}

// The traversals substitute through the memo of earlier substitutions, which
// may keep a value as it was and so hide a loop (x0 = x1 + x2, x1 = x2 + x3,
// x2 = x3 + x0). A kept set that defines a variable through itself would
// make every later substitution grow without end: a depth-first search over
// the candidates' dependencies (with its own stack) drops each candidate
// whose value closes a cycle, and it is re-introduced instead.
void drop_cycles(SexpInliner_ptr self, std::vector<Candidate>& cands, hash_ptr m,
                 std::vector<node_ptr>& reintro) {
  std::unordered_map<node_ptr, std::size_t> index;
  // Maps each live variable to its candidate, timed forms being separate keys.
  for (std::size_t i = 0; i < cands.size(); ++i)
    if (cands[i].eq != Nil) index[cands[i].var] = i;
  std::vector<std::vector<std::size_t>> edges(cands.size());
  for (std::size_t i = 0; i < cands.size(); ++i) {
    if (cands[i].eq == Nil) continue;
    Set_t deps = timed_deps(self->st, cdr(cands[i].eq));
    for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      auto hit = index.find(static_cast<node_ptr>(Set_GetMember(deps, it)));
      // An edge leads from a candidate to the one defining a variable of its value; variables
      // without a candidate cannot close a cycle and get no edge.
      if (hit != index.end()) edges[i].push_back(hit->second);
    }
    Set_ReleaseSet(deps);
  }
  // WHITE is not yet visited, GREY is on the current path, BLACK is finished. An edge to a GREY
  // candidate closes a cycle, one to a BLACK candidate cannot.
  enum Color : char { WHITE, GREY, BLACK };
  std::vector<Color> color(cands.size(), WHITE);
  std::vector<std::pair<std::size_t, std::size_t>> stack; // candidate, next edge
  for (std::size_t root = 0; root < cands.size(); ++root) {
    if (cands[root].eq == Nil || color[root] != WHITE) continue;
    color[root] = GREY;
    stack.push_back({root, 0});
    while (!stack.empty()) {
      // These are references into the top of the stack, so the push at the end of the loop must
      // stay the last use of them: it may move the storage.
      auto& [u, next] = stack.back();
      // Also taken right after a drop: the dropped candidate is finished without following its
      // remaining edges.
      if (cands[u].eq == Nil || next == edges[u].size()) {
        color[u] = BLACK;
        stack.pop_back();
        continue;
      }
      const std::size_t v = edges[u][next++];
      if (cands[v].eq == Nil || color[v] == BLACK) continue;
      if (color[v] == GREY) {
        // The candidate holding the closing edge goes, and its entry in m with it, or the final
        // substitution would still use it. With a = b, b = c, c = a, the search from a reaches c,
        // drops c = a and keeps the other two.
        reintro.push_back(cands[u].eq);
        remove_assoc(m, cands[u].var);
        cands[u].eq = Nil;
        continue;
      }
      color[v] = GREY;
      stack.push_back({v, 0});
    }
  }
}

// Steps 3 to 7 of a pass over the learned sets: answers the substituted
// expression and records the kept equalities.
node_ptr reintroduce_and_substitute(SexpInliner_ptr self, Learned& learned, node_ptr e, Set_t& kept,
                                    bool& changed) {
  TesselEnv_ptr env = self->environment;
  SymbTable_ptr st = self->st;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  std::vector<node_ptr> reintro;

  hash_ptr inv = new_assoc();
  for (Set_Iterator_t it = Set_GetFirstIter(learned.invars); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    node_ptr a = Set_GetMember(learned.invars, it);
    // The first assignment to a variable is used for substitution; a second one, x := b after x :=
    // a, is conjoined back as x in b so that its constraint is not lost.
    if (find_assoc(inv, car(a)) == Nil)
      insert_assoc(inv, car(a), cdr(a));
    else
      reintro.push_back(ExprMgr_setin(em, car(a), cdr(a), st));
  }

  std::vector<Candidate> cands;
  hash_ptr var2cand = new_assoc(); // variable -> position + 1
  for (Set_Iterator_t it = Set_GetFirstIter(learned.equals); !Set_IsEndIter(it);
       it = Set_GetNextIter(it)) {
    node_ptr eq = Set_GetMember(learned.equals, it);
    node_ptr var = car(eq);
    Set_t deps = timed_deps(st, cdr(eq));
    const bool self_dep = Set_IsMember(deps, var);
    const int count = Set_GiveCardinality(deps);
    Set_ReleaseSet(deps);
    // An equality whose value holds its own variable would grow at each substitution, and a
    // variable with an invariant already has its value; both go back as plain conjuncts.
    if (find_assoc(inv, var) != Nil || self_dep) {
      reintro.push_back(eq);
      continue;
    }
    // Positions are stored plus one, so that 0 can mean a variable not seen before.
    const int pos = NODE_TO_INT(find_assoc(var2cand, var));
    if (pos == 0) {
      cands.push_back({eq, var, count});
      insert_assoc(var2cand, var, NODE_FROM_INT(static_cast<int>(cands.size())));
    } else if (count < cands[pos - 1].count) {
      // One equality per variable is substituted, the one with the fewest dependencies, and on a
      // tie the first. With x = y + z and then x = 3, the latter wins, and the former is conjoined
      // back and turns into 3 = y + z.
      reintro.push_back(cands[pos - 1].eq);
      cands[pos - 1] = {eq, var, count};
    } else {
      reintro.push_back(eq);
    }
  }
  free_assoc(var2cand);
  // Constants come first, so that simple values spread into the larger ones. A stable sort keeps
  // learning order among equal counts, which makes the outcome repeatable.
  std::stable_sort(cands.begin(), cands.end(),
                   [](const Candidate& a, const Candidate& b) { return a.count < b.count; });
  if (verbose_above(env, 6)) {
    Logger_log(TesselEnv_logger(env), "In sexp_inliner_extract_candidate_equals:\n");
    dump_candidates(self, cands);
  }

  // First traversal: substitute each candidate into the later ones and drop
  // those that come to depend on their own variable.
  hash_ptr m = new_assoc();
  remove_loops(self, cands, m, inv, reintro);
  if (verbose_above(env, 7)) {
    Logger_log(TesselEnv_logger(env), "Removing loops: after first traversal:\n");
    dump_candidates(self, cands);
  }

  // Second traversal, bottom-up.
  clear_assoc(m);
  bool last = true;
  for (std::size_t i = cands.size(); i-- > 0;) {
    if (cands[i].eq == Nil) continue;
    node_ptr value = cdr(cands[i].eq);
    // The last live candidate has nothing after it and so nothing to substitute. For x = y and y =
    // z + w, y is entered first and x then becomes z + w, which the first traversal, working only
    // forwards, could not do.
    if (!last) {
      bool dummy = false;
      node_ptr v = substitute(self, value, m, nullptr, dummy);
      if (v != value) {
        value = v;
        cands[i].eq = NodeMgr_find_node(nm, node_get_type(cands[i].eq), cands[i].var, v);
      }
    }
    last = false;
    insert_assoc(m, cands[i].var, value);
  }
  // Runs before kept is filled and before the final substitution, so that neither sees a cyclic
  // definition.
  drop_cycles(self, cands, m, reintro);
  for (std::size_t i = cands.size(); i-- > 0;) // bottom-up, as substituted
    if (cands[i].eq != Nil) kept = Set_AddMember(kept, cands[i].eq);
  if (verbose_above(env, 7)) {
    Logger_log(TesselEnv_logger(env), "Removing loops, after re-traversing bottom-up:\n");
    dump_candidates(self, cands);
  }

  if (verbose_above(env, 6))
    Logger_log(TesselEnv_logger(env), "\nSexpInliner: re-introduced equals are:\n");
  for (node_ptr r : reintro) {
    if (verbose_above(env, 6))
      Logger_nlog(TesselEnv_logger(env), TesselEnv_wff_printer(env), "%N\n", r);
    // Conjoined before the final substitution, so that the kept equalities are applied to these
    // conjuncts as well.
    e = ExprMgr_and(em, e, r);
  }
  if (verbose_above(env, 7))
    Logger_nlog(TesselEnv_logger(env), TesselEnv_wff_printer(env),
                "\nSexpInliner: before inlining (after re-introduction):\n%N", e);
  bool pass_changed = false;
  node_ptr res = substitute(self, e, m, inv, pass_changed);
  changed = pass_changed;
  free_assoc(m);
  free_assoc(inv);
  return res;
}

bool limit_allows(const SexpInliner* self, std::uint64_t passes) {
  // passes counts the finished ones, including the first. A limit of 2 therefore lets the loop run
  // three passes, and a limit of 0 sets no bound.
  return self->fixpoint_limit == 0 || passes < self->fixpoint_limit + 1;
}

} // namespace

// ---- The inliner -----------------------------------------------------------------

SexpInliner::SexpInliner(SymbTable_ptr table, std::uint64_t limit)
    : EnvObject(SymbTable_get_environment(table)), st(table), fixpoint_limit(limit) {
  var2expr = new_assoc();
  var2invar = new_assoc();
  hash_timed2leaves = new_assoc();
  hash_subst = new_assoc();
  hash_extract_equals_invars = new_assoc();
  hash_is_expr_deterministic = new_assoc();
}

SexpInliner::~SexpInliner() {
  free_assoc(var2expr);
  free_assoc(var2invar);
  Set_ReleaseSet(invars);
  Set_ReleaseSet(blacklist);
  free_assoc(hash_timed2leaves);
  free_assoc(hash_subst);
  free_assoc(hash_extract_equals_invars);
  free_assoc(hash_is_expr_deterministic);
}

// The object deletes itself, so it has to come from new, as it does in SexpInliner_create.
void SexpInliner::finalize(void*) {
  delete this;
}

SexpInliner_ptr SexpInliner_create(SymbTable_ptr st, std::uint64_t fixpoint_limit) {
  return new SexpInliner(st, fixpoint_limit);
}

SexpInliner_ptr SexpInliner_copy(const SexpInliner* self) {
  SexpInliner_ptr c = new SexpInliner(self->st, self->fixpoint_limit);
  // The constructor has already made empty tables, which would leak if they were simply
  // overwritten by the copies. The memos are not copied and start empty, as they can be worked out
  // again.
  free_assoc(c->var2expr);
  free_assoc(c->var2invar);
  c->var2expr = copy_assoc(self->var2expr);
  c->var2invar = copy_assoc(self->var2invar);
  c->invars = Set_Copy(self->invars);
  c->blacklist = Set_Copy(self->blacklist);
  return c;
}

void SexpInliner_destroy(SexpInliner_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

SymbTable_ptr SexpInliner_get_symb_table(const SexpInliner* self) {
  return self->st;
}
// The inliner's own table, not a copy; it is freed with the inliner and must not be freed by the
// caller.
hash_ptr SexpInliner_get_var2expr_hash(const SexpInliner* self) {
  return self->var2expr;
}
hash_ptr SexpInliner_get_var2invar_hash(const SexpInliner* self) {
  return self->var2invar;
}

bool SexpInliner_force_equivalence(SexpInliner_ptr self, node_ptr var, node_ptr expr) {
  expr = time_to_leaves(self, expr, TIME_CURRENT);
  // Refused when the value may be a set or contains the variable itself, since such a substitution
  // would be ambiguous or never settle. The variable is used as the key just as given, so it must
  // already be in the form the normalised expression uses.
  if (!is_acceptable(self, expr) || depends_on(self->st, expr, var)) return false;
  insert_assoc(self->var2expr, var, expr);
  // Results memoised without this equivalence would hide it: a node marked as unchanged is not
  // walked again.
  clear_assoc(self->hash_subst);
  if (verbose_above(self->environment, 6))
    Logger_nlog(TesselEnv_logger(self->environment), TesselEnv_wff_printer(self->environment),
                "SexpInliner: accepted user-provided equivalence '%N ==> %N'\n", var, expr);
  return true;
}

bool SexpInliner_force_equivalences(SexpInliner_ptr self, Set_t equivs) {
  bool res = false;
  for (Set_Iterator_t it = Set_GetFirstIter(equivs); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr pair = Set_GetMember(equivs, it);
    // Each pair is tried even after a refusal, and the answer is true when at least one was
    // accepted.
    if (SexpInliner_force_equivalence(self, car(pair), cdr(pair))) res = true;
  }
  return res;
}

bool SexpInliner_force_invariant(SexpInliner_ptr self, node_ptr var, node_ptr expr) {
  ExprMgr_ptr em = TesselEnv_exprs(self->environment);
  expr = time_to_leaves(self, expr, TIME_CURRENT);
  if (!is_acceptable(self, expr) || depends_on(self->st, expr, var)) return false;
  node_ptr old = find_assoc(self->var2invar, var);
  // The same value given again changes nothing and is reported as not accepted.
  if (old == expr) return false;
  node_ptr conj = ExprMgr_and_nil(em, old, expr);
  insert_assoc(self->var2invar, var, conj);
  self->invars = Set_AddMember(self->invars, ExprMgr_equal(em, var, conj, self->st));
  clear_assoc(self->hash_subst);
  if (verbose_above(self->environment, 6))
    Logger_nlog(TesselEnv_logger(self->environment), TesselEnv_wff_printer(self->environment),
                "SexpInliner: accepted invariant '%N ==> %N'\n", var, conj);
  return true;
}

bool SexpInliner_force_invariants(SexpInliner_ptr self, Set_t invars) {
  bool res = false;
  for (Set_Iterator_t it = Set_GetFirstIter(invars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr pair = Set_GetMember(invars, it);
    if (SexpInliner_force_invariant(self, car(pair), cdr(pair))) res = true;
  }
  return res;
}

// Only learn_equality reads the blacklist, so a name on it has no effect on the facts the caller
// forces.
void SexpInliner_blacklist_name(SexpInliner_ptr self, node_ptr var) {
  self->blacklist = Set_AddMember(self->blacklist, var);
  clear_assoc(self->hash_subst);
}

void SexpInliner_clear_equivalences(SexpInliner_ptr self) {
  clear_assoc(self->var2expr);
  // The memo still holds results made with the equivalences just removed, so it has to go with
  // them.
  clear_assoc(self->hash_subst);
}

void SexpInliner_clear_invariants(SexpInliner_ptr self) {
  clear_assoc(self->var2invar);
  Set_ReleaseSet(self->invars);
  self->invars = nullptr;
  clear_assoc(self->hash_subst);
}

void SexpInliner_clear_blacklist(SexpInliner_ptr self) {
  Set_ReleaseSet(self->blacklist);
  self->blacklist = nullptr;
  clear_assoc(self->hash_subst);
}

InlineRes_ptr SexpInliner_inline(SexpInliner_ptr self, node_ptr expr, bool* changed) {
  TesselEnv_ptr env = self->environment;
  if (verbose_above(env, 5))
    Logger_log(TesselEnv_logger(env), "SexpInliner: Applying inlining...\n");
  // What the memos learned or substituted in an earlier call belongs to that
  // call's equalities: a hit on it now would drop an equality from the
  // result, or substitute one this expression does not imply.
  clear_assoc(self->hash_extract_equals_invars);
  clear_assoc(self->hash_subst);

  // Normalised once, before the loop: from here on variables carry their time directly and can be
  // compared as nodes.
  node_ptr cur = time_to_leaves(self, expr, TIME_CURRENT);
  Learned learned;
  Set_t kept = nullptr;
  std::uint64_t passes = 0;
  // Substitution can expose new equalities, hence the repetition. For x = 3 & y = x + 1, the first
  // pass learns both and leaves TRUE; the second finds nothing more to change and ends the loop.
  for (;;) {
    ++passes;
    node_ptr e = learn(self, learned, cur);
    if (verbose_above(env, 7))
      Logger_nlog(TesselEnv_logger(env), TesselEnv_wff_printer(env),
                  "\nSexpInliner: before inlining (before re-introduction):\n%N", e);
    bool substituted = false;
    node_ptr next = reintroduce_and_substitute(self, learned, e, kept, substituted);
    // A pass changed the expression when it gives another node (results are
    // hash-consed): a substitution into a re-introduced equality that gives
    // back the same conjunct is no change.
    const bool pass_changed = next != cur;
    if (pass_changed && changed != nullptr) *changed = true;
    cur = next;
    if (!pass_changed || !limit_allows(self, passes)) break;
  }

  if (verbose_above(env, 7)) {
    Logger_nlog(TesselEnv_logger(env), TesselEnv_wff_printer(env),
                "\nSexpInliner: Inlined expression was:\n%N\nSexpInliner: After inlining "
                "is:\n%N\nSexpInliner: Kept equalities are:\n",
                expr, cur);
    for (Set_Iterator_t it = Set_GetFirstIter(kept); !Set_IsEndIter(it); it = Set_GetNextIter(it))
      Logger_nlog(TesselEnv_logger(env), TesselEnv_wff_printer(env), "%N\n",
                  Set_GetMember(kept, it));
    Logger_log(TesselEnv_logger(env), "\nSexpInliner: Extracted invariants are:\n");
    for (Set_Iterator_t it = Set_GetFirstIter(learned.invars); !Set_IsEndIter(it);
         it = Set_GetNextIter(it))
      Logger_nlog(TesselEnv_logger(env), TesselEnv_wff_printer(env), "%N\n",
                  Set_GetMember(learned.invars, it));
  }

  InlineRes_ptr res = new InlineRes(env, expr);
  res->inlined = cur;
  // The result takes over the set and releases it in its destructor, so it is not released here.
  res->equivs = kept;
  // The copy is what Set_Union may change, so the set in learned, released on return, and the
  // inliner's own invars both stay as they are.
  res->invars = Set_Union(Set_Copy(learned.invars), self->invars);
  return res;
}

node_ptr SexpInliner_inline_no_learning(SexpInliner_ptr self, node_ptr expr, bool* changed) {
  TesselEnv_ptr env = self->environment;
  if (changed != nullptr) *changed = false;
  if (verbose_above(env, 5))
    Logger_log(TesselEnv_logger(env), "\nSexpInliner: Applying inlining (no learning)...\n");
  // Entries made by SexpInliner_inline hold learned substitutions.
  clear_assoc(self->hash_subst);
  node_ptr cur = time_to_leaves(self, expr, TIME_CURRENT);
  std::uint64_t passes = 0;
  for (;;) {
    ++passes;
    bool substituted = false;
    // Without the pass tables only forced facts apply. The loop is still needed for chains: with x
    // ==> y + 1 and y ==> z forced, x > 0 becomes y + 1 > 0 in the first pass and z + 1 > 0 in the
    // second.
    node_ptr next = substitute(self, cur, nullptr, nullptr, substituted);
    const bool pass_changed = next != cur;
    cur = next;
    if (verbose_above(env, 6))
      Logger_log(TesselEnv_logger(env), "SexpInliner: Done inlining iteration...\n");
    if (pass_changed && changed != nullptr) *changed = true;
    if (!pass_changed || !limit_allows(self, passes)) break;
  }
  if (verbose_above(env, 7))
    Logger_nlog(TesselEnv_logger(env), TesselEnv_wff_printer(env),
                "\nSexpInliner: Inlined expression was:\n%N\nSexpInliner: After inlining is:\n%N\n",
                expr, cur);
  return cur;
}

// ---- Results -----------------------------------------------------------------------

InlineRes::InlineRes(TesselEnv_ptr env, node_ptr o) : EnvObject(env), orig(o) {}

InlineRes::~InlineRes() {
  Set_ReleaseSet(equivs);
  Set_ReleaseSet(invars);
}

void InlineRes::finalize(void*) {
  delete this;
}

namespace {

// Starts from TRUE, so an empty set gives TRUE, the neutral value of a conjunction.
node_ptr conjoin_set(const InlineRes* self, Set_t set) {
  ExprMgr_ptr em = TesselEnv_exprs(self->environment);
  node_ptr r = ExprMgr_true(em);
  for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it))
    r = ExprMgr_and_nil(em, r, Set_GetMember(set, it));
  return r;
}

// The conjuncts of a right-nested AND chain.
void conjuncts(node_ptr e, std::vector<node_ptr>& out) {
  while (e != Nil && node_get_type(e) == AND) {
    out.push_back(car(e));
    e = cdr(e);
  }
  if (e != Nil) out.push_back(e);
}

} // namespace

// Nil stands for no constraint and is answered as TRUE, so that callers can put the result
// straight into a conjunction.
node_ptr InlineRes_get_original_expr(const InlineRes* self) {
  return self->orig != Nil ? self->orig : ExprMgr_true(TesselEnv_exprs(self->environment));
}

node_ptr InlineRes_get_inlined_expr(const InlineRes* self) {
  return self->inlined != Nil ? self->inlined : ExprMgr_true(TesselEnv_exprs(self->environment));
}

// The set still belongs to the result. Since changing an unfrozen set alters it in place, a caller
// who wants to modify or keep it must take a Set_Copy.
Set_t InlineRes_get_equivalences(const InlineRes* self) {
  return self->equivs;
}

Set_t InlineRes_get_invariants(const InlineRes* self) {
  return self->invars;
}

node_ptr InlineRes_get_equivalences_expr(const InlineRes* self) {
  return conjoin_set(self, self->equivs);
}

node_ptr InlineRes_get_invariant_expr(const InlineRes* self) {
  return conjoin_set(self, self->invars);
}

// The inlined expression alone is weaker than the original, because the learned equalities in it
// became constants; this puts them back. For x = 3 & y > x the parts are y > 3 and x = 3, and the
// result is their conjunction.
node_ptr InlineRes_get_result(const InlineRes* self) {
  ExprMgr_ptr em = TesselEnv_exprs(self->environment);
  return ExprMgr_and(
      em, InlineRes_get_inlined_expr(self),
      ExprMgr_and(em, InlineRes_get_equivalences_expr(self), InlineRes_get_invariant_expr(self)));
}

node_ptr InlineRes_get_result_unique(const InlineRes* self) {
  ExprMgr_ptr em = TesselEnv_exprs(self->environment);
  std::vector<node_ptr> parts;
  conjuncts(InlineRes_get_equivalences_expr(self), parts);
  conjuncts(InlineRes_get_invariant_expr(self), parts);
  // Ordered by node address, with std::less because plain < on unrelated pointers has no
  // guaranteed order. The order does not follow the content of the expressions and may differ
  // between runs.
  std::sort(parts.begin(), parts.end(), std::less<node_ptr>());
  node_ptr r = ExprMgr_true(em);
  for (node_ptr p : parts)
    r = ExprMgr_and(em, r, p);
  return ExprMgr_and(em, InlineRes_get_inlined_expr(self), r);
}

void InlineRes_destroy(InlineRes_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}
