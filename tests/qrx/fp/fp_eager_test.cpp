// The floating-point theory solver in eager mode, driven by the CDCL engine
// through the theory manager: random conjunctions of floating-point
// literals against z3, with model values checked under IEEEFloat; the
// commuted sum; the sharing of bits with the bit-vector solver through the
// hub; and the configurations that are refused.
#include "fp_random_literals.h"
#include "fp_support.h"

#include "qrx/bv/bv_engine_rig.h"

#include "qrx/bv/BVSolverInterface.h"
#include "qrx/bv/FpBvDpllCombination.h"
#include "qrx/bv/eager/EagerBVSolverInterface.h"
#include "qrx/dpll/DpllSolver.h"
#include "qrx/error_text.h"
#include "qrx/fp/FPSolverInterface.h"
#include "qrx/fp/FpBvEagerSolver.h"
#include "qrx/fp/FpTerms.h"
#include "qrx/preprocessing/z3_terms.h"
#include "qrx/simplification/StdTermSimplifier.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheoryEq.h"
#include "qrx/tmanager/TheoryManager.h"
#include "qrx/bv/FpBvCombListener.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx::bv::BvLit;
using FpEager = qrx::fp::FpBvEagerSolver;
using qrx_test::ReasonEq;

// The CDCL engine with the floating-point solver as a theory, and on
// request the bit-vector solver before it, joined by the bit-sharing hub.
struct FpRig : DplltRig {
  struct Setup {
    int bit_blast_mode = 1;
    bool proofs = false;
    bool with_bv = false;
    bool bv_eager = true; // "theory.bv.eager"
  };

  qrx::BVSolverInterface* bv = nullptr;
  qrx::FPSolverInterface* fp = nullptr;
  std::unique_ptr<qrx::FpBvDpllCombination> hub;

  explicit FpRig(const Setup& s) {
    config.theory.fp.bv.bit_blast_mode = s.bit_blast_mode;
    config.theory.bv.bit_blast_mode = s.bit_blast_mode;
    config.proof_generation = s.proofs;
    if (s.with_bv) {
      config.theory.bv.eager = s.bv_eager;
      auto owned = std::make_unique<qrx::BVSolverInterface>(&config.theory.bv, &tm, &engine);
      bv = owned.get();
      manager.add_solver(std::move(owned));
    }
    auto owned = std::make_unique<qrx::FPSolverInterface>(&config.theory.fp, &tm, &engine);
    fp = owned.get();
    manager.add_solver(std::move(owned));
    if (s.with_bv) {
      hub = qrx::FpBvDpllCombination::connect(config.theory, &tm, &engine, nullptr, fp, bv);
    }
    engine.set_theory_manager(&manager);
  }
  FpEager& eager() const { return *static_cast<FpEager*>(fp->engine()); }
  const qrx::Type* half() { return tm.get_fp_type(5, 10); }
};

// Runs body on a fresh rig in each bit-blast mode.
template <class Body> void in_each_mode(FpRig::Setup setup, Body body) {
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE("bit-blast mode " + std::to_string(mode));
    setup.bit_blast_mode = mode;
    FpRig rig(setup);
    body(rig);
  }
}

