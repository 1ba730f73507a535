// The judges of liveness answers ("eventually always p") shared by the
// Boolean and SMT liveness tests.
//
//   bool v = bad_cycle_reachable(succ, initial, bad, &reachable);
//   check_lasso(tm, model, init, trans, vars, keep, fair, trace, loop, z3);
#pragma once

#include "qrx/ic3/core/IC3State.h"
#include "qrx/ic3/model/ModelManager.h"
#include "qrx/ic3/unroll/Unroller.h"
#include "qrx_ic3/ic3_witness_z3.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qrx_ic3_test {

// The explicit oracle on a finite graph: whether a reachable state with the
// bad flag reaches itself again. Also the number of reachable states.
inline bool bad_cycle_reachable(const std::vector<std::vector<std::uint32_t>>& succ,
                                const std::vector<std::uint32_t>& initial,
                                const std::vector<char>& bad, unsigned* num_reachable) {
  const std::size_t n = succ.size();
  std::vector<char> reached(n, 0);
  std::vector<std::uint32_t> stack = initial;
  for (std::uint32_t s : stack)
    reached[s] = 1;
  unsigned count = 0;
  while (!stack.empty()) {
    const std::uint32_t s = stack.back();
    stack.pop_back();
    ++count;
    for (std::uint32_t t : succ[s])
      if (!reached[t]) {
        reached[t] = 1;
        stack.push_back(t);
      }
  }
  *num_reachable = count;
  for (std::uint32_t s = 0; s < n; ++s) {
    if (!reached[s] || !bad[s]) continue;
    std::vector<char> seen(n, 0);
    std::vector<std::uint32_t> work(succ[s].begin(), succ[s].end());
    while (!work.empty()) {
      const std::uint32_t t = work.back();
      work.pop_back();
      if (t == s) return true;
      if (seen[t]) continue;
      seen[t] = 1;
      work.insert(work.end(), succ[t].begin(), succ[t].end());
    }
  }
  return false;
}

// z3 confirms a lasso of the model: a run from an initial state through the
// steps' literals that keep accepts, whose last state equals the state at
// the loop index on the variables, with fair (a state formula) true inside
// the loop. init, trans and vars are the model's own, before any encoding.
inline void check_lasso(qrx::TermManager& tm, qrx::ic3::ModelManager& model, const qrx::Term_* init,
                        const qrx::Term_* trans, const std::vector<const qrx::Term_*>& vars,
                        const std::function<bool(TheoryLit)>& keep, const qrx::Term_* fair,
                        const Cubes& trace, int loop, Z3Session& z3) {
  ASSERT_GE(trace.size(), 2u);
  ASSERT_GE(loop, 0);
  ASSERT_LT(loop, int(trace.size()) - 1);
  qrx::ic3::Unroller un(&model);
  const int last = int(trace.size()) - 1;
  const qrx::Term_* f = un.at_time(init, 0);
  for (int i = 0; i <= last; ++i) {
    for (TheoryLit l : trace[std::size_t(i)])
      if (keep(l)) f = tm.make_and(f, un.at_time(lit_term(tm, l), i));
    if (i < last) f = tm.make_and(f, un.at_time(trans, i));
  }
  const qrx::Type* boolean = tm.get_bool_type();
  for (const qrx::Term_* v : vars) {
    const qrx::Term_* a = un.at_time(v, last);
    const qrx::Term_* b = un.at_time(v, loop);
    f = tm.make_and(f, qrx::TermManager::type_of(v) == boolean ? tm.make_iff(a, b)
                                                               : tm.make_equal(a, b));
  }
  const qrx::Term_* in_loop = tm.get_false_term();
  for (int i = loop; i <= last; ++i)
    in_loop = tm.make_or(in_loop, un.at_time(fair, i));
  EXPECT_EQ(z3.solve(tm, tm.make_and(f, in_loop)), 1) << "z3 refuses the lasso, loop " << loop;
}

// The state a liveness handler is tried on outside a prover: property 0 of
// the model, with the options.
struct LiveHandlerState {
  LiveHandlerState(qrx::ic3::ModelManager* model, qrx::ic3::OptionsManager* opts) {
    st.logger = &logger;
    st.model = model;
    st.opts = opts;
    st.prop_idx = 0;
  }
  qrx::Logger logger;
  qrx::ic3::IC3State st;
};

// A configuration's name as a test name: every character that is no letter
// or digit becomes '_'.
inline std::string test_name(std::string n) {
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

} // namespace qrx_ic3_test
