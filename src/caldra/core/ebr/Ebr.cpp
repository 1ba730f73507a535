// EBR-LTL to a functional module: negation normal form, the check of the EBR
// layers, past forms of the full-bounded parts, rules moving NEXT outwards,
// merged release chains, then variables and assignments for the past
// operators, a saturating step counter and the obligations.
#include "caldra/core/ebr/Ebr.h"

#include "caldra/core/aig/aig.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/compile/compile_util.h"
#include "tessel/core/compile/flattening/flattening.h"
#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/enc/bdd/BddEnc.h"
#include "tessel/core/enc/bool/BaseEnc.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/fsm/FsmBuilder.h"
#include "tessel/core/fsm/sexp/BoolSexpFsm.h"
#include "tessel/core/ltl/ltl2smv/ltl2smvHierarchy.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/compile/symb_table/SymbTable.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/PostOrderWalk.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/object.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// The bounded release: a RELEASES node and a range.
const int kBoundedReleases = 189;

// These types are leaves to the walks below. ARRAY, CASE and IFTHENELSE are among them, so such a
// term is carried along whole and its operands are not looked into.
bool is_atom(int t) {
  switch (t) {
  case FAILURE:
  case ARRAY:
  case TWODOTS:
  case FALSEEXP:
  case TRUEEXP:
  case SELF:
  case CASE:
  case IFTHENELSE:
  case ATOM:
  case NUMBER:
  case NUMBER_BIG:
  case DOT:
  case 252:
  case 255:
    return true;
  default:
    return (t >= 201 && t <= 213) || (t >= 225 && t <= 240) || (t >= 244 && t <= 248);
  }
}
// Nil counts as an atom, which spares callers a separate test before they read the node type.
bool is_atom(node_ptr e) {
  return e == Nil || is_atom(node_get_type(e));
}
// The leaf of a rewriting walk at an atom: the atom itself.
bool atom_leaf(node_ptr e, node_ptr& out) {
  if (!is_atom(e)) return false;
  out = e;
  return true;
}
// G without a range, which the rewriting walks go through.
bool unranged_global(node_ptr e) {
  return node_get_type(e) == OP_GLOBAL && cdr(e) == Nil;
}
// The operators that both the rewriting and the transformation walk into:
// conjunctions, disjunctions, releases, next and unranged G.
bool walked_operator(node_ptr e) {
  switch (node_get_type(e)) {
  case OR:
  case AND:
  case RELEASES:
  case OP_NEXT:
    return true;
  default:
    return unranged_global(e);
  }
}
// Both car and cdr of these nodes are operands at the same step. NOT is left out because it has
// one operand, so each walk handles it on its own.
bool is_bool_op(int t) {
  return t == IMPLIES || t == IFF || t == OR || t == XOR || t == XNOR || t == AND;
}

// A node list that keeps each entry once, in order of creation.
struct UniqueList {
  // Entries are compared by pointer. Two requests to add the same declaration or assignment leave
  // one entry, at the place of the first.
  std::vector<node_ptr> items;
  std::unordered_set<node_ptr> seen;
  void add(node_ptr e) {
    if (seen.insert(e).second) items.push_back(e);
  }
};

// The state of one module build; the environment holds it under the
// translation keys while the build runs.
struct EbrState {
  // Work tables of a build: definitions, variables and assignments wait here until the module is
  // put together at the end. The key of bits is the bit's position, with 0 the least significant.
  UniqueList defs, fvars, pvars, ass_next, ass_init, err_bits;
  std::unordered_map<node_ptr, node_ptr> expr2name;
  std::map<int, node_ptr> bits;
  node_ptr invar = Nil, error = Nil;
  int max_next = 0, count_bits = 0;
  // Names carry upos - 1, so the first suffix handed out is 0.
  unsigned upos = 1, spec = 2;
};

// Each key is given the same EbrState pointer, not the field its name suggests.
const char* const kStateKeys[] = {
    "ebrDefDecl",     "ebrFVarDecl",  "ebrPVarDecl", "ebrExpr2Name", "ebrAssNextDecl",
    "ebrAssInitDecl", "ebrInvarDecl", "error",       "ebrErrBits",   "ebrMaxNext",
    "ebrCountBits",   "ebrBitsHash",  "ebrUPosNum",  "ebrSpecNum"};

// Publishes the state under the keys, and takes every key away again on
// every way out of the build (refusals unwind through here).
class StateInEnv {
public:
  // The environment gets a raw pointer, so the state must outlive this object. In build() it is a
  // local while the state is a member of the Translator, which gives that order.
  StateInEnv(TesselEnv_ptr env, EbrState* s) : env_(env) {
    for (const char* k : kStateKeys)
      TesselEnv_set_or_replace_value(env_, k, s);
  }
  // The presence test lets the cleanup pass over a key that somebody else has removed meanwhile.
  ~StateInEnv() {
    for (const char* k : kStateKeys)
      if (TesselEnv_has_value(env_, k)) TesselEnv_remove_value(env_, k);
  }
  // A copy would take the keys away when it died, while the first object still counted on them.
  StateInEnv(const StateInEnv&) = delete;
  StateInEnv& operator=(const StateInEnv&) = delete;

private:
  TesselEnv_ptr env_;
};

// One object serves one module: names, counter bits, memo tables and assignments pile up in it.
// The public walks can also be called alone, but transform() reads the counter bits, which build()
// has to set up first.
class Translator {
public:
  Translator(SymbTable_ptr st, unsigned n)
      : env_(SymbTable_get_environment(st)), st_(st), nm_(TesselEnv_nodes(env_)),
        em_(TesselEnv_exprs(env_)), n_(n) {
    s_.spec = n + 2;
  }
  node_ptr build(node_ptr f);

