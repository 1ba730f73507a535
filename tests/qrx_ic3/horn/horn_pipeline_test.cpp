// The Horn pipeline end to end: a HORN script read, rewritten, loaded and
// proved through the C interface; the conversion of clauses into a
// transition system; the Horn output of a model, which z3's Horn engine
// answers as the engine does.
#include "qrx_ic3/horn/horn_fixture.h"

#include "qrx/ic3/horn/HornManager.h"

#include "support/subprocess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace {

using qrx_ic3_test::HornParse;
using qrx_ic3_test::prove_horn_script;

// BAD is a placeholder and no number, so the text is not a script until counter has filled it in.
// The fact starts inv at 0 and the rule adds 1, so the reachable values are 0, 1, 2 and so on.
const char* const kCounter =
    "(set-logic HORN)(declare-fun inv (Int) Bool)"
    "(assert (inv 0))"
    "(assert (forall ((x Int) (y Int)) (=> (and (inv x) (= y (+ x 1))) (inv y))))"
    "(assert (forall ((x Int)) (=> (and (inv x) (< x BAD)) false)))";

std::string counter(const char* bad) {
  std::string s = kCounter;
  // BAD occurs once in the template, and the 3 is its length. With "0" the query becomes (< x 0).
  // Were the placeholder renamed in the template alone, find would return npos and replace would
  // throw std::out_of_range.
  s.replace(s.find("BAD"), 3, bad);
  return s;
}

TEST(HornPipeline, CounterScriptThroughTheCInterface) {
  std::string error;
  // Counting up from 0 never goes below 0, so the query cannot fire and the verdict is 1. The next
  // case overwrites the seven characters of (< x 0) with a query for a value that is reached,
  // which turns the verdict to 0.
  EXPECT_EQ(prove_horn_script(counter("0"), &error), 1) << error;
  // x reaches 3 after three steps.
  EXPECT_EQ(
      prove_horn_script(counter("0").replace(counter("0").find("(< x 0)"), 7, "(= x 3)"), &error),
      0)
      << error;
  // This call runs in the test process itself, not in a forked child: a null handle has to come
  // back as the error code, since a crash here would end the whole test program.
  EXPECT_EQ(qrx_ic3_prove(nullptr, 0), -1);
}

TEST(HornPipeline, ReaderErrorsReachTheCaller) {
  // Reading fails in load_horn, before the fork, so the message is still at hand in this process.
  // A failure inside the child would give -1 as well, but with an empty message.
  std::string error;
  EXPECT_EQ(prove_horn_script("(set-logic HORN)(declare-fun R (Int) Bool)"
                              "(assert (forall ((x Int)) (or (R x) (R (+ x 1)))))",
                              &error),
            -1);
  EXPECT_EQ(error, "make_horn_clause: clause is not horn (line: 1)");
}

// The expected model of one script. The three formulas are compared as printed text, so they
// depend on how terms are normalised: x > 2 prints as the negation of x <= 2.
struct ManagerRow {
  const char* name;
  const char* script;
  std::size_t statevars;
  const char* init;
  const char* trans;
  const char* prop;
};

// The property is the negated query constraint, which gives the double negation for x > 2 and not
// false when there is no query at all. Without a relation, x is a state variable free to take any
// value, so init and trans are true. With a fact but no rule from R to R there is no step to take,
// so trans is false, while init holds the fact's argument, .x{1} = 1.
const ManagerRow kManagerRows[] = {
    {"no clause", "(set-logic HORN)", 0, "`true`", "`true`", "(`not` `false`)"},
    {"a combinational query", "(set-logic HORN)(assert (forall ((x Int)) (=> (> x 2) false)))", 1,
     "`true`", "`true`", "(`not` (`not` (`<=_int` x 2)))"},
    {"a fact and a query without transition",
     "(set-logic HORN)(declare-fun R (Int) Bool)(assert (R 1))"
     "(assert (forall ((x Int)) (=> (and (R x) (> x 2)) false)))",
     1, "(`=_int` .x{1} 1)", "`false`", "(`not` (`not` (`<=_int` .x{1} 2)))"},
};

TEST(HornManager, ShapesOfTheTransitionSystem) {
  for (const ManagerRow& row : kManagerRows) {
    SCOPED_TRACE(row.name);
    HornParse p(row.script);
    ASSERT_EQ(p.error, "");
    qrx::TermManager mtm;
    qrx::ic3::ModelManager model(&mtm);
    qrx::Logger logger;
    qrx::ic3::OptionsManager options;
    // The clauses live in the reader's term manager p.tm and the model in mtm, so init has to
    // carry the terms across. The HornManager is a temporary: everything checked below is read
    // from the model after it is gone.
    qrx::ic3::HornManager(&logger, &model, &options)
        .init(&p.tm, p.clauses(), p.parser->get_param_map());
    EXPECT_EQ(model.statevars().size(), row.statevars);
    EXPECT_EQ(model.get_init()->to_str(), row.init);
    EXPECT_EQ(model.get_trans()->to_str(), row.trans);
    // The count is asserted, not just expected, because the next line indexes the first property.
    ASSERT_EQ(model.properties().size(), 1u);
    EXPECT_EQ(model.properties()[0].term->to_str(), row.prop);
  }
}

