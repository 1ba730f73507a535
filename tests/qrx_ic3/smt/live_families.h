// Liveness systems shared by the SMT and the abstraction liveness tests:
// random finite relations judged by the explicit lasso search, families
// whose verdicts are known by construction, timed systems for k-zeno, the
// k-liveness configurations, and the check of a prover's answer on them
// (z3 replays every lasso a prover confirms).
#pragma once

#include "qrx/ic3/prover/Prover.h"
#include "qrx_ic3/lasso_oracle.h"
#include "qrx_ic3/smt/lin_families.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace qrx_ic3_test {

using qrx::TheoryLit;
using qrx::ic3::OptionsManager;
using qrx::ic3::Property;

// A linear system with one liveness property; init, trans and the state
// variables are kept as given, before any encoding.
struct LiveSys : LinSystem {
  LiveSys() : LinSystem(false) {}
  void finish_live(const Term_* init, const Term_* trans, const Term_* prop) {
    ts.set_init(init);
    ts.set_trans(trans);
    ts.add_property(prop, Property::LIVENESS);
    model.init(ts);
    own_init = model.get_init();
    own_trans = model.get_trans();
    vars = model.statevars();
    p = prop;
  }
  const Term_* own_init = nullptr;
  const Term_* own_trans = nullptr;
  const Term_* p = nullptr;
  std::vector<const Term_*> vars;
};

// A random finite relation over x in [0, 4) and y in [0, 3), written as
// point constraints, with p the linear predicate x + c y <= d; the explicit
// verdict and the number of reachable states come with it, and the relation
// itself: state i is x = i / 3, y = i % 3.
struct Finite {
  bool violated = false;
  unsigned reachable = 0;
  std::vector<std::vector<std::uint32_t>> succ;
  std::vector<char> fair; // outside p
};

inline Finite random_finite(LiveSys& s, std::mt19937& rng) {
  const int nx = 4, ny = 3, n = nx * ny;
  const Term_* x = s.state("x");
  const Term_* y = s.state("y");
  const auto at = [&](const Term_* a, const Term_* b, int i) {
    return s.land(s.eq(a, s.num(i / ny)), s.eq(b, s.num(i % ny)));
  };
  std::vector<std::vector<std::uint32_t>> succ(static_cast<std::size_t>(n));
  const Term_* trans = s.tm.get_false_term();
  for (int i = 0; i < n; ++i) {
    const int k = 1 + int(rng() % 2);
    for (int j = 0; j < k; ++j) {
      const int t = int(rng() % std::uint32_t(n));
      succ[std::size_t(i)].push_back(std::uint32_t(t));
      trans = s.lor(trans, s.land(at(x, y, i), at(s.nx(x), s.nx(y), t)));
    }
  }
  const std::vector<std::uint32_t> initial{std::uint32_t(rng() % std::uint32_t(n))};
  const int c = int(rng() % 3) - 1;
  const int d = int(rng() % 5);
  std::vector<char> bad(static_cast<std::size_t>(n), 0);
  for (int i = 0; i < n; ++i)
    bad[std::size_t(i)] = (i / ny + c * (i % ny) <= d) ? 0 : 1;
  Finite f;
  f.violated = qrx_ic3_test::bad_cycle_reachable(succ, initial, bad, &f.reachable);
  f.succ = succ;
  f.fair = bad;
  s.finish_live(at(x, y, int(initial[0])), trans, s.leq(s.plus(x, s.times(c, y)), s.num(d)));
  return f;
}

// Known by construction, over unbounded integers.
struct LiveFamily {
  const char* name;
  bool violated;
  std::function<void(LiveSys&)> build;
};

inline const std::vector<LiveFamily>& live_families() {
  static const std::vector<LiveFamily> all = {
      // x runs 0..3 and wraps: x = 3 recurs.
      {"ring", true,
       [](LiveSys& s) {
         const Term_* x = s.state("x");
         const Term_* t = s.lor(s.land(s.lt(x, s.num(3)), s.eq(s.nx(x), s.plus(x, s.num(1)))),
                                s.land(s.leq(s.num(3), x), s.eq(s.nx(x), s.num(0))));
         s.finish_live(s.eq(x, s.num(0)), t, s.lt(x, s.num(3)));
       }},
      // x climbs to 3 and stays.
      {"line", false,
       [](LiveSys& s) {
         const Term_* x = s.state("x");
         const Term_* t = s.lor(s.land(s.lt(x, s.num(3)), s.eq(s.nx(x), s.plus(x, s.num(1)))),
                                s.land(s.leq(s.num(3), x), s.eq(s.nx(x), x)));
         s.finish_live(s.eq(x, s.num(0)), t, s.leq(s.num(3), x));
       }},
      // x grows for ever, past every bound.
      {"unbounded counter", false,
       [](LiveSys& s) {
         const Term_* x = s.state("x");
         s.finish_live(s.eq(x, s.num(0)), s.eq(s.nx(x), s.plus(x, s.num(1))), s.leq(s.num(4), x));
       }},
      // x may stall for ever below 2.
      {"stalling counter", true,
       [](LiveSys& s) {
         const Term_* x = s.state("x");
         const Term_* u = s.input("u", s.num_type());
         s.finish_live(s.eq(x, s.num(0)),
                       s.land(s.eq(s.nx(x), s.plus(x, u)), s.between(s.num(0), u, s.num(1))),
                       s.leq(s.num(2), x));
       }},
  };
  return all;
}

struct LiveConfig {
  const char* name;
  std::function<void(OptionsManager&, unsigned)> set; // with a bound on the failures of p
  bool violated_ends_at_max_k;
};

