// Liveness to safety with abstract lasso refinement (live.mode 1) in SMT
// IC3 and IC3 with implicit abstraction: verdicts against the explicit
// lasso search on random finite systems, the families known by
// construction and a counter that only a ranking argument proves, over the
// refinement options; z3 replays every lasso.
#include "qrx/ic3/abs/IC3SmtAbs.h"
#include "qrx/ic3/smt/IC3Smt.h"

#include "qrx_ic3/smt/live_families.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::ic3::OptionsManager;
using qrx_ic3_test::Cubes;
using qrx_ic3_test::LiveSys;

struct Row {
  const char* name;
  bool abstraction;
  std::function<void(OptionsManager&)> set;
  int num_random;
  // Without the bounded checker a real lasso is never confirmed: only the
  // systems that hold are asked.
  bool confirms;
  // SMT IC3 runs for minutes on the unbounded counter once a template
  // relation is in its encoding; the rows that meet one leave it out.
  bool unbounded_counter;
  // The countdown is proved by a ranking relation only.
  bool ranking;
};

// x >= 0 anywhere at first, then counting down to 0 and staying there:
// "eventually always x <= 0" holds, by the rank x only.
void countdown(LiveSys& s) {
  const Term_* x = s.state("x");
  const Term_* t = s.lor(s.land(s.lt(s.num(0), x), s.eq(s.nx(x), s.minus(x, s.num(1)))),
                         s.land(s.leq(x, s.num(0)), s.eq(s.nx(x), x)));
  s.finish_live(s.leq(s.num(0), x), t, s.leq(x, s.num(0)));
}

template <class P> int run(LiveSys& s, OptionsManager& opts, Cubes* trace, int* loop) {
  qrx::Logger logger;
  P prover(&logger, &s.model, &opts);
  const int r = qrx_ic3_test::prove_or_error(prover);
  if (r == 1) *loop = prover.get_counterexample_trace(trace);
  return r;
}

void check(const Row& row, LiveSys& s, bool violated, qrx_ic3_test::Z3Session& z3) {
  if (violated && !row.confirms) return;
  OptionsManager opts;
  opts.live.mode = 1;
  row.set(opts);
  Cubes trace;
  int loop = -2;
  const int r = row.abstraction ? run<qrx::ic3::IC3SmtAbs>(s, opts, &trace, &loop)
                                : run<qrx::ic3::IC3Smt>(s, opts, &trace, &loop);
  ASSERT_EQ(r, violated ? 1 : 0);
  if (!violated) return;
  qrx_ic3_test::check_lasso(
      s.tm, s.model, s.own_init, s.own_trans, s.vars,
      [&](TheoryLit l) { return qrx_ic3_test::own_literal(s, l); }, s.lnot(s.p), trace, loop, z3);
}

const auto none = [](OptionsManager&) {};
const auto no_ranking = [](OptionsManager& o) { o.live.l2s_use_ranking = false; };
const auto no_klive = [](OptionsManager& o) { o.live.l2s_use_klive = false; };
const auto no_templates = [](OptionsManager& o) { o.live.l2s_refine_ranktemplates = false; };
const auto no_eager = [](OptionsManager& o) { o.live.l2s_eager_refine = false; };
const auto no_bmc = [](OptionsManager& o) { o.live.l2s_use_bmc = false; };
const Row kRows[] = {
    {"abstraction", true, none, 12, true, true, true},
    {"abstraction without ranking", true, no_ranking, 12, true, true, false},
    {"abstraction without k-liveness", true, no_klive, 12, true, true, true},
    {"abstraction without templates", true, no_templates, 12, true, true, true},
    {"abstraction without eager refinement", true, no_eager, 12, true, true, true},
    {"abstraction without bmc", true, no_bmc, 12, false, true, true},
    {"smt", false, none, 0, true, false, false},
    {"smt without ranking", false, no_ranking, 0, true, false, false},
    {"smt without templates", false, no_templates, 8, true, true, true},
    {"smt without eager refinement", false, no_eager, 4, true, true, true},
    {"smt without bmc", false, no_bmc, 0, false, false, false},
};

// One test per row, so that the rows run side by side.
class L2SRefinement : public testing::TestWithParam<std::size_t> {};

TEST_P(L2SRefinement, VerdictsAgreeOverTheRefinementOptions) {
  const Row& row = kRows[GetParam()];
  qrx_ic3_test::Z3Session z3;
  SCOPED_TRACE(row.name);
  std::mt19937 rng(103);
  for (int i = 0; i < row.num_random; ++i) {
    SCOPED_TRACE("random " + std::to_string(i));
    LiveSys s;
    const qrx_ic3_test::Finite f = qrx_ic3_test::random_finite(s, rng);
    check(row, s, f.violated, z3);
  }
  for (const qrx_ic3_test::LiveFamily& f : qrx_ic3_test::live_families()) {
    if (!row.unbounded_counter && std::string(f.name) == "unbounded counter") continue;
    SCOPED_TRACE(f.name);
    LiveSys s;
    f.build(s);
    check(row, s, f.violated, z3);
  }
  if (!row.ranking) return;
  SCOPED_TRACE("countdown");
  LiveSys s;
  countdown(s);
  check(row, s, false, z3);
}

INSTANTIATE_TEST_SUITE_P(Rows, L2SRefinement, testing::Range<std::size_t>(0, std::size(kRows)));

} // namespace
