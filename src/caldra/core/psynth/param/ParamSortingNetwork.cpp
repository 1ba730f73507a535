// Batcher's odd-even merge sort over Boolean formulas (any lengths) and the
// cardinality machines of the layered region search. The comparator of x
// and y is (x | y, x & y), larger first; the expression manager simplifies
// on the fly, so constants collapse.
#include "caldra/core/psynth/param/ParamSortingNetwork.h"

#include "tessel/core/compile/ExprMgr.h"
#include "tessel/core/compile/FlatHierarchy.h"
#include "tessel/core/fsm/sexp/SexpFsm.h"
#include "tessel/core/set/Set.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <vector>

namespace {

using Seq = std::vector<node_ptr>;

class Sorter {
public:
  explicit Sorter(ExprMgr_ptr em) : em_(em) {}

  Seq sort(const Seq& in) const {
    if (in.size() <= 1) return in;
    if (in.size() == 2) return comparator(in[0], in[1]);
    const std::size_t half = in.size() / 2;
    return merge(sort(Seq(in.begin(), in.begin() + half)), sort(Seq(in.begin() + half, in.end())));
  }

private:
  Seq comparator(node_ptr x, node_ptr y) const {
    return {ExprMgr_or(em_, x, y), ExprMgr_and(em_, x, y)};
  }

  static void split(const Seq& s, Seq& even, Seq& odd) {
    for (std::size_t i = 0; i < s.size(); ++i)
      (i % 2 == 0 ? even : odd).push_back(s[i]);
  }

  // Odd-even merge of two sorted sequences of any lengths.
  Seq merge(Seq a, Seq b) const {
    if (a.empty()) return b;
    if (b.empty()) return a;
    if (a.size() == 1 && b.size() == 1) return comparator(a[0], b[0]);
    if (a.size() % 2 == 1 && b.size() % 2 == 0) std::swap(a, b);
    Seq ae, ao, be, bo;
    split(a, ae, ao);
    split(b, be, bo);
    const Seq q = merge(ae, be);
    const Seq r = merge(ao, bo);
    Seq out{q[0]};
    auto pair = [&](std::size_t i) {
      const Seq c = comparator(q[i + 1], r[i]);
      out.insert(out.end(), c.begin(), c.end());
    };
    const bool a_even = a.size() % 2 == 0;
    const bool b_even = b.size() % 2 == 0;
    if (a_even && b_even) {
      for (std::size_t i = 0; i + 1 < q.size(); ++i)
        pair(i);
      out.push_back(r.back());
    } else if (a_even) {
      for (std::size_t i = 0; i < r.size(); ++i)
        pair(i);
    } else {
      for (std::size_t i = 0; i < r.size(); ++i)
        pair(i);
      out.push_back(q.back());
    }
    return out;
  }

  ExprMgr_ptr em_;
};

Seq to_seq(Olist_ptr l) {
  Seq s;
  for (Oiter i = Olist_first(l); !Oiter_is_end(i); i = Oiter_next(i))
    s.push_back(static_cast<node_ptr>(Oiter_element(i)));
  return s;
}

} // namespace

Olist_ptr sorting_network(TesselEnv_ptr env, Olist_ptr formulas) {
  const Seq sorted = Sorter(TesselEnv_exprs(env)).sort(to_seq(formulas));
  Olist_ptr out = Olist_create();
  for (node_ptr f : sorted)
    Olist_append(out, f);
  return out;
}

node_ptr param_cardinality_constraint(TesselEnv_ptr env, int n, bool at_most, int monotonicity,
                                      Olist_ptr params, Olist_ptr network) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  if (monotonicity == 0) return Nil;
  const int total = Olist_get_size(params);
  if (n > total) return at_most ? ExprMgr_true(em) : ExprMgr_false(em);
  if (n < 0) return at_most ? ExprMgr_false(em) : ExprMgr_true(em);
  const Seq o = to_seq(network);
  // Output i (from 1), or null outside 1..N.
  auto out = [&](int i) -> node_ptr { return i >= 1 && i <= total ? o[i - 1] : nullptr; };
  if (monotonicity == 1) {
    if (at_most) {
      node_ptr x = out(n + 1);
      return x == nullptr ? ExprMgr_true(em) : ExprMgr_not(em, x);
    }
    // Only "at least 0" has no output: every valuation has it.
    node_ptr x = out(n);
    return x == nullptr ? ExprMgr_true(em) : x;
  }
  // Negative: n counts the false parameters, so at most n false is at least
  // N - n true.
  if (at_most) {
    node_ptr x = out(total - n);
    return x == nullptr ? ExprMgr_true(em) : x;
  }
  node_ptr x = out(total - n + 1);
  return x == nullptr ? ExprMgr_true(em) : ExprMgr_not(em, x);
}

SexpFsm_ptr param_cardinality_fsm(TesselEnv_ptr env, int n, bool at_most, int monotonicity,
                                  Olist_ptr params, Olist_ptr network) {
  ExprMgr_ptr em = TesselEnv_exprs(env);
  node_ptr constraint =
      param_cardinality_constraint(env, n, at_most, monotonicity, params, network);
  FlatHierarchy_ptr fh = FlatHierarchy_create(TesselEnv_symb_table(env));
  if (constraint != Nil) FlatHierarchy_set_invar(fh, constraint);
  FlatHierarchy_set_init(fh, ExprMgr_true(em));
  FlatHierarchy_set_trans(fh, ExprMgr_true(em));
  SexpFsm_ptr fsm = SexpFsm_create(fh, Set_MakeEmpty());
  FlatHierarchy_destroy(fh);
  return fsm;
}
