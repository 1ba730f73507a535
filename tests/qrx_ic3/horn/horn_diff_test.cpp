// The Horn pipeline against z3's Horn engine (the z3 program) on generated
// problems and on the regression cases of the rewriter's renamings: the
// engine's verdict through read, rewrite, load and prove agrees with z3's
// (sat: the property holds), and each pass of the rewriter alone, at each
// optimisation level, leaves clauses that z3 answers as it answers the
// input; the model loaded from a script, written back as Horn clauses,
// gets z3's answer on the script. A problem the engine does not take (more than one body
// application left) or does not answer in time is no disagreement.
#include "qrx_ic3/horn/chc_gen.h"
#include "qrx_ic3/horn/horn_fixture.h"

#include "qrx/ic3/horn/HornRewriter.h"

#include "support/subprocess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using qrx::ic3::HornRewriter;
using qrx_ic3_test::ChcCase;
using qrx_ic3_test::HornParse;

// 1 sat, 0 unsat, 2 anything else (no z3 included).
int z3_answer(const std::string& script) {
  static const std::string z3 = test_support::find_program({"z3"});
  static test_support::TempDir dir;
  if (z3.empty()) return 2;
  const std::string file = dir.path() + "/h.smt2";
  std::ofstream(file) << script;
  const std::string out = test_support::run_program({z3, "-T:10", file}).output;
  return out.rfind("sat\n", 0) == 0 ? 1 : out.rfind("unsat\n", 0) == 0 ? 0 : 2;
}

// Scripts on which the renamings of resolution and merging once went
// wrong; each states the fault it guards against.
const ChcCase kRegressions[] = {
    // A head argument equal to the application's argument keeps its link
    // to the receiving clause's constraint (R(a) into R(a) with a < 5).
    {"resolution keeps identical head arguments",
     "(set-logic HORN)(declare-fun S (Int) Bool)(declare-fun R (Int) Bool)(declare-fun Q (Int) "
     "Bool)"
     "(assert (forall ((b Int)) (=> (= b 3) (S b))))"
     "(assert (forall ((a Int) (b Int)) (=> (and (S b) (= a b)) (R a))))"
     "(assert (forall ((a Int)) (=> (and (R a) (< a 5)) (Q a))))"
     "(assert (forall ((x Int)) (=> (and (Q x) (= x 4)) false)))(check-sat)"},
    // A body argument of the definition that the receiving clause uses
    // only as a relation argument is renamed.
    {"resolution renames body arguments met as relation arguments",
     "(set-logic HORN)(declare-fun S (Int) Bool)(declare-fun P (Int) Bool)"
     "(declare-fun R (Int) Bool)(declare-fun Q (Int) Bool)"
     "(assert (forall ((b Int)) (=> (= b 1) (S b))))(assert (forall ((b Int)) (=> (= b 10) (P b))))"
     "(assert (forall ((a Int) (b Int)) (=> (and (S b) (= a (+ b 1))) (R a))))"
     "(assert (forall ((a Int) (b Int) (x Int)) (=> (and (R a) (P b) (= x a)) (Q x))))"
     "(assert (forall ((x Int)) (=> (and (Q x) (= x 2)) false)))(check-sat)",
     true},
    // The second application of a definition, R(a) after R(u), starts from
    // an empty substitution.
    {"resolution steps do not inherit substitutions",
     "(set-logic HORN)(declare-fun S (Int) Bool)(declare-fun R (Int) Bool)(declare-fun Q (Int) "
     "Bool)"
     "(assert (forall ((b Int)) (=> (or (= b 1) (= b 2)) (S b))))"
     "(assert (forall ((u Int) (a Int) (x Int)) (=> (and (R u) (R a) (= x (+ u a))) (Q x))))"
     "(assert (forall ((a Int) (b Int)) (=> (and (S b) (= a (+ b 1))) (R a))))"
     "(assert (forall ((x Int)) (=> (and (Q x) (> x 6)) false)))(check-sat)",
     true},
    // A surplus local variable named like an argument of the receiving
    // clause is renamed when the two facts are merged.
    {"merging renames captured surplus locals",
     "(set-logic HORN)(declare-fun R (Int) Bool)"
     "(assert (forall ((x Int)) (=> (= x 0) (R x))))"
     "(assert (forall ((y Int) (x Int)) (=> (and (> y x) (> x 5)) (R y))))"
     "(assert (forall ((x Int) (xn Int)) (=> (and (R x) (< x 0) (= xn (+ x 1))) (R xn))))"
     "(assert (forall ((x Int)) (=> (and (R x) (= x 7)) false)))(check-sat)"},
    // A relation that no clause defines is empty: the rule that applies
    // it never fires and is dropped before the reduction to one relation.
    {"an undefined relation is empty",
     "(set-logic HORN)(declare-fun R (Int) Bool)(declare-fun U (Int) Bool)(assert (R 0))"
     "(assert (forall ((x Int) (y Int)) (=> (and (R x) (U y) (= y x)) (R (+ x 1)))))"
     "(assert (forall ((x Int) (y Int)) (=> (and (R x) (U y) (< y x)) false)))"
     "(assert (forall ((x Int)) (=> (and (R x) (> x 0)) false)))(check-sat)"},
};

