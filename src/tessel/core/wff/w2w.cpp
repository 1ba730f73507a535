// Negation normal form of temporal formulas. The formula is rebuilt with the
// formula constructors (which simplify constant operands of AND and OR) in
// a polarity, positive or negated; under a negation every operator becomes
// its dual and atoms get the NOT. Case expressions are first expanded into
// AND/OR form. Results are memoised per (formula, polarity) in the
// environment's handled hash.
#include "tessel/core/wff/w2w.h"

#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/HeapCall.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/wff/wff.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace {

class Nnf {
public:
  explicit Nnf(TesselEnv_ptr env)
      : nm_(TesselEnv_nodes(env)), errmgr_(TesselEnv_errors(env)),
        memo_(TesselEnv_get_handled_hash_ptr(env, WFF2NNF_HASH)) {}

  // The rules call one another on the heap (HeapCall), so formulas nested
  // to any depth cost no call stack. The operands of a rule are normalised
  // right to left, the order this walk has always taken (the warnings of
  // case expressions come in that order).
  HeapCall<node_ptr> mk(node_ptr f, bool pos) {
    if (f == Nil) return HeapCall<node_ptr>::ready(Nil);
    node_ptr key = memo_key(f, pos);
    node_ptr res = find_assoc(memo_, key);
    if (res != Nil) return HeapCall<node_ptr>::ready(res);
    return computed(f, pos, key);
  }

private:
  // The memo's key of (f, pos): f itself for the positive polarity, f with
  // its lowest bit set for the negated one (nodes are aligned, the key is
  // never read as a node). No node is made for a lookup.
  static node_ptr memo_key(node_ptr f, bool pos) {
    static_assert(alignof(node) >= 2);
    return pos ? f : reinterpret_cast<node_ptr>(reinterpret_cast<std::uintptr_t>(f) | 1u);
  }

  HeapCall<node_ptr> computed(node_ptr f, bool pos, node_ptr key) {
    const int type = node_get_type(f);
    node_ptr res = Nil;
    if (type == AND || type == OR)
      res = co_await spine(f, pos);
    else
      res = co_await build(f, pos);
    // The key missed in mk and a formula is not its own operand: it is
    // added without a second search.
    if (res != Nil) (void)st_add_direct(memo_, key, res);
    co_return res;
  }

  typedef node_ptr (*Make1)(NodeMgr_ptr, node_ptr);
  typedef node_ptr (*Make2)(NodeMgr_ptr, node_ptr, node_ptr);

  // make(a', b') over the operands normalised in the polarities pa and pb.
  HeapCall<node_ptr> both(Make2 make, node_ptr a, bool pa, node_ptr b, bool pb) {
    node_ptr rb = co_await mk(b, pb);
    node_ptr ra = co_await mk(a, pa);
    co_return make(nm_, ra, rb);
  }
  // outer(inner(a1', b1'), inner(a2', b2')), the second inner first.
  HeapCall<node_ptr> nested(Make2 outer, Make2 inner, bool pa1, bool pb1, bool pa2, bool pb2,
                            node_ptr a, node_ptr b) {
    node_ptr right = co_await both(inner, a, pa2, b, pb2);
    node_ptr left = co_await both(inner, a, pa1, b, pb1);
    co_return outer(nm_, left, right);
  }
  HeapCall<node_ptr> one(Make1 make, node_ptr a, bool pa) {
    node_ptr ra = co_await mk(a, pa);
    co_return make(nm_, ra);
  }

  HeapCall<node_ptr> build(node_ptr f, bool pos) {
    const int type = node_get_type(f);
    node_ptr a = car(f);
    node_ptr b = cdr(f);
    switch (type) {
    case ARRAY:
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN:
    case DOT:
    case BIT:
    case NFUNCTION:
      co_return pos ? f : Wff_make_not(nm_, f);
    case TRUEEXP:
      co_return pos ? Wff_make_truth(nm_) : Wff_make_falsity(nm_);
    case FALSEEXP:
      co_return pos ? Wff_make_falsity(nm_) : Wff_make_truth(nm_);
    case NOT:
      co_return co_await mk(a, !pos);
    case AND:
      co_return co_await both(pos ? Wff_make_and : Wff_make_or, a, pos, b, pos);
    case OR:
      co_return co_await both(pos ? Wff_make_or : Wff_make_and, a, pos, b, pos);
    case IMPLIES:
      co_return co_await both(pos ? Wff_make_or : Wff_make_and, a, !pos, b, pos);
    case IFF:
    case XNOR:
      co_return co_await nested(pos ? Wff_make_and : Wff_make_or, pos ? Wff_make_or : Wff_make_and,
                                !pos, pos, pos, !pos, a, b);
    case XOR:
      co_return co_await nested(pos ? Wff_make_or : Wff_make_and, pos ? Wff_make_and : Wff_make_or,
                                true, false, false, true, a, b);
    case OP_NEXT:
      co_return co_await one(Wff_make_opnext, a, pos);
    case NEXT:
      co_return co_await one(Wff_make_next, a, pos);
    case OP_GLOBAL:
      co_return co_await one(pos ? Wff_make_globally : Wff_make_eventually, a, pos);
    case OP_FUTURE:
      co_return co_await one(pos ? Wff_make_eventually : Wff_make_globally, a, pos);
    case OP_PREC:
      co_return co_await one(pos ? Wff_make_opprec : Wff_make_opnotprecnot, a, pos);
    case OP_NOTPRECNOT:
      co_return co_await one(pos ? Wff_make_opnotprecnot : Wff_make_opprec, a, pos);
    case OP_HISTORICAL:
      co_return co_await one(pos ? Wff_make_historically : Wff_make_once, a, pos);
    case OP_ONCE:
      co_return co_await one(pos ? Wff_make_once : Wff_make_historically, a, pos);
    case UNTIL:
      co_return co_await both(pos ? Wff_make_until : Wff_make_releases, a, pos, b, pos);
    case RELEASES:
      co_return co_await both(pos ? Wff_make_releases : Wff_make_until, a, pos, b, pos);
    case SINCE:
      co_return co_await both(pos ? Wff_make_since : Wff_make_triggered, a, pos, b, pos);
    case TRIGGERED:
      co_return co_await both(pos ? Wff_make_triggered : Wff_make_since, a, pos, b, pos);
    case CASE:
    case IFTHENELSE:
      co_return co_await mk(expand_case(f), pos);
    case MOD:
      ErrorMgr_internal_error(errmgr_, "w2w_wff_mk_nnf: unexpected mod operator\n");
    case ATOM:
    case NUMBER:
    case NUMBER_BIG:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      ErrorMgr_internal_error(errmgr_, "w2w_wff_mk_nnf: unexpected leaf %d\n", type);
    default:
      ErrorMgr_internal_error(errmgr_, "w2w_wff_mk_nnf: unexpected TOKEN %d\n", type);
    }
  }

