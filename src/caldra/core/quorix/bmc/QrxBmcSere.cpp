// SERE match encoding and the SERE problem of SMT bounded model checking
// (QrxBmcSere.h): length ranges prune impossible intervals, then each form
// is unfolded over the split points of its interval.
#include "caldra/core/quorix/bmc/QrxBmcSere.h"

#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"
#include "caldra/core/sugar/sugarNormalize.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/parser/psl/PslNode.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"

#include <algorithm>

namespace {

// Turns the question whether a SERE matches an interval of states into an expression over timed
// variables. Matching recurses on the form: the interval's length is first checked against the
// form's length range, then the interval is shared out among the operands. Ranges sit in a memo
// held by the environment, so they outlive the short-lived matcher that each entry point builds.
// Nil means the form cannot be encoded, a false expression means no match, and the two must not be
// mixed up. The bounded problem writes the model's path as a SERE and uses the same matcher.
struct Range {
  int min;
  int max;
};

// Stops at a brace node with no child and returns that node, so the result can still be a brace.
node_ptr unbrace(node_ptr e) {
  while (psl_node_is_serebrackets(e) && car(e) != Nil)
    e = car(e);
  return e;
}

// Accepts both a propositional SERE node and a bare expression; match() unwraps only the former
// before timing it.
bool is_propositional(node_ptr s) {
  return psl_node_sere_is_trans_propositional(s) || PslNode_is_trans_propositional(s);
}

bool is_negation(node_ptr s) {
  return psl_node_is_sere_compound_binary(s) && car(s) != Nil && psl_node_get_op(car(s)) == NOT;
}

// The two operands of a compound (or, &&) under any braces.
node_ptr compound_left(node_ptr s) {
  return psl_node_sere_compound_get_left(unbrace(s));
}
node_ptr compound_right(node_ptr s) {
  return psl_node_sere_compound_get_right(unbrace(s));
}

bool is_star_without_count(node_ptr s) {
  return psl_node_sere_is_star(s) && psl_node_sere_star_get_count(s) == Nil;
}

// Here -1 absorbs: p ; q[*] has maxima 1 and -1, so its maximum stays -1 (unbounded) rather than
// becoming 0.
int sum(int a, int b) {
  return a == -1 || b == -1 ? -1 : a + b;
}

class SereMatcher {
public:
  explicit SereMatcher(TesselEnv_ptr env)
      : env_(env), em_(TesselEnv_exprs(env)), nm_(TesselEnv_nodes(env)),
        memo_(static_cast<hash_ptr>(
            TesselEnv_get_value(env, ENV_QRX_BMC_SERESAT_RANGE_MEMOIZATION))) {}

  node_ptr range_node(node_ptr s) {
    node_ptr memo = find_assoc(memo_, s);
    if (memo != Nil) return memo;
    Range r{0, 0};
    // A failure is not memoised, so asking again about an unknown form prints the error again.
    if (!range(s, r)) return Nil;
    node_ptr n = NodeMgr_find_node(nm_, TWODOTS, number(r.min), number(r.max));
    insert_assoc(memo_, s, n);
    return n;
  }

