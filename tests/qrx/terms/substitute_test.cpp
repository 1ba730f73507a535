// Tests of substitution (simultaneous, memoised in the map, marks cleared
// on every exit, type checks on the pairs) and of existential
// quantification over constants.
#include "qrx/terms/TermManager.h"

#include "qrx/terms/term_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using qrx::Term_;
using qrx::TermManager;
using qrx_test::TermManagerTest;

// Rebuilds small terms over one binary function f and compares the results by pointer, which works
// because the manager returns the same object for equal terms. The short forms of substitute take
// the pairs directly; the core form works on a map and a vector of marks owned by the caller, so
// the tests can look at what a call leaves behind. After success and failure alike the marks must
// be clear and the typecheck switch back at its earlier value, while the map keeps its entries for
// the next call.
struct SubstituteTest : TermManagerTest {
  const qrx::Symbol* f = tm.make_symbol("f", tm.get_function_type({Int, Int}, Int));
  const Term_* x = var("x", Int);
  const Term_* y = var("y", Int);
  const Term_* z = var("z", Int);
  const Term_* r = var("r", Real);
  const Term_* app(const Term_* a, const Term_* b) {
    return tm.make_uninterpreted_function(f, {a, b});
  }
  // Holds for an empty vector too, so a call that fails before it marks a term also passes.
  static bool all_clear(const std::vector<bool>& marks) {
    return std::none_of(marks.begin(), marks.end(), [](bool b) { return b; });
  }
};

TEST_F(SubstituteTest, SimultaneousReplacement) {
  const Term_* fxy = app(x, y);
  const Term_* t = app(fxy, z);
  EXPECT_EQ(tm.substitute(t, {}, {}), t);
  // Replacing one after the other would turn f(x, y) into f(y, y) and then f(x, x); the swap shows
  // that replacements are not substituted again.
  EXPECT_EQ(tm.substitute(fxy, {x, y}, {y, x}), app(y, x));
  EXPECT_EQ(tm.substitute(t, {x, x}, {y, z}), app(app(z, y), z)); // the later pair wins
  // The pair matches the whole subterm f(x, y), so its x and y are not looked at.
  EXPECT_EQ(tm.substitute(t, {fxy}, {x}), app(x, z));
  EXPECT_EQ(tm.substitute(t, {t}, {x}), x);

  const std::vector<const Term_*> from = {x, y, z};
  const std::vector<const Term_*> to = {z};
  // The iterator form stops at the shorter range: x becomes z, while y and z have no partner and
  // stay. The vector form below refuses the same lengths.
  EXPECT_EQ(tm.substitute(t, from.begin(), from.end(), to.begin(), to.end()), app(app(z, y), z));
  EXPECT_EQ(error_of([&] { tm.substitute(t, from, to); }), "Incompatible arguments to substitute");
}

TEST_F(SubstituteTest, TypesOfThePairs) {
  const Term_* sum = tm.make_plus(x, r);
  EXPECT_EQ(error_of([&] { tm.substitute(app(x, y), {x}, {r}); }),
            "substitution between terms of incompatible types");
  // Int is below Real; the rebuilt sum keeps its symbol.
  EXPECT_EQ(tm.substitute(sum, {r}, {y})->to_str(), "(`+_rat` x y)");
  tm.set_typecheck(false);
  EXPECT_EQ(tm.substitute(app(x, y), {x}, {r})->to_str(), "(f r y)");
  EXPECT_FALSE(tm.get_typecheck());

  // The core with its check flag tests every entry first, then the rebuilt
  // terms, and restores the switch.
  tm.set_typecheck(true);
  TermManager::TermMap map;
  std::vector<bool> marks;
  map[x] = r;
  EXPECT_EQ(error_of([&] { tm.substitute(app(x, y), map, marks, true); }),
            "substitution between terms of incompatible types");
  // The bad pair is refused before any rebuilding, so the map holds just the entry put in by hand.
  EXPECT_EQ(map.size(), 1u);
  map.clear();
  // The switch is off here, yet the flag passed to the call still forces the check, and the switch
  // must be off again afterwards.
  map[y] = tm.get_true_term();
  tm.set_typecheck(false);
  EXPECT_EQ(error_of([&] { tm.substitute(app(x, y), map, marks, true); }),
            "substitution between terms of incompatible types");
  EXPECT_FALSE(tm.get_typecheck());
  EXPECT_TRUE(all_clear(marks));
}