inline const std::vector<LiveConfig>& live_configs() {
  static const std::vector<LiveConfig> all = {
      {"counter with bmc",
       [](OptionsManager& o, unsigned) {
         o.live.mode = 2;
         o.live.klive_use_bmc = true;
       },
       false},
      {"stage variables with bmc",
       [](OptionsManager& o, unsigned) {
         o.live.mode = 2;
         o.live.klive_use_counter = false;
         o.live.klive_use_bmc = true;
       },
       false},
      {"mode 3 runs as 2",
       [](OptionsManager& o, unsigned) {
         o.live.mode = 3;
         o.live.klive_use_bmc = true;
       },
       false},
      {"counter to max k",
       [](OptionsManager& o, unsigned bound) {
         o.live.mode = 2;
         o.live.klive_max_k = int(bound) + 1;
       },
       true},
      {"stage variables to max k",
       [](OptionsManager& o, unsigned bound) {
         o.live.mode = 2;
         o.live.klive_use_counter = false;
         o.live.klive_max_k = int(bound) + 1;
       },
       true},
  };
  return all;
}

// The literals on the system's own variables (value equalities of a trace).
inline bool own_literal(const LiveSys& s, TheoryLit l) {
  const Term_* a = l.atom();
  for (const Term_* v : s.vars)
    if (a == v || (a->get_arity() == 2 && (a->get_child(0) == v || a->get_child(1) == v)))
      return true;
  return false;
}

inline void expect_max_k_error(qrx::ic3::Prover& p) {
  try {
    p.prove(0);
    FAIL() << "no error at the maximum K";
  } catch (const qrx::ic3::Prover::error& e) {
    EXPECT_EQ(e.get_code(), -4);
    EXPECT_EQ(e.get_message(), "exceeded maximum K for K-liveness: ");
  }
}

// The answer, or the error's code.
inline int prove_or_error(qrx::ic3::Prover& p) {
  try {
    return static_cast<int>(p.prove(0));
  } catch (const qrx::ic3::Prover::error& e) {
    return e.get_code();
  }
}

template <class P>
void prove_and_check(LiveSys& s, bool violated, unsigned bound, const LiveConfig& c,
                     qrx_ic3_test::Z3Session& z3) {
  OptionsManager opts;
  c.set(opts, bound);
  qrx::Logger logger;
  P prover(&logger, &s.model, &opts);
  if (violated && c.violated_ends_at_max_k) {
    expect_max_k_error(prover);
    return;
  }
  ASSERT_EQ(prover.prove(0), violated ? qrx::ic3::Verdict::VIOLATED : qrx::ic3::Verdict::HOLDS);
  if (!violated) return;
  Cubes trace;
  const int loop = prover.get_counterexample_trace(&trace);
  qrx_ic3_test::check_lasso(
      s.tm, s.model, s.own_init, s.own_trans, s.vars,
      [&](TheoryLit l) { return own_literal(s, l); }, s.lnot(s.p), trace, loop, z3);
}

// A timed system: b toggles (p is b) while the real time t moves as the
// variant says; k-zeno counts only failures of p that more than the bound
// of time apart.
struct Timed {
  const char* name;
  bool violated;
  // t' as a function of t and an input d in [0, 1].
  std::function<const Term_*(LiveSys&, const Term_* t, const Term_* d)> next_time;
  int cap; // t' never passes it; -1: no cap
};

inline const std::vector<Timed>& timed() {
  static const std::vector<Timed> all = {
      // Time stands still: toggling for ever is a Zeno run.
      {"frozen time", false, [](LiveSys&, const Term_* t, const Term_*) { return t; }, -1},
      // Time advances but never passes 3.
      {"capped time", false,
       [](LiveSys& s, const Term_* t, const Term_* d) { return s.plus(t, d); }, 3},
      // Time advances by 1 at every step.
      {"advancing time", true,
       [](LiveSys& s, const Term_* t, const Term_*) { return s.plus(t, s.num(1)); }, -1},
  };
  return all;
}

inline void build_timed(LiveSys& s, const Timed& v) {
  const Term_* t = s.state("t", s.tm.get_real_type());
  const Term_* b = s.state("b", s.tm.get_bool_type());
  const Term_* d = s.input("d", s.tm.get_real_type());
  const Term_* tn = v.next_time(s, t, d);
  const Term_* trans = s.land(s.land(s.tm.make_iff(s.nx(b), s.lnot(b)), s.eq(s.nx(t), tn)),
                              s.between(s.num(0), d, s.num(1)));
  const Term_* capped = v.cap < 0 ? trans : s.land(trans, s.leq(s.nx(t), s.num(v.cap)));
  s.ts.set_kzeno_time_var(t);
  s.ts.add_kzeno_bound(0, s.num(1));
  s.finish_live(s.land(s.eq(t, s.num(0)), b), capped, b);
}

// The prover on num_random random finite relations (at least min_each of
// them violated and min_each holding) and on the families, under c.
template <class P>
void check_config(const LiveConfig& c, unsigned seed, int num_random, int min_each) {
  Z3Session z3;
  std::mt19937 rng(seed);
  int violated = 0;
  for (int i = 0; i < num_random; ++i) {
    SCOPED_TRACE("random " + std::to_string(i));
    LiveSys s;
    const Finite f = random_finite(s, rng);
    violated += f.violated ? 1 : 0;
    prove_and_check<P>(s, f.violated, f.reachable, c, z3);
  }
  EXPECT_GE(violated, min_each);
  EXPECT_GE(num_random - violated, min_each);
  for (const LiveFamily& f : live_families()) {
    SCOPED_TRACE(f.name);
    LiveSys s;
    f.build(s);
    prove_and_check<P>(s, f.violated, 8, c, z3);
  }
}

} // namespace qrx_ic3_test
