// The past-time LTL tableau of SMT bounded model checking. On a lasso of
// loop length L = k - l a subformula of past depth d tells apart the
// positions 0 .. k + d*L - 1 of the unrolled time line (the prefix, the loop
// and d more copies of it); every temporal operator is a conjunction or a
// disjunction of its operands over a walk of positions
// (qrx_bmc_pltl_tableau_over_interval), and atoms project a position back to
// a state of the path. Values are memoised in the package's past-time table
// under (f . (p . (k . l))).
#include "caldra/core/quorix/bmc/QrxBmcTableau.h"

#include "caldra/core/quorix/unroll/QrxBmcModel.h"
#include "caldra/core/quorix/bmc/QrxBmcTableauAtoms.h"
#include "caldra/core/quorix/bmc/QrxBmcUtils.h"

#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/assoc.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The open upper end of a future operator's interval.
constexpr int kOpenEnd = 1 << 30;

bool is_past(int kind) {
  return qrx_bmc_tableau_is_past_operator(kind);
}

class PastTableau {
public:
  PastTableau(QrxEnc_ptr enc, int k, int l)
      : enc_(enc), env_(enc->environment), em_(TesselEnv_exprs(env_)),
        memo_(
            static_cast<hash_ptr>(TesselEnv_get_value(env_, ENV_QRX_BMC_PLTL_TABLEAU_MEMOIZATION))),
        k_(k), l_(l), loop_(!Bmc_Utils_IsNoLoopback(l)), len_(loop_ ? k - l : 0),
        div_(len_ > 0 ? len_ : 1) {}

  node_ptr at(node_ptr f, int p) {
    if (p < 0) return ExprMgr_false(em_);
    if (!loop_ && (node_get_type(f) == OP_GLOBAL || p > k_)) return ExprMgr_false(em_);
    node_ptr key = qrx_bmc_tableau_memoization_get_key(enc_, f, p, k_, l_);
    node_ptr memo = find_assoc(memo_, key);
    if (memo != Nil) return memo;
    const int q = project(p);
    const QrxBmcTableauNode role = qrx_bmc_tableau_node_role(env_, f);
    node_ptr r = Nil;
    bool memoise = true;
    if (qrx_bmc_tableau_value_at(
            enc_, role, f, q, q == k_, [&](node_ptr g) { return at(g, p); }, &r, &memoise)) {
      if (memoise) insert_assoc(memo_, key, r);
      return r;
    }
    const int kind = node_get_type(f);
    node_ptr g = car(f);
    node_ptr h = cdr(f);
    switch (role) {
    case QrxBmcTableauNode::Temporal:
      switch (kind) {
      case SINCE:
        r = interval(g, h, p, 0, false, -1);
        break;
      case OP_ONCE:
        r = interval(g, Nil, p, 0, false, -1);
        break;
      case TRIGGERED:
        r = interval(g, h, p, 0, true, -1);
        break;
      case OP_HISTORICAL:
        r = interval(g, Nil, p, 0, true, -1);
        break;
      case UNTIL:
        r = interval(g, h, p, kOpenEnd, false, 1);
        break;
      case OP_FUTURE:
        r = interval(g, Nil, p, kOpenEnd, false, 1);
        break;
      case RELEASES:
        r = interval(g, h, p, kOpenEnd, true, 1);
        break;
      case OP_GLOBAL:
        r = interval(g, Nil, p, kOpenEnd, true, 1);
        break;
      case OP_NEXT:
        r = interval(g, Nil, p + 1, p + 1, true, 1);
        break;
      case OP_NOTPRECNOT:
        if (p == 0) {
          r = ExprMgr_true(em_);
          break;
        }
        [[fallthrough]];
      default: // OP_PREC
        r = interval(g, Nil, p - 1, p - 1, true, 1);
        break;
      }
      break;
    default:
      qrx_bmc_tableau_refuse(env_, f);
    }
    insert_assoc(memo_, key, r);
    return r;
  }

