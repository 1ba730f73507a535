// Floating-point leaves, their layout and the conversions to bit-vectors
// in both bit-blasters, against exact evaluation by qrx::IEEEFloat.
#include "bv_support.h"

#include "qrx/bv/AigWordClausifier.h"
#include "qrx/bv/FpBvCombination.h"
#include "qrx/bv/WordClausifier.h"
#include "qrx/infrastructure/IEEEFloat.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace qrx_test {
namespace {

using qrx::IEEEFloat;
using qrx::QNumber;
using qrx::Term_;
using qrx::TermManager;
using Clausifier = qrx::bv::WordClausifierInterface;

struct Blaster {
  std::string name;
  int mode;
  std::unique_ptr<Clausifier> make(BlastRig& rig) const {
    rig.config.theory.bv.bit_blast_mode = mode;
    if (mode == 0) return std::make_unique<qrx::bv::WordClausifier>(&rig.tm, &rig.config.theory.bv);
    return std::make_unique<qrx::bv::AigWordClausifier>(&rig.tm, &rig.config.theory.bv, false);
  }
};
const Blaster kBlasters[] = {{"cnf", 0}, {"aig-tseitin", 1}, {"aig-mapped", 2}};

std::uint64_t low_bits(const QNumber& v, unsigned w) {
  QNumber r = v;
  if (r.sign() < 0) { // two's complement: add 2^w until non-negative
    QNumber p(1);
    for (unsigned i = 0; i < w; ++i)
      p *= QNumber(2);
    while (r.sign() < 0)
      r += p;
  }
  QNumber::truncate_to_bits(r, w);
  return std::stoull(r.to_str());
}

// What the conversions give for a finite value: the value rounded to an
// integer in the mode, modulo 2^w.
std::uint64_t rounded(IEEEFloat v, IEEEFloat::rounding_mode mode, unsigned w) {
  v.set_rounding_mode(mode);
  return low_bits(v.to_integer(w), w);
}

const Term_* rounding_constant(TermManager& tm, unsigned mode) {
  switch (mode) {
  case 0:
    return tm.make_fprounding_even();
  case 1:
    return tm.make_fprounding_zero();
  case 2:
    return tm.make_fprounding_plus_inf();
  default:
    return tm.make_fprounding_minus_inf();
  }
}

// Under the literals `fixed`: bits' value, and whether no other is possible.
bool determined_value(qrx::DpllSolver& engine, const std::vector<BvLit>& bits,
                      const std::vector<int>& fixed, std::uint64_t* value) {
  if (!engine.solve(fixed)) return false;
  *value = model_value(engine, bits);
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (bits[i] == 1 || bits[i] == -1) continue;
    std::vector<int> other = fixed;
    other.push_back(assume(bits[i], !((*value >> i) & 1)));
    if (engine.solve(other)) return false;
  }
  return true;
}

std::vector<int> fix(const std::vector<BvLit>& bits, std::uint64_t v) {
  std::vector<int> lits;
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i] != 1 && bits[i] != -1) lits.push_back(assume(bits[i], (v >> i) & 1));
  return lits;
}