std::vector<ChcCase> all_cases() {
  std::vector<ChcCase> cases = qrx_ic3_test::chc_cases(24);
  cases.insert(cases.end(), std::begin(kRegressions), std::end(kRegressions));
  return cases;
}

TEST(HornDiff, PipelineAgreesWithZ3) {
  int decided = 0, solved = 0;
  for (const ChcCase& c : all_cases()) {
    SCOPED_TRACE(c.name);
    const int expected = z3_answer(c.script);
    if (expected == 2) continue;
    ++decided;
    // The loaded model written back as Horn clauses keeps z3's answer.
    qrx_config cfg = qrx_create_config();
    qrx_env env = qrx_create_env(cfg);
    qrx_destroy_config(cfg);
    qrx_ic3 h = qrx_create_ic3(env);
    std::string error;
    if (qrx_ic3_test::load_horn(h, c.script, &error) == 0) {
      char* text = qrx_ic3_to_smtlib2_horn(h);
      ASSERT_NE(text, nullptr) << qrx_ic3_last_error_message(h);
      EXPECT_EQ(z3_answer(text), expected) << text;
      qrx_free(text);
    }
    qrx_destroy_ic3(h);
    qrx_destroy_env(env);
    const int r = qrx_ic3_test::prove_horn_script(c.script, &error, 5);
    if (r == -1) {
      // Only a script marked as keeping a rule with two applications has
      // no transition-system form; every other one is taken.
      EXPECT_TRUE(c.nonlinear) << error;
      EXPECT_EQ(error, "non-unary clause found");
      continue;
    }
    if (r < 0) continue;
    ++solved;
    EXPECT_EQ(r, expected) << c.script;
  }
  EXPECT_GE(solved, decided * 3 / 4);
}

using Pass = bool (HornRewriter::*)(const HornRewriter::Clauses&, HornRewriter::Clauses&);

struct PassRow {
  const char* name;
  Pass pass;
};

const PassRow kPasses[] = {
    {"remove_not_in_coi", &HornRewriter::remove_not_in_coi},
    {"inline_locals", &HornRewriter::inline_locals},
    {"remove_tautologies", &HornRewriter::remove_tautologies},
    {"elim_nonrec", &HornRewriter::elim_nonrec},
    {"make_binary", &HornRewriter::make_binary},
    {"make_single", &HornRewriter::make_single},
    {"collapse", &HornRewriter::collapse},
    {"the whole sequence", nullptr},
};

TEST(HornDiff, EachPassAloneKeepsZ3sAnswer) {
  const std::vector<ChcCase> cases = all_cases();
  for (std::size_t i = 0; i < cases.size(); i += (i < 16 ? 2 : 1)) {
    const ChcCase& c = cases[i];
    SCOPED_TRACE(c.name);
    const int expected = z3_answer(c.script);
    if (expected == 2) continue;
    for (const PassRow& p : kPasses)
      for (int level = 0; level <= 2; ++level) {
        SCOPED_TRACE(std::string(p.name) + " at level " + std::to_string(level));
        HornParse parse(c.script);
        ASSERT_EQ(parse.error, "");
        qrx::Logger logger;
        HornRewriter::Options opts;
        opts.optimization_level = level;
        opts.use_binary = opts.use_single = opts.use_collapse = opts.use_coi = p.pass == nullptr;
        HornRewriter rw(&logger, &parse.tm, opts, parse.parser->get_param_map());
        HornRewriter::Clauses out;
        if (p.pass == nullptr) {
          rw(parse.clauses());
          out = rw.result;
        } else {
          (rw.*p.pass)(parse.clauses(), out);
        }
        std::ostringstream text;
        qrx::ic3::HornPrinter(&parse.tm).print(text, out);
        EXPECT_EQ(z3_answer(text.str()), expected) << text.str();
      }
  }
}

} // namespace