  // The conjunction (or disjunction) over the outer positions x from `from`
  // towards `to` of e at x, where e is h for binary operators (g then must
  // hold at the inner positions between from and x) and g for unary ones.
  node_ptr interval(node_ptr g, node_ptr h, int from, int to, bool conjunctive, int dir) {
    node_ptr e = h != Nil ? h : g;
    const bool open = to == kOpenEnd;
    int h0 = from;
    int n = 0;
    int last = -1;
    int back = -1;
    if (!loop_) {
      n = (open ? k_ - from : std::abs(to - from)) + 1;
    } else if (dir > 0) {
      const int r = qrx_bmc_pltl_past_depth(e) * len_;
      back = l_ + r;
      last = k_ + r - 1;
      long v = open ? kOpenEnd : end_of(from, to);
      if (from < back) {
        n = static_cast<int>(std::min<long>(v, last) - from + 1);
      } else {
        h0 = back + (from - back) % len_;
        n = len_ <= v - from ? len_ : static_cast<int>(v - from + 1);
      }
    } else {
      n = from - to + 1;
    }
    node_ptr result = conjunctive ? ExprMgr_true(em_) : ExprMgr_false(em_);
    int x = h0;
    for (int i = 0; i < n; ++i) {
      node_ptr q = at(e, x);
      if (h != Nil) q = with_inner(q, g, from, x, conjunctive, dir);
      result = conjunctive ? ExprMgr_and(em_, result, q) : ExprMgr_or(em_, result, q);
      x = (loop_ && dir > 0 && x == last) ? back : x + dir;
    }
    return result;
  }

private:
  int project(int p) const {
    if (!loop_ || p < k_) return p;
    return l_ + (p - l_) % len_;
  }
  long end_of(int from, int to) const {
    const int s = to < from ? 1 : 0;
    return to + static_cast<long>(len_) * (s + (std::max(from, to) - to - s) / div_);
  }

  // q combined with g at the inner positions between from and x.
  node_ptr with_inner(node_ptr q, node_ptr g, int from, int x, bool conjunctive, int dir) {
    int u = from;
    int m = 0;
    int last2 = -1;
    int back2 = -1;
    if (!loop_) {
      m = std::abs(x - from);
    } else if (dir > 0) {
      const int w = qrx_bmc_pltl_past_depth(g) * len_;
      const int a = k_ + w;
      back2 = l_ + w;
      last2 = a - 1;
      if (from >= a) u = back2 + (from - back2) % len_;
      const long b = end_of(from, x) - x;
      m = from < back2 ? static_cast<int>(std::min<long>(a, x + b) - from)
                       : static_cast<int>(std::min<long>(len_, x + b - from));
    } else {
      m = from - x;
    }
    for (int i = 0; i < m; ++i) {
      node_ptr gu = at(g, u);
      q = conjunctive ? ExprMgr_or(em_, q, gu) : ExprMgr_and(em_, q, gu);
      u = (loop_ && dir > 0 && u == last2) ? back2 : u + dir;
    }
    return q;
  }

  QrxEnc_ptr enc_;
  TesselEnv_ptr env_;
  ExprMgr_ptr em_;
  hash_ptr memo_;
  int k_, l_;
  bool loop_;
  int len_; // the loop length L (0 without a loop)
  int div_; // L, or 1 without a loop (a divisor)
};

} // namespace

int qrx_bmc_pltl_past_depth(node_ptr f) {
  if (f == Nil) return 0;
  const int kind = node_get_type(f);
  switch (kind) {
  case IFF:
  case OR:
  case AND:
  case NOT:
  case IMPLIES:
    break;
  default:
    if (!is_past(kind) && kind != OP_NEXT && kind != OP_GLOBAL && kind != OP_FUTURE &&
        kind != UNTIL && kind != RELEASES)
      return 0; // atoms, symbols and constants
  }
  const int left = qrx_bmc_pltl_past_depth(car(f));
  const int right = cdr(f) != Nil ? qrx_bmc_pltl_past_depth(cdr(f)) : 0;
  return std::max(left, right) + (is_past(kind) ? 1 : 0);
}

node_ptr QrxBmc_TableauPLTL_GetTableau(QrxEnc_ptr enc, node_ptr f, int k, int l) {
  return PastTableau(enc, k, l).at(f, 0);
}

node_ptr QrxBmc_TableauPLTL_GetAllTimeTableau(QrxEnc_ptr enc, node_ptr f, int k) {
  return PastTableau(enc, k, 0).interval(f, Nil, 0, kOpenEnd, true, 1);
}