  // The walks, public for the tests of single steps.
  node_ptr nnf(node_ptr e, bool neg);
  node_ptr normalise(node_ptr e, bool nested, bool fb);
  int depth(node_ptr e);
  node_ptr past_fb(node_ptr e, int k);
  node_ptr pastify(node_ptr e, bool inside);
  node_ptr rewrite(node_ptr e);
  node_ptr merge(node_ptr e);
  node_ptr transform(node_ptr e);

private:
  // The format must take a string and then a node, in that order. Since this does not return, a
  // switch case that ends in it needs neither a break nor a value.
  [[noreturn]] void fail(const char* fmt, const char* where, node_ptr e) {
    StreamMgr_nprint_error(TesselEnv_streams(env_), TesselEnv_wff_printer(env_), fmt, where, e);
    ErrorMgr_tessel_exit(TesselEnv_errors(env_), 1);
  }
  [[noreturn]] void refuse(const char* msg) {
    StreamMgr_print_error(TesselEnv_streams(env_), "%s", msg);
    ErrorMgr_tessel_exit(TesselEnv_errors(env_), 1);
  }
  // Name and memo tables are keyed by pointer, so terms are built through find_node, where asking
  // again for the same type and operands leads to the same node.
  node_ptr mk(int t, node_ptr a, node_ptr b) { return NodeMgr_find_node(nm_, t, a, b); }
  node_ptr tt() { return ExprMgr_true(em_); }
  node_ptr ff() { return ExprMgr_false(em_); }
  node_ptr land(node_ptr a, node_ptr b) { return ExprMgr_and(em_, a, b); }
  node_ptr lor(node_ptr a, node_ptr b) { return ExprMgr_or(em_, a, b); }
  // Double negation is not folded: lnot(lnot(a)) gives two nested NOT nodes.
  node_ptr lnot(node_ptr a) { return mk(NOT, a, Nil); }
  // Puts k "previous step" operators around e; with k of zero or less e comes back unchanged.
  node_ptr ys(int k, node_ptr e) {
    for (int i = 0; i < k; ++i)
      e = mk(OP_PREC, e, Nil);
    return e;
  }
  node_ptr xs(int k, node_ptr e) {
    for (int i = 0; i < k; ++i)
      e = mk(OP_NEXT, e, Nil);
    return e;
  }
  // Moves the caller's pointer past the leading NEXT operators and returns how many there were: X
  // X p leaves p and yields 2.
  static int strip_x(node_ptr& e) {
    int i = 0;
    while (e != Nil && node_get_type(e) == OP_NEXT) {
      e = car(e);
      ++i;
    }
    return i;
  }
  // Reads one end of a range straight from the number node's payload. Both ends must already be
  // literal integers, as nothing is evaluated or checked here.
  static int bound(node_ptr range, bool high) {
    node_ptr b = high ? cdr(range) : car(range);
    return NODE_TO_INT(car(b));
  }
  // Flattens nested conjunctions from left to right: (a & b) & c gives a, b, c. The right operand
  // is pushed first so that the left one is popped first; callers rely on this to keep the
  // conjuncts in order.
  static void conjuncts(node_ptr e, std::vector<node_ptr>& out) {
    std::vector<node_ptr> todo{e};
    while (!todo.empty()) {
      node_ptr c = todo.back();
      todo.pop_back();
      if (node_get_type(c) == AND) {
        todo.push_back(cdr(c));
        todo.push_back(car(c));
      } else {
        out.push_back(c);
      }
    }
  }
  bool is_past(node_ptr e);
  node_ptr rewrite_globally(node_ptr e);
  node_ptr rewrite_release(node_ptr a, node_ptr c);
  node_ptr atom_name(const std::string& s) {
    return mk(
        ATOM,
        reinterpret_cast<node_ptr>(UStringMgr_find_string(TesselEnv_strings(env_), s.c_str())),
        Nil);
  }
  node_ptr fresh(const char* infix);
  node_ptr name_of(node_ptr e);
  // Monitor variables start FALSE, so at step 0 no error has been raised, no release has been seen
  // and the counter stands at zero.
  void declare(node_ptr v) {
    s_.fvars.add(v);
    s_.ass_init.add(assign(mk(SMALLINIT, v, Nil), ff()));
  }
  node_ptr assign(node_ptr lhs, node_ptr rhs) { return mk(EQDEF, lhs, rhs); }
  void next(node_ptr v, node_ptr e) { s_.ass_next.add(assign(mk(NEXT, v, Nil), e)); }
  // Membership in err_bits is what later tells invarspec() that an atom is an obligation's error
  // bit and not a value of the model.
  node_ptr error_bit() {
    node_ptr e = fresh("_ERROR_");
    s_.err_bits.add(e);
    declare(e);
    return e;
  }
  // case c1 : v1; ...; TRUE : last esac
  node_ptr cases(const std::vector<std::pair<node_ptr, node_ptr>>& rows, node_ptr last) {
    // The chain is built from its tail: failure node, then the TRUE row, then the rows in reverse,
    // so that the first row ends up outermost and is tested first. Callers depend on that
    // priority.
    node_ptr r = ErrorMgr_failure_make(TesselEnv_errors(env_), "case conditions are not exhaustive",
                                       FAILURE_CASE_NOT_EXHAUSTIVE, 0);
    r = mk(CASE, mk(COLON, tt(), last), r);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
      r = mk(CASE, mk(COLON, it->first, it->second), r);
    return r;
  }
  node_ptr counter_cmp(int c, bool less);
  // Equality is "neither less nor greater", so it needs no third comparison circuit.
  node_ptr counter_eq(int c) {
    return land(lnot(counter_cmp(c, true)), lnot(counter_cmp(c, false)));
  }
  node_ptr initial_error_bit(node_ptr s);
  node_ptr invarspec(node_ptr e, bool& plain);
  int max_next(node_ptr e);

  TesselEnv_ptr env_;
  SymbTable_ptr st_;
  NodeMgr_ptr nm_;
  ExprMgr_ptr em_;
  unsigned n_;
  EbrState s_;
  // Whether a node is past depends on the node alone, so verdicts stay valid between calls. The
  // rewriting asks about the same subterms again and again.
  std::unordered_map<node_ptr, bool> past_memo_;
  // A shared subterm is transformed once and afterwards answered from here, so it gets one set of
  // monitor variables however often it occurs.
  std::unordered_map<node_ptr, node_ptr> transform_memo_;
};

// Every walk below keeps its work on the heap (a post-order walk with an
// explicit stack, results kept per node and context), so formulas nested
// hundreds of thousands deep are translated without exhausting the stack.

node_ptr Translator::nnf(node_ptr e, bool neg) {
  // The context is 1 when the node stands under an odd number of negations. children() sends the
  // negation down by choosing the operands' contexts, and combine() picks the dual operator on the
  // way up. For !(a U b) both operands are walked negated and the result is !a V !b, with V the
  // release.
  struct Walk {
    Translator* t;
    bool leaf(node_ptr e, int neg, node_ptr& out) {
      if (!is_atom(e)) return false;
      out = neg != 0 ? t->lnot(e) : e;
      return true;
    }
    void children(node_ptr e, int neg, node_ptr kids[2], int ctx[2]) {
      node_ptr a = car(e), b = cdr(e);
      const int k = node_get_type(e);
      auto two = [&](node_ptr x, int cx, node_ptr y, int cy) {
        kids[0] = x;
        ctx[0] = cx;
        kids[1] = y;
        ctx[1] = cy;
      };
      if (neg == 0) {
        switch (k) {
        case IMPLIES:
          return two(a, 1, b, 0);
        case IFF:
          // The equivalence is walked as two implications, a -> b and b -> a, joined by AND. XOR
          // uses the same two under negation, joined by OR.
          return two(t->mk(IMPLIES, a, b), 0, t->mk(IMPLIES, b, a), 0);
        case XOR:
          return two(t->mk(IMPLIES, a, b), 1, t->mk(IMPLIES, b, a), 1);
        case NOT:
          return two(a, 1, Nil, 0);
        case OR:
        case XNOR:
        case AND:
        case SINCE:
        case UNTIL:
        case BOUNDED_UNTIL:
        case TRIGGERED:
        case RELEASES:
        case kBoundedReleases:
        case OP_NEXT:
        case OP_GLOBAL:
        case OP_FUTURE:
        case OP_PREC:
        case OP_HISTORICAL:
        case OP_ONCE:
          // For a bounded until or release, a is the inner UNTIL or RELEASES node and b the range.
          // The range is a leaf, so it comes back as it was.
          return two(a, 0, b, 0);
        default:
          break;
        }
      } else {
        switch (k) {
        case NOT:
          return two(a, 0, Nil, 0);
        case IMPLIES:
          return two(a, 0, b, 1);
        case IFF:
          return two(t->mk(IMPLIES, a, b), 1, t->mk(IMPLIES, b, a), 1);
        case XOR:
          return two(t->mk(IMPLIES, a, b), 0, t->mk(IMPLIES, b, a), 0);
        case OR:
        case AND:
        case UNTIL:
        case RELEASES:
          return two(a, 1, b, 1);
        case BOUNDED_UNTIL:
        case kBoundedReleases:
        case OP_NEXT:
        case OP_GLOBAL:
        case OP_FUTURE:
          // Only the first operand is negated. A range must not be, so combine() takes it again
          // from the node itself. For a bounded until, that operand is the UNTIL node, which turns
          // into a RELEASES by its own case.
          return two(a, 1, Nil, 0);
        default:
          break;
        }
      }
      t->fail("Unknown expression found during %s: %N\n", "to_nnf", e);
    }
    node_ptr combine(node_ptr e, int neg, node_ptr l, node_ptr r) {
      const int k = node_get_type(e);
      if (neg == 0) {
        switch (k) {
        case IMPLIES:
        case XOR:
          return t->mk(OR, l, r);
        case IFF:
          return t->mk(AND, l, r);
        case NOT:
          return l;
        default:
          // A unary node keeps Nil on the right, which later tests read as "no range".
          return t->mk(k, l, cdr(e) == Nil ? Nil : r);
        }
      }
      switch (k) {
      case NOT:
        return l;
      case IMPLIES:
      case XOR:
      case OR:
        return t->mk(AND, l, r);
      case IFF:
      case AND:
        return t->mk(OR, l, r);
      case UNTIL:
        return t->mk(RELEASES, l, r);
      case RELEASES:
        return t->mk(UNTIL, l, r);
      case BOUNDED_UNTIL:
        return t->mk(kBoundedReleases, l, cdr(e));
      case kBoundedReleases:
        return t->mk(BOUNDED_UNTIL, l, cdr(e));
      case OP_NEXT:
        return t->mk(OP_NEXT, l, Nil);
      // G and F swap under negation while the range stays: !G[0,3] a becomes F[0,3] !a.
      case OP_GLOBAL:
        return t->mk(OP_FUTURE, l, cdr(e));
      default: // OP_FUTURE
        return t->mk(OP_GLOBAL, l, cdr(e));
      }
    }
  } w{this};
  return PostOrderWalk<node_ptr, Walk>(w).run(e, neg ? 1 : 0);
}

