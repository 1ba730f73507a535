// The liveness-to-safety encoder: delta and its decrease per ranking
// relation, the copies and flags a second encoding makes, ranking switched
// off by a delta that cannot be computed, and the loop index of a lasso.
#include "qrx/ic3/live/LiveEncoder.h"

#include "qrx/ic3/prover/Prover.h"
#include "qrx_ic3/ic3_fixture.h"
#include "qrx_ic3/ic3_z3.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using qrx::QNumber;
using qrx::TheoryLit;
using qrx::ic3::LiveEncoder;
using qrx::ic3::OptionsManager;
using qrx::ic3::Property;
using qrx::ic3::RankRel;
using qrx_ic3_test::Term_;

// b toggles, x never grows, and no numeral occurs: init b, trans
// (b' <-> not b) and x' <= x, the liveness property b.
struct NoNumerals : qrx_ic3_test::SimplifyingTerms {
  NoNumerals() {
    ts.add_state_var(b, bn);
    ts.add_state_var(x, xn);
    ts.set_init(b);
    ts.set_trans(land(tm.make_iff(bn, lnot(b)), leq(xn, x)));
    ts.add_property(b, Property::LIVENESS);
    model.init(ts);
  }
  int count_vars(const std::string& prefix) const {
    int n = 0;
    for (const Term_* v : model.statevars())
      n += v->get_symbol()->get_name().rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  const Term_* frac(long n, long d) { return tm.make_number(QNumber(n) / QNumber(d)); }

  const Term_* b = bvar("b");
  const Term_* bn = bvar("b.next");
  const Term_* x = ivar("x");
  const Term_* xn = ivar("x.next");
  qrx::ic3::TransitionSystem ts{&tm};
  qrx::ic3::ModelManager model{&tm};
  OptionsManager opts;
  qrx::Logger logger;
};

TEST(LiveEncoder, DeltaIsAThousandthWithoutNumeralsAndShrinksHundredfoldPerRelation) {
  NoNumerals s;
  LiveEncoder enc(&s.logger, &s.model, &s.opts, s.b, false);
  ASSERT_TRUE(enc.use_ranking);
  EXPECT_EQ(enc.delta, s.frac(1, 1000));
  const std::vector<RankRel> one{{s.x, s.num(0)}};
  enc.encode(LiveEncoder::TermSet(), one);
  EXPECT_EQ(enc.delta, s.frac(1, 100000));
  const std::vector<RankRel> two{{s.x, s.num(0)}, {s.plus(s.x, s.x), s.num(0)}};
  enc.encode(LiveEncoder::TermSet(), two);
  EXPECT_EQ(enc.delta, s.frac(1, 1000000000));
}

TEST(LiveEncoder, SecondEncodeCopiesOnlyTheNewAtomAndItsFlagsImplyThePreviousOnes) {
  NoNumerals s;
  LiveEncoder enc(&s.logger, &s.model, &s.opts, s.b, true);
  const Term_* y = s.ivar("y");
  const Term_* a1 = s.leq(s.x, y);
  const Term_* a2 = s.leq(y, s.x);
  LiveEncoder::TermSet atoms;
  atoms.insert(a1);
  enc.encode(atoms, {});
  EXPECT_EQ(s.count_vars(".{l2s.pred}"), 1);
  const Term_* seen1 = enc.seen;
  const Term_* triggered1 = enc.triggered;
  const Term_* bad1 = enc.bad;
  atoms.insert(a2);
  enc.encode(atoms, {});
  EXPECT_EQ(s.count_vars(".{l2s.pred}"), 2);
  EXPECT_EQ(enc.pred_copy.size(), 2u);
  EXPECT_NE(enc.seen, seen1);
  qrx::TermManager& tm = s.tm;
  qrx_ic3_test::Z3Session z3;
  // Each new flag without its previous one contradicts the initial formula.
  for (auto [now, before] : {std::pair{enc.seen, seen1}, std::pair{enc.triggered, triggered1},
                             std::pair{enc.bad, bad1}}) {
    const Term_* f = tm.make_and(enc.init_formula, tm.make_and(now, tm.make_not(before)));
    EXPECT_EQ(z3.solve(tm, f), 0) << now->to_str();
  }
  EXPECT_EQ(z3.solve(tm, enc.init_formula), 1);
  // The second initial formula alone (without the first's) still ties the
  // new flags to the old ones.
  EXPECT_EQ(z3.solve(tm, tm.make_and(enc.init_formula,
                                     tm.make_not(tm.make_or(tm.make_not(enc.seen), seen1)))),
            0);
}

TEST(LiveEncoder, UncomputableDeltaDisablesRanking) {
  NoNumerals s;
  const Term_* v = s.var("v", s.tm.get_bv_type(8));
  const Term_* p = s.eq(v, s.tm.make_bv_number(3, 8));
  std::ostringstream log;
  s.logger.out = &log;
  s.logger.verbosity = 2;
  s.logger.enable_section("IC3");
  LiveEncoder enc(&s.logger, &s.model, &s.opts, p, false);
  EXPECT_FALSE(enc.use_ranking);
  EXPECT_EQ(enc.delta, nullptr);
  EXPECT_NE(log.str().find("ranking function synthesis disabled (error: "), std::string::npos)
      << log.str();
  for (int round = 0; round < 2; ++round) {
    enc.encode(LiveEncoder::TermSet(), {{s.x, s.num(0)}});
    EXPECT_EQ(enc.invar_prop, s.lnot(enc.bad));
  }
  EXPECT_EQ(s.count_vars(".{ranked}"), 0);
}

// A step of a hand-made trace: literals on b, on the guessed copy of b and
// on the encoder's fairness flag.
struct Step {
  int b;    // 1 b, 0 not b, -1 no literal
  int copy; // the same for the copy of b
  bool fair;
};

// The loop start is the latest earlier state equal to the state the lasso
// closes at (the last step, or the guessed copies) from which a fairness
// state is met before the last state; ranking does not change it.
TEST(LiveEncoder, LoopIndexIsTheLatestMatchingStepWithAFairnessStateAfterIt) {
  struct Case {
    const char* name;
    std::vector<Step> trace;
    int loop;
  };
  const std::vector<Case> cases = {
      {"latest match after fair",
       {{1, -1, true}, {0, -1, false}, {1, -1, true}, {0, -1, false}, {1, -1, false}},
       2},
      {"fair state after the latest match",
       {{1, -1, false}, {0, -1, false}, {1, -1, false}, {0, -1, true}, {1, -1, false}},
       2},
      {"matches after the latest fair state skipped",
       {{1, -1, false}, {0, -1, true}, {1, -1, false}, {0, -1, false}, {1, -1, false}},
       0},
      {"no fair state", {{1, -1, false}, {0, -1, false}, {1, -1, false}}, -2},
      {"fair but no match", {{0, -1, true}, {0, -1, false}, {1, -1, false}}, -2},
      {"empty last step", {{0, -1, false}, {1, -1, true}, {0, -1, false}, {-1, -1, false}}, 1},
      {"closing values from the copies",
       {{0, 0, true}, {0, 0, true}, {1, 0, false}, {-1, -1, false}},
       1},
      {"copies and last step agree",
       {{0, 1, false}, {1, 1, true}, {0, 1, false}, {1, 1, false}},
       1},
      {"one step", {{1, -1, true}}, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool ranking : {false, true}) {
      NoNumerals s;
      s.opts.live.l2s_use_ranking = ranking;
      LiveEncoder enc(&s.logger, &s.model, &s.opts, s.b, false);
      enc.encode(LiveEncoder::TermSet(), {});
      ASSERT_EQ(enc.pred_copy.count(s.b), 1u);
      const Term_* copy = enc.pred_copy[s.b];
      std::vector<std::vector<TheoryLit>> trace;
      for (const Step& st : c.trace) {
        trace.emplace_back();
        if (st.b >= 0) trace.back().emplace_back(s.b, st.b == 0);
        if (st.copy >= 0) trace.back().emplace_back(copy, st.copy == 0);
        trace.back().emplace_back(enc.fairness, !st.fair);
        trace.back().emplace_back(enc.bad, &st != &c.trace.back());
      }
      EXPECT_EQ(enc.get_loop_index(trace, LiveEncoder::TermSet()), c.loop)
          << (ranking ? "ranking on" : "ranking off");
    }
  }
}

} // namespace
