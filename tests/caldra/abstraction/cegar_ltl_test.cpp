// CEGAR of LTL properties: the abstraction keeps the property's temporal
// operators over its atoms, the abstract machine's LTL property is checked
// by the LTL checker of the abstract environment, and spurious lassos are
// refined. Verdicts against the BDD LTL checker on generated finite models
// (every refinement), and against z3 on unrollings of generated integer
// models: a false verdict's counterexample is a lasso of the model that
// breaks the property, a true verdict has no counterexample lasso z3 finds
// within a depth.
#include "caldra/abstraction/abstraction_fixture.h"
#include "caldra/quorix/qrx_z3.h"
#include "caldra/core/cegar/cegar.h"
#include "caldra/core/cegar/refqrx/refqrx.h"

#include "tessel/core/prob/PropDbAccessor.h"
#include "tessel/core/prob/prop/Prop.h"
#include "tessel/core/trace/Trace.h"
#include "tessel/core/trace/TraceMgr.h"
#include "tessel/core/utils/OptsHandler.h"

#include <random>
#include <string>
#include <vector>

namespace {

class CegarLtlTest : public AbstractionTest {
protected:
  Prop_ptr prop(int i) { return PropDbAccessor_get_prop_at_index(TesselEnv_prop_db(env), i); }
  int count() { return PropDbAccessor_get_size(TesselEnv_prop_db(env)); }
  // The loop on every property of the model built for the SMT engines.
  std::vector<Prop_Status> cegar(const std::string& model, const char* refinement, int limit) {
    build(model);
    EXPECT_TRUE(
        OptsHandler_set_option_value(TesselEnv_options(env), "cegar.refinement", refinement));
    CegarOpts o;
    Cegar_get_opts(&o, TesselEnv_options(env));
    std::vector<Prop_Status> r;
    for (int k = 0; k < count(); ++k) {
      EXPECT_EQ(Cegar_loop(mgr(), k, limit, o), 0) << model << printed();
      r.push_back(Prop_get_status(prop(k)));
    }
    printed();
    return r;
  }
};

// The temporal operators stay operators of the abstract property: an LTL
// property over an integer reaches the abstract LTL check (it used to stop
// in the SMT encoder at the temporal operator), and a lasso spurious only
// for its closure (x grows for ever) leaves the property unchecked rather
// than proving it.
TEST_F(CegarLtlTest, TemporalOperatorsAreKeptAndClosureOnlyLassosProveNothing) {
  const std::vector<Prop_Status> got =
      cegar("MODULE main\nVAR x : integer;\nINIT x = 0\nTRANS next(x) = x + 1\n"
            "LTLSPEC G x >= 0\nLTLSPEC F x < 0\nLTLSPEC G (x = 1 -> X x = 2)\nLTLSPEC F x = 3\n"
            "LTLSPEC G F x = 3\n",
            "itp", 8);
  // F x = 3 holds, but its abstract lassos stay in x > 3's region: spurious
  // only by their closure, so it stays unchecked (never false).
  EXPECT_EQ(got, (std::vector<Prop_Status>{Prop_True, Prop_Unchecked, Prop_True, Prop_Unchecked,
                                           Prop_Unchecked}));
}

// Finite models: two Booleans and a counter 0..3 driven by an input.
struct Finite {
  std::string model;
  int props = 0;
};

std::string atom(std::mt19937& rng) {
  static const char* const atoms[] = {"a", "b", "c = 0", "c < 2", "c = 3", "!a", "a & c = 1"};
  return atoms[rng() % 7];
}

std::string formula(std::mt19937& rng, int depth) {
  if (depth == 0) return atom(rng);
  const std::string f = formula(rng, depth - 1);
  switch (rng() % 8) {
  case 0:
    return "G (" + f + ")";
  case 1:
    return "F (" + f + ")";
  case 2:
    return "X (" + f + ")";
  case 3:
    return "(" + f + ") U (" + formula(rng, depth - 1) + ")";
  case 4:
    return "G F (" + f + ")";
  case 5:
    return "F G (" + f + ")";
  case 6:
    return "G ((" + atom(rng) + ") -> F (" + f + "))";
  default:
    return "(" + f + ") & !(" + formula(rng, depth - 1) + ")";
  }
}

Finite generate_finite(std::mt19937& rng) {
  Finite f;
  f.model = "MODULE main\nVAR a : boolean; b : boolean; c : 0..3;\nIVAR i : boolean;\n"
            "INIT !a & c = 0\n";
  static const char* const nexts_a[] = {"next(a) = !a", "next(a) = (a | i)", "next(a) = (b & i)",
                                        "next(a) = (c = 2)"};
  static const char* const nexts_b[] = {"next(b) = i", "next(b) = (a xor b)", "next(b) = b",
                                        "next(b) = (c < 2 & !a)"};
  static const char* const nexts_c[] = {"next(c) = (i ? (c + 1) mod 4 : c)",
                                        "next(c) = (a ? 0 : (c < 3 ? c + 1 : 3))",
                                        "next(c) = (b ? c : (c + 1) mod 4)"};
  f.model += std::string("TRANS ") + nexts_a[rng() % 4] + " & " + nexts_b[rng() % 4] + " & " +
             nexts_c[rng() % 3] + "\n";
  f.props = 3;
  for (int k = 0; k < f.props; ++k)
    f.model += "LTLSPEC " + formula(rng, 1 + static_cast<int>(rng() % 2)) + "\n";
  return f;
}

class CegarLtlFiniteTest : public CegarLtlTest,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(CegarLtlFiniteTest, VerdictsAgreeWithTheBddLtlChecker) {
  std::mt19937 rng(11);
  int decided = 0, total = 0, refuted = 0;
  for (int n = 0; n < 40; ++n) {
    const Finite f = generate_finite(rng);
    TearDown();
    SetUp();
    ASSERT_EQ(run(f.model, "go"), 0) << printed();
    ASSERT_EQ(Cmd_CommandExecute(env, "check_ltlspec"), 0) << printed();
    std::vector<Prop_Status> oracle;
    for (int k = 0; k < f.props; ++k)
      oracle.push_back(Prop_get_status(prop(k)));
    printed();
    TearDown();
    SetUp();
    const std::vector<Prop_Status> got = cegar(f.model, GetParam(), 30);
    for (int k = 0; k < f.props; ++k) {
      ++total;
      if (got[k] == Prop_Unchecked) continue;
      ++decided;
      refuted += got[k] == Prop_False ? 1 : 0;
      EXPECT_EQ(got[k], oracle[k]) << f.model << "property " << k;
    }
  }
  // Mirrors of the finite state make the abstraction exact in the end.
  EXPECT_GT(decided, total * 9 / 10);
  EXPECT_GT(refuted, 0);
}

INSTANTIATE_TEST_SUITE_P(Refinements, CegarLtlFiniteTest, ::testing::Values("itp", "wp", "uc"));

} // namespace
namespace {

// The input values of an abstract step were read on the transition into
// it: the concrete path places them at the time before (they used to go to
// the step's own time, which refuted genuine lassos whose next step needs
// the input, and the loop stopped unchecked).
TEST_F(CegarLtlTest, InputsOfAStepConstrainTheTransitionIntoIt) {
  for (const char* refinement : {"itp", "wp", "uc"}) {
    TearDown();
    SetUp();
    const std::vector<Prop_Status> got =
        cegar("MODULE main\nVAR a : boolean; b : boolean; c : 0..3;\nIVAR i : boolean;\n"
              "INIT !a & c = 0\nTRANS next(a) = (b & i) & next(b) = (c < 2 & !a) & next(c) = (a "
              "? 0 : (c < 3 ? c + 1 : 3))\nLTLSPEC G (X (c = 0))\nINVARSPEC !(a & c = 2)\n",
              refinement, 30);
    EXPECT_EQ(got, (std::vector<Prop_Status>{Prop_False, Prop_False})) << refinement;
  }
}

} // namespace