// Checks the layers while it rebuilds the formula. Full-bounded means that unbounded operators are
// refused below this point; nested means that a temporal operator stands above. Implications,
// equivalences and exclusive ors are replaced by OR, AND and NOT on the way up, so later passes
// need not expand them.
node_ptr Translator::normalise(node_ptr e, bool nested, bool fb) {
  // the context: 2 for nested, 1 for full-bounded
  struct Walk {
    Translator* t;
    static int ctx_of(bool nested, bool fb) { return (nested ? 2 : 0) | (fb ? 1 : 0); }
    bool leaf(node_ptr e, int, node_ptr& out) {
      if (!is_atom(e)) return false;
      out = e;
      return true;
    }
    void children(node_ptr e, int c, node_ptr kids[2], int ctx[2]) {
      const bool nested = (c & 2) != 0, fb = (c & 1) != 0;
      node_ptr a = car(e), b = cdr(e);
      const int inner = ctx_of(true, true);
      auto two = [&](node_ptr x, int cx, node_ptr y, int cy) {
        kids[0] = x;
        ctx[0] = cx;
        kids[1] = y;
        ctx[1] = cy;
      };
      switch (node_get_type(e)) {
      case IMPLIES:
        return two(a, inner, b, ctx_of(nested, nested || fb));
      case IFF:
      case XNOR:
      case XOR:
        return two(a, inner, b, inner);
      case OR:
        // A disjunction may hold unbounded operators only while no temporal operator encloses it.
        // G a | G b passes, while in X (G a | b) the disjuncts are full-bounded and the G is
        // refused. The right side of an implication follows the same rule.
        return two(a, ctx_of(nested, nested || fb), b, ctx_of(nested, nested || fb));
      case AND:
        // A conjunction leaves the layer as it is, since obligations under G, X or release can be
        // split over it later.
        return two(a, ctx_of(nested, fb), b, ctx_of(nested, fb));
      case NOT:
        return two(a, inner, Nil, 0);
      case UNTIL:
        t->refuse("*** Parse Error: The unbounded Until operator is NOT supported in EBR-LTL.\n");
      case BOUNDED_UNTIL:
      case kBoundedReleases:
        // The operands are taken from below the inner UNTIL or RELEASES node. Walking that node
        // itself would run into the refusals for the unbounded operators.
        return two(car(a), inner, cdr(a), inner);
      case RELEASES:
        if (fb)
          t->refuse("*** Parse Error: The unbounded Release operator cannot be in the "
                    "full-bounded layer of EBR-LTL.\n");
        // The releasing side must be full-bounded, while the released side may hold further
        // unbounded operators.
        return two(a, inner, b, ctx_of(true, false));
      case OP_NEXT:
        // NEXT marks its operand as nested but does not itself demand the full-bounded layer, so X
        // G a is accepted.
        return two(a, ctx_of(true, fb), Nil, 0);
      case OP_GLOBAL:
        if (b != Nil) return two(a, inner, Nil, 0);
        if (fb)
          t->refuse("*** Parse Error: The unbounded Globally operator cannot be in the "
                    "full-bounded layer of EBR-LTL.\n");
        return two(a, ctx_of(true, false), Nil, 0);
      case OP_FUTURE:
        if (b != Nil) return two(a, inner, Nil, 0);
        t->refuse("*** Parse Error: The unbounded Eventually operator is NOT supported in "
                  "EBR-LTL.\n");
      default:
        t->fail("*** Parse error: Unknown expression found during %s: %N\n",
                "parse_and_normalise_ebr_formula", e);
      }
    }
    node_ptr combine(node_ptr e, int, node_ptr x, node_ptr y) {
      const int k = node_get_type(e);
      switch (k) {
      case IMPLIES:
        return t->mk(OR, t->lnot(x), y);
      case IFF:
      case XNOR:
        // The first half is a & b written with negations, the second says that neither holds, so
        // the result is true exactly when both sides agree.
        return t->mk(OR, t->lnot(t->mk(OR, t->lnot(x), t->lnot(y))), t->lnot(t->mk(OR, x, y)));
      case XOR:
        return t->mk(OR, t->mk(AND, x, t->lnot(y)), t->mk(AND, t->lnot(x), y));
      case OR:
      case AND:
      case RELEASES:
        return t->mk(k, x, y);
      case NOT:
        return t->lnot(x);
      case BOUNDED_UNTIL:
      case kBoundedReleases:
        // The inner node is rebuilt with its own type, and the range is put back unchanged.
        return t->mk(k, t->mk(node_get_type(car(e)), x, y), cdr(e));
      case OP_NEXT:
        return t->mk(OP_NEXT, x, Nil);
      default: // G, F
        return t->mk(k, x, cdr(e));
      }
    }
  } w{this};
  return PostOrderWalk<node_ptr, Walk>(w).run(e, Walk::ctx_of(nested, fb));
}

// Gives the number of steps a full-bounded formula looks ahead. Nested ranges and NEXTs add up,
// and the operands of one operator count by their maximum: a U[1,3] (X b) gives 3 + max(0, 1) = 4.
int Translator::depth(node_ptr e) {
  struct Walk {
    Translator* t;
    bool leaf(node_ptr e, int, int& out) {
      if (is_atom(e)) {
        out = 0;
        return true;
      }
      switch (node_get_type(e)) {
      // These count as 0 and their operands are not visited; their look-ahead, if there is one,
      // does not enter the result.
      case SINCE:
      case BOUNDED_SINCE:
      case UNTIL:
      case RELEASES:
      case OP_PREC:
      case OP_HISTORICAL:
      case OP_ONCE:
        out = 0;
        return true;
      default:
        return false;
      }
    }
    void children(node_ptr e, int, node_ptr kids[2], int[2]) {
      const int k = node_get_type(e);
      if (is_bool_op(k)) {
        kids[0] = car(e);
        kids[1] = cdr(e);
        return;
      }
      switch (k) {
      case NOT:
      case OP_NEXT:
        kids[0] = car(e);
        return;
      case BOUNDED_UNTIL:
      case kBoundedReleases:
        kids[0] = car(car(e));
        kids[1] = cdr(car(e));
        return;
      case OP_GLOBAL:
      case OP_FUTURE:
        if (cdr(e) == Nil) break;
        kids[0] = car(e);
        return;
      default:
        break;
      }
      t->fail("Unknown expression found during %s: %N\n", "get_temporal_depth", e);
    }
    int combine(node_ptr e, int, int l, int r) {
      switch (node_get_type(e)) {
      case NOT:
        return l;
      case OP_NEXT:
        return 1 + l;
      case BOUNDED_UNTIL:
      case kBoundedReleases:
        // Only the upper end counts, since the last step that can matter is the one at the far end
        // of the range.
        return bound(cdr(e), true) + std::max(l, r);
      case OP_GLOBAL:
      case OP_FUTURE:
        return bound(cdr(e), true) + l;
      default:
        return std::max(l, r);
      }
    }
  } w{this};
  return PostOrderWalk<int, Walk>(w).run(e, 0);
}