// Random conjunctions of literals in format f, in each bit-blast mode,
// decided through the CDCL engine: the answers agree with z3's, and the
// variables' values, read off the bits, make every literal true when
// IEEEFloat evaluates it.
void random_conjunctions(const unsigned long (&f)[2], std::uint32_t first, int count) {
  Tally tally;
  int checked = 0;
  for (std::uint32_t seed = first; seed < first + std::uint32_t(count); ++seed) {
    std::mt19937 rng(seed);
    FpRig rig({int(seed % 3)});
    const qrx::Type* type = rig.tm.get_fp_type(f[0], f[1]);
    FpGen gen{rig.tm, rng, f[0], f[1], {}, rig.var("r", rig.tm.get_fprounding_type())};
    for (int i = 0; i < 3; ++i)
      gen.vars.push_back(rig.var("x" + std::to_string(i), type));
    std::vector<const Term_*> lits;
    for (int i = 0, n = 1 + int(rng() % 4); i < n; ++i) {
      const Term_* a = gen.atom();
      const bool positive = rng() % 3 != 0;
      rig.require(a, positive);
      lits.push_back(positive ? a : rig.tm.make_not(a));
    }
    const Term_* all = lits[0];
    for (std::size_t i = 1; i < lits.size(); ++i)
      all = rig.tm.make_and(all, lits[i]);
    Z3Terms z3(rig.tm);
    z3.full_solver = true;
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + all->to_str());
    const Z3_lbool theirs = z3.check(all);
    const bool ours = rig.engine.solve();
    ASSERT_TRUE(tally.agree(theirs, ours ? Z3_L_TRUE : Z3_L_FALSE)) << "we answer " << ours;
    if (!ours) continue;
    // A variable whose bits no literal needed (in none, or dropped by the
    // circuits' simplification) has no value: any value does, +0 and
    // nearest-even here.
    qrx::fp::FpModel model;
    for (const Term_* x : gen.vars) {
      const Term_* v = rig.fp->get_model_value(x);
      qrx::QNumber bits;
      if (v != nullptr) {
        ASSERT_TRUE(rig.tm.is_number(v->get_symbol(), &bits)) << v->to_str();
      }
      model.insert({x, IEEEFloat::from_bits(bits, Fmt(f[0], f[1]))});
    }
    const Term_* r = rig.fp->get_model_value(gen.rm_var);
    if (r == nullptr) r = rig.tm.make_fprounding_even();
    expect_literals_hold(rig.tm, lits, model, gen.rm_var, r);
    if (::testing::Test::HasFatalFailure()) return;
    ++checked;
  }
  EXPECT_GT(tally.sat, count / 2);
  EXPECT_GT(tally.unsat, count / 4);
  EXPECT_GE(checked, tally.sat);
}

// 2,000 conjunctions in all, in runs that ctest can spread.
TEST(EagerFp, RandomHalfPrecisionConjunctionsAgreeWithZ3AndModelsHold) {
  random_conjunctions({5, 10}, 1, 500);
}

TEST(EagerFp, MoreRandomHalfPrecisionConjunctionsAgreeWithZ3AndModelsHold) {
  random_conjunctions({5, 10}, 501, 500);
}

TEST(EagerFp, RandomTinyFormatConjunctionsAgreeWithZ3AndModelsHold) {
  random_conjunctions({3, 5}, 5001, 500);
}

TEST(EagerFp, MoreRandomTinyFormatConjunctionsAgreeWithZ3AndModelsHold) {
  random_conjunctions({3, 5}, 5501, 500);
}

// Addition commutes in every rounding mode, NaN and signed zeros
// included: the sums can never differ, in either bit-blaster.
TEST(EagerFp, CommutedSumsNeverDiffer) {
  in_each_mode({}, [](FpRig& rig) {
    const Term_* x = rig.var("x", rig.half());
    const Term_* y = rig.var("y", rig.half());
    const Term_* rne = rig.tm.make_fprounding_even();
    const Term_* xy = rig.tm.make_fp_add(rne, x, y);
    const Term_* yx = rig.tm.make_fp_add(rne, y, x);
    ASSERT_NE(xy, yx);
    rig.require(rig.tm.make_equal(xy, yx), false);
    EXPECT_FALSE(rig.engine.solve());
  });
}

