// The fixture of the tableau tests: a model of two state variables a, b
// and an input i without constraints, a table of formulas with and without
// past operators in negation normal form, random paths as cubes of timed
// variables, and the explicit evaluation of LTL that a translation is
// compared with (ltl_oracle.h).
#pragma once

#include "be_model_fixture.h"
#include "ltl_oracle.h"
#include "tessel/core/node/NodeType.h"

#include <functional>
#include <random>
#include <vector>

// A state: bit 0 is a, bit 1 is b (state variables), bit 2 the input i.
using Path = std::vector<int>;

inline const char* kModel = "MODULE main\nVAR a : boolean; b : boolean;\nIVAR i : boolean;\n";
inline const char* kFairModel = "MODULE main\nVAR a : boolean; b : boolean;\nIVAR i : boolean;\n"
                                "JUSTICE a\n";

class BmcTableauTest : public BeModelTest {
protected:
  node_ptr op(int type, node_ptr l, node_ptr r = Nil) {
    return NodeMgr_find_node(nodes, type, l, r);
  }
  node_ptr a() { return name("a"); }
  node_ptr b() { return name("b"); }
  node_ptr i() { return name("i"); }
  node_ptr no(node_ptr v) { return op(NOT, v); }

  // The table of formulas, in negation normal form.
  std::vector<node_ptr> future_formulas() {
    return {a(),
            no(i()),
            op(AND, a(), no(b())),
            op(IFF, a(), i()),
            op(OP_NEXT, a()),
            op(OP_NEXT, op(OP_NEXT, i())),
            op(OP_GLOBAL, a()),
            op(OP_FUTURE, op(AND, a(), b())),
            op(UNTIL, a(), b()),
            op(RELEASES, a(), b()),
            op(OP_GLOBAL, op(OP_FUTURE, a())),
            op(OP_FUTURE, op(OP_GLOBAL, no(b()))),
            op(OR, op(OP_GLOBAL, op(OR, no(a()), op(OP_NEXT, b()))), op(OP_FUTURE, i())),
            op(UNTIL, op(OP_NEXT, a()), op(RELEASES, b(), a())),
            op(RELEASES, i(), op(OR, a(), op(OP_NEXT, no(a()))))};
  }
  std::vector<node_ptr> past_formulas() {
    return {op(OP_PREC, a()),
            op(OP_NOTPRECNOT, no(a())),
            op(OP_NEXT, op(OP_PREC, b())),
            op(OP_FUTURE, op(AND, a(), op(OP_ONCE, b()))),
            op(OP_GLOBAL, op(OR, no(a()), op(OP_HISTORICAL, b()))),
            op(OP_FUTURE, op(SINCE, a(), b())),
            op(OP_GLOBAL, op(TRIGGERED, a(), i())),
            op(OP_FUTURE, op(AND, op(OP_PREC, a()), op(OP_PREC, op(OP_PREC, no(a()))))),
            op(UNTIL, a(), op(OP_ONCE, op(AND, b(), op(OP_PREC, a())))),
            op(OP_GLOBAL, op(OP_FUTURE, op(AND, a(), op(OP_NOTPRECNOT, op(OP_ONCE, no(b())))))),
            op(OP_NEXT, op(OP_NEXT, op(OP_HISTORICAL, op(OR, a(), b()))))};
  }

  // The formula on the lasso s_0 .. s_(k-1) closing at l / on the loop-free
  // path s_0 .. s_k.
  bool holds_on_lasso(node_ptr f, const Path& p, int k, int l) {
    return oracle().on_lasso(f, p, k, l);
  }
  bool holds_without_loop(node_ptr f, const Path& p, int k, bool weak_releases) {
    return oracle().without_loop(f, p, k, weak_releases);
  }
  LtlOracle oracle() {
    return LtlOracle(
        [this](node_ptr v, int s) {
          const int bit = v == a() ? 1 : v == b() ? 2 : 4;
          return (s & bit) != 0;
        },
        [this](node_ptr v) { return v == i(); });
  }

  // ---- Paths ---------------------------------------------------------------

  be_ptr cube(const Path& p) {
    be_ptr c = Be_Truth(be);
    node_ptr vars[] = {a(), b(), i()};
    for (int t = 0; t < static_cast<int>(p.size()); ++t)
      for (int bit = 0; bit < 3; ++bit) {
        be_ptr x = BeEnc_name_to_timed(be_enc, vars[bit], t);
        c = Be_And(be, c, (p[t] >> bit) & 1 ? x : Be_Not(be, x));
      }
    return c;
  }
  std::vector<Path> paths(int k, int count) {
    std::vector<Path> res;
    for (int c = 0; c < count; ++c) {
      Path p;
      for (int t = 0; t <= k; ++t)
        p.push_back(static_cast<int>(rng() % 8));
      res.push_back(p);
    }
    return res;
  }
  bool holds(be_ptr circuit, const Path& p) { return sat(Be_And(be, circuit, cube(p))); }

  std::mt19937 rng{2024};
};

// Loopbacks of bound k: none, then each single one.
inline std::vector<int> loopbacks(int k) {
  std::vector<int> res{Bmc_Utils_GetNoLoopback()};
  for (int l = 0; l < k; ++l)
    res.push_back(l);
  return res;
}