// Builds a formula without future operators that, read k steps later, has the value e has now. The
// context is the distance back from the reading step to the step a subterm talks about. With k =
// 1, p | X q becomes Y p | q. k must be at least depth(e), or the distances would turn negative.
node_ptr Translator::past_fb(node_ptr e, int k) {
  struct Walk {
    Translator* t;
    bool leaf(node_ptr e, int k, node_ptr& out) {
      if (!is_atom(e)) return false;
      out = t->ys(k, e);
      return true;
    }
    void children(node_ptr e, int k, node_ptr kids[2], int ctx[2]) {
      const int op = node_get_type(e);
      if (is_bool_op(op)) {
        kids[0] = car(e);
        kids[1] = cdr(e);
        return;
      }
      switch (op) {
      case NOT:
        kids[0] = car(e);
        return;
      case OP_NEXT:
        kids[0] = car(e);
        // The operand of NEXT lies one step nearer to the reading step, so its distance shrinks by
        // one.
        ctx[0] = k - 1;
        return;
      case BOUNDED_UNTIL:
        kids[0] = car(car(e));
        kids[1] = cdr(car(e));
        // Both operands are prepared for the last step of the range; combine() then reaches the
        // earlier steps by adding previous operators.
        ctx[0] = ctx[1] = k - bound(cdr(e), true);
        return;
      case OP_GLOBAL:
      case OP_FUTURE:
        if (cdr(e) == Nil) break;
        kids[0] = car(e);
        ctx[0] = k - bound(cdr(e), true);
        return;
      default:
        break;
      }
      t->fail("Unknown expression found during %s: %N\n", "pastify_full_bounded", e);
    }
    node_ptr combine(node_ptr e, int, node_ptr a, node_ptr b) {
      const int op = node_get_type(e);
      if (is_bool_op(op)) return t->mk(op, a, b);
      switch (op) {
      case NOT:
        return t->lnot(a);
      case OP_NEXT:
        return a;
      // Each i stands for b holding i steps before the end of the range. The inner loop asks for a
      // at every step from the start up to the one before that. For U[1,2] the result is (b & Y a
      // & Y Y a) | Y (b & Y a). An empty range leaves FALSE.
      case BOUNDED_UNTIL: {
        const int lo = bound(cdr(e), false), hi = bound(cdr(e), true);
        node_ptr r = t->ff();
        for (int i = 0; i <= hi - lo; ++i) {
          node_ptr c = b;
          for (int j = 1; j <= hi - i; ++j)
            c = t->land(c, t->ys(j, a));
          r = t->lor(r, t->ys(i, c));
        }
        return r;
      }
      // One copy of the operand for each step of the range: F[1,3] a gives a | Y a | Y Y a. For an
      // empty range the start value stays, TRUE for G and FALSE for F.
      default: { // ranged G, F
        const int lo = bound(cdr(e), false), hi = bound(cdr(e), true);
        const bool g = op == OP_GLOBAL;
        node_ptr r = g ? t->tt() : t->ff();
        for (int i = 0; i <= hi - lo; ++i)
          r = g ? t->land(r, t->ys(i, a)) : t->lor(r, t->ys(i, a));
        return r;
      }
      }
    }
  } w{this};
  return PostOrderWalk<node_ptr, Walk>(w).run(e, k);
}

// Replaces each maximal full-bounded part by X^d of its past form, with d its depth, and keeps the
// unbounded skeleton around it. inside is nonzero below a release, NEXT or G, where a disjunction
// is one full-bounded part and no longer a choice between obligations.
node_ptr Translator::pastify(node_ptr e, bool inside) {
  struct Walk {
    Translator* t;
    // The past form is meant to be read d steps later, and the d NEXT operators put it there, so
    // the part keeps its meaning at the current step. X p | q, of depth 1, becomes X (p | Y q).
    node_ptr part(node_ptr p) {
      const int d = t->depth(p);
      return t->xs(d, t->past_fb(p, d));
    }
    // These operators may still hold unbounded ones, so the walk must go into them. An operand of
    // another kind is converted in one piece by part().
    static bool opens(node_ptr c) {
      const int k = node_get_type(c);
      return k == AND || k == RELEASES || k == OP_NEXT || (k == OP_GLOBAL && cdr(c) == Nil);
    }
    bool leaf(node_ptr e, int inside, node_ptr& out) {
      if (atom_leaf(e, out)) return true;
      const int k = node_get_type(e);
      switch (k) {
      case OR:
        if (inside == 0) return false;
        out = part(e);
        return true;
      case AND:
        return false;
      case NOT:
      case BOUNDED_UNTIL:
        out = part(e);
        return true;
      case RELEASES:
        if (opens(cdr(e))) return false;
        // Only the released side is converted; the releasing side is passed on as it came.
        out = t->mk(RELEASES, car(e), part(cdr(e)));
        return true;
      case OP_GLOBAL:
      case OP_FUTURE:
        if (cdr(e) != Nil) {
          out = part(e);
          return true;
        }
        // An F without a range has no past form, so it goes on to the failure below, whereas an
        // unranged G shares the treatment of NEXT.
        if (k == OP_FUTURE) break;
        [[fallthrough]];
      case OP_NEXT:
        if (opens(car(e))) return false;
        out = t->mk(k, part(car(e)), Nil);
        return true;
      default:
        break;
      }
      t->fail("Unknown expression found during %s: %N\n", "pastify", e);
    }
    void children(node_ptr e, int inside, node_ptr kids[2], int ctx[2]) {
      switch (node_get_type(e)) {
      case OR:
        kids[0] = car(e);
        kids[1] = cdr(e);
        ctx[0] = ctx[1] = 0;
        return;
      case AND:
        kids[0] = car(e);
        kids[1] = cdr(e);
        return;
      case RELEASES:
        kids[0] = cdr(e);
        ctx[0] = 1;
        return;
      default: // unranged G, X
        kids[0] = car(e);
        ctx[0] = 1;
        (void)inside;
        return;
      }
    }
    node_ptr combine(node_ptr e, int, node_ptr l, node_ptr r) {
      const int k = node_get_type(e);
      switch (k) {
      case OR:
      case AND:
        return t->mk(k, l, r);
      case RELEASES:
        return t->mk(RELEASES, car(e), l);
      default:
        return t->mk(k, l, Nil);
      }
    }
  } w{this};
  return PostOrderWalk<node_ptr, Walk>(w).run(e, inside ? 1 : 0);
}

// True when the term can be evaluated from the current and earlier steps alone: atoms joined by
// boolean operators, SINCE and "previous".
bool Translator::is_past(node_ptr e) {
  struct Walk {
    Translator* t;
    bool leaf(node_ptr e, int, bool& out) {
      if (is_atom(e)) {
        out = true;
        return true;
      }
      auto hit = t->past_memo_.find(e);
      if (hit != t->past_memo_.end()) {
        out = hit->second;
        return true;
      }
      const int k = node_get_type(e);
      if (is_bool_op(k) || k == SINCE || k == NOT || k == OP_PREC) return false;
      // Another operator settles the answer at once, and its operands need no visit.
      out = t->past_memo_[e] = false;
      return true;
    }
    void children(node_ptr e, int, node_ptr kids[2], int[2]) {
      const int k = node_get_type(e);
      kids[0] = car(e);
      if (k != NOT && k != OP_PREC) kids[1] = cdr(e);
    }
    bool combine(node_ptr e, int, bool l, bool r) {
      const int k = node_get_type(e);
      const bool v = k == NOT || k == OP_PREC ? l : l && r;
      t->past_memo_[e] = v;
      return v;
    }
  } w{this};
  return PostOrderWalk<bool, Walk>(w).run(e, 0);
}

// Uses G X c = X G c and G (a V c) = G c. The second holds because a release demands c at the step
// where it is read, and under G it is read at every step. So G X X (a V c) becomes X X G c.
node_ptr Translator::rewrite_globally(node_ptr e) {
  const int i = strip_x(e);
  node_ptr c = e;
  if (node_get_type(e) == RELEASES)
    c = cdr(e);
  else if (node_get_type(e) == OP_GLOBAL)
    c = car(e);
  return xs(i, mk(OP_GLOBAL, c, Nil));
}

// Brings both sides of a release under the same number of NEXTs, the larger of the two counts, and
// makes up the difference on the other side with "previous". a V X X c becomes X X ((Y Y a) V c).
// In the end the NEXTs stand only outside, where one counter comparison can handle them.
node_ptr Translator::rewrite_release(node_ptr a, node_ptr c) {
  const int j = strip_x(a), i = strip_x(c);
  switch (node_get_type(c)) {
  case RELEASES:
    // The inner release starts later now, so both of its operands must be moved back by the
    // difference.
    if (i < j) return xs(j, mk(RELEASES, a, mk(RELEASES, ys(j - i, car(c)), ys(j - i, cdr(c)))));
    return xs(i, mk(RELEASES, ys(i - j, a), c));
  case OP_GLOBAL:
    // a V G c is just G c, because c must hold from the first step on whether a comes or not. The
    // releasing side is dropped.
    if (i >= j) return xs(i, c);
    return xs(j, mk(OP_GLOBAL, ys(j - i, car(c)), Nil));
  default:
    if (i < j) return xs(j, mk(RELEASES, a, ys(j - i, c)));
    return xs(i, mk(RELEASES, ys(i - j, a), c));
  }
}

