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
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"
#include "tessel/core/wff/wff.h"

#include <utility>
#include <vector>

namespace {

class Nnf {
public:
  explicit Nnf(TesselEnv_ptr env)
      : nm_(TesselEnv_nodes(env)), errmgr_(TesselEnv_errors(env)),
        memo_(TesselEnv_get_handled_hash_ptr(env, WFF2NNF_HASH)) {}

  node_ptr mk(node_ptr f, bool pos) {
    if (f == Nil) return Nil;
    node_ptr key = NodeMgr_find_node(nm_, CONS, f, pos ? NODE_PTR(1) : Nil);
    node_ptr res = find_assoc(memo_, key);
    if (res != Nil) return res;
    const int type = node_get_type(f);
    res = (type == AND || type == OR) ? spine(f, pos) : build(f, pos);
    if (res != Nil) insert_assoc(memo_, key, res);
    return res;
  }

private:
  node_ptr build(node_ptr f, bool pos) {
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
      return pos ? f : Wff_make_not(nm_, f);
    case TRUEEXP:
      return pos ? Wff_make_truth(nm_) : Wff_make_falsity(nm_);
    case FALSEEXP:
      return pos ? Wff_make_falsity(nm_) : Wff_make_truth(nm_);
    case NOT:
      return mk(a, !pos);
    case AND:
      return pos ? Wff_make_and(nm_, mk(a, true), mk(b, true))
                 : Wff_make_or(nm_, mk(a, false), mk(b, false));
    case OR:
      return pos ? Wff_make_or(nm_, mk(a, true), mk(b, true))
                 : Wff_make_and(nm_, mk(a, false), mk(b, false));
    case IMPLIES:
      return pos ? Wff_make_or(nm_, mk(a, false), mk(b, true))
                 : Wff_make_and(nm_, mk(a, true), mk(b, false));
    case IFF:
    case XNOR:
      return pos ? Wff_make_and(nm_, Wff_make_or(nm_, mk(a, false), mk(b, true)),
                                Wff_make_or(nm_, mk(a, true), mk(b, false)))
                 : Wff_make_or(nm_, Wff_make_and(nm_, mk(a, true), mk(b, false)),
                               Wff_make_and(nm_, mk(a, false), mk(b, true)));
    case XOR:
      return pos ? Wff_make_or(nm_, Wff_make_and(nm_, mk(a, true), mk(b, false)),
                               Wff_make_and(nm_, mk(a, false), mk(b, true)))
                 : Wff_make_and(nm_, Wff_make_or(nm_, mk(a, true), mk(b, false)),
                                Wff_make_or(nm_, mk(a, false), mk(b, true)));
    case OP_NEXT:
      return Wff_make_opnext(nm_, mk(a, pos));
    case NEXT:
      return Wff_make_next(nm_, mk(a, pos));
    case OP_GLOBAL:
      return pos ? Wff_make_globally(nm_, mk(a, true)) : Wff_make_eventually(nm_, mk(a, false));
    case OP_FUTURE:
      return pos ? Wff_make_eventually(nm_, mk(a, true)) : Wff_make_globally(nm_, mk(a, false));
    case OP_PREC:
      return pos ? Wff_make_opprec(nm_, mk(a, true)) : Wff_make_opnotprecnot(nm_, mk(a, false));
    case OP_NOTPRECNOT:
      return pos ? Wff_make_opnotprecnot(nm_, mk(a, true)) : Wff_make_opprec(nm_, mk(a, false));
    case OP_HISTORICAL:
      return pos ? Wff_make_historically(nm_, mk(a, true)) : Wff_make_once(nm_, mk(a, false));
    case OP_ONCE:
      return pos ? Wff_make_once(nm_, mk(a, true)) : Wff_make_historically(nm_, mk(a, false));
    case UNTIL:
      return pos ? Wff_make_until(nm_, mk(a, true), mk(b, true))
                 : Wff_make_releases(nm_, mk(a, false), mk(b, false));
    case RELEASES:
      return pos ? Wff_make_releases(nm_, mk(a, true), mk(b, true))
                 : Wff_make_until(nm_, mk(a, false), mk(b, false));
    case SINCE:
      return pos ? Wff_make_since(nm_, mk(a, true), mk(b, true))
                 : Wff_make_triggered(nm_, mk(a, false), mk(b, false));
    case TRIGGERED:
      return pos ? Wff_make_triggered(nm_, mk(a, true), mk(b, true))
                 : Wff_make_since(nm_, mk(a, false), mk(b, false));
    case CASE:
    case IFTHENELSE:
      return mk(expand_case(f), pos);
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
  node_ptr spine(node_ptr f, bool pos) {
    const int type = node_get_type(f);
    const bool conjunction = (type == AND) == pos;
    std::vector<std::pair<node_ptr, node_ptr>> nodes; // (node, memo key)
    node_ptr tail = Nil;
    while (true) {
      nodes.emplace_back(f, NodeMgr_find_node(nm_, CONS, f, pos ? NODE_PTR(1) : Nil));
      node_ptr r = cdr(f);
      if (r == Nil || node_get_type(r) != type) {
        tail = mk(r, pos);
        break;
      }
      tail = find_assoc(memo_, NodeMgr_find_node(nm_, CONS, r, pos ? NODE_PTR(1) : Nil));
      if (tail != Nil) break;
      f = r;
    }
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
      node_ptr left = mk(car(it->first), pos);
      tail = conjunction ? Wff_make_and(nm_, left, tail) : Wff_make_or(nm_, left, tail);
      if (it + 1 != nodes.rend() && tail != Nil) insert_assoc(memo_, it->second, tail);
    }
    return tail;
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
  return Nnf(env).mk(wff, true);
}