// Every value of the small formats, every rounding mode (a constant, and a
// variable fixed to each code), widths 1-6: fp.to_sbv and fp.to_ubv give
// the rounded integer modulo 2^w. NaN and the infinities get a value the
// clauses determine (what it is, is left to the circuit).
TEST(FpToBv, ExhaustiveOnSmallFormats) {
  struct Format {
    unsigned e, m;
  } formats[] = {{3, 2}, {2, 3}};
  for (const Blaster& blaster : kBlasters)
    for (const Format fmt : formats)
      for (unsigned w = 1; w <= 6; ++w)
        for (int rm_kind = -1; rm_kind < 4; ++rm_kind) { // -1: a variable
          BlastRig rig;
          auto bb = blaster.make(rig);
          const Term_* x =
              rig.tm.make_constant(rig.tm.make_symbol("x", rig.tm.get_fp_type(fmt.e, fmt.m)));
          const Term_* rm =
              rm_kind < 0
                  ? rig.tm.make_constant(rig.tm.make_symbol("rm", rig.tm.get_fprounding_type()))
                  : rounding_constant(rig.tm, unsigned(rm_kind));
          const Term_* sbv = rig.tm.make_fp_to_sbv(w, rm, x);
          const Term_* ubv = rig.tm.make_fp_to_ubv(w, rm, x);
          const Term_* both =
              rig.tm.make_equal(rig.tm.make_bv_concat(sbv, ubv), rig.bv_var("sink", 2 * w));
          bb->bit_blast(both, &rig.sink);
          std::vector<BvLit> xb, rb, sb, ub;
          ASSERT_TRUE(bb->make_bits(x, xb, &rig.sink) && bb->make_bits(rm, rb, &rig.sink) &&
                      bb->make_bits(sbv, sb, &rig.sink) && bb->make_bits(ubv, ub, &rig.sink));
          ASSERT_EQ(xb.size(), 1 + fmt.e + fmt.m);
          ASSERT_EQ(sb.size(), w);
          ASSERT_EQ(ub.size(), w);
          const IEEEFloat::format f(fmt.e, fmt.m);
          for (unsigned mode = 0; mode < 4; ++mode) {
            if (rm_kind >= 0 && unsigned(rm_kind) != mode) continue;
            for (std::uint64_t bits = 0; bits < (1u << (1 + fmt.e + fmt.m)); ++bits) {
              const IEEEFloat v = IEEEFloat::from_bits(QNumber(long(bits)), f);
              SCOPED_TRACE(blaster.name + " (" + std::to_string(fmt.e) + "," +
                           std::to_string(fmt.m) + ") w=" + std::to_string(w) +
                           " rm=" + std::to_string(mode) + (rm_kind < 0 ? " variable" : "") +
                           " x=" + v.to_str());
              std::vector<int> fixed = fix(xb, bits);
              const std::vector<int> r = fix(rb, mode);
              fixed.insert(fixed.end(), r.begin(), r.end());
              std::uint64_t s = 0, u = 0;
              ASSERT_TRUE(determined_value(rig.engine, sb, fixed, &s));
              ASSERT_TRUE(determined_value(rig.engine, ub, fixed, &u));
              if (v.is_nan() || v.is_inf()) continue;
              const auto m = static_cast<IEEEFloat::rounding_mode>(mode);
              ASSERT_EQ(s, rounded(v, m, w));
              ASSERT_EQ(u, rounded(v, m, w));
            }
          }
        }
}