// Works from the inside out: every operator finds its operand already with the NEXTs in front,
// pulls them past itself and splits over conjunctions. Each conjunct thereby becomes an obligation
// with its own shift.
node_ptr Translator::rewrite(node_ptr e) {
  struct Walk {
    Translator* t;
    bool leaf(node_ptr e, int, node_ptr& out) {
      if (atom_leaf(e, out)) return true;
      if (walked_operator(e)) return false;
      switch (node_get_type(e)) {
      case IMPLIES:
      case IFF:
      case XOR:
      case XNOR:
      case NOT:
      case SINCE:
      case OP_PREC:
        out = e;
        return true;
      default:
        t->fail("Unknown operator found during %s: %N\n", "apply_rewriting_rules", e);
      }
    }
    void children(node_ptr e, int, node_ptr kids[2], int[2]) {
      switch (node_get_type(e)) {
      case OR:
      case AND:
        kids[0] = car(e);
        kids[1] = cdr(e);
        return;
      case RELEASES:
        kids[0] = cdr(e);
        return;
      default: // X, unranged G
        kids[0] = car(e);
        return;
      }
    }
    node_ptr combine(node_ptr e, int, node_ptr l, node_ptr r) {
      const int k = node_get_type(e);
      std::vector<node_ptr> cs;
      switch (k) {
      case OR:
      case AND:
        return t->mk(k, l, r);
      case RELEASES: {
        node_ptr a = car(e), b = l;
        // With no future operator on either side there is nothing to pull out, and a past
        // conjunction stays whole, so it costs one obligation instead of several.
        if (t->is_past(a) && t->is_past(b)) return t->mk(RELEASES, a, b);
        if (node_get_type(b) != AND) return t->rewrite_release(a, b);
        conjuncts(b, cs);
        node_ptr res = Nil;
        // a V (c1 & c2) equals (a V c1) & (a V c2). The split is needed since c1 and c2 may carry
        // different numbers of NEXTs.
        for (node_ptr c : cs)
          res = res == Nil ? t->rewrite_release(a, c) : t->mk(AND, res, t->rewrite_release(a, c));
        return res;
      }
      case OP_NEXT: {
        // A past conjunction stays under one NEXT, which later needs a single error bit. Other
        // conjunctions are split, as each part may hold an obligation of its own.
        if (t->is_past(l) || node_get_type(l) != AND) return t->mk(OP_NEXT, l, Nil);
        conjuncts(l, cs);
        node_ptr res = Nil;
        for (node_ptr c : cs)
          res = res == Nil ? t->mk(OP_NEXT, c, Nil) : t->mk(AND, res, t->mk(OP_NEXT, c, Nil));
        return res;
      }
      default: { // unranged G
        if (t->is_past(l)) return t->mk(OP_GLOBAL, l, Nil);
        if (node_get_type(l) != AND) return t->rewrite_globally(l);
        conjuncts(l, cs);
        node_ptr res = Nil;
        for (node_ptr c : cs)
          res = res == Nil ? t->rewrite_globally(c) : t->mk(AND, res, t->rewrite_globally(c));
        return res;
      }
      }
    }
  } w{this};
  return PostOrderWalk<node_ptr, Walk>(w).run(e, 0);
}

// Folds a chain of nested releases into one, because the monitor of a release needs past operands
// on both sides. Only AND and OR outside any NEXT are walked through; a lone release and the other
// terms stay as they are.
node_ptr Translator::merge(node_ptr e) {
  struct Walk {
    Translator* t;
    bool leaf(node_ptr e, int, node_ptr& out) {
      node_ptr p = e;
      const int i = strip_x(p);
      if (p == Nil) {
        out = e;
        return true;
      }
      const int k = node_get_type(p);
      if (i == 0 && (k == OR || k == AND)) return false;
      out = e;
      if (k != RELEASES || node_get_type(cdr(p)) != RELEASES) return true;
      std::vector<node_ptr> as;
      node_ptr q = p;
      while (node_get_type(q) == RELEASES) {
        as.push_back(car(q));
        q = cdr(q);
      }
      // "Previous" is FALSE at step 0, so i of them around TRUE hold from step i on. This keeps a
      // releasing event before the start of the obligation from counting.
      node_ptr nn = t->ys(i, t->tt());
      node_ptr cond = Nil;
      // Every condition must hold at or after a step where the one before it was met; TRUE S cond
      // means that cond has held at some time. For a V (b V q) without NEXTs the condition is b &
      // (TRUE S (a & TRUE)), and q is released by that.
      for (node_ptr a : as) {
        cond = t->mk(AND, a, nn);
        nn = t->mk(SINCE, t->tt(), cond);
      }
      out = t->xs(i, t->mk(RELEASES, cond, q));
      return true;
    }
    void children(node_ptr e, int, node_ptr kids[2], int[2]) {
      kids[0] = car(e);
      kids[1] = cdr(e);
    }
    node_ptr combine(node_ptr e, int, node_ptr l, node_ptr r) {
      return t->mk(node_get_type(e), l, r);
    }
  } w{this};
  return PostOrderWalk<node_ptr, Walk>(w).run(e, 0);
}

// A number is used up even when its name turns out to be declared already, so the loop moves on
// until a name is free. Names made in this build are not in the symbol table yet; the rising
// number keeps them apart.
node_ptr Translator::fresh(const char* infix) {
  for (;;) {
    const unsigned num = s_.upos++;
    const std::string text =
        "EBR_" + std::to_string(n_) + infix + std::to_string(static_cast<int>(num) - 1);
    node_ptr name = atom_name(text);
    if (SymbTable_is_symbol_declared(st_, mk(DOT, Nil, name))) continue;
    return name;
  }
}

// Equal terms get the same name, by pointer. transform() relies on this so that "previous" of a
// SINCE finds the variable which the SINCE itself has set up.
node_ptr Translator::name_of(node_ptr e) {
  if (is_atom(e)) return e;
  auto hit = s_.expr2name.find(e);
  if (hit != s_.expr2name.end()) return hit->second;
  switch (node_get_type(e)) {
  case OR:
  case AND:
  case NOT:
  case SINCE:
  case UNTIL:
  case TRIGGERED:
  case RELEASES:
  case OP_NEXT:
  case OP_GLOBAL:
  case OP_PREC: {
    node_ptr n = fresh("_SPECF_");
    s_.expr2name[e] = n;
    return n;
  }
  default:
    fail("Unexpected expression found during %s: %N\n", "expr_to_name", e);
  }
}

// Builds the comparison of the counter with the constant c, from the lowest bit up, so that the
// highest bit has the last word. For c = 2 and two bits, "less" comes down to !b1, and "greater"
// to b1 & b0, which is 3. Starting from FALSE makes equality count as neither. Bits of c beyond
// the counter's width are not looked at.
node_ptr Translator::counter_cmp(int c, bool less) {
  node_ptr r = ff();
  for (int k = 0; k < s_.count_bits; ++k) {
    node_ptr b = s_.bits[k];
    const bool one = ((c >> k) & 1) != 0;
    if (less)
      r = one ? lor(lnot(b), r) : land(lnot(b), r);
    else
      r = one ? land(b, r) : lor(b, r);
  }
  return r;
}

