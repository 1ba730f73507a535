// The past-time translation of the tableau. Every temporal operator is a
// conjunction or disjunction of its operands over a walk of positions. On a
// lasso of loop length L = k - l, an operand of past depth d distinguishes the
// positions 0 .. k + d*L - 1 (the prefix, the loop and d more copies of it;
// after the last copy the walk goes on at its first position m = l + d*L),
// while atoms fold every position back into the loop.
#include "tessel/core/bmc/bmcTableau.h"

#include "tessel/core/bmc/bmcTableauWalk.h"
#include "tessel/core/bmc/bmcUtils.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/PostOrderWalk.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>

namespace {

// The open end of a future operator's walk.
constexpr int kOpenEnd = 2147483646;

bool is_past_operator(int type) {
  switch (type) {
  case SINCE:
  case TRIGGERED:
  case OP_PREC:
  case OP_NOTPRECNOT:
  case OP_HISTORICAL:
  case OP_ONCE:
    return true;
  default:
    return false;
  }
}

bool has_two_operands(int type) {
  switch (type) {
  case IFF:
  case OR:
  case AND:
  case SINCE:
  case UNTIL:
  case TRIGGERED:
  case RELEASES:
    return true;
  default:
    return false;
  }
}

// Nodes below which the formula walks do not look: constants and names.
bool is_formula_leaf(node_ptr n) {
  if (n == Nil) return true;
  switch (node_get_type(n)) {
  case FALSEEXP:
  case TRUEEXP:
  case DOT:
  case BIT:
  case ARRAY:
  case ATOM:
  case NUMBER:
  case NUMBER_BIG:
    return true;
  default:
    return false;
  }
}

struct PastDepth {
  bool leaf(node_ptr e, int, int& out) {
    if (!is_formula_leaf(e)) return false;
    out = 0;
    return true;
  }
  void children(node_ptr e, int, node_ptr kids[2], int[2]) {
    kids[0] = car(e);
    if (has_two_operands(node_get_type(e))) kids[1] = cdr(e);
  }
  int combine(node_ptr e, int, int left, int right) {
    return std::max(left, right) + (is_past_operator(node_get_type(e)) ? 1 : 0);
  }
};

struct PureFuture {
  bool leaf(node_ptr e, int, bool& out) {
    if (e != Nil && is_past_operator(node_get_type(e))) {
      out = false;
      return true;
    }
    if (!is_formula_leaf(e)) return false;
    out = true;
    return true;
  }
  void children(node_ptr e, int, node_ptr kids[2], int[2]) {
    kids[0] = car(e);
    if (has_two_operands(node_get_type(e))) kids[1] = cdr(e);
  }
  bool combine(node_ptr, int, bool left, bool right) { return left && right; }
};

class PltlWalk : public TableauWalk {
public:
  PltlWalk(BeEnc_ptr enc, int k, int l)
      : enc_(enc), be_(BeEnc_get_be_manager(enc)), errors_(TesselEnv_errors(enc->environment)),
        nodes_(TesselEnv_nodes(enc->environment)),
        memo_(Bmc_Tableau_get_handled_hash(enc->symb_table, "btlh")), k_(k), l_(l),
        loop_(!Bmc_Utils_IsNoLoopback(l)) {}

protected:
  bool direct(const TableauGoal& g, be_ptr& value) override {
    int t = g.time;
    node_ptr f = g.wff;
    const int type = node_get_type(f);
    if (t < 0 || (!loop_ && (type == OP_GLOBAL || t > k_))) {
      value = Be_Falsity(be_);
      return true;
    }
    switch (type) {
    case FALSEEXP:
      value = Be_Falsity(be_);
      return true;
    case TRUEEXP:
      value = Be_Truth(be_);
      return true;
    case NOT:
    case DOT:
    case BIT: {
      if (loop_ && t >= k_) t = l_ + (t - l_) % (k_ - l_);
      node_ptr v = type == NOT ? car(f) : f;
      if (t == k_ && SymbTable_is_symbol_input_var(enc_->symb_table, v)) {
        value = Be_Falsity(be_);
        return true;
      }
      be_ptr x = BeEnc_name_to_timed(enc_, v, t);
      value = type == NOT ? Be_Not(be_, x) : x;
      return true;
    }
    case IFF:
    case OR:
    case AND:
    case UNTIL:
    case OP_FUTURE:
    case RELEASES:
    case OP_GLOBAL:
    case SINCE:
    case OP_ONCE:
    case TRIGGERED:
    case OP_HISTORICAL:
    case OP_NEXT:
    case OP_PREC:
    case OP_NOTPRECNOT:
      break;
    default:
      ErrorMgr_internal_error(errors_, "Unexpected operator, node type %d", type);
    }
    value = bmc_tableau_memoization_lookup(memo_, key(g));
    return value != nullptr;
  }