// Single precision at 32 bits unless stated, x a constant (the circuit
// folds) and a variable fixed to the value; also the carry out of the
// significand in format (5, 2).
TEST(FpToBv, SpotValues) {
  struct Case {
    unsigned e, m;
    std::string value; // a decimal, "inf", "-inf", "nan" or "min-sub"
    unsigned mode;
    unsigned w;
    bool is_unsigned;
    std::uint64_t want;
  };
  const std::vector<Case> cases = {
      {8, 23, "5/2", 0, 32, false, 2},
      {8, 23, "5/2", 2, 32, false, 3},
      {8, 23, "5/2", 3, 32, false, 2},
      {8, 23, "5/2", 1, 32, false, 2},
      {8, 23, "7/2", 0, 32, false, 4},
      {8, 23, "-5/2", 0, 32, false, 0xfffffffe},
      {8, 23, "-5/2", 1, 32, false, 0xfffffffe},
      {8, 23, "-5/2", 3, 32, false, 0xfffffffd},
      {8, 23, "1/2", 0, 32, false, 0},
      {8, 23, "3/4", 0, 32, false, 1},
      {8, 23, "3/4", 1, 32, false, 0},
      {8, 23, "3/4", 3, 32, false, 0},
      {8, 23, "3/4", 2, 32, false, 1},
      {8, 23, "0", 2, 32, false, 0},
      {8, 23, "-0", 3, 32, false, 0},
      {8, 23, "min-sub", 2, 32, false, 1},
      {8, 23, "min-sub", 0, 32, false, 0},
      {8, 23, "min-sub", 3, 32, false, 0},
      {8, 23, "inf", 2, 32, false, 0},
      {8, 23, "-inf", 3, 32, false, 0},
      {8, 23, "nan", 2, 32, false, 0},
      {8, 23, "2147483648", 0, 32, false, 0x80000000},
      {8, 23, "300", 0, 8, false, 44},
      {8, 23, "-1", 0, 8, true, 255},
      {5, 2, "7/4", 0, 8, false, 2},
      // Quadruple precision: wider than a machine word everywhere.
      {15, 112, "5/2", 0, 32, false, 2},
      {15, 112, "-5/2", 3, 32, false, 0xfffffffd},
      {15, 112, "300", 0, 8, false, 44},
      {15, 112, "1/2", 0, 32, false, 0},
      {15, 112, "3/4", 0, 32, false, 1},
      {15, 112, "inf", 2, 32, false, 0},
  };
  for (const Case& c : cases)
    for (const Blaster& blaster : kBlasters)
      for (bool variable : {false, true}) {
        if (variable && 1 + c.e + c.m > 64) continue; // fixed through a 64-bit pattern
        SCOPED_TRACE(blaster.name + " " + c.value + " rm=" + std::to_string(c.mode) +
                     " w=" + std::to_string(c.w) + (variable ? " variable" : " constant"));
        BlastRig rig;
        auto bb = blaster.make(rig);
        const IEEEFloat::format f(c.e, c.m);
        IEEEFloat v(f, IEEEFloat::ROUND_NEAREST_EVEN);
        if (c.value == "inf" || c.value == "-inf")
          v.self_inf(c.value[0] == '-');
        else if (c.value == "nan")
          v.self_nan();
        else if (c.value == "min-sub")
          v = IEEEFloat::from_bits(QNumber(1), f);
        else if (c.value == "-0")
          v.self_zero(true);
        else
          v = IEEEFloat::from_number(QNumber::from_str(c.value), f, IEEEFloat::ROUND_NEAREST_EVEN);
        const std::uint64_t pattern = variable ? std::stoull(v.get_bits().to_str()) : 0;
        const Term_* x =
            variable ? rig.tm.make_constant(rig.tm.make_symbol("x", rig.tm.get_fp_type(c.e, c.m)))
                     : rig.tm.make_fp_bits_number(v.get_bits(), c.e, c.m);
        const Term_* rm =
            variable ? rig.tm.make_constant(rig.tm.make_symbol("rm", rig.tm.get_fprounding_type()))
                     : rounding_constant(rig.tm, c.mode);
        const Term_* t =
            c.is_unsigned ? rig.tm.make_fp_to_ubv(c.w, rm, x) : rig.tm.make_fp_to_sbv(c.w, rm, x);
        bb->bit_blast(t, &rig.sink);
        std::vector<BvLit> xb, rb, tb;
        ASSERT_TRUE(bb->make_bits(x, xb, &rig.sink) && bb->make_bits(rm, rb, &rig.sink) &&
                    bb->make_bits(t, tb, &rig.sink));
        std::vector<int> fixed;
        if (variable) {
          fixed = fix(xb, pattern);
          const std::vector<int> r = fix(rb, c.mode);
          fixed.insert(fixed.end(), r.begin(), r.end());
        }
        std::uint64_t got = 0;
        ASSERT_TRUE(determined_value(rig.engine, tb, fixed, &got));
        EXPECT_EQ(got, c.want);
        if (!variable && !v.is_nan() && !v.is_inf()) {
          EXPECT_EQ(got, rounded(v, static_cast<IEEEFloat::rounding_mode>(c.mode), c.w));
        }
      }
}