// Equalities of other theories: ignored before any floating-point
// interface term, and when their sides are not floating-point terms; then
// implied through one ".fpteq" proxy per equality, explained only when
// needed; a conflict when the proxy is already false, or, by the reason
// alone, when the two sides are different numerals.
TEST(EagerFp, InterfaceEqualities) {
  in_each_mode({}, [](FpRig& rig) {
    const Term_* x = rig.var("x", rig.half());
    const Term_* y = rig.var("y", rig.half());
    const TheoryLit why(rig.var("b", rig.tm.get_bool_type()), false);
    ReasonEq eq(x, y, why);
    const int vars = rig.engine.next_var();
    EXPECT_TRUE(rig.fp->assume(&eq));
    EXPECT_EQ(rig.engine.next_var(), vars) << "a proxy before any interface term";
    EXPECT_TRUE(rig.fp->get_next_implied().is_null());
    EXPECT_EQ(rig.eager().equal_in_model3(x, y), 2) << "never encoded";

    rig.fp->notify_interface_term(x);
    rig.fp->notify_interface_term(y);
    const Term_* u = rig.var("u", rig.tm.get_bv_type(4));
    ReasonEq other(u, rig.var("v", rig.tm.get_bv_type(4)), why);
    const int before_other = rig.engine.next_var();
    EXPECT_TRUE(rig.fp->assume(&other));
    EXPECT_EQ(rig.engine.next_var(), before_other) << "not a floating-point equality";

    EXPECT_TRUE(rig.fp->assume(&eq));
    const TheoryLit p = rig.fp->get_next_implied();
    ASSERT_FALSE(p.is_null());
    EXPECT_FALSE(p.negated());
    EXPECT_EQ(p.atom()->get_symbol()->get_name().rfind(".fpteq", 0), 0u)
        << p.atom()->get_symbol()->get_name();
    EXPECT_TRUE(rig.fp->get_next_implied().is_null());
    std::vector<TheoryLit> out;
    EXPECT_FALSE(rig.fp->get_explanation(p, false, out)) << "explanations wait until needed";
    EXPECT_TRUE(rig.fp->get_explanation(p, true, out));
    EXPECT_EQ(out, std::vector<TheoryLit>{why});

    // Again: the same proxy, no new variable.
    const int with_proxy = rig.engine.next_var();
    EXPECT_TRUE(rig.fp->assume(&eq));
    EXPECT_EQ(rig.fp->get_next_implied(), p);
    EXPECT_EQ(rig.engine.next_var(), with_proxy);

    // The proxy is tied to x = y: with it false, x and y differ.
    const int pv = rig.engine.term_var(p.atom());
    ASSERT_GE(pv, 0);
    ASSERT_TRUE(rig.engine.solve(std::vector<int>{qrx::dpll::mk_lit(pv, true)}, true));
    EXPECT_NE(rig.fp->get_model_value(x), rig.fp->get_model_value(y));
    EXPECT_EQ(rig.eager().equal_in_model3(x, y), 1);
    EXPECT_TRUE(rig.fp->assume(&eq));
    EXPECT_FALSE(rig.fp->check(false));
    out.clear();
    rig.fp->get_conflict(out);
    EXPECT_EQ(out, (std::vector<TheoryLit>{why, ~p}));
    EXPECT_TRUE(rig.fp->check(false));
    rig.engine.cancel_until(0);

    // Two different numerals: a conflict of the reason alone.
    const Term_* one = rig.tm.make_fp_bits_number(QNumber(0x3c00), 5, 10);
    const Term_* two = rig.tm.make_fp_bits_number(QNumber(0x4000), 5, 10);
    ReasonEq never(one, two, why);
    EXPECT_FALSE(rig.fp->assume(&never));
    EXPECT_FALSE(rig.fp->check(false));
    out.clear();
    rig.fp->get_conflict(out);
    EXPECT_EQ(out, std::vector<TheoryLit>{why});
    EXPECT_TRUE(rig.fp->check(false));
  });
}

// Atoms made inside a backtrack point of the engine go with its pop, and
// what they encoded with them; the atoms told before stay decided, and a
// later atom over the same variable is encoded afresh.
TEST(EagerFp, BacktrackPointsOfTheEngine) {
  in_each_mode({}, [](FpRig& rig) {
    const Term_* x = rig.var("x", rig.tm.get_fp_type(5, 10));
    const Term_* y = rig.var("y", rig.tm.get_fp_type(5, 10));
    const Term_* one = rig.tm.make_fp_bits_number(QNumber(0x3c00), 5, 10);
    const Term_* two = rig.tm.make_fp_bits_number(QNumber(0x4000), 5, 10);
    const Term_* half = rig.tm.make_fp_bits_number(QNumber(0x3800), 5, 10);
    const Term_* rne = rig.tm.make_fprounding_even();
    rig.require(rig.tm.make_fp_lt(x, one));
    rig.engine.push_backtrack_point();
    rig.require(rig.tm.make_fp_lt(two, x));
    EXPECT_FALSE(rig.engine.solve());
    rig.engine.pop_backtrack_point();
    EXPECT_TRUE(rig.engine.solve());
    rig.engine.push_backtrack_point();
    // y is first met inside: its encoding goes with the pop.
    rig.require(rig.tm.make_fp_equal(rig.tm.make_fp_add(rne, y, y), one));
    rig.require(rig.tm.make_equal(x, y));
    ASSERT_TRUE(rig.engine.solve());
    EXPECT_EQ(rig.fp->get_model_value(x), half);
    rig.engine.pop_backtrack_point();
    EXPECT_EQ(rig.eager().encoding(y), nullptr);
    rig.require(rig.tm.make_fp_equal(rig.tm.make_fp_add(rne, y, y), two));
    EXPECT_TRUE(rig.engine.solve());
    rig.require(rig.tm.make_fp_lt(y, x));
    EXPECT_FALSE(rig.engine.solve()) << "y = 1 and x < 1, yet y < x";
  });
}

