// Array formulas through the whole solver environment, in each mode of
// the array theory: the read-over-write and extensionality examples, a few
// satisfiable neighbours, models that z3 checks, and Boolean indices.
#include "qrx/env/Environment.h"
#include "qrx/env/random_formulas.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qrx_test {
namespace {

using qrx::Environment;
using qrx::Term_;

// One formula with its known answer, in the encoding of Environment::check: 1 for satisfiable, 0
// for unsatisfiable. The formula is kept as a builder rather than as a term, because terms belong
// to the manager of one environment and each solve makes a new one. The second argument of build
// turns a name and a type into a constant.
struct Case {
  const char* name;
  int expected;
  std::function<const Term_*(qrx::TermManager&,
                             const std::function<const Term_*(const char*, const qrx::Type*)>&)>
      build;
};

// Runs one case in an environment of its own, so nothing learned or declared in one mode can
// influence the answer in another. The configuration is passed by address and is declared before
// the environment, so it is destroyed after it. With euf false the equality solver is off and the
// array theory has to manage without it.
int solve(int mode, const Case& c, bool euf = true) {
  qrx::Configuration config;
  config.model_generation = false;
  config.theory.arr.mode = mode;
  config.theory.euf.enabled = euf;
  Environment env(&config, false);
  qrx::TermManager& tm = *env.get_term_manager();
  // Declares the name in this environment first and then wraps the declaration as a constant term.
  // The builders can therefore reuse short names such as a and i from case to case without a
  // clash.
  auto var = [&](const char* n, const qrx::Type* t) {
    return tm.make_constant(env.declare_function(n, t));
  };
  env.assert_formula(c.build(tm, var));
  return env.check();
}

// The table is built on the first call and shared by the tests below. Its builders capture nothing
// and get the term manager as an argument, which is what lets one entry run repeatedly in
// different environments.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"read over its own write", 0,
       [](qrx::TermManager& tm, const auto& var) {
         const qrx::Type* at = tm.get_array_type(tm.get_int_type(), tm.get_int_type());
         const Term_* a = var("a", at);
         const Term_* i = var("i", tm.get_int_type());
         const Term_* e = var("e", tm.get_int_type());
         // Reading index i right after writing e there yields e, so the negated equality
         // contradicts itself.
         return tm.make_not(tm.make_equal(tm.make_array_read(tm.make_array_write(a, i, e), i), e));
       }},
      {"extensionality", 0,
       [](qrx::TermManager& tm, const auto& var) {
         const qrx::Type* at = tm.get_array_type(tm.get_int_type(), tm.get_int_type());
         const Term_* a = var("a", at);
         const Term_* b = var("b", at);
         const Term_* i = var("i", tm.get_int_type());
         const Term_* v = var("v", tm.get_int_type());
         // The two writes put the same v at i, so their equality says only that a and b agree away
         // from i. The equal reads supply the missing index i, hence a = b everywhere, against the
         // first conjunct. Dropping the last conjunct would make the formula satisfiable, with a
         // and b differing just at i.
         return tm.make_and(
             tm.make_and(tm.make_not(tm.make_equal(a, b)),
                         tm.make_equal(tm.make_array_write(a, i, v), tm.make_array_write(b, i, v))),
             tm.make_equal(tm.make_array_read(a, i), tm.make_array_read(b, i)));
       }},
      {"read over another write", 1,
       [](qrx::TermManager& tm, const auto& var) {
         const qrx::Type* at = tm.get_array_type(tm.get_int_type(), tm.get_int_type());
         const Term_* a = var("a", at);
         const Term_* i = var("i", tm.get_int_type());
         const Term_* j = var("j", tm.get_int_type());
         const Term_* e = var("e", tm.get_int_type());
         // Nothing forces i and j apart. With i = j = 0, a[0] = 0 and e = 1, the left read gives 1
         // and the right one 0.
         return tm.make_not(tm.make_equal(tm.make_array_read(tm.make_array_write(a, i, e), j),
                                          tm.make_array_read(a, j)));
       }},
      {"different reads at equal indices", 0,
       [](qrx::TermManager& tm, const auto& var) {
         // One uninterpreted sort serves as index and element, so the conflict has to come from
         // equality reasoning alone: b[j] = b[i] = store(a, i, e)[i] = e.
         const qrx::Type* u = tm.get_simple_type("U");
         const qrx::Type* at = tm.get_array_type(u, u);
         const Term_* a = var("a", at);
         const Term_* b = var("b", at);
         const Term_* i = var("i", u);
         const Term_* j = var("j", u);
         const Term_* e = var("e", u);
         // b = store(a, i, e), i = j, b[j] != e
         return tm.make_and(
             tm.make_and(tm.make_equal(b, tm.make_array_write(a, i, e)), tm.make_equal(i, j)),
             tm.make_not(tm.make_equal(tm.make_array_read(b, j), e)));
       }},
      {"swap of two writes", 0,
       [](qrx::TermManager& tm, const auto& var) {
         const qrx::Type* u = tm.get_simple_type("U");
         const qrx::Type* at = tm.get_array_type(u, u);
         const Term_* a = var("a", at);
         const Term_* i = var("i", u);
         const Term_* j = var("j", u);
         const Term_* x = var("x", u);
         const Term_* y = var("y", u);
         const Term_* l = tm.make_array_write(tm.make_array_write(a, i, x), j, y);
         const Term_* r = tm.make_array_write(tm.make_array_write(a, j, y), i, x);
         // With i and j distinct neither write hides the other, so both arrays hold x at i, y at j
         // and a's values elsewhere. The disequality of i and j is essential: for i = j and x
         // different from y, l would hold y there and r would hold x.
         return tm.make_and(tm.make_not(tm.make_equal(i, j)), tm.make_not(tm.make_equal(l, r)));
       }},
      {"constant array read", 0,
       [](qrx::TermManager& tm, const auto& var) {
         const qrx::Type* at = tm.get_array_type(tm.get_int_type(), tm.get_int_type());
         const Term_* a = var("a", at);
         const Term_* i = var("i", tm.get_int_type());
         const Term_* k = tm.make_array_const(at, tm.make_number(3));
         // The read is taken from a, not from k, so the value 3 reaches it only through the
         // equality of the two arrays.
         return tm.make_and(tm.make_equal(a, k), tm.make_not(tm.make_equal(tm.make_array_read(a, i),
                                                                           tm.make_number(3))));
       }},
      {"arrays equal by congruence", 0,
       [](qrx::TermManager& tm, const auto& var) {
         // select(store(f(x), j, v), i) != select(f(y), i), x <= y <= x,
         // i != j: f(x) = f(y) comes from the arithmetic and congruence,
         // not from an array equality.
         const qrx::Type* it = tm.get_int_type();
         const qrx::Type* at = tm.get_array_type(it, it);
         // The symbol comes straight from the term manager because var would return a constant,
         // while f has to be applied to x and to y.
         const qrx::Symbol* fs = tm.make_symbol("f", tm.get_function_type({it}, at));
         const Term_* x = var("x", it);
         const Term_* y = var("y", it);
         const Term_* i = var("i", it);
         const Term_* j = var("j", it);
         const Term_* v = var("v", it);
         const Term_* fx = tm.make_term(fs, {x});
         const Term_* fy = tm.make_term(fs, {y});
         return tm.make_and(
             tm.make_and(tm.make_and(tm.make_leq(x, y), tm.make_leq(y, x)),
                         tm.make_not(tm.make_equal(i, j))),
             tm.make_not(tm.make_equal(tm.make_array_read(tm.make_array_write(fx, j, v), i),
                                       tm.make_array_read(fy, i))));
       }},
      {"writes covering a one-bit index sort", 1,
       [](qrx::TermManager& tm, const auto&) {
         // store(store(K(0), 0, 1), 1, 1) = K(1): the defaults differ, yet
         // the writes cover both indices.
         const qrx::Type* bv1 = tm.get_bv_type(1);
         const qrx::Type* at = tm.get_array_type(bv1, bv1);
         // The value comes first and the width second. Starting from 0 at both indices, the inner
         // write sets index 0 to 1 and the outer write sets index 1 to 1, leaving no index where
         // the default 0 still shows.
         const Term_* one = tm.make_bv_number(1, 1);
         const Term_* l = tm.make_array_write(
             tm.make_array_write(tm.make_array_const(at, tm.make_bv_number(0, 1)),
                                 tm.make_bv_number(0, 1), one),
             one, one);
         return tm.make_equal(l, tm.make_array_const(at, one));
       }},
      {"one write over a constant array of another default", 0,
       [](qrx::TermManager& tm, const auto& var) {
         // Two bits give four indices. The single write covers one of them whatever i is, so three
         // still read 0 where the other array reads 1. This is the counterpart of the one-bit case
         // above, where the writes reach the whole index sort.
         const qrx::Type* bv2 = tm.get_bv_type(2);
         const qrx::Type* at = tm.get_array_type(bv2, bv2);
         const Term_* i = var("i", bv2);
         const Term_* one = tm.make_bv_number(1, 2);
         const Term_* l =
             tm.make_array_write(tm.make_array_const(at, tm.make_bv_number(0, 2)), i, one);
         return tm.make_equal(l, tm.make_array_const(at, one));
       }},
  };
  return all;
}

