// Generated polynomial transition systems, safe and unsafe: products of
// state variables and squares in trans and in properties, integer
// products, divisions by variables, and geometric growth against linear
// bounds. Shared by the differential test of the linearisation prover and
// its benchmark; the Horn form is horn_script of lin_families.h.
//
//   LinSystem s(reals);
//   poly_families()[0].make(s, 2, true);   // adds property 0, inits the model
#pragma once

#include "qrx_ic3/smt/lin_families.h"

#include <string>
#include <vector>

namespace qrx_ic3_test {

// x' = x * y with y = 2 frozen, x from 1; safe: x >= 1, unsafe: x <= 2^n.
inline void geometric_family(LinSystem& s, int n, bool safe) {
  const Term_* x = s.state("x");
  const Term_* y = s.state("y");
  s.finish(s.land(s.eq(x, s.num(1)), s.eq(y, s.num(2))),
           s.land(s.eq(s.nx(x), s.tm.make_times(x, y)), s.eq(s.nx(y), y)),
           safe ? s.leq(s.num(1), x) : s.leq(x, s.num(1 << n)));
}

// x' = x * u with an input 1 <= u <= 2 (an integer product over the
// integers), y >= 1 frozen as a second factor; safe: x >= 1, unsafe:
// x <= 2^n.
inline void input_growth_family(LinSystem& s, int n, bool safe) {
  const Term_* x = s.state("x");
  const Term_* y = s.state("y");
  const Term_* u = s.input("u", s.num_type());
  s.finish(s.land(s.eq(x, s.num(1)), s.leq(s.num(1), y)),
           s.land(s.land(s.between(s.num(1), u, s.num(2)), s.eq(s.nx(y), y)),
                  s.eq(s.nx(x), s.tm.make_times(s.tm.make_times(x, u), y))),
           safe ? s.leq(s.num(1), x) : s.leq(x, s.num(1 << n)));
}

// x counts up from 0; safe: x*x >= 0, unsafe: x*x <= n*n.
inline void square_family(LinSystem& s, int n, bool safe) {
  const Term_* x = s.state("x");
  const Term_* xx = s.tm.make_times(x, x);
  s.finish(s.eq(x, s.num(0)), s.eq(s.nx(x), s.plus(x, s.num(1))),
           safe ? s.leq(s.num(0), xx) : s.leq(xx, s.num(n * n)));
}

// x and y count up from 1; safe: x*y >= 1, unsafe: x*y <= n*n + n.
inline void product_counters_family(LinSystem& s, int n, bool safe) {
  const Term_* x = s.state("x");
  const Term_* y = s.state("y");
  const Term_* xy = s.tm.make_times(x, y);
  s.finish(s.land(s.eq(x, s.num(1)), s.eq(y, s.num(1))),
           s.land(s.eq(s.nx(x), s.plus(x, s.num(1))), s.eq(s.nx(y), s.plus(y, s.num(1)))),
           safe ? s.leq(s.num(1), xy) : s.leq(xy, s.num(n * n + n)));
}

// x doubles by x' = x * y (y = 2 frozen) while c counts; safe: c + 1 <= x,
// unsafe: x <= 2c + n (2^c outgrows it).
inline void geometric_vs_linear_family(LinSystem& s, int n, bool safe) {
  const Term_* x = s.state("x");
  const Term_* y = s.state("y");
  const Term_* c = s.state("c");
  s.finish(s.land(s.land(s.eq(x, s.num(1)), s.eq(y, s.num(2))), s.eq(c, s.num(0))),
           s.land(s.land(s.eq(s.nx(x), s.tm.make_times(x, y)), s.eq(s.nx(y), y)),
                  s.eq(s.nx(c), s.plus(c, s.num(1)))),
           safe ? s.leq(s.plus(c, s.num(1)), x) : s.leq(x, s.plus(s.times(2, c), s.num(n))));
}

// x' = x / d with an input 2 <= d <= 3 (rationals), x from 1; safe: x > 0,
// unsafe: (n + 2) * x >= 1.
inline void division_family(LinSystem& s, int n, bool safe) {
  const Term_* x = s.state("x");
  const Term_* d = s.input("d", s.num_type());
  s.finish(s.eq(x, s.num(1)),
           s.land(s.between(s.num(2), d, s.num(3)), s.eq(s.nx(x), s.tm.make_divide(x, d))),
           safe ? s.lt(s.num(0), x) : s.leq(s.num(1), s.times(n + 2, x)));
}

// A random system of two variables from small values: each step
// either multiplies x by y and shifts it, or shifts y, by small random
// constants; the property bounds x, x*y or y*y by a random constant. Its
// verdict is not chosen: seed n and the flag pick the system.
inline void random_poly_family(LinSystem& s, int n, bool flag) {
  std::mt19937 rng(static_cast<unsigned>(2 * n + flag + 114));
  const auto small = [&](int lo, int hi) {
    return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
  };
  const Term_* x = s.state("x");
  const Term_* y = s.state("y");
  const Term_* mul =
      s.land(s.eq(s.nx(x), s.plus(s.tm.make_times(x, y), s.num(small(-2, 2)))), s.eq(s.nx(y), y));
  const Term_* shift = s.land(s.eq(s.nx(x), x), s.eq(s.nx(y), s.plus(y, s.num(small(-1, 2)))));
  const Term_* terms[] = {x, s.tm.make_times(x, y), s.tm.make_times(y, y)};
  const Term_* t = terms[rng() % 3];
  const int k = small(2, 40);
  s.finish(s.land(s.eq(x, s.num(small(-2, 2))), s.eq(y, s.num(small(-2, 2)))), s.lor(mul, shift),
           rng() % 2 == 0 ? s.leq(t, s.num(k)) : s.leq(s.num(-k), t));
}

struct PolyFamily {
  const char* name;
  void (*make)(LinSystem&, int, bool);
  bool ints, reals;
  bool known = true; // the flag says whether the system is safe
};

inline const std::vector<PolyFamily>& poly_families() {
  static const std::vector<PolyFamily> all = {
      {"geometric", geometric_family, true, true},
      {"inputgrowth", input_growth_family, true, false},
      {"square", square_family, true, true},
      {"counters", product_counters_family, true, true},
      {"geolinear", geometric_vs_linear_family, true, false},
      {"division", division_family, false, true},
      {"randompoly", random_poly_family, true, true, false},
  };
  return all;
}

struct PolyInstance {
  std::string name;
  const PolyFamily* family;
  bool reals;
  int size;
  bool safe;
};

inline std::vector<PolyInstance> poly_instances(const std::vector<int>& sizes) {
  std::vector<PolyInstance> out;
  for (const PolyFamily& f : poly_families())
    for (bool reals : {false, true}) {
      if ((reals && !f.reals) || (!reals && !f.ints)) continue;
      for (int n : sizes)
        for (bool safe : {true, false})
          out.push_back({std::string(f.name) + (reals ? " real " : " int ") + std::to_string(n) +
                             (safe ? " safe" : " unsafe"),
                         &f, reals, n, safe});
    }
  return out;
}

} // namespace qrx_ic3_test