// A bit-vector variable under to_fp has one set of bits: the floating-point
// side's proxy of x takes the bits the bit-vector side gave x, so that
// constraints of both theories meet. Then the other way: a floating-point
// variable inside a bit-vector atom takes the floating-point side's bits.
TEST(EagerFp, SharedTermsHaveOneSetOfBits) {
  const FpRig::Setup both{1, false, true};
  in_each_mode(both, [](FpRig& rig) {
    auto& bv_engine = *static_cast<qrx::bv::eager::EagerBVSolverInterface*>(rig.bv->engine());
    const Term_* x = rig.var("x", rig.tm.get_bv_type(16));
    const Term_* f = rig.tm.make_fp_from_ieeebv(5, 10, x);
    const Term_* inf = rig.tm.make_fp_isinf(f);
    rig.require(inf);
    const Term_* proxy = rig.eager().encoding(x);
    ASSERT_NE(proxy, nullptr);
    std::vector<BvLit> fp_bits, bv_bits, hub_bits;
    ASSERT_TRUE(rig.eager().clausifier()->get_bits(proxy, fp_bits));
    ASSERT_TRUE(bv_engine.clausifier()->get_bits(x, bv_bits));
    rig.hub->get_bits(x, hub_bits);
    EXPECT_EQ(fp_bits.size(), 16u);
    EXPECT_EQ(fp_bits, bv_bits);
    EXPECT_EQ(fp_bits, hub_bits);
    // Below 0x7c00 (unsigned) the sign is 0 and the exponent not all
    // ones: never infinite.
    rig.require(rig.tm.make_bv_ult(x, rig.tm.make_bv_number(0x7c00, 16)));
    EXPECT_FALSE(rig.engine.solve());
  });
  in_each_mode(both, [](FpRig& rig) {
    const Term_* x = rig.var("x", rig.tm.get_bv_type(16));
    const Term_* f = rig.tm.make_fp_from_ieeebv(5, 10, x);
    rig.require(rig.tm.make_fp_isnan(f));
    rig.require(rig.tm.make_bv_ult(rig.tm.make_bv_number(0xfc00, 16), x));
    ASSERT_TRUE(rig.engine.solve());
    const Term_* v = rig.bv->get_model_value(x);
    ASSERT_NE(v, nullptr);
    qrx::QNumber bits;
    ASSERT_TRUE(rig.tm.is_number(v->get_symbol(), &bits));
    EXPECT_GT(bits, QNumber(0xfc00));
    EXPECT_TRUE(IEEEFloat::from_bits(bits, Fmt(5, 10)).is_nan()) << bits.to_str();
  });
  in_each_mode(both, [](FpRig& rig) {
    const Term_* f = rig.var("f", rig.half());
    rig.require(rig.tm.make_fp_isinf(f));
    const Term_* exponent = rig.tm.make_bv_extract(14, 10, rig.tm.make_fp_as_ieeebv(f));
    rig.require(rig.tm.make_equal(exponent, rig.tm.make_bv_number(0x1f, 5)), false);
    EXPECT_FALSE(rig.engine.solve());
  });
}

// Sharing needs both eager engines: with the bit-vector solver not eager
// the first shared term is refused.
TEST(EagerFp, SharingWithoutTheEagerBitVectorEngineIsRefused) {
  FpRig rig({1, false, true, false});
  ASSERT_NE(rig.hub, nullptr);
  EXPECT_FALSE(rig.hub->enabled);
  const Term_* x = rig.var("x", rig.tm.get_bv_type(16));
  const Term_* f = rig.var("f", rig.tm.get_fp_type(5, 10));
  // Atoms of one theory alone share nothing.
  rig.require(rig.tm.make_fp_isnan(f));
  rig.require(rig.tm.make_bv_ult(x, rig.tm.make_bv_number(7, 16)));
  EXPECT_TRUE(rig.engine.solve());
  EXPECT_EQ(
      message_of([&] { rig.atom_var(rig.tm.make_fp_isinf(rig.tm.make_fp_from_ieeebv(5, 10, x))); }),
      "FP<->BV combination unsupported by the current configuration");
}

// What the hub does with its listeners: the owner of a term's sort makes
// and gives its bits; a pop retracts, newest first, what was told since
// the push; a term of neither sort has no owner and no bits.
class Recorder : public qrx::FpBvCombListener {
public:
  explicit Recorder(std::string name, std::vector<std::string>& log) : name_(name), log_(log) {}
  void set_fp_bv_combination(qrx::FpBvCombination*) override { log_.push_back(name_ + " set"); }
  void fp_bv_comb_notify_tell(const Term_* t) override {
    log_.push_back(name_ + " tell " + t->to_str());
  }
  void fp_bv_comb_notify_retract(const Term_* t) override {
    log_.push_back(name_ + " retract " + t->to_str());
  }
  void fp_bv_comb_get_bits(const Term_* t, std::vector<BvLit>& out) override {
    out.assign({int(t->get_id()) + 2, 1});
  }

private:
  std::string name_;
  std::vector<std::string>& log_;
};