  // The range test comes first and prunes whole subtrees: a concatenation of three propositions
  // has range 3..3, so over [0, 2) it is false without trying a split. Only ranges are memoised,
  // so one operand may be encoded repeatedly over the same interval.
  node_ptr match(node_ptr s, int k, int first, int end) {
    node_ptr rn = range_node(s);
    if (rn == Nil) return Nil;
    const int min = NODE_TO_INT(car(car(rn)));
    const int max = NODE_TO_INT(car(cdr(rn)));
    const int len = end - first;
    if (min == -1 || len < min || (max != -1 && len > max)) return ExprMgr_false(em_);
    if (psl_node_sere_is_star_count_zero(s))
      return first == end ? ExprMgr_true(em_) : ExprMgr_false(em_);
    if (is_propositional(s)) {
      if (end != first + 1) return ExprMgr_false(em_);
      // An interval ending at k has its single state at k - 1, where next() would read state k,
      // outside the bound.
      if (PslNode_propositional_contains_next(s) && end == k) return ExprMgr_false(em_);
      node_ptr e =
          psl_node_sere_is_trans_propositional(s) ? psl_node_sere_propositional_get_expr(s) : s;
      return QrxBmc_untimed_expr_to_time(em_, e, first);
    }
    if (psl_node_sere_is_concat(s)) {
      // Both ends are valid split points, since either operand may match the empty interval: [0,
      // 2) is tried at 0, 1 and 2.
      return split(psl_node_sere_concat_get_left(s), psl_node_sere_concat_get_right(s), k, first,
                   first, end, 0);
    }
    if (psl_node_sere_is_fusion(s)) {
      if (end <= first) return ExprMgr_false(em_);
      // The operands overlap in one state, so the last split point is end - 1: for [0, 3) and i =
      // 1 the left takes [0, 2) and the right [1, 3).
      return split(psl_node_sere_fusion_get_left(s), psl_node_sere_fusion_get_right(s), k, first,
                   first, end - 1, 1);
    }
    if (is_star_without_count(s)) {
      if (first == end) return ExprMgr_true(em_);
      // Starting at first + 1 makes one repetition consume at least one state. The recursion on s
      // itself then gets a strictly shorter interval; a split at first would ask for the same
      // interval again without end.
      return split(psl_node_sere_repeated_get_expr(s), s, k, first, first + 1, end, 0);
    }
    if (psl_node_is_serebrackets(s) && car(s) != Nil) return match(car(s), k, first, end);
    if (psl_node_sere_is_or(s) || psl_node_sere_is_2ampersand(unbrace(s))) {
      const bool disj = psl_node_sere_is_or(s);
      node_ptr left = match(compound_left(s), k, first, end);
      if (left == Nil) return Nil;
      if (disj && ExprMgr_is_true(em_, left)) return left;
      if (!disj && ExprMgr_is_false(em_, left)) return left;
      node_ptr right = match(compound_right(s), k, first, end);
      if (right == Nil) return Nil;
      return disj ? ExprMgr_or(em_, left, right) : ExprMgr_and(em_, left, right);
    }
    if (is_negation(unbrace(s))) {
      // An operand pruned to false by its length becomes true here, as a negated SERE does match
      // intervals of lengths its operand cannot have.
      node_ptr m = match(compound_left(s), k, first, end);
      return m == Nil ? Nil : ExprMgr_not(em_, m);
    }
    // Reached by forms that have a range but no encoding, such as a star with a non-zero count;
    // unlike a range failure, this prints nothing.
    return Nil;
  }

private:
  node_ptr number(int v) { return NodeMgr_find_node(nm_, NUMBER, NODE_FROM_INT(v), Nil); }

  // The disjunction over split points i = from .. to of s1 over
  // [first, i + shared) and s2 over [i, end); shared is 1 for fusion, which
  // shares the state i.
  node_ptr split(node_ptr s1, node_ptr s2, int k, int first, int from, int to, int shared) {
    // Undoes the caller's end - 1 for fusion, so that s2 runs to the real end of the interval.
    const int end = shared ? to + 1 : to;
    node_ptr r = ExprMgr_false(em_);
    for (int i = from; i <= to; ++i) {
      node_ptr a = match(s1, k, first, i + shared);
      if (a == Nil) return Nil;
      // With s1 impossible here, s2 is not encoded at all, which saves its whole unfolding.
      if (ExprMgr_is_false(em_, a)) continue;
      node_ptr b = match(s2, k, i, end);
      if (b == Nil) return Nil;
      r = ExprMgr_or(em_, r, ExprMgr_and(em_, a, b));
      if (ExprMgr_is_true(em_, r)) break;
    }
    return r;
  }

  // Goes through range_node, so operands are memoised as well and a shared subterm is measured
  // once.
  bool sub(node_ptr s, Range& r) {
    node_ptr n = range_node(s);
    if (n == Nil) return false;
    r = {NODE_TO_INT(car(car(n))), NODE_TO_INT(car(cdr(n)))};
    return true;
  }