  void operands(const TableauGoal& g, std::vector<TableauGoal>& deps) override {
    node_ptr f = g.wff;
    const int type = node_get_type(f);
    if (type == IFF || type == OR || type == AND) {
      deps.push_back({car(f), g.time});
      deps.push_back({cdr(f), g.time});
      return;
    }
    if (type == OP_NOTPRECNOT && g.time == 0) return;
    const Interval iv = interval(g);
    for (int h : outer_positions(iv))
      deps.push_back({iv.w, h});
    if (iv.p == Nil) return;
    const std::vector<int> inner = inner_positions(iv, outer_positions(iv));
    for (int u : inner)
      deps.push_back({iv.p, u});
  }

  be_ptr combine(const TableauGoal& g, const std::vector<be_ptr>& v) override {
    const int type = node_get_type(g.wff);
    be_ptr r = nullptr;
    if (type == IFF) {
      r = Be_Iff(be_, v[0], v[1]);
    } else if (type == OR) {
      r = Be_Or(be_, v[0], v[1]);
    } else if (type == AND) {
      r = Be_And(be_, v[0], v[1]);
    } else if (type == OP_NOTPRECNOT && g.time == 0) {
      r = Be_Truth(be_);
    } else {
      const Interval iv = interval(g);
      const std::vector<int> outer = outer_positions(iv);
      r = iv.conjunctive ? Be_Truth(be_) : Be_Falsity(be_);
      for (std::size_t j = 0; j < outer.size(); ++j) {
        be_ptr e = v[j];
        if (iv.p != Nil) {
          const int ni = inner_count(iv, outer[j]);
          for (int i = 0; i < ni; ++i) {
            be_ptr pu = v[outer.size() + static_cast<std::size_t>(i)];
            e = iv.conjunctive ? Be_Or(be_, e, pu) : Be_And(be_, e, pu);
          }
        }
        r = iv.conjunctive ? Be_And(be_, r, e) : Be_Or(be_, r, e);
      }
    }
    bmc_tableau_memoization_insert(memo_, key(g), r);
    return r;
  }

private:
  // A walk of positions: W is sought at each, p (two-operand operators
  // only) at the positions between the start and each of them.
  struct Interval {
    node_ptr w, p;
    int start, end, step;
    bool conjunctive;
  };

  Interval interval(const TableauGoal& g) const {
    node_ptr f = g.wff;
    const int t = g.time;
    const int type = node_get_type(f);
    const bool two = has_two_operands(type);
    Interval iv{two ? cdr(f) : car(f), two ? car(f) : Nil, t, t, 1, true};
    switch (type) {
    case UNTIL:
    case OP_FUTURE:
      iv.end = kOpenEnd;
      iv.conjunctive = false;
      break;
    case RELEASES:
    case OP_GLOBAL:
      iv.end = kOpenEnd;
      break;
    case SINCE:
    case OP_ONCE:
      iv.end = 0;
      iv.step = -1;
      iv.conjunctive = false;
      break;
    case TRIGGERED:
    case OP_HISTORICAL:
      iv.end = 0;
      iv.step = -1;
      break;
    case OP_NEXT:
      iv.start = iv.end = t + 1;
      break;
    default: // OP_PREC, OP_NOTPRECNOT
      iv.start = iv.end = t - 1;
      break;
    }
    return iv;
  }

  // The unrolled copies of the loop for an operand of past depth d: m, the
  // first position of the last copy, and E, one past its end.
  struct Unrolling {
    std::int64_t m, e, len;
  };
  Unrolling unrolling(int d) const {
    const std::int64_t len = k_ - l_;
    return {l_ + d * len, k_ + d * len, len};
  }
  // The first position of a forward walk from start.
  static std::int64_t first_position(std::int64_t start, const Unrolling& u) {
    return start < u.e ? start : u.m + (start - u.m) % u.len;
  }
  static std::int64_t next_position(std::int64_t h, int step, const Unrolling& u, bool wraps) {
    return wraps && h == u.e - 1 ? u.m : h + step;
  }
  // The smallest multiple of the loop length that brings `to` up to start.
  static std::int64_t lift(std::int64_t start, std::int64_t to, std::int64_t len) {
    return to >= start ? 0 : len * ((start - to - 1) / std::max<std::int64_t>(len, 1) + 1);
  }

