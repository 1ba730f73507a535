// LTL simplification for the SONF printers: the SB00/EH00 rewriting rules,
// the propagation of equalities through conjunctions and the split of a
// formula into its initial, invariant, transition and LTL parts.
//
// Entry points LTL_rewrite_SB00_EH00, LTL_simplify_and_equal and
// LTL_extract_invar_trans. The rules follow the rule sets of Somenzi and
// Bloem (2000) and Etessami and Holzmann (2000); a rule fires only on a node
// whose children are already stable, and the outer loop repeats the pass.
// The walks recurse over the formula: LTL properties are small trees.
#include "caldra/core/sugar/sugarLTLRewrite.h"

#include "caldra/core/sugar/sugarNormalize.h"
#include "tessel/core/compile/symb_table/ResolveSymbol.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/compile/symb_table/SymbType.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/wff/lr/MasterLogicRecognizer.h"

#include <vector>

namespace {

// The passes detect a stable formula by comparing pointers (g == f, np == p), which counts on
// equal kinds and operands giving back the same node. Nodes built in this file all go through
// here; one made another way could break those comparisons.
node_ptr mk(NodeMgr_ptr nodes, int kind, node_ptr l, node_ptr r = Nil) {
  return NodeMgr_find_node(nodes, kind, l, r);
}
node_ptr mkTrue(NodeMgr_ptr nodes) {
  return mk(nodes, TRUEEXP, Nil);
}
node_ptr mkFalse(NodeMgr_ptr nodes) {
  return mk(nodes, FALSEEXP, Nil);
}

// The numbers 1 and 0 count as TRUE and FALSE, so the constant rules fire on both spellings. Nil
// is neither.
bool isTrue(node_ptr e) {
  return e != Nil &&
         (node_get_type(e) == TRUEEXP || (node_get_type(e) == NUMBER && node_get_int(e) == 1));
}
bool isFalse(node_ptr e) {
  return e != Nil &&
         (node_get_type(e) == FALSEEXP || (node_get_type(e) == NUMBER && node_get_int(e) == 0));
}
bool isKind(node_ptr e, int kind) {
  return e != Nil && node_get_type(e) == kind;
}
// Sees only x against NOT x, by pointer. The constructors find deeper contradictions with
// LTL_implies on an LTL_dual.
bool complementary(node_ptr a, node_ptr b) {
  return (isKind(a, NOT) && car(a) == b) || (isKind(b, NOT) && car(b) == a);
}

// Nodes returned as they are by the passes.
bool isLeaf(node_ptr e) {
  // Reads the type at once, so callers test for Nil first. ARRAY, DOT and BIT do have operands but
  // count as leaves, so that no pass rewrites the inside of a name.
  switch (node_get_type(e)) {
  case FAILURE:
  case ARRAY:
  case FALSEEXP:
  case TRUEEXP:
  case ATOM:
  case NUMBER:
  case NUMBER_BIG:
  case DOT:
  case BIT:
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
bool isIdentifier(node_ptr e) {
  switch (node_get_type(e)) {
  case ARRAY:
  case ATOM:
  case DOT:
  case BIT:
    return true;
  default:
    return false;
  }
}

TesselEnv_ptr envOf(NodeMgr_ptr nodes) {
  return NodeMgr_get_environment(nodes);
}

// G F h and F G h.
bool isGF(node_ptr f) {
  // Dropping a finite prefix of a trace changes the truth of neither G F h nor F G h. The rules
  // below depend on this when they pull such a formula out of X, F or G.
  return LTL_is_globally(f) && LTL_is_eventually(LTL_globally_body(f));
}
bool isFG(node_ptr f) {
  return LTL_is_eventually(f) && LTL_is_globally(LTL_eventually_body(f));
}
bool isGForFG(node_ptr f) {
  return isGF(f) || isFG(f);
}

} // namespace

// --- Views and tests ---

bool LTL_is_globally(node_ptr f) {
  // G h has two spellings, OP_GLOBAL h and FALSE RELEASES h, and LTL_dual produces the second.
  // Code that tests for OP_GLOBAL alone would miss it.
  return isKind(f, OP_GLOBAL) || (isKind(f, RELEASES) && isFalse(car(f)));
}
bool LTL_is_eventually(node_ptr f) {
  return isKind(f, OP_FUTURE) || (isKind(f, UNTIL) && isTrue(car(f)));
}
// Call this only once LTL_is_globally has held: any kind other than OP_GLOBAL is taken for a
// RELEASES and gives its second operand. LTL_eventually_body has the same precondition with
// LTL_is_eventually.
node_ptr LTL_globally_body(node_ptr f) {
  return node_get_type(f) == OP_GLOBAL ? car(f) : cdr(f);
}
node_ptr LTL_eventually_body(node_ptr f) {
  return node_get_type(f) == OP_FUTURE ? car(f) : cdr(f);
}

// Falls back to a structural comparison when the pointers differ, so two separately built but
// identical trees still match.
bool LTL_equal(node_ptr a, node_ptr b) {
  if (a == b) return true;
  if (a == Nil || b == Nil || node_get_type(a) != node_get_type(b)) return false;
  switch (node_get_type(a)) {
  case ATOM:
    return car(a) == car(b);
  case NUMBER:
    return node_get_int(a) == node_get_int(b);
  case FAILURE:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
    // Two distinct nodes of these kinds are never compared by content, so false means that
    // equality was not shown, not that the values differ.
    return false;
  default:
    return LTL_equal(car(a), car(b)) && LTL_equal(cdr(a), cdr(b));
  }
}

// Builds the negation by pushing it down to the names. For p U (q -> r) the UNTIL becomes a
// RELEASES over the duals of both operands, which gives !p R (q & !r).
node_ptr LTL_dual(NodeMgr_ptr nodes, node_ptr f) {
  switch (node_get_type(f)) {
  case ARRAY:
  case ATOM:
  case DOT:
  case BIT:
    return mk(nodes, NOT, f);
  case FALSEEXP:
    return mkTrue(nodes);
  case TRUEEXP:
    return mkFalse(nodes);
  case IMPLIES:
    // The negation of a -> b is a & !b, so the left operand is kept as it is. The IFF case also
    // negates one side only, since negating both would give back the same formula.
    return mk(nodes, AND, car(f), LTL_dual(nodes, cdr(f)));
  case IFF:
    return mk(nodes, IFF, car(f), LTL_dual(nodes, cdr(f)));
  case OR:
    return mk(nodes, AND, LTL_dual(nodes, car(f)), LTL_dual(nodes, cdr(f)));
  case AND:
    return mk(nodes, OR, LTL_dual(nodes, car(f)), LTL_dual(nodes, cdr(f)));
  case NOT:
    return car(f);
  case UNTIL:
    return mk(nodes, RELEASES, LTL_dual(nodes, car(f)), LTL_dual(nodes, cdr(f)));
  case RELEASES:
    return mk(nodes, UNTIL, LTL_dual(nodes, car(f)), LTL_dual(nodes, cdr(f)));
  case OP_NEXT:
  case PSL_X:
    return mk(nodes, OP_NEXT, LTL_dual(nodes, car(f)));
  case OP_GLOBAL:
    // F is built as TRUE UNTIL and, below, G as FALSE RELEASES. The view functions recognize both,
    // so later rules still apply to the result.
    return mk(nodes, UNTIL, mkTrue(nodes), LTL_dual(nodes, car(f)));
  case OP_FUTURE:
    return mk(nodes, RELEASES, mkFalse(nodes), LTL_dual(nodes, car(f)));
  case EQUAL:
    return mk(nodes, NOTEQUAL, car(f), cdr(f));
  case NOTEQUAL:
    return mk(nodes, EQUAL, car(f), cdr(f));
  case NEXT:
    return mk(nodes, NEXT, LTL_dual(nodes, car(f)));
  default:
    StreamMgr_print_error(TesselEnv_streams(envOf(nodes)), "-- %s: Unknown node type: %d\n",
                          "LTL_dual", node_get_type(f));
    // An operator with no known dual is wrapped in NOT after the message, so the result is still a
    // negation of f.
    return mk(nodes, NOT, f);
  }
}

namespace {

// Pure eventuality (eventually = true) or pure universality.
bool pure(NodeMgr_ptr nodes, node_ptr f, bool eventually) {
  // A true answer lets the rules replace a U b by b (eventuality) or a R b by b (universality).
  // The test is syntactic, and false only leaves the formula alone. For G F p as an eventuality,
  // OP_GLOBAL passes the question to F p, which answers true.
  auto same = [&](node_ptr x) { return pure(nodes, x, eventually); };
  auto other = [&](node_ptr x) { return pure(nodes, x, !eventually); };
  switch (node_get_type(f)) {
  case ARRAY:
  case ATOM:
  case DOT:
  case BIT:
    return false;
  case TRUEEXP:
  case FALSEEXP:
    return true;
  case OP_FUTURE:
    return eventually || same(car(f));
  case OP_GLOBAL:
    return !eventually || same(car(f));
  case OP_NEXT:
    return same(car(f));
  case OR:
  case AND:
    return same(car(f)) && same(cdr(f));
  case UNTIL:
    if (eventually && isTrue(car(f))) return true;
    return same(car(f)) && same(cdr(f));
  case RELEASES:
    if (!eventually && isFalse(car(f))) return true;
    return same(car(f)) && same(cdr(f));
  case IMPLIES:
    // Negation turns an eventuality into a universality and back, so the antecedent is tested for
    // the opposite class, as is the operand of NOT.
    return other(car(f)) && same(cdr(f));
  case IFF:
    // Each side of an IFF occurs both plain and negated once it is split into two implications, so
    // each side must belong to both classes.
    return other(car(f)) && same(cdr(f)) && same(car(f)) && other(cdr(f));
  case NOT:
    return other(car(f));
  case EQUAL:
  case NOTEQUAL:
    return same(car(f)) && same(cdr(f));
  default:
    StreamMgr_print_output(TesselEnv_streams(envOf(nodes)), "-- %s: Unexpected operator %d\n",
                           eventually ? "LTL_pef" : "LTL_puf", node_get_type(f));
    return false;
  }
}

} // namespace

bool LTL_pef(NodeMgr_ptr nodes, node_ptr f) {
  return pure(nodes, f, true);
}
bool LTL_puf(NodeMgr_ptr nodes, node_ptr f) {
  return pure(nodes, f, false);
}

namespace {

// A sound but incomplete proof search: true means that a implies b, false only that no case showed
// it. The recursion goes through LTL_implies, so subproofs share its cache. For G p and F p, the
// body p is tried against F p, then p against p, which succeeds.
bool impliesUncached(NodeMgr_ptr nodes, node_ptr a, node_ptr b) {
  auto imp = [&](node_ptr x, node_ptr y) { return LTL_implies(nodes, x, y); };
  auto dual = [&](node_ptr x) { return LTL_dual(nodes, x); };
  const int ka = node_get_type(a), kb = node_get_type(b);
  if (LTL_equal(a, b)) return true;
  if (isTrue(b) || isFalse(a)) return true;
  if (kb == AND && imp(a, car(b)) && imp(a, cdr(b))) return true;
  // A conjunction on the left or a disjunction on the right needs only one operand to succeed. A
  // conjunction on the right or a disjunction on the left needs both.
  if (ka == AND && (imp(car(a), b) || imp(cdr(a), b))) return true;
  if (kb == OR && (imp(a, car(b)) || imp(a, cdr(b)))) return true;
  if (kb == IMPLIES && (imp(a, dual(car(b))) || imp(a, cdr(b)))) return true;
  if (ka == OR && imp(car(a), b) && imp(cdr(a), b)) return true;
  if (ka == IMPLIES && imp(dual(car(a)), b) && imp(cdr(a), b)) return true;
  if (LTL_is_globally(a) && imp(LTL_globally_body(a), b)) return true;
  if (LTL_is_globally(a) && LTL_is_globally(b) && imp(LTL_globally_body(a), LTL_globally_body(b)))
    return true;
  if (LTL_is_eventually(b) && imp(a, LTL_eventually_body(b))) return true;
  if (LTL_is_eventually(a) && LTL_is_eventually(b) &&
      imp(LTL_eventually_body(a), LTL_eventually_body(b)))
    return true;
  if (kb == UNTIL && imp(a, cdr(b))) return true;
  if (ka == RELEASES && imp(cdr(a), b)) return true;
  // Where an UNTIL holds, one of its operands holds at the current state, so b follows if both
  // operands imply it.
  if (ka == UNTIL && imp(car(a), b) && imp(cdr(a), b)) return true;
  // If both operands of the RELEASES hold now, it is released at once and nothing is asked of
  // later states.
  if (kb == RELEASES && imp(a, car(b)) && imp(a, cdr(b))) return true;
  if (ka == UNTIL && kb == UNTIL && imp(car(a), car(b)) && imp(cdr(a), cdr(b))) return true;
  if (ka == RELEASES && kb == RELEASES && imp(car(a), car(b)) && imp(cdr(a), cdr(b))) return true;
  // Splitting the IFF into two implications lets the AND and IMPLIES cases above work on it.
  if (ka == IFF)
    return imp(
        mk(nodes, AND, mk(nodes, IMPLIES, car(a), cdr(a)), mk(nodes, IMPLIES, cdr(a), car(a))), b);
  // Contraposition: LTL_dual strips each NOT, so the question whether !p implies !q becomes
  // whether q implies p.
  if (ka == NOT && kb == NOT) return imp(dual(b), dual(a));
  if (kb == IFF)
    return imp(
        a, mk(nodes, AND, mk(nodes, IMPLIES, car(b), cdr(b)), mk(nodes, IMPLIES, cdr(b), car(b))));
  return false;
}

} // namespace

bool LTL_implies(NodeMgr_ptr nodes, node_ptr a, node_ptr b) {
  if (a == Nil || b == Nil) return false;
  // The cache of the package's start-up: CONS(a, b) -> 1 when a implies b,
  // 2 when it does not (removed with the nodes at a reset).
  TesselEnv_ptr env = envOf(nodes);
  // The key is ordered: CONS(a, b) and CONS(b, a) hold the answers to two different questions.
  node_ptr key = mk(nodes, CONS, a, b);
  node_ptr known = static_cast<node_ptr>(sugar_memoized(env, SB00_EH00_IMPLIES_HASH, key));
  if (known != Nil) return NODE_TO_INT(known) == 1;
  const bool answer = impliesUncached(nodes, a, b);
  // Both answers need a code other than Nil, because Nil from the lookup above means that nothing
  // is cached yet.
  sugar_memoize(env, SB00_EH00_IMPLIES_HASH, key, NODE_FROM_INT(answer ? 1 : 2));
  return answer;
}

// --- Simplifying constructors ---

node_ptr LTL_make_and(NodeMgr_ptr nodes, node_ptr a, node_ptr b, bool* changed,
                      bool contradiction) {
  // The constructors only ever set *changed and never clear it, so the caller must initialize the
  // flag and may pass the same one to several calls.
  auto done = [&](node_ptr r) {
    *changed = true;
    return r;
  };
  if (a == b) return done(a);
  if (complementary(a, b)) return done(mkFalse(nodes));
  if (isTrue(a)) return done(b);
  if (isFalse(a)) return done(mkFalse(nodes));
  if (isTrue(b)) return done(a);
  if (isFalse(b)) return done(mkFalse(nodes));
  // When one operand implies the other, the stronger one is the whole conjunction: G p & p gives G
  // p.
  if (LTL_implies(nodes, a, b)) return done(a);
  if (LTL_implies(nodes, b, a)) return done(b);
  // Looks for operands that exclude each other without being x and NOT x. For G p & F !p, the dual
  // of F !p is FALSE R p, which G p implies, so the result is FALSE. The equality pass turns this
  // search off.
  if (contradiction &&
      (LTL_implies(nodes, a, LTL_dual(nodes, b)) || LTL_implies(nodes, b, LTL_dual(nodes, a))))
    return done(mkFalse(nodes));
  return mk(nodes, AND, a, b);
}

node_ptr LTL_make_or(NodeMgr_ptr nodes, node_ptr a, node_ptr b, bool* changed) {
  auto done = [&](node_ptr r) {
    *changed = true;
    return r;
  };
  if (a == b) return done(a);
  if (complementary(a, b) || isTrue(a)) return done(mkTrue(nodes));
  if (isFalse(a)) return done(b);
  if (isTrue(b)) return done(mkTrue(nodes));
  if (isFalse(b)) return done(a);
  // The mirror image of the conjunction: here the weaker operand is kept, so G p | p gives p.
  if (LTL_implies(nodes, a, b)) return done(b);
  if (LTL_implies(nodes, b, a)) return done(a);
  // If the negation of one operand implies the other, one of the two holds in every case. For F p
  // | G !p, the dual of G !p is TRUE U p, which implies F p, so the result is TRUE.
  if (LTL_implies(nodes, LTL_dual(nodes, b), a) || LTL_implies(nodes, LTL_dual(nodes, a), b))
    return done(mkTrue(nodes));
  return mk(nodes, OR, a, b);
}

// Removes a double negation and flips constants but does not push the NOT inwards; LTL_dual does
// that.
node_ptr LTL_make_not(NodeMgr_ptr nodes, node_ptr a, bool* changed) {
  if (isTrue(a) || isFalse(a) || isKind(a, NOT)) *changed = true;
  if (isTrue(a)) return mkFalse(nodes);
  if (isFalse(a)) return mkTrue(nodes);
  if (isKind(a, NOT)) return car(a);
  return mk(nodes, NOT, a);
}

node_ptr LTL_make_implies(NodeMgr_ptr nodes, node_ptr a, node_ptr b, bool* changed) {
  auto done = [&](node_ptr r) {
    *changed = true;
    return r;
  };
  if (a == b) return done(mkTrue(nodes));
  // Both !b -> b and a -> !a reduce to their consequent, which is why this line and the next
  // return b.
  if (isKind(a, NOT) && car(a) == b) return done(b);
  if (isKind(b, NOT) && car(b) == a) return done(b);
  if (isTrue(b) || isFalse(a)) return done(mkTrue(nodes));
  if (isFalse(b)) return done(isKind(a, NOT) ? car(a) : LTL_make_not(nodes, a, changed));
  return mk(nodes, IMPLIES, a, b);
}

node_ptr LTL_make_iff(NodeMgr_ptr nodes, node_ptr a, node_ptr b, bool* changed) {
  auto done = [&](node_ptr r) {
    *changed = true;
    return r;
  };
  if (a == b) return done(mkTrue(nodes));
  if (complementary(a, b)) return done(mkFalse(nodes));
  if (isTrue(b)) return done(a);
  if (isTrue(a)) return done(b);
  if (isFalse(b)) return done(LTL_make_not(nodes, a, changed));
  if (isFalse(a)) return done(LTL_make_not(nodes, b, changed));
  return mk(nodes, IFF, a, b);
}

// --- Equality propagation ---

namespace {

// Uses an equality that must hold in a conjunction to simplify the other conjuncts. With x = 1 & x
// = 2, substituting x = 2 turns x = 1 into FALSE, and the whole conjunction follows.
class EqualityPropagation {
public:
  explicit EqualityPropagation(SymbTable_ptr st)
      : st_(st), nodes_(TesselEnv_nodes(SymbTable_get_environment(st))) {}

  node_ptr step(node_ptr f, bool* changed) {
    *changed = false;
    if (f == Nil) return Nil;
    if (isLeaf(f)) return f;
    node_ptr p = f;
    if (node_get_type(f) == AND) {
      std::vector<node_ptr> eqs;
      collectEqualities(f, eqs);
      for (node_ptr e : eqs) {
        // An equality is used only if one side is a constant or neither side is a variable. One
        // between two variables, such as x = y, is passed over.
        if (!(isConstant(car(e)) || isConstant(cdr(e)) ||
              (!isVariable(car(e)) && !isVariable(cdr(e)))))
          continue;
        node_ptr v = evaluate(e);
        bool c = false;
        if (isFalse(v)) {
          *changed = true;
          return mkFalse(nodes_);
        }
        if (isTrue(v)) {
          // An equality that is always true can go, so the substituted formula stands without it.
          p = aux(p, e, &c);
          *changed = true;
        } else {
          // The substitution replaces e itself by TRUE, so e has to be conjoined again or its
          // constraint would be lost.
          node_ptr np = LTL_make_and(nodes_, e, aux(p, e, &c), &c, false);
          if (np != p) *changed = true;
          p = np;
        }
      }
      // Putting each equality back in front reorders the conjunction on the way. For x = 1 & y =
      // 2, handling y = 2 first gives y = 2 & x = 1, and handling x = 1 then restores the input.
      // Without this reset the round trip would be reported as a change.
      if (p == f) *changed = false;
      if (isLeaf(p)) return p;
    }
    // The operands are visited too, so conjunctions below other operators get their own
    // propagation. The kind comes from p, which may no longer be an AND.
    bool cl = false, cr = false;
    node_ptr l = step(car(p), &cl);
    node_ptr r = step(cdr(p), &cr);
    if (cl || cr) *changed = true;
    return mk(nodes_, node_get_type(p), l, r);
  }

private:
  SymbTable_ptr st_;
  NodeMgr_ptr nodes_;

  // The EQUAL conjuncts of the conjunction tree, the last found first.
  void collectEqualities(node_ptr f, std::vector<node_ptr>& out) {
    // Only AND nodes are opened, so each equality found must hold wherever f does. One under an OR
    // or a temporal operator is not collected, since it need not hold there.
    std::vector<node_ptr> todo{f};
    std::vector<node_ptr> found;
    while (!todo.empty()) {
      node_ptr x = todo.back();
      todo.pop_back();
      if (isKind(x, AND)) {
        todo.push_back(cdr(x));
        todo.push_back(car(x));
      } else if (isKind(x, EQUAL)) {
        found.push_back(x);
      }
    }
    out.assign(found.rbegin(), found.rend());
  }

  ResolveSymbol_ptr resolve(node_ptr s) { return SymbTable_resolve_symbol(st_, s, Nil); }
  node_ptr resolvedName(node_ptr s) {
    if (!isIdentifier(s)) return s;
    ResolveSymbol_ptr rs = resolve(s);
    node_ptr n = ResolveSymbol_get_resolved_name(rs);
    // A name without a resolved form stands for itself.
    return n == Nil ? s : n;
  }
  bool isVariable(node_ptr s) {
    return s != Nil && isIdentifier(s) && ResolveSymbol_is_var(resolve(s));
  }
  // A symbolic constant of the symbol table or a number: two different
  // ones never denote the same value.
  bool isConstant(node_ptr s) {
    if (s == Nil) return false;
    if (node_get_type(s) == NUMBER) return true;
    return isIdentifier(s) && ResolveSymbol_is_constant(resolve(s));
  }
  // True only for an enumeration whose value list does not contain the constant. For an unknown
  // type or one that is not an enumeration it answers false, which leaves the equality undecided.
  bool enumLacks(node_ptr var, node_ptr constant) {
    SymbType_ptr t = SymbTable_get_var_type(st_, resolvedName(var));
    if (t == nullptr || !SymbType_is_enum(t)) return false;
    node_ptr c = resolvedName(constant);
    for (node_ptr v = SymbType_get_enum_type_values(t); v != Nil; v = cdr(v))
      if (car(v) == c || LTL_equal(car(v), c)) return false;
    return true;
  }

  // The equality (EQUAL or NOTEQUAL) decided, or rebuilt.
  node_ptr evaluate(node_ptr e) {
    const bool eq = node_get_type(e) == EQUAL;
    node_ptr a = car(e), b = cdr(e);
    node_ptr yes = eq ? mkTrue(nodes_) : mkFalse(nodes_);
    node_ptr no = eq ? mkFalse(nodes_) : mkTrue(nodes_);
    if (a == b) return yes;
    // Names are resolved before the comparison, so two spellings of one constant compare equal.
    if (isConstant(a) && isConstant(b)) return resolvedName(a) == resolvedName(b) ? yes : no;
    if ((isConstant(a) && isVariable(b) && enumLacks(b, a)) ||
        (isConstant(b) && isVariable(a) && enumLacks(a, b)))
      return no;
    return mk(nodes_, node_get_type(e), a, b);
  }

  // The equality read as (term, constant); false when it is not of that form.
  bool asPair(node_ptr e, node_ptr& term, node_ptr& constant) {
    if (isConstant(cdr(e)) && !isConstant(car(e))) {
      term = car(e);
      constant = cdr(e);
      return true;
    }
    if (isConstant(car(e)) && !isConstant(cdr(e))) {
      term = cdr(e);
      constant = car(e);
      return true;
    }
    return false;
  }

  // p with the known equality e substituted.
  node_ptr aux(node_ptr p, node_ptr e, bool* changed) {
    if (p == Nil) return Nil;
    // The substitution goes through conjunctions only. Conjuncts of any other kind than EQUAL come
    // back untouched, even if they mention the term of e.
    if (node_get_type(p) == AND) {
      bool c = false;
      node_ptr l = aux(car(p), e, &c);
      node_ptr r = aux(cdr(p), e, &c);
      node_ptr res = LTL_make_and(nodes_, l, r, &c, false);
      if (c) *changed = true;
      return res;
    }
    if (node_get_type(p) != EQUAL) return p;
    if (p == e) {
      *changed = true;
      return mkTrue(nodes_);
    }
    node_ptr vp = evaluate(p), ve = evaluate(e);
    if (isFalse(vp)) return mkFalse(nodes_);
    if (isTrue(vp)) return ve;
    if (isFalse(ve)) return mkFalse(nodes_);
    if (isTrue(ve)) return vp;
    if (isVariable(car(p)) && isVariable(cdr(p))) return p;
    node_ptr tp, cp, te, ce;
    if (!asPair(p, tp, cp) || !asPair(e, te, ce)) return p;
    // The same term is tied to two constants: equal constants make p redundant, different ones
    // make the conjunction false. With e being x = 1, the conjunct x = 1 becomes TRUE and x = 2
    // becomes FALSE.
    if (resolvedName(tp) == resolvedName(te)) {
      *changed = true;
      return resolvedName(cp) == resolvedName(ce) ? mkTrue(nodes_) : mkFalse(nodes_);
    }
    // The term is written first, so 1 = x and x = 1 end up as the same node.
    return mk(nodes_, EQUAL, tp, cp);
  }
};

} // namespace

node_ptr LTL_and_equal_simplify_step(SymbTable_ptr st, node_ptr formula, bool* changed) {
  EqualityPropagation pass(st);
  return pass.step(formula, changed);
}

node_ptr LTL_simplify_and_equal(SymbTable_ptr st, node_ptr formula) {
  node_ptr f = formula;
  // One substitution can expose another, so the step repeats until it reports no change or gives
  // back the same node.
  while (true) {
    bool changed = false;
    node_ptr g = LTL_and_equal_simplify_step(st, f, &changed);
    if (g == f || !changed) return g;
    f = g;
  }
}

// --- The SB00/EH00 rewriting ---

namespace {

// One bottom-up pass of the rewriting: operands first, then the simplifying constructor for a
// Boolean node or the temporal rules for other kinds. The pass may leave work behind, which
// LTL_rewrite_SB00_EH00 picks up by calling it again.
class Sb00Eh00 {
public:
  explicit Sb00Eh00(SymbTable_ptr st)
      : st_(st), env_(SymbTable_get_environment(st)), nodes_(TesselEnv_nodes(env_)) {}

  node_ptr pass(node_ptr f, bool* changed) {
    *changed = false;
    if (f == Nil) return Nil;
    if (isLeaf(f)) return f;
    // Only the formula under the CONTEXT is rewritten; the context itself is carried over.
    if (node_get_type(f) == CONTEXT) return mk(nodes_, CONTEXT, car(f), pass(cdr(f), changed));
    if (node_ptr m = sb00_eh00_memoized(env_, f); m != Nil) return m;
    bool cl = false, cr = false;
    node_ptr l = pass(car(f), &cl);
    node_ptr r = cdr(f) == Nil ? Nil : pass(cdr(f), &cr);
    *changed = cl || cr;
    node_ptr res = Nil;
    switch (node_get_type(f)) {
    case IMPLIES:
      res = LTL_make_implies(nodes_, l, r, changed);
      break;
    case IFF:
      res = LTL_make_iff(nodes_, l, r, changed);
      break;
    case OR:
      res = LTL_make_or(nodes_, l, r, changed);
      break;
    case NOT:
      res = LTL_make_not(nodes_, l, changed);
      break;
    case AND:
      // Merging G p & G q into G (p & q) lets the constructor compare the bodies p and q directly.
      // The shape always changes here, so the flag is set even if the bodies do not simplify.
      if (LTL_is_globally(l) && LTL_is_globally(r)) {
        bool c = false;
        res = mk(nodes_, OP_GLOBAL,
                 LTL_make_and(nodes_, LTL_globally_body(l), LTL_globally_body(r), &c, true));
        *changed = true;
      } else {
        res = LTL_make_and(nodes_, l, r, changed, true);
      }
      break;
    default: {
      node_ptr rebuilt = mk(nodes_, node_get_type(f), l, r);
      bool c = false;
      rebuilt = LTL_and_equal_simplify_step(st_, rebuilt, &c);
      if (c) *changed = true;
      // If an operand or an equality changed, the node goes back without trying the rules and
      // without a cache entry of its own. A later pass meets it again with settled operands.
      if (*changed) return rebuilt;
      res = rules(rebuilt, changed);
      sb00_eh00_memoize(env_, rebuilt, res);
      return res;
    }
    }
    sb00_eh00_memoize(env_, f, res);
    return res;
  }

private:
  SymbTable_ptr st_;
  TesselEnv_ptr env_;
  NodeMgr_ptr nodes_;

  node_ptr G(node_ptr x) { return mk(nodes_, OP_GLOBAL, x); }
  node_ptr F(node_ptr x) { return mk(nodes_, OP_FUTURE, x); }
  node_ptr X(node_ptr x) { return mk(nodes_, OP_NEXT, x); }
  bool imp(node_ptr a, node_ptr b) { return LTL_implies(nodes_, a, b); }
  node_ptr dual(node_ptr a) { return LTL_dual(nodes_, a); }

  // Rules 36 and 37: a G over a conjunction (F over a disjunction) with
  // the G (F) of its operands lifted.
  node_ptr lift(node_ptr f, bool globally, bool* changed) {
    node_ptr body = globally ? LTL_globally_body(f) : LTL_eventually_body(f);
    bool c1 = false, c2 = false;
    // In G (p & G q) the second operand is itself a G, so its body q replaces it and the result is
    // G (p & q). This is valid because the outer G already demands q at every state. F over a
    // disjunction works the same way.
    node_ptr a = pass(car(body), &c1);
    node_ptr b = pass(cdr(body), &c2);
    if (c1 || c2) *changed = true;
    auto like = [&](node_ptr x) { return globally ? LTL_is_globally(x) : LTL_is_eventually(x); };
    auto bodyOf = [&](node_ptr x) {
      return globally ? LTL_globally_body(x) : LTL_eventually_body(x);
    };
    bool lifted = false;
    if (like(a)) {
      a = bodyOf(a);
      lifted = true;
    }
    if (like(b)) {
      b = bodyOf(b);
      lifted = true;
    }
    bool c = false;
    node_ptr inner =
        globally ? LTL_make_and(nodes_, a, b, &c, true) : LTL_make_or(nodes_, a, b, &c);
    if (lifted || c) *changed = true;
    return globally ? G(inner) : F(inner);
  }

  // The first matching rule wins and its result is not examined again in this call; the next pass
  // does that. The order matters: constants are handled before the implication tests, and the
  // lifting comes last.
  node_ptr rules(node_ptr f, bool* changed) {
    auto fire = [&](node_ptr r) {
      *changed = true;
      return r;
    };
    const int k = node_get_type(f);
    node_ptr a = car(f), b = cdr(f);
    if (k == OP_NEXT) {
      if (isTrue(a)) return fire(mkTrue(nodes_));
      if (isFalse(a)) return fire(mkFalse(nodes_));
      if (isFG(a) || isGF(a)) return fire(a);
      if (isKind(a, OR) || isKind(a, AND)) {
        const int op = node_get_type(a);
        // The G F or F G operand does not depend on the current position, so X is applied to the
        // other operand alone: X (p & G F q) becomes X p & G F q.
        if (isGF(cdr(a))) return fire(mk(nodes_, op, X(car(a)), cdr(a)));
        if (isGF(car(a))) return fire(mk(nodes_, op, X(cdr(a)), car(a)));
        if (isFG(cdr(a))) return fire(mk(nodes_, op, X(car(a)), cdr(a)));
        if (isFG(car(a))) return fire(mk(nodes_, op, X(cdr(a)), car(a)));
      }
    }
    // Here and in the F and G rules below, X moves outwards. A rule moving it inwards would undo
    // these and keep the outer loop from settling.
    if ((k == UNTIL || k == RELEASES) && isKind(a, OP_NEXT) && isKind(b, OP_NEXT))
      return fire(X(mk(nodes_, k, car(a), car(b))));
    if (k == UNTIL && isFalse(b)) return fire(mkFalse(nodes_));
    if (k == RELEASES && isTrue(b)) return fire(mkTrue(nodes_));
    // F FALSE and G TRUE, and their duals F TRUE and G FALSE.
    if (LTL_is_eventually(f) && (isFalse(LTL_eventually_body(f)) || isTrue(LTL_eventually_body(f))))
      return fire(LTL_eventually_body(f));
    if (LTL_is_globally(f) && (isTrue(LTL_globally_body(f)) || isFalse(LTL_globally_body(f))))
      return fire(LTL_globally_body(f));
    if (k == UNTIL) {
      // When a implies c, a U (c U d) is just c U d, as the states spent waiting under a satisfy c
      // as well.
      if (isKind(b, UNTIL) && imp(a, car(b))) return fire(b);
      if (imp(a, b)) return fire(b);
      // If a holds wherever b does not, the left side of the UNTIL is met while waiting, and only
      // F b is left. This also turns TRUE U b into F b.
      if (imp(dual(b), a)) return fire(F(b));
      if (LTL_pef(nodes_, b)) return fire(b);
    }
    if (LTL_is_eventually(f)) {
      node_ptr g = LTL_eventually_body(f);
      if (isKind(g, OP_NEXT)) return fire(X(F(car(g))));
      if (isGF(g)) return fire(g);
      if (isKind(g, AND)) {
        // F needs a single state for the whole conjunction, but the G F or F G part has the same
        // truth at all of them, so it can stand outside.
        if (isGF(cdr(g)) || isFG(cdr(g))) return fire(mk(nodes_, AND, F(car(g)), cdr(g)));
        if (isGF(car(g)) || isFG(car(g))) return fire(mk(nodes_, AND, F(cdr(g)), car(g)));
      }
      // p U q requires q at some point, and a state where q holds satisfies p U q already, so F (p
      // U q) is F q. The RELEASES rule under G is the dual.
      if (isKind(g, UNTIL)) return fire(F(cdr(g)));
    }
    if (LTL_is_globally(f)) {
      node_ptr g = LTL_globally_body(f);
      if (isKind(g, OP_NEXT)) return fire(X(G(car(g))));
      if (isFG(g)) return fire(g);
      if (isKind(g, OR)) {
        if (isGForFG(cdr(g))) return fire(mk(nodes_, OR, G(car(g)), cdr(g)));
        if (isGForFG(car(g))) return fire(mk(nodes_, OR, G(cdr(g)), car(g)));
      }
      if (isKind(g, RELEASES)) return fire(G(cdr(g)));
    }
    if (k == RELEASES) {
      // If b implies a, the RELEASES is released in its first state, so b now is enough.
      if (imp(b, a)) return fire(b);
      // If b excludes a, the release can never happen while b holds, so b must hold forever. With
      // a FALSE this turns FALSE R b into G b.
      if (imp(b, dual(a))) return fire(G(b));
      if (LTL_puf(nodes_, b)) return fire(b);
    }
    if (LTL_is_globally(f) && LTL_is_globally(LTL_globally_body(f)))
      return fire(LTL_globally_body(f));
    if (LTL_is_eventually(f) && LTL_is_eventually(LTL_eventually_body(f)))
      return fire(LTL_eventually_body(f));
    if (LTL_is_globally(f) && isKind(LTL_globally_body(f), AND)) return lift(f, true, changed);
    if (LTL_is_eventually(f) && isKind(LTL_eventually_body(f), OR)) return lift(f, false, changed);
    return f;
  }
};

} // namespace

node_ptr LTL_rewrite_SB00_EH00_aux(SymbTable_ptr st, node_ptr formula, bool* changed) {
  Sb00Eh00 rw(st);
  return rw.pass(formula, changed);
}

// Repeats the pass until nothing changes, then caches the final form under the original formula,
// so that a later lookup of it yields the finished result instead of repeating the passes.
node_ptr LTL_rewrite_SB00_EH00(SymbTable_ptr st, node_ptr formula) {
  if (formula == Nil) return Nil;
  TesselEnv_ptr env = SymbTable_get_environment(st);
  Sb00Eh00 rw(st);
  node_ptr f = formula;
  while (true) {
    bool changed = false;
    node_ptr g = rw.pass(f, &changed);
    if (!changed || g == f) {
      f = g;
      break;
    }
    f = g;
  }
  sb00_eh00_memoize(env, formula, f);
  return f;
}

// --- Extraction of the initial, invariant and transition parts ---

namespace {

// Sorts the conjuncts of a formula by where they can be enforced. In p & G q & F r with p, q and r
// propositional, p goes to init, q to invar and F r to ltl.
class Extraction {
public:
  explicit Extraction(NodeMgr_ptr nodes)
      : nodes_(nodes), lr_(TesselEnv_logic_recognizer(envOf(nodes))) {}

  void run(node_ptr f, node_ptr* ltl, node_ptr* init, node_ptr* invar, node_ptr* trans) {
    if (f == Nil) return;
    // Tested before the AND case, so a conjunction that is propositional as a whole goes to init
    // in one piece.
    if (kind(f) == LOGIC_PROPOSITIONAL) {
      *init = conj(f, *init);
      return;
    }
    if (LTL_is_globally(f)) {
      node_ptr g = LTL_globally_body(f);
      const LogicType kg = kind(g);
      // The body of a G decides its place: a propositional one holds in each state, one with a
      // next relates a state to its successor, and anything else keeps its G and stays in ltl.
      if (kg == LOGIC_NEXT) {
        propExtract(g, invar, trans);
      } else if (kg == LOGIC_PROPOSITIONAL) {
        *invar = conj(g, *invar);
      } else {
        *ltl = conj(f, *ltl);
      }
      return;
    }
    if (node_get_type(f) == AND) {
      // Each side collects its LTL remainder in a local of its own, and the two are joined in
      // their original order before being put in front of what the caller already had.
      node_ptr l1 = Nil, l2 = Nil;
      run(car(f), &l1, init, invar, trans);
      run(cdr(f), &l2, init, invar, trans);
      node_ptr l = l1 != Nil && l2 != Nil ? conj(l1, l2) : (l1 != Nil ? l1 : l2);
      if (l != Nil) *ltl = *ltl == Nil ? l : conj(l, *ltl);
      return;
    }
    *ltl = *ltl == Nil ? f : conj(f, *ltl);
  }

private:
  NodeMgr_ptr nodes_;
  MasterLogicRecognizer_ptr lr_;

  LogicType kind(node_ptr x) { return MasterLogicRecognizer_recognize(lr_, x, Nil); }
  node_ptr conj(node_ptr part, node_ptr so_far) {
    if (so_far == Nil) return part;
    bool c = false;
    // Contradictory parts collapse to FALSE here, and a part implied by another is dropped.
    return LTL_make_and(nodes_, part, so_far, &c, true);
  }

  // Turns the temporal X into the NEXT operator that transition constraints use, going down
  // through the Boolean connectives only. The Nil case covers the missing second operand of NOT.
  node_ptr nextToNextState(node_ptr c) {
    if (c == Nil) return Nil;
    switch (node_get_type(c)) {
    case OP_NEXT:
      return mk(nodes_, NEXT, car(c));
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
    case NOT:
      return mk(nodes_, node_get_type(c), nextToNextState(car(c)), nextToNextState(cdr(c)));
    default:
      return c;
    }
  }

  void propExtract(node_ptr g, node_ptr* invar, node_ptr* trans) {
    // G distributes over AND, so each conjunct of the body can be placed separately: under one G,
    // a propositional conjunct goes to invar while its neighbour goes to trans.
    std::vector<node_ptr> todo{g};
    while (!todo.empty()) {
      node_ptr c = todo.back();
      todo.pop_back();
      if (node_get_type(c) == AND) {
        todo.push_back(cdr(c));
        todo.push_back(car(c));
        continue;
      }
      const LogicType k = kind(c);
      if (k == LOGIC_NEXT) {
        *trans = conj(nextToNextState(c), *trans);
      } else if (k == LOGIC_PROPOSITIONAL) {
        *invar = conj(c, *invar);
      } else {
        StreamMgr_print_error(TesselEnv_streams(envOf(nodes_)),
                              "-- %s: unexpected type of expression\n", "Prop_extract_invar_trans");
        error_unreachable_code();
      }
    }
  }
};

} // namespace

// The four results are accumulated, not overwritten: each must be Nil or hold an earlier part on
// entry, and new conjuncts are joined to it. A Nil formula leaves them untouched.
void LTL_extract_invar_trans(NodeMgr_ptr nodes, node_ptr formula, node_ptr* ltl, node_ptr* init,
                             node_ptr* invar, node_ptr* trans) {
  Extraction x(nodes);
  x.run(formula, ltl, init, invar, trans);
}