  // The rules in order; a later rule that applies replaces an earlier one.
  bool range(node_ptr s, Range& out) {
    bool matched = false;
    Range a{0, 0}, b{0, 0};
    if (psl_node_sere_is_star_count_zero(s)) {
      out = {0, 0};
      matched = true;
    }
    if (is_propositional(s)) {
      out = {1, 1};
      matched = true;
    }
    if (psl_node_sere_is_concat(s)) {
      if (!sub(psl_node_sere_concat_get_left(s), a) || !sub(psl_node_sere_concat_get_right(s), b))
        return false;
      out = {sum(a.min, b.min), sum(a.max, b.max)};
      matched = true;
    }
    if (psl_node_sere_is_fusion(s)) {
      if (!sub(psl_node_sere_fusion_get_left(s), a) || !sub(psl_node_sere_fusion_get_right(s), b))
        return false;
      // Fusion counts the shared state once and needs at least that state: minima 2 and 3 give 4,
      // while 0 and 0 give 1. Two empty operands have range 1..0, which no length satisfies.
      out.min = a.min == -1 || b.min == -1 ? -1 : std::max(a.min + b.min, 2) - 1;
      out.max = a.max == -1 || b.max == -1 ? -1 : std::max(a.max + b.max, 1) - 1;
      matched = true;
    }
    if (psl_node_sere_is_star(s)) {
      out = {0, -1};
      matched = true;
    }
    if (psl_node_sere_is_or(s)) {
      if (!sub(compound_left(s), a) || !sub(compound_right(s), b)) return false;
      out.min = a.min == -1 ? b.min : std::min(a.min, b.min);
      out.max = a.max == -1 || b.max == -1 ? -1 : std::max(a.max, b.max);
      matched = true;
    }
    if (psl_node_sere_is_2ampersand(unbrace(s))) {
      if (!sub(compound_left(s), a) || !sub(compound_right(s), b)) return false;
      // Both operands must fit the same length, so the bounds may cross: 3..3 with 1..1 gives
      // 3..1, and match() then rejects each interval.
      out.min = a.min == -1 ? -1 : std::max(a.min, b.min);
      out.max = b.max == -1 ? a.max : std::min(a.max, b.max);
      matched = true;
    }
    if (is_negation(unbrace(s))) {
      // The operand's range says nothing about its complement, so no length is excluded, and the
      // operand is not examined until match().
      out = {0, -1};
      matched = true;
    }
    if (matched) return true;
    if (psl_node_is_serebrackets(s) && car(s) != Nil) return sub(car(s), out);
    StreamMgr_nprint_error(TesselEnv_streams(env_), TesselEnv_wff_printer(env_),
                           "qrx_bmc_gen_seresat_range_compute: not handled expression:\n%N\n", s);
    return false;
  }

  TesselEnv_ptr env_;
  ExprMgr_ptr em_;
  NodeMgr_ptr nm_;
  hash_ptr memo_;
};

} // namespace

node_ptr qrx_bmc_gen_seresat_range_compute(TesselEnv_ptr env, node_ptr s) {
  return SereMatcher(env).range_node(s);
}

node_ptr Qrx_Bmc_Gen_SereSat(TesselEnv_ptr env, node_ptr s, int k, int first, int end) {
  return SereMatcher(env).match(s, k, first, end);
}

node_ptr Qrx_Bmc_Gen_SereProblem(QrxEnc_ptr enc, SexpFsm_ptr fsm, node_ptr s, node_ptr last,
                                 int k) {
  TesselEnv_ptr env = enc->environment;
  ExprMgr_ptr em = TesselEnv_exprs(env);
  NodeMgr_ptr nm = TesselEnv_nodes(env);
  if (k == 0) return ExprMgr_false(em);
  // The path SERE built below takes at least two states, one for the first step and one for last,
  // so a single state is encoded directly.
  if (k == 1) {
    node_ptr m = Qrx_Bmc_Gen_SereSat(env, PSL_rewrite_sere(env, s), 1, 0, 1);
    if (m == Nil) return Nil;
    return ExprMgr_and(em, ExprMgr_and(em, QrxBmc_Model_GetInit0(BOOL_ENC_CLIENT(enc), fsm), m),
                       QrxBmc_untimed_expr_to_time(em, last, 0));
  }
  node_ptr init = SexpFsm_get_init(fsm);
  node_ptr invar = SexpFsm_get_invar(fsm);
  node_ptr trans = SexpFsm_get_trans(fsm);
  // Each step asserts the invariant on its successor, which also covers the final state, where the
  // path itself states only last.
  node_ptr next_invar = QrxBmc_shift_curr_to_next(em, invar);
  node_ptr first_step =
      ExprMgr_and(em, ExprMgr_and(em, ExprMgr_and(em, init, invar), trans), next_invar);
  node_ptr step = ExprMgr_and(em, trans, next_invar);
  // For k = 3 this puts first_step at state 0, step at state 1 and last at state 2. No transition
  // is placed on the final state, whose successor is outside the bound.
  node_ptr path = psl_node_make_sere_concat(
      nm,
      psl_node_make_sere_concat(
          nm, psl_node_make_sere_propositional(nm, first_step),
          psl_node_make_sere_star(nm, psl_node_make_sere_propositional(nm, step))),
      psl_node_make_sere_propositional(nm, last));
  node_ptr both = psl_node_make_sere_2ampersand(nm, path, s);
  return Qrx_Bmc_Gen_SereSat(env, PSL_rewrite_sere(env, both), k, 0, k);
}
