// Models with parameters for the parameter-synthesis tests and benchmark:
// the parameters are frozen state variables, left free by init unless a
// valuation fixes them (one entry per parameter: -1 free, 0 false, 1 true).
//
//   LinSystem s(true);
//   weighted_family(s, {1, 2, 3}, 3, {});   // free parameters
//   horn_script(s);                         // z3's question for one valuation
#pragma once

#include "qrx_ic3/smt/lin_families.h"

#include <string>
#include <vector>

namespace qrx_ic3_test {

// The Boolean variables keep their values.
inline const Term_* frozen_bools(LinSystem& s, const std::vector<const Term_*>& vs) {
  const Term_* f = s.tm.get_true_term();
  for (const Term_* v : vs)
    f = s.land(f, s.tm.make_iff(s.nx(v), v));
  return f;
}

// Boolean parameters p0..p{n-1} in the order of the model's list; init
// conjoined with the valuation.
inline std::vector<const Term_*> bool_params(LinSystem& s, int n, const std::vector<int>& val,
                                             const Term_*& init) {
  std::vector<const Term_*> ps;
  for (int i = 0; i < n; ++i) {
    const Term_* p = s.state("p" + std::to_string(i), s.tm.get_bool_type());
    s.ts.add_parameter(p);
    ps.push_back(p);
    if (static_cast<std::size_t>(i) < val.size() && val[i] >= 0)
      init = s.land(init, val[i] != 0 ? p : s.lnot(p));
  }
  return ps;
}

// A counter c runs from 0 to n and stays; at c = i the amount y grows by
// at most w[i] while p_i is false (a false parameter adds behaviour: the
// family is monotone). Property y <= limit: good exactly when the weights
// of the false parameters sum to at most limit.
inline void weighted_family(LinSystem& s, const std::vector<int>& w, int limit,
                            const std::vector<int>& val) {
  const int n = static_cast<int>(w.size());
  const Term_* c = s.state("c");
  const Term_* y = s.state("y");
  const Term_* d = s.input("d", s.num_type());
  const Term_* init = s.land(s.eq(c, s.num(0)), s.eq(y, s.num(0)));
  const std::vector<const Term_*> ps = bool_params(s, n, val, init);
  const Term_* step = s.lt(c, s.num(n));
  const Term_* trans = s.land(frozen_bools(s, ps), s.eq(s.nx(y), s.plus(y, d)));
  trans = s.land(trans, s.implies(step, s.eq(s.nx(c), s.plus(c, s.num(1)))));
  trans = s.land(trans, s.implies(s.lnot(step), s.eq(s.nx(c), c)));
  trans = s.land(trans, s.leq(s.num(0), d));
  trans = s.land(trans, s.implies(s.lnot(step), s.eq(d, s.num(0))));
  for (int i = 0; i < n; ++i) {
    const Term_* at = s.eq(c, s.num(i));
    trans = s.land(trans, s.implies(s.land(at, ps[i]), s.eq(d, s.num(0))));
    trans = s.land(trans, s.implies(at, s.leq(d, s.num(w[i]))));
  }
  s.finish(init, trans, s.leq(y, s.num(limit)));
}

// Boolean state only: stage i+1 is reached from stage i when p_i and
// p_{i+1} differ; the last stage is bad. Good exactly when two
// neighbouring parameters are equal.
inline void chain_family(LinSystem& s, int n, const std::vector<int>& val) {
  const qrx::Type* b = s.tm.get_bool_type();
  std::vector<const Term_*> st;
  for (int i = 0; i < n; ++i)
    st.push_back(s.state("s" + std::to_string(i), b));
  const Term_* init = st[0];
  for (int i = 1; i < n; ++i)
    init = s.land(init, s.lnot(st[i]));
  const std::vector<const Term_*> ps = bool_params(s, n, val, init);
  const Term_* trans = s.land(frozen_bools(s, ps), s.tm.make_iff(s.nx(st[0]), st[0]));
  for (int i = 0; i + 1 < n; ++i) {
    const Term_* differ = s.lnot(s.tm.make_iff(ps[i], ps[i + 1]));
    trans = s.land(trans, s.tm.make_iff(s.nx(st[i + 1]), s.lor(st[i + 1], s.land(st[i], differ))));
  }
  s.finish(init, trans, s.lnot(st[n - 1]));
}

// A real parameter in a guard: x climbs by 1 while x + 1 <= p; property
// x <= limit, good exactly when p < limit + 1.
inline void guard_family(LinSystem& s, int limit, const Term_* extra_init = nullptr) {
  const Term_* x = s.state("x", s.tm.get_real_type());
  const Term_* p = s.state("p", s.tm.get_real_type());
  s.ts.add_parameter(p);
  const Term_* go = s.leq(s.plus(x, s.num(1)), p);
  const Term_* trans = s.land(s.frozen({p}), s.implies(go, s.eq(s.nx(x), s.plus(x, s.num(1)))));
  trans = s.land(trans, s.implies(s.lnot(go), s.eq(s.nx(x), x)));
  const Term_* init = s.eq(x, s.num(0));
  if (extra_init != nullptr) init = s.land(init, extra_init);
  s.finish(init, trans, s.leq(x, s.num(limit)));
}

} // namespace qrx_ic3_test