TEST(FpBvHub, OwnersBitsAndBacktracking) {
  qrx::Configuration config;
  qrx::TermManager tm;
  qrx::DpllSolver engine{&config.dpll, &tm};
  std::vector<std::string> log;
  Recorder fp("fp", log), bv("bv", log);
  auto hub = qrx::FpBvDpllCombination::connect(config.theory, &tm, &engine, nullptr, &fp, &bv);
  ASSERT_NE(hub, nullptr);
  EXPECT_TRUE(hub->enabled);
  const Term_* x = tm.make_constant(tm.make_symbol("x", tm.get_bv_type(4)));
  const Term_* f = tm.make_constant(tm.make_symbol("f", tm.get_fp_type(3, 5)));
  const Term_* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
  hub->tell_term(x);
  hub->push_backtrack_point();
  hub->tell_term(f);
  hub->tell_term(p);
  std::vector<BvLit> bits{9};
  hub->get_bits(f, bits);
  EXPECT_EQ(bits, (std::vector<BvLit>{int(f->get_id()) + 2, 1}));
  hub->get_bits(p, bits);
  EXPECT_TRUE(bits.empty());
  hub->pop_backtrack_point();
  hub->get_bits(f, bits);
  EXPECT_TRUE(bits.empty());
  hub->get_bits(x, bits);
  EXPECT_EQ(bits, (std::vector<BvLit>{int(x->get_id()) + 2, 1}));
  EXPECT_EQ(log, (std::vector<std::string>{"bv set", "fp set", "bv tell x", "fp tell f",
                                           "fp retract f"}));

  // Not handed on unless both theories and the sharing option are on;
  // disabled unless the bit-vector solver is eager and the mode is 1.
  config.theory.fp.bv_combination_enabled = false;
  EXPECT_EQ(qrx::FpBvDpllCombination::connect(config.theory, &tm, &engine, nullptr, &fp, &bv),
            nullptr);
  config.theory.fp.bv_combination_enabled = true;
  config.theory.fp.mode = 2;
  EXPECT_FALSE(
      qrx::FpBvDpllCombination::connect(config.theory, &tm, &engine, nullptr, &fp, &bv)->enabled);
}

// Proofs are refused at the first floating-point atom; an atom of another
// theory is declined without an error.
TEST(EagerFp, ProofGenerationIsRefused) {
  FpRig rig({1, true});
  const Term_* f = rig.var("f", rig.tm.get_fp_type(5, 10));
  const Term_* p = rig.var("p", rig.tm.get_int_type());
  EXPECT_EQ(rig.fp->tell_atom(rig.tm.make_equal(p, p)), std::make_pair(false, false));
  EXPECT_EQ(message_of([&] { rig.atom_var(rig.tm.make_fp_isnan(f)); }),
            "eager fp solver does not support proof generation");
  EXPECT_EQ(message_of([&] { rig.fp->get_conflict_proof(); }), "can't produce proofs");
}

// The front end answers "fp" for its engine; a mode without an engine is
// refused at construction, so no front end is left without one.
TEST(EagerFp, FrontEndModes) {
  FpRig rig({1});
  EXPECT_STREQ(rig.fp->get_name(), "fp");
  EXPECT_FALSE(rig.fp->optimization_store_optimum());
  EXPECT_EQ(rig.fp->get_model_value_hint(rig.var("f", rig.tm.get_fp_type(5, 10))), -1);
  struct Case {
    int mode;
    const char* message;
  };
  for (const Case& c : {Case{3, "invalid value of theory.fp.mode: 3 (0, 1 or 2)"},
                        Case{-1, "invalid value of theory.fp.mode: -1 (0, 1 or 2)"}}) {
    qrx::Configuration config;
    qrx::TermManager tm;
    qrx::DpllSolver engine{&config.dpll, &tm};
    config.theory.fp.mode = c.mode;
    EXPECT_EQ(message_of([&] { qrx::FPSolverInterface fp(&config.theory.fp, &tm, &engine); }),
              c.message);
  }
}

} // namespace
} // namespace qrx_test