// A stand-in for the floating-point side of the bit-sharing hub: it
// bit-blasts each told term with a bit-blaster of its own, into the same
// engine, and hands out those bits.
class HubDouble : public qrx::FpBvCombination {
public:
  HubDouble(BlastRig& rig) : rig_(rig), owner_(&rig.tm, nullptr) {}
  void tell_term(const Term_* t) override {
    if (disabled) throw error("FP<->BV combination unsupported by the current configuration");
    told.push_back(t);
    owner_.notify_interface_term(t, &rig_.sink);
    owner_.get_bits(t, bits_[t]);
  }
  void retract_term(const Term_* t) override { bits_.erase(t); }
  void get_bits(const Term_* t, std::vector<BvLit>& out) override { out = bits_.at(t); }
  void push_backtrack_point() override {}
  void pop_backtrack_point() override {}

  bool disabled = false;
  std::vector<const Term_*> told;

private:
  BlastRig& rig_;
  qrx::bv::WordClausifier owner_;
  std::map<const Term_*, std::vector<BvLit>> bits_;
};

// Layout: an (8, 23) value has 32 bits, the sign at bit 31 and the
// exponent at bits 23-30; rounding-mode constants have their codes; a
// rounding-mode variable takes every code; FP_AS_IEEEBV is the bits.
TEST(FpLeaves, LayoutAndRoundingModes) {
  for (const Blaster& blaster : kBlasters) {
    SCOPED_TRACE(blaster.name);
    BlastRig rig;
    auto bb = blaster.make(rig);
    const Term_* x = rig.tm.make_constant(rig.tm.make_symbol("x", rig.tm.get_fp_type(8, 23)));
    const Term_* minus_one =
        rig.tm.make_fp_rat_number(QNumber(-1), 8, 23, rig.tm.make_fprounding_even());
    const Term_* image = rig.tm.make_fp_as_ieeebv(x);
    const Term_* sign = rig.tm.make_bv_extract(31, 31, image);
    const Term_* exponent = rig.tm.make_bv_extract(30, 23, image);
    const Term_* f =
        rig.tm.make_and(rig.tm.make_equal(x, minus_one),
                        rig.tm.make_and(rig.tm.make_equal(sign, rig.bv_var("s", 1)),
                                        rig.tm.make_equal(exponent, rig.bv_var("ex", 8))));
    const BvLit root = bb->bit_blast(f, &rig.sink);
    std::vector<BvLit> xb, sb, eb;
    ASSERT_TRUE(bb->make_bits(x, xb, &rig.sink) && bb->make_bits(sign, sb, &rig.sink) &&
                bb->make_bits(exponent, eb, &rig.sink));
    EXPECT_EQ(xb.size(), 32u);
    ASSERT_TRUE(rig.engine.solve(std::vector<int>{assume(root, true)}));
    EXPECT_EQ(model_value(rig.engine, xb), 0xbf800000u);
    EXPECT_EQ(model_value(rig.engine, sb), 1u);
    EXPECT_EQ(model_value(rig.engine, eb), 127u);

    for (unsigned mode = 0; mode < 4; ++mode) {
      std::vector<BvLit> rb;
      bb->notify_interface_term(rounding_constant(rig.tm, mode), &rig.sink);
      ASSERT_TRUE(bb->get_bits(rounding_constant(rig.tm, mode), rb));
      EXPECT_EQ(rb, (std::vector<BvLit>{mode & 1 ? 1 : -1, mode & 2 ? 1 : -1})) << mode;
    }
    const Term_* rm = rig.tm.make_constant(rig.tm.make_symbol("rm", rig.tm.get_fprounding_type()));
    bb->notify_interface_term(rm, &rig.sink);
    std::vector<BvLit> rb;
    ASSERT_TRUE(bb->make_bits(rm, rb, &rig.sink));
    ASSERT_EQ(rb.size(), 2u);
    for (unsigned code = 0; code < 4; ++code)
      EXPECT_TRUE(rig.engine.solve(fix(rb, code))) << code;
  }
}

