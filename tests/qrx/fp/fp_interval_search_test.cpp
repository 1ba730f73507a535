// The decisions of the interval search (dependency order, the NaN,
// infinity, sign and split rules) and the relaxation steps that search
// frames offer for the bounds of an explanation.
#include "fp_interval_support.h"

#include "qrx/fp/FpIntervalDecision.h"
#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qrx_test {
namespace {

using qrx::IEEEFloat;
using qrx::QNumber;
using qrx::Term_;
using qrx::TheoryLit;
using qrx::fp::FpBoundElement;

struct SearchRig {
  qrx::TermManager tm;
  qrx::fp::FpIntervalDomain domain{&tm};
  qrx::fp::FpBoundsTrail trail{domain};
  const qrx::Type* half = tm.get_fp_type(5, 10);

  const Term_* var(const std::string& name) { return tm.make_constant(tm.make_symbol(name, half)); }
  IEEEFloat value(long bits) {
    return IEEEFloat::from_bits(QNumber(bits), IEEEFloat::format(5, 10));
  }
  void push(bool lower, const Term_* t, long bits) {
    trail.push_bound(
        domain.new_element(lower ? FpBoundElement::LOWER : FpBoundElement::UPPER, t, value(bits)));
  }
};

// z = x + y defines z: x and y come first, by identifier, then z; an
// equality of two variables defines nothing, nor x = x + 1 (which still
// counts as defined); only active definitions order the back part.
TEST(FpDecisionOrder, DefinedLeavesFollowWhatTheyDependOn) {
  SearchRig rig;
  qrx::TermManager& tm = rig.tm;
  const Term_* x = rig.var("x");
  const Term_* y = rig.var("y");
  const Term_* z = rig.var("z");
  const Term_* u = rig.var("u");
  const Term_* w = rig.var("w");
  const Term_* rne = tm.make_fprounding_even();
  qrx::fp::FpDecDepManager deps(&tm);
  const Term_* def = tm.make_equal(z, tm.make_fp_add(rne, x, y));
  const Term_* self = tm.make_equal(u, tm.make_fp_add(rne, u, x));
  deps.tell_atom(def);
  deps.tell_atom(self);
  deps.tell_atom(tm.make_equal(w, x));
  deps.active.insert(TheoryLit(def, false));
  deps.compute_order();
  EXPECT_EQ(deps.order, (std::vector<const Term_*>{x, y, w, z, u}));
  EXPECT_EQ(deps.split, 3u);
  EXPECT_TRUE(deps.depends_on(z, x));
  EXPECT_FALSE(deps.depends_on(u, x));
  deps.active.clear();
  EXPECT_FALSE(deps.depends_on(z, x));
}

// A full-range leaf: not NaN first, then not -inf, then not +inf, then the
// signs; with every leaf fixed the top element says there is nothing left.
TEST(FpDecisionHeuristic, NaNThenInfinitiesThenSignsThenNothing) {
  SearchRig rig;
  const Term_* x = rig.var("x");
  qrx::fp::FpDecDepManager deps(&rig.tm);
  deps.tell_atom(rig.tm.make_fp_isnan(x));
  deps.compute_order();
  qrx::fp::FpIntervalDecisionHeuristic dec(rig.domain, rig.trail, deps);
  const std::vector<std::string> want{
      "MI(x >= [5:10]-Inf{1_11111_0000000000})", "MI(x >= [5:10]-65500{1_11110_1111111111})",
      "MI(x <= [5:10]65500{0_11110_1111111111})", "MI(x >= [5:10]0{0_00000_0000000000})"};
  for (const std::string& w : want) {
    const FpBoundElement* d = dec.decide();
    ASSERT_NE(d, rig.domain.get_top());
    EXPECT_EQ(d->to_str(), w);
    rig.trail.push_bound(d);
  }
  rig.push(true, x, 0x3c00);
  rig.push(false, x, 0x3c00);
  EXPECT_EQ(dec.decide(), rig.domain.get_top());
}

// The relaxation steps of x >= 5 after x >= 1 and x >= 3, by how much of
// the trail is the root level: each step goes back to the value before its
// trail number, the last ones to the root-level value or to none at all.
TEST(FpSearchFrames, LimitsFollowTheHistoryOfTheBound) {
  struct Case {
    std::uint64_t root_size;
    std::vector<std::pair<int, long>> limits; // back to front: (trail number, value)
    bool inf;
  };
  const long nan = 0x7e00, one = 0x3c00, three = 0x4200, five = 0x4500;
  for (const Case& c :
       {Case{0, {{3, three}, {2, one}, {1, nan}, {-1, nan}}, true},
        Case{1, {{3, three}, {2, one}, {-1, one}}, false}, Case{3, {{-1, five}}, false}}) {
    SCOPED_TRACE("root size " + std::to_string(c.root_size));
    SearchRig rig;
    const Term_* x = rig.var("x");
    const Term_* y = rig.var("y");
    rig.push(true, x, one);
    rig.push(true, x, three);
    rig.push(true, x, five);
    rig.push(false, y, one); // not in the explanation
    qrx::fp::FpIntervalChoiceHeuristic choice(rig.domain, rig.trail);
    choice.root_size = c.root_size;
    qrx::fp::FpValueElement expl;
    expl[x] = rig.trail.interval(x);
    std::vector<qrx::fp::FpIntervalSearchFrame>& frames = choice.get_search_candidates(expl);
    ASSERT_EQ(frames.size(), 1u);
    const qrx::fp::FpIntervalSearchFrame& f = frames[0];
    EXPECT_TRUE(f.is_lower());
    EXPECT_EQ(f.term(), x);
    EXPECT_TRUE(qrx::fp::identical(f.value, rig.value(five)));
    ASSERT_EQ(f.limits.size(), c.limits.size());
    for (std::size_t k = 0; k < c.limits.size(); ++k) {
      const auto& l = f.limits[f.limits.size() - 1 - k];
      EXPECT_EQ(l.trail_number, c.limits[k].first) << k;
      if (c.limits[k].second == nan)
        EXPECT_TRUE(l.value.is_nan()) << k;
      else
        EXPECT_TRUE(qrx::fp::identical(l.value, rig.value(c.limits[k].second))) << k;
    }
    EXPECT_EQ(f.max_limit_inf(), c.inf);
  }
}

} // namespace
} // namespace qrx_test
