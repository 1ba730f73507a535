// The interval domain (order, trail, redundancy, midpoints), the
// projections at their documented points, and propagation and deduction
// through literals.
#include "fp_interval_support.h"

#include "qrx/fp/FpIntervalDeduction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qrx_test {
namespace {

using F = IEEEFloat;
using qrx::TheoryLit;
using qrx::fp::FpBoundElement;
using qrx::fp::packed_lt;
using qrx::fp::utils::pick_mid_avg;
using qrx::fp::utils::pick_mid_packed;

// NaN is the least element of this order, below -inf, and -0 lies strictly below +0, so a full
// interval runs from NaN to +inf and the two zeros are separate points. The midpoint checks rely
// on the same order.
TEST(FpIntervalDomain, OrderMidpointsAndExtremes) {
  EXPECT_TRUE(packed_lt(fval(-0.0f), fval(0.0f)));
  EXPECT_FALSE(packed_lt(fval(0.0f), fval(-0.0f)));
  EXPECT_TRUE(packed_lt(fnan(), finf(true)));
  EXPECT_FALSE(packed_lt(finf(true), fnan()));
  EXPECT_TRUE(packed_lt(finf(true), fval(-1.0f)));
  EXPECT_TRUE(packed_lt(fval(-2.0f), fval(-1.0f)));
  EXPECT_TRUE(packed_lt(fval(2.0f), finf(false)));

  // Two endpoints and the exact bit pattern expected from pick_mid_packed for them.
  struct Mid {
    F a, b;
    std::uint64_t bits;
  };
  // With equal endpoints the expected result is the next value up in the packed order: NaN gives
  // -inf (0xFF800000), -0 gives +0, +0 gives the smallest subnormal 0x00000001, and 1.0
  // (0x3F800000) gives 0x3F800001. A range over both signs is cut near zero: -inf to +inf gives
  // +0, while NaN to +inf gives 0x80000001, the negative value closest to zero.
  const Mid mids[] = {
      {fval(0.0f), fval(0.0f), 0x00000001},  {fnan(), finf(false), 0x80000001},
      {fval(-0.0f), fval(0.0f), 0x00000000}, {fval(0.0f), fval(-0.0f), 0x00000000},
      {finf(true), finf(false), 0x00000000}, {fval(-0.0f), fval(-0.0f), 0x00000000},
      {fnan(), fnan(), 0xFF800000},          {fnan(), finf(true), 0xFF800000},
      {fval(1.0f), fval(1.0f), 0x3F800001},
  };
  for (const Mid& m : mids)
    EXPECT_EQ(bits_of(pick_mid_packed(m.a, m.b)), m.bits) << m.a.to_str() << " " << m.b.to_str();
  // The endpoints may come in descending order. Only the range is fixed here: the midpoint may
  // equal the lower endpoint 1 but must stay strictly below 2, so that splitting there makes
  // progress.
  const F mid = pick_mid_packed(fval(2.0f), fval(1.0f));
  EXPECT_TRUE(!packed_lt(mid, fval(1.0f)) && packed_lt(mid, fval(2.0f)));
  // When the signs differ the midpoint must not be negative, even though -1 is one of the
  // endpoints.
  const F cross = pick_mid_packed(fval(-1.0f), fval(3.0f));
  EXPECT_TRUE(!cross.get_sign() && packed_lt(cross, fval(3.0f)));

  EXPECT_EQ(bits_of(F::largest_finite(8, 23)), 0x7F7FFFFFu);
  // The binary64 pattern is compared as a QNumber; the decimal number is 0x7FEFFFFFFFFFFFFF, one
  // below the pattern of +inf.
  EXPECT_EQ(F::largest_finite(11, 52).get_bits(), QNumber::from_str("9218868437227405311"));
  EXPECT_EQ(bits_of(F::largest_subnormal(8, 23)), 0x007FFFFFu);
  EXPECT_EQ(bits_of(F::smallest_normal(8, 23)), 0x00800000u);

  // This midpoint averages the numeric values: 0 and 1 give 0.5, and the two infinities give +0,
  // not the NaN that adding them would yield.
  EXPECT_EQ(bits_of(pick_mid_avg(finf(true), finf(false))), 0u);
  EXPECT_EQ(bits_of(pick_mid_avg(fval(0.0f), fval(1.0f))), bits_of(fval(0.5f)));
}

// A pushed bound adds a trail entry, and a further interval level only if it narrows the interval.
// Undoing has to keep the two counts apart, which the duplicate bound below puts to the test.
TEST(FpIntervalDomain, TrailUndoesNarrowingsAndReportsConflicts) {
  IcpRig rig;
  const qrx::Term_* x = rig.var("x");
  qrx::fp::FpBoundsTrail trail(rig.dom);
  // A variable without bounds starts at the full range, NaN included.
  EXPECT_EQ(trail.interval(x).to_str(), "[" + fnan().to_str() + ":" + finf(false).to_str() + "]1");
  // An interval that was default constructed and not initialised from a type has no range to
  // print.
  qrx::fp::FpValueInterval never;
  EXPECT_EQ(never.to_str(), "[EMPTY]");
  // A numeral starts at its own value instead of the full range, and that start counts as one
  // level just as it does for a variable.
  const qrx::Term_* one = rig.tm.make_fp_bits_number(QNumber(0x3F800000L), 8, 23);
  EXPECT_TRUE(qrx::fp::identical(trail.interval(one).lo(), fval(1.0f)));
  EXPECT_EQ(trail.interval(one).levels(), 1u);

  // A second identical bound adds a trail entry but no level.
  trail.push_bound(rig.dom.new_element(FpBoundElement::LOWER, x, fval(2.0f)));
  trail.push_bound(rig.dom.new_element(FpBoundElement::LOWER, x, fval(2.0f)));
  // One level is the initial range and the other comes from the first x >= 2.
  EXPECT_EQ(trail.interval(x).levels(), 2u);
  EXPECT_EQ(trail.bounds.size(), 2u);
  trail.push_bound(rig.dom.new_element(FpBoundElement::LOWER, x, fval(3.0f)));
  // The lower bound 3 now exceeds the upper bound 1. The bound is still recorded on the trail, and
  // the conflict names the variable whose interval became empty.
  trail.push_bound(rig.dom.new_element(FpBoundElement::UPPER, x, fval(1.0f)));
  EXPECT_EQ(trail.conflict, x);
  // Undoing the bound that caused the conflict also clears it, and the lower bound 3 from before
  // is still there. pop_bound hands back the element, which the caller then releases.
  rig.dom.release_element(trail.pop_bound());
  EXPECT_EQ(trail.conflict, nullptr);
  EXPECT_TRUE(qrx::fp::identical(trail.interval(x).lo(), fval(3.0f)));
  // The remaining entries are x >= 3 and x >= 2 twice. Popping the duplicate must not remove a
  // level, or the last pop would take away the initial range.
  for (int i = 0; i < 3; ++i)
    rig.dom.release_element(trail.pop_bound());
  EXPECT_EQ(trail.interval(x).levels(), 1u);
  EXPECT_TRUE(trail.interval(x).lo().is_nan());
}

// leq(a, b) holds when a implies b, so the stronger bound is the smaller one: x >= 2 is below x >=
// 1. Bounds on different variables, or a lower and an upper bound, are not comparable here.
TEST(FpIntervalDomain, ImplicationAndRedundantBounds) {
  IcpRig rig;
  const qrx::Term_* x = rig.var("x");
  const qrx::Term_* y = rig.var("y");
  auto lower = [&](const qrx::Term_* t, float v) {
    return rig.dom.new_element(FpBoundElement::LOWER, t, fval(v));
  };
  auto upper = [&](const qrx::Term_* t, float v) {
    return rig.dom.new_element(FpBoundElement::UPPER, t, fval(v));
  };
  EXPECT_TRUE(rig.dom.leq(rig.dom.get_bottom(), lower(x, 1)));
  EXPECT_TRUE(rig.dom.leq(upper(x, 1), rig.dom.get_top()));
  EXPECT_TRUE(rig.dom.leq(lower(x, 2), lower(x, 1)));
  EXPECT_FALSE(rig.dom.leq(lower(x, 1), lower(x, 2)));
  EXPECT_FALSE(rig.dom.leq(lower(x, 2), upper(x, 5)));
  EXPECT_FALSE(rig.dom.leq(upper(x, 1), upper(y, 1)));

  // Elements implying another element are the ones dropped, so the weakest bound of each direction
  // survives: x >= 5 and x >= 4 both imply x >= 3, while x <= 1 is unrelated and stays.
  std::vector<const FpBoundElement*> v{lower(x, 5), lower(x, 3), upper(x, 1), lower(x, 4)};
  std::vector<std::string> reports;
  // The hook receives each dropped bound with the bound that makes it redundant, so the reports
  // check the pairing as well as the result.
  const qrx::fp::FpIntervalDomain::RedundantHook hook = [&](const FpBoundElement& dropped,
                                                            const FpBoundElement& kept) {
    reports.push_back(dropped.value.to_float_str() + " for " + kept.value.to_float_str());
  };
  // The vector is reduced in place, with the lower bound ahead of the upper one. The hook names
  // the final survivor 3 even for 5, which came before it in the input.
  rig.dom.remove_redundant(v, &hook);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_TRUE(v[0]->is_lower() && qrx::fp::identical(v[0]->value, fval(3.0f)));
  EXPECT_TRUE(!v[1]->is_lower() && qrx::fp::identical(v[1]->value, fval(1.0f)));
  EXPECT_EQ(reports, (std::vector<std::string>{"5 for 3", "4 for 3"}));
}

// One projection on intervals given by the table; the target's interval
// afterwards.
struct ProjCase {
  // More than a label: the loop below reads the operation, the term and the target out of this
  // text, so a new case has to follow the same wording.
  const char* name;
  FpIcp::Proj proj;
  // Bounds of x, y and the operation's result before the projection. Entries that a projection
  // does not use are filled with NaN.
  F xl, xh, yl, yh, rl, rh;
  std::uint64_t lo, hi; // expected bit patterns of the target
};

TEST(FpIcpProjections, DocumentedPoints) {
  const F nan = fnan(), pinf = finf(false);
  const ProjCase cases[] = {
      {"add direct", &FpIcp::proj_add_direct, fval(1), fval(2), fval(3), fval(4), nan, pinf,
       0x40800000, 0x40C00000},
      {"add inv1", &FpIcp::proj_add_inv1, nan, pinf, fval(0.5f), fval(0.5f), fval(1), fval(1),
       0x3EFFFFFF, 0x3F000001},
      {"add inv1 zeros", &FpIcp::proj_add_inv1, nan, pinf, fval(0), fval(0), fval(0), fval(0),
       0x80000000, 0x00000000},
      {"sub direct", &FpIcp::proj_sub_direct, fval(1), pinf, finf(true), fval(-1), nan, pinf,
       0x40000000, 0x7F800000},
      {"mul direct -0", &FpIcp::proj_mul_direct, fval(-0.0f), fval(-0.0f), fval(2), fval(3), nan,
       pinf, 0x80000000, 0x80000000},
      {"mul inv1", &FpIcp::proj_mul_inv1, nan, pinf, fval(1), fval(2), fval(2), fval(4), 0x3F800000,
       0x40800000},
      {"div direct by +0", &FpIcp::proj_div_direct, fval(1), fval(2), fval(0), fval(0), nan, pinf,
       0x7F800000, 0x7F800000},
      {"neg direct", &FpIcp::proj_neg_direct, fval(1), fval(2), nan, nan, nan, pinf, 0xC0000000,
       0xBF800000},
      {"lt onto x", &FpIcp::proj_lt_arg1, nan, pinf, fval(1), fval(2), nan, nan, 0xFF800000,
       0x3FFFFFFF},
      {"lt onto x, y.hi +0", &FpIcp::proj_lt_arg1, nan, pinf, fval(-1), fval(0), nan, nan,
       0xFF800000, 0x80000001},
      {"leq onto y, x.lo +0", &FpIcp::proj_le_arg2, fval(0), fval(1), nan, pinf, nan, nan,
       0x80000000, 0x7F800000},
      {"iszero", &FpIcp::proj_iszero, fval(-3), fval(5), nan, nan, nan, nan, 0x80000000,
       0x00000000},
      {"not iszero", &FpIcp::proj_iszero_neg, fval(-0.0f), fval(7), nan, nan, nan, nan, 0x00000001,
       0x40E00000},
      {"isinf", &FpIcp::proj_isinf, nan, fval(4), nan, nan, nan, nan, 0xFF800000, 0xFF800000},
      {"not fp.eq +0", &FpIcp::proj_fpeq_neg_arg1, fval(-0.0f), fval(5), fval(0), fval(0), nan, nan,
       0x00000001, 0x40A00000},
      {"= -0", &FpIcp::proj_eq_arg1, fval(-1), fval(1), fval(-0.0f), fval(-0.0f), nan, nan,
       0x80000000, 0x80000000},
      {"fp.eq -0", &FpIcp::proj_fpeq_arg1, fval(-1), fval(1), fval(-0.0f), fval(-0.0f), nan, nan,
       0x80000000, 0x00000000},
  };
  // Each case gets a new rig, so no interval or working copy carries over from the case before.
  for (const ProjCase& c : cases) {
    IcpRig rig;
    const qrx::Term_* x = rig.var("x");
    const qrx::Term_* y = rig.var("y");
    const qrx::Term_* rne = rig.tm.make_fprounding_even();
    const std::string n = c.name;
    FpIcp::ProjData d;
    d.lhs = x;
    d.rhs = y;
    const qrx::Term_* target = x;
    // rfind with position 0 is a prefix test. Negation takes neither a second operand nor a
    // rounding mode, and clearing rhs also keeps y from being given an interval below.
    if (n.rfind("neg", 0) == 0) {
      d.term = rig.tm.make_fp_neg(x);
      d.rhs = nullptr;
    } else if (n.find("direct") != std::string::npos || n.find("inv") != std::string::npos) {
      d.rm = rne;
      // The operation comes from the prefix, with division as the remaining case. Predicate cases
      // do not reach this branch and build no operation term.
      d.term = n.rfind("add", 0) == 0   ? rig.tm.make_fp_add(rne, x, y)
               : n.rfind("sub", 0) == 0 ? rig.tm.make_fp_sub(rne, x, y)
               : n.rfind("mul", 0) == 0 ? rig.tm.make_fp_mul(rne, x, y)
                                        : rig.tm.make_fp_div(rne, x, y);
    }
    // A direct projection narrows the result from the operands; an inverse one narrows x from the
    // result and y. Predicates narrow x unless the name says "onto y".
    if (n.find("direct") != std::string::npos) target = d.term;
    if (n.find("onto y") != std::string::npos) target = y;
    rig.set(x, c.xl, c.xh);
    if (d.rhs) rig.set(y, c.yl, c.yh);
    if (d.term) rig.set(d.term, c.rl, c.rh);
    rig.reset();
    // A projection returns the term it narrowed, and the new interval is then read through cur.
    EXPECT_EQ((rig.icp.*c.proj)(d), target) << n;
    EXPECT_EQ(bits_of(rig.cur(target).lo()), c.lo) << n;
    EXPECT_EQ(bits_of(rig.cur(target).hi()), c.hi) << n;
  }
}

// A rig with the atoms of one literal: x, y, z and a rounding variable.
struct LitRig : IcpRig {
  // The base class is constructed first, so var can already use its term manager and format here.
  LitRig() : x(var("x")), y(var("y")), z(var("z")) {}
  TheoryLit lit(const qrx::Term_* atom, bool neg = false) { return TheoryLit(atom, neg); }
  // Lists the pending projections from front to back without consuming them, with "?" for one that
  // has no registered name.
  std::vector<std::string> queue_names() {
    std::vector<std::string> v;
    for (auto* c : icp.queue) {
      auto it = icp.proj_names.find(c->proj);
      v.push_back(it == icp.proj_names.end() ? "?" : it->second);
    }
    return v;
  }
  const qrx::Term_* x;
  const qrx::Term_* y;
  const qrx::Term_* z;
};

// For x < y + z the queue holds the direct projection first, then the two of the predicate, then
// the inverse ones. The sum thus has bounds from its operands before the comparison uses them, and
// the operands are narrowed last.
TEST(FpIcpPropagation, QueueOrderAndUnsupportedAtoms) {
  LitRig r;
  const qrx::Term_* sum = r.tm.make_fp_add(r.rm_var("rm"), r.y, r.z);
  const qrx::Term_* lt = r.tm.make_fp_lt(r.x, sum);
  r.icp.init_propagation(r.lit(lt));
  std::vector<std::string> q = r.queue_names();
  ASSERT_EQ(q.size(), 5u);
  EXPECT_EQ(q[0], "proj_add_direct");
  EXPECT_EQ(std::vector<std::string>(q.begin() + 1, q.begin() + 3),
            (std::vector<std::string>{"proj_lt_arg1", "proj_lt_arg2"}));
  // The order of the two inverse projections is left open, so that part of the copied list is
  // sorted before comparing.
  std::sort(q.begin() + 3, q.end());
  EXPECT_EQ(std::vector<std::string>(q.begin() + 3, q.end()),
            (std::vector<std::string>{"proj_add_inv1", "proj_add_inv2"}));
  // Built once: the second call only refills the queue.
  const std::size_t built = r.icp.lit_constraints[r.lit(lt)].size();
  r.icp.init_propagation(r.lit(lt));
  EXPECT_EQ(r.icp.lit_constraints[r.lit(lt)].size(), built);
  EXPECT_EQ(r.queue_names().size(), 5u);

  // Two plain variables: only the two predicate projections.
  r.icp.init_propagation(r.lit(r.tm.make_fp_lt(r.x, r.y)));
  // The five entries of the earlier atom are gone: setting up a literal replaces the queue instead
  // of adding to it.
  EXPECT_EQ(r.queue_names(), (std::vector<std::string>{"proj_lt_arg1", "proj_lt_arg2"}));

  // These atoms are refused with an error when propagation is set up, and the exact message text
  // is compared.
  const std::pair<const qrx::Term_*, std::string> bad[] = {
      {r.tm.make_fp_isneg(r.x), "unsupported operation: 68"},
      {r.tm.make_fp_ispos(r.x), "unsupported operation: 69"},
  };
  for (const auto& [atom, msg] : bad) {
    try {
      r.icp.init_propagation(r.lit(atom));
      // Reached only if no error was thrown. The failure is recorded without ending the test, so
      // the other atom is still tried.
      ADD_FAILURE() << "no error for " << msg;
    } catch (const FpIcp::error& e) {
      EXPECT_EQ(std::string(e.what()), msg);
    }
  }
}

TEST(FpIcpPropagation, PositiveLiteralAfterItsNegationStillConflicts) {
  // Building the negation first also collects the sum's constraints under
  // the atom; the positive literal must still get its own predicates.
  LitRig r;
  const qrx::Term_* sum = r.tm.make_fp_add(r.tm.make_fprounding_even(), r.y, r.z);
  const qrx::Term_* lt = r.tm.make_fp_lt(sum, r.x);
  // With y and z in [1, 2] the sum lies in [2, 4], while x is at most 0.25. So not (sum < x) can
  // hold, and sum < x must be reported as a conflict.
  r.set(r.x, fval(0), fval(0.25f));
  r.set(r.y, fval(1), fval(2));
  r.set(r.z, fval(1), fval(2));
  EXPECT_TRUE(r.icp.check_sat(r.vals, qrx::fp::FpTLitConstraint(r.lit(lt, true)), 1, false));
  EXPECT_FALSE(r.icp.check_sat(r.vals, qrx::fp::FpTLitConstraint(r.lit(lt)), 1, false));
}

// The limit bounds how many calls in a row may narrow the same single term. Here only x can
// change: y < 2 or y = 2 caps it, while the lower bound -inf of x tells nothing new about y.
TEST(FpIcpPropagation, SinglePropagationLimitCutsChains) {
  LitRig r;
  r.icp.set_single_propoagation_limit(2);
  const qrx::Term_* lt = r.tm.make_fp_lt(r.x, r.y);
  r.full(r.x);
  r.set(r.y, fval(1), fval(2));
  const qrx::fp::FpTLitConstraint c(r.lit(lt));
  // With limit 2 the first three calls narrow x and the fourth leaves it alone. A cut call still
  // returns true, because stopping early is not a conflict.
  for (int call = 0; call < 4; ++call) {
    EXPECT_TRUE(r.icp.check_sat(r.vals, c, 1, true));
    EXPECT_EQ(r.icp.changed.count(r.x), call < 3 ? 1u : 0u) << "call " << call;
  }
  EXPECT_EQ(r.icp.chain_length, 3);
  EXPECT_EQ(r.icp.chain_term, r.x);
  // Another limit starts the count again.
  r.icp.set_single_propoagation_limit(2);
  // The limit has the same value 2 as before, so it is the setter call itself that restarts the
  // count, and x is narrowed again.
  EXPECT_TRUE(r.icp.check_sat(r.vals, c, 1, true));
  EXPECT_EQ(r.icp.changed.count(r.x), 1u);
}

TEST(FpIntervalDeduction, NewBoundsFromNarrowedLeaves) {
  LitRig r;
  qrx::fp::FpBoundsTrail trail(r.dom);
  qrx::fp::FpIntervalDeductionManager ded(nullptr, r.dom, 0);
  struct FpIcp::stats rec;
  ded.set_stats(rec);
  std::vector<const FpBoundElement*> out;

  // [NaN, +inf] narrowed to [+0, +inf]: one lower bound.
  const qrx::fp::FpBoundsConstraint ge0({FpBoundElement(FpBoundElement::LOWER, r.x, fval(0))});
  // The returned interval is not used; the call brings x into the trail at its full range before
  // the deduction.
  trail.interval(r.x);
  ASSERT_TRUE(ded.deduce(trail, ge0, out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0]->is_lower() && out[0]->term() == r.x);
  // The bound is +0 exactly, not -0, because a bound constraint follows the packed order. The
  // unchanged upper end +inf yields no element.
  EXPECT_EQ(bits_of(out[0]->value), 0u);

  // Narrowing only the operation term of x + y gives no bound.
  const qrx::Term_* sum = r.tm.make_fp_add(r.tm.make_fprounding_even(), r.x, r.y);
  // With x and y in [1, 2] the sum is in [2, 4], so "not zero" holds already and nothing is learnt
  // about the leaves.
  trail.push_bound(r.dom.new_element(FpBoundElement::LOWER, r.x, fval(1)));
  trail.push_bound(r.dom.new_element(FpBoundElement::UPPER, r.x, fval(2)));
  trail.push_bound(r.dom.new_element(FpBoundElement::LOWER, r.y, fval(1)));
  trail.push_bound(r.dom.new_element(FpBoundElement::UPPER, r.y, fval(2)));
  const qrx::Term_* iszero = r.tm.make_fp_iszero(sum);
  ASSERT_TRUE(ded.deduce(trail, qrx::fp::FpTLitConstraint(TheoryLit(iszero, true)), out));
  // The bound from the first deduction is gone too: a deduction that runs replaces the output
  // rather than appending to it.
  EXPECT_TRUE(out.empty());

  // A trail in conflict: false at once, the output untouched, one call counted.
  out.assign(1, nullptr);
  // x has the lower bound 1, so an upper bound of 0.5 puts the trail in conflict.
  trail.push_bound(r.dom.new_element(FpBoundElement::UPPER, r.x, fval(0.5f)));
  // The manager counts into rec itself, and the deductions above have already added to it, so only
  // the differences are checked.
  const std::uint64_t calls = rec.calls, attempts = rec.attempts;
  EXPECT_FALSE(ded.deduce(trail, ge0, out));
  EXPECT_EQ(out.size(), 1u);
  EXPECT_EQ(rec.calls, calls + 1);
  // No attempt is counted, since the call returns before any propagation starts.
  EXPECT_EQ(rec.attempts, attempts);
}

// A constraint is found through the leaves of its atom, the rounding mode included, and not
// through operation terms such as the sum.
TEST(FpIntervalDeduction, ConstraintsAreIndexedUnderTheirLeaves) {
  LitRig r;
  qrx::fp::FpIntervalConstraintDepManager deps(&r.tm, r.dom);
  const qrx::Term_* rm = r.tm.make_fprounding_even();
  const qrx::Term_* sum = r.tm.make_fp_add(rm, r.x, r.y);
  const qrx::fp::FpTLitConstraint lt(TheoryLit(r.tm.make_fp_lt(sum, r.z), false));
  deps.register_constraint(&lt);
  for (const qrx::Term_* t : {rm, r.x, r.y, r.z})
    EXPECT_EQ(deps.constraints_of[t].size(), 1u) << t->to_str();
  EXPECT_EQ(deps.constraints_of.count(sum), 0u);

  const qrx::fp::FpBoundsConstraint both({FpBoundElement(FpBoundElement::LOWER, r.x, fval(1)),
                                          FpBoundElement(FpBoundElement::UPPER, r.x, fval(0))});
  deps.register_constraint(&both);
  // One entry comes from the comparison and two from this constraint, one for each of its bounds
  // on x. Entries of the same constraint under one leaf are not merged.
  EXPECT_EQ(deps.constraints_of[r.x].size(), 3u);
}

// Converting a negative value to a narrower format rounds toward positive
// to the largest negative finite value on overflow, and toward negative to
// -inf; and the mirror for positive values.
TEST(FpIntervalDomain, DirectedFormatConversionOfNegativeValues) {
  // The widths are exponent and mantissa. The largest finite value is 14 in the first format and
  // 3.5 in the second, whose subnormals are multiples of 0.25.
  const IEEEFloat::format small(3, 2), tiny(2, 2);
  struct Case {
    float v;
    IEEEFloat::rounding_mode mode;
    std::uint64_t bits;
  };
  // In the five bits of the target, 0x1B is -3.5 and 0x1C is -inf, with 0x0B and 0x0C as their
  // positive mirrors. -0.3125 lies between -0.25 (0x11) and -0.5 (0x12), so the direction also
  // decides where nothing overflows.
  const Case cases[] = {
      {-14.0f, IEEEFloat::ROUND_PLUS_INF, 0x1B},    {-14.0f, IEEEFloat::ROUND_MINUS_INF, 0x1C},
      {-14.0f, IEEEFloat::ROUND_ZERO, 0x1B},        {14.0f, IEEEFloat::ROUND_PLUS_INF, 0x0C},
      {14.0f, IEEEFloat::ROUND_MINUS_INF, 0x0B},    {-0.3125f, IEEEFloat::ROUND_PLUS_INF, 0x11},
      {-0.3125f, IEEEFloat::ROUND_MINUS_INF, 0x12},
  };
  for (const Case& c : cases) {
    // Each value is exact in the first format, so this conversion does not round and only the next
    // one is under test.
    IEEEFloat v = fval(c.v, small);
    // The mode belongs to the value and must be set before set_format, which rounds by it.
    v.set_rounding_mode(c.mode);
    v.set_format(tiny);
    EXPECT_EQ(bits_of(v), c.bits) << c.v << " mode " << c.mode;
  }
}

} // namespace
} // namespace qrx_test