// With a hub, a floating-point leaf gets the hub's literals (the same the
// other solver's bit-blaster gave it) and is not listed as new; without
// one, it is listed. The hub's refusal passes through.
TEST(FpLeaves, HubBitsAndNewTerms) {
  for (const Blaster& blaster : kBlasters) {
    SCOPED_TRACE(blaster.name);
    BlastRig rig;
    auto bb = blaster.make(rig);
    HubDouble hub(rig);
    const Term_* x = rig.tm.make_constant(rig.tm.make_symbol("x", rig.tm.get_fp_type(3, 4)));
    const Term_* y = rig.tm.make_constant(rig.tm.make_symbol("y", rig.tm.get_fp_type(3, 4)));
    const Term_* rm = rig.tm.make_constant(rig.tm.make_symbol("rm", rig.tm.get_fprounding_type()));
    const Term_* conv = rig.tm.make_fp_to_sbv(6, rm, x);
    // Without a hub: fresh bits; x is listed, rm only by the graph bit-blaster.
    bb->notify_interface_term(conv, &rig.sink);
    std::vector<const Term_*> listed;
    ASSERT_TRUE(bb->get_new_fp_terms(listed));
    const std::set<const Term_*> got(listed.begin(), listed.end());
    const std::set<const Term_*> want =
        blaster.mode == 0 ? std::set<const Term_*>{x} : std::set<const Term_*>{x, rm};
    EXPECT_EQ(got, want);
    EXPECT_FALSE(bb->get_new_fp_terms(listed)) << "the list was not cleared";

    bb->set_fp_combination(&hub);
    const Term_* eq = rig.tm.make_equal(rig.tm.make_fp_as_ieeebv(y), rig.bv_var("v", 8));
    const BvLit root = bb->bit_blast(eq, &rig.sink);
    EXPECT_EQ(hub.told, (std::vector<const Term_*>{y}));
    EXPECT_FALSE(bb->get_new_fp_terms(listed));
    std::vector<BvLit> mine, theirs;
    ASSERT_TRUE(bb->get_bits(y, mine));
    hub.get_bits(y, theirs);
    EXPECT_EQ(mine, theirs);
    // The shared literals carry the value: v = bits of y.
    std::vector<BvLit> vb;
    ASSERT_TRUE(bb->make_bits(rig.bv_var("v", 8), vb, &rig.sink));
    std::vector<int> fixed = fix(theirs, 0x5a);
    fixed.push_back(assume(root, true));
    ASSERT_TRUE(rig.engine.solve(fixed));
    EXPECT_EQ(model_value(rig.engine, vb), 0x5au);

    // The graph bit-blaster binds its inputs to the hub's literals inside
    // the open backtrack point; popping it unbinds them.
    if (blaster.mode != 0) {
      const Term_* u = rig.tm.make_constant(rig.tm.make_symbol("u", rig.tm.get_fp_type(2, 3)));
      bb->push_backtrack_point();
      bb->notify_interface_term(u, &rig.sink);
      std::vector<BvLit> bound, shared;
      ASSERT_TRUE(bb->get_bits(u, bound));
      hub.get_bits(u, shared);
      EXPECT_EQ(bound, shared);
      bb->pop_backtrack_point();
      ASSERT_TRUE(bb->get_bits(u, bound));
      EXPECT_EQ(bound, std::vector<BvLit>(6, 0));
    }

    hub.disabled = true;
    const Term_* z = rig.tm.make_constant(rig.tm.make_symbol("z", rig.tm.get_fp_type(3, 4)));
    try {
      bb->notify_interface_term(z, &rig.sink);
      ADD_FAILURE() << "the hub's refusal was swallowed";
    } catch (const qrx::FpBvCombination::error& e) {
      EXPECT_EQ(std::string(e.what()),
                "FP<->BV combination unsupported by the current configuration");
    }
  }
}

} // namespace
} // namespace qrx_test