// An obligation yields an error bit that turns TRUE one step after the violation and then stays
// TRUE; a past term yields its value at the current step. invarspec() later tells the two apart.
node_ptr Translator::transform(node_ptr e) {
  // The operands of past operators and obligations are read at the current
  // step (transformed first; one with future operators left in it has no
  // monitor here); an obligation under X makes its error bit
  // before its operands are read. Conjunctions and disjunctions read their
  // right operand first.
  struct Walk {
    Translator* t;
    std::unordered_map<node_ptr, node_ptr> errs; // the error bit made before the operands
    // Tested before the operands are replaced by names, since afterwards a future operator in them
    // could no longer be seen.
    void need_past(node_ptr o) {
      if (!t->is_past(o))
        t->fail("Unexpected expression found during %s: %N\n", "transform_ebrltl_expression", o);
    }
    bool leaf(node_ptr e, int, node_ptr& out) {
      if (atom_leaf(e, out)) return true;
      auto hit = t->transform_memo_.find(e);
      if (hit != t->transform_memo_.end()) {
        out = hit->second;
        return true;
      }
      if (walked_operator(e)) return false;
      switch (node_get_type(e)) {
      case NOT:
      case SINCE:
      case OP_PREC:
        return false;
      default:
        t->fail("Unexpected expression found during %s: %N\n", "transform_ebrltl_expression", e);
      }
    }
    void children(node_ptr e, int, node_ptr kids[2], int[2]) {
      switch (node_get_type(e)) {
      case OR:
      case AND:
        // The operands are swapped here to number the variables in that order, and combine() swaps
        // them back.
        kids[0] = cdr(e);
        kids[1] = car(e);
        return;
      case NOT:
        kids[0] = car(e);
        return;
      case SINCE:
      case RELEASES:
        need_past(car(e));
        need_past(cdr(e));
        kids[0] = car(e);
        kids[1] = cdr(e);
        return;
      case OP_PREC:
      case OP_GLOBAL:
        need_past(car(e));
        kids[0] = car(e);
        return;
      default: { // X
        node_ptr c = e;
        strip_x(c);
        // Only the outermost NEXT of a chain comes here. The walk goes on below the whole chain,
        // whose length is counted again in combine().
        errs[e] = t->error_bit();
        if (node_get_type(c) == RELEASES) {
          need_past(car(c));
          need_past(cdr(c));
          kids[0] = car(c);
          kids[1] = cdr(c);
        } else if (node_get_type(c) == OP_GLOBAL && cdr(c) == Nil) {
          need_past(car(c));
          kids[0] = car(c);
        } else {
          need_past(c);
          kids[0] = c;
        }
        return;
      }
      }
    }
    node_ptr combine(node_ptr e, int, node_ptr a, node_ptr b) {
      node_ptr r = Nil;
      switch (node_get_type(e)) {
      case OR:
      case AND:
        r = t->mk(node_get_type(e), b, a);
        break;
      case NOT:
        r = t->lnot(a);
        break;
      case SINCE: {
        // pv holds the value of q one step earlier. The definition unfolds the operator by one
        // step: b now, or a now and q before. With pv FALSE at the start, q at step 0 is just b.
        node_ptr q = t->name_of(e), pv = t->name_of(t->mk(OP_PREC, e, Nil));
        t->s_.pvars.add(pv);
        t->s_.defs.add(t->mk(EQDEF, q, t->lor(b, t->land(a, pv))));
        t->next(pv, q);
        t->s_.ass_init.add(t->assign(t->mk(SMALLINIT, pv, Nil), t->ff()));
        r = q;
        break;
      }
      case OP_PREC: {
        node_ptr pv = t->name_of(e);
        t->s_.pvars.add(pv);
        t->next(pv, a);
        // There is no step before the first, so "previous" is FALSE there even for an operand that
        // is TRUE.
        t->s_.ass_init.add(t->assign(t->mk(SMALLINIT, pv, Nil), t->ff()));
        r = pv;
        break;
      }
      case RELEASES: {
        node_ptr err = t->error_bit();
        node_ptr p = t->fresh("_PAST_");
        t->declare(p);
        node_ptr ne = t->lnot(err);
        // err stays FALSE while b holds or p says that a released b at an earlier step. Every row
        // demands !err, so once TRUE it stays TRUE. If a holds but b does not, the last row
        // applies, because b is still owed at the releasing step. With a first at step 2 and b at
        // steps 0 to 2, p is TRUE from step 3 and b no longer matters.
        t->next(err, t->cases({{t->land(ne, p), t->ff()},
                               {t->land(ne, t->land(a, b)), t->ff()},
                               {t->land(ne, b), t->ff()}},
                              t->tt()));
        // p becomes TRUE one step after a first holds and stays so, which makes it mean "a held at
        // an earlier step".
        t->next(p, t->cases({{a, t->tt()}, {p, t->tt()}}, t->ff()));
        r = err;
        break;
      }
      case OP_GLOBAL: {
        node_ptr err = t->error_bit();
        // The first step without a raises the error, and !err in the only good row keeps it
        // raised.
        t->next(err, t->cases({{t->land(t->lnot(err), a), t->ff()}}, t->tt()));
        r = err;
        break;
      }
      default: { // X
        node_ptr c = e;
        const int k = strip_x(c);
        node_ptr err = errs[e];
        node_ptr lt = t->counter_cmp(k, true), ne = t->lnot(err);
        if (node_get_type(c) == RELEASES) {
          node_ptr p = t->fresh("_PAST_");
          t->declare(p);
          // Up to step k the obligation has not begun, so the first row holds the error down
          // whatever a and b do. From then on the rows are those of a plain release.
          t->next(err, t->cases({{lt, t->ff()},
                                 {t->land(ne, p), t->ff()},
                                 {t->land(ne, t->land(a, b)), t->ff()},
                                 {t->land(ne, b), t->ff()}},
                                t->tt()));
          // The extra first row forgets an a seen before step k; it would otherwise release b too
          // early.
          t->next(p, t->cases({{lt, t->ff()}, {a, t->tt()}, {p, t->tt()}}, t->ff()));
        } else if (node_get_type(c) == OP_GLOBAL && cdr(c) == Nil) {
          t->next(err, t->cases({{lt, t->ff()}, {t->land(ne, a), t->ff()}}, t->tt()));
        } else {
          // A past term under k NEXTs is checked once, when the counter equals k. This needs a
          // counter that stops at a value above k, or the test would stay on and fire at later
          // steps too.
          t->next(err, t->cases({{err, t->tt()}, {t->land(t->counter_eq(k), t->lnot(a)), t->tt()}},
                                t->ff()));
        }
        r = err;
        break;
      }
      }
      t->transform_memo_[e] = r;
      return r;
    }
  } w{this, {}};
  return PostOrderWalk<node_ptr, Walk>(w).run(e, 0);
}

// Watches a value that matters at step 0 only. If s is FALSE there, the bit is TRUE from step 1
// on; what s does later has no effect.
node_ptr Translator::initial_error_bit(node_ptr s) {
  node_ptr err = error_bit();
  next(err, cases({{err, tt()}, {land(counter_eq(0), lnot(s)), tt()}}, ff()));
  return err;
}

// plain reports that the result holds no error bit and is thus a condition on the initial step.
// The flag travels with each value, so that a plain side can be adapted when it meets an error
// bit.
node_ptr Translator::invarspec(node_ptr e, bool& plain) {
  // A walk of the tree (not of the shared graph: each occurrence gets its
  // own initial error bit), left operand first.
  struct Frame {
    node_ptr e;
    bool expanded;
  };
  std::vector<Frame> todo{{e, false}};
  // Each entry holds an expression and whether it is plain. A binary node pops its right value
  // first, as that was pushed last.
  std::vector<std::pair<node_ptr, bool>> values;
  while (!todo.empty()) {
    Frame f = todo.back();
    todo.pop_back();
    const int t = f.e == Nil ? 0 : node_get_type(f.e);
    if (!f.expanded) {
      if (is_atom(f.e)) {
        const bool p = s_.err_bits.seen.count(f.e) == 0;
        // An error bit enters negated, so that TRUE means "no violation so far", the same sense a
        // plain condition has.
        values.emplace_back(p ? f.e : lnot(f.e), p);
        continue;
      }
      if (t != NOT && !is_bool_op(t))
        fail("Unexpected expression found during %s: %N\n", "compute_invarspec_recursive", f.e);
      todo.push_back({f.e, true});
      if (t != NOT) todo.push_back({cdr(f.e), false});
      todo.push_back({car(f.e), false});
      continue;
    }
    if (t == NOT) {
      values.back() = {lnot(values.back().first), true};
      continue;
    }
    auto [r, pr] = values.back();
    values.pop_back();
    auto [l, pl] = values.back();
    values.pop_back();
    // A condition for step 0 and an error bit cannot be joined directly, since the one would be
    // read anew at each step and the other is latched. The plain side gets an error bit of its
    // own; when both sides are plain they stay together and share one later.
    if (pl && !pr) l = lnot(initial_error_bit(l));
    if (pr && !pl) r = lnot(initial_error_bit(r));
    values.emplace_back(mk(t, l, r), pl && pr);
  }
  plain = values.back().second;
  return values.back().first;
}

// Finds the longest chain of NEXTs, looking through AND and OR only: X X G p | X q gives 2. After
// the rewriting the NEXTs stand in front of the obligations, so this is the highest step the
// counter is compared with.
int Translator::max_next(node_ptr e) {
  struct Walk {
    bool leaf(node_ptr e, int, int& out) {
      const int k = e == Nil ? 0 : node_get_type(e);
      if (k == OP_NEXT || k == AND || k == OR) return false;
      out = 0;
      return true;
    }
    void children(node_ptr e, int, node_ptr kids[2], int[2]) {
      kids[0] = car(e);
      if (node_get_type(e) != OP_NEXT) kids[1] = cdr(e);
    }
    int combine(node_ptr e, int, int l, int r) {
      return node_get_type(e) == OP_NEXT ? 1 + l : std::max(l, r);
    }
  } w;
  return PostOrderWalk<int, Walk>(w).run(e, 0);
}

