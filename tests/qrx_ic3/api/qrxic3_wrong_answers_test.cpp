// Answers through the C interface that once were wrong or lost: concrete
// IC3 on an integer system whose preimages project to congruences and
// fractional bounds, Horn systems without a recursive clause, CTIGAR on a
// safe system with a disjunctive query, BMC lassos on non-linear systems
// that the witness check refused, non-linear invariants whose check was
// left undecided, and liveness proofs whose witness the check refused.
// Every verdict's witness passes the engine's checker
// (ic3core.debug_check_witness).
#include "qrx_ic3/capi_handle.h"
#include "support/tests_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The steps of the witness of the last proof (literal counts per step).
std::vector<int> witness_steps(qrx_ic3 h) {
  std::vector<int> steps;
  qrx_term* w = qrx_ic3_witness(h);
  if (w == nullptr) return steps;
  steps.push_back(0);
  for (const qrx_term* p = w;; ++p) {
    if (*p != nullptr)
      ++steps.back();
    else if (p[1] == nullptr)
      break;
    else
      steps.push_back(0);
  }
  qrx_free(w);
  return steps;
}

struct Outcome {
  int result;
  std::string error;
  std::vector<int> steps;
  int loopback = -1;      // of a violated liveness property
  std::string first_term; // the witness's first literal, as SMT-LIB text
};

Outcome prove(const char* text, int mode,
              const std::vector<std::pair<const char*, const char*>>& opts) {
  qrx_ic3_test::CapiHandle c;
  EXPECT_EQ(qrx_ic3_from_vmtlib(c.h, text), 0) << qrx_ic3_last_error_message(c.h);
  EXPECT_EQ(qrx_ic3_setopt(c.h, "ic3core.debug_check_witness", "true"), 0);
  EXPECT_EQ(qrx_ic3_setopt(c.h, "bmc.max_k", "12"), 0);
  for (const auto& [name, value] : opts)
    EXPECT_EQ(qrx_ic3_setopt(c.h, name, value), 0) << name;
  EXPECT_EQ(qrx_ic3_init(c.h, mode), 0) << qrx_ic3_last_error_message(c.h);
  Outcome r;
  r.result = qrx_ic3_prove(c.h, 0);
  r.error = qrx_ic3_last_error_message(c.h);
  // k-induction proves without an invariant; every other "holds" hands out
  // the certificate it was checked with.
  if (r.result == 1 || (r.result == 0 && mode != 6)) {
    r.steps = witness_steps(c.h);
    EXPECT_FALSE(r.steps.empty()) << qrx_ic3_last_error_message(c.h);
    if (r.result == 1) r.loopback = qrx_ic3_witness_loopback(c.h);
    qrx_term* w = qrx_ic3_witness(c.h);
    if (w != nullptr && *w != nullptr) {
      char* text = qrx_to_smtlib2_term(c.env, *w);
      r.first_term = text != nullptr ? text : "";
      qrx_free(text);
    }
    qrx_free(w);
  }
  return r;
}

// Violated at depth 5; the integer preimages of concrete IC3 project to
// congruences (x0 and x2 grow by multiples of the others) and to bounds
// with fractional coefficients over the integer variables, which the
// solver once rounded as if they were integral (it found initial states
// unsatisfiable).
const char* const kDepthFive = R"(
(declare-fun x0 () Int) (declare-fun x0_next () Int)
(declare-fun x1 () Int) (declare-fun x1_next () Int)
(declare-fun x2 () Int) (declare-fun x2_next () Int)
(define-fun .sv0 () Int (! x0 :next x0_next))
(define-fun .sv1 () Int (! x1 :next x1_next))
(define-fun .sv2 () Int (! x2 :next x2_next))
(define-fun .init () Bool (! (and (= x0 0) (= x1 1) (= x2 0)) :init true))
(define-fun .trans () Bool (! (or (and (< x1 4) (= x0_next (+ x0 x2)) (= x1_next (+ x1 1)) (= x2_next x2))
                                   (and (= x0_next (+ x0 3)) (= x1_next x1) (= x2_next (+ x2 x1)))) :trans true))
(define-fun .p0 () Bool (! (not (= x0 13)) :invar-property 0))
)";

