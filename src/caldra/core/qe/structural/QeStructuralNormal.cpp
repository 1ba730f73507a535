// Normalisation, the first phase of structural elimination: NEXT pushed
// down to the variables and the negation normal form (cases and the
// equivalences expanded, negations on the atoms).
#include "caldra/core/qe/structural/QeStructuralInternal.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <map>
#include <utility>

namespace qe_structural {

// Rewrites a formula in two passes that leave the input nodes unchanged. next_to_leaves carries a
// flag telling whether a NEXT was crossed, drops the operator and puts it back on the variables it
// reaches. structuralWff2Nnf carries a polarity instead, false under an odd number of negations,
// through a memoising walker. Both algorithms of the Eliminator run the first pass before the
// second.
node_ptr next_to_leaves(TesselEnv_ptr env, node_ptr e, bool under) {
  if (e == Nil) return Nil;
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  switch (node_get_type(e)) {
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
  case BDD_LEAF:
    return e;
  case NEXT:
    return next_to_leaves(env, car(e), true);
  case ARRAY:
  case ATOM:
  case DOT:
  case BIT: {
    // The variable test needs the normalised node. A name that is not a variable comes back
    // without NEXT, even when under is set.
    node_ptr n = MasterNormalizer_normalize_node(TesselEnv_normalizer(env), e);
    if (under && is_var(env, n)) return ExprMgr_next(em_of(env), n, TesselEnv_symb_table(env));
    return n;
  }
  case EXIST:
    // The list of bound variables is kept as it stands; only the body is walked.
    return NodeMgr_find_node(nm, EXIST, car(e), next_to_leaves(env, cdr(e), under));
  default:
    return NodeMgr_find_node(nm, node_get_type(e), next_to_leaves(env, car(e), under),
                             next_to_leaves(env, cdr(e), under));
  }
}

} // namespace qe_structural

using namespace qe_structural;

namespace {

class Nnf {
public:
  explicit Nnf(TesselEnv_ptr env) : env(env), nm(TesselEnv_nodes(env)) {}

  node_ptr run(node_ptr f, bool pos) {
    auto hit = memo.find({f, pos});
    if (hit != memo.end()) return hit->second;
    node_ptr r = make(f, pos);
    memo[{f, pos}] = r;
    return r;
  }

private:
  TesselEnv_ptr env;
  NodeMgr_ptr nm;
  // The polarity is part of the key because a node and its negation have different results. An IFF
  // asks for both operands in both polarities, so ten of them nested along one operand would reach
  // the innermost 2^10 = 1024 times without the memo, instead of twice.
  std::map<std::pair<node_ptr, bool>, node_ptr> memo;

  node_ptr mk_and(node_ptr a, node_ptr b) { return ExprMgr_and(em_of(env), a, b); }
  node_ptr mk_or(node_ptr a, node_ptr b) { return ExprMgr_or(em_of(env), a, b); }
  node_ptr mk_not(node_ptr a) { return ExprMgr_not(em_of(env), a); }

  node_ptr expand_case(node_ptr f) {
    node_ptr c = car(car(f)), t = cdr(car(f)), rest = cdr(f);
    // FAILURE ends the chain, and a failed last condition then yields true. With conditions c1, c2
    // and values t1, t2 the result is (c1 & t1) | (!c1 & ((c2 & t2) | !c2)).
    if (node_get_type(rest) == FAILURE) return mk_or(mk_and(c, t), mk_not(c));
    if (node_get_type(c) == TRUEEXP) return t;
    if (node_get_type(c) == FALSEEXP) return expand_case(rest);
    node_ptr r =
        node_get_type(rest) == CASE || node_get_type(rest) == IFTHENELSE ? expand_case(rest) : rest;
    return mk_or(mk_and(c, t), mk_and(mk_not(c), r));
  }

  node_ptr make(node_ptr f, bool pos) {
    switch (node_get_type(f)) {
    // Comparisons count as atoms: their operands are not entered, and this walker does not turn a
    // negated LT into GE.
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
    case ATOM:
      return pos ? f : mk_not(f);
    case FALSEEXP:
      return pos ? f : ExprMgr_true(em_of(env));
    case TRUEEXP:
      return pos ? f : ExprMgr_false(em_of(env));
    case CASE:
    case IFTHENELSE:
      // The expansion holds unconverted parts, so it goes through run again, which also applies
      // the polarity.
      return run(expand_case(f), pos);
    case IMPLIES:
      return pos ? mk_or(run(car(f), false), run(cdr(f), true))
                 : mk_and(run(car(f), true), run(cdr(f), false));
    case IFF:
    case XNOR:
    case XOR: {
      const bool iff = node_get_type(f) != XOR;
      node_ptr a = car(f), b = cdr(f);
      // A negated XOR is an IFF and the reverse, so two forms cover all four cases. For XOR with
      // pos false, iff equals pos and the conjunction is built.
      if (iff == pos)
        return mk_and(mk_or(run(a, false), run(b, true)), mk_or(run(a, true), run(b, false)));
      return mk_or(mk_and(run(a, true), run(b, false)), mk_and(run(a, false), run(b, true)));
    }
    case OR:
      return pos ? mk_or(run(car(f), true), run(cdr(f), true))
                 : mk_and(run(car(f), false), run(cdr(f), false));
    case AND:
      return pos ? mk_and(run(car(f), true), run(cdr(f), true))
                 : mk_or(run(car(f), false), run(cdr(f), false));
    case NOT:
      return run(car(f), !pos);
    case NEXT: {
      node_ptr n = NodeMgr_find_node(nm, NEXT, run(car(f), true), Nil);
      return pos ? n : mk_not(n);
    }
    case EXIST: {
      // The body is converted positively and a negation stays outside, since moving it inwards
      // would need a universal quantifier.
      node_ptr q = NodeMgr_find_node(nm, EXIST, car(f), run(cdr(f), true));
      return pos ? q : mk_not(q);
    }
    default:
      ErrorMgr_internal_error(TesselEnv_errors(env), "structural_mk_nnf: unexpected TOKEN %d\n",
                              node_get_type(f));
    }
  }
};

} // namespace

node_ptr structuralWff2Nnf(TesselEnv_ptr env, node_ptr formula) {
  Nnf nnf(env);
  return nnf.run(formula, true);
}