TEST(HornManager, ExtraStateVariablesOfTheQuery) {
  // Three arguments and one free variable of the query: four state variables.
  HornParse p(
      "(set-logic HORN)(declare-fun R (Int Int Int) Bool)"
      "(assert (forall ((a Int) (b Int) (c Int)) (=> (and (= a 0) (= b 0) (= c 0)) (R a b c))))"
      "(assert (forall ((a Int) (b Int) (c Int) (d Int) (e Int) (f Int))"
      " (=> (and (R a b c) (= d (+ a 1)) (= e b) (= f c)) (R d e f))))"
      "(assert (forall ((a Int) (b Int) (c Int) (k Int)) (=> (and (R a b c) (> a k) (> k 5)) "
      "false)))");
  ASSERT_EQ(p.error, "");
  qrx::TermManager mtm;
  qrx::ic3::ModelManager model(&mtm);
  qrx::Logger logger;
  qrx::ic3::OptionsManager options;
  // The level has to be set before init, which works from these options. The count below is stated
  // for level 0.
  options.horn.optimization_level = 0;
  qrx::ic3::HornManager(&logger, &model, &options)
      .init(&p.tm, p.clauses(), p.parser->get_param_map());
  // The arguments a, b and c give three variables, and k, which occurs only in the query, gives
  // the fourth. The rule's d, e and f are the next values of the arguments and add none.
  EXPECT_EQ(model.statevars().size(), 4u);
}

TEST(HornOutput, OneInvariantModelAsHornClauses) {
  qrx_config cfg = qrx_create_config();
  qrx_env env = qrx_create_env(cfg);
  qrx_destroy_config(cfg);
  qrx_ic3 h = qrx_create_ic3(env);
  std::string error;
  ASSERT_EQ(qrx_ic3_test::load_horn(h, counter("0"), &error), 0) << error;
  char* text = qrx_ic3_to_smtlib2_horn(h);
  ASSERT_NE(text, nullptr) << qrx_ic3_last_error_message(h);
  // The text belongs to the caller and is released with qrx_free. Copying it first lets the checks
  // below use it without holding on to the C string.
  const std::string horn(text);
  qrx_free(text);
  EXPECT_NE(horn.find("(set-logic HORN)"), std::string::npos);
  // The script calls its relation inv, without a dot, so a match shows a name made by the
  // conversion and not the input echoed back.
  EXPECT_NE(horn.find(".inv"), std::string::npos);
  const std::string z3 = test_support::find_program({"z3"});
  if (!z3.empty()) {
    test_support::TempDir dir;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before z3 opens it. The answer sat means that some invariant, such as x >= 0, satisfies the
    // clauses, which matches the engine's verdict 1.
    std::ofstream(dir.path() + "/m.smt2") << horn;
    EXPECT_EQ(test_support::run_program({z3, dir.path() + "/m.smt2"}).output, "sat\n") << horn;
  }
  // A second property: the conversion refuses.
  ASSERT_GE(qrx_ic3_add_invar_property(h, qrx_ic3_get_init(h)), 0);
  EXPECT_EQ(qrx_ic3_to_smtlib2_horn(h), nullptr);
  // The message is read while the handle is still alive; the handle then goes before the
  // environment it was created in.
  EXPECT_STREQ(qrx_ic3_last_error_message(h), "Horn conversion supports only 1 invar property");
  qrx_destroy_ic3(h);
  qrx_destroy_env(env);
}

} // namespace

namespace {

// A fact's conjunction holds only its constraint; a clause without
// variables has no quantifier; every compound term is bound by let (the
// labels' term ids are left out of the comparison).
TEST(HornOutput, PrintedClauses) {
  // The reader turns (R 0) into R(.x{1}) with the constraint .x{1} = 0, which is why a fact
  // without variables is printed under a quantifier. The name stands between bars because braces
  // are not allowed in a plain SMT-LIB symbol.
  HornParse p("(set-logic HORN)(declare-fun R (Int) Bool)(assert (R 0))(assert false)");
  ASSERT_EQ(p.error, "");
  std::ostringstream out;
  qrx::ic3::HornPrinter(&p.tm).print(out, p.clauses());
  const std::string text = std::regex_replace(out.str(), std::regex("\\.def_[0-9]+"), ".def_N");
  EXPECT_EQ(text, "(set-logic HORN)\n"
                  "(declare-fun R (Int) Bool)\n"
                  "(assert (forall ((|.x{1}| Int) ) (=> (and (let ((.def_N (= |.x{1}| 0)))\n"
                  ".def_N)\n"
                  ") (let ((.def_N (R |.x{1}|)))\n"
                  ".def_N)\n"
                  ")))\n"
                  "(assert (=> (and true\n"
                  ") false))\n"
                  "(check-sat)\n");
}

} // namespace