TEST_F(SubstituteTest, TheMapIsTheMemo) {
  TermManager::TermMap map;
  std::vector<bool> marks;
  const Term_* fxy = app(x, y);
  const Term_* yz = app(y, z);
  EXPECT_EQ(tm.substitute(fxy, {x}, {z}, map, marks), app(z, y));
  // The unchanged y is recorded as mapped to itself; z is absent because replacements are not
  // walked.
  EXPECT_EQ(map.size(), 3u); // x, y and f(x, y)
  EXPECT_EQ(map.find(y)->second, y);
  EXPECT_TRUE(all_clear(marks));
  // A second call reuses the entries: x -> z stands.
  EXPECT_EQ(tm.substitute(app(fxy, x), {}, {}, map, marks), app(app(z, y), z));
  EXPECT_EQ(tm.substitute(yz, map, marks, false), yz);
  EXPECT_TRUE(all_clear(marks));
}

// Throws at the n-th application it sees.
struct FailingSimplifier : qrx::TermSimplifier {
  int left = 0;
  const Term_* operator()(const qrx::Symbol*, const std::vector<const Term_*>&) override {
    // Counts down to zero: with left = 2 the first application passes and the second throws. A
    // start of 0 goes to -1 and does not throw.
    if (--left == 0) throw TermManager::error("stop");
    return nullptr;
  }
};

TEST_F(SubstituteTest, FailuresLeaveMarksClearAndTheSwitchRestored) {
  // Built before the simplifier is installed, so that these applications don't use up the count.
  const Term_* t = app(app(x, y), app(y, x));
  FailingSimplifier simpl;
  simpl.left = 2;
  tm.set_simplifier(&simpl);
  tm.set_simplification(true);
  TermManager::TermMap map;
  std::vector<bool> marks;
  EXPECT_EQ(error_of([&] { tm.substitute(t, {x}, {z}, map, marks); }), "stop");
  EXPECT_TRUE(all_clear(marks));
  EXPECT_TRUE(tm.get_typecheck());
  EXPECT_GT(map.size(), 1u); // x and what was rebuilt before the failure
}

TEST_F(SubstituteTest, DeepTermsAndBinders) {
  const Term_* deep = x;
  // A walk that recursed once per level would risk the call stack at this depth.
  for (int i = 0; i < 300000; ++i)
    deep = app(deep, y);
  const Term_* swapped = tm.substitute(deep, {y}, {z});
  for (int i = 0; i < 3; ++i)
    swapped = swapped->get_child(0);
  EXPECT_EQ(swapped->get_child(1), z);

  const Term_* v = tm.make_named_variable("v", Int);
  const Term_* w = tm.make_named_variable("w", Int);
  // The bound variable is replaced like any other subterm, in the binder as well as in the body.
  const Term_* all = tm.make_forall(v, tm.make_leq(v, x));
  EXPECT_EQ(tm.substitute(all, {v}, {w}), tm.make_forall(w, tm.make_leq(w, x)));
}

TEST_F(SubstituteTest, ExistentialQuantification) {
  const Term_* formula = tm.make_leq(x, tm.make_plus(y, z));
  EXPECT_EQ(tm.existentially_quantify(formula, {}), formula);
  // The first constant listed becomes the outermost quantifier; x and y turn into quoted
  // variables, and z stays a constant.
  EXPECT_EQ(tm.existentially_quantify(formula, {x, y})->to_str(),
            "(`exists_int` 'x (`exists_int` 'y (`<=_int` 'x (`+_int` 'y z))))");
}

} // namespace