node_ptr Translator::build(node_ptr f) {
  StateInEnv published(env_, &s_);
  // The order matters. The layer check wants negations pushed down, pastify relies on the checked
  // layers, the rewriting moves the NEXTs that pastify has put in, and merging needs them outside
  // the release chains.
  node_ptr g = merge(rewrite(pastify(normalise(nnf(f, false), false, false), false)));
  s_.max_next = max_next(g);
  int bits = 2;
  if (s_.max_next > 0) {
    // Picks a width whose top value lies above the largest step compared with. For max_next = 4, v
    // goes 5, 2 and the width is 4, so the counter stops at 15; for 1 it is 3 bits.
    int v = s_.max_next + 1;
    for (;;) {
      ++bits;
      if (v <= 3) break;
      v /= 2;
    }
  }
  s_.count_bits = bits;
  for (int k = 0; k < bits; ++k) {
    s_.upos = static_cast<unsigned>(k) + 1;
    node_ptr b = fresh("_COUNTER_");
    s_.bits[k] = b;
    declare(b);
  }
  // TRUE when every bit is set. It then holds all bits at 1, which makes the counter stop at its
  // top value instead of wrapping to zero.
  node_ptr all = tt();
  for (int k = 0; k < bits; ++k)
    all = land(all, s_.bits[k]);
  node_ptr below = tt();
  for (int k = 0; k < bits; ++k) {
    // Binary increment: below is the carry, TRUE when all lower bits are 1. With a carry the bit
    // flips, without one it keeps its value. Two bits would run 00, 01, 10, 11, 11.
    next(s_.bits[k], lor(all, mk(IFF, below, lnot(s_.bits[k]))));
    below = land(below, s_.bits[k]);
  }
  // The monitor's names start again from suffix 0. They cannot meet the counter's names, since the
  // infix differs.
  s_.upos = 1;
  node_ptr e = transform(g);
  bool plain = false;
  node_ptr x = invarspec(e, plain);
  // Without an error bit the formula speaks about the initial step only, so it gets a bit that
  // checks it there; an invariant would otherwise demand it at every step.
  if (plain) x = lnot(initial_error_bit(x));
  s_.error = lnot(x);
  // The error definition takes the next free number when its name is taken.
  std::string err_text = "EBR_" + std::to_string(n_) + "_ERROR";
  for (int extra = 1; SymbTable_is_symbol_declared(st_, mk(DOT, Nil, atom_name(err_text))); ++extra)
    err_text = "EBR_" + std::to_string(n_ + extra) + "_ERROR";
  node_ptr err_name = atom_name(err_text);
  s_.defs.add(mk(EQDEF, err_name, s_.error));
  // The property is that the error definition stays FALSE in every reachable state.
  s_.invar = lnot(err_name);

  auto cons = [&](node_ptr a, node_ptr rest) { return NodeMgr_cons(nm_, a, rest); };
  node_ptr decls = Nil;
  // Adding at the front turns the order round: the monitor variables come before those for past
  // operators, each group last made first.
  for (auto* l : {&s_.pvars, &s_.fvars})
    for (node_ptr v : l->items)
      decls = cons(NodeMgr_new_node(nm_, COLON, v, Node_find_boolean_type(nm_)), decls);
  node_ptr defs = Nil;
  for (node_ptr d : s_.defs.items)
    defs = cons(d, defs);
  std::vector<node_ptr> sections;
  sections.push_back(NodeMgr_new_node(nm_, VAR, decls, Nil));
  sections.push_back(NodeMgr_new_node(nm_, DEFINE, defs, Nil));
  sections.push_back(NodeMgr_new_node(nm_, INVARSPEC, s_.invar, Nil));
  // Initial values come before next-state assignments, and each group runs backwards.
  for (auto* l : {&s_.ass_init, &s_.ass_next})
    for (auto it = l->items.rbegin(); it != l->items.rend(); ++it)
      sections.push_back(NodeMgr_new_node(nm_, ASSIGN, NodeMgr_new_node(nm_, AND, Nil, *it), Nil));
  node_ptr body = Nil;
  for (auto it = sections.rbegin(); it != sections.rend(); ++it)
    body = cons(*it, body);
  node_ptr name = atom_name("ltl_spec_" + std::to_string(n_));
  return NodeMgr_new_node(nm_, MODULE, NodeMgr_new_node(nm_, MODTYPE, name, Nil), body);
}

} // namespace

// A new Translator is made for every call, so no names or memo entries pass from one property to
// the next.
node_ptr Ebr2FSmv_build_automaton(SymbTable_ptr st, node_ptr formula, unsigned spec_number) {
  Translator t(st, spec_number);
  return t.build(formula);
}

// Same build with the arguments in the order that Ltl_spec_to_hierarchy expects of its callback.
node_ptr Ebr2FSmv_build_automaton_for_hierarchy(SymbTable_ptr st, unsigned spec_number,
                                                node_ptr formula) {
  return Ebr2FSmv_build_automaton(st, formula, spec_number);
}

node_ptr Ebr_to_nnf(TesselEnv_ptr env, node_ptr formula) {
  // Number 0 is enough, as this walk makes no variables and the number only goes into names.
  Translator t(TesselEnv_symb_table(env), 0);
  return t.nnf(formula, false);
}

int Ebr_get_temporal_depth(TesselEnv_ptr env, node_ptr formula) {
  Translator t(TesselEnv_symb_table(env), 0);
  return t.depth(formula);
}

void Ebr2FSmv_print_fsmv_module(SymbTable_ptr st, FILE* out, node_ptr module) {
  TesselEnv_ptr env = SymbTable_get_environment(st);
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  std::fprintf(out, "MODULE ");
  // The module's car is the MODTYPE node, and the name is below that.
  print_node(wff, out, car(car(module)));
  std::fprintf(out, "\n");
  for (node_ptr l = cdr(module); l != Nil; l = cdr(l)) {
    node_ptr s = car(l);
    switch (node_get_type(s)) {
    case VAR:
      // A section without entries is left out together with its keyword.
      if (car(s) == Nil) break;
      std::fprintf(out, "VAR\n");
      for (node_ptr d = car(s); d != Nil; d = cdr(d)) {
        std::fprintf(out, "   ");
        print_node(wff, out, car(car(d)));
        std::fprintf(out, " : boolean;\n");
      }
      break;
    case DEFINE:
      if (car(s) == Nil) break;
      std::fprintf(out, "DEFINE\n");
      for (node_ptr d = car(s); d != Nil; d = cdr(d)) {
        std::fprintf(out, "   ");
        print_node(wff, out, car(d));
        std::fprintf(out, ";\n");
      }
      break;
    case INVARSPEC:
      std::fprintf(out, "INVARSPEC\n   ");
      print_node(wff, out, car(s));
      std::fprintf(out, "\n");
      break;
    case ASSIGN:
      std::fprintf(out, "ASSIGN\n   ");
      // The assignment sits on the right of an AND whose left side is Nil, the way build() wraps
      // it.
      print_node(wff, out, cdr(car(s)));
      std::fprintf(out, ";\n");
      break;
    default:
      StreamMgr_print_error(TesselEnv_streams(env),
                            "Error: ebr2fsmv: the module does not           belong to Functional "
                            "SMV.\n");
      ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
    }
  }
}

namespace {

const char* const kSpecCounterKey = "ltl_spec_counter";

unsigned current_spec_number(TesselEnv_ptr env) {
  if (!TesselEnv_has_value(env, kSpecCounterKey)) return 0;
  // The stored counter is 2 above the number used in names: a stored 5 means 3. An environment
  // without the key gives 0.
  return static_cast<unsigned>(
      reinterpret_cast<std::intptr_t>(TesselEnv_get_value(env, kSpecCounterKey)) - 2);
}

// The property's core expression, flattened with its defines expanded and
// the distributive operators popped; the context goes to *context.
node_ptr flat_core(TesselEnv_ptr env, Prop_ptr prop, node_ptr* context) {
  SymbTable_ptr st = TesselEnv_symb_table(env);
  node_ptr core = Prop_get_expr_core(prop);
  node_ptr ctx = Nil;
  if (core != Nil && node_get_type(core) == CONTEXT) {
    ctx = car(core);
    core = cdr(core);
  }
  // Handed out before the flattening, which uses the context up; callers that do not need it pass
  // null.
  if (context != nullptr) *context = ctx;
  return Compile_pop_distrib_ops(env, Compile_FlattenSexpExpandDefine(st, core, ctx));
}

} // namespace