  std::vector<int> outer_positions(const Interval& iv) {
    std::int64_t n = 0;
    std::int64_t h = iv.start;
    const bool wraps = loop_ && iv.step > 0;
    Unrolling u{0, 0, 1};
    if (!loop_) {
      n = iv.end == kOpenEnd ? std::int64_t{k_} - iv.start + 1
                             : std::llabs(std::int64_t{iv.end} - iv.start) + 1;
    } else if (iv.step < 0) {
      n = std::int64_t{iv.start} - iv.end + 1;
    } else {
      u = unrolling(depth(iv.w));
      h = first_position(iv.start, u);
      const std::int64_t end = iv.end + lift(iv.start, iv.end, u.len);
      n = iv.start < u.m ? std::min(u.e - 1, end) - iv.start + 1
                         : std::min(end - iv.start + 1, u.len);
    }
    std::vector<int> pos;
    for (std::int64_t i = 0; i < n; ++i) {
      pos.push_back(static_cast<int>(h));
      h = next_position(h, iv.step, u, wraps);
    }
    return pos;
  }

  // How many positions lie between the start and h, h excluded.
  int inner_count(const Interval& iv, int h) {
    if (!loop_) return static_cast<int>(std::llabs(std::int64_t{h} - iv.start));
    if (iv.step < 0) return iv.start - h;
    const Unrolling u = unrolling(depth(iv.p));
    const std::int64_t to = h + lift(iv.start, h, u.len);
    return static_cast<int>(iv.start < u.m ? std::min(u.e, to) - iv.start
                                           : std::min(to - iv.start, u.len));
  }

  // The walk of p from the start, as long as the longest inner stretch.
  std::vector<int> inner_positions(const Interval& iv, const std::vector<int>& outer) {
    int longest = 0;
    for (int h : outer)
      longest = std::max(longest, inner_count(iv, h));
    const bool wraps = loop_ && iv.step > 0;
    const Unrolling u = wraps ? unrolling(depth(iv.p)) : Unrolling{0, 0, 1};
    std::int64_t x = wraps ? first_position(iv.start, u) : iv.start;
    std::vector<int> pos;
    for (int i = 0; i < longest; ++i) {
      pos.push_back(static_cast<int>(x));
      x = next_position(x, iv.step, u, wraps);
    }
    return pos;
  }

  int depth(node_ptr f) {
    auto hit = depths_.find(f);
    if (hit != depths_.end()) return hit->second;
    const int d = bmc_tableauPLTL_GetPastDepth(f);
    depths_.emplace(f, d);
    return d;
  }

  // The future translation shares the table; its releases without a loop
  // is stronger than this one's, so the two keep apart entries.
  node_ptr key(const TableauGoal& g) const {
    return NodeMgr_find_node(nodes_, CONS,
                             bmc_tableau_memoization_get_key(nodes_, g.wff, g.time, k_, l_), Nil);
  }

  BeEnc_ptr enc_;
  Be_Manager_ptr be_;
  ErrorMgr_ptr errors_;
  NodeMgr_ptr nodes_;
  hash_ptr memo_;
  int k_, l_;
  bool loop_;
  std::unordered_map<node_ptr, int> depths_;
};

} // namespace

int bmc_tableauPLTL_GetPastDepth(node_ptr wff) {
  PastDepth walker;
  return PostOrderWalk<int, PastDepth>(walker).run(wff, 0);
}

bool isPureFuture(node_ptr wff) {
  PureFuture walker;
  return PostOrderWalk<bool, PureFuture>(walker).run(wff, 0);
}

be_ptr Bmc_TableauPLTL_GetTableau(BeEnc_ptr be_enc, node_ptr wff, int k, int l) {
  return PltlWalk(be_enc, k, l).run({wff, 0});
}

be_ptr Bmc_TableauPLTL_GetAllTimeTableau(BeEnc_ptr be_enc, node_ptr wff, int k) {
  // The walk of G wff from 0 on the loop back to 0 is exactly that
  // conjunction.
  node_ptr g = NodeMgr_find_node(TesselEnv_nodes(be_enc->environment), OP_GLOBAL, wff, Nil);
  return PltlWalk(be_enc, k, 0).run({g, 0});
}