  // A right spine of AND (or OR) nodes, normalised in a loop from its
  // bottom up so that long conjunctions do not deepen the call stack; every
  // node of the spine gets its memo entry.
  HeapCall<node_ptr> spine(node_ptr f, bool pos) {
    const int type = node_get_type(f);
    const bool conjunction = (type == AND) == pos;
    std::vector<std::pair<node_ptr, node_ptr>> nodes; // (node, memo key)
    node_ptr tail = Nil;
    while (true) {
      nodes.emplace_back(f, NodeMgr_find_node(nm_, CONS, f, pos ? NODE_PTR(1) : Nil));
      node_ptr r = cdr(f);
      if (r == Nil || node_get_type(r) != type) {
        tail = co_await mk(r, pos);
        break;
      }
      tail = find_assoc(memo_, NodeMgr_find_node(nm_, CONS, r, pos ? NODE_PTR(1) : Nil));
      if (tail != Nil) break;
      f = r;
    }
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
      node_ptr left = co_await mk(car(it->first), pos);
      tail = conjunction ? Wff_make_and(nm_, left, tail) : Wff_make_or(nm_, left, tail);
      if (it + 1 != nodes.rend() && tail != Nil) insert_assoc(memo_, it->second, tail);
    }
    co_return tail;
  }

  // The AND/OR form of a case chain, built bottom-up from its last branch
  // so that long chains are walked in a loop.
  node_ptr expand_case(node_ptr e) {
    node_ptr truth = Wff_make_truth(nm_);
    node_ptr falsity = Wff_make_falsity(nm_);
    std::vector<node_ptr> branches; // COLON(condition, value), outermost first
    node_ptr tail = Nil;
    while (true) {
      const int type = node_get_type(e);
      if (type != CASE && type != IFTHENELSE) {
        tail = type == FAILURE ? failure_default(e) : e;
        break;
      }
      node_ptr k = car(car(e));
      if (k == truth) {
        tail = cdr(car(e));
        break;
      }
      if (k != falsity) branches.push_back(car(e));
      e = cdr(e);
    }
    for (auto it = branches.rbegin(); it != branches.rend(); ++it) {
      node_ptr k = car(*it);
      node_ptr v = cdr(*it);
      tail =
          Wff_make_or(nm_, Wff_make_and(nm_, k, v), Wff_make_and(nm_, Wff_make_not(nm_, k), tail));
    }
    return tail;
  }

  // The missing default of a case: TRUE after the warning of its kind.
  node_ptr failure_default(node_ptr failure) {
    switch (ErrorMgr_failure_get_kind(errmgr_, failure)) {
    case FAILURE_DIV_BY_ZERO:
      ErrorMgr_warning_possible_div_by_zero(errmgr_, failure);
      break;
    case FAILURE_CASE_NOT_EXHAUSTIVE:
      ErrorMgr_warning_case_not_exhaustive(errmgr_, failure);
      break;
    case FAILURE_ARRAY_OUT_OF_BOUNDS:
      ErrorMgr_warning_possible_array_out_of_bounds(errmgr_, failure);
      break;
    default:
      ErrorMgr_report_failure_node(errmgr_, failure);
    }
    return Wff_make_truth(nm_);
  }

  NodeMgr_ptr nm_;
  ErrorMgr_ptr errmgr_;
  hash_ptr memo_;
};

} // namespace

node_ptr Wff2Nnf(TesselEnv_ptr env, node_ptr wff) {
  return HeapCall_run(Nnf(env).mk(wff, true));
}