int Ebr_formula2automaton(TesselEnv_ptr env, Prop_ptr prop, const char* file_name) {
  FILE* out = stdout;
  // The file is opened before the formula is translated, so a path that cannot be written is
  // reported without doing that work.
  if (file_name != nullptr) {
    out = std::fopen(file_name, "w");
    if (out == nullptr) {
      StreamMgr_print_error(TesselEnv_streams(env),
                            "Error: ebr2fsmv: Unable to open file \"%s\" for writing.\n",
                            file_name);
      ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
    }
  }
  // Closes the file also when the translation is refused and unwinds, but leaves stdout open for
  // the rest of the program.
  struct Closer {
    FILE* f;
    ~Closer() {
      if (f != stdout) std::fclose(f);
    }
  } closer{out};
  SymbTable_ptr st = TesselEnv_symb_table(env);
  node_ptr module =
      Ebr2FSmv_build_automaton(st, flat_core(env, prop, nullptr), current_spec_number(env));
  Ebr2FSmv_print_fsmv_module(st, out, module);
  std::fflush(out);
  return 0;
}

void Ebr_spec_to_hierarchy(TesselEnv_ptr env, node_ptr body, node_ptr context, SymbLayer_ptr layer,
                           FlatHierarchy_ptr fh) {
  Ltl_spec_to_hierarchy(env, body, context, Ebr2FSmv_build_automaton_for_hierarchy, layer, fh);
}

int Ebr_formula2aiger(TesselEnv_ptr env, Prop_ptr prop, const char* file_name,
                      const char* controllables) {
  if (file_name != nullptr) {
    // Tries the output path before the costly work starts. Opening for writing also creates the
    // file or empties an existing one; the writer gets the name later and opens it itself.
    FILE* probe = std::fopen(file_name, "w");
    if (probe == nullptr) {
      StreamMgr_print_error(TesselEnv_streams(env),
                            "Error: ebr2aig: Unable to open file \"%s\" for writing.\n", file_name);
      ErrorMgr_tessel_exit(TesselEnv_errors(env), 1);
    }
    std::fclose(probe);
  }
  SymbTable_ptr st = TesselEnv_symb_table(env);
  BddEnc_ptr bdd = TesselEnv_bdd_enc(env);
  BaseEnc_ptr bool_enc = BASE_ENC(TesselEnv_bool_enc(env));
  if (!SymbTable_layer_class_exists(st, ARTIFACTS_LAYERS_CLASS))
    SymbTable_create_layer_class(st, ARTIFACTS_LAYERS_CLASS);
  SymbLayer_ptr tmp =
      SymbTable_create_layer_extended(st, "ebr_tableau", SYMB_LAYER_POS_DEFAULT, true);
  const std::string tmp_name = SymbLayer_get_name(tmp);
  // The model's hierarchy without its own specifications: the circuit is the
  // model with the monitor, and the monitor's invariant its only property.
  auto* model = static_cast<FlatHierarchy_ptr>(TesselEnv_get_value(env, ENV_FLAT_HIERARCHY));
  // Works on a copy, because the specifications are cleared and the monitor is added below, and
  // the model's own hierarchy must keep its content.
  FlatHierarchy_ptr fh = model != nullptr ? FlatHierarchy_copy(model) : FlatHierarchy_create(st);
  FlatHierarchy_set_spec(fh, Nil);
  FlatHierarchy_set_ltlspec(fh, Nil);
  FlatHierarchy_set_invarspec(fh, Nil);
  FlatHierarchy_set_pslspec(fh, Nil);
  FlatHierarchy_set_compute(fh, Nil);
  // Both pointers are still null when the cleanup takes their addresses. It therefore sees
  // whatever has been created by the time it runs, and skips what has not.
  SymbLayer_ptr determ = nullptr;
  BoolSexpFsm_ptr fsm = nullptr;
  // Everything made here leaves the encoders and the table on every way out.
  struct Cleanup {
    SymbTable_ptr st;
    BaseEnc_ptr bool_enc, bdd;
    std::string tmp_name;
    SymbLayer_ptr tmp;
    SymbLayer_ptr* determ;
    FlatHierarchy_ptr fh;
    BoolSexpFsm_ptr* fsm;
    void drop(SymbLayer_ptr l) {
      const char* name = SymbLayer_get_name(l);
      // The BDD encoding lets go of the layer before the boolean one, the reverse of the order in
      // which they took it. The table gives the layer up last, once no encoder or class refers to
      // it.
      for (BaseEnc_ptr e : {bdd, bool_enc})
        if (BaseEnc_layer_occurs(e, name)) BaseEnc_remove_layer(e, name);
      for (const char* cls : {ARTIFACTS_LAYERS_CLASS, SymbTable_get_default_layers_class_name(st)})
        if (cls != nullptr && SymbTable_layer_class_exists(st, cls) &&
            SymbTable_is_layer_in_class(st, name, cls))
          SymbTable_layer_remove_from_class(st, name, cls);
      SymbTable_remove_layer(st, l);
    }
    ~Cleanup() {
      // The machine goes before the layers whose variables it is built on, and the hierarchy goes
      // last.
      if (*fsm != nullptr) BoolSexpFsm_destroy(*fsm);
      if (*determ != nullptr) drop(*determ);
      drop(tmp);
      FlatHierarchy_destroy(fh);
    }
  } cleanup{st, bool_enc, BASE_ENC(bdd), tmp_name, tmp, &determ, fh, &fsm};

  // The model's own machine is computed while the monitor's layers are in neither an encoder nor a
  // layer class.
  Prop_compute_ground_bdd_fsm(env, prop);
  node_ptr context = Nil;
  node_ptr body = flat_core(env, prop, &context);
  SymbTable_layer_add_to_class(st, tmp_name.c_str(), ARTIFACTS_LAYERS_CLASS);
  Ebr_spec_to_hierarchy(env, body, context, tmp, fh);
  if (FlatHierarchy_get_spec(fh) != Nil) {
    StreamMgr_print_error(TesselEnv_streams(env),
                          "Error: CTL specification in tableau construction (check version of "
                          "ltl2smv)\n");
    ErrorMgr_internal_error(TesselEnv_errors(env), "CTL specification in tableau construction");
  }
  // LTL specifications that the first construction has put into the hierarchy are joined into one
  // formula and sent through the construction again, so that their monitors end up in the circuit
  // too.
  if (FlatHierarchy_get_ltlspec(fh) != Nil) {
    ExprMgr_ptr em = TesselEnv_exprs(env);
    node_ptr all = ExprMgr_true(em);
    for (node_ptr l = FlatHierarchy_get_ltlspec(fh); l != Nil; l = cdr(l)) {
      node_ptr s = car(l);
      // Unwraps the specification down to the formula itself.
      while (s != Nil && (node_get_type(s) == LTLSPEC || node_get_type(s) == CONS))
        s = car(s);
      all = ExprMgr_and(em, all, s);
    }
    // Cleared before the second run, so that the formulas just collected do not remain as
    // properties.
    FlatHierarchy_set_ltlspec(fh, Nil);
    Ebr_spec_to_hierarchy(env, all, Nil, tmp, fh);
  }
  determ = SymbTable_create_layer(st, "determ", SYMB_LAYER_POS_DEFAULT);
  for (const char* name : {"determ", tmp_name.c_str()}) {
    SymbTable_layer_add_to_class(st, name, SymbTable_get_default_layers_class_name(st));
    // The tableau layer joined this class earlier, so only the other one is added here.
    if (!SymbTable_is_layer_in_class(st, name, ARTIFACTS_LAYERS_CLASS))
      SymbTable_layer_add_to_class(st, name, ARTIFACTS_LAYERS_CLASS);
    // The boolean encoding takes each layer before the BDD encoding does, and both must know the
    // variables before the machine is built from them.
    BaseEnc_commit_layer(bool_enc, name);
    BaseEnc_commit_layer(BASE_ENC(bdd), name);
  }
  fsm = FsmBuilder_create_boolean_sexp_fsm(TesselEnv_fsm_builder(env), fh,
                                           FlatHierarchy_get_vars(fh), bdd, determ);
  // The writer still uses the machine and the layers, which is why they are released only when
  // this function returns.
  return Aig_functional_smv_to_aig(env, bdd, fsm, file_name, controllables);
}
