// An explicit evaluation of LTL with past operators, the oracle of the
// tableau and BMC tests: a lasso is evaluated on its infinite word (unrolled
// until every sub-formula is periodic), a loop-free path under the bounded
// semantics (nothing beyond the last state, so G is false; inputs have no
// value at the last state). Formulas are in negation normal form over
// variables that the caller's atom function reads from a state number.
#pragma once

#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/node.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <vector>

class LtlOracle {
public:
  using Path = std::vector<int>;
  LtlOracle(std::function<bool(node_ptr, int)> atom, std::function<bool(node_ptr)> is_input)
      : atom_(std::move(atom)), is_input_(std::move(is_input)) {}

  // The formula on the lasso s_0 .. s_(k-1) closing at l.
  bool on_lasso(node_ptr f, const Path& p, int k, int l) {
    const int len = k - l;
    const int n = l + (Wff_depth(f) + 2) * len;
    Word w{{}, {}, true, false};
    for (int j = 0; j < n; ++j) {
      w.state.push_back(p[j < k ? j : l + (j - l) % len]);
      w.succ.push_back(j + 1 < n ? j + 1 : n - len);
    }
    std::map<node_ptr, std::vector<bool>> memo;
    return values(w, f, memo)[0];
  }
  // The formula on the loop-free path s_0 .. s_k; weak_releases: p V q holds
  // when every position up to k has q or an earlier p.
  bool without_loop(node_ptr f, const Path& p, int k, bool weak_releases) {
    Word w{{}, {}, false, weak_releases};
    for (int j = 0; j <= k; ++j) {
      w.state.push_back(p[j]);
      w.succ.push_back(j < k ? j + 1 : -1);
    }
    std::map<node_ptr, std::vector<bool>> memo;
    return values(w, f, memo)[0];
  }

private:
  // The values of the formula at every position of a word of n positions;
  // succ is the successor of each position (-1: none), input_known whether
  // the input has a value there.
  struct Word {
    std::vector<int> state;
    std::vector<int> succ;
    bool last_has_input;
    bool weak_releases; // the past-time translation's releases without a loop
  };

  bool atom(const Word& w, node_ptr v, int j, bool negated) {
    if (is_input_(v) && !w.last_has_input && j == static_cast<int>(w.state.size()) - 1)
      return false;
    return atom_(v, w.state[j]) != negated;
  }

  std::vector<bool> values(const Word& w, node_ptr f, std::map<node_ptr, std::vector<bool>>& memo) {
    auto hit = memo.find(f);
    if (hit != memo.end()) return hit->second;
    const int n = static_cast<int>(w.state.size());
    std::vector<bool> v(n);
    const int type = node_get_type(f);
    auto sub = [&](node_ptr g) { return values(w, g, memo); };
    auto next = [&](const std::vector<bool>& x, int j) { return w.succ[j] >= 0 && x[w.succ[j]]; };
    // A future fixpoint over the successor graph: v[j] = q[j] op1 (p[j] op2 v[succ j]).
    auto future = [&](const std::vector<bool>& p, const std::vector<bool>& q, bool greatest) {
      std::vector<bool> r(n, greatest);
      for (bool changed = true; changed;) {
        changed = false;
        for (int j = n - 1; j >= 0; --j) {
          const bool after = w.succ[j] >= 0 ? r[w.succ[j]] : false;
          const bool x = greatest ? q[j] && (p[j] || after) : q[j] || (p[j] && after);
          if (x != r[j]) changed = true;
          r[j] = x;
        }
      }
      return r;
    };
    auto past = [&](const std::vector<bool>& p, const std::vector<bool>& q, bool conj) {
      std::vector<bool> r(n);
      for (int j = 0; j < n; ++j) {
        const bool before = j > 0 && r[j - 1];
        r[j] = conj ? q[j] && (p[j] || (j == 0 || before)) : q[j] || (p[j] && before);
      }
      return r;
    };
    const std::vector<bool> all_true(n, true), all_false(n, false);
    switch (type) {
    case DOT:
      for (int j = 0; j < n; ++j)
        v[j] = atom(w, f, j, false);
      break;
    case NOT:
      for (int j = 0; j < n; ++j)
        v[j] = atom(w, car(f), j, true);
      break;
    case AND:
    case OR:
    case IFF: {
      const std::vector<bool> p = sub(car(f)), q = sub(cdr(f));
      for (int j = 0; j < n; ++j)
        v[j] = type == AND ? p[j] && q[j] : type == OR ? p[j] || q[j] : p[j] == q[j];
      break;
    }
    case OP_NEXT: {
      const std::vector<bool> p = sub(car(f));
      for (int j = 0; j < n; ++j)
        v[j] = next(p, j);
      break;
    }
    case OP_FUTURE:
      v = future(all_true, sub(car(f)), false);
      break;
    case OP_GLOBAL:
      v = future(all_false, sub(car(f)), true);
      break;
    case UNTIL:
      v = future(sub(car(f)), sub(cdr(f)), false);
      break;
    case RELEASES: {
      const std::vector<bool> p = sub(car(f)), q = sub(cdr(f));
      if (w.weak_releases) {
        // Every position has q or an earlier p, up to the last state.
        for (int j = 0; j < n; ++j) {
          bool ok = true, seen_p = false;
          for (int h = j; h < n && ok; ++h) {
            ok = q[h] || seen_p;
            seen_p = seen_p || p[h];
          }
          v[j] = ok;
        }
      } else {
        v = future(p, q, true);
      }
      break;
    }
    case OP_PREC:
    case OP_NOTPRECNOT: {
      const std::vector<bool> p = sub(car(f));
      for (int j = 0; j < n; ++j)
        v[j] = j == 0 ? type == OP_NOTPRECNOT : p[j - 1];
      break;
    }
    case OP_ONCE:
      v = past(all_true, sub(car(f)), false);
      break;
    case OP_HISTORICAL:
      v = past(all_false, sub(car(f)), true);
      break;
    case SINCE:
      v = past(sub(car(f)), sub(cdr(f)), false);
      break;
    case TRIGGERED:
      v = past(sub(car(f)), sub(cdr(f)), true);
      break;
    default:
      ADD_FAILURE() << "oracle: node type " << type;
    }
    memo[f] = v;
    return v;
  }

  static int Wff_depth(node_ptr f) {
    if (f == Nil || node_get_type(f) == DOT) return 0;
    if (node_get_type(f) == NOT) return 0;
    const int d = std::max(Wff_depth(car(f)), Wff_depth(cdr(f)));
    const int type = node_get_type(f);
    return type == AND || type == OR || type == IFF ? d : d + 1;
  }

  std::function<bool(node_ptr, int)> atom_;
  std::function<bool(node_ptr)> is_input_;
};