TEST(ArrEnvironment, AnswersInEveryMode) {
  for (int mode : {0, 1, 2})
    for (const Case& c : cases())
      EXPECT_EQ(solve(mode, c), c.expected) << c.name << " in mode " << mode;
}

// Without the equality solver, lemmas on demand bring their own: the
// integer cases without functions, whose indices and elements the
// arithmetic decides.
TEST(ArrEnvironment, LemmasOnDemandWithoutTheEqualitySolver) {
  for (const Case& c : cases()) {
    // Cases are left out by name, two of them by a fragment of it, so renaming an entry in the
    // table can change what runs here. Four remain: the two reads over a write, extensionality and
    // the constant array read.
    const std::string name = c.name;
    if (name == "different reads at equal indices" || name == "swap of two writes" ||
        name == "arrays equal by congruence" || name.find("index sort") != std::string::npos ||
        name.find("default") != std::string::npos)
      continue;
    EXPECT_EQ(solve(1, c, false), c.expected) << c.name;
  }
}

// Satisfiable formulas whose array values must tell arrays apart, reflect
// the reads the other theories decide and take uninterpreted elements: the
// model of every constant, pinned beside the formula's text, must leave it
// satisfiable for z3.
TEST(ArrEnvironment, ModelsHoldForZ3InEveryMode) {
  // A constant of the type, declared to z3 with the sort's text.
  using Var = std::function<const Term_*(const char*, const qrx::Type*, const char*)>;
  // The same formula twice: text is what z3 reads and build makes the term that is solved. Both
  // must say the same thing with the same constant names, since the model of the term is checked
  // against the text.
  struct ModelCase {
    const char* name;
    const char* text;
    std::function<const Term_*(qrx::TermManager&, const Var&)> build;
  } cases[] = {
      {"distinct arrays, one read", "(and (not (= a b)) (= (select a x) 3))",
       [](qrx::TermManager& tm, const Var& var) {
         const qrx::Type* at = tm.get_array_type(tm.get_int_type(), tm.get_int_type());
         const Term_* a = var("a", at, "(Array Int Int)");
         const Term_* b = var("b", at, "(Array Int Int)");
         const Term_* x = var("x", tm.get_int_type(), "Int");
         // The model must give a and b different values even though the formula names no index
         // where they differ.
         return tm.make_and(tm.make_not(tm.make_equal(a, b)),
                            tm.make_equal(tm.make_array_read(a, x), tm.make_number(3)));
       }},
      {"a write over uninterpreted sorts", "(and (= q (store p i e)) (not (= (select p j) e)))",
       [](qrx::TermManager& tm, const Var& var) {
         const qrx::Type* u = tm.get_simple_type("U");
         const qrx::Type* at = tm.get_array_type(u, u);
         const Term_* p = var("p", at, "(Array U U)");
         const Term_* q = var("q", at, "(Array U U)");
         const Term_* i = var("i", u, "U");
         const Term_* j = var("j", u, "U");
         const Term_* e = var("e", u, "U");
         // Satisfiable whether or not i and j coincide, as only p, the array before the write, is
         // required to differ from e at j.
         return tm.make_and(tm.make_equal(q, tm.make_array_write(p, i, e)),
                            tm.make_not(tm.make_equal(tm.make_array_read(p, j), e)));
       }},
      {"an element read back from the array it is written to",
       "(and (not (= i j)) (= b (store a j (select a i))) (not (= (select a j) (select b j))))",
       [](qrx::TermManager& tm, const Var& var) {
         const qrx::Type* u = tm.get_simple_type("U");
         const qrx::Type* at = tm.get_array_type(u, u);
         const Term_* a = var("a", at, "(Array U U)");
         const Term_* b = var("b", at, "(Array U U)");
         const Term_* i = var("i", u, "U");
         const Term_* j = var("j", u, "U");
         // The write makes b[j] equal to a[i], so the last conjunct amounts to a[i] differing from
         // a[j]. The model therefore needs at least two values of U, and the value written depends
         // on another entry of the same array.
         return tm.make_and(
             tm.make_and(tm.make_not(tm.make_equal(i, j)),
                         tm.make_equal(b, tm.make_array_write(a, j, tm.make_array_read(a, i)))),
             tm.make_not(tm.make_equal(tm.make_array_read(a, j), tm.make_array_read(b, j))));
       }},
  };
  for (int mode : {0, 1, 2}) {
    for (const ModelCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in mode " + std::to_string(mode));
      qrx::Configuration config;
      config.model_generation = true;
      config.theory.arr.mode = mode;
      Environment env(&config, false);
      qrx::TermManager& tm = *env.get_term_manager();
      RandomFormula f;
      f.logic = Logic::QF_AUFLIA;
      f.text = c.text;
      // The sort is declared for each case, also for the integer one, which does not use it.
      f.declarations = "(declare-sort U 0)\n";
      // Besides making the constant, each call records it and appends its declaration for z3, for
      // example (declare-fun x () Int). The lists are thus complete only after build has run.
      const Var var = [&](const char* n, const qrx::Type* t, const char* sort) {
        const Term_* k = tm.make_constant(env.declare_function(n, t));
        f.constants.push_back(k);
        f.declarations += "(declare-fun " + std::string(n) + " () " + sort + ")\n";
        return k;
      };
      f.term = c.build(tm, var);
      env.assert_formula(f.term);
      // A fatal check, because there is no model to read unless the answer is satisfiable.
      ASSERT_EQ(env.check(), 1);
      std::vector<const Term_*> values;
      // The values are gathered in the order of f.constants, so that each position holds the value
      // of the constant at the same position.
      for (const Term_* k : f.constants)
        values.push_back(env.get_model_value(k));
      std::string unknown;
      const std::string pinned = pin_model_values(tm, f, values, &unknown);
      EXPECT_EQ(unknown, "");
      // The constants are now fixed to their model values, so a model that breaks the formula
      // makes z3 answer 0.
      EXPECT_EQ(z3_answer(f.script(pinned)), 1) << f.script(pinned);
    }
  }
}