TEST(QrxIc3WrongAnswers, ConcreteIc3ProvesNoFalsePropertyOverCongruencePreimages) {
  struct Case {
    const char* name;
    int mode;
    std::vector<std::pair<const char*, const char*>> opts;
  };
  const Case cases[] = {
      {"concrete IC3", 0, {}},
      {"concrete IC3 without qelim", 0, {{"ic3smt.preimage_use_qelim", "false"}}},
      {"concrete IC3 with CTG", 0, {{"ic3core.use_ctg", "true"}}},
      {"implicit abstraction", 1, {}},
      {"BMC", 4, {}},
      {"CTIGAR", 5, {}},
      {"k-induction", 6, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = prove(kDepthFive, c.mode, c.opts);
    EXPECT_EQ(r.result, 1) << r.error;
    // BMC and k-induction find the shortest trace; the others any trace
    // that passes the check.
    if (c.mode == 4 || c.mode == 6)
      EXPECT_EQ(r.steps.size(), 6u);
    else
      EXPECT_GE(r.steps.size(), 6u);
  }
}

TEST(QrxIc3WrongAnswers, HornSystemsWithoutARecursiveClauseReachTheirQueryAtDepthZero) {
  struct Case {
    const char* name;
    const char* text;
    int expected; // 0 holds, 1 violated
  };
  const Case cases[] = {
      {"fact meets query",
       "(set-logic HORN)(declare-fun inv (Int) Bool)"
       "(assert (forall ((x Int)) (=> (= x 5) (inv x))))"
       "(assert (forall ((x Int)) (=> (and (inv x) (= x 5)) false)))(check-sat)",
       1},
      {"with a tautology",
       "(set-logic HORN)(declare-fun inv (Int) Bool)"
       "(assert (forall ((x Int)) (=> (= x 5) (inv x))))"
       "(assert (forall ((x Int)) (=> (inv x) (inv x))))"
       "(assert (forall ((x Int)) (=> (and (inv x) (= x 5)) false)))(check-sat)",
       1},
      {"range meets query",
       "(set-logic HORN)(declare-fun inv (Int) Bool)"
       "(assert (forall ((x Int)) (=> (and (<= 3 x) (<= x 5)) (inv x))))"
       "(assert (forall ((x Int)) (=> (and (inv x) (= x 5)) false)))(check-sat)",
       1},
      {"two arguments, query with a local",
       "(set-logic HORN)(declare-fun inv (Int Int) Bool)"
       "(assert (forall ((x Int) (y Int)) (=> (and (= x 1) (<= 0 y)) (inv x y))))"
       "(assert (forall ((x Int) (y Int) (z Int)) (=> (and (inv x y) (= z (+ x y)) (= z 4)) "
       "false)))(check-sat)",
       1},
      {"range misses query",
       "(set-logic HORN)(declare-fun inv (Int) Bool)"
       "(assert (forall ((x Int)) (=> (and (<= 3 x) (<= x 5)) (inv x))))"
       "(assert (forall ((x Int)) (=> (and (inv x) (= x 6)) false)))(check-sat)",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int mode : {0, 1, 4, 5, 6}) {
      SCOPED_TRACE("mode " + std::to_string(mode));
      const Outcome r = prove(c.text, mode, {});
      if (mode == 4 && c.expected == 0) {
        EXPECT_EQ(r.result, -4) << r.error; // BMC proves nothing safe
        continue;
      }
      EXPECT_EQ(r.result, c.expected) << r.error;
      if (c.expected == 1) {
        EXPECT_EQ(r.steps.size(), 1u);
      }
    }
  }
}

// Safe: x + y stays 10 and x grows from 7. CTIGAR once lifted a bad state
// to y = 11 alone, whose values decide no predicate, so its abstract bad
// cube met the initial states and it answered violated with a one-state
// trace; its invariant then spoke of the variables of its rewritten model.
const char* const kDisjunctiveQuery =
    "(set-logic HORN)(declare-fun inv (Int Int) Bool)"
    "(assert (forall ((x Int) (y Int)) (=> (and (= x 7) (= y 3)) (inv x y))))"
    "(assert (forall ((x Int) (y Int)) (=> (inv x y) (inv (+ x 1) (- y 1)))))"
    "(assert (forall ((x Int) (y Int)) (=> (and (inv x y) (or (not (= (+ x y) 10)) (< x 0))) "
    "false)))(check-sat)";

TEST(QrxIc3WrongAnswers, CtigarProvesASafeSystemWithADisjunctiveQuery) {
  for (int mode : {0, 1, 5, 6}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    for (const char* check : {"true", "false"}) {
      const Outcome r = prove(kDisjunctiveQuery, mode, {{"ic3core.debug_check_witness", check}});
      EXPECT_EQ(r.result, 0) << r.error;
    }
  }
}

// Violated liveness properties ("eventually always p", violated by a
// lasso through a state outside p) of small integer systems. Implicit abstraction with
// abstract liveness to safety once gave the lasso of a second refiner that
// never ran: no steps and no loop-back. Parameter synthesis with implicit
// abstraction (mode 3) once closed the abstract path of its own encoding
// into a lasso without asking the liveness refiner whether a concrete path
// follows it.
TEST(QrxIc3WrongAnswers, AbstractLivenessToSafetyGivesTheLassoItFound) {
  struct Case {
    const char* name;
    const char* init;
    const char* next;
    const char* live;
  };
  const Case cases[] = {
      {"alternation", "(= x 0)", "(- 1 x)", "(= x 0)"},
      {"counter modulo 3", "(= x 0)", "(ite (= x 2) 0 (+ x 1))", "(= x 1)"},
      {"saturating counter", "(= x 0)", "(ite (< x 2) (+ x 1) 2)", "(= x 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string("(declare-fun x () Int) (declare-fun x_next () Int)"
                                         "(define-fun .sv0 () Int (! x :next x_next))"
                                         "(define-fun .init () Bool (! ") +
                             c.init + " :init true))(define-fun .trans () Bool (! (= x_next " +
                             c.next + ") :trans true))(define-fun .p0 () Bool (! " + c.live +
                             " :live-property 0))";
    for (int mode : {0, 1, 3}) {
      SCOPED_TRACE("mode " + std::to_string(mode));
      const Outcome r = prove(text.c_str(), mode, {{"live.mode", "1"}});
      ASSERT_EQ(r.result, 1) << r.error;
      EXPECT_GE(r.loopback, 0);
      EXPECT_LT(r.loopback, static_cast<int>(r.steps.size()));
    }
  }
}

std::string fixture(const char* name) {
  const std::filesystem::path path =
      std::filesystem::path(WARDEX_TESTS_DIR) / "fixtures/ic3" / name;
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Non-linear integer systems whose liveness property BMC refutes with a
// lasso of 5 and 8 states whose violation lies inside the loop, not at its
// last state: the check once asked for the violation at the last state and
// refused both, so the answer had no witness.
TEST(QrxIc3WrongAnswers, BmcLassosOnNonLinearSystemsPassTheWitnessCheck) {
  for (const char* name : {"bmc_live_witness_rejected_1.vmt", "bmc_live_witness_rejected_2.vmt"}) {
    SCOPED_TRACE(name);
    const Outcome r = prove(fixture(name).c_str(), 4, {});
    ASSERT_EQ(r.result, 1) << r.error;
    EXPECT_GT(r.steps.size(), 1u);
    EXPECT_GE(r.loopback, 0);
    EXPECT_LT(r.loopback, static_cast<int>(r.steps.size()));
  }
}

// A liveness property of a non-linear integer system that implicit
// abstraction proves; with the k-liveness counter off, the refinement's
// interpolation met a refuted branch-and-bound split of the integer solver
// in a theory lemma and stopped ("Unexpected proof rule to split").
TEST(QrxIc3WrongAnswers, InterpolationSplitsTheIntegerSolversProofs) {
  const std::string text = fixture("ia_live_unexpected_proof_rule.vmt");
  for (const char* counter : {"false", "true"}) {
    SCOPED_TRACE(std::string("live.klive_use_counter ") + counter);
    const Outcome r = prove(text.c_str(), 1, {{"live.klive_use_counter", counter}});
    EXPECT_EQ(r.result, 0) << r.error;
  }
}

// A liveness property of a non-linear integer system that BMC refutes.
// Implicit abstraction's refinement interpolates a refutation with about
// 1,500 resolutions on interface equalities between frames, over premises
// shared by many of them: making them local once raised a shared premise
// twice and stopped ("set_raised on an already-raised proof"). Raised once
// per context, the local form still outgrows the refutation by far; the
// rewriting stops at its bound and says so. Never "holds".
TEST(QrxIc3WrongAnswers, InterpolationOverSharedPremisesEndsWithAReason) {
  const std::string text = fixture("ia_live_set_raised.vmt");
  const Outcome bmc = prove(text.c_str(), 4, {});
  ASSERT_EQ(bmc.result, 1) << bmc.error;
  const Outcome r = prove(text.c_str(), 1, {});
  if (r.result == 1) return;
  EXPECT_NE(r.result, 0);
  EXPECT_NE(r.error.find("interpolation gave up: making the interface equalities"),
            std::string::npos)
      << r.error;
}

// Two non-linear invariants implicit abstraction proves on the linearised
// model, whose refinement lemmas include identities of polynomials such as
// v1*v0 + v0*(-v1) = 0: checked all at once, or without the products in
// their normal form, the solver left the check undecided and the answer
// was unknown. Each lemma is now checked on its own in normal form. The
// parameter synthesis of implicit abstraction proves the one-state system
// too, its region (no parameters: true) with the core's invariant as
// its certificate; one of its queries, which wants no model, was once
// judged on the values an earlier query's model left in the linear solver
// and answered unknown.
TEST(QrxIc3WrongAnswers, NonLinearInvariantsStandOnTheirCheckedLemmas) {
  struct Case {
    const char* file;
    int mode;
  };
  for (const Case c :
       {Case{"one_state_product_invariant.vmt", 1}, Case{"input_product_invariant.vmt", 1},
        Case{"one_state_product_invariant.vmt", 3}}) {
    SCOPED_TRACE(std::string(c.file) + " mode " + std::to_string(c.mode));
    const Outcome r = prove(fixture(c.file).c_str(), c.mode, {});
    EXPECT_EQ(r.result, 0) << r.error;
  }
}

// Liveness properties that hold (F G of a bound a linear and a non-linear
// system keep from some step on): every reduction's "holds" hands out the
// invariant of the certificate its prover checked, which the engine's check
// accepts; the checker once judged it as an invariant of the declared
// system and refused every one. Parameter synthesis under liveness to
// safety once answered violated with a lasso no concrete path follows.
TEST(QrxIc3WrongAnswers, LivenessHoldsComeWithTheCheckedCertificate) {
  struct Case {
    const char* file;
    int mode;
  };
  for (const Case c :
       {Case{"linear_eventually_always.vmt", 0}, Case{"linear_eventually_always.vmt", 1},
        Case{"linear_eventually_always.vmt", 3}, Case{"product_eventually_always.vmt", 1}})
    for (const char* live : {"1", "2", "3"}) {
      SCOPED_TRACE(std::string(c.file) + " mode " + std::to_string(c.mode) + " live.mode " + live);
      const Outcome r = prove(fixture(c.file).c_str(), c.mode, {{"live.mode", live}});
      EXPECT_EQ(r.result, 0) << r.error;
    }
}

// Liveness properties that hold, under parameter synthesis with implicit
// abstraction (mode 3): three integer counters kept ordered, and two
// non-linear systems (a square that stays non-negative, a product that is
// zero infinitely often) that mode 1 proves. Liveness to safety once
// answered violated with a lasso no concrete path follows (the engine's
// check turned it into unknown); the linear one now holds and the others
// never end violated. Recurrence liveness has no parameter regions: mode 3
// with live.mode 4 once took the property for an invariant and ended with
// "live refinement failure"; it is refused by name.
TEST(QrxIc3WrongAnswers, ParameterSynthesisDecidesLivenessWithConcreteLassos) {
  const struct {
    const char* file;
    bool linear;
  } cases[] = {{"three_counters_ordered_eventually_always.vmt", true},
               {"square_shift_eventually_always.vmt", false},
               {"cycling_product_infinitely_often.vmt", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = fixture(c.file);
    ASSERT_EQ(prove(text.c_str(), 1, {{"live.mode", "1"}}).result, 0);
    const Outcome r = prove(text.c_str(), 3, {{"live.mode", "1"}});
    if (c.linear)
      EXPECT_EQ(r.result, 0) << r.error;
    else
      EXPECT_NE(r.result, 1) << r.error;
    const Outcome recurrence = prove(text.c_str(), 3, {{"live.mode", "4"}});
    EXPECT_EQ(recurrence.result, -1);
    EXPECT_EQ(recurrence.error, "rlive (live.mode 4) does not synthesise parameters: use live.mode "
                                "1, 2 or 3 in modes 2 and 3, or mode 0 or 1 for rlive");
  }
}

// A liveness property that holds for some values of a parameter: x
// alternates between 0 and 1 when p holds and stays 0 when it does not, so
// that x is 0 from some step on exactly when p is false (or, with the
// branches swapped, true). The invariant of the reduction holds under the
// blocked region only; it was once checked over every initial state, and
// the answer was unknown. The witness is the region.
TEST(QrxIc3WrongAnswers, ParameterSynthesisCertifiesLivenessWithinTheRegion) {
  const struct {
    const char* next;
    const char* region;
  } cases[] = {{"(ite p (- 1 x) 0)", "(not p)"}, {"(ite p 0 (- 1 x))", "p"}};
  for (const auto& [next, region] : cases) {
    SCOPED_TRACE(next);
    const std::string text = std::string("(declare-fun p () Bool)"
                                         "(declare-fun x () Int) (declare-fun x_next () Int)"
                                         "(define-fun .par () Bool (! p :param true))"
                                         "(define-fun .sv0 () Int (! x :next x_next))"
                                         "(define-fun .init () Bool (! (= x 0) :init true))"
                                         "(define-fun .trans () Bool (! (= x_next ") +
                             next +
                             ") :trans true))"
                             "(define-fun .p0 () Bool (! (= x 0) :live-property 0))";
    for (const char* live : {"1", "2"}) {
      SCOPED_TRACE(std::string("live.mode ") + live);
      const Outcome r = prove(text.c_str(), 3, {{"live.mode", live}});
      EXPECT_EQ(r.result, 0) << r.error;
      EXPECT_EQ(r.first_term, region);
    }
  }
}

// Integer systems with products of state variables, each property
// violated (BMC finds the counterexamples: three lassos and a path).
// Implicit abstraction read a product of integers as the real product
// function, so the refinement's interpolation met integer sums over real
// terms (a type error) or integer proofs it could not split; the
// refinement of the linearisation then ran into its lemma bound on the
// long k-liveness traces. Products of integers are integer functions, and
// a proof that ends without an answer searches the input model for a
// counterexample first: violated, with a witness the engine's check
// accepts.
TEST(QrxIc3WrongAnswers, IntegerProductsEndViolatedWithTheirCounterexamples) {
  const struct {
    const char* name;
    bool live;
    const char* max_lemmas; // the refinement's lemma bound, smaller to keep the test short
  } cases[] = {{"ia_live_integer_products_split.vmt", true, "300"},
               {"ia_live_integer_products_part.vmt", true, "300"},
               {"ia_live_integer_products_rational.vmt", true, "300"},
               {"ia_invar_integer_products.vmt", false, "1500"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = fixture(c.name);
    const Outcome bmc = prove(text.c_str(), 4, {});
    ASSERT_EQ(bmc.result, 1) << bmc.error;
    const Outcome r = prove(text.c_str(), 1, {{"linearization.refine_max_lemmas", c.max_lemmas}});
    ASSERT_EQ(r.result, 1) << r.error;
    EXPECT_GT(r.steps.size(), 1u);
    if (c.live) {
      EXPECT_GE(r.loopback, 0);
      EXPECT_LT(r.loopback, static_cast<int>(r.steps.size()));
    }
  }
}

} // namespace

namespace {

// x, y, z grow through `mod` and `/` by constants (-4, 6, 2); the property
// (x + z) mod 3 != -2 holds. Each quotient was left to its rational bounds,
// and branching alone never closed the integer queries whose remainders
// only a congruence bounds: "integer branch and bound limit reached" in
// implicit abstraction, and in CTIGAR's answer check once the quotient is
// an equation with a bounded remainder. Every prover that proves invariants
// proves it, with its witness checked.
TEST(QrxIc3WrongAnswers, RemaindersByConstantsAreProvedByEveryInvariantProver) {
  const std::string text = fixture("int_remainders_by_constants.vmt");
  struct Case {
    const char* name;
    int mode;
    std::vector<std::pair<const char*, const char*>> opts;
  };
  const Case cases[] = {
      {"implicit abstraction", 1, {}},
      {"implicit abstraction, no single-predicate property, Boolean variables abstracted",
       1,
       {{"ic3ipa.make_simple_property", "false"}, {"ic3ipa.abstract_bool_vars", "true"}}},
      {"CTIGAR", 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = prove(text.c_str(), c.mode, c.opts);
    EXPECT_EQ(r.result, 0) << r.error;
    EXPECT_FALSE(r.steps.empty());
  }
}

} // namespace

namespace {

// Bounded counters with a fairness constraint (y = 1 infinitely often) and
// G !f, violated by a fair lasso of 10 states (explicit search; BMC finds
// it). Implicit abstraction's k-liveness on this linear model had no lasso
// search and ran on without an answer: it now searches lassos by BMC as
// its count rises, as on models with products, whatever
// live.klive_use_bmc says.
TEST(QrxIc3WrongAnswers, LinearLivenessWithFairnessEndsViolatedInImplicitAbstraction) {
  const std::string text = fixture("linear_justice_live_violated.vmt");
  const Outcome bmc = prove(text.c_str(), 4, {});
  ASSERT_EQ(bmc.result, 1) << bmc.error;
  EXPECT_EQ(bmc.steps.size(), 10u);
  for (const char* use_bmc : {"false", "true"}) {
    SCOPED_TRACE(std::string("live.klive_use_bmc ") + use_bmc);
    const Outcome r = prove(text.c_str(), 1, {{"live.klive_use_bmc", use_bmc}});
    ASSERT_EQ(r.result, 1) << r.error;
    EXPECT_GE(r.steps.size(), bmc.steps.size());
    EXPECT_GE(r.loopback, 0);
    EXPECT_LT(r.loopback, static_cast<int>(r.steps.size()));
  }
}

} // namespace

namespace {

// F G (x > 0) over an integer that nothing constrains is violated by the
// one-state lasso x = 0. IC3 with its default liveness mode, k-liveness,
// raised its count without end on a new handle (only the inner bounded
// checker confirms a counterexample, and it was off): a handle now answers
// violated; with the checker turned off the search ends without an answer
// at live.klive_max_k.
TEST(QrxIc3WrongAnswers, KLivenessOnANewHandleAnswersAViolatedProperty) {
  const char* text = "(declare-fun x () Int)(declare-fun xn () Int)"
                     "(define-fun .sv () Int (! x :next xn))"
                     "(define-fun .p () Bool (! (> x 0) :live-property 0))";
  const Outcome r = prove(text, 0, {});
  ASSERT_EQ(r.result, 1) << r.error;
  EXPECT_GE(r.loopback, 0);
  const Outcome off = prove(text, 0, {{"live.klive_use_bmc", "false"}, {"live.klive_max_k", "3"}});
  EXPECT_EQ(off.result, -4); // no answer: the maximum K
  EXPECT_NE(off.error.find("exceeded maximum K"), std::string::npos) << off.error;
}

} // namespace

namespace {

// An integer array whose cells 0 and 1 swap at every step; F G (m[0] = 1)
// is violated (m[0] alternates 1, 2). BMC found the lasso and then gave no
// trace: the array's values at the loop start and at the last state were
// compared as terms, and a model writes one array in more than one way.
// BMC and implicit abstraction (whose k-liveness searches lassos by BMC)
// end violated, with lassos the engine's check accepts.
TEST(QrxIc3WrongAnswers, ArrayLassosCloseOnEqualArraysWrittenApart) {
  const std::string text = fixture("array_swap_eventually_always.vmt");
  for (int mode : {4, 1}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    const Outcome r = prove(text.c_str(), mode, {});
    ASSERT_EQ(r.result, 1) << r.error;
    EXPECT_GE(r.loopback, 0);
    EXPECT_LT(r.loopback, static_cast<int>(r.steps.size()));
  }
}

} // namespace

namespace {

// m[0] + m[1] + m[2] = c is inductive over an array written at an input
// index. BMC's solver once answered sat at bound 22 and gave no model: the
// array solver's lemmas wrote index equalities such as j = i (i a fresh
// index of the solver) only positively, so the arithmetic solver left out
// their falsity as that of a pure literal and gave j and i one value while
// the arrays read them apart. BMC finds no counterexample within its bound;
// implicit abstraction proves the invariant.
TEST(QrxIc3WrongAnswers, ArrayIndexEqualitiesOfArrayLemmasKeepTheirFalsity) {
  const std::string text = fixture("array_counts_sum_invariant.vmt");
  const Outcome bmc = prove(text.c_str(), 4, {{"bmc.max_k", "23"}});
  EXPECT_EQ(bmc.result, QRX_IC3_NO_ANSWER) << bmc.error;
  EXPECT_EQ(bmc.error.find("invalid witness"), std::string::npos) << bmc.error;
  const Outcome proved = prove(text.c_str(), 1, {});
  EXPECT_EQ(proved.result, 0) << proved.error;
}

} // namespace

namespace {

// A liveness "holds" of the recurrence prover (live.mode 4) comes with its
// witness: the invariant of the certificate it checked (the main
// invariant widened by the shoals), which the engine checks again. Before,
// every such answer ended with "error retrieving witness".
TEST(QrxIc3WrongAnswers, RecurrenceLivenessHoldsComeWithTheCheckedInvariant) {
  for (const char* file :
       {"three_counters_ordered_eventually_always.vmt", "square_shift_eventually_always.vmt"}) {
    SCOPED_TRACE(file);
    const std::string text = fixture(file);
    const Outcome r = prove(text.c_str(), 1, {{"live.mode", "4"}});
    ASSERT_EQ(r.result, 0) << r.error;
    EXPECT_FALSE(r.first_term.empty());
  }
}

// A system with Boolean variables only that compares integers: a range
// variable written as its bits reads its value as an if-then-else over
// numbers. The IC3 solvers took such a system for a propositional one, ran
// without the arithmetic and so took (= (ite x 1 0) 1) for a free atom: a
// counterexample from !x that the engine's check refused ("invalid
// witness"), and no answer. Every prover answers: !c is violated from x
// (c one step on), and holds from !x.
TEST(QrxIc3WrongAnswers, BooleanSystemsComparingNumbersKeepTheArithmetic) {
  const char* const system = R"(
(declare-fun x () Bool) (declare-fun xn () Bool)
(declare-fun c () Bool) (declare-fun cn () Bool)
(define-fun .sx () Bool (! x :next xn))
(define-fun .sc () Bool (! c :next cn))
(define-fun .init () Bool (! (and (not c) INIT_X) :init true))
(define-fun .trans () Bool (! (and (= xn x) (= cn (= (ite x 1 (- 2)) 1))) :trans true))
(define-fun .p0 () Bool (! (not c) :invar-property 0))
)";
  for (const char* init_x : {"true", "(not x)"}) {
    std::string text = system;
    text.replace(text.find("INIT_X"), 6, init_x);
    const bool holds = init_x[0] == '(';
    for (int mode : {0, 1, 4, 5, 6}) {
      if (holds && mode == 4) continue; // BMC proves nothing
      SCOPED_TRACE(std::string(init_x) + ", mode " + std::to_string(mode));
      const Outcome r = prove(text.c_str(), mode, {});
      EXPECT_EQ(r.result, holds ? 0 : 1) << r.error;
      if (!holds) {
        EXPECT_EQ(r.steps.size(), 2u);
      }
    }
  }
}

} // namespace

namespace {

// G (m[1] < 3) over an array written at an input index beside a counter
// that grows: violated (m[1] reaches 3 after three writes), but no state
// repeats, so there is no lasso, and implicit abstraction ended with a
// refinement failure (uncolorable array proof). It now answers with the
// path into a trap the engine checked: no loop-back step, the tableau's
// fairness holding from the fifth state on.
TEST(QrxIc3WrongAnswers, SafetyShapedLtlOverGrowingArraysEndsViolatedInATrap) {
  const std::string text = fixture("array_counts_cell_bounded_ltl.vmt");
  const Outcome r = prove(text.c_str(), 1, {});
  ASSERT_EQ(r.result, 1) << r.error;
  EXPECT_EQ(r.steps.size(), 5u);
  EXPECT_EQ(r.loopback, -1);
}

} // namespace