// Reads and writes at Boolean indices, split over true and false: answers
// in modes 0 and 2; lemmas on demand refuse them.
TEST(ArrEnvironment, BooleanIndices) {
  // Makes the constants shared by the cases below, which address them by position: 0 and 1 are the
  // arrays a and b, 2 and 3 the Booleans p and q, 4 the element e. The restriction on Boolean
  // arguments is lifted before the array type indexed by Bool is requested, and again in each new
  // environment.
  auto arrays = [](qrx::TermManager& tm, const auto& var) {
    tm.set_bool_args_restriction(false);
    const qrx::Type* u = tm.get_simple_type("U");
    const qrx::Type* at = tm.get_array_type(tm.get_bool_type(), u);
    return std::vector<const Term_*>{var("a", at), var("b", at), var("p", tm.get_bool_type()),
                                     var("q", tm.get_bool_type()), var("e", u)};
  };
  const Case cases[] = {
      {"equal indices read alike", 0,
       [&](qrx::TermManager& tm, const auto& var) {
         const auto v = arrays(tm, var);
         // Whichever value p and q share, both reads hit the same entry of a.
         return tm.make_and(tm.make_iff(v[2], v[3]),
                            tm.make_not(tm.make_equal(tm.make_array_read(v[0], v[2]),
                                                      tm.make_array_read(v[0], v[3]))));
       }},
      {"a write leaves the other index", 0,
       [&](qrx::TermManager& tm, const auto& var) {
         const auto v = arrays(tm, var);
         // The indices p and not p differ under either value of p, so no extra disequality is
         // needed to keep the write away from the read.
         const Term_* np = tm.make_not(v[2]);
         return tm.make_not(
             tm.make_equal(tm.make_array_read(tm.make_array_write(v[0], v[2], v[4]), np),
                           tm.make_array_read(v[0], np)));
       }},
      {"both values read e", 0,
       [&](qrx::TermManager& tm, const auto& var) {
         const auto v = arrays(tm, var);
         // The index sort has just these two values, so the read at p must be one of the two reads
         // fixed to e.
         const Term_* t = tm.get_true_term();
         const Term_* f = tm.get_false_term();
         return tm.make_and(tm.make_and(tm.make_equal(tm.make_array_read(v[0], t), v[4]),
                                        tm.make_equal(tm.make_array_read(v[0], f), v[4])),
                            tm.make_not(tm.make_equal(tm.make_array_read(v[0], v[2]), v[4])));
       }},
      {"two arrays apart at p", 1,
       [&](qrx::TermManager& tm, const auto& var) {
         const auto v = arrays(tm, var);
         // Satisfiable with two different elements of U, one for a and one for b, at the entry p
         // selects.
         return tm.make_not(
             tm.make_equal(tm.make_array_read(v[0], v[2]), tm.make_array_read(v[1], v[2])));
       }},
  };
  int refused = 0;
  for (const Case& c : cases) {
    for (int mode : {0, 2})
      EXPECT_EQ(solve(mode, c), c.expected) << c.name << " in mode " << mode;
    // Mode 1 answers what preprocessing decides without arrays.
    try {
      // Either outcome is accepted, the expected answer or an exception, but the exception must
      // mention Boolean indices, so a failure for another reason is still caught.
      EXPECT_EQ(solve(1, c), c.expected) << c.name << " in mode 1";
    } catch (const qrx::Exception& e) {
      EXPECT_NE(std::string(e.what()).find("Boolean indices"), std::string::npos) << e.what();
      ++refused;
    }
  }
  // At least one case has to reach the refusal, otherwise the check of its message would never
  // have run.
  EXPECT_GT(refused, 0);
}

} // namespace
} // namespace qrx_test
